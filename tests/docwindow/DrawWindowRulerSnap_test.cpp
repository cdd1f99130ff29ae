// Strokes that follow the active ruler, painted with synthetic mouse and tablet input on
// the offscreen window: a one-point perspective stroke lies on the line through its
// start and the vanishing point (worked out here from the ruler's points) and leaves the
// first 10 view pixels unpainted, a circle-ruler stroke lies on the circle through its
// second sample, a turned and mirrored view paints the same paper pixels, the switch
// off paints freely, the samples are unsmoothed only while snapping, the recording
// replays to the same document, a new paper's hidden rulers leave its strokes free, and
// a key-held hand or picker takes samples unsnapped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "drawWindowKit.h"
#include "../document/paperEventDoc.h"
#include "../document/paperHash.h"
#include "brush/BrushParam6.h"
#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "docwindow/ToolWindow.h"
#include "events/evntFile.h"
#include "events/evntRecorder.h"
#include "playback/paperPlayback.h"
#include "rulers/CircleRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"
#include "rulers/rulerMngr.h"

namespace zvt_docwindow_DrawWindowRulerSnap_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979;

QApplication& app() {
  static int argc = 1;
  static char name[] = "DrawWindowRulerSnap_test";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// The default rulers of a new paper, by index.
enum : int32_t { kNewPaper = -1, kRadiant = 1, kCircle = 2, kOnePoint = 3, kThreePoint = 5 };

using zvtest::pencil;

struct Win {
  TStroke pen;
  std::unique_ptr<TDrawWindow> w;
  std::vector<TStrokePacket> got;
  std::vector<TStrokeInterpolateMode> modes;  // the paper's interpolation at each sample
  Win(int32_t ruler, bool turned) {
    app();
    pen.SetDrawColor(0xFF000000u);
    w = std::make_unique<TDrawWindow>(pen);
    w->resize(360, 300);
    EXPECT_TRUE(w->CreateNewPaper("t", 200, 150, 72, false, false));
    w->SetBrushParam(pencil());
    w->UpdateFirstView();
    w->show();
    QApplication::processEvents();
    w->ChangeZoom(36000, false);
    w->brushGhost = false;
    if (turned) {
      w->doRotate(30);
      w->dispatchReverse();
      EXPECT_TRUE(w->View().FViewFlipHorizontal);
    }
    // A negative ruler leaves the new paper's rulers and the window's snap state as
    // they start.
    if (ruler >= 0) {
      EXPECT_TRUE(paper().eventRulerActivate(ruler, true, false));
      w->bSnap = true;
      w->FSnapType = TDrawWindow::sntSnapRuler;
    }
    w->makeRulerImage();
    w->onStrokeSample = [this](const TStrokePacket& p) {
      got.push_back(p);
      const TStrokeInterpolateMode m = paper().SetInterpolateMode(simRaw);
      paper().SetInterpolateMode(m);
      modes.push_back(m);
    };
  }
  TPaper& paper() { return *w->Paper(); }
  void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
    QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, bs, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &e);
  }
  void tablet(QEvent::Type t, QPointF p, double prs, Qt::MouseButtons bs) {
    QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), p, w->mapToGlobal(p), prs, 0, 0, 0, 0, 0,
                   Qt::NoModifier, bs & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton, bs);
    QApplication::sendEvent(w.get(), &e);
  }
  // A mouse drag through the given view points (the first is the press).
  void mouseStroke(const std::vector<QPoint>& pts) {
    mouse(QEvent::MouseButtonPress, pts.front(), Qt::LeftButton, Qt::LeftButton);
    for (size_t i = 1; i < pts.size(); ++i) mouse(QEvent::MouseMove, pts[i], Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pts.back(), Qt::LeftButton, Qt::NoButton);
  }
  void tabletStroke(const std::vector<QPointF>& pts) {
    tablet(QEvent::TabletPress, pts.front(), 0.8, Qt::LeftButton);
    for (size_t i = 1; i < pts.size(); ++i) tablet(QEvent::TabletMove, pts[i], 0.8, Qt::LeftButton);
    tablet(QEvent::TabletRelease, pts.back(), 0, Qt::NoButton);
  }
  void waitMerged() { zvtest::waitMerged(*w); }
  QPoint viewOf(TPointF p) const {
    const TPointF v = w->View().PaperPos2ViewPos(p, 0);
    return {int(std::lround(v.x)), int(std::lround(v.y))};
  }
  TPointF paperOf(QPoint v) const { return w->View().ViewPos2PaperPos(TPoint{v.x(), v.y()}, 0); }
  // The paper pixels the stroke darkened.
  std::vector<TPoint> dark() {
    waitMerged();
    const TTC* m = paper().GetMergedImage(0);
    std::vector<TPoint> out;
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x)
        if ((m->getColor(x, y) & 0xFF) < 128) out.push_back({x, y});
    return out;
  }
};

