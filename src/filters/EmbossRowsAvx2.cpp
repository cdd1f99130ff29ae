// AVX2 form of the emboss rows, chosen at run time. Each lane does the scalar row's float
// operations in the same order (no fused products: the file is built without FMA), so
// the bytes are the same.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/EmbossRows.h"

#ifndef __clang__
#pragma GCC target("avx2")
#endif
#include <immintrin.h>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

namespace zv {

void embossRowAVX2(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out) {
  const __m256 bias = _mm256_set1_ps(0.01f), half = _mm256_set1_ps(127.5f), k = _mm256_set1_ps(r.k);
  const __m256 lo = _mm256_set1_ps(-1.0f), hi = _mm256_set1_ps(256.0f);
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i opaque = _mm256_set1_epi32(int32_t(0xFF000000u));
  int32_t x = x0;
  // The store of the averaging: (acc + 0.01) truncated, at most 255 (acc >= 0).
  const auto store = [&](__m256 a) { return _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(a, bias)), top); };
  for (; x + 8 <= x1; x += 8) {
    // Two halves of four pixels, each two parts of two pixels with their channels in the
    // lanes; a half at a time keeps the sums in registers.
    __m256i v[4];
    for (int half2 = 0; half2 < 4; half2 += 2) {
      __m256i s[2][2];
      for (int i = 0; i < 2; ++i) {
        const SEmbossTaps& t = r.taps[i];
        __m256 a0 = _mm256_setzero_ps(), a1 = a0;
        for (int32_t n = 0; n < t.n; ++n) {
          const uint8_t* src = reinterpret_cast<const uint8_t*>(r.rows[y + t.dy[n]] + x + t.dx[n]) + 8 * half2;
          const __m256 w = _mm256_set1_ps(t.w[n]);
          const __m128i b0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
          const __m128i b1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 8));
          a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(b0))));
          a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(b1))));
        }
        s[i][0] = store(a0), s[i][1] = store(a1);
      }
      for (int q = 0; q < 2; ++q) {
        __m256 f = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(s[0][q], s[1][q])), k), half);
        f = _mm256_min_ps(_mm256_max_ps(f, lo), hi);  // keeps the truncation in range
        v[half2 + q] = _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(f), zero), top);
      }
    }
    // Lanes per 128 bits after the packs: pixels 0 2 4 6 | 1 3 5 7.
    const __m256i p = _mm256_packus_epi16(_mm256_packs_epi32(v[0], v[1]), _mm256_packs_epi32(v[2], v[3]));
    const __m256i px = _mm256_or_si256(_mm256_permutevar8x32_epi32(p, order), opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (x - x0)), px);
  }
  if (x < x1) embossRowScalar(r, y, x, x1, out + (x - x0));
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
