// Packed SSE2 rows of the hot compositing kernels, four pixels at a time; the tail of a
// row goes through the scalar kernel. Every row here gives exactly the bytes of
// blendRowScalar with its kernel (the tests sweep every input of each kernel).
//
// Lanes. Byte products are formed on 16-bit lanes: every sum the kernels divide by 255
// is at most 65025, so it fits one unsigned lane, and the high half of x*32897 shifted
// right 7 is (x*32897) >> 23, the scalar division. Sums that pass 65535 on the way but end
// in 0..65025 (the multiply mix) are formed modulo 2^16, which lands on the true value.
//
// Division by the union alpha n (1..255) of numerators X <= 255*n: q = floor(X*(1/n) + 1/512)
// in single precision. 1/n and the product each carry a relative error below 2^-24, so
// X*(1/n) is within 3.1e-5 of X/n (<= 255), and the sum with 1/512 rounds within 7.7e-6
// more. An exact quotient therefore lands in [q, q + 0.002], and any other one, at most
// q + 1 - 1/255, stays below q + 1 - 0.0019: truncation gives floor(X/n) every time,
// which is what the scalar kernels' division (or reciprocal table) gives.
#include "pixels/BlendRows.h"

#include <emmintrin.h>

#include <cstdlib>
#include <string_view>

#include "pixels/BlendKernels.h"
#include "pixels/BlendKernelsImpl.h"
#include "pixels/ColorMath.h"

namespace zv {

void blendRowScalar(fptrPixelPut4core kernel, sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  for (size_t i = 0; i < n; ++i)
    kernel(dst + i, src[i].u32(), static_cast<uint8_t>(div255(opacity * src[i].A)));
}

namespace {

// ---- lane helpers ---------------------------------------------------------------------------
inline __m128i zero() {
  return _mm_setzero_si128();
}
inline __m128i c16(int v) {
  return _mm_set1_epi16(static_cast<short>(v));
}
// x / 255 on 16-bit lanes, x <= 65025.
inline __m128i div255x16(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, c16(32897)), 7);
}
inline __m128i mul16(__m128i a, __m128i b) {
  return _mm_mullo_epi16(a, b);
}
// Each pixel's alpha in all four of its 16-bit lanes.
inline __m128i alphaLanes(__m128i px16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
inline __m128i lo16(__m128i v) {
  return _mm_unpacklo_epi8(v, zero());
}
inline __m128i hi16(__m128i v) {
  return _mm_unpackhi_epi8(v, zero());
}
inline __m128i pack8(__m128i lo, __m128i hi) {
  return _mm_packus_epi16(lo, hi);
}
inline __m128i select(__m128i mask, __m128i a, __m128i b) {  // mask ? a : b
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128i alphaMask() {
  return _mm_set1_epi32(static_cast<int>(0xFF000000u));
}
// floor(X / n) for the four pixels: X as two vectors of 16-bit lanes (two pixels each),
// n in 32-bit lanes (nonzero where the result is used). Returns the bytes; the alpha
// bytes are left for the caller.
inline __m128i divideByUnion(__m128i xlo, __m128i xhi, __m128i n32) {
  const __m128 rcp = _mm_div_ps(_mm_set1_ps(1.0f), _mm_cvtepi32_ps(n32));
  const __m128 bias = _mm_set1_ps(1.0f / 512.0f);
  const auto quot = [&](__m128i x32, __m128 r) {
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(x32), r), bias));
  };
  const __m128i q0 = quot(_mm_unpacklo_epi16(xlo, zero()), _mm_shuffle_ps(rcp, rcp, 0x00));
  const __m128i q1 = quot(_mm_unpackhi_epi16(xlo, zero()), _mm_shuffle_ps(rcp, rcp, 0x55));
  const __m128i q2 = quot(_mm_unpacklo_epi16(xhi, zero()), _mm_shuffle_ps(rcp, rcp, 0xAA));
  const __m128i q3 = quot(_mm_unpackhi_epi16(xhi, zero()), _mm_shuffle_ps(rcp, rcp, 0xFF));
  return pack8(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
}