// A wobbling drag from view point a in the direction of view point b, `len` view
// pixels long in 2-pixel steps, one pixel to either side of the straight path.
std::vector<QPoint> wobblyDrag(QPoint a, QPoint b, double len) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y(), d = std::hypot(dx, dy);
  const double ux = dx / d, uy = dy / d;
  std::vector<QPoint> pts{a};
  for (int i = 1; 2.0 * i <= len; ++i) {
    const double side = (i % 3) - 1.0;
    pts.push_back(QPoint(int(std::lround(a.x() + ux * 2 * i - uy * side)),
                         int(std::lround(a.y() + uy * 2 * i + ux * side))));
  }
  return pts;
}

// Distance of p from the line through a and b.
double lineDistance(double px, double py, TPointF a, TPointF b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  return std::fabs((px - a.x) * dy - (py - a.y) * dx) / std::hypot(dx, dy);
}

TPointF vanishingPoint(TPaper& p) {
  auto* per = dynamic_cast<TPerspectiveData*>(p.getActiveRulerData());
  EXPECT_NE(per, nullptr);
  return per ? per->FVanishingPoints.at(0).vanishingPoint.pos : TPointF{0, 0};
}

// The paper's start of the drag and the painted pixels of a perspective drag from
// paper point (40, 110) toward the vanishing point.
struct PersRun {
  TPointF start, vp;
  std::vector<TPoint> dark;
};

PersRun perspectiveRun(bool turned) {
  Win t(kOnePoint, turned);
  PersRun r;
  r.vp = vanishingPoint(t.paper());
  const QPoint a = t.viewOf({40, 110});
  r.start = t.paperOf(a);
  t.mouseStroke(wobblyDrag(a, t.viewOf(r.vp), 70));
  EXPECT_FALSE(t.w->isStrokingNow());
  EXPECT_GT(t.got.size(), 20u);
  for (const TStrokePacket& p : t.got) EXPECT_NEAR(lineDistance(p.x, p.y, r.start, r.vp), 0.0, 0.02);
  // The samples inside the first 10 view pixels were dropped: the stroke begins
  // where the pointer first left them.
  const double d0 = std::hypot(t.got.front().x - r.start.x, t.got.front().y - r.start.y);
  EXPECT_GE(d0, 9.5);
  EXPECT_LT(d0, 12.5);
  r.dark = t.dark();
  return r;
}

}  // namespace

