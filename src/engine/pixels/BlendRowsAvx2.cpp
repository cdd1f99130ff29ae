// AVX2 forms of the packed rows, eight pixels at a time, chosen at run time when the
// processor has AVX2. They repeat the SSE2 rows of BlendRows.cpp lane for lane: every
// AVX2 operation used here works inside each 128-bit half (or on each 32-bit lane alone),
// so each half computes what one SSE2 step computes on four pixels (see BlendRows.cpp for
// the arithmetic). Two steps differ in how, not in what: the division by the union alpha
// uses an exact integer reciprocal (proved at divideByN) instead of the float quotient,
// and soft light gathers its table entries. The normal mix and the non-separable modes'
// mix have lane layouts of their own (see there).
//
// This file is compiled for AVX2 as a whole. Every header is included before the target
// is set, so no inline function of a header is compiled for AVX2 here and then picked by
// code that runs without it.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"

#ifndef __clang__
#pragma GCC target("avx2,fma")
#endif

// clang does not carry the GCC target pragma into the helpers below; give every
// function of this file (and only of this file) the target instead.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#endif

namespace zv {
// The plain lerp put (ColorMath.h, not included here for its inline code).
void blendPixel(sBGRA* dst, uint32_t col, uint8_t w);
namespace {

__m256i zero() {
  return _mm256_setzero_si256();
}
__m256i c16(int v) {
  return _mm256_set1_epi16(static_cast<short>(v));
}
__m256i div255x16(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, c16(32897)), 7);
}
__m256i mul16(__m256i a, __m256i b) {
  return _mm256_mullo_epi16(a, b);
}
__m256i alphaLanes(__m256i px16) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)),
                                _MM_SHUFFLE(3, 3, 3, 3));
}
__m256i lo16(__m256i v) {
  return _mm256_unpacklo_epi8(v, zero());
}
__m256i hi16(__m256i v) {
  return _mm256_unpackhi_epi8(v, zero());
}
__m256i pack8(__m256i lo, __m256i hi) {
  return _mm256_packus_epi16(lo, hi);
}
__m256i select(__m256i mask, __m256i a, __m256i b) {
  return _mm256_blendv_epi8(b, a, mask);
}
__m256i alphaMask() {
  return _mm256_set1_epi32(static_cast<int>(0xFF000000u));
}

