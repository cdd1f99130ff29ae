// The commands that change how a layer takes part in the composite without touching its
// pixels (clipping, visibility, opacity, blend mode, dither), the clipping-group merge,
// and the cut of a layer's pixels outside the paper.
#include <algorithm>
#include <new>

#include "document/Paper.h"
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
  if (!isIndexValid(idx)) return false;
  const int32_t base = layerMngr->getClipParent(idx);
  if (!isIndexValid(base)) return false;
  const bool wasClipped = getLayerData(base)->isClipped();
  int32_t members = layerMngr->countClipMember(base);
  // Nothing to release unless layer 0 itself is marked clipped.
  if (members == 0 && !(base == 0 && wasClipped)) return false;
  if (undo && !recordAndPush(
                  [&] {
                    return eventRecorder->pushEventLayerClippingGroupData(
                        54, uint16_t(idx), uint16_t(members), uint32_t(getLayerCount()), 0);
                  },
                  [&] {
                    CUndoHeld obj, data;
                    return pushUndo(obj, udcnComplexLayerReleaseClippingGroup, idx, base, wasClipped ? 1 : 0,
                                    members, data);
                  }))
    return false;
  if (members == 0 && base == 0) {
    getLayerData(0)->ChangeUnderLyrClip(false);
    members = layerMngr->countClipMember(base);
  }
  bool any = false;
  for (int32_t i = base; i <= base + members && i < getLayerCount(); ++i) {
    const sRect r = layerRect(*getLayerData(i));
    if (any)
      unionRect(FLastUpdateRect, r);
    else
      FLastUpdateRect = r;
    any = true;
  }
  return layerMngr->releaseClipGroup(base);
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
  return {*this,           *layerMngr,        undoMngrEx.get(), recording() ? eventRecorder.get() : nullptr,
          FLastUpdateRect, int32_t(FEditMode)};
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
  return guardCommand([&] {
    std::unique_ptr<CLayerData> nl = makeCutOutsideLayer(*getLayerData(idx), m_paperSize, 0, 0);
    // Only memory stops a cut at the paper's origin.
    if (!nl || !nl->updateMipmapCaches(true)) throw std::bad_alloc();
    nl->updatePreview();
    CLayerData* fresh = nl.get();
    const bool rc = undo && recording();
    if (rc && !eventRecorder->pushEventLayerCmd(uint16_t(idx), uint16_t(idx), 8)) return false;
    std::unique_ptr<CLayerData> old = layerMngr->replaceLayerData(idx, std::move(nl));
    if (undo && isUsingNewUndo()) {
      CUndoHeld obj = holdUndoLayer(old.get()), data;
      CLayerData* raw = old.release();
      if (!pushUndo(obj, udcnComplexReplaceLayer, idx, fresh->uniqueID, 1, 0, data)) {
        obj.detach();
        (void)layerMngr->replaceLayerData(idx, std::unique_ptr<CLayerData>(raw));
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    }
    FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
    SetFlow(flow, ActiveLayer(), true);
    return true;
  });
}

bool TPaper::eventLayerCutOutsideEx(TFlowImage* AFlowImage, int32_t AIndex, bool AUndo) {
  if (!isIndexValid(AIndex) || !ActiveLayerHasExtendSize()) return false;
  const eLayerType t = getLayerData(AIndex)->layerType();
  if (t == ltText || t == ltSetBegin) return true;  // nothing to cut
  if (t == ltSetEnd) return cutOutsideLayerset(AFlowImage, AIndex, AUndo);
  CWaitCursor wc(m_ownerDW);
  return guardCommand([&] {
    // A copy that cannot be made leaves the layer, the list and the flow as they were.
    std::unique_ptr<CLayerData> nl = makeCutOutsideLayer(*getLayerData(AIndex), m_paperSize, 0, 0);
    if (!nl) throw std::bad_alloc();  // only memory stops a cut at the paper's origin
    CLayerData* fresh = nl.get();
    const bool rc = AUndo && recording();
    if (rc && !eventRecorder->pushEventLayerCmd(uint16_t(AIndex), uint16_t(AIndex), kLayerCutOutsideEx))
      return false;
    const int32_t oldId = layerMngr->index2id(AIndex);
    std::unique_ptr<CLayerData> old = layerMngr->replaceLayerData(AIndex, std::move(nl));
    if (AUndo && isUsingNewUndo()) {
      CUndoHeld obj = holdUndoLayer(old.get()), data;
      CLayerData* raw = old.release();
      if (!pushUndo(obj, udcnComplexCutOutsideLayer, AIndex, oldId, 0, 0, data)) {
        obj.detach();
        (void)layerMngr->replaceLayerData(AIndex, std::unique_ptr<CLayerData>(raw));
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    }
    (void)fresh;
    FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
    SetFlow(AFlowImage, ActiveLayer(), true);
    RefreshFlow(AFlowImage, ActiveLayer(), false, false);
    return true;
  });
}

// Every raster member that reaches past the paper is cropped to it; all copies are made
// before any replaces its layer, so a copy that fails changes nothing.
bool TPaper::cutOutsideLayerset(TFlowImage* flow, int32_t AIndex, bool AUndo) {
  const int32_t b = layerMngr->setBeginOf(AIndex);
  if (b < 0) return false;
  CWaitCursor wc(m_ownerDW);
  return guardCommand([&] {
    auto list = std::make_unique<TUndoLayerList>();
    auto freeAll = [&] {
      for (CLayerData* l : *list) delete l;
      list->clear();
    };
    for (int32_t i = AIndex - 1; i > b; --i) {
      CLayerData& l = *getLayerData(i);
      if (l.layerType() != ltRaster || !l.hasExtendSize()) continue;
      std::unique_ptr<CLayerData> c = makeCutOutsideLayer(l, m_paperSize, 0, 0);
      if (!c) {
        freeAll();
        throw std::bad_alloc();  // only memory stops a cut at the paper's origin
      }
      c->index = i;
      try {
        list->push_back(c.get());
      } catch (...) {
        freeAll();  // the copies made so far; c goes by itself
        throw;
      }
      (void)c.release();
    }
    if (list->empty()) return true;
    const bool rc = AUndo && recording();
    bool recorded = true;
    try {
      recorded = !rc || eventRecorder->pushEventLayerCmd(uint16_t(AIndex), uint16_t(AIndex), kLayerCutOutsideEx);
    } catch (...) {
      freeAll();
      throw;
    }
    if (!recorded) {
      freeAll();
      return false;
    }
    auto exchange = [&] {
      for (CLayerData*& l : *list) {
        const int32_t at = l->index;
        l = layerMngr->replaceLayerData(at, std::unique_ptr<CLayerData>(l)).release();
        l->index = at;
      }
    };
    exchange();
    if (AUndo && isUsingNewUndo()) {
      TUndoLayerList* raw = list.get();
      CUndoHeld obj = holdUndoLayerList(list.release()), data;
      if (!pushUndo(obj, udcnComplexCutOutsideLayerset, AIndex, layerMngr->index2id(AIndex), 0, 0, data)) {
        obj.detach();
        list.reset(raw);
        exchange();
        freeAll();
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    } else {
      freeAll();
    }
    FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
    SetFlow(flow, ActiveLayer(), true);
    RefreshFlow(flow, ActiveLayer(), false, false);
    return true;
  });
}

}  // namespace zv
