// The painting (put) and merging kernels. Notation as in the blend kernels: d, s a channel
// of destination and source, dA and colA their alphas, w the weight, x/255 = div255(x),
// div = plain integer division (here mostly exact division, where the puts differ from
// the compositing kernels by a step now and then: screen put 222 where the fnBlt gives 221).
#include "pixels/BlendPut.h"
#include "pixels/BlendPutRow.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "pixels/BlendKernels.h"
#include "pixels/BlendKernelsImpl.h"
#include "pixels/exUtils.h"

namespace zv {

using namespace blendimpl;

namespace {

inline uint32_t chan(uint32_t c, int i) {
  return (c >> (8 * i)) & 0xFFu;
}
inline uint32_t packRGB(uint32_t b, uint32_t g, uint32_t r) {
  return b | (g << 8) | (r << 16);
}
inline uint8_t alphaWeight(uint32_t col, uint8_t w) {
  return static_cast<uint8_t>(w * (col >> 24) / 255);
}

// fnPut of a separable mode: blendPixel of B'(d, s), channel by channel.
template <uint32_t (*F)(uint32_t, uint32_t)>
void putSep(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  blendPixel(dst, packRGB(F(dst->B, chan(col, 0)), F(dst->G, chan(col, 1)), F(dst->R, chan(col, 2))), w);
}

// Screen: d + s - ds/255 (the fnBlt folds it into one exact division and lands one step
// lower now and then).
uint32_t pScr(uint32_t d, uint32_t s) {
  return screenByte(d, s);
}
// Overlay with exact division: 2ds div 255 in the dark half of the destination,
// (65025 - 2(255-s)(255-d)) div 255 in the light half.
uint32_t pOvly(uint32_t d, uint32_t s) {
  return d >= 128 ? (65025 - 2 * (255 - s) * (255 - d)) / 255 : 2 * d * s / 255;
}
// Hard light: the same with the source choosing the half.
uint32_t pHard(uint32_t d, uint32_t s) {
  return s >= 128 ? (65025 - 2 * (255 - d) * (255 - s)) / 255 : 2 * d * s / 255;
}

// D(d) of the soft-light put, in bytes: x = d as a 16.16 fraction; below 0.25 the cubic
// ((16x - 12)x + 4)x by 16.16 products, above it sqrt(x); scaled back by *255 >> 16.
// 256 values, computed once.
const std::array<int32_t, 256>& softLightD() {
  static const std::array<int32_t, 256> table = [] {
    std::array<int32_t, 256> t{};
    for (int32_t d = 0; d < 256; ++d) {
      const int32_t x = d * 65536 / 255;
      const int32_t D = x <= 0x4000 ? fixMul(fixMul(16 * x - 12 * 65536, x) + 4 * 65536, x) : fixSqrt(x);
      t[d] = (D * 255) >> 16;
    }
    return t;
  }();
  return table;
}
// Soft light in its textbook form: a dark source darkens by d(1-d)(1-2s), a light one
// lightens towards D(d) by (2s-1):
//   s < 128:  (255d - (255 - 2s) * (d(255 - d)/255)) div 255
//   s >= 128: (255d + (2s - 255) * (D(d) - d)) div 255
// Neither numerator is negative (d(255-d)/255 <= d and D(d) >= d for a byte d).
uint32_t pSoft(uint32_t d, uint32_t s) {
  const int32_t di = static_cast<int32_t>(d), si = static_cast<int32_t>(s);
  if (si < 128)
    return static_cast<uint32_t>((255 * di - (255 - 2 * si) * static_cast<int32_t>(div255(d * (255 - d)))) /
                                 255);
  return static_cast<uint32_t>((255 * di + (2 * si - 255) * (softLightD()[d] - di)) / 255);
}
// Exclusion: d + s - 2(ds/255), the product divided before it is doubled.
uint32_t pExcl(uint32_t d, uint32_t s) {
  return d + s - 2 * div255(d * s);
}

// fnPutA of any put: the source alpha folded into the weight by exact division.
template <fptrPixelPut4core Put>
void putAlpha(sBGRA* dst, uint32_t col, uint8_t w) {
  Put(dst, col, alphaWeight(col, w));
}

// The non-separable puts: setSatLum builds the target colour, blendPixel lays it in.
inline uint32_t lumOf(uint32_t c) {
  return luminance(sBGRA::fromU32(c));
}
inline int32_t chromaOfU(uint32_t c) {
  return chromaOf(sBGRA::fromU32(c));
}

}  // namespace

// ---- shared puts and merges ----------------------------------------------------------------
void mixMultiplyA(sBGRA* dst, uint32_t col, uint8_t w) {
  mixMultiply(dst, col, alphaWeight(col, w));
}
void mixAddA(sBGRA* dst, uint32_t col, uint8_t w) {
  mixAdd(dst, col, alphaWeight(col, w));
}
void mixSubtractA(sBGRA* dst, uint32_t col, uint8_t w) {
  mixSubtract(dst, col, alphaWeight(col, w));
}

void PutColorAlphaCoverage(sBGRA* dst, uint32_t col, uint8_t w) {
  blendPixel(dst, col, static_cast<uint8_t>(div255(w * (col >> 24))));
}

// Over a translucent pixel the new alpha is a' = a + (255 - a)*w/255, and the colour is
// mixed by the share the new paint has in it, w*255 div a'. a' >= w, so that share is a
// weight 0..255.
void PutColorOnTransparent(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  if (w == 255) {
    *dst = sBGRA::fromU32(col | 0xFF000000u);
    return;
  }
  const uint32_t a = dst->A;
  if (a == 255) return blendPixel(dst, col, w);
  const uint32_t na = a + div255((255 - a) * w);
  dst->A = static_cast<uint8_t>(na);
  blendPixelSIMD(dst, col, static_cast<uint8_t>(w * 255u / na));
}

void PutColorOnTransparentA(sBGRA* dst, uint32_t col, uint8_t w) {
  PutColorOnTransparent(dst, col, static_cast<uint8_t>(div255(w * (col >> 24))));
}

void putColorOnTransparentARow(sBGRA* dst, uint32_t col, const uint8_t* cover, int32_t n) {
  const CTransparentRowPut put(col);
  put(dst, cover, n);
}

// e = w*colA/255 is the source's coverage, g = dA*e/255 the overlap, n = dA + e - g the
// union. Where one side lies alone it keeps its colour; the overlap takes the product:
//   c*n = d*dA + s*e - g*(s + d - ds/255)   (the screen of d and s taken back out of the overlap).
void mergeMultiply(sBGRA* dst, uint32_t col, uint8_t w) {
  const int32_t dA = dst->A, e = static_cast<int32_t>(div255(w * (col >> 24)));
  const int32_t g = static_cast<int32_t>(div255(static_cast<uint32_t>(dA * e))), n = dA + e - g;
  dst->A = static_cast<uint8_t>(n);
  if (n == 0) return;
  const auto ch = [&](uint8_t& d, int32_t s) {
    const int32_t x =
        d * dA + s * e - g * (s + d - static_cast<int32_t>(div255(static_cast<uint32_t>(d * s))));
    d = static_cast<uint8_t>(std::clamp(x / n, 0, 255));
  };
  ch(dst->B, static_cast<int32_t>(chan(col, 0)));
  ch(dst->G, static_cast<int32_t>(chan(col, 1)));
  ch(dst->R, static_cast<int32_t>(chan(col, 2)));
}

// Both colours weighted by their coverage, (d*dA + s*e) div n; where both sides are
// present the divisor is 255, so the colours add up (saturating) instead of averaging.
void mergeWeightedSum(sBGRA* dst, uint32_t col, uint8_t w) {
  const int32_t dA = dst->A, e = static_cast<int32_t>(div255(w * (col >> 24)));
  const int32_t g = static_cast<int32_t>(div255(static_cast<uint32_t>(dA * e)));
  if (dA + e == g) return;
  const int32_t n = (dA && e) ? 255 : dA + e - g;
  const auto ch = [&](uint8_t& d, int32_t s) {
    d = static_cast<uint8_t>(std::clamp((d * dA + s * e) / n, 0, 255));
  };
  ch(dst->B, static_cast<int32_t>(chan(col, 0)));
  ch(dst->G, static_cast<int32_t>(chan(col, 1)));
  ch(dst->R, static_cast<int32_t>(chan(col, 2)));
  dst->A = static_cast<uint8_t>(n);
}

// ---- setSatLum --------------------------------------------------------------------------------
// The base colour stretched to chroma S (each channel (c - lo)*S div (hi - lo)), then
// shifted to luma L. Darkening scales all three towards black (c*L div y); a lift that
// would push the base's largest channel past 255 instead pulls the colour towards white:
// each channel's distance from hi, c0 = hi - c, is scaled so the luma lands on L,
// c = 255 - c0*(255 - L) div lum(c0), the divisor at least 1.
uint32_t setSatLum(uint32_t base, int32_t S, int32_t L) {
  const int32_t R = static_cast<int32_t>(chan(base, 2)), G = static_cast<int32_t>(chan(base, 1)),
                B = static_cast<int32_t>(chan(base, 0));
  const int32_t lo = std::min({R, G, B}), hi = std::max({R, G, B});
  const uint32_t alpha = base & 0xFF000000u;
  const auto out = [alpha](int32_t r, int32_t g, int32_t b) {
    return alpha |
           packRGB(static_cast<uint32_t>(std::clamp(b, 0, 255)), static_cast<uint32_t>(std::clamp(g, 0, 255)),
                   static_cast<uint32_t>(std::clamp(r, 0, 255)));
  };
  if (S == 0 || hi == lo) return out(L, L, L);
  int32_t r = (R - lo) * S / (hi - lo), g = (G - lo) * S / (hi - lo), b = (B - lo) * S / (hi - lo);
  const int32_t y = luminance3(r, g, b), diff = L - y;
  if (hi + diff <= 255) {
    if (diff < 0) {  // y > L >= 0 here, so y is a safe divisor
      r = r * L / y, g = g * L / y, b = b * L / y;
    } else {
      r += diff, g += diff, b += diff;
    }
    return out(r, g, b);
  }
  const int32_t v = 255 - L;
  const int32_t r0 = hi - r, g0 = hi - g, b0 = hi - b;
  int32_t u = luminance3(r0, g0, b0);
  if (u == 0 || u == 1) u = 1;
  return out(255 - r0 * v / u, 255 - g0 * v / u, 255 - b0 * v / u);
}

// ---- fnPut ------------------------------------------------------------------------------------
void putSCR(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<pScr>(dst, col, w);
}
void putOVLY(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<pOvly>(dst, col, w);
}
void putHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<pHard>(dst, col, w);
}
void putSOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<pSoft>(dst, col, w);
}
void putDIF(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<bDif>(dst, col, w);
}
void putEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<pExcl>(dst, col, w);
}
void putDARK(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<bDark>(dst, col, w);
}
void putLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<bLight>(dst, col, w);
}
void putBURN(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<bBurn>(dst, col, w);
}
void putDODGE(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<bDodge>(dst, col, w);
}
void putLINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<bLinear>(dst, col, w);
}
void putVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<bVivid>(dst, col, w);
}
void putPINLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putSep<bPin>(dst, col, w);
}

