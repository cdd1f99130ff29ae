// A recording played in a window when memory runs out: every allocation of the steps is
// made to fail in turn. However it fails, nothing escapes into the event loop, the
// playback ends, a failure that cost the played document anything is said (its report's
// reason or a warning), and another document open beside it is left exactly as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../document/oomInjection.h"
#include "../document/paperHash.h"
#include "app/OpenDocument.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/ToolWindow.h"
#include "docwindow/WindowPlayback.h"
#include "platform/Notice.h"
#include "platform/SafeFile.h"
#include "profile/AppProfile.h"
#include "profile/RecordingFiles.h"
#include "recordingFixture.h"

// These sweeps fail allocations inside the toolkit too (a failed open lays out its window,
// and the slider's accessibility update allocates), which does not free what it had made
// when its own allocation fails: the leak checker, asked here whether it is turned off (a
// sanitizer build asks; others never call it), would report the toolkit's leaks, not ours.
// Every other sanitizer check still runs.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

using namespace zv;
namespace fs = std::filesystem;

QApplication& app() {
  static int argc = 1;
  static char name[] = "WindowPlaybackOom_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

struct SNotes : INotice {
  std::vector<std::string> said;
  void showWarning(const std::string& t) override { said.push_back(t); }
};

TEST(WindowPlaybackOom, EveryAllocationFailingInTurnEndsThePlaybackWithAMessage) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_playback_oom_" + std::to_string(getpid()));
  const std::string rec = zv::test::makeThreeStrokeRecording(dir);
  ASSERT_FALSE(rec.empty());
  SNotes notes;
  setNotice(&notes);
  // The painter's other document, with work of its own.
  TStroke otherPen;
  TDrawWindow other(otherPen);
  ASSERT_TRUE(other.CreateEmptyPaper());
  uint64_t played = 0;  // the document the whole playback makes
  {
    TStroke pen;
    TDrawWindow w(pen);
    TWindowPlayback play(w);
    play.showReport = [](const TEventReportParam&) {};
    ASSERT_EQ(play.openZES(rec), ersOK);
    for (int i = 0; i < 10000 && play.isEventPlaying(); ++i) play.playEventZES();
    ASSERT_FALSE(play.isEventPlaying());
    played = zvtest::hashDoc(*w.Paper());
  }
  const uint64_t otherBefore = zvtest::hashDoc(*other.Paper());
  const int32_t otherUndos = other.Paper()->getUndoMngr()->getUndoCnt();

  bool finished = false;
  int failures = 0;
  for (long n = 0; n < 20000 && !finished; ++n) {
    TStroke pen;
    TDrawWindow w(pen);
    TWindowPlayback play(w);
    std::vector<TEventReportParam> reports;
    std::vector<std::string> warnings;
    play.showReport = [&](const TEventReportParam& p) { reports.push_back(p); };
    play.showWarning = [&](const std::string& t) { warnings.push_back(t); };
    play.showExportFolder = [](const std::string&) {};
    ASSERT_EQ(play.openZES(rec), ersOK);
    notes.said.clear();
    const SOomRun run = runFailingAt(n, [&] {
      for (int i = 0; i < 10000 && play.isEventPlaying(); ++i) play.playEventZES();
      return true;
    });
    finished = !run.failed;
    ASSERT_FALSE(run.escaped) << n;
    QApplication::processEvents();
    EXPECT_FALSE(play.isEventPlaying()) << n;
    if (run.failed) {
      ++failures;
      const bool said =
          !warnings.empty() || !notes.said.empty() || (!reports.empty() && reports.back().Reason == rrError);
      // A failure that costs nothing (a thumbnail not made) may pass unsaid; one that
      // costs the document anything is said.
      if (!said) { EXPECT_EQ(zvtest::hashDoc(*w.Paper()), played) << n; }
    }
    EXPECT_EQ(zvtest::hashDoc(*other.Paper()), otherBefore) << n;
    EXPECT_EQ(other.Paper()->getUndoMngr()->getUndoCnt(), otherUndos) << n;
  }
  setNotice(nullptr);
  EXPECT_TRUE(finished);
  EXPECT_GT(failures, 0);
  fs::remove_all(dir);
}

