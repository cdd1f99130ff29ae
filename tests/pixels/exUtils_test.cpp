/*
 * Checks the helpers for clamping, rectangles, fixed point, bits, memory, angles, random numbers
 * and the cubic kernel against hand-worked values. The tests share no state and can run in any
 * order. Many helpers write into their first argument, so a test sets up a local, calls the helper
 * and compares the local with the expected result. Rounding, ties, empty input and exclusive right
 * and bottom edges get most of the cases, since callers depend on those exact results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pixels/exUtils.h"

namespace zvt_pixels_exUtils_test {

using namespace zv;

namespace {

TEST(ExUtilsClamp, ReversedBoundsGiveTheHigh) {
  // When low exceeds high, the high bound wins: 5 is raised to 10, then cut to 0.
  EXPECT_EQ(clampInt(5, 10, 0), 0);
  EXPECT_EQ(clampInt(-3, 0, 9), 0);
  EXPECT_EQ(clampInt(12, 0, 9), 9);
  // NaN fails ordinary comparisons, yet must come out as the low bound and not spread.
  EXPECT_EQ(clampSingle(NAN, 1.0f, 2.0f), 1.0f);
  EXPECT_EQ(clampSingle(3.0f, 1.0f, 2.0f), 2.0f);

}

TEST(ExUtilsBytes, LDataViews) {
  LDATA l;
  l.setAll(-2);
  EXPECT_EQ(l.w0(), 0xFFFE);
  EXPECT_EQ(l.s1(), -1);
  EXPECT_EQ(l.b(3), 0xFF);
  l.setFloat(1.0f);
  EXPECT_EQ(l.all(), 0x3F800000);
}

TEST(ExUtilsRect, IntersectionStopsEarlyAndReportsEmptiness) {
  struct Case {
    sRect r, clip;
    bool ok;
    sRect want;  // checked only when ok
  };
  const Case cases[] = {
      {{-5, -5, 5, 5}, {0, 0, 10, 10}, true, {0, 0, 5, 5}},
      {{2, 3, 20, 30}, {0, 0, 10, 10}, true, {2, 3, 10, 10}},
      {{11, 0, 15, 5}, {0, 0, 10, 10}, false, {}},
      {{10, 0, 15, 5}, {0, 0, 10, 10}, false, {}},  // touching the right edge: empty
      {{0, -8, 5, -1}, {0, 0, 10, 10}, false, {}},
  };
  for (const auto& c : cases) {
    // The intersection is written into its first argument, so each case works on a copy.
    sRect r = c.r;
    EXPECT_EQ(intersectRect(r, c.clip), c.ok);
    if (c.ok) {
      EXPECT_EQ(r, c.want);
    }
  }
  // The box spans x -2..3 and y 4..14; cut to 8 by 8 that leaves 0..3 and 4..8, so width 3 and
  // height 4.
  sBox b{-2, 4, 5, 10};
  EXPECT_TRUE(clipBoxToSize(b, {8, 8}));
  EXPECT_EQ(b, (sBox{0, 4, 3, 4}));
}

TEST(ExUtilsRect, IncludeAndRound) {
  sRect r{5, 5, 6, 6};
  includeRect(r, {0, 2, 3, 4});
  EXPECT_EQ(r, (sRect{0, 2, 6, 6}));
  includePoint(r, {9, 9});
  // Right and bottom are exclusive, so holding pixel 9 needs an edge of 10.
  EXPECT_EQ(r, (sRect{0, 2, 10, 10}));

  EXPECT_EQ(rectFToRect({-0.5f, 0.25f, 2.1f, 3.0f}), (sRect{-1, 0, 3, 3}));
  // Not a plain floor: 1.995 is close enough to 2 to count as 2, while -0.5 still goes down to -1.
  EXPECT_EQ(floorPointF({1.995f, -0.5f}), (TPoint{2, -1}));
}

TEST(ExUtilsContain, EdgesAndUnsignedTests) {
  EXPECT_FALSE(isInsideSize(-1, 0, 10, 10));
  EXPECT_TRUE(isInsideSize(9, 9, 10, 10));
  EXPECT_TRUE(isPointInRect({0, 0, 4, 4}, {3, 3}));
  EXPECT_FALSE(isPointInRect({0, 0, 4, 4}, {4, 3}));
  EXPECT_FALSE(isPointInRect({0, 0, 4, 4}, {3, 4}));
  TPoint p{-3, 12};
  clampPointToSize(p, {10, 10});
  EXPECT_EQ(p, (TPoint{0, 9}));
}

TEST(ExUtilsContain, FittingIntoFrame) {
  sBox b;
  EXPECT_TRUE(fitBoxProportional(b, {100, 100}, {200, 50}));
  // Width limits the scale to 100/200, so the height is 25 and the top is (100 - 25) / 2 = 37,
  // rounded down.
  EXPECT_EQ(b, (sBox{0, 37, 100, 25}));
  fitBoxProportional(b, {100, 100}, {30, 90});
  EXPECT_EQ(b, (sBox{33, 0, 33, 100}));
  fitBoxProportional(b, {100, 50}, {40, 20});
  EXPECT_EQ(b, (sBox{0, 0, 100, 50}));
  fitBoxProportional(b, {100, 100}, {10000, 1});
  EXPECT_EQ(b.h, 1);  // never thinner than one pixel
  centreOrFitBox(b, {100, 100}, {20, 10});
  EXPECT_EQ(b, (sBox{40, 45, 20, 10}));
  centreOrFitBox(b, {100, 100}, {200, 50});
  EXPECT_EQ(b, (sBox{0, 37, 100, 25}));
}

TEST(ExUtilsFixed, HandValues) {
  EXPECT_EQ(fixDiv(1, 3), 21845);
  EXPECT_EQ(fixDiv(1, 131072), 0);  // 0.5 ties to even
  EXPECT_EQ(fixDiv(3, 131072), 2);
  EXPECT_EQ(fixDiv(3, 2), 98304);
  EXPECT_EQ(fixMul(0x18000, 0x18000), 0x24000);
  EXPECT_EQ(fixMul(-0x10000, 0x8000), -0x8000);
  EXPECT_EQ(fixSqrt(4 << 16), 2 << 16);
  EXPECT_EQ(fixLength(3 << 16, 4 << 16), 5 << 16);
  EXPECT_EQ(floatToFix(0.5f / 65536.0f), 0);         // tie goes to even
  EXPECT_EQ(floatToFix(1.5f / 65536.0f), 2);
  EXPECT_EQ(floatToFix(-2.5f / 65536.0f), -2);
  EXPECT_EQ(roundSingle(2.5f), 2);
  EXPECT_EQ(roundSingle(3.5f), 4);
  EXPECT_FLOAT_EQ(fixToFloat(0x18000), 1.5f);
}

TEST(ExUtilsBits, CountsAndIndices) {
  EXPECT_EQ(highestBit(12), 3);
  // Zero gives the same answer as 1, so callers must test for zero themselves.
  EXPECT_EQ(highestBit(0), 0);
  EXPECT_EQ(highestBit(0x80000000u), 31);
  EXPECT_EQ(bitCount(0xF0F0F0F1u), 17);
}

TEST(ExUtilsMemory, FillCellsAndTail) {
  uint8_t buf[11];
  std::memset(buf, 0xAA, sizeof buf);
  fillDWords(buf, 0x04030201u, 10);
  // Ten bytes are two whole cells and a tail of two; the tail repeats the low byte 1 instead of
  // continuing with 1, 2. The last byte is a guard.
  const uint8_t want[11] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 1, 0xAA};
  EXPECT_EQ(0, std::memcmp(buf, want, 11));

  for (size_t len : {0, 31, 32, 79}) {  // the wide path, its tail cells and the last bytes
    std::vector<uint8_t> big(len + 1, 0xEE);
    fillDWords(big.data(), 0xA1B2C3D4u, len);
    for (size_t k = 0; k < len; ++k)
      ASSERT_EQ(big[k], k < len / 4 * 4 ? uint8_t(0xA1B2C3D4u >> (8 * (k % 4))) : 0xD4) << len << " " << k;
    EXPECT_EQ(big[len], 0xEE);
  }
}

TEST(ExUtilsGeometry, AnglesAndRotation) {
  // Angles run from +x towards +y and stay non-negative, so straight up in image terms is 3/2 pi,
  // not -pi/2.
  EXPECT_FLOAT_EQ(angleOfPointsF({0, 0}, {0, -3}), 4.712389f);
  EXPECT_FLOAT_EQ(angleOfPointsF({0, 0}, {0, 3}), 1.5707964f);
  EXPECT_EQ(angleOfPointsF({1, 1}, {1, 1}), 0.0f);
  EXPECT_FLOAT_EQ(angleOfPointsF({0, 0}, {-1, 0}), float(M_PI));
  EXPECT_FLOAT_EQ(angleBetweenF({1, 0}, {0, 0}, {0, 5}), float(M_PI / 2));
  EXPECT_EQ(angleBetweenF({0, 0}, {0, 0}, {0, 5}), float(M_PI / 2));  // zero length counts as 1

  TPointF p{2, 1};
  rotatePointF(p, {1, 1}, float(M_PI / 2));
  EXPECT_NEAR(p.x, 1.0f, 1e-6);
  EXPECT_NEAR(p.y, 2.0f, 1e-6);
}

TEST(ExUtilsGeometry, LineIntersection) {
  TPointF out{9, 9};
  EXPECT_FALSE(intersectLinesF(out, {0, 0}, {1, 1}, {0, 1}, {1, 2}));
  // Parallel lines reset the output to the origin; the earlier 9, 9 does not survive.
  EXPECT_EQ(out, (TPointF{0, 0}));
  EXPECT_TRUE(intersectLinesF(out, {0, 0}, {4, 4}, {0, 4}, {4, 0}));
  EXPECT_EQ(out, (TPointF{2, 2}));
  EXPECT_TRUE(intersectLinesF(out, {0, 1}, {10, 1}, {3, -5}, {3, 7}));
  EXPECT_FLOAT_EQ(out.x, 3.0f);
  EXPECT_FLOAT_EQ(out.y, 1.0f);
  // Nearly parallel: the far meeting point is held on the limit square.
  EXPECT_TRUE(lineIntersectionF(out, {0, 0}, {1000, 0}, {0, 1}, {1000, 1.001f}, 5000));
  // The second line rises 0.001 over 1000, so it meets y = 0 near x = -1,000,000, which the limit
  // cuts to -5000.
  EXPECT_EQ(out.x, -5000.0f);
}

TEST(ExUtilsRandom, SeriesFollowsTheLcg) {
  SRand r;
  initRand(r, 12345, 10, 20);
  uint32_t v = 12345;
  for (int i = 0; i < 100; ++i) {
    v = v * 134775813u + 1u;
    // The high half of the 64-bit product scales the state to 0..9, so the upper bound is never
    // returned.
    const int32_t want = 10 + int32_t((uint64_t(10) * v) >> 32);
    ASSERT_EQ(randNext(r), want);
  }
  EXPECT_EQ(r.cnt, 100u);
  EXPECT_EQ(r.seed, 12345u);

  initRand(r, 7, 4, 4);
  EXPECT_EQ(randNext(r), 4);
  // An empty range returns its low bound but still advances the state and count, keeping the
  // series in step.
  EXPECT_EQ(randNext(r), 4);
  EXPECT_EQ(r.cnt, 2u);
  EXPECT_EQ(r.val, (7u * 134775813u + 1u) * 134775813u + 1u);

  initRand(r, 1, -100, 100);  // a range across zero
  for (int i = 0; i < 1000; ++i) {
    const int32_t x = randNext(r);
    ASSERT_TRUE(x >= -100 && x < 100) << x;
  }
}

TEST(ExUtilsCubic, KernelShape) {
  // One at 0 and zero at 1 and 2 means that sampling exactly on a pixel returns that pixel
  // unchanged.
  EXPECT_EQ(cubicKernel(0), 1.0f);
  EXPECT_EQ(cubicKernel(1), 0.0f);
  EXPECT_EQ(cubicKernel(2), 0.0f);
  EXPECT_EQ(cubicKernel(2.5f), 0.0f);
  EXPECT_FLOAT_EQ(cubicKernel(0.5f), 0.625f);   // 0.125 - 0.5 + 1
  EXPECT_FLOAT_EQ(cubicKernel(1.5f), -0.125f);  // -3.375 + 11.25 - 12 + 4
  for (float x : {0.1f, 0.7f, 1.3f, 1.9f}) EXPECT_EQ(cubicKernel(-x), cubicKernel(x));
}

TEST(ExUtilsSystem, QuietDefaultsAndInstalledServices) {
  const int32_t prev = setWaitCursor();
  // Setting a cursor returns the one it replaces, so this both restores the old cursor and proves
  // the hourglass was active.
  EXPECT_EQ(setSystemCursor(prev), crHourGlass);

  const TSupportSIMDType st = detectSIMDSupport();
  EXPECT_GE(st, stSSE2);  // the build's baseline
  EXPECT_LT(st, stAVX);
}

}  // namespace

}  // namespace zvt_pixels_exUtils_test
