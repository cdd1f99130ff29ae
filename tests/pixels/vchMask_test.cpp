#include "pixels/vchMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ZvTest.h"
#include "pixels/ColorMath.h"
#include "pixels/vtc.h"

namespace zvt_pixels_vchMask_test {

namespace {

using namespace zv;

// A flat picture of a store, row by row.
std::vector<uint8_t> flat(CBlockVCH& s) {
  std::vector<uint8_t> v(size_t(s.Width()) * s.Height());
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x) v[size_t(y) * s.Width() + x] = uint8_t(s.getColor(x, y));
  return v;
}

// Sparse random masks: a few blobs of random values, the rest 0, so that
// some blocks stay uncommitted.
void paintBlobs(CBlockVCH& s, uint64_t seed, int blobs) {
  zvtest::TestRng rng(seed);
  for (int b = 0; b < blobs; ++b) {
    const int32_t x0 = int32_t(rng.below(uint32_t(s.Width()))), y0 = int32_t(rng.below(uint32_t(s.Height())));
    const int32_t w = 1 + int32_t(rng.below(20)), h = 1 + int32_t(rng.below(20));
    for (int32_t y = y0; y < std::min(y0 + h, s.Height()); ++y)
      for (int32_t x = x0; x < std::min(x0 + w, s.Width()); ++x)
        s.setPixel(x, y, rng.byte() | (rng.below(3) ? 0 : 255));
  }
}

// The 3 by 3 maximum or minimum of a flat picture with the edge pixel repeated,
// written the plain way.
std::vector<uint8_t> extreme3(const std::vector<uint8_t>& v, int32_t w, int32_t h, bool isMax) {
  std::vector<uint8_t> out(v.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t e = v[size_t(y) * w + x];
      for (int32_t j = -1; j <= 1; ++j)
        for (int32_t i = -1; i <= 1; ++i) {
          const int32_t xx = std::clamp(x + i, 0, w - 1), yy = std::clamp(y + j, 0, h - 1);
          const uint8_t s = v[size_t(yy) * w + xx];
          e = isMax ? std::max(e, s) : std::min(e, s);
        }
      out[size_t(y) * w + x] = e;
    }
  return out;
}

TEST(VchMask, GrowAndShrinkAreThe3x3ExtremesOnRandomMasks) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    const int32_t w = 150 + int32_t(seed) * 13, h = 90 + int32_t(seed) * 7;
    CBlockVCH src(w, h, seed % 2 ? 64 : 16, 0);
    paintBlobs(src, seed, 25);
    const auto v = flat(src);
    CBlockVCH grown(w, h, 64, 0), shrunk(w, h, 64, 0), naive(w, h, 64, 0);
    ASSERT_TRUE(grown.makeInflateFast(src));
    ASSERT_TRUE(shrunk.makeDeflateFast(src));
    EXPECT_EQ(flat(grown), extreme3(v, w, h, true)) << seed;
    EXPECT_EQ(flat(shrunk), extreme3(v, w, h, false)) << seed;
    // The pixel-by-pixel form over the block rect agrees with the row buffers there.
    CBlockVCH old(w, h, 64, 0);
    ASSERT_TRUE(old.makeInflateFast_Old(src));
    ASSERT_TRUE(naive.makeInflate(src));
    EXPECT_EQ(flat(old), flat(naive)) << seed;
  }
}

