// AVX-512 form of the normal mix row, sixteen pixels at a time, chosen at run time when
// the processor has AVX-512 F and BW. It is the AVX2 row of BlendRowsAvx2.cpp on lanes
// twice as wide (see there for the lane layout and the proof of the division); the mask
// registers spare it three steps: the remainder is compared with n unsigned, and the
// pixels a clear source leaves alone are simply not stored. The end of a row goes through
// the same step with masked loads and stores.
//
// This file is compiled for AVX-512 as a whole; it includes no inline code shared with
// other files, so nothing built for AVX-512 can be picked up by code that runs without it.
#ifndef __clang__
#pragma GCC target("avx512f,avx512bw")
// GCC 12's AVX-512 headers start several intrinsics from a deliberately undefined
// vector, which it then reports as maybe uninitialised where they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#endif

namespace zv {
namespace {

__m512i c16(int v) {
  return _mm512_set1_epi16(static_cast<short>(v));
}
// floor((x + plus) / 255) on 16-bit lanes, x + plus <= 65534.
__m512i div255p(__m512i x, int plus) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(x, c16(1 + plus)), c16(257));
}
// Each pixel's alpha byte in both 16-bit halves of its 32 bits.
__m512i alphaTwice(__m512i px) {
  return _mm512_shuffle_epi8(
      px, _mm512_broadcast_i32x4(_mm_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128)));
}
// The low half of each 32-bit lane in both halves.
__m512i lowTwice(__m512i v) {
  return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13)));
}
__m512i evenBytes() {
  return _mm512_set1_epi32(0x00FF00FF);
}
// d*da + s*w for the even set (blue, red) and the odd set (green, alpha).
struct StdSums {
  __m512i even, odd;
};
StdSums stdSums(__m512i d, __m512i s, __m512i da2, __m512i w2) {
  const __m512i de = _mm512_and_si512(d, evenBytes()), dodd = _mm512_srli_epi16(d, 8);
  const __m512i se = _mm512_and_si512(s, evenBytes()), sodd = _mm512_srli_epi16(s, 8);
  return {_mm512_add_epi16(_mm512_mullo_epi16(de, da2), _mm512_mullo_epi16(se, w2)),
          _mm512_add_epi16(_mm512_mullo_epi16(dodd, da2), _mm512_mullo_epi16(sodd, w2))};
}
// The two sets back into pixels, the odd set's alpha lane replaced by a (given twice).
__m512i joinSets(__m512i even, __m512i odd, __m512i a2) {
  return _mm512_or_si512(even, _mm512_slli_epi16(_mm512_mask_mov_epi16(odd, 0xAAAAAAAAu, a2), 8));
}

// Sixteen pixels, or the first `live` of them at the end of a row (the others are
// neither read nor written).
template <bool kFullOpacity, bool kPart>
[[gnu::always_inline]] inline void mixSTD16(sBGRA* dst, const sBGRA* src, __m512i op16, __mmask16 live) {
  const __m512i aMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const __m512i d = kPart ? _mm512_maskz_loadu_epi32(live, dst) : _mm512_loadu_si512(dst);
  const __m512i s = kPart ? _mm512_maskz_loadu_epi32(live, src) : _mm512_loadu_si512(src);
  const auto put = [&](__mmask16 which, __m512i v) {
    if (kPart)
      _mm512_mask_storeu_epi32(dst, which & live, v);
    else if (which == 0xFFFF)
      _mm512_storeu_si512(dst, v);
    else
      _mm512_mask_storeu_epi32(dst, which, v);
  };
  // Source alphas all 0 leave the destination; all 255 at full opacity give the source.
  if (!_mm512_test_epi32_mask(s, aMask)) return;
  if (kFullOpacity && _mm512_cmpge_epu32_mask(s, aMask) == 0xFFFF) return put(0xFFFF, s);
  __m512i w2 = alphaTwice(s);
  if constexpr (!kFullOpacity) w2 = div255p(_mm512_mullo_epi16(w2, op16), 0);
  const __m512i iw2 = _mm512_xor_si512(w2, evenBytes());  // 255 - w
  if (_mm512_cmpge_epu32_mask(d, aMask) == 0xFFFF) {
    // An opaque destination: n = 255, da = 255 - w, and w = 0 gives d back exactly.
    const StdSums x = stdSums(d, s, iw2, w2);
    const __m512i q = joinSets(div255p(x.even, 0), div255p(x.odd, 0), _mm512_setzero_si512());
    return put(0xFFFF, _mm512_or_si512(q, aMask));
  }
  const __m512i dA2 = alphaTwice(d);
  const __m512i n2 = _mm512_sub_epi16(_mm512_add_epi16(w2, dA2), div255p(_mm512_mullo_epi16(w2, dA2), 0));
  const __m512i da2 = div255p(_mm512_mullo_epi16(dA2, iw2), 0);
  const __m512i m2 =
      lowTwice(_mm512_cvttps_epi32(_mm512_div_ps(_mm512_set1_ps(65535.9f * 65537.0f), _mm512_cvtepi32_ps(n2))));
  const StdSums x = stdSums(d, s, da2, w2);
  const auto divide = [&](__m512i xs) {
    const __m512i q0 = _mm512_mulhi_epu16(xs, m2);
    const __m512i r = _mm512_sub_epi16(xs, _mm512_mullo_epi16(q0, n2));
    return _mm512_mask_add_epi16(q0, _mm512_cmpge_epu16_mask(r, n2), q0, c16(1));
  };
  // n = 0 (w = 0 over a clear pixel) keeps the pixel.
  put(_mm512_test_epi32_mask(n2, n2), joinSets(divide(x.even), divide(x.odd), n2));
}

template <bool kFullOpacity>
void mixRowSTDImpl(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  const __m512i op16 = c16(opacity);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) mixSTD16<kFullOpacity, false>(dst + i, src + i, op16, 0xFFFF);
  if (i < n) mixSTD16<kFullOpacity, true>(dst + i, src + i, op16, static_cast<__mmask16>((1u << (n - i)) - 1));
}
void mixRowSTD(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  if (opacity == 255)
    mixRowSTDImpl<true>(dst, src, n, opacity);
  else
    mixRowSTDImpl<false>(dst, src, n, opacity);
}

}  // namespace

fptrBlendRow findBlendRowAVX512(fptrPixelPut4core kernel) {
  return kernel == mixSTD ? mixRowSTD : nullptr;
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
