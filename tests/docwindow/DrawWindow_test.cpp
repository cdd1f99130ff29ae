// The document window on the offscreen platform, driven by synthetic mouse, tablet,
// wheel and key events: the pressures of the stroke road, the keys that hold a stroke
// back, the sample limit, what the view shows against the merged image, the merge
// thread around strokes, the close question and the view tools.
#include "drawWindowKit.h"
#include "docwindow/DrawWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/zvConfig.h"
#include "brush/BrushParam6.h"
#include "docfile/DocFile.h"
#include "pixels/vclUtil.h"
#include "ui/PopBase.h"

namespace zvt_docwindow_DrawWindow_test {

using namespace zv;

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "DrawWindow_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own statics go first at exit.
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

TBrushParam pencil(float gamma = 1.0f, float diameter = 6) {
  TBrushParam b;
  b.Init();
  b.mode = 1;
  b.diameter = diameter;
  b.opacity = 100;
  b.hardness = 1;
  b.pressureGamma = gamma;
  b.color = sBGRA::fromU32(0xFF000000u);
  return b;
}

struct Win {
  TStroke pen;
  std::unique_ptr<TDrawWindow> w;
  std::vector<TStrokePacket> samples;

  explicit Win(int32_t pw = 200, int32_t ph = 150, float gamma = 1.0f, QSize size = {320, 240}) {
    app();
    pen.SetDrawColor(0xFF000000u);
    w = std::make_unique<TDrawWindow>(pen);
    w->resize(size);
    EXPECT_TRUE(w->CreateNewPaper("t", pw, ph, 72, false, false));
    w->SetBrushParam(pencil(gamma));
    w->UpdateFirstView();
    w->show();
    QApplication::processEvents();
    w->ChangeZoom(36000, false);
    w->onStrokeSample = [this](const TStrokePacket& p) { samples.push_back(p); };
  }
  void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m = {}) {
    QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, bs, m);
    QApplication::sendEvent(w.get(), &e);
  }
  void tablet(QEvent::Type t, QPointF p, double pressure, Qt::MouseButtons bs) {
    QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, w->mapToGlobal(p), pressure, 0, 0, 0, 0, 0,
                   Qt::NoModifier, bs & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, bs);
    QApplication::sendEvent(w.get(), &e);
  }
  void tabletStroke(QPointF a, QPointF b, int n) {
    tablet(QEvent::TabletPress, a, 0.8, Qt::LeftButton);
    for (int i = 1; i <= n; ++i)
      tablet(QEvent::TabletMove, a + (b - a) * (double(i) / n), 0.8, Qt::LeftButton);
    tablet(QEvent::TabletRelease, b, 0, Qt::NoButton);
  }
  void waitMerged() { zvtest::waitMerged(*w); }
  // Pixels of the view inside the paper that differ from the merged image at level 0.
  int viewMismatches() const {
    const TMTC& v = w->paperViewImage();
    const TTC* m = w->Paper()->GetMergedImage(0);
    int bad = 0;
    const sSize vp = w->View().FViewportSize;
    for (int32_t y = 0; y < vp.y; ++y)
      for (int32_t x = 0; x < vp.x; ++x) {
        const TPoint p = w->View().ViewPos2PaperPosI({x, y}, 0);
        if (p.x < 0 || p.y < 0 || p.x >= m->width() || p.y >= m->height()) continue;
        if ((v.getColor(x, y) & 0xFFFFFF) != (m->getColor(p.x, p.y) & 0xFFFFFF)) ++bad;
      }
    return bad;
  }
  int darkMergedPixels(int level) const {
    const TTC* m = w->Paper()->GetMergedImage(level);
    int n = 0;
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x) n += (m->getColor(x, y) & 0xFF) < 128;
    return n;
  }
};

}  // namespace

