// Area-average kernels of the free transform: hand-computed footprints in 1/64
// pixel, and the packed kernels against their scalar twins.
#include "pixels/sampleTransformed.h"

#include <gtest/gtest.h>

#include <vector>

#include "ZvTest.h"

namespace zv {
namespace zvt_pixels_sampleTransformed_test {
namespace {

sBGRA px(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return sBGRA{b, g, r, a};
}
// Row offsets in m_pTable are in bytes, hence the byte pointer and the factor of 4 per pixel.
// Nothing checks the coordinates.
sBGRA& at(TMTC& img, int x, int y) {
  return *reinterpret_cast<sBGRA*>(reinterpret_cast<uint8_t*>(img.m_pBuffer) + img.m_pTable[y] + x * 4);
}
uint8_t& at8(TChannel& ch, int x, int y) {
  return reinterpret_cast<uint8_t*>(ch.m_pBuffer)[ch.m_pTable[y] + x];
}

// Preset for destinations: if it survives a call, the kernel wrote nothing.
const sBGRA kUntouched = px(1, 2, 3, 4);

// The footprint fp is in 1/64 pixel with exclusive right and bottom edges, so {0, 0, 64, 64} is
// exactly one pixel.
struct HQCase {
  const char* what;
  sRect fp;
  sBGRA expect;
};

TEST(SampleTransformedImageHQ, HandComputedFootprints) {
  // Row 0: (B=100, A=255) (B=200, A=51) transparent; rows 0..2 of column 1 in
  // column-case pixels of B 10, 20, 40 further right.
  TMTC img(4, 3);
  at(img, 0, 0) = px(100, 50, 25, 255);
  at(img, 1, 0) = px(200, 0, 0, 51);
  // The colour under alpha 0 is deliberately not 0: any of it leaking into an average would change
  // the expected bytes.
  at(img, 2, 0) = px(9, 9, 9, 0);
  at(img, 3, 0) = px(10, 0, 0, 255);
  at(img, 3, 1) = px(20, 0, 0, 255);
  at(img, 3, 2) = px(40, 0, 0, 255);
  at(img, 1, 1) = px(7, 8, 9, 0);
  // Colours are weighted by alpha, alpha by area. For x 96..160, half of column 1 and half of
  // column 2 give alpha 51 / 2 = 25.5, rounded to 26, while the blue stays 200 because the
  // transparent half adds no colour. Within a single row or column the partial extent across it
  // cancels out, so {32, 10, 96, 20} equals the full two-pixel average.
  const HQCase cases[] = {
      {"exactly pixel (0,0)", {0, 0, 64, 64}, px(100, 50, 25, 255)},
      {"two pixels of a row, alpha-weighted", {0, 0, 128, 64}, px(117, 42, 21, 153)},
      // acc.B = 100*255 + 200*51 = 35700, acc.A = 306: 116.67 -> 117, alpha 153.
      {"half opaque, half transparent: alpha 127.5 -> 128", {96, 0, 160, 64}, px(200, 0, 0, 26)},
      {"transparent pixel writes nothing", {128, 0, 192, 64}, kUntouched},
      {"inside one pixel copies it, even transparent", {70, 70, 100, 100}, px(7, 8, 9, 0)},
      // Column 3 rows 0..2 with weights 0.5, 1, 0.5: B = 45/2 = 22.5 -> 22 (ties to even).
      {"one column, partial rows", {200, 32, 220, 160}, px(22, 0, 0, 255)},
      // Row 0 columns 0..1 with weights 0.5, 0.5 (one row).
      {"one row, partial columns", {32, 10, 96, 20}, px(117, 42, 21, 153)},
  };
  for (const auto& c : cases) {
    sBGRA d = kUntouched;
    sampleTransformedImageHQ(&d, img, c.fp);
    EXPECT_EQ(d, c.expect) << c.what << " got " << std::hex << d.u32();
  }
}

// Pixel (1, 0) is never set and counts as transparent: alpha 255 / 2 = 127.5 goes to the even 128,
// and the colour is that of pixel 0 alone.
TEST(SampleTransformedImageHQ, HalfOpaqueHalfTransparentRoundsAlphaToEven) {
  TMTC img(2, 1);
  at(img, 0, 0) = px(10, 20, 30, 255);
  sBGRA d = kUntouched;
  sampleTransformedImageHQ(&d, img, sRect{32, 0, 96, 64});
  EXPECT_EQ(d, px(10, 20, 30, 128));
}

TEST(SampleTransformedArea, MaskWeightsAlpha) {
  TMTC img(2, 2);
  TChannel mask(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) at(img, x, y) = px(40, 80, 120, 200);
  sBGRA d = kUntouched;
  sampleTransformedArea(&d, img, mask, sRect{0, 0, 128, 128});
  EXPECT_EQ(d, kUntouched) << "mask 0 everywhere writes nothing";

  at8(mask, 1, 1) = 100;
  sampleTransformedArea(&d, img, mask, sRect{70, 70, 100, 100});
  EXPECT_EQ(d, px(40, 80, 120, 78)) << "inside one pixel: alpha 200*100/255 = 78";

  // Whole 2x2 footprint, one pixel masked 100 and one 255: colour unchanged,
  // alpha = round((78 + 200) / 4) = round(69.5) = 70.
  at8(mask, 0, 0) = 255;
  // The two pixels with mask 0 add nothing to the sum but still count in the area, hence the
  // division by 4.
  sampleTransformedArea(&d, img, mask, sRect{0, 0, 128, 128});
  EXPECT_EQ(d, px(40, 80, 120, 70));
}

// The destination carries over from call to call, so the 77 shows that an all-zero footprint
// leaves it alone before the later calls overwrite it.
TEST(SampleTransformedChannel, AveragesAndSkipsZero) {
  TChannel ch(3, 2);
  uint8_t d = 77;
  sampleTransformedChannel(&d, ch, sRect{0, 0, 128, 64});
  EXPECT_EQ(d, 77) << "zero bytes leave the destination";
  at8(ch, 0, 0) = 10;
  at8(ch, 1, 0) = 21;
  sampleTransformedChannel(&d, ch, sRect{32, 0, 96, 64});
  EXPECT_EQ(d, 16) << "0.5*10 + 0.5*21 = 15.5 rounds to 16";
  at8(ch, 1, 1) = 99;
  sampleTransformedChannel(&d, ch, sRect{65, 65, 66, 66});
  EXPECT_EQ(d, 99) << "inside one pixel copies the byte";
}

// This kernel takes float coordinates in whole pixels and blends over the destination instead of
// replacing it. Half coverage of an opaque pixel gives alpha 127.5, which ends as 127 here, not
// 128 as in the HQ kernel.
TEST(SampleTransformedArea32, CompositesOverDestination) {
  TMTC img(2, 1);
  at(img, 0, 0) = px(0, 0, 200, 255);
  sBGRA clear = px(0, 0, 0, 0);
  sFRect fp{0.5f, 0.0f, 1.5f, 1.0f};
  sampleTransformedArea32(&clear, img, fp);
  EXPECT_EQ(clear, px(0, 0, 200, 127)) << "unpremultiplied average over a transparent pixel";
  sBGRA opaque = px(0, 0, 100, 255);
  sFRect fp2{0.5f, 0.0f, 1.5f, 1.0f};
  sampleTransformedArea32(&opaque, img, fp2);
  EXPECT_EQ(opaque, px(0, 0, 150, 255)) << "half coverage blends 100 towards 200";
  // The footprint is passed by reference and clipped in place to the 2x1 image, so it has to be a
  // named variable and its edges can be checked afterwards.
  sFRect far{1.2f, 0.0f, 9.0f, 4.0f};
  sBGRA d = kUntouched;
  sampleTransformedArea32(&d, img, far);
  EXPECT_EQ(far.x1, 2.0f);
  EXPECT_EQ(far.y1, 1.0f);
  EXPECT_EQ(d, kUntouched) << "only transparent pixels under the footprint";
}

// The packed kernels must give the bytes of the scalar twins on any footprint.
TEST(SampleTransformedImage, PackedMatchesScalar) {
  zvtest::TestRng rng(7);
  const int W = 23, H = 17;
  TMTC img(W, H);
  TChannel mask(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      at(img, x, y) = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
      // Clears only the alpha of about one pixel in five, leaving its random colour in place, so
      // that transparent pixels turn up inside many footprints.
      if (rng.below(5) == 0) at(img, x, y).A = 0;
      at8(mask, x, y) = rng.byte();
    }
  const int n = zvtest::exhaustive() ? 200000 : 20000;
  for (int i = 0; i < n; ++i) {
    int32_t x0 = static_cast<int32_t>(rng.below(W * 64)), y0 = static_cast<int32_t>(rng.below(H * 64));
    // At least one unit wide and ending no later than the image edge, so the footprint is never
    // empty and never needs clipping.
    int32_t x1 = x0 + 1 + static_cast<int32_t>(rng.below(W * 64 - x0));
    int32_t y1 = y0 + 1 + static_cast<int32_t>(rng.below(H * 64 - y0));
    // Random footprints are mostly large. Capping the width at 70 units, just over one pixel, also
    // reaches the cases of one to three columns; the next line does the same for rows, and every
    // fifteenth round caps both.
    if (i % 3 == 0) x1 = std::min(x1, x0 + 70);
    if (i % 5 == 0) y1 = std::min(y1, y0 + 70);
    const sRect fp{x0, y0, x1, y1};
    const sBGRA seed = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
    // Both destinations need the same start value, since a kernel that finds no weight leaves it
    // in place and the comparison would otherwise fail.
    sBGRA a = seed, b = seed;
    sampleTransformedImageHQ(&a, img, fp);
    scalar::sampleTransformedImageHQ(&b, img, fp);
    ASSERT_EQ(a, b) << "HQ " << x0 << "," << y0 << "," << x1 << "," << y1;
    a = b = seed;
    sampleTransformedArea(&a, img, mask, fp);
    scalar::sampleTransformedArea(&b, img, mask, fp);
    ASSERT_EQ(a, b) << "masked " << x0 << "," << y0 << "," << x1 << "," << y1;
  }
}

}  // namespace
}  // namespace zvt_pixels_sampleTransformed_test
}  // namespace zv
