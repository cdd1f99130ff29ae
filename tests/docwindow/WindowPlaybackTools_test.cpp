// What a playing window tells the tool window, in order: play mode and the play button
// at the start, the log, progress and the played stroke at each step, the play button on
// pause and resume, the views and leaving play mode at the end; and legacy recordings
// played through their interpreter, or refused with a reason the user sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "platform/Texts.h"
#include "recordingFixture.h"

namespace zvt_docwindow_WindowPlaybackTools_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "WindowPlaybackTools_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

struct SCall {
  std::string what;
  double value = 0;
};

class TRecordingToolWindow : public IToolWindow {
 public:
  TRecordingToolWindow() { setToolWindow(this); }
  ~TRecordingToolWindow() override { setToolWindow(nullptr); }
  std::vector<SCall> calls;
  TDrawWindow* window = nullptr;
  void SetWindow(TDrawWindow* w) override {
    window = w;
    add("SetWindow");
  }
  TDrawWindow* attachedWindow() const override { return window; }
  void SetPlayMode(bool on) override { add("SetPlayMode", on); }
  void SetPlayPaused(bool p) override { add("SetPlayPaused", p); }
  void SetPlayProgress(float v) override { add("SetPlayProgress", v); }
  void SetPlayStroke(const TStroke&) override { add("SetPlayStroke"); }
  void setPlayColor(uint32_t fg, uint32_t) override { add("setPlayColor", fg & 0xFFFFFF); }
  void AppendEventItem(TStatCode c) override { add("Append", c); }
  void SetDisplaySize(TDrawWindow*, int32_t w, int32_t) override { add("SetDisplaySize", w); }
  void PreviewMakeImage(TDrawWindow*) override { add("Preview"); }
  void UpdateLayerView() override { add("Layer"); }
  void UpdateMaskView() override { add("Mask"); }
  void UpdateRulerView(bool) override { add("Ruler"); }
  void UpdatePenMtdView() override { add("PenMtd"); }
  void UpdatePenNibView() override { add("PenNib"); }

  std::vector<std::string> names(size_t from = 0) const {
    std::vector<std::string> r;
    for (size_t i = from; i < calls.size(); ++i) r.push_back(calls[i].what);
    return r;
  }
  std::vector<double> values(const std::string& what) const {
    std::vector<double> r;
    for (const SCall& c : calls)
      if (c.what == what) r.push_back(c.value);
    return r;
  }

 private:
  void add(const char* what, double v = 0) { calls.push_back({what, v}); }
};

using Names = std::vector<std::string>;

}  // namespace

TEST(WindowPlaybackTools, AnOwnRecordingTellsTheToolWindowInOrder) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_playback_tools_" + std::to_string(getpid()));
  const std::string rec = test::makeThreeStrokeRecording(dir, "0xFF2040C0");
  ASSERT_FALSE(rec.empty());
  for (const int32_t capacity : {100, 0}) {
    SCOPED_TRACE(capacity);
    TRecordingToolWindow tw;
    TStroke pen;
    TDrawWindow w(pen);
    TWindowPlayback play(w);
    play.showReport = [](const TEventReportParam&) {};
    play.eventCapacity = capacity;
    ASSERT_EQ(play.openZES(rec), ersOK);
    EXPECT_EQ(tw.names(), (Names{"SetWindow", "SetPlayMode", "SetPlayPaused", "SetPlayProgress"}));
    EXPECT_EQ(tw.window, &w);
    EXPECT_EQ(tw.calls[1].value, 1);  // play mode on
    EXPECT_EQ(tw.calls[2].value, 0);  // the button shows a running playback
    EXPECT_EQ(tw.calls[3].value, 0);
    play.playEventZES();
    size_t mark = tw.calls.size();
    play.pauseEventPlay(true);
    play.pauseEventPlay(false);
    ASSERT_EQ(tw.names(mark), (Names{"SetPlayPaused", "SetPlayPaused"}));
    EXPECT_EQ(tw.calls[mark].value, 1);
    EXPECT_EQ(tw.calls[mark + 1].value, 0);
    int steps = 1;
    for (int i = 0; i < 10000 && play.isEventPlaying(); ++i, ++steps) play.playEventZES();
    ASSERT_FALSE(play.isEventPlaying());

    // The log holds every played step's code, only when the profile keeps a log.
    const std::vector<double> logged = tw.values("Append");
    EXPECT_EQ(std::count(logged.begin(), logged.end(), double(ecLayer_Draw_Stroke)), capacity > 0 ? 3 : 0);
    EXPECT_EQ(logged.size(), capacity > 0 ? size_t(steps) : 0u);
    EXPECT_EQ(play.eventCounts()[ecLayer_Draw_Stroke], 3u);
    EXPECT_EQ(play.eventCounts()[0], 0u);
    // Progress only grows, within 0..100, and ends at 100.
    const std::vector<double> progress = tw.values("SetPlayProgress");
    ASSERT_GT(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    // The played pen, and its colour each time it changes: the fresh pen's black, then
    // the recorded colour once for all three strokes.
    EXPECT_GE(tw.values("SetPlayStroke").size(), 1u);
    EXPECT_EQ(tw.values("setPlayColor"), (std::vector<double>{0, 0x2040C0}));
    // The end: preview, every list view refreshed, then play mode off as the last call.
    const Names all = tw.names();
    const Names tail(all.end() - 7, all.end());
    EXPECT_EQ(tail, (Names{"Preview", "Layer", "Mask", "Ruler", "PenMtd", "PenNib", "SetPlayMode"}));
    EXPECT_EQ(tw.calls.back().value, 0);
  }
  fs::remove_all(dir);
}

