// AVX2 form of the transform's row kernels, chosen at run time: the same operations on
// eight entries at a time.
// The header (and the classes it brings, with their inline code) comes before the target
// switch, so no inline function is built for AVX2 and picked for other callers.
#include "transform/transformPosCommon.h"

#ifndef __clang__
#pragma GCC target("avx2")
#endif
#include <immintrin.h>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

namespace zv::posmap {

void centreProjRowAVX2(const float* nx, const float* ny, const float* dn, int32_t n, float s, int32_t addX,
                       int32_t addY, TPoint* out) {
  const __m256 S = _mm256_set1_ps(s);
  const __m256i none = _mm256_set1_epi32(kNoSource), ax = _mm256_set1_epi32(addX), ay = _mm256_set1_epi32(addY);
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256 inv = _mm256_div_ps(S, _mm256_loadu_ps(dn + i));
    const __m256i cx = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(nx + i), inv));
    const __m256i cy = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(ny + i), inv));
    const __m256i X = _mm256_blendv_epi8(_mm256_add_epi32(cx, ax), none, _mm256_cmpeq_epi32(cx, none));
    const __m256i Y = _mm256_blendv_epi8(_mm256_add_epi32(cy, ay), none, _mm256_cmpeq_epi32(cy, none));
    // Interleaved as (x, y) pairs: the unpacks work within 128-bit halves.
    const __m256i lo = _mm256_unpacklo_epi32(X, Y), hi = _mm256_unpackhi_epi32(X, Y);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 4), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
}

}  // namespace zv::posmap

#ifdef __clang__
#pragma clang attribute pop
#endif
