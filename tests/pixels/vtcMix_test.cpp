/*
 * Tests the composites between block stores, flat TMTC images and TChannel planes against a slow
 * model that handles one pixel at a time. A Scene supplies random stores and a copy of the
 * destination pixels, randomPlacement picks a position and box that may hang over the edges, and
 * overArea applies the expected rule to the copy. The real call then runs with the same arguments
 * and the two results must match exactly. Other tests use fixed values for uniform blocks, extreme
 * coordinates and zero opacity, and count committed blocks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ZvTest.h"
#include "pixels/BlendKernels.h"
#include "pixels/BlendPut.h"
#include "pixels/vtc.h"

namespace zvt_pixels_vtcMix_test {

namespace {

using namespace zv;

// Rounds down: mul(128, 128) is 16384 / 255 = 64. The expected values depend on this rounding.
uint32_t mul(uint32_t a, uint32_t b) {
  return a * b / 255;
}

// Not a real blend: the result depends on the old pixel, the source colour and the weight, so a
// pixel drawn twice or from the wrong place is likely to show. Green rises by 1 even for a source
// alpha of 0, which reveals a transparent pixel that was drawn. Alpha is left alone, and the
// clipped layer test relies on that.
void tracePut(sBGRA* d, uint32_t col, uint8_t w) {
  d->B = uint8_t(d->B * 3 + (col & 0xFF) + w);
  d->G = uint8_t(d->G + (col >> 24) * 5 + 1);
  d->R = uint8_t(d->R ^ (col >> 16) ^ (w * 7));
}

// Gives each block one of four kinds: 0 opaque uniform, 1 translucent uniform with alpha 1 to 254,
// 2 transparent uniform, 3 filled pixel by pixel with about a third of the pixels zero. Together
// they reach the separate paths for uniform and committed blocks. The loops cover whole blocks, so
// they also run past the image edge.
void fillStore(CBlockVMTC& s, zvtest::TestRng& rng) {
  const int32_t u = s.BlockUnitSize();
  for (int32_t by = 0; by < s.RepeatSize().y; ++by)
    for (int32_t bx = 0; bx < s.RepeatSize().x; ++bx) {
      sBox b{bx * u, by * u, u, u};
      const uint32_t kind = rng.below(4);
      s.fillImage(b, uint32_t(rng.next()));
      // The alpha is set on its own after the colour, so kind 2 keeps a random colour under alpha
      // 0; a composite that used that colour would be caught.
      s.setAlpha(b, kind == 0 ? 255 : kind == 1 ? 1 + rng.below(254) : 0);
      if (kind == 3)
        for (int32_t y = b.y; y < b.y + u; ++y)
          for (int32_t x = b.x; x < b.x + u; ++x) s.setPixel(x, y, rng.below(3) ? uint32_t(rng.next()) : 0);
    }
}

// Every pixel of the block grid, including the memory past the image.
std::vector<uint32_t> gridPixels(CBlockVMTC& s) {
  std::vector<uint32_t> v;
  const int32_t W = s.RepeatSize().x * s.BlockUnitSize(), H = s.RepeatSize().y * s.BlockUnitSize();
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) v.push_back(s.getColor(x, y));
  return v;
}

std::vector<uint32_t> flatPixels(const TMTC& t) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < t.height(); ++y)
    for (int32_t x = 0; x < t.width(); ++x) v.push_back(t.getColor(x, y));
  return v;
}

// Tells whether a composite may skip the whole block. The false asks seekBlock not to commit, as
// otherwise the question would change its own answer. A committed block counts as not skippable
// even if all its pixels are transparent.
bool transparentUniform(CBlockVMTC& s, int32_t x, int32_t y) {
  const SBlockPack* b = s.seekBlock(x, y, false);
  return !b->committed() && b->bgCol.A == 0;
}

// Applies f(destination pixel, source colour, source x, y) over the clipped area, the
// plain way: the oracle of the store composites.
using PixelFn = std::function<void(sBGRA*, uint32_t, int32_t, int32_t)>;
void overArea(const sSize& dsz, CBlockVMTC& src, sPos dpos, sBox box, const PixelFn& f,
              const std::function<sBGRA*(int32_t, int32_t)>& at) {
  // The position and box are copies, and clipBltArea trims them in place. The loops below
  // therefore use the trimmed values, and without an overlap f is never called.
  if (!clipBltArea(dsz, sSize{src.Width(), src.Height()}, dpos, box)) return;
  for (int32_t j = 0; j < box.h; ++j)
    for (int32_t i = 0; i < box.w; ++i)
      f(at(dpos.x + i, dpos.y + j), src.getColor(box.x + i, box.y + j), box.x + i, box.y + j);
}

// The source is 90 by 75 and the destination 100 by 70, so neither contains the other and both end
// inside a block. Different block edges can be asked for, which makes one source block meet parts
// of several destination blocks.
struct Scene {
  CBlockVMTC src, dst;
  TMTC flat{100, 70};
  std::vector<uint32_t> model;  // dst's pixels, image area only
  explicit Scene(uint64_t seed, int32_t srcUnit = 32, int32_t dstUnit = 32)
      : src(90, 75, srcUnit), dst(100, 70, dstUnit) {
    zvtest::TestRng rng(seed);
    fillStore(src, rng);
    fillStore(dst, rng);
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 100; ++x) {
        *flat.pixel(x, y) = sBGRA::fromU32(uint32_t(rng.next()));
        model.push_back(dst.getColor(x, y));
      }
  }
  // Does no range check: the caller must stay within 100 by 70, which overArea ensures by clipping
  // first. Writing through the pointer changes the model directly.
  sBGRA* modelAt(int32_t x, int32_t y) { return reinterpret_cast<sBGRA*>(&model[size_t(y) * 100 + x]); }
  std::vector<uint32_t> dstImage() {
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 100; ++x) v.push_back(dst.getColor(x, y));
    return v;
  }
};

struct Placement {
  sPos dpos;
  sBox box;
};
// Positions start at -30 and -20 and box origins at -20 and -15, so clipping is needed on each
// side; sizes can be 0. The braces fix the order of the draws from left to right, so a seed gives
// the same placement everywhere.
Placement randomPlacement(zvtest::TestRng& rng) {
  return {{int32_t(rng.below(120)) - 30, int32_t(rng.below(90)) - 20},
          {int32_t(rng.below(110)) - 20, int32_t(rng.below(90)) - 15, int32_t(rng.below(110)),
           int32_t(rng.below(90))}};
}

const fptrPixelPut4core kPuts[] = {tracePut, PutColorAlphaCoverage, putAOVLY, mixMultiplyA, mixSTD, mergeSCR};

TEST(VtcMix, LayerBlitsMatchThePixelRule) {
  for (int r = 0; r < 24; ++r) {
    // Rounds alternate between equal block edges, a source of 16 and a destination of 8.
    Scene s(100 + r, r % 3 == 1 ? 16 : 32, r % 3 == 2 ? 8 : 32);
    zvtest::TestRng rng(200 + r);
    const auto pl = randomPlacement(rng);
    const fptrPixelPut4core fn = kPuts[r % 6];
    const uint8_t op = r % 5 == 0 ? 255 : rng.byte();
    // Into a store.
    overArea(
        {100, 70}, s.src, pl.dpos, pl.box,
        [&](sBGRA* d, uint32_t c, int32_t x, int32_t y) {
          // Pixels of committed blocks go through fn even at alpha 0; only transparent uniform
          // blocks are skipped.
          if (!transparentUniform(s.src, x, y)) fn(d, c, op);
        },
        [&](int32_t x, int32_t y) { return s.modelAt(x, y); });
    // The blits get their own copies because they may trim them, while pl has to stay as drawn.
    sPos p = pl.dpos;
    sBox b = pl.box;
    s.dst.layerBlt(s.src, op, fn, p, b);
    ASSERT_EQ(s.dstImage(), s.model) << r;
  }
}

TEST(VtcMix, UniformBlocksCompositeAsOneColour) {
  CBlockVMTC src(64, 64), dst(64, 64);
  src.FillAll(0x80336699);
  dst.FillAll(0xFF102030);
  sPos p{0, 0};
  sBox b{0, 0, 64, 64};
  ASSERT_TRUE(dst.layerBlt(src, 200, putAOVLY, p, b));
  // Uniform over uniform is worked out once for the block's colour, so no pixel memory is needed
  // and one putAOVLY call gives the expected value.
  EXPECT_EQ(dst.getCommitBlockCount(), 0);
  sBGRA want = sBGRA::fromU32(0xFF102030);
  putAOVLY(&want, 0x80336699, 200);
  EXPECT_EQ(dst.getColor(63, 63), want.u32());
}

TEST(VtcMix, ClassicBlitsEndOpaque) {
  for (int r = 0; r < 16; ++r) {
    Scene s(300 + r, r % 3 == 1 ? 16 : 32, r % 3 == 2 ? 8 : 32);
    zvtest::TestRng rng(400 + r);
    const auto pl = randomPlacement(rng);
    const auto mode = TLayerMode(r % 6);
    const uint8_t op = rng.byte();
    const SOldBltParam pair = getOldBltParam(mode);
    overArea(
        {100, 70}, s.src, pl.dpos, pl.box,
        [&](sBGRA* d, uint32_t c, int32_t x, int32_t y) {
          if (transparentUniform(s.src, x, y)) return;
          pair.pixel(d, c, op);
          // In a store, each pixel drawn ends opaque, whereas pixels under a skipped block keep
          // their alpha. The flat image below gets the same pixel rule without this step.
          d->A = 255;
        },
        [&](int32_t x, int32_t y) { return s.modelAt(x, y); });
    sPos p = pl.dpos;
    sBox b = pl.box;
    s.src.oldBltTo(s.dst, mode, op, p, b);
    ASSERT_EQ(s.dstImage(), s.model) << r;

    // Copied before the blit changes s.flat, as the model has to start from the same pixels.
    TMTC want(s.flat);
    overArea(
        want.size(), s.src, pl.dpos, pl.box,
        [&](sBGRA* d, uint32_t c, int32_t x, int32_t y) {
          if (!transparentUniform(s.src, x, y)) pair.pixel(d, c, op);
        },
        [&](int32_t x, int32_t y) { return want.pixel(x, y); });
    p = pl.dpos;
    b = pl.box;
    s.src.layerOldBltTo(s.flat, mode, op, p, b);
    ASSERT_EQ(flatPixels(s.flat), flatPixels(want)) << r;
  }
  EXPECT_EQ(getOldBltParam(LM_MUL).pixel, mixMultiply);
  EXPECT_EQ(getOldBltParam(128 + LM_SUB).area, oldBltSubPart);
  EXPECT_EQ(getOldBltParam(LM_OVLY).pixel, PutColorAlphaCoverage);

  // A uniform destination block stays uniform and turns opaque.
  CBlockVMTC src(32, 32), dst(32, 32);
  src.FillAll(0x40FF0000);
  dst.FillAll(0x10000000);
  sPos p{0, 0};
  sBox b{0, 0, 32, 32};
  // The destination alpha starts at 0x10 and ends at 255 without a commit.
  src.oldBltTo(dst, LM_STD, 255, p, b);
  EXPECT_EQ(dst.getCommitBlockCount(), 0);
  EXPECT_EQ(dst.getColor(0, 0) >> 24, 255u);
}

TEST(VtcMix, TwoAlphaMixes) {
  const sTCMixParam* param = mergeParamOf(LM_OVLY);
  ASSERT_NE(param, nullptr);
  for (int r = 0; r < 20; ++r) {
    Scene s(500 + r, r % 3 == 1 ? 16 : 32, r % 3 == 2 ? 8 : 32);
    zvtest::TestRng rng(600 + r);
    const auto pl = randomPlacement(rng);
    // Round 0 takes the extreme pair, where the old alpha is wiped and the source is at full
    // strength. Later rounds keep sA at 1 or more, since 0 makes the call return early, as checked
    // at the end.
    const uint8_t dA = r == 0 ? 0 : rng.byte(), sA = r == 0 ? 255 : uint8_t(1 + rng.below(255));
    const bool ex = r % 2;
    // The old alpha is scaled first and the source merged on top: 200 with dA 128 becomes 100
    // before the merge. Transparent source blocks are not skipped here, because the scaling
    // applies under them too.
    auto put = [&](sBGRA* d, uint32_t c) {
      d->A = uint8_t(mul(d->A, dA));
      if (ex)
        mixPixelWithParam(d, c, sA, *param);
      else
        mergeSCR(d, c, sA);
    };
    overArea(
        {100, 70}, s.src, pl.dpos, pl.box, [&](sBGRA* d, uint32_t c, int32_t, int32_t) { put(d, c); },
        [&](int32_t x, int32_t y) { return s.modelAt(x, y); });
    sPos p = pl.dpos;
    sBox b = pl.box;
    ex ? s.dst.mixWithEx(s.src, p, b, dA, sA, param) : s.dst.mixWith(s.src, p, b, dA, sA, mergeSCR);
    ASSERT_EQ(s.dstImage(), s.model) << r;

    TMTC want(s.flat);
    overArea(
        want.size(), s.src, pl.dpos, pl.box, [&](sBGRA* d, uint32_t c, int32_t, int32_t) { put(d, c); },
        [&](int32_t x, int32_t y) { return want.pixel(x, y); });
    p = pl.dpos;
    b = pl.box;
    ex ? s.src.mixToEx(s.flat, p, b, dA, sA, param) : s.src.mixTo(s.flat, p, b, dA, sA, mergeSCR);
    ASSERT_EQ(flatPixels(s.flat), flatPixels(want)) << r;
  }
  // sA 0 changes nothing, not even uniform blocks.
  CBlockVMTC src(32, 32), dst(32, 32);
  dst.FillAll(0xFF123456);
  sPos p{0, 0};
  sBox b{0, 0, 32, 32};
  // With dA 0 the scaling would have cleared the alpha, so the unchanged colour proves that sA 0
  // stops the call before any scaling.
  EXPECT_FALSE(dst.mixWith(src, p, b, 0, 0, mergeSCR));
  EXPECT_EQ(dst.getColor(0, 0), 0xFF123456u);
}

TEST(VtcMix, ClippedLayerOnlyWhereTheBaseHoldsPixels) {
  for (int r = 0; r < 16; ++r) {
    Scene s(700 + r);
    zvtest::TestRng rng(800 + r);
    const auto pl = randomPlacement(rng);
    const uint8_t op = uint8_t(1 + rng.below(255));
    auto before = gridPixels(s.dst);
    auto want = before;
    // The 100 by 70 destination takes 4 by 3 blocks of 32, or 128 by 96 pixels. This blit writes
    // up to that grid and not just to the image edge, hence gridPixels.
    const int32_t GW = 4 * 32, GH = 3 * 32;
    // Left and top clipped; source read clamped; the grid ends the rest.
    sPos o = pl.dpos;
    sBox b = pl.box;
    // Cutting the target on the left moves the source start by the same amount: position -5 with a
    // box from 0, width 20, becomes position 0 with a box from 5, width 15. The box must be
    // updated before o.x is reset, as it uses the old value.
    if (o.x < 0) b = {b.x - o.x, b.y, b.w + o.x, b.h}, o.x = 0;
    if (o.y < 0) b = {b.x, b.y - o.y, b.w, b.h + o.y}, o.y = 0;
    // A box that starts left of the source moves the target right instead. The width can end up
    // negative, and the loops then do nothing.
    if (b.x < 0) o.x -= b.x, b.w += b.x, b.x = 0;
    if (b.y < 0) o.y -= b.y, b.h += b.y, b.y = 0;
    for (int32_t j = 0; j < b.h; ++j)
      for (int32_t i = 0; i < b.w; ++i) {
        const int32_t x = o.x + i, y = o.y + j;
        if (x >= GW || y >= GH) continue;
        auto* d = reinterpret_cast<sBGRA*>(&want[size_t(y) * GW + x]);
        // Alpha 0 in the base masks the layer out.
        if (d->A != 0) tracePut(d, s.src.PixelGet(b.x + i, b.y + j), op);
      }
    const int32_t committedBefore = s.dst.getCommitBlockCount();
    EXPECT_TRUE(s.dst.clipBltBlkTCToLyr(s.src, op, tracePut, pl.dpos, pl.box, false));
    ASSERT_EQ(gridPixels(s.dst), want) << r;
    EXPECT_GE(s.dst.getCommitBlockCount(), committedBefore);
  }
  // Source columns 5..19 land on destination columns 0..14.
  CBlockVMTC src(40, 10), base(40, 10);
  for (int32_t x = 0; x < 40; ++x) src.setPixel(x, 0, 0xFF000000u | uint32_t(x));
  base.FillAll(0xFF000000);
  base.clipBltBlkTCToLyr(src, 255, putColor, {-5, 0}, {0, 0, 20, 10}, false);
  EXPECT_EQ(base.getColor(0, 0), 0xFF000005u);
  // Column 14 takes source column 14 + 5 = 19, or 0x13; column 15 is past the box and keeps the
  // fill.
  EXPECT_EQ(base.getColor(14, 0), 0xFF000013u);
  EXPECT_EQ(base.getColor(15, 0), 0xFF000000u);
  EXPECT_EQ(base.getCommitBlockCount(), 1);
  // An empty base draws nothing and commits nothing; opacity 0 does nothing.
  CBlockVMTC empty(40, 10);
  EXPECT_TRUE(empty.clipBltBlkTCToLyr(src, 255, putColor, {0, 0}, {0, 0, 40, 10}, false));
  EXPECT_EQ(empty.getCommitBlockCount(), 0);
  EXPECT_FALSE(base.clipBltBlkTCToLyr(src, 0, putColor, {0, 0}, {0, 0, 40, 10}, false));
}

TEST(VtcMix, ExtremePositionsNeitherWrapNorWrite) {
  CBlockVMTC src(40, 40), base(40, 40);
  base.FillAll(0xFF000000);
  const sPos far[] = {{INT32_MIN, 0}, {0, INT32_MIN}, {INT32_MAX, 0}, {-1, -1}};
  // The first box would pass INT32_MAX if its right edge were added up in 32 bits. The second ends
  // at -1, before the source begins. The third, placed at INT32_MIN, also ends at -1, just short
  // of the target.
  const sBox boxes[] = {{INT32_MAX - 3, 0, INT32_MAX, 10},
                        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                        {0, 0, INT32_MAX, INT32_MAX}};
  auto pixels = [](CBlockVMTC& s) {
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < s.Height(); ++y)
      for (int32_t x = 0; x < s.Width(); ++x) v.push_back(s.getColor(x, y));
    return v;
  };
  const auto before = pixels(base);
  for (const sPos& p : far)
    for (const sBox& b : boxes) {
      // (-1, -1) with a box from the origin really overlaps: it only has to stay in range.
      const bool overlaps = p.x == -1 && b.x == 0;
      sPos dp = p;
      sBox db = b;
      base.layerBlt(src, 255, tracePut, dp, db);
      dp = p;
      db = b;
      base.mixWith(src, dp, db, 255, 255, mergeSCR);
      if (!overlaps) {
        ASSERT_EQ(pixels(base), before) << p.x << "," << p.y << " box " << b.x << "," << b.y;
      }
      // This one clips only the left and top and reads the source clamped, so it may
      // write near the origin; it must only keep its positions in range.
      base.clipBltBlkTCToLyr(src, 255, tracePut, p, b, false);
      // The last blit may have drawn, so the fill is restored to match before for the next pair.
      base.FillAll(0xFF000000);
    }
  // The sanitizer build checks the arithmetic on top.
}

TEST(VtcMix, ChannelTransfers) {
  for (int r = 0; r < 12; ++r) {
    Scene s(900 + r, r % 2 ? 16 : 32);
    zvtest::TestRng rng(1000 + r);
    const auto pl = randomPlacement(rng);
    const auto type = TChannelType(r % 4);
    const bool old = r % 2;
    TChannel ch(100, 70);
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 100; ++x) *ch.byteAt(x, y) = rng.byte();
    TChannel want(ch);
    sPos p = pl.dpos;
    sBox b = pl.box;
    if (clipBltArea(ch.size(), {90, 75}, p, b))
      for (int32_t j = 0; j < b.h; ++j)
        for (int32_t i = 0; i < b.w; ++i) {
          const int32_t sx = b.x + i, sy = b.y + j;
          if (transparentUniform(s.src, sx, sy)) continue;
          const uint32_t v = (s.src.getColor(sx, sy) >> (8 * type)) & 0xFF;
          uint8_t* d = want.byteAt(p.x + i, p.y + j);
          // The older form copies the value of a uniform block outright, while committed blocks
          // use the screen formula in both forms. That formula cannot exceed 255, so the cast
          // loses nothing: 128 + 128 - 64 = 192.
          const bool uniform = !s.src.seekBlock(sx, sy, false)->committed();
          *d = old && uniform ? uint8_t(v) : uint8_t(*d + v - mul(*d, v));
        }
    p = pl.dpos;
    b = pl.box;
    old ? s.src.bltToChannelBefore5504(ch, p, b, type) : s.src.bltToChannel(ch, p, b, type);
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 100; ++x)
        ASSERT_EQ(*ch.byteAt(x, y), *want.byteAt(x, y)) << r << " " << x << "," << y;
  }
  // The listed values: alpha 128 over bytes 128 gives 192, or 128 in the older form.
  CBlockVMTC half(32, 32);
  half.FillAll(0x80FFFFFF);
  TChannel ch(32, 32);
  ch.PixelFill(128);
  sPos p{0, 0};
  sBox b{0, 0, 32, 32};
  ASSERT_TRUE(half.bltToChannel(ch, p, b, ctAlpha));
  EXPECT_EQ(*ch.byteAt(5, 5), 192);
  ch.PixelFill(128);
  ASSERT_TRUE(half.bltToChannelBefore5504(ch, p, b, ctAlpha));
  EXPECT_EQ(*ch.byteAt(5, 5), 128);
  // A transparent block with blue 255 is ignored.
  CBlockVMTC clear(32, 32);
  ch.PixelFill(3);
  // Returns true although nothing is written.
  ASSERT_TRUE(clear.bltToChannel(ch, p, b, ctBlue));
  EXPECT_EQ(*ch.byteAt(0, 0), 3);
}

}  // namespace

}  // namespace zvt_pixels_vtcMix_test
