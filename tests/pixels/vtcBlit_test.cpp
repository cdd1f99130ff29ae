#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ZvTest.h"
#include "pixels/BlendKernels.h"
#include "pixels/ColorMath.h"
#include "pixels/TrueCnvs.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"
#include "platform/Notice.h"

namespace zvt_pixels_vtcBlit_test {

namespace {

using namespace zv;

uint32_t mul(uint32_t a, uint32_t b) {
  return a * b / 255;
}

// Each call leaves a trace of the colour and the weight it was given and of the
// pixel it found, so that a missed, doubled or misweighted call shows.
void tracePut(sBGRA* d, uint32_t col, uint8_t w) {
  d->B = uint8_t(d->B * 3 + (col & 0xFF) + w);
  d->G = uint8_t(d->G + (col >> 24) * 5 + 1);
  d->R = uint8_t(d->R ^ (col >> 16) ^ (w * 7));
  d->A = w;
}

// A pattern whose value says where it was read.
struct Pattern : CPatObj {
  uint8_t getValue(int32_t x, int32_t y, int32_t mip) override {
    return uint8_t(x * 37 + y * 11 + mip * 101 + 5);
  }
};

// A store with blocks of every kind: committed noise, uniform opaque, uniform
// translucent, uniform transparent.
void fillStore(CBlockVMTC& s, zvtest::TestRng& rng) {
  const int32_t u = s.BlockUnitSize();
  for (int32_t by = 0; by < s.RepeatSize().y; ++by)
    for (int32_t bx = 0; bx < s.RepeatSize().x; ++bx) {
      sBox b{bx * u, by * u, u, u};
      const uint32_t kind = rng.below(4), c = uint32_t(rng.next());
      s.fillImage(b, c);
      if (kind == 0) s.setAlpha(b, 255);
      if (kind == 1) s.setAlpha(b, 1 + rng.below(254));
      if (kind == 2) s.setAlpha(b, 0);
      if (kind == 3)
        for (int32_t y = b.y; y < b.y + u; ++y)
          for (int32_t x = b.x; x < b.x + u; ++x) s.setPixel(x, y, rng.below(3) ? uint32_t(rng.next()) : 0);
    }
}

void fillMask(CBlockVCH& m, zvtest::TestRng& rng) {
  for (int32_t y = 0; y < m.Height(); ++y)
    for (int32_t x = 0; x < m.Width(); ++x)
      if (x < m.Width() / 2) m.setPixel(x, y, rng.byte());
  sBox right{m.Width() / 2, 0, m.Width(), m.Height()};
  m.fillArea(right, 77);
}

std::vector<uint32_t> pixelsOf(CBlockVMTC& s) {
  std::vector<uint32_t> v;
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x) v.push_back(s.getColor(x, y));
  return v;
}

// ---- the flat-into-store family written from its table, pixel by pixel ----
enum MaskKind { NoMask, BlockMask };
using WeightFn = std::function<uint32_t(uint32_t A, uint32_t S, uint32_t P, uint32_t M)>;
struct Member {
  const char* name;
  bool pattern;
  MaskKind mask;
  WeightFn weight;
};

const Member kMembers[] = {
    {"bltFromEx", false, NoMask, [](auto A, auto S, auto, auto) { return mul(A, S); }},
    {"bltFromExWithPattern", true, NoMask,
     [](auto A, auto S, auto P, auto) { return mul(mul(A, P), S); }},
    {"bltFromExWithMask", false, BlockMask,
     [](auto A, auto S, auto, auto M) { return mul(S, mul(A, M)); }},
    {"bltFromExWithPatternAndMask", true, BlockMask,
     [](auto A, auto S, auto P, auto M) { return mul(S, mul(mul(A, M), P)); }},
};

struct Fixture {
  zvtest::TestRng rng{0};
  CBlockVMTC dst;
  TMTC flatSrc{75, 70};
  CBlockVCH blockMask{50, 40, 16, 9};
  Pattern pattern;

  // Stores of different block edges make the walks cut at other seams.
  Fixture(uint64_t seed, int32_t dstUnit) : rng(seed), dst(90, 66, dstUnit) {
    fillStore(dst, rng);
    fillMask(blockMask, rng);
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 75; ++x)
        *flatSrc.pixel(x, y) = sBGRA::fromU32(rng.below(4) ? uint32_t(rng.next()) : 0);
  }
};

