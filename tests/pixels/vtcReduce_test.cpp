#include "pixels/vtcReduce.h"

#include <gtest/gtest.h>

#include "ZvTest.h"

namespace zvt_pixels_vtcReduce_test {

namespace {

using namespace zv;

struct Grid {
  SByteImage g{0, 0, nullptr};
  ~Grid() { freeByteImage(g); }
  uint8_t& at(int32_t x, int32_t y) { return g.data[int64_t(y) * g.width + x]; }
};

TEST(VtcAlphaPlane, SaveRestoreAndSwap) {
  CBlockVMTC s(70, 40);
  s.setPixel(3, 4, 0x80102030);
  Grid grid;
  sBox b{-10, -10, 20, 20};
  ASSERT_TRUE(alphaToByteImage(grid.g, s, &b));
  EXPECT_EQ(b, (sBox{0, 0, 10, 10}));
  EXPECT_EQ(grid.g.width, 10);
  EXPECT_EQ(grid.at(3, 4), 0x80);
  EXPECT_EQ(grid.at(0, 0), 0);
  sBox out{100, 0, 5, 5};
  EXPECT_FALSE(alphaToByteImage(grid.g, s, &out));
  CBlockVMTC fresh(70, 40);
  sBox all{0, 0, 70, 40};
  ASSERT_TRUE(alphaToByteImage(grid.g, fresh, &all));
  EXPECT_EQ(fresh.getCommitBlockCount(), 0);

  // Zeros over uniform opaque blocks: each is committed, then given back transparent.
  CBlockVMTC u(64, 64);
  u.FillAll(0xFF336699);
  u.setPixel(40, 5, 0xFF000000);
  Grid zeros;
  ASSERT_TRUE(allocByteImage(zeros.g, 64, 64));
  std::fill_n(zeros.g.data, 64 * 64, 0);
  ASSERT_TRUE(byteImageToAlpha(zeros.g, u, sPos{0, 0}));
  EXPECT_EQ(u.getCommitBlockCount(), 1);
  EXPECT_EQ(u.seekBlockBP(0, 0, false)->bgCol.u32(), 0x00336699u);
  EXPECT_EQ(u.getColor(40, 5), 0x00000000u);
  EXPECT_EQ(u.getColor(41, 5), 0x00336699u);
  EXPECT_FALSE(byteImageToAlpha(zeros.g, u, sPos{64, 0}));
  Grid empty;
  EXPECT_FALSE(byteImageToAlpha(empty.g, u, sPos{0, 0}));

  // A grid at an offset writes only where it meets the store.
  CBlockVMTC o(10, 10);
  Grid small;
  ASSERT_TRUE(allocByteImage(small.g, 4, 4));
  for (int32_t i = 0; i < 16; ++i) small.g.data[i] = uint8_t(i + 1);
  ASSERT_TRUE(byteImageToAlpha(small.g, o, sPos{-2, 8}));
  EXPECT_EQ(o.getColor(0, 8), 0x03FFFFFFu);
  EXPECT_EQ(o.getColor(1, 9), 0x08FFFFFFu);
  EXPECT_EQ(o.getColor(2, 9), 0x00FFFFFFu);
}

TEST(VtcAlphaPlane, SwapTwiceRestoresBoth) {
  CBlockVMTC s(40, 35);
  zvtest::TestRng rng(5);
  for (int32_t i = 0; i < 200; ++i)
    s.setPixel(int32_t(rng.below(40)), int32_t(rng.below(35)), uint32_t(rng.next()));
  std::vector<uint32_t> before;
  for (int32_t y = 0; y < 35; ++y)
    for (int32_t x = 0; x < 40; ++x) before.push_back(s.getColor(x, y));
  Grid g;
  ASSERT_TRUE(allocByteImage(g.g, 40, 35));
  for (int32_t i = 0; i < 40 * 35; ++i) g.g.data[i] = uint8_t(i);
  ASSERT_TRUE(swapAlphaWithByteImage(g.g, s));
  EXPECT_EQ(g.at(0, 0), before[0] >> 24);
  EXPECT_EQ(s.getColor(1, 0) >> 24, 1u);
  ASSERT_TRUE(swapAlphaWithByteImage(g.g, s));
  for (int32_t i = 0; i < 40 * 35; ++i) {
    ASSERT_EQ(g.g.data[i], uint8_t(i));
    ASSERT_EQ(s.getColor(i % 40, i / 40), before[size_t(i)]);
  }
  Grid narrow;
  ASSERT_TRUE(allocByteImage(narrow.g, 39, 35));
  narrow.g.data[0] = 77;
  EXPECT_FALSE(swapAlphaWithByteImage(narrow.g, s));
  EXPECT_EQ(narrow.g.data[0], 77);
}

TEST(VtcReduce, BlockQuarterRounding) {
  CBlockVMTC big(32, 32), half(16, 16, 16);
  big.setPixel(0, 0, 0x01102030);
  big.setPixel(2, 0, 0xFF0000FF);  // with three transparent white neighbours
  big.setPixel(3, 0, 0x01000000);
  psBlockPack s = big.seekBlockBP(0, 0, true);
  psBlockPack d = half.seekBlockBP(0, 0, true);
  half.setPixel(15, 15, 0x00ABCDEF);
  reduceBlock32(half, d, big, s);
  EXPECT_EQ(half.getColor(0, 0), 0x01102030u);  // (1 + 3) >> 2, the one visible colour
  // (255 * 255 + 0 + 0) / 256 for blue, 1 * 0 ... : colour weighted by alpha, alpha (256 + 3) >> 2
  EXPECT_EQ(half.getColor(1, 0), uint32_t(64u << 24 | 0x0000FE));
  EXPECT_EQ(half.getColor(15, 15), 0x00ABCDEFu);  // all transparent: colour stays
}

TEST(VtcReduce, HalvingsAtEdgesAndOverUniformBlocks) {
  // Four pixels of alphas 1, 0, 0, 0: alpha 1 >> 2 = 0, the first pixel's colour.
  CBlockVMTC src(2, 2), dst(1, 1);
  src.setPixel(0, 0, 0x01AABBCC);
  src.setPixel(1, 0, 0x00000000);
  src.setPixel(0, 1, 0x00000000);
  src.setPixel(1, 1, 0x00000000);
  dst.setPixel(0, 0, 0x77123456);
  mipmapReduceXY32(dst, src, nullptr);
  EXPECT_EQ(dst.getColor(0, 0), 0x00AABBCCu);
  src.setPixel(0, 0, 0);
  dst.setPixel(0, 0, 0x77123456);
  mipmapReduceXY32(dst, src, nullptr);
  EXPECT_EQ(dst.getColor(0, 0), 0x77123456u);  // nothing visible: left as it was

  // A last block of 5 columns: two pairs and the fifth pixel copied.
  CBlockVMTC row(69, 1), half(35, 1);
  for (int32_t x = 64; x < 69; ++x) row.setPixel(x, 0, 0xFF000000u | uint32_t(x));
  mipmapReduceX32(half, row, nullptr);
  EXPECT_EQ(half.getColor(32, 0), 0xFF000040u);  // (64 + 65) / 2 rounded down
  EXPECT_EQ(half.getColor(33, 0), 0xFF000042u);
  EXPECT_EQ(half.getColor(34, 0), 0xFF000044u);

  // A uniform translucent source block fills its half of the destination block.
  CBlockVMTC u(64, 40), uh(32, 40);
  uh.PixelFill(0x00FFFFFFu);
  sBox right{32, 0, 32, 32};
  u.fillImage(right, 0x102030);
  u.setAlpha(right, 128);
  ASSERT_EQ(u.getCommitBlockCount(), 0);
  const sRect r{40, 0, 41, 1};
  mipmapReduceX32(uh, u, &r);
  EXPECT_EQ(uh.getColor(16, 0), 0x80102030u);
  EXPECT_EQ(uh.getColor(31, 31), 0x80102030u);
  EXPECT_EQ(uh.getColor(15, 0), 0x00FFFFFFu);   // the transparent left block wrote nothing
  EXPECT_EQ(uh.getColor(16, 32), 0x00FFFFFFu);  // a block row outside the widened range
  EXPECT_EQ(uh.getCommitBlockCount(), 1);

  // A rect starting at row 70 takes the block-row pair from row 64 on.
  CBlockVMTC tall(8, 140), th(8, 70);
  for (int32_t y = 0; y < 140; ++y) tall.setPixel(0, y, 0xFF000000u | uint32_t(y));
  const sRect r70{0, 70, 1, 71};
  mipmapReduceY32(th, tall, &r70);
  EXPECT_EQ(th.getColor(0, 31), 0x00FFFFFFu);
  EXPECT_EQ(th.getColor(0, 32), 0xFF000040u);
  EXPECT_EQ(th.getColor(0, 63), 0xFF00007Eu);
  EXPECT_EQ(th.getColor(0, 64), 0x00FFFFFFu);

  // Stores of different edges are not paired.
  CBlockVMTC other(35, 1, 16);
  mipmapReduceX32(other, row, nullptr);
  EXPECT_EQ(other.getCommitBlockCount(), 0);
}

}  // namespace

}  // namespace zvt_pixels_vtcReduce_test
