// The Gaussian blur over opaque pixels with AVX2, chosen at run time where the
// processor has AVX2 but not the AVX-512 rows: the opaque rows of GaussOpaqueRows.inc
// eight targets to a vector, with the quotients of the AVX-512 rows, so the bytes are
// the same.
//
// This file is compiled for AVX2 as a whole; the standard headers come before the target
// switch, and nothing it builds is shared with other files.
#include <cstddef>
#include <cstdint>

#include "platform/Avx2Begin.inc"

namespace zv {

namespace {

// The colour planes: 1 red, 2 green, 3 blue; their byte in a BGRA word.
constexpr int kByteOf[4] = {3, 2, 1, 0};

inline __m256i load8(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

inline __m256i leU32(__m256i x, __m256i y) {  // x <= y, unsigned
  return _mm256_cmpeq_epi32(_mm256_max_epu32(x, y), y);
}

struct V {
  using I = __m256i;
  using F = __m256;
  static constexpr int32_t kWidth = 8, kGroups = 2;
  static I zero() { return _mm256_setzero_si256(); }
  static I set1i(int32_t v) { return _mm256_set1_epi32(v); }
  static F set1f(float v) { return _mm256_set1_ps(v); }
  static I load(const void* p) { return load8(p); }
  static void store(void* p, I v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  // One multiply-add and one add take a pair of taps.
  static I dot(I acc, I x, I w) { return _mm256_add_epi32(acc, _mm256_madd_epi16(x, w)); }
  // The high 16-bit half of each word from q's low half, the low halves kept.
  static void storeHighHalves(int32_t* p, I q) {
    __m256i* h = reinterpret_cast<__m256i*>(p);
    _mm256_storeu_si256(h, _mm256_blend_epi16(_mm256_loadu_si256(h), _mm256_slli_epi32(q, 16), 0xAA));
  }
  static I opaquePixels(I red, I green, I blue) {
    const __m256i rg = _mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8));
    return _mm256_or_si256(_mm256_or_si256(rg, blue), _mm256_set1_epi32(int32_t(0xFF000000u)));
  }
  // floor(n / S) for sums n in 0..255 S, as the AVX-512 rows: exact through a proved
  // reciprocal, else a float estimate within one put right by the remainder.
  static I divide(I n, I S, F r, bool exact) {
    if (exact) return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), r));
    // The sums of 32-bit lanes as floats: high and low halves apart (a signed conversion).
    const __m256 hi = _mm256_cvtepi32_ps(_mm256_srli_epi32(n, 16));
    const __m256 lo = _mm256_cvtepi32_ps(_mm256_and_si256(n, _mm256_set1_epi32(0xFFFF)));
    const __m256 nf = _mm256_add_ps(_mm256_mul_ps(hi, _mm256_set1_ps(65536.0f)), lo);
    __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(nf, r));
    q = _mm256_min_epi32(_mm256_max_epi32(q, _mm256_setzero_si256()), _mm256_set1_epi32(255));
    const __m256i qS = _mm256_mullo_epi32(q, S);
    const __m256i over = _mm256_xor_si256(leU32(qS, n), _mm256_set1_epi32(-1));  // q one too many
    q = _mm256_add_epi32(q, over);
    const __m256i rem = _mm256_add_epi32(_mm256_sub_epi32(n, qS), _mm256_and_si256(over, S));
    return _mm256_sub_epi32(q, leU32(S, rem));  // q one too few
  }
};

}  // namespace

// True when every word of px[0..n) has alpha 255.
bool gaussAllOpaqueAVX2(const uint32_t* px, int32_t n) {
  __m256i all = _mm256_set1_epi32(-1);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) all = _mm256_and_si256(all, load8(px + i));
  uint32_t rest = 0xFFFFFFFFu;
  for (; i < n; ++i) rest &= px[i];
  const __m256i top = _mm256_set1_epi32(int32_t(0xFF000000u));
  return _mm256_testc_si256(all, top) && (rest >> 24) == 0xFFu;
}

// P[c * stride + x], c = 1..3: the colour c of words x and x + 1 as two 16-bit halves,
// the first low, x in 0..count-1 (px holds count + 1 words).
void gaussOpaquePairsAVX2(const uint32_t* px, int32_t count, int32_t* P, ptrdiff_t stride) {
  __m256i lo[4], hi[4];
  for (int c = 1; c < 4; ++c) {
    const int b = kByteOf[c];
    // Byte 4i of word i from word i's colour byte, byte 4i + 2 from the next word's (the
    // other bytes cleared: an index with its top bit set).
    const __m128i l = _mm_setr_epi32(int32_t(0x80808000u | uint32_t(b)), int32_t(0x80808004u | uint32_t(b)),
                                     int32_t(0x80808008u | uint32_t(b)), int32_t(0x8080800Cu | uint32_t(b)));
    const __m128i h =
        _mm_setr_epi32(int32_t(0x80008080u | uint32_t(b) << 16), int32_t(0x80048080u | uint32_t(b) << 16),
                       int32_t(0x80088080u | uint32_t(b) << 16), int32_t(0x800C8080u | uint32_t(b) << 16));
    lo[c] = _mm256_broadcastsi128_si256(l);
    hi[c] = _mm256_broadcastsi128_si256(h);
  }
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i p0 = load8(px + x), p1 = load8(px + x + 1);
    for (int c = 1; c < 4; ++c)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(P + c * stride + x),
                          _mm256_or_si256(_mm256_shuffle_epi8(p0, lo[c]), _mm256_shuffle_epi8(p1, hi[c])));
  }
  for (; x < count; ++x)
    for (int c = 1; c < 4; ++c) {
      const int sh = 8 * kByteOf[c];
      P[c * stride + x] = int32_t(((px[x] >> sh) & 0xFFu) | (((px[x + 1] >> sh) & 0xFFu) << 16));
    }
}

#define GAUSS_OPAQUE_NAME(f) f##AVX2
#include "filters/GaussOpaqueRows.inc"
#undef GAUSS_OPAQUE_NAME

}  // namespace zv

#include "platform/Avx2End.inc"
