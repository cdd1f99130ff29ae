#include "pixels/blocks.h"

#include <malloc.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <memory>
#include <tuple>
#include <vector>

#include "pixels/BlockMemoryRun.h"
#include "pixels/PixelMemory.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"
#include "platform/Notice.h"
#include "ZvTest.h"

namespace zvt_pixels_blocks_test {

namespace {

using namespace zv;

// The smallest concrete store: one byte per pixel, no views, blocks filled with
// their uniform value when committed. Enough to drive the base's life cycle.
class CByteBlocks : public CBlockImage {
 public:
  CByteBlocks(int32_t w, int32_t h, int32_t unit, uint8_t init = 0)
      : CBlockImage(w, h, 1, unit), init_(init) {
    FEnable = buildBlockTable();
  }
  ~CByteBlocks() override { freeBlocks(); }

  bool initBlock(psBlockPack p) override {
    p->bgCol = sBGRA::fromU32(init_);
    ++initCalls;
    return initCalls != failInitAt;
  }
  bool commitBlock(psBlockPack p) override {
    if (p->committed()) return true;
    if (!CBlockImage::commitBlock(p)) return false;
    std::memset(blockAddr(p), p->bgCol.B, BlockBytes());
    return true;
  }
  psBlockPack seekBlock(int32_t x, int32_t y, bool need) override {
    if (!isInsideSize(x, y, Width(), Height())) return nullptr;
    return seekBlockBP(x >> BlockShift(), y >> BlockShift(), need);
  }
  void* seekPixelAddr(int32_t x, int32_t y, bool need) override {
    psBlockPack p = seekBlock(x, y, need);
    if (!p || !p->committed()) return nullptr;
    return static_cast<uint8_t*>(blockAddr(p)) + (y & BlockMask()) * BlockUnitSize() + (x & BlockMask());
  }

  uint8_t get(int32_t x, int32_t y) {
    psBlockPack p = seekBlock(x, y, false);
    if (!p) return 0;
    if (!p->committed()) return p->bgCol.B;
    return *static_cast<uint8_t*>(seekPixelAddr(x, y, false));
  }
  void set(int32_t x, int32_t y, uint8_t v) {
    if (auto* a = static_cast<uint8_t*>(seekPixelAddr(x, y, true))) *a = v;
  }

  int initCalls = 0;
  int failInitAt = -1;

 private:
  uint8_t init_;
};

TEST(BlockImage, LayoutOfAnOddSizedImage) {
  CByteBlocks img(100, 70, 32);
  ASSERT_TRUE(img.isEnable());
  EXPECT_EQ(img.RepeatSize(), (sSize{4, 3}));
  EXPECT_EQ(img.BlockShift(), 5);
  EXPECT_EQ(img.BlockMask(), 31);
  EXPECT_EQ(img.BlockBytes(), 1024u);
  EXPECT_EQ(img.PSZ()->x, 100);
  EXPECT_EQ(img.getCommitBlockCount(), 0);
  EXPECT_EQ(img.blockBox(img.seekBlockBP(3, 0, false)), (sBox{96, 0, 4, 32}));
  EXPECT_EQ(img.blockBox(img.seekBlockBP(0, 2, false)), (sBox{0, 64, 32, 6}));
  EXPECT_EQ(img.blockBox(img.seekBlockBP(3, 2, false)), (sBox{96, 64, 4, 6}));
  const SBlockPack* p = img.seekBlockBP(2, 1, false);
  EXPECT_EQ(img.blockPos(p), (TPoint{2, 1}));
  EXPECT_EQ(img.BlockSize(), (sSize{32, 32}));  // the unit, also at the edges
  EXPECT_FALSE(p->committed());
  EXPECT_EQ(img.blockAddr(p), nullptr);

  EXPECT_EQ(img.seekBlockBP(-1, 0, false), nullptr);
  EXPECT_EQ(img.seekBlockBP(4, 0, false), nullptr);
  EXPECT_EQ(img.seekBlockBP(0, 3, false), nullptr);

  sRect r;
  img.getValidateBlock(r);
  EXPECT_EQ(r, (sRect{4, 3, 0, 0}));
  ASSERT_NE(img.seekBlockBP(2, 1, true), nullptr);
  img.getValidateBlock(r);
  EXPECT_EQ(r, (sRect{2, 1, 3, 2}));
  img.seekBlockBP(0, 2, true);
  img.getValidateBlock(r);
  EXPECT_EQ(r, (sRect{0, 1, 3, 3}));
  EXPECT_EQ(img.getCommitBlockCount(), 2);
}

TEST(BlockImage, LargeStoreCommitsOnlyWhatIsWritten) {
  CByteBlocks img(10000, 10000, 32, 77);
  ASSERT_TRUE(img.isEnable());
  EXPECT_EQ(img.getBlockCount(), 313 * 313);
  for (int32_t y = 0; y < 10000; y += 997)
    for (int32_t x = 0; x < 10000; x += 331) ASSERT_EQ(img.get(x, y), 77);
  EXPECT_EQ(img.get(9999, 9999), 77);
  EXPECT_EQ(img.getCommitBlockCount(), 0);

  img.set(5000, 4000, 3);
  EXPECT_EQ(img.getCommitBlockCount(), 1);
  EXPECT_EQ(img.get(5000, 4000), 3);
  EXPECT_EQ(img.get(5001, 4000), 77);  // the rest of the block keeps the uniform value
  EXPECT_EQ(img.get(4999, 4000), 77);  // the block to the left is still uncommitted
  EXPECT_EQ(img.getCommitBlockCount(), 1);
  sRect r;
  img.getValidateBlock(r);
  EXPECT_EQ(r, (sRect{156, 125, 157, 126}));
}

// Block memory given back and handed out again holds nothing of its last image: a new
// block reads as its uniform colour until written, for a layer's blocks and a reduced
// level's, and blocks swapped into an undo copy and freed from there come back clean too.
TEST(BlockImage, ReusedBlockMemoryStartsAsTheUniformColour) {
  // Down to the 64- and 16-byte blocks of a layer's last reduced levels, kept for reuse too.
  for (const int32_t unit : {32, 16, 8, 4, 2}) {
    for (int round = 0; round < 2; ++round) {
      auto old = std::make_unique<CBlockVMTC>(200, 120, unit);
      old->fillImageAll(0xFF123456u);
      for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 200; ++x) old->setPixel(x, y, 0x80ABCDEFu ^ uint32_t(x * 7 + y));
      if (round == 1) {
        CBlockVMTC copy(*old);  // the copy's blocks go back when it goes
        ASSERT_TRUE(copy.isEnable());
      }
      old.reset();
    }
    CBlockVMTC img(200, 120, unit);
    const uint32_t uniform = img.getColor(0, 0);
    for (int32_t y = 0; y < 120; y += unit)
      for (int32_t x = 0; x < 200; x += unit) img.setPixel(x, y, 0xFF00FF00u);
    ASSERT_GT(img.getCommitBlockCount(), 0);
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 200; ++x)
        ASSERT_EQ(img.getColor(x, y), x % unit == 0 && y % unit == 0 ? 0xFF00FF00u : uniform)
            << unit << " at " << x << ", " << y;
  }
}

