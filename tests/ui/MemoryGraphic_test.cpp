// The off-screen surface and its anti-aliased shapes; expected coverages are worked
// out by hand from the shapes' formulas.
#include "ui/MemoryGraphic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zvt_ui_MemoryGraphic_test {

using namespace zv;

namespace {
uint8_t alphaAt(const TMemoryGraphic& g, int x, int y) {
  return uint8_t(g.GetPixel(x, y) >> 24);
}
uint8_t redAt(const TMemoryGraphic& g, int x, int y) {
  return uint8_t(g.GetPixel(x, y) >> 16);
}
// Paints coverage into alpha only, so alpha / 255 reads the shape's coverage.
constexpr TColor32 kOpaqueBlack = 0xFF000000u;
}  // namespace

TEST(MemoryGraphic, SizeClearAndPixelAccess) {
  TMemoryGraphic g;
  EXPECT_FALSE(g.Prepared());
  EXPECT_EQ(g.GetPixel(0, 0), 0u);
  EXPECT_FALSE(g.FillRectangle({0, 0, 4, 4}, kOpaqueBlack, BlendReplace, BlendReplace));
  ASSERT_TRUE(g.SetSize(0, 0));
  EXPECT_EQ(g.Width(), 1);
  EXPECT_EQ(g.Height(), 1);
  g.SetColor(0x11223344u);
  ASSERT_TRUE(g.SetSize(8, 4));
  EXPECT_EQ(g.GetPixel(3, 3), 0x11223344u);
  g.SetPixel(0, 3, 0xAABBCCDDu);
  g.SetPixel(-1, 3, 0xFFFFFFFFu);             // outside: nothing
  EXPECT_EQ(g.GetPixel(-5, 3), 0xAABBCCDDu);  // clamped to the edge
  EXPECT_TRUE(g.SetSize(8, 4));               // the same size keeps the pixels
  EXPECT_EQ(g.GetPixel(0, 3), 0xAABBCCDDu);
  EXPECT_TRUE(g.SetSize(9, 4));  // any other clears
  EXPECT_EQ(g.GetPixel(0, 3), 0x11223344u);
}

TEST(MemoryGraphic, ClippingOfRectanglesAndRamps) {
  TMemoryGraphic g(10, 10, 0);
  EXPECT_FALSE(g.FillRectangle({20, 20, 30, 30}, kOpaqueBlack, BlendReplace, BlendReplace));
  EXPECT_FALSE(g.FillRectangle({-5, 0, 0, 5}, kOpaqueBlack, BlendReplace, BlendReplace));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(g.GetPixel(x, y), 0u);
  // A ramp partly outside is laid over its visible part: 6 columns, first 0, last 255.
  ASSERT_TRUE(
      g.FillRectangle({4, 0, 14, 1}, 0xFF000000u, 0xFFFF0000u, adLeftRight, BlendReplace, BlendReplace));
  EXPECT_EQ(redAt(g, 4, 0), 0);
  EXPECT_EQ(redAt(g, 9, 0), 255);
  EXPECT_EQ(redAt(g, 6, 0), 102);  // 255 * 2/5
  EXPECT_EQ(g.GetPixel(3, 0), 0u);
  ASSERT_TRUE(g.FillCheckBoard({0, 2, 4, 4}, {1, 1}, 0xFF0000FFu, 0xFF00FF00u, BlendReplace, BlendReplace));
  EXPECT_EQ(g.GetPixel(0, 2), 0xFF0000FFu);
  EXPECT_EQ(g.GetPixel(1, 2), 0xFF00FF00u);
  EXPECT_EQ(g.GetPixel(1, 3), 0xFF0000FFu);
}

TEST(MemoryGraphic, FrameOfHalfAlphaTouchesEachBorderPixelOnce) {
  TMemoryGraphic g(8, 6, 0xFF000000u);
  ASSERT_TRUE(g.DrawRectangle({0, 0, 8, 6}, 1, 0x80FFFFFFu, BlendLinear, BlendKeep));
  // Once: 0 + trunc(255 * 128/255) = 128; twice would give 191.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool border = x == 0 || y == 0 || x == 7 || y == 5;
      EXPECT_EQ(redAt(g, x, y), border ? 128 : 0) << x << "," << y;
    }
  EXPECT_FALSE(
      g.DrawRectangle({0, 0, 3, 3}, 2, 0xFF000000u, 0xFFFFFFFFu, BlendLinear, BlendKeep));  // < 2 * edge
}

