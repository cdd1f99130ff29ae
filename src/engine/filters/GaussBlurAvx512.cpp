// The Gaussian blur's quotients with AVX-512, sixteen pixels at a time, chosen at run
// time with the dot-product sums: the AVX2 quotients step for step (a float estimate put
// right by exact integer remainders), with mask registers for the fix-ups and the
// unsigned conversions done in one instruction, so the bytes are the same.
//
// This file is compiled for that instruction set as a whole; the standard headers come
// before the target switch, and nothing it builds is shared with other files.
#include <cstddef>
#include <cstdint>

#ifndef __clang__
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
// GCC 12's AVX-512 headers start several intrinsics from a deliberately undefined
// vector, which it then reports as maybe uninitialised where they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#endif

namespace zv {

void gaussFinish32AVX2(const uint32_t* const acc[4], uint32_t S, int32_t count, uint32_t* out, uint8_t* has);

namespace {

// floor(x / d) for a quotient known to lie in 0..255 (x, d 32-bit unsigned, d > 0): the
// float quotient is within one of it, and the remainder in exact integers puts it right.
inline __m512i floorDiv8(__m512i x, __m512i d, __m512 rd) {
  const __m512i one = _mm512_set1_epi32(1);
  __m512i q = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepu32_ps(x), rd));
  q = _mm512_min_epi32(_mm512_max_epi32(q, _mm512_setzero_si512()), _mm512_set1_epi32(255));
  const __m512i qd = _mm512_mullo_epi32(q, d);
  const __mmask16 over = _mm512_cmpgt_epu32_mask(qd, x);  // q one too many
  q = _mm512_mask_sub_epi32(q, over, q, one);
  const __m512i rem = _mm512_sub_epi32(x, qd);
  const __m512i r = _mm512_mask_add_epi32(rem, over, rem, d);
  const __mmask16 under = _mm512_cmple_epu32_mask(d, r);  // q one too few
  return _mm512_mask_add_epi32(q, under, q, one);
}

}  // namespace

// As gaussFinish32AVX2: out[i] (BGRA words) and has[i] for i in 0..count-1 (count a
// multiple of 4) from the sums acc = {A, R, G, B}.
void gaussFinish32AVX512(const uint32_t* const acc[4], uint32_t S, int32_t count, uint32_t* out, uint8_t* has) {
  const __m512i s = _mm512_set1_epi32(int32_t(S)), zero = _mm512_setzero_si512();
  const __m512 rS = _mm512_set1_ps(S ? 1.0f / float(S) : 0.0f);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const auto load = [&](int c) { return _mm512_loadu_si512(acc[c] + i); };
    const __m512i A = load(0);
    const __mmask16 none = _mm512_cmpeq_epi32_mask(A, zero);
    // A lane with no alpha divides by one (its result is dropped).
    const __m512i Ad = _mm512_mask_mov_epi32(A, none, _mm512_set1_epi32(1));
    const __m512 rA = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_cvtepu32_ps(Ad));
    const __m512i r = floorDiv8(load(1), Ad, rA);
    const __m512i g = floorDiv8(load(2), Ad, rA);
    const __m512i b = floorDiv8(load(3), Ad, rA);
    const __m512i al = S ? floorDiv8(A, s, rS) : zero;
    const __m512i px = _mm512_or_si512(_mm512_or_si512(b, _mm512_slli_epi32(g, 8)),
                                       _mm512_or_si512(_mm512_slli_epi32(r, 16), _mm512_slli_epi32(al, 24)));
    _mm512_storeu_si512(out + i, _mm512_maskz_mov_epi32(__mmask16(~none), px));
    // 1 where alpha reached the target.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(has + i), _mm_maskz_mov_epi8(__mmask16(~none), _mm_set1_epi8(1)));
  }
  if (i < count) {
    const uint32_t* const rest[4] = {acc[0] + i, acc[1] + i, acc[2] + i, acc[3] + i};
    gaussFinish32AVX2(rest, S, count - i, out + i, has + i);
  }
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
