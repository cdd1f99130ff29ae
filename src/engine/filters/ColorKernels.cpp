// The colour adjustments: each builds one 256-entry table from its record and hands it to
// a table pass (FilterUtil4), which applies it over dstRect weighted by the selection.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "brush/Gradient.h"
#include "filters/FilterKernels.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// Gives the record typed as T, or null when the parameters are invalid, the record is absent or
// its length is not exactly sizeof(T). The pointer is the caller's own memory, so it lasts no
// longer than obj.
template <class T>
const T* validRecord(const sFlt4Params* p, const void* obj, int32_t len) {
  return isValidFlt4Params(p) && obj && len == int32_t(sizeof(T)) ? static_cast<const T*>(obj) : nullptr;
}

// a / b in 16.16, rounded to nearest (halves away from zero).
int64_t fixDivWide(int64_t a, int64_t b) {
  // b must not be zero: the quotient would be infinite or not a number, which llround cannot turn
  // into an integer. The limits set by sanitizeLevels keep the divisors in levelCurve positive.
  return std::llround(double(a) * 65536.0 / double(b));
}

// All five are 16.16 with 65536 as full scale, except that mid runs to just under twice that:
// 65536 (100 percent) is the neutral middle.
struct SLevelCurve {
  int32_t black, mid, white, outBlack, outWhite;
};

// Maps x from the input range to 0..1, bends it by mid, then spreads it over the output range. A
// mid under 65536 lightens in both forms: at 32768 the linear form sends a quarter to one half,
// and the power form does the same through the square root.
int32_t levelCurve(const SLevelCurve& c, int32_t x, bool linear) {
  int64_t t = fixDivWide(int64_t(x) - c.black, int64_t(c.white) - c.black);
  int64_t u;
  if (linear) {
    // The middle input maps to one half; below and above it the mapping is linear.
    const int64_t m = (int64_t(c.mid) + 1) / 2;
    if (m < t)
      u = fixDivWide(fixMulWide(t - m, 32768), 65536 - m) + 32768;
    else
      u = fixDivWide(fixMulWide(t, 32768), m);
  } else {
    // The power form clamps first because pow of a negative base with a fractional exponent is not
    // a number; the linear form can wait for the clamp on u.
    t = std::clamp<int64_t>(t, 0, 65536);
    if (c.mid <= 65536) {
      const float e = std::pow(float(t) / 65536.0f, float(c.mid) / 65536.0f);
      u = int64_t(e * 65536.0f);
    } else {
      // The mirror image of the other branch, run from the white end: mid 98304 gives exponent
      // 0.5, so t of three quarters becomes 1 - sqrt(0.25), one half.
      const float e = std::pow(float(65536 - t) / 65536.0f, float(131072 - c.mid) / 65536.0f);
      u = 65536 - int64_t(e * 65536.0f);
    }
  }
  u = std::clamp<int64_t>(u, 0, 65536);
  // outBlack may lie above outWhite; the difference is then negative and the channel comes out
  // inverted.
  return int32_t(std::clamp<int64_t>(c.outBlack + fixMulWide(u, int64_t(c.outWhite) - c.outBlack), 0, 65536));
}

}  // namespace

// Byte level to 16.16 with both ends exact: 0 gives 0, 128 gives 32897 and 255 gives 65536.
int32_t levelToFix(int32_t v) {
  return std::min(int32_t(double(v) * 65536.0 / 255.0 + 0.5), 65536);
}
int32_t percentToFix(int32_t p) {
  return int32_t(double(p) * 655.36 + 0.5);
}

// Works on a copy. The record is read as bytes in groups of four, one byte per channel: black at
// 0, middle at 4, white at 8, then output black at 12 and output white at 16, which need no
// repair.
sFltObj6 sanitizeLevels(const sFltObj6& in) {
  sFltObj6 r = in;
  for (int c = 0; c < 4; ++c) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
    uint8_t &black = bytes[c], &mid = bytes[4 + c], &white = bytes[8 + c];
    if (white <= black) {
      // A record that names no input range: keep the black level and open one step above it.
      if (black == 255) black = 254;
      // Black was lowered to 254 first because 255 + 1 would wrap to 0 in a byte. Black 255 with
      // white 10 thus becomes 254 and 255.
      white = uint8_t(black + 1);
    }
    // At 0 or 200 percent one of the two divisors of the linear form, m or 65536 - m, would be
    // zero.
    mid = std::clamp<uint8_t>(mid, 1, 199);
  }
  return r;
}

