// Area-averaging resamplers: cases worked out by hand, the fast whole-pixel
// reductions against the general run, and the 8-bit and fixed-point kinds.
// Fractional ratios are checked against NumPy in resample_test.py.
#include "pixels/ScaleImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ZvTest.h"

namespace zv {
namespace zvt_pixels_ScaleImage_test {
namespace {

sBGRA& at(TMTC& img, int x, int y) {
  return *reinterpret_cast<sBGRA*>(reinterpret_cast<uint8_t*>(img.m_pBuffer) + img.m_pTable[y] + x * 4);
}
uint8_t& at8(TChannel& ch, int x, int y) {
  return reinterpret_cast<uint8_t*>(ch.m_pBuffer)[ch.m_pTable[y] + x];
}

void randomFill(TMTC& img, uint64_t seed) {
  zvtest::TestRng rng(seed);
  for (int y = 0; y < img.m_dwHeight; ++y)
    for (int x = 0; x < img.m_dwWidth; ++x) at(img, x, y) = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
}

bool sameImage(TMTC& a, TMTC& b) {
  for (int y = 0; y < a.m_dwHeight; ++y)
    for (int x = 0; x < a.m_dwWidth; ++x)
      if (!(at(a, x, y) == at(b, x, y))) return false;
  return true;
}

// The general run only, as the reference for the fast reductions.
class GeneralOnly : public CScaleImageTMTC {
 public:
  using CScaleImageTMTC::CScaleImageTMTC;

