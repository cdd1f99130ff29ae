// AVX2 form of the motion blur's rows, eight pixels at a time. Where the weights total a
// power of two up to 256 the sums fit 16-bit lanes and the quotient is a shift; otherwise
// the sums take 32-bit lanes and the quotient a float estimate, put right by its
// remainder. Exact integer results either way, so the bytes equal the scalar row's.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/MotionRows.h"

#include "platform/Avx2Begin.inc"

namespace zv {

#define MOTION_NAME(f) f##AVX2
#include "filters/MotionRowsSimd.inc"
#undef MOTION_NAME

bool motionRowOpaqueAVX2(const sBGRA* row, int32_t n) {
  __m256i all = _mm256_set1_epi32(-1);
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) all = _mm256_and_si256(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)));
  uint32_t rest = ~0u;
  for (; x < n; ++x) rest &= row[x].u32();
  return allOpaque(all) && rest >> 24 == 255;
}

}  // namespace zv

#include "platform/Avx2End.inc"
