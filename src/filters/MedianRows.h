// The 5 x 5 median's rows: each byte of a result is the middle of the 25 bytes at the
// same place in the pixels of its window, taken by a selection network over whole rows
// of pixels at once. Only windows whose 25 pixels all have alpha may use it: elsewhere
// the colour is the median of the pixels with alpha alone.
#pragma once

#include <cstdint>

#include "pixels/channel.h"

namespace zv {

// out[i] for i in 0..n-1, from the window rows[j][i + c] for j, c in 0..4.
void median25Rows(const sBGRA* const rows[5], int32_t n, sBGRA* out);
void median25RowsSSE2(const sBGRA* const rows[5], int32_t n, sBGRA* out);
// n a multiple of 8.
void median25RowsAVX2(const sBGRA* const rows[5], int32_t n, sBGRA* out);

}  // namespace zv
