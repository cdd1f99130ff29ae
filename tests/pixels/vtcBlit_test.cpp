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

// ---- the families written from their table, pixel by pixel ----
enum Dir { With, To, From };
enum MaskKind { NoMask, BlockMask, ChannelMask };
using WeightFn = std::function<uint32_t(uint32_t A, uint32_t S, uint32_t P, uint32_t M)>;
struct Member {
  const char* name;
  Dir dir;
  bool pattern;
  bool tone;  // To members: read at the destination pixel
  MaskKind mask;
  int gate;  // 0: mul(A, cA) > 0; 1: cA > 0; 2: always
  WeightFn wc, wu;
};

const Member kMembers[] = {
    {"bltWithEx", With, false, false, NoMask, 0, [](auto A, auto S, auto, auto) { return mul(A, S); },
     [](auto A, auto c, auto, auto) { return mul(A, c); }},
    {"bltWithExWithPattern", With, true, false, NoMask, 0,
     [](auto A, auto S, auto P, auto) { return mul(mul(A, P), S); },
     [](auto A, auto c, auto P, auto) { return mul(mul(A, c), P); }},
    {"bltWithExWithMask", With, false, false, BlockMask, 0,
     [](auto A, auto S, auto, auto M) { return mul(S, mul(A, M)); },
     [](auto A, auto c, auto, auto M) { return mul(M, mul(A, c)); }},
    {"bltWithExWithPatternAndMask", With, true, false, BlockMask, 0,
     [](auto A, auto S, auto P, auto M) { return mul(S, mul(P, mul(A, M))); },
     [](auto A, auto c, auto P, auto M) { return mul(M, mul(P, mul(A, c))); }},
    {"blendWithEx", With, false, false, NoMask, 2, [](auto A, auto, auto, auto) { return A; },
     [](auto A, auto, auto, auto) { return A; }},
    {"blendWithExWithPattern", With, true, false, NoMask, 2,
     [](auto A, auto, auto P, auto) { return mul(A, P); },
     [](auto A, auto, auto P, auto) { return mul(A, P); }},
    {"blendWithExWithMask", With, false, false, BlockMask, 2,
     [](auto A, auto, auto, auto M) { return mul(A, M); },
     [](auto A, auto, auto, auto M) { return mul(M, A); }},
    {"blendWithExWithPatternAndMask", With, true, false, BlockMask, 2,
     [](auto A, auto, auto P, auto M) { return mul(M, mul(A, P)); },
     [](auto A, auto, auto P, auto M) { return mul(M, mul(P, A)); }},
    {"bltToEx", To, false, false, NoMask, 1, [](auto A, auto S, auto, auto) { return mul(A, S); },
     [](auto A, auto c, auto, auto) { return mul(A, c); }},
    {"bltToExWithPattern", To, true, false, NoMask, 1,
     [](auto A, auto S, auto P, auto) { return mul(mul(A, P), S); },
     [](auto A, auto c, auto P, auto) { return mul(mul(A, c), P); }},
    {"bltToExWithMask/block", To, false, false, BlockMask, 1,
     [](auto A, auto S, auto, auto M) { return mul(M, mul(A, S)); },
     [](auto A, auto c, auto, auto M) { return mul(M, mul(A, c)); }},
    {"bltToExWithMask/channel", To, false, false, ChannelMask, 1,
     [](auto A, auto S, auto, auto M) { return mul(M, mul(A, S)); },
     [](auto A, auto c, auto, auto M) { return mul(M, mul(A, c)); }},
    {"bltToExWithPatternAndMask/block", To, true, false, BlockMask, 1,
     [](auto A, auto S, auto P, auto M) { return mul(mul(mul(A, P), S), M); },
     [](auto A, auto c, auto P, auto M) { return mul(mul(mul(A, c), P), M); }},
    {"bltToExWithPatternAndMask/channel", To, true, false, ChannelMask, 1,
     [](auto A, auto S, auto P, auto M) { return mul(mul(mul(A, P), S), M); },
     [](auto A, auto c, auto P, auto M) { return mul(mul(mul(A, c), P), M); }},
    {"blendToEx", To, false, false, NoMask, 1, [](auto A, auto, auto, auto) { return A; },
     [](auto A, auto, auto, auto) { return A; }},
    {"blendToExWithTone", To, true, true, NoMask, 1, [](auto A, auto, auto P, auto) { return mul(A, P); },
     [](auto A, auto, auto P, auto) { return mul(A, P); }},
    {"blendToExWithMask/block", To, false, false, BlockMask, 1,
     [](auto A, auto, auto, auto M) { return mul(A, M); },
     [](auto A, auto, auto, auto M) { return mul(A, M); }},
    {"blendToExWithMask/channel", To, false, false, ChannelMask, 1,
     [](auto A, auto, auto, auto M) { return mul(A, M); },
     [](auto A, auto, auto, auto M) { return mul(A, M); }},
    {"blendToExWithToneAndMask/block", To, true, true, BlockMask, 1,
     [](auto A, auto, auto P, auto M) { return mul(mul(A, P), M); },
     [](auto A, auto, auto P, auto M) { return mul(mul(A, P), M); }},
    {"blendToExWithToneAndMask/channel", To, true, true, ChannelMask, 1,
     [](auto A, auto, auto P, auto M) { return mul(mul(A, P), M); },
     [](auto A, auto, auto P, auto M) { return mul(mul(A, P), M); }},
    {"bltFromEx", From, false, false, NoMask, 1, [](auto A, auto S, auto, auto) { return mul(A, S); },
     nullptr},
    {"bltFromExWithPattern", From, true, false, NoMask, 1,
     [](auto A, auto S, auto P, auto) { return mul(mul(A, P), S); }, nullptr},
    {"bltFromExWithMask", From, false, false, BlockMask, 1,
     [](auto A, auto S, auto, auto M) { return mul(S, mul(A, M)); }, nullptr},
    {"bltFromExWithPatternAndMask", From, true, false, BlockMask, 1,
     [](auto A, auto S, auto P, auto M) { return mul(S, mul(mul(A, M), P)); }, nullptr},
};

