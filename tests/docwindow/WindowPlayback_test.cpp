// A recording played in a document window: stepped to its end with every code counted,
// pause-only commands refused while it plays and allowed while it is paused, and the
// report thumbnails taken at each tenth.
#include "docwindow/WindowPlayback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ui/MessageBox.h"
#include "brush/Stroke.h"
#include "document/Paper.h"
#include "document/units/FilterPackets.h"
#include "docwindow/DrawWindow.h"
#include "recordingFixture.h"
#include "../filters/filterDoc.h"
#include "events/evntRecorder.h"

namespace zvt_docwindow_WindowPlayback_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "WindowPlayback_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

std::string makeRecording(const fs::path& dir) {
  return zv::test::makeThreeStrokeRecording(dir);
}

}  // namespace

TEST(WindowPlayback, PlaysToTheEndWithPauseGates) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_window_playback_" + std::to_string(getpid()));
  const std::string rec = makeRecording(dir);
  ASSERT_FALSE(rec.empty());
  TStroke pen;
  TDrawWindow w(pen);
  TWindowPlayback play(w);
  std::vector<TEventReportParam> reports;
  play.showReport = [&](const TEventReportParam& p) { reports.push_back(p); };
  ASSERT_EQ(play.openZES(rec), ersOK);
  // Six events, the first read by the open: the steps start after 1..5 played events.
  ASSERT_EQ(paperEventPlayer(*w.Paper())->EventCount(), 6u);
  ASSERT_EQ(paperEventPlayer(*w.Paper())->PlayEventCount(), 1u);
  EXPECT_TRUE(play.isEventPlaying());
  EXPECT_TRUE(w.isEventPlaying());  // the window's own input stays out of the paper
  EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("rec - ")));
  EXPECT_FALSE(canAcceptEditCmd(play.gateState(), true, true, true, false));  // pause-only
  EXPECT_FALSE(canAcceptEditCmd(play.gateState(), true, false, false, false));
  play.pauseEventPlay(true);
  EXPECT_TRUE(play.isEventPlayPaused());
  EXPECT_TRUE(canAcceptEditCmd(play.gateState(), true, true, true, false));
  EXPECT_EQ(play.playEventZES(), epsWait);  // a paused playback does not step
  play.pauseEventPlay(false);
  uint8_t r = epsContinue;
  for (int i = 0; i < 10000 && play.isEventPlaying(); ++i) r = play.playEventZES();
  EXPECT_EQ(r, epsEnd);
  EXPECT_FALSE(play.isEventPlaying());
  EXPECT_EQ(play.driver()->counts()[ecLayer_Draw_Stroke], 3u);
  EXPECT_TRUE(canAcceptEditCmd(play.gateState(), false, false, false, true));
  EXPECT_FALSE(w.isEventPlaying());
  // One report, finished, with every tenth's thumbnail fitted into 96 x 96 (96 x 64
  // for the 96 x 64 paper), the last one showing the final picture.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Reason, rrEnd);
  EXPECT_EQ(reports[0].FileName, "rec");
  EXPECT_TRUE(reports[0].Continue);
  // Every step the loop ran, and the first event, read when the playback opened.
  EXPECT_EQ(reports[0].Step, play.driver()->steps() + 1);
  uint32_t counted = 0;
  for (uint32_t n : play.eventCounts()) counted += n;
  EXPECT_EQ(counted + play.driver()->counts()[0], play.driver()->steps());
  ASSERT_EQ(reports[0].Image, &play.indexImages());
  int filled = 0;
  for (const TMTC& m : play.indexImages()) {
    if (m.width() == 0) continue;  // a tenth that no step ended in
    ++filled;
    EXPECT_EQ(m.width(), 96);
    EXPECT_EQ(m.height(), 64);
  }
  // By hand, slot ((p + 1) x 100) div 60 - 1 of the count p before each step:
  // p = 1..4 give 2, 4, 5, 7; the last tenth is the final picture.
  std::vector<int> filledSlots;
  for (int i = 0; i < 10; ++i)
    if (play.indexImages()[size_t(i)].width() != 0) filledSlots.push_back(i);
  EXPECT_EQ(filledSlots, (std::vector<int>{2, 4, 5, 7, 9}));
  EXPECT_EQ(filled, 5);
  const TMTC& last = play.indexImages()[9];
  const TTC* merged = w.Paper()->GetMergedImage(0);
  int differ = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 96; ++x)
      differ += (last.getColor(x, y) & 0xFFFFFF) != (merged->getColor(x, y) & 0xFFFFFF);
  EXPECT_EQ(differ, 0);  // same size: the reduction is a copy
  // Recording goes on behind the played events until it is stopped.
  EXPECT_TRUE(w.isEventRecording());
  EXPECT_TRUE(w.canSaveEvent());
  EXPECT_FALSE(w.isEventProtected());
  EXPECT_TRUE(w.eventStopRecording(false));
  EXPECT_FALSE(w.isEventRecording());
  EXPECT_TRUE(w.eventStopRecording(false));  // already off
  fs::remove_all(dir);
}

