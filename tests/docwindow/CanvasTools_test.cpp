// The canvas tools' rules against hand-computed values: line angles, the inclusive
// corners of filled and selected boxes, how selections combine by the keys held,
// the click that deselects, captions of several windows on one document, the canvas
// anchor and the pen-size drag.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "../document/paperHash.h"
#include "handlersFixture.h"
#include "docwindow/tools/Clipboard.h"
#include "docwindow/tools/ToolGeometry.h"
#include "pixels/mask2Mngr.h"
#include "dialogs/selection/ColorRangeCommand.h"
#include "playback/paperPlayback.h"

namespace zvt_docwindow_CanvasTools_test {

using namespace zv;
using zvtest::Win;
using zvtest::viewOf;

TEST(CanvasTools, TheAspectKeyHoldsLinesToFifteenDegreeSteps) {
  Win t;
  const QPoint p0(100, 100);
  const double len = 80;
  const struct {
    double deg, want;
  } cases[] = {{50, 45}, {8, 15}, {7, 0}, {-50, 315}, {97, 90}, {172, 165}, {174, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deg);
    const double r = c.deg * M_PI / 180;
    QPoint p1(p0.x() + int(std::lround(len * std::cos(r))), p0.y() + int(std::lround(len * std::sin(r))));
    const QPoint free = p1;
    EXPECT_FALSE(t.w->correctLinePos(p0, p1, Qt::NoModifier));
    EXPECT_EQ(p1, free);
    EXPECT_TRUE(t.w->correctLinePos(p0, p1, Qt::ShiftModifier));
    const double w = c.want * M_PI / 180;
    // Same length, the step's direction, truncated after + 0.01.
    EXPECT_NEAR(p1.x(), p0.x() + len * std::cos(w), 1.01);
    EXPECT_NEAR(p1.y(), p0.y() + len * std::sin(w), 1.01);
    EXPECT_NEAR(std::hypot(p1.x() - p0.x(), p1.y() - p0.y()), len, 1.5);
  }
}

TEST(CanvasTools, BoxAndEllipseCornersAreInclusivePixels) {
  TPointF a, b;
  // Press (10.4, 10.4), release (20.6, 20.6): pixels 10 .. 20 inclusive.
  fillRectCorners({10.4f, 10.4f}, {20.6f, 20.6f}, false, false, a, b);
  EXPECT_EQ(a, (TPointF{10, 10}));
  EXPECT_EQ(b, (TPointF{20, 20}));
  // Dragged up and left: the press is the larger corner and goes up to a whole pixel.
  fillRectCorners({20.6f, 20.6f}, {10.4f, 10.4f}, false, false, a, b);
  EXPECT_EQ(a, (TPointF{20, 20}));
  EXPECT_EQ(b, (TPointF{10, 10}));
  // Square (the larger side wins) and from the centre: 2 * press - release.
  fillRectCorners({10, 10}, {16, 30}, true, false, a, b);
  EXPECT_EQ(a, (TPointF{10, 10}));
  EXPECT_EQ(b, (TPointF{29, 29}));
  fillRectCorners({50, 50}, {60, 54}, true, true, a, b);
  EXPECT_EQ(a, (TPointF{40, 40}));
  EXPECT_EQ(b, (TPointF{59, 59}));
  // The ellipse drops the larger x and both y.
  fillEllipseCorners({0, 0}, {10.5f, 6.5f}, false, false, a, b);
  EXPECT_EQ(a, (TPointF{0, -1}));
  EXPECT_EQ(b, (TPointF{9, 5}));  // 10.5 and 6.5 round to even
  // The selected rectangle is inclusive before its centre start: s0 - (e - s0) - 1.
  selectRectCorners({50, 50}, {60, 60}, false, true, a, b);
  EXPECT_EQ(a, (TPointF{40, 40}));
  EXPECT_EQ(b, (TPointF{59, 59}));

  // And the engine fills exactly those pixels.
  Win t;
  TPaper& p = t.paper();
  t.pen.SetDrawColor(0xFF00FF00u);
  fillRectCorners({10.4f, 10.4f}, {20.6f, 20.6f}, false, false, a, b);
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), 0, a, b, true, true));
  CBlockVMTC& img = *p.getLayerData(0)->imageTC;
  for (int32_t y = 8; y <= 22; ++y)
    for (int32_t x = 8; x <= 22; ++x) {
      const bool in = x >= 10 && x <= 20 && y >= 10 && y <= 20;
      EXPECT_EQ(img.getColor(x, y) == 0xFF00FF00u, in) << x << "," << y;
    }
}

namespace {

// The active selection's value at a paper pixel (level 0 of its pyramid).
int32_t selAt(Win& t, int32_t x, int32_t y) {
  return std::max(0, t.paper().getMaskMngr()->getMaskValue(x, y, 0));
}

}  // namespace

TEST(CanvasTools, FigureGeometryFromItsRules) {
  // Boxes: the press a whole pixel away from the release, the release rounded to even.
  const auto box = figureBoxCorners({10.4f, 10.4f}, {20.5f, 30.6f}, false, false);
  EXPECT_EQ(box[0], (TPointF{10, 10}));
  EXPECT_EQ(box[2], (TPointF{20, 31}));
  EXPECT_EQ(box[1], (TPointF{20, 10}));
  EXPECT_EQ(box[3], (TPointF{10, 31}));
  // Square and centred on the press: the larger side (20) wins, mirrored about (50, 50).
  const auto sq = figureBoxCorners({50, 50}, {60, 70}, true, true);
  EXPECT_EQ(sq[0], (TPointF{30, 30}));
  EXPECT_EQ(sq[2], (TPointF{70, 70}));
  // Dragged up and left the press is the larger corner and goes up to a whole pixel.
  EXPECT_EQ(figureBoxCorners({20.2f, 20.2f}, {10, 10}, false, false)[0], (TPointF{21, 21}));
  // The ellipse's three points: left middle, right middle, top middle.
  const auto e = ellipseThreePoints({10, 20}, {0, 10});
  EXPECT_EQ(e[0], (TPointF{0, 15}));
  EXPECT_EQ(e[1], (TPointF{10, 15}));
  EXPECT_EQ(e[2], (TPointF{5, 10}));
  // A curve whose bend lies on the chord is its two end points, from c1 to c0.
  EXPECT_EQ(quadCurvePoints({100, 0}, {0, 0}, {50, 0}), (std::vector<TPointF>{{0, 0}, {100, 0}}));
  // Bent: every point lies on the parabola, the middle one at t = 1/2, and neighbours
  // are close enough that the chord stays within a quarter pixel of the curve.
  const std::vector<TPointF> c = quadCurvePoints({100, 0}, {0, 0}, {50, 100});
  ASSERT_GT(c.size(), 8u);
  EXPECT_EQ(c.front(), (TPointF{0, 0}));
  EXPECT_EQ(c.back(), (TPointF{100, 0}));
  bool middle = false;
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = c[i].x / 100.0;  // x runs linearly with t here
    EXPECT_NEAR(c[i].y, 100 * 2 * t * (1 - t), 1e-3) << i;
    middle = middle || (c[i].x == 50 && c[i].y == 50);
    if (i) {
      EXPECT_LT(c[i].x - c[i - 1].x, 13) << i;
    }
  }
  EXPECT_TRUE(middle);
}

