// The lighting filter, the older lighting model, the vector maths beneath it, and the
// kernels of the older and oldest filter codes: hand-worked values from their formulas,
// the records that would divide by zero or index out of range, and their replay.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <vector>

#include "document/commands/PaperFilter.h"
#include "document/units/FilterPackets.h"
#include "events/evnt.h"
#include "filterBlock.h"
#include "filterDoc.h"
#include "filters/FilterTable.h"
#include "filters/FltVector.h"
#include "filters/Lighting.h"
#include "filters/legacy/OldFilters.h"
#include "filters/legacy/OlderLighting.h"
#include "filters/legacy/OldestFloor.h"

namespace zvt_filters_OlderFilters_test {

using namespace zv;
using zvtest::Block;

static_assert(sizeof(SFltLight) == 56 && offsetof(SFltLight, wide) == 36);

namespace {

constexpr double kPi = std::numbers::pi;

uint32_t grey(uint8_t v, uint8_t a = 255) {
  return sBGRA{v, v, v, a}.u32();
}

SFltLight pointLight(float x, float y, int32_t height, int32_t range, int32_t power, uint32_t colour) {
  SFltLight l;
  initFltLight(l);
  l.kind = flkPoint;
  l.posx = x, l.posy = y, l.posz = height, l.range = range, l.power = power;
  l.color = sBGRA::fromU32(colour);
  return l;
}

// A complex block of the given lights with ambient colour and lightness.
struct Lights {
  std::vector<SFltLight> v;
  sFltObjComplex c;
  Lights(std::vector<SFltLight> lights, uint32_t ambient, int32_t lightness) : v(std::move(lights)) {
    initFltObjComplex(c, uint16_t(v.size()), uint16_t(sizeof(SFltLight)));
    c.data0.setAll(int32_t(ambient));
    c.data1.setAll(lightness);
    c.data = reinterpret_cast<uint8_t*>(v.data());
  }
};

sFltObj2 obj2(uint32_t a, uint32_t b = 0) {
  sFltObj2 r;
  r.data0.bits = a, r.data1.bits = b;
  return r;
}
uint32_t fbits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

TEST(FltVector, RotationsTurnTheAxesAsTheRowConventionSays) {
  struct Case {
    int axis;  // 1 Y, 2 Z
    TVector3 in, out;
  } cases[] = {{2, {1, 0, 0}, {0, 1, 0}}, {1, {1, 0, 0}, {0, 0, 1}}};
  for (const Case& c : cases) {
    TVector3 v = c.in;
    if (c.axis == 1) v.RotateArroundY(kPi / 2);
    if (c.axis == 2) v.RotateArroundZ(kPi / 2);
    EXPECT_NEAR(v.x, c.out.x, 1e-6) << c.axis;
    EXPECT_NEAR(v.y, c.out.y, 1e-6) << c.axis;
    EXPECT_NEAR(v.z, c.out.z, 1e-6) << c.axis;
  }
  TVector2 w;
  w.x = 1;
  w.Rotate(kPi / 2);
  EXPECT_NEAR(w.x, 0, 1e-6);
  EXPECT_NEAR(w.y, 1, 1e-6);

  TVector3 zero, a;
  zero.SetSize(1);
  EXPECT_EQ(zero.Size(), 0.0f);
  a.Sets(3, -4, 12);
  a.SetSize(1);
  EXPECT_NEAR(a.Size(), 1.0f, 1e-6);
  EXPECT_EQ(a.Distance(a), 0.0);
  TVector3 b;
  b.Sets(3, 4, 0);
  EXPECT_DOUBLE_EQ(zero.Distance(b), 5.0);
  EXPECT_DOUBLE_EQ(b.DotProduct(b), 25.0);
}

// ---- the current light ----

TEST(Lighting, APointLightReachesItsRangeInThreeDimensions) {
  // 400 x 300, range 100: the reach is 400 pixels; 200 pixels high (50 % of 400), so
  // across the picture sqrt(400^2 - 200^2) = 346.4 pixels.
  Block b(400, 300, [](int32_t, int32_t) { return grey(0); });
  Lights L({pointLight(0, 0.5f, 50, 100, 100, 0xFFFFFFFFu)}, 0xFFFFFFFFu, 100);
  TLight4 light;
  light.Create(L.v[0], 400, 300);
  int32_t R, G, B;
  EXPECT_TRUE(light.CalcPixel(346, 150, R, G, B));
  EXPECT_FALSE(light.CalcPixel(347, 150, R, G, B));
  EXPECT_EQ(R + G + B, 0);
  ASSERT_TRUE(lightingKernel(&b.p, &L.c, kFltObjComplexLen));
  // Right below the light: the full colour times cos(200 / 400 * pi/2)^2 = 0.5.
  EXPECT_EQ(b.at(0, 150), grey(127));
}

TEST(Lighting, AmbientDirectionalAndFootPointCases) {
  // Lightness 0 takes 255 from every channel before the light: black, alpha kept.
  {
    Block b(20, 10, [](int32_t x, int32_t y) { return sBGRA{uint8_t(x * 9), 200, uint8_t(y * 20), 77}.u32(); });
    Lights L({pointLight(5, 5, 0, 1, 100, 0xFFFFFFFFu)}, 0xFFFFFFFFu, 0);
    ASSERT_TRUE(lightingKernel(&b.p, &L.c, kFltObjComplexLen));
    for (uint32_t v : b.all()) ASSERT_EQ(v, sBGRA({0, 0, 0, 77}).u32());
  }
  // A directional light of spread 0 lights nothing: the layer stays as it was.
  for (int32_t kind : {flkWarm, flkSpot}) {
    Block b(30, 20, [](int32_t x, int32_t) { return grey(uint8_t(x * 4)); });
    const std::vector<uint32_t> before = b.all();
    SFltLight l = pointLight(0.5f, 0.5f, 20, 200, 300, 0xFFFFFFFFu);
    l.kind = kind;
    l.wide = 0;
    Lights L({l}, 0xFFFFFFFFu, 100);
    ASSERT_TRUE(lightingKernel(&b.p, &L.c, kFltObjComplexLen));
    EXPECT_EQ(b.all(), before) << kind;
  }
  // At height 0 the pixel below the light gets the whole colour times the intensity.
  {
    Block b(21, 21, [](int32_t, int32_t) { return grey(0); });
    Lights L({pointLight(0.5f, 0.5f, 0, 100, 200, sBGRA{20, 50, 100, 255}.u32())}, 0xFFFFFFFFu, 100);
    ASSERT_TRUE(lightingKernel(&b.p, &L.c, kFltObjComplexLen));
    // The light stands at (10.5, 10.5): pixel (10, 10) lies half a pixel off in x and y,
    // so compare with the spot at exact distance 0 instead by a rectangle of even size.
    Block e(20, 20, [](int32_t, int32_t) { return grey(0); });
    ASSERT_TRUE(lightingKernel(&e.p, &L.c, kFltObjComplexLen));
    EXPECT_EQ(e.at(10, 10), (sBGRA{40, 100, 200, 255}.u32()));
  }
  // A spot light straight down: lit inside its cone, dark beyond half the spread.
  {
    Block b(200, 200, [](int32_t, int32_t) { return grey(0); });
    SFltLight l = pointLight(0.5f, 0.5f, 50, 500, 100, 0xFFFFFFFFu);
    l.kind = flkSpot;
    l.wide = 60;  // half-angle 30 degrees at height 100: edge at 100 tan 30 = 57.7 px
    Lights L({l}, 0xFFFFFFFFu, 100);
    ASSERT_TRUE(lightingKernel(&b.p, &L.c, kFltObjComplexLen));
    EXPECT_GT(b.at(100 + 55, 100) & 0xFF, 0u);
    EXPECT_EQ(b.at(100 + 60, 100), grey(0));
    // One pixel on each piece of the falloff, worked by hand: 30 px out, d = 104.40,
    // s = (1 - 100 / d) / (1 - cos 30) = 0.3148, cos(0.1044 pi/2) (1 - 2s/9) = 0.9176 -> 233;
    // 55 px out s = 0.9239 (11.6 - 12 s) -> 128; 57 px out s = 0.9795 (4 - 4 s) -> 20.
    EXPECT_EQ(b.at(130, 100), grey(233));
    EXPECT_EQ(b.at(155, 100), grey(128));
    EXPECT_EQ(b.at(157, 100), grey(20));
  }
  // Another kind or a block without a light: refused.
  Block b(4, 4, [](int32_t, int32_t) { return grey(9); });
  SFltLight bad = pointLight(0.5f, 0.5f, 0, 100, 100, 0xFFFFFFFFu);
  bad.kind = 3;
  Lights L({bad}, 0xFFFFFFFFu, 100);
  EXPECT_FALSE(lightingKernel(&b.p, &L.c, kFltObjComplexLen));
  L.c.data = nullptr;
  EXPECT_FALSE(lightingKernel(&b.p, &L.c, kFltObjComplexLen));
}

TEST(Lighting, KindDefaultsKeepADirectionalLightVisible) {
  SFltLight l;
  initFltLight(l);
  for (int32_t kind : {flkWarm, flkSpot}) {
    applyLightKindDefaults(l, kind);
    EXPECT_EQ(l.wide, 10);
    EXPECT_EQ(l.power, 180);
    EXPECT_NEAR(l.phi, 30 * kPi / 180, 1e-6);
    Block b(40, 40, [](int32_t, int32_t) { return grey(0); });
    l.posx = l.posy = 0.5f;
    Lights L({l}, 0xFFFFFFFFu, 100);
    ASSERT_TRUE(lightingKernel(&b.p, &L.c, kFltObjComplexLen));
    EXPECT_NE(b.all(), std::vector<uint32_t>(1600, grey(0))) << kind;
  }
  applyLightKindDefaults(l, flkPoint);
  EXPECT_EQ(l.wide, 0);
  EXPECT_EQ(l.theta, 0.0f);
  EXPECT_EQ(l.power, 300);
}

// ---- the older model ----

TEST(OlderLighting, TheSumEndsAtTheFirstLightThatMissesAndSixteenIsTheMost) {
  const auto run = [](std::vector<SFltLight> lights, uint32_t& centre) {
    Block b(21, 21, [](int32_t, int32_t) { return grey(0); });
    Lights L(std::move(lights), 0x00FFFFFFu, 100);
    const bool ok = olderLightingKernel(&b.p, &L.c, kFltObjComplexLen);
    centre = b.at(10, 10);
    return ok;
  };
  uint32_t c = 0;
  // One light 5 pixels off the centre row, reach 21: colour 128..255.5 compressed.
  const SFltLight near = pointLight(10 / 21.0f, 10 / 21.0f, 0, 100, 100, 0xFF000000u);
  ASSERT_TRUE(run({near}, c));
  EXPECT_EQ(c, grey(128));  // at the light: (0 / 2 + 128) x 100 / 100
  // A light that misses first: the one after it adds nothing.
  const SFltLight miss = pointLight(0, 0, 0, 1, 100, 0xFFFFFFFFu);
  ASSERT_TRUE(run({miss, near}, c));
  EXPECT_EQ(c, grey(0));
  // Sixteen lights of no intensity reach everywhere; a seventeenth would light the pixel.
  std::vector<SFltLight> seventeen(16, pointLight(0.5f, 0.5f, 10, 500, 0, 0xFFFFFFFFu));
  seventeen.push_back(near);
  ASSERT_TRUE(run(seventeen, c));
  EXPECT_EQ(c, grey(0));
  TLighting m;
  for (int i = 0; i < 17; ++i) m.AddLight(near, 21, 21);
  EXPECT_EQ(m.lightCount(), 16);
  // A cone percentage of 0 gives a cosine of 1: warm and spot light nothing.
  SFltLight warm = near;
  warm.kind = flkWarm;
  warm.posz = 10;
  ASSERT_TRUE(run({warm}, c));
  EXPECT_EQ(c, grey(0));
}

TEST(OlderLighting, DirectionsTurnByPitchThenHeading) {
  SFltLight l = pointLight(0, 0, 0, 100, 100, 0);
  l.kind = flkSpot;
  l.phi = float(kPi / 2);
  l.theta = float(kPi / 2);
  TLight t;
  t.setParam(l, 10, 10);
  EXPECT_NEAR(t.m_dir.x, 0, 1e-6);
  EXPECT_NEAR(t.m_dir.y, 1, 1e-6);
  EXPECT_NEAR(t.m_dir.z, 0, 1e-6);
  TLighting m;
  m.SetAmb(0x00FFFFFFu, 100);
  EXPECT_EQ(m.m_ambR, 0);
  m.SetAmb(0x00FF0000u, 0);
  EXPECT_EQ(m.m_ambR, -255);
}

// ---- the older and oldest kernels ----

TEST(OldestKernels, TablesFromTheirFormulas) {
  uint8_t t[256];
  ASSERT_TRUE(posterizeOldTable(2, t));
  EXPECT_EQ(t[128], 0);
  EXPECT_EQ(t[129], 255);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 255);
  ASSERT_TRUE(levelsOldTable(0, 128, 255, 0, 255, t));
  EXPECT_EQ(t[64], 63);
  EXPECT_EQ(t[191], 190);
  EXPECT_EQ(t[128], 127);  // (128 - 128) / 127 x 0.5 + 0.5 = 0.5 -> trunc(127.5)
  ASSERT_TRUE(toneCurveOldTable(0, 0, t));
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(t[i], i, 1) << i;
  // Split 20 and curve 30, both recorded as integers: the values worked from the formula
  // in 32-bit floats (64: 0.251 + (0.3355 - 0.251) + (0.4508 - 0.5039) -> 71).
  {
    Block b(6, 1, [](int32_t x, int32_t) { return grey(uint8_t(std::array{32, 64, 100, 160, 200, 127}[size_t(x)])); });
    const sFltObj2 r = obj2(20, 30);
    ASSERT_TRUE(toneCurveOldKernel(&b.p, &r, 8));
    const int want[6] = {36, 71, 114, 190, 222, 147};
    for (int32_t x = 0; x < 6; ++x) EXPECT_NEAR(sBGRA::fromU32(b.at(x, 0)).G, want[x], 1) << x;
  }
  double c = 0, e = 0;
  ASSERT_TRUE(sharpenOldWeights(1.0f, c, e));
  EXPECT_NEAR(c, 41, 1e-9);
  EXPECT_NEAR(e, -10, 1e-9);
  EXPECT_FLOAT_EQ(gammaFactorOld(100), 1 / 0.3f);
  EXPECT_FLOAT_EQ(gammaFactorOld(-100), 0.3f);
}

// Records whose values divide by zero or index out of range are refused and change nothing.
TEST(OldestKernels, InvalidRecordsLeaveTheLayerAlone) {
  struct Case {
    const char* what;
    fptrFilter4 k;
    sFltObj6 r;
    int32_t len;
  };
  const auto six = [](std::initializer_list<uint32_t> v) {
    sFltObj6 r{};
    uint32_t* w = reinterpret_cast<uint32_t*>(&r);
    size_t i = 0;
    for (uint32_t x : v) w[i++] = x;
    return r;
  };
  const Case cases[] = {
      {"levels middle at black", levelsOldKernel, six({10, 10, 200, 0, 255}), 24},
      {"levels middle at white", levelsOldKernel, six({10, 200, 200, 0, 255}), 24},
      {"levels white below black", levelsOldKernel, six({200, 100, 50, 0, 255}), 24},
      {"levels beyond a byte", levelsOldKernel, six({0, 128, 255, 0, 100000}), 24},
      {"tone curve beyond the exponent's pole", toneCurveOldKernel, six({0, 143}), 8},
      {"colour saturation 128", colorAdjustOldKernel, six({0, 0, 128, 0}), 16},
      {"colour lightness 101", colorAdjustOldKernel, six({0, 101, 0, 0}), 16},
      {"posterize 1", posterizeOldKernel, six({1}), 8},
      {"posterize 255", posterizeOldKernel, six({255}), 8},
      {"mosaic 1", mosaicOldKernel, six({1}), 8},
      {"tiles of no colour", tilesOldKernel, six({0x00100000u, 0, 0, 0}), 16},
      {"tiles of four colours", tilesOldKernel, six({0x00100004u, 0, 0, 0}), 16},
      {"triangles of size 1", tilesOldKernel, six({0x00010101u, 0xFF0000FFu, 0, 0}), 16},
      {"clouds of no tile", cloudsOldKernel, six({0, 0, 1, 0, 10, 0}), 24},
      {"sharpen above 1", sharpenOldKernel, six({fbits(1.5f)}), 8},
      {"record of the wrong size", levelsOldKernel, six({0, 128, 255, 0, 255}), 16},
  };
  for (const Case& c : cases) {
    Block b(12, 9, [](int32_t x, int32_t y) { return sBGRA{uint8_t(x * 20), uint8_t(y * 25), 90, 255}.u32(); });
    const std::vector<uint32_t> before = b.all();
    EXPECT_FALSE(c.k(&b.p, &c.r, c.len)) << c.what;
    EXPECT_EQ(b.all(), before) << c.what;
  }
}

TEST(OldestKernels, NeighbourhoodAndPatternKernels) {
  // Code 8 reads only the pixels above and below: a vertical line stays, a horizontal
  // edge sharpens.
  {
    Block b(9, 9, [](int32_t x, int32_t y) { return x == 4 ? grey(200) : y < 4 ? grey(50) : grey(100); });
    ASSERT_TRUE(convolveSharpOldKernel(&b.p, nullptr, 0));
    for (int32_t y = 0; y < 9; ++y) EXPECT_EQ(b.at(4, y), grey(200)) << y;
    EXPECT_EQ(b.at(1, 3), grey((9 * 50 - 50 - 100) / 7));  // 42
    EXPECT_EQ(b.at(1, 4), grey((9 * 100 - 50 - 100) / 7));  // 107
  }
  // The older emboss of a flat area is mid grey; the older Gaussian keeps a flat area.
  {
    Block b(16, 12, [](int32_t, int32_t) { return grey(77); });
    const sFltObj2 r = obj2(fbits(0.7f), fbits(3.0f));
    ASSERT_TRUE(embossOldKernel(&b.p, &r, 8));
    for (uint32_t v : b.all()) ASSERT_EQ(v, grey(128));
    Block g(16, 12, [](int32_t, int32_t) { return grey(77); });
    const sFltObj2 s = obj2(fbits(2.0f));
    ASSERT_TRUE(gaussBlurOldKernel(&g.p, &s, 8));
    for (uint32_t v : g.all()) ASSERT_EQ(v, grey(77));
  }
  // Noise of range 0 or 1 draws only zeros; clouds of detail 0 and sigma 0 keep the layer.
  const std::pair<fptrFilter4, sFltObj2> keep[] = {
      {noiseOldKernel, obj2(0, 0)}, {noiseOldKernel, obj2(1, 1)}, {gaussBlurOldKernel, obj2(fbits(0.0f))}};
  for (const auto& [k, r] : keep) {
    Block b(10, 10, [](int32_t x, int32_t y) { return sBGRA{uint8_t(x * 7), uint8_t(y * 9), 3, 255}.u32(); });
    const std::vector<uint32_t> before = b.all();
    ASSERT_TRUE(k(&b.p, &r, 8));
    EXPECT_EQ(b.all(), before);
  }
  // Squares of two colours alternate from the filter rectangle's corner.
  {
    Block b(12, 8, [](int32_t, int32_t) { return 0u; });
    sFltObj4 r{};
    r.data0.bits = 0x00040002u;  // two colours, squares, size 4
    r.data1.bits = 0xFFFF0000u;
    r.data2.bits = 0xFF0000FFu;
    ASSERT_TRUE(tilesOldKernel(&b.p, &r, 16));
    EXPECT_EQ(b.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(b.at(4, 0), 0xFF0000FFu);
    EXPECT_EQ(b.at(5, 5), 0xFFFF0000u);
    EXPECT_EQ(b.at(11, 7), 0xFF0000FFu);
    // Triangles cover the layer with both colours.
    Block t(24, 24, [](int32_t, int32_t) { return 0u; });
    r.data0.bits = 0x00080102u;
    ASSERT_TRUE(tilesOldKernel(&t.p, &r, 16));
    int red = 0, blue = 0;
    for (uint32_t v : t.all()) red += v == 0xFFFF0000u, blue += v == 0xFF0000FFu;
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
  }
  // A twirl in the square keeps every pixel outside the inscribed circle... and beyond
  // the square itself.
  {
    Block b(20, 20, [](int32_t x, int32_t y) { return sBGRA{uint8_t(x * 12), uint8_t(y * 12), 0, 255}.u32(); });
    const std::vector<uint32_t> before = b.all();
    sFltObj4 r{};
    r.data0.setFloat(0.5f);
    r.data1.setAll(1);
    r.data2.setFloat(0.5f);
    r.data3.setFloat(0.5f);
    ASSERT_TRUE(twirlOldKernel(&b.p, &r, 16));
    EXPECT_NE(b.all(), before);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 20; ++x) {
        if ((x - 10) * (x - 10) + (y - 10) * (y - 10) < 100) continue;
        ASSERT_EQ(b.at(x, y), before[size_t(y) * 20 + size_t(x)]) << x << "," << y;
      }
  }
  // A wave of vertical amplitude 0 displaces by the column alone: over vertical stripes
  // every row comes out the same, and shifted.
  {
    Block b(32, 16, [](int32_t x, int32_t) { return sBGRA{uint8_t(x * 8), 0, 0, 255}.u32(); });
    sFltObj6 r{};
    r.data0.setFloat(3.0f);
    r.data1.setFloat(0.0f);
    r.data2.setFloat(1.0f);
    r.data3.setFloat(2.0f);
    ASSERT_TRUE(waveOldKernel(&b.p, &r, 24));
    bool moved = false;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        ASSERT_EQ(b.at(x, y), b.at(x, 0)) << x << "," << y;
        moved |= sBGRA::fromU32(b.at(x, y)).B != x * 8;
      }
    EXPECT_TRUE(moved);
  }
}