// Not a lerp: the inverted source is subtracted by its weight, d - (255 - s)*w/255.
void putSUBNEG(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const auto ch = [w](uint8_t& d, uint32_t s) {
    d = static_cast<uint8_t>(std::max<int32_t>(0, d - static_cast<int32_t>(div255((255 - s) * w))));
  };
  ch(dst->B, chan(col, 0));
  ch(dst->G, chan(col, 1));
  ch(dst->R, chan(col, 2));
}

void putHUE(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const uint32_t d = dst->u32();
  blendPixel(dst, setSatLum(col, chromaOfU(d), static_cast<int32_t>(lumOf(d))), w);
}
void putSATURATION(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const uint32_t d = dst->u32();
  blendPixel(dst, setSatLum(d, chromaOfU(col), static_cast<int32_t>(lumOf(d))), w);
}
void putCOLOR(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const uint32_t d = dst->u32();
  blendPixel(dst, setSatLum(col, chromaOfU(col), static_cast<int32_t>(lumOf(d))), w);
}
void putLUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const uint32_t d = dst->u32();
  blendPixel(dst, setSatLum(d, chromaOfU(d), static_cast<int32_t>(lumOf(col))), w);
}

void putASCR(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putSCR>(dst, col, w);
}
void putAOVLY(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putOVLY>(dst, col, w);
}
void putAHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putHARDLIGHT>(dst, col, w);
}
void putASOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putSOFTLIGHT>(dst, col, w);
}
void putADIF(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putDIF>(dst, col, w);
}
void putAEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putEXCLUSION>(dst, col, w);
}
void putADARK(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putDARK>(dst, col, w);
}
void putALIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putLIGHT>(dst, col, w);
}
void putABURN(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putBURN>(dst, col, w);
}
void putADODGE(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putDODGE>(dst, col, w);
}
void putAHUE(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putHUE>(dst, col, w);
}
void putASATURATION(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putSATURATION>(dst, col, w);
}
void putACOLOR(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putCOLOR>(dst, col, w);
}
void putALUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putLUMINOSITY>(dst, col, w);
}
void putASUBNEG(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putSUBNEG>(dst, col, w);
}
void putALINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putLINEARLIGHT>(dst, col, w);
}
void putAVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putVIVIDLIGHT>(dst, col, w);
}
void putAPINLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  putAlpha<putPINLIGHT>(dst, col, w);
}