TEST(DrawWindow, MouseStrokeRaisesItsPressuresToTheGamma) {
  Win t(200, 150, 2.0f);
  t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, {110, 100}, Qt::NoButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, {110, 100}, Qt::NoButton, Qt::LeftButton);  // the same pixel adds nothing
  t.mouse(QEvent::MouseMove, {130, 105}, Qt::NoButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonRelease, {130, 105}, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(t.samples.size(), 4u);
  EXPECT_FLOAT_EQ(float(t.samples[0].pressure), 0.25f);
  EXPECT_EQ(t.samples[0].info, siBeginStroke);
  EXPECT_FLOAT_EQ(float(t.samples[1].pressure), 1.0f);
  EXPECT_FLOAT_EQ(float(t.samples[2].pressure), 1.0f);
  EXPECT_FLOAT_EQ(float(t.samples[3].pressure), 0.0f);
  EXPECT_EQ(t.samples[3].info, siEndStroke);
  EXPECT_FALSE(t.w->isStrokingNow());
  EXPECT_TRUE(t.w->Paper()->Modified());
  // The sample landed where the view shows that paper point.
  const TPoint p = t.w->View().ViewPos2PaperPosI({100, 100}, 0);
  EXPECT_NEAR(float(t.samples[0].x), p.x, 1.0);
  t.waitMerged();
  EXPECT_GT(t.darkMergedPixels(0), 20);
  EXPECT_GT(t.darkMergedPixels(2), 0);
}

TEST(DrawWindow, ModifierAtThePressStartsNoStroke) {
  for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
    Win t;
    t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton, m);
    t.mouse(QEvent::MouseMove, {120, 100}, Qt::NoButton, Qt::LeftButton, m);
    t.mouse(QEvent::MouseButtonRelease, {120, 100}, Qt::LeftButton, Qt::NoButton, m);
    EXPECT_TRUE(t.samples.empty()) << m;
    EXPECT_FALSE(t.w->Paper()->Modified());
  }
  // Pressed during a stroke, the keys do not stop it.
  Win t;
  t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, {120, 100}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_TRUE(t.w->isStrokingNow());
  t.mouse(QEvent::MouseButtonRelease, {120, 100}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(t.samples.size(), 3u);
}

TEST(DrawWindow, TheSampleAfterTheLimitEndsTheStroke) {
  Win t;
  TNormalizePacket p;
  p.Initialize();
  p.X = 50;
  p.Y = 50;
  p.NPressure = 0.5f;
  t.w->AddPacket(p, siBeginStroke, false);
  for (int i = 0; i < 60001; ++i) t.w->AddPacket(p, siStroking, false);
  EXPECT_EQ(t.w->getStrokingCount(), 60001u);
  EXPECT_TRUE(t.w->isStrokingNow());
  const size_t before = t.samples.size();
  t.w->AddPacket(p, siStroking, false);  // ends the stroke, not added
  EXPECT_FALSE(t.w->isStrokingNow());
  EXPECT_EQ(t.samples.size(), before);
  t.w->AddPacket(p, siStroking, false);  // begins a new one
  EXPECT_TRUE(t.w->isStrokingNow());
  EXPECT_EQ(t.samples.back().info, siBeginStroke);
  t.w->AddPacket(p, siEndStroke, false);
}

TEST(DrawWindow, TabletStrokeShowsTheMergedImage) {
  Win t(300, 200, 1.0f, {401, 301});
  t.tabletStroke({60, 80}, {340, 220}, 40);
  EXPECT_FALSE(t.w->isStrokingNow());
  ASSERT_FALSE(t.samples.empty());
  EXPECT_EQ(t.samples.front().info, siBeginStroke);
  EXPECT_EQ(t.samples.back().info, siEndStroke);
  EXPECT_FLOAT_EQ(float(t.samples[1].pressure), 0.8f);
  t.waitMerged();
  EXPECT_GT(t.darkMergedPixels(0), 200);
  EXPECT_EQ(t.viewMismatches(), 0);
  // The thread's levels equal a synchronous merge of the same document.
  std::vector<uint32_t> before;
  for (int l = 1; l < 5; ++l) {
    const TTC* m = t.w->Paper()->GetMergedImage(l);
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x) before.push_back(m->getColor(x, y));
  }
  t.w->Paper()->makeMergedImage();
  size_t i = 0;
  int bad = 0;
  for (int l = 1; l < 5; ++l) {
    const TTC* m = t.w->Paper()->GetMergedImage(l);
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x) bad += before[i++] != m->getColor(x, y);
  }
  EXPECT_EQ(bad, 0);
}

