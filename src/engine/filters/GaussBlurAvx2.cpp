// AVX2 form of the Gaussian blur's sums and quotients, chosen at run time when the
// processor has AVX2. Integer sums are exact in any order, so these give the plain sums
// bit for bit.
//
// This file is compiled for AVX2 as a whole; the standard headers come before the target
// switch, and it includes no inline code shared with other files, so nothing built for
// AVX2 can be picked up by code that runs without it.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/Avx2Begin.inc"

namespace zv {

#define GAUSS_DOT(s, x, w) _mm256_add_epi32((s), _mm256_madd_epi16((x), (w)))
#define GAUSS_NAME(f) f##AVX2
#include "filters/GaussPairSums.inc"
#undef GAUSS_DOT
#undef GAUSS_NAME

namespace {

// The four plane values of eight BGRA words, each in the low half of its lane: alpha,
// and alpha x colour less 32768 (as 16 bits: the top bit flipped). The products are
// below 2^16, so a 16-bit multiply gives them whole.
struct Planes8 {
  __m256i v[4];
  explicit Planes8(const uint32_t* px) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
    const __m256i low = _mm256_set1_epi32(0xFF), flip = _mm256_set1_epi32(0x8000);
    const __m256i al = _mm256_srli_epi32(p, 24);
    v[0] = al;
    v[1] = _mm256_xor_si256(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, 16), low), al), flip);
    v[2] = _mm256_xor_si256(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, 8), low), al), flip);
    v[3] = _mm256_xor_si256(_mm256_mullo_epi16(_mm256_and_si256(p, low), al), flip);
  }
};

inline uint32_t planeValue(uint32_t c, int plane) {
  const uint32_t al = c >> 24;
  return plane == 0 ? al : ((al * ((c >> (8 * (3 - plane))) & 0xFFu)) ^ 0x8000u);
}

}  // namespace

// I[c][x] = the pair (source x, source x + 1) of plane c, x in 0..count-1 (px holds
// count + 1 words).
void gaussLinePairsAVX2(const uint32_t* px, int32_t count, int32_t* I, ptrdiff_t stride) {
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const Planes8 p0(px + x), p1(px + x + 1);
    for (int c = 0; c < 4; ++c)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(I + c * stride + x),
                          _mm256_or_si256(p0.v[c], _mm256_slli_epi32(p1.v[c], 16)));
  }
  for (; x < count; ++x)
    for (int c = 0; c < 4; ++c) I[c * stride + x] = int32_t(planeValue(px[x], c) | (planeValue(px[x + 1], c) << 16));
}

// A ring line (count a multiple of 8): its values in the low halves of its own pairs,
// and in the high halves of the line before it (high: none for the first line).
void gaussRingLineAVX2(const uint32_t* px, int32_t count, int32_t* low, int32_t* high, ptrdiff_t stride) {
  for (int32_t x = 0; x < count; x += 8) {
    const Planes8 p(px + x);
    for (int c = 0; c < 4; ++c) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(low + c * stride + x), p.v[c]);
      if (!high) continue;
      __m256i* h = reinterpret_cast<__m256i*>(high + c * stride + x);
      _mm256_storeu_si256(h, _mm256_blend_epi16(_mm256_loadu_si256(h), _mm256_slli_epi32(p.v[c], 16), 0xAA));
    }
  }
}


namespace {

inline __m256d u32ToPd(const uint32_t* p) {
  const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi32(INT32_MIN));
  return _mm256_add_pd(_mm256_cvtepi32_pd(v), _mm256_set1_pd(2147483648.0));
}
// Exact below 2^52, which the sums never reach (255 * 255 * the sum of the taps).
inline __m256d u64ToPd(const uint64_t* p) {
  const __m256d magic = _mm256_set1_pd(4503599627370496.0);  // 2^52
  const __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_castpd_si256(magic));
  return _mm256_sub_pd(_mm256_castsi256_pd(v), magic);
}