// ---- merge --------------------------------------------------------------------------------------
namespace {
// The coverage of the source (e), the union alpha (n), written first; false when the
// union is empty and the colour stays.
struct MergeWeights {
  int32_t dA, e, g, n;
};
inline bool beginMerge(sBGRA* dst, uint32_t col, uint8_t w, MergeWeights& m) {
  m.dA = dst->A;
  m.e = static_cast<int32_t>(div255(w * (col >> 24)));
  m.g = static_cast<int32_t>(div255(static_cast<uint32_t>(m.dA * m.e)));
  m.n = m.dA + m.e - m.g;
  dst->A = static_cast<uint8_t>(m.n);
  return m.n != 0;
}
template <class Ch>
inline void mergeChannels(sBGRA* dst, uint32_t col, Ch ch) {
  dst->B = static_cast<uint8_t>(std::clamp(ch(dst->B, static_cast<int32_t>(chan(col, 0))), 0, 255));
  dst->G = static_cast<uint8_t>(std::clamp(ch(dst->G, static_cast<int32_t>(chan(col, 1))), 0, 255));
  dst->R = static_cast<uint8_t>(std::clamp(ch(dst->R, static_cast<int32_t>(chan(col, 2))), 0, 255));
}
}  // namespace

// Screen over the union: c*n = d*dA + s*e - g*(ds/255).
void mergeSCR(sBGRA* dst, uint32_t col, uint8_t w) {
  MergeWeights m;
  if (!beginMerge(dst, col, w, m)) return;
  mergeChannels(dst, col, [&m](int32_t d, int32_t s) {
    return (d * m.dA + s * m.e - m.g * static_cast<int32_t>(div255(static_cast<uint32_t>(d * s)))) / m.n;
  });
}
// Difference against the destination's premultiplied colour dA*d, in 255ths:
// c = (e*|255s - dA*d| + (255 - e)*dA*d) div (255*n).
void mergeDIF(sBGRA* dst, uint32_t col, uint8_t w) {
  MergeWeights m;
  if (!beginMerge(dst, col, w, m)) return;
  mergeChannels(dst, col, [&m](int32_t d, int32_t s) {
    return (m.e * std::abs(255 * s - m.dA * d) + (255 - m.e) * m.dA * d) / (255 * m.n);
  });
}
// Darken with the destination laid on white: m = dA*d + 255*(255 - dA).
void mergeDARK(sBGRA* dst, uint32_t col, uint8_t w) {
  MergeWeights m;
  if (!beginMerge(dst, col, w, m)) return;
  mergeChannels(dst, col, [&m](int32_t d, int32_t s) {
    const int32_t mv = m.dA * d + 255 * (255 - m.dA);
    return (m.e * std::min(255 * s, mv) + (255 - m.e) * mv) / (255 * m.n);
  });
}
// Lighten with the destination laid on black: m = dA*d.
void mergeLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  MergeWeights m;
  if (!beginMerge(dst, col, w, m)) return;
  mergeChannels(dst, col, [&m](int32_t d, int32_t s) {
    const int32_t mv = m.dA * d;
    return (m.e * std::max(255 * s, mv) + (255 - m.e) * mv) / (255 * m.n);
  });
}