TEST(VchMask, GrowAndShrinkAtBlocksAndBorders) {
  CBlockVCH dot(200, 200);
  dot.setPixel(100, 100, 200);
  CBlockVCH g(200, 200);
  ASSERT_TRUE(g.makeInflateFast(dot));
  sRect r;
  ASSERT_TRUE(g.findRect(r));
  EXPECT_EQ(r, (sRect{99, 99, 102, 102}));
  EXPECT_EQ(g.getColor(99, 101), 200u);

  // A whole uniform block: the old grow stays inside it, the new one reaches
  // one pixel into the neighbours.
  CBlockVCH block(256, 256);
  sBox b{64, 64, 64, 64};
  block.fillArea(b, 255);
  CBlockVCH oldG(256, 256), newG(256, 256);
  ASSERT_TRUE(oldG.makeInflateFast_Old(block));
  ASSERT_TRUE(newG.makeInflateFast(block));
  ASSERT_TRUE(oldG.findRect(r));
  EXPECT_EQ(r, (sRect{64, 64, 128, 128}));
  ASSERT_TRUE(newG.findRect(r));
  EXPECT_EQ(r, (sRect{63, 63, 129, 129}));

  CBlockVCH square(50, 50);
  for (int32_t y = 10; y < 13; ++y)
    for (int32_t x = 20; x < 23; ++x) square.setPixel(x, y, 90);
  CBlockVCH s(50, 50);
  ASSERT_TRUE(s.makeDeflateFast(square));
  ASSERT_TRUE(s.findRect(r));
  EXPECT_EQ(r, (sRect{21, 11, 22, 12}));

  // Touching the border: the edge pixel repeats, so the border row survives.
  CBlockVCH edge(40, 40);
  sBox band{0, 0, 40, 2};
  edge.fillArea(band, 255);
  CBlockVCH e(40, 40);
  ASSERT_TRUE(e.makeDeflateFast(edge));
  EXPECT_EQ(e.getColor(5, 0), 255u);
  EXPECT_EQ(e.getColor(5, 1), 0u);

  CBlockVCH empty(40, 40), out(40, 40);
  EXPECT_FALSE(out.makeInflateFast(empty));
  EXPECT_FALSE(out.makeDeflateFast(empty));
}

TEST(VchMask, AlphaAndChannelApplicationFollowTheFormulas) {
  // A mask with a committed block of mixed values and uniform blocks around it.
  CBlockVCH m(128, 64);
  sBox right{64, 0, 64, 64};
  m.fillArea(right, 255);
  m.setPixel(1, 1, 128);
  m.setPixel(2, 1, 255);

  TMTC img(128, 64);
  img.fillAll(0xC8102030);  // alpha 200
  ASSERT_TRUE(m.effectToAlphaChannel(img, sPos{0, 0}, sBox{0, 0, 128, 64}, false));
  EXPECT_EQ(img.pixel(1, 1)->A, (128 * 200 * 32897u) >> 23);  // 100
  EXPECT_EQ(img.pixel(2, 1)->A, 200);
  EXPECT_EQ(img.pixel(5, 5)->A, 0);
  EXPECT_EQ(img.pixel(100, 5)->A, 200);
  EXPECT_EQ(img.pixel(1, 1)->u32() & 0xFFFFFF, 0x102030u);  // colour untouched
  img.fillAll(0xC8102030);
  ASSERT_TRUE(m.effectToAlphaChannel(img, sPos{0, 0}, sBox{0, 0, 128, 64}, true));
  EXPECT_EQ(img.pixel(1, 1)->A, (127 * 200 * 32897u) >> 23);
  EXPECT_EQ(img.pixel(100, 5)->A, 0);
  EXPECT_EQ(img.pixel(5, 5)->A, 200);
  EXPECT_FALSE(m.effectToAlphaChannel(img, sPos{500, 0}, sBox{0, 0, 10, 10}, false));
}

TEST(VchMask, UniformBlocksStayUncommittedWhenTheResultIsUniform) {
  CBlockVCH m(128, 128, 64, 0);  // uniform 0 everywhere
  CBlockVMTC layer(128, 128);    // 32-pixel blocks, uniform 0x00FFFFFF
  sBox all{0, 0, 128, 128};
  ASSERT_TRUE(layer.maskImage(all, 0xFFFFFFFF, 0xFF336699));
  ASSERT_EQ(layer.getCommitBlockCount(), 0);
  ASSERT_TRUE(m.effectToAlphaChannel(layer, sPos{0, 0}, sBox{0, 0, 128, 128}, true));  // factor 255
  EXPECT_EQ(layer.getCommitBlockCount(), 0);
  EXPECT_EQ(layer.getColor(5, 5), 0xFF336699u);
  ASSERT_TRUE(m.effectToAlphaChannel(layer, sPos{0, 0}, sBox{0, 0, 128, 128}, false));  // factor 0
  EXPECT_EQ(layer.getCommitBlockCount(), 0);
  EXPECT_EQ(layer.getColor(5, 5), 0x00336699u);
  // A piece that is not a whole layer block commits it.
  m.setPixel(10, 10, 128);
  layer.maskImage(all, 0xFFFFFFFF, 0xC8000000);
  ASSERT_TRUE(m.effectToAlphaChannel(layer, sPos{0, 0}, sBox{0, 0, 128, 128}, false));
  EXPECT_EQ(layer.getColor(10, 10) >> 24, (128 * 200 * 32897u) >> 23);
  EXPECT_EQ(layer.getColor(11, 10) >> 24, 0u);
  EXPECT_EQ(layer.getCommitBlockCount(), 4);  // the committed mask block spans four layer blocks

}