// Runs member m through the store; returns the result where the member has one.
bool run(const Member& m, Fixture& f, sPos& dpos, sBox& box, const sPos& mpos, const sPos* ppos, uint8_t A,
         uint8_t def) {
  const std::string n = m.name;
  CBlockVMTC& d = f.dst;
  const TMTC& fs = f.flatSrc;
  if (n == "bltFromEx") return d.bltFromEx(fs, dpos, box, A, tracePut);
  if (n == "bltFromExWithPattern") return d.bltFromExWithPattern(fs, f.pattern, dpos, box, ppos, A, tracePut);
  if (n == "bltFromExWithMask")
    return d.bltFromExWithMask(fs, f.blockMask, dpos, mpos, box, A, def, tracePut);
  if (n == "bltFromExWithPatternAndMask")
    return d.bltFromExWithPatternAndMask(fs, f.pattern, f.blockMask, dpos, mpos, box, ppos, A, def, tracePut);
  return true;
}

// What the member must leave, worked out pixel by pixel without any walk.
std::vector<uint32_t> expected(const Member& m, Fixture& f, sPos dpos, sBox box, sPos mpos, const sPos* ppos,
                               uint8_t A, uint8_t def) {
  const sSize dsz{f.dst.Width(), f.dst.Height()};
  std::vector<uint32_t> out = pixelsOf(f.dst);
  if (A == 0) return out;
  const sBox before = box;
  if (!clipBltArea(dsz, f.flatSrc.size(), dpos, box)) return out;
  mpos = {mpos.x + box.x - before.x, mpos.y + box.y - before.y};
  const sPos pbase = ppos ? sPos{ppos->x + box.x - before.x, ppos->y + box.y - before.y} : sPos{box.x, box.y};
  for (int32_t j = 0; j < box.h; ++j)
    for (int32_t i = 0; i < box.w; ++i) {
      const uint32_t S = f.flatSrc.getColor(box.x + i, box.y + j);
      const uint32_t P = m.pattern ? f.pattern.getValue(pbase.x + i, pbase.y + j, 0) : 255;
      const uint32_t M = m.mask == BlockMask ? f.blockMask.pixelGet2(mpos.x + i, mpos.y + j, def) : 255;
      sBGRA px = sBGRA::fromU32(out[size_t(dpos.y + j) * dsz.x + dpos.x + i]);
      tracePut(&px, S, uint8_t(m.weight(A, S >> 24, P, M)));
      out[size_t(dpos.y + j) * dsz.x + dpos.x + i] = px.u32();
    }
  return out;
}

TEST(VtcBlitFamilies, EveryMemberMatchesItsTable) {
  const int rounds = zvtest::exhaustive() ? 12 : 4;
  for (const Member& m : kMembers) {
    for (int r = 0; r < rounds; ++r) {
      const int32_t units[] = {32, 32, 8, 16};
      Fixture f(1000 + r, units[r % 4]);
      zvtest::TestRng& rng = f.rng;
      sPos dpos{int32_t(rng.below(120)) - 40, int32_t(rng.below(100)) - 30};
      sBox box{int32_t(rng.below(100)) - 20, int32_t(rng.below(90)) - 20, int32_t(rng.below(90)),
               int32_t(rng.below(80))};
      const sPos mpos{int32_t(rng.below(60)) - 20, int32_t(rng.below(50)) - 20};
      const sPos pp{int32_t(rng.below(30)), int32_t(rng.below(30))};
      const sPos* ppos = rng.below(2) ? &pp : nullptr;
      const uint8_t A = r == 0 ? 255 : uint8_t(rng.below(4) == 0 ? 0 : 1 + rng.below(255));
      const uint8_t def = rng.byte();
      const auto want = expected(m, f, dpos, box, mpos, ppos, A, def);
      run(m, f, dpos, box, mpos, ppos, A, def);
      ASSERT_EQ(pixelsOf(f.dst), want) << m.name << " round " << r;
    }
  }
}

TEST(VtcBlitFamilies, EmptyBoxesAndForeignMasks) {
  TMTC flat(64, 64);
  flat.fillAll(0xFF102030u);
  CBlockVMTC a(64, 64);
  // A = 0 or a box outside the source: true, nothing committed.
  sPos q{0, 0};
  sBox out{100, 0, 10, 10};
  EXPECT_TRUE(a.bltFromEx(flat, q, out, 255, tracePut));
  q = {0, 0};
  sBox all{0, 0, 64, 64};
  EXPECT_TRUE(a.bltFromEx(flat, q, all, 0, tracePut));
  EXPECT_EQ(a.getCommitBlockCount(), 0);

  // A block mask of another kind is refused before anything is written.
  CBlockVMTC notMask(10, 10);
  sPos z{0, 0};
  sBox zb{0, 0, 10, 10};
  EXPECT_THROW(a.bltFromExWithMask(flat, notMask, z, z, zb, 255, 0, tracePut), std::bad_cast);
  EXPECT_EQ(a.getCommitBlockCount(), 0);
}