TEST(DrawWindowRulerSnap, PerspectiveStrokeFollowsTheLineThroughTheVanishingPoint) {
  const PersRun up = perspectiveRun(false);
  // The pointer headed for the vanishing point: the guide is the line through the
  // start and that point, away from the eye level's horizontal and vertical.
  const double dir = std::atan2(up.vp.y - up.start.y, up.vp.x - up.start.x) * 180 / kPi;
  ASSERT_GT(std::fabs(std::remainder(dir, 90.0)), 20.0);
  ASSERT_GT(up.dark.size(), 200u);
  for (const TPoint& p : up.dark) {
    EXPECT_LE(lineDistance(p.x + 0.5, p.y + 0.5, up.start, up.vp), 4.0) << p.x << "," << p.y;
    // Nothing painted in the dead zone around the press (brush radius 3).
    EXPECT_GT(std::hypot(p.x + 0.5 - up.start.x, p.y + 0.5 - up.start.y), 5.0) << p.x << "," << p.y;
  }

  // Turned 30 degrees and mirrored, the same paper drag paints the same paper pixels
  // (but for the ends, which follow whole view pixels).
  const PersRun turned = perspectiveRun(true);
  ASSERT_GT(turned.dark.size(), 200u);
  for (const TPoint& p : turned.dark) EXPECT_LE(lineDistance(p.x + 0.5, p.y + 0.5, up.start, up.vp), 4.0);
  size_t common = 0;
  for (const TPoint& p : turned.dark)
    for (const TPoint& q : up.dark) common += p == q;
  EXPECT_GT(double(common), 0.85 * double(std::max(up.dark.size(), turned.dark.size())));
}

TEST(DrawWindowRulerSnap, ThePenTakesTheSameRoadAndSnappingOffPaintsFreely) {
  Win t(kOnePoint, false);
  const TPointF vp = vanishingPoint(t.paper());
  const QPoint a = t.viewOf({40, 110});
  const TPointF start = t.paperOf(a);
  std::vector<QPointF> pts;
  for (const QPoint& p : wobblyDrag(a, t.viewOf(vp), 60)) pts.push_back(QPointF(p));
  t.tabletStroke(pts);
  ASSERT_GT(t.got.size(), 15u);
  for (const TStrokePacket& p : t.got) EXPECT_NEAR(lineDistance(p.x, p.y, start, vp), 0.0, 0.02);
  // Every sample of the snapped stroke was taken raw; the end brings smoothing back.
  for (TStrokeInterpolateMode m : t.modes) EXPECT_EQ(+m, +simRaw);
  EXPECT_EQ(+t.paper().SetInterpolateMode(simBSpline), +simBSpline);
  EXPECT_FALSE(t.w->isStrokingNow());

  // Switched off: the wobble reaches the paper, from the press on, smoothed.
  t.w->changeSnap();
  EXPECT_FALSE(t.w->canSnapRuler());
  EXPECT_TRUE(t.w->hasState(stSnap) == t.w->bSnap);
  t.got.clear();
  t.modes.clear();
  const std::vector<QPoint> drag = wobblyDrag(a, t.viewOf(vp), 60);
  t.mouseStroke(drag);
  ASSERT_EQ(t.got.size(), drag.size() + 1);  // every move, and the release again
  EXPECT_FLOAT_EQ(t.got.front().x, start.x);
  EXPECT_FLOAT_EQ(t.got.front().y, start.y);
  double off = 0;
  for (const TStrokePacket& p : t.got) off = std::max(off, lineDistance(p.x, p.y, start, vp));
  EXPECT_GT(off, 0.5);
  for (TStrokeInterpolateMode m : t.modes) EXPECT_EQ(+m, +simBSpline);
  // And on again.
  t.w->changeSnap();
  EXPECT_TRUE(t.w->canSnapRuler());
}

