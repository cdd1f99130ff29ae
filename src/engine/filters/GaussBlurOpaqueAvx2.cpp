// The Gaussian blur over opaque pixels with AVX2, chosen at run time where the
// processor has AVX2 but not the AVX-512 rows: the opaque rows of GaussBlurOpaqueAvx512
// eight targets to a vector (one multiply-add and one add take a pair of taps), with the
// same quotients, so the bytes are the same.
//
// This file is compiled for AVX2 as a whole; the standard headers come before the target
// switch, and nothing it builds is shared with other files.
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

// The colour planes: 1 red, 2 green, 3 blue; their byte in a BGRA word.
constexpr int kByteOf[4] = {3, 2, 1, 0};

inline __m256i load8(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// The sums of the three colour planes for the 8 G targets at i: s[3 g + c - 1] for
// targets i + 8 g .. i + 8 g + 7.
template <int G>
inline void sums3(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs, int32_t i,
                  __m256i s[3 * G]) {
  __m256i acc[3 * G];
#pragma GCC unroll 6
  for (int k = 0; k < 3 * G; ++k) acc[k] = _mm256_setzero_si256();
  for (int32_t p = 0; p < npairs; ++p) {
    const __m256i w = _mm256_set1_epi32(wp[p]);
    const int32_t* q = src[p] + i;
#pragma GCC unroll 2
    for (int g = 0; g < G; ++g)
#pragma GCC unroll 3
      for (int c = 0; c < 3; ++c)
        acc[3 * g + c] =
            _mm256_add_epi32(acc[3 * g + c], _mm256_madd_epi16(load8(q + (c + 1) * stride + 8 * g), w));
  }
#pragma GCC unroll 6
  for (int k = 0; k < 3 * G; ++k) s[k] = acc[k];
}

// put(v, i) with the sums v of the 8 targets at i, for i from i0 in steps of 8 while
// below i1, two groups at a time while the second starts below i1.
template <class Put>
inline void eachGroup(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs, int32_t i0,
                      int32_t i1, const Put& put) {
  int32_t i = i0;
  for (; i + 8 < i1; i += 16) {
    __m256i v[6];
    sums3<2>(src, stride, wp, npairs, i, v);
    put(v, i), put(v + 3, i + 8);
  }
  for (; i < i1; i += 8) {
    __m256i v[3];
    sums3<1>(src, stride, wp, npairs, i, v);
    put(v, i);
  }
}

inline __m256i leU32(__m256i x, __m256i y) {  // x <= y, unsigned
  return _mm256_cmpeq_epi32(_mm256_max_epu32(x, y), y);
}

// floor(n / S) for sums n in 0..255 S, as the AVX-512 rows: exact through a proved
// reciprocal, else a float estimate within one put right by the remainder.
inline __m256i divide(__m256i n, __m256i S, __m256 r, bool exact) {
  if (exact) return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), r));
  // The sums of 32-bit lanes as floats: high and low halves apart (a signed conversion).
  const __m256 hi = _mm256_cvtepi32_ps(_mm256_srli_epi32(n, 16));
  const __m256 lo = _mm256_cvtepi32_ps(_mm256_and_si256(n, _mm256_set1_epi32(0xFFFF)));
  const __m256 nf = _mm256_add_ps(_mm256_mul_ps(hi, _mm256_set1_ps(65536.0f)), lo);
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(nf, r));
  q = _mm256_min_epi32(_mm256_max_epi32(q, _mm256_setzero_si256()), _mm256_set1_epi32(255));
  const __m256i qS = _mm256_mullo_epi32(q, S);
  const __m256i over = _mm256_xor_si256(leU32(qS, n), _mm256_set1_epi32(-1));  // q one too many
  q = _mm256_add_epi32(q, over);
  const __m256i rem = _mm256_add_epi32(_mm256_sub_epi32(n, qS), _mm256_and_si256(over, S));
  return _mm256_sub_epi32(q, leU32(S, rem));  // q one too few
}

}  // namespace

