#include "docwindow/WindowPlayback.h"
#include "ui/ShownText.h"

#include <filesystem>
#include <new>
#include <type_traits>

#include "ui/MessageBox.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docview/RenderRun.h"
#include "platform/DebugOut.h"
#include "platform/Texts.h"
#include "docwindow/DrawWindow.h"

namespace zv {

int32_t thumbnailSlot(int64_t played, int64_t count) {
  if (count <= 0) return -1;
  const int64_t slot = ((played + 1) * 100) / (count * 10) - 1;
  return int32_t(std::min<int64_t>(slot, 9));
}

TWindowPlayback::TWindowPlayback(TDrawWindow& w) : m_w(w), m_export(writeFramePng) {
  m_timer.setInterval(0);
  connect(&m_timer, &QTimer::timeout, this, [this] { playEventStep(); });
  m_w.setPlayback(this);
  showReport = [this](const TEventReportParam& p) { ShowEventReport(p, &m_w); };
  showExportFolder = [](const std::string& folder) { ShellOpenFile(folder); };
  showWarning = [](const std::string& text) { ShowWarningBox(text); };
  showInfo = [](const std::string& text) { ShowInfoBox(text); };
  confirm = [](const std::string& text, uint16_t buttons) { return ConfirmBox(text, buttons); };
}

namespace {

// Marks a step as running until it returns, whichever way it returns.
struct TStepScope {
  bool& flag;
  explicit TStepScope(bool& f) : flag(f) { flag = true; }
  ~TStepScope() { flag = false; }
};

}  // namespace

void TWindowPlayback::closeIfAsked() {
  if (!m_closeAfterStep) return;
  m_closeAfterStep = false;
  QTimer::singleShot(0, &m_w, [w = &m_w] { w->close(); });
}

void TWindowPlayback::playEventStep() {
  if (m_eventType == evtWPE)
    playEventWPE();
  else
    playEventZES();
}

void TWindowPlayback::countEvent(TStatCode c) {
  if (c != 0 && c < ecCount) ++m_info[c];
}

void TWindowPlayback::showPlayColor(const TStroke* s) {
  if (!s) return;
  if (m_colorShown && s->DrawColor() == m_thenColor) return;
  m_thenColor = s->DrawColor();
  m_colorShown = true;
  toolWindow().setPlayColor(s->DrawColor(), s->BgCol());
}

void TWindowPlayback::showPlayBrush(const TStroke* s) {
  TPaintParam b(pmPencil6);
  if (!m_w.Paper() || !m_w.Paper()->paintingBrush(b)) return;
  const bool grad = s && s->isGradationON(), tone = s && s->isScreenToneON();
  if (m_brushShown && m_brushShown->isSameParameters(b) && grad == m_gradShown && tone == m_toneShown) return;
  bool copied = false;
  m_brushShown = std::make_unique<TPaintParam>(b, copied);
  m_gradShown = grad;
  m_toneShown = tone;
  toolWindow().SetPlayBrush(b, grad, tone);
}

void TWindowPlayback::refreshToolViews() {
  IToolWindow& tw = toolWindow();
  tw.UpdateLayerView();
  tw.UpdateMaskView();
  tw.UpdateRulerView(false);
  tw.UpdatePenMtdView();
  tw.UpdatePenNibView();
}

TWindowPlayback::~TWindowPlayback() {
  if (!m_windowGone && m_w.playback() == this) m_w.setPlayback(nullptr);
}

int32_t TWindowPlayback::openZES(const std::string& fname, const SEventExportSettings* ex,
                                 int32_t eventWaitMs, std::string* why) {
  if (!m_w.Paper() && !m_w.CreateEmptyPaper()) return ersErrOther;
  const int32_t st = StartEventPlaying(*m_w.Paper(), fname, nullptr, false, why);
  if (st != ersOK) return st;
  m_w.bindStrokeDrawing();
  m_eventPath = fname;
  m_eventWait = eventWaitMs;
  m_driver = std::make_unique<TPlaybackDriver>(*m_w.Paper(), *this);
  CEventPlayer* pl = paperEventPlayer(*m_w.Paper());
  if (ex) {
    m_export.ReadEventExportSettings(*ex, pl->isProtected(), std::filesystem::absolute(fname).string(),
                                     std::filesystem::path(fname).stem().string());
    keepOthersFiles(*ex, pl->isProtected());
  }
  m_eventType = evtZES;
  m_playing = true;
  m_stop = m_interrupted = m_failed = false;
  m_failText.clear();
  m_info.fill(0);
  m_colorShown = false;
  for (TMTC& t : FIndexImages) t.Resize(0, 0);
  eventPlayStartTime = clockMs();
  showOpened(fname);
  toolWindow().SetPlayPaused(false);
  toolWindow().SetPlayProgress(0.0f);
  m_timer.start();
  return ersOK;
}

void TWindowPlayback::chooseExport(const std::function<SEventExportSettings(bool locked)>& choose) {
  if (!m_playing || !m_w.Paper() || !choose) return;
  CEventPlayer* pl = m_eventType == evtZES ? paperEventPlayer(*m_w.Paper()) : nullptr;
  const bool locked = pl ? pl->isProtected() : m_w.Paper()->LockedMode();
  SEventExportSettings ex;
  {
    // A dialog's event loop runs the step timer: no step plays until the choice is made.
    TStepScope scope(m_insideEventPlay);
    ex = choose(locked);
  }
  if (m_windowGone) return;
  m_export.ReadEventExportSettings(ex, locked, std::filesystem::absolute(m_eventPath).string(),
                                   std::filesystem::path(m_eventPath).stem().string());
  {
    TStepScope scope(m_insideEventPlay);
    keepOthersFiles(ex, locked);
  }
}

void TWindowPlayback::keepOthersFiles(const SEventExportSettings& ex, bool locked) {
  // The export never replaces what it did not make: the taken names are said, and the
  // user chooses between free names and playing without exporting.
  const std::vector<std::string> taken = m_export.takenOutputs();
  if (taken.empty()) return;
  std::string names;
  for (const std::string& t : taken) names += "\n" + t;
  const bool freeName = m_export.takeFreeName();
  std::string question = trStd("These names are taken and are left as they are:") + names + "\n\n";
  if (freeName) {
    std::string moved;
    for (const std::string& o : {m_export.gifOutput(), m_export.seriesOutput()})
      if (!o.empty()) moved += (moved.empty() ? "" : ", ") + std::filesystem::path(o).filename().string();
    std::string ask = trStd("Export as %1 instead? No plays the recording without exporting.");
    if (const size_t at = ask.find("%1"); at != std::string::npos) ask.replace(at, 2, moved);
    question += ask;
  } else {
    question += trStd("The recording plays without exporting.");
  }
  const bool yes = freeName && confirm && confirm(question, mbYes | mbNo) == mrYes;
  if (!freeName && showWarning) showWarning(question);
  if (m_windowGone || yes) return;
  SEventExportSettings none = ex;
  none.gifAnimation = none.serialImages = false;
  m_export.ReadEventExportSettings(none, locked, std::filesystem::absolute(m_eventPath).string(),
                                   std::filesystem::path(m_eventPath).stem().string());
}

void TWindowPlayback::windowGone() {
  if (m_windowGone) return;
  m_windowGone = true;
  m_timer.stop();
  // The tool window's play controls must not stay on for a playback that can no longer end.
  if (m_playing) toolWindow().SetPlayMode(false);
  if (toolWindow().attachedWindow() == &m_w) toolWindow().SetWindow(nullptr);
}

bool TWindowPlayback::isEventPlayPaused() const {
  CEventPlayer* pl = m_playing && m_w.Paper() ? paperEventPlayer(*m_w.Paper()) : nullptr;
  return pl && pl->isPlayPaused();
}

void TWindowPlayback::pauseEventPlay(bool sw) {
  if (!supportEventPlayPause() || m_windowGone) return;
  if (CEventPlayer* pl = paperEventPlayer(*m_w.Paper())) pl->setPlayPause(sw);
  sw ? m_timer.stop() : m_timer.start();
  toolWindow().SetPlayPaused(sw);
}

float TWindowPlayback::getEventPlayProgress() const {
  if (m_playing && m_eventType == evtWPE) return m_analyze ? m_analyze->Progress() : 0.0f;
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
  m_updt.bits = uint16_t(m_updt.bits | u.bits);
}

void TWindowPlayback::updateView(const sBox& box) {
  m_w.playerUpdateView(&box);
}

void TWindowPlayback::showOpened(const std::string& fname) {
  m_baseTitle = QString::fromStdString(std::filesystem::path(fname).stem().string());
  m_captionShown = false;
  m_w.Paper()->UpdateVRAM();
  m_w.UpdateFirstView();
  updateEventPlayCaption(true);
  toolWindow().SetWindow(&m_w);
  toolWindow().SetPlayMode(true);
}

void TWindowPlayback::updateEventPlayCaption(bool force) {
  const uint32_t now = clockMs();
  if (!force && m_captionShown && now - m_lastCaptionMs < 1000) return;
  m_lastCaptionMs = now;
  m_captionShown = true;
  m_caption =
      m_playing ? QStringLiteral("%1 - %2%").arg(m_baseTitle).arg(int(getEventPlayProgress())) : m_baseTitle;
  m_w.setWindowTitle(m_caption);
}

template <class R, class Step>
R TWindowPlayback::runStep(R busy, Step step) {
  if (m_insideEventPlay) return busy;
  R r = busy;
  {
    TStepScope scope(m_insideEventPlay);
    try {
      r = step();
    } catch (const std::bad_alloc&) {
      stopForLackOfMemory();
      if constexpr (std::is_same_v<R, bool>)
        r = false;
      else
        r = epsError;
    }
  }
  closeIfAsked();
  return r;
}

void TWindowPlayback::stopForLackOfMemory() {
  m_timer.stop();
  m_failed = true;
  bool reported = false;
  try {
    m_failText = shownText(kErrMemText);
    if (m_playing && m_eventType == evtWPE) {
      endPlaybackWPE(false);
    } else if (m_playing) {
      endPlayback();
      reported = true;  // the playback's report names the reason
    }
  } catch (const std::bad_alloc&) {
    // Not even the end has memory enough: the playback stops as it stands.
    m_playing = false;
    toolWindow().SetPlayMode(false);
  }
  if (showWarning && !reported) showWarning(shownText(kErrMemText));
}

uint8_t TWindowPlayback::playEventZES() {
  // A step entered from inside another one (a question's event loop) does nothing.
  return runStep(uint8_t(epsWait), [this] { return playEventZESStep(); });
}

uint8_t TWindowPlayback::playEventZESStep() {
  if (!m_playing || !m_driver || m_windowGone) return epsEnd;
  CEventPlayer* pl = paperEventPlayer(*m_w.Paper());
  if (!pl || pl->isPlayPaused()) return epsWait;
  // The step's thumbnail belongs to the events played before it.
  const int64_t playedBefore = pl->PlayEventCount();
  uint8_t r = m_driver->step();
  if (r == epsWait && !m_stop) return r;
  if (r == epsError) noteFailure(*pl);
  IToolWindow& tw = toolWindow();
  if (r != epsWait) {
    const TStatCode c = PacketToStatCode(pl->playEventHdr.group, pl->playEventHdr.code);
    if (eventCapacity > 0) tw.AppendEventItem(c);
    if (r != epsError) countEvent(c);
  }
  const eEvPlayUpdt u = m_updt;
  m_updt.clear();
  if (u.bits) {
    if (u.has(updtSize)) {
      // A played size change fits the view only as the auto-size flags allow, like the
      // command that changed it; the played document keeps its modified mark.
      const bool modified = m_w.Paper()->Modified();
      m_w.afterPaperResize();
      m_w.setModified(modified);
    } else if (u.has(updtRefresh) || u.has(updtBG)) {
      m_w.refreshAfterPlayback(false);
    }
    // A refresh between strokes shows the panels too (a played text's new layer, a
    // stroke's thumbnail); inside a stroke they wait for its end.
    if (u.has(updtRefresh) && !pl->isStrokePlaying()) refreshToolViews();
    if (u.has(updtAnts) || u.has(updtSize)) m_w.UpdateAnts();
    if (u.has(updtRulerImage) || u.has(updtBG) || u.has(updtSize)) {
      m_w.makeRulerImage();
      m_w.update();
    }
    if (u.has(updtSize)) tw.SetDisplaySize(&m_w, m_w.Paper()->PaperSize().x, m_w.Paper()->PaperSize().y);
    if (!u.has(updtRefresh)) {
      if (u.has(updtLayerWin)) tw.UpdateLayerView();
      if (u.has(updtSelectWin)) tw.UpdateMaskView();
      if (u.has(updtRulerWin)) tw.UpdateRulerView(false);
    }
  }
  if (r == epsContinue) {
    tw.SetPlayProgress(getEventPlayProgress());
    updateEventPlayCaption(false);
    const int32_t slot = thumbnailSlot(playedBefore, pl->EventCount());
    if (slot >= 0 && FIndexImages[size_t(slot)].width() == 0) {
      m_w.Paper()->UpdateVRAM();
      if (const TTC* merged = m_w.Paper()->GetMergedImage(0))
        makeIndexImage(FIndexImages[size_t(slot)], *merged, m_w.Paper()->canvasHidden(),
                       m_w.Paper()->CanvasColor());
    }
    m_export.exportEventFrame(*m_w.Paper(), pl->PlayEventCount(), pl->EventCount());
  }
  if (u.has(updtPreview)) tw.PreviewMakeImage(&m_w);
  if (pl->isStrokeChanged()) {
    if (const TStroke* s = pl->playPen()) tw.SetPlayStroke(*s);
    pl->setStrokeChanged(false);
  }
  showPlayBrush(pl->playPen());
  showPlayColor(pl->playPen());
  if (m_stop && r != epsEnd && r != epsError) {
    m_stop = false;
    const bool yes = confirm && confirm(trStd("Stop the playback?"), mbYes | mbNo) == mrYes;
    // The player is fetched again: the question ran an event loop.
    pl = m_playing && !m_windowGone && m_w.Paper() ? paperEventPlayer(*m_w.Paper()) : nullptr;
    if (!pl) return epsEnd;
    if (yes) {
      const uint8_t e = pl->playStrokeToEnd();
      if (e == epsContinue) {
        m_interrupted = true;
        r = epsEnd;
      } else if (e == epsEnd) {
        r = epsEnd;
      } else if (e == epsError) {
        noteFailure(*pl);
        r = epsError;
      }
    }
  }
  if (r == epsEnd || r == epsError) endPlayback();
  return r;
}

void TWindowPlayback::noteFailure(const CEventPlayer& pl) {
  m_failed = true;
  m_failText = pl.faultText();
  if (m_failText.empty()) m_failText = trStd("a step of the recording could not be played");
}

void TWindowPlayback::endPlayback() {
  const float progress = getEventPlayProgress();
  m_timer.stop();
  const TStatus exported = m_export.finishGIFExport();
  CEventPlayer* pl = paperEventPlayer(*m_w.Paper());
  TEventReportParam rep;
  rep.Reason = m_failed ? rrError : m_interrupted ? rrStop : rrEnd;
  rep.Detail = m_failText;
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
  m_playing = false;
  // Recording goes on behind the played events unless the recording is locked.
  rep.Continue = EndEventPlaying(*m_w.Paper(), false);
  m_w.bindStrokeDrawing();
  m_w.Paper()->UpdateVRAM();
  m_w.refreshAfterPlayback(true);
  updateEventPlayCaption(true);
  IToolWindow& tw = toolWindow();
  tw.SetPlayProgress(progress);
  tw.PreviewMakeImage(&m_w);
  try {
    debugOutput(std::string("playback result: ") +
                (rep.Reason == rrError ? "error" : rep.Reason == rrStop ? "stopped" : "end") +
                (rep.Detail.empty() ? "" : ": " + rep.Detail) + "\n");
  } catch (const std::bad_alloc&) {
  }
  if (showReport) showReport(rep);
  if (exported != ST_OK) warnExportFailed();
  // Where the exported frames went, unless the recording was locked.
  const SEventExportSettings& ex = m_export.settings();
  if (!locked && (ex.gifAnimation || ex.serialImages) && !m_export.exportFolder().empty() && showExportFolder)
    showExportFolder(m_export.exportFolder());
  refreshToolViews();
  tw.SetPlayMode(false);
  emit finished();
}

void TWindowPlayback::warnExportFailed() {
  if (!showWarning) return;
  std::string why = m_export.frameFailure();
  if (why.empty() && !m_export.gifPath().empty()) why = trStd("cannot write ") + m_export.gifPath();
  showWarning(trStd("The exported frames could not be written") + (why.empty() ? "." : ": " + why + "."));
}

bool TWindowPlayback::checkEventPlayWait(uint32_t now) {
  if (m_eventWait <= 0) return false;
  // Legacy recordings keep their own fixed pace whatever wait is chosen.
  const uint32_t due = m_eventThen + uint32_t(m_eventType == evtWPE ? 8 : m_eventWait);
  if (int32_t(now - due) >= 0) {
    m_eventThen = now;
    return false;
  }
  return true;
}

bool TWindowPlayback::openWPE(const std::string& fname, int32_t /*cnt*/, const SEventExportSettings* ex,
                              int32_t eventWaitMs) {
  bool protect = false;
  // Each part of the open is guarded as a step is: a lack of memory anywhere fails the open
  // with the warning a step would give, and leaves the window without a playback half set
  // up (the paper back at the level the program paints at, the play controls off).
  bool decoded = false, noMemory = false;
  try {
    if (!m_analyze) m_analyze = makeEventAnalyze();
    std::string error;
    if (!m_analyze->LoadFromFile(fname, protect, error)) {
      if (showWarning) showWarning(error.empty() ? trStd("The recording could not be read: ") + fname : error);
      return false;
    }
    if (!m_w.Paper() && !m_w.CreateEmptyPaper()) return false;
    // The window's own recording ends here: what is played is not the user's work.
    m_w.eventStopRecording(false);
    m_eventPath = fname;
    m_eventType = evtWPE;
    m_eventWait = eventWaitMs;
    m_playing = true;
    m_stop = m_interrupted = m_failed = false;
    m_failText.clear();
    m_info.fill(0);
    FWpeCount = 0;
    m_colorShown = false;
    m_eventThen = clockMs();
    eventPlayStartTime = m_eventThen;
    m_w.Paper()->switchPaintLevel(PAINT_LEVEL_zV1);
    m_w.Paper()->writeLayerBindVersion(0x30003);
    m_w.bindStrokeDrawing();
    m_eventStroke = std::make_unique<TStroke>(0);
    m_analyze->Rewind();
  } catch (const std::bad_alloc&) {
    noMemory = true;
  }
  // The first instruction is decoded at once: a file that does not start with one fails
  // to open rather than ending as an empty playback. The rest of the open follows under
  // the same guard: no step runs inside it.
  if (!noMemory) {
    TStepScope scope(m_insideEventPlay);
    try {
      uint16_t inst = 0;
      bool refresh = false;
      decoded = m_analyze->EventAnalyze(m_w, *m_eventStroke, inst, refresh);
      if (decoded) {
        if (protect) m_w.Paper()->setLockedMode(true);
        if (ex) {
          m_export.ReadEventExportSettings(*ex, protect, std::filesystem::absolute(fname).string(),
                                           std::filesystem::path(fname).stem().string());
          keepOthersFiles(*ex, protect);
        }
        showOpened(fname);
        toolWindow().SetPlayProgress(m_analyze->Progress());
        m_timer.start();
      }
    } catch (const std::bad_alloc&) {
      decoded = false;
      noMemory = true;
    }
  }
  if (!decoded) {
    m_playing = false;
    m_timer.stop();
    try {
      if (toolWindow().attachedWindow() == &m_w) toolWindow().SetPlayMode(false);
      if (m_w.Paper() && m_w.Paper()->getActPaintLevel() == PAINT_LEVEL_zV1) m_w.Paper()->changePaintModeZV1toZV2();
      if (showWarning)
        showWarning(noMemory ? std::string(shownText(kErrMemText))
                             : trStd("The recording could not be played: ") + fname);
    } catch (const std::bad_alloc&) {
      // Not even the way back has memory: the open fails all the same.
    }
    return false;
  }
  return true;
}

bool TWindowPlayback::playEventWPE() {
  return runStep(bool(m_playing), [this] { return playEventWPEStep(); });
}

bool TWindowPlayback::playEventWPEStep() {
  if (!m_playing || m_eventType != evtWPE || !m_analyze || m_windowGone) return false;
  IToolWindow& tw = toolWindow();
  // A stop takes effect between strokes only: a half-drawn stroke is not left behind.
  if (m_stop && !m_analyze->isStroking()) {
    m_stop = false;
    m_analyze->cutAtReadPosition();
    endPlaybackWPE(true);
    return false;
  }
  if (checkEventPlayWait(clockMs())) return true;
  const bool point = m_analyze->isStroking();
  updateEventPlayCaption(false);
  const sSize before = m_w.Paper()->PaperSize();
  // No instruction has this number: it stays when the call reads none (a stroke point,
  // or data not yet complete), and 0 is the stroke's own beginning.
  constexpr uint16_t kNoInstruction = 0xFFFE;
  uint16_t inst = kNoInstruction;
  bool refresh = false;
  m_playing = m_analyze->EventAnalyze(m_w, *m_eventStroke, inst, refresh);
  const bool read = !point && inst != kNoInstruction;
  if (read) {
    ++FWpeCount;
    const TStatCode c = PacketInstToStatCode(inst);
    tw.AppendEventItem(c);
    countEvent(c);
  }
  tw.SetPlayProgress(m_analyze->Progress());
  if (refresh) {
    m_w.Paper()->UpdateVRAM();
    m_w.refreshAfterPlayback(!(m_w.Paper()->PaperSize() == before));
  }
  if (read && inst <= 3) {
    tw.SetPlayStroke(*m_eventStroke);
    showPlayColor(m_eventStroke.get());
  }
  if (inst == 273) tw.UpdateLayerView();
  if (m_playing)
    m_export.exportEventFrame(*m_w.Paper(), FWpeCount, m_analyze->eventNum());
  else
    endPlaybackWPE(false);
  return m_playing;
}

void TWindowPlayback::endPlaybackWPE(bool stopped) {
  m_timer.stop();
  m_playing = false;
  m_interrupted = stopped;
  TPaper& paper = *m_w.Paper();
  if (!stopped) m_analyze->AddModeProcedure();
  paper.updatePreviewAll();
  if (!stopped) {
    if (m_export.finishGIFExport() != ST_OK) warnExportFailed();
    const SEventExportSettings& ex = m_export.settings();
    if (!paper.LockedMode() && (ex.gifAnimation || ex.serialImages) && !m_export.exportFolder().empty() &&
        showExportFolder)
      showExportFolder(m_export.exportFolder());
  }
  paper.changePaintModeZV1toZV2();
  paper.UpdateVRAM();
  m_w.refreshAfterPlayback(true);
  updateEventPlayCaption(true);
  IToolWindow& tw = toolWindow();
  if (stopped) refreshToolViews();
  tw.SetPlayMode(false);
  if (showInfo) showInfo(stopped ? std::string(shownText("The playback was interrupted.")) : trStd("The playback has finished."));
  emit finished();
}

}  // namespace zv