// floor(x / d) for a quotient in 0..255: the product by the reciprocal is within one of
// it, and exact products (below 2^53) put it right, as the scalar quotient does.
inline __m256d floorDiv(__m256d x, __m256d d, __m256d rd) {
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d q = _mm256_round_pd(_mm256_mul_pd(x, rd), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  q = _mm256_sub_pd(q, _mm256_and_pd(_mm256_cmp_pd(_mm256_mul_pd(q, d), x, _CMP_GT_OQ), one));
  const __m256d q1 = _mm256_add_pd(q, one);
  return _mm256_add_pd(q, _mm256_and_pd(_mm256_cmp_pd(_mm256_mul_pd(q1, d), x, _CMP_LE_OQ), one));
}

// Four results from the sums A, R, G, B (as doubles) over the sum of taps S.
inline void finishFour(__m256d A, __m256d R, __m256d G, __m256d B, __m256d S, __m256d rS, uint32_t* out, uint8_t* has) {
  const __m256d rA = _mm256_div_pd(_mm256_set1_pd(1.0), A);
  const __m128i b = _mm256_cvttpd_epi32(floorDiv(B, A, rA));
  const __m128i g = _mm256_cvttpd_epi32(floorDiv(G, A, rA));
  const __m128i r = _mm256_cvttpd_epi32(floorDiv(R, A, rA));
  const __m128i a = _mm256_cvttpd_epi32(floorDiv(A, S, rS));
  __m128i px = _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(a, 24)));
  // No alpha reached the target: a transparent black result, and none to put.
  const __m256d none = _mm256_cmp_pd(A, _mm256_setzero_pd(), _CMP_EQ_OQ);
  const int bits = _mm256_movemask_pd(none);
  const __m128i zero32 = _mm_set_epi32(bits & 8 ? -1 : 0, bits & 4 ? -1 : 0, bits & 2 ? -1 : 0, bits & 1 ? -1 : 0);
  px = _mm_andnot_si128(zero32, px);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), px);
  for (int k = 0; k < 4; ++k) has[k] = uint8_t(!(bits & (1 << k)));
}

}  // namespace

// out[i] (as BGRA words) and has[i] for i in 0..count-1 (count a multiple of 4) from the
// sums acc = {A, R, G, B}: colour C / A and alpha A / S, all truncating, as finishPixel.
namespace {

// An estimate of a 32-bit sum as a float (rounded once).
inline __m256 u32ToPs(__m256i v) {
  const __m256 hi = _mm256_cvtepi32_ps(_mm256_srli_epi32(v, 16));
  const __m256 lo = _mm256_cvtepi32_ps(_mm256_and_si256(v, _mm256_set1_epi32(0xFFFF)));
  return _mm256_add_ps(_mm256_mul_ps(hi, _mm256_set1_ps(65536.0f)), lo);  // the product is exact
}

inline __m256i leU32(__m256i x, __m256i y) {  // x <= y, unsigned
  return _mm256_cmpeq_epi32(_mm256_max_epu32(x, y), y);
}

// floor(x / d) for a quotient known to lie in 0..255 (x, d 32-bit unsigned, d > 0): the
// float quotient is within one of it, and the remainder in exact integers puts it right.
// Below 256, q x d stays below 2^32 wherever x does.
inline __m256i floorDiv8(__m256i x, __m256i d, __m256 rd) {
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(u32ToPs(x), rd));
  q = _mm256_min_epi32(_mm256_max_epi32(q, _mm256_setzero_si256()), _mm256_set1_epi32(255));
  const __m256i qd = _mm256_mullo_epi32(q, d);
  const __m256i over = _mm256_xor_si256(leU32(qd, x), _mm256_set1_epi32(-1));  // q one too many
  q = _mm256_add_epi32(q, over);
  const __m256i r = _mm256_add_epi32(_mm256_sub_epi32(x, qd), _mm256_and_si256(over, d));
  const __m256i under = leU32(d, r);  // q one too few
  return _mm256_sub_epi32(q, under);
}

}  // namespace

