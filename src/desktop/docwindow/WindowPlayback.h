// A recording played in a document window: one step per pass of the event loop, paced
// by the profile's event wait, pausable, stoppable after a confirmation, counting every
// played event code for the statistics and exporting GIF and series frames as it goes.
#pragma once
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "brush/modedef2.h"
#include "document/Paper.h"
#include "docview/CommandGate.h"
#include "docview/EventExport.h"
#include "docwindow/EventAnalyze.h"
#include "docwindow/EventReport.h"
#include "docwindow/ToolWindow.h"
#include "playback/paperPlayback.h"

namespace zv {

class TDrawWindow;
class CEventPlayer;

// The report thumbnail slot after `played` of `count` events (0..9), -1 before the first.
int32_t thumbnailSlot(int64_t played, int64_t count);

class TWindowPlayback : public QObject, public IPlaybackWindow {
  Q_OBJECT
 public:
  explicit TWindowPlayback(TDrawWindow& w);
  ~TWindowPlayback() override;

  // Starts playing fname into the window's paper; the player's start result (0 = ok).
  // Why the file's reader refused it goes to why, when given.
  int32_t openZES(const std::string& fname, const SEventExportSettings* exportSettings = nullptr,
                  int32_t eventWaitMs = 0, std::string* why = nullptr);
  // One step as the event loop runs it; the player's step result.
  uint8_t playEventZES();
  // Starts playing a legacy packet recording (cnt is not used); false when it cannot be
  // played, the reason shown to the user.
  bool openWPE(const std::string& fname, int32_t cnt = 0, const SEventExportSettings* exportSettings = nullptr,
               int32_t eventWaitMs = 0);
  // One step of a legacy recording; false once it no longer plays.
  bool playEventWPE();
  eEventType eventType() const { return m_eventType; }
  // The interpreter of legacy recordings (the program's own unless a test sets one).
  void setEventAnalyze(std::unique_ptr<IEventAnalyze> a) { m_analyze = std::move(a); }
  // Steps of a legacy playback counted outside strokes.
  int32_t wpeCount() const { return FWpeCount; }
  // How often each event code was played (code 0 is never counted).
  const std::array<uint32_t, ecCount>& eventCounts() const { return m_info; }
  // The event log's capacity (the profile's); the log is fed only when above 0.
  int32_t eventCapacity = 0;

  bool isEventPlaying() const { return m_playing; }
  // The export of a recording just opened: choose (given whether the recording is
  // locked) runs before any step plays, and its settings are the ones the playback
  // exports with. Nothing is written before it returns.
  void chooseExport(const std::function<SEventExportSettings(bool locked)>& choose);
  // True from the start of a step to its return, questions it asks included.
  bool stepRunning() const { return m_insideEventPlay || (m_driver && m_driver->busy()); }
  void closeAfterStep() { m_closeAfterStep = true; }
  // The window is being destroyed: nothing of it may be touched any more.
  void windowGone();
  bool supportEventPlayPause() const { return m_playing && m_eventType == evtZES; }
  bool isEventPlayPaused() const;
  void pauseEventPlay(bool sw);
  // A stop asked for; the next step asks the user and ends the playback on Yes.
  void requestStop() { m_stop = true; }
  float getEventPlayProgress() const;
  const std::string& eventPath() const { return m_eventPath; }
  const TPlaybackDriver* driver() const { return m_driver.get(); }
  // The window's state as the command gates see it.
  SEditGateState gateState() const;
  // The report thumbnails taken so far (an empty image for a tenth not yet reached).
  const std::array<TMTC, 10>& indexImages() const { return FIndexImages; }
  // The report at the end outside render mode; the tests put their own here.
  std::function<void(const TEventReportParam&)> showReport;
  // The export folder shown to the user after a playback that exported frames.
  std::function<void(const std::string&)> showExportFolder;
  // Warnings (a recording that cannot be played) and the end of a legacy playback.
  std::function<void(const std::string&)> showWarning;
  std::function<void(const std::string&)> showInfo;
  // The stop question (modal result); the tests answer it themselves.
  std::function<int32_t(const std::string&, uint16_t)> confirm;
  // The tick count the playback started at (the report's time counts from it).
  uint32_t eventPlayStartTime = 0;

  // ---- IPlaybackWindow ----
  int32_t eventWait() const override { return m_eventWait; }
  // The playback speed changed while this playback runs.
  void setEventWait(int32_t ms) { m_eventWait = ms; }
  uint32_t clockMs() const override { return clock ? clock() : IPlaybackWindow::clockMs(); }
  // The tick count in ms; the tests drive their own.
  std::function<uint32_t()> clock;
  void applyUpdates(const eEvPlayUpdt& u) override;
  void updateView(const sBox& box) override;

 signals:
  void finished();

 private:
  // The export's names that are taken: asked about before anything is written.
  void keepOthersFiles(const SEventExportSettings& ex, bool locked);
  void endPlayback();
  void noteFailure(const CEventPlayer& pl);
  void endPlaybackWPE(bool stopped);
  // A step that ran out of memory ends the playback with that reason; the documents stay
  // as the played commands left them.
  void stopForLackOfMemory();
  // A GIF or series frame not written is said, naming the first file and why.
  void warnExportFailed();
  uint8_t playEventZESStep();
  bool playEventWPEStep();
  void closeIfAsked();
  // Runs one playback step unless one is already running (a question's event loop inside
  // a step), then closes the window if that was asked meanwhile.
  template <class R, class Step>
  R runStep(R busy, Step step);
  void playEventStep();
  bool checkEventPlayWait(uint32_t now);
  void showPlayColor(const TStroke* s);
  void showPlayBrush(const TStroke* s);
  void refreshToolViews();
  void countEvent(TStatCode c);
  void updateEventPlayCaption(bool force);
  // An opened recording: its name in the caption, the window showing the document and the
  // tool window in play mode.
  void showOpened(const std::string& fname);
  TDrawWindow& m_w;
  std::unique_ptr<TPlaybackDriver> m_driver;
  CEventFrameExport m_export;
  QTimer m_timer;
  std::string m_eventPath;
  int32_t m_eventWait = 0;
  bool m_playing = false, m_stop = false, m_interrupted = false, m_windowGone = false;
  bool m_closeAfterStep = false;
  // Why the player refused a step; the report names it. Empty while nothing failed.
  bool m_failed = false;
  std::string m_failText;
  // Set for the whole of a step: the timer keeps firing inside a question's event loop.
  bool m_insideEventPlay = false;
  eEvPlayUpdt m_updt;
  eEventType m_eventType = evtZES;
  std::unique_ptr<IEventAnalyze> m_analyze;
  std::unique_ptr<TStroke> m_eventStroke;
  int32_t FWpeCount = 0;
  uint32_t m_eventThen = 0;
  uint32_t m_thenColor = 0;
  bool m_colorShown = false;
  // The later engines' brush last shown in the playback panel.
  std::unique_ptr<TPaintParam> m_brushShown;
  bool m_gradShown = false, m_toneShown = false;
  std::array<uint32_t, ecCount> m_info{};
  std::array<TMTC, 10> FIndexImages;
  uint32_t m_lastCaptionMs = 0;
  bool m_captionShown = false;
  QString m_baseTitle, m_caption;
};

}  // namespace zv