// A window closed while it plays takes the tool window out of play mode, once.
TEST(WindowPlaybackTools, ClosingAPlayingWindowEndsPlayMode) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_playback_tools_close_" + std::to_string(getpid()));
  const std::string rec = test::makeThreeStrokeRecording(dir);
  ASSERT_FALSE(rec.empty());
  TRecordingToolWindow tw;
  {
    TStroke pen;
    TDrawWindow w(pen);
    w.askSaveChanges = [](const QString&) { return int(QMessageBox::Cancel); };
    TWindowPlayback play(w);
    ASSERT_EQ(play.openZES(rec), ersOK);
    w.show();
    play.playEventZES();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(tw.values("SetPlayMode"), (std::vector<double>{1, 0}));
    EXPECT_EQ(tw.window, nullptr);  // the tool window lets go of the closed window
    // The play button of a playback whose window is gone changes nothing.
    const size_t mark = tw.calls.size();
    play.pauseEventPlay(true);
    play.pauseEventPlay(false);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_EQ(tw.calls.size(), mark);
    EXPECT_EQ(play.driver()->steps(), 1u);
  }
  EXPECT_EQ(tw.values("SetPlayMode"), (std::vector<double>{1, 0}));
  QApplication::processEvents();
  fs::remove_all(dir);
}

namespace {

// A legacy recording as its interpreter would read it: instructions, stroke points
// (inst -1) that are read while the interpreter is inside a stroke, and calls that read
// nothing yet because the next instruction's data is incomplete (inst -2).
class TScriptedAnalyze : public IEventAnalyze {
 public:
  struct SItem {
    int32_t inst;     // -1: a stroke point, -2: nothing read yet
    bool stroking;    // inside a stroke after this item
    bool refresh;
  };
  explicit TScriptedAnalyze(std::vector<SItem> items, int* cut = nullptr, int* added = nullptr)
      : m_items(std::move(items)), m_cut(cut), m_added(added) {}
  bool LoadFromFile(const std::string&, bool& protect, std::string&) override {
    protect = false;
    return true;
  }
  void Rewind() override { m_pos = 0; }
  bool EventAnalyze(TDrawWindow&, TStroke& stroke, uint16_t& inst, bool& refresh) override {
    if (m_pos >= m_items.size()) return false;
    const SItem& it = m_items[m_pos++];
    if (it.inst >= 0) inst = uint16_t(it.inst);
    if (it.inst == 0) stroke.SetDrawColor(0xFF0000FF);
    m_stroking = it.stroking;
    refresh = it.refresh;
    return it.inst != 0xFFFF;
  }
  bool isStroking() const override { return m_stroking; }
  int32_t eventNum() const override { return int32_t(m_items.size()); }
  float Progress() const override { return float(m_pos) * 100.0f / float(m_items.size()); }
  void cutAtReadPosition() override {
    if (m_cut) *m_cut = int(m_pos);
  }
  void AddModeProcedure() override {
    if (m_added) ++*m_added;
  }

