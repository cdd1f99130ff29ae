// AVX2 form of the 3 x 3 and 5 x 5 median rows, chosen at run time: the same networks on eight
// pixels at a time.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/MedianRows.h"

#include <algorithm>

#include "platform/Avx2Begin.inc"

namespace zv {

// The lane operations the median bodies are written in, eight pixels a vector.
#define LOADV(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define STOREV(p, v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v)
#define MINV _mm256_min_epu8
#define MAXV _mm256_max_epu8
#define ONESV _mm256_set1_epi8(-1)
#define CLEARV(v) (_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) & int32_t(0x88888888u))

#define MEDIAN_VECTOR __m256i
#define MEDIAN_WIDTH 8
#define MEDIAN_NAME(f) f##AVX2
#include "filters/MedianRowsSimd.inc"
#undef MEDIAN_NAME
#undef MEDIAN_WIDTH
#undef MEDIAN_VECTOR

#undef LOADV
#undef STOREV
#undef MINV
#undef MAXV
#undef ONESV
#undef CLEARV

}  // namespace zv

#include "platform/Avx2End.inc"