// The oldest blurs' taps, worked by hand from the 16.16 steps.
TEST(OldestKernels, MotionBlurAndMosaicTaps) {
  // Angle 0, distance 2: start 2.0, step trunc(-4/3/2 x 65536) = -43690, seven taps whose
  // offsets (toward zero) are 2, 1, 0, 0, 0, -1, -1: (v+2 + v+1 + 3 v + 2 v-1) / 7.
  {
    Block b(12, 1, [](int32_t x, int32_t) { return grey(uint8_t(x * 10)); });
    const sFltObj2 r = obj2(2, fbits(0.0f));
    ASSERT_TRUE(motionBlurOldKernel(&b.p, &r, 8));
    EXPECT_EQ(b.at(5, 0), grey((70 + 60 + 3 * 50 + 2 * 40) / 7));  // 51
  }
  // Cells of 3 from the origin over 5 x 4; the last column and row repeat into the
  // cells that pass the edge.
  {
    Block b(5, 4, [](int32_t x, int32_t y) { return grey(uint8_t(x * 10 + y * 50)); });
    const sFltObj2 r = obj2(3);
    ASSERT_TRUE(mosaicOldKernel(&b.p, &r, 8));
    EXPECT_EQ(b.at(4, 1), grey(780 / 9));   // x 3, 4, 4 over rows 0..2: 86
    EXPECT_EQ(b.at(1, 3), grey(1440 / 9));  // row 3 thrice: 160
    EXPECT_EQ(b.at(0, 0), grey((30 * 3 + 50 * 3 * 3) / 9));
  }
}