// A recording whose filter value no dialog gives ends at that step: the report says the
// playback failed and names the value, not that it played to its end.
TEST(WindowPlayback, ARefusedStepIsReportedAsAnErrorWithItsReason) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_window_playback_bad_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string rec = (dir / "bad.ze6").string();
  {
    zvtest::FilterDoc d;
    TMTC img(16, 12);
    img.fillAll(0xFF336699u);
    ASSERT_TRUE(d.make(img));
    // The oldest colour adjustment with a saturation of INT_MIN.
    const uint32_t values[4] = {0, 0, uint32_t(INT32_MIN), 0};
    ASSERT_TRUE(recordFilterPacket(*d.paper->getEventRecorder(), 19, uint16_t(d.idx), 0, values));
    zvtest::PaperEventDoc ed(*d.paper);
    ASSERT_TRUE(SaveEventFile(rec, ed, false));
  }
  TStroke pen;
  TDrawWindow w(pen);
  TWindowPlayback play(w);
  std::vector<TEventReportParam> reports;
  play.showReport = [&](const TEventReportParam& p) { reports.push_back(p); };
  ASSERT_EQ(play.openZES(rec), ersOK);
  uint8_t r = epsContinue;
  for (int i = 0; i < 10000 && play.isEventPlaying(); ++i) r = play.playEventZES();
  EXPECT_EQ(r, epsError);
  EXPECT_FALSE(play.isEventPlaying());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Reason, rrError);
  EXPECT_NE(reports[0].Detail.find("(34,19) colour-adjust-oldest: saturation -2147483648 outside -127 .. 127"),
            std::string::npos)
      << reports[0].Detail;

  // The dialog shows both, and its one button closes it.
  auto dlg = makeEventReport(reports[0], eventReportTextsOurs());
  dlg->show();
  EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("LblState"))->text(),
            QStringLiteral("The playback stopped on an error."));
  const QLabel* detail = dlg->findChild<QLabel*>(QStringLiteral("LblDetail"));
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(detail->text().contains(QStringLiteral("saturation -2147483648")));
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ButtonOK")), Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  fs::remove_all(dir);
}

TEST(WindowPlayback, ClosingDuringPlaybackEndsItWithoutAQuestion) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_window_playback_close_" + std::to_string(getpid()));
  const std::string rec = makeRecording(dir);
  ASSERT_FALSE(rec.empty());
  TStroke pen;
  TDrawWindow w(pen);
  int asked = 0;
  w.askSaveChanges = [&](const QString&) {
    ++asked;
    return int(QMessageBox::Cancel);
  };
  TWindowPlayback play(w);
  play.showReport = [](const TEventReportParam&) { ADD_FAILURE() << "no report for a closed window"; };
  ASSERT_EQ(play.openZES(rec), ersOK);
  w.show();
  play.playEventZES();
  EXPECT_TRUE(w.close());
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(play.playEventZES(), epsEnd);  // nothing more is played into it
  QApplication::processEvents();
  fs::remove_all(dir);
}

TEST(WindowPlayback, TheProgressCaptionChangesAtMostOnceASecond) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_window_playback_caption_" + std::to_string(getpid()));
  const std::string rec = makeRecording(dir);
  ASSERT_FALSE(rec.empty());
  TStroke pen;
  TDrawWindow w(pen);
  TWindowPlayback play(w);
  uint32_t now = 5000;
  play.clock = [&] { return now; };
  std::vector<TEventReportParam> reports;
  play.showReport = [&](const TEventReportParam& p) { reports.push_back(p); };
  ASSERT_EQ(play.openZES(rec), ersOK);
  const QString first = w.windowTitle();
  EXPECT_TRUE(first.startsWith(QStringLiteral("rec - "))) << first.toStdString();
  play.playEventZES();
  play.playEventZES();
  EXPECT_EQ(w.windowTitle(), first);  // the same second
  now += 1000;
  play.playEventZES();
  EXPECT_NE(w.windowTitle(), first);
  EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("rec - ")));
  now += 250;
  for (int i = 0; i < 1000 && play.isEventPlaying(); ++i) play.playEventZES();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("rec"));  // the end shows the name alone
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Time, 1250u);
  fs::remove_all(dir);
}

