// AVX2 form of the 32-bit bicubic sample, chosen at run time: eight samples side by side,
// lane k doing sample k's single products and sums in the order the one-at-a-time sampler
// does (no fused multiply-adds: the target below has none), so each lane's bytes are that
// sampler's.
// The header comes before the target switch, so no inline function is built for AVX2 and
// picked for other callers.
#include "transform/transformPrims.h"

#include "platform/Avx2Begin.inc"

namespace zv {

void bicubicColors8AVX2(const uint32_t (*ATaps)[16], const TPoint* APos, uint32_t* AOut) {
  const STapRows8 rows{{ATaps[0], ATaps[1], ATaps[2], ATaps[3], ATaps[4], ATaps[5], ATaps[6], ATaps[7]},
                       {4, 4, 4, 4, 4, 4, 4, 4}};
  bicubicColors8AVX2(rows, APos, AOut);
}

void bicubicColors8AVX2(const STapRows8& ATaps, const TPoint* APos, uint32_t* AOut) {
  const float* table = &bicubicTable()[0][0];
  // The eight (x, y) positions split into the x and the y of each lane.
  const __m256 pa = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(APos)));
  const __m256 pb = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(APos + 4)));
  const __m256i X = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(pa, pb, 0x88)), 0xD8);
  const __m256i Y = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(pa, pb, 0xDD)), 0xD8);
  const __m256i phase = _mm256_set1_epi32(63);
  const __m256i ix = _mm256_slli_epi32(_mm256_and_si256(_mm256_abs_epi32(X), phase), 2);
  const __m256i iy = _mm256_slli_epi32(_mm256_and_si256(_mm256_abs_epi32(Y), phase), 2);
  // Each lane's four weights are one row of the table: eight row loads turned so that
  // weight c of the eight lanes lies in one register (gathers cost more here).
  __m256 wx[4], wy[4];
  const auto weights = [table](__m256i at, __m256 (&w)[4]) {
    alignas(32) int32_t k[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(k), at);
    __m256 r[4];
    for (int j = 0; j < 4; ++j)
      r[j] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(table + k[j])),
                                  _mm_loadu_ps(table + k[j + 4]), 1);
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    w[0] = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t2)));
    w[1] = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t2)));
    w[2] = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t1), _mm256_castps_pd(t3)));
    w[3] = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t1), _mm256_castps_pd(t3)));
  };
  weights(ix, wx);
  weights(iy, wy);
  const __m256i byte = _mm256_set1_epi32(255);
  __m256 sb = _mm256_setzero_ps(), sg = _mm256_setzero_ps(), sr = _mm256_setzero_ps(), sa = _mm256_setzero_ps();
  __m256i lo = _mm256_set1_epi32(-1), hi = _mm256_setzero_si256();
  for (int r = 0; r < 4; ++r) {
    // Row r of lanes k and k + 4 in one register, then turned so that tap c of the eight
    // lanes lies in one register, lane order kept.
    __m256i a[4];
    for (int k = 0; k < 4; ++k)
      a[k] = _mm256_inserti128_si256(
          _mm256_castsi128_si256(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(ATaps.row[k] + int64_t(r) * ATaps.stride[k]))),
          _mm_loadu_si128(
              reinterpret_cast<const __m128i*>(ATaps.row[k + 4] + int64_t(r) * ATaps.stride[k + 4])),
          1);
    const __m256i t0 = _mm256_unpacklo_epi32(a[0], a[1]), t1 = _mm256_unpackhi_epi32(a[0], a[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(a[2], a[3]), t3 = _mm256_unpackhi_epi32(a[2], a[3]);
    const __m256i tap[4] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                            _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3)};
    for (int c = 0; c < 4; ++c) {
      const __m256i P = tap[c];
      lo = _mm256_min_epu8(lo, P);
      hi = _mm256_max_epu8(hi, P);
      // (wx wy) alpha, then each colour times it added to its sum, as the sampler forms them.
      const __m256 wa = _mm256_mul_ps(_mm256_mul_ps(wx[c], wy[r]), _mm256_cvtepi32_ps(_mm256_srli_epi32(P, 24)));
      sb = _mm256_add_ps(sb, _mm256_mul_ps(wa, _mm256_cvtepi32_ps(_mm256_and_si256(P, byte))));
      sg = _mm256_add_ps(sg, _mm256_mul_ps(wa, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(P, 8), byte))));
      sr = _mm256_add_ps(sr, _mm256_mul_ps(wa, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(P, 16), byte))));
      sa = _mm256_add_ps(sa, wa);
    }
  }
  // v + 1/2 cut toward zero, a value past the top saturating as the scalar cut does (the
  // conversion gives the lowest integer there), then held within the taps' floor and ceiling.
  const __m256 half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(2147483647.0f);
  const __m256i intMax = _mm256_set1_epi32(0x7FFFFFFF);
  auto round = [&](__m256 v, int shift) {
    const __m256 h = _mm256_add_ps(v, half);
    const __m256i t = _mm256_blendv_epi8(_mm256_cvttps_epi32(h), intMax,
                                         _mm256_castps_si256(_mm256_cmp_ps(h, top, _CMP_GE_OQ)));
    const __m256i l = _mm256_and_si256(_mm256_srli_epi32(lo, shift), byte);
    const __m256i u = _mm256_and_si256(_mm256_srli_epi32(hi, shift), byte);
    return _mm256_slli_epi32(_mm256_min_epi32(_mm256_max_epi32(t, l), u), shift);
  };
  const __m256i packed = _mm256_or_si256(
      _mm256_or_si256(round(_mm256_div_ps(sb, sa), 0), round(_mm256_div_ps(sg, sa), 8)),
      _mm256_or_si256(round(_mm256_div_ps(sr, sa), 16), round(sa, 24)));
  // No alpha (sa <= 0): the sample stays transparent black.
  const __m256i some = _mm256_castps_si256(_mm256_cmp_ps(sa, _mm256_setzero_ps(), _CMP_NLE_UQ));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut), _mm256_and_si256(packed, some));
}

}  // namespace zv

#include "platform/Avx2End.inc"
