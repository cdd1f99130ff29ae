#include "pixels/vch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZvTest.h"
#include "pixels/TrueCnvsBmp.h"

namespace zvt_pixels_vch_test {

namespace {

using namespace zv;

// A flat model of the mask, kept beside the store and changed by the same
// operations written the plain way: the oracle of the tests below.
struct Model {
  int32_t w, h;
  std::vector<uint8_t> px;
  Model(int32_t w_, int32_t h_, uint8_t v) : w(w_), h(h_), px(size_t(w_) * h_, v) {}
  uint8_t& at(int32_t x, int32_t y) { return px[size_t(y) * w + x]; }
  void fill(sBox b, uint8_t v, bool isXor = false) {
    for (int32_t y = std::max(b.y, 0); y < std::min(b.y + b.h, h); ++y)
      for (int32_t x = std::max(b.x, 0); x < std::min(b.x + b.w, w); ++x) at(x, y) = isXor ? at(x, y) ^ v : v;
  }
};

void expectSame(CBlockVCH& s, Model& m) {
  for (int32_t y = 0; y < m.h; ++y)
    for (int32_t x = 0; x < m.w; ++x) ASSERT_EQ(s.getColor(x, y) & 0xFF, m.at(x, y)) << x << "," << y;
}

void fillRandom(TChannel& c, uint64_t seed) {
  zvtest::TestRng rng(seed);
  for (int32_t y = 0; y < c.height(); ++y)
    for (int32_t x = 0; x < c.width(); ++x) *c.byteAt(x, y) = rng.byte();
}

TEST(BlockVCH, FreshStoresCommitNothingAndAnswerTheirUniformValue) {
  CBlockVCH a(100, 100);
  ASSERT_TRUE(a.isEnable());
  EXPECT_EQ(a.RepeatSize(), (sSize{2, 2}));
  EXPECT_EQ(a.BlockUnitSize(), 64);
  EXPECT_EQ(a.getCommitBlockCount(), 0);
  EXPECT_EQ(a.getColor(99, 99), 0u);
  sRect r{1, 2, 3, 4};
  EXPECT_FALSE(a.findBlockRect(r));
  EXPECT_EQ(r, (sRect{1, 2, 3, 4}));

  CBlockVCH big(10000, 10000, 64, 200);
  ASSERT_TRUE(big.isEnable());
  for (int32_t y = 0; y < 10000; y += 1013)
    for (int32_t x = 0; x < 10000; x += 777) ASSERT_EQ(big.getColor(x, y), 200u);
  EXPECT_EQ(big.PixelGet(-5, 20000), 200u);  // clamped into the image
  EXPECT_EQ(big.pixelGet2(-1, 0, 7), 7u);    // outside: the caller's value
  EXPECT_EQ(big.getColor(-1, 0), 0u);        // outside the grid
  EXPECT_EQ(big.getCommitBlockCount(), 0);

  big.setPixel(6400, 130, 9);
  EXPECT_EQ(big.getCommitBlockCount(), 1);
  EXPECT_TRUE(big.seekBlock(6400, 130, false)->committed());
  EXPECT_EQ(big.getColor(6400, 130), 9u);
  EXPECT_EQ(big.getColor(6463, 191), 200u);  // same block: filled with the old uniform value
  EXPECT_EQ(big.getColor(6399, 130), 200u);
  EXPECT_EQ(big.getCommitBlockCount(), 1);
  big.setPixel(10000, 0, 1);  // outside: nothing
  EXPECT_EQ(big.getCommitBlockCount(), 1);

  EXPECT_EQ(big.shrinkMemory(), 0);  // not uniform
  big.setPixel(6400, 130, 200);
  EXPECT_EQ(big.shrinkMemory(), 1);
  EXPECT_EQ(big.getCommitBlockCount(), 0);
  EXPECT_EQ(big.getColor(6400, 130), 200u);

  CBlockVCH none(0, 50);
  EXPECT_FALSE(none.isEnable());
  EXPECT_EQ(none.getColor(0, 0), 0u);
  none.setPixel(0, 0, 1);
  sBox b{0, 0, 5, 5};
  EXPECT_FALSE(none.fillArea(b, 3));
}

TEST(BlockVCH, ShrinkLooksAtTheWholeBlockMemoryBeyondTheEdge) {
  CBlockVCH a(70, 70);  // the edge blocks are 6 pixels wide inside the image
  a.setPixel(65, 1, 0);
  // Write beyond the image edge through the block's own view: it belongs to the block.
  psBlockPack p = a.seekBlockBP(1, 0, false);
  static_cast<uint8_t*>(a.blockAddr(p))[40] = 5;
  EXPECT_EQ(a.shrinkMemory(), 0);
  static_cast<uint8_t*>(a.blockAddr(p))[40] = 0;
  EXPECT_EQ(a.shrinkMemory(), 1);
}

TEST(BlockVCH, FillsAndXorKeepWholeBlocksUncommitted) {
  CBlockVCH a(150, 100);  // 3 by 2 blocks; the right column 22 wide, the bottom row 36 high
  Model m(150, 100, 0);
  sBox all{-10, -10, 500, 500};
  ASSERT_TRUE(a.fillArea(all, 77));
  EXPECT_EQ(all, (sBox{0, 0, 150, 100}));
  m.fill(all, 77);
  EXPECT_EQ(a.getCommitBlockCount(), 0);  // every block covered: only the uniform values change
  expectSame(a, m);

  sBox half{0, 0, 32, 64};
  ASSERT_TRUE(a.fillArea(half, 5));
  m.fill(half, 5);
  EXPECT_EQ(a.getCommitBlockCount(), 1);
  expectSame(a, m);

  sBox edge{128, 64, 22, 36};  // exactly the visible part of the corner block
  ASSERT_TRUE(a.fillArea(edge, 9));
  m.fill(edge, 9);
  EXPECT_EQ(a.getCommitBlockCount(), 1);

  sBox outside{150, 0, 5, 5};
  EXPECT_FALSE(a.fillArea(outside, 1));

  sRect rr{100, 50, 200, 60};
  ASSERT_TRUE(a.fillArea(rr, 33));
  EXPECT_EQ(rr, (sRect{100, 50, 150, 60}));
  m.fill({100, 50, 50, 10}, 33);
  expectSame(a, m);

  a.FilterXor(0xFF);
  for (auto& v : m.px) v ^= 0xFF;
  expectSame(a, m);
  EXPECT_EQ(a.getCommitBlockCount(), 3);  // the half block and the two the rect touched
  sBox xb{10, 70, 100, 3};
  ASSERT_TRUE(a.effectXor(xb, 0x0F));
  m.fill(xb, 0x0F, true);
  expectSame(a, m);
}

TEST(BlockVCH, FillOutsideFillsTheFourBands) {
  CBlockVCH a(200, 150);
  Model m(200, 150, 0);
  const sRect inner{30, 40, 170, 100};
  ASSERT_TRUE(a.fillOutside(inner, 255));
  for (int32_t y = 0; y < 150; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if (!isPointInRect(inner, TPoint{x, y})) m.at(x, y) = 255;
  expectSame(a, m);

  CBlockVCH b(50, 50);
  EXPECT_FALSE(b.fillOutside(sRect{0, 0, 50, 50}, 9));  // nothing lies outside
  EXPECT_TRUE(b.fillOutside(sBox{0, 0, 50, 49}, 9));
  EXPECT_EQ(b.getColor(10, 49), 9u);
  EXPECT_EQ(b.getColor(10, 48), 0u);
}

TEST(BlockVCH, CopyInAndOutAcrossSeams) {
  CBlockVCH a(150, 140, 32, 17);
  Model m(150, 140, 17);
  TChannel src(90, 70);
  fillRandom(src, 1);
  sPos dpos{-7, 20};
  sBox box{0, 3, 90, 70};
  ASSERT_TRUE(a.copy(src, dpos, box));
  EXPECT_EQ(dpos, (sPos{0, 20}));
  EXPECT_EQ(box, (sBox{7, 3, 83, 67}));
  for (int32_t j = 0; j < box.h; ++j)
    for (int32_t i = 0; i < box.w; ++i) m.at(i, 20 + j) = *src.byteAt(7 + i, 3 + j);
  expectSame(a, m);
  // Only the blocks that were written to were committed: columns 0..2, rows 0..2.
  EXPECT_EQ(a.getCommitBlockCount(), 9);

  // Out again: committed pieces copied, uniform ones filled.
  TChannel out(150, 140);
  ASSERT_TRUE(a.copyTo(out, 0, 0, false));
  for (int32_t y = 0; y < 140; ++y)
    for (int32_t x = 0; x < 150; ++x) ASSERT_EQ(*out.byteAt(x, y), m.at(x, y)) << x << "," << y;

  // With fast set, blocks uniform at 0 leave the destination alone.
  CBlockVCH z(100, 100);
  z.setPixel(70, 70, 4);
  TChannel dst(100, 100);
  dst.PixelFill(0xAA);
  ASSERT_TRUE(z.copyTo(dst, 0, 0, true));
  EXPECT_EQ(*dst.byteAt(10, 10), 0xAA);
  EXPECT_EQ(*dst.byteAt(70, 70), 4);
  EXPECT_EQ(*dst.byteAt(69, 70), 0);  // a committed block copies its zeros
  ASSERT_TRUE(z.copyTo(dst, 0, 0, false));
  EXPECT_EQ(*dst.byteAt(10, 10), 0);

  sPos far{150, 0};
  sBox fb{0, 0, 10, 10};
  EXPECT_FALSE(a.copy(src, far, fb));
}

TEST(BlockVCH, RowsInAndOut) {
  CBlockVCH a(200, 10, 64, 3);
  std::vector<uint8_t> buf(300, 0);
  EXPECT_EQ(a.getLine(60, 2, buf.data(), 300), 140);  // cut at the image's right edge
  for (int i = 0; i < 140; ++i) ASSERT_EQ(buf[size_t(i)], 3);
  EXPECT_EQ(a.getCommitBlockCount(), 4);  // reading a row this way commits every block it read

  std::vector<uint8_t> row(150);
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i + 1);
  EXPECT_EQ(a.copyLine(100, 9, row.data(), 150), 100);
  EXPECT_EQ(a.getColor(100, 9), 1u);
  EXPECT_EQ(a.getColor(199, 9), 100u);
  EXPECT_EQ(a.getColor(99, 9), 3u);
  EXPECT_EQ(a.copyLine(0, 10, row.data(), 5), 0);  // row outside
  EXPECT_EQ(a.getLine(0, -1, buf.data(), 5), 0);
  EXPECT_EQ(a.seekPixelNC(200, 0), nullptr);
  uint8_t* p = a.seekPixel(500, -3);  // clamped to (199, 0)
  ASSERT_NE(p, nullptr);
  *p = 42;
  EXPECT_EQ(a.getColor(199, 0), 42u);
}

TEST(BlockVCH, BoundingRects) {
  CBlockVCH a(300, 200);
  sRect r{};
  a.setPixel(70, 10, 0);  // a committed block of zeros only
  EXPECT_TRUE(a.findBlockRect(r));
  EXPECT_EQ(r, (sRect{64, 0, 128, 64}));
  EXPECT_FALSE(a.findRect(r));

  a.setPixel(100, 150, 1);
  a.setPixel(290, 20, 1);
  ASSERT_TRUE(a.findRect(r));
  EXPECT_EQ(r, (sRect{100, 20, 291, 151}));
  ASSERT_TRUE(a.findBlockRect(r));
  EXPECT_EQ(r, (sRect{64, 0, 320, 192}));  // whole cells, not clipped to the image

  CBlockVCH full(100, 100);
  sBox all{0, 0, 100, 100};
  full.fillArea(all, 255);
  EXPECT_FALSE(full.findRect(r, 255));
  ASSERT_TRUE(full.findRect(r));
  EXPECT_EQ(r, (sRect{0, 0, 100, 100}));
  full.setPixel(3, 97, 0);
  ASSERT_TRUE(full.findRect(r, 255));
  EXPECT_EQ(r, (sRect{3, 97, 4, 98}));

  // The scan with a stop: never stopped it finds the same; stopped at any of its tests it
  // ends there with no rectangle.
  int32_t asked = 0;
  ASSERT_TRUE(full.findRect(r, 255, [&] { return ++asked < 0; }));
  EXPECT_EQ(r, (sRect{3, 97, 4, 98}));
  ASSERT_GE(asked, 4);
  for (int32_t at = 0; at < asked; ++at) {
    int32_t n = 0, after = 0;
    EXPECT_FALSE(full.findRect(r, 255, [&] { return n > at ? (++after, true) : n++ == at; })) << at;
    EXPECT_EQ(after, 0) << "the scan went on after a stop at " << at;
  }

  sRect v;
  full.getValidateBlock(v);
  EXPECT_EQ(v, (sRect{0, 1, 1, 2}));
}

TEST(BlockVCH, QuarterTurnsMoveEveryPixelAndUndoEachOther) {
  CBlockVCH a(70, 130, 64, 0);
  TChannel src(50, 100);
  fillRandom(src, 7);
  ASSERT_TRUE(a.copy(src, 10, 20));
  auto r90 = a.GetRot90();
  ASSERT_NE(r90, nullptr);
  EXPECT_EQ(r90->Width(), 130);
  EXPECT_EQ(r90->Height(), 70);
  for (int32_t y = 0; y < 70; ++y)
    for (int32_t x = 0; x < 130; ++x) ASSERT_EQ(r90->getColor(x, y), a.getColor(y, 129 - x));
  auto back = r90->GetRot270();
  ASSERT_NE(back, nullptr);
  for (int32_t y = 0; y < 130; ++y)
    for (int32_t x = 0; x < 70; ++x) ASSERT_EQ(back->getColor(x, y), a.getColor(x, y));
  EXPECT_EQ(back->getCommitBlockCount(), back->getBlockCount());
}

TEST(BlockVCH, CopiesAndSwapsCarryTheViewsWithTheMemory) {
  CBlockVCH a(128, 128);
  a.setPixel(1, 1, 50);
  CBlockVCH copy(a);
  EXPECT_EQ(copy.getColor(1, 1), 50u);
  copy.setPixel(1, 1, 60);
  EXPECT_EQ(a.getColor(1, 1), 50u);

  CBlockVCH b(128, 128, 64, 9);
  sPos pos{0, 0};
  sBox box{0, 0, 64, 64};
  ASSERT_TRUE(a.SwapImage(&b, &pos, &box));
  EXPECT_EQ(a.getColor(1, 1), 9u);
  EXPECT_EQ(b.getColor(1, 1), 50u);
  // Writing through the moved view lands in the moved memory.
  b.setPixel(2, 2, 77);
  EXPECT_EQ(b.getColor(2, 2), 77u);
  TChannel out(128, 128);
  ASSERT_TRUE(b.copyTo(out, 0, 0, false));
  EXPECT_EQ(*out.byteAt(2, 2), 77);
  EXPECT_EQ(*out.byteAt(100, 100), 9);
}

// Random edits applied to the store and to the flat model must agree, and the
// store must shrink back to exactly the blocks that are not uniform.
TEST(BlockVCH, RandomEditsAgreeWithAFlatModel) {
  const int rounds = zvtest::exhaustive() ? 400 : 120;
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    zvtest::TestRng rng(seed);
    CBlockVCH a(181, 97, 16, 0);
    Model m(181, 97, 0);
    for (int i = 0; i < rounds; ++i) {
      const int32_t x = int32_t(rng.below(220)) - 20, y = int32_t(rng.below(130)) - 20;
      const int32_t w = int32_t(rng.below(60)), h = int32_t(rng.below(60));
      const uint8_t v = rng.byte() & 3;  // few values, so blocks become uniform again
      switch (rng.below(4)) {
        case 0: {
          sBox b{x, y, w, h};
          a.fillArea(b, v);
          m.fill({x, y, w, h}, v);
          break;
        }
        case 1: {
          sBox b{x, y, w, h};
          a.effectXor(b, v);
          m.fill({x, y, w, h}, v, true);
          break;
        }
        case 2: {
          TChannel c(std::max(w, 1), std::max(h, 1));
          c.PixelFill(v);
          sPos d{x, y};
          sBox b{0, 0, c.width(), c.height()};
          a.copy(c, d, b);
          m.fill({x, y, c.width(), c.height()}, v);
          break;
        }
        default:
          if (isInsideSize(x, y, 181, 97)) {
            a.setPixel(x, y, v);
            m.at(x, y) = v;
          }
      }
    }
    expectSame(a, m);
    a.shrinkMemory();
    expectSame(a, m);
    // A block stays committed only if its pixels inside the image differ (its
    // bytes beyond the edge may differ too, so only that direction is certain).
    for (int32_t by = 0; by < a.RepeatSize().y; ++by)
      for (int32_t bx = 0; bx < a.RepeatSize().x; ++bx) {
        const SBlockPack* p = a.seekBlockBP(bx, by, false);
        const sBox cell = a.blockBox(p);
        bool uniform = true;
        for (int32_t y = cell.y; y < cell.y + cell.h; ++y)
          for (int32_t x = cell.x; x < cell.x + cell.w; ++x)
            uniform &= m.at(x, y) == m.at(cell.x, cell.y);
        if (!uniform) {
          EXPECT_TRUE(p->committed()) << bx << "," << by;
        }
        if (p->committed()) {
          const auto* mem = static_cast<const uint8_t*>(a.blockAddr(p));
          EXPECT_FALSE(std::all_of(mem, mem + a.BlockBytes(), [&](uint8_t b) { return b == mem[0]; }));
        }
      }
  }
}

// The base's walks seen through a real store: effectAreaTo cuts at the store's
// seams on the source side, effectAreaFrom at the store's seams on the
// destination side.
struct Cut {
  sPos dpos;
  sBox box;
};
bool cutTo(CDibCore*, CBlockImage*, psPos dpos, psBox box, uintptr_t v0, uintptr_t) {
  reinterpret_cast<std::vector<Cut>*>(v0)->push_back({*dpos, *box});
  return true;
}
bool cutFrom(CBlockImage*, CDibCore*, psPos dpos, psBox box, uintptr_t v0, uintptr_t) {
  reinterpret_cast<std::vector<Cut>*>(v0)->push_back({*dpos, *box});
  return true;
}

TEST(BlockVCH, FlatWalksCutAtTheStoresSeams) {
  CBlockVCH store(100, 100, 32, 0);
  TChannel flat(60, 60);
  std::vector<Cut> got;
  sPos dpos{5, 7};
  sBox box{20, 30, 50, 10};
  ASSERT_TRUE(store.effectAreaTo(&flat, &dpos, &box, uintptr_t(&got), 0, cutTo));
  EXPECT_EQ(box, (sBox{20, 30, 50, 10}));
  ASSERT_EQ(got.size(), 6u);  // columns 20|32|64|70 and rows 30|32|40
  EXPECT_EQ(got[0].box, (sBox{20, 30, 12, 2}));
  EXPECT_EQ(got[1].box, (sBox{32, 30, 32, 2}));
  EXPECT_EQ(got[1].dpos, (sPos{17, 7}));
  EXPECT_EQ(got[5].box, (sBox{64, 32, 6, 8}));
  EXPECT_EQ(got[5].dpos, (sPos{49, 9}));

  got.clear();
  sPos d2{90, 60};  // into the store: clipped at its right edge, cut at its seams
  sBox b2{0, 0, 60, 10};
  ASSERT_TRUE(store.effectAreaFrom(&flat, &d2, &b2, uintptr_t(&got), 0, cutFrom));
  EXPECT_EQ(b2, (sBox{0, 0, 10, 10}));
  ASSERT_EQ(got.size(), 4u);  // the store's seams at x 96 and y 64
  EXPECT_EQ(got[0].dpos, (sPos{90, 60}));
  EXPECT_EQ(got[0].box, (sBox{0, 0, 6, 4}));
  EXPECT_EQ(got[1].dpos, (sPos{96, 60}));
  EXPECT_EQ(got[1].box, (sBox{6, 0, 4, 4}));
  EXPECT_EQ(got[2].dpos, (sPos{90, 64}));
  EXPECT_EQ(got[2].box, (sBox{0, 4, 6, 6}));
  EXPECT_EQ(got[3].dpos, (sPos{96, 64}));
  EXPECT_EQ(got[3].box, (sBox{6, 4, 4, 6}));
}

}  // namespace