// ---- the older codes on a document ----

namespace {
struct Doc : zvtest::FilterDoc {
  Doc() {
    resetLastFilterValues();
    TMTC img(40, 30);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x)
        *img.pixel(x, y) =
            sBGRA{uint8_t(x * 6), uint8_t(y * 8), uint8_t((x * y) & 255), uint8_t(x > 30 ? 90 : 255)};
    EXPECT_TRUE(make(img));
  }
  SEventHdr lastEvent() const {
    SEventHdr h{};
    paper->getEventRecorder()->getLastEventHead(h);
    return h;
  }
};
}  // namespace

// Each older code recorded live under its own code and group, played back to the same
// bytes, and undone to the bytes before.
TEST(OlderFilterReplay, EachOlderCodeRecordsUnderItselfAndUndoesExactly) {
  for (const SFilterInfo& f : filterTable()) {
    const bool older = f.code == 39 || f.code == 74 || f.code == 10 || (f.code >= 32 && f.code <= 38) ||
                       f.code == 2 || f.code == 3 || f.code == 8 || f.code == 9 || f.code == 16 ||
                       (f.code >= 18 && f.code <= 23);
    if (!older) continue;
    SCOPED_TRACE(f.name);
    Doc d;
    const std::vector<uint32_t> before = d.pixels();
    ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, f, lastFilterValues(f)));
    const uint8_t group = f.record == eFltRecord::light  ? 38
                          : f.record == eFltRecord::obj2 ? 33
                          : f.record == eFltRecord::obj4 ? 34
                          : f.record == eFltRecord::obj6 ? 35
                                                         : 32;
    EXPECT_EQ(d.lastEvent().group, group);
    EXPECT_EQ(d.lastEvent().code, f.code);
    const std::vector<uint32_t> after = d.pixels();
    std::vector<uint32_t> played;
    std::string why;
    ASSERT_TRUE(d.replay(played, why)) << why;
    EXPECT_EQ(played, after);
    sRect r{};
    udUpdateType t = 0;
    ASSERT_TRUE(d.paper->eventLayerUndo(d.flow(), d.idx, r, t));
    EXPECT_EQ(d.pixels(), before);
  }
}