// Builds the table from a repaired copy of the record, so callers may pass it raw. Alpha entries
// are the identity.
void levelsTable(const sFltObj6& rec, SChannelTable& t) {
  const sFltObj6 r = sanitizeLevels(rec);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
  const bool linear = b[20] != 0;
  SLevelCurve c[4];
  for (int ch = 0; ch < 4; ++ch)
    c[ch] = {levelToFix(b[ch]), percentToFix(b[4 + ch]), levelToFix(b[8 + ch]), levelToFix(b[12 + ch]),
             levelToFix(b[16 + ch])};
  for (int i = 0; i < 256; ++i) {
    const int32_t x = levelToFix(i);
    uint8_t out[3];
    for (int ch = 1; ch <= 3; ++ch) {
      // The channel's own curve runs first and the common curve, channel 0, is applied to its
      // result; swapping them changes the picture whenever both are bent.
      const int32_t z = levelCurve(c[0], levelCurve(c[ch], x, linear), linear);
      out[ch - 1] = uint8_t(std::min(int32_t(double(z) * 255.0 / 65536.0 + 0.5), 255));
    }
    // Record channels 1, 2, 3 are red, green, blue.
    t.e[i] = sBGRA{out[2], out[1], out[0], uint8_t(i)};
  }
}

bool levelsKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj6* r = validRecord<sFltObj6>(p, obj, len);
  if (!r) return false;
  SChannelTable t;
  levelsTable(*r, t);
  return applyChannelTable(p, t, true);
}

// The linear form scales around the middle and adds b both before and after, so with k = 0 a b of
// 10 takes 100 to 120. The other form sums two power-curve offsets.
void brightnessContrastTable(int32_t b, int32_t k, bool linear, uint8_t out[256]) {
  if (linear) {
    int64_t n = 65536, d = 65536;
    // Neither end degenerates: k = -100 leaves n at 1, almost flat, and k = 100 leaves d at 100, a
    // slope of about 655, so the division never meets zero.
    if (k < 0)
      n = std::min<int64_t>(65536 + (int64_t(k) * 65536 + 50) / 100, 65536);
    else
      d = 65536 - std::min<int64_t>((int64_t(k) * 65436 + 50) / 100, 65535);
    for (int i = 0; i < 256; ++i)
      out[i] = uint8_t(std::clamp<int64_t>((int64_t(i) + b - 127) * n / d + b + 127, 0, 255));
    return;
  }
  // An exponent from a setting: 0 gives 1 (no change), -100 gives 0.3 and 100 gives its
  // reciprocal, about 3.33.
  auto g = [](int32_t v) {
    const float f = 1.0f - 0.007f * float(std::abs(v));
    return v >= 0 ? 1.0f / f : f;
  };
  // Offsets from the identity, as fractions of full scale. Brightness and contrast are both taken
  // at the input value and added, not chained.
  float d[256];
  const float gb = g(-b);
  for (int i = 0; i < 256; ++i) {
    const float e = float(i) / 255.0f;
    d[i] = std::pow(e, gb) - e;
  }
  // Each half gets its own curve with reciprocal exponents, making an S shape: a positive k
  // darkens the lower half and lightens the upper. Entries 0, 127, 128 and 255 get no contrast
  // offset.
  const float gk = g(k), gnk = g(-k);
  for (int i = 0; i < 128; ++i) {
    const float e = float(i) / 127.0f;
    d[i] += std::pow(e, gk) - e;
    d[i + 128] += std::pow(e, gnk) - e;
  }
  for (int i = 0; i < 256; ++i) {
    const float v = std::clamp(float(i) + d[i] * 255.0f, -1.0f, 256.0f);
    out[i] = uint8_t(std::clamp(int32_t(v), 0, 255));
  }
}

bool brightnessContrastKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj4* r = validRecord<sFltObj4>(p, obj, len);
  if (!r) return false;
  // Values beyond the dialog's range would take the power curve past its pole.
  const int32_t b = std::clamp(r->data0.all(), -100, 100), k = std::clamp(r->data1.all(), -100, 100);
  uint8_t v[256];
  brightnessContrastTable(b, k, r->data2.b(0) != 0, v);
  return applyChannelTable(p, grayChannelTable(v), true);
}

bool gammaKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj4* r = validRecord<sFltObj4>(p, obj, len);
  if (!r) return false;
  const float g[3] = {r->data0.asFloat(), r->data1.asFloat(), r->data2.asFloat()};
  for (float v : g)
    if (!std::isfinite(v)) return false;
  SChannelTable t;
  for (int i = 0; i < 256; ++i) {
    uint8_t c[3];
    for (int k = 0; k < 3; ++k) {
      const float v = std::pow(float(i) / 255.0f, g[k]) * 255.0f;
      c[k] = uint8_t(std::clamp(v, 0.0f, 255.0f));
    }
    t.e[i] = sBGRA{c[2], c[1], c[0], uint8_t(i)};
  }
  return applyChannelTable(p, t, true);
}

// At least two levels, or n - 1 would divide by zero. With 4 levels, 100 falls in step 1 and gives
// 85; 255 falls in step 4, one too many, and the clamp brings 340 back to 255.
void posterizeTable(int32_t levels, uint8_t out[256]) {
  const int32_t n = std::clamp(levels, 2, 255);
  for (int32_t i = 0; i < 256; ++i) out[i] = uint8_t(std::clamp((i * n / 255) * 255 / (n - 1), 0, 255));
}

bool posterizeKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = validRecord<sFltObj2>(p, obj, len);
  if (!r) return false;
  uint8_t v[256];
  posterizeTable(r->data0.all(), v);
  return applyChannelTable(p, grayChannelTable(v), true);
}