// A run batches the kept memory a thread takes and gives: what it took and did not hand
// out, and what was given to it, must be back in the shared store when it ends (kept, not
// freed nor lost), for blocks taken after it by any store.
TEST(BlockImage, ABlockMemoryRunLeavesWhatItHeldKeptForTheNextStores) {
  releaseCachedBlocks();
  const int32_t unit = 32, side = 320;  // 100 blocks of 4 KB
  const auto writeAll = [&](CBlockVMTC& img) {
    for (int32_t y = 0; y < side; y += unit)
      for (int32_t x = 0; x < side; x += unit) img.setPixel(x, y, 0xFF102030u);
  };
  const auto memoryOf = [&](const CBlockVMTC& img) {
    std::set<const void*> at;
    const SBlockPack* base = img.getBlockBase();
    for (int32_t i = 0; i < img.getBlockCount(); ++i)
      if (base[i].committed()) at.insert(img.blockAddr(base + i));
    return at;
  };
  std::set<const void*> first;
  {
    CBlockVMTC a(side, side, unit);
    writeAll(a);
    first = memoryOf(a);
    ASSERT_EQ(first.size(), 100u);
  }
  {
    // One block taken inside the run draws a batch; a store freed inside it gives to it.
    CBlockMemoryRun run(size_t(unit) * unit * 4);
    CBlockVMTC b(side, side, unit);
    b.setPixel(0, 0, 0xFF000000u);
    ASSERT_EQ(b.getCommitBlockCount(), 1);
    EXPECT_TRUE(first.count(b.blockAddr(b.getBlockBase())));
  }
  // Memory the run freed instead of keeping would serve these first.
  std::vector<std::unique_ptr<uint8_t[]>> others;
  for (int i = 0; i < 100; ++i) others.emplace_back(new uint8_t[size_t(unit) * unit * 4]);
  CBlockVMTC c(side, side, unit);
  writeAll(c);
  EXPECT_EQ(memoryOf(c), first);
  releaseCachedBlocks();
}

// Memory smaller than a block of its store (a store that exchanged blocks with one of
// smaller blocks) is freed when the store gives it back, never kept for the next block of
// the larger size, which would write past its end.
TEST(BlockImage, SmallerMemoryAStoreTookInAnExchangeIsNotKeptForItsBlocks) {
  releaseCachedBlocks();
  const int32_t side = 64;
  const auto writeAll = [&](CBlockVMTC& img, int32_t unit) {
    for (int32_t y = 0; y < side; y += unit)
      for (int32_t x = 0; x < side; x += unit) img.setPixel(x, y, 0xFF102030u);
  };
  const auto memoryOf = [&](const CBlockVMTC& img) {
    std::set<const void*> at;
    const SBlockPack* base = img.getBlockBase();
    for (int32_t i = 0; i < img.getBlockCount(); ++i)
      if (base[i].committed()) at.insert(img.blockAddr(base + i));
    return at;
  };
  CBlockVMTC small(side, side, 4);  // blocks of 64 bytes
  writeAll(small, 4);
  const std::set<const void*> smallMemory = memoryOf(small);
  {
    auto large = std::make_unique<CBlockVMTC>(side, side, 8);  // blocks of 256 bytes
    writeAll(*large, 8);
    sPos at{0, 0};
    sBox all{0, 0, side, side};
    ASSERT_TRUE(large->SwapImage(&small, &at, &all));
    size_t foreign = 0;
    for (const void* p : memoryOf(*large)) foreign += smallMemory.count(p);
    ASSERT_GT(foreign, 0u);
  }
  // The blocks of 256 bytes given back were kept (last given, first taken again); none of
  // them may be memory of 64.
  CBlockVMTC next(side, side, 8);
  writeAll(next, 8);
  for (const void* p : memoryOf(next)) EXPECT_EQ(smallMemory.count(p), 0u) << p;
  releaseCachedBlocks();
}

