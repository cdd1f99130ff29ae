#include "pixels/vtcDab.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "ZvTest.h"
#include "pixels/BlendKernels.h"
#include "pixels/ColorMath.h"
#include "pixels/pixelPut.h"

namespace zvt_pixels_vtcDab_test {

using namespace zv;

namespace {

struct PutCall {
  int32_t x, y;
  int w;
  uint32_t colour;
  friend bool operator==(const PutCall&, const PutCall&) = default;
};
std::vector<PutCall> gCalls;
std::vector<sBGRA*> gPixels;

// Records what reaches the routine and leaves the pixel alone.
void record4(const SPutContext&, sBGRA* p, int32_t x, int32_t y, uint8_t w, uint32_t c) {
  gCalls.push_back({x, y, w, c});
  gPixels.push_back(p);
}
void recordBlendPut(sBGRA* p, uint32_t c, uint8_t w) {
  gCalls.push_back({-1, -1, w, c});
  gPixels.push_back(p);
}
void failBlendPut(sBGRA*, uint32_t, uint8_t) {
  ADD_FAILURE() << "the current put must not be reached";
}
// 8-bit: the byte takes the weight; the value is checked separately.
uint8_t gValue = 0;
void weightPut(uint8_t* p, uint8_t v, uint8_t w) {
  *p = w;
  gValue = v;
}
void weightPixel1(const SPutContext&, uint8_t* p, int32_t, int32_t, uint8_t w, uint8_t v) {
  *p = w;
  gValue = v;
}
void failChannelPut(uint8_t*, uint8_t, uint8_t) {
  ADD_FAILURE() << "the current channel put must not be reached";
}

// A fall-off from 255 at the centre to 0 at the rim: entry i = 255 - i / 8.
void setFallOff(TFallOffTable& t) {
  for (int32_t i = 0; i < kFallOffEntries; ++i) t[i] = (255 - (i >> 3)) << 16;
}

// Each test paints through a put state of its own, its fall-off table filled.
class Dab : public ::testing::Test {
 protected:
  TPutState st;
  SPutContext& put = st.put();
  void SetUp() override {
    gCalls.clear();
    gPixels.clear();
    setFallOff(st.fallOffTable());
  }
};

int weightAt(const std::vector<PutCall>& calls, int32_t x, int32_t y) {
  for (const PutCall& c : calls)
    if (c.x == x && c.y == y) return c.w;
  return -1;
}
int weightAt(int32_t x, int32_t y) {
  return weightAt(gCalls, x, y);
}

std::vector<int> rowValues(const TChannel& ch, int32_t y, int32_t x0, int32_t x1) {
  std::vector<int> v;
  for (int32_t x = x0; x <= x1; ++x) v.push_back(*ch.byteAt(x, y));
  return v;
}

// ---- Bounds and round dots -----------------------------------------------------

TEST_F(Dab, BoundsAreClippedAndRememberTheClip) {
  TMTC img(20, 20);
  sRect r;
  TPoint ofs;
  ASSERT_TRUE(dabBounds(img, r, ofs, 10.5f, 10.5f, 2.5f));
  EXPECT_EQ(r, (sRect{8, 8, 13, 13}));
  EXPECT_EQ(ofs, (TPoint{0, 0}));
  ASSERT_TRUE(dabBounds(img, r, ofs, 1.0f, 19.0f, 2.5f));  // (-2, 16, 4, 22) clipped
  EXPECT_EQ(r, (sRect{0, 16, 4, 20}));
  EXPECT_EQ(ofs, (TPoint{2, 0}));
  EXPECT_FALSE(dabBounds(img, r, ofs, -5.0f, 5.0f, 2.5f));
  EXPECT_FALSE(dabBounds(img, r, ofs, 22.5f, 5.0f, 2.5f));
  EXPECT_FALSE(dabBounds(img, r, ofs, 5.0f, 5.0f, std::numeric_limits<float>::quiet_NaN()));
}

TEST_F(Dab, DotWeightsFollowTheFallOffTableAtPixelCentres) {
  put.pixel4 = record4;
  put.put4 = failBlendPut;
  TMTC img(20, 20);
  drawDotOnImage(put, img, 0xFF112233u, 10.5f, 10.5f, 2.5f, 1.0f);
  ASSERT_EQ(gCalls.size(), 25u);  // every pixel of the bounds, also at weight 0
  // index trunc(d * 2047 / 2.5): d = 0 -> 0, 1 -> 818, 2 -> 1637, sqrt 2 -> 1157.
  EXPECT_EQ(weightAt(10, 10), 255);
  EXPECT_EQ(weightAt(11, 10), 255 - 818 / 8);
  EXPECT_EQ(weightAt(10, 12), 255 - 1637 / 8);
  EXPECT_EQ(weightAt(11, 11), 255 - 1157 / 8);
  EXPECT_EQ(weightAt(8, 8), 0);  // d = 2.83 >= r
  EXPECT_EQ(gCalls.front(), (PutCall{8, 8, 0, 0xFF112233u}));
  EXPECT_EQ(gPixels.front(), img.pixel(8, 8));

  // Strength scales through 16.16: 0.5 of 255 is 127; above 1 the weight saturates.
  for (const auto& [strength, w] : {std::pair{0.5f, 127}, std::pair{2.0f, 255}, std::pair{0.25f, 63}}) {
    gCalls.clear();
    drawDotOnImage(put, img, 0, 10.5f, 10.5f, 2.5f, strength);
    EXPECT_EQ(weightAt(10, 10), w) << strength;
  }
  gCalls.clear();
  drawDotOnImage(put, img, 0, 10.5f, 10.5f, 2.5f, 0.0f);
  drawDotOnImage(put, img, 0, 30.5f, 10.5f, 2.5f, 1.0f);
  EXPECT_TRUE(gCalls.empty());
}

// A dab through the plain forwarder gives, for every blend, what the blend gives pixel by
// pixel at the dot's weights (blends with a packed row take it, a colour's own alpha
// included, and the source-alpha-weighted pass-through its own walk).
TEST_F(Dab, ImageDotEqualsTheBlendAtEachWeightForEveryKernel) {
  const fptrPixelPut4core kernels[] = {mixSTD, bltSTD, blendPixel, mixMUL, mixADD, mixSUBNEG, mixSCR, mixHUE,
                                       mixLUMINOSITY, mixVIVIDLIGHT, mixPASSTHROUGH, mixPASSTHROUGH_Old};
  put.pixel4 = SetPixel4ViaCallback;
  zvtest::TestRng rng(31);
  TMTC base(70, 50);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 70; ++x) {
      sBGRA p = sBGRA::fromU32(static_cast<uint32_t>(rng.next()));
      if (x % 7 == 0) p.A = 0;
      if (x % 5 == 0) p.A = 255;
      *base.pixel(x, y) = p;
    }
  for (size_t k = 0; k < std::size(kernels); ++k)
    for (const uint32_t colour : {0x80C03010u, 0xFF2050F0u}) {
      put.put4 = kernels[k];
      TMTC got(70, 50), want(70, 50);
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 70; ++x) *got.pixel(x, y) = *want.pixel(x, y) = *base.pixel(x, y);
      // Large enough for two weight chunks a row, and clipped by the right edge.
      drawDotOnImage(put, got, colour, 40.3f, 24.6f, 300.0f, 0.8f);
      drawDotOnImage(put, got, colour, 66.7f, 10.2f, 9.5f, 1.0f);
      for (const auto& [cx, cy, rad, st] :
           {std::tuple{40.3f, 24.6f, 300.0f, 0.8f}, std::tuple{66.7f, 10.2f, 9.5f, 1.0f}}) {
        sRect r;
        TPoint ofs;
        ASSERT_TRUE(dabBounds(want, r, ofs, cx, cy, rad));
        std::vector<uint8_t> w(size_t(r.x1 - r.x0));
        for (int32_t y = r.y0; y < r.y1; ++y) {
          dotRowWeightsScalar(put.fallOff, w.data(), r.x0, r.x1 - r.x0, float(y) + 0.5f - cy, cx, rad,
                              roundSingle(st * 65536.0f));
          for (int32_t x = r.x0; x < r.x1; ++x) kernels[k](want.pixel(x, y), colour, w[size_t(x - r.x0)]);
        }
      }
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 70; ++x)
          ASSERT_EQ(got.pixel(x, y)->u32(), want.pixel(x, y)->u32()) << "kernel " << k << " at " << x << "," << y;
    }
}

