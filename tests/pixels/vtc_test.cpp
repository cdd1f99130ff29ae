/*
 * Exercises a tiled store of 32-bit pixels that keeps one uniform colour per block and holds a
 * block's own pixels only once it is committed. The tests pin which calls commit a block, which
 * give it back, and what reads return inside the image, in the edge blocks past it and outside the
 * grid. Random drawing is checked against a flat image changed by the same formulas. Commit counts
 * are asserted beside colours, because a needless commit would leave the colours right. The random
 * sequences start from fixed seeds, so a failure repeats.
 */
#include "pixels/vtc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <typeinfo>
#include <vector>

#include "ZvTest.h"
#include "pixels/vch.h"

namespace zvt_pixels_vtc_test {

namespace {

using namespace zv;

// A flat model of the store, changed by the same operations written the plain
// way: the oracle of the tests below.
struct Model {
  int32_t w, h;
  std::vector<uint32_t> px;
  // The cast comes before the multiplication so that the pixel count is worked out in size_t
  // rather than in 32-bit int.
  Model(int32_t w_, int32_t h_, uint32_t v) : w(w_), h(h_), px(size_t(w_) * h_, v) {}
  // Rows lie one after another, so with w = 150 the pixel (3, 2) is px[303]. There is no bounds
  // check: callers clip first.
  uint32_t& at(int32_t x, int32_t y) { return px[size_t(y) * w + x]; }
  // Replaces each pixel of the box by f of its old value, after clipping the box to the image. A
  // box with x = -25 and w = 40 visits columns 0 to 14; an empty box or one wholly outside visits
  // nothing.
  template <class F>
  void apply(sBox b, F f) {
    for (int32_t y = std::max(b.y, 0); y < std::min(b.y + b.h, h); ++y)
      for (int32_t x = std::max(b.x, 0); x < std::min(b.x + b.w, w); ++x) at(x, y) = f(at(x, y));
  }
};

// The ASSERT inside needs a function returning void, and it leaves only this helper at the first
// difference, not the calling test.
void expectSame(CBlockVMTC& s, Model& m) {
  for (int32_t y = 0; y < m.h; ++y)
    for (int32_t x = 0; x < m.w; ++x) ASSERT_EQ(s.getColor(x, y), m.at(x, y)) << x << "," << y;
}

TEST(BlockVMTC, FreshStoresCommitNothingAndReadTransparentWhite) {
  CBlockVMTC a(1000, 1000);
  ASSERT_TRUE(a.isEnable());
  // 1000 / 32 rounds up to 32 blocks a side, so the grid covers 1024 pixels. That gives three
  // zones: the image, the edge block's spare columns 1000 to 1023, and outside the grid.
  EXPECT_EQ(a.RepeatSize(), (sSize{32, 32}));
  EXPECT_EQ(a.BlockBytes(), 4096u);
  EXPECT_EQ(a.getColor(999, 999), 0x00FFFFFFu);
  EXPECT_EQ(a.getColor(1000, 0), 0x00FFFFFFu);  // past the image, inside the edge block
  EXPECT_EQ(a.getColor(1024, 0), 0u);           // past the block grid
  EXPECT_EQ(a.getColor(-1, 0), 0u);
  // Unlike getColor, which gives 0 outside the grid, PixelGet answers transparent white there.
  EXPECT_EQ(a.PixelGet(-7, 5000), 0x00FFFFFFu);
  EXPECT_EQ(a.getColor2(1000, 0), 0x00FFFFFFu);
  EXPECT_EQ(a.PixelGetY(3, 3), 255);
  EXPECT_EQ(a.PixelGetY(5000, 3), 0);
  EXPECT_EQ(a.seekPixelAddr(3, 3, false), nullptr);
  EXPECT_EQ(a.getCommitBlockCount(), 0);

  // Held flat, this image would take 400,000,000 bytes; the sampled reads must not commit any of
  // it.
  CBlockVMTC big(10000, 10000);
  ASSERT_TRUE(big.isEnable());
  for (int32_t y = 0; y < 10000; y += 997)
    for (int32_t x = 0; x < 10000; x += 1009) ASSERT_EQ(big.getColor(x, y), 0x00FFFFFFu);
  EXPECT_EQ(big.getCommitBlockCount(), 0);
  big.setPixel(9999, 9999, 0xFF123456);
  EXPECT_EQ(big.getCommitBlockCount(), 1);
  EXPECT_EQ(big.getColor(9999, 9999), 0xFF123456u);
  EXPECT_EQ(big.getColor(9998, 9999), 0x00FFFFFFu);
  // 313 blocks of 32 reach 10016 pixels, so (10015, 10015) is the last pixel of the block just
  // committed. It must hold the old uniform colour, not leftover memory.
  EXPECT_EQ(big.getColor(9999 + 16, 9999 + 16), 0x00FFFFFFu);  // the rest of the edge block's memory
  sRect vr;
  big.getValidateBlock(vr);
  // The rectangle counts in blocks with exclusive right and bottom: 9999 / 32 = 312, so the one
  // committed block spans 312 to 313.
  EXPECT_EQ(vr, (sRect{312, 312, 313, 313}));

  // Resizing drops every block and keeps the store usable.
  ASSERT_TRUE(big.Resize(70, 40));
  EXPECT_EQ(big.getCommitBlockCount(), 0);
  EXPECT_EQ(big.RepeatSize(), (sSize{3, 2}));
  EXPECT_EQ(big.getColor(69, 39), 0x00FFFFFFu);
  big.setPixel(69, 39, 0xFF010203);
  EXPECT_EQ(big.getColor(69, 39), 0xFF010203u);
}

TEST(BlockVMTC, BlockEdgesAndBadSizes) {
  for (int32_t u : {1, 2, 4, 8, 16, 32}) {
    CBlockVMTC s(65, 33, u);
    ASSERT_TRUE(s.isEnable()) << u;
    // The block count rounds up: for u = 32, (65 + 31) / 32 = 3 across and (33 + 31) / 32 = 2
    // down.
    EXPECT_EQ(s.RepeatSize(), (sSize{(65 + u - 1) / u, (33 + u - 1) / u}));
    s.setPixel(64, 32, 0xFF000001);
    EXPECT_EQ(s.getColor(64, 32), 0xFF000001u);
    EXPECT_EQ(s.getCommitBlockCount(), 1);
  }
  for (int32_t u : {0, 3, 64, -32}) EXPECT_FALSE(CBlockVMTC(10, 10, u).isEnable()) << u;
  CBlockVMTC neg(-5, 10);
  EXPECT_FALSE(neg.isEnable());
  neg.setPixel(0, 0, 1);
  // A store that failed to set up ignores writes and reads 0, not the transparent white of a fresh
  // one.
  EXPECT_EQ(neg.getColor(0, 0), 0u);
}

TEST(BlockVMTC, PixelWritesCommitOneBlockAndShrinkGivesItBack) {
  CBlockVMTC s(1000, 1000);
  s.setPixel(33, 0, 0xFF0000FF);
  ASSERT_EQ(s.getCommitBlockCount(), 1);
  EXPECT_TRUE(s.seekBlockBP(1, 0, false)->committed());
  EXPECT_EQ(s.getColor(34, 0), 0x00FFFFFFu);
  // The block holds two different colours here, so there is nothing to give back. Once the pixel
  // is white again below, the block is uniform and can go, although it stayed committed until the
  // shrink.
  EXPECT_EQ(s.shrinkMemory(false), 0);
  s.setPixel(33, 0, 0x00FFFFFF);
  EXPECT_EQ(s.shrinkMemory(false), 1);
  EXPECT_EQ(s.getCommitBlockCount(), 0);
  EXPECT_EQ(s.getColor(33, 0), 0x00FFFFFFu);

  // Transparent pixels of several colours: only the transparent shrink drops them.
  for (int32_t i = 0; i < 32; ++i) s.setPixel(64 + i, i, uint32_t(i) * 0x010203);
  EXPECT_EQ(s.shrinkMemory(false), 0);
  EXPECT_EQ(s.shrinkMemory(true), 1);
  // Having no single colour to keep, the dropped block falls back to transparent white.
  EXPECT_EQ(s.seekBlockBP(2, 0, false)->bgCol.u32(), 0x00FFFFFFu);

  // A uniform opaque block keeps its colour when given back; outside writes do nothing.
  sBox b{96, 32, 32, 32};
  s.fillImage(b, 0x123456);
  s.setPixel(100, 40, 0xAB000000);
  s.setPixel(100, 40, 0x00123456);
  EXPECT_EQ(s.getCommitBlockCount(), 1);
  EXPECT_EQ(s.shrinkMemory(false), 1);
  EXPECT_EQ(s.getColor(100, 40), 0x00123456u);
  s.setPixel(-1, 0, 5);
  s.setPixel(1024, 0, 5);
  EXPECT_EQ(s.seekPixelNC(1024, 0), nullptr);
  EXPECT_EQ(s.getCommitBlockCount(), 0);

  // The rectangle form visits only the blocks it touches.
  s.setPixel(0, 0, 0x00FFFFFF);
  s.setPixel(500, 500, 0x00FFFFFF);
  const sRect r{10, 10, 20, 20};
  s.shrinkMemory(&r, false);
  EXPECT_FALSE(s.seekBlockBP(0, 0, false)->committed());
  // seekBlock takes pixel coordinates, whereas seekBlockBP takes block indexes. Pixel 500 lies in
  // block 15, which the rectangle does not reach.
  EXPECT_TRUE(s.seekBlock(500, 500, false)->committed());
  s.shrinkMemory(nullptr, false);
  EXPECT_EQ(s.getCommitBlockCount(), 0);
}

TEST(BlockVMTC, FillsAndEffectsMatchTheFlatModel) {
  const int32_t W = 150, H = 97;
  CBlockVMTC s(W, H);
  Model m(W, H, 0x00FFFFFF);
  zvtest::TestRng rng(11);
  for (int step = 0; step < 300; ++step) {
    // The ranges let boxes start left of or above the image, run past it, miss it or have zero
    // width or height.
    sBox b{int32_t(rng.below(200)) - 25, int32_t(rng.below(140)) - 20, int32_t(rng.below(90)),
           int32_t(rng.below(90))};
    // Whole blocks are forced now and then because they can take the path that changes only the
    // uniform colour. Those at x = 128 or y = 96 also stick out of the 150 by 97 image.
    if (step % 7 == 0) b = {int32_t(rng.below(5)) * 32, int32_t(rng.below(4)) * 32, 32, 32};  // whole blocks
    const uint32_t v = uint32_t(rng.next());
    // The store clips its argument in place, so it gets a copy and b stays whole for the model and
    // the check below.
    sBox c = b;
    bool ok = false;
    switch (rng.below(6)) {
      case 0:
        ok = s.maskImage(c, v, ~v);
        // The new bits are v masked by ~v, which is 0, so this case clears the bits set in v: p =
        // 0xFF with v = 0x0F gives 0xF0.
        m.apply(b, [&](uint32_t p) { return (p & ~v) | (~v & v); });
        break;
      case 1:
        ok = s.fillImage(c, v);
        m.apply(b, [&](uint32_t p) { return (p & 0xFF000000) | (v & 0xFFFFFF); });
        break;
      case 2:
        ok = s.setAlpha(c, v & 0xFF);
        m.apply(b, [&](uint32_t p) { return (p & 0xFFFFFF) | (v << 24); });
        break;
      case 3:
        ok = s.effectXor(c, v);
        m.apply(b, [&](uint32_t p) { return p ^ v; });
        break;
      case 4: {
        const auto lm = TLayerMode(rng.below(LM_COUNT));
        ok = s.clearImage(c, lm);
        m.apply(b, [&](uint32_t p) { return (p & 0xFF000000) | getLayerModeBGColor(lm); });
        break;
      }
      default:
        s.setPixel(b.x, b.y, v);
        if (isInsideSize(b.x, b.y, W, H)) m.at(b.x, b.y) = v;
        // A single pixel has no clipped box or result to compare, so this goes straight to the
        // next step.
        continue;
    }
    sRect inter = boxToRect(b);
    const bool meets = intersectRect(inter, sRect{0, 0, W, H});
    // The call must report true exactly when the box shares at least one pixel with the image.
    ASSERT_EQ(ok, meets) << step;
    if (meets) {
      ASSERT_EQ(c, rectToBox(inter)) << step;  // clipped in place
    }
  }
  expectSame(s, m);
}

TEST(BlockVMTC, WholeBlockFillsOnlyChangeTheUniformColour) {
  CBlockVMTC s(100, 70);
  ASSERT_TRUE(s.fillImageAll(0x808080));
  EXPECT_EQ(s.getCommitBlockCount(), 0);
  EXPECT_EQ(s.getColor(99, 69), 0x00808080u);
  ASSERT_TRUE(s.setAlphaAll(200));
  ASSERT_TRUE(s.FilterXor(0xFF000000));
  EXPECT_EQ(s.getCommitBlockCount(), 0);
  // Alpha 200 is 0xC8, and 0xC8 ^ 0xFF = 0x37; the colour bytes meet zeros in the mask and stay
  // 0x808080.
  EXPECT_EQ(s.getColor(5, 5), 0x37808080u);
  sBox b{0, 0, 16, 16};
  s.fillImage(b, 0x0000FF);
  EXPECT_EQ(s.getCommitBlockCount(), 1);
  EXPECT_TRUE(s.seekBlockBP(0, 0, false)->committed());
  // The edge block's memory past the image takes the same fill when it commits.
  EXPECT_EQ(s.getColor(20, 20), 0x37808080u);
  // The box starts at the image's right edge. The grid goes on to 128, so a false result shows
  // that fills clip to the image and not to the blocks.
  sBox out{100, 0, 5, 5};
  EXPECT_FALSE(s.fillImage(out, 0));
  // setAlpha keeps the colour.
  s.setPixel(50, 50, 0x11ABCDEF);
  sBox one{50, 50, 1, 1};
  s.setAlpha(one, 128);
  EXPECT_EQ(s.getColor(50, 50), 0x80ABCDEFu);
  EXPECT_TRUE(s.clearImage(LM_OVLY));
  EXPECT_EQ(s.getColor(50, 50), 0x807F7F7Fu);
}

TEST(BlockVMTC, WholeImageFills) {
  CBlockVMTC s(70, 40);
  s.setPixel(1, 1, 0xFF010203);
  s.setPixel(65, 1, 0xFF010203);
  s.PixelFill(0x44556677);
  // PixelFill writes over committed blocks and leaves them committed, while FillAll below gives
  // their memory back.
  EXPECT_EQ(s.getCommitBlockCount(), 2);
  for (int32_t y = 0; y < 40; y += 13)
    for (int32_t x = 0; x < 70; x += 11) ASSERT_EQ(s.getColor(x, y), 0x44556677u);
  s.FillAll(0xFF00FF00);
  EXPECT_EQ(s.getCommitBlockCount(), 0);
  EXPECT_EQ(s.getColor(1, 1), 0xFF00FF00u);
  EXPECT_EQ(s.getColor(69, 39), 0xFF00FF00u);
}

TEST(BlockVMTC, RowsWriteAndReadOneChannel) {
  const int32_t W = 100;
  CBlockVMTC s(W, 3);
  std::vector<uint8_t> row(W + 10);
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + 1);
  // Only 95 of the 110 bytes fit from x = 5, and the return value is the number written. Channel 2
  // is bits 16 to 23, so row[0] = 1 turns white into 0x0001FFFF.
  EXPECT_EQ(s.copyLine(5, 1, 2, row.data(), int32_t(row.size())), W - 5);
  EXPECT_EQ(s.getColor(4, 1), 0x00FFFFFFu);
  EXPECT_EQ(s.getColor(5, 1), 0x0001FFFFu);
  EXPECT_EQ(s.getColor(99, 1), uint32_t(0x0000FFFF | (uint32_t(row[94]) << 16)));
  std::vector<uint8_t> back(W, 0);
  EXPECT_EQ(s.getLine(5, 1, 2, back.data(), W), W - 5);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + (W - 5), row.begin()));
  // Bad channel or row: nothing written.
  EXPECT_EQ(s.copyLine(0, 0, 4, row.data(), 10), 0);
  EXPECT_EQ(s.copyLine(0, 3, 0, row.data(), 10), 0);
  // A negative start is refused outright rather than clipped.
  EXPECT_EQ(s.copyLine(-1, 0, 0, row.data(), 10), 0);
  EXPECT_EQ(s.getLine(0, -1, 0, back.data(), 10), 0);
  EXPECT_EQ(s.getColor(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(s.getCommitBlockCount(), 4);
  // Reading a row commits what it reads.
  CBlockVMTC r(W, 3);
  EXPECT_EQ(r.getLine(0, 2, 3, back.data(), W), W);
  EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(r.getCommitBlockCount(), 4);
}

// Every channel of rows of distinct pixels, from starts and lengths on either side of the
// block edges and of the sixteen-pixel groups, read against the pixels one at a time.
TEST(BlockVMTC, RowsReadEveryChannelAsItsPixels) {
  const int32_t W = 150;
  CBlockVMTC s(W, 2);
  uint32_t seed = 99;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // An odd increment and a multiplier that is 1 modulo 4 give the generator its full period,
      // so the 300 pixels all differ and a read from the wrong column or row shows up.
      seed = seed * 1664525u + 1013904223u;
      s.setPixel(x, y, seed);
    }
  std::vector<uint8_t> back(W + 8);
  for (int32_t ch = 0; ch < 4; ++ch)
    for (int32_t x0 : {0, 1, 15, 16, 17, 31, 33, 100})
      for (int32_t len : {1, 7, 15, 16, 17, 33, 64, 149}) {
        std::fill(back.begin(), back.end(), uint8_t(0xA5));
        const int32_t n = s.getLine(x0, 1, ch, back.data(), len);
        ASSERT_EQ(n, std::min(len, W - x0));
        for (int32_t i = 0; i < n; ++i)
          ASSERT_EQ(back[size_t(i)], uint8_t(s.getColor(x0 + i, 1) >> (8 * ch)))
              << "channel " << ch << " from " << x0 << " at " << i;
        // The byte after the last one read must keep its filler, which catches a group copy that
        // writes too far. The eight spare bytes keep this index in range even when n is 149.
        ASSERT_EQ(back[size_t(n)], 0xA5);
      }
}

