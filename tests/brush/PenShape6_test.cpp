#include "brush/PenShape6.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "pixels/TrueCnvs.h"
#include "pixels/vch.h"

namespace zvt_brush_PenShape6_test {

using namespace zv;

namespace {

TShapeRenderParam dab(float x, float y, float d, float hardness = 1.0f, uint8_t opacity = 255) {
  TShapeRenderParam p{};
  p.x = x;
  p.y = y;
  p.diameter = d;
  p.roundness = 1.0f;
  p.radcos = 1.0f;
  p.hardness = hardness;
  p.opacity = opacity;
  p.antiAlias = true;
  p.color = sBGRA::fromU32(0xFF000000u);
  return p;
}

int64_t channelSum(const TChannel& ch) {
  int64_t s = 0;
  for (int32_t y = 0; y < ch.height(); ++y)
    for (int32_t x = 0; x < ch.width(); ++x) s += *ch.byteAt(x, y);
  return s;
}

}  // namespace

TEST(ShapeTables, ValuesOfTheFormulas) {
  EXPECT_EQ(shapeDistance(3, 4), 5);
  EXPECT_EQ(shapeDistance(0, 0), 0);
  EXPECT_EQ(shapeDistance(1024, 1024), 1024);
  EXPECT_EQ(shapeDistance(700, 0), 700);
  EXPECT_EQ(shapeDistance(5, 5), 7);  // sqrt(50) = 7.07
  // Every entry is the whole root: r^2 <= i^2 + j^2 < (r + 1)^2, capped at 1024.
  for (int64_t i = 0; i < kShapeTableSide; ++i)
    for (int64_t j = 0; j < kShapeTableSide; ++j) {
      const int64_t r = shapeDistance(int32_t(i), int32_t(j)), s = i * i + j * j;
      ASSERT_TRUE(r == 1024 ? s >= 1024 * 1024 : r * r <= s && s < (r + 1) * (r + 1)) << i << "," << j;
    }
  // Row 0 of the fall-off, worked out by hand from the curve.
  EXPECT_EQ(shapeFallOff(0, 0), 65535);
  EXPECT_EQ(shapeFallOff(0, 1), 65473);
  EXPECT_EQ(shapeFallOff(0, 512), 8709);
  EXPECT_EQ(shapeFallOff(0, 1000), 37);
  EXPECT_EQ(shapeFallOff(0, 1024), 0);
  for (int32_t k = 0; k <= 1024; k += 37) EXPECT_EQ(shapeFallOff(1024, k), 65535);
  // A row holds full strength up to its hardness index and then only falls.
  for (int32_t h : {100, 600, 1023}) {
    EXPECT_EQ(shapeFallOff(h, h), 65535);
    EXPECT_EQ(shapeFallOff(h, 1024), 0);
    for (int32_t k = h; k < 1024; ++k) ASSERT_GE(shapeFallOff(h, k), shapeFallOff(h, k + 1));
  }
}

TEST(ShapeRenderer, VersionSetsTheThresholdAndOneKeepsIt) {
  TShapeRenderer r;
  EXPECT_EQ(r.AntiThreshold(), 0u);
  r.SetVersion(0);
  r.SetVersion(1);
  EXPECT_EQ(r.AntiThreshold(), 128u);
  r.SetVersion(2);
  r.SetVersion(1);
  EXPECT_EQ(r.AntiThreshold(), 0u);
}

// The covered area of hard dabs in coverage mode adds up to the ellipse's area.
TEST(ShapeRenderer, CoverageOfHardDabsMatchesTheEllipseArea) {
  struct Case {
    float d, roundness, angle;
  } cases[] = {{20.0f, 1.0f, 0.0f}, {33.3f, 0.5f, 0.7f}, {8.0f, 0.25f, 2.0f}, {64.0f, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    TChannel ch(100, 100);
    TShapeRenderer r;
    r.SetTarget(&ch, nullptr);
    TShapeRenderParam p = dab(50.3f, 49.8f, c.d);
    p.roundness = c.roundness;
    p.radian = c.angle;
    p.radsin = std::sin(c.angle);
    p.radcos = std::cos(c.angle);
    r.Rendering(p);
    const double area = std::numbers::pi * c.d * c.d / 4 * c.roundness;
    EXPECT_NEAR(double(channelSum(ch)) / 255.0, area, area * 0.02 + 1.0) << c.d << " " << c.roundness;
  }
}

TEST(ShapeRenderer, HardPaintDabCoreIsExactlyTheOpacity) {
  TMTC img(40, 40);
  img.fillAll(0xFFFFFFFFu);
  TShapeRenderer r;
  r.SetTarget(nullptr, &img);
  r.SetRenderMode(1);
  r.Rendering(dab(20.0f, 20.0f, 16.0f, 1.0f, 200));
  // blendPixel from white toward black by 200: 255 * 55 / 255.
  EXPECT_EQ(img.pixel(20, 20)->u32(), 0xFF373737u);
  EXPECT_EQ(img.pixel(14, 20)->u32(), 0xFF373737u);
  EXPECT_EQ(img.pixel(0, 0)->u32(), 0xFFFFFFFFu);
  const TRect dr = r.DrawRect();
  EXPECT_EQ(dr, (TRect{12, 12, 28, 28}));
}

TEST(ShapeRenderer, SoftDabReachesTwiceItsRadius) {
  TChannel ch(100, 100);
  TShapeRenderer r;
  r.SetTarget(&ch, nullptr);
  r.Rendering(dab(50.0f, 50.0f, 10.0f, 0.0f));
  EXPECT_EQ(r.DrawRect(), (TRect{40, 40, 60, 60}));
  EXPECT_GT(*ch.byteAt(50, 50), 200);
  EXPECT_GT(*ch.byteAt(43, 50), 0);
  EXPECT_LT(*ch.byteAt(43, 50), *ch.byteAt(47, 50));
}

TEST(ShapeRenderer, NothingDrawnKeepsDrawRect) {
  TChannel ch(50, 50);
  TShapeRenderer r;
  r.SetTarget(&ch, nullptr);
  r.Rendering(dab(10.0f, 10.0f, 6.0f));
  const TRect first = r.DrawRect();
  const int64_t sum = channelSum(ch);
  r.SetRenderMode(3);
  r.Rendering(dab(30.0f, 30.0f, 6.0f));  // no such mode
  r.SetRenderMode(0);
  r.Rendering(dab(-100.0f, 30.0f, 6.0f));  // wholly outside
  TShapeRenderParam flat = dab(30.0f, 30.0f, 6.0f);
  flat.roundness = 0.0f;
  r.Rendering(flat);
  TShapeRenderParam bad = dab(NAN, 30.0f, 6.0f);
  r.Rendering(bad);
  bad = dab(30.0f, 30.0f, INFINITY);
  r.Rendering(bad);
  EXPECT_EQ(r.DrawRect(), first);
  EXPECT_EQ(channelSum(ch), sum);
  // Partly outside: only the overlap is painted.
  r.Rendering(dab(1.0f, 1.0f, 10.0f));
  EXPECT_EQ(r.DrawRect(), (TRect{0, 0, 6, 6}));
}

TEST(ShapeRenderer, LayerMaskModesRaiseOrLower) {
  struct Case {
    uint8_t mode, before, after;
  } cases[] = {{0, 100, 255}, {1, 100, 255}, {2, 100, 0}, {0, 255, 255}};
  for (const Case& c : cases) {
    TChannel ch(20, 20);
    ch.PixelFill(c.before);
    TShapeRenderer r;
    r.SetTarget(&ch, nullptr);
    r.SetDrawMode(pdm1Channel);
    r.SetRenderMode(c.mode);
    r.Rendering(dab(10.0f, 10.0f, 8.0f));
    EXPECT_EQ(*ch.byteAt(10, 10), c.after) << int(c.mode);
  }
  // The pencil never lowers: a weak dab over a high value leaves it.
  TChannel ch(20, 20);
  ch.PixelFill(200);
  TShapeRenderer r;
  r.SetTarget(&ch, nullptr);
  r.SetDrawMode(pdm1Channel);
  r.Rendering(dab(10.0f, 10.0f, 8.0f, 1.0f, 50));
  EXPECT_EQ(*ch.byteAt(10, 10), 200);
}

TEST(ShapeRenderer, EraseLowersAlphaOnly) {
  TMTC img(20, 20);
  img.fillAll(0xFF336699u);
  img.pixel(3, 10)->A = 0;
  TShapeRenderer r;
  r.SetTarget(nullptr, &img);
  r.SetRenderMode(2);
  r.Rendering(dab(10.0f, 10.0f, 18.0f));
  EXPECT_EQ(img.pixel(10, 10)->u32(), 0x00336699u);
  EXPECT_EQ(img.pixel(3, 10)->A, 0);
  EXPECT_EQ(img.pixel(19, 0)->u32(), 0xFF336699u);
}

TEST(ShapeRenderer, SelectionMaskScalesAlpha) {
  struct Case {
    uint8_t m, want;
  } cases[] = {{0, 0}, {128, 128}, {255, 255}};
  for (const Case& c : cases) {
    TChannel ch(20, 20);
    CBlockVCH mask(30, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) mask.setPixel(x, y, c.m);
    TShapeRenderer r;
    r.SetTarget(&ch, nullptr);
    r.SetMask(&mask, TPoint{5, 5}, true);
    r.Rendering(dab(10.0f, 10.0f, 8.0f));
    EXPECT_EQ(*ch.byteAt(10, 10), c.want);
  }
  // Target pixels whose mask position lies outside the mask get nothing.
  TChannel ch(20, 20);
  CBlockVCH mask(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) mask.setPixel(x, y, 255);
  TShapeRenderer r;
  r.SetTarget(&ch, nullptr);
  r.SetMask(&mask, TPoint{0, 0}, true);
  r.Rendering(dab(10.0f, 10.0f, 16.0f));
  EXPECT_EQ(*ch.byteAt(7, 7), 255);
  EXPECT_EQ(*ch.byteAt(8, 8), 0);
}

TEST(ShapeRenderer, HardEdgesByThreshold) {
  auto drawn = [](uint32_t version) {
    TChannel ch(40, 40);
    TShapeRenderer r;
    r.SetTarget(&ch, nullptr);
    r.SetVersion(version);
    TShapeRenderParam p = dab(20.2f, 19.7f, 13.0f, 1.0f, 180);
    p.antiAlias = false;
    r.Rendering(p);
    int n = 0;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const uint8_t v = *ch.byteAt(x, y);
        EXPECT_TRUE(v == 0 || v == 180);
        n += v != 0;
      }
    return n;
  };
  const int any = drawn(2), half = drawn(0);
  EXPECT_GT(any, half);
  // About the disc's area when more than half covered.
  EXPECT_NEAR(half, std::numbers::pi * 6.5 * 6.5, 8.0);
}

TEST(ShapeRenderer, FirstMixedColorAveragesInsideTheImage) {
  TMTC img(40, 10);
  img.fillAll(0x00000000u);
  const sBGRA brush = sBGRA::fromU32(0xFF102030u);
  TShapeRenderer r;
  r.SetTarget(nullptr, &img);
  EXPECT_EQ(r.FirstMixedColor(38, 5, 5, brush).u32() & 0xFFFFFF, 0x102030u);
  // Opaque red on the right half: the 11 x 11 square at x = 38 is cut to 33..39,
  // all red.
  for (int y = 0; y < 10; ++y)
    for (int x = 20; x < 40; ++x) *img.pixel(x, y) = sBGRA::fromU32(0xFFFF0000u);
  EXPECT_EQ(r.FirstMixedColor(38, 5, 5, brush).u32() & 0xFFFFFF, 0xFF0000u);
  // Half red (x 15..19 transparent, 20..25 red): (5 * 0x10 + 6 * 0xFF) / 11 etc.
  const sBGRA m = r.FirstMixedColor(20, 5, 5, brush);
  EXPECT_EQ(m.R, (5 * 0x10 + 6 * 0xFF) / 11);
  EXPECT_EQ(m.B, (5 * 0x30) / 11);
  EXPECT_EQ(r.FirstMixedColor(1000, 1000, 5, brush).u32(), brush.u32());
}

TEST(ShapeRenderer, PaintDabTakesCanvasSamples) {
  TMTC img(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) *img.pixel(x, y) = sBGRA{uint8_t(x), uint8_t(y), 0, 255};
  TShapeRenderer r;
  r.SetTarget(nullptr, &img);
  r.SetRenderMode(1);
  TShapeRenderParam p = dab(20.0f, 20.0f, 10.0f);
  p.mixColor = true;
  r.Rendering(p);
  const sBGRA* mix = r.MixColors();
  EXPECT_EQ(mix[0].G, 15);  // first row, read before painting
  EXPECT_EQ(mix[0].B, 19);
  EXPECT_EQ(mix[1].G, 20);  // middle row (15 + 25) / 2, left and right ends
  EXPECT_EQ(mix[1].B, 15);
  EXPECT_EQ(mix[2].B, 24);
  EXPECT_EQ(mix[3].G, 24);  // the last row
}

namespace {
TShapeRenderParam nibDab(float x, float y, float d, float roundness = 1.0f) {
  TShapeRenderParam p = dab(x, y, d);
  p.roundness = roundness;
  p.drawPattern = true;
  return p;
}
}  // namespace

// The vector rows of each level (four lanes, and eight where the processor has AVX2)
// against the scalar ones on random dabs: soft and hard, thin and round, turned, with and
// without smoothing, nib dabs, partly off the target.
TEST(ShapeRenderer, VectorRowsMatchTheScalarRowsOnRandomDabs) {
  uint64_t seed = 0x2545F4914F6CDD1Dull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(next() % 100000) / 100000.0f; };
  TChannel nib(16, 16);
  for (int32_t yy = 0; yy < 16; ++yy)
    for (int32_t xx = 0; xx < 16; ++xx) *nib.byteAt(xx, yy) = uint8_t(next());
  for (int i = 0; i < 600; ++i) {
    // Every fiftieth dab is wider than the vector coverage's 2000-pixel reach; every other
    // fiftieth crosses at sixteenths beyond 2^23, where single precision loses the half.
    const bool wide = i % 50 == 0, far = i % 50 == 25;
    const int32_t w = wide ? 2300 : far ? 1100000 : 120, h = wide ? 40 : far ? 3 : 120;
    float d = i % 3 == 0 ? uniform(0.2f, 8.0f) : uniform(8.0f, 160.0f);
    float x = uniform(-40.0f, float(w) + 40.0f), y = uniform(-40.0f, float(h) + 40.0f);
    if (wide) d = i % 100 == 0 ? uniform(2100.0f, 3000.0f) : 3.0e6f;
    if (d > 1.0e6f) x = -1.4e6f;  // its left crossings lie beyond 2^19, its right ones on the target
    if (far) {
      x = uniform(524288.0f, 1048000.0f) + uniform(0.0f, 1.0f);
      y = uniform(0.0f, 3.0f);
    }
    TShapeRenderParam p =
        dab(x, y, d, next() % 4 == 0 ? 1.0f : uniform(0.0f, 1.0f), uint8_t(1 + next() % 255));
    p.roundness = next() % 3 == 0 ? 1.0f : uniform(0.05f, 1.0f);
    const float angle = uniform(0.0f, 6.3f);
    p.radcos = std::cos(angle);
    p.radsin = std::sin(angle);
    p.antiAlias = next() % 4 != 0;
    p.drawPattern = i % 5 == 4;
    p.color = sBGRA::fromU32(uint32_t(next()) | 0xFF000000u);
    const uint32_t version = uint32_t(next() % 3);
    // The scalar rows first, then each vector level.
    constexpr EVectorLevel levels[] = {EVectorLevel::scalar, EVectorLevel::sse2, EVectorLevel::avx2};
    TChannel ch[3] = {TChannel(w, h), TChannel(w, h), TChannel(w, h)};
    TMTC img[3] = {TMTC(w, h), TMTC(w, h), TMTC(w, h)};
    for (int k = 0; k < 3; ++k) {
      ch[k].fillBox(0, 0, w, h, uint8_t(40));
      img[k].fillAll(0x80402010u);
      TShapeRenderer r;
      r.SetScalarRows(k == 0);
      r.SetRowLevel(levels[k]);
      r.SetVersion(version);
      r.SetRipmaps(&nib, nullptr, 1.0f);
      r.SetTarget(&ch[k], nullptr);
      r.Rendering(p);
      r.SetTarget(nullptr, &img[k]);
      r.SetRenderMode(1);
      r.Rendering(p);
    }
    for (int k = 1; k < 3; ++k)
      for (int32_t yy = 0; yy < h; ++yy)
        for (int32_t xx = 0; xx < w; ++xx) {
          ASSERT_EQ(*ch[0].byteAt(xx, yy), *ch[k].byteAt(xx, yy))
              << "level " << k << " dab " << i << " at " << xx << "," << yy;
          ASSERT_EQ(img[0].pixel(xx, yy)->u32(), img[k].pixel(xx, yy)->u32())
              << "level " << k << " dab " << i << " at " << xx << "," << yy;
        }
  }
}

