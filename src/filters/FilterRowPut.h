// Puts a row of filter results into the layer, each weighted by the selection at its
// pixel: the same puts as one seek per pixel, with the seek taken once per block.
#pragma once

#include <algorithm>
#include <cstdint>

#include "filters/FilterUtil4.h"
#include "pixels/channel.h"
#include "pixels/vtc.h"

namespace zv {

// v[x - x0] for x in x0..x1-1 of row y.
template <class Put>
void putFilterRow(const sFlt4Params* p, int32_t y, int32_t x0, int32_t x1, const sBGRA* v, Put put) {
  CBlockVMTC& layer = *p->layerTC;
  const int32_t blockMask = layer.BlockMask();
  const bool full = p->fnEffectMask == effectMaskFull;
  sBGRA* q = nullptr;
  int32_t qx = x0 - 2;
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t m = full ? 255 : std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
    if (m <= 0) continue;
    // Pixels of one block row lie side by side.
    if (q && x == qx + 1 && (x & blockMask) != 0)
      ++q;
    else
      q = layer.seekPixelNC(x, y);
    qx = x;
    if (q) put(q, v[x - x0].u32(), uint8_t(m));
  }
}

}  // namespace zv