TEST(OlderFilterReplay, LightingBlocksOfManyLightsAndBadBlocks) {
  Doc d;
  std::vector<SFltLight> many(17, pointLight(0.5f, 0.5f, 10, 100, 50, 0xFFFFFFFFu));
  Lights L(many, 0x00808080u, 100);
  const std::vector<uint32_t> before = d.pixels();
  ASSERT_TRUE(eventFilterLightingReplay(*d.paper, d.flow(), d.idx, 39, L.c, true));
  EXPECT_NE(d.pixels(), before);
  EXPECT_EQ(d.lastEvent().code, 39);
  // The current filter takes exactly one light; a short block is refused.
  EXPECT_FALSE(eventFilterLightingReplay(*d.paper, d.flow(), d.idx, 74, L.c, false));
  Lights one({many[0]}, 0x00808080u, 100);
  one.c.allLen = 55;
  EXPECT_FALSE(eventFilterLightingReplay(*d.paper, d.flow(), d.idx, 39, one.c, false));
}

// ---- the floor ----

namespace {

std::shared_ptr<TMTC> flatTexture(int32_t w, int32_t h, uint32_t c) {
  auto t = std::make_shared<TMTC>(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) *t->pixel(x, y) = sBGRA::fromU32(c);
  return t;
}

// Ceiling red, floor blue, pitch 0, transparent surroundings, drawn to infinity.
SFltFloor twoPlanes() {
  SFltFloor r;
  initFltFloor(r);
  SFltFloorParam& f = r.sfloor;
  f.x = f.z = 50;
  f.y = 50;
  f.eye2scr = 100;
  f.skyheight = 100;
  f.alpha = 100;
  f.clear = 1;
  f.texEnbFlag = 3;
  f.version = 3;
  f.tex0w = f.tex0h = f.tex1w = f.tex1h = 256;
  r.stex[0].tc = flatTexture(256, 256, 0xFFFF0000u);
  r.stex[1].tc = flatTexture(256, 256, 0xFF0000FFu);
  return r;
}

}  // namespace

