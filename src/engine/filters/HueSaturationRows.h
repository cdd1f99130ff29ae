// The hue/saturation/lightness conversion of whole rows of pixels: each colour to integer
// HSL, through the filter's tables, and back. The wide form gives the same bytes as the
// plain one: its divisions are estimated in float and corrected by their exact remainder.
#pragma once

#include <cstdint>

#include "pixels/channel.h"

namespace zv {

struct SHslRowTables {
  const int32_t* hue;    // 360 entries, each 0..359
  const int32_t* sat;    // 256 entries
  const int32_t* curve;  // 256 entries; null: the lightness stays
  const int32_t* lin;    // 256 entries, each 0..255, on B, G and R after; null: none
};

// out[i] takes src[i]'s colour converted and src[i]'s alpha; out may be src.
void hslRows(const sBGRA* src, sBGRA* out, int32_t n, const SHslRowTables& t);
void hslRowsPlain(const sBGRA* src, sBGRA* out, int32_t n, const SHslRowTables& t);
// n a multiple of 8.
void hslRowsAVX2(const sBGRA* src, sBGRA* out, int32_t n, const SHslRowTables& t);

}  // namespace zv