TEST(VtcBlitCopies, StoreFlatStoreRoundTripsAreExact) {
  zvtest::TestRng rng(9);
  for (int32_t unit : {32, 16, 4}) {
    CBlockVMTC s(77, 45, unit);
    fillStore(s, rng);
    const auto before = pixelsOf(s);
    const int32_t committed = s.getCommitBlockCount();
    TMTC flat(77, 45);
    ASSERT_TRUE(s.bltTo(flat, 0, 0, 255, false));
    EXPECT_EQ(s.getCommitBlockCount(), committed);  // reading commits nothing
    CBlockVMTC back(77, 45, unit);
    ASSERT_TRUE(back.bltFrom(flat, 0, 0, 255));
    EXPECT_EQ(back.getCommitBlockCount(), back.getBlockCount());
    EXPECT_EQ(pixelsOf(back), before);
    TMTC again(77, 45);
    sPos p{0, 0};
    sBox b{0, 0, 77, 45};
    back.CopyToEx(again, p, b);
    EXPECT_EQ(std::memcmp(again.m_pBuffer, flat.m_pBuffer, 77 * 45 * 4), 0);
  }
}

TEST(VtcBlitCopies, UniformBlocksAreStoredNotBlended) {
  CBlockVMTC s(40, 40);
  s.FillAll(0xFF0000FF);
  TMTC flat(40, 40);
  flat.fillAll(0x12345678);
  ASSERT_TRUE(s.bltTo(flat, 0, 0, 128, false));
  EXPECT_EQ(flat.getColor(39, 39), 0xFF0000FFu);
  CBlockVMTC clear(40, 40);
  flat.fillAll(0x12345678);
  ASSERT_TRUE(clear.bltTo(flat, 0, 0, 255, true));
  EXPECT_EQ(flat.getColor(0, 0), 0x12345678u);
  // A committed block blends with alpha, the alpha byte kept.
  s.setPixel(0, 0, 0xFFFFFFFF);
  flat.fillAll(0x40000000);
  s.bltTo(flat, 0, 0, 128, false);
  EXPECT_EQ(flat.getColor(0, 0), 0x40808080u);
  // bltFrom with alpha 0 commits every touched block and changes nothing.
  CBlockVMTC d(100, 40);
  sPos p{10, 5};
  sBox b{0, 0, 30, 30};
  ASSERT_TRUE(d.bltFrom(flat, p, b, 0));
  EXPECT_EQ(d.getCommitBlockCount(), 4);
  EXPECT_EQ(d.getColor(10, 5), 0x00FFFFFFu);
}

TEST(VtcBlitCopies, StoreToStoreCopyKeepsUniformBlocks) {
  zvtest::TestRng rng(4);
  CBlockVMTC s(96, 64), d(96, 64);
  d.setPixel(1, 1, 0xFF000000);
  s.FillAll(0x11223344);
  ASSERT_TRUE(d.copyArea(s));
  EXPECT_EQ(d.getCommitBlockCount(), 1);  // the committed block was filled, not freed
  EXPECT_EQ(d.getColor(1, 1), 0x11223344u);
  EXPECT_FALSE(d.seekBlockBP(2, 1, false)->committed());
  EXPECT_EQ(d.getColor(95, 63), 0x11223344u);

  // Offsets that cut blocks: every pixel in register, for any mix of blocks.
  fillStore(s, rng);
  for (int round = 0; round < 6; ++round) {
    CBlockVMTC t(80, 70);
    fillStore(t, rng);
    auto want = pixelsOf(t);
    sPos p{int32_t(rng.below(60)) - 20, int32_t(rng.below(60)) - 20};
    sBox b{int32_t(rng.below(60)) - 10, int32_t(rng.below(60)) - 10, int32_t(rng.below(90)),
           int32_t(rng.below(90))};
    sPos cp = p;
    sBox cb = b;
    const bool any = clipBltArea(sSize{80, 70}, sSize{96, 64}, cp, cb);
    if (any)
      for (int32_t j = 0; j < cb.h; ++j)
        for (int32_t i = 0; i < cb.w; ++i)
          want[size_t(cp.y + j) * 80 + cp.x + i] = s.getColor(cb.x + i, cb.y + j);
    EXPECT_EQ(t.copyArea(s, p, b), any);
    ASSERT_EQ(pixelsOf(t), want) << round;
  }
}

