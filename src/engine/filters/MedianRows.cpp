/*
 * Takes rows of byte-wise medians over 3 x 3 and 5 x 5 windows, with plain, SSE2 and AVX2 forms of
 * the work. The plain functions settle one pixel, a byte at a time, through compare-exchange
 * networks. The SSE2 forms come from a shared body included under lane macros. The public entry
 * points pick the vector form by what the processor supports, and only the 5 x 5 one splits a row
 * between both.
 */
#include "filters/MedianRows.h"

#include <emmintrin.h>

#include <algorithm>

#include "pixels/BlendRows.h"

namespace zv {

void median25Bytes(const sBGRA* const rows[5], int32_t i, sBGRA* out) {
  for (int b = 0; b < 4; ++b) {
    // The 25 pixels of window i, the byte b of each.
    const auto at = [&](int r, int c) { return reinterpret_cast<const uint8_t*>(rows[r] + i + c)[b]; };
    uint8_t v0 = at(0, 0), v1 = at(0, 1), v2 = at(0, 2), v3 = at(0, 3), v4 = at(0, 4);
    uint8_t v5 = at(1, 0), v6 = at(1, 1), v7 = at(1, 2), v8 = at(1, 3), v9 = at(1, 4);
    uint8_t v10 = at(2, 0), v11 = at(2, 1), v12 = at(2, 2), v13 = at(2, 3), v14 = at(2, 4);
    uint8_t v15 = at(3, 0), v16 = at(3, 1), v17 = at(3, 2), v18 = at(3, 3), v19 = at(3, 4);
    uint8_t v20 = at(4, 0), v21 = at(4, 1), v22 = at(4, 2), v23 = at(4, 3), v24 = at(4, 4);
// The smaller value ends in the first slot and the larger in the second. The minimum waits in a
// temporary because the maximum still needs both old values.
#define CMP(a, c)                               \
  {                                             \
    const uint8_t lo = std::min(v##a, v##c);    \
    v##c = std::max(v##a, v##c);                \
    v##a = lo;                                  \
  }
#include "filters/Median25Network.inc"
#undef CMP
    // Index 12 is the middle of 25 ranks, with twelve on either side.
    reinterpret_cast<uint8_t*>(out)[b] = v12;
  }
}

// Bytes sort independently, so lo can mix channels of different pixels. The inputs are copies, so
// the outputs may overwrite their sources.
void sortColumnBytes(sBGRA a, sBGRA b, sBGRA c, sBGRA& lo, sBGRA& mid, sBGRA& hi) {
  uint8_t* l = reinterpret_cast<uint8_t*>(&lo);
  uint8_t* m = reinterpret_cast<uint8_t*>(&mid);
  uint8_t* h = reinterpret_cast<uint8_t*>(&hi);
  for (int k = 0; k < 4; ++k) {
    uint8_t v0 = reinterpret_cast<const uint8_t*>(&a)[k], v1 = reinterpret_cast<const uint8_t*>(&b)[k];
    uint8_t v2 = reinterpret_cast<const uint8_t*>(&c)[k];
#define CMP(a, c)                               \
  {                                             \
    const uint8_t t = std::min(v##a, v##c);     \
    v##c = std::max(v##a, v##c);                \
    v##a = t;                                   \
  }
    // For 9, 5, 1 the steps give 9, 1, 5, then 1, 9, 5, then 1, 5, 9.
    CMP(1, 2) CMP(0, 1) CMP(1, 2)
    l[k] = v0, m[k] = v1, h[k] = v2;
  }
}

sBGRA median9SortedBytes(const sBGRA* lo, const sBGRA* mid, const sBGRA* hi) {
  sBGRA r;
  for (int k = 0; k < 4; ++k) {
    auto at = [k](const sBGRA* p, int i) { return reinterpret_cast<const uint8_t*>(p + i)[k]; };
    uint8_t v0 = at(lo, 0), v1 = at(mid, 0), v2 = at(hi, 0), v3 = at(lo, 1), v4 = at(mid, 1), v5 = at(hi, 1);
    uint8_t v6 = at(lo, 2), v7 = at(mid, 2), v8 = at(hi, 2);
#include "filters/Median9Network.inc"
    reinterpret_cast<uint8_t*>(&r)[k] = v4;
  }
  return r;
#undef CMP
}

// The lane operations the median bodies below are written in, four pixels a vector.
#define LOADV(p) _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
#define STOREV(p, v) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v)
#define MINV _mm_min_epu8
#define MAXV _mm_max_epu8
#define ONESV _mm_set1_epi8(-1)
// Keeps one mask bit per pixel, its alpha byte's, so zero colour bytes don't count: only pixel 1
// transparent gives 0x80.
#define CLEARV(v) (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) & 0x8888)

#define MEDIAN_VECTOR __m128i
#define MEDIAN_WIDTH 4
#define MEDIAN_NAME(f) f##SSE2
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

int median9TwoSpans(const sBGRA* const rows[4], int32_t fw, int32_t x0, int32_t len, sBGRA* const out[2],
                    uint8_t* const clearColumns[2]) {
  // Static, so the processor is queried on the first call only.
  static const bool avx2 = cpuHasAVX2();
  return avx2 ? median9TwoSpansAVX2(rows, fw, x0, len, out, clearColumns)
              : median9TwoSpansSSE2(rows, fw, x0, len, out, clearColumns);
}

bool median9Span(const sBGRA* const rows[3], int32_t fw, int32_t x0, int32_t len, sBGRA* out,
                 uint8_t* clearColumns) {
  static const bool avx2 = cpuHasAVX2();
  return avx2 ? median9SpanAVX2(rows, fw, x0, len, out, clearColumns)
              : median9SpanSSE2(rows, fw, x0, len, out, clearColumns);
}

void median9Rows(const sBGRA* const rows[3], int32_t n, sBGRA* out) {
  static const bool avx2 = cpuHasAVX2();
  if (avx2)
    median9RowsAVX2(rows, n, out);
  else
    median9RowsSSE2(rows, n, out);
}

void median25Rows(const sBGRA* const rows[5], int32_t n, sBGRA* out) {
  static const bool avx2 = cpuHasAVX2();
  int32_t i = 0;
  if (avx2) {
    // Whole groups of eight go to AVX2: n = 21 gives i = 16, leaving five windows for SSE2.
    i = n & ~7;
    median25RowsAVX2(rows, i, out);
  }
  if (i < n) {
    // Rows and output advance by the same i, keeping each window aligned with its result.
    const sBGRA* const rest[5] = {rows[0] + i, rows[1] + i, rows[2] + i, rows[3] + i, rows[4] + i};
    median25RowsSSE2(rest, n - i, out + i);
  }
}

}  // namespace zv
