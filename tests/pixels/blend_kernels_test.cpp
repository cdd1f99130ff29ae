// Tables and the edge behaviour of the compositing, put and merge kernels. The values of
// every mode over random pixels are checked by blend_oracle_test.py against an
// independent reading of the formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ZvTest.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendPut.h"

namespace zvt_pixels_blend_kernels_test {

namespace {

using zv::sBGRA;

sBGRA gray(uint8_t v, uint8_t a) {
  return sBGRA{v, v, v, a};
}
uint32_t grayCol(uint8_t v, uint8_t a) {
  return gray(v, a).u32();
}
sBGRA apply(zv::fptrPixelPut4core k, sBGRA d, uint32_t col, uint8_t w) {
  k(&d, col, w);
  return d;
}

TEST(BlendTables, SoftLightRowsAndColumns) {
  EXPECT_EQ(zv::softLightTable[0 * 256 + 128], 65);
  EXPECT_EQ(zv::softLightTable[64 * 256 + 128], 91);
  EXPECT_EQ(zv::softLightTable[200 * 256 + 100], 140);
  EXPECT_EQ(zv::softLightTable[255 * 256 + 128], 180);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(zv::softLightTable[127 * 256 + v], v);
    EXPECT_EQ(zv::softLightTable[128 * 256 + v], v);
    EXPECT_EQ(zv::softLightTable[v * 256 + 0], 0);
    EXPECT_EQ(zv::softLightTable[v * 256 + 255], 255);
  }
  // Every entry is the curve worked out here in extended precision: the table the build
  // writes holds what the program used to compute at start.
  for (int s = 0; s < 256; ++s) {
    const long double e = s < 128 ? (255.0L - s) / 128.0L : 128.0L / s;
    for (int d = 0; d < 256; ++d) {
      const long double v = std::min(std::floor(std::pow(d / 255.0L, e) * 255.0L + 0.5L), 255.0L);
      ASSERT_EQ(zv::softLightTable[s * 256 + d], int(v)) << s << "," << d;
    }
  }
}

TEST(BlendTables, ReciprocalTableDividesExactlyOverTheKernelsRange) {
  const std::pair<uint32_t, zv::SReciprocal> rows[] = {
      {0, {0, 0, 0}},        {1, {1, 0xFFFF, 16}},  {2, {0, 0x8000, 16}},   {3, {0, 43691, 17}},
      {5, {0, 52429, 18}},   {127, {1, 33026, 22}}, {128, {0, 0x8000, 22}}, {129, {0, 65028, 23}},
      {200, {1, 41943, 23}}, {254, {1, 33026, 23}}, {255, {0, 32897, 23}}};
  for (const auto& [n, r] : rows) {
    const zv::SReciprocal& t = zv::reciprocalTable[n];
    EXPECT_EQ(t.rnd, r.rnd) << n;
    EXPECT_EQ(t.mul, r.mul) << n;
    EXPECT_EQ(t.shift, r.shift) << n;
  }
  for (uint32_t n = 1; n < 256; ++n)
    for (uint32_t x = 0; x <= 255 * n; ++x) ASSERT_EQ(zv::reciprocalDiv(x, n), x / n) << x << "/" << n;
}

struct Family {
  std::string name;
  zv::fptrPixelPut4core k;
};
std::vector<Family> allKernels() {
  std::vector<Family> out;
  for (uint32_t m = 0; m < zv::LM_COUNT; ++m) {
    const zv::SModeKernels& k = *zv::modeKernels(m);
    const std::string n = std::to_string(m);
    out.push_back({"blt" + n, k.fnBlt});
    out.push_back({"mix" + n, k.fnMix});
    out.push_back({"put" + n, k.fnPut});
    out.push_back({"putA" + n, k.fnPutA});
  }
  out.push_back({"mixPASSTHROUGH_Old", zv::mixPASSTHROUGH_Old});
  out.push_back({"bltSATURATION_Old", zv::bltSATURATION_Old});
  out.push_back({"mixSATURATION_Old", zv::mixSATURATION_Old});
  return out;
}

TEST(BlendKernels, WeightZeroLeavesEveryPixelAlone) {
  zvtest::TestRng rng(1);
  for (const Family& f : allKernels())
    for (int i = 0; i < 2000; ++i) {
      const sBGRA d = sBGRA::fromU32(uint32_t(rng.next()));
      ASSERT_EQ(apply(f.k, d, uint32_t(rng.next()), 0), d) << f.name;
    }
  EXPECT_EQ(zv::modeKernels(zv::LM_COUNT), nullptr);
}

TEST(BlendKernels, PutsNeverChangeAlphaAndPutAIgnoresATransparentSource) {
  zvtest::TestRng rng(2);
  for (uint32_t m = 0; m < zv::LM_COUNT; ++m) {
    const zv::SModeKernels& k = *zv::modeKernels(m);
    for (int i = 0; i < 2000; ++i) {
      const sBGRA d = sBGRA::fromU32(uint32_t(rng.next()));
      const uint32_t col = uint32_t(rng.next());
      const uint8_t w = rng.byte();
      ASSERT_EQ(apply(k.fnPut, d, col, w).A, d.A) << m;
      ASSERT_EQ(apply(k.fnBlt, d, col, w).A, d.A) << m;
      ASSERT_EQ(apply(k.fnPutA, d, col & 0x00FFFFFF, w), d) << m;
    }
  }
}

// Over a transparent destination every fnMix leaves the source with alpha w; over an
// opaque one it gives exactly the fnBlt bytes.
TEST(BlendKernels, MixOverTransparentAndOpaqueDestinations) {
  zvtest::TestRng rng(3);
  for (uint32_t m = 0; m < zv::LM_COUNT; ++m) {
    const zv::SModeKernels& k = *zv::modeKernels(m);
    for (int i = 0; i < 3000; ++i) {
      sBGRA d = sBGRA::fromU32(uint32_t(rng.next()));
      const uint32_t col = uint32_t(rng.next());
      const uint8_t w = uint8_t(1 + rng.below(255));
      d.A = 0;
      const uint32_t a = m == zv::LM_PASSTHROUGH ? (col >> 24) * w / 255 : w;
      const bool passThrough = m == zv::LM_PASSTHROUGH;
      if (!passThrough || (col >> 24)) {
        ASSERT_EQ(apply(k.fnMix, d, col, w).u32(), (col & 0x00FFFFFF) | a << 24) << m;
      }
      // Pass-through lays a full-weight source down whole, and cross-fades otherwise.
      if (passThrough && (w == 255 || !(col >> 24))) continue;
      d.A = 255;
      ASSERT_EQ(apply(k.fnMix, d, col, w), apply(passThrough ? zv::bltSTD : k.fnBlt, d, col, w)) << m;
    }
  }
}

TEST(BlendKernels, EdgeValuesOfTheBlendFunctions) {
  struct Case {
    const char* what;
    zv::fptrPixelPut4core k;
    uint8_t d, s, want;
  };
  const Case cases[] = {
      {"linear light offset 256", zv::bltLINEARLIGHT, 0, 128, 0},
      {"linear light offset 256", zv::bltLINEARLIGHT, 1, 128, 1},
      {"vivid light black source", zv::bltVIVIDLIGHT, 200, 0, 0},
      {"vivid light white source", zv::bltVIVIDLIGHT, 0, 255, 255},
      {"burn by black", zv::bltBURN, 254, 0, 0},
      {"burn by black keeps white", zv::bltBURN, 255, 0, 255},
      {"dodge by white", zv::bltDODGE, 1, 255, 255},
      {"dodge by white keeps black", zv::bltDODGE, 0, 255, 0},
      {"hard light white on white", zv::bltHARDLIGHT, 255, 255, 255},
      {"exclusion white on white", zv::bltEXCLUSION, 255, 255, 0},
      {"multiply, half weight", zv::bltMUL, 100, 200, 78},
      {"subtract the negative", zv::putSUBNEG, 100, 200, 45},
  };
  for (const Case& c : cases)
    EXPECT_EQ(apply(c.k, gray(c.d, 255), grayCol(c.s, 255), 255).B, c.want) << c.what;
  EXPECT_EQ(apply(zv::bltMUL, gray(100, 255), grayCol(200, 255), 128).B, 89);
  EXPECT_EQ(apply(zv::mixSTD, gray(200, 128), grayCol(100, 255), 128), gray(132, 192));
  // Subtracting the negative takes the source as it is onto nothing.
  EXPECT_EQ(apply(zv::mixSUBNEG, gray(9, 0), 0xFF204060u, 100).u32(), 0x64204060u);
  // Pass-through onto nothing: alpha colA * w / 255.
  EXPECT_EQ(apply(zv::mixPASSTHROUGH, gray(9, 0), 0x80204060u, 255).u32(), 0x80204060u);
  EXPECT_EQ(apply(zv::mixPASSTHROUGH, gray(9, 0), 0x80204060u, 128).A, 128 * 128 / 255);
  // Both weights round away: defined as black with alpha 0, no division by zero.
  EXPECT_EQ(apply(zv::mixPASSTHROUGH, gray(9, 1), 0x01204060u, 254).u32(), 0u);
}

TEST(BlendKernels, NonSeparableModesOnGrayPixels) {
  const sBGRA grayDst = gray(90, 255);
  const uint32_t red = 0xFFFF0000;
  // Saturation keeps a gray destination, even at full weight; the older kernel paints it
  // with hue 0 (red) at the source's chroma.
  EXPECT_EQ(apply(zv::bltSATURATION, grayDst, red, 255), grayDst);
  const sBGRA old = apply(zv::bltSATURATION_Old, grayDst, red, 255);
  EXPECT_EQ(old.R, 255);  // red as far as the luma allows
  EXPECT_EQ(old.G, old.B);
  EXPECT_LT(old.B, 90);
  EXPECT_NEAR(zv::luminance(old), 90, 1);
  // A gray source paints the destination's luma as gray.
  const sBGRA colourful{40, 200, 10, 255};
  const uint8_t lum = zv::luminance(colourful);
  EXPECT_EQ(apply(zv::bltHUE, colourful, grayCol(250, 255), 255), (sBGRA{lum, lum, lum, 255}));
  // Colour takes the destination's luma, luminosity the source's (up to the rounding of
  // the conversion's single-precision weights).
  EXPECT_NEAR(zv::luminance(apply(zv::bltCOLOR, gray(128, 255), 0xFF3060C0, 255)), 128, 1);
  const sBGRA lit = apply(zv::bltLUMINOSITY, colourful, grayCol(lum, 255), 255);
  EXPECT_NEAR(lit.B, colourful.B, 2);
  EXPECT_NEAR(lit.G, colourful.G, 2);
  EXPECT_NEAR(lit.R, colourful.R, 2);
}

}  // namespace

}  // namespace zvt_pixels_blend_kernels_test
