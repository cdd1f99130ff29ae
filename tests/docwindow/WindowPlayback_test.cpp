// A recording played in a document window: stepped to its end with every code counted,
// pause-only commands refused while it plays and allowed while it is paused, and the
// report thumbnails taken at each tenth.
#include "docwindow/WindowPlayback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"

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

// A recording of three strokes made by the test driver.
std::string makeRecording(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "s.script")
      << "paper 96 64\nbrush mode=1 diameter=7 opacity=100 color=0xFF000000\n"
         "stroke 5 5 1 50 30 1 90 60 0\nstroke 5 60 1 90 5 0\nstroke 40 10 1 45 50 0\n";
  const std::string cmd = std::string(ZV_ZVTOOL_PATH) + " doc " + (dir / "s.script").string() + " " +
                          (dir / "s.bmp").string() + " --record " + (dir / "rec.ze6").string() +
                          " >/dev/null";
  return std::system(cmd.c_str()) == 0 ? (dir / "rec.ze6").string() : std::string();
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
  ASSERT_EQ(play.openZES(rec), ersOK);
  EXPECT_TRUE(play.isEventPlaying());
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
  fs::remove_all(dir);
}

TEST(WindowPlayback, ThumbnailSlotsFillByTenths) {
  EXPECT_EQ(thumbnailSlot(18, 200), -1);
  EXPECT_EQ(thumbnailSlot(19, 200), 0);  // the 20th event
  EXPECT_EQ(thumbnailSlot(199, 200), 9);
  EXPECT_EQ(thumbnailSlot(500, 200), 9);
  EXPECT_EQ(thumbnailSlot(0, 0), -1);
}