// The step of divideByUnion (BlendRowsWide.inc): floor(X / n) on 16-bit lanes, X <= 255*n,
// n in 1..255 where the result is used, with M = floor(65535.9 / n).
//
// M = floor(65535.9 / n) comes from one single-precision division per pixel (of n*65537,
// which is exact, into the float product 65535.9f * 65537, where n is spread over both
// 16-bit halves). The roundings of the constant and of the quotient are relative errors
// of a few 2^-24, far below the distance from 65535.9/n to the next whole number (at
// least 0.1/n); so M is 65536/n - 1 for n a power of two (65535 for n = 1) and
// floor(65536/n) otherwise, and always 65536/n - 1 <= M <= 65536/n. The quotient is
// IEEE-exact, so this holds on every processor; the tests sweep every pair of alphas.
// With X <= 255*n < 65536, q0 = (X*M) >> 16 is then floor(X/n) or one less, the
// remainder r = X - q0*n lies in 0..2n-1, and one step (q0 + 1 where r > n - 1, a signed
// compare on values below 510) gives floor(X/n) exactly.
[[gnu::always_inline]] inline __m256i divideByN(__m256i x, __m256i m, __m256i n) {
  const __m256i q0 = _mm256_mulhi_epu16(x, m);
  const __m256i r = _mm256_sub_epi16(x, mul16(q0, n));
  return _mm256_sub_epi16(q0, _mm256_cmpgt_epi16(r, _mm256_sub_epi16(n, c16(1))));
}
__m256i load(const sBGRA* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
void store(sBGRA* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// v stored where the lane of key is not zero; the others keep d (what p holds).
void storeWhere(sBGRA* p, __m256i key, __m256i v, __m256i d) {
  store(p, select(_mm256_cmpeq_epi32(key, zero()), d, v));
}

// ---- the operations the shared rows are written in ------------------------------------------
using VI = __m256i;
using VF = __m256;
constexpr size_t kStep = 8;
inline VI add16(VI a, VI b) { return _mm256_add_epi16(a, b); }
inline VI sub16(VI a, VI b) { return _mm256_sub_epi16(a, b); }
inline VI min16(VI a, VI b) { return _mm256_min_epi16(a, b); }
inline VI max16(VI a, VI b) { return _mm256_max_epi16(a, b); }
inline VI gt16(VI a, VI b) { return _mm256_cmpgt_epi16(a, b); }
inline VI eq16(VI a, VI b) { return _mm256_cmpeq_epi16(a, b); }
inline VI minu8(VI a, VI b) { return _mm256_min_epu8(a, b); }
inline VI maxu8(VI a, VI b) { return _mm256_max_epu8(a, b); }
inline VI addsu8(VI a, VI b) { return _mm256_adds_epu8(a, b); }
inline VI subsu8(VI a, VI b) { return _mm256_subs_epu8(a, b); }
inline VI and_(VI a, VI b) { return _mm256_and_si256(a, b); }
inline VI or_(VI a, VI b) { return _mm256_or_si256(a, b); }
inline VI xor_(VI a, VI b) { return _mm256_xor_si256(a, b); }
inline VI andnot_(VI a, VI b) { return _mm256_andnot_si256(a, b); }  // ~a & b
inline VI set32(int v) { return _mm256_set1_epi32(v); }
inline VI srli16(VI a, int n) { return _mm256_srli_epi16(a, n); }
inline VI slli16(VI a, int n) { return _mm256_slli_epi16(a, n); }
inline VI srli32(VI a, int n) { return _mm256_srli_epi32(a, n); }
inline VI slli32(VI a, int n) { return _mm256_slli_epi32(a, n); }
inline VI add32(VI a, VI b) { return _mm256_add_epi32(a, b); }
inline VI sub32(VI a, VI b) { return _mm256_sub_epi32(a, b); }
inline VI eq32(VI a, VI b) { return _mm256_cmpeq_epi32(a, b); }
inline VI gt32(VI a, VI b) { return _mm256_cmpgt_epi32(a, b); }
inline VI mulhiu16(VI a, VI b) { return _mm256_mulhi_epu16(a, b); }
inline VI unpacklo16(VI a, VI b) { return _mm256_unpacklo_epi16(a, b); }
inline VI unpackhi16(VI a, VI b) { return _mm256_unpackhi_epi16(a, b); }
inline VI packs32(VI a, VI b) { return _mm256_packs_epi32(a, b); }
inline VI madd16(VI a, VI b) { return _mm256_madd_epi16(a, b); }
// A shuffle, not the broadcast instruction, which the compiler does not fold into one
// constant of the whole width.
inline VI rep128(__m128i v) { return __builtin_shufflevector(v, v, 0, 1, 0, 1); }
inline VI shuffle8(VI a, VI idx) { return _mm256_shuffle_epi8(a, idx); }
inline VI add8(VI a, VI b) { return _mm256_add_epi8(a, b); }
inline VI minu32(VI a, VI b) { return _mm256_min_epu32(a, b); }
inline VI packus32(VI a, VI b) { return _mm256_packus_epi32(a, b); }
inline VI srlv32(VI a, VI n) { return _mm256_srlv_epi32(a, n); }
// The 32-bit words at base + 4*idx.
inline VI gather32(const void* base, VI idx) {
  return _mm256_i32gather_epi32(static_cast<const int*>(base), idx, 4);
}
// t[k] of each lane (k in 0..7, t aligned to 32 bytes).
inline VI lookup8i(const int32_t* t, VI k) {
  return _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(t)), k);
}
// The low 16 bits of each 32-bit lane from lo, the high 16 from hi.
inline VI joinHalves(VI lo, VI hi) { return _mm256_blend_epi16(lo, hi, 0xAA); }
// In each 128-bit half, bytes laid out as two planes of 16-bit pairs (blue and green of
// pixel j at 2j, red and alpha at 8 + 2j) back into four pixels.
inline VI pixelsFromPairs(VI v) {
  return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                                 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
}
inline bool anyLane(VI mask) { return _mm256_movemask_epi8(mask) != 0; }
inline VF cvtf(VI v) { return _mm256_cvtepi32_ps(v); }
inline VI cvttf(VF v) { return _mm256_cvttps_epi32(v); }
inline VI bitsOf(VF v) { return _mm256_castps_si256(v); }
inline VI cvtrf(VF v) { return _mm256_cvtps_epi32(v); }
inline VF addf(VF a, VF b) { return _mm256_add_ps(a, b); }
inline VF subf(VF a, VF b) { return _mm256_sub_ps(a, b); }
inline VF mulf(VF a, VF b) { return _mm256_mul_ps(a, b); }
inline VF divf(VF a, VF b) { return _mm256_div_ps(a, b); }
inline VF fmaddf(VF a, VF b, VF c) { return _mm256_fmadd_ps(a, b, c); }
inline VF fnmaddf(VF a, VF b, VF c) { return _mm256_fnmadd_ps(a, b, c); }  // c - a*b
inline VF setf(float v) { return _mm256_set1_ps(v); }
inline VF zerof() { return _mm256_setzero_ps(); }
inline VF absf(VF v) { return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF))); }
inline VI gtf(VF a, VF b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GT_OQ)); }
// v where the mask is clear, else 0.
inline VF andnotf(VI mask, VF v) { return _mm256_andnot_ps(_mm256_castsi256_ps(mask), v); }
// a where the mask's lane is set, else b, for masks of whole lanes. The compiler rewrites a
// blend by a mask it uses twice into a sign test of the mask's bytes and the blend; the
// blend written out keeps it to the one instruction.
inline VI selectLanes(VI mask, VI a, VI b) {
  VI r;
  asm("vpblendvb %3, %2, %1, %0" : "=x"(r) : "x"(b), "xm"(a), "x"(mask));
  return r;
}
inline VF fsel(VI mask, VF a, VF b) {
  return _mm256_castsi256_ps(selectLanes(mask, _mm256_castps_si256(a), _mm256_castps_si256(b)));
}
// t[k] of each lane (k in 0..7).
inline VF lookup8f(const float* t, VI k) {
  return _mm256_permutevar8x32_ps(_mm256_load_ps(t), k);
}
// The hue's quotient x / d (x = 60*diff, |diff| <= d <= 255) is the scalar kernel's own
// division: on the processors with AVX2 it is shorter than the refined approximate
// reciprocal, and the rows are bound by their longest chain, not by the divider.
inline VF hueQuot(VF x, VF d) {
  return divf(x, d);
}

