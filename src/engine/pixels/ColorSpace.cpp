#include "pixels/ColorSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pixels/ColorMath.h"
#include "pixels/exUtils.h"

namespace zv {

namespace {

constexpr int32_t kOne = 0x10000;    // 1.0 in 16.16
constexpr int32_t kOneDegreeFix = 0x10000;  // one degree in 16.16
constexpr int32_t kFull = 0xFF0000;  // 255.0 in 8.16
constexpr int32_t k360 = 360 * kOneDegreeFix;

// v * 65536 / 255 with the multiply-and-shift division: (v * 32897) >> 7. Byte 255
// becomes exactly 1.0, and the three HSL forms share this one rounding.
inline int32_t fracOfByte(uint32_t v) {
  return static_cast<int32_t>((v * 32897u) >> 7);
}

inline uint8_t clampByte(int32_t v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Hue in 16.16 degrees from fractions: 60 * (one of three ratios + sector offset).
int32_t fixHue(int32_t r, int32_t g, int32_t b, int32_t mx, int32_t d) {
  int32_t h;
  if (r == mx)
    h = 60 * fixDiv(g - b, d);
  else if (g == mx)
    h = 60 * (fixDiv(b - r, d) + 2 * kOne);
  else
    h = 60 * (fixDiv(r - g, d) + 4 * kOne);
  return h < 0 ? h + k360 : h;
}

}  // namespace

sHSL rgbToHSL(sBGRA p) {
  const int32_t r = fracOfByte(p.R), g = fracOfByte(p.G), b = fracOfByte(p.B);
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  sHSL out{0, 0, 0};
  if (mx == mn) {
    out.lightness = (mx * 255) >> 16;
    return out;
  }
  const int32_t d = mx - mn;
  if (r == mx)
    out.hue = (g - b) * 60 / d;
  else if (g == mx)
    out.hue = (b - r) * 60 / d + 120;
  else
    out.hue = (r - g) * 60 / d + 240;
  if (out.hue < 0) out.hue += 360;
  out.lightness = ((mx + mn) * 255) >> 17;
  // The lighter half measures saturation against the distance from white.
  if ((mx + mn) * 255 > 0xFFFFFF)
    out.saturation = d * 255 / (0x20000 - mx - mn);
  else
    out.saturation = d * 255 / (mx + mn);
  return out;
}

// The hue is cut into six sectors by t = hue * 1092 (65536/60 = 1092.27, so 60 still
// falls in sector 0 and 360 in sector 5); f is the position inside the sector, and
// k = c*(f - 1/2) runs the middle channel from one end of the chroma to the other.
void hslToRGB(const sHSL& hsl, uint8_t* bgr) {
  const int32_t L = hsl.lightness, S = hsl.saturation;
  if (S == 0) {
    bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(L);
    return;
  }
  int32_t hue = hsl.hue;
  // Sector 6 and beyond (hue >= 361) or a negative hue has no sector: take the same
  // angle inside 0..359 rather than leave the output unwritten.
  if (hue > 360 || hue < 0) hue = ((hue % 360) + 360) % 360;
  const int32_t t = hue * 1092;
  const int32_t sector = t >> 16, f = t & 0xFFFF;
  const uint32_t a = static_cast<uint32_t>(S * (L > 127 ? 2 * (255 - L) : 2 * L));
  const int32_t c = static_cast<int32_t>(div255(a));
  const int32_t lo = L - c / 2, hi = lo + c;
  const int32_t k = (c * (f - 0x8000)) >> 16;
  const int32_t up = L + k, down = (L * 65536 - c * (f - 0x8000)) >> 16;
  int32_t r, g, b;
  switch (sector) {
    case 0:
      r = hi, g = up, b = lo;
      break;
    case 1:
      r = down, g = hi, b = lo;
      break;
    case 2:
      r = lo, g = hi, b = up;
      break;
    case 3:
      r = lo, g = down, b = hi;
      break;
    case 4:
      r = up, g = lo, b = hi;
      break;
    default:
      r = hi, g = lo, b = down;
      break;
  }
  bgr[0] = static_cast<uint8_t>(b);
  bgr[1] = static_cast<uint8_t>(g);
  bgr[2] = static_cast<uint8_t>(r);
}

sHSLFix colorToHSLFix(sBGRA p) {
  const int32_t r = fracOfByte(p.R), g = fracOfByte(p.G), b = fracOfByte(p.B);
  sHSLFix out{0, 0, 0};
  if (p.R == p.G && p.G == p.B) {
    out.lightness = p.R << 16;
    return out;
  }
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int32_t d = mx - mn, l = (mx + mn) / 2;
  out.saturation = fixDiv(d, l > 0x8000 ? 2 * kOne - mx - mn : mx + mn) * 255;
  out.hue = fixHue(r, g, b, mx, d);
  out.lightness = l * 255;
  return out;
}

namespace {
// Wraps a 16.16 hue into 0..360 degrees the first form's way, then reads the channel
// off the trapezoid m1 -> m2 (rising 0..60, flat to 180, falling to 240).
int32_t hslFixHueToValue(int32_t m1, int32_t m2, int32_t h) {
  const int32_t almost360 = k360 - 1;
  if (h > k360)
    h = (h - 1) % k360 + 1;
  else if (h < 0)
    h = almost360 - (almost360 - h) % k360;
  int32_t v;
  if (h < 60 * kOneDegreeFix)
    v = m1 + fixMul(m2 - m1, h) / 60;
  else if (h < 180 * kOneDegreeFix)
    v = m2;
  else if (h < 240 * kOneDegreeFix)
    v = m1 + fixMul(m2 - m1, 240 * kOneDegreeFix - h) / 60;
  else
    v = m1;
  return (v * 255) >> 16;
}

// The second form's trapezoid: the hue wrapped by whole turns, the slopes from a
// 64-bit product.
int32_t hueToValueFix(int32_t m1, int32_t m2, int64_t h) {
  h %= k360;
  if (h < 0) h += k360;
  int64_t v;
  if (h < 60 * kOneDegreeFix)
    v = m1 + (int64_t{m2 - m1} * h / 60 >> 16);
  else if (h < 180 * kOneDegreeFix)
    v = m2;
  else if (h < 240 * kOneDegreeFix)
    v = m1 + (int64_t{m2 - m1} * (240 * kOneDegreeFix - h) / 60 >> 16);
  else
    v = m1;
  return static_cast<int32_t>((v * 255) >> 16);
}

void hslMix(int32_t L, int32_t S, int32_t& m1, int32_t& m2) {
  m2 = L > 0x8000 ? L + S - fixMul(L, S) : fixMul(L, S + kOne);
  m1 = 2 * L - m2;
}
}  // namespace

void hslFixToRGB3(const sHSLFix& hsl, uint8_t* bgr) {
  if (hsl.saturation == 0) {
    bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(hsl.lightness >> 16);
    return;
  }
  int32_t m1, m2;
  hslMix(hsl.lightness / 255, hsl.saturation / 255, m1, m2);
  bgr[2] = clampByte(hslFixHueToValue(m1, m2, hsl.hue + 120 * kOneDegreeFix));
  bgr[1] = clampByte(hslFixHueToValue(m1, m2, hsl.hue));
  bgr[0] = clampByte(hslFixHueToValue(m1, m2, hsl.hue - 120 * kOneDegreeFix));
}

sHSLFix rgbToHSLFix(uint32_t rgb) {
  const uint32_t b0 = rgb & 0xFF, b1 = (rgb >> 8) & 0xFF, b2 = (rgb >> 16) & 0xFF;
  sHSLFix out{0, 0, 0};
  if (b0 == b1 && b1 == b2) {
    out.lightness = static_cast<int32_t>(b0 << 16);
    return out;
  }
  const int32_t r = fracOfByte(b0), g = fracOfByte(b1), b = fracOfByte(b2);
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int32_t d = mx - mn, sum = mx + mn;
  out.hue = fixHue(r, g, b, mx, d);
  out.lightness = (sum >> 1) * 255;
  out.saturation = fixDiv(d, (sum >> 1) > 0x8000 ? 2 * kOne - sum : sum) * 255;
  return out;
}

void hslFixToRGB(const sHSLFix& hsl, uint8_t* rgb) {
  if (hsl.saturation == 0) {
    rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(hsl.lightness >> 16);
    return;
  }
  const auto frac = [](int32_t x) { return static_cast<int32_t>((int64_t{x} * 32897) >> 23); };
  int32_t m1, m2;
  hslMix(frac(hsl.lightness), frac(hsl.saturation), m1, m2);
  rgb[0] = clampByte(hueToValueFix(m1, m2, int64_t{hsl.hue} + 120 * kOneDegreeFix));
  rgb[1] = clampByte(hueToValueFix(m1, m2, hsl.hue));
  rgb[2] = clampByte(hueToValueFix(m1, m2, int64_t{hsl.hue} - 120 * kOneDegreeFix));
}

sHSVFix rgbToHSVFix(const uint8_t* rgb) {
  int imax = 0;
  for (int i = 1; i < 3; ++i)
    if (rgb[i] > rgb[imax]) imax = i;  // a tie keeps the lower byte
  const int32_t mx = rgb[imax], mn = std::min({rgb[0], rgb[1], rgb[2]});
  sHSVFix out{0, 0, mx << 16};
  if (mx == 0) return out;
  out.saturation = fixDiv(mx - mn, mx) * 255;
  if (out.saturation == 0) return out;
  const int32_t rc = fixDiv(mx - rgb[0], mx - mn);
  const int32_t gc = fixDiv(mx - rgb[1], mx - mn);
  const int32_t bc = fixDiv(mx - rgb[2], mx - mn);
  int32_t h;
  if (imax == 0)
    h = 60 * (bc - gc);
  else if (imax == 1)
    h = 60 * (2 * kOne + rc - bc);
  else
    h = 60 * (4 * kOne + gc - rc);
  out.hue = h < 0 ? h + k360 : h;
  return out;
}

void hsvToRGBFix(const sHSVFix& hsv, uint8_t* rgb) {
  const int32_t V = hsv.value, S = hsv.saturation;
  if (S == 0) {
    rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(V >> 16);
    return;
  }
  // Whole turns taken off: 360 itself becomes 0, so the sector is always 0..5.
  int32_t h = hsv.hue % k360;
  if (h < 0) h += k360;
  const int32_t sector = h / (60 * kOneDegreeFix);
  const int32_t f = (h % (60 * kOneDegreeFix)) / 60;  // 16.16 fraction of the sector
  // V * (1 - x/255) for an 8.16 x: ((0xFF0000 - x) * V) >> 16 is 255 times too
  // large, which the 16.16 division by 0xFF0000 takes back.
  // The intermediate reaches 255*255*65536, past 32 bits, so the division takes it whole.
  const auto scaled = [V](int32_t x) {
    const int64_t num = (int64_t{kFull - x} * V) >> 16;
    return static_cast<int32_t>(std::nearbyint(static_cast<long double>(num) / kFull * 65536.0L));
  };
  const int32_t p = scaled(S), q = scaled(fixMul(S, f)), t = scaled(fixMul(S, kOne - f));
  int32_t c0, c1, c2;
  switch (sector) {
    case 0:
      c0 = V, c1 = t, c2 = p;
      break;
    case 1:
      c0 = q, c1 = V, c2 = p;
      break;
    case 2:
      c0 = p, c1 = V, c2 = t;
      break;
    case 3:
      c0 = p, c1 = q, c2 = V;
      break;
    case 4:
      c0 = t, c1 = p, c2 = V;
      break;
    default:
      c0 = V, c1 = p, c2 = q;
      break;
  }
  rgb[0] = clampByte(c0 >> 16);
  rgb[1] = clampByte(c1 >> 16);
  rgb[2] = clampByte(c2 >> 16);
}

// Single precision throughout; the evaluation order below is the one the blend kernels'
// packed forms repeat, so both round to the same bytes.
void hcyToRGB(const sHCY& hcy, uint8_t* bgr) {
  const int32_t h = hcy.hue;
  if (hcy.chroma == 0) {
    bgr[0] = bgr[1] = bgr[2] = clampByte(hcy.luma);
    return;
  }
  if (h < 0 || h >= 360) {  // no sector: black
    bgr[0] = bgr[1] = bgr[2] = 0;
    return;
  }
  const float C = static_cast<float>(hcy.chroma) / 255.0f;
  const float Y = static_cast<float>(hcy.luma) / 255.0f;
  const int k = h / 60;
  const float H = 1.0f - std::fabs(static_cast<float>(h % 120) / 60.0f - 1.0f);
  const float X = H * C;
  // Luma weights of the largest and middle channel of each sector.
  static constexpr float kW[3] = {0.2989f, 0.5866f, 0.1145f};  // R, G, B
  static constexpr int kMaxCh[6] = {0, 1, 1, 2, 2, 0};
  static constexpr int kMidCh[6] = {1, 0, 2, 1, 0, 2};
  const float wmax = kW[kMaxCh[k]], wmid = kW[kMidCh[k]];
  float mx, md, mn;
  const float E = Y - (wmax * C + wmid * X);
  if (E >= 0.0f) {
    mx = C + E;
    md = X + E;
    mn = E;
    if (mx > 1.0f) {
      // Too bright for this chroma: the largest chroma that keeps the luma in gamut.
      const float C2 = (1.0f - Y) / (1.0f - wmax - wmid * H);
      const float X2 = H * C2;
      const float E2 = Y - (wmax * C2 + wmid * X2);
      mx = C2 + E2;
      md = X2 + E2;
      mn = E2;
    }
  } else {
    mn = 0.0f;
    mx = Y / (wmax + wmid * H);
    md = H * mx;
  }
  const auto toByte = [](float v) { return clampByte(static_cast<int32_t>(std::nearbyint(v * 255.0f))); };
  float rgb[3];
  rgb[kMaxCh[k]] = mx;
  rgb[kMidCh[k]] = md;
  rgb[3 - kMaxCh[k] - kMidCh[k]] = mn;
  bgr[0] = toByte(rgb[2]);
  bgr[1] = toByte(rgb[1]);
  bgr[2] = toByte(rgb[0]);
}

void cmykToRGB(const sCMYKFix& cmyk, uint8_t* rgb) {
  const int32_t a = fixDiv(kFull - cmyk.k, kFull);
  const int32_t ink[3] = {cmyk.c, cmyk.m, cmyk.y};
  for (int i = 0; i < 3; ++i) {
    const int32_t v = fixMul(kFull - ink[i], a);
    rgb[i] = v + 0x8000 > kFull ? 255 : clampByte((v + 0x8000) >> 16);
  }
}

sCMYKFix rgbToCMYKFix(const uint8_t* rgb) {
  int32_t c[3];
  for (int i = 0; i < 3; ++i) c[i] = kFull - (rgb[i] << 16);
  const int32_t K = std::min({c[0], c[1], c[2]});
  sCMYKFix out{0, 0, 0, K};
  // Pure black is all key: no coloured ink, and no division by 0xFF0000 - K = 0.
  if (K == kFull) return out;
  out.c = fixDiv(c[0] - K, kFull - K) * 255;
  out.m = fixDiv(c[1] - K, kFull - K) * 255;
  out.y = fixDiv(c[2] - K, kFull - K) * 255;
  return out;
}

}  // namespace zv
