#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ZvTest.h"
#include "pixels/ColorSpace.h"

namespace zvt_pixels_color_space_test {

namespace {

using zv::sBGRA;

int maxDiff3(const uint8_t* a, const uint8_t* b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

TEST(ColorSpace, IntegerHslOfPrimariesAndGrays) {
  EXPECT_EQ(zv::rgbToHSL(sBGRA{0, 0, 255, 0}).hue, 0);
  EXPECT_EQ(zv::rgbToHSL(sBGRA{0, 255, 0, 0}).hue, 120);
  EXPECT_EQ(zv::rgbToHSL(sBGRA{255, 0, 0, 0}).hue, 240);
  const zv::sHSL g = zv::rgbToHSL(sBGRA{77, 77, 77, 0});
  EXPECT_EQ(g.hue, 0);
  EXPECT_EQ(g.saturation, 0);
  EXPECT_EQ(g.lightness, 76);  // (77 * 32897 >> 7) * 255 >> 16: the 16.16 fraction rounds down a step
}

TEST(ColorSpace, IntegerHslSectorsAndOutOfRangeHues) {
  uint8_t a[3], b[3];
  zv::hslToRGB({60, 128, 255}, a);  // 60 * 1092 >> 16 = 0: still sector 0 (red largest)
  EXPECT_EQ(a[2], std::max({a[0], a[1], a[2]}));
  zv::hslToRGB({360, 128, 255}, a);  // sector 5: red largest, green smallest
  EXPECT_GT(a[2], a[0]);
  EXPECT_LE(a[1], a[0]);
  // Hue 361 and beyond has no sector; it is taken as the same angle inside a turn.
  for (int h : {361, 400, 719, 720, -1, -90}) {
    const int wrapped = ((h % 360) + 360) % 360;
    zv::hslToRGB({h, 100, 200}, a);
    zv::hslToRGB({wrapped, 100, 200}, b);
    EXPECT_EQ(maxDiff3(a, b), 0) << h;
  }
  // Round trip of every 7th colour: whole degrees of hue keep the integer forms within a
  // few steps.
  int worst = 0;
  for (uint32_t c = 0; c < (1u << 24); c += 7) {
    const sBGRA p = sBGRA::fromU32(c);
    zv::hslToRGB(zv::rgbToHSL(p), a);
    worst = std::max(worst, maxDiff3(a, &p.B));
  }
  EXPECT_LE(worst, 8);
}

TEST(ColorSpace, FixedPointHslAndHsvRoundTrips) {
  int worst1 = 0, worst2 = 0, worstV = 0;
  const uint32_t step = zvtest::exhaustive() ? 3 : 997;
  for (uint32_t c = 0; c < (1u << 24); c += step) {
    const sBGRA p = sBGRA::fromU32(c);
    uint8_t out[3];
    zv::hslFixToRGB3(zv::colorToHSLFix(p), out);  // B, G, R back
    worst1 = std::max(worst1, maxDiff3(out, &p.B));
    const uint8_t rgb[3] = {p.R, p.G, p.B};
    zv::hslFixToRGB(zv::rgbToHSLFix(uint32_t(p.R) | uint32_t(p.G) << 8 | uint32_t(p.B) << 16), out);
    worst2 = std::max(worst2, maxDiff3(out, rgb));
    zv::hsvToRGBFix(zv::rgbToHSVFix(rgb), out);
    worstV = std::max(worstV, maxDiff3(out, rgb));
  }
  EXPECT_LE(worst1, 1);
  EXPECT_LE(worst2, 1);
  EXPECT_LE(worstV, 1);
  // Hue 360 is a whole turn, the same as 0, never a seventh sector.
  uint8_t a[3], b[3];
  zv::hsvToRGBFix({360 << 16, 0xFF0000, 0xFF0000}, a);
  zv::hsvToRGBFix({0, 0xFF0000, 0xFF0000}, b);
  EXPECT_EQ(maxDiff3(a, b), 0);
  EXPECT_EQ(a[0], 255);
}

TEST(ColorSpace, HueChromaLuma) {
  uint8_t out[3];
  zv::hcyToRGB({123, 0, 77}, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{77, 77, 77}));
  // A saturated yellow asked for a high luma is brought back into range, largest = 255.
  zv::hcyToRGB({60, 255, 240}, out);
  EXPECT_EQ(std::max({out[0], out[1], out[2]}), 255);
  EXPECT_NEAR((out[2] * 19595 + out[1] * 38469 + out[0] * 7472) >> 16, 240, 2);
  // Red at luma 76: just below the red weight 0.2989, so scaled down from black:
  // 76/255 / 0.2989 * 255 = 254.3.
  zv::hcyToRGB({0, 255, 76}, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0, 0, 254}));
  zv::hcyToRGB({360, 100, 100}, out);  // no sector: black
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0, 0, 0}));
}

