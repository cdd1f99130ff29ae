// Screen tones: the lattice period, the fold into the tile, the percentile
// threshold, and refusal of settings that give no tile.
#include "brush/Tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zvt_brush_Tone_test {

using namespace zv;

namespace {

double inkShare(const CToneMaker& m, int32_t side) {
  int64_t sum = 0;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) sum += m.getTone(x, y, 0);
  return double(sum) / (255.0 * side * side);
}

}  // namespace

TEST(Tone, ZeroDegreesGivesASquareTileOfTheCell) {
  CToneMaker m;
  ASSERT_TRUE(m.buildTone(tptRound, 8, 0, 50, 0));
  EXPECT_EQ(m.cells(), 1);
  EXPECT_EQ(m.periodA(), 0);
  EXPECT_EQ(m.periodB(), 8);
  EXPECT_FLOAT_EQ(m.LineDistance(), 8);
  EXPECT_EQ(m.Image()->m_dwWidth, 8);
  EXPECT_EQ(m.Image()->m_dwHeight, 8);
}

TEST(Tone, IsPeriodicAlongBothLatticeVectors) {
  struct {
    int pat;
    float d, deg, per;
  } cases[] = {{tptRound, 8, 0, 30},    {tptRound, 300.f / 55, 45, 10}, {tptLine, 6.5f, 30, 50},
               {tptCosDot, 11, 15, 70}, {tptDiamond, 5, 75, 40},        {tptCross, 9, 60, 20}};
  for (auto c : cases) {
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(c.pat, c.d, c.deg, c.per, 0)) << c.deg;
    const int32_t A = m.periodA(), b = m.periodB();
    int mism = 0;
    for (int32_t y = -40; y < 40; y += 3)
      for (int32_t x = -40; x < 40; x += 3) {
        const uint8_t v = m.getTone(x, y, 0);
        mism += v != m.getTone(x + b, y - A, 0);
        mism += v != m.getTone(x + A, y + b, 0);
      }
    EXPECT_EQ(mism, 0) << "pattern " << c.pat << " angle " << c.deg;
  }
}

TEST(Tone, CoverageFollowsThePercent) {
  CToneMaker m;
  // A cell of 24 pixels has enough distinct spot values for the share to follow closely.
  for (float per : {10.f, 30.f, 50.f, 80.f}) {
    ASSERT_TRUE(m.buildTone(tptRound, 24, 0, per, 0));
    EXPECT_NEAR(inkShare(m, 96), per / 100, 0.03) << per;
  }
  ASSERT_TRUE(m.buildTone(tptRound, 8, 0, 100, 0));
  for (int32_t y = -5; y < 20; ++y)
    for (int32_t x = -5; x < 20; ++x) ASSERT_EQ(m.getTone(x, y, 0), 255);
  // A fractional percent is truncated.
  CToneMaker a, b;
  ASSERT_TRUE(a.buildTone(tptSquare, 10, 20, 49.9f, 0));
  ASSERT_TRUE(b.buildTone(tptSquare, 10, 20, 49, 0));
  EXPECT_FLOAT_EQ(a.limitLow(), b.limitLow());
  EXPECT_FLOAT_EQ(a.limitHigh(), b.limitHigh());
}

TEST(Tone, ZeroPercentInksOnlyTheMinimum) {
  CToneMaker m;
  ASSERT_TRUE(m.buildTone(tptRound, 8, 0, 0, 0));
  EXPECT_FLOAT_EQ(m.limitLow(), m.limitHigh());
  // Only the four centre pixels of each 8 x 8 cell share the smallest value.
  EXPECT_DOUBLE_EQ(inkShare(m, 32), 4.0 / 64);
}