// out[i] (as BGRA words) and has[i] for i in 0..count-1 (count a multiple of 4) from the
// sums acc = {A, R, G, B}: colour C / A and alpha A / S, all truncating, as finishPixel.
void gaussFinish32AVX2(const uint32_t* const acc[4], uint32_t S, int32_t count, uint32_t* out, uint8_t* has) {
  const __m256i s = _mm256_set1_epi32(int32_t(S));
  const __m256 rS = _mm256_set1_ps(S ? 1.0f / float(S) : 0.0f);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const auto load = [&](int c) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc[c] + i)); };
    const __m256i A = load(0);
    const __m256i none = _mm256_cmpeq_epi32(A, _mm256_setzero_si256());
    // A lane with no alpha divides by one (its result is dropped).
    const __m256i Ad = _mm256_sub_epi32(A, none);
    const __m256 rA = _mm256_div_ps(_mm256_set1_ps(1.0f), u32ToPs(Ad));
    const __m256i r = floorDiv8(load(1), Ad, rA);
    const __m256i g = floorDiv8(load(2), Ad, rA);
    const __m256i b = floorDiv8(load(3), Ad, rA);
    __m256i al = S ? floorDiv8(A, s, rS) : _mm256_setzero_si256();
    __m256i px = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                 _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(al, 24)));
    px = _mm256_andnot_si256(none, px);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), px);
    // 1 where alpha reached the target: each lane's low byte, the eight gathered.
    const __m256i one = _mm256_add_epi32(none, _mm256_set1_epi32(1));
    const __m256i bytes = _mm256_shuffle_epi8(one, _mm256_set1_epi32(0x0C080400));
    const uint64_t h = uint64_t(uint32_t(_mm256_extract_epi32(bytes, 0))) | (uint64_t(uint32_t(_mm256_extract_epi32(bytes, 4))) << 32);
    __builtin_memcpy(has + i, &h, 8);
  }
  if (i < count) {
    const __m256d sd = _mm256_set1_pd(double(S)), rSd = _mm256_set1_pd(1.0 / double(S));
    for (; i < count; i += 4)
      finishFour(u32ToPd(acc[0] + i), u32ToPd(acc[1] + i), u32ToPd(acc[2] + i), u32ToPd(acc[3] + i), sd, rSd,
                 out + i, has + i);
  }
}
// The results v[i] with has[i] put at full weight on q[i], i in 0..n-1, as the band's
// pixel puts: under the lock the colour alone; otherwise the result where it has alpha,
// else the pixel's colour with alpha 0.
void gaussPutFullAVX2(uint32_t* q, const uint32_t* v, const uint8_t* has, int32_t n, bool keepAlpha) {
  const __m256i alphaBits = _mm256_set1_epi32(int32_t(0xFF000000u)), colourBits = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i zero = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
    const __m256i h = _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(has + i))), zero);
    __m256i r;
    if (keepAlpha)
      r = _mm256_or_si256(_mm256_and_si256(a, alphaBits), _mm256_and_si256(b, colourBits));
    else
      r = _mm256_blendv_epi8(b, _mm256_and_si256(a, colourBits), _mm256_cmpeq_epi32(_mm256_and_si256(b, alphaBits), zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + i), _mm256_blendv_epi8(a, r, h));
  }
  for (; i < n; ++i) {
    if (!has[i]) continue;
    if (keepAlpha)
      q[i] = (q[i] & 0xFF000000u) | (v[i] & 0x00FFFFFFu);
    else
      q[i] = v[i] >> 24 ? v[i] : q[i] & 0x00FFFFFFu;
  }
}

void gaussFinish64AVX2(const uint64_t* const acc[4], uint64_t S, int32_t count, uint32_t* out, uint8_t* has) {
  const __m256d s = _mm256_set1_pd(double(S)), rS = _mm256_set1_pd(1.0 / double(S));
  for (int32_t i = 0; i < count; i += 4)
    finishFour(u64ToPd(acc[0] + i), u64ToPd(acc[1] + i), u64ToPd(acc[2] + i), u64ToPd(acc[3] + i), s, rS, out + i,
               has + i);
}

}  // namespace zv


#include "platform/Avx2End.inc"