TEST(DrawWindowRulerSnap, CircleStrokeGoesRoundTheRingThroughItsSecondSample) {
  Win t(kCircle, false);
  auto* cir = dynamic_cast<TCircleRulerData*>(t.paper().getActiveRulerData());
  ASSERT_NE(cir, nullptr);
  const TPointF c = cir->FRulerData.ctrlCenter.pos;
  ASSERT_EQ(cir->FRulerData.radius.x, cir->FRulerData.radius.y);  // a true circle
  // The pointer goes a third of the way round at about 30 pixels, wandering by 2.
  std::vector<QPoint> pts;
  for (int k = 0; k <= 40; ++k) {
    const double a = (200 + 3.0 * k) * kPi / 180, r = 30 + 2 * ((k % 3) - 1);
    pts.push_back(t.viewOf({float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a))}));
  }
  const uint32_t events = t.paper().getEventRecorder()->EventCount();
  t.mouseStroke(pts);
  EXPECT_FALSE(t.w->isStrokingNow());
  EXPECT_FALSE(t.w->isSnapFigure());
  // The ring is the circle about the ruler's centre through the second sample.
  const TPointF second = t.paperOf(pts[1]);
  const double radius = std::hypot(second.x - c.x, second.y - c.y);
  ASSERT_GT(t.got.size(), 30u);
  EXPECT_EQ(t.got.front().info, +siBeginStroke);
  EXPECT_EQ(t.got.back().info, +siEndStroke);
  for (const TStrokePacket& p : t.got) EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y), radius, 0.02);
  // The pixels lie on the ring and cover the arc that the pointer went round.
  const std::vector<TPoint> dark = t.dark();
  ASSERT_GT(dark.size(), 150u);
  for (const TPoint& p : dark) EXPECT_NEAR(std::hypot(p.x + 0.5 - c.x, p.y + 0.5 - c.y), radius, 4.0);
  for (double deg : {210.0, 240.0, 270.0, 300.0}) {
    const int32_t x = int32_t(c.x + radius * std::cos(deg * kPi / 180)),
                  y = int32_t(c.y + radius * std::sin(deg * kPi / 180));
    EXPECT_LT(t.paper().GetMergedImage(0)->getColor(x, y) & 0xFF, 128u) << deg;
  }
  // One stroke: begin, samples and end recorded, one undo step.
  EXPECT_GT(t.paper().getEventRecorder()->EventCount(), events);
  EXPECT_TRUE(t.w->canUndo());
  EXPECT_EQ(+t.paper().SetInterpolateMode(simBSpline), +simBSpline);
}

TEST(DrawWindowRulerSnap, ACircleStrokeAcrossTheRingsStartGoesTheShortWay) {
  // Both ways over index 0 of the ring (the ruler's zero angle), upright and turned.
  for (const bool turned : {false, true})
    for (const int dir : {1, -1}) {
      Win t(kCircle, turned);
      auto* cir = dynamic_cast<TCircleRulerData*>(t.paper().getActiveRulerData());
      ASSERT_NE(cir, nullptr);
      const TPointF c = cir->FRulerData.ctrlCenter.pos;
      std::vector<QPoint> pts;
      for (int k = 0; k <= 25; ++k) {
        const double a = dir * (-40 + 3.0 * k) * kPi / 180;
        pts.push_back(t.viewOf({float(c.x + 35 * std::cos(a)), float(c.y + 35 * std::sin(a))}));
      }
      t.mouseStroke(pts);
      const TPointF second = t.paperOf(pts[1]);
      const double radius = std::hypot(second.x - c.x, second.y - c.y);
      ASSERT_GT(t.got.size(), 20u);
      for (const TStrokePacket& p : t.got) EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y), radius, 0.02);
      // The arc through 0 degrees is painted; the far side of the ring is not.
      t.waitMerged();
      const TTC* m = t.paper().GetMergedImage(0);
      const auto at = [&](double deg) {
        return m->getColor(int32_t(c.x + radius * std::cos(deg * kPi / 180)),
                           int32_t(c.y + radius * std::sin(deg * kPi / 180))) & 0xFF;
      };
      for (double deg : {-20.0, 0.0, 20.0}) EXPECT_LT(at(deg), 128u) << deg << " turned " << turned;
      for (double deg : {90.0, 180.0, 270.0}) EXPECT_EQ(at(deg), 255u) << deg << " turned " << turned;
    }
}