TEST(CanvasTools, ToolPointsSnapToTheGridWithinTheirTolerance) {
  // Grid 32 on a 200 x 150 paper: the tolerance is max(min(32 / 4, 5), 5 / zoom).
  const struct {
    TPointF in;
    bool both;
    double zoom;
    TPointF want;
  } cases[] = {
      {{35, 60}, true, 1.0, {32, 64}},       // both within 5: the crossing
      {{38, 60}, true, 1.0, {38, 64}},       // x 6 off: free; y 4 off: on its line
      {{38, 60}, true, 0.5, {32, 64}},       // at 50 % the tolerance is 10
      {{48, 60}, true, 1.0, {48, 64}},       // 48 - 32 = 16 is half the spacing: the lower line
      {{49, 50}, true, 0.25, {64, 64}},      // past half: the upper line; at 25 % within 20
      {{38, 61}, false, 1.0, {38, 64}},      // one axis only: the nearer one (y, 3 off)
      {{33, 70}, false, 1.0, {32, 70}},      // x 1 off
      {{-7, 500}, true, 1.0, {-7, 500}},     // beyond the paper the lines stop (at 192)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << " both " << c.both << " zoom " << c.zoom);
    TPointF p = c.in;
    snapToGridF(p, c.both, {32, 32}, {200, 150}, c.zoom);
    EXPECT_EQ(p, c.want);
  }
  // The filled rectangle snaps its corners before they become inclusive.
  TPointF a, b;
  fillRectCorners({3.6f, 4.2f}, {62, 30.8f}, false, false, a, b,
                  [](TPointF& q) { snapToGridF(q, true, {32, 32}, {200, 150}, 1.0); });
  EXPECT_EQ(a, (TPointF{0, 0}));
  EXPECT_EQ(b, (TPointF{63, 31}));
}

namespace {

struct Samples {
  std::vector<TStrokePacket> v;
  explicit Samples(Win& t) {
    t.w->onStrokeSample = [this](const TStrokePacket& p) { v.push_back(p); };
  }
  TPointF at(size_t i) const { return {v[i].x, v[i].y}; }
};

}  // namespace

TEST(CanvasTools, ALineWithTheAspectKeyPaintsAtFullPressureInFifteenDegreeSteps) {
  Win t;
  t.w->SetBrushParam(zvtest::pencil());
  t.pen.SetPenIfSize(true);
  t.pen.SetPenIfTrans(true);
  t.w->SetFixToolSubMode(tskDrawLine, true);
  Samples s(t);
  const uint32_t events = t.paper().getEventRecorder()->EventCount();
  const int32_t undos = t.paper().getUndoMngr()->getUndoCnt();
  // 80 pixels at 50 degrees becomes 80 pixels at 45 degrees.
  const QPoint a = viewOf(t, 40, 20);
  const QPoint b = a + QPoint(int(std::lround(80 * std::cos(50 * M_PI / 180))),
                              int(std::lround(80 * std::sin(50 * M_PI / 180))));
  t.drag({a, (a + b) / 2, b}, Qt::ShiftModifier);
  ASSERT_EQ(s.v.size(), 3u);  // the two ends and the end again, closing the stroke
  EXPECT_EQ(s.v[0].info, siBeginStroke);
  EXPECT_EQ(s.v[1].info, siStroking);
  EXPECT_EQ(s.v[2].info, siEndStroke);
  // Packed fields are compared as copies: the assertion binds a reference, misaligned here.
  for (const TStrokePacket& p : s.v) EXPECT_EQ(float{p.pressure}, 1.0f);
  EXPECT_EQ(s.at(0), (TPointF{40, 20}));
  EXPECT_NEAR(s.at(1).x - 40, 80 * std::cos(M_PI / 4), 1.01);
  EXPECT_NEAR(s.at(1).y - 20, 80 * std::sin(M_PI / 4), 1.01);
  EXPECT_EQ(s.at(2), s.at(1));
  // One stroke: one undo step; the pen's pressure switches are back.
  EXPECT_GT(t.paper().getEventRecorder()->EventCount(), events);
  EXPECT_EQ(t.paper().getUndoMngr()->getUndoCnt(), undos + 1);
  EXPECT_TRUE(t.pen.PenIfSize());
  EXPECT_TRUE(t.pen.PenIfTrans());
  EXPECT_FALSE(t.pen.drawShapeMode());
  EXPECT_TRUE(t.paper().Modified());
  // The middle of the line is painted (inside the fixture's white box).
  EXPECT_NE(t.paper().getLayerData(0)->imageTC->getColor(68, 48), 0xFFFFFFFFu);
  EXPECT_EQ(t.paper().getLayerData(0)->imageTC->getColor(90, 48), 0xFFFFFFFFu);
  // A click paints nothing and records nothing.
  const uint32_t after = t.paper().getEventRecorder()->EventCount();
  t.click(viewOf(t, 150, 120));
  EXPECT_EQ(t.paper().getEventRecorder()->EventCount(), after);
}