// Whether every pixel's alpha byte is 255 (aMask: alphaMask()).
inline bool allOpaque(VI px, VI aMask) { return _mm256_testc_si256(px, aMask); }
// The sector tables are read by permutes of eight lanes, which take the index's low three
// bits.
constexpr bool kSectorByLowBits = true;
#include "pixels/BlendRowsWide.inc"

// Normal mix, eight pixels a step, c = floor((d*da + s*w) / n) with da = dA*(255 - w)/255
// and the union alpha n, on one 32-bit lane per pixel as the add row lays it out: each
// channel's destination and source bytes are paired in the two 16-bit halves of a lane,
// so one pairwise multiply-add against (da, w) gives its numerator, and the per-pixel
// terms serve the three channels without being spread.
//
// da = dA*(255 - w)/255 = dA - ceil(dA*w/255), so n and da come from the one product
// t = dA*w: n = dA + w - floor(t/255) and da = dA - floor((t + 254)/255). Taken on the
// (dA, w) lanes, whose high half gives t = 0, the high half keeps w: (da, w) in one step.
//
// Division. The loop runs with the processor rounding toward minus infinity, and the
// quotient is the low byte of the single-precision sum X*r + 2^23 with r = (1 + 2^-18)/n.
// Rounded down, r > 1/n (the rounding takes less than 2^-23 off, the factor adds 2^-18),
// and X*r <= (X/n)(1 + 2^-18). The numerator X is at most 255*n (da + w <= n), so the
// quotient q is at most 255: where X/n = q exactly, X*r lies in [q, q + 2^-10]; anywhere
// else X/n <= q + 1 - 1/n and X*r stays below q + 1 - 1/n + 2^-10 < q + 1. The fused sum,
// in [2^23, 2^24) where the float step is 1, rounded down is then exactly 2^23 + q,
// whose low byte is q and whose next two bytes are zero: the bytes are placed by shifts
// and a word blend, with no conversion back to integers and no packs. Every operation
// here is IEEE-exact, so the bytes are the same on every processor.
//
// One formula covers every destination alpha (w = 255 or a clear destination give the
// source, an opaque one lerp(d, s, w)); n = 0 (w = 0 over a clear pixel, where 1/n is
// infinite) keeps the pixel apart. Groups of eight opaque destinations take the plain
// lerp on two sets of 16-bit lanes (blue and red; green and alpha), with no division.
//
// Those two sets, which the non-separable modes' mix works on too, keep every pixel in
// its own 32 bits: the even set holds blue and red (d & 0x00FF00FF), the odd set green
// and alpha (d >> 8 on 16-bit lanes). The per-pixel terms are formed once on 16-bit lanes
// holding the pixel's value in both halves of its 32 bits, which is what both sets need;
// so nothing is unpacked, spread or packed per channel. The odd set's alpha lane computes
// a value nobody uses and takes the alpha instead.
//
// x/255 on these lanes is div255p(x, 0).
template <bool kFullOpacity>
void mixGroupsSTD(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  const __m256i op16 = c16(opacity), aMask = alphaMask(), lowBytes = _mm256_set1_epi32(0x00FF00FF);
  const __m256 magic = _mm256_set1_ps(8388608.0f), one = _mm256_set1_ps(1.0f + 1.0f / 262144.0f);
  const RoundDown roundDown;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const __m256i d = load(dst + i), s = load(src + i);
    if (_mm256_testz_si256(s, aMask)) continue;  // every weight 0
    if (kFullOpacity && _mm256_testc_si256(s, aMask)) {
      store(dst + i, s);
      continue;
    }
    if (_mm256_testc_si256(d, aMask)) {
      // An opaque destination: n = 255, da = 255 - w, and w = 0 gives d back exactly.
      __m256i w2 = alphaTwice(s);
      if constexpr (!kFullOpacity) w2 = div255p(mul16(w2, op16), 0);
      const __m256i iw2 = _mm256_xor_si256(w2, lowBytes);  // 255 - w
      const auto lerp = [&](__m256i dx, __m256i sx) {
        return div255p(_mm256_add_epi16(mul16(dx, iw2), mul16(sx, w2)), 0);
      };
      const __m256i even = lerp(_mm256_and_si256(d, lowBytes), _mm256_and_si256(s, lowBytes));
      const __m256i odd = lerp(_mm256_srli_epi16(d, 8), _mm256_srli_epi16(s, 8));
      store(dst + i, _mm256_or_si256(joinSets(even, odd, zero()), aMask));
      continue;
    }
    const __m256i bg = _mm256_blend_epi16(d, _mm256_slli_epi32(s, 16), 0xAA);  // (d, s) of blue and green
    const __m256i ra = _mm256_blend_epi16(_mm256_srli_epi32(d, 16), s, 0xAA);  // (d, s) of red and alpha
    __m256i aw = _mm256_srli_epi16(ra, 8);                                     // (dA, sA)
    if constexpr (!kFullOpacity) aw = _mm256_blend_epi16(aw, div255p(mul16(aw, op16), 0), 0xAA);  // (dA, w)
    const __m256i t = mul16(aw, _mm256_srli_epi32(aw, 16));
    const __m256i daw = _mm256_sub_epi16(aw, div255p(t, 254));  // (da, w)
    const __m256i nu = _mm256_sub_epi32(_mm256_madd_epi16(aw, c16(1)), div255p(t, 0));
    const __m256 r = _mm256_div_ps(one, _mm256_cvtepi32_ps(nu));
    const auto quot = [&](__m256i pairs) {
      return _mm256_castps_si256(_mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(pairs, daw)), r, magic));
    };
    const __m256i qb = quot(_mm256_and_si256(bg, lowBytes)), qg = quot(_mm256_srli_epi16(bg, 8));
    const __m256i qr = quot(_mm256_and_si256(ra, lowBytes));
    const __m256i low = _mm256_or_si256(qb, _mm256_slli_epi32(qg, 8));
    const __m256i high = _mm256_or_si256(_mm256_slli_epi32(qr, 16), _mm256_slli_epi32(nu, 24));
    storeWhere(dst + i, nu, _mm256_blend_epi16(low, high, 0xAA), d);
  }
}
template <bool kFullOpacity>
void mixRowSTDImpl(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  const size_t whole = n & ~size_t{7};
  if (whole) mixGroupsSTD<kFullOpacity>(dst, src, whole, opacity);
  blendRowScalar(mixSTD, dst + whole, src + whole, n - whole, opacity);
}
void mixRowSTD(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  if (opacity == 255)
    mixRowSTDImpl<true>(dst, src, n, opacity);
  else
    mixRowSTDImpl<false>(dst, src, n, opacity);
}

