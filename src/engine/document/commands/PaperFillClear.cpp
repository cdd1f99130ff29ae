// Clearing a layer through the selection by its alpha alone: the alpha over the
// selected box is scaled by 1 - m (document/units/LayerPixelUnits.cpp).
#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "document/units/LayerPixelUnits.h"
#include "pixels/vtcReduce.h"

namespace zv {

bool TPaper::eventLayerDeleteWithMaskEx(int32_t AIndex, bool AUndo) {
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerClearSelectedUnit{AIndex}.run(d, AUndo); });
}

}  // namespace zv