TEST(CanvasTools, BoxesAndEllipsesPaintTheirClosedOutline) {
  Win t;
  Samples s(t);
  // A square from its centre: aspect and centre keys.
  t.w->SetFixToolSubMode(tskDrawRectangle, true);
  t.drag({viewOf(t, 100, 75), viewOf(t, 110, 80), viewOf(t, 120, 85)}, Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_EQ(s.v.size(), 6u);  // four corners, the first again, the end
  const std::vector<TPointF> want = {{80, 55}, {120, 55}, {120, 95}, {80, 95}, {80, 55}, {80, 55}};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(s.at(i), want[i]) << i;
  // An ellipse dragged less than 16 view pixels shows no outline but still paints.
  s.v.clear();
  t.w->SetFixToolSubMode(tskDrawEllipse, true);
  const QPoint a = viewOf(t, 20, 20);
  t.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, a + QPoint(10, 8), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(t.w->posList().empty());
  t.mouse(QEvent::MouseMove, a + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
  EXPECT_GT(t.w->posList().size(), 8u);
  t.mouse(QEvent::MouseMove, a + QPoint(10, 8), Qt::NoButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonRelease, a + QPoint(10, 8), Qt::LeftButton, Qt::NoButton);
  ASSERT_GT(s.v.size(), 8u);
  // Every sample on the ellipse inscribed in (20, 20)-(30, 28).
  for (size_t i = 0; i < s.v.size(); ++i) {
    const double u = (s.v[i].x - 25) / 5, w = (s.v[i].y - 24) / 4;
    EXPECT_NEAR(u * u + w * w, 1.0, 0.02) << i;
  }
  EXPECT_EQ(s.at(0), s.at(s.v.size() - 2));  // closed
}

TEST(CanvasTools, PolygonsAndPolylinesTakeTheirVerticesClickByClick) {
  Win t;
  Samples s(t);
  TPaper& p = t.paper();
  t.w->SetFixToolSubMode(tskDrawPolygon, true);
  const std::vector<TPointF> v = {{20, 20}, {80, 25}, {60, 70}, {30, 60}};
  for (size_t i = 0; i + 1 < v.size(); ++i) t.click(viewOf(t, v[i].x, v[i].y));
  EXPECT_TRUE(t.w->inMultiSelect());
  EXPECT_TRUE(s.v.empty());
  // A right press takes back the last vertex (60, 70); then (60, 70) again and the
  // double click on (30, 60), which adds no second copy of it.
  t.click(viewOf(t, 40, 40), false, Qt::RightButton);
  t.click(viewOf(t, 60, 70));
  t.click(viewOf(t, 30, 60), true);
  EXPECT_FALSE(t.w->inMultiSelect());
  ASSERT_EQ(s.v.size(), 6u);  // 4 vertices, the first again, the end
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(s.at(i), v[i]) << i;
  EXPECT_EQ(s.at(4), v[0]);
  // A polyline stays open; a polygon of one point paints nothing; Escape drops one.
  s.v.clear();
  t.w->SetFixToolSubMode(tskDrawMultiLine, true);
  t.click(viewOf(t, 150, 20));
  t.click(viewOf(t, 180, 40), true);
  ASSERT_EQ(s.v.size(), 3u);
  EXPECT_EQ(s.at(1), (TPointF{180, 40}));
  s.v.clear();
  const uint32_t events = p.getEventRecorder()->EventCount();
  t.w->SetFixToolSubMode(tskDrawPolygon, true);
  t.click(viewOf(t, 150, 100), true);
  t.click(viewOf(t, 150, 100));
  t.click(viewOf(t, 170, 120));
  t.key(Qt::Key_Escape);
  EXPECT_FALSE(t.w->inMultiSelect());
  // A right press on the only vertex ends the input too.
  t.click(viewOf(t, 150, 100));
  t.click(viewOf(t, 150, 100), false, Qt::RightButton);
  EXPECT_FALSE(t.w->inMultiSelect());
  EXPECT_TRUE(s.v.empty());
  EXPECT_EQ(p.getEventRecorder()->EventCount(), events);
}

TEST(CanvasTools, ACurveIsAStartAnEndAndABend) {
  Win t;
  Samples s(t);
  t.w->SetFixToolSubMode(tskDrawCurve, true);
  t.drag({viewOf(t, 20, 100), viewOf(t, 60, 100), viewOf(t, 120, 100)});
  EXPECT_TRUE(t.w->isCurveMode());
  t.hover(viewOf(t, 70, 20));
  EXPECT_GT(t.w->posList().size(), 8u);  // the outline follows the bend
  EXPECT_TRUE(s.v.empty());
  t.click(viewOf(t, 70, 20));
  EXPECT_FALSE(t.w->isCurveMode());
  EXPECT_FALSE(t.w->inMultiSelect());
  // From the end to the start through the parabola bent toward (70, 20).
  const std::vector<TPointF> want = quadCurvePoints({20, 100}, {120, 100}, {70, 20});
  ASSERT_EQ(s.v.size(), want.size() + 1);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(s.at(i), want[i]) << i;
  // A release on the start ends the curve without painting.
  s.v.clear();
  t.click(viewOf(t, 20, 20));
  EXPECT_FALSE(t.w->inMultiSelect());
  EXPECT_TRUE(s.v.empty());
}

TEST(CanvasTools, FigurePointsSnapToTheGrid) {
  Win t;
  Samples s(t);
  t.w->setGridVisible(true);
  t.w->setSnapGrid(true);
  t.w->gridSize = {32, 32};
  ASSERT_TRUE(t.w->canSnapGrid());
  t.w->SetFixToolSubMode(tskDrawLine, true);
  t.drag({viewOf(t, 34, 30), viewOf(t, 60, 60), viewOf(t, 98, 95)});
  ASSERT_EQ(s.v.size(), 3u);
  EXPECT_EQ(s.at(0), (TPointF{32, 32}));
  EXPECT_EQ(s.at(1), (TPointF{96, 96}));
  // A filled box from (3, 4) to (62, 31) snaps to (0, 0)-(64, 32): pixels 0..63 x 0..31.
  t.w->SetFixToolSubMode(tskFillRectangle, true);
  t.pen.SetDrawColor(0xFF00C000u);
  t.drag({viewOf(t, 3, 4), viewOf(t, 30, 20), viewOf(t, 62, 31)});
  CBlockVMTC& img = *t.paper().getLayerData(0)->imageTC;
  for (const auto& [x, y, in] : std::vector<std::tuple<int, int, bool>>{
           {0, 0, true}, {63, 31, true}, {64, 20, false}, {20, 32, false}, {63, 0, true}})
    EXPECT_EQ(img.getColor(x, y) == 0xFF00C000u, in) << x << "," << y;
  // The selected box snaps the same way; two corners on one line select nothing.
  t.w->SetFixToolSubMode(tskSelectRectangle, true);
  t.drag({viewOf(t, 3, 4), viewOf(t, 30, 20), viewOf(t, 62, 31)});
  for (const auto& [x, y, in] : std::vector<std::tuple<int, int, bool>>{
           {0, 0, true}, {63, 31, true}, {64, 20, false}, {20, 32, false}, {63, 0, true}})
    EXPECT_EQ(selAt(t, x, y) > 0, in) << x << "," << y;
  ASSERT_TRUE(t.w->doDeselectAll());
  const uint64_t none = zvtest::hashDoc(t.paper());
  t.drag({viewOf(t, 3, 3), viewOf(t, 4, 4), viewOf(t, 5, 5)});
  EXPECT_EQ(zvtest::hashDoc(t.paper()), none);
}

namespace {

void dragBox(Win& t, TPointF a, TPointF b, Qt::KeyboardModifiers m = Qt::NoModifier) {
  t.drag({viewOf(t, a.x, a.y), viewOf(t, (a.x + b.x) / 2, (a.y + b.y) / 2), viewOf(t, b.x, b.y)}, m);
}

}  // namespace

TEST(CanvasTools, SelectionsCombineByTheKeysAndAPlainClickOutsideDeselects) {
  Win t;
  t.w->SetFixToolSubMode(tskSelectRectangle, true);
  dragBox(t, {20, 20}, {60, 60});
  EXPECT_EQ(selAt(t, 30, 30), 255);
  EXPECT_EQ(selAt(t, 70, 30), 0);
  // Shift adds a free rectangle (not a square), Alt subtracts, both intersect.
  dragBox(t, {50, 20}, {100, 40}, Qt::ShiftModifier);
  EXPECT_EQ(selAt(t, 90, 30), 255);
  EXPECT_EQ(selAt(t, 90, 50), 0);  // no square: the added box stayed 20 high
  dragBox(t, {25, 25}, {35, 35}, Qt::AltModifier);
  EXPECT_EQ(selAt(t, 30, 30), 0);
  EXPECT_EQ(selAt(t, 40, 40), 255);
  dragBox(t, {45, 15}, {95, 45}, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(selAt(t, 90, 30), 255);
  EXPECT_EQ(selAt(t, 40, 40), 0);  // outside the intersecting box
  EXPECT_EQ(selAt(t, 55, 55), 0);
  // A box of zero width selects nothing and records nothing.
  const uint64_t before = zvtest::hashDoc(t.paper());
  const uint32_t events = t.paper().getEventRecorder()->EventCount();
  dragBox(t, {150, 20}, {150, 80});
  EXPECT_EQ(zvtest::hashDoc(t.paper()), before);
  EXPECT_EQ(t.paper().getEventRecorder()->EventCount(), events);
  // Clicks inside, or outside with Shift or Alt, keep it; a plain click outside removes it.
  t.click(viewOf(t, 90, 30));
  t.click(viewOf(t, 150, 120), false, Qt::LeftButton, Qt::ShiftModifier);
  t.click(viewOf(t, 150, 120), false, Qt::LeftButton, Qt::AltModifier);
  EXPECT_EQ(selAt(t, 90, 30), 255);
  EXPECT_EQ(t.paper().getEventRecorder()->EventCount(), events);
  t.click(viewOf(t, 150, 120));
  EXPECT_FALSE(t.paper().hasActiveMaskImage());
  EXPECT_EQ(t.paper().getEventRecorder()->EventCount(), events + 1);
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(zvtest::hashDoc(t.paper()), before);
}

TEST(CanvasTools, MergingASetIsRefusedOnALayer) {
  Win t;
  ASSERT_TRUE(t.w->createLayer(LM_STD));
  const uint64_t before = zvtest::hashDoc(t.paper());
  EXPECT_FALSE(t.w->mergeLayerset(0xC0000));
  EXPECT_EQ(zvtest::hashDoc(t.paper()), before);
}

TEST(CanvasTools, FilledFiguresOnALayerMaskWrite255) {
  Win t;
  TPaper& p = t.paper();
  ASSERT_TRUE(p.EventLayerMaskCreate(p.ActiveLayer(), lmHide, true));
  p.EventLayerActive(p.FlowImage(), p.ActiveLayer(), emLayerMask);
  ASSERT_EQ(p.EditMode(), emLayerMask);
  const uint32_t image = p.getLayerData(0)->imageTC->getColor(60, 50);
  t.w->SetFixToolSubMode(tskFillRectangle, true);
  t.drag({viewOf(t, 55, 45), viewOf(t, 60, 50), viewOf(t, 70, 60)});
  t.w->SetFixToolSubMode(tskFillEllipse, true);
  t.drag({viewOf(t, 100, 20), viewOf(t, 110, 30), viewOf(t, 140, 60)});
  CBlockVCH* m = p.getLayerData(0)->GetFullLayerMask();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->getColor(60, 50) & 0xFF, 255u);
  EXPECT_EQ(m->getColor(120, 40) & 0xFF, 255u);
  EXPECT_EQ(m->getColor(80, 50) & 0xFF, 0u);
  // The layer's own pixels stay as they were.
  EXPECT_EQ(p.getLayerData(0)->imageTC->getColor(60, 50), image);
}

TEST(CanvasTools, SelectionsFromOpacityGrowByOnePixelAndMoveByTheArrows) {
  Win t;
  TPaper& p = t.paper();
  ASSERT_TRUE(t.w->createLayer(LM_STD));  // transparent, a 10 x 10 box painted on it
  ASSERT_TRUE(p.eventFillRect(p.FlowImage(), p.ActiveLayer(), TPointF{20, 20}, TPointF{29, 29}, true, true));
  t.w->setModified(false);
  const uint32_t events = p.getEventRecorder()->EventCount();
  ASSERT_TRUE(t.w->doSelectLayerOpacity(false));
  EXPECT_EQ(selAt(t, 20, 20), 255);
  EXPECT_EQ(selAt(t, 29, 25), 255);
  EXPECT_EQ(selAt(t, 30, 25), 0);
  const auto grow = [&](bool out) { return p.eventSelectInflate2(p.FlowImage(), p.ActiveLayer(), -1, out, true); };
  ASSERT_TRUE(grow(true));
  EXPECT_EQ(selAt(t, 30, 25), 255);
  EXPECT_EQ(selAt(t, 19, 25), 255);
  EXPECT_EQ(selAt(t, 31, 25), 0);
  ASSERT_TRUE(grow(false));
  ASSERT_TRUE(grow(false));
  EXPECT_EQ(selAt(t, 21, 25), 255);
  EXPECT_EQ(selAt(t, 20, 25), 0);
  EXPECT_EQ(p.getEventRecorder()->EventCount(), events + 4);
  EXPECT_FALSE(p.Modified());  // the selection alone changed
  // The arrows of a selection tool move the outline live; any command records it once.
  t.w->SetFixToolSubMode(tskSelectRectangle, true);
  const uint64_t placed = zvtest::hashDoc(p);
  t.key(Qt::Key_Right);
  t.key(Qt::Key_Right, Qt::ShiftModifier);
  t.key(Qt::Key_Up);
  EXPECT_TRUE(t.w->outlineMovePending());
  EXPECT_EQ(p.getEventRecorder()->EventCount(), events + 4);
  EXPECT_EQ(selAt(t, 21 + 11, 24), 255);
  EXPECT_EQ(selAt(t, 20 + 11, 24), 0);
  ASSERT_TRUE(t.w->dragMoveObjectExecute());
  EXPECT_FALSE(t.w->outlineMovePending());
  EXPECT_EQ(p.getEventRecorder()->EventCount(), events + 5);
  EXPECT_EQ(selAt(t, 21 + 11, 24), 255);
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(zvtest::hashDoc(p), placed);
  // Escape of the outline drag tool drops a pending move without a trace.
  const uint32_t undone = p.getEventRecorder()->EventCount();
  t.w->SetFixToolSubMode(tskSelectDragMove, true);
  t.drag({viewOf(t, 25, 25), viewOf(t, 30, 27), viewOf(t, 35, 28)});
  EXPECT_EQ(selAt(t, 21 + 10, 24 + 3), 255);
  t.key(Qt::Key_Escape);
  EXPECT_EQ(zvtest::hashDoc(p), placed);
  EXPECT_EQ(p.getEventRecorder()->EventCount(), undone);
}

TEST(CanvasTools, TheSelectionCursorShowsHowAFigureWouldCombine) {
  Win t;
  TPaper& p = t.paper();
  t.w->SetFixToolSubMode(tskSelectRectangle, true);
  const QPoint in = viewOf(t, 30, 30), out = viewOf(t, 150, 120);
  EXPECT_EQ(t.w->selectCursor(in, Qt::ShiftModifier), 5);  // no selection: the plain cursor
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{20, 20}, TPointF{40, 40}, matNew, true));
  const struct {
    Qt::KeyboardModifiers m;
    QPoint at;
    int32_t want, detail;
  } cases[] = {{Qt::ShiftModifier, in, 6, 35},
               {Qt::AltModifier, in, 7, 36},
               {Qt::ShiftModifier | Qt::AltModifier, out, 8, 37},
               {Qt::NoModifier, in, -12, -12},
               {Qt::NoModifier, out, 5, 34}};
  for (const auto& c : cases) {
    t.w->otherToolCursor = false;
    EXPECT_EQ(t.w->selectCursor(c.at, c.m), c.want);
    t.w->otherToolCursor = true;
    EXPECT_EQ(t.w->selectCursor(c.at, c.m), c.detail);
  }
}

