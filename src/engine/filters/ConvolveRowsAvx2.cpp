// AVX2 form of the alpha-weighted 3 x 3 rows, chosen at run time: eight pixels at a time
// in 32-bit lanes, each quotient taken in double precision and truncated, which is the
// integer quotient exactly (every sum is far below 2^53).
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/ConvolveRows.h"

#ifndef __clang__
#pragma GCC target("avx2")
#endif
#include <immintrin.h>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

namespace zv {

namespace {

// Truncated a / b in each lane (b never 0).
inline __m256i quotient(__m256i a, __m256i b) {
  const __m256d lo = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)),
                                   _mm256_cvtepi32_pd(_mm256_castsi256_si128(b)));
  const __m256d hi = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)),
                                   _mm256_cvtepi32_pd(_mm256_extracti128_si256(b, 1)));
  return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
}

inline __m256i clampByte(__m256i v) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

}  // namespace

void alphaConvolve3x3RowsAVX2(const sBGRA* const rows[3], const int32_t w[9], int32_t n, sBGRA* out) {
  int32_t ws = 0, taps = 0;
  int32_t tw[9];
  const sBGRA* tp[9];
  for (int k = 0; k < 9; ++k) {
    ws += w[k];
    if (w[k] == 0) continue;
    tw[taps] = w[k];
    tp[taps++] = rows[k / 3] + k % 3;
  }
  if (ws == 0 || taps == 0) {
    for (int32_t i = 0; i < n; ++i) out[i] = rows[1][i + 1];
    return;
  }
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i wsv = _mm256_set1_epi32(ws);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i aw = _mm256_setzero_si256(), sb = aw, sg = aw, sr = aw;
    for (int32_t k = 0; k < taps; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tp[k] + i));
      const __m256i wa = _mm256_mullo_epi32(_mm256_set1_epi32(tw[k]), _mm256_srli_epi32(v, 24));
      aw = _mm256_add_epi32(aw, wa);
      sb = _mm256_add_epi32(sb, _mm256_mullo_epi32(wa, _mm256_and_si256(v, byte)));
      sg = _mm256_add_epi32(sg, _mm256_mullo_epi32(wa, _mm256_and_si256(_mm256_srli_epi32(v, 8), byte)));
      sr = _mm256_add_epi32(sr, _mm256_mullo_epi32(wa, _mm256_and_si256(_mm256_srli_epi32(v, 16), byte)));
    }
    const __m256i none = _mm256_cmpeq_epi32(aw, _mm256_setzero_si256());
    const __m256i d = _mm256_or_si256(aw, _mm256_and_si256(none, _mm256_set1_epi32(1)));
    const __m256i b = clampByte(quotient(sb, d)), g = clampByte(quotient(sg, d));
    const __m256i r = clampByte(quotient(sr, d)), a = clampByte(quotient(aw, wsv));
    const __m256i px = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                       _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(a, 24)));
    const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[1] + i + 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_blendv_epi8(px, centre, none));
  }
  if (i < n) {
    const sBGRA* const rest[3] = {rows[0] + i, rows[1] + i, rows[2] + i};
    alphaConvolve3x3RowsPlain(rest, w, n - i, out + i);
  }
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