TEST(DrawWindow, StrokeBeginsOnlyOnceTheMergePassHasStopped) {
  Win t(3000, 3000);
  bool idleAtBegin = false;
  t.w->onStrokeSample = [&](const TStrokePacket& p) {
    if (p.info == siBeginStroke) idleAtBegin = t.w->mergeThreadIdle();
  };
  for (int round = 0; round < 3; ++round) {
    t.w->StartMergeThread(nullptr, false, false);  // a long pass over the whole paper
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.tabletStroke({100, 100}, {150, 120}, 5);
    EXPECT_TRUE(idleAtBegin) << round;
  }
  t.waitMerged();
}

TEST(DrawWindow, CloseKeepsTheWindowWhenTheSaveFails) {
  Win t;
  t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonRelease, {120, 110}, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(t.w->Paper()->Modified());
  int asked = 0;
  t.w->askSaveChanges = [&](const QString&) {
    ++asked;
    return int(QMessageBox::Yes);
  };
  t.w->saveDocument = [](TDrawWindow&) { return TDrawWindow::eSaveResult::failed; };
  EXPECT_FALSE(t.w->FormCloseQuery());
  EXPECT_TRUE(t.w->Paper()->Modified());
  t.w->saveDocument = [](TDrawWindow&) { return TDrawWindow::eSaveResult::noName; };
  EXPECT_FALSE(t.w->FormCloseQuery());
  t.w->askSaveChanges = [](const QString&) { return int(QMessageBox::Cancel); };
  EXPECT_FALSE(t.w->FormCloseQuery());
  t.w->askSaveChanges = [](const QString&) { return int(QMessageBox::No); };
  EXPECT_TRUE(t.w->FormCloseQuery());
  EXPECT_EQ(asked, 2);
  // An unmodified document closes without a question.
  Win u;
  u.w->askSaveChanges = [](const QString&) -> int {
    ADD_FAILURE() << "asked";
    return QMessageBox::Cancel;
  };
  EXPECT_TRUE(u.w->FormCloseQuery());
}

TEST(DrawWindow, WheelZoomsAboutThePointer) {
  Win t;
  const QPoint at(90, 70);
  const TPointF before = t.w->View().ViewPos2PaperPos(TPoint{at.x(), at.y()}, 0);
  auto wheel = [&](int dy, Qt::KeyboardModifiers m) {
    QWheelEvent e(QPointF(at), t.w->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, dy), Qt::NoButton, m,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.w.get(), &e);
  };
  wheel(-120, {});  // down zooms in by default
  EXPECT_EQ(t.w->View().FViewScale, 48000);
  const TPointF after = t.w->View().ViewPos2PaperPos(TPoint{at.x(), at.y()}, 0);
  EXPECT_NEAR(after.x, before.x, 1.0);
  EXPECT_NEAR(after.y, before.y, 1.0);
  wheel(120, Qt::ControlModifier);  // with Ctrl up zooms in
  EXPECT_EQ(t.w->View().FViewScale, 54000);
  wheel(120, {});
  EXPECT_EQ(t.w->View().FViewScale, 48000);
  t.w->wheelZoomReverse = true;
  wheel(120, {});
  EXPECT_EQ(t.w->View().FViewScale, 54000);
}

TEST(DrawWindow, MiddleButtonPansAndTheToolComesBack) {
  Win t;
  const TPoint c0 = t.w->View().FViewCenter;
  t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
  EXPECT_EQ(t.w->GetToolSubMode(), tskGrabberPosition);
  t.mouse(QEvent::MouseMove, {110, 105}, Qt::NoButton, Qt::MiddleButton);
  t.mouse(QEvent::MouseButtonRelease, {110, 105}, Qt::MiddleButton, Qt::NoButton);
  EXPECT_EQ(t.w->GetToolSubMode(), tskDrawLocus);
  EXPECT_TRUE(t.samples.empty());
  // The paper followed the pointer 10 right and 5 down.
  EXPECT_EQ(t.w->View().FViewCenter.x, c0.x - 10 * 32768);
  EXPECT_EQ(t.w->View().FViewCenter.y, c0.y - 5 * 32768);
  EXPECT_EQ(t.viewMismatches(), 0);
}