TEST(CanvasTools, AScrollBarPositionIsHeldToItsRange) {
  Win t;
  t.w->ChangeZoom(36000 * 4, false);
  QScrollBar* h = t.w->HorzScrollBar();
  ASSERT_GT(h->maximum(), h->minimum());
  const TPointF centre0 = t.paperOf(QPoint(t.w->View().FViewportSize.x / 2, 100));
  t.w->HorzScrollBarScroll(h->maximum() + 100000);
  EXPECT_EQ(h->value(), h->maximum());
  const TPointF centre1 = t.paperOf(QPoint(t.w->View().FViewportSize.x / 2, 100));
  EXPECT_GT(centre1.x, centre0.x);  // the view went right with the bar
  t.w->VertScrollBarScroll(-100000);
  EXPECT_EQ(t.w->VertScrollBar()->value(), t.w->VertScrollBar()->minimum());
}

TEST(CanvasTools, CaptionsAnchorsAndThePenSizeDrag) {
  EXPECT_EQ(numberedCaptions("a", {false}), (std::vector<std::string>{"a"}));
  EXPECT_EQ(numberedCaptions("a", {true}), (std::vector<std::string>{"a *"}));
  EXPECT_EQ(numberedCaptions("a", {false, false, true}),
            (std::vector<std::string>{"a (1)", "a (2)", "a * (3)"}));
  const int32_t want[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(anchorToPgType(i), want[i]) << i;
  // 100 view pixels at 100 % with a round tip (500 .. 0.1): + 10000 / 499.9.
  EXPECT_NEAR(penSizeDragRadius(100, 1.0, 10, 500, 0.1f), 10 + 10000 / 499.9, 1e-3);
  EXPECT_EQ(penSizeDragRadius(0, 1.0, 10, 500, 0.1f), 10.0f);
  EXPECT_NEAR(penSizeDragRadius(100, 4.0, 10, 500, 0.1f), 10 + 2500 / 499.9, 1e-3);
}

TEST(CanvasTools, LayerDragsAndArrowNudgesBecomeOneMoveWhenExecuted) {
  Win t, twin;
  t.w->SetFixToolSubMode(tskLayerDragMove, true);
  const uint64_t before = zvtest::hashDoc(t.paper());
  const uint32_t events = t.paper().getEventRecorder()->EventCount();
  const int32_t undos = t.paper().getUndoMngr()->getUndoCnt();
  // Two drags (the second with Shift: only its larger axis counts) and three nudges.
  t.drag({viewOf(t, 80, 60), viewOf(t, 85, 62), viewOf(t, 90, 63)});
  t.drag({viewOf(t, 80, 60), viewOf(t, 82, 70)}, Qt::ShiftModifier);
  t.key(Qt::Key_Right);
  t.key(Qt::Key_Right);
  t.key(Qt::Key_Up);
  EXPECT_TRUE(t.w->hasState(stMoveObject));
  // Nothing is recorded while the move is pending.
  EXPECT_EQ(t.paper().getEventRecorder()->EventCount(), events);
  EXPECT_EQ(t.paper().getUndoMngr()->getUndoCnt(), undos);
  // What the window shows live is what the command makes.
  const auto merged = [&] {
    const TTC& m = *t.paper().GetMergedImage(0);
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < m.height(); ++y)
      for (int32_t x = 0; x < m.width(); ++x) v.push_back(m.pixel(x, y)->u32());
    return v;
  };
  const std::vector<uint32_t> live = merged();
  t.key(Qt::Key_Return);
  t.paper().makeMergedImage();
  EXPECT_EQ(merged(), live);
  EXPECT_FALSE(t.w->hasState(stMoveObject));
  EXPECT_EQ(t.paper().getEventRecorder()->EventCount(), events + 1);
  EXPECT_EQ(t.paper().getUndoMngr()->getUndoCnt(), undos + 1);
  // The summed offset: (10, 3) + (0, 10) + (2, -1).
  ASSERT_TRUE(twin.paper().MoveLayers(12, 12, false, true));
  EXPECT_EQ(zvtest::hashDoc(t.paper()), zvtest::hashDoc(twin.paper()));
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(zvtest::hashDoc(t.paper()), before);
  // Escape drops a pending move without a trace.
  t.drag({viewOf(t, 80, 60), viewOf(t, 95, 60)});
  t.key(Qt::Key_Escape);
  EXPECT_EQ(zvtest::hashDoc(t.paper()), before);
  EXPECT_FALSE(t.w->hasState(stMoveObject));
}

