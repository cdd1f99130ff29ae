/*
 * Converts colours between RGB and the two hue-based models and supplies the byte blends used for
 * drawing. The reverse conversions first turn the hue into a whole step on a circle of 1536, then
 * pick the ramp of its sector. The float and byte variants of a model share that step but round
 * separately. The functions keep no state.
 */
#include "ui/UIColor.h"

#include <algorithm>
#include <cmath>

#include "ui/Angles.h"

namespace zv {

namespace {
constexpr double kStepsPerRadian = 244.46199258915124;  // 1536 / 2pi

int32_t reduceStep(int64_t k) {
  int64_t r = k % 1536;
  // The remainder takes the sign of k in C++, so -1 has to be moved up to 1535.
  if (r < 0) r += 1536;
  return int32_t(r);
}
int64_t rawStep(float H) {
  // Left unreduced so that HLS can shift it by a third of a turn first. H must be finite, as NaN
  // or infinity has no integer value.
  return int64_t(std::trunc(double(H) * kStepsPerRadian));
}
}  // namespace

int32_t HueStep(float H) {
  return reduceStep(rawStep(H));
}

void RGBToHSV(float R, float G, float B, float& H, float& S, float& V) {
  // Greys leave early, which keeps d and, for channels from 0 to 1, mx away from zero in the
  // divisions below.
  if (R == G && G == B) {
    H = 0;
    S = 0;
    V = R;
    return;
  }
  const float mx = std::max(R, std::max(G, B)), mn = std::min(R, std::min(G, B));
  const float d = mx - mn;
  V = mx;
  S = d / mx;
  float sixths;
  if (R == mx)
    sixths = (G - B) / d;
  else if (G == mx)
    sixths = 2 + (B - R) / d;
  else
    sixths = (R - G) / d - 2;
  // The hue lies between -pi and pi, not 0 and 2pi: pure blue gives -2 sixths, or -2pi/3. HueStep
  // wraps negative values.
  H = sixths * (kPi / 3);
}

void RGBToHLS(float R, float G, float B, float& H, float& S, float& L) {
  const float mx = std::max(R, std::max(G, B)), mn = std::min(R, std::min(G, B));
  H = 0;
  S = 0;
  if (mx <= 0) {
    L = 0;
    return;
  }
  if (mn >= 1) {
    L = 1;
    return;
  }
  L = (mx + mn) / 2;
  const float d = mx - mn;
  // Black and white have returned already, so neither divisor is zero. For (1, 0.5, 0.5), L is
  // 0.75 and S is 0.5 / 0.5 = 1.
  S = L > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  if (d < 0.0001f) return;
  float h, s, v;
  RGBToHSV(R, G, B, h, s, v);
  H = h;
}

void HSVToRGB(float H, float S, float V, float& R, float& G, float& B) {
  V = std::clamp(V, 0.0f, 1.0f);
  R = G = B = V;
  if (S <= 0) return;
  if (S > 1) S = 1;
  const float C = V * S;
  const int32_t k = HueStep(H);
  // Dividing by 255 lets the 256 steps of a sector reach both ends, so steps 255 and 256 give the
  // same yellow. The channel that a case leaves out stays at V.
  auto ramp = [&](int32_t steps) { return V - C * float(steps) / 255; };
  switch (k / 256) {
    case 0:
      G = ramp(255 - k), B = V - C;
      break;
    case 1:
      R = ramp(k - 256), B = V - C;
      break;
    case 2:
      R = V - C, B = ramp(767 - k);
      break;
    case 3:
      R = V - C, G = ramp(k - 768);
      break;
    case 4:
      R = ramp(1279 - k), G = V - C;
      break;
    default:
      G = V - C, B = ramp(k - 1280);
      break;
  }
}

void HSVToRGBBytes(float H, float S, float V, uint8_t& R, uint8_t& G, uint8_t& B) {
  V = std::clamp(V, 0.0f, 1.0f);
  const int32_t Vb = int32_t(V * 255 + 0.5f);
  R = G = B = uint8_t(Vb);
  if (S > 1) S = 1;
  if (S <= 0) return;
  // One hue step changes a byte by e. S was limited to 1, so e cannot exceed V and the lowest
  // channel does not wrap below 0.
  const float e = V * S;
  const uint8_t full = uint8_t(Vb - int32_t(e * 255 + 0.5f));
  const int32_t k = HueStep(H);
  // Rising channels add a negative offset rounded down by -0.5, falling ones subtract
  // a positive offset rounded by +0.5: halves go away from zero either way.
  auto up = [&](int32_t top) { return uint8_t(Vb + int32_t(float(k - top) * e - 0.5f)); };
  auto down = [&](int32_t bottom) { return uint8_t(Vb - int32_t(float(k - bottom) * e + 0.5f)); };
  switch (k / 256) {
    case 0:
      G = up(255), B = full;
      break;
    case 1:
      R = down(256), B = full;
      break;
    case 2:
      R = full, B = up(767);
      break;
    case 3:
      R = full, G = down(768);
      break;
    case 4:
      R = up(1279), G = full;
      break;
    default:
      G = full, B = down(1280);
      break;
  }
}

namespace {
// HLS channels ramp over 256 steps (not 255 as the HSV ones do).
float hlsChannel(int64_t j, float m1, float m2) {
  const int32_t r = reduceStep(j);
  // f counts sectors from 0 to 6, so the falling ramp, 4 - f, starts at exactly 1 on step 768.
  const float f = float(r) / 256;
  if (r < 256) return m1 + (m2 - m1) * f;
  if (r < 768) return m2;
  if (r < 1024) return m1 + (m2 - m1) * (4 - f);
  return m1;
}
void hlsChannels(float H, float L, float S, float out[3]) {
  // m2 is the highest and m1 the lowest channel, with L as their mean: L 0.75 and S 1 give 1 and
  // 0.5.
  const float m2 = L > 0.5f ? L + S * (1 - L) : L * (1 + S);
  const float m1 = 2 * L - m2;
  const int64_t k = rawStep(H);
  out[0] = hlsChannel(k + 512, m1, m2);
  out[1] = hlsChannel(k, m1, m2);
  out[2] = hlsChannel(k - 512, m1, m2);
}
}  // namespace

void HLSToRGB(float H, float L, float S, float& R, float& G, float& B) {
  R = G = B = L;
  if (S <= 0) return;
  float c[3];
  hlsChannels(H, L, S, c);
  R = std::clamp(c[0], 0.0f, 1.0f);
  G = std::clamp(c[1], 0.0f, 1.0f);
  B = std::clamp(c[2], 0.0f, 1.0f);
}

void HLSToRGBBytes(float H, float L, float S, uint8_t& R, uint8_t& G, uint8_t& B) {
  auto toByte = [](float v) {
    const float b = std::trunc(v * 255 + 0.5f);
    // Limited before the cast, because converting an out-of-range float to a byte is undefined.
    return uint8_t(std::clamp(b, 0.0f, 255.0f));
  };
  R = G = B = toByte(L);
  if (S <= 0) return;
  float c[3];
  hlsChannels(H, L, S, c);
  R = toByte(c[0]);
  G = toByte(c[1]);
  B = toByte(c[2]);
}

uint8_t BlendKeep(uint8_t BG, uint8_t, float) {
  return BG;
}
uint8_t BlendReplace(uint8_t, uint8_t FG, float) {
  return FG;
}
uint8_t BlendLinear(uint8_t BG, uint8_t FG, float a) {
  // The cast drops the fraction, so results lean toward BG: 10 toward 13 at 0.5 gives 11, 13
  // toward 10 gives 12.
  return uint8_t(int32_t(BG) + int32_t(float(int32_t(FG) - int32_t(BG)) * a));
}

TColor32 LerpColor32(TColor32 C0, TColor32 C1, float t) {
  TColor32 r = 0;
  for (int s = 0; s < 32; s += 8) r |= uint32_t(BlendLinear(uint8_t(C0 >> s), uint8_t(C1 >> s), t)) << s;
  return r;
}

float AirMapDensity(TMapProc Map, float t, float AFlat, float AAdd) {
  if (t == 0 || AFlat >= 1 || AAdd >= 1) return 1;
  // AFlat 1 has returned above, so the divisor is not zero. With AFlat 0.5, AAdd 0.2 and no Map, t
  // 0.75 becomes 0.5 and the density 0.2 + 0.8 * 0.5 = 0.6.
  if (AFlat != 0) t = std::clamp((t - AFlat) / (1 - AFlat), 0.0f, 1.0f);
  float d = Map ? Map(t) : 1 - t;
  if (AAdd != 0) d = AAdd + (1 - AAdd) * d;
  return std::clamp(d, 0.0f, 1.0f);
}

}  // namespace zv
