// Runs a row kernel over bands of rows on the filter's worker threads. Only kernels whose
// rows read the flow image (never the layer) and write their own rows of the layer may
// take it, and only at full weight: there every block that meets the rectangle is written
// whatever the thread count, so making them all first (in this thread, since a new block
// grows the store's table) leaves the store as one thread would.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "filters/FilterUtil4.h"
#include "filters/FilterUtil5.h"
#include "pixels/vtc.h"

namespace zv {

// rows(y0, y1) for consecutive bands covering d's rows, each at least minRows high and
// cut on block rows. False when a block cannot be made, a thread cannot start or a band
// throws (the caller's layer may then be partly written).
template <class Rows>
bool runRowBands(const sFlt4Params* p, const sRect& d, int32_t minRows, Rows rows) {
  const int32_t h = d.y1 - d.y0;
  int32_t n = std::min(filterCPUCount(), h / std::max(minRows, 1));
  if (p->fnEffectMask != effectMaskFull) n = 1;
  if (n <= 1) {
    rows(d.y0, d.y1);
    return true;
  }
  CBlockVMTC& layer = *p->layerTC;
  const int32_t unit = std::max(layer.BlockUnitSize(), 1);
  for (int32_t y = d.y0; y < d.y1; y = (y / unit + 1) * unit)
    for (int32_t x = d.x0; x < d.x1; x = (x / unit + 1) * unit)
      if (!layer.seekPixelNC(x, y)) return false;
  std::vector<int32_t> e = splitBands(d.y0, d.y1, n);
  for (size_t k = 1; k + 1 < e.size(); ++k)
    e[k] = std::clamp((e[k] + unit / 2) / unit * unit, e[k - 1], d.y1);
  TFilterThreadManager m;
  for (size_t k = 0; k + 1 < e.size(); ++k) {
    const int32_t b0 = e[k], b1 = e[k + 1];
    if (b1 > b0 && !m.add([&rows, b0, b1] { rows(b0, b1); })) return false;
  }
  return m.count() == 0 || m.execute();
}

}  // namespace zv
