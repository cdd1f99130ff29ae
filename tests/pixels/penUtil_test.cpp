#include "pixels/penUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace zvt_pixels_penUtil_test {

using namespace zv;

namespace {

// Every pixel its own colour, so a wrong source pixel shows.
void number(TMTC& img, int32_t w, int32_t h) {
  ASSERT_TRUE(img.Resize(w, h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      *img.pixel(x, y) = sBGRA::fromU32(0xFF000000u | uint32_t(y) << 12 | uint32_t(x));
}

// Patch pixel (i, j) must be tc's pixel at the clamped image position.
void expectClampedPatch(const CPenTC& tip, const TMTC& tc) {
  ASSERT_EQ(tip.size(), tip.imgBox.size());
  for (int32_t j = 0; j < tip.height(); ++j)
    for (int32_t i = 0; i < tip.width(); ++i) {
      const int32_t sx = std::clamp(tip.imgBox.x + i, 0, tc.width() - 1);
      const int32_t sy = std::clamp(tip.imgBox.y + j, 0, tc.height() - 1);
      ASSERT_EQ(tip.getColor(i, j), tc.getColor(sx, sy)) << "patch " << i << "," << j;
    }
}

TEST(PenTip, PlacesAnOddPatchAroundTheCentrePixel) {
  TMTC tc;
  number(tc, 100, 100);
  CPenTC tip;
  ASSERT_TRUE(tip.init(tc, 10.25f, 20.75f, 2.5f));
  EXPECT_EQ(tip.iszR, (sSize{6, 6}));
  EXPECT_EQ(tip.imgBox, (sBox{4, 14, 13, 13}));
  EXPECT_EQ(tip.fracOfs, (TPointF{0.25f, 0.75f}));
  EXPECT_EQ(tip.center, (TPointF{10.25f, 20.75f}));
  EXPECT_EQ(tip.getColor(6, 6), tc.getColor(10, 20));  // the centre pixel
  expectClampedPatch(tip, tc);

  tip.clear();
  EXPECT_EQ(tip.iszR, (sSize{0, 0}));
  EXPECT_EQ(tip.imgBox, (sBox{4, 14, 13, 13}));  // place and fraction stay
  EXPECT_EQ(tip.fracOfs, (TPointF{0.25f, 0.75f}));
}

TEST(PenTip, RepeatsTheBorderWhereThePatchLeavesTheImage) {
  TMTC tc;
  number(tc, 100, 100);
  CPenTC tip;
  ASSERT_TRUE(tip.init(tc, 1, 1, 2));
  EXPECT_EQ(tip.imgBox, (sBox{-4, -4, 11, 11}));
  for (int32_t j = 0; j < 5; ++j)
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(tip.getColor(i, j), tc.getColor(0, 0));
  expectClampedPatch(tip, tc);

  for (const TPointF c : {TPointF{98.5f, 99.9f}, TPointF{50, 97}, TPointF{-40, 300}, TPointF{400, -3}}) {
    ASSERT_TRUE(tip.init(tc, c.x, c.y, 1.5f)) << c.x << "," << c.y;
    expectClampedPatch(tip, tc);
  }
  // An image of one pixel fills the whole patch.
  TMTC one;
  number(one, 1, 1);
  ASSERT_TRUE(tip.init(one, 0.5f, 0.5f, 3));
  expectClampedPatch(tip, one);
}

TEST(PenTip, OffsetOfATipInsideThePatch) {
  TMTC tc;
  number(tc, 100, 100);
  CPenTC tip;
  ASSERT_TRUE(tip.init(tc, 10.25f, 20.75f, 2.5f));
  sSize ofs{-1, -1};
  struct Case {
    float r;
    bool ok;
    int32_t ofs;
  } cases[] = {
      {2.5f, true, 3},   // 6 - ceil(2.5 - 0.25)
      {0.2f, true, 6},   // 6 - ceil(-0.05) = 6 - 0
      {6.0f, true, 0},   // 6 - ceil(5.75), the widest tip that fits
      {6.2f, false, 0},  // ceil(6.2) = 7 exceeds the half-size
  };
  for (const Case& c : cases) {
    ofs = {-1, -1};
    EXPECT_EQ(tip.getOffset(ofs, c.r), c.ok) << c.r;
    if (c.ok) {
      EXPECT_EQ(ofs, (sSize{c.ofs, c.ofs})) << c.r;
    }
  }

  // Per axis in 16.16: x as above, y: 6 - ceil(1.0 - 0.75) = 5.
  ASSERT_TRUE(tip.getOffset(ofs, sFXSize{int32_t(2.5 * 65536), 65536}));
  EXPECT_EQ(ofs, (sSize{3, 5}));
  EXPECT_FALSE(tip.getOffset(ofs, sFXSize{65536, int32_t(6.5 * 65536)}));
  EXPECT_TRUE(tip.getOffset(ofs, sFXSize{6 * 65536, 6 * 65536}));
  EXPECT_FALSE(tip.getOffset(ofs, sFXSize{INT32_MAX, 65536}));  // no wrap-around to a fit
}

TEST(PenTip, FailsWhenThePatchCannotBeSized) {
  TMTC tc;
  number(tc, 8, 8);
  CPenTC tip;
  TMTC empty;
  EXPECT_FALSE(tip.init(empty, 2, 2, 2));
  EXPECT_FALSE(tip.init(tc, 2, 2, 1e12f));
  EXPECT_FALSE(tip.init(tc, 2, 2, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(tip.init(tc, 2, 2, 1.1e9f));  // the side would not fit 32 bits
}

}  // namespace

}  // namespace zvt_pixels_penUtil_test