// Every (hue, chroma, luma) the blend modes can ask for, against the conversion read
// step by step in single precision. The precision is part of the result: evaluated in
// double, 511 of these triples land one step away in some channel (hue 10, chroma 50,
// luma 33 gives green 21 instead of 22), so a change of precision or of the evaluation
// order shows here.
void hcySingle(int h, int c, int y, uint8_t* bgr) {
  if (c == 0) {
    bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(y);
    return;
  }
  const float C = c / 255.0f, Y = y / 255.0f;
  const int k = h / 60;
  const float H = 1.0f - std::fabs(static_cast<float>(h % 120) / 60.0f - 1.0f), X = H * C;
  const float w[3] = {0.2989f, 0.5866f, 0.1145f};  // R, G, B
  const int largest[6] = {0, 1, 1, 2, 2, 0}, middle[6] = {1, 0, 2, 1, 0, 2};
  const float wmax = w[largest[k]], wmid = w[middle[k]];
  const float E = Y - (wmax * C + wmid * X);
  float mx, md, mn;
  if (E >= 0) {
    mx = C + E, md = X + E, mn = E;
    if (mx > 1.0f) {
      const float C2 = (1.0f - Y) / (1.0f - wmax - wmid * H), X2 = H * C2;
      const float E2 = Y - (wmax * C2 + wmid * X2);
      mx = C2 + E2, md = X2 + E2, mn = E2;
    }
  } else {
    mn = 0, mx = Y / (wmax + wmid * H), md = H * mx;
  }
  const auto byte = [](float v) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(v * 255.0f), 0.0f, 255.0f));
  };
  uint8_t rgb[3];
  rgb[largest[k]] = byte(mx), rgb[middle[k]] = byte(md), rgb[3 - largest[k] - middle[k]] = byte(mn);
  bgr[0] = rgb[2], bgr[1] = rgb[1], bgr[2] = rgb[0];
}

TEST(ColorSpace, HueChromaLumaEveryTripleInSinglePrecision) {
  int bad = 0;
  const int step = zvtest::exhaustive() ? 1 : 7;  // a sample under the sanitizers
  for (int h = 0; h < 360; ++h)
    for (int c = 0; c < 256; ++c)
      for (int y = (h + c) % step; y < 256; y += step) {
        uint8_t got[3], want[3];
        zv::hcyToRGB({h, c, y}, got);
        hcySingle(h, c, y, want);
        if (maxDiff3(got, want) != 0 && ++bad <= 5)
          ADD_FAILURE() << "hue " << h << " chroma " << c << " luma " << y << ": " << int(got[2]) << ","
                        << int(got[1]) << "," << int(got[0]) << " instead of " << int(want[2]) << ","
                        << int(want[1]) << "," << int(want[0]);
      }
  EXPECT_EQ(bad, 0);
}

TEST(ColorSpace, Cmyk) {
  const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255}, teal[3] = {0, 128, 128};
  // Pure black is all key ink; no division by zero.
  const zv::sCMYKFix k = zv::rgbToCMYKFix(black);
  EXPECT_EQ(k.c, 0);
  EXPECT_EQ(k.m, 0);
  EXPECT_EQ(k.y, 0);
  EXPECT_EQ(k.k, 0xFF0000);
  const zv::sCMYKFix w = zv::rgbToCMYKFix(white);
  EXPECT_EQ(w.c | w.m | w.y | w.k, 0);
  for (const uint8_t* c : {black, white, teal}) {
    uint8_t a[3];
    zv::cmykToRGB(zv::rgbToCMYKFix(c), a);
    EXPECT_LE(maxDiff3(a, c), 1);
  }
  EXPECT_EQ(zv::rgbToCMYKFix(teal).c, 0xFF0000);
}

}  // namespace

}  // namespace zvt_pixels_color_space_test