 protected:
  bool fastRun(bool) override { return false; }
};

TEST(CScaleImage, EqualBoxesCopyTheSource) {
  TMTC src(13, 7), dst(13, 7), ref(13, 7);
  randomFill(src, 1);
  GeneralOnly g(&src, &ref);
  ASSERT_TRUE(g.scale(sBox{0, 0, 13, 7}, sBox{0, 0, 13, 7}));
  EXPECT_TRUE(sameImage(ref, src)) << "trunc(v + 0.01) = v";
  CScaleImageTMTC f(&src, &dst);
  ASSERT_TRUE(f.scale(sBox{0, 0, 13, 7}, sBox{0, 0, 13, 7}));
  EXPECT_TRUE(sameImage(dst, src));
}

TEST(CScaleImage, HalvingAveragesBlocksTruncated) {
  TMTC src(4, 2), dst(2, 1);
  const uint8_t v[4][2] = {{10, 11}, {20, 23}, {200, 201}, {255, 254}};  // B of (0..3, 0..1)
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) at(src, x, y) = sBGRA{v[x][y], 0, 3, 255};
  for (bool general : {true, false}) {
    std::unique_ptr<CScaleImageTMTC> s =
        general ? std::make_unique<GeneralOnly>(&src, &dst) : std::make_unique<CScaleImageTMTC>(&src, &dst);
    ASSERT_TRUE(s->scale(sBox{0, 0, 4, 2}, sBox{0, 0, 2, 1}));
    EXPECT_EQ(at(dst, 0, 0), (sBGRA{16, 0, 3, 255})) << "(10+11+20+23)/4 = 16";
    EXPECT_EQ(at(dst, 1, 0), (sBGRA{227, 0, 3, 255})) << "(200+201+255+254)/4 = 227.5 -> 227";
  }
}

TEST(CScaleImage, InlineRunsMatchTheGeneralRun) {
  struct Case {
    int sw, sh;
    sBox sb, db;
  };
  const Case cases[] = {
      {64, 48, {0, 0, 64, 48}, {0, 0, 32, 24}},  // 2x2, the packed path
      {70, 9, {2, 1, 66, 8}, {1, 0, 33, 4}},     // 2x2 with a tail column and offsets
      {30, 30, {0, 0, 30, 30}, {0, 0, 10, 15}},  // 3x2
      {31, 17, {0, 0, 31, 17}, {0, 0, 31, 17}},  // 1x1
      {40, 40, {0, 0, 40, 40}, {3, 3, 8, 5}},    // 5x8
      {41, 23, {0, 0, 41, 23}, {0, 0, 13, 10}},  // fractional reduction
      {7, 5, {1, 0, 6, 5}, {0, 2, 25, 19}},      // fractional enlargement
      {9, 9, {0, 0, 9, 9}, {0, 0, 4, 4}},        // rounded ratio past the edge
      // Wider than a 16.16 position can hold in 32 bits.
      {40000, 1, {0, 0, 40000, 1}, {0, 0, 2, 1}},
      {40000, 2, {35000, 0, 4999, 2}, {0, 0, 3, 1}},
  };
  for (const auto& c : cases) {
    TMTC src(c.sw, c.sh);
    randomFill(src, static_cast<uint64_t>(c.sw * 131 + c.sh));
    for (bool alpha : {false, true}) {
      TMTC a(c.db.x + c.db.w + 1, c.db.y + c.db.h + 1), b(a.m_dwWidth, a.m_dwHeight);
      CScaleImageTMTC fast(&src, &a);
      GeneralOnly general(&src, &b);
      ASSERT_TRUE(alpha ? fast.scale2(c.sb, c.db) : fast.scale(c.sb, c.db));
      ASSERT_TRUE(alpha ? general.scale2(c.sb, c.db) : general.scale(c.sb, c.db));
      EXPECT_TRUE(sameImage(a, b)) << c.sw << "x" << c.sh << " into " << c.db.w << "x" << c.db.h << " alpha "
                                   << alpha;
    }
  }
}

TEST(CScaleImage, UpscaleInsideOnePixelCopiesIt) {
  TMTC src(2, 1), dst(8, 3);
  at(src, 0, 0) = sBGRA{1, 2, 3, 4};
  at(src, 1, 0) = sBGRA{200, 100, 50, 25};
  CScaleImageTMTC s(&src, &dst);
  ASSERT_TRUE(s.scale(sBox{0, 0, 2, 1}, sBox{0, 0, 8, 3}));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(at(dst, x, y), at(src, x / 4, 0)) << x << "," << y;
}

TEST(CScaleImage, AlphaWeightedAverage) {
  TMTC src(2, 1), dst(1, 1);
  CScaleImageTMTC s(&src, &dst);
  at(src, 0, 0) = sBGRA{9, 9, 9, 0};
  at(src, 1, 0) = sBGRA{7, 7, 7, 0};
  ASSERT_TRUE(s.scale2(sBox{0, 0, 2, 1}, sBox{0, 0, 1, 1}));
  EXPECT_EQ(at(dst, 0, 0).u32(), 0x00FFFFFFu) << "no alpha: transparent white";
  // B: (100*255 + 200*51) / 306 = 116.67 -> 116 (truncated); alpha 306/2 = 153.
  at(src, 0, 0) = sBGRA{100, 0, 0, 255};
  at(src, 1, 0) = sBGRA{200, 0, 0, 51};
  ASSERT_TRUE(s.scale2(sBox{0, 0, 2, 1}, sBox{0, 0, 1, 1}));
  EXPECT_EQ(at(dst, 0, 0), (sBGRA{116, 0, 0, 153}));
}

TEST(CScaleImage, ClippingAndEmptyBoxes) {
  TMTC src(4, 1), dst(4, 1);
  for (int x = 0; x < 4; ++x) at(src, x, 0) = sBGRA{uint8_t(10 * x), 0, 0, 255};
  CScaleImageTMTC s(&src, &dst);
  // The destination box (-2, 0, 4, 1) is clipped to (0, 0, 2, 1) before the
  // ratio is taken, so four source pixels go into two.
  ASSERT_TRUE(s.scale(sBox{0, 0, 4, 1}, sBox{-2, 0, 4, 1}));
  EXPECT_EQ(s.rate.x, 0x20000);
  EXPECT_EQ(at(dst, 0, 0).B, 5);
  EXPECT_EQ(at(dst, 1, 0).B, 25);
  EXPECT_FALSE(s.scale(sBox{0, 0, 4, 1}, sBox{4, 0, 2, 1}));
  EXPECT_FALSE(s.scale(sBox{5, 0, 4, 1}, sBox{0, 0, 2, 1}));
  EXPECT_FALSE(s.scale(sBox{0, 0, 0, 1}, sBox{0, 0, 2, 1}));
}

TEST(CScaleImage, HugeUpscaleStaysInsideTheSource) {
  // The rounded ratio 1/1000 overshoots: late footprints start past the edge.
  TMTC src(1, 1), dst(1000, 1);
  at(src, 0, 0) = sBGRA{5, 6, 7, 8};
  CScaleImageTMTC s(&src, &dst);
  ASSERT_TRUE(s.scale(sBox{0, 0, 1, 1}, sBox{0, 0, 1000, 1}));
  for (int x = 0; x < 1000; ++x) ASSERT_EQ(at(dst, x, 0), (sBGRA{5, 6, 7, 8})) << x;
}

TEST(CScaleImage8Kinds, ChannelFixedPointAndBytes) {
  TChannel ch(3, 2);
  at8(ch, 0, 0) = 10;
  at8(ch, 1, 0) = 20;
  at8(ch, 2, 0) = 255;
  at8(ch, 0, 1) = 30;
  at8(ch, 1, 1) = 41;
  TChannel out(1, 1);
  CScaleImageCH s(&ch, &out);
  ASSERT_TRUE(s.scale(sBox{0, 0, 2, 2}, sBox{0, 0, 1, 1}));
  EXPECT_EQ(at8(out, 0, 0), 25) << "101/4 = 25.25, no 0.01 offset";

  CScaleImageCH_fixp f(&ch);
  int32_t v = -1;
  // Columns 0.5..3 of row 0: (0.5*10 + 20 + 255) / (2.5 * 255) in 16.16.
  ASSERT_TRUE(f.calcSrcRect(&v, sRect{0x8000, 0, 3 * 0x10000, 0x10000}));
  EXPECT_EQ(v, 28784) << "280 / 637.5 * 65536 = 28784.44";
  int32_t keep = 1234;
  EXPECT_FALSE(f.calcSrcRect(&keep, sRect{3 * 0x10000, 0, 5 * 0x10000, 0x10000}));
  EXPECT_EQ(keep, 1234);

  TMTC grey(1, 1);
  CScaleImageCH2TMTC g(&ch, &grey);
  ASSERT_TRUE(g.scale(sBox{0, 0, 2, 2}, sBox{0, 0, 1, 1}));
  EXPECT_EQ(at(grey, 0, 0), (sBGRA{25, 25, 25, 255}));
}

TEST(TransformByteImage, IdentityAndFill) {
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  uint8_t dst[6] = {};
  // Scale 1, no turn, the source centre (1.5, 1) shown at the destination centre.
  ASSERT_TRUE(transformByteImage(dst, src, sSize{3, 2}, sSize{3, 2}, 1.5f, 1.0f, 0.0f, 1.0f, 1.0f, 99));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], src[i]) << i;
  // Shifted two pixels right: the last two columns fall outside and take the fill.
  ASSERT_TRUE(transformByteImage(dst, src, sSize{3, 2}, sSize{3, 2}, 3.5f, 1.0f, 0.0f, 1.0f, 1.0f, 99));
  const uint8_t expect[6] = {3, 99, 99, 6, 99, 99};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], expect[i]) << i;
  // Half size: each destination pixel averages 2 x 2 source pixels.
  uint8_t half[1] = {0};
  const uint8_t src4[4] = {10, 20, 30, 41};
  ASSERT_TRUE(transformByteImage(half, src4, sSize{1, 1}, sSize{2, 2}, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0));
  EXPECT_EQ(half[0], 25);
}