TEST(CanvasTools, ANewLayerOnAnExpandedSetsEndGoesInsideItAtTheTop) {
  Win t;
  TPaper& p = t.paper();
  ASSERT_TRUE(t.w->doLayersetCreate());
  const int32_t end = p.ActiveLayer();
  ASSERT_EQ(p.getActiveLayerData()->layerType(), ltSetEnd);
  ASSERT_TRUE(p.getActiveLayerData()->IsExpand());
  ASSERT_TRUE(t.w->createLayer(LM_STD));
  // Inside the set: the new layer sits where the end was, the end above it.
  EXPECT_EQ(p.ActiveLayer(), end);
  EXPECT_EQ(p.getLayerData(end + 1)->layerType(), ltSetEnd);
  EXPECT_EQ(p.getLayerData(end)->layerType(), ltRaster);
  // A collapsed set takes the new layer above the whole set.
  ASSERT_TRUE(p.getLayerMngr()->getCurIndex() == end);
  p.EventLayerActive(p.FlowImage(), end + 1, emLayerImage);
  ASSERT_EQ(p.getActiveLayerData()->layerType(), ltSetEnd);
  p.getActiveLayerData()->ChangeExpand();
  ASSERT_TRUE(t.w->createLayer(LM_STD));
  EXPECT_EQ(p.ActiveLayer(), end + 2);
  EXPECT_EQ(p.getLayerData(end + 1)->layerType(), ltSetEnd);
  // A transparent layer from the dialog's values with the proposed name unchanged
  // takes the paper's own caption.
  const std::string proposed = "Layer 9";
  ASSERT_TRUE(t.w->createLayerWith({proposed, LM_STD, 255, 0}, proposed));
  EXPECT_NE(p.getActiveLayerData()->title, proposed);
}

