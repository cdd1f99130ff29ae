// The colour blend the flat buffers use for setColor and the default fills, until
// the shared put routines are in: the weighted mix of colour and pixel, alpha kept.
#pragma once
#include <cstdint>

#include "pixels/pixel.h"

namespace zv {

inline void channelBlendPixel(sBGRA* dst, uint32_t col, uint8_t w) {
  if (w == 0) return;
  const sBGRA c = sBGRA::fromU32(col);
  if (w == 255) {
    dst->B = c.B;
    dst->G = c.G;
    dst->R = c.R;
    return;
  }
  const uint32_t wc = w * 32897u, wd = 8388735u - wc;
  dst->B = uint8_t((c.B * wc + dst->B * wd) >> 23);
  dst->G = uint8_t((c.G * wc + dst->G * wd) >> 23);
  dst->R = uint8_t((c.R * wc + dst->R * wd) >> 23);
}

}  // namespace zv
