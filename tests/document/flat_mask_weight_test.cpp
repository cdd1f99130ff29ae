// A flat image laid through a flat mask weighs each pixel as opacity x mask, then the
// source alpha, each product divided by 255 in that order; the product order changes
// the byte for about a fifth of triples.
#include <gtest/gtest.h>

#include <memory>

#include "document/layers/Layer.h"
#include "pixels/BlendKernels.h"
#include "ZvTest.h"

namespace zvt_document_flat_mask_weight_test {

namespace {

using namespace zv;

inline uint32_t mulW(uint32_t a, uint32_t b) { return (a * b * 32897u) >> 23; }

TEST(FlatMaskWeight, OpacityThenMaskThenSourceAlpha) {
  // Source alpha x along each row, masks spread over every value, destinations opaque
  // and half covered; the layer's opacity 173 with the caller's 255. The normal mode takes
  // the packed row, multiply the per-pixel loop.
  constexpr int32_t kW = 256, kH = 4;
  zvtest::TestRng rng(42);
  TMTC src(kW, kH), base(kW, kH);
  TChannel mask(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      *src.pixel(x, y) = sBGRA::fromU32((uint32_t(rng.next()) & 0xFFFFFFu) | uint32_t(x) << 24);
      *mask.byteAt(x, y) = uint8_t((x * 37 + y * 101) & 255);
      *base.pixel(x, y) = sBGRA::fromU32((uint32_t(rng.next()) & 0xFFFFFFu) | (y % 2 ? 0x80000000u : 0xFF000000u));
    }
  for (const TLayerMode mode : {LM_STD, LM_MUL}) {
    auto layer = std::make_unique<CLayerData>(0, false);
    ASSERT_TRUE(layer->createLayer(kW, kH, 32, mode, ltRaster));
    ASSERT_TRUE(layer->CreateLayerMask(kW, kH, 255));
    layer->setOpacity(173);
    const sBox box{0, 0, kW, kH};
    for (const bool mix : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << (mix ? " mix" : " blt"));
      const fptrPixelPut4core fn = mix ? getLayerParam(mode)->fnMix : getLayerParam(mode)->fnBlt;
      TMTC got(base), want(base);
      if (mix)
        layer->mixFlatLayerImage(got, src, {0, 0}, nullptr, 255, 0x100000, 0, box, &mask, {0, 0});
      else
        layer->bltFlatLayerImage(got, src, {0, 0}, nullptr, nullptr, 255, 0x100000, 0, box, &mask, {0, 0});
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          const uint32_t col = src.pixel(x, y)->u32();
          if (const uint32_t w = mulW(mulW(173, *mask.byteAt(x, y)), col >> 24)) fn(want.pixel(x, y), col, uint8_t(w));
        }
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
          ASSERT_EQ(got.pixel(x, y)->u32(), want.pixel(x, y)->u32()) << "at " << x << "," << y;
    }
  }
}

}  // namespace

}  // namespace zvt_document_flat_mask_weight_test