// The work pixel starts at the neutral colour (or the source, for mtfInitSrc); the
// destination is laid over it by its alpha, the source over that by its coverage with
// the mode's put, and only then is the sum divided by the union alpha: work*255 div n.
void mixPixelWithParam(sBGRA* dst, uint32_t col, uint8_t w, const sTCMixParam& param) {
  const uint32_t dA = dst->A, e = div255(w * (col >> 24));
  if ((param.flags & mtfNopSrcTP) && e == 0) return;
  const uint32_t n = dA + e - div255(dA * e);
  dst->A = static_cast<uint8_t>(n);
  if (n == 0) return;
  sBGRA work = (param.flags & mtfInitSrc) ? sBGRA::fromU32(col) : param.c0;
  param.fnPut1(&work, dst->u32(), static_cast<uint8_t>(dA));
  param.fnPut2(&work, col, static_cast<uint8_t>(e));
  dst->B = static_cast<uint8_t>(std::min<uint32_t>(255, work.B * 255u / n));
  dst->G = static_cast<uint8_t>(std::min<uint32_t>(255, work.G * 255u / n));
  dst->R = static_cast<uint8_t>(std::min<uint32_t>(255, work.R * 255u / n));
}

namespace {
constexpr sBGRA kWhite0{0xFF, 0xFF, 0xFF, 0}, kBlack0{0, 0, 0, 0}, kGray0{0x7F, 0x7F, 0x7F, 0};
const sTCMixParam kMergeBURN{kWhite0, 0, blendPixel, putBURN};
const sTCMixParam kMergeDODGE{kBlack0, 0, blendPixel, putDODGE};
const sTCMixParam kMergeOVLY{kGray0, 0, blendPixel, putOVLY};
const sTCMixParam kMergeHARDLIGHT{kGray0, 0, blendPixel, putHARDLIGHT};
const sTCMixParam kMergeSOFTLIGHT{kGray0, 0, blendPixel, putSOFTLIGHT};
const sTCMixParam kMergeEXCLUSION{kBlack0, 0, blendPixel, putEXCLUSION};
const sTCMixParam kMergeSUBNEG{kWhite0, 0, blendPixel, putSUBNEG};
const sTCMixParam kMergeLINEARLIGHT{kGray0, 0, blendPixel, putLINEARLIGHT};
const sTCMixParam kMergeVIVIDLIGHT{kWhite0, 0, blendPixel, putVIVIDLIGHT};
const sTCMixParam kMergePINLIGHT{kGray0, 0, blendPixel, putPINLIGHT};
const sTCMixParam kMergeHUE{kWhite0, 0, blendPixel, putHUE};
const sTCMixParam kMergeSATURATION{kWhite0, 0, blendPixel, putSATURATION};
const sTCMixParam kMergeCOLOR{kWhite0, 0, blendPixel, putCOLOR};
const sTCMixParam kMergeLUMINOSITY{kWhite0, 0, blendPixel, putLUMINOSITY};
}  // namespace