// Stores of different block edges: a uniform source block never stands for a whole
// destination block it only partly covers.
TEST(VtcBlitCopies, StoreToStoreCopyAcrossBlockSizesStaysInTheBox) {
  {
    CBlockVMTC s(64, 64, 16), d(64, 64, 32);
    s.FillAll(0xFF102030);
    sPos p{0, 0};
    sBox b{0, 0, 16, 16};
    ASSERT_TRUE(d.copyArea(s, p, b));
    EXPECT_EQ(d.getColor(15, 15), 0xFF102030u);
    EXPECT_EQ(d.getColor(20, 20), 0x00FFFFFFu);
    EXPECT_EQ(d.getColor(16, 0), 0x00FFFFFFu);
  }
  {
    // A refused block edge leaves a store without a grid; copying into it ends.
    CBlockVMTC s(64, 64, 16), bad(64, 64, 64);
    sPos p{0, 0};
    sBox b{0, 0, 64, 64};
    EXPECT_FALSE(bad.isEnable());
    EXPECT_FALSE(bad.copyArea(s, p, b));
  }
  zvtest::TestRng rng(11);
  const int32_t edges[][2] = {{16, 32}, {32, 16}, {8, 32}, {32, 8}};
  for (const auto& e : edges)
    for (int round = 0; round < 4; ++round) {
      CBlockVMTC s(96, 64, e[0]), t(80, 70, e[1]);
      fillStore(s, rng);
      fillStore(t, rng);
      auto want = pixelsOf(t);
      sPos p{int32_t(rng.below(60)) - 20, int32_t(rng.below(60)) - 20};
      sBox b{int32_t(rng.below(60)) - 10, int32_t(rng.below(60)) - 10, int32_t(rng.below(90)),
             int32_t(rng.below(90))};
      sPos cp = p;
      sBox cb = b;
      const bool any = clipBltArea(sSize{80, 70}, sSize{96, 64}, cp, cb);
      if (any)
        for (int32_t j = 0; j < cb.h; ++j)
          for (int32_t i = 0; i < cb.w; ++i)
            want[size_t(cp.y + j) * 80 + cp.x + i] = s.getColor(cb.x + i, cb.y + j);
      // A box that misses the store leaves nothing to copy: done, not failed.
      EXPECT_TRUE(t.copyArea(s, p, b)) << any;
      ASSERT_EQ(pixelsOf(t), want) << e[0] << "->" << e[1] << " round " << round;
    }
}

struct CountingNotice : INotice {
  std::vector<std::string> texts;
  void showWarning(const std::string& t) override { texts.push_back(t); }
};

// In a child process whose address space ends a few MiB above what it uses: the
// composite stops at the first block it cannot commit and says so.
void commitsRunOut() {
  TMTC src(2048, 2048);  // 16 MiB, as much again as the 4096 blocks of dst when all committed
  src.fillAll(0xFF102030);
  CBlockVMTC dst(2048, 2048);
  CountingNotice n;
  n.texts.reserve(100000);
  setNotice(&n);
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages == 0) std::exit(2);
  rlimit old;
  getrlimit(RLIMIT_AS, &old);
  const rlimit tight{rlim_t(pages) * 4096 + (4u << 20), old.rlim_max};
  setrlimit(RLIMIT_AS, &tight);
  sPos p{0, 0};
  sBox b{0, 0, 2048, 2048};
  const bool result = dst.bltFromEx(src, p, b, 255, putColor);
  dst.setPixel(2047, 2047, 0xFF000000);  // its block could not be had: dropped
  const uint32_t last = dst.getColor(2047, 2047);
  setrlimit(RLIMIT_AS, &old);
  const int32_t committed = dst.getCommitBlockCount();
  const bool ok = !result && !n.texts.empty() && n.texts[0] == kBlockOutOfMemoryText && committed < 4096 &&
                  (committed == 0 || dst.getColor(0, 0) == 0xFF102030u) && last == 0x00FFFFFFu;
  std::exit(ok ? 0 : 1);
}

TEST(VtcBlitFamilies, StopAtTheFirstBlockThatCannotBeCommitted) {
  if (zvtest::sanitized()) GTEST_SKIP() << "address-space limits do not mix with the sanitizers' shadow memory";
  // A forked child inherits the blocks and free heap that earlier tests kept, and the
  // commits may fit in them without growing the address space; a fresh process has none.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(commitsRunOut(), testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace zvt_pixels_vtcBlit_test
