// The view numbers: level choice, the zoom table walk and its clamps, rotation
// wrapping, the margins of the box conversions, and zooming about a point that must
// stay under the pointer whatever the angle, mirror and viewport parity.
#include "docview/ViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zvt_docview_ViewGeometry_test {

using namespace zv;

namespace {
TViewGeometry makeView(sSize paper, sSize viewport) {
  TViewGeometry g;
  g.FPaperSize = paper;
  g.FViewportSize = viewport;
  g.updateShifts();
  g.MoveToCenter();
  return g;
}
}  // namespace

TEST(ViewGeometry, ImageLevelOfScale) {
  const struct {
    int32_t scale, level;
  } cases[] = {{18001, 0}, {18000, 1}, {9000, 2}, {4500, 3}, {2250, 4},
               {1125, 4},  {36000, 0}, {9001, 1}, {4501, 2}};
  for (const auto& c : cases) EXPECT_EQ(TViewGeometry::imageIndexOf(c.scale), c.level) << c.scale;
  TViewGeometry g;
  g.FViewScale = 18000;  // 50 %: level 1 drawn 1:1
  EXPECT_DOUBLE_EQ(g.GetZoomLevel(g.GetImageIndex()), 1.0);
  g.FViewScale = 24000;  // 66.7 %: level 0
  EXPECT_EQ(g.GetImageIndex(), 0);
}

TEST(ViewGeometry, ZoomWalksTheTableAndStops) {
  TViewGeometry g = makeView({400, 300}, {200, 150});
  g.ChangeZoom(1125);
  std::vector<int32_t> seen{g.FViewScale};
  while (g.ZoomIn(100, 75)) seen.push_back(g.FViewScale);
  ASSERT_EQ(seen.size(), size_t(TViewGeometry::kZoomSteps));
  for (int i = 0; i < TViewGeometry::kZoomSteps; ++i)
    EXPECT_EQ(seen[size_t(i)], TViewGeometry::kZoomTable[i]);
  EXPECT_FALSE(g.ZoomIn(100, 75));
  EXPECT_EQ(g.FViewScale, 1152000);
  int n = 0;
  while (g.ZoomOut(100, 75)) ++n;
  EXPECT_EQ(n, TViewGeometry::kZoomSteps - 1);
  EXPECT_EQ(g.FViewScale, 1125);
  g.ChangeZoom(10);
  EXPECT_EQ(g.FViewScale, 1125);
  g.ChangeZoom(5000000);
  EXPECT_EQ(g.FViewScale, 1152000);
  g.ChangeZoom(50000);  // any scale, not snapped to the table
  EXPECT_EQ(g.FViewScale, 50000);
}

TEST(ViewGeometry, KeyboardRotationWraps) {
  EXPECT_FLOAT_EQ(TViewGeometry::rotatedDegree(175, 10), -175);
  EXPECT_FLOAT_EQ(TViewGeometry::rotatedDegree(-175, -10), 175);
  EXPECT_FLOAT_EQ(TViewGeometry::rotatedDegree(10, 10), 20);
}

TEST(ViewGeometry, BoxConversionsKeepFivePixelMargins) {
  TViewGeometry g = makeView({400, 300}, {200, 150});
  const sBox p = g.ViewBox2PaperBox({10, 20, 1, 1}, 0);
  EXPECT_EQ(p.w, 11);
  EXPECT_EQ(p.h, 11);
  const TPoint top = g.ViewPos2PaperPosI({10, 20}, 0);
  EXPECT_EQ(p.x, top.x - 5);
  EXPECT_EQ(p.y, top.y - 5);
  const sBox v = g.PaperBox2ViewBox({100, 100, 10, 10}, 0);
  EXPECT_EQ(v.w, 20);
  EXPECT_EQ(v.h, 20);
}

TEST(ViewGeometry, ViewAndPaperPositionsRoundTrip) {
  for (float deg : {0.0f, 30.0f, -135.0f}) {
    for (bool flip : {false, true}) {
      TViewGeometry g = makeView({500, 400}, {301, 201});
      g.FViewFlipHorizontal = flip;
      g.SetViewDegree(deg);
      g.ChangeZoom(54000);
      const TPointF p = g.ViewPos2PaperPos(TPoint{40, 170}, 0);
      const TPointF v = g.PaperPos2ViewPos(p, 0);
      EXPECT_NEAR(v.x, 40, 0.01) << deg << flip;
      EXPECT_NEAR(v.y, 170, 0.01) << deg << flip;
    }
  }
}