TEST(ReduceHalfImage, PhasesAndWeights) {
  TMTC src(4, 4), dst(3, 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      at(src, x, y) = sBGRA{uint8_t(40 * x), uint8_t(40 * y), 8, uint8_t(x == 0 ? 0 : 200)};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) at(dst, x, y) = sBGRA{1, 2, 3, 4};
  reduceHalfImage(dst, src, sBox{0, 0, 3, 3}, false, true, true);
  // Top-left: source (0, 0) and three zero pixels; alpha not written.
  EXPECT_EQ(at(dst, 0, 0), (sBGRA{0, 0, 2, 4}));
  // (1, 1) with both phases: columns 1, 2 and rows 1, 2.
  EXPECT_EQ(at(dst, 1, 1), (sBGRA{60, 60, 8, 4}));
  reduceHalfImage(dst, src, sBox{0, 0, 2, 2}, true, false, false);
  // Columns 0 (alpha 0) and 1 (alpha 200): colour from column 1 only.
  EXPECT_EQ(at(dst, 0, 0), (sBGRA{40, 20, 8, 100}));
  // Weighted with no alpha at all keeps the colour bytes.
  TMTC clear(2, 2), d1(1, 1);
  at(d1, 0, 0) = sBGRA{7, 7, 7, 7};
  reduceHalfImage(d1, clear, sBox{0, 0, 1, 1}, true, false, false);
  EXPECT_EQ(at(d1, 0, 0), (sBGRA{7, 7, 7, 0}));
}