TEST(DrawWindowRulerSnap, FiguresSnapThroughTheViewAndBoxesOnlyOnPerspective) {
  Win t(kOnePoint, true);
  t.w->SetFixToolSubMode(tskDrawLine, true);
  // A figure takes the view points, converted both ways, and fixes no target.
  const TPointF vp = vanishingPoint(t.paper());
  const QPoint a = t.viewOf({40, 110}), b = t.viewOf({70, 70});
  TPoint p0{a.x(), a.y()}, p1{b.x(), b.y()};
  ASSERT_TRUE(t.w->snapPaint(p0, p1, 1.0f, false, true));
  EXPECT_FALSE(t.w->isSnapFigure());
  const TPointF s = t.paperOf(a), e = t.w->View().ViewPos2PaperPos(p1, 0);
  EXPECT_LT(lineDistance(e.x, e.y, s, vp), 1.5);  // truncated to a whole view pixel
  // The perspective ruler gives a box its corners; a parallel ruler leaves them alone.
  const TPointF none{-1, -1};
  TPointF c1 = none, c2 = none, c3 = none, c4 = none;
  EXPECT_FALSE(t.w->snapBox({40, 110}, {90, 60}, c1, c2, c3, c4));
  EXPECT_FALSE(c1 == none && c2 == none && c3 == none && c4 == none);
  ASSERT_TRUE(t.paper().eventRulerActivate(0, true, false));  // the parallel ruler
  c1 = c2 = c3 = c4 = none;
  EXPECT_FALSE(t.w->snapBox({40, 110}, {90, 60}, c1, c2, c3, c4));
  EXPECT_TRUE(c1 == none && c2 == none && c3 == none && c4 == none);
}

TEST(DrawWindowRulerSnap, ATapThatPaintedNothingLeavesNoStartBehind) {
  Win t(kCircle, false);
  auto* cir = dynamic_cast<TCircleRulerData*>(t.paper().getActiveRulerData());
  ASSERT_NE(cir, nullptr);
  const TPointF c = cir->FRulerData.ctrlCenter.pos;
  // A pen tap left of the centre: its only sample names no ring, so nothing is painted.
  const QPointF tap = QPointF(t.viewOf({c.x - 30, c.y}));
  t.tabletStroke({tap, tap});
  EXPECT_TRUE(t.got.empty());
  EXPECT_FALSE(t.w->isStrokingNow());
  // A stroke right of the centre then begins at its own start, not at the tap.
  std::vector<QPointF> pts;
  for (int k = 0; k <= 20; ++k) {
    const double a = (-20 + 3.0 * k) * kPi / 180;
    pts.push_back(QPointF(t.viewOf({float(c.x + 30 * std::cos(a)), float(c.y + 30 * std::sin(a))})));
  }
  t.tabletStroke(pts);
  ASSERT_FALSE(t.got.empty());
  const TPointF s = t.paperOf(pts.front().toPoint());
  const double want = std::atan2(s.y - c.y, s.x - c.x);
  const double got = std::atan2(t.got.front().y - c.y, t.got.front().x - c.x);
  EXPECT_NEAR(got, want, 0.02);
}

