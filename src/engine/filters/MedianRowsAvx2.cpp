// AVX2 form of the 3 x 3 and 5 x 5 median rows, chosen at run time: the same networks on eight
// pixels at a time.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/MedianRows.h"

#include <algorithm>

#include "platform/Avx2Begin.inc"

namespace zv {

namespace {
inline __m256i load8(const sBGRA* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
}  // namespace

void median25RowsAVX2(const sBGRA* const rows[5], int32_t n, sBGRA* out) {
  for (int32_t i = 0; i < n; i += 8) {
    __m256i v0 = load8(rows[0] + i), v1 = load8(rows[0] + i + 1), v2 = load8(rows[0] + i + 2);
    __m256i v3 = load8(rows[0] + i + 3), v4 = load8(rows[0] + i + 4), v5 = load8(rows[1] + i);
    __m256i v6 = load8(rows[1] + i + 1), v7 = load8(rows[1] + i + 2), v8 = load8(rows[1] + i + 3);
    __m256i v9 = load8(rows[1] + i + 4), v10 = load8(rows[2] + i), v11 = load8(rows[2] + i + 1);
    __m256i v12 = load8(rows[2] + i + 2), v13 = load8(rows[2] + i + 3), v14 = load8(rows[2] + i + 4);
    __m256i v15 = load8(rows[3] + i), v16 = load8(rows[3] + i + 1), v17 = load8(rows[3] + i + 2);
    __m256i v18 = load8(rows[3] + i + 3), v19 = load8(rows[3] + i + 4), v20 = load8(rows[4] + i);
    __m256i v21 = load8(rows[4] + i + 1), v22 = load8(rows[4] + i + 2), v23 = load8(rows[4] + i + 3);
    __m256i v24 = load8(rows[4] + i + 4);
#define CMP(a, c)                                    \
  {                                                  \
    const __m256i lo = _mm256_min_epu8(v##a, v##c);  \
    v##c = _mm256_max_epu8(v##a, v##c);              \
    v##a = lo;                                       \
  }
#include "filters/Median25Network.inc"
#undef CMP
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v12);
  }
}

// The lane operations the median bodies below are written in, eight pixels a vector.
#define LOADV(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define STOREV(p, v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v)
#define MINV _mm256_min_epu8
#define MAXV _mm256_max_epu8
#define ONESV _mm256_set1_epi8(-1)
#define CLEARV(v) (_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) & int32_t(0x88888888u))

void median9RowsAVX2(const sBGRA* const rows[3], int32_t n, sBGRA* out) {
  using V = __m256i;
  constexpr int32_t W = 8;
#include "filters/Median9Rows.inc"
}

bool median9SpanAVX2(const sBGRA* const rows[3], int32_t fw, int32_t x0, int32_t len, sBGRA* out,
                     uint8_t* clearColumns) {
  using V = __m256i;
  constexpr int32_t W = 8;
#include "filters/Median9Span.inc"
}

int median9TwoSpansAVX2(const sBGRA* const rows[4], int32_t fw, int32_t x0, int32_t len, sBGRA* const out[2],
                        uint8_t* const clearColumns[2]) {
  using V = __m256i;
  constexpr int32_t W = 8;
#include "filters/Median9TwoSpans.inc"
}

#undef LOADV
#undef STOREV
#undef MINV
#undef MAXV
#undef ONESV
#undef CLEARV

}  // namespace zv

#include "platform/Avx2End.inc"
