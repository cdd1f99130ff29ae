// AVX2 form of the Gaussian blur's sums and quotients, chosen at run time when the
// processor has AVX2. Integer sums are exact in any order, so these give the plain sums
// bit for bit.
//
// This file is compiled for AVX2 as a whole; the standard headers come before the target
// switch, and it includes no inline code shared with other files, so nothing built for
// AVX2 can be picked up by code that runs without it.
#include <climits>
#include <cstddef>
#include <cstdint>

#ifndef __clang__
#pragma GCC target("avx2")
#endif
#include <immintrin.h>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

namespace zv {

namespace {

// The products of a pair of sources j, j + 1 (weights packed in wv as two 16-bit halves)
// added into the eight sums s of the 16 targets at i: per plane, the sources' values side
// by side, so that one multiply-add takes both products. The sums come out with the
// targets of each 128-bit half split in fours: 0-3 and 8-11 in the low sum, 4-7 and
// 12-15 in the high one; `natural` puts them back in order.
inline void addPair(const int16_t* q0, const int16_t* q1, ptrdiff_t stride, __m256i wv, __m256i s[8]) {
  for (int c = 0; c < 4; ++c) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q0 + c * stride));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q1 + c * stride));
    s[2 * c] = _mm256_add_epi32(s[2 * c], _mm256_madd_epi16(_mm256_unpacklo_epi16(x0, x1), wv));
    s[2 * c + 1] = _mm256_add_epi32(s[2 * c + 1], _mm256_madd_epi16(_mm256_unpackhi_epi16(x0, x1), wv));
  }
}

inline __m256i pairWeights(const int32_t* w, int32_t j) {
  return _mm256_set1_epi32(int32_t((uint32_t(w[j]) & 0xFFFFu) | (uint32_t(w[j + 1]) << 16)));
}

// Targets 0-7 (half 0) or 8-15 (half 1) of the sums lo, hi in order.
inline __m256i natural(__m256i lo, __m256i hi, int half) {
  return half ? _mm256_permute2x128_si256(lo, hi, 0x31) : _mm256_permute2x128_si256(lo, hi, 0x20);
}

// The colour planes hold alpha x colour less 32768: each weight used gives back 32768
// times itself. The sums wrap modulo 2^32, which is exact where the true sum is below it.
constexpr uint32_t kOffset = 32768;

// Sources taken a group of pairs at a time whose true sums stay below 2^32: the weights
// of a group add up to at most 2^32 / (255 x 255).
constexpr int64_t kGroupWeight = 66051;

}  // namespace

// acc[c][i] = sum over j in 0..nsrc-1 of w[j] * (plane c of source j at i), for i in
// 0..count-1 (count a multiple of 16, nsrc even); plane c of source j starts at
// src[j] + c * stride. 32-bit sums: the caller knows they stay below 2^32.
void gaussSums16x32AVX2(const int16_t* const* src, ptrdiff_t stride, const int32_t* w, int32_t nsrc, int32_t count,
                        uint32_t* const acc[4]) {
  uint32_t wsum = 0;
  for (int32_t j = 0; j < nsrc; ++j) wsum += uint32_t(w[j]);
  const __m256i off = _mm256_set1_epi32(int32_t(wsum * kOffset));
  for (int32_t i = 0; i < count; i += 16) {
    __m256i s[8];
    for (__m256i& v : s) v = _mm256_setzero_si256();
    for (int32_t j = 0; j < nsrc; j += 2) addPair(src[j] + i, src[j + 1] + i, stride, pairWeights(w, j), s);
    for (int c = 0; c < 4; ++c) {
      __m256i lo = s[2 * c], hi = s[2 * c + 1];
      if (c) lo = _mm256_add_epi32(lo, off), hi = _mm256_add_epi32(hi, off);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc[c] + i), natural(lo, hi, 0));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc[c] + i + 8), natural(lo, hi, 1));
    }
  }
}

// The same with 64-bit sums: each group's 32-bit sums widened and added.
void gaussSums16x64AVX2(const int16_t* const* src, ptrdiff_t stride, const int32_t* w, int32_t nsrc, int32_t count,
                        uint64_t* const acc[4]) {
  for (int32_t i = 0; i < count; i += 16) {
    __m256i t[16];  // per plane, targets 0-3, 4-7, 8-11, 12-15
    for (__m256i& v : t) v = _mm256_setzero_si256();
    for (int32_t j0 = 0; j0 < nsrc;) {
      int64_t gw = 0;
      int32_t j1 = j0;
      while (j1 < nsrc && (j1 == j0 || gw + w[j1] + w[j1 + 1] <= kGroupWeight)) gw += w[j1] + w[j1 + 1], j1 += 2;
      __m256i s[8];
      for (__m256i& v : s) v = _mm256_setzero_si256();
      for (int32_t j = j0; j < j1; j += 2) addPair(src[j] + i, src[j + 1] + i, stride, pairWeights(w, j), s);
      const __m256i off = _mm256_set1_epi32(int32_t(uint32_t(gw) * kOffset));
      for (int c = 0; c < 4; ++c) {
        __m256i lo = s[2 * c], hi = s[2 * c + 1];
        if (c) lo = _mm256_add_epi32(lo, off), hi = _mm256_add_epi32(hi, off);
        for (int h = 0; h < 2; ++h) {
          const __m256i v = natural(lo, hi, h);
          __m256i& u0 = t[4 * c + 2 * h];
          __m256i& u1 = t[4 * c + 2 * h + 1];
          u0 = _mm256_add_epi64(u0, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(v)));
          u1 = _mm256_add_epi64(u1, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(v, 1)));
        }
      }
      j0 = j1;
    }
    for (int c = 0; c < 4; ++c)
      for (int q = 0; q < 4; ++q) _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc[c] + i + 4 * q), t[4 * c + q]);
  }
}