// The weighted reduction against the rule itself, pixel by pixel, on random images
// whose alphas are mostly 0 or 255 (the quotients' edge cases) or of two colours
// (equal quads, clear and not), and on every size,
// phase and box edge that decides which columns take the vector row.
TEST(ReduceHalfImage, WeightedMatchesTheRuleOnRandomImages) {
  zvtest::TestRng rng(20);
  auto srcAt = [](TMTC& img, int64_t x, int64_t y) {
    return x < 0 || y < 0 || x >= img.m_dwWidth || y >= img.m_dwHeight ? sBGRA{0, 0, 0, 0}
                                                                       : at(img, int(x), int(y));
  };
  for (int round = 0; round < 300; ++round) {
    const int sw = 1 + int(rng.below(40)), sh = 1 + int(rng.below(6));
    const int dw = 1 + int(rng.below(22)), dh = 1 + int(rng.below(4));
    TMTC src(sw, sh), dst(dw, dh);
    randomFill(src, rng.next());
    randomFill(dst, rng.next());
    // Every third image has only two colours, one of them clear: many equal quads.
    const sBGRA two[2] = {sBGRA::fromU32(uint32_t(rng.next()) & 0x00FFFFFFu),
                          sBGRA::fromU32(uint32_t(rng.next()))};
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        const uint32_t k = rng.below(4);
        if (round % 3 == 0)
          at(src, x, y) = two[k & 1];
        else if (k < 3)
          at(src, x, y).A = k == 0 ? 0 : k == 1 ? 255 : 1;
      }
    TMTC expect(dst);
    const bool phaseX = rng.below(2) != 0, phaseY = rng.below(2) != 0;
    const sBox box{int(rng.below(6)) - 2, int(rng.below(4)) - 1, int(rng.below(26)), int(rng.below(6))};
    for (int y = std::max(box.y, 0); y < std::min(box.y + box.h, dh); ++y)
      for (int x = std::max(box.x, 0); x < std::min(box.x + box.w, dw); ++x) {
        const int64_t sx = 2 * x - phaseX, sy = 2 * y - phaseY;
        const sBGRA p[4] = {srcAt(src, sx, sy), srcAt(src, sx + 1, sy), srcAt(src, sx, sy + 1),
                            srcAt(src, sx + 1, sy + 1)};
        uint32_t a = 0, c[3] = {0, 0, 0};
        for (const sBGRA& q : p) {
          a += q.A;
          c[0] += uint32_t(q.B) * q.A;
          c[1] += uint32_t(q.G) * q.A;
          c[2] += uint32_t(q.R) * q.A;
        }
        sBGRA& o = at(expect, x, y);
        if (a > 0) o = sBGRA{uint8_t(c[0] / a), uint8_t(c[1] / a), uint8_t(c[2] / a), 0};
        o.A = uint8_t((a + 3) / 4);
      }
    reduceHalfImage(dst, src, box, true, phaseX, phaseY);
    ASSERT_TRUE(sameImage(dst, expect)) << "round " << round << " source " << sw << "x" << sh;
  }
}

