// The window's overlays without a window: the ants boundary of a selection, the grid's
// thinning and line placement, the segment tests, and the grid stroke snap, with the
// expected values worked out by hand from the view's zoom and rotation.
#include "docview/WindowOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zvt_docview_WindowOverlay_test {

using namespace zv;

namespace {

TViewGeometry view(int32_t pw, int32_t ph, int32_t vw, int32_t vh, int32_t scale = TViewGeometry::kScale100,
                   float deg = 0) {
  TViewGeometry v;
  v.FPaperSize = {pw, ph};
  v.FViewportSize = {vw, vh};
  v.ChangeZoom(scale);
  v.SetViewDegree(deg);
  v.updateShifts();
  v.MoveToCenter();
  v.settleCenter();
  return v;
}

// A paper-sized mask with a filled rectangle [x0, x1) x [y0, y1) of value `in`.
std::unique_ptr<TChannel> rectMask(int32_t w, int32_t h, sRect r, uint8_t in = 255) {
  auto p = std::make_unique<TChannel>(w, h);
  TChannel& c = *p;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      *c.byteAt(x, y) = (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) ? in : 0;
  return p;
}

}  // namespace

TEST(WindowOverlay, AntsTraceTheSelectionOnePixelWideAtAnyZoom) {
  for (int32_t scale :
       {TViewGeometry::kScale100, 2 * TViewGeometry::kScale100, TViewGeometry::kScale100 / 2}) {
    SCOPED_TRACE(scale);
    const TViewGeometry v = view(100, 80, 240, 200, scale);
    const auto m = rectMask(100, 80, {20, 10, 60, 50});
    TAntsMap ants;
    ants.UpdateAnts(v, m.get(), nullptr);
    // Walk a view row through the rectangle's middle: exactly two boundary pixels, the
    // first and last inside pixels.
    const TPoint mid = v.PaperPos2ViewPosI(TPointF{40.5f, 30.5f}, 0);
    int edges = 0, first = -1, last = -1, insideFirst = -1, insideLast = -1;
    for (int32_t x = 0; x < 240; ++x) {
      const TPointF p = v.ViewPos2PaperPos(TPoint{x, mid.y}, 0);
      const bool in = std::floor(p.x) >= 20 && std::floor(p.x) < 60;
      if (in && insideFirst < 0) insideFirst = x;
      if (in) insideLast = x;
      if (ants.at(x, mid.y)) {
        ++edges;
        if (first < 0) first = x;
        last = x;
      }
    }
    EXPECT_EQ(edges, 2);
    EXPECT_EQ(first, insideFirst);
    EXPECT_EQ(last, insideLast);
  }
}

TEST(WindowOverlay, AntsThresholdHiddenOutlineAndPhase) {
  const TViewGeometry v = view(40, 40, 60, 60);
  TAntsMap ants;
  const auto below = rectMask(40, 40, {10, 10, 30, 30}, 127);
  ants.UpdateAnts(v, below.get(), nullptr);
  EXPECT_TRUE(ants.empty());  // 127 is outside
  const auto at = rectMask(40, 40, {10, 10, 30, 30}, 128);
  ants.UpdateAnts(v, at.get(), nullptr);
  EXPECT_FALSE(ants.empty());
  ants.UpdateAnts(v, nullptr, nullptr);  // a hidden outline
  EXPECT_TRUE(ants.empty());

  // Stripes: white where (x + y + phase) & 4 is 0; a step moves them by one pixel and
  // eight steps bring the pattern back.
  ants.UpdateAnts(v, at.get(), nullptr);
  TMTC screen(60, 60);
  const auto draw = [&] {
    screen.fillAll(0xFF808080u);
    ants.DrawAnts(screen, {0, 0, 60, 60});
  };
  int32_t ex = -1, ey = -1;
  for (int32_t y = 0; y < 60 && ex < 0; ++y)
    for (int32_t x = 0; x < 60; ++x)
      if (ants.at(x, y)) {
        ex = x;
        ey = y;
        break;
      }
  ASSERT_GE(ex, 0);
  std::vector<uint32_t> seen;
  for (int step = 0; step < 9; ++step) {
    draw();
    const uint32_t c = screen.getColor(ex, ey) & 0xFFFFFF;
    EXPECT_EQ(c, ((ex + ey + step) & 4) == 0 ? 0xFFFFFFu : 0u) << step;
    EXPECT_EQ(screen.getColor(0, 0), 0xFF808080u);  // no boundary: untouched
    seen.push_back(c);
    ants.advance();
  }
  EXPECT_EQ(seen[0], seen[8]);
}