// Smaller memory passed on from the store that took it in an exchange of two sizes to
// another of the larger blocks by an exchange of one size, the first two stores gone:
// when the last gives it back, it must still not be kept as a larger block.
TEST(BlockImage, SmallerMemoryPassedOnByAnExchangeOfOneSizeIsNotKeptEither) {
  releaseCachedBlocks();
  auto a = std::make_unique<CBlockVCH>(256, 256, 64, 0);  // blocks of 4,096 bytes
  auto b = std::make_unique<CBlockVCH>(256, 256, 32, 0);  // blocks of 1,024 bytes
  auto c = std::make_unique<CBlockVCH>(256, 256, 64, 0);
  for (int j = 0; j < b->RepeatSize().y; ++j)
    for (int i = 0; i < b->RepeatSize().x; ++i) ASSERT_NE(b->seekBlockBP(i, j, true), nullptr);
  sPos at{0, 0};
  sBox all{0, 0, 256, 256};
  ASSERT_TRUE(a->SwapImage(b.get(), &at, &all));
  ASSERT_TRUE(c->SwapImage(a.get(), &at, &all));
  a.reset();
  b.reset();
  c.reset();
  std::vector<std::unique_ptr<CBlockVCH>> kept;  // held, so that each piece is handed out once
  for (int k = 0; k < 8; ++k) {
    kept.push_back(std::make_unique<CBlockVCH>(256, 256, 64, 0));
    CBlockVCH& d = *kept.back();
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        void* m = d.blockAddr(d.seekBlockBP(i, j, true));
        ASSERT_NE(m, nullptr);
        EXPECT_GE(malloc_usable_size(m), size_t(d.BlockBytes())) << k << " " << i << "," << j;
      }
  }
  kept.clear();
  releaseCachedBlocks();
}

// A mapped table given back is kept for the next store of its size: that store must start
// as a new one does, every record blank and without memory, whatever the last one wrote.
TEST(BlockImage, AKeptTableStartsBlankInTheNextStoreOfItsSize) {
  struct Threshold {
    uint64_t was = pixmem::mapThreshold();
    ~Threshold() { pixmem::setMapThreshold(was); }
  } keepThreshold;
  pixmem::setMapThreshold(4096);
  releaseCachedBlocks();
  // 80 x 60 blocks of 4 x 4: a table of 37.5 KB, mapped at this threshold.
  const int32_t w = 320, h = 240, unit = 4;
  const SBlockPack* firstTable = nullptr;
  {
    CBlockVMTC old(w, h, unit);
    psBlockPack base = old.getBlockBase();
    firstTable = base;
    for (int32_t i = 0; i < old.getBlockCount(); ++i) {
      base[i].bgCol = sBGRA::fromU32(0x80000000u | uint32_t(i));
      if (i % 3 == 0) ASSERT_TRUE(old.commitBlock(&base[i]));
    }
  }
  CBlockVMTC img(w, h, unit);
  const SBlockPack* base = img.getBlockBase();
  ASSERT_EQ(base, firstTable) << "the table was not kept";
  EXPECT_EQ(img.getCommitBlockCount(), 0);
  int32_t written = 0;
  for (int32_t i = 0; i < img.getBlockCount(); ++i)
    written += base[i].committed() || base[i].bgCol.u32() != SBlockColor::kBlank;
  EXPECT_EQ(written, 0);
  img.setPixel(5, 5, 0xFF00FF00u);
  EXPECT_EQ(img.getCommitBlockCount(), 1);
  EXPECT_EQ(img.getColor(5, 5), 0xFF00FF00u);
  EXPECT_EQ(img.getColor(4, 4), SBlockColor::kBlank);
  EXPECT_EQ(img.getColor(w - 1, h - 1), SBlockColor::kBlank);
  // A store of another size takes a table of its own.
  CBlockVMTC other(w, h + unit, unit);
  EXPECT_NE(other.getBlockBase(), base);
}

TEST(BlockImage, BlockBoundsAndOffsets) {
  CByteBlocks img(200, 200, 32);
  struct Case {
    sBox in, out;
  } cases[] = {
      {{5, 40, 30, 1}, {0, 32, 64, 32}},     {{0, 0, 32, 32}, {0, 0, 32, 32}},  // already aligned
      {{31, 31, 2, 2}, {0, 0, 64, 64}},                                         // a corner across four blocks
      {{-3, -40, 3, 8}, {-32, -64, 32, 32}},  // negative positions round down
      {{64, 64, 0, 0}, {64, 64, 0, 0}},
  };
  for (const auto& c : cases) {
    sBox b = c.in;
    img.convToBlockBound(&b);
    EXPECT_EQ(b, c.out) << c.in.x << "," << c.in.y;
    sBox a = c.in;
    alignBoxToUnit(&a, 32, 31);
    EXPECT_EQ(a, c.out);
  }
  sBox b{5, 40, 30, 1};
  alignBoxToUnit(&b, 64, 63);
  EXPECT_EQ(b, (sBox{0, 0, 64, 64}));

  sBox whole{96, 0, 32, 32};
  const SBlockPack* blk = img.seekBlockBP(3, 0, false);
  EXPECT_TRUE(img.blkpkCheckAll(*blk, &whole));
  sBox part{96, 0, 31, 32};
  EXPECT_FALSE(img.blkpkCheckAll(*blk, &part));
  // An edge block counts as covered when its visible part is.
  const SBlockPack* edge = img.seekBlockBP(6, 6, false);
  sBox edgeBox{192, 192, 8, 8};
  EXPECT_TRUE(img.blkpkCheckAll(*edge, &edgeBox));

  sBox c{-10, 190, 30, 30};
  EXPECT_TRUE(img.clipping(&c));
  EXPECT_EQ(c, (sBox{0, 190, 20, 10}));
  sBox out{200, 0, 5, 5};
  EXPECT_FALSE(img.clipping(&out));
  sRect rr{-5, -5, 300, 7};
  EXPECT_TRUE(img.clipping(&rr));
  EXPECT_EQ(rr, (sRect{0, 0, 200, 7}));
}