// A burn dab moves each pixel's lightness along the context's curve at the dot's weight:
// the plain put's row path must not take it for a blend.
TEST_F(Dab, ABurnDotMovesLightnessAlongTheCurveAtEachWeight) {
  TLightnessCurve burn{};
  BuildLightnessCurve(burn, 1.2f);
  put.pixel4 = SetPixel4ViaCallback;
  put.put4 = blendPixel;
  put.lightness = &burn;
  zvtest::TestRng rng(7);
  TMTC got(40, 30), want(40, 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      *got.pixel(x, y) = *want.pixel(x, y) = sBGRA::fromU32(static_cast<uint32_t>(rng.next()) | 0xFF000000u);
  const float cx = 20.3f, cy = 14.6f, rad = 11.0f;
  drawDotOnImage(put, got, 0xFF000000u, cx, cy, rad, 1.0f);
  sRect r;
  TPoint ofs;
  ASSERT_TRUE(dabBounds(want, r, ofs, cx, cy, rad));
  std::vector<uint8_t> w(size_t(r.x1 - r.x0));
  for (int32_t y = r.y0; y < r.y1; ++y) {
    dotRowWeightsScalar(put.fallOff, w.data(), r.x0, r.x1 - r.x0, float(y) + 0.5f - cy, cx, rad, 65536);
    for (int32_t x = r.x0; x < r.x1; ++x)
      if (const uint8_t c = w[size_t(x - r.x0)]) PutLightnessCurve(burn, want.pixel(x, y), c);
  }
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(got.pixel(x, y)->u32(), want.pixel(x, y)->u32()) << x << "," << y;
}

TEST_F(Dab, PenTipDotTakesTheColourUnderEachPixel) {
  TMTC src(30, 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x)
      *src.pixel(x, y) = sBGRA{uint8_t(x), uint8_t(y), 9, uint8_t((x + y) % 3 ? 200 : 0)};
  put.pixel4 = record4;
  TMTC dst(30, 30);
  const uint32_t own = 0xFFABCDEFu;
  // The tip offset follows the x fraction on both axes: where ceil(r - fraction)
  // differs between x and y the colours come from one row further down.
  struct Case {
    TPointF c;
    int32_t rowShift;
  } cases[] = {
      {{10.5f, 10.5f}, 0}, {{1.5f, 10.5f}, 0}, {{28.2f, 0.4f}, 0}, {{28.7f, 0.2f}, 1}, {{1.5f, 10.25f}, 1}};
  for (const Case& k : cases) {
    CPenTC tip;
    ASSERT_TRUE(tip.init(src, k.c.x, k.c.y, 2.5f));
    gCalls.clear();
    drawPenTipOnImage(put, dst, own, tip, k.c.x, k.c.y, 2.5f, 1.0f);
    ASSERT_FALSE(gCalls.empty());
    for (const PutCall& call : gCalls) {
      const sBGRA s = *src.pixel(call.x, std::min(call.y + k.rowShift, 29));
      EXPECT_EQ(call.colour, s.A ? s.u32() : own)
          << k.c.x << "," << k.c.y << " pixel " << call.x << "," << call.y;
    }
  }
  // A dab wider than the tip's patch draws nothing.
  CPenTC tip;
  ASSERT_TRUE(tip.init(src, 10.5f, 10.5f, 1.0f));
  gCalls.clear();
  drawPenTipOnImage(put, dst, own, tip, 10.5f, 10.5f, 5.5f, 1.0f);
  EXPECT_TRUE(gCalls.empty());
}

// ---- Channel spans and discs -------------------------------------------------------

TEST_F(Dab, ChannelDiscIsMadeOfRowSpans) {
  put.channelPut = weightPut;
  TChannel ch(20, 20);
  drawDotOnChannel(put, ch, 200, 10.5f, 10.5f, 2.5f, 1.0f);
  // Rows 9..12 (the top row 8 has a chord of 0 at its integer y): half-widths
  // 2, sqrt 6, sqrt 6, 2.
  EXPECT_EQ(rowValues(ch, 8, 6, 14), std::vector<int>(9, 0));
  EXPECT_EQ(rowValues(ch, 9, 6, 14), (std::vector<int>{0, 0, 127, 255, 255, 255, 127, 0, 0}));
  EXPECT_EQ(rowValues(ch, 10, 6, 14), (std::vector<int>{0, 0, 242, 255, 255, 255, 242, 0, 0}));
  EXPECT_EQ(rowValues(ch, 11, 6, 14), (std::vector<int>{0, 0, 242, 255, 255, 255, 242, 0, 0}));
  EXPECT_EQ(rowValues(ch, 12, 6, 14), (std::vector<int>{0, 0, 127, 255, 255, 255, 127, 0, 0}));
  EXPECT_EQ(rowValues(ch, 13, 6, 14), std::vector<int>(9, 0));
  EXPECT_EQ(gValue, 200);

  TChannel tiny(10, 10);  // r < 0.5: one span of half width r at half strength
  drawDotOnChannel(put, tiny, 1, 5.5f, 3.7f, 0.3f, 1.0f);
  EXPECT_EQ(rowValues(tiny, 3, 0, 9), (std::vector<int>{0, 0, 0, 0, 0, 76, 0, 0, 0, 0}));
}

TEST_F(Dab, ColumnDiscIsTheTransposedRowDisc) {
  put.channelPut = weightPut;
  for (const auto& [cx, cy, r, s] : {std::tuple{7.3f, 11.8f, 3.1f, 1.0f}, std::tuple{0.4f, 5.5f, 4.6f, 0.7f},
                                     std::tuple{15.2f, 14.9f, 6.0f, 0.9f}}) {
    TChannel rows(16, 16), cols(16, 16);
    drawDotOnChannel(put, rows, 1, cx, cy, r, s);
    drawDotOnChannelByColumns(put, cols, 1, cy, cx, r, s);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(*rows.byteAt(x, y), *cols.byteAt(y, x)) << x << "," << y;
  }
}

TEST_F(Dab, AltFormsCallTheInstalledRoutine) {
  put.channelPut = weightPut;
  TChannel want(16, 16), wantCols(16, 16);
  drawDotOnChannel(put, want, 3, 7.3f, 8.8f, 3.1f, 1.0f);
  drawDotOnChannelByColumns(put, wantCols, 3, 7.3f, 8.8f, 3.1f, 1.0f);

  put.channelPut = failChannelPut;
  put.pixel1 = weightPixel1;
  TChannel got(16, 16), gotCols(16, 16);
  drawDotOnChannelAlt(put, got, 3, 7.3f, 8.8f, 3.1f, 1.0f);
  drawDotOnChannelAltByColumns(put, gotCols, 3, 7.3f, 8.8f, 3.1f, 1.0f);
  for (int32_t y = 0; y < 16; ++y) {
    EXPECT_EQ(rowValues(got, y, 0, 15), rowValues(want, y, 0, 15));
    EXPECT_EQ(rowValues(gotCols, y, 0, 15), rowValues(wantCols, y, 0, 15));
  }
}

// ---- Coverage blends ----------------------------------------------------------------

TEST_F(Dab, ColourThroughCoverage) {
  put.pixel4 = record4;
  TMTC dst(8, 8);
  dst.fillAll(0x0A000000u);  // alpha 10
  TChannel ch(4, 4);
  *ch.byteAt(1, 1) = 200;
  *ch.byteAt(2, 1) = 5;
  sPos dpos{3, 2};
  sBox box{0, 0, 4, 4};
  ASSERT_TRUE(blendThroughChannel(put, dst, ch, dpos, box, 0xFF123456u, 128, true, false));
  // Weights 200 * 128 / 255 = 100 and 5 * 128 / 255 = 2; the channel's coordinates.
  EXPECT_EQ(gCalls, (std::vector<PutCall>{{1, 1, 100, 0xFF123456u}, {2, 1, 2, 0xFF123456u}}));
  EXPECT_EQ(gPixels[0], dst.pixel(4, 3));
  EXPECT_EQ(dst.pixel(4, 3)->A, 200);  // raised to the coverage
  EXPECT_EQ(dst.pixel(5, 3)->A, 10);   // already above it
  EXPECT_EQ(dst.pixel(3, 2)->A, 10);   // no coverage: untouched

  gCalls.clear();
  ASSERT_TRUE(blendThroughChannel(put, dst, ch, dpos, box, 1, 255, false, false));
  EXPECT_EQ(gCalls.size(), 16u);  // every pixel, also at weight 0

  // Clipped to both images; the callback form reaches the current put.
  put.put4 = recordBlendPut;
  gCalls.clear();
  sPos corner{6, 6};
  sBox all{0, 0, 4, 4};
  ASSERT_TRUE(blendThroughChannel(put, dst, ch, corner, all, 1, 255, false, true));
  EXPECT_EQ(gCalls.size(), 4u);
  EXPECT_EQ(all, (sBox{0, 0, 2, 2}));
  sPos away{8, 0};
  sBox none{0, 0, 4, 4};
  EXPECT_FALSE(blendThroughChannel(put, dst, ch, away, none, 1, 255, false, true));
}

class PositionGradient : public IGradationColor {
 public:
  // Red = x, green = y, blue = 7, alpha 128; red in the low byte.
  uint32_t getColor(const TPoint& p) const override {
    return 0x80070000u | uint32_t(p.y) << 8 | uint32_t(p.x);
  }
};

TEST_F(Dab, GradientThroughCoverage) {
  TMTC dst(8, 8);
  TChannel ch(4, 4);
  *ch.byteAt(0, 0) = 255;
  *ch.byteAt(3, 2) = 100;
  sPos dpos{2, 3};
  sBox box{0, 0, 4, 4};
  ASSERT_TRUE(blendGradationThroughChannel(dst, ch, PositionGradient(), recordBlendPut, dpos, box, 200));
  // Colours at the destination positions in pixel order; weights mul(mul(c, a), 128).
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0], (PutCall{-1, -1, 200 * 128 / 255, 0x80020307u}));
  EXPECT_EQ(gPixels[0], dst.pixel(2, 3));
  EXPECT_EQ(gCalls[1], (PutCall{-1, -1, (100 * 200 / 255) * 128 / 255, 0x80050507u}));
  EXPECT_EQ(gPixels[1], dst.pixel(5, 5));
  sPos away{-4, 0};
  sBox b{0, 0, 4, 4};
  EXPECT_FALSE(blendGradationThroughChannel(dst, ch, PositionGradient(), recordBlendPut, away, b, 200));
}

}  // namespace

