// The document's free transform: starting it on the selection, the active layer (with the
// layers that move with it) or the layer's mask, and ending it. Applying it is its command
// unit's (document/units/TransformUnits.cpp); a replay sets the transformer up here first.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/units/TransformUnits.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"

namespace zv {

namespace {

void uniteNonEmpty(sRect& a, const sRect& b, bool& any) {
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  a = any ? sRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)} : b;
  any = true;
}

}  // namespace

bool TPaper::calcTransformLayerRect(int32_t idx, sRect& R) const {
  if (!layerMngr->chkIndex(idx)) return false;
  CLayerData& act = *layerMngr->getLayer(idx);
  if (act.layerType() == ltSetBegin) return false;
  // Older documents found the rectangle of an edited layer mask their own way.
  if (FLayerBindVersion <= 0xB0000 && FEditMode == emLayerMask && act.HasLayerMask())
    return calcTransformLayerRectBefore6208(idx, R);
  bool any = false;
  auto maskRect = [](const CLayerData& l, sRect& r) {
    if (!l.HasLayerMask() || !l.findMaskRect(r)) return false;
    const TPoint mp = l.readMaskViewPos();
    r = {r.x0 - mp.x, r.y0 - mp.y, r.x1 - mp.x, r.y1 - mp.y};
    return true;
  };
  if (FEditMode == emLayerMask && act.HasLayerMask() && !act.readLinkMask()) {
    sRect r;
    if (!maskRect(act, r)) return false;
    R = r;
    return true;
  }
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    if (i != idx && !layerMngr->canMoveTogether(idx, i)) continue;
    const CLayerData& l = *layerMngr->getLayer(i);
    sRect r;
    if (l.layerType() == ltRaster && l.findRect(r))
      uniteNonEmpty(R, {r.x0 - l.ViewPos.x, r.y0 - l.ViewPos.y, r.x1 - l.ViewPos.x, r.y1 - l.ViewPos.y}, any);
    if ((l.layerType() == ltRaster || l.layerType() == ltSetEnd) && l.HasLayerMask() && l.readLinkMask() &&
        maskRect(l, r))
      uniteNonEmpty(R, r, any);
  }
  return any;
}

bool TPaper::isTransformImage() const {
  return FFreeTransformer && FFreeTransformer->isSetFirstParam() && FFreeTransformer->Target() != ttSelection;
}

bool TPaper::isTransformSelection() const {
  return FFreeTransformer && FFreeTransformer->isSetFirstParam() && FFreeTransformer->Target() != ttLayerImage;
}

namespace {
// The transformer is the paper's between a start and its end; these give it and take it back.
void dropTransformer(TPaper& p) {
  TSelectTransform* t = p.FreeTransformer();
  p.setFreeTransformer(nullptr);
  delete t;
}
}  // namespace

bool TPaper::doSelectTransform(eMappingMethod AMappingType, int32_t AAnchorPos) {
  dropTransformer(*this);
  CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  sRect r;
  if (!CMaskData::hasMask(sel) || !sel->getMaskEnbRect(r)) return false;
  auto T = std::make_unique<TSelectTransform>(layerMngr.get(), maskMngr.get(), ActiveLayer());
  T->setTransformMode(tmFreeTransform);
  T->FTransformAnchorPos = AAnchorPos;
  T->setSrcMask(sel, m_paperSize.x, m_paperSize.y);
  if (T->setFirstParam(r, ttSelection, m_paperSize, AMappingType) != ST_OK) {
    T->transformCancel();
    return false;
  }
  setFreeTransformer(T.release());
  return true;
}

bool TPaper::doLayerTransform(eTransformMode AMode, eMappingMethod AMappingType, int32_t AAnchorPos) {
  dropTransformer(*this);
  const int32_t idx = ActiveLayer();
  sRect r;
  if (!calcTransformLayerRect(idx, r)) return doSelectTransform(AMappingType, AAnchorPos);
  CLayerData& act = *layerMngr->getLayer(idx);
  const bool maskEdit = FEditMode == emLayerMask && act.HasLayerMask() && !act.readLinkMask();
  auto T = std::make_unique<TSelectTransform>(layerMngr.get(), maskMngr.get(), idx);
  T->setTransformMode(AMode);
  T->FTransformAnchorPos = AAnchorPos;
  CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  sRect sr;
  eTransformTarget target = maskEdit ? ttLayerMask : ttLayerImage;
  if (CMaskData::hasMask(sel) && sel->getMaskEnbRect(sr)) {
    T->setSrcMask(sel, m_paperSize.x, m_paperSize.y);
    target = maskEdit ? ttLayerMaskWithSelection : ttLayerImageWithSelection;
  }
  if (T->setFirstParam(r, target, m_paperSize, AMappingType) != ST_OK) {
    T->transformCancel();
    return false;
  }
  setFreeTransformer(T.release());
  return true;
}

