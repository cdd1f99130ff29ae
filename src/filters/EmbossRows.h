// The emboss's inner rows: away from the picture's edges each of its two samples is a
// one-pixel footprint at a fixed sub-pixel offset, that is a fixed list of up to four
// taps, and the row is a straight sum of them. The taps keep the averaging's own float
// weights and order, so the bytes equal those of the sampler.
#pragma once

#include <cstdint>

#include "pixels/channel.h"

namespace zv {

struct SEmbossTaps {
  int32_t n = 0;
  int32_t dx[4] = {}, dy[4] = {};  // pixel offsets from the target
  float w[4] = {};
};

struct SEmbossRow {
  const sBGRA* const* rows;  // rows[y] of the source, for every row the taps reach
  SEmbossTaps taps[2];
  float k = 0;  // the depth
};

// The taps of a one-pixel footprint whose left/top edge lies `ox`/`oy` (16.16) from the
// target pixel's corner.
SEmbossTaps embossTaps(int32_t ox, int32_t oy);

// Results for targets x0..x1-1 of row y into out[0..]; every tap must fall inside the
// source. Alpha is 255.
void embossRow(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out);
void embossRowScalar(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out);
void embossRowAVX2(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out);
void embossRowAVX512(const SEmbossRow& r, int32_t y, int32_t x0, int32_t x1, sBGRA* out);

}  // namespace zv