// ---- the operations the shared rows are written in ------------------------------------------
using VI = __m128i;
using VF = __m128;
constexpr size_t kStep = 4;
inline VI load(const sBGRA* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(sBGRA* p, VI v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// v stored where the lane of key is not zero; the others keep d (what p holds).
inline void storeWhere(sBGRA* p, VI key, VI v, VI d) {
  store(p, select(_mm_cmpeq_epi32(key, zero()), d, v));
}
inline VI add16(VI a, VI b) { return _mm_add_epi16(a, b); }
inline VI sub16(VI a, VI b) { return _mm_sub_epi16(a, b); }
inline VI min16(VI a, VI b) { return _mm_min_epi16(a, b); }
inline VI max16(VI a, VI b) { return _mm_max_epi16(a, b); }
inline VI gt16(VI a, VI b) { return _mm_cmpgt_epi16(a, b); }
inline VI eq16(VI a, VI b) { return _mm_cmpeq_epi16(a, b); }
inline VI minu8(VI a, VI b) { return _mm_min_epu8(a, b); }
inline VI maxu8(VI a, VI b) { return _mm_max_epu8(a, b); }
inline VI addsu8(VI a, VI b) { return _mm_adds_epu8(a, b); }
inline VI subsu8(VI a, VI b) { return _mm_subs_epu8(a, b); }
inline VI and_(VI a, VI b) { return _mm_and_si128(a, b); }
inline VI or_(VI a, VI b) { return _mm_or_si128(a, b); }
inline VI xor_(VI a, VI b) { return _mm_xor_si128(a, b); }
inline VI andnot_(VI a, VI b) { return _mm_andnot_si128(a, b); }  // ~a & b
inline VI set32(int v) { return _mm_set1_epi32(v); }
inline VI srli16(VI a, int n) { return _mm_srli_epi16(a, n); }
inline VI slli16(VI a, int n) { return _mm_slli_epi16(a, n); }
inline VI srli32(VI a, int n) { return _mm_srli_epi32(a, n); }
inline VI slli32(VI a, int n) { return _mm_slli_epi32(a, n); }
inline VI add32(VI a, VI b) { return _mm_add_epi32(a, b); }
inline VI sub32(VI a, VI b) { return _mm_sub_epi32(a, b); }
inline VI eq32(VI a, VI b) { return _mm_cmpeq_epi32(a, b); }
inline VI gt32(VI a, VI b) { return _mm_cmpgt_epi32(a, b); }
inline VI mulhiu16(VI a, VI b) { return _mm_mulhi_epu16(a, b); }
inline VI unpacklo16(VI a, VI b) { return _mm_unpacklo_epi16(a, b); }
inline VI unpackhi16(VI a, VI b) { return _mm_unpackhi_epi16(a, b); }
inline VI packs32(VI a, VI b) { return _mm_packs_epi32(a, b); }
inline VI madd16(VI a, VI b) { return _mm_madd_epi16(a, b); }
// The low 16 bits of each 32-bit lane from lo, the high 16 from hi.
inline VI joinHalves(VI lo, VI hi) {
  const VI low = _mm_set1_epi32(0xFFFF);
  return _mm_or_si128(_mm_and_si128(low, lo), _mm_andnot_si128(low, hi));
}
// Bytes laid out as two planes of 16-bit pairs (blue and green of pixel j at 2j, red and
// alpha at 8 + 2j) back into four pixels.
inline VI pixelsFromPairs(VI v) {
  return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
}
inline bool anyLane(VI mask) { return _mm_movemask_epi8(mask) != 0; }
inline VF cvtf(VI v) { return _mm_cvtepi32_ps(v); }
inline VI cvttf(VF v) { return _mm_cvttps_epi32(v); }
inline VI bitsOf(VF v) { return _mm_castps_si128(v); }
inline VI cvtrf(VF v) { return _mm_cvtps_epi32(v); }
inline VF addf(VF a, VF b) { return _mm_add_ps(a, b); }
inline VF subf(VF a, VF b) { return _mm_sub_ps(a, b); }
inline VF mulf(VF a, VF b) { return _mm_mul_ps(a, b); }
inline VF divf(VF a, VF b) { return _mm_div_ps(a, b); }
inline VF fmaddf(VF a, VF b, VF c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }  // a*b + c, rounded twice
inline VF setf(float v) { return _mm_set1_ps(v); }
inline VF zerof() { return _mm_setzero_ps(); }
inline VF absf(VF v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
inline VI gtf(VF a, VF b) { return _mm_castps_si128(_mm_cmpgt_ps(a, b)); }
inline VI selectLanes(VI mask, VI a, VI b) { return select(mask, a, b); }
// v where the mask is clear, else 0.
inline VF andnotf(VI mask, VF v) { return _mm_andnot_ps(_mm_castsi128_ps(mask), v); }
inline VF fsel(VI mask, VF a, VF b) {
  const VF m = _mm_castsi128_ps(mask);
  return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
}
// x / d for a constant d, and the hue's quotient; the AVX2 file has faster forms.
inline VF divConst(VF x, float d) { return divf(x, setf(d)); }
inline VF hueQuot(VF x, VF d) { return divf(x, d); }
// Byte kByte of each 32-bit lane.
template <int kByte>
inline VI chan32(VI px) {
  return _mm_and_si128(_mm_srli_epi32(px, 8 * kByte), _mm_set1_epi32(0xFF));
}
// t[k] of each lane (k in 0..7). There is no variable lane permute below AVX2: the four
// entries are read one by one (the stored vector forwards to the narrow loads).
inline VF lookup8f(const float* t, VI k) {
  alignas(16) int32_t ks[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(ks), k);
  return _mm_setr_ps(t[ks[0]], t[ks[1]], t[ks[2]], t[ks[3]]);
}
// The byte y of each lane in the three colour bytes.
inline VI grayOf(VI y) {
  return _mm_or_si128(_mm_or_si128(y, _mm_slli_epi32(y, 8)), _mm_slli_epi32(y, 16));
}

// ---- soft light ------------------------------------------------------------------------------
struct VSoft {  // the power-curve table, one lookup per channel
  static __m128i blend(__m128i d, __m128i s) {
    alignas(16) uint8_t db[16], sb[16], out[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(db), d);
    _mm_store_si128(reinterpret_cast<__m128i*>(sb), s);
    for (int i = 0; i < 16; ++i) out[i] = softLightTable[sb[i] * 256 + db[i]];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
  }
  static constexpr fptrPixelPut4core kBlt = bltSOFTLIGHT, kMix = mixSOFTLIGHT;
};

// v + c where v is negative, else v.
inline VI plusIfNegative(VI v, VI c) { return add32(v, and_(gt32(zero(), v), c)); }
// The green byte of each lane in both of its 16-bit halves.
inline VI greenTwice(VI px) {
  const VI g = chan32<1>(px);
  return _mm_or_si128(g, _mm_slli_epi32(g, 16));
}
// Each pixel's alpha byte in both 16-bit halves of its 32 bits.
inline VI alphaTwice(VI px) {
  const VI ga = _mm_srli_epi16(px, 8);  // green and alpha of each pixel
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(ga, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
}
// Whether every pixel's alpha byte is 255 (aMask: alphaMask()).
inline bool allOpaque(VI px, VI aMask) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(px, aMask), aMask)) == 0xFFFF;
}
constexpr bool kSectorByLowBits = false;
#include "pixels/BlendRowsModes.inc"

VI placeBytes(VI mx, VI md, VI mn, VI k) {
  const auto clamp = [](VI v) { return min16(max16(v, zero()), set32(255)); };
  mx = clamp(mx), md = clamp(md), mn = clamp(mn);
  const auto is = [&k](int v) { return eq32(k, set32(v)); };
  const VI maxR = or_(is(0), is(5)), maxG = or_(is(1), is(2)), maxB = or_(is(3), is(4));
  const VI midR = or_(is(1), is(4)), midG = or_(is(0), is(3)), midB = or_(is(2), is(5));
  const VI R = select(maxR, mx, select(midR, md, mn));
  const VI G = select(maxG, mx, select(midG, md, mn));
  const VI B = select(maxB, mx, select(midB, md, mn));
  return or_(or_(B, slli32(G, 8)), slli32(R, 16));
}

// Normal: fnMix R(d*da' + s*w, n) with da' = dA*(255 - w)/255, which also gives the source
// alone (w = 255 or dA = 0) and the lerp (dA = 255) exactly.
void mixRowSTD(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  const __m128i op16 = c16(opacity);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const Weights w = weightsOf(s, op16);
    const auto half = [](__m128i d16, __m128i s16, __m128i w16) {
      const __m128i da = div255x16(mul16(alphaLanes(d16), _mm_sub_epi16(c16(255), w16)));
      return _mm_add_epi16(mul16(d16, da), mul16(s16, w16));
    };
    const __m128i n32 = union32(w.w32, _mm_srli_epi32(d, 24));
    const __m128i out =
        withAlpha(divideByUnion(half(lo16(d), lo16(s), w.lo), half(hi16(d), hi16(s), w.hi), n32), n32);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), select(_mm_cmpeq_epi32(w.w32, zero()), d, out));
  }
  blendRowScalar(mixSTD, dst + i, src + i, n - i, opacity);
}

}  // namespace