 private:
  std::vector<SItem> m_items;
  size_t m_pos = 0;
  bool m_stroking = false;
  int *m_cut, *m_added;
};

const std::vector<TScriptedAnalyze::SItem> kLegacy = {
    {256, false, true},   // decoded by the open
    {0, true, false},     // stroke begin
    {-1, true, false},    // point
    {-1, false, false},   // last point ends the stroke
    {273, false, true},   // the layer list changes
    {0xFFFF, false, false},
};

}  // namespace

TEST(WindowPlaybackTools, ALegacyRecordingPlaysThroughItsInterpreter) {
  app();
  TRecordingToolWindow tw;
  TStroke pen;
  TDrawWindow w(pen);
  TWindowPlayback play(w);
  int added = 0;
  play.setEventAnalyze(std::make_unique<TScriptedAnalyze>(kLegacy, nullptr, &added));
  std::vector<std::string> infos;
  play.showInfo = [&](const std::string& s) { infos.push_back(s); };
  play.showWarning = [](const std::string& s) { ADD_FAILURE() << s; };
  uint32_t now = 1000;
  play.clock = [&] { return now; };
  ASSERT_TRUE(play.openWPE("/tmp/old.wpe", 0, nullptr, 4));
  EXPECT_EQ(play.eventType(), evtWPE);
  EXPECT_TRUE(play.isEventPlaying());
  EXPECT_FALSE(play.supportEventPlayPause());
  EXPECT_EQ(tw.names(), (Names{"SetWindow", "SetPlayMode", "SetPlayProgress"}));
  // Legacy steps keep an 8 ms pace whatever wait is chosen.
  EXPECT_TRUE(play.playEventWPE());
  EXPECT_EQ(tw.values("Append").size(), 0u);
  now += 8;
  int calls = 0;
  for (; calls < 50 && play.isEventPlaying(); ++calls, now += 8) play.playEventWPE();
  EXPECT_EQ(calls, 5);
  // Counted outside strokes: the stroke begin, 273 and the end.
  EXPECT_EQ(play.wpeCount(), 3);
  EXPECT_EQ(tw.values("Append"),
            (std::vector<double>{double(ecLayer_Draw_Stroke), double(PacketInstToStatCode(273)),
                                 double(ecEvent_End)}));
  EXPECT_EQ(play.eventCounts()[ecLayer_Draw_Stroke], 1u);
  EXPECT_EQ(play.eventCounts()[PacketInstToStatCode(273)], 1u);
  EXPECT_EQ(tw.values("setPlayColor"), (std::vector<double>{0x0000FF}));
  EXPECT_EQ(tw.values("SetPlayStroke").size(), 1u);
  EXPECT_EQ(tw.values("Layer").size(), 1u);  // by 273; the end refreshes no lists
  EXPECT_EQ(tw.names().back(), "SetPlayMode");
  EXPECT_EQ(tw.calls.back().value, 0);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(infos, (std::vector<std::string>{"The playback has finished."}));
  EXPECT_NE(w.Paper()->getActPaintLevel(), PAINT_LEVEL_zV1);
  EXPECT_FALSE(play.isEventPlaying());
}

// A call that reads no instruction plays nothing: it is neither logged nor counted,
// whether it comes between instructions or right after a stroke.
TEST(WindowPlaybackTools, ALegacyCallThatReadsNothingCountsNothing) {
  app();
  TRecordingToolWindow tw;
  TStroke pen;
  TDrawWindow w(pen);
  TWindowPlayback play(w);
  play.setEventAnalyze(std::make_unique<TScriptedAnalyze>(std::vector<TScriptedAnalyze::SItem>{
      {256, false, true},
      {-2, false, false},
      {0, true, false},
      {-1, false, false},
      {-2, false, false},
      {-2, false, false},
      {273, false, true},
      {0xFFFF, false, false},
  }));
  play.showInfo = [](const std::string&) {};
  ASSERT_TRUE(play.openWPE("/tmp/old.wpe"));
  for (int i = 0; i < 50 && play.isEventPlaying(); ++i) play.playEventWPE();
  ASSERT_FALSE(play.isEventPlaying());
  EXPECT_EQ(tw.values("Append"),
            (std::vector<double>{double(ecLayer_Draw_Stroke), double(PacketInstToStatCode(273)),
                                 double(ecEvent_End)}));
  EXPECT_EQ(play.eventCounts()[ecLayer_Draw_Stroke], 1u);
  EXPECT_EQ(play.wpeCount(), 3);
  EXPECT_EQ(tw.values("SetPlayStroke").size(), 1u);
}

