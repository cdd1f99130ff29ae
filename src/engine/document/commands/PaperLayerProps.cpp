// The commands that change how a layer takes part in the composite without touching its
// pixels (clipping, visibility, opacity, blend mode, dither), the clipping-group merge,
// and the cut of a layer's pixels outside the paper.
#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "document/units/LayerPixelUnits.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoComplex.h"
#include "document/units/LayerListUnits.h"
#include "document/units/LayerPropertyUnits.h"
#include "pixels/ShortfallWatch.h"

namespace zv {

// ---- clipping -------------------------------------------------------------------------------
bool TPaper::eventLayerClipping(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return CLayerClippingUnit{idx}.run(d, undo);
}

bool TPaper::eventReleaseClippingGroup(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerClipReleaseUnit{idx}.run(d, undo); });
}

bool TPaper::eventBindClippingGroup(int32_t idx, bool undo) {
  if (!isIndexValid(idx)) return false;
  const int32_t base = layerMngr->getClipParent(idx);
  const int32_t members = layerMngr->countClipMember(base);
  if (members <= 0 || base + members > MaxLayerIndex()) return false;
  return guardCommand([&] {
    // A part of the merged layer left out for memory would leave a hole in it: refused whole.
    const CShortfallWatch watch;
    std::unique_ptr<CLayerData> merged = layerMngr->bindClipGroup(base);
    if (merged) {
      merged->updateMipmapCaches(true);
      merged->updatePreview();
    }
    watch.throwIfSeen();
    if (!merged) return false;
    const int32_t n = getLayerCount(), wasActive = ActiveLayer();
    auto list = std::make_unique<TUndoLayerList>();
    list->reserve(size_t(members) + 1);  // before the event: taking the entries out cannot fail
    const bool rc = undo && recording();
    if (rc && !eventRecorder->pushEventLayerClippingGroupData(kLayerClippingBind, uint16_t(idx),
                                                              uint16_t(members), uint32_t(n), 0))
      throw std::bad_alloc();  // the recording could not take it
    FLastUpdateRect = layerRect(*getLayerData(base));
    for (int32_t k = base + members; k >= base; --k)
      list->insert(list->begin(), layerMngr->popAt(k).release());
    CLayerData* m = merged.get();
    layerMngr->insertLayer(base, std::move(merged));
    if (undo && isUsingNewUndo()) {
      TUndoLayerList* raw = list.get();
      CUndoHeld obj = holdUndoLayerList(list.release()), data;
      if (!pushUndo(obj, udcnComplexLayerBindClippingGroup, base, members + 1, n, idx, data)) {
        obj.detach();
        list.reset(raw);
        (void)layerMngr->popAt(layerMngr->findLayer(m->uniqueID));
        for (size_t k = 0; k < list->size(); ++k) layerMngr->insertAt(base + int32_t(k), (*list)[k]);
        list->clear();
        layerMngr->renumberIndex();
        layerMngr->setCurIndex(wasActive);
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    } else {
      for (auto it = list->rbegin(); it != list->rend(); ++it) delete *it;
    }
    reactivate(FFlowImage.get(), base);
    return true;
  });
}

bool TPaper::eventBindClippingGroupEx(int32_t AIndex, int32_t AVersion, bool undo) {
  if (!isIndexValid(AIndex)) return false;
  const int32_t base = layerMngr->getClipParent(AIndex);
  const int32_t members = layerMngr->countClipMember(base);
  if (members <= 0) return false;
  return guardCommand([&] {
    // A part of the merged layer left out for memory would leave a hole in it: refused whole.
    const CShortfallWatch watch;
    std::unique_ptr<CLayerData> merged = layerMngr->getBindClippingGroupLayer(AIndex, AVersion);
    if (merged) {
      merged->imageTC->shrinkMemory(nullptr, true);
      merged->updateMipmapCaches(true);
      merged->updatePreview();
    }
    watch.throwIfSeen();
    if (!merged) return false;
    const int32_t start = getLayerData(base)->layerType() == ltSetEnd ? layerMngr->setBeginOf(base) : base;
    const int32_t top = base + members;
    if (start < 0 || top > MaxLayerIndex()) return false;
    const int32_t wasActive = ActiveLayer();
    auto list = std::make_unique<TUndoLayerList>();
    list->reserve(size_t(top - start + 1));  // before the event: taking the entries out cannot fail
    const bool rc = undo && recording();
    if (rc && !eventRecorder->pushEventLayerClippingGroupData(kLayerClippingBindEx, uint16_t(AIndex),
                                                              uint16_t(members), uint32_t(AVersion), 0))
      throw std::bad_alloc();  // the recording could not take it
    for (int32_t k = top; k >= start; --k) list->push_back(layerMngr->popAt(k).release());
    CLayerData* m = merged.get();
    layerMngr->insertLayer(start, std::move(merged));
    if (undo && isUsingNewUndo()) {
      CUndoHeld obj = holdUndoLayerList(list.get()), data;
      TUndoLayerList* raw = list.release();
      if (!pushUndo(obj, udcnComplexBindClippingGroupEx, start, AIndex, top, 0, data, int32_t(FEditMode),
                    int32_t(emLayerImage))) {
        obj.detach();
        list.reset(raw);
        (void)layerMngr->popAt(layerMngr->findLayer(m->uniqueID));
        for (CLayerData* l : *list) layerMngr->insertAt(start, l);  // highest first
        list->clear();
        layerMngr->renumberIndex();
        layerMngr->setCurIndex(wasActive);
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    } else {
      for (CLayerData* l : *list) delete l;
    }
    writeEditMode(emLayerImage);
    reactivate(FFlowImage.get(), start);
    FLastUpdateRect = layerRect(*getLayerData(start));
    return true;
  });
}

// ---- visibility -----------------------------------------------------------------------------

bool TPaper::eventLayerVisOnly(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return CLayerVisOnlyUnit{idx, false}.run(d, undo);
}

bool TPaper::eventLayerVisOnlyEx(int32_t AIndex, bool AUndo) {
  SDocFacets d = facets();
  return CLayerVisOnlyUnit{AIndex, true}.run(d, AUndo);
}

bool TPaper::eventLayerVisAll(int32_t idx, bool vis, bool undo) {
  SDocFacets d = facets();
  return CLayerVisAllUnit{idx, vis}.run(d, undo);
}

bool TPaper::eventLayerVisFlip(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return CLayerVisFlipUnit{idx}.run(d, undo);
}

bool TPaper::EventLayerVisible(int32_t index, bool vis, bool undo) {
  SDocFacets d = facets();
  return CLayerVisibleUnit{index, vis}.run(d, undo);
}

bool TPaper::EventLayersVisible(bool AVisible, const std::vector<uint8_t>& ATargetList,
                                std::unique_ptr<std::vector<uint8_t>>& ABackup, bool AUndo) {
  SDocFacets d = facets();
  return CLayersVisibleUnit{AVisible, ATargetList, ABackup}.run(d, AUndo);
}

// ---- opacity, dither, mode ----------------------------------------------------------------
SDocFacets TPaper::facets() {
  // With the history switched off a command stands without its record, as it would with
  // no undo at all: the units see no undo manager rather than one that refuses them.
  CUndoMngrEx* undo = undoMngrEx && undoMngrEx->isUndoEnable() ? undoMngrEx.get() : nullptr;
  return {*this, *layerMngr, undo, recording() ? eventRecorder.get() : nullptr, FLastUpdateRect, int32_t(FEditMode)};
}

void TPaper::SetLayerTrans(int32_t index, uint8_t Alpha) {
  if (isIndexValid(index)) getLayerData(index)->setOpacity(Alpha);
}

bool TPaper::EventLayerTrans(int32_t index, uint8_t Alpha, bool undo) {
  SDocFacets d = facets();
  return CLayerOpacityUnit{index, Alpha}.run(d, undo);
}

bool TPaper::eventLayerDither(int32_t idx, bool enb, uint8_t diz, bool undo) {
  SDocFacets d = facets();
  return CLayerDitherUnit{idx, enb, diz}.run(d, undo);
}

bool TPaper::EventLayerMode(int32_t index, TLayerMode mode, bool undo) {
  SDocFacets d = facets();
  return CLayerModeUnit{index, mode}.run(d, undo);
}

// ---- cut outside the paper ----------------------------------------------------------------
bool TPaper::eventLayerCutOutside(TFlowImage* flow, int32_t idx, bool undo) {
  if (!isIndexValid(idx) || !getLayerData(idx)->hasExtendSize() || getLayerData(idx)->layerType() != ltRaster)
    return false;
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerCutOutsideUnit{flow, idx, false}.run(d, undo); });
}

bool TPaper::eventLayerCutOutsideEx(TFlowImage* AFlowImage, int32_t AIndex, bool AUndo) {
  if (!isIndexValid(AIndex) || !ActiveLayerHasExtendSize()) return false;
  const eLayerType t = getLayerData(AIndex)->layerType();
  if (t == ltText || t == ltSetBegin) return true;  // nothing to cut
  if (t == ltSetEnd && layerMngr->setBeginOf(AIndex) < 0) return false;
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerCutOutsideUnit{AFlowImage, AIndex, true}.run(d, AUndo); });
}

}  // namespace zv
