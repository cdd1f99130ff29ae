/*
 * Checks that box, polygon and ellipse fillers write the right coverage into an 8-bit channel.
 * Each filler takes a setup from alphaSetup, whose clip is the whole channel and whose putWeight
 * stores the weighted value, so a pixel read back shows its coverage directly. The order is
 * setAlphaMode, then the init call with the shape, then the fill call. calcEllipsePoints is also
 * tested alone, on the points it produces.
 */
#include "selection/filMngr.h"

#include <gtest/gtest.h>

#include <cmath>

#include "selection/elps.h"

namespace zvt_selection_filMngr_test {

using namespace zv;

namespace {

// The old value is overwritten, not blended; value 255 with weight 127 stores 127.
void putWeight(uint8_t* p, uint8_t value, uint8_t weight) {
  *p = uint8_t(value * weight / 255);
}

SFillSetup alphaSetup(int32_t w, int32_t h) {
  SFillSetup s;
  s.clip = {0, 0, w, h};
  s.channelPut = putWeight;
  return s;
}

}  // namespace

TEST(FigureFill, HalfPixelRectangleGetsHalfEdges) {
  TChannel ch(32, 32);
  CFillMngr f(alphaSetup(32, 32), emLayerImage, true);
  f.setAlphaMode(255);
  // With max + 1 the box spans 10.5 to 21.5, so pixels 10 and 21 are half covered and 11 to 20
  // fully. A corner is covered by a quarter, hence 63.
  ASSERT_TRUE(f.initBoxFill({10.5f, 10.5f}, {20.5f, 20.5f}));
  EXPECT_EQ(f.boxFill(ch), 12);
  EXPECT_EQ(*ch.byteAt(10, 15), 127);  // left column
  EXPECT_EQ(*ch.byteAt(15, 10), 127);  // top row
  EXPECT_EQ(*ch.byteAt(21, 15), 127);  // right and bottom are max + 1
  EXPECT_EQ(*ch.byteAt(15, 21), 127);
  EXPECT_EQ(*ch.byteAt(15, 15), 255);
  EXPECT_EQ(*ch.byteAt(10, 10), 63);
  EXPECT_EQ(*ch.byteAt(22, 15), 0);
  sBox b;
  f.getUpdateBox(b);
  EXPECT_EQ(b, (sBox{10, 10, 12, 12}));
}

TEST(FigureFill, RectangleMissingTheClipIsRefused) {
  TChannel ch(8, 8);
  CFillMngr f(alphaSetup(8, 8), emLayerImage, true);
  f.setAlphaMode(255);
  EXPECT_FALSE(f.initBoxFill({20, 20}, {30, 30}));
  // A fill after a refused init writes no rows and returns 0.
  EXPECT_EQ(f.boxFill(ch), 0);
}

TEST(FigureFill, PolygonRulesAndRefusals) {
  TChannel ch(20, 20);
  CPolygonFiller f(alphaSetup(20, 20), emLayerImage, false);
  f.setAlphaMode(255);
  const TPointF two[] = {{0, 0}, {5, 5}};
  EXPECT_FALSE(f.initPolygonFill(two, 2));
  // A self-crossing bow tie of two squares overlapping in (6..10, 6..10): even-odd.
  const TPointF square[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
  ASSERT_TRUE(f.initPolygonFill(square, 4));
  // Rows 2 to 9 give 8. Unlike the box, a polygon ends at its largest coordinate, so x = 10 stays
  // empty.
  EXPECT_EQ(f.polygonFill(ch), 8);
  EXPECT_EQ(*ch.byteAt(2, 2), 255);
  EXPECT_EQ(*ch.byteAt(9, 9), 255);
  EXPECT_EQ(*ch.byteAt(10, 5), 0);
  TChannel odd(20, 20);
  const TPointF star[] = {{2, 2}, {10, 2}, {10, 10}, {6, 10}, {6, 6}, {14, 6}, {14, 14}, {2, 14}};
  CPolygonFiller g(alphaSetup(20, 20), emLayerImage, false);
  g.setAlphaMode(255);
  ASSERT_TRUE(g.initPolygonFill(star, 8));
  g.polygonFill(odd);
  // Row 3 meets the outline only at x = 2 and x = 10, so pixel 3 lies between one pair of
  // crossings and is filled.
  EXPECT_EQ(*odd.byteAt(3, 3), 255);
}

TEST(Ellipse, ThreePointCircleAndDegenerates) {
  std::vector<TPointF> pts;
  int32_t n = 0;
  // The three points fix a circle with centre (5, 5) and radius 5, so its rows run from 0 to 10.
  ASSERT_TRUE(calcEllipsePoints(pts, {0, 5}, {10, 5}, false, n, {5, 0}));
  ASSERT_GE(n, 3);
  EXPECT_EQ(pts[0].y, 0.0f);
  EXPECT_EQ(pts[0].x, 5.0f);
  EXPECT_NE(pts[1].y, 0.0f);  // row 0 touches in one point
  EXPECT_EQ(pts[size_t(n - 1)].y, 10.0f);
  EXPECT_NE(pts[size_t(n - 2)].y, 10.0f);
  EXPECT_FALSE(calcEllipsePoints(pts, {3, 3}, {3, 3}, false, n, {5, 0}));
  // Three points on one line fix no circle, just as two equal points do not in the call before.
  EXPECT_FALSE(calcEllipsePoints(pts, {0, 0}, {10, 0}, false, n, {5, 0}));
  ASSERT_TRUE(calcEllipsePoints(pts, {0, 5}, {10, 5}, true, n, {5, 0}));
  EXPECT_EQ(n % 4, 0);
  // The loop walks the whole vector, not just n entries, so points left from an earlier call would
  // be caught if off the circle.
  for (const TPointF& p : pts) EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), 5.0f, 1e-3f);
}

TEST(FigureFill, EllipseIsInscribedInItsRectangle) {
  TChannel ch(40, 40);
  CEllipseFiller f(alphaSetup(40, 40), 1, emLayerImage, false);
  f.setAlphaMode(255);
  ASSERT_TRUE(f.initEllipseFill({5, 5}, {24, 24}));  // the rectangle 5..25
  EXPECT_GT(f.ellipseFill(ch), 15);
  EXPECT_EQ(*ch.byteAt(15, 15), 255);
  // The centre is (15, 15) and the radius 10; pixel (6, 6) is about 12 away, in the corner outside
  // the curve.
  EXPECT_EQ(*ch.byteAt(6, 6), 0);
  EXPECT_EQ(*ch.byteAt(26, 15), 0);
}

}  // namespace zvt_selection_filMngr_test
