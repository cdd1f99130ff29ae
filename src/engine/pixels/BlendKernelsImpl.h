// Inside the blend kernels: the per-channel blend functions B(d, s), the two frames that
// compose them with the weight and the destination alpha, and the pixel forms the packed
// row loops fall back on for their tails. Not for use outside src/pixels.
//
// Notation: d, s a channel of destination and source; dA the destination alpha; w the
// weight; x/255 = div255(x) = (x*32897) >> 23 (exact floor for x <= 65025); div = plain
// integer division; lerp(a, b, w) = (b*w + a*(255 - w))/255 = blendByte(b, a, w).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pixels/BlendKernels.h"
#include "pixels/ColorMath.h"
#include "pixels/ColorSpace.h"

namespace zv::blendimpl {

// ---- B(d, s) of the separable modes, each in 0..255 ------------------------------------------
// Subtract: d - s, floored at 0.
inline uint32_t bSub(uint32_t d, uint32_t s) {
  return d > s ? d - s : 0;
}
// Screen, 1 - (1-d)(1-s) in byte units: (255*255 - (255-d)(255-s))/255. The numerator
// is at most 65025, so the division is exact.
inline uint32_t bScr(uint32_t d, uint32_t s) {
  return div255(65025 - (255 - d) * (255 - s));
}
// Overlay: multiply (2ds) below the destination's midpoint, screen (255 - 2(255-d)(255-s)
// /255, folded into one numerator) above it. Either numerator is at most 2*127*255 =
// 64770 on its own side of the test, so both divisions are exact.
inline uint32_t bOvly(uint32_t d, uint32_t s) {
  return d < 128 ? div255(2 * d * s) : div255(65025 - 2 * (255 - d) * (255 - s));
}
// Hard light: overlay with the source choosing the side. The screen side is expanded to
// 2d + 2s - 255 - 2ds/255, whose 2ds reaches 130050, past the exact range of the
// division; the sum is taken modulo 256 (it stays in 0..255 for every d and s).
inline uint32_t bHard(uint32_t d, uint32_t s) {
  return s < 128 ? div255(2 * d * s) : ((2 * d + 2 * s - 255 - div255(2 * d * s)) & 0xFFu);
}
// Soft light: one lookup in the power-curve table.
inline uint32_t bSoft(uint32_t d, uint32_t s) {
  return softLightTable[s * 256 + d];
}
inline uint32_t bDif(uint32_t d, uint32_t s) {
  return d > s ? d - s : s - d;
}
// Exclusion, d + s - 2ds: as in hard light, 2ds/255 is the extended division and the sum
// is taken modulo 256.
inline uint32_t bExcl(uint32_t d, uint32_t s) {
  return (d + s - div255(2 * d * s)) & 0xFFu;
}
inline uint32_t bDark(uint32_t d, uint32_t s) {
  return std::min(d, s);
}
inline uint32_t bLight(uint32_t d, uint32_t s) {
  return std::max(d, s);
}
// Colour burn, 1 - (1-d)/s: 255 - min(255, (255-d)*255 div s). A black source burns
// everything but white to black.
inline uint32_t bBurn(uint32_t d, uint32_t s) {
  if (s == 0) return d == 255 ? 255 : 0;
  return 255 - std::min<uint32_t>(255, (255 - d) * 255 / s);
}
// Colour dodge, d / (1-s): min(255, d*255 div (255-s)). A white source lifts everything
// but black to white.
inline uint32_t bDodge(uint32_t d, uint32_t s) {
  if (s == 255) return d > 0 ? 255 : 0;
  return std::min<uint32_t>(255, d * 255 / (255 - s));
}
// Linear light, d + 2s - 1: the offset is 256, not 255, so s = 128 is the neutral value.
inline uint32_t bLinear(uint32_t d, uint32_t s) {
  return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(d + 2 * s) - 256, 0, 255));
}
// Vivid light: dodge by 2(s - 1/2) in the light half, burn by 2s in the dark half. The
// doubled source shows up as a halving of the quotient.
inline uint32_t bVivid(uint32_t d, uint32_t s) {
  if (s == 255) return 255;
  if (s >= 128) return std::min<uint32_t>(255, (d * 255 / (255 - s)) >> 1);
  if (s == 0) return 0;
  return 255 - std::min<uint32_t>(255, ((255 - d) * 255 / s) >> 1);
}
// Pin light: d clamped into [2s - 255, 2s].
inline uint32_t bPin(uint32_t d, uint32_t s) {
  const int32_t s2 = static_cast<int32_t>(2 * s);
  return static_cast<uint32_t>(std::min(std::max(static_cast<int32_t>(d), s2 - 255), s2));
}

