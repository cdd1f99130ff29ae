/*
 * Plays a recording into the window's paper, one driver step per timer tick. openZES starts the
 * player and the timer; playEventZES then takes the steps, acts on the view changes gathered by
 * applyUpdates, fills the ten thumbnails, exports frames and handles a request to stop.
 * endPlayback closes the recording, shows the report and emits finished. m_playing tells the other
 * methods whether a playback is under way.
 */
#include "docwindow/WindowPlayback.h"

#include <filesystem>

#include "app/MessageBox.h"
#include "document/Paper.h"
#include "docview/RenderRun.h"
#include "docwindow/DrawWindow.h"

namespace zv {

// Gives the latest tenth reached once the next event is counted in, or -1 before the first. With
// 200 events, played = 18 gives 1900 / 2000 - 1 = -1, 19 gives 0 and 199 gives 9. The cap is
// needed for short recordings: 5 played of 5 would give 11. With fewer than ten events some slots
// are passed over.
int32_t thumbnailSlot(int64_t played, int64_t count) {
  if (count <= 0) return -1;
  const int64_t slot = ((played + 1) * 100) / (count * 10) - 1;
  return int32_t(std::min<int64_t>(slot, 9));
}

TWindowPlayback::TWindowPlayback(TDrawWindow& w) : m_w(w), m_export(writeFramePng) {
  // An interval of 0 fires whenever the event loop has nothing else to do, so input and painting
  // get their turn between steps.
  m_timer.setInterval(0);
  connect(&m_timer, &QTimer::timeout, this, [this] { playEventZES(); });
  m_w.setPlayback(this);
  showReport = [this](const TEventReportParam& p) { ShowEventReport(p, &m_w); };
  showExportFolder = [](const std::string& folder) { ShellOpenFile(folder); };
}

TWindowPlayback::~TWindowPlayback() {
  // The window may be gone already or may hold another playback, so only this object's own
  // registration is withdrawn.
  if (!m_windowGone && m_w.playback() == this) m_w.setPlayback(nullptr);
}

int32_t TWindowPlayback::openZES(const std::string& fname, const SEventExportSettings* ex,
                                 int32_t eventWaitMs) {
  if (!m_w.Paper() && !m_w.CreateEmptyPaper()) return ersErrOther;
  const int32_t st = StartEventPlaying(*m_w.Paper(), fname);
  // A failed start leaves before the members below change, and the timer is not started.
  if (st != ersOK) return st;
  m_eventPath = fname;
  m_eventWait = eventWaitMs;
  m_driver = std::make_unique<TPlaybackDriver>(*m_w.Paper(), *this);
  CEventPlayer* pl = paperEventPlayer(*m_w.Paper());
  if (ex)
    m_export.ReadEventExportSettings(*ex, pl->isProtected(), std::filesystem::absolute(fname).string(),
                                     std::filesystem::path(fname).stem().string());
  m_playing = true;
  m_stop = m_interrupted = false;
  // A width of 0 marks a slot as not yet taken. playEventZES and endPlayback test for it, so
  // pictures from an earlier playback have to be emptied here.
  for (TMTC& t : FIndexImages) t.Resize(0, 0);
  eventPlayStartTime = clockMs();
  m_baseTitle = QString::fromStdString(std::filesystem::path(fname).stem().string());
  m_captionShown = false;
  m_w.Paper()->UpdateVRAM();
  m_w.UpdateFirstView();
  updateEventPlayCaption(true);
  m_timer.start();
  return ersOK;
}

bool TWindowPlayback::isEventPlayPaused() const {
  CEventPlayer* pl = m_playing && m_w.Paper() ? paperEventPlayer(*m_w.Paper()) : nullptr;
  return pl && pl->isPlayPaused();
}

void TWindowPlayback::pauseEventPlay(bool sw) {
  if (!supportEventPlayPause()) return;
  if (CEventPlayer* pl = paperEventPlayer(*m_w.Paper())) pl->setPlayPause(sw);
  // With an interval of 0 a running timer would keep the event loop busy for the whole pause.
  sw ? m_timer.stop() : m_timer.start();
}

float TWindowPlayback::getEventPlayProgress() const {
  CEventPlayer* pl = m_playing ? paperEventPlayer(*m_w.Paper()) : nullptr;
  return pl ? pl->getPlayProgress() : 0.0f;
}

SEditGateState TWindowPlayback::gateState() const {
  SEditGateState s;
  s.hasLayers = m_w.Paper() && m_w.Paper()->getLayerCount() > 0;
  s.stroking = m_w.isStrokingNow();
  s.playing = m_playing;
  s.playPaused = isEventPlayPaused();
  return s;
}

void TWindowPlayback::applyUpdates(const eEvPlayUpdt& u) {
  // Bits only add up here. playEventZES clears them when it acts, so several changes within one
  // step cost one refresh.
  m_updt.bits = uint16_t(m_updt.bits | u.bits);
}

void TWindowPlayback::updateView(const sBox& box) {
  m_w.playerUpdateView(&box);
}

void TWindowPlayback::updateEventPlayCaption(bool force) {
  const uint32_t now = clockMs();
  // The title changes at most once a second; openZES and endPlayback force it so that the first
  // and last titles are not held back.
  if (!force && m_captionShown && now - m_lastCaptionMs < 1000) return;
  m_lastCaptionMs = now;
  m_captionShown = true;
  m_caption =
      m_playing ? QStringLiteral("%1 - %2%").arg(m_baseTitle).arg(int(getEventPlayProgress())) : m_baseTitle;
  m_w.setWindowTitle(m_caption);
}

uint8_t TWindowPlayback::playEventZES() {
  if (!m_playing || !m_driver || m_windowGone) return epsEnd;
  CEventPlayer* pl = paperEventPlayer(*m_w.Paper());
  if (!pl || pl->isPlayPaused()) return epsWait;
  uint8_t r = m_driver->step();
  // A waiting step leaves the rest to a later tick, but a requested stop has to be served even
  // during a wait.
  if (r == epsWait && !m_stop) return r;
  if (m_updt.bits) {
    // Taken and cleared before the refreshes, so a bit raised while they run is kept for the next
    // step.
    const eEvPlayUpdt u = m_updt;
    m_updt.clear();
    if (u.has(updtRefresh) || u.has(updtBG) || u.has(updtSize)) m_w.refreshAfterPlayback(u.has(updtSize));
    if (u.has(updtAnts) || u.has(updtSize)) m_w.UpdateAnts();
    if (u.has(updtRulerImage) || u.has(updtBG) || u.has(updtSize)) {
      m_w.makeRulerImage();
      m_w.update();
    }
  }
  if (r == epsContinue) {
    updateEventPlayCaption(false);
    const int32_t slot = thumbnailSlot(pl->PlayEventCount(), pl->EventCount());
    // A slot is filled once, so it keeps the first picture that reached its tenth.
    if (slot >= 0 && FIndexImages[size_t(slot)].width() == 0) {
      m_w.Paper()->UpdateVRAM();
      if (const TTC* merged = m_w.Paper()->GetMergedImage(0))
        makeIndexImage(FIndexImages[size_t(slot)], *merged, m_w.Paper()->canvasHidden(),
                       m_w.Paper()->CanvasColor());
    }
    m_export.exportEventFrame(*m_w.Paper(), pl->PlayEventCount(), pl->EventCount());
  }
  // A playback that has just ended or failed needs no question. The request is cleared first, so
  // answering no lets the playback go on without being asked again.
  if (m_stop && r != epsEnd && r != epsError) {
    m_stop = false;
    if (ConfirmBox("Stop the playback?", mbYes | mbNo) == mrYes) {
      const uint8_t e = pl->playStrokeToEnd();
      // epsContinue means events were left unplayed, which the report shows as an interruption.
      // epsEnd means the recording ran out on the way, which counts as a normal end. After another
      // result the playback goes on.
      if (e == epsContinue) {
        m_interrupted = true;
        r = epsEnd;
      } else if (e == epsEnd) {
        r = epsEnd;
      }
    }
  }
  if (r == epsEnd || r == epsError) endPlayback();
  if (m_closeAfterStep) {
    m_closeAfterStep = false;
    // Closing is put off to the event loop so that the window does not close inside its own
    // playback step. With the window as context, the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, &m_w, [w = &m_w] { w->close(); });
  }
  return r;
}

void TWindowPlayback::endPlayback() {
  m_timer.stop();
  m_export.finishGIFExport();
  // The step count and the protected flag are read from the player before EndEventPlaying below
  // ends the playing.
  CEventPlayer* pl = paperEventPlayer(*m_w.Paper());
  TEventReportParam rep;
  rep.Reason = m_interrupted ? rrStop : rrEnd;
  rep.FileName = m_baseTitle.toStdString();
  rep.Time = clockMs() - eventPlayStartTime;
  rep.Step = pl ? pl->PlayEventCount() : m_driver->steps();
  rep.Image = &FIndexImages;
  const bool locked = pl && pl->isProtected();
  // The last tenth ends with the final picture even when the last step was the end.
  if (FIndexImages[9].width() == 0 && !m_interrupted) {
    m_w.Paper()->UpdateVRAM();
    if (const TTC* merged = m_w.Paper()->GetMergedImage(0))
      makeIndexImage(FIndexImages[9], *merged, m_w.Paper()->canvasHidden(), m_w.Paper()->CanvasColor());
  }
  // Cleared before the final refresh and title update, so the title loses its percentage and
  // gateState no longer reports a playback.
  m_playing = false;
  // Recording goes on behind the played events unless the recording is locked.
  rep.Continue = EndEventPlaying(*m_w.Paper(), false);
  m_w.Paper()->UpdateVRAM();
  m_w.refreshAfterPlayback(true);
  updateEventPlayCaption(true);
  if (showReport) showReport(rep);
  // Where the exported frames went, unless the recording was locked.
  const SEventExportSettings& ex = m_export.settings();
  if (!locked && (ex.gifAnimation || ex.serialImages) && !m_export.exportFolder().empty() && showExportFolder)
    showExportFolder(m_export.exportFolder());
  // Comes last: the default report dialog blocks, so listeners hear of the end only after it has
  // been closed.
  emit finished();
}

}  // namespace zv
