// AVX-512 form of the emboss rows, chosen at run time where the processor has it: the
// AVX2 row's float operations lane for lane (no fused products, as everywhere here), on
// sixteen channels a vector, and the bytes narrowed in order with no shuffle.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX-512 and picked for other callers.
#include "filters/EmbossRows.h"

#ifndef __clang__
#pragma GCC target("avx2,avx512f,avx512bw")
// GCC 12's AVX-512 headers start several intrinsics from a deliberately undefined
// vector, which it then reports as maybe uninitialised where they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw"))), apply_to = function)
#endif

namespace zv {

namespace {

// N0, N1: the samples' tap counts, fixed so that the taps unroll and their weights and
// rows stay in registers; 0 takes the counts at run time.
template <int32_t N0, int32_t N1>
void rowOf(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out) {
  const __m512 bias = _mm512_set1_ps(0.01f), half = _mm512_set1_ps(127.5f), k = _mm512_set1_ps(r.k);
  const __m512 lo = _mm512_set1_ps(-1.0f), hi = _mm512_set1_ps(256.0f);
  const __m512i zero = _mm512_setzero_si512(), top = _mm512_set1_epi32(255);
  const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
  const uint8_t* at[2][4] = {};
  __m512 w[2][4];
  for (int i = 0; i < 2; ++i)
    for (int32_t n = 0; n < 4; ++n) {
      const bool used = n < r.taps[i].n;
      at[i][n] = used ? reinterpret_cast<const uint8_t*>(r.rows[y + r.taps[i].dy[n]] + r.taps[i].dx[n]) : nullptr;
      w[i][n] = _mm512_set1_ps(used ? r.taps[i].w[n] : 0.0f);
    }
  const int32_t n0 = N0 ? N0 : r.taps[0].n, n1 = N1 ? N1 : r.taps[1].n;
  // The store of the averaging: (acc + 0.01) truncated, at most 255 (acc >= 0).
  const auto store = [&](__m512 a) { return _mm512_min_epi32(_mm512_cvttps_epi32(_mm512_add_ps(a, bias)), top); };
  const auto sample = [&](int i, int32_t n, size_t off) {
    __m512 a = _mm512_setzero_ps();
    for (int32_t t = 0; t < n; ++t) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at[i][t] + off));
      a = _mm512_add_ps(a, _mm512_mul_ps(w[i][t], _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(b))));
    }
    return store(a);
  };
  int32_t x = x0;
  for (; x + 4 <= x1; x += 4) {
    // Four pixels, their channels in the sixteen lanes.
    const size_t off = size_t(x) * 4;
    const __m512i s0 = sample(0, n0, off), s1 = sample(1, n1, off);
    __m512 f = _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_sub_epi32(s0, s1)), k), half);
    f = _mm512_min_ps(_mm512_max_ps(f, lo), hi);  // keeps the truncation in range
    const __m512i v = _mm512_min_epi32(_mm512_max_epi32(_mm512_cvttps_epi32(f), zero), top);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (x - x0)), _mm_or_si128(_mm512_cvtepi32_epi8(v), opaque));
  }
  if (x < x1) embossRowScalar(r, y, x, x1, out + (x - x0));
}

}  // namespace

void embossRowAVX512(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out) {
  if (r.taps[0].n == 4 && r.taps[1].n == 4)
    rowOf<4, 4>(r, y, x0, x1, out);
  else
    rowOf<0, 0>(r, y, x0, x1, out);
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