// ---------------------------------------------------------------- walks

struct Piece {
  sPos dpos;
  sBox box;
};

bool recordFlt(CBlockImage*, psBox box, uintptr_t v0, uintptr_t) {
  reinterpret_cast<std::vector<Piece>*>(v0)->push_back({{0, 0}, *box});
  return false;  // the walk ignores results
}

bool recordEfct(CBlockImage*, CBlockImage*, psPos dpos, psBox box, uintptr_t v0, uintptr_t v1) {
  EXPECT_EQ(v1, 0xBEEFu);
  reinterpret_cast<std::vector<Piece>*>(v0)->push_back({*dpos, *box});
  return true;
}

TEST(BlockWalks, FilterAreaCutsAtSeamsInOrder) {
  CByteBlocks img(100, 100, 32);
  std::vector<Piece> got;
  sBox box{30, 30, 10, 10};
  ASSERT_TRUE(img.filterArea(&box, uintptr_t(&got), 0, recordFlt));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].box, (sBox{30, 30, 2, 2}));
  EXPECT_EQ(got[1].box, (sBox{32, 30, 8, 2}));
  EXPECT_EQ(got[2].box, (sBox{30, 32, 2, 8}));
  EXPECT_EQ(got[3].box, (sBox{32, 32, 8, 8}));

  got.clear();
  sBox edge{90, -5, 20, 10};  // clipped to (90, 0, 10, 5) first
  ASSERT_TRUE(img.filterArea(&edge, uintptr_t(&got), 0, recordFlt));
  EXPECT_EQ(edge, (sBox{90, 0, 10, 5}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].box, (sBox{90, 0, 6, 5}));
  EXPECT_EQ(got[1].box, (sBox{96, 0, 4, 5}));

  got.clear();
  sBox outside{100, 0, 5, 5};
  EXPECT_FALSE(img.filterArea(&outside, uintptr_t(&got), 0, recordFlt));
  EXPECT_TRUE(got.empty());
}

TEST(BlockWalks, EffectAreaHalvesAtBothImagesSeams) {
  CByteBlocks dst(128, 8, 32), src(128, 8, 32);
  std::vector<Piece> got;
  sPos dpos{0, 0};
  sBox box{16, 0, 64, 1};
  ASSERT_TRUE(dst.effectArea(&src, &dpos, &box, uintptr_t(&got), 0xBEEF, recordEfct));
  ASSERT_EQ(got.size(), 4u);
  for (const auto& p : got) EXPECT_EQ(p.box.w, 16);
  EXPECT_EQ(got[1].box.x, 32);
  EXPECT_EQ(got[1].dpos.x, 16);
  EXPECT_EQ(got[2].box.x, 48);
  EXPECT_EQ(got[2].dpos.x, 32);
}

// Every piece must lie inside one source block and one destination block, the
// destination must follow the source by one fixed offset, and the pieces must
// cover the clipped area exactly once. The clipped area is computed here pixel
// by pixel, independently of the walk's own clipping.
TEST(BlockWalks, EffectAreaPiecesCoverTheClippedAreaOnceAcrossSeams) {
  struct Case {
    int32_t sw, sh, su, dw, dh, du;
    sPos dpos;
    sBox box;
  } cases[] = {
      {100, 90, 32, 120, 70, 32, {5, 7}, {11, 3, 80, 60}},
      {100, 90, 16, 120, 70, 64, {-9, 40}, {-4, -6, 110, 95}},
      {64, 64, 8, 64, 64, 32, {3, 29}, {13, 1, 64, 64}},
      {37, 41, 4, 50, 23, 16, {31, -2}, {-7, 5, 40, 40}},
      {100, 100, 32, 100, 100, 32, {99, 99}, {0, 0, 5, 5}},  // one pixel left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "src unit " << c.su << " dst unit " << c.du << " dpos " << c.dpos.x
                                    << "," << c.dpos.y);
    CByteBlocks src(c.sw, c.sh, c.su), dst(c.dw, c.dh, c.du);
    std::vector<Piece> got;
    sPos dpos = c.dpos;
    sBox box = c.box;
    const bool any = dst.effectArea(&src, &dpos, &box, uintptr_t(&got), 0xBEEF, recordEfct);

    std::map<std::pair<int, int>, int> expected;
    for (int y = c.box.y; y < c.box.y + c.box.h; ++y)
      for (int x = c.box.x; x < c.box.x + c.box.w; ++x) {
        const int dx = c.dpos.x + x - c.box.x, dy = c.dpos.y + y - c.box.y;
        if (x >= 0 && y >= 0 && x < c.sw && y < c.sh && dx >= 0 && dy >= 0 && dx < c.dw && dy < c.dh)
          expected[{x, y}] = 0;
      }
    EXPECT_EQ(any, !expected.empty());

    for (const auto& p : got) {
      ASSERT_GT(p.box.w, 0);
      ASSERT_GT(p.box.h, 0);
      EXPECT_EQ(p.dpos.x - p.box.x, c.dpos.x - c.box.x);
      EXPECT_EQ(p.dpos.y - p.box.y, c.dpos.y - c.box.y);
      EXPECT_EQ(p.box.x / c.su, (p.box.x + p.box.w - 1) / c.su);
      EXPECT_EQ(p.box.y / c.su, (p.box.y + p.box.h - 1) / c.su);
      EXPECT_EQ(p.dpos.x / c.du, (p.dpos.x + p.box.w - 1) / c.du);
      EXPECT_EQ(p.dpos.y / c.du, (p.dpos.y + p.box.h - 1) / c.du);
      for (int y = p.box.y; y < p.box.y + p.box.h; ++y)
        for (int x = p.box.x; x < p.box.x + p.box.w; ++x) {
          auto it = expected.find({x, y});
          ASSERT_NE(it, expected.end()) << "outside the clipped area: " << x << "," << y;
          ++it->second;
        }
    }
    for (const auto& [pt, n] : expected) ASSERT_EQ(n, 1) << pt.first << "," << pt.second;
  }
}

