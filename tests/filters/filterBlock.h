// A bare working block over one picture: the layer store, its backup and its flow copy,
// with the whole picture as the filter rectangle and no selection.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "filters/FilterUtil4.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"

namespace zvtest {

using namespace zv;

// A layer store, its backup and its flow copy over one picture, and the working block.
struct Block {
  std::unique_ptr<CBlockVMTC> layer, backup;
  TMTC flow;
  TChannel alpha;
  CMaskData none{-1};
  sFlt4Params p;
  Block(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& colour)
      : layer(std::make_unique<CBlockVMTC>(w, h)), flow(w, h), alpha(w, h) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        layer->setPixel(x, y, colour(x, y));
        *flow.pixel(x, y) = sBGRA::fromU32(colour(x, y));
      }
    backup = std::make_unique<CBlockVMTC>(*layer);
    p.layerTC = layer.get();
    p.maskData = &none;
    p.maskRect = p.dstRect = {0, 0, w, h};
    p.bkupTC = backup.get();
    p.flowTC = &flow;
    p.flowCh = &alpha;
    p.fnEffectMask = effectMaskFull;
  }
  uint32_t at(int32_t x, int32_t y) const { return layer->getColor(x, y); }
  std::vector<uint32_t> all() const {
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < layer->Height(); ++y)
      for (int32_t x = 0; x < layer->Width(); ++x) v.push_back(layer->getColor(x, y));
    return v;
  }
};

}  // namespace zvtest