fptrBlendRow findBlendRowSSE2(fptrPixelPut4core kernel) {
  return findRow(kernel);
}

EVectorLevel vectorLevelAllowed() {
  static const EVectorLevel level = [] {
    const char* e = std::getenv("ZV_VECTOR_LEVEL");
    if (!e) return EVectorLevel::all;
    const std::string_view v(e);
    if (v == "scalar") return EVectorLevel::scalar;
    if (v == "sse2") return EVectorLevel::sse2;
    if (v == "avx2") return EVectorLevel::avx2;
    if (v == "avx512") return EVectorLevel::avx512;
    return EVectorLevel::all;
  }();
  return level;
}

bool cpuHasAVX2() {
  // Every processor with AVX2 also has the fused multiply-add; the AVX2 rows use both.
  static const bool has = vectorLevelAllowed() >= EVectorLevel::avx2 && __builtin_cpu_supports("avx2") &&
                          __builtin_cpu_supports("fma");
  return has;
}

bool cpuHasAVX512() {
  static const bool has = vectorLevelAllowed() >= EVectorLevel::avx512 && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw");
  return has;
}

bool cpuHasAVX512VBMI() {
  static const bool has = vectorLevelAllowed() >= EVectorLevel::all && cpuHasAVX512() &&
                          __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni");
  return has;
}

bool cpuHasAVX512VNNI() {
  static const bool has = vectorLevelAllowed() >= EVectorLevel::all && cpuHasAVX512() &&
                          __builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("avx512vl");
  return has;
}

fptrBlendRow findBlendRow(fptrPixelPut4core kernel) {
  if (vectorLevelAllowed() < EVectorLevel::sse2) return nullptr;
  if (cpuHasAVX512VBMI())
    if (const fptrBlendRow row = findBlendRowAVX512VBMI(kernel)) return row;
  if (cpuHasAVX512())
    if (const fptrBlendRow row = findBlendRowAVX512(kernel)) return row;
  if (cpuHasAVX2())
    if (const fptrBlendRow row = findBlendRowAVX2(kernel)) return row;
  return findBlendRowSSE2(kernel);
}

void blendRow(fptrPixelPut4core kernel, sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  if (const fptrBlendRow row = findBlendRow(kernel))
    row(dst, src, n, opacity);
  else
    blendRowScalar(kernel, dst, src, n, opacity);
}

}  // namespace zv
