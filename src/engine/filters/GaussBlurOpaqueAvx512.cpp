// The Gaussian blur over opaque pixels with AVX-512 and its dot-product instructions,
// chosen at run time with the other AVX-512 rows.
//
// Where every source of a window has alpha 255 the formula's sums are 255 times plain
// ones: A = 255 S and C = 255 sum(w c), so the result is floor(sum(w c) / S) per colour
// and alpha 255, with S the same for every target inside the picture. These rows take
// the colours as they are (16-bit, paired with their neighbour so that one dot product
// takes two taps) and divide by S through a float reciprocal that the caller has proved
// exact for every sum up to 255 S, or put right by exact integer remainders where it
// has not. The bytes are those of the premultiplied rows.
//
// This file is compiled for that instruction set as a whole; the standard headers come
// before the target switch, and nothing it builds is shared with other files.
#include <cstddef>
#include <cstdint>

#ifndef __clang__
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vnni")
// GCC 12's AVX-512 headers start several intrinsics from a deliberately undefined
// vector, which it then reports as maybe uninitialised where they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vnni"))), \
                             apply_to = function)
#endif

namespace zv {

namespace {

// The colour planes of the pair lines and the ring: 1 red, 2 green, 3 blue (plane 0,
// alpha, is not kept for opaque lines); their byte in a BGRA word.
constexpr int kByteOf[4] = {3, 2, 1, 0};

struct V {
  using I = __m512i;
  using F = __m512;
  static constexpr int32_t kWidth = 16, kGroups = 4;
  static I zero() { return _mm512_setzero_si512(); }
  static I set1i(int32_t v) { return _mm512_set1_epi32(v); }
  static F set1f(float v) { return _mm512_set1_ps(v); }
  static I load(const void* p) { return _mm512_loadu_si512(p); }
  static void store(void* p, I v) { _mm512_storeu_si512(p, v); }
  // One dot product takes a pair of taps.
  static I dot(I acc, I x, I w) { return _mm512_dpwssd_epi32(acc, x, w); }
  // The high 16-bit half of each word from q's low half, the low halves kept.
  static void storeHighHalves(int32_t* p, I q) {
    _mm512_mask_storeu_epi16(p, 0xAAAAAAAAu, _mm512_slli_epi32(q, 16));
  }
  // opaque | red << 16 | green << 8 | blue
  static I opaquePixels(I red, I green, I blue) {
    const __m512i rg = _mm512_or_si512(_mm512_slli_epi32(red, 16), _mm512_slli_epi32(green, 8));
    return _mm512_ternarylogic_epi32(rg, blue, _mm512_set1_epi32(int32_t(0xFF000000u)), 0xFE);
  }
  // floor(n / S) for sums n in 0..255 S. Exact: the reciprocal was proved on every
  // quotient's bounds (and n, below 2^24, converts exactly). Otherwise the float quotient
  // is within one and the remainder puts it right.
  static I divide(__m512i n, __m512i S, __m512 r, bool exact) {
    if (exact) return _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(n), r));
    const __m512i one = _mm512_set1_epi32(1);
    __m512i q = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepu32_ps(n), r));
    q = _mm512_min_epi32(_mm512_max_epi32(q, _mm512_setzero_si512()), _mm512_set1_epi32(255));
    const __m512i qS = _mm512_mullo_epi32(q, S);
    const __mmask16 over = _mm512_cmpgt_epu32_mask(qS, n);
    q = _mm512_mask_sub_epi32(q, over, q, one);
    const __m512i rem = _mm512_sub_epi32(n, qS);
    const __mmask16 under = _mm512_cmple_epu32_mask(S, _mm512_mask_add_epi32(rem, over, rem, S));
    return _mm512_mask_add_epi32(q, under, q, one);
  }
};

}  // namespace

// True when every word of px[0..n) has alpha 255.
bool gaussAllOpaqueAVX512(const uint32_t* px, int32_t n) {
  __m512i all = _mm512_set1_epi32(-1);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) all = _mm512_and_si512(all, _mm512_loadu_si512(px + i));
  if (i < n)
    all = _mm512_and_si512(all, _mm512_mask_loadu_epi32(all, __mmask16((1u << (n - i)) - 1), px + i));
  const __m512i top = _mm512_set1_epi32(int32_t(0xFF000000u));
  return _mm512_cmpneq_epi32_mask(_mm512_and_si512(all, top), top) == 0;
}

// P[c * stride + x], c = 1..3: the colour c of words x and x + 1 as two 16-bit halves,
// the first low, x in 0..count-1 (px holds count + 1 words).
void gaussOpaquePairsAVX512(const uint32_t* px, int32_t count, int32_t* P, ptrdiff_t stride) {
  // Bytes 4i (low half) and 4i + 2 (high half) of each word: the colour byte of word i.
  const __mmask64 lowBytes = 0x1111111111111111ull, highBytes = 0x4444444444444444ull;
  __m512i ctl[4];
  for (int c = 1; c < 4; ++c) {
    const int b = kByteOf[c];
    ctl[c] =
        _mm512_setr4_epi32(b * 0x00010001, (4 + b) * 0x00010001, (8 + b) * 0x00010001, (12 + b) * 0x00010001);
  }
  for (int32_t x = 0; x < count; x += 16) {
    const __mmask16 m = count - x >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (count - x)) - 1);
    const __m512i p0 = _mm512_maskz_loadu_epi32(m, px + x), p1 = _mm512_maskz_loadu_epi32(m, px + x + 1);
    for (int c = 1; c < 4; ++c) {
      __m512i v = _mm512_maskz_shuffle_epi8(lowBytes, p0, ctl[c]);
      v = _mm512_mask_shuffle_epi8(v, highBytes, p1, ctl[c]);
      _mm512_mask_storeu_epi32(P + c * stride + x, m, v);
    }
  }
}

#define GAUSS_OPAQUE_NAME(f) f##AVX512
#include "filters/GaussOpaqueRows.inc"
#undef GAUSS_OPAQUE_NAME

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
