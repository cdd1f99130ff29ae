// The alpha-weighted 3 x 3 convolution over whole rows, for the pixels whose window lies
// inside the picture: per pixel aw = sum(w A), each colour sum(w A c) / aw and alpha
// aw / sum(w), truncated and clamped to 0..255 (offset 0), or the centre pixel itself
// where aw or sum(w) is 0 — what convolveAtAlphaWeighted gives there.
#pragma once

#include <cstdint>

#include "pixels/channel.h"

namespace zv {

// out[i] for i in 0..n-1 from rows[j][i + c], j and c in 0..2, with weights w[3 j + c].
// Every sum fits 32 bits: |w| summed over the window at most 32767.
void alphaConvolve3x3Rows(const sBGRA* const rows[3], const int32_t w[9], int32_t n, sBGRA* out);
void alphaConvolve3x3RowsPlain(const sBGRA* const rows[3], const int32_t w[9], int32_t n, sBGRA* out);
void alphaConvolve3x3RowsAVX2(const sBGRA* const rows[3], const int32_t w[9], int32_t n, sBGRA* out);

// For a sum of weights ws > 0: a float r with min(trunc(float(s) r), 256) =
// min(floor(s / ws), 256) for every s >= 0 (then a negative s gives at most 0 either way),
// where one is found (exact set), so that an opaque window's quotient needs no remainder.
float opaqueWindowReciprocal(int32_t ws, bool& exact);

}  // namespace zv