TEST(BlockVMTC, OneBitRowsStartAtAWholeByte) {
  CBlockVMTC s(20, 2);
  s.setAlphaAll(9);
  const uint8_t bits[] = {0x80, 0x0F, 0xFF};
  // The start 13 is rounded down to 8. The third byte would begin at x = 24, past the 20-pixel
  // image, so two are used.
  EXPECT_EQ(s.copyLine1(13, 0, bits, 3), 2);  // from x = 8: bytes for 8..23, 20 pixels wide
  EXPECT_EQ(s.getColor(7, 0), 0x09FFFFFFu);
  // The highest bit is the leftmost pixel; a set bit writes black, a clear one white, and alpha
  // stays 9. So 0x80 blackens only x = 8.
  EXPECT_EQ(s.getColor(8, 0), 0x09000000u);
  for (int32_t x = 9; x < 16; ++x) EXPECT_EQ(s.getColor(x, 0), 0x09FFFFFFu) << x;
  for (int32_t x = 16; x < 20; ++x) EXPECT_EQ(s.getColor(x, 0), 0x09FFFFFFu) << x;
  EXPECT_EQ(s.getColor(20, 0), 0x09000000u);  // the byte's bits past the image land in the block
  EXPECT_EQ(s.getColor(23, 0), 0x09000000u);
  EXPECT_EQ(s.getColor(24, 0), 0x09FFFFFFu);
  const uint8_t low[] = {0x00, 0x0F};
  EXPECT_EQ(s.copyLine1(0, 2, low, 2), 0);
  // Narrow blocks: the last byte's bits past the grid are dropped.
  CBlockVMTC n(5, 1, 2);
  const uint8_t all = 0xFF;
  EXPECT_EQ(n.copyLine1(0, 0, &all, 1), 1);
  // Five pixels in blocks of two make a grid six wide. Pixel 5 is really written black, while
  // pixel 6 reads 0 because it is outside the grid.
  EXPECT_EQ(n.getColor(5, 0), 0x00000000u);
  EXPECT_EQ(n.getColor(6, 0), 0u);
}

