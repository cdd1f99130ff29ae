// The move (or copy) of the selected area of several layers: their images, their layer
// masks or both, as the drag tests allow each of them; and the end of the user's drag,
// which turns the offsets of all its mouse-ups into this one command.
#include <algorithm>
#include <optional>

#include "document/Paper.h"
#include "document/units/AreaMoveUnits.h"
#include "pixels/channel.h"
#include "selection/SelectMove.h"

namespace zv {

bool TPaper::CanDragMoveLayerMask(int32_t ADstIndex) const {
  if (!layerMngr->chkIndex(ADstIndex)) return false;
  const CLayerData& l = *layerMngr->getLayer(ADstIndex);
  if (!l.HasLayerMask() || l.Locked() || layerMngr->isParentLayersetLocked(ADstIndex)) return false;
  const int32_t act = ActiveLayer();
  if (FEditMode == emLayerMask) {
    if (ADstIndex == act) return true;
    return FLayerBindVersion > 0xB0000 && l.layerType() == ltSetBegin && layerMngr->chkIndex(act) &&
           layerMngr->getLayer(act)->layerType() == ltSetEnd && layerMngr->setBeginOf(act) == ADstIndex;
  }
  if (!l.readLinkMask()) return false;
  std::vector<int32_t> sel = FSelectedLayerIndexList;
  if (sel.empty()) sel.push_back(act);
  for (int32_t p : sel)
    if (p == ADstIndex || layerMngr->canMoveMaskTogether(p, ADstIndex)) return true;
  return false;
}

bool TPaper::MoveLayersSelectedArea(int32_t AMaskIndex, int32_t ADX, int32_t ADY, bool ACopy, bool AUndo) {
  TMoveTargets targets;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    const CLayerData& l = *getLayerData(i);
    const bool mask = CanDragMoveLayerMask(i);
    if (l.layerType() == ltRaster && CanDragMoveLayerImage(i))
      targets[i] = mask ? mtBoth : mtLayerImage;
    else if (mask)
      targets[i] = mtLayerMask;
  }
  return EventMultipleLayersMoveSelectedArea(FFlowImage.get(), targets, AMaskIndex, ADX, ADY, ACopy, AUndo);
}

// The recording names the moved entries only. Each takes what the live drag's tests give
// it in the document as the replay has brought it (active layer, edit mode), so that a
// replay builds the same layers; a raster entry carries at least its image unless only a
// layer mask is being edited. The chosen layers the drag started from are not recorded:
// outside mask editing a listed entry takes its linked mask along as the drag's test does
// for an entry a chosen layer moves, whichever layers the replay has chosen.
bool TPaper::EventMultipleLayersMoveSelectedArea(TFlowImage* AFlowImage, const std::vector<int32_t>& AIndexList,
                                                 int32_t AMaskIndex, int32_t ADX, int32_t ADY, bool ACopy,
                                                 bool AUndo) {
  const CLayerData* act = getActiveLayerData();
  const bool maskOnly = FEditMode == emLayerMask && !(act && act->readLinkMask());
  auto listedMask = [&](int32_t i) {
    if (FEditMode == emLayerMask) return CanDragMoveLayerMask(i);
    const CLayerData& l = *getLayerData(i);
    return l.HasLayerMask() && l.readLinkMask() && !l.Locked() && !layerMngr->isParentLayersetLocked(i);
  };
  TMoveTargets targets;
  for (int32_t i : AIndexList) {
    if (!layerMngr->chkIndex(i)) continue;
    const bool mask = listedMask(i);
    if (getLayerData(i)->layerType() == ltRaster && !maskOnly)
      targets[i] = mask ? mtBoth : mtLayerImage;
    else if (mask)
      targets[i] = mtLayerMask;
  }
  return EventMultipleLayersMoveSelectedArea(AFlowImage, targets, AMaskIndex, ADX, ADY, ACopy, AUndo);
}

bool TPaper::EventMultipleLayersMoveSelectedArea(TFlowImage* AFlowImage, const TMoveTargets& ATargets,
                                                 int32_t AMaskIndex, int32_t ADX, int32_t ADY, bool ACopy,
                                                 bool AUndo) {
  CMaskData* sel = maskMngr ? maskMngr->getMask(AMaskIndex) : nullptr;
  std::vector<std::pair<int32_t, eMoveTarget>> T;
  for (const auto& [i, t] : ATargets)
    if (layerMngr->chkIndex(i) && getLayerData(i)->layerType() != ltSetBegin &&
        (t != mtLayerMask || getLayerData(i)->HasLayerMask()) &&
        (t == mtLayerMask || getLayerData(i)->layerType() == ltRaster))
      T.emplace_back(i, t);
  // A move by nothing, or of nothing, changes nothing: refused, the drag ends.
  if (T.empty() || !CMaskData::hasMask(sel) || (ADX == 0 && ADY == 0) || std::abs(int64_t(ADX)) > 32767 ||
      std::abs(int64_t(ADY)) > 32767) {
    endMoveSplitter();
    return false;
  }
  if (!AUndo || !FSelectSplitter) {
    endMoveSplitter();
    FSelectSplitter = new TSelectMove(FLayerBindVersion);
    FSelectSplitter->setParam(sel, m_paperSize, ACopy);
    FSelectSplitter->addOffset(ADX, ADY);
  }
  // Ended before the splitter is, and also when putting the flow back runs out of memory.
  std::optional<CWaitCursor> wait(std::in_place, m_ownerDW);
  SDocFacets d = facets();
  const bool ok = guardCommand([&] {
    return CLayersAreaMoveUnit{FSelectSplitter, &T, AMaskIndex, {ADX, ADY}, ACopy}.run(d, AUndo);
  });
  const CLayerData* a = getActiveLayerData();
  if (a && a->layerType() == ltRaster) SetFlow(AFlowImage, ActiveLayer(), true);
  wait.reset();
  endMoveSplitter();
  return ok;
}

void TPaper::mouseUpMoveLayerSelectArea(int32_t AOffsetX, int32_t AOffsetY) {
  if (!FSelectSplitter) return;
  eventMoveActiveMask({AOffsetX, AOffsetY}, false);
  FSelectSplitter->addOffset(AOffsetX, AOffsetY);
}

bool TPaper::endMoveLayerSelectArea() {
  if (!FSelectSplitter) return false;
  // The mouse-ups moved the selection to show the drag; the command moves it for good, so
  // it starts from where the drag began (a replay starts there too).
  CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  if (CMaskData::hasMask(sel)) {
    sel->setViewPosition(FSelectSplitter->startViewPos());
    maskMngr->updatePreview(sel);
  }
  return MoveLayersSelectedArea(maskMngr ? maskMngr->getCurIndex() : 0, FSelectSplitter->FSumOffsetX,
                                FSelectSplitter->FSumOffsetY, FSelectSplitter->FCopySrc, true);
}

}  // namespace zv
