// AVX-512 form of the emboss rows, chosen at run time where the processor has it:
// sixteen targets a step.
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
struct V {
  using F = __m512;
  using I = __m512i;
  static constexpr int32_t kWidth = 16;
  static F set1f(float v) { return _mm512_set1_ps(v); }
  static I set1i(int32_t v) { return _mm512_set1_epi32(v); }
  static F loadf(const float* p) { return _mm512_loadu_ps(p); }
  static I loadi(const sBGRA* p) { return _mm512_loadu_si512(p); }
  static void storef(float* p, F v) { _mm512_storeu_ps(p, v); }
  static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
  static F add(F a, F b) { return _mm512_add_ps(a, b); }
  static F sub(F a, F b) { return _mm512_sub_ps(a, b); }
  static F min(F a, F b) { return _mm512_min_ps(a, b); }
  static F trunc(F a) {
    return _mm512_mask_roundscale_ps(a, __mmask16(0xFFFF), a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  static I cvtt(F a) { return _mm512_cvttps_epi32(a); }
  static F cvtf(I a) { return _mm512_cvtepi32_ps(a); }
  static I addi(I a, I b) { return _mm512_add_epi32(a, b); }
  static I subi(I a, I b) { return _mm512_sub_epi32(a, b); }
  static I andi(I a, I b) { return _mm512_and_si512(a, b); }
  static I srli8(I a) { return _mm512_srli_epi32(a, 8); }
  static I srli16(I a) { return _mm512_srli_epi32(a, 16); }
  // Packed per 128 bits: the blue, green, red and alpha of four pixels, then in pixel order.
  static void storePixels(sBGRA* out, I b, I g, I r, I a) {
    const __m512i order = _mm512_set4_epi32(0x0F0B0703, 0x0E0A0602, 0x0D090501, 0x0C080400);
    const __m512i v = _mm512_packus_epi16(_mm512_packus_epi32(b, g), _mm512_packus_epi32(r, a));
    _mm512_storeu_si512(out, _mm512_shuffle_epi8(v, order));
  }
};
}  // namespace

#define EMBOSS_NAME(f) f##AVX512
#include "filters/EmbossRowsSimd.inc"
#undef EMBOSS_NAME

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