struct Fixture {
  zvtest::TestRng rng{0};
  CBlockVMTC src, dst;
  TMTC flatSrc{75, 70}, flatDst{90, 66};
  CBlockVCH blockMask{50, 40, 16, 9};
  TChannel channelMask{40, 30};
  Pattern pattern;

  // Stores of different block edges make the walks cut at both stores' seams.
  Fixture(uint64_t seed, int32_t srcUnit, int32_t dstUnit)
      : rng(seed), src(75, 70, srcUnit), dst(90, 66, dstUnit) {
    fillStore(src, rng);
    fillStore(dst, rng);
    fillMask(blockMask, rng);
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 75; ++x)
        *flatSrc.pixel(x, y) = sBGRA::fromU32(rng.below(4) ? uint32_t(rng.next()) : 0);
    for (int32_t y = 0; y < 66; ++y)
      for (int32_t x = 0; x < 90; ++x) *flatDst.pixel(x, y) = sBGRA::fromU32(uint32_t(rng.next()));
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) *channelMask.byteAt(x, y) = rng.byte();
  }
};

// Runs member m through the store; returns the result where the member has one.
bool run(const Member& m, Fixture& f, sPos& dpos, sBox& box, const sPos& mpos, const sPos* ppos, uint8_t A,
         uint8_t def, int32_t mip) {
  const std::string n = m.name;
  CBlockVMTC& s = f.src;
  CBlockVMTC& d = f.dst;
  if (n == "bltWithEx") return d.bltWithEx(s, dpos, box, A, tracePut);
  if (n == "bltWithExWithPattern") return d.bltWithExWithPattern(s, f.pattern, dpos, box, ppos, A, tracePut);
  if (n == "bltWithExWithMask") return d.bltWithExWithMask(s, f.blockMask, dpos, mpos, box, A, def, tracePut);
  if (n == "bltWithExWithPatternAndMask")
    return d.bltWithExWithPatternAndMask(s, f.pattern, f.blockMask, dpos, mpos, box, ppos, A, def, tracePut);
  if (n == "blendWithEx") return d.blendWithEx(s, dpos, box, A, tracePut);
  if (n == "blendWithExWithPattern")
    return d.blendWithExWithPattern(s, f.pattern, dpos, box, ppos, A, tracePut);
  if (n == "blendWithExWithMask")
    return d.blendWithExWithMask(s, f.blockMask, dpos, mpos, box, A, def, tracePut);
  if (n == "blendWithExWithPatternAndMask")
    return d.blendWithExWithPatternAndMask(s, f.pattern, f.blockMask, dpos, mpos, box, ppos, A, def,
                                           tracePut);
  TMTC& fd = f.flatDst;
  if (n == "bltToEx") s.bltToEx(fd, dpos, box, A, tracePut);
  if (n == "bltToExWithPattern") s.bltToExWithPattern(fd, f.pattern, mip, dpos, box, ppos, A, tracePut);
  if (n == "bltToExWithMask/block") s.bltToExWithMask(fd, f.blockMask, dpos, mpos, box, A, def, tracePut);
  if (n == "bltToExWithMask/channel") s.bltToExWithMask(fd, f.channelMask, dpos, mpos, box, A, def, tracePut);
  if (n == "bltToExWithPatternAndMask/block")
    s.bltToExWithPatternAndMask(fd, f.pattern, f.blockMask, mip, dpos, mpos, box, ppos, A, def, tracePut);
  if (n == "bltToExWithPatternAndMask/channel")
    s.bltToExWithPatternAndMask(fd, f.pattern, f.channelMask, mip, dpos, mpos, box, ppos, A, def, tracePut);
  if (n == "blendToEx") s.blendToEx(fd, dpos, box, A, tracePut);
  if (n == "blendToExWithTone") s.blendToExWithTone(fd, f.pattern, mip, dpos, box, A, tracePut);
  if (n == "blendToExWithMask/block") s.blendToExWithMask(fd, f.blockMask, dpos, mpos, box, A, def, tracePut);
  if (n == "blendToExWithMask/channel")
    s.blendToExWithMask(fd, f.channelMask, dpos, mpos, box, A, def, tracePut);
  if (n == "blendToExWithToneAndMask/block")
    s.blendToExWithToneAndMask(fd, f.pattern, f.blockMask, mip, dpos, mpos, box, A, def, tracePut);
  if (n == "blendToExWithToneAndMask/channel")
    s.blendToExWithToneAndMask(fd, f.pattern, f.channelMask, mip, dpos, mpos, box, A, def, tracePut);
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
                               uint8_t A, uint8_t def, int32_t mip) {
  const bool toFlat = m.dir == To;
  const sSize dsz = toFlat ? f.flatDst.size() : sSize{f.dst.Width(), f.dst.Height()};
  const sSize ssz = m.dir == From ? f.flatSrc.size() : sSize{f.src.Width(), f.src.Height()};
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < dsz.y; ++y)
    for (int32_t x = 0; x < dsz.x; ++x)
      out.push_back(toFlat ? f.flatDst.getColor(x, y) : f.dst.getColor(x, y));
  if (A == 0) return out;
  const sBox before = box;
  const sPos dbefore = dpos;
  // Only the channel-masked To members also clip against the mask.
  if (m.mask == ChannelMask) {
    if (!clipWithMask(dsz, ssz, f.channelMask.size(), dpos, mpos, box)) return out;
  } else {
    if (!clipBltArea(dsz, ssz, dpos, box)) return out;
    mpos = {mpos.x + box.x - before.x, mpos.y + box.y - before.y};
  }
  sPos pbase;
  if (m.tone)
    pbase = dpos;
  else if (m.dir == To)
    pbase = ppos ? sPos{ppos->x + dpos.x - dbefore.x, ppos->y + dpos.y - dbefore.y} : dpos;
  else
    pbase = ppos ? sPos{ppos->x + box.x - before.x, ppos->y + box.y - before.y} : sPos{box.x, box.y};
  const int32_t pmip = m.dir == To ? mip : 0;
  for (int32_t j = 0; j < box.h; ++j)
    for (int32_t i = 0; i < box.w; ++i) {
      const int32_t sx = box.x + i, sy = box.y + j;
      uint32_t S;
      bool uniform = false;
      if (m.dir == From) {
        S = f.flatSrc.getColor(sx, sy);
      } else {
        S = f.src.getColor(sx, sy);
        uniform = !f.src.seekBlock(sx, sy, false)->committed();
      }
      const uint32_t cA = S >> 24;
      if (uniform && m.gate == 0 && mul(A, cA) == 0) continue;
      if (uniform && m.gate == 1 && cA == 0) continue;
      const uint32_t P = m.pattern ? f.pattern.getValue(pbase.x + i, pbase.y + j, pmip) : 255;
      uint32_t M = 255;
      if (m.mask == ChannelMask) M = *f.channelMask.byteAt(mpos.x + i, mpos.y + j);
      if (m.mask == BlockMask) M = f.blockMask.pixelGet2(mpos.x + i, mpos.y + j, def);
      const uint32_t w = uniform ? m.wu(A, cA, P, M) : m.wc(A, cA, P, M);
      sBGRA px = sBGRA::fromU32(out[size_t(dpos.y + j) * dsz.x + dpos.x + i]);
      tracePut(&px, S, uint8_t(w));
      out[size_t(dpos.y + j) * dsz.x + dpos.x + i] = px.u32();
    }
  return out;
}