TEST(Floor, RecordInitAndThePitchZeroHorizon) {
  SFltFloor r;
  std::memset(&r.sfloor, 0xAB, sizeof r.sfloor);
  initFltFloor(r);
  EXPECT_EQ(r.sfloor.drawfar, 1);
  EXPECT_EQ(r.sfloor.maxfar, 30);
  EXPECT_EQ(r.sfloor.version, 0);

  const SFltFloor f = twoPlanes();
  for (fptrFilter4 k : {floorKernel, floorKernelV1}) {
    // Odd height: the middle row is the horizon, the byte-wise mean of both planes.
    Block b(20, 9, [](int32_t, int32_t) { return grey(50); });
    ASSERT_TRUE(k(&b.p, &f, kFltFloorLen));
    for (int32_t x = 0; x < 20; ++x) {
      // Full coverage through the replacing writer, up to its rounding.
      const sBGRA c = sBGRA::fromU32(b.at(x, 4));
      ASSERT_NEAR(c.R, 127, 1) << x;
      ASSERT_NEAR(c.B, 127, 1) << x;
      ASSERT_LE(c.G, 1) << x;
      ASSERT_GE(c.A, 254) << x;
    }
    const sBGRA top = sBGRA::fromU32(b.at(3, 0)), bottom = sBGRA::fromU32(b.at(3, 8));
    EXPECT_GT(top.R, top.B);
    EXPECT_GT(bottom.B, bottom.R);
    // Even height: no row lies on the horizon.
    Block e(20, 8, [](int32_t, int32_t) { return grey(50); });
    ASSERT_TRUE(k(&e.p, &f, kFltFloorLen));
    for (int32_t y = 0; y < 8; ++y) {
      const sBGRA c = sBGRA::fromU32(e.at(5, y));
      EXPECT_GT(std::abs(int(c.R) - int(c.B)), 50) << y;  // one plane, never the mean
    }
  }
  // Without any texture the kernel refuses; a texture whose sides are not powers of two
  // is never wrapped by a mask (the plane is left out).
  SFltFloor none = f;
  none.stex[0].tc.reset();
  none.stex[1].tc.reset();
  Block b(8, 8, [](int32_t, int32_t) { return grey(50); });
  EXPECT_FALSE(floorKernel(&b.p, &none, kFltFloorLen));
  SFltFloor odd = f;
  odd.stex[0].tc = flatTexture(100, 50, 0xFF00FF00u);
  Block o(20, 9, [](int32_t, int32_t) { return grey(50); });
  ASSERT_TRUE(floorKernel(&o.p, &odd, kFltFloorLen));
  for (uint32_t v : o.all()) ASSERT_NE(v, 0xFF00FF00u);
}