// Whole-store flips against the pixel rule, on a store of committed and uniform blocks
// whose size does not fill its last blocks; each flip twice restores the store.
TEST(VchTurns, FlipsMoveEveryPixelAndTwiceRestore) {
  const int32_t w = 75, h = 41;
  CBlockVCH s(w, h, 32, 17);
  zvtest::TestRng rng(5);
  sBox uniform{32, 0, 32, 32};
  s.fillArea(uniform, 200);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < 32; ++x) s.setPixel(x, y, rng.byte());
  std::vector<uint8_t> before;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) before.push_back(uint8_t(s.getColor(x, y)));
  struct Case {
    const char* what;
    bool (CBlockVCH::*flip)();
    bool mirrorX, mirrorY;
  } cases[] = {{"FlipTB", &CBlockVCH::FlipTB, false, true},
               {"FlipLR", &CBlockVCH::FlipLR, true, false},
               {"FlipUD", &CBlockVCH::FlipUD, true, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE((s.*c.flip)()) << c.what;
    int32_t bad = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t sx = c.mirrorX ? w - 1 - x : x, sy = c.mirrorY ? h - 1 - y : y;
        bad += s.getColor(x, y) != before[size_t(sy * w + sx)];
      }
    EXPECT_EQ(bad, 0) << c.what;
    ASSERT_TRUE((s.*c.flip)());
    bad = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) bad += s.getColor(x, y) != before[size_t(y * w + x)];
    EXPECT_EQ(bad, 0) << c.what << " twice";
  }
}

TEST(VchTurns, SaveBmpWritesTheStoreAsGrey) {
  CBlockVCH s(10, 6, 32, 9);
  s.setPixel(2, 1, 250);
  char tmpl[] = "/tmp/zvvchXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/m.bmp";
  ASSERT_TRUE(s.saveBmp(path));
  // An 8-bit file: 54 header bytes, 256 palette entries, rows of 12 bytes, stored
  // bottom row first so that the picture stands upright.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<uint8_t> b(2000);
  b.resize(std::fread(b.data(), 1, b.size(), f));
  std::fclose(f);
  ASSERT_EQ(b.size(), 1078u + 12 * 6);
  EXPECT_EQ(b[28], 8);
  auto at = [&](int32_t x, int32_t y) { return b[size_t(1078 + (6 - 1 - y) * 12 + x)]; };
  EXPECT_EQ(at(2, 1), 250);
  EXPECT_EQ(at(0, 0), 9);
  EXPECT_EQ(at(9, 5), 9);
  EXPECT_FALSE(s.saveBmp(dir + "/no/such/m.bmp"));
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace zvt_pixels_vch_test