TEST(WindowPlayback, ReportTimeTextAndThumbnailPlaces) {
  EXPECT_EQ(eventReportTimeText(3723456), QStringLiteral("1 h 2 min 3 s 456"));
  EXPECT_EQ(eventReportTimeText(61000), QStringLiteral("1 min 1 s 000"));
  EXPECT_EQ(eventReportTimeText(3600500), QStringLiteral("1 h 0 s 500"));
  EXPECT_EQ(eventReportThumbPos(4, 1, 97, 97), QPoint(412, 106));
  EXPECT_EQ(eventReportThumbPos(0, 0, 50, 97), QPoint(27, 4));
  // A 300 x 100 picture gives a 96 x 32 thumbnail.
  TMTC src(300, 100);
  src.fillAll(0xFF336699u);
  TMTC t;
  ASSERT_TRUE(makeIndexImage(t, src, false, 0));
  EXPECT_EQ(t.width(), 96);
  EXPECT_EQ(t.height(), 32);
  EXPECT_EQ(t.getColor(50, 20) & 0xFFFFFF, 0x336699u);
  // Without thumbnails the index picture stays in its background.
  const QImage empty = eventReportIndexImage(nullptr);
  EXPECT_EQ(empty.size(), QSize(512, 206));
  EXPECT_EQ(empty.pixel(30, 30), empty.pixel(400, 150));
}

TEST(WindowPlayback, ThumbnailSlotsFillByTenths) {
  EXPECT_EQ(thumbnailSlot(18, 200), -1);
  EXPECT_EQ(thumbnailSlot(19, 200), 0);  // the 20th event
  EXPECT_EQ(thumbnailSlot(199, 200), 9);
  EXPECT_EQ(thumbnailSlot(500, 200), 9);
  EXPECT_EQ(thumbnailSlot(0, 0), -1);
}

// The playback timer keeps firing inside the stop question's event loop: nothing may
// play while it shows, the stop ends the playback once, and closing the window while it
// shows waits for the step to return.
TEST(WindowPlayback, NothingPlaysWhileTheStopQuestionShows) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_window_playback_stop_" + std::to_string(getpid()));
  const std::string rec = makeRecording(dir);
  ASSERT_FALSE(rec.empty());
  for (const bool closeWhileAsked : {false, true}) {
    SCOPED_TRACE(closeWhileAsked ? "closed while asked" : "stopped");
    TStroke pen;
    auto w = std::make_unique<TDrawWindow>(pen);
    w->askSaveChanges = [](const QString&) { return int(QMessageBox::No); };
    TWindowPlayback play(*w);
    std::vector<TEventReportParam> reports;
    play.showReport = [&](const TEventReportParam& p) { reports.push_back(p); };
    ASSERT_EQ(play.openZES(rec), ersOK);
    w->show();
    play.playEventZES();
    play.playEventZES();
    const uint32_t before = play.driver()->steps();
    int asked = 0;
    uint32_t during = 0;
    bool running = false, closed = true;
    play.confirm = [&](const std::string& text, uint16_t) {
      ++asked;
      EXPECT_EQ(text, "Stop the playback?");
      for (int i = 0; i < 200; ++i) QApplication::processEvents();
      during = play.driver()->steps();
      running = play.stepRunning();
      if (closeWhileAsked) closed = w->close();
      return int32_t(mrYes);
    };
    play.requestStop();
    EXPECT_EQ(play.playEventZES(), epsEnd);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(during, before + 1);  // only the step that asked
    EXPECT_TRUE(running);
    EXPECT_FALSE(play.isEventPlaying());
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Reason, rrStop);
    if (closeWhileAsked) {
      EXPECT_FALSE(closed);  // deferred to the end of the step
      EXPECT_FALSE(w->isVisible());
    } else {
      EXPECT_TRUE(w->isVisible());
    }
  }
  fs::remove_all(dir);
}

// A played canvas-size change fits the view only as the auto-size flags allow: with them
// on the view zooms in to the smaller paper, with them off the zoom stays.
TEST(WindowPlayback, APlayedSizeChangeFitsTheViewByTheAutoSizeFlags) {
  app();
  const fs::path dir = fs::temp_directory_path() / ("zv_window_playback_size_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "s.script") << "paper 96 64\nresize 48 32 0\n";
  const std::string cmd = std::string(ZV_ZVTOOL_PATH) + " doc " + (dir / "s.script").string() + " " +
                          (dir / "s.bmp").string() + " --record " + (dir / "rec.ze6").string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    TStroke pen;
    TDrawWindow w(pen);
    w.resize(640, 480);
    w.EnbAutoSize = flags;
    TWindowPlayback play(w);
    play.showReport = [](const TEventReportParam&) {};
    ASSERT_EQ(play.openZES((dir / "rec.ze6").string()), ersOK);
    const int32_t before = w.View().FViewScale;
    for (int i = 0; i < 100 && play.isEventPlaying() && w.Paper()->PaperSize().x != 48; ++i) play.playEventZES();
    ASSERT_EQ(w.Paper()->PaperSize().x, 48);
    if (flags == 0)
      EXPECT_EQ(w.View().FViewScale, before);
    else
      EXPECT_GT(w.View().FViewScale, before);
    EXPECT_FALSE(w.Paper()->Modified());
    while (play.isEventPlaying()) play.playEventZES();
  }
  fs::remove_all(dir);
}

}  // namespace zvt_docwindow_WindowPlayback_test