TEST(BlockVMTC, AlphaMaskFromAnEightBitStore) {
  const int32_t W = 80, H = 40;
  CBlockVMTC s(W, H);
  CBlockVCH zero(W, H);
  sPos p{0, 0};
  sBox b{10, 5, 50, 20};
  ASSERT_TRUE(s.bltMask(&zero, &p, &b));
  EXPECT_EQ(b, (sBox{10, 5, 50, 20}));  // the caller's records stay
  // The box spans columns 10 to 59 and rows 5 to 24, which is two blocks across and one down. They
  // commit even though their alpha was already 0.
  EXPECT_EQ(s.getCommitBlockCount(), 2 * 1);
  EXPECT_EQ(s.getColor(10, 5), 0x00FFFFFFu);

  CBlockVMTC t(W, H);
  t.setAlphaAll(255);
  CBlockVCH mask(W, H);
  zvtest::TestRng rng(3);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) mask.setPixel(x, y, rng.byte());
  for (int32_t x = 0; x < W; ++x) t.setPixel(x, 0, uint32_t(x * 3) << 24);
  sPos d{-3, 0};
  sBox mb{0, 0, W, H};
  ASSERT_TRUE(t.bltMask(&mask, &d, &mb));
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t a0 = y == 0 ? uint32_t(x * 3) : 255;
      // The mask lands three pixels to the left, so column x takes mask column x + 3 and the last
      // three columns keep their alpha. The division drops the remainder: alpha 30 under mask 128
      // gives 3840 / 255 = 15.
      const uint32_t want = x < W - 3 ? a0 * mask.getColor(x + 3, y) / 255 : a0;
      ASSERT_EQ(t.getColor(x, y) >> 24, want) << x << "," << y;
    }
  CBlockVMTC other(W, H);
  // A store of the wrong pixel type gets past the compiler, so the mismatch is reported at run
  // time.
  EXPECT_THROW(t.bltMask(&other, &d, &mb), std::bad_cast);
}

