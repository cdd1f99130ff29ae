#include "docwindow/WindowPlayback.h"

#include <filesystem>

#include "app/MessageBox.h"
#include "document/Paper.h"
#include "docview/RenderRun.h"
#include "docwindow/DrawWindow.h"

namespace zv {

int32_t thumbnailSlot(int64_t played, int64_t count) {
  if (count <= 0) return -1;
  const int64_t slot = ((played + 1) * 100) / (count * 10) - 1;
  return int32_t(std::min<int64_t>(slot, 9));
}

TWindowPlayback::TWindowPlayback(TDrawWindow& w) : m_w(w), m_export(writeFramePng) {
  m_timer.setInterval(0);
  connect(&m_timer, &QTimer::timeout, this, [this] { playEventZES(); });
}

TWindowPlayback::~TWindowPlayback() = default;

int32_t TWindowPlayback::openZES(const std::string& fname, const SEventExportSettings* ex,
                                 int32_t eventWaitMs) {
  if (!m_w.Paper() && !m_w.CreateEmptyPaper()) return ersErrOther;
  const int32_t st = StartEventPlaying(*m_w.Paper(), fname);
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
  std::fill(std::begin(m_thumbs), std::end(m_thumbs), false);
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
  if (u.has(updtRefresh) || u.has(updtSize) || u.has(updtBG)) m_dirty = true;
}

uint8_t TWindowPlayback::playEventZES() {
  if (!m_playing || !m_driver) return epsEnd;
  CEventPlayer* pl = paperEventPlayer(*m_w.Paper());
  if (!pl || pl->isPlayPaused()) return epsWait;
  uint8_t r = m_driver->step();
  if (r == epsWait && !m_stop) return r;
  if (r == epsContinue) {
    const int32_t slot = thumbnailSlot(pl->PlayEventCount(), pl->EventCount());
    if (slot >= 0 && !m_thumbs[slot]) m_thumbs[slot] = true;  // the report's thumbnails come with it
    m_export.exportEventFrame(*m_w.Paper(), pl->PlayEventCount(), pl->EventCount());
  }
  if (m_dirty) {
    m_w.Paper()->UpdateVRAM();
    m_w.UpdateFirstView();
    m_dirty = false;
  }
  if (m_stop && r != epsEnd && r != epsError) {
    m_stop = false;
    if (ConfirmBox("Stop the playback?", mbYes | mbNo) == mrYes) {
      const uint8_t e = pl->playStrokeToEnd();
      if (e == epsContinue) {
        m_interrupted = true;
        r = epsEnd;
      } else if (e == epsEnd) {
        r = epsEnd;
      }
    }
  }
  if (r == epsEnd || r == epsError) endPlayback();
  return r;
}

void TWindowPlayback::endPlayback() {
  m_timer.stop();
  m_export.finishGIFExport();
  m_playing = false;
  EndEventPlaying(*m_w.Paper(), false);
  m_w.Paper()->UpdateVRAM();
  m_w.UpdateFirstView();
  emit finished();
}

}  // namespace zv
