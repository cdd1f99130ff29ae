/*
 * Checks the seed fillers by their colour limit, alpha rules, selection and overflow report. Most
 * tests use the one-row Fixture, where a single refused pixel cuts off the rest, so the pixels
 * behind it show whether the fill stopped. A filler is built on picture, output and clip, then
 * start takes the seed and a limit on squared distance.
 */
#include "selection/sdfill.h"

#include <gtest/gtest.h>

#include "pixels/vch.h"

namespace zvt_selection_sdfill_test {

using namespace zv;

namespace {

struct Fixture {
  TMTC img{8, 1};
  TChannel out{8, 1};
  sRect clip{0, 0, 8, 1};
};

}  // namespace

TEST(SeedFill, DefaultLimitAndGradedValues) {
  Fixture f;
  f.img.fillAll(0xFF808080u);
  *f.img.pixel(2, 0) = sBGRA::fromU32(0xFF838080u);  // distance 9
  *f.img.pixel(4, 0) = sBGRA::fromU32(0xFF848080u);  // distance 16: outside the default 10
  CSeedFillTC s(64, &f.img, &f.out, &f.clip);
  // A limit of 0 selects the default 10: a red difference of 3 gives 9 and passes, 4 gives 16 and
  // stops.
  ASSERT_TRUE(s.start({0, 0}, 0));
  EXPECT_EQ(s.limit(), 10);
  EXPECT_EQ(*f.out.byteAt(2, 0), 255);  // anti-aliasing off: every filled pixel ends as 255
  EXPECT_EQ(*f.out.byteAt(4, 0), 0);
  EXPECT_EQ(*f.out.byteAt(5, 0), 0);
}

TEST(SeedFill, TransparentStartFillsUpToTheLimitAlpha) {
  Fixture f;
  f.img.fillAll(0x00000000u);
  *f.img.pixel(3, 0) = sBGRA::fromU32(0x14FF0000u);  // alpha 20
  *f.img.pixel(5, 0) = sBGRA::fromU32(0x15FF0000u);  // alpha 21
  CSeedFillTCWithAlpha s(64, &f.img, &f.out, &f.clip);
  // The limit is 800; alpha 21 would give 2 * 21 * 21 = 882.
  ASSERT_TRUE(s.start({0, 0}, 2 * 20 * 20));
  EXPECT_NE(*f.out.byteAt(4, 0), 0);
  EXPECT_EQ(*f.out.byteAt(5, 0), 0);
}

TEST(SeedFill, SemiTransparentStartNeverTakesTransparentPixels) {
  Fixture f;
  f.img.fillAll(0x80404040u);
  *f.img.pixel(3, 0) = sBGRA::fromU32(0x00404040u);
  CSeedFillTCWithAlpha s(64, &f.img, &f.out, &f.clip);
  // Even this largest limit must not admit pixel 3, which differs from the seed in alpha alone.
  ASSERT_TRUE(s.start({0, 0}, 2 * 255 * 255));
  EXPECT_EQ(*f.out.byteAt(2, 0), 255);
  EXPECT_EQ(*f.out.byteAt(3, 0), 0);
}

TEST(SeedFill, SelectionAndOverflowAndClip) {
  TMTC img(40, 40);
  img.fillAll(0xFFFFFFFFu);
  TChannel out(40, 40);
  sRect clip{0, 0, 40, 40};
  CBlockVCH sel(40, 40);
  sBox left{0, 0, 10, 40};
  sel.fillArea(left, 255);
  const sPos ofs{0, 0};
  CSeedFillTCWithMask m(1024, &img, &out, &clip, &ofs, &sel);
  ASSERT_TRUE(m.start({1, 1}, 10));
  EXPECT_FALSE(m.getOverflow());
  EXPECT_EQ(*out.byteAt(9, 39), 255);
  EXPECT_EQ(*out.byteAt(10, 0), 0);

  // Without this the second fill would start on the marks of the first.
  out.PixelFill(0);
  CSeedFillTCWithAlpha small(1, &img, &out, &clip);
  // Running out of room still returns true, so callers must ask getOverflow; false is for a seed
  // outside the clip.
  EXPECT_TRUE(small.start({1, 1}, 10));
  EXPECT_TRUE(small.getOverflow());
  EXPECT_FALSE(small.start({40, 0}, 10));
}

}  // namespace zvt_selection_sdfill_test
