/*
 * Checks area operations between images, channels and platform pictures: plain copies, weighted
 * blits, alpha mixes, flattening and conversions. Each call clips its box against both sides, then
 * runs a put routine or a built-in rule on the pixels that remain, and returns false when nothing
 * is left to do. Small put routines that record their arguments show which source pixel and weight
 * reached a target. Positions and boxes passed as variables may be rewritten by the clipping, so
 * they are set afresh before being used again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ZvTest.h"
#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/TTC.h"
#include "pixels/TrueCnvs.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zvt_pixels_TrueCnvs_test {

using namespace zv;

namespace {

// A put routine that shows what it was handed: the weight in blue, the source's
// red in green, and marks the pixel with alpha 1.
void recordPut(sBGRA* d, uint32_t col, uint8_t w) { *d = {w, sBGRA::fromU32(col).R, 0, 1}; }

// Marks each source pixel with its own coordinates (red = x + 1, green = y + 1).
void paintCoords(TMTC& img, uint8_t alpha) {
  // Counting from 1 keeps a painted pixel different from a cleared one, so an untouched target can
  // be told from a copy of source (0, 0).
  for (int32_t y = 0; y < img.height(); ++y)
    for (int32_t x = 0; x < img.width(); ++x) *img.pixel(x, y) = {0, uint8_t(y + 1), uint8_t(x + 1), alpha};
}

// Whole-number a * b / 255 without a division, exact for a and b up to 255: 128 * 200 = 25600
// gives 100. The largest product, 65025 * 32897, still fits in 32 bits.
uint32_t mulW(uint32_t a, uint32_t b) { return a * b * 32897u >> 23; }

TEST(AreaCopy, CopiesClipInRegister) {
  TMTC src(5, 4), dst(6, 6);
  paintCoords(src, 200);
  sPos p{-1, 3};
  sBox b{1, 0, 4, 4};
  // Column -1 of the target is cut, which moves the source start from 1 to 2 and the width from 4
  // to 3. Rows 3 to 5 are all that fit, so the height becomes 3.
  EXPECT_TRUE(dst.copyArea(src, p, b));
  EXPECT_EQ(p, (sPos{0, 3}));
  EXPECT_EQ(b, (sBox{2, 0, 3, 3}));
  EXPECT_EQ(*dst.pixel(0, 3), (sBGRA{0, 1, 3, 200}));  // source (2, 0)
  EXPECT_EQ(*dst.pixel(2, 5), (sBGRA{0, 3, 5, 200}));  // source (4, 2)
  EXPECT_EQ(dst.getColor(3, 3), 0u);

  sPos far{6, 0};
  sBox fb{0, 0, 5, 4};
  EXPECT_FALSE(dst.copyArea(src, far, fb));

  TTC canvas(5, 4, true);  // bottom-up destination
  // Rows are matched by their y coordinate and not by memory order, so the picture must not come
  // out upside down.
  canvas.copyArea(0, 0, src);
  EXPECT_EQ(canvas.getColor(4, 3), src.getColor(4, 3));
}

TEST(AreaCopy, FromChannelAndBetweenChannels) {
  TChannel ch(3, 1);
  *ch.byteAt(1, 0) = 1;
  *ch.byteAt(2, 0) = 200;
  TMTC img(3, 1);
  img.fillAll(0x12345678);
  sPos p{0, 0};
  sBox b{0, 0, 3, 1};
  // A channel value of 0 gives a wholly clear pixel, replacing the old fill, while 1 and 200 give
  // opaque greys.
  EXPECT_TRUE(img.copyArea(ch, p, b));
  EXPECT_EQ(img.getColor(0, 0), 0u);
  EXPECT_EQ(*img.pixel(1, 0), (sBGRA{1, 1, 1, 255}));
  EXPECT_EQ(*img.pixel(2, 0), (sBGRA{200, 200, 200, 255}));

  p = {0, 0};
  b = {0, 0, 3, 1};
  EXPECT_TRUE(img.copyArea(ch, p, b, 0x00FF0000, recordPut));
  EXPECT_EQ(img.pixel(2, 0)->B, 200);  // the channel value is the weight
  EXPECT_EQ(img.pixel(2, 0)->G, 255);

  TChannel src(4, 3), dst(4, 3);
  *src.byteAt(0, 0) = 9;
  *src.byteAt(3, 2) = 7;
  // Shifted by (1, 1), only 3 x 2 values fit; the 7 at (3, 2) would land at (4, 3) and is dropped.
  EXPECT_TRUE(src.Blt(dst, 1, 1));
  EXPECT_EQ(dst.PixelGet(1, 1), 9);
  EXPECT_EQ(dst.PixelGet(0, 0), 0);
  TChannel copy(src);
  EXPECT_EQ(copy.PixelGet(3, 2), 7);
  sPos cp{0, 0};
  sBox cb{0, 0, 4, 3};
  // The routine adds onto what the earlier shifted copy left: 0 + 9 at (0, 0) and 9 + 0 at (1, 1).
  EXPECT_TRUE(dst.bltEx(src, cp, cb, [](uint8_t* d, uint8_t a) { *d = uint8_t(*d + a); }));
  EXPECT_EQ(dst.PixelGet(0, 0), 9);
  EXPECT_EQ(dst.PixelGet(1, 1), 9);
}

TEST(AreaBlit, PutRoutineLineAndTableBlits) {
  TMTC src(3, 3), dst(3, 3);
  paintCoords(src, 90);
  sPos p{1, 1};
  sBox b{0, 0, 3, 3};
  // Here the object is the source and the argument the target, the reverse of copyArea. Target (2,
  // 2) therefore shows source (1, 1), whose red is 2.
  EXPECT_TRUE(src.bltPartEx2(dst, p, b, 60, recordPut));
  EXPECT_EQ(b, (sBox{0, 0, 2, 2}));
  EXPECT_EQ(*dst.pixel(2, 2), (sBGRA{60, 2, 0, 1}));
  EXPECT_EQ(dst.getColor(0, 0), 0u);
  EXPECT_FALSE(src.bltPartEx2(dst, 0, 0, 3, 3, 3, 0, 60, recordPut));

  TMTC a(2, 1), d(2, 1);
  a.fillAll(0x40C86432u);
  d.fillAll(0xFF000000u);
  EXPECT_TRUE(a.zv11_BltPart(d, 0, 0, 2, 1, 0, 0, 255));
  EXPECT_EQ(d.getColor(0, 0), 0x40C86432u);  // an exact copy, alpha included
  d.fillAll(0xFF000000u);
  EXPECT_TRUE(a.zv11_BltPart(d, sPos{1, 0}, sBox{0, 0, 2, 1}, 128));
  EXPECT_EQ(d.getColor(0, 0), 0xFF000000u);
  // Starts as the target pixel was before the blit, so the table blend gives the value the blit
  // has to match.
  sBGRA want{0, 0, 0, 0xFF};
  blendPixelTable(&want, 0x40C86432u, 128);
  EXPECT_EQ(*d.pixel(1, 0), want);
  EXPECT_FALSE(a.zv11_BltPart(d, 0, 0, 2, 1, 0, 0, 0));
  // Clipping leaves one column, x = 0, of the box that starts at -1.
  EXPECT_TRUE(d.zv11_BltFill(sBox{-1, 0, 2, 1}, 0xFFFFFFFF, 255));
  EXPECT_EQ(d.getColor(0, 0), 0xFFFFFFFFu);
}

TEST(AreaMix, TwoAlphaMixesScaleTheDestinationFirst) {
  TMTC src(2, 1), dst(2, 1);
  src.fillAll(0x80102030u);
  dst.fillAll(0xC8000000u);
  // Static because the spy has to convert to a plain function pointer, which a lambda with
  // captures cannot do.
  static uint8_t seenA;
  const fptrPixelPut4core spy = [](sBGRA* d, uint32_t, uint8_t w) {
    seenA = d->A;
    d->B = w;
  };
  sPos p{0, 0};
  sBox b{0, 0, 2, 1};
  // The target's alpha is scaled before the put routine runs, so the spy sees 128 * 200 / 255 =
  // 100. The weight arrives as 77, not reduced by the source's own alpha of 128.
  EXPECT_TRUE(dst.mixWith(src, p, b, 128, 77, spy));
  EXPECT_EQ(seenA, mulW(128, 200));
  EXPECT_EQ(dst.pixel(1, 0)->B, 77);
  p = {0, 0};
  b = {0, 0, 2, 1};
  // A source weight of 0 must return before the target is scaled; a second scaling would take its
  // alpha from 100 to 50.
  EXPECT_FALSE(dst.mixWith(src, p, b, 128, 0, spy));
  EXPECT_EQ(dst.pixel(1, 0)->A, mulW(128, 200));  // untouched by the sA = 0 call
  sBox fb{1, 0, 5, 5};
  EXPECT_TRUE(dst.mixFill(fb, 0, 0, 5, spy));
  EXPECT_EQ(*dst.pixel(1, 0), (sBGRA{5, 0, 0, 0}));
  EXPECT_EQ(dst.pixel(0, 0)->A, mulW(128, 200));
}

TEST(AreaConvert, FlattenAndChannelConversions) {
  TMTC img(4, 1);
  *img.pixel(0, 0) = {0, 0, 0, 0};
  *img.pixel(1, 0) = {0, 0, 0, 128};
  *img.pixel(2, 0) = {250, 100, 7, 255};
  *img.pixel(3, 0) = {255, 0, 200, 51};
  // Each pixel is laid over white and ends opaque. Black at alpha 128 gives 255 - 255 * 128 / 255
  // = 127.
  img.convert32to24(0xFFFFFF);
  EXPECT_EQ(*img.pixel(0, 0), (sBGRA{255, 255, 255, 255}));
  EXPECT_EQ(*img.pixel(1, 0), (sBGRA{127, 127, 127, 255}));
  EXPECT_EQ(*img.pixel(2, 0), (sBGRA{250, 100, 7, 255}));
  EXPECT_EQ(*img.pixel(3, 0), (sBGRA{255, 204, 244, 255}));  // 255 + (-255 * 51) / 255 = 204; 255 - 11 = 244

  TMTC a(3, 1);
  *a.pixel(0, 0) = {0, 0, 0, 255};
  *a.pixel(1, 0) = {0, 0, 0, 0};
  *a.pixel(2, 0) = {0, 0, 0, 128};
  TChannel ch(3, 1);
  *ch.byteAt(0, 0) = 100;
  *ch.byteAt(1, 0) = 100;
  *ch.byteAt(2, 0) = 128;
  sPos p{0, 0};
  sBox b{0, 0, 3, 1};
  // Alphas are united with the values already in the channel: 128 and 128 give 128 + 128 - 64 =
  // 192, where 64 is 128 * 128 / 255. Full alpha gives 255 and zero alpha leaves the 100.
  EXPECT_TRUE(a.bltToChannel(ch, p, b, ctAlpha));
  EXPECT_EQ(ch.PixelGet(0, 0), 255);
  EXPECT_EQ(ch.PixelGet(1, 0), 100);
  EXPECT_EQ(ch.PixelGet(2, 0), 192);

  TMTC lum(2, 2);
  lum.fillAll(0xFFFFFFFF);
  *lum.pixel(1, 1) = {0, 0, 255, 255};
  TChannel l(2, 2);
  EXPECT_TRUE(lum.makeLumaChannel(l));
  EXPECT_EQ(l.PixelGet(0, 0), 255);
  // Pure red weighs 0.299 in the luma: 255 * 0.299 = 76.2, stored as 76.
  EXPECT_EQ(l.PixelGet(1, 1), 76);
}

TEST(AreaBlit, SharedPutRoutineBlits) {
  TMTC src(2, 1), dst(2, 1);
  *src.pixel(0, 0) = {100, 100, 100, 10};
  *src.pixel(1, 0) = {0, 255, 40, 0};
  dst.fillAll(0xFFC8C8C8u);  // 200 everywhere
  EXPECT_TRUE(src.bltEx(dst, 0, 0, 255));
  EXPECT_EQ(dst.getColor(0, 0), src.getColor(0, 0));  // alpha included
  dst.fillAll(0xFFC8C8C8u);
  EXPECT_FALSE(src.bltEx(dst, 0, 0, 0));
  EXPECT_EQ(dst.getColor(0, 0), 0xFFC8C8C8u);
  // Below full weight only the call's 128 counts: the source's alpha of 10 does not lessen the
  // blend, and the target keeps its 255.
  EXPECT_TRUE(src.bltEx(dst, 0, 0, 128));
  EXPECT_EQ(*dst.pixel(0, 0), (sBGRA{149, 149, 149, 255}));  // (100 * 128 + 200 * 127) / 255

  dst.fillAll(0xFFC8C8C8u);
  EXPECT_TRUE(src.BltAddPart(dst, 0, 0, 2, 1, 0, 0, 128));
  EXPECT_EQ(*dst.pixel(0, 0), (sBGRA{250, 250, 250, 255}));  // 200 + 128 * 100 / 255
  // Green saturates, 200 + 128 being over 255; red gains 40 * 128 / 255 = 20.
  EXPECT_EQ(*dst.pixel(1, 0), (sBGRA{200, 255, 220, 255}));
  dst.fillAll(0xFFC8C8C8u);
  // The source box comes first and the target position last, so source (1, 0) is taken from target
  // (0, 0). Green stops at 0 instead of wrapping, and red is 200 - 40 = 160.
  EXPECT_TRUE(src.BltSubPart(dst, 1, 0, 1, 1, 0, 0, 255));
  EXPECT_EQ(*dst.pixel(0, 0), (sBGRA{200, 0, 160, 255}));
  dst.fillAll(0xFFC8C8C8u);
  EXPECT_TRUE(src.BltMulPart(dst, 0, 0, 2, 1, 1, 0, 255));
  EXPECT_EQ(*dst.pixel(1, 0), (sBGRA{78, 78, 78, 255}));  // floor(200 * 100 / 255)
  EXPECT_FALSE(src.BltMulPart(dst, 0, 0, 2, 1, 2, 0, 255));
}

TEST(AreaBlit, ColourKeySkipsWhateverTheAlpha) {
  TMTC src(3, 1), dst(3, 1);
  *src.pixel(0, 0) = {0, 255, 0, 0};
  *src.pixel(1, 0) = {0, 255, 0, 255};
  *src.pixel(2, 0) = {0, 254, 0, 7};
  dst.fillAll(0xFF000000u);
  // The key is compared by colour alone, so alphas 0 and 255 are both skipped, while green 254,
  // one step off, is copied.
  EXPECT_TRUE(dst.bltWithKey(src, 0, 0, 0xFF00FF00u, 255));
  EXPECT_EQ(dst.getColor(0, 0), 0xFF000000u);
  EXPECT_EQ(dst.getColor(1, 0), 0xFF000000u);
  EXPECT_EQ(dst.getColor(2, 0), 0xFF00FE00u);  // colour in, the pixel's own alpha kept
  EXPECT_FALSE(dst.bltWithKey(src, sPos{3, 0}, 0, 255));
}

TEST(AreaMix, RecordMixesUniteTheAlphas) {
  const sTCMixParam over{{0, 0, 0, 0}, 0, blendPixel, blendPixel};
  TMTC src(2, 1), dst(2, 1);
  *src.pixel(0, 0) = {0, 0, 100, 255};
  *src.pixel(1, 0) = {0, 0, 100, 0};
  dst.fillAll(0xFFC80000u);  // red 200, opaque
  sPos p{0, 0};
  sBox b{0, 0, 2, 1};
  // The source's alpha of 255 scaled by 128 gives weight 128, so red is (100 * 128 + 200 * 127) /
  // 255 = 149; uniting with an opaque target keeps alpha at 255.
  EXPECT_TRUE(dst.mixWithEx(src, p, b, 255, 128, &over));
  EXPECT_EQ(*dst.pixel(0, 0), (sBGRA{0, 0, 149, 255}));

  // Without the flag a transparent source still rebuilds the pixel over c0; with it the
  // pixel keeps its colour and only the dA scaling of its alpha.
  const sTCMixParam nop{{0, 0, 0, 0}, mtfNopSrcTP, blendPixel, blendPixel};
  dst.fillAll(0xC8C80000u);
  p = {0, 0};
  b = {0, 0, 2, 1};
  EXPECT_TRUE(dst.mixWithEx(src, p, b, 128, 255, &nop));
  EXPECT_EQ(*dst.pixel(1, 0), (sBGRA{0, 0, 200, uint8_t(mulW(128, 200))}));

  sBox fb{-1, 0, 2, 1};
  dst.fillAll(0x00000000u);
  EXPECT_TRUE(dst.mixFillEx(fb, 0x80FF0000u, 255, 255, &over));
  EXPECT_EQ(*dst.pixel(0, 0), (sBGRA{0, 0, 255, 128}));  // alone on a clear pixel: its own colour
  EXPECT_EQ(dst.getColor(1, 0), 0u);
  EXPECT_FALSE(dst.mixFillEx(fb, 0x80FF0000u, 255, 0, &over));
}

}  // namespace

// A platform picture with padded rows: copied pixel for pixel, made opaque by the
// constructor, clipped by the box form; memory that cannot hold it is refused.
TEST(PlatformImage, CopiesRowsByTheirStride) {
  const int32_t w = 5, h = 3;
  const int64_t stride = 24;  // 4 bytes of padding a row
  // The padding is filled with 0xEE, so a copy that took rows as 20 bytes apart would pick it up
  // and fail the checks.
  std::vector<uint8_t> mem(size_t(stride * h), 0xEE);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &mem[size_t(y * stride + x * 4)];
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = uint8_t(x * y);
    }
  const SPlatformImage view{mem.data(), w, h, stride};
  TMTC img(view);
  ASSERT_EQ(img.width(), w);
  ASSERT_EQ(img.height(), h);
  EXPECT_EQ(img.pixel(4, 2)->u32(), 0xFF070204u);
  EXPECT_EQ(img.pixel(0, 1)->u32(), 0xFF070100u);
  TMTC part(3, 3);
  part.fillAll(0x11111111u);
  sPos d{-1, 1};
  sBox b{2, 1, 4, 4};
  // The cut at the left moves the source start to column 3, and the source ends at 5, so two
  // columns are copied. Rows 1 and 2 of the target take source rows 1 and 2.
  ASSERT_TRUE(part.copyArea(view, d, b));
  EXPECT_EQ(part.pixel(0, 1)->u32(), 0x03070103u);  // source (3, 1), alpha as stored
  EXPECT_EQ(part.pixel(1, 2)->u32(), 0x08070204u);  // source (4, 2)
  EXPECT_EQ(part.pixel(2, 1)->u32(), 0x11111111u);  // beyond the source's right edge
  EXPECT_EQ(part.pixel(0, 0)->u32(), 0x11111111u);
  // Five pixels need 20 bytes a row, so a stride of 16 would make rows overlap and the view is
  // refused.
  const SPlatformImage tooNarrow{mem.data(), w, h, 16};
  TMTC none(tooNarrow);
  EXPECT_FALSE(none.isEnable());
  EXPECT_FALSE(part.copyArea(tooNarrow, d, b));
}

}  // namespace zvt_pixels_TrueCnvs_test