TEST(CanvasTools, CaptionsNumberTheWindowsOfOneDocument) {
  Win a, b, c, other;
  for (Win* w : {&a, &b, &c}) w->w->setWindowTitle(QStringLiteral("doc"));
  other.w->setWindowTitle(QStringLiteral("else"));
  b.w->Paper()->setModified(true);
  b.w->updateCaptions();
  EXPECT_EQ(b.w->windowTitle(), QStringLiteral("doc * (1)"));
  EXPECT_EQ(a.w->windowTitle(), QStringLiteral("doc (2)"));
  EXPECT_EQ(c.w->windowTitle(), QStringLiteral("doc (3)"));
  EXPECT_EQ(other.w->windowTitle(), QStringLiteral("else"));
  c.w.reset();
  a.w->updateCaptions();
  EXPECT_EQ(a.w->windowTitle(), QStringLiteral("doc (1)"));
  EXPECT_EQ(b.w->windowTitle(), QStringLiteral("doc * (2)"));
}

TEST(CanvasTools, PaperCommandsAreOneStepAndAResolutionChangeIsKept) {
  Win t;
  TPaper& p = t.paper();
  const uint64_t before = zvtest::hashDoc(p);
  ASSERT_TRUE(t.w->doPaperCmd(TDrawWindow::cmdFlipLR));
  EXPECT_TRUE(p.Modified());
  EXPECT_NE(zvtest::hashDoc(p), before);
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(zvtest::hashDoc(p), before);
  EXPECT_FALSE(t.w->doPaperCmd(TDrawWindow::cmdFlipLREx));
  // The canvas grows to the right and down when anchored top left.
  ASSERT_TRUE(t.w->resizePaper(260, 170, 0));
  EXPECT_EQ(p.PaperSize(), (sSize{260, 170}));
  EXPECT_EQ(t.w->View().FPaperSize, (sSize{260, 170}));
  // Only the resolution: no step, but the document is changed and asks on closing.
  t.w->setModified(false);
  const int32_t undos = p.getUndoMngr()->getUndoCnt();
  ASSERT_TRUE(t.w->changeReso(260, 170, 300));
  EXPECT_EQ(p.PaperDPI(), 300);
  EXPECT_TRUE(p.Modified());
  EXPECT_EQ(p.getUndoMngr()->getUndoCnt(), undos);
  EXPECT_FALSE(t.w->changeReso(260, 170, 300));
}

// A canvas resize leaves both scroll bars as far from the middle of their new ranges as
// they were from the old middles. Without a refit the view keeps showing the same paper
// content: anchored in the centre, the old point under the view's middle moves by half
// the growth in paper coordinates and stays under the middle.
TEST(CanvasTools, ACanvasResizeKeepsTheScrollOffsetFromTheMiddle) {
  for (uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    Win t;
    t.w->EnbAutoSize = flags;
    t.w->ChangeZoom(54000, false);  // 150 %
    QScrollBar* h = t.w->HorzScrollBar();
    QScrollBar* v = t.w->VertScrollBar();
    const auto off = [](const QScrollBar* b) { return b->value() - (b->maximum() - b->minimum()) / 2; };
    // The painter scrolls right and up.
    h->setValue((h->maximum() - h->minimum()) / 2 + 37);
    v->setValue((v->maximum() - v->minimum()) / 2 - 23);
    ASSERT_EQ(off(h), 37);
    ASSERT_EQ(off(v), -23);
    const TViewGeometry& g = t.w->View();
    const TPointF mid{g.FViewportSize.x / 2.0f, g.FViewportSize.y / 2.0f};
    const TPointF before = g.ViewPos2PaperPos(mid, 0);
    ASSERT_TRUE(t.w->resizePaper(260, 190, 4));
    EXPECT_NEAR(off(h), 37, 1);
    EXPECT_NEAR(off(v), -23, 1);
    if (flags == 0) {
      EXPECT_EQ(g.FViewScale, 54000);
      const TPointF after = g.ViewPos2PaperPos(mid, 0);
      // One view pixel is 2/3 of a paper pixel.
      EXPECT_NEAR(after.x, before.x + 30, 0.7);
      EXPECT_NEAR(after.y, before.y + 20, 0.7);
    }
  }
}