TEST(DrawWindow, RightPressDuringALeftDragDoesNothing) {
  Win t;
  t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_FALSE(t.w->hasState(stRBtn));
  t.mouse(QEvent::MouseButtonRelease, {105, 100}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(t.w->isStrokingNow());
  EXPECT_FALSE(t.w->hasState(stLBtn));
}

TEST(DrawWindow, KeyboardRotationWrapsAndRedraws) {
  Win t;
  t.w->dispatchRotate(175, true);
  t.w->doRotate(10);
  EXPECT_FLOAT_EQ(t.w->View().FViewDegree, -175);
  t.w->ZoomReset(false);
  t.w->dispatchRotate(0, false);
  EXPECT_EQ(t.viewMismatches(), 0);
}

TEST(DrawWindow, TabletPacketsAreNormalised) {
  app();
  const struct {
    double xTilt, yTilt;
    QPointingDevice::PointerType type;
    float altitude;
  } cases[] = {{0, 0, QPointingDevice::PointerType::Pen, 1.0f},
               {30, 40, QPointingDevice::PointerType::Pen, 40.0f / 90.0f},
               {0, 0, QPointingDevice::PointerType::Eraser, -1.0f},
               {60, 0, QPointingDevice::PointerType::Eraser, -30.0f / 90.0f}};
  for (const auto& c : cases) {
    QPointingDevice dev("pen", 7, QInputDevice::DeviceType::Stylus, c.type,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
                            QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt,
                        1, 3);
    QTabletEvent e(QEvent::TabletMove, &dev, QPointF(5, 6), QPointF(105.25, 206.5), 0.5, float(c.xTilt),
                   float(c.yTilt), 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::LeftButton);
    const TNormalizePacket p = normalizeTabletEvent(e);
    EXPECT_FLOAT_EQ(p.X, 105.25f);
    EXPECT_FLOAT_EQ(p.Y, 206.5f);
    EXPECT_FLOAT_EQ(p.NPressure, 0.5f);
    EXPECT_NEAR(p.Altitude, c.altitude, 1e-6) << c.xTilt << "," << c.yTilt;
  }
  TNormalizePacket mouse;
  mouse.Initialize();
  EXPECT_EQ(mouse.NPressure, 0.0f);
  EXPECT_EQ(mouse.Altitude, 1.0f);
}

TEST(DrawWindow, MouseDoesNotPaintWhileAPenIsNear) {
  Win t;
  QTabletEvent enter(QEvent::TabletEnterProximity, QPointingDevice::primaryPointingDevice(), QPointF(),
                     QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
  QApplication::sendEvent(qApp, &enter);
  ASSERT_TRUE(tabletPenInProximity());
  t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, {120, 100}, Qt::NoButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonRelease, {120, 100}, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(t.samples.empty());
  QTabletEvent leave(QEvent::TabletLeaveProximity, QPointingDevice::primaryPointingDevice(), QPointF(),
                     QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
  QApplication::sendEvent(qApp, &leave);
  EXPECT_FALSE(tabletPenInProximity());
  t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonRelease, {120, 100}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(t.samples.size(), 2u);
}

TEST(DrawWindow, TabletPressureAboveNothingBeginsAStroke) {
  Win t;
  // A move with pressure whose press was not seen still begins a stroke.
  t.tablet(QEvent::TabletMove, {50, 50}, 0.5, Qt::LeftButton);
  EXPECT_TRUE(t.w->isStrokingNow());
  ASSERT_EQ(t.samples.size(), 1u);
  EXPECT_EQ(t.samples[0].info, siBeginStroke);
  t.tablet(QEvent::TabletMove, {60, 50}, 0.5, Qt::LeftButton);
  // Pressure 0 ends it.
  t.tablet(QEvent::TabletMove, {70, 50}, 0.0, Qt::NoButton);
  EXPECT_FALSE(t.w->isStrokingNow());
  EXPECT_EQ(t.samples.back().info, siEndStroke);
  EXPECT_EQ(float(t.samples.back().pressure), 0.0f);
  // Hovering without pressure paints nothing.
  t.samples.clear();
  t.tablet(QEvent::TabletMove, {80, 50}, 0.0, Qt::NoButton);
  EXPECT_TRUE(t.samples.empty());
}

TEST(DrawWindow, ScrollBarsFollowTheViewAndMoveIt) {
  Win t(400, 300);
  TDrawWindow& w = *t.w;
  w.resize(321, 241);
  QApplication::processEvents();
  w.ChangeZoom(36000, false);
  w.View().MoveToCenter();
  w.layoutViewport();
  const sSize vp = w.View().FViewportSize;
  EXPECT_EQ(vp.x, 321 - w.VertScrollBar()->width());
  EXPECT_EQ(vp.y, 241 - w.HorzScrollBar()->height());
  // Centred at 100 %: the page starts half a viewport before the paper's half extent.
  EXPECT_EQ(w.HorzScrollBar()->value(), int(std::floor(vp.x / 2.0 + 200 + 0.5)));
  EXPECT_EQ(w.VertScrollBar()->value(), int(std::floor(vp.y / 2.0 + 150 + 0.5)));
  EXPECT_EQ(w.HorzScrollBar()->maximum(), 400 + 2 * vp.x - vp.x);
  // Scrolling right by 30 moves the paper 30 pixels left under the view.
  const TPointF c0 = w.View().ViewPos2PaperPos(TPoint{vp.x / 2, vp.y / 2}, 0);
  w.HorzScrollBar()->setValue(w.HorzScrollBar()->value() + 30);
  const TPointF c1 = w.View().ViewPos2PaperPos(TPoint{vp.x / 2, vp.y / 2}, 0);
  EXPECT_FLOAT_EQ(c1.x - c0.x, 30);
  EXPECT_EQ(t.viewMismatches(), 0);
  // A flip mirrors the horizontal position.
  const int before = w.HorzScrollBar()->value();
  w.dispatchReverse();
  EXPECT_EQ(w.HorzScrollBar()->value(), w.HorzScrollBar()->maximum() - before);
  EXPECT_EQ(t.viewMismatches(), 0);
  // Without scroll bars the viewport is the whole client area.
  w.setShowScrollBar(false);
  EXPECT_EQ(w.View().FViewportSize.x, 321);
  EXPECT_FALSE(w.HorzScrollBar()->isVisible());
}

TEST(DrawWindow, MiddleDragRotatesWithTheRotationTool) {
  Win t(200, 150, 1.0f, {300, 300});
  t.w->mouseMBtnFunc = 1;  // rotation
  const sSize vp = t.w->View().FViewportSize;
  const QPoint c(vp.x / 2, vp.y / 2);
  t.mouse(QEvent::MouseButtonPress, c + QPoint(100, 0), Qt::MiddleButton, Qt::MiddleButton);
  EXPECT_TRUE(t.w->hasState(stRotate));
  t.mouse(QEvent::MouseMove, c + QPoint(0, 100), Qt::NoButton, Qt::MiddleButton);  // a quarter turn clockwise
  EXPECT_NEAR(t.w->View().FViewDegree, -90, 1e-3);
  t.mouse(QEvent::MouseButtonRelease, c + QPoint(0, 100), Qt::MiddleButton, Qt::NoButton);
  EXPECT_FALSE(t.w->hasState(stRotate));
  EXPECT_EQ(t.w->GetToolSubMode(), tskDrawLocus);
  EXPECT_TRUE(t.samples.empty());
  // The paper turned with the pointer: its point right of the centre is now below it.
  const TPointF right = t.w->View().ViewPos2PaperPos(TPoint{c.x(), c.y() + 40}, 0);
  const TPointF mid = t.w->View().ViewPos2PaperPos(TPoint{c.x(), c.y()}, 0);
  EXPECT_NEAR(right.x - mid.x, 40, 0.01);
  EXPECT_NEAR(right.y - mid.y, 0, 0.01);
  EXPECT_EQ(t.viewMismatches(), 0);
}

TEST(DrawWindow, ShortcutsZoomButNeverOnAutoRepeat) {
  struct Keys : IShortCutSource {
    int32_t getCommandFromKey(int key, bool, bool ctrl, bool) const override {
      if (ctrl && key == Qt::Key_Plus) return TDrawWindow::kCmdZoomIn;
      if (ctrl && key == Qt::Key_Minus) return TDrawWindow::kCmdZoomOut;
      return 0;
    }
  } keys;
  Win t;
  t.w->shortCuts = &keys;
  auto press = [&](int key, bool repeat) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::ControlModifier, QString(), repeat);
    QApplication::sendEvent(t.w.get(), &e);
  };
  press(Qt::Key_Plus, false);
  EXPECT_EQ(t.w->View().FViewScale, 48000);
  press(Qt::Key_Plus, true);
  EXPECT_EQ(t.w->View().FViewScale, 48000);
  press(Qt::Key_Minus, false);
  press(Qt::Key_Minus, false);
  EXPECT_EQ(t.w->View().FViewScale, 27000);
  press(Qt::Key_Plus, false);
  press(Qt::Key_Plus, false);
  EXPECT_EQ(t.w->View().FViewScale, 48000);
}

TEST(DrawWindow, NewPapersAreNamedByCounterOrDate) {
  const std::string a = TDrawWindow::DefaultPaperName(false), b = TDrawWindow::DefaultPaperName(false);
  EXPECT_EQ(a.rfind("Untitled-", 0), 0u);
  EXPECT_EQ(std::stoi(b.substr(9)), std::stoi(a.substr(9)) + 1);
  const std::string d = TDrawWindow::DefaultPaperName(true);
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
}

TEST(DrawWindow, ZoomWithTheWindowFittedToThePaper) {
  Win t(200, 150);
  const QSize before = t.w->size();
  ASSERT_TRUE(t.w->ZoomIn(true, 50, 50));  // 133 %
  QApplication::processEvents();
  const int bw = t.w->VertScrollBar()->sizeHint().width();
  EXPECT_EQ(t.w->width(), 267 + 24 + bw);  // 200 x 4/3 to the nearest pixel, margin, bar
  EXPECT_GT(t.w->width(), before.width());
  ASSERT_TRUE(t.w->ZoomOut(false, 50, 50));  // without alt the frame stays
  QApplication::processEvents();
  EXPECT_EQ(t.w->width(), 267 + 24 + bw);
}

TEST(DrawWindow, LongCommandsShowTheProgressDialog) {
  Win t(200, 150);
  // The window's own calls, as the engine makes them.
  ASSERT_TRUE(t.w->beginProgress(4, "Changing the resolution"));
  TProgressDlg* dlg = t.w->progressDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->Label1->text(), QStringLiteral("Changing the resolution"));
  EXPECT_FALSE(t.w->beginProgress(2, "another"));  // one dialog at a time
  t.w->progressMessage("Layer 1");
  t.w->progressStep(1);
  t.w->progressStep(1);
  EXPECT_EQ(dlg->Label2->text(), QStringLiteral("Layer 1"));
  EXPECT_EQ(dlg->getPercent(), 50);
  t.w->endProgress();
  EXPECT_EQ(t.w->progressDialog(), nullptr);
  t.w->progressStep(1);  // after the end: nothing to advance
  t.w->endProgress();

  // Saving the window's paper goes through the window: the dialog is shown while the
  // layers are written and gone afterwards.
  struct Watch : QObject {
    std::vector<QString> shown;  // the first line of every progress dialog shown
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && !e->spontaneous())
        if (auto* d = qobject_cast<TProgressDlg*>(o)) shown.push_back(d->Label1->text());
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  TMemoryStream m;
  EXPECT_EQ(WriteDocumentStream(m, *t.w->Paper(), kDocLayers), ST_OK);
  ASSERT_EQ(watch.shown.size(), 1u);
  EXPECT_TRUE(watch.shown[0].startsWith(QStringLiteral("Saving"))) << watch.shown[0].toStdString();
  EXPECT_EQ(t.w->progressDialog(), nullptr);

  // A render run has nobody to show it to.
  zvConfig().renderMode = true;
  const bool shownInRender = t.w->beginProgress(4, "Changing the resolution");
  const TStatus savedInRender = WriteDocumentStream(m, *t.w->Paper(), kDocLayers);
  zvConfig().renderMode = false;
  qApp->removeEventFilter(&watch);
  EXPECT_FALSE(shownInRender);
  EXPECT_EQ(savedInRender, ST_OK);
  EXPECT_EQ(t.w->progressDialog(), nullptr);
  EXPECT_EQ(watch.shown.size(), 1u);
}

