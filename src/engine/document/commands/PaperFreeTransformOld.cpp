// The free transform's older and multi-layer forms: the rectangle and apply of documents
// of layer-bind version 0xB0000 or lower, and the transform of several selected layers at
// once. The oldest recorded transform replays apart (legacy/PaperFreeTransformOldest.cpp).
#include <algorithm>
#include <memory>
#include <vector>

#include "document/Paper.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

namespace zv {

namespace {

// Grows a to take in b. An empty b changes nothing, and while any is false the first real
// rectangle replaces a, so whatever a held before doesn't count. For example {0,0,10,10} with
// {5,-2,20,8} gives {0,-2,20,10}.
void uniteRect(sRect& a, const sRect& b, bool& any) {
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  a = any ? sRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)} : b;
  any = true;
}

// Gives the mask's content in paper coordinates by taking off the mask's own view position: a left
// edge at 30 with a view position of 10 lies at 20 on the paper.
bool layerMaskRect(const CLayerData& l, sRect& r) {
  if (!l.HasLayerMask() || !l.findMaskRect(r)) return false;
  const TPoint mp = l.readMaskViewPos();
  r = {r.x0 - mp.x, r.y0 - mp.y, r.x1 - mp.x, r.y1 - mp.y};
  return true;
}

bool layerImageRect(const CLayerData& l, sRect& r) {
  if (l.layerType() != ltRaster || !l.findRect(r)) return false;
  r = {r.x0 - l.ViewPos.x, r.y0 - l.ViewPos.y, r.x1 - l.ViewPos.x, r.y1 - l.ViewPos.y};
  return true;
}

}  // namespace

// Returns false for a bad index or a set's begin entry. In mask editing it unites the mask with
// what is linked to it, and leaves R alone if nothing is found.
bool TPaper::calcTransformLayerRectBefore6208(int32_t idx, sRect& R) const {
  if (!layerMngr->chkIndex(idx)) return false;
  const CLayerData& act = *layerMngr->getLayer(idx);
  if (act.layerType() == ltSetBegin) return false;
  if (FEditMode != emLayerMask || !act.HasLayerMask()) {
    // Outside mask editing both forms agree.
    const uint32_t keep = FLayerBindVersion;
    // The method is const, so the version is swapped through a cast for this one call and must be
    // put back straight after it, or the document would go on under the wrong version.
    const_cast<TPaper*>(this)->FLayerBindVersion = kNewLayerBindVersion;
    const bool found = calcTransformLayerRect(idx, R);
    const_cast<TPaper*>(this)->FLayerBindVersion = keep;
    return found;
  }
  bool any = false;
  sRect r;
  if (layerMaskRect(act, r)) uniteRect(R, r, any);
  if (act.readLinkMask()) {
    // layerImageRect can't stand in here, as it takes off ViewPos: with a ViewPos.x of 5, an image
    // from 20 to 40 counts as 20 to 40 here, not 15 to 35.
    if (act.layerType() == ltRaster && act.findRect(r)) uniteRect(R, r, any);  // as found, not moved
    if (act.layerType() == ltSetEnd) {
      int32_t begin = -1;
      for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i)
        if (layerMngr->getLayer(i) == act.layerSetPair()) begin = i;
      // The members lie strictly between the two entries, whichever comes first: a begin at 3 and
      // an end at 7 give 4 to 6. A pair not found in the list leaves begin at -1 and adds no
      // members.
      if (begin >= 0)
        for (int32_t i = std::min(begin, idx) + 1; i < std::max(begin, idx); ++i) {
          const CLayerData& m = *layerMngr->getLayer(i);
          if (layerImageRect(m, r)) uniteRect(R, r, any);
          if (m.readLinkMask() && layerMaskRect(m, r)) uniteRect(R, r, any);
        }
    }
  }
  return any;
}

bool TPaper::doSelectedLayersTransform(eTransformMode AMode, int32_t AAnchorPos) {
  if (!SelectedMultipleLayers()) return doLayerTransform(AMode, mmAnisotropic, AAnchorPos);
  std::vector<int32_t> list;
  for (int32_t i : FSelectedLayerIndexList)
    if (layerMngr->chkIndex(i) && layerMngr->getLayer(i)->layerType() == ltRaster && CanDragMoveLayerImage(i))
      list.push_back(i);
  // unique drops only neighbouring duplicates, so the list is sorted first: 5, 2, 5 becomes 2, 5.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return doSelectedLayersTransform(list, AMode, mmAnisotropic, AAnchorPos);
}

bool TPaper::doSelectedLayersTransform(const std::vector<int32_t>& AList, eTransformMode AMode,
                                       eMappingMethod AMappingType, int32_t AAnchorPos) {
  // The running transform is detached before it is deleted, so it is gone whichever way this
  // method ends.
  TSelectTransform* running = FFreeTransformer;
  setFreeTransformer(nullptr);
  delete running;
  sRect R{0, 0, 0, 0};
  bool any = false;
  for (int32_t i : AList) {
    sRect r;
    if (layerMngr->chkIndex(i) && calcTransformLayerRect(i, r)) uniteRect(R, r, any);
  }
  if (!any) return doSelectTransform(AMappingType, AAnchorPos);
  auto T = std::make_unique<TSelectTransform>(layerMngr.get(), maskMngr.get(), ActiveLayer());
  T->setTransformMode(AMode);
  T->FTransformAnchorPos = AAnchorPos;
  CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  sRect sr;
  eTransformTarget target = ttLayerImage;
  if (CMaskData::hasMask(sel) && sel->getMaskEnbRect(sr)) {
    T->setSrcMask(sel, m_paperSize.x, m_paperSize.y);
    target = ttLayerImageWithSelection;
  }
  // On failure the unique_ptr frees the new transform, and FTransformLayerList isn't written here.
  if (T->setFirstParam(R, target, m_paperSize, AMappingType) != ST_OK) {
    T->transformCancel();
    return false;
  }
  setFreeTransformer(T.release());
  FTransformLayerList = AList;
  return true;
}

// Passes no layer list and asks for the older form outright, whatever the document's version.
bool TPaper::eventFreeTransformExBefore6208(eTransformMethod AMethod, const TPointF* APoints, int32_t ACount,
                                            bool AIsSimple, eTransformTarget ATarget, eMappingMethod AMapping,
                                            uint32_t APerspective, uint32_t AVersion, bool AUndo) {
  return applyFreeTransform(nullptr, true, AMethod, APoints, ACount, AIsSimple, ATarget, AMapping, APerspective,
                            AVersion, AUndo);
}

bool TPaper::eventSelectedLayersTransform(const std::vector<int32_t>& AIndexList, eTransformMethod AMethod,
                                          const TPointF* APoints, int32_t ACount, bool AIsSimple,
                                          eTransformTarget ATarget, eMappingMethod AMapping, uint32_t APerspective,
                                          uint32_t AVersion, bool AUndo) {
  if (ATarget != ttLayerImage && ATarget != ttLayerImageWithSelection) return false;
  std::vector<int32_t> list;
  for (int32_t i : AIndexList)
    if (layerMngr->chkIndex(i) && layerMngr->getLayer(i)->layerType() == ltRaster) list.push_back(i);
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  // The document's version picks the form, and 0xB0000 itself still counts as old.
  return applyFreeTransform(&list, FLayerBindVersion <= 0xB0000, AMethod, APoints, ACount, AIsSimple, ATarget,
                            AMapping, APerspective, AVersion, AUndo);
}

}  // namespace zv
