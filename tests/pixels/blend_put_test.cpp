#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ZvTest.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendPut.h"

namespace zvt_pixels_blend_put_test {

namespace {

using zv::sBGRA;

sBGRA apply(zv::fptrPixelPut4core k, sBGRA d, uint32_t col, uint8_t w) {
  k(&d, col, w);
  return d;
}

TEST(BlendPut, SetSatLumOnGrayAndChromaZero) {
  EXPECT_EQ(zv::setSatLum(0x12345678u, 0, 99), 0x12636363u);   // S = 0: gray L, base alpha
  EXPECT_EQ(zv::setSatLum(0xAB505050u, 200, 7), 0xAB070707u);  // gray base
  // A saturated base keeps its hue order and lands on the luma (within the rounding of
  // the integer luma of the stretched colour).
  const sBGRA c = sBGRA::fromU32(zv::setSatLum(0xFF2040C0u, 120, 100));
  EXPECT_GT(c.B, c.G);
  EXPECT_GT(c.G, c.R);
  EXPECT_NEAR(zv::luminance(c), 100, 1);
  // A lift that would push the largest channel past 255 pulls towards white instead.
  const sBGRA w = sBGRA::fromU32(zv::setSatLum(0xFF0000FFu, 255, 250));
  EXPECT_EQ(w.B, 255);
  EXPECT_GE(zv::luminance(w), 245);
}

TEST(BlendPut, PaintingOverTransparency) {
  // Weight 128 on nothing: alpha 128 and the full colour (128 * 255 div 128 = 255).
  EXPECT_EQ(apply(zv::PutColorOnTransparent, sBGRA{1, 2, 3, 0}, 0x00405060u, 128).u32(), 0x80405060u);
  EXPECT_EQ(apply(zv::PutColorOnTransparent, sBGRA{1, 2, 3, 0}, 0x00405060u, 255).u32(), 0xFF405060u);
  EXPECT_EQ(apply(zv::PutColorOnTransparent, sBGRA{1, 2, 3, 0}, 0x00405060u, 0).u32(), 0x00030201u);
  // Opaque: a plain blend.
  EXPECT_EQ(apply(zv::PutColorOnTransparent, sBGRA{0, 0, 0, 255}, 0x00FFFFFFu, 51), (sBGRA{51, 51, 51, 255}));
  // The A form weighs by the colour's alpha first.
  EXPECT_EQ(apply(zv::PutColorOnTransparentA, sBGRA{1, 2, 3, 0}, 0x80405060u, 255).A, 128);
  EXPECT_EQ(apply(zv::PutColorAlphaCoverage, sBGRA{0, 0, 0, 9}, 0x80FFFFFFu, 255), (sBGRA{128, 128, 128, 9}));
}

// The row form against the pixel form: every alpha under every weight, for colours of
// several alphas (0, part, full) and channels, over destinations whose colour differs
// per pixel; rows of every length up to two groups, so the scalar tail is crossed too.
TEST(BlendPut, TransparentPutRowMatchesThePixelPut) {
  const uint32_t colours[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF3080C0u, 0x80FF2001u, 0x01A0B0C0u, 0x00405060u};
  for (uint32_t col : colours)
    for (int a = 0; a < 256; ++a) {
      std::vector<sBGRA> want(256), got(256);
      std::vector<uint8_t> cover(256);
      for (int w = 0; w < 256; ++w) {
        cover[size_t(w)] = uint8_t(w);
        want[size_t(w)] = sBGRA{uint8_t(w * 7), uint8_t(255 - w), uint8_t(w * 13 + a), uint8_t(a)};
      }
      got = want;
      // Also in pieces shorter than the row's lanes, as a glyph's short rows put them.
      std::vector<sBGRA> pieces = want;
      for (int w = 0; w < 256; ++w)
        if (cover[size_t(w)]) zv::PutColorOnTransparentA(&want[size_t(w)], col, cover[size_t(w)]);
      zv::putColorOnTransparentARow(got.data(), col, cover.data(), 256);
      for (int s = 0; s < 256; s += 7)
        zv::putColorOnTransparentARow(pieces.data() + s, col, cover.data() + s, std::min(7, 256 - s));
      for (int w = 0; w < 256; ++w) {
        ASSERT_EQ(got[size_t(w)].u32(), want[size_t(w)].u32()) << std::hex << "colour " << col << std::dec
                                                             << " alpha " << a << " weight " << w;
        ASSERT_EQ(pieces[size_t(w)].u32(), want[size_t(w)].u32()) << std::hex << "colour " << col << std::dec
                                                                << " alpha " << a << " weight " << w << " (pieces)";
      }
    }
  for (int n = 0; n <= 17; ++n) {
    std::vector<sBGRA> want(18, sBGRA{9, 8, 7, 100}), got = want;
    std::vector<uint8_t> cover(18, 77);
    for (int i = 0; i < n; ++i) zv::PutColorOnTransparentA(&want[size_t(i)], 0xC0102030u, 77);
    zv::putColorOnTransparentARow(got.data(), 0xC0102030u, cover.data(), n);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(got[size_t(i)].u32(), want[size_t(i)].u32()) << "length " << n << " at " << i;
  }
}

// Rows whose eight-pixel groups mix transparent, opaque and translucent pixels (glyphs
// overlapping a neighbour's ink, a stroke over its own edge): each group must take the
// general path unless all its pixels share the alpha a shortcut is taken for.
TEST(BlendPut, TransparentPutRowOverMixedAlphasMatchesThePixelPut) {
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  for (uint32_t col : {0xFF000000u, 0xFF3080C0u, 0x80FF2001u, 0x01A0B0C0u})
    for (int round = 0; round < 400; ++round) {
      const int n = 1 + int(next() % 40);
      std::vector<sBGRA> want(static_cast<size_t>(n)), got;
      std::vector<uint8_t> cover(static_cast<size_t>(n));
      const uint32_t kind = next() % 4;  // all clear, all opaque, mixed, random
      for (int i = 0; i < n; ++i) {
        uint8_t a = uint8_t(next());
        if (kind == 0) a = 0;
        if (kind == 1) a = 255;
        if (kind == 2) a = (next() & 1) ? 0 : 255;
        want[size_t(i)] = sBGRA{uint8_t(next()), uint8_t(next()), uint8_t(next()), a};
        const uint32_t c = next();
        cover[size_t(i)] = c < 64 ? 0 : c < 96 ? 255 : uint8_t(next());
      }
      got = want;
      for (int i = 0; i < n; ++i)
        if (cover[size_t(i)]) zv::PutColorOnTransparentA(&want[size_t(i)], col, cover[size_t(i)]);
      zv::putColorOnTransparentARow(got.data(), col, cover.data(), n);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(got[size_t(i)].u32(), want[size_t(i)].u32())
            << std::hex << "colour " << col << std::dec << " round " << round << " at " << i;
    }
  // A row cut to nothing (a glyph wholly past the picture's edge) puts nothing.
  std::vector<sBGRA> row(8, sBGRA{1, 2, 3, 4});
  const std::vector<uint8_t> cover(8, 200);
  for (int n : {0, -1, -7}) zv::putColorOnTransparentARow(row.data(), 0xFF102030u, cover.data(), n);
  for (const sBGRA& p : row) EXPECT_EQ(p.u32(), (sBGRA{1, 2, 3, 4}).u32());
}

// A dab's core puts one weight over a row through the row form with the colour made
// opaque: that must give PutColorOnTransparent's bytes whatever the colour's alpha, over
// every destination alpha and at every weight.
TEST(BlendPut, TransparentPutOfOneWeightMatchesThePixelPutAsARow) {
  for (uint32_t col : {0xFF3080C0u, 0x80FF2001u, 0x00405060u})
    for (int w = 1; w < 256; ++w) {
      std::vector<sBGRA> want(256), got;
      for (int a = 0; a < 256; ++a) want[size_t(a)] = sBGRA{uint8_t(a * 7), uint8_t(255 - a), uint8_t(a * 13 + w), uint8_t(a)};
      got = want;
      for (sBGRA& p : want) zv::PutColorOnTransparent(&p, col, uint8_t(w));
      const std::vector<uint8_t> cover(256, uint8_t(w));
      zv::putColorOnTransparentARow(got.data(), col | 0xFF000000u, cover.data(), 256);
      for (int a = 0; a < 256; ++a)
        ASSERT_EQ(got[size_t(a)].u32(), want[size_t(a)].u32())
            << std::hex << "colour " << col << std::dec << " weight " << w << " alpha " << a;
    }
}

TEST(BlendPut, LayerMergeKernels) {
  // Additive merge of opaque red and opaque green: yellow.
  EXPECT_EQ(apply(zv::MixAddOver, sBGRA{0, 0, 255, 255}, 0xFF00FF00u, 255), (sBGRA{0, 255, 255, 255}));
  // Multiply merge: the overlap takes the product, opaque on opaque is the plain product.
  EXPECT_EQ(apply(zv::MixMultiplyOver, sBGRA{100, 100, 100, 255}, 0xFFC8C8C8u, 255),
            (sBGRA{78, 78, 78, 255}));
  // Screen merge of two opaque pixels: d + s - ds/255.
  EXPECT_EQ(apply(zv::mergeSCR, sBGRA{100, 100, 100, 255}, 0xFFC8C8C8u, 255), (sBGRA{222, 222, 222, 255}));
  // Nothing on either side: alpha 0, colour untouched.
  const zv::fptrPixelPut4core merges[] = {
      zv::mergeSCR,      zv::mergeDIF,         zv::mergeDARK,
      zv::mergeLIGHT,    zv::mergeBURN,        zv::mergeHUE,
      zv::mergeMultiply, zv::mergeWeightedSum, zv::PutColorOnTransparentA};
  for (auto k : merges) EXPECT_EQ(apply(k, sBGRA{1, 2, 3, 0}, 0x00FFFFFFu, 255), (sBGRA{1, 2, 3, 0}));
  // The generic step lays the destination over the neutral colour first: a burning red
  // source at coverage 128 onto nothing gives white at alpha 128.
  EXPECT_EQ(apply(zv::mergeBURN, sBGRA{0, 0, 0, 0}, 0xFFFF0000u, 128), (sBGRA{255, 255, 255, 128}));
  ASSERT_NE(zv::mergeParamOf(zv::LM_BURN), nullptr);
  EXPECT_EQ(zv::mergeParamOf(zv::LM_BURN)->c0.u32(), 0x00FFFFFFu);
  EXPECT_EQ(zv::mergeParamOf(zv::LM_OVLY)->c0.u32(), 0x007F7F7Fu);
  EXPECT_EQ(zv::mergeParamOf(zv::LM_SCR), nullptr);
}

TEST(BlendPut, MenuOrderPutTables) {
  EXPECT_EQ(zv::blendModePutTableA[zv::bmStandard], zv::PutColorOnTransparentA);
  EXPECT_EQ(zv::blendModePutTable[zv::bmStandard], zv::blendPixel);
  EXPECT_EQ(zv::blendModePutTable[zv::bmPassThrough], zv::blendPixel);
  EXPECT_EQ(zv::blendModePutTable[zv::bmMultiple], zv::mixMultiply);
  EXPECT_EQ(zv::blendModePutTable[zv::bmDodgeLinear], zv::mixAdd);
  EXPECT_EQ(zv::blendModePutTable[zv::bmBurnLinear], zv::mixSubtract);
  EXPECT_EQ(zv::blendModePutTable[zv::bmBurnLinearNega], zv::putSUBNEG);
  EXPECT_EQ(zv::blendModePutTableA[zv::bmLuminosity], zv::putLUMINOSITY);
  for (int i = zv::bmLighten; i < zv::bmCount; ++i)
    EXPECT_EQ(zv::blendModePutTable[i], zv::blendModePutTableA[i]);
}

}  // namespace

}  // namespace zvt_pixels_blend_put_test
