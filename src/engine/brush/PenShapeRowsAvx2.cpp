// AVX2 form of the round dab's sub-row crossings, chosen at run time: eight sub-rows a
// step where the four-lane form takes four.
// The header comes before the target switch, so no inline function is built for AVX2 and
// picked for other callers.
#include "brush/PenShapeRows.h"
#include "platform/Avx2Begin.inc"

namespace zv::penrows {

// As the four-lane form: the same single-precision operations on each lane in the same
// order (no fused multiply-add: this file is built for AVX2 alone), the half added in
// double and floored exactly, and the same test of crossings beyond 2^19.
bool crossRowAvx2(const EllipseGeo& g, float dyBase, SubRows& out, int32_t* sl, int32_t* sr, int32_t& first,
                  int32_t& last, int32_t& spanL, int32_t& spanR) {
  const __m256 Y = _mm256_set1_ps(g.Y), nY = _mm256_set1_ps(-g.Y), Z = _mm256_set1_ps(g.Z),
               X4 = _mm256_set1_ps(4.0f * g.X);
  const __m256 X2 = _mm256_set1_ps(2.0f * g.X), cx = _mm256_set1_ps(g.x), one = _mm256_set1_ps(1.0f);
  const __m256 sixteen = _mm256_set1_ps(16.0f), limit = _mm256_set1_ps(524288.0f);
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256 inf = _mm256_set1_ps(INFINITY), ninf = _mm256_set1_ps(-INFINITY);
  const __m128i m1 = _mm_set1_epi32(1);
  const __m256d h = _mm256_set1_pd(0.5);
  // floor(16 v + 0.5) - 1 of eight crossings, four to a half; 16 v is exact in single precision.
  auto sixteenths = [&](__m256 v, __m128i& lo4, __m128i& hi4) {
    const __m256 y = _mm256_mul_ps(v, sixteen);
    const __m256d a = _mm256_floor_pd(_mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(y)), h));
    const __m256d b = _mm256_floor_pd(_mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(y, 1)), h));
    lo4 = _mm_sub_epi32(_mm256_cvttpd_epi32(a), m1);
    hi4 = _mm_sub_epi32(_mm256_cvttpd_epi32(b), m1);
  };
  __m256 lo = inf, hi = ninf;
  int bits = 0;
  for (int half = 0; half < 2; ++half) {
    const float k0 = float(8 * half);
    const __m256 k = _mm256_setr_ps(k0 * 0.0625f, (k0 + 1.0f) * 0.0625f, (k0 + 2.0f) * 0.0625f,
                                    (k0 + 3.0f) * 0.0625f, (k0 + 4.0f) * 0.0625f, (k0 + 5.0f) * 0.0625f,
                                    (k0 + 6.0f) * 0.0625f, (k0 + 7.0f) * 0.0625f);
    const __m256 dy = _mm256_add_ps(_mm256_set1_ps(dyBase), k);
    const __m256 t = _mm256_mul_ps(Y, dy);
    const __m256 D = _mm256_sub_ps(
        _mm256_mul_ps(t, t), _mm256_mul_ps(X4, _mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(Z, dy), dy), one)));
    const __m256 in = _mm256_cmp_ps(D, _mm256_setzero_ps(), _CMP_GT_OQ);
    const __m256i inI = _mm256_castps_si256(in);
    out.in[2 * half] = _mm256_castsi256_si128(inI);
    out.in[2 * half + 1] = _mm256_extracti128_si256(inI, 1);
    const int hb = _mm256_movemask_ps(in);
    if (hb == 0) {
      out.sl[2 * half] = out.sr[2 * half] = out.sl[2 * half + 1] = out.sr[2 * half + 1] = _mm_setzero_si128();
      continue;
    }
    const __m256 s = _mm256_sqrt_ps(D);
    const __m256 b = _mm256_mul_ps(nY, dy);
    const __m256 xl = _mm256_add_ps(_mm256_div_ps(_mm256_sub_ps(b, s), X2), cx);
    const __m256 xr = _mm256_add_ps(_mm256_div_ps(_mm256_add_ps(b, s), X2), cx);
    const __m256 ok = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(xl, absMask), limit, _CMP_LT_OQ),
                                    _mm256_cmp_ps(_mm256_and_ps(xr, absMask), limit, _CMP_LT_OQ));
    if ((_mm256_movemask_ps(ok) & hb) != hb) return false;
    sixteenths(xl, out.sl[2 * half], out.sl[2 * half + 1]);
    sixteenths(xr, out.sr[2 * half], out.sr[2 * half + 1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sl + 8 * half), out.sl[2 * half]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sl + 8 * half + 4), out.sl[2 * half + 1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sr + 8 * half), out.sr[2 * half]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sr + 8 * half + 4), out.sr[2 * half + 1]);
    lo = _mm256_min_ps(lo, _mm256_blendv_ps(inf, xl, in));
    hi = _mm256_max_ps(hi, _mm256_blendv_ps(ninf, xr, in));
    bits |= hb << (8 * half);
  }
  out.bits = bits;
  if (bits == 0) return true;
  __m128 l4 = _mm_min_ps(_mm256_castps256_ps128(lo), _mm256_extractf128_ps(lo, 1));
  __m128 h4 = _mm_max_ps(_mm256_castps256_ps128(hi), _mm256_extractf128_ps(hi, 1));
  l4 = _mm_min_ps(l4, _mm_shuffle_ps(l4, l4, 0x4E));
  l4 = _mm_min_ps(l4, _mm_shuffle_ps(l4, l4, 0xB1));
  h4 = _mm_max_ps(h4, _mm_shuffle_ps(h4, h4, 0x4E));
  h4 = _mm_max_ps(h4, _mm_shuffle_ps(h4, h4, 0xB1));
  // Both below 2^19 in magnitude: the floor is exact.
  spanL = _mm_cvtsi128_si32(_mm_cvtps_epi32(_mm_floor_ps(l4)));
  spanR = _mm_cvtsi128_si32(_mm_cvtps_epi32(_mm_floor_ps(h4)));
  first = __builtin_ctz(unsigned(bits));
  last = 31 - __builtin_clz(unsigned(bits));
  return true;
}

}  // namespace zv::penrows

#include "platform/Avx2End.inc"