// Opacity 100 covers every drawn pixel fully (510 less any weight is still 255 or more):
// near rows, rows beyond a short far limit and the horizon alike, through each writer.
TEST(Floor, FullOpacityCoversEveryPixelFully) {
  for (uint8_t clear : {uint8_t(0), uint8_t(1)})
    for (uint8_t maxfar : {uint8_t(0), uint8_t(100)}) {
      SCOPED_TRACE(std::to_string(clear) + " " + std::to_string(maxfar));
      SFltFloor f = twoPlanes();
      f.sfloor.clear = clear;
      f.sfloor.maxfar = maxfar;
      f.sfloor.farcol = sBGRA{0, 255, 0, 255};
      Block b(30, 21, [](int32_t, int32_t) { return grey(50, 100); });
      ASSERT_TRUE(floorKernel(&b.p, &f, kFltFloorLen));
      for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(sBGRA::fromU32(b.at(x, y)).A, 255) << x << "," << y;
    }
}

// The ceiling left out: with transparent surroundings the upper half is cleared unless
// the layer's picture stays under the result; with the far colour it stays as it was.
TEST(Floor, AnUndrawnCeilingClearsOrKeepsTheUpperHalf) {
  struct Case {
    uint8_t clear, keep;
    bool cleared;
  };
  for (const Case c : {Case{1, 0, true}, Case{1, 1, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.clear) + " " + std::to_string(c.keep));
    SFltFloor f = twoPlanes();
    f.sfloor.texEnbFlag = 2;
    f.sfloor.clear = c.clear;
    f.sfloor.useOrgPic = c.keep;
    Block b(20, 10, [](int32_t, int32_t) { return grey(50); });
    ASSERT_TRUE(floorKernel(&b.p, &f, kFltFloorLen));
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 20; ++x)
        ASSERT_EQ(sBGRA::fromU32(b.at(x, y)).A == 0, c.cleared) << x << "," << y;
    // The floor below (blue, fogged toward the black far colour without transparency).
    EXPECT_GT(sBGRA::fromU32(b.at(3, 8)).B, 150);
    EXPECT_LT(sBGRA::fromU32(b.at(3, 8)).R, 30);
  }
}