TEST(VtcBlitFamilies, EveryMemberMatchesItsTable) {
  const int rounds = zvtest::exhaustive() ? 12 : 4;
  for (const Member& m : kMembers) {
    for (int r = 0; r < rounds; ++r) {
      const int32_t units[][2] = {{32, 32}, {16, 32}, {32, 8}, {4, 16}};
      Fixture f(1000 + r, units[r % 4][0], units[r % 4][1]);
      zvtest::TestRng& rng = f.rng;
      sPos dpos{int32_t(rng.below(120)) - 40, int32_t(rng.below(100)) - 30};
      sBox box{int32_t(rng.below(100)) - 20, int32_t(rng.below(90)) - 20, int32_t(rng.below(90)),
               int32_t(rng.below(80))};
      const sPos mpos{int32_t(rng.below(60)) - 20, int32_t(rng.below(50)) - 20};
      const sPos pp{int32_t(rng.below(30)), int32_t(rng.below(30))};
      const sPos* ppos = rng.below(2) ? &pp : nullptr;
      const uint8_t A = r == 0 ? 255 : uint8_t(rng.below(4) == 0 ? 0 : 1 + rng.below(255));
      const uint8_t def = rng.byte();
      const int32_t mip = int32_t(rng.below(3));
      const auto want = expected(m, f, dpos, box, mpos, ppos, A, def, mip);
      const sPos d0 = dpos;
      const sBox b0 = box;
      run(m, f, dpos, box, mpos, ppos, A, def, mip);
      std::vector<uint32_t> got;
      if (m.dir == To) {
        for (int32_t y = 0; y < f.flatDst.height(); ++y)
          for (int32_t x = 0; x < f.flatDst.width(); ++x) got.push_back(f.flatDst.getColor(x, y));
      } else {
        got = pixelsOf(f.dst);
      }
      ASSERT_EQ(got, want) << m.name << " round " << r;
      // The masked To members and two masked With members leave the caller's records alone.
      const std::string n = m.name;
      const bool privateClip = (m.dir == To && m.mask != NoMask) || n == "blendWithExWithMask" ||
                               n == "blendWithExWithPatternAndMask";
      if (privateClip) {
        EXPECT_EQ(dpos, d0) << n;
        EXPECT_EQ(box, b0) << n;
      }
    }
  }
}