TEST(NibDabs, WhitePaintsNothingBlackFillsTheRectangle) {
  TChannel nib(16, 16);
  nib.PixelFill(255);
  TChannel ch(40, 40);
  TShapeRenderer r;
  r.SetTarget(&ch, nullptr);
  r.SetRipmaps(&nib, &nib, 1.0f);
  r.Rendering(nibDab(20.0f, 20.0f, 10.0f));
  EXPECT_EQ(channelSum(ch), 0);
  nib.PixelFill(0);
  r.Rendering(nibDab(20.0f, 20.0f, 10.0f, 0.6f));
  // 10 x 6 pixels from (15, 17) to (24, 22); the last column and row sample past
  // the image's edge on one side of the bilinear read and come out partial.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const uint8_t v = *ch.byteAt(x, y);
      if (x >= 15 && x < 24 && y >= 17 && y < 22)
        ASSERT_EQ(v, 255) << x << "," << y;
      else if (x >= 15 && x < 25 && y >= 17 && y < 23)
        ASSERT_GT(v, 100) << x << "," << y;
      else
        ASSERT_EQ(v, 0) << x << "," << y;
    }
}

TEST(NibDabs, QuarterTurnAndHalfInkSampling) {
  // Left half black, right half white: a quarter turn lays the image's x axis
  // along the target's y axis, so the ink lies in the top half of the dab.
  TChannel nib(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) *nib.byteAt(x, y) = x < 8 ? 0 : 255;
  TChannel ch(40, 40);
  TShapeRenderer r;
  r.SetTarget(&ch, nullptr);
  r.SetRipmaps(&nib, nullptr, 1.0f);
  TShapeRenderParam p = nibDab(20.0f, 20.0f, 16.0f);
  p.radian = float(std::numbers::pi / 2);
  p.radsin = 1.0f;
  p.radcos = 0.0f;
  r.Rendering(p);
  EXPECT_EQ(r.DrawRect(), (TRect{12, 12, 28, 28}));
  EXPECT_EQ(*ch.byteAt(20, 13), 255);
  EXPECT_EQ(*ch.byteAt(20, 26), 0);
  EXPECT_EQ(*ch.byteAt(26, 13), 255);
  // Version 1 samples the core in floating point, the rim the same in both.
  p.x = p.y = 20.3f;
  TChannel ch2(40, 40), ch1(40, 40);
  r.SetTarget(&ch2, nullptr);
  r.Rendering(p);
  r.SetTarget(&ch1, nullptr);
  r.SetVersion(1);
  r.Rendering(p);
  for (int32_t y = 12; y < 29; ++y) EXPECT_EQ(*ch1.byteAt(12, y), *ch2.byteAt(12, y));
  EXPECT_LE(std::llabs(channelSum(ch1) - channelSum(ch2)), 255 * 16);
}

// A sub-row whose right crossing is the float just below 1/32 ends at sixteenth
// floor(16 x + 0.5) - 1 = -1: it covers nothing of pixel 0. Rounded in single precision
// the half lifts it to 0 and the pixel gains a sixteenth (240 instead of 239).
TEST(ShapeRenderer, ACrossingJustBelowAThirtySecondCoversNothing) {
  const auto bitsf = [](uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  };
  for (const EVectorLevel level : {EVectorLevel::scalar, EVectorLevel::sse2, EVectorLevel::avx2}) {
    SCOPED_TRACE(int(level));
    TChannel ch(16, 32);
    ch.fillBox(0, 0, 16, 32, uint8_t(0));
    TShapeRenderer r;
    r.SetRowLevel(level);
    r.SetTarget(&ch, nullptr);
    r.SetRenderMode(0);
    r.Rendering(dab(bitsf(0xBCFF77EFu), bitsf(0x41507F34u), 20.0f));
    // Fifteen whole sub-rows: L = 240, a = 255 x 240 >> 8.
    EXPECT_EQ(*ch.byteAt(0, 3), 239);
  }
}

}  // namespace zvt_brush_PenShape6_test