// ---------------------------------------------------------------- whole blocks

TEST(BlockTransfer, SwapExchangesStateWithoutCopying) {
  CByteBlocks a(64, 64, 32, 10), b(64, 64, 32, 20);
  a.set(1, 1, 99);
  const SBlockPack* pa = a.seekBlockBP(0, 0, false);
  void* mem = a.blockAddr(pa);
  sPos pos{0, 0};
  sBox box{0, 0, 32, 32};
  ASSERT_TRUE(a.SwapImage(&b, &pos, &box));
  const SBlockPack* pb = b.seekBlockBP(0, 0, false);
  EXPECT_FALSE(pa->committed());
  EXPECT_EQ(a.blockAddr(pa), nullptr);
  EXPECT_EQ(pa->bgCol.B, 20);
  EXPECT_TRUE(pb->committed());
  EXPECT_EQ(b.blockAddr(pb), mem);
  EXPECT_EQ(b.get(1, 1), 99);
  EXPECT_EQ(a.get(1, 1), 20);
  EXPECT_EQ(a.getCommitBlockCount(), 0);
  EXPECT_EQ(b.getCommitBlockCount(), 1);
  EXPECT_EQ(a.blockPos(pa), (TPoint{0, 0}));  // position records stay with the store
  // Blocks outside the box are not involved.
  EXPECT_EQ(a.get(40, 40), 10);
  EXPECT_EQ(b.get(40, 40), 20);
}

// An exchange of every block of two stores of one size (the tables change places) must
// leave what the same exchange made in two parts, block by block, leaves: every pixel, every
// block's memory or uniform value, and the blocks each store holds — on even and odd
// sizes, with a store that was never written and one untouched in a colour of its own.
TEST(BlockTransfer, SwapOfEveryBlockMatchesTheExchangeInParts) {
  struct Case {
    int32_t w, h;
    bool bWritten;  // b holds blocks of its own, else it was never written
    bool bColour;   // b untouched in a colour other than its records'
  };
  const Case cases[] = {{96, 64, false, false}, {96, 64, true, false}, {70, 45, true, false}, {70, 45, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " written " << c.bWritten << " colour " << c.bColour);
    const auto make = [&c](std::unique_ptr<CByteBlocks>& a, std::unique_ptr<CByteBlocks>& b) {
      a = std::make_unique<CByteBlocks>(c.w, c.h, 32, 10);
      b = std::make_unique<CByteBlocks>(c.w, c.h, 32, 20);
      a->set(1, 1, 99);
      a->set(c.w - 1, c.h - 1, 77);  // the last block, which the image ends inside
      a->set(40, 5, 55);
      if (c.bWritten) {
        b->set(2, 2, 33);  // a block both hold
        b->set(5, 40, 44);  // a block only b holds
      }
      if (c.bColour) ASSERT_TRUE(b->setUntouchedColor(66));
    };
    std::unique_ptr<CByteBlocks> a1, b1, a2, b2;
    make(a1, b1);
    make(a2, b2);
    const std::vector<void*> memA = [&] {
      std::vector<void*> m;
      for (int32_t y = 0; y < a1->RepeatSize().y; ++y)
        for (int32_t x = 0; x < a1->RepeatSize().x; ++x) m.push_back(a1->blockAddr(a1->seekBlockBP(x, y, false)));
      return m;
    }();
    sPos at{0, 0};
    sBox all{0, 0, c.w, c.h};
    ASSERT_TRUE(a1->SwapImage(b1.get(), &at, &all));
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(all.w, a1->RepeatSize().x * 32);  // widened to whole blocks, as the walk leaves it
    EXPECT_EQ(all.h, a1->RepeatSize().y * 32);
    // The same exchange as two boxes, each walked block by block.
    const int32_t half = 32;
    sPos left{0, 0}, right{half, 0};
    sBox l{0, 0, half, c.h}, r{half, 0, c.w - half, c.h};
    ASSERT_TRUE(a2->SwapImage(b2.get(), &left, &l));
    ASSERT_TRUE(a2->SwapImage(b2.get(), &right, &r));
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        ASSERT_EQ(a1->get(x, y), a2->get(x, y)) << x << "," << y;
        ASSERT_EQ(b1->get(x, y), b2->get(x, y)) << x << "," << y;
      }
    for (int32_t y = 0; y < a1->RepeatSize().y; ++y)
      for (int32_t x = 0; x < a1->RepeatSize().x; ++x) {
        const SBlockPack *pa1 = a1->seekBlockBP(x, y, false), *pa2 = a2->seekBlockBP(x, y, false);
        const SBlockPack *pb1 = b1->seekBlockBP(x, y, false), *pb2 = b2->seekBlockBP(x, y, false);
        EXPECT_EQ(pa1->committed(), pa2->committed()) << x << "," << y;
        EXPECT_EQ(pb1->committed(), pb2->committed()) << x << "," << y;
        EXPECT_EQ(pa1->bgCol.u32(), pa2->bgCol.u32()) << x << "," << y;
        EXPECT_EQ(pb1->bgCol.u32(), pb2->bgCol.u32()) << x << "," << y;
        // The memory itself moved, not a copy of it.
        EXPECT_EQ(b1->blockAddr(pb1), memA[size_t(y * a1->RepeatSize().x + x)]) << x << "," << y;
      }
    EXPECT_EQ(a1->getCommitBlockCount(), a2->getCommitBlockCount());
    EXPECT_EQ(b1->getCommitBlockCount(), b2->getCommitBlockCount());
    EXPECT_FALSE(a1->isUntouched());
    EXPECT_FALSE(b1->isUntouched());
    // Each store goes on writing its new blocks as its own.
    a1->set(3, 3, 11);
    b1->set(3, 3, 12);
    EXPECT_EQ(a1->get(3, 3), 11);
    EXPECT_EQ(b1->get(3, 3), 12);
  }
}