void mergeBURN(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeBURN);
}
void mergeDODGE(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeDODGE);
}
void mergeOVLY(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeOVLY);
}
void mergeHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeHARDLIGHT);
}
void mergeSOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeSOFTLIGHT);
}
void mergeEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeEXCLUSION);
}
void mergeSUBNEG(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeSUBNEG);
}
void mergeLINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeLINEARLIGHT);
}
void mergeVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeVIVIDLIGHT);
}
void mergePINLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergePINLIGHT);
}
void mergeHUE(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeHUE);
}
void mergeSATURATION(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeSATURATION);
}
void mergeCOLOR(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeCOLOR);
}
void mergeLUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w) {
  mixPixelWithParam(dst, col, w, kMergeLUMINOSITY);
}

const sTCMixParam* mergeParamOf(uint32_t mode) {
  switch (mode) {
    case LM_BURN:
      return &kMergeBURN;
    case LM_DODGE:
      return &kMergeDODGE;
    case LM_OVLY:
      return &kMergeOVLY;
    case LM_HARDLIGHT:
      return &kMergeHARDLIGHT;
    case LM_SOFTLIGHT:
      return &kMergeSOFTLIGHT;
    case LM_EXCLUSION:
      return &kMergeEXCLUSION;
    case LM_SUBNEG:
      return &kMergeSUBNEG;
    case LM_LINEARLIGHT:
      return &kMergeLINEARLIGHT;
    case LM_VIVIDLIGHT:
      return &kMergeVIVIDLIGHT;
    case LM_PINLIGHT:
      return &kMergePINLIGHT;
    case LM_HUE:
      return &kMergeHUE;
    case LM_SATURATION:
      return &kMergeSATURATION;
    case LM_COLOR:
      return &kMergeCOLOR;
    case LM_LUMINOSITY:
      return &kMergeLUMINOSITY;
    default:
      return nullptr;
  }
}