TEST(BlockVMTC, CopiesShareNoMemory) {
  CBlockVMTC s(70, 70);
  s.setPixel(3, 3, 0xFF112233);
  sBox b{32, 32, 32, 32};
  s.fillImage(b, 0x445566);
  CBlockVMTC c(s);
  ASSERT_TRUE(c.isEnable());
  // The whole-block fill left only a uniform colour, so the copy needs memory for the block of (3,
  // 3) alone.
  EXPECT_EQ(c.getCommitBlockCount(), 1);
  EXPECT_EQ(c.getColor(3, 3), 0xFF112233u);
  EXPECT_EQ(c.getColor(40, 40), 0x00445566u);
  s.setPixel(3, 3, 0);
  EXPECT_EQ(c.getColor(3, 3), 0xFF112233u);
  EXPECT_NE(c.blockAddr(c.seekBlockBP(0, 0, false)), s.blockAddr(s.seekBlockBP(0, 0, false)));
  // A reduced level's smaller edge: the copy keeps it, with the uniform colour of a
  // block that was never committed.
  CBlockVMTC small(70, 70, 16);
  small.setPixel(20, 5, 0xFF010203);
  sBox whole{48, 48, 16, 16};
  small.fillImage(whole, 0x00000000);
  CBlockVMTC sc(small);
  ASSERT_TRUE(sc.isEnable());
  EXPECT_EQ(sc.BlockUnitSize(), 16);
  EXPECT_EQ(sc.getColor(20, 5), 0xFF010203u);
  EXPECT_EQ(sc.getColor(50, 50), 0x00000000u);
  EXPECT_EQ(sc.getColor(30, 40), small.getColor(30, 40));
}