TEST(BlockTransfer, SimpleCopyCopiesMemoryAndUniformValues) {
  CByteBlocks src(96, 64, 32, 5), dst(64, 96, 32, 6);
  src.set(33, 2, 44);   // block (1, 0) committed
  src.set(70, 40, 55);  // block (2, 1): outside the common grid
  dst.set(0, 40, 66);   // block (0, 1) committed; the source's is not
  ASSERT_TRUE(dst.simpleCopy(&src));
  EXPECT_EQ(dst.get(33, 2), 44);
  EXPECT_EQ(dst.get(34, 2), 5);
  EXPECT_NE(dst.blockAddr(dst.seekBlockBP(1, 0, false)), src.blockAddr(src.seekBlockBP(1, 0, false)));
  EXPECT_FALSE(dst.seekBlockBP(0, 1, false)->committed());  // uncommitted like the source
  EXPECT_EQ(dst.get(0, 40), 5);
  EXPECT_EQ(dst.get(10, 70), 6);  // row 2 lies outside the common grid
  src.set(33, 2, 1);
  EXPECT_EQ(dst.get(33, 2), 44);  // a copy, not a share

  // Positioned: source block (1, 0) to destination block (0, 2); the box widens.
  CByteBlocks d2(64, 96, 32, 6);
  sPos dp{0, 64};
  sBox bx{40, 3, 4, 4};
  ASSERT_TRUE(d2.simpleCopy(&src, &dp, &bx));
  EXPECT_EQ(bx, (sBox{32, 0, 32, 32}));
  EXPECT_EQ(d2.get(1, 66), 1);
  EXPECT_EQ(d2.getCommitBlockCount(), 1);
  sBox none{0, 0, 5, 5};
  sPos far{64, 0};
  EXPECT_FALSE(d2.simpleCopy(&src, &far, &none));
}

// A model of a store block by block: what a block reads as, and whether it holds
// memory. Commits fill the whole unit with the uniform value; copies and exchanges
// move whole blocks.
struct BlockModel {
  int32_t w, h, u, cols, rows;
  struct Block {
    bool committed = false;
    uint8_t bg = 0;
    std::vector<uint8_t> px;
  };
  std::vector<Block> blocks;
  BlockModel(int32_t w_, int32_t h_, int32_t u_, uint8_t init)
      : w(w_), h(h_), u(u_), cols((w_ + u_ - 1) / u_), rows((h_ + u_ - 1) / u_), blocks(size_t(cols * rows)) {
    for (auto& b : blocks) b.bg = init;
  }
  Block& at(int32_t c, int32_t r) { return blocks[size_t(r * cols + c)]; }
  uint8_t get(int32_t x, int32_t y) {
    Block& b = at(x / u, y / u);
    return b.committed ? b.px[size_t((y % u) * u + x % u)] : b.bg;
  }
  void set(int32_t x, int32_t y, uint8_t v) {
    Block& b = at(x / u, y / u);
    if (!b.committed) b.px.assign(size_t(u * u), b.bg);
    b.committed = true;
    b.px[size_t((y % u) * u + x % u)] = v;
  }
  int32_t committedCount() const {
    int32_t n = 0;
    for (const auto& b : blocks) n += b.committed;
    return n;
  }
};