TEST(Tone, LevelsOutsideTheRangeReadLevelZero) {
  CToneMaker m;
  ASSERT_TRUE(m.buildTone(tptRound, 9, 20, 40, 5));
  for (int32_t x = 0; x < 30; ++x) {
    EXPECT_EQ(m.getTone(x, 3, 5), m.getTone(x, 3, 0));
    EXPECT_EQ(m.getTone(x, 3, -1), m.getTone(x, 3, 0));
  }
  // Level 1 halves the pattern: the same ink overall.
  double s0 = 0, s1 = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      s0 += m.getTone(x, y, 0);
      s1 += m.getTone(x, y, 1);
    }
  EXPECT_NEAR(s1 / s0, 1.0, 0.05);
}

TEST(Tone, RefusedSettingsKeepThePreviousTile) {
  CToneMaker m;
  ASSERT_TRUE(m.buildTone(tptRound, 8, 0, 30, 0));
  uint8_t before[16];
  for (int i = 0; i < 16; ++i) before[i] = m.getTone(i, i / 2, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct {
    float d, deg;
  } bad[] = {{2.9f, 0}, {0, 0}, {nan, 0}, {inf, 0}, {-8, 0}, {129.5f, 0}, {1e-30f, 0}, {8, nan}, {8, inf}};
  for (auto c : bad) EXPECT_FALSE(m.buildTone(tptLine, c.d, c.deg, 70, 0)) << c.d << " " << c.deg;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.getTone(i, i / 2, 0), before[i]);
  EXPECT_EQ(m.periodB(), 8);
  // Cell sizes from attributes with a zero or broken resolution are refused, not divided.
  EXPECT_EQ(toneCellSize(300, 0), 0);
  EXPECT_EQ(toneCellSize(0, 55), 0);
  EXPECT_EQ(toneCellSize(nan, 55), 0);
  EXPECT_FLOAT_EQ(toneCellSize(300, 50), 6);
}

TEST(Tone, AnglesOutsideAQuarterTurnFold) {
  CToneMaker a, b;
  ASSERT_TRUE(a.buildTone(tptRound, 7, 30, 40, 0));
  for (float deg : {120.f, -60.f, 390.f}) {
    ASSERT_TRUE(b.buildTone(tptRound, 7, deg, 40, 0)) << deg;
    EXPECT_EQ(b.periodA(), a.periodA());
    EXPECT_EQ(b.periodB(), a.periodB());
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(b.getTone(x, 2 * x, 0), a.getTone(x, 2 * x, 0)) << deg;
  }
}

TEST(Tone, FillWritesTheToneAtTheOffset) {
  CToneMaker m;
  ASSERT_TRUE(m.buildTone(tptCosDot, 6, 10, 35, 0));
  TChannel ch(9, 7);
  ASSERT_TRUE(m.fill(ch, -3, 5));
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(*ch.byteAt(x, y), m.getTone(x - 3, y + 5, 0));
  EXPECT_STREQ(GetTonePatTypeName(tptLine), "Line");
  EXPECT_STREQ(GetTonePatTypeName(10), "???");
}

TEST(Tone, AFillWiderAndTallerThanThePeriodEqualsTheToneEverywhere) {
  // The fill computes one period and copies it; every pixel must still be the tone's,
  // at angles whose axis period is short and long, and at an offset.
  struct {
    int pat;
    float d, deg;
  } cases[] = {{tptRound, 8, 0}, {tptRound, 300.f / 55, 45}, {tptLine, 6.5f, 30}, {tptDiamond, 5, 75}};
  for (auto c : cases) {
    CToneMaker m;
    ASSERT_TRUE(m.buildTone(c.pat, c.d, c.deg, 35, 10));
    TChannel ch(301, 157);
    ASSERT_TRUE(m.fill(ch, -17, 23));
    for (int32_t y = 0; y < 157; ++y)
      for (int32_t x = 0; x < 301; ++x)
        ASSERT_EQ(*ch.byteAt(x, y), m.getTone(x - 17, y + 23, 0)) << c.deg << " at " << x << "," << y;
  }
}

}  // namespace zvt_brush_Tone_test
