// The 3 x 3 and 5 x 5 medians' rows: each byte of a result is the middle of the 9 or 25
// bytes at the same place in the pixels of its window, taken by a selection network over
// whole rows of pixels at once. Only windows whose pixels all have alpha may use it:
// elsewhere the colour is the median of the pixels with alpha alone.
#pragma once

#include <cstdint>
#include <functional>

#include "pixels/channel.h"

namespace zv {

// out[i] for i in 0..n-1, from the window rows[j][i + c] for j, c in 0..4.
void median25Rows(const sBGRA* const rows[5], int32_t n, sBGRA* out);
void median25RowsSSE2(const sBGRA* const rows[5], int32_t n, sBGRA* out);
void median25RowsAVX2(const sBGRA* const rows[5], int32_t n, sBGRA* out);

// The 3 x 3 window's: out[i] from rows[j][i + c] for j, c in 0..2.
void median9Rows(const sBGRA* const rows[3], int32_t n, sBGRA* out);
void median9RowsSSE2(const sBGRA* const rows[3], int32_t n, sBGRA* out);
void median9RowsAVX2(const sBGRA* const rows[3], int32_t n, sBGRA* out);
// The 3 x 3 window's straight from a picture's rows of fw pixels: out[i] for i in 0..len-1
// (len at most kMedian9Span) is the middle of each byte over the window around column
// x0 + i of rows[1], with rows[0] and rows[2] above and below and columns clamped to
// 0..fw-1 (x0 >= 0, x0 + len <= fw). That is the median only where the window holds no
// transparent pixel: when some column does, the result is true and clearColumns[k] for k
// in 0..len+1 tells whether column x0 - 1 + k (clamped) holds one.
constexpr int32_t kMedian9Span = 512;
bool median9Span(const sBGRA* const rows[3], int32_t fw, int32_t x0, int32_t len, sBGRA* out, uint8_t* clearColumns);
bool median9SpanSSE2(const sBGRA* const rows[3], int32_t fw, int32_t x0, int32_t len, sBGRA* out,
                     uint8_t* clearColumns);
bool median9SpanAVX2(const sBGRA* const rows[3], int32_t fw, int32_t x0, int32_t len, sBGRA* out,
                     uint8_t* clearColumns);
// Rows y and y + 1 at once, each as median9Span's: rows[0..3] are the picture's rows y - 1
// to y + 2 (each clamped), out[0] takes row y's results from rows[0..2] and out[1] row
// y + 1's from rows[1..3]. Bit k of the result is set when out[k]'s span holds a transparent
// pixel; clearColumns[k] then names its columns with one.
int median9TwoSpans(const sBGRA* const rows[4], int32_t fw, int32_t x0, int32_t len, sBGRA* const out[2],
                    uint8_t* const clearColumns[2]);
int median9TwoSpansSSE2(const sBGRA* const rows[4], int32_t fw, int32_t x0, int32_t len, sBGRA* const out[2],
                        uint8_t* const clearColumns[2]);
int median9TwoSpansAVX2(const sBGRA* const rows[4], int32_t fw, int32_t x0, int32_t len, sBGRA* const out[2],
                        uint8_t* const clearColumns[2]);
// The plain forms every width ends a row or stretch with: median25Rows' out[0] alone for
// window i.
void median25Bytes(const sBGRA* const rows[5], int32_t i, sBGRA* out);
void sortColumnBytes(sBGRA a, sBGRA b, sBGRA c, sBGRA& lo, sBGRA& mid, sBGRA& hi);
sBGRA median9SortedBytes(const sBGRA* lo, const sBGRA* mid, const sBGRA* hi);

// The larger windows' medians by column histograms (AVX2 only): rows y0..y1, columns
// x0..x1 of the (2 rad + 1)^2 windows over rows[0..h-1][0..w-1], read clamped to that
// picture. Alpha is the median of every pixel's; the colour that of the pixels with alpha
// alone (0 where there are none), of an even count the middle value nearer its end of the
// range. Each stretch of a result row goes to done(y, x, n, pixels) as it is finished.
// The window's counts are 16 bits: rad at most kMedianColumnsMaxRadius.
constexpr int32_t kMedianColumnsMaxRadius = 127;
using MedianRowDone = std::function<void(int32_t y, int32_t x, int32_t n, const sBGRA* row)>;
void medianColumnsAVX2(const sBGRA* const* rows, int32_t w, int32_t h, int32_t x0, int32_t x1, int32_t y0,
                       int32_t y1, int32_t rad, const MedianRowDone& done);

}  // namespace zv