TEST(VchMask, CopyAreaAcrossBlockSizesAndPutRoutines) {
  CBlockVCH src(120, 90, 64, 0);
  paintBlobs(src, 11, 20);
  const auto sv = flat(src);
  CBlockVCH dst(100, 100, 16, 7);
  ASSERT_TRUE(dst.copyArea(src, sPos{5, 9}, sBox{10, 3, 100, 100}, false));
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const int32_t sx = x - 5 + 10, sy = y - 9 + 3;
      const bool in = x >= 5 && y >= 9 && sx < 120 && sy < 90;
      ASSERT_EQ(dst.getColor(x, y), in ? sv[size_t(sy) * 120 + sx] : 7u) << x << "," << y;
    }

  // Whole uncommitted destination blocks under a uniform source only change value.
  CBlockVCH u(128, 128, 64, 100), d(128, 128, 64, 40);
  ASSERT_TRUE(d.copyArea(u, sPos{0, 0}, sBox{0, 0, 128, 128}, putByteMax));
  EXPECT_EQ(d.getCommitBlockCount(), 0);
  EXPECT_EQ(d.getColor(3, 3), 100u);
  ASSERT_TRUE(d.copyArea(u, 0, 0, true));
  EXPECT_EQ(d.getCommitBlockCount(), 0);
  EXPECT_EQ(d.getColor(3, 3), 155u);
  ASSERT_TRUE(d.copyArea(u, sPos{1, 0}, sBox{0, 0, 128, 128}, putByteMul));
  EXPECT_EQ(d.getColor(0, 0), 155u);
  EXPECT_EQ(d.getColor(1, 0), uint32_t(mul255(155, 100)));
}

TEST(VchMask, MasksFromLayerPixels) {
  struct Case {
    uint32_t px;
    bool inv;
    uint32_t want;
  };
  const Case cases[] = {
      {0xFFFFFFFF, false, 255}, {0x00FFFFFF, false, 0},   {0xFF000000, true, 255},
      {0xFF000000, false, 0},   {0x80FFFFFF, false, 128}, {0xFF808080, false, (0x80 * 65536u) >> 16},
  };
  for (const Case& c : cases) {
    CBlockVMTC layer(40, 40);
    layer.setPixel(33, 2, c.px);
    CBlockVCH m(40, 40);
    ASSERT_TRUE(m.makeFromValue(layer, c.inv));
    EXPECT_EQ(m.getColor(33, 2), c.want) << std::hex << c.px;

    TMTC pic(4, 4);
    pic.fillAll(c.px);
    CBlockVCH f(40, 40, 64, 9);
    ASSERT_TRUE(f.makeFromValue(pic, sPos{30, 1}, c.inv));
    EXPECT_EQ(f.getColor(33, 2), c.want);
    EXPECT_EQ(f.getColor(29, 2), 0u);  // cleared first
  }
  CBlockVMTC layer(40, 40);
  layer.setPixel(3, 4, 0x7B123456);
  CBlockVCH m(30, 30);
  ASSERT_TRUE(m.makeFromMask(layer));
  EXPECT_EQ(m.getColor(3, 4), 0x7Bu);
  TMTC pic(2, 2);
  pic.fillAll(0x11000000);
  ASSERT_TRUE(m.makeFromMask(pic, sPos{-1, 29}));
  EXPECT_EQ(m.getColor(0, 29), 0x11u);
  EXPECT_EQ(m.getColor(3, 4), 0u);
  EXPECT_FALSE(m.makeFromMask(pic, sPos{30, 0}));
}

