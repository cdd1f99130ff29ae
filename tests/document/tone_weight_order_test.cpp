// A tiled layer laid through its tone and mask: the weight handed to the pixel routine is
// a chain of byte products, each cut to a byte, so its order changes the result for about
// a fifth of pixels. The expected weights are written out from the factor order each
// pair of images uses, not from the loops.
#include <gtest/gtest.h>

#include <functional>

#include "document/layers/LayerLoops.h"
#include "ZvTest.h"

namespace zvt_document_tone_weight_order_test {

namespace {

using namespace zv;

inline uint32_t mul(uint32_t a, uint32_t b) { return (a * b * 32897u) >> 23; }

// Writes the weight it is handed into the pixel, so the test reads weights, not colours.
void recordWeight(sBGRA* d, uint32_t, uint8_t w) { *d = sBGRA::fromU32(0xAB000000u | w); }

struct HashTone : CPatObj {
  uint8_t getValue(int32_t x, int32_t y, int32_t) override { return uint8_t((x * 29 + y * 71 + 13) & 255); }
};

constexpr int32_t kW = 64, kH = 32;
constexpr uint32_t kUniform = 0x9C336699u;  // block (0, 0) stays one translucent colour
constexpr uint32_t kUntouched = 0x12345678u;
constexpr uint32_t kA = 201;

using Formula = std::function<uint32_t(uint32_t S, uint32_t P, uint32_t M, bool uniform)>;

TEST(ToneWeightOrder, TiledSourceWeighsInTheOrderOfItsPair) {
  zvtest::TestRng rng(7);
  CBlockVMTC src(kW, kH);
  ASSERT_EQ(src.BlockUnitSize(), 32);
  sBox left{0, 0, 32, kH};
  src.fillImage(left, kUniform);
  src.setAlpha(left, kUniform >> 24);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 32; x < kW; ++x) src.setPixel(x, y, (uint32_t(rng.next()) & 0xFFFFFFu) | uint32_t(x * 8 + y) << 24);
  ASSERT_FALSE(src.seekBlockBP(0, 0, false)->committed());
  ASSERT_TRUE(src.seekBlockBP(1, 0, false)->committed());
  CBlockVCH mask(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) mask.setPixel(x, y, rng.byte());
  HashTone tone;

  // Onto a flat image: pixels ((A·P)·S)·M, a one-colour block ((A·cA)·P)·M; onto a tiled
  // one: pixels ((A·M)·P)·S, a one-colour block the same as onto a flat one; the blend
  // loops (A·P)·M in both.
  struct Case {
    const char* name;
    bool toTiled, blend, useTone, useMask;
    Formula want;
  };
  const Case cases[] = {
      {"to flat, tone", false, false, true, false,
       [](uint32_t S, uint32_t P, uint32_t, bool u) { return u ? mul(mul(kA, S), P) : mul(mul(kA, P), S); }},
      {"to flat, tone and mask", false, false, true, true,
       [](uint32_t S, uint32_t P, uint32_t M, bool u) {
         return u ? mul(mul(mul(kA, S), P), M) : mul(mul(mul(kA, P), S), M);
       }},
      {"to flat, mask", false, false, false, true,
       [](uint32_t S, uint32_t, uint32_t M, bool) { return mul(M, mul(kA, S)); }},
      {"to flat, blend with tone and mask", false, true, true, true,
       [](uint32_t, uint32_t P, uint32_t M, bool) { return mul(mul(kA, P), M); }},
      {"to tiled, tone", true, false, true, false,
       [](uint32_t S, uint32_t P, uint32_t, bool u) { return u ? mul(mul(kA, S), P) : mul(mul(kA, P), S); }},
      {"to tiled, mask", true, false, false, true,
       [](uint32_t S, uint32_t, uint32_t M, bool u) { return u ? mul(M, mul(kA, S)) : mul(S, mul(kA, M)); }},
      {"to tiled, tone and mask", true, false, true, true,
       [](uint32_t S, uint32_t P, uint32_t M, bool u) {
         return u ? mul(M, mul(P, mul(kA, S))) : mul(S, mul(P, mul(kA, M)));
       }},
      {"to tiled, blend with tone and mask", true, true, true, true,
       [](uint32_t, uint32_t P, uint32_t M, bool) { return mul(M, mul(kA, P)); }},
  };
  // The source box starts at (0, 0); mask and tone are read from shifted origins so that
  // a mix-up of the positions shows too.
  const TPoint maskPos{0, 0}, patPos{5, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCompOpts o;
    o.fn = recordWeight;
    o.W = kA;
    o.blend = c.blend;
    if (c.useMask) {
      o.mask = &mask;
      o.maskPos = maskPos;
    }
    if (c.useTone) {
      o.tone = &tone;
      o.patPos = patPos;
    }
    const sBox box{0, 0, kW, kH};
    TMTC flat(kW, kH);
    CBlockVMTC tiled(kW, kH);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        *flat.pixel(x, y) = sBGRA::fromU32(kUntouched);
        tiled.setPixel(x, y, kUntouched);
      }
    if (c.toTiled)
      ASSERT_TRUE(compositeTiledToTiled(tiled, src, box, {0, 0}, o));
    else
      ASSERT_TRUE(compositeTiledToFlat(flat, src, box, {0, 0}, o));
    int differs = 0;  // pixels where another order would have given another weight
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const bool uniform = x < 32;
        const uint32_t S = src.getColor(x, y) >> 24;
        const uint32_t P = c.useTone ? tone.getValue(patPos.x + x, patPos.y + y, 0) : 255;
        const uint32_t M = c.useMask ? mask.pixelGet2(maskPos.x + x, maskPos.y + y, 0) : 255;
        const uint32_t w = c.want(S, P, M, uniform);
        const uint32_t expect = w ? 0xAB000000u | w : kUntouched;
        const uint32_t got = c.toTiled ? tiled.getColor(x, y) : flat.pixel(x, y)->u32();
        ASSERT_EQ(got, expect) << "at " << x << "," << y << " S " << S << " P " << P << " M " << M;
        if (c.blend ? w != mul(mul(kA, M), P) : w != mul(mul(mul(kA, S), M), P)) ++differs;
      }
    if (c.useTone && c.useMask) {
      EXPECT_GT(differs, 0) << "the fixture does not tell the orders apart";
    }
  }
}

}  // namespace

}  // namespace zvt_document_tone_weight_order_test
