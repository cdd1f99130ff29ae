// PutColorOnTransparentA over rows, eight pixels at a time, made once for a colour and
// used for every row of a glyph or a dab: the set-up of the colour's lanes is paid once,
// and the rows put inline where the caller walks them.
#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "pixels/pixel.h"

namespace zv {

// PutColorOnTransparent's three cases are one formula: with e the weight, a the alpha,
// n = a + (255 - a)*e/255 and k = e*255 div n (0 when n is 0), every channel becomes
// (c*k + d*(255 - k))/255 and the alpha n. e = 255 gives n = k = 255 (the colour, opaque);
// a = 255 gives n = 255 and k = e (the plain blend); e = 0 gives k = 0 (the pixel as it
// was). Every product fits 16 bits (at most 65025), so eight pixels go in 16-bit lanes;
// k comes from a single-precision quotient, whose truncation is the integer quotient: the
// dividend is below 2^16, so the rounding error (under 2^-9) stays below the distance
// 1/n >= 1/255 from any non-whole quotient to the next whole number.
class CTransparentRowPut {
 public:
  explicit CTransparentRowPut(uint32_t col)
      : FColA(_mm_set1_epi16(static_cast<short>(col >> 24))),
        FC16(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(col)), _mm_setzero_si128())),
        FRgb(_mm_set1_epi32(static_cast<int>(col & 0x00FFFFFFu))),
        FOpaque(col >> 24 == 255) {}

  // Pixel i of the n at dst with weight cover[i]; nothing for n <= 0.
  void operator()(sBGRA* dst, const uint8_t* cover, int32_t n) const {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) eight(load8(cover + i), dst + i);
    if (i >= n) return;  // also a row cut to nothing (n <= 0)
    // A glyph's row is often a few pixels past a multiple of eight. A row of eight or more
    // takes its last eight pixels again with the weights of those already put shifted out
    // (weight 0 leaves a pixel exactly as it is); a shorter one goes through the lanes from
    // a copy.
    if (n >= 8) {
      const __m128i shift = _mm_cvtsi32_si128((8 - (n - i)) * 8);
      eight(_mm_sll_epi64(_mm_srl_epi64(load8(cover + n - 8), shift), shift), dst + n - 8);
      return;
    }
    alignas(16) uint8_t w[8] = {};
    alignas(16) sBGRA px[8] = {};
    std::memcpy(w, cover, size_t(n));
    std::memcpy(px, dst, size_t(n) * sizeof(sBGRA));
    eight(load8(w), px);
    std::memcpy(dst, px, size_t(n) * sizeof(sBGRA));
  }

 private:
  static __m128i load8(const uint8_t* w) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)); }
  static __m128i div255x16(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(32897))), 7);
  }
  // Two pixels' channels (16-bit) with their weights k spread over each pixel's lanes.
  __m128i mixTwo(__m128i d16, __m128i k4) const {
    const __m128i k255 = _mm_set1_epi16(255);
    return div255x16(_mm_add_epi16(_mm_mullo_epi16(FC16, k4), _mm_mullo_epi16(d16, _mm_sub_epi16(k255, k4))));
  }
  // Eight pixels at px with their eight weights in the low half of w8.
  void eight(__m128i w8, sBGRA* px) const {
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
    const __m128i cov = _mm_unpacklo_epi8(w8, zero);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(cov, zero)) == 0xFFFF) return;
    auto* p = reinterpret_cast<__m128i*>(px);
    const __m128i lo = _mm_loadu_si128(p), hi = _mm_loadu_si128(p + 1);
    const __m128i a = _mm_packs_epi32(_mm_srli_epi32(lo, 24), _mm_srli_epi32(hi, 24));
    // w*255 div 255 is w: an opaque colour weighs by the coverage itself.
    const __m128i e = FOpaque ? cov : div255x16(_mm_mullo_epi16(cov, FColA));
    // Over eight transparent pixels (a fresh text picture, most of a new stroke) n = e and
    // k = 255 where e > 0: the colour itself at alpha e; where e is 0 the pixel stays.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, zero)) == 0xFFFF) {
      const __m128i eLo = _mm_unpacklo_epi16(e, zero), eHi = _mm_unpackhi_epi16(e, zero);
      const __m128i keepLo = _mm_cmpeq_epi32(eLo, zero), keepHi = _mm_cmpeq_epi32(eHi, zero);
      const __m128i putLo = _mm_or_si128(FRgb, _mm_slli_epi32(eLo, 24));
      const __m128i putHi = _mm_or_si128(FRgb, _mm_slli_epi32(eHi, 24));
      _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(keepLo, lo), _mm_andnot_si128(keepLo, putLo)));
      _mm_storeu_si128(p + 1, _mm_or_si128(_mm_and_si128(keepHi, hi), _mm_andnot_si128(keepHi, putHi)));
      return;
    }
    const __m128i na = _mm_add_epi16(a, div255x16(_mm_mullo_epi16(_mm_sub_epi16(k255, a), e)));
    // k = e*255 div n, n at least 1 (where n is 0, e is 0 too); over eight opaque pixels
    // n = 255 and k = e, no division needed.
    __m128i k = e;
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, k255)) != 0xFFFF) {
      const __m128i num = _mm_mullo_epi16(e, k255);
      const __m128i den = _mm_max_epi16(na, _mm_set1_epi16(1));
      const auto quot = [](__m128i nu, __m128i de) {
        return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(nu), _mm_cvtepi32_ps(de)));
      };
      k = _mm_packs_epi32(quot(_mm_unpacklo_epi16(num, zero), _mm_unpacklo_epi16(den, zero)),
                          quot(_mm_unpackhi_epi16(num, zero), _mm_unpackhi_epi16(den, zero)));
    }
    // Each pixel's k over its four lanes: pixels 0-1, 2-3, 4-5, 6-7.
    const __m128i kk = _mm_unpacklo_epi16(k, k), kh = _mm_unpackhi_epi16(k, k);
    const __m128i k01 = _mm_unpacklo_epi32(kk, kk), k23 = _mm_unpackhi_epi32(kk, kk);
    const __m128i k45 = _mm_unpacklo_epi32(kh, kh), k67 = _mm_unpackhi_epi32(kh, kh);
    const __m128i rgbLo = _mm_packus_epi16(mixTwo(_mm_unpacklo_epi8(lo, zero), k01),
                                           mixTwo(_mm_unpackhi_epi8(lo, zero), k23));
    const __m128i rgbHi = _mm_packus_epi16(mixTwo(_mm_unpacklo_epi8(hi, zero), k45),
                                           mixTwo(_mm_unpackhi_epi8(hi, zero), k67));
    const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i aLo = _mm_slli_epi32(_mm_unpacklo_epi16(na, zero), 24);
    const __m128i aHi = _mm_slli_epi32(_mm_unpackhi_epi16(na, zero), 24);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(rgbLo, rgbMask), aLo));
    _mm_storeu_si128(p + 1, _mm_or_si128(_mm_and_si128(rgbHi, rgbMask), aHi));
  }

  __m128i FColA, FC16, FRgb;
  bool FOpaque;
};

}  // namespace zv