// BGRA words to the four planes: alpha, and alpha x colour less 32768 (R, G, B).
void gaussToPlanesAVX2(const uint32_t* px, int32_t count, int16_t* a, int16_t* r, int16_t* g, int16_t* b) {
  const __m256i lowByte = _mm256_set1_epi32(0xFF), off = _mm256_set1_epi32(int32_t(kOffset));
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
    const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i + 8));
    const __m256i a0 = _mm256_srli_epi32(p0, 24), a1 = _mm256_srli_epi32(p1, 24);
    const auto store = [&](int16_t* dst, __m256i v0, __m256i v1) {
      // packs works within 128-bit halves: the permute puts the 16 results in order.
      const __m256i pk = _mm256_permute4x64_epi64(_mm256_packs_epi32(v0, v1), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), pk);
    };
    const auto chan = [&](int16_t* dst, int shift) {
      const __m256i c0 = _mm256_and_si256(_mm256_srli_epi32(p0, shift), lowByte);
      const __m256i c1 = _mm256_and_si256(_mm256_srli_epi32(p1, shift), lowByte);
      store(dst, _mm256_sub_epi32(_mm256_mullo_epi32(c0, a0), off), _mm256_sub_epi32(_mm256_mullo_epi32(c1, a1), off));
    };
    store(a, a0, a1);
    chan(r, 16);
    chan(g, 8);
    chan(b, 0);
  }
  for (; i < count; ++i) {
    const uint32_t c = px[i], al = c >> 24;
    a[i] = int16_t(al);
    r[i] = int16_t(int32_t(al * ((c >> 16) & 0xFF)) - int32_t(kOffset));
    g[i] = int16_t(int32_t(al * ((c >> 8) & 0xFF)) - int32_t(kOffset));
    b[i] = int16_t(int32_t(al * (c & 0xFF)) - int32_t(kOffset));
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
namespace {

// An estimate of a 32-bit sum as a float (rounded once).
inline __m256 u32ToPs(__m256i v) {
  const __m256 hi = _mm256_cvtepi32_ps(_mm256_srli_epi32(v, 16));
  const __m256 lo = _mm256_cvtepi32_ps(_mm256_and_si256(v, _mm256_set1_epi32(0xFFFF)));
  return _mm256_add_ps(_mm256_mul_ps(hi, _mm256_set1_ps(65536.0f)), lo);  // the product is exact
}

inline __m256i leU32(__m256i x, __m256i y) {  // x <= y, unsigned
  return _mm256_cmpeq_epi32(_mm256_max_epu32(x, y), y);
}

// floor(x / d) for a quotient known to lie in 0..255 (x, d 32-bit unsigned, d > 0): the
// float quotient is within one of it, and the remainder in exact integers puts it right.
// Below 256, q x d stays below 2^32 wherever x does.
inline __m256i floorDiv8(__m256i x, __m256i d, __m256 rd) {
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(u32ToPs(x), rd));
  q = _mm256_min_epi32(_mm256_max_epi32(q, _mm256_setzero_si256()), _mm256_set1_epi32(255));
  const __m256i qd = _mm256_mullo_epi32(q, d);
  const __m256i over = _mm256_xor_si256(leU32(qd, x), _mm256_set1_epi32(-1));  // q one too many
  q = _mm256_add_epi32(q, over);
  const __m256i r = _mm256_add_epi32(_mm256_sub_epi32(x, qd), _mm256_and_si256(over, d));
  const __m256i under = leU32(d, r);  // q one too few
  return _mm256_sub_epi32(q, under);
}

}  // namespace

// out[i] (as BGRA words) and has[i] for i in 0..count-1 (count a multiple of 4) from the
// sums acc = {A, R, G, B}: colour C / A and alpha A / S, all truncating, as finishPixel.
void gaussFinish32AVX2(const uint32_t* const acc[4], uint32_t S, int32_t count, uint32_t* out, uint8_t* has) {
  const __m256i s = _mm256_set1_epi32(int32_t(S));
  const __m256 rS = _mm256_set1_ps(S ? 1.0f / float(S) : 0.0f);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const auto load = [&](int c) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc[c] + i)); };
    const __m256i A = load(0);
    const __m256i none = _mm256_cmpeq_epi32(A, _mm256_setzero_si256());
    // A lane with no alpha divides by one (its result is dropped).
    const __m256i Ad = _mm256_sub_epi32(A, none);
    const __m256 rA = _mm256_div_ps(_mm256_set1_ps(1.0f), u32ToPs(Ad));
    const __m256i r = floorDiv8(load(1), Ad, rA);
    const __m256i g = floorDiv8(load(2), Ad, rA);
    const __m256i b = floorDiv8(load(3), Ad, rA);
    __m256i al = S ? floorDiv8(A, s, rS) : _mm256_setzero_si256();
    __m256i px = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                 _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(al, 24)));
    px = _mm256_andnot_si256(none, px);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), px);
    const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(none));
    for (int k = 0; k < 8; ++k) has[i + k] = uint8_t(!(bits & (1 << k)));
  }
  if (i < count) {
    const __m256d sd = _mm256_set1_pd(double(S)), rSd = _mm256_set1_pd(1.0 / double(S));
    for (; i < count; i += 4)
      finishFour(u32ToPd(acc[0] + i), u32ToPd(acc[1] + i), u32ToPd(acc[2] + i), u32ToPd(acc[3] + i), sd, rSd,
                 out + i, has + i);
  }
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