TEST(Floor, TheOldestRendererMapsRowsOntoBothPlanes) {
  CInfinitePlane pl;
  ASSERT_TRUE(pl.Initialize(40, 20, 0));
  // maxfar 0 behaves as 1: (1/100)^1.5 of 199 near limits above the near limit.
  EXPECT_EQ(pl.m_maxnear, 15u);
  EXPECT_EQ(pl.m_maxfar, uint32_t(0.001 * 199 * 15 + 15));
  SFltFloor f = twoPlanes();
  f.sfloor.version = 0;
  Block b(40, 20, [](int32_t, int32_t) { return grey(50); });
  ASSERT_TRUE(floorKernelV0(&b.p, &f, kFltFloorLen));
  // Rows above the middle look at the plane at height 0 (the first texture), rows below
  // at the second.
  EXPECT_GT(sBGRA::fromU32(b.at(10, 2)).R, 200);
  EXPECT_GT(sBGRA::fromU32(b.at(10, 17)).B, 200);
  // Without both textures the layer is left as it is.
  SFltFloor one = f;
  one.stex[1].tc.reset();
  Block c(10, 10, [](int32_t, int32_t) { return grey(50); });
  const std::vector<uint32_t> before = c.all();
  ASSERT_TRUE(floorKernelV0(&c.p, &one, kFltFloorLen));
  EXPECT_EQ(c.all(), before);
}