// The factor 255 makes a hard step: a threshold of 128 sends 127 to 0 and 128 to 255. Thresholds 0
// and 1 act alike, leaving just entry 0 black.
void thresholdTable(int32_t threshold, uint8_t out[256]) {
  const int32_t c = std::clamp(threshold - 1, 0, 254);
  for (int32_t i = 0; i < 256; ++i) out[i] = uint8_t(std::clamp((i - c) * 255, 0, 255));
}

bool thresholdKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = validRecord<sFltObj2>(p, obj, len);
  if (!r) return false;
  uint8_t v[256];
  thresholdTable(r->data0.b(0), v);
  const SChannelTable t = grayChannelTable(v);
  if (r->data0.b(1)) return applyLumaRGBTable(p, t, true);
  return applyLumaColorTable(p, t.e, true);
}

bool negativeKernel(sFlt4Params* p, const void*, int32_t len) {
  if (len != 0 || !isValidFlt4Params(p)) return false;
  uint8_t v[256];
  for (int i = 0; i < 256; ++i) v[i] = uint8_t(255 - i);
  return applyChannelTable(p, grayChannelTable(v), true);
}

bool monochromeKernel(sFlt4Params* p, const void*, int32_t len) {
  if (len != 0 || !isValidFlt4Params(p)) return false;
  sBGRA t[256];
  for (int i = 0; i < 256; ++i) t[i] = sBGRA{uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)};
  return applyLumaColorTable(p, t, true);
}

// Matches by function address; null or a kernel not listed answers false. A kernel that needs the
// layer's earlier content must stay off the list.
bool kernelWritesWholeLayer(fptrFilter4 fn) {
  // One table pass each (hue/saturation: one pass from the flow; the Gaussian: from the
  // backup; the median, the sharpens and the motion blur: rows from the flow through the
  // row puts), nothing read before it.
  static const fptrFilter4 kWhole[] = {
      levelsKernel,      brightnessContrastKernel, gammaKernel,         posterizeKernel,
      thresholdKernel,   negativeKernel,           monochromeKernel,    solarizationKernel,
      gradientMapKernel, hueSaturationKernel,      gaussBlurKernel,     medianKernel,
      sharpenKernel,     sharpenStrongKernel,      sharpenCustomKernel, motionBlurKernel};
  return fn && std::find(std::begin(kWhole), std::end(kWhole), fn) != std::end(kWhole);
}

// Turns darkness into opacity: opaque black stays opaque, white becomes clear. The result lives in
// the alpha, so with layerPrt set it succeeds without touching the layer.
bool dens2AKernel(sFlt4Params* p, const void* obj, int32_t len) {
  const sFltObj2* r = validRecord<sFltObj2>(p, obj, len);
  if (!r) return false;
  if (p->layerPrt) return true;
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize({p->layerTC->Width(), p->layerTC->Height()})) ||
      !intersectRect(d, rectOfSize(p->flowTC->size())))
    return true;
  const sBGRA rc = sBGRA::fromU32(uint32_t(r->data0.all()));
  const bool mode1 = r->data1.b(0) != 0;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      const sBGRA s = *p->flowTC->pixel(x, y);
      const uint32_t dens = 255u - luminance(s);
      sBGRA c = rc;
      if (mode1) {
        if (dens == 0)
          c = s;
        else
          c = sBGRA{blendByte(rc.B, s.B, uint32_t(m)), blendByte(rc.G, s.G, uint32_t(m)),
                    blendByte(rc.R, s.R, uint32_t(m)), 0};
      }
      // Replaces whatever alpha the chosen colour had; density 100 on a half-opaque pixel gives
      // about 50.
      c.A = mul255(dens, s.A);
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) PutColorLerpAlpha(q, c.u32(), uint8_t(m));
    }
  return true;
}

// The gradient laid from 0 to 510 pixels, sampled at the odd points 1, 3, .., 511: one
// colour per luminance. The gradient's colour has red in its low byte; the table holds
// pixel order.
bool gradientMapTable(const CColorSlotGroup& g, bool reverse, SChannelTable& t) {
  CGradation grad(TPoint{0, 0}, &g, TPoint{510 * 65536, 0});
  for (int j = 0; j < 256; ++j) {
    const uint32_t c = grad.getColor(TPoint{2 * j + 1, 0});
    const sBGRA px{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
    // Reversing changes where a sample is stored, not where it is taken: the first colour lands in
    // entry 255.
    t.e[reverse ? 255 - j : j] = px;
  }
  return true;
}

// The record holds a pointer to the gradient, which must stay alive for the call; a null one is
// refused.
bool gradientMapKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != kFltObjGradientMapLen) return false;
  const sFltObjGradientMap& r = *static_cast<const sFltObjGradientMap*>(obj);
  if (!r.crsg) return false;
  SChannelTable t;
  gradientMapTable(*r.crsg, r.reverse, t);
  return applyLumaRGBTable(p, t, r.protect);
}

}  // namespace zv
