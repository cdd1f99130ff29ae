// AVX2 form of the Gaussian blur's inner sums, chosen at run time when the processor has
// AVX2. Integer sums are exact in any order, so these give the scalar sums bit for bit.
//
// This file is compiled for AVX2 as a whole; it includes no inline code shared with other
// files, so nothing built for AVX2 can be picked up by code that runs without it.
#ifndef __clang__
#pragma GCC target("avx2")
#endif
#include <immintrin.h>

#include <cstdint>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

namespace zv {

// acc[c][i] = sum over k in -a..a of wc[k] * plane[c][t0 + k + i], for i in 0..count-1
// (count a multiple of 16), 32-bit sums. The taps are symmetric (wc[-k] = wc[k]).
void gaussSums32AVX2(const uint32_t* const planes[4], const int32_t* wc, int32_t a, int32_t t0, int32_t count,
                     uint32_t* const acc[4]) {
  for (int32_t i = 0; i < count; i += 16) {
    __m256i s[8];
    for (__m256i& v : s) v = _mm256_setzero_si256();
    // The taps are symmetric: the two sources at +k and -k share one product.
    for (int32_t k = 0; k <= a; ++k) {
      const __m256i w = _mm256_set1_epi32(wc[k]);
      for (int c = 0; c < 4; ++c) {
        const uint32_t* q = planes[c] + t0 + i;
        __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + k));
        __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + k + 8));
        if (k > 0) {
          v0 = _mm256_add_epi32(v0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - k)));
          v1 = _mm256_add_epi32(v1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - k + 8)));
        }
        s[2 * c] = _mm256_add_epi32(s[2 * c], _mm256_mullo_epi32(w, v0));
        s[2 * c + 1] = _mm256_add_epi32(s[2 * c + 1], _mm256_mullo_epi32(w, v1));
      }
    }
    for (int c = 0; c < 4; ++c) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc[c] + i), s[2 * c]);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc[c] + i + 8), s[2 * c + 1]);
    }
  }
}

// The same with 64-bit sums (large radii), count a multiple of 8.
void gaussSums64AVX2(const uint32_t* const planes[4], const int32_t* wc, int32_t a, int32_t t0, int32_t count,
                     uint64_t* const acc[4]) {
  for (int32_t i = 0; i < count; i += 8) {
    __m256i s[8];
    for (__m256i& v : s) v = _mm256_setzero_si256();
    for (int32_t k = 0; k <= a; ++k) {
      const __m256i w = _mm256_set1_epi64x(int64_t(uint32_t(wc[k])));
      for (int c = 0; c < 4; ++c) {
        const uint32_t* q = planes[c] + t0 + i;
        __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k));
        __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k + 4));
        if (k > 0) {  // two sources below 2^17 together: still 32 bits
          p0 = _mm_add_epi32(p0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - k)));
          p1 = _mm_add_epi32(p1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - k + 4)));
        }
        s[2 * c] = _mm256_add_epi64(s[2 * c], _mm256_mul_epu32(w, _mm256_cvtepu32_epi64(p0)));
        s[2 * c + 1] = _mm256_add_epi64(s[2 * c + 1], _mm256_mul_epu32(w, _mm256_cvtepu32_epi64(p1)));
      }
    }
    for (int c = 0; c < 4; ++c) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc[c] + i), s[2 * c]);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc[c] + i + 4), s[2 * c + 1]);
    }
  }
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