TEST(WindowPlaybackTools, ALegacyStopWaitsForTheStrokeToEnd) {
  app();
  TRecordingToolWindow tw;
  TStroke pen;
  TDrawWindow w(pen);
  TWindowPlayback play(w);
  int cut = -1, added = 0;
  play.setEventAnalyze(std::make_unique<TScriptedAnalyze>(kLegacy, &cut, &added));
  std::vector<std::string> infos;
  play.showInfo = [&](const std::string& s) { infos.push_back(s); };
  ASSERT_TRUE(play.openWPE("/tmp/old.wpe"));
  play.playEventWPE();  // the stroke begins
  play.requestStop();
  EXPECT_TRUE(play.playEventWPE());  // a point: the stroke goes on
  EXPECT_TRUE(play.playEventWPE());  // its last point
  EXPECT_FALSE(play.playEventWPE());  // now the stop takes effect
  EXPECT_FALSE(play.isEventPlaying());
  EXPECT_EQ(cut, 4);  // the packets end after the stroke
  EXPECT_EQ(added, 0);
  EXPECT_EQ(infos, (std::vector<std::string>{"The playback was interrupted."}));
  const Names all = tw.names();
  EXPECT_EQ(Names(all.end() - 6, all.end()), (Names{"Layer", "Mask", "Ruler", "PenMtd", "PenNib", "SetPlayMode"}));
  EXPECT_NE(w.Paper()->getActPaintLevel(), PAINT_LEVEL_zV1);
}

TEST(WindowPlaybackTools, AnUnreadableLegacyRecordingIsRefusedWithAReason) {
  app();
  TRecordingToolWindow tw;
  TStroke pen;
  TDrawWindow w(pen);
  TWindowPlayback play(w);
  std::vector<std::string> warnings;
  play.showWarning = [&](const std::string& s) { warnings.push_back(s); };
  EXPECT_FALSE(play.openWPE("/tmp/some/old.wpe"));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("cannot be played"), std::string::npos);
  EXPECT_NE(warnings[0].find("old.wpe"), std::string::npos);
  EXPECT_FALSE(play.isEventPlaying());
  EXPECT_FALSE(w.isEventPlaying());
  EXPECT_TRUE(tw.calls.empty());  // the tool window never entered play mode
}

// Memory running out in the first instruction, decoded by the open, fails the open as it
// fails a later step: nothing escapes, the lack of memory is said, and the window is left
// out of play mode and out of the legacy paint level.
TEST(WindowPlaybackTools, ALegacyFirstInstructionOutOfMemoryFailsTheOpen) {
  app();
  struct TFirstThrows : TScriptedAnalyze {
    using TScriptedAnalyze::TScriptedAnalyze;
    bool EventAnalyze(TDrawWindow&, TStroke&, uint16_t&, bool&) override { throw std::bad_alloc(); }
  };
  TRecordingToolWindow tw;
  TStroke pen;
  TDrawWindow w(pen);
  TWindowPlayback play(w);
  play.setEventAnalyze(std::make_unique<TFirstThrows>(kLegacy));
  std::vector<std::string> warnings;
  play.showWarning = [&](const std::string& s) { warnings.push_back(s); };
  bool opened = true;
  EXPECT_NO_THROW(opened = play.openWPE("/tmp/old.wpe"));
  EXPECT_FALSE(opened);
  EXPECT_EQ(warnings, (std::vector<std::string>{std::string(shownText(kErrMemText))}));
  EXPECT_FALSE(play.isEventPlaying());
  EXPECT_TRUE(tw.calls.empty());
  ASSERT_NE(w.Paper(), nullptr);
  EXPECT_NE(w.Paper()->getActPaintLevel(), PAINT_LEVEL_zV1);
}

}  // namespace zvt_docwindow_WindowPlaybackTools_test