// Commits, decommits, exchanges and copies in a random order, checked after every
// step against the model: every pixel, the committed count, and every block's
// memory (present exactly when committed, never shared between two blocks).
TEST(BlockTransfer, BlockBookkeepingFollowsARandomHistory) {
  const int32_t W = 90, H = 75, U = 16;  // 6 by 5 blocks, the last column and row partial
  CByteBlocks a(W, H, U, 10), b(W, H, U, 20);
  BlockModel ma(W, H, U, 10), mb(W, H, U, 20);
  zvtest::TestRng rng(7);
  auto check = [&](int step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    std::map<void*, int> owners;
    for (auto [img, m] : {std::pair<CByteBlocks*, BlockModel*>{&a, &ma}, {&b, &mb}}) {
      ASSERT_EQ(img->getCommitBlockCount(), m->committedCount());
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) ASSERT_EQ(img->get(x, y), m->get(x, y)) << x << "," << y;
      for (int32_t r = 0; r < m->rows; ++r)
        for (int32_t c = 0; c < m->cols; ++c) {
          const SBlockPack* p = img->seekBlockBP(c, r, false);
          ASSERT_EQ(p->committed(), m->at(c, r).committed);
          ASSERT_EQ(img->blockAddr(p) != nullptr, p->committed());
          if (p->committed()) {
            ASSERT_EQ(++owners[img->blockAddr(p)], 1);
          }
        }
    }
  };
  // A block range that lies inside the grid: first column and row, and its size.
  auto range = [&](int32_t& c, int32_t& r, int32_t& n, int32_t& k) {
    n = 1 + int32_t(rng.below(3));
    k = 1 + int32_t(rng.below(3));
    c = int32_t(rng.below(uint32_t(ma.cols - n + 1)));
    r = int32_t(rng.below(uint32_t(ma.rows - k + 1)));
  };
  for (int step = 0; step < 300; ++step) {
    const bool onA = rng.below(2) == 0;
    CByteBlocks& img = onA ? a : b;
    BlockModel& m = onA ? ma : mb;
    switch (rng.below(5)) {
      case 0:
      case 1: {  // a write commits
        const int32_t x = int32_t(rng.below(W)), y = int32_t(rng.below(H));
        const uint8_t v = rng.byte();
        img.set(x, y, v);
        m.set(x, y, v);
        break;
      }
      case 2: {  // a block gives its memory back and reads as its uniform value again
        const int32_t c = int32_t(rng.below(uint32_t(m.cols))), r = int32_t(rng.below(uint32_t(m.rows)));
        ASSERT_TRUE(img.decommitBlock(img.seekBlockBP(c, r, false)));
        m.at(c, r).committed = false;
        break;
      }
      case 3:
      case 4: {  // whole blocks of a go to b, exchanged or copied
        int32_t c, r, n, k;
        range(c, r, n, k);
        const int32_t dc = int32_t(rng.below(uint32_t(ma.cols - n + 1)));
        const int32_t dr = int32_t(rng.below(uint32_t(ma.rows - k + 1)));
        sPos dpos{dc * U, dr * U};
        sBox box{c * U, r * U, n * U, k * U};
        const bool swap = rng.below(2) == 0;
        ASSERT_TRUE(swap ? b.SwapImage(&a, &dpos, &box) : b.simpleCopy(&a, &dpos, &box));
        for (int32_t j = 0; j < k; ++j)
          for (int32_t i = 0; i < n; ++i) {
            auto& from = ma.at(c + i, r + j);
            auto& to = mb.at(dc + i, dr + j);
            if (swap)
              std::swap(from, to);
            else
              to = from;
          }
        break;
      }
    }
    check(step);
    if (HasFatalFailure()) return;
  }
}

// Block memory is handed out from slabs shared by every store and thread: many stores of
// every block size, on four threads at once, committed past several slabs, partly given
// back and taken again, keep blocks of their own (no two share memory) whose contents
// stay what their store wrote.
TEST(BlockImage, BlocksOfManyStoresAndThreadsKeepTheirOwnMemory) {
  const int32_t units[] = {64, 32, 16, 8, 4, 2};  // 16 KB down to 16 bytes a block
  const auto stamp = [](int t, int s, int32_t i) { return uint32_t(t) << 28 | uint32_t(s) << 22 | uint32_t(i); };
  const auto fill = [](CBlockVMTC& img, psBlockPack p, uint32_t v) {
    auto* w = static_cast<uint32_t*>(img.blockAddr(p));
    std::fill_n(w, img.BlockBytes() / 4, v);
  };
  const auto holds = [](const CBlockVMTC& img, const SBlockPack* p, uint32_t v) {
    const auto* w = static_cast<const uint32_t*>(img.blockAddr(p));
    return std::all_of(w, w + img.BlockBytes() / 4, [v](uint32_t x) { return x == v; });
  };
  std::vector<std::vector<std::unique_ptr<CBlockVMTC>>> kept(4);
  std::vector<std::string> faults(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::vector<std::unique_ptr<CBlockVMTC>>& stores = kept[size_t(t)];
      for (int s = 0; s < 12; ++s) {
        const int32_t u = units[s % 6];
        // 4 KB blocks past two slabs of 2 MB, the smaller ones a few hundred each.
        const int32_t side = u == 32 ? 1400 : u * 24;
        stores.push_back(std::make_unique<CBlockVMTC>(side, side, u));
        CBlockVMTC& img = *stores.back();
        psBlockPack base = img.getBlockBase();
        for (int32_t i = 0; i < img.getBlockCount(); ++i)
          if (img.commitBlock(&base[i])) fill(img, &base[i], stamp(t, s, i));
        // Every third block goes back, and every sixth is taken again with a new value.
        for (int32_t i = 0; i < img.getBlockCount(); i += 3) img.decommitBlock(&base[i]);
        for (int32_t i = 0; i < img.getBlockCount(); i += 6)
          if (img.commitBlock(&base[i])) fill(img, &base[i], ~stamp(t, s, i));
        // Every fourth store goes whole.
        if (s % 4 == 3) stores[size_t(s - 1)].reset();
      }
      for (int s = 0; s < int(stores.size()); ++s) {
        if (!stores[size_t(s)]) continue;
        CBlockVMTC& img = *stores[size_t(s)];
        const SBlockPack* base = img.getBlockBase();
        for (int32_t i = 0; i < img.getBlockCount(); ++i) {
          const bool back = i % 3 == 0, again = i % 6 == 0;
          if (base[i].committed() != (!back || again) ||
              (base[i].committed() && !holds(img, &base[i], again ? ~stamp(t, s, i) : stamp(t, s, i)))) {
            faults[size_t(t)] = "thread " + std::to_string(t) + " store " + std::to_string(s) + " block " + std::to_string(i);
            return;
          }
        }
      }
    });
  for (std::thread& th : threads) th.join();
  for (const std::string& f : faults) EXPECT_EQ(f, "");
  std::set<const void*> seen;
  size_t blocks = 0;
  for (const auto& stores : kept)
    for (const auto& img : stores)
      if (img)
        for (int32_t i = 0; i < img->getBlockCount(); ++i)
          if (const void* a = img->blockAddr(&img->getBlockBase()[i])) {
            ++blocks;
            EXPECT_TRUE(seen.insert(a).second) << "two blocks share memory";
          }
  EXPECT_GT(blocks, size_t(4 * 2 * 1900));
}