// Whatever the anchor and the view's turn or mirror, keeping the bars' offsets from the
// middle keeps the view's middle at the same offset from the paper's centre: the paper
// point under it moves by half the growth (the old content under it moves by the anchor).
TEST(CanvasTools, ACanvasResizeKeepsTheMiddlesOffsetInTurnedAndMirroredViews) {
  struct Case {
    int32_t zoom, turn;
    bool mirror;
    int32_t anchor, w, h;
  };
  const Case cases[] = {{72000, 30, false, 0, 260, 190},
                        {72000, 0, true, 8, 240, 170},
                        {24000, 90, false, 2, 150, 110},
                        {108000, 200, true, 4, 300, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " turn " << c.turn << " mirror " << c.mirror << " anchor " << c.anchor);
    Win t;
    t.w->EnbAutoSize = 0;
    t.w->ChangeZoom(c.zoom, false);
    if (c.turn) t.w->doRotate(c.turn);
    if (c.mirror) t.w->dispatchReverse();
    QScrollBar* h = t.w->HorzScrollBar();
    QScrollBar* v = t.w->VertScrollBar();
    h->setValue(h->maximum() / 2 + 29);
    v->setValue(v->maximum() / 2 - 17);
    const TViewGeometry& g = t.w->View();
    const TPointF mid{g.FViewportSize.x / 2.0f, g.FViewportSize.y / 2.0f};
    const TPointF before = g.ViewPos2PaperPos(mid, 0);
    ASSERT_TRUE(t.w->resizePaper(c.w, c.h, c.anchor));
    const TPointF after = g.ViewPos2PaperPos(mid, 0);
    // One view pixel of rounding in each bar, in paper pixels.
    const double tol = 1.5 * 36000.0 / c.zoom;
    EXPECT_NEAR(after.x - before.x, (c.w - 200) / 2.0, tol);
    EXPECT_NEAR(after.y - before.y, (c.h - 150) / 2.0, tol);
  }
}

TEST(CanvasTools, CopyingTheMergedPictureLeavesTheViewsPictureAlone) {
  Win t;
  // A transparent canvas and layer.
  ASSERT_TRUE(t.w->CreateNewPaper("c", 200, 150, 72, true, true));
  t.w->UpdateFirstView();
  TPaper& p = t.paper();
  ASSERT_TRUE(p.eventSelectRect(p.FlowImage(), 0, TPointF{10, 10}, TPointF{29, 19}, matNew, true));
  const TTC& m = *p.GetMergedImage(0);
  std::vector<uint32_t> merged;
  for (int32_t y = 0; y < m.height(); ++y)
    for (int32_t x = 0; x < m.width(); ++x) merged.push_back(m.pixel(x, y)->u32());
  ASSERT_TRUE(t.w->copyVramToClipboard());
  std::vector<uint32_t> after;
  for (int32_t y = 0; y < m.height(); ++y)
    for (int32_t x = 0; x < m.width(); ++x) after.push_back(m.pixel(x, y)->u32());
  EXPECT_EQ(after, merged);
  // The copy itself: opaque inside the selection's box, as it was outside.
  const QImage img = clipboardImage();
  ASSERT_EQ(img.size(), QSize(m.width(), m.height()));
  EXPECT_EQ(qAlpha(img.pixel(15, 15)), 255);
  EXPECT_EQ(qAlpha(img.pixel(100, 120)), m.pixel(100, 120)->A);
}

TEST(CanvasTools, SelectAllExpandAndAFillAtTheRightEdgeStayInside) {
  Win t;
  TPaper& p = t.paper();
  ASSERT_TRUE(t.w->doSelectAll());
  ASSERT_TRUE(t.w->doSelectExpand([](int32_t& n) {
    EXPECT_EQ(n, 1);  // the amount starts at 1 every time
    n = 5;
    return true;
  }));
  t.w->SetFixToolSubMode(tskSeedFill, true);
  t.pen.SetDrawColor(0xFF10E020u);
  t.click(viewOf(t, 199, 5));
  CBlockVMTC& img = *p.getLayerData(0)->imageTC;
  EXPECT_EQ(img.getColor(199, 5), 0xFF10E020u);
  EXPECT_EQ(img.getColor(0, 0), 0xFF10E020u);
  EXPECT_NE(img.getColor(80, 60), 0xFF10E020u);  // inside the white box, another colour
}

namespace {

std::vector<uint8_t> recordingOf(TPaper& a) {
  CEventRecorder* rec = a.getEventRecorder();
  std::vector<uint8_t> b(size_t(rec->CurLength()));
  EXPECT_EQ(rec->readData(0, b.data(), rec->CurLength()), rec->CurLength());
  b.push_back(2);  // the end of the recording
  b.push_back(255);
  return b;
}

}  // namespace

