// AVX2 form of the weighted 2 x 2 reduction, chosen at run time: eight targets at a time,
// each channel in its own vector. The sums are the same integers and each quotient the
// same single-precision division as the one-pixel form's, so the bytes are the same.
// The header comes before the target switch, so no inline function is built for AVX2
// and picked for other callers.
#include "pixels/ScaleImage.h"

#include "platform/Avx2Begin.inc"

namespace zv {

namespace {

// Eight targets whose 32 pixels are all opaque. Then A = 4 * 255 and each colour's weighted
// sum is 255 * S (S the channel's plain sum, at most 1020): the single-precision quotient
// 255 S / 1020 is S / 4 exactly (both operands are exact integers below 2^24 and S / 4
// has two bits after the point, so the correctly rounded division is exact), whose
// truncation is S >> 2; the alpha (1020 + 3) >> 2 is 255 = 1020 >> 2. So every byte,
// alpha included, is the plain sum of its four shifted down by two, with no division.
__m256i opaqueQuads(__m256i t0, __m256i t1, __m256i b0, __m256i b1) {
  // Each pair of neighbouring pixels' bytes of one channel side by side, so that one
  // multiply-add by ones sums the pair in a 16-bit word (at most 510).
  const __m256i pairUp = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,  //
                                          0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i ones = _mm256_set1_epi8(1);
  const auto sums = [&](__m256i top, __m256i bottom) {
    const __m256i a = _mm256_maddubs_epi16(_mm256_shuffle_epi8(top, pairUp), ones);
    const __m256i c = _mm256_maddubs_epi16(_mm256_shuffle_epi8(bottom, pairUp), ones);
    return _mm256_srli_epi16(_mm256_add_epi16(a, c), 2);
  };
  // Lanes hold targets 0 1 | 2 3 and 4 5 | 6 7; the pack interleaves them by lane.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(sums(t0, b0), sums(t1, b1)), 0xD8);
}

}  // namespace

int32_t reduceWeightedRowAVX2(sBGRA* d, const sBGRA* s0, const sBGRA* s1, int32_t n) {
  const __m256i low = _mm256_set1_epi32(0xFF), three = _mm256_set1_epi32(3);
  const __m256i allOnes = _mm256_set1_epi32(-1), colourBytes = _mm256_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const auto* t = reinterpret_cast<const __m256i*>(s0 + 2 * i);
    const auto* b = reinterpret_cast<const __m256i*>(s1 + 2 * i);
    const __m256i t0 = _mm256_loadu_si256(t), t1 = _mm256_loadu_si256(t + 1);
    const __m256i b0 = _mm256_loadu_si256(b), b1 = _mm256_loadu_si256(b + 1);
    // An opaque picture (most photographs) never needs the divisions.
    const __m256i every = _mm256_and_si256(_mm256_and_si256(t0, t1), _mm256_and_si256(b0, b1));
    if (_mm256_testc_si256(_mm256_or_si256(every, colourBytes), allOnes)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), opaqueQuads(t0, t1, b0, b1));
      continue;
    }
    const __m256i at0 = _mm256_srli_epi32(t0, 24), at1 = _mm256_srli_epi32(t1, 24);
    const __m256i ab0 = _mm256_srli_epi32(b0, 24), ab1 = _mm256_srli_epi32(b1, 24);
    // A channel's weighted sum over each target's four pixels: c * a fits 16 bits, so
    // the 16-bit product of the 32-bit lanes (high halves zero) is exact. The pairs of
    // a row sit side by side, so one horizontal add ends each sum, in the lane order
    // 0 1 4 5 | 2 3 6 7 that the store puts right.
    const auto weighted = [&](int s) {
      const __m256i x0 = _mm256_add_epi32(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(t0, s), low), at0),
                                          _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(b0, s), low), ab0));
      const __m256i x1 = _mm256_add_epi32(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(t1, s), low), at1),
                                          _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(b1, s), low), ab1));
      return _mm256_hadd_epi32(x0, x1);
    };
    const __m256i a = _mm256_hadd_epi32(_mm256_add_epi32(at0, ab0), _mm256_add_epi32(at1, ab1));
    const __m256 af = _mm256_cvtepi32_ps(a);
    const auto quotient = [&](__m256i sum) { return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sum), af)); };
    const __m256i qb = quotient(weighted(0)), qg = quotient(weighted(8)), qr = quotient(weighted(16));
    const __m256i alpha = _mm256_srli_epi32(_mm256_add_epi32(a, three), 2);
    __m256i px = _mm256_or_si256(_mm256_or_si256(qb, _mm256_slli_epi32(qg, 8)),
                                 _mm256_or_si256(_mm256_slli_epi32(qr, 16), _mm256_slli_epi32(alpha, 24)));
    px = _mm256_permute4x64_epi64(px, 0xD8);
    // No alpha at all: the colour bytes stay, the alpha becomes 0 (a quotient of 0 / 0
    // is no number, which the blend drops).
    const __m256i none = _mm256_permute4x64_epi64(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()), 0xD8);
    auto* out = reinterpret_cast<__m256i*>(d + i);
    const __m256i kept = _mm256_and_si256(_mm256_loadu_si256(out), _mm256_set1_epi32(0x00FFFFFF));
    _mm256_storeu_si256(out, _mm256_blendv_epi8(px, kept, none));
  }
  return i;
}

}  // namespace zv

#include "platform/Avx2End.inc"