TEST(VtcBlitFamilies, UniformSourcesAndGates) {
  // An all-transparent source commits nothing through blt members but every
  // destination block through blend members.
  CBlockVMTC src(64, 64), a(64, 64), b(64, 64);
  sPos p{0, 0};
  sBox box{0, 0, 64, 64};
  EXPECT_TRUE(a.bltWithEx(src, p, box, 200, tracePut));
  EXPECT_EQ(a.getCommitBlockCount(), 0);
  p = {0, 0};
  box = {0, 0, 64, 64};
  EXPECT_TRUE(b.blendWithEx(src, p, box, 200, tracePut));
  EXPECT_EQ(b.getCommitBlockCount(), 4);
  EXPECT_EQ(b.getColor(5, 5) >> 24, 200u);  // weight A

  // A = 0 or a box outside the source: true, nothing committed.
  sPos q{0, 0};
  sBox out{100, 0, 10, 10};
  EXPECT_TRUE(a.bltWithEx(src, q, out, 255, tracePut));
  q = {0, 0};
  sBox all{0, 0, 64, 64};
  EXPECT_TRUE(a.blendWithEx(src, q, all, 0, tracePut));
  EXPECT_EQ(a.getCommitBlockCount(), 0);

  // A uniform block of alpha 128: weight 128 onto flat, mul(255, 128) = 128 between stores.
  CBlockVMTC half(32, 32);
  half.FillAll(0x80112233);
  TMTC flat(32, 32);
  flat.fillAll(0);
  sPos fp{0, 0};
  sBox fb{0, 0, 32, 32};
  half.bltToEx(flat, fp, fb, 255, tracePut);
  EXPECT_EQ(flat.getColor(31, 31) >> 24, 128u);

  // A block mask of another kind is refused before anything is written.
  CBlockVMTC notMask(10, 10);
  sPos z{0, 0};
  sBox zb{0, 0, 10, 10};
  EXPECT_THROW(a.bltWithExWithMask(src, notMask, z, z, zb, 255, 0, tracePut), std::bad_cast);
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

TEST(VtcBlitCopies, MixFromAndChannelPuts) {
  TMTC flat(10, 1);
  flat.fillAll(0x80FF0000);
  CBlockVMTC s(10, 1);
  s.setPixel(1, 0, 0xFF0000FF);
  sPos p{0, 0};
  sBox b{0, 0, 10, 1};
  ASSERT_TRUE(s.mixFrom(flat, p, b, 0));
  EXPECT_EQ(s.getColor(0, 0), 0x80FF0000u);  // over transparency: the source as it is
  const uint32_t over = s.getColor(1, 0);
  EXPECT_EQ(over >> 24, 255u);
  EXPECT_EQ((over >> 16) & 0xFF, 128u);  // half red over opaque blue
  TChannel ch(4, 4);
  ch.PixelFill(0);
  *ch.byteAt(1, 2) = 200;
  CBlockVMTC t(40, 40);
  sPos cp{30, 30};
  sBox cb{0, 0, 4, 4};
  ASSERT_TRUE(t.bltFromCH(ch, cp, cb, 0x000000FF, tracePut));
  EXPECT_EQ(t.getColor(31, 32) >> 24, 200u);
  EXPECT_EQ(t.getColor(30, 30) >> 24, 0u);
  EXPECT_EQ(t.getCommitBlockCount(), 4);
}

struct CountingNotice : INotice {
  std::vector<std::string> texts;
  void showWarning(const std::string& t) override { texts.push_back(t); }
};

// In a child process whose address space ends a few MiB above what it uses: the
// composite stops at the first block it cannot commit and says so.
void commitsRunOut() {
  CBlockVMTC src(2048, 2048), dst(2048, 2048);  // 4096 blocks, 16 MiB when all committed
  src.FillAll(0xFF102030);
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
  const bool result = dst.bltWithEx(src, p, b, 255, putColor);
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