TEST(MemoryGraphic, HorizontalLineEndsAtAQuarter) {
  TMemoryGraphic g(16, 6, 0);
  ASSERT_TRUE(g.DrawLine({2, 2}, {10, 2}, kOpaqueBlack, BlendKeep, BlendLinear));
  for (int x = 0; x < 16; ++x) {
    const int expect = x >= 2 && x <= 9 ? 255 : (x == 10 ? 63 : 0);
    EXPECT_NEAR(alphaAt(g, x, 2), expect, 1) << x;
    EXPECT_EQ(alphaAt(g, x, 3), 0) << x;  // the neighbour row has weight 0
    EXPECT_EQ(alphaAt(g, x, 1), 0) << x;
  }
  EXPECT_FALSE(g.DrawLine({30, 30}, {40, 30}, kOpaqueBlack, BlendKeep, BlendLinear));
  TPointSingle pts[3] = {{1, 1}, {1, 5}, {5, 5}};
  EXPECT_TRUE(g.DrawPolyLine(pts, 3, kOpaqueBlack, BlendKeep, BlendLinear));
  EXPECT_FALSE(g.DrawPolyLine(pts, 1, kOpaqueBlack, BlendKeep, BlendLinear));
}

TEST(MemoryGraphic, DiscsAndRings) {
  TMemoryGraphic g(11, 11, 0);
  ASSERT_TRUE(g.FillCircle(TPoint{0, 0}, 11, kOpaqueBlack, BlendKeep, BlendLinear));
  EXPECT_EQ(alphaAt(g, 5, 5), 255);
  for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {0, 10}, {10, 10}}) EXPECT_EQ(g.GetPixel(x, y), 0u);
  // An edge pixel: (0, 5) lies at distance 5 from the centre, coverage 5 - 5 + 1 = 1.
  EXPECT_EQ(alphaAt(g, 0, 5), 255);
  // (1, 1): distance 5.657, coverage 0.343.
  EXPECT_NEAR(alphaAt(g, 1, 1), 0.343 * 255, 1.5);

  // A ring thicker than the radius is the disc.
  TMemoryGraphic disc(11, 11, 0), ring(11, 11, 0);
  disc.FillCircle(TPoint{0, 0}, 11, kOpaqueBlack, BlendKeep, BlendLinear);
  ring.DrawCircle(TPoint{0, 0}, 11, 6, kOpaqueBlack, BlendKeep, BlendLinear);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) ASSERT_EQ(ring.GetPixel(x, y), disc.GetPixel(x, y));
  // A thin ring leaves its centre alone.
  TMemoryGraphic thin(11, 11, 0);
  thin.DrawCircle(TPoint{0, 0}, 11, 2, kOpaqueBlack, BlendKeep, BlendLinear);
  EXPECT_EQ(alphaAt(thin, 5, 5), 0);
  EXPECT_EQ(alphaAt(thin, 0, 5), 255);
}

TEST(MemoryGraphic, EllipseRadiiBelowOneDrawAsOne) {
  TMemoryGraphic a(8, 8, 0), b(8, 8, 0);
  a.FillEllipse({4, 4}, {0.2f, 0.5f}, 0, kOpaqueBlack, BlendKeep, BlendLinear);
  b.FillEllipse({4, 4}, {1, 1}, 0, kOpaqueBlack, BlendKeep, BlendLinear);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y));
  // Two colours: MinRad 1 paints only the inner colour, MinRad 0 only the outer.
  TMemoryGraphic one(12, 12, 0), zero(12, 12, 0);
  one.FillEllipse({6, 6}, {4, 3}, 1, 0.3f, 0xFFFF0000u, 0xFF0000FFu, BlendReplace, BlendReplace);
  zero.FillEllipse({6, 6}, {4, 3}, 0, 0.3f, 0xFFFF0000u, 0xFF0000FFu, BlendReplace, BlendReplace);
  EXPECT_EQ(one.GetPixel(6, 6), 0xFFFF0000u);
  EXPECT_EQ(zero.GetPixel(6, 6), 0xFF0000FFu);
}

