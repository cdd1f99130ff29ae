// A real window on a virtual X display: a stroke painted with synthetic tablet events
// must reach the screen exactly as the merged image holds it (100 %, inside the paper).
// The outer test starts this same program under xvfb-run for the inner one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "brush/BrushParam6.h"
#include "docwindow/DrawWindow.h"

namespace zvt_docwindow_DrawWindowScreen_test {

using namespace zv;

namespace {

bool onPath(const char* tool) {
  std::string cmd = "command -v ";
  cmd.append(tool).append(" >/dev/null 2>&1");
  return std::system(cmd.c_str()) == 0;
}

}  // namespace

TEST(DrawWindowScreen, ScreenShowsTheMergedImage) {
  if (std::getenv("ZV_SCREEN_INNER")) GTEST_SKIP() << "the inner run";
  if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const std::string cmd = "/usr/bin/python3 " ZV_CORPUS_DIR
                          "/../common/on_display.py 800x600x24 env QT_QPA_PLATFORM=xcb ZV_SCREEN_INNER=1 "
                          "ASAN_OPTIONS=detect_leaks=0 /proc/" +
                          std::to_string(getpid()) + "/exe --gtest_filter=DrawWindowScreen.Inner";
  // /proc/<pid>/exe names this program while it runs. The X platform's own libraries
  // (D-Bus) keep memory to the end, so leak checks stay with the offscreen tests.
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0);
}

TEST(DrawWindowScreen, Inner) {
  if (!std::getenv("ZV_SCREEN_INNER")) GTEST_SKIP() << "runs under xvfb-run only";
  int argc = 1;
  char name[] = "DrawWindowScreen_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  TStroke pen;
  pen.SetDrawColor(0xFF000000u);
  TDrawWindow w(pen);
  w.resize(401, 301);
  ASSERT_TRUE(w.CreateNewPaper("screen", 300, 200, 72, false, false));
  TBrushParam b;
  b.Init();
  b.mode = 1;
  b.diameter = 9;
  b.opacity = 100;
  b.hardness = 1;
  b.color = sBGRA::fromU32(0xFF000000u);
  w.SetBrushParam(b);
  w.UpdateFirstView();
  w.brushGhost = false;  // the outline is an overlay, not the picture
  w.show();
  // A loaded machine may take long to show the window: wait for it, not for a time.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 300000));
  w.ChangeZoom(36000, false);
  auto tablet = [&](QEvent::Type t, QPointF p, double pressure, Qt::MouseButtons bs) {
    QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, w.mapToGlobal(p), pressure, 0, 0, 0, 0, 0,
                   Qt::NoModifier, bs & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, bs);
    QApplication::sendEvent(&w, &e);
  };
  tablet(QEvent::TabletPress, {70, 90}, 0.6, Qt::LeftButton);
  for (int i = 1; i <= 30; ++i)
    tablet(QEvent::TabletMove, QPointF(70 + i * 9, 90 + i * 4 + (i % 5) * 3), 0.3 + i * 0.02, Qt::LeftButton);
  tablet(QEvent::TabletRelease, {340, 210}, 0, Qt::NoButton);
  QElapsedTimer merging;
  merging.start();
  while (merging.elapsed() < 300000) {
    app.processEvents();
    bool done = w.mergeThreadIdle();
    for (int l = 0; l < 5; ++l) done = done && w.getDoneMerge(l);
    if (done) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  w.repaint();
  QTest::qWait(200);
  const QImage shot = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.width(), w.width());
  if (const char* out = std::getenv("ZV_SCREEN_SAVE")) shot.save(QString::fromLocal8Bit(out));
  const TTC* merged = w.Paper()->GetMergedImage(0);
  int inside = 0, bad = 0, dark = 0;
  const sSize vp = w.View().FViewportSize;  // the scroll bars are not the picture
  for (int32_t y = 0; y < vp.y; ++y)
    for (int32_t x = 0; x < vp.x; ++x) {
      const TPoint p = w.View().ViewPos2PaperPosI({x, y}, 0);
      const QRgb s = shot.pixel(x, y);
      if (p.x < 0 || p.y < 0 || p.x >= merged->width() || p.y >= merged->height()) {
        bad += (s & 0xFFFFFF) != 0xCCCCCC;
        continue;
      }
      ++inside;
      const uint32_t m = merged->getColor(p.x, p.y) & 0xFFFFFF;
      bad += (s & 0xFFFFFF) != m;
      dark += (m & 0xFF) < 128;
    }
  EXPECT_EQ(inside, 300 * 200);
  EXPECT_GT(dark, 500);
  EXPECT_EQ(bad, 0);
}

}  // namespace zvt_docwindow_DrawWindowScreen_test
