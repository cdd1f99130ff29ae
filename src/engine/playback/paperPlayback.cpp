/*
 * Attaches an event player to a paper, loads a recording into it, starts it, and later either
 * hands the played events to the paper's recorder or ends recording. The paper owns the player,
 * and the functions here fetch it again through paperEventPlayer, so a paper without one is
 * answered with an error or false. StartEventPlaying comes first, then a window or a headless run
 * calls TPlaybackDriver::step repeatedly, and EndEventPlaying closes the run and destroys the
 * player. The driver shares the paper with them and keeps its own pacing and counting state.
 */
#include "playback/paperPlayback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "document/Paper.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

const char* const kNoContinueText = "The recording could not be continued\rThe events after this are not recorded...";
constexpr TStatus kReaderCode39 = 39;

// The paper as the event file reader sees it while a recording is loaded.
struct TPlayerDocument : IEventDocument {
  TPaper& paper;
  CEventPlayer& pl;
  TPlayerDocument(TPaper& p, CEventPlayer& e) : paper(p), pl(e) {}
  CEventRecorder* recorder() override { return paper.getEventRecorder(); }
  CEventMngr* player() override { return &pl; }
  int32_t paperWidth() const override { return paper.PaperSize().x; }
  int32_t paperHeight() const override { return paper.PaperSize().y; }
  void disposeRedo() override { paper.disposeRedo(); }
  // Reports success without writing, because a paper being played needs no thumbnail from the
  // reader.
  TStatus writeThumbnail(TStream&, bool) override { return ST_OK; }
};

}  // namespace

CEventPlayer* paperEventPlayer(TPaper& paper) {
  return dynamic_cast<CEventPlayer*>(paper.getEventPlayer());
}

bool CreateEventPlayer(TPaper& paper) {
  try {
    auto pl = std::make_unique<CEventPlayer>(&paper, 0x100000, 0x10000);
    // With an undoMax of 30 the ring gets 64 entries; sums below 8 are raised to 8.
    const int32_t ring = std::max(paper.getOwnerDW()->undoMax() + 34, 8);
    const bool ok = pl->startRecording(&paper, ring, ring);
    // The paper receives the player even when startRecording returned false, so a false result
    // does not mean that the paper has none.
    paper.setEventPlayer(std::move(pl));
    return ok;
  } catch (const std::bad_alloc&) {
    paper.setEventPlayer(nullptr);
    return false;
  }
}

void DestroyEventPlayer(TPaper& paper) {
  paper.setEventPlayer(nullptr);
}

int32_t StartEventPlaying(TPaper& paper, const std::string& path, IEventProgress* progress, bool renderMode,
                          std::string* why) {
  if (why) why->clear();
  if (!CreateEventPlayer(paper)) return ersErrOther;
  CEventPlayer* pl = paperEventPlayer(paper);
  if (renderMode) {
    pl->setBatchMode(true);
    pl->setRenderMode(true);
  }
  TPlayerDocument doc(paper, *pl);
  // A failed load or start returns with the new player still attached to the paper.
  const TStatus st = LoadEventFile(path, doc, progress, why);
  if (st == ST_BAD_VERSION) return ersErrVersion;
  if (st == kReaderCode39) return ersErrReader;
  if (st == ST_EV_TOO_LARGE) return ersErrTooLarge;
  if (st != ST_OK) return ersErrFile;
  const eEvStartStat r = pl->startPlaying();
  if (r == ersOK) paper.setLockedMode(pl->isProtected());
  return r;
}

std::string eventFileFaultText(const std::string& path, int32_t startResult, const std::string& readerWhy) {
  if (startResult != ersErrFile && startResult != ersErrVersion && startResult != ersErrReader) return {};
  struct stat st;
  // errno is read straight after stat, before another call can overwrite it.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? "the file does not exist" : "the file cannot be reached";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_size == 0) return "the file is empty";
  if (::access(path.c_str(), R_OK) != 0) return "the file cannot be read";
  if (startResult == ersErrVersion) return "a recording of a version this program does not play";
  if (!readerWhy.empty()) return readerWhy;
  return "not a recording, or a damaged one";
}

// A protected recording always ends recording. Otherwise stopPlaying decides whether the recorder
// can go on behind the played events.
bool EndEventPlaying(TPaper& paper, bool batch) {
  CEventPlayer* pl = paperEventPlayer(paper);
  CEventRecorder* rec = paper.getEventRecorder();
  if (!pl || !rec) return false;
  if (pl->isProtected()) {
    pl->stopPlaying(false);
    DestroyEventPlayer(paper);
    rec->stopRecording();
    return false;
  }
  if (pl->stopPlaying(false)) {
    // The events must be copied before the player that holds them is destroyed, and the recorder
    // continues only once it has them.
    rec->CopyData(*pl);
    DestroyEventPlayer(paper);
    rec->continueRecording();
    return true;
  }
  if (!batch) notice().showWarning(shownText(kNoContinueText));
  DestroyEventPlayer(paper);
  rec->stopRecording();
  return false;
}

// ---- the window's step ---------------------------------------------------------------------------

uint32_t IPlaybackWindow::clockMs() const {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

IPlaybackWindow& headlessPlaybackWindow() {
  static IPlaybackWindow w;
  return w;
}

TPlaybackDriver::TPlaybackDriver(TPaper& paper, IPlaybackWindow& window) : m_paper(paper), m_window(window) {}

bool TPlaybackDriver::checkEventPlayWait(uint32_t now) const {
  const int32_t wait = m_window.eventWait();
  if (wait <= 0 || !m_stepped) return false;
  // Unsigned subtraction survives the 32-bit clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms, so a
  // wait of 40 still holds the step back.
  return now - m_last < uint32_t(wait);
}

uint8_t TPlaybackDriver::step() {
  CEventPlayer* pl = paperEventPlayer(m_paper);
  if (!pl) return epsError;
  if (m_busy) return epsWait;
  const uint32_t now = m_window.clockMs();
  if (checkEventPlayWait(now)) return epsWait;
  m_busy = true;
  // The callback captures this driver, so it is removed again right after the step.
  pl->FUpdateViewCallback = [this](const sBox& b) { m_window.updateView(b); };
  pl->setPlayWait(m_window.eventWait() > 0);
  const uint8_t r = pl->playEventSingle();
  pl->FUpdateViewCallback = nullptr;
  m_busy = false;
  m_stepped = true;
  // The time was taken before the event played, so the wait runs from start to start and a slow
  // event uses up part of it.
  m_last = now;
  // A player that waits has still restarted the pacing above, but nothing is counted or repainted.
  if (r == epsWait) return r;
  ++m_steps;
  if (r != epsError) {
    const TStatCode c = PacketToStatCode(pl->playEventHdr.group, pl->playEventHdr.code);
    if (c < ecCount) ++m_counts[c];
  }
  m_window.applyUpdates(pl->playUpdt);
  return r;
}

}  // namespace zv