TEST(DrawWindow, WaitingForTheStrokeEndsTheOpenOne) {
  // A command that comes while the pen is held (a key, a tool-window click) waits for the
  // stroke first: the stroke so far is finished and can be undone, and the pen's next
  // move starts a stroke of its own.
  Win t;
  t.w->WaitStrokeEnd();  // nothing open: nothing happens
  EXPECT_FALSE(t.w->Paper()->Modified());
  t.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  for (int x = 110; x <= 160; x += 10) t.mouse(QEvent::MouseMove, {x, 100}, Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(t.w->isStrokingNow());
  t.w->WaitStrokeEnd();
  EXPECT_FALSE(t.w->isStrokingNow());
  EXPECT_TRUE(t.w->Paper()->Modified());
  EXPECT_TRUE(t.w->Paper()->isUndoEnable());
  t.waitMerged();
  EXPECT_GT(t.darkMergedPixels(0), 20);
  t.mouse(QEvent::MouseMove, {170, 110}, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(t.w->isStrokingNow());
  EXPECT_EQ(t.samples.back().info, siBeginStroke);
  t.mouse(QEvent::MouseButtonRelease, {170, 110}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(t.w->isStrokingNow());
}

}  // namespace zvt_docwindow_DrawWindow_test

namespace zvt_docwindow_DrawWindow_test {
// A quick zigzag through the window system's path (the toolkit's own queue, not a call
// of the handler): every sample reaches the stroke from the first stroke on, and every
// peak is painted where it was drawn.
TEST(DrawWindow, FastZigzagKeepsEveryPeakFromTheFirstStrokeOn) {
  Win t(200, 150);
  EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
  EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressTabletEvents));
  QWidget* w = t.w.get();
  for (int stroke = 0; stroke < 3; ++stroke) {
    t.samples.clear();
    const int top = 30 + stroke * 10, bottom = top + 60, step = 16;
    std::vector<QPoint> peaks;
    for (int i = 0; i <= 8; ++i) peaks.emplace_back(40 + i * step, i % 2 ? top : bottom);
    QTest::mousePress(w, Qt::LeftButton, {}, peaks[0]);
    int moves = 0;
    for (size_t s = 1; s < peaks.size(); ++s)
      for (int k = 1; k <= 10; ++k, ++moves)  // ten samples a segment, no pause between them
        QTest::mouseMove(w, peaks[s - 1] + (peaks[s] - peaks[s - 1]) * k / 10);
    QTest::mouseRelease(w, Qt::LeftButton, {}, peaks.back());
    ASSERT_EQ(t.samples.size(), size_t(moves + 2)) << "stroke " << stroke;
    t.waitMerged();
    const TTC* m = t.w->Paper()->GetMergedImage(0);
    for (size_t i = 1; i + 1 < peaks.size(); ++i) {
      // the stroke's dark pixels reach within two pixels of the peak, over its column
      const TPoint p = t.w->View().ViewPos2PaperPosI({peaks[i].x(), peaks[i].y()}, 0);
      const bool up = peaks[i].y() == top;
      int reach = up ? 1 << 20 : -(1 << 20);
      for (int32_t y = 0; y < m->height(); ++y)
        for (int32_t x = p.x - 2; x <= p.x + 2; ++x)
          if ((m->getColor(x, y) & 0xFF) < 128) reach = up ? std::min(reach, y) : std::max(reach, y);
      const TPoint reachView = t.w->View().PaperPos2ViewPosI(TPoint{p.x, reach}, 0);
      EXPECT_LE(std::abs(reachView.y - peaks[i].y()), 4 + 3) << "stroke " << stroke << " peak " << i;
    }
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);  // the next stroke on a clean paper
    t.waitMerged();
    ASSERT_EQ(t.darkMergedPixels(0), 0);
  }
}
}  // namespace zvt_docwindow_DrawWindow_test