TEST(BlockImage, ResizeDiscardsContentAndFailedBuildDisables) {
  CByteBlocks img(64, 64, 32, 9);
  img.set(3, 3, 1);
  img.set(40, 40, 2);
  ASSERT_TRUE(img.Resize(33, 100));
  EXPECT_EQ(img.RepeatSize(), (sSize{2, 4}));
  EXPECT_EQ(img.getCommitBlockCount(), 0);
  EXPECT_EQ(img.get(3, 3), 9);
  EXPECT_EQ(img.BlockUnitSize(), 32);

  // A new table's records all start as its first (the rest stand for it until written):
  // the first block of the next build fails.
  img.failInitAt = img.initCalls + 1;
  EXPECT_FALSE(img.Resize(64, 64));
  EXPECT_FALSE(img.isEnable());

  CByteBlocks empty(0, 10, 32);
  EXPECT_TRUE(empty.isEnable());  // an image with no blocks builds fine
  EXPECT_EQ(empty.seekBlockBP(0, 0, true), nullptr);
  CByteBlocks negative(-5, 10, 32);
  EXPECT_EQ(negative.getBlockCount(), 0);
}

struct CountingNotice : INotice {
  std::vector<std::string> texts;
  void showWarning(const std::string& t) override { texts.push_back(t); }
};

// In a child process with little address space, a block of 256 MiB cannot be had.
void commitUnderTightMemory() {
  CByteBlocks img(1 << 13, 1 << 13, 1 << 14);  // one block of 2^28 bytes
  rlimit old;
  getrlimit(RLIMIT_AS, &old);
  const rlimit lim{64u << 20, old.rlim_max};
  setrlimit(RLIMIT_AS, &lim);
  CountingNotice n;
  setNotice(&n);
  psBlockPack p = img.seekBlockBP(0, 0, true);  // returned whatever the commit gave
  const bool ok = p && !p->committed() && !img.blockAddr(p) && n.texts.size() == 1 &&
                  n.texts[0] == kBlockOutOfMemoryText && img.getCommitBlockCount() == 0 && img.get(5, 5) == 0;
  std::exit(ok ? 0 : 1);
}

TEST(BlockImage, FailedCommitWarnsAndLeavesTheBlockUncommitted) {
  if (zvtest::sanitized()) GTEST_SKIP() << "address-space limits do not mix with the sanitizers' shadow memory";
  EXPECT_EXIT(commitUnderTightMemory(), testing::ExitedWithCode(0), "");
}

// A store of one value makes its table of records on the first hand-out. With no memory
// for it the store warns, stays as it was (untouched, its value) and hands out nothing;
// once memory is there again, the next hand-out makes the table.
void tableUnderTightMemory() {
  CByteBlocks img(4096, 4096, 1, 7);  // 16 M records: a table of 128 MiB
  if (!img.isEnable() || !img.isUntouched() || img.hasBlockTable() || img.getBlockCount() != 4096 * 4096)
    std::exit(2);
  rlimit old;
  getrlimit(RLIMIT_AS, &old);
  const rlimit lim{64u << 20, old.rlim_max};
  setrlimit(RLIMIT_AS, &lim);
  CountingNotice n;
  setNotice(&n);
  const bool refused = img.seekBlockBP(3, 3, true) == nullptr && img.getBlockBase() == nullptr &&
                       img.getBlockCount() == 0 && img.isUntouched() && img.untouchedColor() == 7 &&
                       !n.texts.empty() && n.texts[0] == kBlockOutOfMemoryText;
  setrlimit(RLIMIT_AS, &old);
  psBlockPack p = img.seekBlockBP(3, 3, true);
  const bool made = p && p->committed() && img.hasBlockTable() && img.getBlockCount() == 4096 * 4096 &&
                    !img.isUntouched() && img.get(3, 3) == 7 && img.get(4095, 4095) == 7;
  setNotice(nullptr);
  std::exit(refused && made ? 0 : 1);
}

TEST(BlockImage, ATableWithoutMemoryLeavesTheStoreItsValueUntilMemoryIsThere) {
  if (zvtest::sanitized()) GTEST_SKIP() << "address-space limits do not mix with the sanitizers' shadow memory";
  EXPECT_EXIT(tableUnderTightMemory(), testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace zvt_pixels_blocks_test
