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
#include <climits>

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


namespace {

inline __m256d u32ToPd(const uint32_t* p) {
  const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi32(INT32_MIN));
  return _mm256_add_pd(_mm256_cvtepi32_pd(v), _mm256_set1_pd(2147483648.0));
}
// Exact below 2^52, which the sums never reach (255 * 255 * the sum of the taps).
inline __m256d u64ToPd(const uint64_t* p) {
  const __m256d magic = _mm256_set1_pd(4503599627370496.0);  // 2^52
  const __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_castpd_si256(magic));
  return _mm256_sub_pd(_mm256_castsi256_pd(v), magic);
}

// floor(x / d) for a quotient in 0..255: the product by the reciprocal is within one of
// it, and exact products (below 2^53) put it right, as the scalar quotient does.
inline __m256d floorDiv(__m256d x, __m256d d, __m256d rd) {
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d q = _mm256_round_pd(_mm256_mul_pd(x, rd), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  q = _mm256_sub_pd(q, _mm256_and_pd(_mm256_cmp_pd(_mm256_mul_pd(q, d), x, _CMP_GT_OQ), one));
  const __m256d q1 = _mm256_add_pd(q, one);
  return _mm256_add_pd(q, _mm256_and_pd(_mm256_cmp_pd(_mm256_mul_pd(q1, d), x, _CMP_LE_OQ), one));
}

// Four results from the sums A, R, G, B (as doubles) over the sum of taps S.
inline void finishFour(__m256d A, __m256d R, __m256d G, __m256d B, __m256d S, __m256d rS, uint32_t* out, uint8_t* has) {
  const __m256d rA = _mm256_div_pd(_mm256_set1_pd(1.0), A);
  const __m128i b = _mm256_cvttpd_epi32(floorDiv(B, A, rA));
  const __m128i g = _mm256_cvttpd_epi32(floorDiv(G, A, rA));
  const __m128i r = _mm256_cvttpd_epi32(floorDiv(R, A, rA));
  const __m128i a = _mm256_cvttpd_epi32(floorDiv(A, S, rS));
  __m128i px = _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(a, 24)));
  // No alpha reached the target: a transparent black result, and none to put.
  const __m256d none = _mm256_cmp_pd(A, _mm256_setzero_pd(), _CMP_EQ_OQ);
  const int bits = _mm256_movemask_pd(none);
  const __m128i zero32 = _mm_set_epi32(bits & 8 ? -1 : 0, bits & 4 ? -1 : 0, bits & 2 ? -1 : 0, bits & 1 ? -1 : 0);
  px = _mm_andnot_si128(zero32, px);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), px);
  for (int k = 0; k < 4; ++k) has[k] = uint8_t(!(bits & (1 << k)));
}

}  // namespace

// out[i] (as BGRA words) and has[i] for i in 0..count-1 (count a multiple of 4) from the
// sums acc = {A, R, G, B}: colour C / A and alpha A / S, all truncating, as finishPixel.
void gaussFinish32AVX2(const uint32_t* const acc[4], uint32_t S, int32_t count, uint32_t* out, uint8_t* has) {
  const __m256d s = _mm256_set1_pd(double(S)), rS = _mm256_set1_pd(1.0 / double(S));
  for (int32_t i = 0; i < count; i += 4)
    finishFour(u32ToPd(acc[0] + i), u32ToPd(acc[1] + i), u32ToPd(acc[2] + i), u32ToPd(acc[3] + i), s, rS, out + i,
               has + i);
}
void gaussFinish64AVX2(const uint64_t* const acc[4], uint64_t S, int32_t count, uint32_t* out, uint8_t* has) {
  const __m256d s = _mm256_set1_pd(double(S)), rS = _mm256_set1_pd(1.0 / double(S));
  for (int32_t i = 0; i < count; i += 4)
    finishFour(u64ToPd(acc[0] + i), u64ToPd(acc[1] + i), u64ToPd(acc[2] + i), u64ToPd(acc[3] + i), s, rS, out + i,
               has + i);
}

}  // namespace zv


#ifdef __clang__
#pragma clang attribute pop
#endif