TEST(DrawWindowRulerSnap, TheRecordingHoldsTheSnappedStrokes) {
  Win t(kOnePoint, true);
  const TPointF vp = vanishingPoint(t.paper());
  t.mouseStroke(wobblyDrag(t.viewOf({40, 110}), t.viewOf(vp), 70));
  ASSERT_TRUE(t.paper().eventRulerActivate(kCircle, true, false));
  auto* cir = dynamic_cast<TCircleRulerData*>(t.paper().getActiveRulerData());
  ASSERT_NE(cir, nullptr);
  const TPointF c = cir->FRulerData.ctrlCenter.pos;
  std::vector<QPoint> pts;
  for (int k = 0; k <= 30; ++k) {
    const double a = (10 + 4.0 * k) * kPi / 180, r = 40 + ((k % 3) - 1);
    pts.push_back(t.viewOf({float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a))}));
  }
  t.mouseStroke(pts);
  t.waitMerged();
  ASSERT_GT(t.got.size(), 40u);

  zvtest::PaperEventDoc doc(t.paper());
  const fs::path f = fs::temp_directory_path() / ("zv_ruler_snap_" + std::to_string(getpid()) + ".ze6");
  ASSERT_TRUE(SaveEventFile(f.string(), doc, false));
  TPaper replay(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(StartEventPlaying(replay, f.string()), +ersOK);
  TPlaybackDriver driver(replay);
  uint8_t r = epsContinue;
  while (r == epsContinue || r == epsWait) r = driver.step();
  EXPECT_EQ(+r, +epsEnd) << paperEventPlayer(replay)->faultText();
  EndEventPlaying(replay);
  fs::remove(f);
  EXPECT_EQ(zvtest::hashDoc(replay), zvtest::hashDoc(t.paper()));
}

// A new paper starts with snapping on and meant for the rulers, but its rulers are all
// hidden: a free stroke paints exactly what it paints with snapping switched off.
TEST(DrawWindowRulerSnap, ANewPaperPaintsFreelyWithItsStartingSnapState) {
  Win on(kNewPaper, false), off(kNewPaper, false);
  EXPECT_TRUE(on.w->bSnap);
  EXPECT_TRUE(on.w->hasState(stSnap));
  EXPECT_TRUE(on.w->isSnapRuler());
  EXPECT_FALSE(on.w->isSnapGrid());
  TRulerMngr* rm = on.paper().getRulerMngr();
  ASSERT_NE(rm, nullptr);
  EXPECT_EQ(rm->count(), 6);
  EXPECT_EQ(rm->activeIndex(), kThreePoint);
  for (int32_t i = 0; i < rm->count(); ++i) EXPECT_FALSE(rm->getRulerData(i)->visible()) << i;
  EXPECT_FALSE(on.w->canUseRuler());
  EXPECT_FALSE(on.w->canSnap());
  off.w->changeSnap();
  EXPECT_FALSE(off.w->bSnap);
  EXPECT_FALSE(off.w->hasState(stSnap));

  const std::vector<QPoint> drag = wobblyDrag(on.viewOf({30, 120}), on.viewOf({170, 30}), 150);
  on.mouseStroke(drag);
  off.mouseStroke(drag);
  ASSERT_EQ(on.got.size(), drag.size() + 1);  // nothing dropped
  ASSERT_EQ(on.got.size(), off.got.size());
  for (size_t i = 0; i < on.got.size(); ++i) {
    // Copied out: the packets are packed and their floats unaligned.
    const float ax = on.got[i].x, ay = on.got[i].y, bx = off.got[i].x, by = off.got[i].y;
    EXPECT_EQ(ax, bx) << i;
    EXPECT_EQ(ay, by) << i;
  }
  for (TStrokeInterpolateMode m : on.modes) EXPECT_EQ(+m, +simBSpline);
  const std::vector<TPoint> a = on.dark(), b = off.dark();
  EXPECT_GT(a.size(), 300u);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(zvtest::hashDoc(on.paper()), zvtest::hashDoc(off.paper()));

  // Showing the active ruler is all it takes for the starting state to snap.
  ASSERT_TRUE(on.paper().eventRulerVisible(kThreePoint, true, false));
  EXPECT_TRUE(on.w->canUseRuler());
  EXPECT_TRUE(on.w->canSnapRuler());
  // Grid snapping, once chosen, wants the grid shown.
  on.w->setSnapGrid(true);
  EXPECT_TRUE(on.w->isSnapGrid());
  EXPECT_FALSE(on.w->canSnapRuler());
  EXPECT_FALSE(on.w->canSnapGrid());
  on.w->setGridVisible(true);
  EXPECT_TRUE(on.w->canSnapGrid());
}