// ---- per-mode lookup and the menu-order tables --------------------------------------------------------
namespace {
constexpr SModeKernels kModeKernels[LM_COUNT] = {
    {bltMUL, mixMUL, mixMultiply, mixMultiplyA, mergeMultiply},
    {bltADD, mixADD, mixAdd, mixAddA, mergeWeightedSum},
    {bltSUB, mixSUB, mixSubtract, mixSubtractA, mergeWeightedSum},
    {bltSTD, mixSTD, blendPixel, PutColorAlphaCoverage, PutColorOnTransparentA},
    {bltSCR, mixSCR, putSCR, putASCR, mergeSCR},
    {bltOVLY, mixOVLY, putOVLY, putAOVLY, mergeOVLY},
    {bltHARDLIGHT, mixHARDLIGHT, putHARDLIGHT, putAHARDLIGHT, mergeHARDLIGHT},
    {bltSOFTLIGHT, mixSOFTLIGHT, putSOFTLIGHT, putASOFTLIGHT, mergeSOFTLIGHT},
    {bltDIF, mixDIF, putDIF, putADIF, mergeDIF},
    {bltEXCLUSION, mixEXCLUSION, putEXCLUSION, putAEXCLUSION, mergeEXCLUSION},
    {bltDARK, mixDARK, putDARK, putADARK, mergeDARK},
    {bltLIGHT, mixLIGHT, putLIGHT, putALIGHT, mergeLIGHT},
    {bltBURN, mixBURN, putBURN, putABURN, mergeBURN},
    {bltDODGE, mixDODGE, putDODGE, putADODGE, mergeDODGE},
    {bltHUE, mixHUE, putHUE, putAHUE, mergeHUE},
    {bltSATURATION, mixSATURATION, putSATURATION, putASATURATION, mergeSATURATION},
    {bltCOLOR, mixCOLOR, putCOLOR, putACOLOR, mergeCOLOR},
    {bltLUMINOSITY, mixLUMINOSITY, putLUMINOSITY, putALUMINOSITY, mergeLUMINOSITY},
    {bltSUBNEG, mixSUBNEG, putSUBNEG, putASUBNEG, mergeSUBNEG},
    {bltLINEARLIGHT, mixLINEARLIGHT, putLINEARLIGHT, putALINEARLIGHT, mergeLINEARLIGHT},
    {bltVIVIDLIGHT, mixVIVIDLIGHT, putVIVIDLIGHT, putAVIVIDLIGHT, mergeVIVIDLIGHT},
    {bltPINLIGHT, mixPINLIGHT, putPINLIGHT, putAPINLIGHT, mergePINLIGHT},
    {bltPASSTHROUGH, mixPASSTHROUGH, blendPixel, PutColorAlphaCoverage, PutColorOnTransparentA},
};
}  // namespace

const SModeKernels* modeKernels(uint32_t mode) {
  return mode < LM_COUNT ? &kModeKernels[mode] : nullptr;
}

#define ZV_BM_PUTS(PASS_STD)                                                                                \
  {                                                                                                         \
    PASS_STD, PASS_STD, putLIGHT, putSCR, putDODGE, mixAdd, putDARK, mixMultiply, putBURN, mixSubtract,     \
        putSUBNEG, putOVLY, putSOFTLIGHT, putHARDLIGHT, putVIVIDLIGHT, putLINEARLIGHT, putPINLIGHT, putDIF, \
        putEXCLUSION, putHUE, putSATURATION, putCOLOR, putLUMINOSITY                                        \
  }
const fptrPixelPut4core blendModePutTableA[bmCount] = ZV_BM_PUTS(PutColorOnTransparentA);
const fptrPixelPut4core blendModePutTable[bmCount] = ZV_BM_PUTS(blendPixel);
#undef ZV_BM_PUTS

}  // namespace zv