// The row form the reduced levels of every layer and flow go through: the vector form
// (eight targets at a time, where the processor has it) and the one-pixel form against the
// integer rule, on rows of every length around the vector's width, with alphas at the
// quotient's extremes (1 and 254 beside 0 and 255) and the destination's colour bytes kept
// where no pixel has alpha, and on opaque rows (which the vector form sums without dividing).
TEST(ReduceHalfImage, WeightedRowFormsMatchTheIntegerRule) {
  zvtest::TestRng rng(64);
  const uint8_t alphas[] = {0, 1, 2, 127, 254, 255};
  for (int round = 0; round < 400; ++round) {
    const int n = round < 40 ? round : 1 + int(rng.below(100));
    std::vector<sBGRA> s0(size_t(2 * n) + 1), s1(size_t(2 * n) + 1), d(size_t(n) + 1), expect;
    for (size_t i = 0; i < s0.size(); ++i) {
      s0[i] = sBGRA::fromU32(uint32_t(rng.next())), s1[i] = sBGRA::fromU32(uint32_t(rng.next()));
      if (round % 2 == 0) s0[i].A = alphas[rng.below(6)], s1[i].A = alphas[rng.below(6)];
      // Whole quads of one pixel, clear or not.
      if (round % 5 == 0 && i % 2 == 1) s0[i] = s1[i] = s1[i - 1] = s0[i - 1];
      // Opaque rows (a photograph's), every channel's sum up to its largest; in some, a
      // pixel here and there just short of opaque.
      if (round % 4 == 1) {
        s0[i].A = s1[i].A = 255;
        if (round % 3 == 0) s0[i] = s1[i] = sBGRA{255, 255, 255, 255};
        if (round % 8 == 1 && rng.below(24) == 0) (rng.below(2) ? s0[i] : s1[i]).A = alphas[rng.below(5)];
      }
    }
    for (sBGRA& p : d) p = sBGRA::fromU32(uint32_t(rng.next()));
    expect = d;
    for (int i = 0; i < n; ++i) {
      const sBGRA p[4] = {s0[2 * i], s0[2 * i + 1], s1[2 * i], s1[2 * i + 1]};
      uint32_t a = 0, c[3] = {0, 0, 0};
      for (const sBGRA& q : p) {
        a += q.A;
        c[0] += uint32_t(q.B) * q.A, c[1] += uint32_t(q.G) * q.A, c[2] += uint32_t(q.R) * q.A;
      }
      if (a > 0) expect[size_t(i)] = sBGRA{uint8_t(c[0] / a), uint8_t(c[1] / a), uint8_t(c[2] / a), 0};
      expect[size_t(i)].A = uint8_t((a + 3) / 4);
    }
    const auto same = [&](const std::vector<sBGRA>& got) {
      for (size_t i = 0; i < got.size(); ++i)
        if (got[i].u32() != expect[i].u32()) return false;
      return true;
    };
    std::vector<sBGRA> plain = d, chosen = d;
    reduceWeightedRowPlain(plain.data(), s0.data(), s1.data(), n);
    reduceWeightedRow(chosen.data(), s0.data(), s1.data(), n);
    EXPECT_TRUE(same(plain)) << "plain, round " << round << ", " << n << " targets";
    EXPECT_TRUE(same(chosen)) << "chosen, round " << round << ", " << n << " targets";
    if (__builtin_cpu_supports("avx2")) {
      std::vector<sBGRA> wide = d;
      const int32_t done = reduceWeightedRowAVX2(wide.data(), s0.data(), s1.data(), n);
      EXPECT_EQ(done, n / 8 * 8);
      reduceWeightedRowPlain(wide.data() + done, s0.data() + 2 * done, s1.data() + 2 * done, n - done);
      EXPECT_TRUE(same(wide)) << "vector, round " << round << ", " << n << " targets";
    }
  }
}

TEST(FittedImages, FitCentreAndOwnSize) {
  TMTC src(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) at(src, x, y) = sBGRA{100, 100, 100, 255};
  TMTC dst(8, 8);
  ASSERT_TRUE(fitImageInto(dst, src, true, 0xFF000000u));
  // Fits at its own size: centred at (2, 3).
  EXPECT_EQ(at(dst, 1, 3).u32(), 0xFF000000u);
  EXPECT_EQ(at(dst, 2, 3), (sBGRA{100, 100, 100, 255}));
  EXPECT_EQ(at(dst, 5, 4), (sBGRA{100, 100, 100, 255}));
  EXPECT_EQ(at(dst, 6, 4).u32(), 0xFF000000u);

  auto img = makeFittedImage(sSize{2, 2}, src, true, true, 0);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->m_dwWidth, 2);
  EXPECT_EQ(img->m_dwHeight, 1);
  EXPECT_EQ(at(*img, 1, 0), (sBGRA{100, 100, 100, 255}));
  auto full = makeFittedImage(sSize{2, 2}, src, false, true, 0x11223344u);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->m_dwHeight, 2);
  EXPECT_EQ(at(*full, 0, 0), (sBGRA{100, 100, 100, 255}));
  EXPECT_EQ(at(*full, 0, 1).u32(), 0x11223344u) << "the band below the picture keeps the colour";
  EXPECT_FALSE(makeFittedImage(sSize{0, 2}, src, false, true, 0));
}

}  // namespace
}  // namespace zvt_pixels_ScaleImage_test
}  // namespace zv