namespace {

// A tool window that calls up one tool while Space is held.
struct SpaceTool : IToolWindow {
  eSYSMODE mode = SYSMODE_PAINT;
  int32_t sub = 0;
  bool CheckSysMode(TDrawWindow*, const TSysModeKeys& k, bool, eSYSMODE& m, int32_t& s) override {
    if (!k.space) return false;
    m = mode;
    s = sub;
    return true;
  }
};

}  // namespace

// The sub-mode that decides whether a sample snaps is the key-held tool's when one
// applies: the hand or the picker takes the point as it is, a painting tool called up
// over the hand snaps it.
TEST(DrawWindowRulerSnap, AKeyHeldToolDecidesWhetherASampleSnaps) {
  struct Case {
    TToolSubKind own;
    bool held;
    eSYSMODE heldMode;
    bool snaps;
  };
  const Case cases[] = {
      {tskDrawLocus, false, SYSMODE_PAINT, true},           {tskDrawLocus, true, SYSMODE_GRABBER, false},
      {tskDrawLocus, true, SYSMODE_SPUIT, false},           {tskGrabberPosition, true, SYSMODE_PAINT, true},
      {tskGrabberPosition, false, SYSMODE_PAINT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.own)) + (c.held ? " held " + std::to_string(int(c.heldMode)) : " none"));
    Win t(kRadiant, false);
    SpaceTool tw;
    tw.mode = c.heldMode;
    t.w->setToolWindow(&tw);
    t.w->SetFixToolSubMode(c.own, true);
    ASSERT_TRUE(t.w->canSnapRuler());
    if (c.held) {
      QKeyEvent k(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
      QApplication::sendEvent(t.w.get(), &k);
    }
    const auto* rad = dynamic_cast<const TRadiantData*>(t.paper().getActiveRulerData());
    ASSERT_NE(rad, nullptr);
    const TPointF centre = rad->FRulerData.pos;
    // The press and a sample off the ray from the centre through it.
    const QPoint a = t.viewOf({centre.x + 40, centre.y + 10}), b = t.viewOf({centre.x + 70, centre.y + 30});
    float x = float(a.x()), y = float(a.y());
    // Snapping: the press alone names no ray and is dropped.
    EXPECT_EQ(t.w->correctPosition(x, y, 1.0f, false), !c.snaps);
    x = float(b.x());
    y = float(b.y());
    ASSERT_TRUE(t.w->correctPosition(x, y, 1.0f, false));
    const TPointF raw = t.paperOf(b), start = t.paperOf(a);
    if (c.snaps) {
      EXPECT_NEAR(lineDistance(x, y, centre, start), 0.0, 0.01);
      EXPECT_GT(std::hypot(x - raw.x, y - raw.y), 1.0);
    } else {
      EXPECT_FLOAT_EQ(x, raw.x);
      EXPECT_FLOAT_EQ(y, raw.y);
    }
    t.w->setSnapEnd();
    if (c.held) {
      QKeyEvent k(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
      QApplication::sendEvent(t.w.get(), &k);
    }
    t.w->setToolWindow(nullptr);
  }
}