// A document's merge thread reads layer stores while the main thread reads them
// too: reading must leave every record as it was, so two readers at once see
// exactly what one reader sees alone.
TEST(BlockVMTC, ReadsLeaveTheStoreUnchangedAndMayRunTogether) {
  const int32_t W = 150, H = 97;
  CBlockVMTC s(W, H);
  zvtest::TestRng rng(3);
  for (int i = 0; i < 400; ++i) s.setPixel(int32_t(rng.below(W)), int32_t(rng.below(H)), uint32_t(rng.next()));
  sBox band{0, 40, W, 20};
  s.fillImage(band, 0x123456);
  s.setAlphaAll(0x80);
  const int32_t committed = s.getCommitBlockCount();
  ASSERT_GT(committed, 0);
  // Both kinds of block must be present, or the readers would not go through both the committed
  // and the uniform case.
  ASSERT_LT(committed, s.getBlockCount());
  const std::vector<SBlockPack> records(s.getBlockBase(), s.getBlockBase() + s.getBlockCount());

  struct Seen {
    std::vector<uint32_t> colours, flat;
    std::vector<uint8_t> lum;
    sRect tight{}, visible{};
  };
  // The loop runs two pixels past each side to include the edge blocks' spare area and the
  // outside. getLine is left out on purpose: it commits the blocks it reads, so it cannot run
  // beside another reader.
  auto readAll = [&](Seen& out) {
    for (int32_t y = -2; y < H + 2; ++y)
      for (int32_t x = -2; x < W + 2; ++x) {
        out.colours.push_back(s.getColor2(x, y));
        out.lum.push_back(s.PixelGetY(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1)));
      }
    TMTC flat(W, H);
    s.bltTo(flat, 0, 0, 255, false);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) out.flat.push_back(flat.getColor(x, y));
    s.findRect(&out.tight);
    s.findVisibleRect(&out.visible);
  };
  Seen alone, first, second;
  readAll(alone);
  std::thread t([&] { readAll(first); });
  readAll(second);
  // The join must come before the comparisons, since the thread fills first by reference. No
  // ASSERT stands between start and join, because leaving with a joinable thread would end the
  // program.
  t.join();
  for (const Seen* seen : {&first, &second}) {
    EXPECT_EQ(seen->colours, alone.colours);
    EXPECT_EQ(seen->lum, alone.lum);
    EXPECT_EQ(seen->flat, alone.flat);
    EXPECT_EQ(seen->tight, alone.tight);
    EXPECT_EQ(seen->visible, alone.visible);
  }
  EXPECT_EQ(s.getCommitBlockCount(), committed);
  const std::vector<SBlockPack> after(s.getBlockBase(), s.getBlockBase() + s.getBlockCount());
  ASSERT_EQ(after.size(), records.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].bgCol.u32(), records[i].bgCol.u32()) << i;
    EXPECT_EQ(after[i].slot, records[i].slot) << i;
  }
}

