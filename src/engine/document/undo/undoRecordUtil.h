// Small pieces the builders and appliers of the layer-structure undo records share.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "document/layers/Layer.h"
#include "document/undo/undoData.h"

namespace zv {
class CLayerMngr;
}

namespace zv::undorec {

// The whole image of a layer, in layer coordinates; empty without a layer.
inline sBox wholeBox(const CLayerData* l) {
  if (!l) return {0, 0, 0, 0};
  const sSize s = l->imageSize();
  return {0, 0, s.x, s.y};
}

// Puts the document's layers into the order of a list: every listed layer is taken out,
// then each goes back at its list position. Layers the list does not name stay between
// them in their order.
void reorder(CLayerMngr& L, const std::vector<CLayerData*>& order);

}  // namespace zv::undorec
