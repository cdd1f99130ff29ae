// AVX2 form of the emboss rows, chosen at run time: eight targets a step.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/EmbossRows.h"

#include "platform/Avx2Begin.inc"

namespace zv {

namespace {
struct V {
  using F = __m256;
  using I = __m256i;
  static constexpr int32_t kWidth = 8;
  static F set1f(float v) { return _mm256_set1_ps(v); }
  static I set1i(int32_t v) { return _mm256_set1_epi32(v); }
  static F loadf(const float* p) { return _mm256_loadu_ps(p); }
  static I loadi(const sBGRA* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void storef(float* p, F v) { _mm256_storeu_ps(p, v); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F min(F a, F b) { return _mm256_min_ps(a, b); }
  static F trunc(F a) { return _mm256_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static I cvtt(F a) { return _mm256_cvttps_epi32(a); }
  static F cvtf(I a) { return _mm256_cvtepi32_ps(a); }
  static I addi(I a, I b) { return _mm256_add_epi32(a, b); }
  static I subi(I a, I b) { return _mm256_sub_epi32(a, b); }
  static I andi(I a, I b) { return _mm256_and_si256(a, b); }
  static I srli8(I a) { return _mm256_srli_epi32(a, 8); }
  static I srli16(I a) { return _mm256_srli_epi32(a, 16); }
  // Packed per 128 bits: the blue, green, red and alpha of four pixels, then in pixel order.
  static void storePixels(sBGRA* out, I b, I g, I r, I a) {
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                           1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i v = _mm256_packus_epi16(_mm256_packus_epi32(b, g), _mm256_packus_epi32(r, a));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(v, order));
  }
};
}  // namespace

#define EMBOSS_NAME(f) f##AVX2
#include "filters/EmbossRowsSimd.inc"
#undef EMBOSS_NAME

}  // namespace zv

#include "platform/Avx2End.inc"