namespace zvt_docwindow_DrawWindow_test {
// A zigzag whose samples all wait in the queue before the press is handled, as they do
// when the painter starts right after an undo or another stroke (the window still
// redrawing): every sample reaches the stroke from the first one on.
TEST(DrawWindow, QueuedSamplesAfterAnUndoOrAStrokeAllReachTheStroke) {
  Win t(200, 150);
  t.w->pointerHistory = nullptr;
  const auto zigzag = [&](int top) {
    std::vector<QPoint> pts{{40, top + 60}};
    for (int i = 1; i <= 8; ++i)
      for (int k = 1; k <= 10; ++k) {
        const QPoint a(40 + (i - 1) * 16, (i - 1) % 2 ? top : top + 60), b(40 + i * 16, i % 2 ? top : top + 60);
        pts.push_back(a + (b - a) * k / 10);
      }
    return pts;
  };
  const auto post = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
    QCoreApplication::postEvent(t.w.get(), new QMouseEvent(type, QPointF(p), t.w->mapToGlobal(QPointF(p)), b, bs, {}));
  };
  const auto stroke = [&](int top) {
    const std::vector<QPoint> pts = zigzag(top);
    post(QEvent::MouseButtonPress, pts[0], Qt::LeftButton, Qt::LeftButton);
    for (size_t i = 1; i < pts.size(); ++i) post(QEvent::MouseMove, pts[i], Qt::NoButton, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, pts.back(), Qt::LeftButton, Qt::NoButton);
    return pts;
  };
  const auto check = [&](const std::vector<QPoint>& pts, const char* when) {
    QCoreApplication::processEvents();
    // press, every move, release
    ASSERT_EQ(t.samples.size(), pts.size() + 1) << when;
    for (size_t i = 0; i < pts.size(); ++i) {
      const TPoint p = t.w->View().ViewPos2PaperPosI({pts[i].x(), pts[i].y()}, 0);
      EXPECT_NEAR(t.samples[i].x, p.x, 1.0) << when << " sample " << i;
      EXPECT_NEAR(t.samples[i].y, p.y, 1.0) << when << " sample " << i;
    }
  };
  t.samples.clear();
  check(stroke(30), "first stroke");
  t.samples.clear();
  check(stroke(40), "right after a stroke");  // the last one's end still redrawing
  QTest::keyClick(t.w.get(), Qt::Key_Z, Qt::ControlModifier);
  t.samples.clear();
  check(stroke(50), "right after an undo");
}

