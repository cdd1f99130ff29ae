// Splitting a layer by the selection: the selected part becomes a new layer above its
// source, which loses that part (or keeps it, for a copy).
#include "document/Paper.h"
#include "document/units/SelectionSourceUnits.h"

namespace zv {

bool TPaper::canSplitLayerWithMask() const {
  const CLayerData* ld = getActiveLayerData();
  return bEnbMask && ld && ld->Visible() && hasActiveMaskImage() && ld->layerType() == ltRaster;
}

bool TPaper::eventSelectSplitLayer(TFlowImage*, int32_t idx, int32_t midx, int32_t ver, bool copy, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectSplitLayerUnit{idx, midx, ver, copy}.run(d, undo); });
}

}  // namespace zv