// Floors of every version, with layer and loaded textures, live and played back.
TEST(FloorReplay, EachVersionPlaysBackToTheSameBytesAndUndoes) {
  for (uint8_t version : {uint8_t(0), uint8_t(1), uint8_t(3)})
    for (bool loaded : {false, true}) {
      SCOPED_TRACE(std::to_string(version) + (loaded ? " loaded" : " layer"));
      Doc d;
      const std::vector<uint32_t> before = d.pixels();
      SFltFloor f = twoPlanes();
      f.sfloor.version = version;
      f.sfloor.head = 0.3f;
      f.sfloor.pitch = 0.1f;
      f.sfloor.clear = 0;
      f.sfloor.farcol = sBGRA{10, 200, 30, 255};
      f.sfloor.texTypeFlag = loaded ? 2 : 0;  // the floor's texture is a loaded picture
      f.stex[1].tc = flatTexture(100, 50, 0xFF2040F0u);
      f.sfloor.tex1w = 100, f.sfloor.tex1h = 50;
      ASSERT_TRUE(doFilterFloor(*d.paper, d.flow(), d.idx, &f));
      EXPECT_EQ(d.lastEvent().code, 99);
      const std::vector<uint32_t> after = d.pixels();
      EXPECT_NE(after, before);
      std::vector<uint32_t> played;
      std::string why;
      ASSERT_TRUE(d.replay(played, why)) << why;
      EXPECT_EQ(played, after);
      sRect r{};
      udUpdateType t = 0;
      ASSERT_TRUE(d.paper->eventLayerUndo(d.flow(), d.idx, r, t));
      EXPECT_EQ(d.pixels(), before);
    }
}

// The menu's floor (the layer's picture on both planes) at each record version, through
// the filter table as the test driver writes such recordings.
TEST(FloorReplay, TheTablesFloorAtEachVersionPlaysBack) {
  const SFilterInfo& f = *findFilter("floor");
  for (const char* version : {"0", "1", "3"}) {
    SCOPED_TRACE(version);
    Doc d;
    ASSERT_TRUE(d.paper->eventSelectRect(d.flow(), d.idx, {3, 4}, {33, 25}, matNew, true));
    SFltRecord r = lastFilterValues(f);
    std::string why;
    ASSERT_TRUE(setFilterKey(f, r, "version", version, why)) << why;
    ASSERT_TRUE(setFilterKey(f, r, "pitch", "0.2", why)) << why;
    ASSERT_TRUE(setFilterKey(f, r, "transparent", "0", why)) << why;
    const std::vector<uint32_t> before = d.pixels();
    ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, f, r));
    EXPECT_EQ(d.lastEvent().code, 99);
    EXPECT_NE(d.pixels(), before);
    std::vector<uint32_t> played;
    ASSERT_TRUE(d.replay(played, why)) << why;
    EXPECT_EQ(played, d.pixels());
  }
}

// A recording that carries a texture of another size than 256 x 256 (written straight
// by the recorder): the player resamples it on receipt, as the command does.
TEST(FloorReplay, AReceivedTextureOfAnySizeIsResampled) {
  SFltFloor f = twoPlanes();
  f.sfloor.texTypeFlag = 1;
  f.stex[0].tc = flatTexture(100, 50, 0xFFFF8000u);
  for (int32_t y = 0; y < 50; ++y) *f.stex[0].tc->pixel(y, y) = sBGRA{0, 0, 0, 255};
  f.sfloor.tex0w = 100, f.sfloor.tex0h = 50;
  Doc live;
  ASSERT_TRUE(doFilterFloor(*live.paper, live.flow(), live.idx, &f));
  Doc raw;
  SFloorTexture t0, t1;
  t0.image = f.stex[0].tc.get();
  uint8_t param[63];
  std::memcpy(param, &f.sfloor, 63);
  ASSERT_TRUE(recordFloorFilterPacket(*raw.paper->getEventRecorder(), uint16_t(raw.idx), 0, param, t0, t1));
  std::vector<uint32_t> played;
  std::string why;
  ASSERT_TRUE(raw.replay(played, why)) << why;
  EXPECT_EQ(played, live.pixels());
}

// Triangles of every size, from one step of half a pixel to cells far larger than the
// layer, paint these pixels: the table pins the results for any change to how the cells
// are drawn (the polygon filler clips at the mask's edges, so a mask drawn in part is not
// the same mask).
TEST(OldestKernels, TrianglesOfAnySizeKeepTheirPixels) {
  const struct {
    uint32_t size;
    uint64_t hash;
  } cases[] = {{2, 0x40db8dcc71406f3eull},   {3, 0xa1e7ba4e2180dbcbull},    {9, 0xcf5885a1a57be939ull},
               {40, 0x66ff45f2deb69ca5ull},  {255, 0xfd5fbad949480123ull},  {1000, 0x51c8f9b5312aaab1ull},
               {4000, 0x990bb73698e5549full}, {7000, 0xd5b593057bd505e4ull}, {9000, 0}};
  for (const auto& c : cases) {
    Block b(37, 23, [](int32_t x, int32_t y) { return sBGRA{uint8_t(x * 5), uint8_t(y * 9), 90, 255}.u32(); });
    sFltObj4 r{};
    r.data0.bits = (c.size << 16) | 0x0103u;  // three colours, triangles
    r.data1.bits = 0xFFFF0000u;
    r.data2.bits = 0x800000FFu;
    r.data3.bits = 0xFF00FF00u;
    // Cells far beyond any layer (over 2^26 mask pixels) stay refused.
    ASSERT_EQ(tilesOldKernel(&b.p, &r, 16), c.size < 8000) << c.size;
    if (c.size >= 8000) continue;
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the pixels
    for (uint32_t v : b.all())
      for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
    EXPECT_EQ(h, c.hash) << c.size;
  }
}

}  // namespace zvt_filters_OlderFilters_test