// A blend functor fills out[0..2] (B, G, R) with B(d, s) of the whole colour.
template <uint32_t (*F)(uint32_t, uint32_t)>
struct Sep {
  static void blend(sBGRA d, sBGRA s, uint8_t* out) {
    out[0] = static_cast<uint8_t>(F(d.B, s.B));
    out[1] = static_cast<uint8_t>(F(d.G, s.G));
    out[2] = static_cast<uint8_t>(F(d.R, s.R));
  }
};

// ---- the non-separable modes ---------------------------------------------------------------
// Hue of a colour that is not gray, in whole degrees: the sector (red, green or blue
// largest, tested in that order) and the position inside it, divided in floating point
// and rounded to nearest, ties to even. Any precision gives the same degrees: a true
// half lies on the quotient exactly, and any other quotient is at least 1/510 from a half.
inline int32_t hueOf(int32_t r, int32_t g, int32_t b) {
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float range = static_cast<float>(mx - mn);
  int32_t h;
  if (r == mx)
    h = static_cast<int32_t>(std::nearbyint(static_cast<float>((g - b) * 60) / range));
  else if (g == mx)
    h = static_cast<int32_t>(std::nearbyint(static_cast<float>((b - r) * 60) / range)) + 120;
  else
    h = static_cast<int32_t>(std::nearbyint(static_cast<float>((r - g) * 60) / range)) + 240;
  return h < 0 ? h + 360 : h;
}
inline bool isGray(sBGRA p) {
  return p.R == p.G && p.G == p.B;
}
inline int32_t chromaOf(sBGRA p) {
  return std::max({p.R, p.G, p.B}) - std::min({p.R, p.G, p.B});
}
inline int32_t hueOrZero(sBGRA p) {
  return isGray(p) ? 0 : hueOf(p.R, p.G, p.B);
}

// Hue: the source's hue with the destination's chroma and luma; a gray source has no hue
// and paints the destination's luma as gray.
struct NsHue {
  static void blend(sBGRA d, sBGRA s, uint8_t* out) {
    if (isGray(s)) {
      out[0] = out[1] = out[2] = luminance(d);
      return;
    }
    hcyToRGB({hueOf(s.R, s.G, s.B), chromaOf(d), luminance(d)}, out);
  }
};
// Saturation: the destination's hue and luma with the source's chroma. A gray
// destination has no hue to keep and stays as it is (B = d, which lerps to d exactly).
struct NsSaturation {
  static void blend(sBGRA d, sBGRA s, uint8_t* out) {
    if (isGray(d)) {
      out[0] = d.B, out[1] = d.G, out[2] = d.R;
      return;
    }
    hcyToRGB({hueOf(d.R, d.G, d.B), chromaOf(s), luminance(d)}, out);
  }
};
// The older saturation gives a gray destination hue 0 (red) and the source's chroma.
struct NsSaturationOld {
  static void blend(sBGRA d, sBGRA s, uint8_t* out) {
    hcyToRGB({hueOrZero(d), chromaOf(s), luminance(d)}, out);
  }
};
struct NsColor {
  static void blend(sBGRA d, sBGRA s, uint8_t* out) {
    hcyToRGB({hueOrZero(s), chromaOf(s), luminance(d)}, out);
  }
};
struct NsLuminosity {
  static void blend(sBGRA d, sBGRA s, uint8_t* out) {
    hcyToRGB({hueOrZero(d), chromaOf(d), luminance(s)}, out);
  }
};

// ---- frames ---------------------------------------------------------------------------------
inline void copySourceWithAlpha(sBGRA* dst, uint32_t col, uint32_t a) {
  *dst = sBGRA::fromU32((col & 0x00FFFFFFu) | (a << 24));
}
// The union alpha a + b - ab (as bytes: a + b - a*b/255). It never exceeds 255, because
// a + b - 255 <= a*b/255 and the left side is a whole number.
inline uint32_t unionAlpha(uint32_t a, uint32_t b) {
  return a + b - div255(a * b);
}

// fnBlt: each colour channel becomes lerp(d, B, w); the alpha byte stays. w = 255 gives
// B exactly, w = 0 gives d exactly.
template <class F>
void bltFrame(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  uint8_t b[3];
  F::blend(*dst, sBGRA::fromU32(col), b);
  dst->B = blendByte(b[0], dst->B, w);
  dst->G = blendByte(b[1], dst->G, w);
  dst->R = blendByte(b[2], dst->R, w);
}