// The window system merges the moves made while a window manager holds the pointer at
// a press into the last of them; the stroke takes the merged ones back from the system's
// pointer history, in order, and only those.
TEST(DrawWindow, MovesMergedAtThePressComeBackFromThePointerHistory) {
  Win t(200, 150);
  const QPoint press(40, 100);
  std::vector<QPoint> path;  // view positions after the press
  for (int k = 1; k <= 12; ++k) path.emplace_back(40 + 5 * k, k % 2 ? 40 : 100);
  const auto global = [&](QPoint p) { return t.w->mapToGlobal(p); };
  const size_t merged = 7;  // the first move delivered stands for the first seven
  struct Case {
    const char* name;
    bool pressInHistory, earlierMoves;
  };
  for (const Case c : {Case{"history from the press", true, false}, Case{"history without the press", false, false},
                       Case{"moves before the press in its millisecond", true, true}}) {
    std::vector<QPoint> history;
    if (c.earlierMoves) history = {global({10, 10}), global({20, 60})};
    if (c.pressInHistory) history.push_back(global(press));
    for (const QPoint& p : path) history.push_back(global(p));
    uint64_t askedSince = 0;
    t.w->pointerHistory = [&](uint64_t since) {
      askedSince = since;
      return history;
    };
    t.samples.clear();
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(press), QPointF(global(press)), Qt::LeftButton,
                     Qt::LeftButton, {});
    down.setTimestamp(5000);
    QApplication::sendEvent(t.w.get(), &down);
    for (size_t i = merged - 1; i < path.size(); ++i)
      t.mouse(QEvent::MouseMove, path[i], Qt::NoButton, Qt::LeftButton);
    t.mouse(QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(askedSince, 5000u) << c.name;
    ASSERT_EQ(t.samples.size(), path.size() + 2) << c.name;
    for (size_t i = 0; i < path.size(); ++i) {
      const TPoint p = t.w->View().ViewPos2PaperPosI({path[i].x(), path[i].y()}, 0);
      EXPECT_NEAR(t.samples[i + 1].x, p.x, 1.0) << c.name << " sample " << i;
      EXPECT_NEAR(t.samples[i + 1].y, p.y, 1.0) << c.name << " sample " << i;
    }
  }
  // A history that does not hold the delivered move tells nothing: no sample is made up.
  t.w->pointerHistory = [&](uint64_t) { return std::vector<QPoint>{global(press), global({90, 90})}; };
  t.samples.clear();
  t.mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, path[merged - 1], Qt::NoButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonRelease, path[merged - 1], Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(t.samples.size(), 3u);
}
}  // namespace zvt_docwindow_DrawWindow_test