// Zooming about a view point leaves the paper point under it in place, to within one
// pixel of the level drawn (the centre is aligned to whole pixels at exact scales).
TEST(ViewGeometry, ZoomAboutAPointKeepsThePaperPoint) {
  const struct {
    int32_t vw, vh;
    float deg;
    bool flip;
  } cases[] = {{301, 201, 0, false},    {300, 200, 0, true},  {301, 199, 33, true},
               {257, 300, -120, false}, {255, 255, 90, true}, {400, 301, 180, false}};
  for (const auto& c : cases) {
    TViewGeometry g = makeView({800, 600}, {c.vw, c.vh});
    g.FViewFlipHorizontal = c.flip;
    g.SetViewDegree(c.deg);
    g.ChangeZoom(2250);
    const TPoint at{c.vw / 2 - 9, c.vh / 2 + 7};  // on the paper at every step
    for (int step = 0; step < 22; ++step) {
      const TPointF before = g.ViewPos2PaperPos(at, 0);
      const bool in = step < 11;
      ASSERT_TRUE(in ? g.ZoomIn(at.x, at.y) : g.ZoomOut(at.x, at.y));
      const TPointF after = g.ViewPos2PaperPos(at, 0);
      const double tol = double(1 << std::max(g.GetImageIndex(), 0)) + 1e-3;
      EXPECT_NEAR(after.x, before.x, tol) << c.vw << " " << c.deg << " " << c.flip << " step " << step;
      EXPECT_NEAR(after.y, before.y, tol) << c.vw << " " << c.deg << " " << c.flip << " step " << step;
      if (step == 10) g.ChangeZoom(g.FViewScale);  // turn round at the finest step reached
    }
  }
}

TEST(ViewGeometry, ZoomResetKeepsTheDistanceBeyondThePaperEdge) {
  // From 50 %: the centre 100 view pixels (= 100 level-1 pixels) beyond the right edge.
  TViewGeometry g = makeView({400, 300}, {600, 400});
  g.ChangeZoom(18000);
  const sSize l1 = g.levelSize(1);
  g.FViewCenter.x = (l1.x + 100) * 32768;
  g.ZoomReset();
  EXPECT_EQ(g.FViewScale, 36000);
  EXPECT_EQ(g.FViewCenter.x, (400 + 100) * 32768);
  // From 200 %: 100 view pixels beyond are 50 paper pixels, 25 at 100 %... as the
  // distance in view pixels halves with the zoom.
  g.ChangeZoom(72000);
  g.FViewCenter.x = (400 + 50) * 32768;
  g.ZoomReset();
  EXPECT_EQ(g.FViewCenter.x, (400 + 25) * 32768);
}

TEST(ViewGeometry, AutoZoomFitsTheRotatedPaper) {
  TViewGeometry g = makeView({100, 50}, {824, 424});
  EXPECT_TRUE(g.ZoomAuto(false));
  EXPECT_EQ(g.FViewScale, 36000);  // never above 100 % without zin
  EXPECT_TRUE(g.ZoomAuto(true));
  EXPECT_EQ(g.FViewScale, 400 * 36000 / 50);  // the height decides: (424 - 24) / 50
  g.SetViewDegree(90);
  EXPECT_TRUE(g.ZoomAuto(true));
  EXPECT_EQ(g.FViewScale, 400 * 36000 / 100);  // the paper's width now runs down the view
  TViewGeometry empty = makeView({0, 0}, {100, 100});
  EXPECT_FALSE(empty.ZoomAuto(true));
}

TEST(ViewGeometry, ExactScalesAlignTheCentreToWholeLevelPixels) {
  TViewGeometry g = makeView({1001, 777}, {333, 222});
  g.FViewCenter = {123457, 98765};
  g.ChangeZoom(9000);  // 25 %
  const int32_t step = g.viewPixelStep();
  EXPECT_EQ(step, 32768);
  EXPECT_EQ(g.FViewCenter.x % step, 0);
  EXPECT_EQ(g.FViewCenter.y % step, 0);
}

TEST(ViewGeometry, CentreIsClampedSoThePaperEdgeReachesTheFarSide) {
  TViewGeometry g = makeView({200, 100}, {100, 100});
  g.FViewCenter = {1000 * 32768, -1000 * 32768};
  g.clampViewCenter();
  // Half the paper plus half the viewport beyond the paper centre at most.
  EXPECT_EQ(g.FViewCenter.x, (100 + 100 + 50) * 32768);
  EXPECT_EQ(g.FViewCenter.y, (50 - 50 - 50) * 32768);
}

TEST(ViewGeometry, MirrorNegatesTheHorizontalOffset) {
  TViewGeometry g = makeView({200, 200}, {100, 100});
  const TPoint a = g.ViewPos2PaperPosI({60, 50}, 0);
  g.FViewFlipHorizontal = true;
  const TPoint b = g.ViewPos2PaperPosI({60, 50}, 0);
  EXPECT_EQ(a.x - 100, 100 - b.x);
  EXPECT_EQ(a.y, b.y);
}

}  // namespace zvt_docview_ViewGeometry_test