// A legacy recording opened with each allocation failing in turn: an open that fails,
// by its answer or by a throw, leaves the window without its playback (whose handlers
// pointed into the open's own frame); one that got as far as playing plays on.
TEST(WindowPlaybackOom, ALegacyOpenThatFailsLeavesNoPlaybackBehind) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_playback_oom_wpe_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "old.wpe").string();
  {
    std::ofstream f(path, std::ios::binary);
    for (const uint16_t v : {uint16_t(512), uint16_t(40), uint16_t(30), uint16_t(0xFFFF)})
      f.put(char(v & 0xFF)).put(char(v >> 8));
  }
  SNotes notes;
  setNotice(&notes);
  CAppProfile& profile = AppProfile();
  const CAppProfile saved = profile;
  profile.ShowDialogOnOpenEvent = profile.ExportGIFAnimation = profile.ExportSerialImages = false;
  // Qt's connections cannot take a lack of memory (a half-made one is freed twice): the
  // sweep starts after the open has made its playback, counted as the open makes it.
  {
    TStroke pen;
    TDrawWindow w(pen);
    ASSERT_TRUE(openDocumentFile(w, path));  // first uses made, so the counts below hold
  }
  long made = 0;
  {
    TStroke pen;
    TDrawWindow w(pen);
    g_allowed = 1L << 40;
    removeStaleSaveTemps(path);
    (void)isRecording(path);
    (void)isLegacyRecording(path);
    {
      auto probe = std::make_unique<TWindowPlayback>(w);
      probe->setParent(&w);
      made = (1L << 40) - g_allowed;
    }
    g_allowed = -1;
  }
  bool finished = false;
  int failures = 0;
  for (long n = made; n < 20000 && !finished; ++n) {
    TStroke pen;
    TDrawWindow w(pen);
    const SOomRun run = runFailingAt(n, [&] { return openDocumentFile(w, path); });
    finished = !run.failed;
    if (run.failed) ++failures;
    TWindowPlayback* play = w.findChild<TWindowPlayback*>();
    if (run.ok || (run.escaped && play)) {
      // Opened, or opened and then short of memory while its export was chosen: it plays.
      ASSERT_NE(play, nullptr) << n;
      EXPECT_TRUE(play->isEventPlaying()) << n;
    } else {
      EXPECT_EQ(play, nullptr) << n << (run.escaped ? ": thrown" : ": refused");
    }
  }
  profile = saved;
  // The reasons the refused opens queued for a box each: none is shown.
  QCoreApplication::removePostedEvents(qApp);
  setNotice(nullptr);
  EXPECT_TRUE(finished);
  EXPECT_GT(failures, 0);
  fs::remove_all(dir);
}

// A legacy recording's open itself with each allocation failing in turn, those after its
// first instruction too: the open answers, never throws, and one refused leaves nothing
// half set up: no playback, the paper back at the level the program paints at, the tool
// window's play controls off. Before, a lack of memory after the first instruction escaped
// the open, leaving the paper at the first level and the controls of a playback that
// would never run.
TEST(WindowPlaybackOom, ALegacyOpenShortOfMemoryLeavesNothingHalfSetUp) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_playback_oom_open_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "old.wpe").string();
  {
    std::ofstream f(path, std::ios::binary);
    for (const uint16_t v : {uint16_t(512), uint16_t(40), uint16_t(30), uint16_t(0xFFFF)})
      f.put(char(v & 0xFF)).put(char(v >> 8));
  }
  struct SPlayControls : IToolWindow {
    TDrawWindow* window = nullptr;
    bool playMode = false;
    void SetWindow(TDrawWindow* w) override { window = w; }
    TDrawWindow* attachedWindow() const override { return window; }
    void SetPlayMode(bool on) override { playMode = on; }
  } tw;
  setToolWindow(&tw);
  SNotes notes;
  setNotice(&notes);
  bool finished = false;
  int refused = 0;
  for (long n = 0; n < 20000 && !finished; ++n) {
    TStroke pen;
    TDrawWindow w(pen);
    tw = SPlayControls{};
    // Made before the failures: the toolkit's connections cannot take a lack of memory.
    TWindowPlayback play(w);
    int warned = 0;
    play.showWarning = [&warned](const std::string&) { ++warned; };
    const SOomRun run = runFailingAt(n, [&] { return play.openWPE(path, 0, nullptr, 0); });
    finished = !run.failed;
    ASSERT_FALSE(run.escaped) << n;
    if (run.ok) {
      EXPECT_TRUE(play.isEventPlaying()) << n;
      EXPECT_TRUE(tw.playMode) << n;
      continue;
    }
    ++refused;
    EXPECT_FALSE(play.isEventPlaying()) << n;
    EXPECT_FALSE(tw.playMode) << n;
    EXPECT_GT(warned, 0) << n;
    if (w.Paper()) {
      EXPECT_NE(w.Paper()->getActPaintLevel(), PAINT_LEVEL_zV1) << n;
    }
  }
  setToolWindow(nullptr);
  setNotice(nullptr);
  EXPECT_TRUE(finished);
  EXPECT_GT(refused, 0);
  fs::remove_all(dir);
}

}  // namespace