TEST(DrawWindowRulerSnap, DrawnFiguresFollowTheRulerWhileDragged) {
  // A line's moving end lies on the road through the vanishing point.
  Win t(kOnePoint, false);
  t.w->SetFixToolSubMode(tskDrawLine, true);
  const TPointF vp = vanishingPoint(t.paper());
  const QPoint a = t.viewOf({40, 110}), b = t.viewOf({70, 70});
  t.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(t.w->posList().size(), 2u);
  const TPointF e = t.paperOf(t.w->posList()[1]);
  EXPECT_LT(lineDistance(e.x, e.y, t.paperOf(a), vp), 1.5);
  EXPECT_GT(std::hypot(e.x - 70, e.y - 70), 2.0) << "the free end was moved onto the ruler";
  t.mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);

  // A box takes the perspective's corners, not the upright rectangle's.
  Win u(kOnePoint, false);
  u.w->SetFixToolSubMode(tskDrawRectangle, true);
  const QPoint c = u.viewOf({40, 110}), d = u.viewOf({90, 60});
  u.mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
  u.mouse(QEvent::MouseMove, d, Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(u.w->posList().size(), 4u);
  TPointF want[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  u.w->snapBox({40, 110}, {90, 60}, want[0], want[1], want[2], want[3]);
  for (int i = 0; i < 4; ++i) {
    const TPointF got = u.paperOf(u.w->posList()[size_t(i)]);
    EXPECT_NEAR(got.x, std::trunc(want[i].x), 1.0) << i;
    EXPECT_NEAR(got.y, std::trunc(want[i].y), 1.0) << i;
  }
  const TPointF c1 = u.paperOf(u.w->posList()[1]);
  EXPECT_FALSE(std::abs(c1.x - 90) < 1 && std::abs(c1.y - 110) < 1) << "not the upright corner";
  u.mouse(QEvent::MouseButtonRelease, d, Qt::LeftButton, Qt::NoButton);
}

// On a perspective plane a filled or selected box is the polygon of its four snapped
// corners, filled or selected in one step; the crop box shows the same corners.
TEST(DrawWindowRulerSnap, BoxesOnTheRulersPlaneArePolygonsOfTheirSnappedCorners) {
  for (TToolSubKind k : {tskFillRectangle, tskSelectRectangle, tskTrim}) {
    SCOPED_TRACE(k);
    Win t(kOnePoint, false), twin(kOnePoint, false);
    TPaper& p = t.paper();
    t.w->SetFixToolSubMode(k, true);
    const QPoint c = t.viewOf({40, 110}), d = t.viewOf({90, 60});
    TPointF want[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    t.w->snapBox(t.paperOf(c), t.paperOf(d), want[0], want[1], want[2], want[3]);
    for (TPointF& q : want) q = {std::trunc(q.x), std::trunc(q.y)};
    ASSERT_FALSE(std::abs(want[1].x - 90) < 1 && std::abs(want[1].y - 110) < 1) << "not the upright corner";
    const uint64_t before = zvtest::hashDoc(p);
    t.mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    t.mouse(QEvent::MouseMove, (c + d) / 2, Qt::NoButton, Qt::LeftButton);
    t.mouse(QEvent::MouseMove, d, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(t.w->posList().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      const TPointF got = t.paperOf(t.w->posList()[i]);
      EXPECT_NEAR(got.x, want[i].x, 1.0) << i;
      EXPECT_NEAR(got.y, want[i].y, 1.0) << i;
    }
    t.mouse(QEvent::MouseButtonRelease, d, Qt::LeftButton, Qt::NoButton);
    if (k == tskTrim) {
      // The cut itself is the box from the press to the release.
      EXPECT_EQ(p.PaperSize().x, 50);
      EXPECT_EQ(p.PaperSize().y, 50);
      continue;
    }
    TPaper& q = twin.paper();
    if (k == tskFillRectangle)
      ASSERT_TRUE(q.eventFillPolygon(q.FlowImage(), 0, want, 4, t.w->fillFigureAntiAlias, true, true));
    else
      ASSERT_TRUE(q.eventSelectPolygon(q.FlowImage(), 0, want, 4, matNew, t.w->selectAntiAlias, true));
    EXPECT_EQ(zvtest::hashDoc(p), zvtest::hashDoc(q));
    EXPECT_NE(zvtest::hashDoc(p), before);
    udUpdateType ut = 0;
    ASSERT_TRUE(t.w->Undo(ut));
    EXPECT_EQ(zvtest::hashDoc(p), before);
    EXPECT_FALSE(t.w->canUndo());
  }
}

}  // namespace zvt_docwindow_DrawWindowRulerSnap_test
