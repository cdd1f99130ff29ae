// The layer composites onto a flat image take the packed row of the blend kernel where it
// has one; every mode, in both the blt and the mix family, must give the bytes of the plain
// per-pixel loop: weight (W x source alpha x 32897) >> 23, a pixel of weight 0 left alone.
#include <gtest/gtest.h>

#include <memory>

#include "document/layers/Layer.h"
#include "pixels/BlendRows.h"
#include "pixels/PixelMemory.h"
#include "ZvTest.h"

namespace zvt_document_layer_compose_rows_test {

namespace {

using namespace zv;

constexpr int32_t kVersion = 0x100000;  // any version past the oldest documents' switches

inline uint32_t mulW(uint32_t a, uint32_t b) { return (a * b * 32897u) >> 23; }

// Random colours in runs: fully transparent, fully opaque and mixed alphas, so rows hold
// weight-0 pixels, weight-W pixels and everything between, at every lane position.
uint32_t runPixel(zvtest::TestRng& rng, int& runLeft, int& kind) {
  if (runLeft-- <= 0) {
    runLeft = int(rng.next() % 11);
    kind = int(rng.next() % 3);
  }
  const uint32_t rgb = uint32_t(rng.next()) & 0xFFFFFFu;
  const uint32_t a = kind == 0 ? 0u : kind == 1 ? 255u : uint32_t(rng.byte());
  return rgb | a << 24;
}

void fillFlat(TMTC& img, zvtest::TestRng& rng) {
  int run = 0, kind = 0;
  for (int32_t y = 0; y < img.size().y; ++y)
    for (int32_t x = 0; x < img.size().x; ++x) *img.pixel(x, y) = sBGRA::fromU32(runPixel(rng, run, kind));
}

// Committed blocks of random runs, and blocks left as one uniform colour (translucent,
// opaque or transparent) so the uniform-run path is taken too.
std::unique_ptr<CLayerData> randomLayer(int32_t w, int32_t h, TLayerMode m, uint8_t opacity, zvtest::TestRng& rng) {
  auto l = std::make_unique<CLayerData>(0, false);
  EXPECT_TRUE(l->createLayer(w, h, 32, m, ltRaster));
  CBlockVMTC& img = *l->imageTC;
  const int32_t u = img.BlockUnitSize();
  const uint32_t uniforms[3] = {0xB4123456u, 0xFF89ABCDu, 0x00FFFFFFu};
  int run = 0, kind = 0;
  for (int32_t by = 0; by * u < h; ++by)
    for (int32_t bx = 0; bx * u < w; ++bx) {
      sBox b{bx * u, by * u, u, u};
      const int sel = (bx + 2 * by) % 4;
      if (sel < 3) {
        img.fillImage(b, uniforms[sel]);  // the colour channels only
        sBox a = b;
        img.setAlpha(a, uniforms[sel] >> 24);
        continue;
      }
      for (int32_t y = b.y; y < std::min(h, b.y + u); ++y)
        for (int32_t x = b.x; x < std::min(w, b.x + u); ++x) img.setPixel(x, y, runPixel(rng, run, kind));
    }
  img.shrinkMemory(false);
  int uniformBlocks = 0;
  for (int32_t by = 0; by * u < h; ++by)
    for (int32_t bx = 0; bx * u < w; ++bx)
      if (const SBlockPack* p = img.seekBlockBP(bx, by, false); p && !p->committed()) ++uniformBlocks;
  EXPECT_GT(uniformBlocks, 0) << "the fixture must keep uniform blocks";
  l->setOpacity(opacity);
  return l;
}

// The per-pixel reference: source (box.x + i, box.y + j) onto dpos + (i, j) where both exist.
template <class Src>
void referenceBlt(TMTC& dst, Src srcAt, sSize srcSize, sBox box, TPoint dpos, uint32_t W, fptrPixelPut4core fn) {
  for (int32_t j = 0; j < box.h; ++j)
    for (int32_t i = 0; i < box.w; ++i) {
      const int32_t sx = box.x + i, sy = box.y + j, dx = dpos.x + i, dy = dpos.y + j;
      if (sx < 0 || sy < 0 || sx >= srcSize.x || sy >= srcSize.y) continue;
      if (dx < 0 || dy < 0 || dx >= dst.size().x || dy >= dst.size().y) continue;
      const uint32_t col = srcAt(sx, sy);
      if (const uint32_t w = mulW(W, col >> 24)) fn(dst.pixel(dx, dy), col, uint8_t(w));
    }
}

::testing::AssertionResult sameBytes(const TMTC& a, const TMTC& b) {
  for (int32_t y = 0; y < a.size().y; ++y)
    for (int32_t x = 0; x < a.size().x; ++x)
      if (a.pixel(x, y)->u32() != b.pixel(x, y)->u32())
        return ::testing::AssertionFailure()
               << "first difference at (" << x << ", " << y << "): " << std::hex << a.pixel(x, y)->u32() << " vs "
               << b.pixel(x, y)->u32();
  return ::testing::AssertionSuccess();
}

struct SPlacement {
  sBox box;
  TPoint dpos;
  uint32_t opacity;  // the caller's opacity argument
};
// Odd widths, boxes reaching past the source, destinations partly off the image.
const SPlacement kPlacements[] = {
    {{0, 0, 77, 45}, {0, 0}, 255},     {{3, 5, 61, 31}, {9, 2}, 200},  {{-7, 1, 90, 40}, {-4, -3}, 255},
    {{30, 10, 47, 35}, {50, 20}, 128}, {{1, 0, 5, 3}, {66, 40}, 1},    {{0, 0, 77, 45}, {13, 7}, 254},
};

// Every mode that has a packed row must be among those tried, so the fast path is exercised.
TEST(LayerComposeRows, EveryModeMatchesThePerPixelLoop) {
  zvtest::TestRng rng(0x5eed);
  int withRow = 0;
  for (int m = 0; m < LM_COUNT; ++m) {
    const TLayerMode mode = TLayerMode(m);
    auto layer = randomLayer(77, 45, mode, m % 2 ? 255 : 173, rng);
    CBlockVMTC& img = *layer->imageTC;
    TMTC flatSrc(77, 45);
    for (int32_t y = 0; y < 45; ++y)
      for (int32_t x = 0; x < 77; ++x) *flatSrc.pixel(x, y) = sBGRA::fromU32(img.getColor(x, y));
    TMTC base(83, 51);
    fillFlat(base, rng);
    const bool passThroughMix = mode == LM_PASSTHROUGH;  // its mix takes the whole pixel: no blt weighting
    const fptrPixelPut4core flatBlt = getLayerParam(mode)->fnBlt, flatMix = getLayerParam(mode)->fnMix;
    withRow += (findBlendRow(layer->GetBltFuncPtr()) != nullptr) + (findBlendRow(layer->GetMixFuncPtr()) != nullptr);
    for (const SPlacement& p : kPlacements) {
      SCOPED_TRACE(::testing::Message() << "mode " << m << " box " << p.box.x << "," << p.box.y << " " << p.box.w
                                        << "x" << p.box.h << " at " << p.dpos.x << "," << p.dpos.y << " opacity "
                                        << p.opacity);
      const uint32_t W = mulW(layer->Opacity(), p.opacity);
      auto tiledAt = [&](int32_t x, int32_t y) { return img.getColor(x, y); };
      auto flatAt = [&](int32_t x, int32_t y) { return flatSrc.pixel(x, y)->u32(); };
      const sSize sz{77, 45};
      {
        TMTC got(base), want(base);
        layer->bltToEx(got, 0, nullptr, p.opacity, kVersion, p.box, p.dpos);
        referenceBlt(want, tiledAt, sz, p.box, p.dpos, W, layer->GetBltFuncPtr());
        EXPECT_TRUE(sameBytes(got, want)) << "bltToEx";
      }
      if (!passThroughMix) {
        TMTC got(base), want(base);
        layer->mixToEx(got, 0, nullptr, p.opacity, kVersion, p.box, p.dpos);
        referenceBlt(want, tiledAt, sz, p.box, p.dpos, W, layer->GetMixFuncPtr());
        EXPECT_TRUE(sameBytes(got, want)) << "mixToEx";
      }
      {
        TMTC got(base), want(base);
        layer->bltFlatLayerImage(got, flatSrc, p.dpos, nullptr, nullptr, p.opacity, kVersion, 0, p.box, nullptr, {});
        referenceBlt(want, flatAt, sz, p.box, p.dpos, W, flatBlt);
        EXPECT_TRUE(sameBytes(got, want)) << "bltFlatLayerImage";
      }
      if (!passThroughMix) {
        TMTC got(base), want(base);
        layer->mixFlatLayerImage(got, flatSrc, p.dpos, nullptr, p.opacity, kVersion, 0, p.box, nullptr, {});
        referenceBlt(want, flatAt, sz, p.box, p.dpos, W, flatMix);
        EXPECT_TRUE(sameBytes(got, want)) << "mixFlatLayerImage";
      }
    }
  }
  EXPECT_GE(withRow, 14);  // the modes with packed rows in both families were among those tried
}

// Bands of rows of one colour (opaque, transparent or translucent), every third row with
// one pixel off its band at a place that moves along the row.
void fillBands(TMTC& img, zvtest::TestRng& rng) {
  uint32_t band = 0;
  for (int32_t y = 0; y < img.size().y; ++y) {
    if (y % 5 == 0) {
      const uint32_t a = y % 15 == 0 ? 255u : y % 15 == 5 ? 0u : uint32_t(rng.byte());
      band = (uint32_t(rng.next()) & 0xFFFFFFu) | a << 24;
    }
    for (int32_t x = 0; x < img.size().x; ++x) *img.pixel(x, y) = sBGRA::fromU32(band);
    if (y % 3 == 0) *img.pixel((y * 13) % img.size().x, y) = sBGRA::fromU32(band ^ 0x01000101u);
  }
}

// One-colour layer blocks laid over rows of one colour (a plain paper's background on the
// canvas) are worked out once per run: every mode must still give the per-pixel bytes,
// also where the run differs from its first pixel in one place only.
TEST(LayerComposeRows, OneColourBlocksOverOneColourRows) {
  zvtest::TestRng rng(0xba5d);
  for (int m = 0; m < LM_COUNT; ++m) {
    const TLayerMode mode = TLayerMode(m);
    auto layer = randomLayer(77, 45, mode, m % 2 ? 255 : 173, rng);
    CBlockVMTC& img = *layer->imageTC;
    TMTC base(83, 51);
    fillBands(base, rng);
    auto tiledAt = [&](int32_t x, int32_t y) { return img.getColor(x, y); };
    for (const SPlacement& p : kPlacements) {
      SCOPED_TRACE(::testing::Message() << "mode " << m << " box " << p.box.x << "," << p.box.y << " at "
                                        << p.dpos.x << "," << p.dpos.y << " opacity " << p.opacity);
      const uint32_t W = mulW(layer->Opacity(), p.opacity);
      TMTC got(base), want(base);
      layer->bltToEx(got, 0, nullptr, p.opacity, kVersion, p.box, p.dpos);
      referenceBlt(want, tiledAt, {77, 45}, p.box, p.dpos, W, layer->GetBltFuncPtr());
      EXPECT_TRUE(sameBytes(got, want)) << "bltToEx";
      if (mode == LM_PASSTHROUGH) continue;  // its mix takes the whole pixel
      TMTC gotMix(base), wantMix(base);
      layer->mixToEx(gotMix, 0, nullptr, p.opacity, kVersion, p.box, p.dpos);
      referenceBlt(wantMix, tiledAt, {77, 45}, p.box, p.dpos, W, layer->GetMixFuncPtr());
      EXPECT_TRUE(sameBytes(gotMix, wantMix)) << "mixToEx";
    }
  }
}

// On a lazily filled target whose bands of 64 rows each read as one colour, one-colour
// layer blocks that would leave a band as it is are not laid at all; every mode and
// weight must still give the per-pixel bytes, over bands the blocks keep, bands they
// change, and bands one written pixel makes uneven.
TEST(LayerComposeRows, OneColourBlocksOverLazilyFilledBands) {
  const uint64_t threshold = pixmem::mapThreshold();
  const bool eager = pixmem::eagerFill();
  pixmem::setEagerFill(false);
  pixmem::setMapThreshold(4096);
  zvtest::TestRng rng(0x29b);
  // The layer's own one-colour blocks, white, black and clear: colours that some modes
  // keep and others change.
  const uint32_t bands[] = {0xB4123456u, 0xFF89ABCDu, 0x00FFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0x00000000u};
  constexpr int32_t w = 83, h = 6 * 64 + 17;
  const auto makeBase = [&](TMTC& img) {
    img.setLazyFill(true);
    ASSERT_TRUE(img.Resize(w, h));
    for (int32_t b = 0; b * 64 < h; ++b) img.fillRows(b * 64, std::min(h, b * 64 + 64), bands[b % 6]);
    *img.pixel(40, 64 * 4 + 9) = sBGRA::fromU32(0xFF89ABCCu);  // one band uneven
  };
  for (int m = 0; m < LM_COUNT; ++m) {
    const TLayerMode mode = TLayerMode(m);
    for (const uint8_t opacity : {uint8_t(255), uint8_t(77), uint8_t(1)}) {
      SCOPED_TRACE(::testing::Message() << "mode " << m << " opacity " << int(opacity));
      auto layer = randomLayer(w, h, mode, opacity, rng);
      CBlockVMTC& img = *layer->imageTC;
      auto tiledAt = [&](int32_t x, int32_t y) { return img.getColor(x, y); };
      const sBox box{0, 0, w, h};
      for (const bool mix : {false, true}) {
        if (mix && mode == LM_PASSTHROUGH) continue;  // its mix takes the whole pixel
        TMTC got;
        makeBase(got);
        ASSERT_TRUE(got.rowsEvery(0, 64, 0xFFFFFFFFu, bands[0])) << "the target must be lazily filled";
        TMTC want(w, h);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) *want.pixel(x, y) = *got.pixel(x, y);
        if (mix)
          layer->mixToEx(got, 0, nullptr, 255, kVersion, box, {0, 0});
        else
          layer->bltToEx(got, 0, nullptr, 255, kVersion, box, {0, 0});
        referenceBlt(want, tiledAt, {w, h}, box, {0, 0}, opacity,
                     mix ? layer->GetMixFuncPtr() : layer->GetBltFuncPtr());
        EXPECT_TRUE(sameBytes(got, want)) << (mix ? "mixToEx" : "bltToEx");
      }
    }
  }
  pixmem::setMapThreshold(threshold);
  pixmem::setEagerFill(eager);
}

// A flat mask given by the caller (a set's mask moved by a transform, a flat stand-in
// for a clipping group) multiplies each pixel's weight: mulW(mulW(W, m), alpha), where m
// is read at maskPos + (i, j) from the box's unclipped corner and is the layer's default
// value outside the mask. The normal mode's kernels go through the packed row with the
// weight in a copy's alpha; every mode in both families must give the per-pixel bytes.
TEST(LayerComposeRows, AFlatMaskWeighsEachPixelAsThePerPixelLoop) {
  zvtest::TestRng rng(0xfa5c);
  TChannel mask(61, 38);  // smaller than the source: the default shows past its edges
  for (int32_t y = 0; y < 38; ++y)
    for (int32_t x = 0; x < 61; ++x) {
      const uint32_t r = uint32_t(rng.next()) % 8;
      *mask.byteAt(x, y) = uint8_t(r == 0 ? 0 : r == 1 ? 255 : rng.byte());
    }
  for (int m = 0; m < LM_COUNT; ++m) {
    const TLayerMode mode = TLayerMode(m);
    auto layer = randomLayer(77, 45, mode, m % 2 ? 255 : 173, rng);
    ASSERT_TRUE(layer->CreateLayerMask(77, 45, uint8_t(m % 3 == 0 ? 0 : 90 + m)));
    ASSERT_TRUE(layer->EnabledLayerMask());
    const uint32_t def = layer->readDefaultMaskValue();
    CBlockVMTC& img = *layer->imageTC;
    TMTC flatSrc(77, 45);
    for (int32_t y = 0; y < 45; ++y)
      for (int32_t x = 0; x < 77; ++x) *flatSrc.pixel(x, y) = sBGRA::fromU32(img.getColor(x, y));
    TMTC base(83, 51);
    fillFlat(base, rng);
    const bool passThroughMix = mode == LM_PASSTHROUGH;
    for (const SPlacement& p : kPlacements) {
      for (const TPoint mpos : {TPoint{0, 0}, TPoint{-5, 4}}) {
        SCOPED_TRACE(::testing::Message() << "mode " << m << " box " << p.box.x << "," << p.box.y << " "
                                          << p.box.w << "x" << p.box.h << " at " << p.dpos.x << "," << p.dpos.y
                                          << " opacity " << p.opacity << " mask at " << mpos.x << "," << mpos.y);
        const uint32_t W = mulW(layer->Opacity(), p.opacity);
        // The source's alpha comes last (opacity x mask x alpha, each product cut to a byte).
        auto reference = [&](TMTC& dst, auto srcAt, fptrPixelPut4core fn) {
          for (int32_t j = 0; j < p.box.h; ++j)
            for (int32_t i = 0; i < p.box.w; ++i) {
              const int32_t sx = p.box.x + i, sy = p.box.y + j, dx = p.dpos.x + i, dy = p.dpos.y + j;
              if (sx < 0 || sy < 0 || sx >= 77 || sy >= 45) continue;
              if (dx < 0 || dy < 0 || dx >= dst.size().x || dy >= dst.size().y) continue;
              const int32_t mx = mpos.x + i, my = mpos.y + j;
              const uint32_t mv = mx >= 0 && my >= 0 && mx < 61 && my < 38 ? *mask.byteAt(mx, my) : def;
              const uint32_t col = srcAt(sx, sy);
              const uint32_t w = mulW(mulW(W, mv), col >> 24);
              if (w) fn(dst.pixel(dx, dy), col, uint8_t(w));
            }
        };
        auto flatAt = [&](int32_t x, int32_t y) { return flatSrc.pixel(x, y)->u32(); };
        {
          TMTC got(base), want(base);
          layer->bltFlatLayerImage(got, flatSrc, p.dpos, nullptr, nullptr, p.opacity, kVersion, 0, p.box, &mask,
                                   mpos);
          reference(want, flatAt, getLayerParam(mode)->fnBlt);
          EXPECT_TRUE(sameBytes(got, want)) << "bltFlatLayerImage";
        }
        if (!passThroughMix) {
          TMTC got(base), want(base);
          layer->mixFlatLayerImage(got, flatSrc, p.dpos, nullptr, p.opacity, kVersion, 0, p.box, &mask, mpos);
          reference(want, flatAt, layer->GetMixFuncPtr());
          EXPECT_TRUE(sameBytes(got, want)) << "mixFlatLayerImage";
        }
      }
    }
  }
}

// A zero weight composites nothing, on every path.
TEST(LayerComposeRows, ZeroWeightLeavesTheImage) {
  zvtest::TestRng rng(7);
  auto layer = randomLayer(40, 20, LM_SCR, 255, rng);
  TMTC base(40, 20);
  fillFlat(base, rng);
  TMTC got(base);
  layer->bltToEx(got, 0, nullptr, 0, kVersion, {0, 0, 40, 20}, {0, 0});
  layer->mixToEx(got, 0, nullptr, 0, kVersion, {0, 0, 40, 20}, {0, 0});
  layer->setOpacity(0);
  layer->bltToEx(got, 0, nullptr, 255, kVersion, {0, 0, 40, 20}, {0, 0});
  EXPECT_TRUE(sameBytes(got, base));
}

}  // namespace