// Every tool of the canvas, used through the window, recorded and played back into a
// new paper, gives the same document; undoing it all gives the empty paper back.
TEST(CanvasTools, ARecordedSequenceOfEveryToolReplaysToTheSameDocument) {
  zvtest::app();
  TStroke pen;
  pen.SetDrawColor(0xFF2050C0u);
  std::unique_ptr<TDrawWindow> w = zvtest::openWindow(pen, 320, 240);
  w->ChangeZoom(36000, false);
  w->brushGhost = false;
  // A fresh paper whose every change is recorded; the fixture lends its event helpers.
  zvtest::Win drv;
  drv.w.swap(w);
  w.reset();
  TPaper& p = drv.paper();
  const uint64_t empty = zvtest::hashDoc(p);
  const auto tool = [&](TToolSubKind k, std::vector<TPointF> pts, Qt::KeyboardModifiers m = Qt::NoModifier) {
    drv.w->SetFixToolSubMode(k, true);
    std::vector<QPoint> v;
    for (const TPointF& q : pts) v.push_back(viewOf(drv, q.x, q.y));
    if (v.size() == 1)
      drv.click(v[0], false, Qt::LeftButton, m);
    else
      drv.drag(v, m);
  };
  tool(tskFillRectangle, {{10.4f, 10.4f}, {40, 30}, {60.6f, 50.6f}});
  // The figures paint through the stroke.
  drv.w->SetBrushParam(zvtest::pencil());
  tool(tskDrawLine, {{150, 10}, {170, 30}, {190, 60}}, Qt::ShiftModifier);
  tool(tskDrawRectangle, {{140, 70}, {150, 80}, {185, 100}});
  tool(tskDrawEllipse, {{10, 100}, {30, 120}, {60, 140}}, Qt::ControlModifier);
  drv.w->SetFixToolSubMode(tskDrawPolygon, true);
  for (const TPointF q : std::vector<TPointF>{{100, 10}, {130, 20}, {120, 50}}) drv.click(viewOf(drv, q.x, q.y));
  drv.click(viewOf(drv, 95, 45), true);
  drv.w->SetFixToolSubMode(tskDrawMultiLine, true);
  for (const TPointF q : std::vector<TPointF>{{5, 60}, {40, 70}}) drv.click(viewOf(drv, q.x, q.y));
  drv.click(viewOf(drv, 20, 95), true);
  tool(tskDrawCurve, {{70, 130}, {100, 130}, {150, 135}});
  drv.click(viewOf(drv, 110, 90));
  ASSERT_FALSE(drv.w->inMultiSelect());
  pen.SetDrawColor(0xFFE0A020u);
  tool(tskFillEllipse, {{70, 20}, {100, 40}, {130, 70}}, Qt::ShiftModifier);
  tool(tskFillLasso, {{20, 80}, {60, 85}, {50, 130}, {15, 120}});
  tool(tskSeedFill, {{190, 140}});
  tool(tskGradient, {{100, 100}, {150, 120}, {190, 140}});
  tool(tskSelectRectangle, {{30, 30}, {80, 70}, {120, 110}});
  tool(tskSelectEllipse, {{100, 20}, {150, 50}, {180, 90}}, Qt::ShiftModifier);
  tool(tskMagicWand, {{50, 40}}, Qt::AltModifier);
  tool(tskSelectLasso, {{5, 5}, {60, 8}, {30, 60}}, Qt::ShiftModifier);
  tool(tskLayerDragMove, {{100, 100}, {110, 104}});  // inside the selection: the pixels move
  drv.key(Qt::Key_Return);
  ASSERT_TRUE(drv.w->doSelectExpand([](int32_t& n) {
    n = 3;
    return true;
  }));
  ASSERT_TRUE(drv.w->doSelectInvert());
  ASSERT_TRUE(drv.w->doSelectFill(0, 0xFF00A0A0u, true, true));
  ASSERT_TRUE(drv.w->doDeselectAll());
  tool(tskLayerDragMove, {{100, 100}, {95, 103}});  // no selection: the layers move
  drv.key(Qt::Key_Right);
  drv.key(Qt::Key_Return);
  ASSERT_TRUE(selectColorRange(*drv.w, 0, [](const TMTC&, const TMTC&, uint32_t, SColorMask& prm,
                                               std::vector<SPicCol>& cols) {
    cols = {SPicCol{0xFF00A0A0u, 1, 40, 0}};
    prm.cnt = 1;
    return true;
  }));
  ASSERT_TRUE(p.hasActiveMaskImage());
  ASSERT_TRUE(drv.w->doLayerSplit(true));
  ASSERT_TRUE(drv.w->doSelectLayerOpacity(false));
  ASSERT_TRUE(p.eventSelectInflate2(p.FlowImage(), p.ActiveLayer(), -1, true, true));
  drv.w->SetFixToolSubMode(tskSelectRectangle, true);
  drv.key(Qt::Key_Left);
  drv.key(Qt::Key_Down, Qt::ShiftModifier);
  drv.w->dragMoveObjectExecute();  // the arrows' pending outline move is recorded first, as a command does
  ASSERT_TRUE(p.EventLayerMaskCreateFromSelection(p.ActiveLayer(), p.getActiveMaskIndex(), lmReveal, true));
  p.selectLayers(0, p.ActiveLayer());
  ASSERT_TRUE(p.DuplicateLayers());
  ASSERT_TRUE(drv.w->doPaperCmd(TDrawWindow::cmdFlipTB));
  ASSERT_TRUE(drv.w->createLayer(LM_STD));
  const uint64_t live = zvtest::hashDoc(p);

  const std::vector<uint8_t> rec = recordingOf(p);
  TPaper q(&headlessPaperHost(), 64, 64);
  ASSERT_TRUE(CreateEventPlayer(q));
  CEventPlayer* pl = paperEventPlayer(q);
  pl->restart();
  pl->writeDataEx(rec.data(), int64_t(rec.size()));
  pl->setupPlayPos(uint32_t(rec.size()), p.getEventRecorder()->EventCount() + 1);
  ASSERT_EQ(+pl->startPlaying(), +ersOK);
  uint8_t s = epsContinue;
  for (int n = 0; s == epsContinue && n < 10000; ++n) s = pl->playEventSingle();
  ASSERT_EQ(+s, +epsEnd) << pl->faultText();
  EXPECT_EQ(zvtest::hashDoc(q), live);

  udUpdateType ut = 0;
  while (drv.w->canUndo() && drv.w->Undo(ut)) {
  }
  EXPECT_EQ(zvtest::hashDoc(p), empty);
  while (drv.w->canRedo() && drv.w->Redo(ut)) {
  }
  EXPECT_EQ(zvtest::hashDoc(p), live);
}

namespace {

struct PenSizeTools : IToolWindow {
  float radius = 10, shown = -1;
  int stored = 0;
  float SelectNibRadius() const override { return radius; }
  void SetPenRadius(float r) override { shown = r; }
  void storePenRadius() override {
    ++stored;
    radius = shown;
  }
};

}  // namespace

TEST(CanvasTools, TheGrabberDragsThePenSizeAndItsDoubleClickSetsTheViewUpright) {
  Win t;
  PenSizeTools tw;
  t.w->setToolWindow(&tw);
  t.w->SetFixToolSubMode(tskChangePenSize, true);
  const QPoint a(100, 100);
  t.mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  t.mouse(QEvent::MouseMove, a + QPoint(100, 40), Qt::NoButton, Qt::LeftButton);
  EXPECT_NEAR(tw.shown, 10 + 10000 / 499.9, 1e-3);  // only the horizontal way counts
  t.mouse(QEvent::MouseMove, a + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
  EXPECT_FLOAT_EQ(tw.shown, 10);  // back at the press: the start radius
  t.mouse(QEvent::MouseMove, a + QPoint(-50, 0), Qt::NoButton, Qt::LeftButton);
  t.mouse(QEvent::MouseButtonRelease, a + QPoint(-50, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(tw.stored, 1);
  EXPECT_NEAR(tw.radius, 10 - 5000 / 499.9, 1e-3);
  // The rotation grabber: a turned view stands upright again on a double click.
  t.w->dispatchRotate(30, true);
  ASSERT_NE(t.w->View().FViewDegree, 0);
  t.w->SetFixToolSubMode(tskGrabberRotation, true);
  t.click(a, true);
  EXPECT_EQ(t.w->View().FViewDegree, 0);
  EXPECT_FALSE(t.w->hasState(stRotate));
  t.w->setToolWindow(nullptr);
}

}  // namespace zvt_docwindow_CanvasTools_test
