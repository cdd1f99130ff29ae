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

inline int32_t val(const CUndoData& r, int i) {
  return r.dataVal[i].all();
}
inline void setVal(CUndoData& r, int i, intptr_t v) {
  r.dataVal[i].setAll(int32_t(v));
}

// The whole image of a layer, in layer coordinates; empty without a layer.
inline sBox wholeBox(const CLayerData* l) {
  if (!l) return {0, 0, 0, 0};
  const sSize s = l->imageSize();
  return {0, 0, s.x, s.y};
}

// A new, enabled record of a layer-structure command.
inline std::unique_ptr<CUndoData> newComplexRecord(udCmdName cn) {
  auto rec = std::make_unique<CUndoData>(-1);
  rec->enable = true;
  rec->dataType = uddtComplex;
  rec->cmdName = cn;
  return rec;
}

// Puts the document's layers into the order of a list: every listed layer is taken out,
// then each goes back at its list position. Layers the list does not name stay between
// them in their order.
void reorder(CLayerMngr& L, const std::vector<CLayerData*>& order);

}  // namespace zv::undorec