bool TPaper::doTransformEnd(bool apply) {
  TSelectTransform* T = FFreeTransformer;
  if (!T) return false;
  T->changeMappingType(mmAnisotropic);
  T->calcTransformRect(FLastUpdateRect);
  bool ok = false;
  if (!apply || !T->modifyOriginal()) {
    T->transformCancel();
  } else {
    const TPointF pts[4] = {T->FViewPoints[mtTopLeft], T->FViewPoints[mtTopRight], T->FViewPoints[mtBottomRight],
                            T->FViewPoints[mtBottomLeft]};
    if (!FTransformLayerList.empty() && T->Target() != ttSelection) {
      const std::vector<int32_t> list = FTransformLayerList;
      ok = eventSelectedLayersTransform(list, tmHomography, pts, 4, T->isSimpleMove(), T->Target(),
                                        T->MappingType(), T->PerspectiveRatio(), 3, true);
    } else {
      ok = eventFreeTransformEx(tmHomography, pts, 4, T->isSimpleMove(), T->Target(), T->MappingType(),
                                T->PerspectiveRatio(), 3, true);
    }
    // A transform that did not apply leaves the selection as it was found.
    if (!ok) T->transformCancel();
  }
  dropTransformer(*this);
  return ok;
}

bool TPaper::eventFreeTransformEx(eTransformMethod AMethod, const TPointF* APoints, int32_t ACount, bool AIsSimple,
                                  eTransformTarget ATarget, eMappingMethod AMapping, uint32_t APerspective,
                                  uint32_t AVersion, bool AUndo) {
  if (FLayerBindVersion <= 0xB0000)
    return eventFreeTransformExBefore6208(AMethod, APoints, ACount, AIsSimple, ATarget, AMapping, APerspective,
                                          AVersion, AUndo);
  return applyFreeTransform(nullptr, false, AMethod, APoints, ACount, AIsSimple, ATarget, AMapping, APerspective,
                            AVersion, AUndo);
}

bool TPaper::applyFreeTransform(const std::vector<int32_t>* AList, bool ABefore6208, eTransformMethod AMethod,
                                const TPointF* APoints, int32_t ACount, bool AIsSimple, eTransformTarget ATarget,
                                eMappingMethod AMapping, uint32_t APerspective, uint32_t AVersion, bool AUndo) {
  if (!APoints || ACount < 4 || AVersion > 3 || ATarget > ttLayerMaskWithSelection) return false;
  // Control points this far out lie outside any paper and past what the renderers' fixed-point
  // frames can hold; a record carrying them is damaged.
  constexpr float kMaxControlPoint = float(1 << 24);
  for (int32_t i = 0; i < ACount; ++i)
    if (!(std::fabs(APoints[i].x) <= kMaxControlPoint) || !(std::fabs(APoints[i].y) <= kMaxControlPoint)) return false;
  // The list form moves layer images only.
  if (AList && ATarget != ttLayerImage && ATarget != ttLayerImageWithSelection) return false;
  if (!AUndo) {
    // A replay sets the transformer up as the command's start did; the mask targets come
    // from a layer transform started while the mask is edited.
    const TEditMode was = FEditMode;
    if (ATarget == ttLayerMask || ATarget == ttLayerMaskWithSelection) FEditMode = emLayerMask;
    const bool started = AList                   ? doSelectedLayersTransform(*AList, tmFreeTransform, AMapping)
                         : ATarget == ttSelection ? doSelectTransform(AMapping)
                                                  : doLayerTransform(tmFreeTransform, AMapping);
    FEditMode = was;
    if (!started) return false;
    TSelectTransform& T = *FFreeTransformer;
    if (T.Target() != ATarget) {
      dropTransformer(*this);
      return false;
    }
    T.setTransformMethod(AMethod);
    T.setTransformPoints(APoints, ACount);
    T.changePerspectiveRatio(APerspective);
    T.setTransformProcVersion(AVersion);
    T.setSimpleMove(AIsSimple);
  }
  TSelectTransform* TP = FFreeTransformer;
  if (!TP) return false;
  TSelectTransform& T = *TP;
  T.SnapViewPoints();
  CWaitCursor wc(m_ownerDW);
  // A transform that cannot be applied is ended, leaving the document as it was.
  auto refuse = [&] {
    if (!AUndo) {
      T.transformCancel();
      dropTransformer(*this);
    }
    return false;
  };
  // A layer image within a selection that its renderer would leave empty (nearest, or the
  // oldest procedure with another method than integration) is refused rather than lose the pixels.
  if (ATarget == ttLayerImageWithSelection &&
      (AMapping == mmNearestNeighbor || (AVersion == 0 && AMapping != mmIntegration)))
    return refuse();
  const int32_t act = ActiveLayer();
  if (ATarget == ttLayerMask && !layerMngr->getLayer(act)->HasLayerMask()) return refuse();
  SDocFacets d = facets();
  const STransformCall call{&T,     AList,  ABefore6208, AMethod,  APoints,     ACount,
                            AIsSimple, ATarget, AMapping,   APerspective, AVersion};
  const bool ok = guardCommand([&] { return call.run(d, AUndo); });
  T.getAllUpdateRect(FLastUpdateRect);
  if (!AUndo) {
    if (!ok) T.transformCancel();
    dropTransformer(*this);
  }
  try {
    SetFlow(FlowImage(), ActiveLayer(), true);
  } catch (const std::bad_alloc&) {
    // The document stands as the command left it; only the working copy of the layer
    // could not be loaded, and the next command loads it again.
    err_memHandler();
  }
  return ok;
}

}  // namespace zv