// fnMix: Co*ao = Cs*as*(1 - ab) + Cb*ab*(1 - as) + as*ab*B, in byte units. The last two
// terms are folded first: V = lerp(B, s, 255 - dA) is what the source shows where it
// meets this destination (B where the destination is opaque, s where it is absent); the
// source of coverage w is then laid over the destination colour weighted by its alpha,
//   c = ((255 - w) * (dA*d/255) + w*V) div n,   n = w + dA - w*dA/255 (the union alpha).
// The numerator is at most 255*n, so c is a byte. An opaque destination takes the fnBlt
// (the same value: n = 255 and the division is exact), a transparent one the source.
template <class F, fptrPixelPut4core Blt>
void mixFrame(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const uint32_t dA = dst->A;
  if (dA == 0) return copySourceWithAlpha(dst, col, w);
  if (dA == 255) return Blt(dst, col, w);
  const sBGRA s = sBGRA::fromU32(col);
  uint8_t v[3];
  F::blend(*dst, s, v);
  const uint32_t n = unionAlpha(w, dA);
  const auto ch = [&](uint8_t& d, uint32_t sv, uint32_t bv) {
    const uint32_t V = blendByte(sv, bv, 255 - dA);
    d = static_cast<uint8_t>(((255 - w) * div255(dA * d) + w * V) / n);
  };
  ch(dst->B, s.B, v[0]);
  ch(dst->G, s.G, v[1]);
  ch(dst->R, s.R, v[2]);
  dst->A = static_cast<uint8_t>(n);
}

// ---- multiply and normal, which have frames of their own ---------------------------------------
// Multiply fnBlt: the source is whitened by 1 - w first, k = 255 - (255 - s)*w/255, then
// multiplied, d*k/255; with w = 255, k = s, and w = 0 gives k = 255 and d back.
inline void mulBltPixel(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const auto ch = [w](uint8_t& d, uint32_t s) {
    d = static_cast<uint8_t>(div255(d * (255 - div255((255 - s) * w))));
  };
  ch(dst->B, col & 0xFF);
  ch(dst->G, (col >> 8) & 0xFF);
  ch(dst->R, (col >> 16) & 0xFF);
}
// Multiply fnMix, the separable formula with B = ds/255 and both alphas kept apart:
//   c*n = d*dA + s*w + (ds/255 - d - s)*p,   p = dA*w/255 (the overlap),
// i.e. d where only the destination is, s where only the source is and their product
// where both are. The sum is never negative (p <= dA and p <= w) and at most 255*n, so
// the reciprocal table's R(x, n) divides it exactly.
inline void mulMixPixel(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const uint32_t dA = dst->A;
  if (dA == 0) return copySourceWithAlpha(dst, col, w);
  if (dA == 255) return mulBltPixel(dst, col, w);
  const uint32_t p = div255(dA * w), n = dA + w - p;
  const auto ch = [&](uint8_t& d, uint32_t s) {
    const uint32_t x = d * dA + s * w - (d + s - div255(d * s)) * p;
    d = static_cast<uint8_t>(reciprocalDiv(x, n));
  };
  ch(dst->B, col & 0xFF);
  ch(dst->G, (col >> 8) & 0xFF);
  ch(dst->R, (col >> 16) & 0xFF);
  dst->A = static_cast<uint8_t>(n);
}
// Normal fnMix: the source (coverage w) over the destination, whose share shrinks to
// da' = dA*(255 - w)/255; c = R(d*da' + s*w, n) with the union alpha n. da' + w <= n,
// so the sum is at most 255*n and R divides exactly. w = 255 or dA = 0 leaves only the
// source.
inline void stdMixPixel(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const uint32_t dA = dst->A;
  if (w == 255 || dA == 0) return copySourceWithAlpha(dst, col, w);
  if (dA == 255) return blendPixel(dst, col, w);
  const uint32_t n = unionAlpha(dA, w), da = div255(dA * (255u - w));
  const auto ch = [&](uint8_t& d, uint32_t s) { d = static_cast<uint8_t>(reciprocalDiv(d * da + s * w, n)); };
  ch(dst->B, col & 0xFF);
  ch(dst->G, (col >> 8) & 0xFF);
  ch(dst->R, (col >> 16) & 0xFF);
  dst->A = static_cast<uint8_t>(n);
}

}  // namespace zv::blendimpl
