// A recording played in a window when memory runs out: every allocation of the steps is
// made to fail in turn. However it fails, nothing escapes into the event loop, the
// playback ends, a failure that cost the played document anything is said (its report's
// reason or a warning), and another document open beside it is left exactly as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "../document/oomInjection.h"
#include "../document/paperHash.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/WindowPlayback.h"
#include "platform/Notice.h"
#include "recordingFixture.h"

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

}  // namespace