namespace {

TEST_F(Dab, PackedRowWeightsEqualTheScalarReference) {
  zvtest::TestRng rng(11);
  const int n = zvtest::exhaustive() ? 20000 : 2000;
  uint8_t packed[64], scalar[64];
  for (int k = 0; k < n; ++k) {
    const float cx = float(rng.below(1 << 20)) / 1024.0f - 200.0f, radius = float(rng.below(40000)) / 1000.0f;
    const float dy = float(int32_t(rng.below(80000)) - 40000) / 1000.0f;
    const int32_t x0 = int32_t(cx - radius) - int32_t(rng.below(3)), len = int32_t(rng.below(64)) + 1;
    const fixp s16 = int32_t(rng.below(80000));
    dotRowWeights(put.fallOff, packed, x0, len, dy, cx, radius, s16);
    dotRowWeightsScalar(put.fallOff, scalar, x0, len, dy, cx, radius, s16);
    for (int32_t i = 0; i < len; ++i)
      ASSERT_EQ(packed[i], scalar[i]) << "cx " << cx << " r " << radius << " dy " << dy << " x " << x0 + i;
  }
}

}  // namespace

namespace {

// ---- Blur dabs --------------------------------------------------------------------

std::vector<PutCall> gImageCalls;
void recordImagePixel(const SPutContext&, TMTC*, int32_t x, int32_t y, uint8_t w, uint32_t c) {
  gImageCalls.push_back({x, y, w, c});
}

class BlurDab : public ::testing::Test {
 protected:
  SPutContext put;
  CBlockVMTC src{64, 64};  // transparent white
  TMTC target{64, 64};
  void SetUp() override {
    gImageCalls.clear();
    put.imagePixel = recordImagePixel;
    ASSERT_TRUE(src.isEnable());
    src.setPixel(10, 10, 0xFFC80000u);  // red 200, opaque
    src.setPixel(11, 10, 0x80003264u);  // green 50, blue 100, alpha 128
  }
};

TEST_F(BlurDab, AlphaWeightedMeanOfTheNeighbourhood) {
  ASSERT_TRUE(blurDabFromBlockImage(put, target, src, 1, 10.5f, 10.5f, 1.0f, 1.0f));
  // Only (10, 10) lies closer than the radius. Of its 3 x 3 samples two have alpha:
  // sum 383; red 200 * 255 / 383 = 133, green mul(50, 128) = 25 -> 16, blue
  // mul(100, 128) = 50 -> 33, alpha 383 / 9 = 42; at the centre the weight is full.
  ASSERT_EQ(gImageCalls.size(), 1u);
  EXPECT_EQ(gImageCalls[0], (PutCall{10, 10, 255, 0x2A851021u}));

  // Weights fall linearly: d = 1 of 1.5 gives 255 - 170; d = sqrt 2 gives 255 - 240.
  gImageCalls.clear();
  ASSERT_TRUE(blurDabFromBlockImage(put, target, src, 1, 10.5f, 10.5f, 1.5f, 0.5f));
  ASSERT_EQ(gImageCalls.size(), 9u);
  EXPECT_EQ(weightAt(gImageCalls, 10, 10), 127);  // mul(255, 127)
  EXPECT_EQ(weightAt(gImageCalls, 11, 10), 42);   // mul(85, 127)
  EXPECT_EQ(weightAt(gImageCalls, 11, 11), 7);    // mul(15, 127)
}

TEST_F(BlurDab, TransparentAreasAndTheFlatForm) {
  ASSERT_TRUE(blurDabFromBlockImage(put, target, src, 1, 40.5f, 40.5f, 3.0f, 1.0f));
  EXPECT_TRUE(gImageCalls.empty());  // nothing with alpha to average

  ASSERT_TRUE(blurDabFromBlockImageFlat(put, target, src, 1, 40.5f, 40.5f, 1.0f, 1.0f));
  ASSERT_EQ(gImageCalls.size(), 1u);
  EXPECT_EQ(gImageCalls[0], (PutCall{40, 40, 255, 0x00FFFFFFu}));

  // Plain means over all nine samples (the seven transparent ones are white) and
  // the alpha of the bottom-right sample (11, 11).
  gImageCalls.clear();
  ASSERT_TRUE(blurDabFromBlockImageFlat(put, target, src, 1, 10.5f, 10.5f, 1.0f, 1.0f));
  ASSERT_EQ(gImageCalls.size(), 1u);
  EXPECT_EQ(gImageCalls[0], (PutCall{10, 10, 255, 0x00DCCBD1u}));  // red 1985/9, green 1835/9, blue 1885/9
  gImageCalls.clear();
  src.setPixel(11, 11, 0x7F000000u);
  ASSERT_TRUE(blurDabFromBlockImageFlat(put, target, src, 1, 10.5f, 10.5f, 1.0f, 1.0f));
  ASSERT_EQ(gImageCalls.size(), 1u);
  EXPECT_EQ(gImageCalls[0].colour >> 24, 0x7Fu);
}

TEST_F(BlurDab, SamplesClampIntoTheStoreAndTheDabClipsToTheTarget) {
  src.setPixel(0, 0, 0xFF0000FFu);
  ASSERT_TRUE(blurDabFromBlockImage(put, target, src, 2, 0.5f, 0.5f, 1.0f, 1.0f));
  // 25 samples, 9 of them clamped onto the opaque (0, 0): blue 255, alpha 255 * 9 / 25.
  ASSERT_EQ(gImageCalls.size(), 1u);
  EXPECT_EQ(gImageCalls[0], (PutCall{0, 0, 255, 0x5B0000FFu}));
  EXPECT_FALSE(blurDabFromBlockImage(put, target, src, 1, -5.0f, 10.0f, 2.0f, 1.0f));
  put.imagePixel = nullptr;
  EXPECT_FALSE(blurDabFromBlockImage(put, target, src, 1, 10.5f, 10.5f, 2.0f, 1.0f));
}

TEST_F(BlurDab, LargeRadiiKeepTheirFallOff) {
  // A distance of 190 pixels squared does not fit 16.16 in 32 bits.
  TMTC big(420, 420);
  src.FillAll(0xFF102030u);
  ASSERT_TRUE(blurDabFromBlockImageFlat(put, big, src, 1, 200.5f, 200.5f, 200.0f, 1.0f));
  EXPECT_EQ(weightAt(gImageCalls, 390, 200), 255 - 190 * 255 / 200);
  EXPECT_EQ(weightAt(gImageCalls, 200, 10), 255 - 190 * 255 / 200);
  EXPECT_EQ(weightAt(gImageCalls, 200, 200), 255);
  EXPECT_EQ(weightAt(gImageCalls, 400, 200), -1);  // beyond the radius
}

}  // namespace

}  // namespace zvt_pixels_vtcDab_test