// ---- the non-separable modes' mix ------------------------------------------------------------
// The shared mix frame (V = lerp(B, s, 255 - dA), c = ((255 - w)*(dA*d/255) + w*V) div n)
// on the two sets of 16-bit lanes of the normal mix's opaque groups: the even set (blue,
// red) and the odd set (green, alpha) of d, s and B, the per-pixel terms held twice in
// each pixel's 32 bits, and the division of divideByN. Nothing is unpacked to 16-bit
// lanes per half or spread per channel. The numerator is at most 255*n, as that division
// needs: (255 - w)*(dA*d/255) <= (255 - w)*dA <= 255*(dA - w*dA/255).
//
// The row is long enough that the compiler, short of registers, rebuilds each integer
// constant inside the loop (three instructions apiece); the constants are made once here
// and hidden from it, so that it keeps them in registers or reads them from its stack.
template <class T>
[[gnu::always_inline]] inline void opaque(T& v) {
  asm("" : "+x"(v));
}
template <class BF, bool kFullOpacity>
void nsMixRowImpl(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  __m256i op16 = c16(opacity), aMask = alphaMask(), evenBytes = _mm256_set1_epi32(0x00FF00FF), one16 = c16(1),
          c257 = c16(257);
  NsConsts K = nsConsts();
  opaque(op16), opaque(aMask), opaque(evenBytes), opaque(one16), opaque(c257);
  opaque(K.byte0), opaque(K.lowBytes), opaque(K.lumaW), opaque(K.one32), opaque(K.c120), opaque(K.c360);
  opaque(K.c600), opaque(K.c1093), opaque(K.one), opaque(K.f60), opaque(K.f255);
  // x/255 as div255p(x, 0) gives it, on the hidden constants.
  const auto div255 = [&](__m256i x) { return _mm256_mulhi_epu16(_mm256_add_epi16(x, one16), c257); };
  const auto nsFrame = [&](sBGRA* dp, const sBGRA* sp, const sBGRA* bp) [[gnu::always_inline]] {
    const __m256i d = load(dp), s = load(sp);
    if (_mm256_testz_si256(s, aMask)) return;  // every weight 0
    __m256i w2 = alphaTwice(s);
    if constexpr (!kFullOpacity) w2 = div255(mul16(w2, op16));
    const __m256i iw2 = _mm256_xor_si256(w2, evenBytes);  // 255 - w
    const __m256i b = load(bp);
    const __m256i be = _mm256_and_si256(b, evenBytes), bo = _mm256_srli_epi16(b, 8);
    const __m256i de = _mm256_and_si256(d, evenBytes), dodd = _mm256_srli_epi16(d, 8);
    if (_mm256_testc_si256(d, aMask)) {
      // An opaque destination: V = B, n = 255, and the frame is lerp(d, B, w), which
      // gives d back where w = 0.
      const auto lerp = [&](__m256i dx, __m256i bx) {
        return div255(_mm256_add_epi16(mul16(iw2, dx), mul16(w2, bx)));
      };
      store(dp, _mm256_or_si256(joinSets(lerp(de, be), lerp(dodd, bo), zero()), aMask));
      return;
    }
    const __m256i dA2 = alphaTwice(d);
    const __m256i idA2 = _mm256_xor_si256(dA2, evenBytes);
    const auto numerator = [&](__m256i dx, __m256i sx, __m256i bx) {
      const __m256i v = div255(_mm256_add_epi16(mul16(sx, idA2), mul16(bx, dA2)));
      return _mm256_add_epi16(mul16(iw2, div255(mul16(dA2, dx))), mul16(w2, v));
    };
    const __m256i xe = numerator(de, _mm256_and_si256(s, evenBytes), be);
    const __m256i xo = numerator(dodd, _mm256_srli_epi16(s, 8), bo);
    const __m256i n2 = _mm256_sub_epi16(_mm256_add_epi16(w2, dA2), div255(mul16(w2, dA2)));
    const __m256i nm1 = _mm256_sub_epi16(n2, one16);
    const __m256i m2 = lowTwice(
        _mm256_cvttps_epi32(_mm256_div_ps(_mm256_set1_ps(65535.9f * 65537.0f), _mm256_cvtepi32_ps(n2))));
    const auto divide = [&](__m256i xs) {
      const __m256i q0 = _mm256_mulhi_epu16(xs, m2);
      const __m256i r = _mm256_sub_epi16(xs, mul16(q0, n2));
      return _mm256_sub_epi16(q0, _mm256_cmpgt_epi16(r, nm1));
    };
    // w = 0 keeps the pixel (n = 0 only there).
    store(dp, select(_mm256_cmpeq_epi32(w2, zero()), d, joinSets(divide(xe), divide(xo), n2)));
  };
  // The blends of a run of pixels first, kept in a buffer in the first-level cache, then
  // their frames. A step of either loop is short enough for the processor to overlap the
  // long chains (divisions and conversions) of several steps, which a step doing both
  // was not: about a quarter faster, measured against the one loop in the same process.
  constexpr size_t kRun = 128;
  alignas(32) sBGRA blended[kRun];
  size_t i = 0;
  while (i + 8 <= n) {
    const size_t run = std::min(kRun, (n - i) & ~size_t{7});
    for (size_t j = 0; j < run; j += 8) {
      const __m256i d = load(dst + i + j), s = load(src + i + j);
      if (!_mm256_testz_si256(s, aMask)) store(blended + j, BF::blend(d, s, K));
    }
    for (size_t j = 0; j < run; j += 8) nsFrame(dst + i + j, src + i + j, blended + j);
    i += run;
  }
  blendRowScalar(BF::kMix, dst + i, src + i, n - i, opacity);
}
template <class BF>
void nsMixRow(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  if (opacity == 255)
    nsMixRowImpl<BF, true>(dst, src, n, opacity);
  else
    nsMixRowImpl<BF, false>(dst, src, n, opacity);
}
const RowEntry kNonSepMixRows[] = {
    {mixHUE, nsMixRow<VHue>},
    {mixSATURATION, nsMixRow<VSaturation>},
    {mixSATURATION_Old, nsMixRow<VSaturationOld>},
    {mixCOLOR, nsMixRow<VColor>},
    {mixLUMINOSITY, nsMixRow<VLuminosity>},
};

}  // namespace

fptrBlendRow findBlendRowAVX2(fptrPixelPut4core kernel) {
  for (const RowEntry& e : kNonSepMixRows)
    if (e.kernel == kernel) return e.row;
  return findRow(kernel);
}

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