TEST(VchMask, ReductionsAndMipmapSteps) {
  // The high-quality reduction of a uniform store: interior blocks fold back.
  CBlockVCH full(400, 300, 64, 255), small(150, 100);
  ASSERT_TRUE(full.FilterSmallenHQ(small));
  EXPECT_EQ(small.getColor(149, 99), 255u);
  EXPECT_FALSE(small.seekBlockBP(0, 0, false)->committed());
  EXPECT_TRUE(small.seekBlockBP(2, 1, false)->committed());  // edge: bytes beyond the image stay 0

  // 4 by 1 halved to 2 by 1 by 16 samples: hand-computed from the step formulas.
  CBlockVCH row(4, 1), half(2, 1);
  const uint8_t vals[4] = {10, 20, 30, 40};
  row.copyLine(0, 0, vals, 4);
  ASSERT_TRUE(row.FilterSmallenHQ(half));
  // stepX = 2048, subX = 512: columns 0, 0, 1, 1 and 2, 2, 3, 3, each sampled 4 times.
  EXPECT_EQ(half.getColor(0, 0), (4 * (10 + 10 + 20 + 20)) / 16u);
  EXPECT_EQ(half.getColor(1, 0), (4 * (30 + 30 + 40 + 40)) / 16u);

  CBlockVCH line(4, 1, 4, 0), lx(2, 1, 4, 0);
  line.copyLine(0, 0, vals, 4);
  mipmapReduceX(lx, line, nullptr);
  EXPECT_EQ(lx.getColor(0, 0), 15u);
  EXPECT_EQ(lx.getColor(1, 0), 35u);

  // Odd sizes across blocks, each step against a plain computation.
  CBlockVCH src(37, 29, 8, 0);
  paintBlobs(src, 5, 12);
  sBox wb{16, 8, 8, 8};
  src.fillArea(wb, 77);  // a whole uniform block
  const auto v = flat(src);
  CBlockVCH dx(19, 29, 8, 0), dy(37, 15, 8, 0), dxy(19, 15, 8, 0);
  mipmapReduceX(dx, src, nullptr);
  mipmapReduceY(dy, src, nullptr);
  mipmapReduceXY(dxy, src, nullptr);
  auto s = [&](int32_t x, int32_t y) { return uint32_t(v[size_t(std::min(y, 28)) * 37 + std::min(x, 36)]); };
  for (int32_t y = 0; y < 29; ++y)
    for (int32_t x = 0; x < 19; ++x)
      ASSERT_EQ(dx.getColor(x, y), (s(2 * x, y) + s(2 * x + 1, y)) >> 1) << x << "," << y;
  for (int32_t y = 0; y < 15; ++y)
    for (int32_t x = 0; x < 37; ++x)
      ASSERT_EQ(dy.getColor(x, y), (s(x, 2 * y) + s(x, 2 * y + 1)) >> 1) << x << "," << y;
  for (int32_t y = 0; y < 15; ++y)
    for (int32_t x = 0; x < 19; ++x)
      ASSERT_EQ(dxy.getColor(x, y),
                (s(2 * x, 2 * y) + s(2 * x + 1, 2 * y) + s(2 * x, 2 * y + 1) + s(2 * x + 1, 2 * y + 1)) >> 2)
          << x << "," << y;

  // An uncommitted source block of value 0 leaves the destination as it was.
  CBlockVCH zero(32, 8, 8, 0), keep(16, 8, 8, 0);
  sBox kb{0, 0, 16, 8};
  keep.fillArea(kb, 9);
  mipmapReduceX(keep, zero, nullptr);
  EXPECT_EQ(keep.getColor(3, 3), 9u);

  CBlockVCH a(128, 128), b(64, 64, 32, 0);
  psBlockPack pa = a.seekBlock(0, 0, true);
  psBlockPack pb = b.seekBlock(0, 0, true);
  a.setPixel(0, 0, 4);
  a.setPixel(1, 0, 8);
  a.setPixel(0, 1, 12);
  a.setPixel(1, 1, 17);
  reduceBlock8(b, pb, a, pa);
  EXPECT_EQ(b.getColor(0, 0), (4u + 8 + 12 + 17) >> 2);
}

TEST(VchMask, PreviewDrawingAveragesWithOutsideValue) {
  CBlockVCH m(8, 8);
  sBox all{0, 0, 8, 8};
  m.fillArea(all, 200);
  TMTC dst(2, 2);
  dst.fillAll(0x12345678);
  // simg 8 by 8 onto 2 by 2: step 4 pixels, 5 by 5 samples, the last row and column
  // of the lower-right pixel fall outside and count as the default 0.
  m.FilterSmallenPart(dst, 0, 0, 2, 2, 0, 0, 8, 8, 0);
  EXPECT_EQ(dst.getColor(0, 0), 200u * 0x010101u);  // alpha 0
  EXPECT_EQ(dst.getColor(1, 1), ((200u * 16) / 25) * 0x010101u);
  EXPECT_EQ(dst.getColor(1, 0), ((200u * 20) / 25) * 0x010101u);
}

}  // namespace

}  // namespace zvt_pixels_vchMask_test
