// The tip, fall-off and nib-icon previews against values worked out by hand from the
// curves and the geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "brush/penObjects.h"
#include "brush/ui/ShapePreview.h"
#include "pixels/channel.h"

using namespace zv;
using namespace zv::brushui;

namespace {

constexpr TColor32 kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

uint8_t green(const TMemoryGraphic& g, int x, int y) {
  return uint8_t(g.Bits()[x + y * g.Width()] >> 8);
}

}  // namespace

TEST(AirMapCurve, CurvesByHand) {
  struct Case {
    TPaintAirMap map;
    float x, want;
  } cases[] = {
      {pamLinear, 0.25f, 0.75f}, {pamGamma, 0.5f, 0.3f},      {pamCircle, 0.6f, 0.8f},
      {pamSquare, 0.5f, 0.75f},  {pamRoundTop, 0.5f, 0.5f},   {pamPinTop, 0.0f, 1.0f},
      {pamPinTop, 0.5f, 0.1339746f},   {pamFlat, 0.7f, 1.0f},       {TPaintAirMap(128 + pamSquare), 0.5f, 0.75f},
  };
  for (const Case& c : cases) EXPECT_NEAR(GetAirMapCurve(c.map)(c.x), c.want, 1e-5f) << int(c.map) << " " << c.x;
}

TEST(AirMapCurve, ProfileDrawing) {
  TMemoryGraphic g(40, 20, kWhite);
  g.Clear();
  // a rectangle one pixel past the right edge draws nothing
  EXPECT_FALSE(DrawAirMapCurve(g, TRect{0, 0, 41, 20}, pamLinear, 0, 0, kBlack));
  EXPECT_FALSE(DrawAirMapCurve(g, TRect{5, 5, 5, 10}, pamLinear, 0, 0, kBlack));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(g.Bits()[x + y * 40], kWhite);
  // flat fills the rectangle
  ASSERT_TRUE(DrawAirMapCurve(g, TRect{0, 0, 20, 20}, pamFlat, 0, 0, kBlack));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(green(g, x, y), 0) << x << "," << y;
  // linear: a triangle with its apex in the middle at the top, empty corners. Counted by
  // hand over the 80 sample columns of 80 samples: the apex pixel holds 4 of its 16
  // samples, its left neighbour 2, the bottom-left pixel 0 + 2 + 4 + 4.
  ASSERT_TRUE(DrawAirMapCurve(g, TRect{20, 0, 40, 20}, pamLinear, 0, 0, kBlack));
  EXPECT_NEAR(green(g, 30, 0), 255 * 12 / 16.0, 1);
  EXPECT_NEAR(green(g, 29, 0), 255 * 14 / 16.0, 1);
  EXPECT_EQ(green(g, 20, 0), 255);
  EXPECT_EQ(green(g, 39, 0), 255);
  EXPECT_NEAR(green(g, 20, 19), 255 * 6 / 16.0, 1);
  EXPECT_EQ(green(g, 29, 19), 0);
}

TEST(ShapeImage, RoundTipAndHardImageTip) {
  TMemoryGraphic g(21, 21, kWhite);
  TPaintParam p(pmPencil6);
  p.FDiameter = 10;
  p.FAspect = 1;
  p.FMinRadius = 1;
  ASSERT_TRUE(DrawShape(p, g, kBlack, kBlack, false, 1));
  // radius 5 around (10, 10): the centre row spans 5..15, nothing beyond
  EXPECT_EQ(green(g, 10, 10), 0);
  EXPECT_EQ(green(g, 6, 10), 0);
  EXPECT_EQ(green(g, 3, 10), 255);
  EXPECT_EQ(green(g, 10, 17), 255);

  // a hard image tip: every pixel is either the tip colour or the background
  TShapeImageParam s;
  std::vector<uint8_t> img(9 * 7);
  for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t((i * 37) % 256);
  s.UseShapeImage = true;
  s.ShapeImage = img.data();
  s.ShapeImageW = 9;
  s.ShapeImageH = 7;
  s.ShapeImageScale = 1.7f;
  s.Rotation = 20;
  s.Digitize = true;
  ASSERT_TRUE(DrawShapeImage(g, s, kBlack, kBlack, true, 1));
  int solid = 0;
  for (int i = 0; i < 21 * 21; ++i) {
    ASSERT_TRUE(g.Bits()[i] == kBlack || g.Bits()[i] == kWhite) << i;
    solid += g.Bits()[i] == kBlack;
  }
  EXPECT_GT(solid, 50);
}

TEST(NibIcons, FitAndFailure) {
  CPenShapeObj nib;
  SPenShapeData d = ClearedPenShapeData();
  d.param.radius = 3000;  // 30 pixels
  d.map = {GMAP_LINEAR, 1000, 0};  // flat: solid to the rim
  nib.setData(d);
  TMemoryGraphic n, s;
  const TNibIconColors col{0xFFC0C0C0u, kWhite, kBlack};
  EXPECT_FALSE(MakeNibIcons(nib, 3, 3, n, s, col));
  EXPECT_EQ(n.Bits()[4], 0xFFC0C0C0u);
  EXPECT_EQ(s.Bits()[4], kWhite);
  // shrunk by 10.5 / 30: a disc of radius 10.5 around (11.5, 11.5)
  ASSERT_TRUE(MakeNibIcons(nib, 24, 24, n, s, col));
  EXPECT_EQ(green(n, 11, 11), 0);
  EXPECT_EQ(green(n, 2, 11), 0);
  EXPECT_EQ(green(n, 0, 11), 0xC0);
  EXPECT_EQ(green(s, 0, 0), 255);
  EXPECT_EQ(green(s, 11, 21), 0);
}