TEST(BlockVMTC, ViewsAreFlatImagesOverTheBlockMemory) {
  CBlockVMTC s(40, 40);
  // Passing true commits the block if needed; the other lookups pass false so that they do not
  // change what they check.
  psBlockPack p = s.seekBlockBP(1, 1, true);
  ASSERT_TRUE(p->committed());
  {
    TVMTC v = s.blockView(p);
    EXPECT_EQ(v.width(), 32);
    EXPECT_EQ(v.height(), 32);
    EXPECT_EQ(v.getImageDataBytes(), 4096u);
    // A view borrows the store's memory, so it refuses to change size.
    EXPECT_FALSE(v.Resize(10, 10));
    v.pixel(2, 1)->A = 7;
  }  // the view goes and the memory stays with the store
  // View pixel (2, 1) of block (1, 1) is image pixel (32 + 2, 32 + 1).
  EXPECT_EQ(s.getColor(34, 33), 0x07FFFFFFu);
  s.FillAll(0);
  // The block record is still there after FillAll, but its pixels are gone, so the view comes out
  // disabled.
  EXPECT_FALSE(s.blockView(p).isEnable());
}

TEST(BlockVMTC, NeutralColoursOfTheBlendModes) {
  const struct {
    uint32_t mode, colour;
  } cases[] = {{LM_MUL, 0xFFFFFF},
               {LM_ADD, 0},
               {LM_SUB, 0},
               {LM_STD, 0xFFFFFF},
               {LM_OVLY, 0x7F7F7F},
               {LM_SOFTLIGHT, 0x7F7F7F},
               {LM_DARK, 0xFFFFFF},
               {LM_LIGHT, 0},
               {LM_LUMINOSITY, 0},
               {LM_SUBNEG, 0xFFFFFF},
               {LM_PINLIGHT, 0x7F7F7F},
               {LM_VIVIDLIGHT, 0xFFFFFF},
               {LM_PASSTHROUGH, 0xFFFFFF},
               {128 + LM_ADD, 0},
               {100, 0xFFFFFF}};
  // The last two rows cover values beyond the plain modes: 128 + LM_ADD gives the same colour as
  // LM_ADD, and 100 gives white.
  for (const auto& c : cases) EXPECT_EQ(getLayerModeBGColor(c.mode), c.colour) << c.mode;
}

}  // namespace

}  // namespace zvt_pixels_vtc_test
