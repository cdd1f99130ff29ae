// The first-generation seed fill's second half: the area lies in the flow alpha, in the
// layer's pixels (the recorded channel when replayed), and is painted with the stroke or
// erased. The seed fill's own search and the player both hand their area over this way.
#include <algorithm>

#include "document/Paper.h"
#include "document/units/SeedFillUnits.h"

namespace zv {

bool TPaper::eventSeedFillOld(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase,
                                 bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSeedFillUnit{flow, idx, pos, anti, erase}.run(d, undo); });
}

bool TPaper::seedFillInFlow(TFlowImage* flow, int32_t idx, bool erase, bool undo,
                            const std::function<bool(const TChannel& area)>& record) {
  if (!flow || !layerMngr->chkIndex(idx) || !getLayerData(idx)->imageTC) return false;
  const CLayerData* ld = getLayerData(idx);
  if (ld->isTextLayer() && !(FEditMode == emLayerMask && ld->HasLayerMask())) return false;
  TChannel* alpha = flow->Alpha();
  if (!alpha || !alpha->isEnable()) return false;
  CWaitCursor wc(m_ownerDW);
  const bool ok = guardCommand([&] {
    return seedFillArea(idx, *alpha, TPoint{0, 0}, erase, undo, [&] { return record(*alpha); });
  });
  // The reload clears the alpha, so no half result stays in the flow.
  SetFlow(flow, idx, true);
  return ok;
}

}  // namespace zv