TEST(WindowOverlay, ScrolledAntsEqualAFreshTrace) {
  const auto m = rectMask(100, 80, {20, 10, 60, 50});
  for (TPoint d : {TPoint{7, 0}, TPoint{0, -5}, TPoint{-9, 4}, TPoint{3, 11}}) {
    SCOPED_TRACE(d.x * 100 + d.y);
    TViewGeometry v = view(100, 80, 90, 70);
    TAntsMap moved;
    moved.UpdateAnts(v, m.get(), nullptr);
    v.ShiftCenter(d.x, d.y);
    sBox s1, s2;
    moved.ShiftAnts(d.x, d.y, s1, s2);
    if (s1.w > 0 && s1.h > 0) moved.UpdateAnts(v, m.get(), &s1);
    if (s2.w > 0 && s2.h > 0) moved.UpdateAnts(v, m.get(), &s2);
    TAntsMap fresh;
    fresh.UpdateAnts(v, m.get(), nullptr);
    int differ = 0, edges = 0;
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 90; ++x) {
        differ += moved.at(x, y) != fresh.at(x, y);
        edges += fresh.at(x, y);
      }
    EXPECT_GT(edges, 50);
    EXPECT_EQ(differ, 0);
  }
}

TEST(WindowOverlay, GridThinsOutAndLandsOnPaperLines) {
  // n = ceiling(4 / (g * z) - 1), at least 0.
  struct Case {
    int32_t g;
    double z;
    int32_t n;
  } cases[] = {{10, 0.25, 1}, {10, 1.0, 0}, {10, 0.4, 0}, {2, 0.5, 3}, {32, 0.03125, 3}, {1, 0.03125, 127}};
  for (const Case& c : cases) EXPECT_EQ(gridSkipCount(c.g, c.z), c.n) << c.g << " " << c.z;

  // At 100 % unrotated every line of a 10-pixel grid is a column of the grid colour at
  // the view position of its paper x.
  const TViewGeometry v = view(100, 60, 140, 100);
  TMTC screen(140, 100);
  screen.fillAll(0xFFFFFFFFu);
  const SGridDrawn d = drawGrid(screen, v, {0, 0, 140, 100}, {10, 10}, 0xFF0000FFu);
  EXPECT_EQ(d.croppingX, 0);
  EXPECT_EQ(d.lines, 11 + 7);
  const TPoint p30 = v.PaperPos2ViewPosI(TPoint{30, 25}, 0);
  const TPoint p35 = v.PaperPos2ViewPosI(TPoint{35, 25}, 0);
  EXPECT_EQ(screen.getColor(p30.x, p30.y) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(screen.getColor(p35.x, p35.y) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(screen.getColor(p30.x, p30.y) >> 24, 0xFFu);  // alpha kept

  // At 25 % every second line, 5 view pixels apart.
  const TViewGeometry q = view(400, 400, 140, 140, TViewGeometry::kScale100 / 4);
  TMTC s2(140, 140);
  s2.fillAll(0xFFFFFFFFu);
  const SGridDrawn d2 = drawGrid(s2, q, {0, 0, 140, 140}, {10, 10}, 0xFF000000u);
  EXPECT_EQ(d2.croppingX, 1);
  const TPoint a = q.PaperPos2ViewPosI(TPoint{200, 100}, 0), b = q.PaperPos2ViewPosI(TPoint{220, 100}, 0);
  EXPECT_EQ(b.x - a.x, 5);
  EXPECT_EQ(s2.getColor(a.x, a.y + 1) & 0xFFFFFF, 0u);
  const TPoint skipped = q.PaperPos2ViewPosI(TPoint{210, 106}, 0);
  EXPECT_NE(s2.getColor(skipped.x, skipped.y) & 0xFFFFFF, 0u);
}

TEST(WindowOverlay, SegmentTestsCountTouchingAndCrossing) {
  EXPECT_TRUE(isCrossLineSegment({0, 0}, {10, 10}, {0, 10}, {10, 0}));  // crossing
  EXPECT_TRUE(isCrossLineSegment({0, 0}, {10, 0}, {10, 0}, {10, 10}));  // touching at an end
  EXPECT_TRUE(isCrossLineSegment({0, 0}, {10, 0}, {5, 0}, {20, 0}));    // collinear overlap
  EXPECT_FALSE(isCrossLineSegment({0, 0}, {10, 0}, {0, 1}, {10, 1}));   // parallel
  EXPECT_FALSE(isCrossLineSegment({0, 0}, {4, 4}, {5, 0}, {10, -5}));
  // Both ends outside, crossing the rectangle: drawable; passing beside it: not.
  const sRect r{10, 10, 50, 50};
  EXPECT_TRUE(isDrawableGridLine(r, {0, 30}, {60, 35}));
  EXPECT_FALSE(isDrawableGridLine(r, {0, 60}, {60, 70}));
}

TEST(WindowOverlay, GridStrokeSnapPicksOneLineAfterTheDeadZone) {
  const TViewGeometry v = view(200, 200, 300, 300);
  const auto paperOf = [&](TPoint p) { return v.ViewPos2PaperPos(p, 0); };
  const TPoint start = v.PaperPos2ViewPosI(TPoint{47, 50}, 0);
  {
    TGridStrokeSnap s;
    TPointF p = paperOf(start);
    EXPECT_FALSE(s.snap(p, start, false, v, {10, 10}, 0, 0));  // the press itself
    const TPoint near{start.x + 3, start.y + 3};               // 18 <= 24: dropped
    p = paperOf(near);
    EXPECT_FALSE(s.snap(p, near, false, v, {10, 10}, 0, 0));
    // 30 degrees below the x axis: a horizontal line, the nearest to the sample (y = 55) is 50.
    const TPoint far{start.x + 9, start.y + int32_t(std::lround(9 * std::tan(30 * M_PI / 180)))};
    p = paperOf(far);
    ASSERT_TRUE(s.snap(p, far, false, v, {10, 10}, 0, 0));
    EXPECT_FLOAT_EQ(p.y, 50.0f);
    const TPoint later{start.x + 40, start.y + 30};
    p = paperOf(later);
    ASSERT_TRUE(s.snap(p, later, true, v, {10, 10}, 0, 0));
    EXPECT_FLOAT_EQ(p.y, 50.0f);
    EXPECT_FLOAT_EQ(p.x, paperOf(later).x);
  }
  {
    // Exactly 45 degrees counts as vertical: the nearest vertical line to x = 47 is 50.
    TGridStrokeSnap s;
    TPointF p = paperOf(start);
    s.snap(p, start, false, v, {10, 10}, 0, 0);
    const TPoint diag{start.x + 6, start.y + 6};
    p = paperOf(diag);
    ASSERT_TRUE(s.snap(p, diag, false, v, {10, 10}, 0, 0));
    EXPECT_FLOAT_EQ(p.x, 50.0f);
  }
  {
    // Thinned to every second line the stroke goes to 40 (47 - 40 < 10).
    TGridStrokeSnap s;
    TPointF p = paperOf(start);
    s.snap(p, start, false, v, {10, 10}, 1, 1);
    const TPoint down{start.x, start.y + 10};
    p = paperOf(down);
    ASSERT_TRUE(s.snap(p, down, false, v, {10, 10}, 1, 1));
    EXPECT_FLOAT_EQ(p.x, 40.0f);
  }
  // With the view turned by 90 degrees a horizontal drag on screen is vertical on paper.
  const TViewGeometry r = view(200, 200, 300, 300, TViewGeometry::kScale100, 90);
  EXPECT_TRUE(TGridStrokeSnap::isHorizontalDrag({0, 0}, {10, 0}, v));
  EXPECT_FALSE(TGridStrokeSnap::isHorizontalDrag({0, 0}, {10, 0}, r));
}

}  // namespace zvt_docview_WindowOverlay_test
