/*
 * Tests the fifth-generation pen from its parts up to a whole stroke: the fall-off table, the tip
 * geometry, the rasterisers, the mixing into a channel, smoothing and spline, and the spacing of
 * dabs. The rasterisers hand over pixels through a callback, so SPainted can collect them in a map
 * without a channel. The mixing and walking tests go through the renderer and a real TChannel
 * instead. The last test builds a tip from a small picture and compares its samples with values
 * worked by hand.
 */
#include "brush/legacy/Stroke5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "brush/legacy/PenRender5.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"

namespace zv {
namespace zvt_brush_legacy_Stroke5_test {
namespace {

TEST(GradeMap5Test, TableEntries) {
  struct Case {
    SGradeMapParam p;
    std::map<int32_t, int32_t> want;
  };
  // The middle number is the flat share in thousandths: 500 keeps the first half of the 1024
  // entries at full level, so 510 still reads 255 and the fall begins at 511. With the last number
  // at 1000 the linear table reads 254 at its start, middle and end.
  const Case cases[] = {
      {{GMAP_LINEAR, 0, 0}, {{0, 254}, {3, 254}, {4, 253}, {511, 128}, {1023, 2}}},
      {{GMAP_SQUARE, 0, 0}, {{0, 255}}},
      {{GMAP_LINEAR, 500, 0}, {{0, 255}, {510, 255}, {511, 254}}},
      {{GMAP_LINEAR, 0, 1000}, {{0, 254}, {511, 254}, {1023, 254}}},
  };
  for (const Case& c : cases) {
    CGradeMapObj5 g(1024);
    g.setParam(c.p);
    for (const auto& [i, v] : c.want) EXPECT_EQ(g.MapTable()[size_t(i)], v) << int(c.p.mapType) << " @" << i;
  }
}

TEST(Raster5Test, TipGeometry) {
  struct Case {
    int32_t flat, degree;  // 1/1000 and 1/10 degree
    float X, Y, s;
    bool columns;
  };
  // Worked for radius 1 and flatness 0.5 at 30 degrees: X is sqrt(0.75 + 0.25 * 0.25) =
  // sqrt(0.8125) = 0.9014, Y is 0.5 / 0.9014 = 0.5547, and the slant s is 0.433 * 0.75 / 0.8125 =
  // 0.3997. At 60 degrees X and Y change places and columns becomes false.
  const Case cases[] = {
      {1000, 0, 5.0f, 5.0f, 0.0f, false},
      {500, 300, 0.9014f, 0.5547f, 0.3997f, true},
      {500, 600, 0.5547f, 0.9014f, 0.3997f, false},
      {500, 3000, 0.5547f, 0.9014f, -0.3997f, false},  // 300 degrees is -60
      {500, 2700, 0.5f, 1.0f, 0.0f, false},            // 270 degrees is -90: axis-aligned
  };
  for (const Case& c : cases) {
    SPenParam p{500, c.flat, c.degree, 1000};
    // The radius passed here decides the size, not the 500 in the pen parameters. With radius 1
    // the expected numbers of the flattened tips are plain ratios.
    const float r = c.flat == 1000 ? 5.0f : 1.0f;
    const STipGeometry5 g = tipGeometry5(p, r);
    EXPECT_NEAR(g.X, c.X, 1e-4) << c.degree;
    EXPECT_NEAR(g.Y, c.Y, 1e-4) << c.degree;
    EXPECT_NEAR(g.s, c.s, 1e-4) << c.degree;
    EXPECT_EQ(g.columns, c.columns) << c.degree;
  }
}

struct SPainted {
  std::map<std::pair<int32_t, int32_t>, int32_t> px;
  // The rasteriser passes ctx through untouched, so it must point to an SPainted. A pixel reported
  // twice fails at once, because a blending put would apply it twice.
  static void put(void* ctx, int32_t x, int32_t y, uint8_t c) {
    auto* self = static_cast<SPainted*>(ctx);
    EXPECT_EQ(self->px.count({x, y}), 0u) << "pixel put twice " << x << "," << y;
    self->px[{x, y}] = c;
  }
};

TEST(Raster5Test, ScanlineDabIsSymmetricFullInsideAndHardEdged) {
  CPenRender5 r;
  SPenParam p{500, 1000, 0, 1000};
  r.changePenParam(p);
  r.changeGradeParam({GMAP_LINEAR, 500, 0});
  const STipGeometry5 g = tipGeometry5(p, 5.0f);
  SPainted a;
  r.rasterScan(g, 10.5f, 10.5f, 1.0f, 64, 64, SPainted::put, &a);
  EXPECT_EQ(a.px.at({10, 10}), 255);
  // The dab is round about its centre pixel.
  for (const auto& [xy, c] : a.px) {
    // Mirrors x about pixel 10: column 7 has its partner in column 13, with the same level.
    const auto m = std::make_pair(20 - xy.first, xy.second);
    ASSERT_TRUE(a.px.count(m)) << xy.first << "," << xy.second;
    EXPECT_EQ(a.px.at(m), c);
  }
  // With radius 5 about 10.5 the dab ends at 15.5, so pixel 16 lies wholly outside.
  EXPECT_FALSE(a.px.count({16, 10}));
  r.changePenAttr({1});
  SPainted h;
  r.rasterScan(g, 10.5f, 10.5f, 0.5f, 64, 64, SPainted::put, &h);
  // With hard edges there is no fall-off: a covered pixel takes the full density, and 0.5 * 255 =
  // 127.5 is stored as 128.
  for (const auto& [xy, c] : h.px) EXPECT_EQ(c, 128);
  // The small-dab rasteriser: a pixel wholly inside is counted with all 36 samples.
  SPainted s;
  // The renderer keeps its attribute between calls, so hard edges have to be switched off again
  // before the small dab.
  r.changePenAttr({0});
  r.rasterSmall(tipGeometry5(p, 1.5f), 10.5f, 10.5f, 1.0f, 64, 64, SPainted::put, &s);
  EXPECT_EQ(s.px.at({10, 10}), 255);
  EXPECT_FALSE(s.px.count({13, 10}));
}

TEST(Raster5Test, ChannelMixes) {
  // Two dabs of 128 land on the same pixel. Type 1 does not build up and stays at 128. Type 0
  // covers part of what is left: 128 + 127 * 128 / 255 gives 191. Erasing from 255 leaves 127 and
  // then 127 * 127 / 255 = 63.
  const struct {
    uint8_t renderType, mode;
    int32_t want;
  } cases[] = {{1, PRMODE_Std, 128}, {0, PRMODE_Std, 191}, {0, PRMODE_Erase, 63}};
  for (const auto& c : cases) {
    TChannel ch(32, 32);
    ch.PixelFill(0);
    CPenRender5 r(nullptr, true);
    r.changePenParam({1000, 1000, 0, 1000});
    r.changeGradeParam({GMAP_LINEAR, 0, 1000});
    r.changePenAttr({1});
    r.changeMode(c.mode, 0, c.renderType, 0);
    r.setPenDrawMode(pdm1Channel);
    if (c.mode == PRMODE_Erase) ch.PixelFill(255);
    for (int32_t k = 0; k < 2; ++k) r.Rendering(nullptr, &ch, 0, 5.0f, {15.0f, 15.0f, 128.0f / 255.0f});
    EXPECT_EQ(*ch.byteAt(15, 15), c.want) << int(c.renderType) << " " << int(c.mode);
  }
}

TEST(Stroke5Test, SmoothingAndSplineStart) {
  CSmoother s;
  s.setSmoothLevel(1);
  s.start({0, 0, 1});
  s.add({10, 20, 1});
  EXPECT_FLOAT_EQ(s.getSmoothData().x, 5.0f);
  EXPECT_FLOAT_EQ(s.getSmoothData().y, 10.0f);

  CInterpolater ip;
  ip.setType(iptBSpline);
  const SStrokeData P[4] = {{0, 0, 1}, {6, 0, 1}, {12, 6, 1}, {18, 0, 1}};
  ip.start(P[0]);
  std::vector<SStrokeData> pts;
  // A cubic B-spline piece needs four control points, so the second and third samples must yield
  // no points yet.
  for (int32_t k = 1; k < 3; ++k) {
    ip.add(P[k]);
    ip.getInterpolatePoints(&pts);
    EXPECT_TRUE(pts.empty());
  }
  ip.add(P[3]);
  ip.getInterpolatePoints(&pts);
  ASSERT_GE(pts.size(), 2u);
  // The curve does not pass through the samples. Its first x is (0 + 24 + 12) / 6 = 6 and its
  // first y is 6 / 6 = 1; its last x is (6 + 48 + 18) / 6 = 12.
  EXPECT_FLOAT_EQ(pts.front().x, (P[0].x + 4 * P[1].x + P[2].x) / 6);
  EXPECT_FLOAT_EQ(pts.front().y, (P[0].y + 4 * P[1].y + P[2].y) / 6);
  EXPECT_FLOAT_EQ(pts.back().x, (P[1].x + 4 * P[2].x + P[3].x) / 6);
  for (size_t i = 1; i < pts.size(); ++i) EXPECT_GT(pts[i].x, pts[i - 1].x);
}

TEST(Stroke5Test, WalkPutsDabsBySpacingAndCarriesTheResidue) {
  TChannel ch(64, 16);
  ch.PixelFill(0);
  TStroke pen;
  CPenRender5 r(&pen, true);
  r.changePenParam({400, 1000, 0, 1000});
  r.setPenDrawMode(pdm1Channel);
  CStrokeMngr5 m(&pen, &r);
  SStrokeParam sp = defaultStrokeParam();
  sp.smooth = 0;
  sp.interpolateType = iptLinear;
  sp.spacing = 250;
  m.setParam(sp);
  m.InitStroke(0, nullptr, &pen, &ch);
  ASSERT_TRUE(m.start({0, 0, 1}, nullptr, 0, 0, 0));
  // Radius 4 and a spacing of 250 thousandths make a step of one pixel. The first ten pixels take
  // dabs at 0 to 9; the stretch to 10.5 takes the one at 10. The residue is the way left to the
  // next dab: 11 - 10.5 = 0.5, then 11 - 10.9 = 0.1 without a new dab.
  const struct {
    float x;
    int32_t dabs;
    float residue;
  } steps[] = {{10.0f, 10, 0.0f}, {10.5f, 11, 0.5f}, {10.9f, 11, 0.1f}};
  for (const auto& s : steps) {
    m.add({s.x, 0, 1});
    m.stroker();
    EXPECT_EQ(m.penPutCount(), s.dabs) << s.x;
    EXPECT_NEAR(m.residue(), s.residue, 1e-4) << s.x;
  }
  // A segment shorter than 1/128 pixel still puts one dab.
  m.add({10.9f, 0.001f, 1});
  m.stroker();
  EXPECT_EQ(m.penPutCount(), 12);
}


// The fifth generation's image tip: the picture's covered share times the fall-off by the
// sample's distance from the map's centre, half the map's diagonal being the rim.
TEST(Raster5Test, ImageTipMapByHand) {
  auto ch = std::make_unique<TChannel>(5, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) *ch->byteAt(x, y) = x < 2 ? 0 : 255;  // two solid columns
  CPenShapeObj nib;
  nib.setData(nullptr, nullptr, nullptr);
  ASSERT_TRUE(nib.attachImage(std::move(ch), true));
  // The rate is the number of samples per pixel side, so a 5-pixel picture gives a map of 25 by
  // 25; larger pictures get a lower rate.
  EXPECT_EQ(calcRate5(5), 5);
  EXPECT_EQ(calcRate5(15), 2);
  EXPECT_EQ(calcRate5(16), 1);
  struct Case {
    SGradeMapParam grade;
    int32_t want[4];  // pixel centres 2, 1 and 0 pixels left of the centre, and 1 right
  };
  // The map is 25 x 25 samples; the centre samples of pixels 0, 1 and 2 lie 10, 5 and 0
  // samples from its centre, against a rim of sqrt(25² + 25²) / 2 = 17.678: ratios
  // 0.5657 and 0.2828 read entries 579 and 289 of the linear table, levels 255 - 144 and
  // 255 - 72. The centre pixel's window reaches 3/65536 into the solid column.
  const Case cases[] = {
      {{GMAP_LINEAR, 0, 1000}, {65536 * 254 / 255, 65536 * 254 / 255, 3 * 254 / 255, 0}},
      {{GMAP_LINEAR, 0, 0}, {65536 * 111 / 255, 65536 * 183 / 255, 3 * 254 / 255, 0}},
  };
  for (const Case& c : cases) {
    CGradeMapObj5 g(1024);
    g.setParam(c.grade);
    CPenBitmapShape5 shape(&g);
    ASSERT_TRUE(shape.buildImage(&nib, false));
    EXPECT_EQ(shape.frame().rate, 5);
    EXPECT_EQ(shape.frame().zsize, (sSize{25, 25}));
    const int32_t at[] = {-2, -1, 0, 1};
    // Positions and shares both count 65536 as one whole, so -2 * 65536 is two pixels to the left.
    // A fully covered sample at level 111 gives 65536 * 111 / 255 = 28527.
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(shape.getCenterValue(at[k] * 65536, 0), c.want[k]) << k;
  }
}

}  // namespace
}  // namespace zvt_brush_legacy_Stroke5_test
}  // namespace zv