TEST(MemoryGraphic, IsoscelesTriangleEdgeCoverage) {
  TMemoryGraphic g(10, 10, 0);
  ASSERT_TRUE(g.FillIsoscelesTriangle({0, 0, 10, 10}, kOpaqueBlack, adLeftRight, BlendKeep, BlendLinear));
  for (int row : {0, 9}) {
    EXPECT_NEAR(alphaAt(g, 0, row), 0.625 * 255, 1) << row;
    EXPECT_NEAR(alphaAt(g, 1, row), 0.375 * 255, 1) << row;
    EXPECT_NEAR(alphaAt(g, 2, row), 0.125 * 255, 1) << row;
    for (int x = 3; x < 10; ++x) EXPECT_EQ(alphaAt(g, x, row), 0) << x;
  }
  EXPECT_EQ(alphaAt(g, 0, 5), 255);               // the base is solid
  EXPECT_NEAR(alphaAt(g, 9, 4), 0.375 * 255, 1);  // the apex tip: (0.5 + 9 + 2 - 10) / 4
  // Turned the other way the picture mirrors.
  TMemoryGraphic m(10, 10, 0);
  m.FillIsoscelesTriangle({0, 0, 10, 10}, kOpaqueBlack, adRightLeft, BlendKeep, BlendLinear);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(m.GetPixel(9 - x, y), g.GetPixel(x, y));
}

TEST(MemoryGraphic, ShadedTriangleTakesItsCornerColours) {
  // Same coverage as the one-colour form; the base corners and the apex carry C0, C2, C1.
  TMemoryGraphic g(10, 11, 0), plain(10, 11, 0);
  const TColor32 red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
  ASSERT_TRUE(
      g.FillIsoscelesTriangle({0, 0, 10, 11}, red, green, blue, adLeftRight, BlendReplace, BlendLinear));
  plain.FillIsoscelesTriangle({0, 0, 10, 11}, kOpaqueBlack, adLeftRight, BlendKeep, BlendLinear);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(alphaAt(g, x, y), alphaAt(plain, x, y)) << x << "," << y;
  EXPECT_EQ(g.GetPixel(0, 0) & 0xFFFFFF, red & 0xFFFFFF);    // top base corner
  EXPECT_EQ(g.GetPixel(0, 10) & 0xFFFFFF, blue & 0xFFFFFF);  // bottom base corner
  EXPECT_EQ(g.GetPixel(9, 5) & 0xFFFFFF, green & 0xFFFFFF);  // the apex, end of the middle row
  EXPECT_FALSE(
      g.FillIsoscelesTriangle({0, 0, 1, 5}, red, green, blue, adLeftRight, BlendReplace, BlendLinear));
}

TEST(MemoryGraphic, HueRampRunsOnceAroundTheCircle) {
  TMemoryGraphic g(256, 1, 0), r(256, 1, 0);
  ASSERT_TRUE(g.FillHueRectangle({0, 0, 256, 1}, 0, 1, 1, 1, adLeftRight, BlendReplace, BlendReplace, true));
  ASSERT_TRUE(r.FillHueRectangle({0, 0, 256, 1}, 0, 1, 1, 1, adRightLeft, BlendReplace, BlendReplace, true));
  EXPECT_EQ(g.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(g.GetPixel(128, 0), 0xFF00FFFFu);  // half a turn: cyan
  // Left to right the hue rises: a sixth of a turn later comes yellow; the other way magenta.
  const TColor32 y = g.GetPixel(43, 0), m = r.GetPixel(43, 0);
  EXPECT_GT(y >> 16 & 255, 240u);
  EXPECT_GT(y >> 8 & 255, 240u);
  EXPECT_EQ(y & 255, 0u);
  EXPECT_GT(m >> 16 & 255, 240u);
  EXPECT_EQ(m >> 8 & 255, 0u);
  EXPECT_GT(m & 255, 240u);
  // A one-pixel saturation ramp paints its start value (grey for S = 0).
  TMemoryGraphic s(1, 4, 0);
  ASSERT_TRUE(
      s.FillSaturationRectangle({0, 0, 1, 4}, 0, 1, 1, adLeftRight, BlendReplace, BlendReplace, true));
  EXPECT_EQ(s.GetPixel(0, 2), 0xFFFFFFFFu);
}

}  // namespace zvt_ui_MemoryGraphic_test