// True when every word of px[0..n) has alpha 255.
bool gaussAllOpaqueAVX2(const uint32_t* px, int32_t n) {
  __m256i all = _mm256_set1_epi32(-1);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) all = _mm256_and_si256(all, load8(px + i));
  uint32_t rest = 0xFFFFFFFFu;
  for (; i < n; ++i) rest &= px[i];
  const __m256i top = _mm256_set1_epi32(int32_t(0xFF000000u));
  return _mm256_testc_si256(all, top) && (rest >> 24) == 0xFFu;
}

// P[c * stride + x], c = 1..3: the colour c of words x and x + 1 as two 16-bit halves,
// the first low, x in 0..count-1 (px holds count + 1 words).
void gaussOpaquePairsAVX2(const uint32_t* px, int32_t count, int32_t* P, ptrdiff_t stride) {
  __m256i lo[4], hi[4];
  for (int c = 1; c < 4; ++c) {
    const int b = kByteOf[c];
    // Byte 4i of word i from word i's colour byte, byte 4i + 2 from the next word's (the
    // other bytes cleared: an index with its top bit set).
    const __m128i l = _mm_setr_epi32(int32_t(0x80808000u | uint32_t(b)), int32_t(0x80808004u | uint32_t(b)),
                                     int32_t(0x80808008u | uint32_t(b)), int32_t(0x8080800Cu | uint32_t(b)));
    const __m128i h =
        _mm_setr_epi32(int32_t(0x80008080u | uint32_t(b) << 16), int32_t(0x80048080u | uint32_t(b) << 16),
                       int32_t(0x80088080u | uint32_t(b) << 16), int32_t(0x800C8080u | uint32_t(b) << 16));
    lo[c] = _mm256_broadcastsi128_si256(l);
    hi[c] = _mm256_broadcastsi128_si256(h);
  }
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i p0 = load8(px + x), p1 = load8(px + x + 1);
    for (int c = 1; c < 4; ++c)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(P + c * stride + x),
                          _mm256_or_si256(_mm256_shuffle_epi8(p0, lo[c]), _mm256_shuffle_epi8(p1, hi[c])));
  }
  for (; x < count; ++x)
    for (int c = 1; c < 4; ++c) {
      const int sh = 8 * kByteOf[c];
      P[c * stride + x] = int32_t(((px[x] >> sh) & 0xFFu) | (((px[x + 1] >> sh) & 0xFFu) << 16));
    }
}

// As gaussOpaqueRowAVX512: targets i0 .. i1-1 and on to the next multiple of 8.
void gaussOpaqueRowAVX2(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
                        int32_t i0, int32_t i1, uint32_t S, float r, bool exact, int32_t* low, int32_t* high,
                        ptrdiff_t ps) {
  const __m256i s = _mm256_set1_epi32(int32_t(S));
  const __m256 rv = _mm256_set1_ps(r);
  const auto put = [&](const __m256i* v, int32_t i) {
    for (int c = 1; c < 4; ++c) {
      const __m256i q = divide(v[c - 1], s, rv, exact);
      // Whole words: the next line's halves come later.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(low + c * ps + i), q);
      if (!high) continue;
      __m256i* h = reinterpret_cast<__m256i*>(high + c * ps + i);
      _mm256_storeu_si256(h, _mm256_blend_epi16(_mm256_loadu_si256(h), _mm256_slli_epi32(q, 16), 0xAA));
    }
  };
  eachGroup(src, stride, wp, npairs, i0, i1, put);
}

// As gaussOpaqueColumnsAVX512 (count a multiple of 8).
void gaussOpaqueColumnsAVX2(const int32_t* const* src, ptrdiff_t stride, const int32_t* wp, int32_t npairs,
                            int32_t count, uint32_t S, float r, bool exact, uint32_t* out) {
  const __m256i s = _mm256_set1_epi32(int32_t(S)), opaque = _mm256_set1_epi32(int32_t(0xFF000000u));
  const __m256 rv = _mm256_set1_ps(r);
  const auto put = [&](const __m256i* v, int32_t i) {
    const __m256i red = divide(v[0], s, rv, exact), green = divide(v[1], s, rv, exact),
                  blue = divide(v[2], s, rv, exact);
    const __m256i rg = _mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_or_si256(_mm256_or_si256(rg, blue), opaque));
  };
  eachGroup(src, stride, wp, npairs, 0, count, put);
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
