// AVX-512 forms of the packed rows, sixteen pixels at a time, chosen at run time when the
// processor has AVX-512 F and BW. The shared rows (BlendRowsModes.inc) repeat the SSE2
// rows of BlendRows.cpp lane for lane, as the AVX2 ones do: each operation works inside
// 128-bit blocks or on each 32-bit lane alone. The normal mix works on the two sets of
// 16-bit lanes of BlendRowsAvx2.cpp, on lanes twice as wide (see there for the sets, and
// divideByN for the proof of the division); the mask registers spare it three steps: the
// remainder is compared with n unsigned, and the pixels a clear source leaves alone are
// simply not stored. The end of a row goes through the same step with masked loads and
// stores.
//
// This file is compiled for AVX-512 as a whole. Every header is included before the
// target is set, so no inline function of a header is compiled for AVX-512 here and then
// picked by code that runs without it.
#include <immintrin.h>

#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"

#ifndef __clang__
#pragma GCC target("avx512f,avx512bw")
// GCC 12's AVX-512 headers start several intrinsics from a deliberately undefined
// vector, which it then reports as maybe uninitialised where they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#endif

namespace zv {
// The plain lerp put (ColorMath.h, not included here for its inline code).
void blendPixel(sBGRA* dst, uint32_t col, uint8_t w);
namespace {

__m512i c16(int v) {
  return _mm512_set1_epi16(static_cast<short>(v));
}

// ---- the operations the shared rows are written in ------------------------------------------
using VI = __m512i;
using VF = __m512;
constexpr size_t kStep = 16;
inline VI zero() { return _mm512_setzero_si512(); }
inline VI ones() { return _mm512_set1_epi32(-1); }
// mask ? a : b, bit by bit.
inline VI select(VI mask, VI a, VI b) { return _mm512_ternarylogic_epi32(mask, a, b, 0xCA); }
// Compare results as vectors of all-ones lanes, as the narrower sets give them.
inline VI lanes16(__mmask32 m) { return _mm512_movm_epi16(m); }
inline VI lanes32(__mmask16 m) { return _mm512_maskz_mov_epi32(m, ones()); }
inline VI add16(VI a, VI b) { return _mm512_add_epi16(a, b); }
inline VI sub16(VI a, VI b) { return _mm512_sub_epi16(a, b); }
inline VI mul16(VI a, VI b) { return _mm512_mullo_epi16(a, b); }
inline VI min16(VI a, VI b) { return _mm512_min_epi16(a, b); }
inline VI max16(VI a, VI b) { return _mm512_max_epi16(a, b); }
inline VI gt16(VI a, VI b) { return lanes16(_mm512_cmpgt_epi16_mask(a, b)); }
inline VI eq16(VI a, VI b) { return lanes16(_mm512_cmpeq_epi16_mask(a, b)); }
inline VI minu8(VI a, VI b) { return _mm512_min_epu8(a, b); }
inline VI maxu8(VI a, VI b) { return _mm512_max_epu8(a, b); }
inline VI addsu8(VI a, VI b) { return _mm512_adds_epu8(a, b); }
inline VI subsu8(VI a, VI b) { return _mm512_subs_epu8(a, b); }
inline VI and_(VI a, VI b) { return _mm512_and_si512(a, b); }
inline VI or_(VI a, VI b) { return _mm512_or_si512(a, b); }
inline VI xor_(VI a, VI b) { return _mm512_xor_si512(a, b); }
inline VI andnot_(VI a, VI b) { return _mm512_andnot_si512(a, b); }  // ~a & b
inline VI set32(int v) { return _mm512_set1_epi32(v); }
inline VI srli16(VI a, int n) { return _mm512_srli_epi16(a, static_cast<unsigned>(n)); }
inline VI slli16(VI a, int n) { return _mm512_slli_epi16(a, static_cast<unsigned>(n)); }
inline VI srli32(VI a, int n) { return _mm512_srli_epi32(a, static_cast<unsigned>(n)); }
inline VI slli32(VI a, int n) { return _mm512_slli_epi32(a, static_cast<unsigned>(n)); }
inline VI add32(VI a, VI b) { return _mm512_add_epi32(a, b); }
inline VI sub32(VI a, VI b) { return _mm512_sub_epi32(a, b); }
inline VI eq32(VI a, VI b) { return lanes32(_mm512_cmpeq_epi32_mask(a, b)); }
inline VI gt32(VI a, VI b) { return lanes32(_mm512_cmpgt_epi32_mask(a, b)); }
inline VI mulhiu16(VI a, VI b) { return _mm512_mulhi_epu16(a, b); }
inline VI unpacklo16(VI a, VI b) { return _mm512_unpacklo_epi16(a, b); }
inline VI unpackhi16(VI a, VI b) { return _mm512_unpackhi_epi16(a, b); }
inline VI packs32(VI a, VI b) { return _mm512_packs_epi32(a, b); }
inline VI madd16(VI a, VI b) { return _mm512_madd_epi16(a, b); }
inline VI rep128(__m128i v) { return _mm512_broadcast_i32x4(v); }
inline VI shuffle8(VI a, VI idx) { return _mm512_shuffle_epi8(a, idx); }
inline VI add8(VI a, VI b) { return _mm512_add_epi8(a, b); }
inline VI minu32(VI a, VI b) { return _mm512_min_epu32(a, b); }
inline VI packus32(VI a, VI b) { return _mm512_packus_epi32(a, b); }
inline VI srlv32(VI a, VI n) { return _mm512_srlv_epi32(a, n); }
// The 32-bit words at base + 4*idx.
inline VI gather32(const void* base, VI idx) { return _mm512_i32gather_epi32(idx, base, 4); }
// t[k] of each lane (k in 0..7, t aligned to 32 bytes).
inline VI lookup8i(const int32_t* t, VI k) {
  return _mm512_permutexvar_epi32(k, _mm512_castsi256_si512(_mm256_load_si256(reinterpret_cast<const __m256i*>(t))));
}
// The low 16 bits of each 32-bit lane from lo, the high 16 from hi.
inline VI joinHalves(VI lo, VI hi) { return _mm512_mask_blend_epi16(0xAAAAAAAAu, lo, hi); }
// In each 128-bit block, bytes laid out as two planes of 16-bit pairs (blue and green of
// pixel j at 2j, red and alpha at 8 + 2j) back into four pixels.
inline VI pixelsFromPairs(VI v) {
  return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15)));
}
inline VI alphaMask() { return _mm512_set1_epi32(static_cast<int>(0xFF000000u)); }
inline bool anyLane(VI mask) { return _mm512_test_epi32_mask(mask, mask) != 0; }
inline VF cvtf(VI v) { return _mm512_cvtepi32_ps(v); }
inline VI cvttf(VF v) { return _mm512_cvttps_epi32(v); }
inline VI bitsOf(VF v) { return _mm512_castps_si512(v); }
inline VI cvtrf(VF v) { return _mm512_cvtps_epi32(v); }
inline VF addf(VF a, VF b) { return _mm512_add_ps(a, b); }
inline VF subf(VF a, VF b) { return _mm512_sub_ps(a, b); }
inline VF mulf(VF a, VF b) { return _mm512_mul_ps(a, b); }
inline VF divf(VF a, VF b) { return _mm512_div_ps(a, b); }
inline VF fmaddf(VF a, VF b, VF c) { return _mm512_fmadd_ps(a, b, c); }
inline VF fnmaddf(VF a, VF b, VF c) { return _mm512_fnmadd_ps(a, b, c); }  // c - a*b
inline VF setf(float v) { return _mm512_set1_ps(v); }
inline VF zerof() { return _mm512_setzero_ps(); }
inline VF absf(VF v) { return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(v), set32(0x7FFFFFFF))); }
inline VI gtf(VF a, VF b) { return lanes32(_mm512_cmp_ps_mask(a, b, _CMP_GT_OQ)); }
inline VI selectLanes(VI mask, VI a, VI b) { return select(mask, a, b); }
// v where the mask is clear, else 0.
inline VF andnotf(VI mask, VF v) { return _mm512_castsi512_ps(andnot_(mask, _mm512_castps_si512(v))); }
inline VF fsel(VI mask, VF a, VF b) {
  return _mm512_castsi512_ps(select(mask, _mm512_castps_si512(a), _mm512_castps_si512(b)));
}
// The hue's quotient as in BlendRowsAvx2.cpp, from the 14-bit approximate reciprocal
// (relative error at most 2^-14, smaller than the bound the argument there needs).
inline VF hueQuot(VF x, VF d) {
  const VF r0 = _mm512_rcp14_ps(d);
  const VF r = _mm512_fmadd_ps(r0, _mm512_fnmadd_ps(d, r0, setf(1.0f)), r0);
  const VF q = mulf(x, r);
  return _mm512_fmadd_ps(_mm512_fnmadd_ps(q, d, x), r, q);
}
// t[k] of each lane (k in 0..7).
inline VF lookup8f(const float* t, VI k) {
  return _mm512_permutexvar_ps(k, _mm512_castps256_ps512(_mm256_load_ps(t)));
}
// ---- lane helpers of the frames -------------------------------------------------------------
// x / 255 on 16-bit lanes, x <= 65025.
inline VI div255x16(VI x) { return _mm512_srli_epi16(_mm512_mulhi_epu16(x, c16(32897)), 7); }
// Each pixel's alpha in all four of its 16-bit lanes.
inline VI alphaLanes(VI px16) {
  return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
inline VI lo16(VI v) { return _mm512_unpacklo_epi8(v, zero()); }
inline VI hi16(VI v) { return _mm512_unpackhi_epi8(v, zero()); }
inline VI pack8(VI lo, VI hi) { return _mm512_packus_epi16(lo, hi); }
inline VI load(const sBGRA* p) { return _mm512_loadu_si512(p); }
inline void store(sBGRA* p, VI v) { _mm512_storeu_si512(p, v); }
// v stored where the lane of key is not zero; the others are not written.
inline void storeWhere(sBGRA* p, VI key, VI v, VI) { _mm512_mask_storeu_epi32(p, _mm512_test_epi32_mask(key, key), v); }

// floor(X / n), X as 16-bit lanes of pixels 0-1 and 2-3 of each four (X <= 255*n), n in
// 32-bit lanes: the division of the AVX2 rows (M = floor(65535.9 / n), q0 = (X*M) >> 16,
// one correction by the remainder, here compared with n unsigned).
[[gnu::always_inline]] inline VI divideByN(VI x, VI m, VI n) {
  const VI q0 = _mm512_mulhi_epu16(x, m);
  const VI r = sub16(x, mul16(q0, n));
  return _mm512_mask_add_epi16(q0, _mm512_cmpge_epu16_mask(r, n), q0, c16(1));
}
// Whether every pixel's alpha byte is 255 (aMask: alphaMask()): no lane below it.
inline bool allOpaque(VI px, VI aMask) { return _mm512_cmplt_epu32_mask(px, aMask) == 0; }
constexpr bool kSectorByLowBits = false;
#include "pixels/BlendRowsWide.inc"

__m512i evenBytes() {
  return _mm512_set1_epi32(0x00FF00FF);
}
// d*da + s*w for the even set (blue, red) and the odd set (green, alpha).
struct StdSums {
  __m512i even, odd;
};
StdSums stdSums(__m512i d, __m512i s, __m512i da2, __m512i w2) {
  const __m512i de = _mm512_and_si512(d, evenBytes()), dodd = _mm512_srli_epi16(d, 8);
  const __m512i se = _mm512_and_si512(s, evenBytes()), sodd = _mm512_srli_epi16(s, 8);
  return {_mm512_add_epi16(_mm512_mullo_epi16(de, da2), _mm512_mullo_epi16(se, w2)),
          _mm512_add_epi16(_mm512_mullo_epi16(dodd, da2), _mm512_mullo_epi16(sodd, w2))};
}
// Sixteen pixels, or the first `live` of them at the end of a row (the others are
// neither read nor written).
template <bool kFullOpacity, bool kPart>
[[gnu::always_inline]] inline void mixSTD16(sBGRA* dst, const sBGRA* src, __m512i op16, __mmask16 live) {
  const __m512i aMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const __m512i d = kPart ? _mm512_maskz_loadu_epi32(live, dst) : _mm512_loadu_si512(dst);
  const __m512i s = kPart ? _mm512_maskz_loadu_epi32(live, src) : _mm512_loadu_si512(src);
  const auto put = [&](__mmask16 which, __m512i v) {
    if (kPart)
      _mm512_mask_storeu_epi32(dst, which & live, v);
    else if (which == 0xFFFF)
      _mm512_storeu_si512(dst, v);
    else
      _mm512_mask_storeu_epi32(dst, which, v);
  };
  // Source alphas all 0 leave the destination; all 255 at full opacity give the source.
  if (!_mm512_test_epi32_mask(s, aMask)) return;
  if (kFullOpacity && _mm512_cmpge_epu32_mask(s, aMask) == 0xFFFF) return put(0xFFFF, s);
  __m512i w2 = alphaTwice(s);
  if constexpr (!kFullOpacity) w2 = div255p(_mm512_mullo_epi16(w2, op16), 0);
  const __m512i iw2 = _mm512_xor_si512(w2, evenBytes());  // 255 - w
  if (_mm512_cmpge_epu32_mask(d, aMask) == 0xFFFF) {
    // An opaque destination: n = 255, da = 255 - w, and w = 0 gives d back exactly.
    const StdSums x = stdSums(d, s, iw2, w2);
    const __m512i q = joinSets(div255p(x.even, 0), div255p(x.odd, 0), _mm512_setzero_si512());
    return put(0xFFFF, _mm512_or_si512(q, aMask));
  }
  const __m512i dA2 = alphaTwice(d);
  const __m512i n2 = _mm512_sub_epi16(_mm512_add_epi16(w2, dA2), div255p(_mm512_mullo_epi16(w2, dA2), 0));
  const __m512i da2 = div255p(_mm512_mullo_epi16(dA2, iw2), 0);
  const __m512i m2 =
      lowTwice(_mm512_cvttps_epi32(_mm512_div_ps(_mm512_set1_ps(65535.9f * 65537.0f), _mm512_cvtepi32_ps(n2))));
  const StdSums x = stdSums(d, s, da2, w2);
  // n = 0 (w = 0 over a clear pixel) keeps the pixel.
  put(_mm512_test_epi32_mask(n2, n2), joinSets(divideByN(x.even, m2, n2), divideByN(x.odd, m2, n2), n2));
}

template <bool kFullOpacity>
void mixRowSTDImpl(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  const __m512i op16 = c16(opacity);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) mixSTD16<kFullOpacity, false>(dst + i, src + i, op16, 0xFFFF);
  if (i < n) mixSTD16<kFullOpacity, true>(dst + i, src + i, op16, static_cast<__mmask16>((1u << (n - i)) - 1));
}
void mixRowSTD(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  if (opacity == 255)
    mixRowSTDImpl<true>(dst, src, n, opacity);
  else
    mixRowSTDImpl<false>(dst, src, n, opacity);
}

}  // namespace

fptrBlendRow findBlendRowAVX512(fptrPixelPut4core kernel) {
  return findRow(kernel);
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
