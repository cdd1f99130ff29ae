/*
 * Builds small grey pictures from a pixel function, hands them to nibs and checks the zoom range,
 * tip size and chain of halved pictures (the ripmap) that result. The nib tests go from one
 * attached picture to clearing it, to the sizes and sampled values of the ripmap, and then to
 * passing one nib's ripmap to others by sharing or by copy. The last test covers the brush
 * object's data and icon. Each test creates its own objects, so no state passes between them.
 */
#include "brush/penObjects.h"

#include <gtest/gtest.h>

#include "pixels/channel.h"

namespace zvt_brush_penObjects_test {

using namespace zv;

namespace {

std::unique_ptr<TChannel> picture(int32_t w, int32_t h, uint8_t (*f)(int32_t, int32_t)) {
  auto c = std::make_unique<TChannel>(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) *c->byteAt(x, y) = f(x, y);
  return c;
}

uint8_t flat(int32_t, int32_t) {
  return 0;
}
// The result must fit a byte: the largest picture used here, 6 x 6, peaks at 50 + 200 = 250. A
// wider or taller one can wrap modulo 256 and upset the expected samples.
uint8_t ramp(int32_t x, int32_t y) {
  return static_cast<uint8_t>(10 * x + 40 * y);
}

}  // namespace

TEST(PenShapeObj, PictureGivesZoomRangeAndRadius) {
  struct Case {
    int32_t w, h, zmin, zmax, zoom;
  } cases[] = {
      {40, 10, 40, 500, 100},    // 400/10, 204800/40 lowered to 500
      {1, 1000, 400, 204, 204},  // empty range: the maximum wins
      {3000, 3000, 1, 68, 68},   // 400/3000 raised to 1
  };
  for (const Case& c : cases) {
    CPenShapeObj n;
    const int32_t id = n.ID();
    ASSERT_TRUE(n.attachImage(picture(c.w, c.h, flat), true));
    EXPECT_TRUE(n.hasImage());
    EXPECT_EQ(n.ZoomRange(), (sRange{c.zmin, c.zmax})) << c.w << "x" << c.h;
    // The starting rate is 100 held within the range: 204800/3000 = 68.27 is cut to 68, so the
    // 3000 x 3000 picture starts at 68.
    EXPECT_EQ(n.getZoomRate(), c.zoom);
    // With a picture attached, the radius field carries the zoom rate times 100, not half the
    // tip's width. The unary plus passes a temporary value, because EXPECT_EQ binds its arguments
    // by reference and the field may be misaligned.
    EXPECT_EQ(+n.getPenParam().radius, c.zoom * 100);
    EXPECT_EQ(+n.getPenParam().radiusMin, 1000);
    EXPECT_EQ(n.ImageR(), std::max(c.w, c.h));
    EXPECT_NE(n.ID(), id);  // a new picture is a new identifier
  }
  CPenShapeObj n;
  n.attachImage(picture(40, 10, flat), true);
  // The diameter is the longer side scaled by the zoom: 40 at 100 percent, and 60 once the rate is
  // 150.
  EXPECT_FLOAT_EQ(n.RealDiameter(), 40);
  EXPECT_FALSE(n.changeZoom(100));  // the current rate
  EXPECT_FALSE(n.changeZoom(39));   // below the range
  EXPECT_FALSE(n.changeZoom(501));
  EXPECT_TRUE(n.changeZoom(150));
  EXPECT_EQ(+n.getPenParam().radius, 15000);
  EXPECT_FLOAT_EQ(n.RealDiameter(), 60);
  EXPECT_FALSE(n.attachImage(std::make_unique<TChannel>(), false));  // no pixels, no zoom range
  // A refused attach leaves the earlier 40 x 10 picture in place.
  EXPECT_TRUE(n.hasImage());
}

TEST(PenShapeObj, ClearImageMakesAStandardTip) {
  CPenShapeObj n;
  EXPECT_FALSE(n.isEnable());
  EXPECT_FLOAT_EQ(n.RealDiameter(), 20);  // radius 10 pixels
  n.attachImage(picture(8, 8, flat), false);
  // An 8 x 8 picture allows rates from 400/8 = 50 to 500, so 200 is accepted and clearImage has a
  // changed rate and radius to reset.
  n.changeZoom(200);
  EXPECT_TRUE(n.clearImage());
  EXPECT_TRUE(n.isEnable());
  EXPECT_FALSE(n.hasImage());
  EXPECT_EQ(n.getShapeType(), pstStd);
  EXPECT_EQ(n.getZoomRate(), 100);
  EXPECT_EQ(+n.getPenParam().radius, 1000);
  TzV2PenAttr a{ABMAP_CIRCLE, 1};
  const SPenParam p{500, 800, 10, 900};
  n.setData(a, &p, nullptr);
  TzV2PenAttr got{};
  EXPECT_TRUE(n.getFormerData(got));
  EXPECT_EQ(+got.AirMapType, ABMAP_CIRCLE);
  EXPECT_EQ(+n.getPenParam().flatRate, 800);
}

TEST(PenShapeObj, RipmapLayoutOfA5x5Picture) {
  CPenShapeObj n;
  n.attachImage(picture(5, 5, flat), false);
  const TChannel* pic = n.Image();
  const TPenRipmapRef& r = n.ImageRipmap();
  ASSERT_TRUE(r);
  EXPECT_TRUE(n.HasRipmap());
  EXPECT_FALSE(n.isRefRipmap());
  // Column k has its width halved k times, and entry j in it has its height halved k + j times.
  // Halving rounds up, 5 to 3 to 2, so a column starts with both sides halved equally often and
  // only gets flatter.
  const std::vector<std::vector<sSize>> want = {{{5, 5}, {5, 3}, {5, 2}}, {{3, 3}, {3, 2}}, {{2, 2}}};
  ASSERT_EQ(r->columns.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    // The sizes must agree before the inner loop indexes the column, hence ASSERT and not EXPECT.
    ASSERT_EQ(r->columns[k].size(), want[k].size()) << "column " << k;
    for (size_t j = 0; j < want[k].size(); ++j) EXPECT_EQ(r->columns[k][j]->size(), want[k][j]);
  }
  // The list took the picture itself over.
  EXPECT_EQ(r->columns[0][0].get(), pic);
  EXPECT_EQ(n.Image(), pic);
}

TEST(PenShapeObj, RipmapSamplesAtTheHalvingPositions) {
  // v(x, y) = 10x + 40y on 4 x 4; halving an even axis samples between pairs,
  // an axis that is kept samples at j + 0.5, and outside the picture counts 255.
  CPenShapeObj n;
  n.attachImage(picture(4, 4, ramp), false);
  const TPenRipmap& r = *n.ImageRipmap();
  const TChannel& both = *r.columns[1][0];  // 2 x 2
  // Sampled at (0.5, 0.5), the mean of four pixels: (0 + 10 + 40 + 50) / 4 = 25.
  EXPECT_EQ(*both.byteAt(0, 0), 25);
  EXPECT_EQ(*both.byteAt(1, 0), 45);
  EXPECT_EQ(*both.byteAt(0, 1), 105);
  EXPECT_EQ(*both.byteAt(1, 1), 125);
  const TChannel& down = *r.columns[0][1];  // 4 x 2
  EXPECT_EQ(*down.byteAt(0, 0), 25);
  // The kept x axis samples at 2.5, between columns 2 and 3: (20 + 30 + 60 + 70) / 4 = 45, the
  // same as both(1, 0).
  EXPECT_EQ(*down.byteAt(2, 0), 45);
  // (3.5, 0.5): half of it lies outside: ((30 + 255) / 2 + (70 + 255) / 2) / 2 = 152.5, to even.
  EXPECT_EQ(*down.byteAt(3, 0), 152);
  // An odd axis of 5 samples at -0.5, 1.5, 3.5.
  CPenShapeObj odd;
  odd.attachImage(picture(5, 1, ramp), false);
  const TChannel& c1 = *odd.ImageRipmap()->columns[1][0];  // 3 x 1
  ASSERT_EQ(c1.size(), (sSize{3, 1}));
  // (-0.5, -0.5): three of the four neighbours are outside: (255 * 3 + 0) / 4 = 191.25.
  EXPECT_EQ(*c1.byteAt(0, 0), 191);
  // (1.5, -0.5): row -1 outside: ((10 + 20) / 2 + 255) / 2 = 135.
  EXPECT_EQ(*c1.byteAt(1, 0), 135);
}

TEST(PenShapeObj, SharedAndCopiedRipmaps) {
  CPenShapeObj a;
  a.attachImage(picture(6, 6, ramp), false);
  const TPenRipmapRef list = a.ImageRipmap();
  CPenShapeObj shared, copied;
  // The last argument chooses between sharing the list (true) and duplicating it (false); the
  // checks below tell them apart by comparing the list references.
  ASSERT_TRUE(shared.attachRipmap(list, false, true));
  ASSERT_TRUE(copied.attachRipmap(list, false, false));
  EXPECT_EQ(shared.ImageRipmap(), list);
  EXPECT_TRUE(shared.isRefRipmap());
  EXPECT_NE(copied.ImageRipmap(), list);
  EXPECT_EQ(*copied.Image()->byteAt(5, 5), *a.Image()->byteAt(5, 5));
  // The list outlives the nib it came from: the sharing nib still reads it.
  a.clearImage();
  ASSERT_TRUE(shared.hasImage());
  EXPECT_EQ(*shared.Image()->byteAt(1, 0), 10);
  EXPECT_FALSE(shared.attachRipmap(nullptr, false, true));
}

TEST(PenMethodObj, DataAndIcons) {
  CPenMethodObj m;
  EXPECT_FALSE(m.isEnable());
  EXPECT_EQ(+m.getRenderAttr().renderVersion, prVersion6);
  EXPECT_EQ(+m.getStrokeParam().opaque, 1000);
  EXPECT_EQ(+m.getStrokeParam().startDist, 10);
  SPenRenderAttr ra{};
  ra.renderMode = PRMODE_WC;
  // Each part is optional, and a null pointer leaves that part as it was. Passing three nulls
  // returns false, and the brush is not enabled afterwards.
  EXPECT_TRUE(m.setData(&ra, nullptr, nullptr));
  EXPECT_EQ(+m.getRenderAttr().renderMode, PRMODE_WC);
  EXPECT_EQ(+m.getStrokeParam().opaque, 1000);  // parts not given are kept
  EXPECT_FALSE(m.setData(nullptr, nullptr, nullptr));
  EXPECT_FALSE(m.isEnable());

  TMTC big(300, 150), small(64, 64);
  small.PixelFill(0x11223344u);
  EXPECT_TRUE(m.setIcon(&big));
  ASSERT_TRUE(m.hasIcon());
  // The longer side is brought down to 128 with the proportions kept: 300 x 150 becomes 128 x 64.
  // The 64 x 64 icon already fits and is not enlarged.
  EXPECT_EQ(m.getOrgIconTC()->size(), (sSize{128, 64}));
  EXPECT_TRUE(m.setIcon(&small));
  EXPECT_EQ(m.getOrgIconTC()->size(), (sSize{64, 64}));
  EXPECT_EQ(m.getOrgIconTC()->getColor(10, 10), small.getColor(10, 10));
  // A null icon is a valid request that removes the current one, so it returns true.
  EXPECT_TRUE(m.setIcon(nullptr));
  EXPECT_FALSE(m.hasIcon());
  CPenMethodObj other;
  EXPECT_NE(other.ID(), m.ID());
}

}  // namespace zvt_brush_penObjects_test
