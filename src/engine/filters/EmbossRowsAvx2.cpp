// AVX2 form of the emboss rows, chosen at run time. Each lane does the scalar row's float
// operations in the same order (no fused products: the file is built without FMA), so
// the bytes are the same; eight targets a step, each channel in a vector of its own.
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

namespace {

// N0, N1: the samples' tap counts, fixed so that the taps unroll.
template <int32_t N0, int32_t N1, bool Unit>
void sumsOf(const SEmbossPlan& p, int32_t n, sBGRA* out) {
  const __m256 bias = _mm256_set1_ps(0.01f), half = _mm256_set1_ps(127.5f), k = _mm256_set1_ps(p.k);
  const __m256 top = _mm256_set1_ps(255.0f);
  const __m256i opaque = _mm256_set1_epi32(255);
  const size_t stride = size_t(p.stride);
  // Local copies, so that the unrolled taps keep their planes in registers.
  const float* at0[N0];
  const float* at1[N1];
  for (int32_t t = 0; t < N0; ++t) at0[t] = p.at[0][t];
  for (int32_t t = 0; t < N1; ++t) at1[t] = p.at[1][t];
  // The store of the averaging: (acc + 0.01) truncated (below); acc lies in
  // 0..255.1, so the result needs no clamp. The first product starts the sum (adding it
  // to 0 changes nothing: every product is at least +0).
  const auto sample = [&](const float* const* at, const float* w, int32_t nt, size_t off) {
    __m256 a = _mm256_mul_ps(_mm256_set1_ps(w[0]), _mm256_loadu_ps(at[0] + off));
#pragma GCC unroll 4
    for (int32_t t = 1; t < nt; ++t)
      a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_set1_ps(w[t]), _mm256_loadu_ps(at[t] + off)));
    return _mm256_add_ps(a, bias);
  };
  const auto trunc = [&](__m256 a) { return _mm256_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); };
  // clamp (trunc (v), 0, 255): the top in floats (it keeps the truncation in range), the
  // bottom by the packs' saturation (a truncation below 0, or out of range below, is
  // negative). The difference of two whole bytes is exact. At depth 1 the product is the
  // difference itself, and trunc (d + 127.5) is d + 127 for every whole d at or above
  // -127 (below, both are under 0): whole numbers throughout.
  const __m256i mid = _mm256_set1_epi32(127);
  const auto channel = [&](size_t off) {
    const __m256 s0 = sample(at0, p.w[0], N0, off), s1 = sample(at1, p.w[1], N1, off);
    if constexpr (Unit) {
      return _mm256_add_epi32(_mm256_sub_epi32(_mm256_cvttps_epi32(s0), _mm256_cvttps_epi32(s1)), mid);
    } else {
      const __m256 d = _mm256_sub_ps(trunc(s0), trunc(s1));
      return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_add_ps(_mm256_mul_ps(d, k), half), top));
    }
  };
  // Packed per 128 bits: the blue, green, red and alpha of four pixels, then in pixel order.
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                         13, 2, 6, 10, 14, 3, 7, 11, 15);
  const auto step = [&](int32_t x) {
    const __m256i b = channel(size_t(x)), g = channel(size_t(x) + stride), r = channel(size_t(x) + 2 * stride);
    const __m256i v = _mm256_packus_epi16(_mm256_packus_epi32(b, g), _mm256_packus_epi32(r, opaque));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_shuffle_epi8(v, order));
  };
  // Lines asked for a step, so that all are asked for by the row's end.
  const int32_t steps = n / 8, per = (p.nAhead + steps - 1) / steps;
  const char* const* ahead = p.ahead;
  int32_t left = p.nAhead;
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    for (int32_t i = 0; i < per && left > 0; ++i, --left) _mm_prefetch(*ahead++, _MM_HINT_T0);
    step(x);
  }
  if (x < n) step(n - 8);  // the last eight again: the same bytes
}

using SumsFn = void (*)(const SEmbossPlan&, int32_t, sBGRA*);

template <int32_t N0, bool Unit>
SumsFn sumsFor(int32_t n1) {
  return n1 == 1 ? sumsOf<N0, 1, Unit> : n1 == 2 ? sumsOf<N0, 2, Unit> : sumsOf<N0, 4, Unit>;
}

template <bool Unit>
SumsFn sumsFor(int32_t n0, int32_t n1) {
  return n0 == 1 ? sumsFor<1, Unit>(n1) : n0 == 2 ? sumsFor<2, Unit>(n1) : sumsFor<4, Unit>(n1);
}

}  // namespace

void embossPlanesAVX2(const sBGRA* src, int32_t n, float* b, float* g, float* r) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  const auto step = [&](int32_t x) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    _mm256_storeu_ps(b + x, _mm256_cvtepi32_ps(_mm256_and_si256(v, low)));
    _mm256_storeu_ps(g + x, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), low)));
    _mm256_storeu_ps(r + x, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), low)));
  };
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) step(x);
  if (x < n) step(n - 8);
}

void embossSumsAVX2(const SEmbossPlan& p, int32_t n, sBGRA* out) {
  const int32_t n0 = p.n[0], n1 = p.n[1];
  const SumsFn f = p.k == 1.0f ? sumsFor<true>(n0, n1) : sumsFor<false>(n0, n1);
  f(p, n, out);
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
