// The move (or copy) of the selected area of the layers that move together: the splitter
// that holds the area is set up here, the move itself is its command unit's
// (document/units/AreaMoveUnits.cpp).
#include <algorithm>
#include <memory>
#include <optional>

#include "document/Paper.h"
#include "document/units/AreaMoveUnits.h"
#include "selection/SelectMove.h"

namespace zv {

void TPaper::endMoveSplitter() {
  delete FSelectSplitter;
  FSelectSplitter = nullptr;
}

void TPaper::startMoveLayerSelectArea(bool ACopy) {
  endMoveSplitter();
  // Short of memory the drag does not begin (no splitter, with a word): nothing has moved
  // or been recorded yet.
  guardCommand([&] {
    auto s = std::make_unique<TSelectMove>(FLayerBindVersion);
    s->setParam(maskMngr ? maskMngr->getActiveMask() : nullptr, m_paperSize, ACopy);
    FSelectSplitter = s.release();
    return true;
  });
}

void TPaper::mouseHoldMoveLayerSelectArea(int32_t AOffsetX, int32_t AOffsetY) {
  if (FSelectSplitter) FSelectSplitter->moveOffset(AOffsetX, AOffsetY);
}

bool TPaper::eventLayerMoveSelectArea(TFlowImage* AFlowImage, int32_t ALayerIndex, int32_t AMaskIndex,
                                      int32_t AOffsetX, int32_t AOffsetY, bool ACopy, bool AUndo) {
  CMaskData* sel = maskMngr ? maskMngr->getMask(AMaskIndex) : nullptr;
  if (!isIndexValid(ALayerIndex) || !CMaskData::hasMask(sel) || std::abs(int64_t(AOffsetX)) > 32767 ||
      std::abs(int64_t(AOffsetY)) > 32767)
    return false;
  // A replay prepares its own splitter; so does a recorded call that finds none.
  sRect R0{0, 0, 0, 0};
  bool noted = false;
  if (!AUndo || !FSelectSplitter) {
    endMoveSplitter();
    const bool made = guardCommand([&] {
      auto s = std::make_unique<TSelectMove>(FLayerBindVersion);
      s->setParam(sel, m_paperSize, ACopy);
      FSelectSplitter = s.release();
      return true;
    });
    if (!made) return false;
    FSelectSplitter->addOffset(AOffsetX, AOffsetY);
    R0 = FSelectSplitter->FEnbRect;
    noted = true;
  }
  // Ended before the splitter is, and also when putting the flow back runs out of memory.
  std::optional<CWaitCursor> wait(std::in_place, m_ownerDW);
  SDocFacets d = facets();
  const bool ok = guardCommand([&] {
    return CLayerAreaMoveUnit{FSelectSplitter, ALayerIndex, AMaskIndex, {AOffsetX, AOffsetY}, ACopy}.run(d, AUndo);
  });
  if (noted) {
    FLastUpdateRect = R0;
    offsetRect(FLastUpdateRect, AOffsetX, AOffsetY);
    unionRect(FLastUpdateRect, R0);
  }
  const CLayerData* act = getActiveLayerData();
  if (act && act->layerType() == ltRaster) SetFlow(AFlowImage, ActiveLayer(), true);
  wait.reset();
  endMoveSplitter();
  return ok;
}

}  // namespace zv
