// Colour maths and blend callbacks of the toolkit. The byte conversions are checked
// against Python's colorsys at every hue step.
#include "ui/UIColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zvt_ui_UIColor_test {

using namespace zv;

namespace {
constexpr double kTwoPi = 6.283185307179586;

// colorsys.hsv_to_rgb at the centre of each of the 1536 hue steps, for S, V in {0, .5, 1}.
std::vector<int> colorsysTable() {
  const char* cmd =
      "/usr/bin/python3 -c \"import colorsys\n"
      "for s in (0,0.5,1):\n"
      " for v in (0,0.5,1):\n"
      "  for k in range(1536):\n"
      "   r,g,b=colorsys.hsv_to_rgb((k+0.5)/1536,s,v)\n"
      "   print(round(r*255),round(g*255),round(b*255))\"";
  std::vector<int> out;
  FILE* f = popen(cmd, "r");
  if (!f) return out;
  int r, g, b;
  while (std::fscanf(f, "%d %d %d", &r, &g, &b) == 3) out.insert(out.end(), {r, g, b});
  pclose(f);
  return out;
}
}  // namespace

TEST(UIColor, HSVToRGBBytesMatchesColorsysAtEveryHueStep) {
  const std::vector<int> ref = colorsysTable();
  ASSERT_EQ(ref.size(), size_t(3 * 3 * 1536 * 3));
  size_t n = 0;
  int worst = 0;
  for (float s : {0.0f, 0.5f, 1.0f})
    for (float v : {0.0f, 0.5f, 1.0f})
      for (int k = 0; k < 1536; ++k, n += 3) {
        uint8_t r, g, b;
        HSVToRGBBytes(float(kTwoPi * (k + 0.5) / 1536), s, v, r, g, b);
        const int d = std::max({std::abs(r - ref[n]), std::abs(g - ref[n + 1]), std::abs(b - ref[n + 2])});
        worst = std::max(worst, d);
        ASSERT_LE(d, 1) << "step " << k << " s " << s << " v " << v;
      }
  EXPECT_LE(worst, 1);
}

TEST(UIColor, HueSeamsAndPrimaries) {
  float r, g, b;
  HSVToRGB(0, 1, 1, r, g, b);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 0.0f);
  EXPECT_EQ(b, 0.0f);
  HSVToRGB(float(kTwoPi * 256.5 / 1536), 1, 1, r, g, b);  // step 256, just past 60 degrees
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(g, 1.0f);
  EXPECT_FLOAT_EQ(b, 0.0f);
  // A negative hue is the same colour as that hue plus a full turn, up to the one hue
  // step by which truncation toward zero differs on the two sides.
  float r2, g2, b2;
  HSVToRGB(-1.0f, 0.7f, 0.9f, r, g, b);
  HSVToRGB(float(-1.0 + kTwoPi), 0.7f, 0.9f, r2, g2, b2);
  EXPECT_NEAR(r, r2, 1.01 / 255);
  EXPECT_NEAR(g, g2, 1.01 / 255);
  EXPECT_NEAR(b, b2, 1.01 / 255);

  for (double step : {255.5, 256.5}) {
    uint8_t R, G, B;
    HSVToRGBBytes(float(kTwoPi * step / 1536), 1, 1, R, G, B);
    EXPECT_EQ(R, 255);
    EXPECT_EQ(G, 255);
    EXPECT_EQ(B, 0);
  }
  float H, S, V;
  RGBToHSV(0, 0, 1, H, S, V);
  EXPECT_FLOAT_EQ(H, float(-kTwoPi / 3));
  EXPECT_EQ(S, 1.0f);
  EXPECT_EQ(V, 1.0f);
}

TEST(UIColor, HLSConversions) {
  float H, S, L;
  RGBToHLS(1, 1, 1, H, S, L);
  EXPECT_EQ(L, 1.0f);
  EXPECT_EQ(S, 0.0f);
  EXPECT_EQ(H, 0.0f);
  RGBToHLS(0.5f, 0.5f, 0.50005f, H, S, L);
  EXPECT_EQ(H, 0.0f);
  uint8_t r, g, b;
  HLSToRGBBytes(0, 0.5f, 1, r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  // Round trip through the HSV model for a spread of colours.
  for (float rr : {0.1f, 0.6f, 0.9f})
    for (float gg : {0.2f, 0.8f}) {
      float h, s, v, r1, g1, b1;
      RGBToHSV(rr, gg, 0.4f, h, s, v);
      HSVToRGB(h, s, v, r1, g1, b1);
      EXPECT_NEAR(r1, rr, 0.01f);
      EXPECT_NEAR(g1, gg, 0.01f);
      EXPECT_NEAR(b1, 0.4f, 0.01f);
    }
}

TEST(UIColor, BlendCallbacks) {
  EXPECT_EQ(BlendLinear(200, 100, 0.5f), 150);
  EXPECT_EQ(BlendLinear(100, 200, 0.999f), 199);
  EXPECT_EQ(BlendLinear(10, 250, 1), 250);
  EXPECT_EQ(BlendLinear(10, 250, 0), 10);
  EXPECT_EQ(BlendKeep(7, 9, 1), 7);
  EXPECT_EQ(BlendReplace(7, 9, 0), 9);
  EXPECT_EQ(LerpColor32(0x00000000u, 0xFF8040C8u, 0.5f), 0x7F402064u);
}

TEST(UIColor, PackingAndAirMap) {
  EXPECT_EQ(MakeColor32(1, 2, 3, 4), 0x04030201u);
  EXPECT_EQ(SwapRedBlue(0xFF112233u), 0x00332211u);
  EXPECT_EQ(Color32FromColor(0x000000FFu), 0xFFFF0000u);  // platform red
  auto profile = [](float t) { return 1 - t * 0.5f; };
  for (float t : {0.1f, 0.3f, 0.5f}) EXPECT_FLOAT_EQ(AirMapDensity(profile, t, 0.5f, 0), 1.0f);
  EXPECT_FLOAT_EQ(AirMapDensity(profile, 0, 0.5f, 0), 1.0f);
  EXPECT_FLOAT_EQ(AirMapDensity(profile, 1, 0, 0), 0.5f);
  EXPECT_FLOAT_EQ(AirMapDensity(profile, 1, 0, 0.5f), 0.75f);
}

}  // namespace zvt_ui_UIColor_test
