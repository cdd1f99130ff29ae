/*
 * Checks the integer arithmetic behind pixel mixing: division by 255, the product tables, blends
 * in single, packed and row form, the light modes and the byte puts. Expected values come from
 * plain integer formulas written out in the tests, or from the single-pixel blend once that has
 * been checked itself. Inputs are full loops, a coarser grid unless exhaustive mode is on, or a
 * generator with a fixed seed, and no state passes between tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ZvTest.h"
#include "pixels/ColorMath.h"

namespace zvt_pixels_color_math_test {

namespace {

using zv::sBGRA;

// Arguments follow memory order, blue first, while packed colours read alpha, red, green, blue
// from the top byte: 0xFFAABBCC is px(0xCC, 0xBB, 0xAA, 0xFF).
sBGRA px(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return sBGRA{b, g, r, a};
}

TEST(ColorMath, MultiplyAndShiftDividesBy255ExactlyUpTo65025) {
  // 65025 is 255 * 255, the largest product of two bytes.
  for (uint32_t x = 0; x <= 65025; ++x) ASSERT_EQ(zv::div255(x), x / 255) << x;
  // The doubled products of the light modes go past the exact range but not past 32 bits.
  EXPECT_EQ(zv::div255(130050), 510u);
  uint32_t firstOff = 0;
  for (uint32_t x = 65026; x <= 130050 && !firstOff; ++x)
    if (zv::div255(x) != x / 255) firstOff = x;
  // If no mismatch turned up, firstOff would still be 0 and this would fail, so it also demands
  // that the exact range ends before 130050.
  EXPECT_GT(firstOff, 65025u);
}

TEST(ColorMath, ProductTablesHoldTheExactProducts) {
  for (uint32_t i = 0; i < 256; ++i)
    for (uint32_t j = 0; j < 256; ++j) {
      ASSERT_EQ(zv::mulTable255[i * 256 + j], i * j / 255);
      // The division truncates before the subtraction. A first index of 0 gives the neutral factor
      // 255, and 255 gives the second index back.
      ASSERT_EQ(zv::invMulTable255[i * 256 + j], 255 - i * (255 - j) / 255);
    }
  EXPECT_EQ(zv::mulTable255[255 * 256 + 77], 77);
  EXPECT_EQ(zv::invMulTable255[0 * 256 + 77], 255);
  EXPECT_EQ(zv::invMulTable255[255 * 256 + 77], 77);
  EXPECT_EQ(zv::mulTable255[200 * 256 + 100], 78);
}

// blendPixel against the packed form for every (d, c, w), three channels at a time.
TEST(ColorMath, BlendPixelAndItsPackedFormAgreeForEveryInput) {
  // 17 divides 255, so the coarse run still includes both end weights, 0 and 255.
  const uint32_t wStep = zvtest::exhaustive() ? 1 : 17;
  for (uint32_t w = 0; w < 256; w += wStep)
    for (uint32_t c = 0; c < 256; ++c)
      for (uint32_t d = 0; d < 256; d += 3) {
        const sBGRA dst =
            px(uint8_t(d), uint8_t(std::min(d + 1, 255u)), uint8_t(std::min(d + 2, 255u)), uint8_t(c ^ w));
        // The colour's alpha of 0x5A must have no effect; the destination keeps its own.
        const uint32_t col = c * 0x010101u | 0x5A000000u;
        sBGRA a = dst, b = dst;
        zv::blendPixel(&a, col, uint8_t(w));
        zv::blendPixelSIMD(&b, col, uint8_t(w));
        ASSERT_EQ(a, b) << "d=" << d << " c=" << c << " w=" << w;
        ASSERT_EQ(a.A, dst.A);
        ASSERT_EQ(a.B, (c * w + d * (255 - w)) / 255);
      }
  sBGRA p = px(1, 2, 3, 4);
  zv::blendPixel(&p, 0xFFAABBCC, 0);
  EXPECT_EQ(p, px(1, 2, 3, 4));
  zv::blendPixel(&p, 0xFFAABBCC, 255);
  EXPECT_EQ(p, px(0xCC, 0xBB, 0xAA, 4));
}

// The row form against the pixel form: every weight over a row of every byte value in
// each channel and alpha, and every length around the row's lanes (the pixels past the
// length untouched).
TEST(ColorMath, BlendPixelRowMatchesThePixelForm) {
  std::vector<sBGRA> base(256);
  // 37 and 101 are odd, so their multiples modulo 256 pass through every byte value once over the
  // row.
  for (unsigned i = 0; i < 256; ++i) base[i] = px(uint8_t(i), uint8_t(255 - i), uint8_t(i * 37), uint8_t(i * 101));
  for (uint32_t col : {0xFF000000u, 0x00FFFFFFu, 0x80C0307Fu})
    for (unsigned w = 0; w < 256; ++w) {
      std::vector<sBGRA> want = base, got = base;
      for (sBGRA& p : want) zv::blendPixel(&p, col, uint8_t(w));
      zv::blendPixelRow(got.data(), col, uint8_t(w), got.size());
      ASSERT_EQ(got, want) << "colour " << std::hex << col << std::dec << " weight " << w;
    }
  for (size_t n = 0; n <= 19; ++n) {
    // Writing starts at pixel 1, so the longest length, 19, ends exactly at the last of the 20
    // pixels. Comparing whole vectors also guards pixel 0 and the pixels after the run.
    std::vector<sBGRA> want(base.begin(), base.begin() + 20), got = want;
    for (size_t i = 0; i < n; ++i) zv::blendPixel(&want[i + 1], 0xFF204060u, 77);
    zv::blendPixelRow(got.data() + 1, 0xFF204060u, 77, n);
    EXPECT_EQ(got, want) << "length " << n;
  }
}

TEST(ColorMath, TablePutsMultiplyAddAndSubtractWithSaturation) {
  zvtest::TestRng rng(5);
  for (int i = 0; i < 20000; ++i) {
    const sBGRA d = sBGRA::fromU32(uint32_t(rng.next()));
    const uint32_t col = uint32_t(rng.next());
    const uint32_t w = rng.byte();
    sBGRA m = d, a = d, s = d;
    zv::mixMultiply(&m, col, uint8_t(w));
    zv::mixAdd(&a, col, uint8_t(w));
    zv::mixSubtract(&s, col, uint8_t(w));
    const uint8_t* dc = &d.B;
    for (int ch = 0; ch < 3; ++ch) {
      const uint32_t sc = (col >> (8 * ch)) & 0xFF;
      // The weight fades the colour towards white before multiplying: at w = 0 the factor is 255
      // and the destination is unchanged.
      ASSERT_EQ((&m.B)[ch], dc[ch] * (255 - w * (255 - sc) / 255) / 255);
      ASSERT_EQ((&a.B)[ch], std::min<uint32_t>(255, dc[ch] + w * sc / 255));
      ASSERT_EQ((&s.B)[ch], std::max<int32_t>(0, dc[ch] - int32_t(w * sc / 255)));
    }
    ASSERT_EQ(m.A, d.A);
    ASSERT_EQ(a.A, d.A);
    ASSERT_EQ(s.A, d.A);
  }
  sBGRA p = px(9, 8, 7, 6);
  zv::mixMultiply(&p, 0, 0);
  EXPECT_EQ(p, px(9, 8, 7, 6));
}

TEST(ColorMath, LuminanceDistanceAndByteHelpers) {
  EXPECT_EQ(zv::luminance(px(255, 255, 255, 0)), 255);
  EXPECT_EQ(zv::luminance(px(0, 0, 255, 0)), 76);  // red: 255 * 19595 >> 16
  // -10 * 19595 / 65536 is about -2.99; flooring gives -3 where truncation would give -2.
  EXPECT_EQ(zv::luminance3(-10, 0, 0), -3);        // differences floor
  EXPECT_EQ(zv::colorDistanceSq(px(1, 2, 3, 0), px(1, 2, 3, 255)), 0);
  EXPECT_EQ(zv::colorDistanceSq(px(0, 0, 0, 0), px(3, 4, 0, 0)), 25);
  EXPECT_EQ(zv::mul255(255, 77), 77);
  EXPECT_EQ(zv::blendByte(200, 100, 255), 200);
  uint8_t b = 100;
  zv::blendByteInPlace(b, 200, 128);
  EXPECT_EQ(b, (200 * 128 + 100 * 127) / 255);
  EXPECT_EQ(zv::swapRBValue(0x11223344u), 0x11443322u);
}

TEST(ColorMath, BytePuts) {
  struct Case {
    zv::fptrMixPixel1 fn;
    uint8_t dst, a, want;
  };
  const Case cases[] = {
      {zv::putByte, 10, 200, 200},     {zv::putByteInverted, 10, 200, 55}, {zv::putByteMax, 150, 100, 150},
      {zv::putByteMax, 100, 150, 150}, {zv::putByteMul, 200, 100, 78},     {zv::putByteMul, 0, 255, 0},
      {zv::putByteMul, 255, 255, 255},
  };
  for (const Case& c : cases) {
    uint8_t v = c.dst;
    c.fn(&v, c.a);
    EXPECT_EQ(v, c.want);
  }
}

}  // namespace

}  // namespace zvt_pixels_color_math_test
