// Selections made from layers and layer sets in the older forms older recordings
// replay, the selection of a whole layer set, and the first form of growing or
// shrinking the selection by one pixel.
#include "document/Paper.h"
#include "document/units/SelectionFigureUnits.h"
#include "document/units/SelectionSourceUnits.h"

namespace zv {

bool TPaper::eventSelectInflate(TFlowImage*, int32_t idx, int32_t midx, bool inf, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectInflateUnit{idx, midx, inf, false}.run(d, undo); });
}

bool TPaper::eventSelectFromLayerBefore5507(TFlowImage*, int32_t ALayerIndex, int32_t AMaskIndex,
                                            int32_t AConvertType, eMaskAddType, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectFromLayerUnit{ALayerIndex, AMaskIndex, AConvertType, true}.run(d, AUndo); });
}

bool TPaper::eventSelectFromLayerset(TFlowImage*, int32_t AIndex, int32_t AMaskIndex, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectFromSetUnit{AIndex, AMaskIndex, false}.run(d, AUndo); });
}

bool TPaper::eventSelectFromLayersetBefore5504(TFlowImage* AFlowImage, int32_t AIndex, int32_t AMaskIndex,
                                               bool AUndo) {
  if (layerMngr->chkIndex(AIndex) && getLayerData(AIndex)->layerType() != ltSetEnd)
    return eventSelectFromLayerBefore5507(AFlowImage, AIndex, AMaskIndex + 1, 1, matNew, AUndo);
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectFromSetUnit{AIndex, AMaskIndex, true}.run(d, AUndo); });
}

}  // namespace zv