// The flat-image form takes the program's blend row, not the document's: in a document
// bound before the saturation change, the layer's own row holds the older routine.
TEST(LayerComposeRows, FlatFormTakesTheProgramRowInOlderDocuments) {
  zvtest::TestRng rng(23);
  auto layer = randomLayer(64, 32, LM_SATURATION, 255, rng);
  TLayerParamTable old;
  buildLayerParamTable(old, 0xA0000u);
  layer->SetLayerParam(&old[LM_SATURATION]);
  ASSERT_NE(layer->GetBltFuncPtr(), getLayerParam(LM_SATURATION)->fnBlt);
  TMTC flatSrc(64, 32), base(64, 32);
  fillFlat(flatSrc, rng);
  fillFlat(base, rng);
  const sBox box{0, 0, 64, 32};
  TMTC got(base), want(base), docRow(base);
  auto flatAt = [&](int32_t x, int32_t y) { return flatSrc.pixel(x, y)->u32(); };
  layer->bltFlatLayerImage(got, flatSrc, {0, 0}, nullptr, nullptr, 255, kVersion, 0, box, nullptr, {});
  referenceBlt(want, flatAt, {64, 32}, box, {0, 0}, 255, getLayerParam(LM_SATURATION)->fnBlt);
  referenceBlt(docRow, flatAt, {64, 32}, box, {0, 0}, 255, layer->GetBltFuncPtr());
  ASSERT_FALSE(sameBytes(want, docRow)) << "the fixture must tell the two rows apart";
  EXPECT_TRUE(sameBytes(got, want));
}

}  // namespace zvt_document_layer_compose_rows_test
