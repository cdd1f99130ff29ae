// The layer-set commands: create (empty or around selected layers), delete, move,
// duplicate and merge a set, its default caption, and the pairing after a file was read.
#include <algorithm>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

std::u16string captionU16(const std::string& s) {
  CLayerData t(0, false);
  t.title = s;
  return t.undoTitle();
}

void freeList(TUndoLayerList& l) {
  for (auto it = l.rbegin(); it != l.rend(); ++it) delete *it;
  l.clear();
}

}  // namespace

std::string TPaper::getLayersetDefaultCaption() const {
  return layerNameWords().set + std::to_string(layerMngr->FTotalLayerset + 1);
}

bool TPaper::eventLayersetCreate(int32_t AIndex, TLayerMode AMode, const std::string& ACaption, bool AUndo) {
  if (!layerMngr->canAddLayer() || uint32_t(AMode) > 22u || AIndex < 0 || AIndex > getLayerCount())
    return false;
  const int32_t wasActive = ActiveLayer();
  const bool rc = AUndo && recording();
  if (rc && !eventRecorder->pushEventLayersetCreate(uint16_t(AIndex), uint8_t(AMode), captionU16(ACaption)))
    return false;
  const int32_t e = layerMngr->InsertLayerSet(AIndex, AMode, ACaption, 255, true);
  if (!layerMngr->chkIndex(e)) {
    if (rc) eventRecorder->removeLastEvent();
    notice().showWarning(shownText(kLayerAddFailedText));
    return false;
  }
  FLastUpdateRect = {0, 0, 0, 0};
  bool any = false;
  addClippedAbove(e, FLastUpdateRect, any);
  if (AUndo && isUsingNewUndo()) {
    CUndoHeld obj = holdUndoLayerList(new TUndoLayerList), data;
    if (!pushUndo(obj, udcnComplexAddLayerset, AIndex, layerMngr->index2id(AIndex), wasActive, 0,
                  rectToBox(FLastUpdateRect), data)) {
      layerMngr->DeleteLayerSet(e);
      --layerMngr->FTotalLayerset;
      layerMngr->setCurIndex(wasActive);
      if (rc) eventRecorder->removeLastEvent();
      return false;
    }
  }
  reactivate(FFlowImage.get(), e);
  return true;
}

bool TPaper::eventLayersetCreateFromSelectedLayers(int32_t AIndex, TLayerMode AMode,
                                                   const std::string& ACaption,
                                                   std::vector<int32_t> AIndexList, bool AUndo) {
  if (!layerMngr->canAddLayer() || uint32_t(AMode) > 22u || AIndex < 0 || AIndex > getLayerCount())
    return false;
  return guardCommand([&] {
    const int32_t n = getLayerCount();
    auto order = std::make_unique<SUndoLayerOrder>();
    for (int32_t i = 0; i < n; ++i) order->items.push_back(getLayerData(i));
    CLayerData* active = getActiveLayerData();
    const int32_t wasActive = ActiveLayer();
    std::vector<bool> listed(size_t(n), false);
    for (int32_t i : AIndexList)
      if (i >= 0 && i < n) listed[size_t(i)] = true;
    const bool rc = AUndo && recording();
    if (rc) {
      std::vector<uint16_t> l16;
      for (int32_t i : AIndexList) l16.push_back(uint16_t(i));
      if (!eventRecorder->pushEventLayersetCreateFromLayers(uint16_t(AIndex), uint8_t(AMode),
                                                            captionU16(ACaption), l16))
        return false;
    }
    // Walk from the top: each listed layer (a set whole, by its end entry) leaves the list.
    std::vector<CLayerData*> moved, reselect;
    sRect upd{0, 0, 0, 0};
    bool any = false;
    int32_t at = AIndex;
    for (int32_t i = getLayerCount() - 1; i >= 0; --i) {
      if (!listed[size_t(i)]) continue;
      CLayerData* l = getLayerData(i);
      const eLayerType t = l->layerType();
      if (t == ltSetBegin) continue;  // sets are named by their end entries
      sRect r;
      if (calcLayerRect(i, r, false)) {
        if (any)
          unionRect(upd, r);
        else
          upd = r;
        any = true;
      }
      addClippedAbove(i, upd, any);
      const int32_t lo = t == ltSetEnd ? layerMngr->setBeginOf(i) : i;
      if (lo < 0) continue;
      for (int32_t k = i; k >= lo; --k) {
        CLayerData* e = layerMngr->popAt(k).release();
        moved.insert(moved.begin(), e);
        if (listed[size_t(k)] && e->layerType() != ltSetBegin) reselect.push_back(e);
        if (k < at) --at;
      }
      i = lo;
    }
    // Back to the old order (without a new set's entries, which the caller frees).
    auto restore = [&] {
      while (layerMngr->getLayerCount() > 0) (void)layerMngr->popAt(layerMngr->getMaxIndex()).release();
      for (CLayerData* l : order->items) layerMngr->insertAt(layerMngr->getLayerCount(), l);
      layerMngr->renumberIndex();
      layerMngr->setCurIndex(wasActive);
      if (rc) eventRecorder->removeLastEvent();
    };
    const int32_t e = layerMngr->InsertLayerSet(at, AMode, ACaption, 255, true);
    if (!layerMngr->chkIndex(e)) {
      for (CLayerData* m : moved) layerMngr->insertAt(layerMngr->getLayerCount(), m);
      restore();
      notice().showWarning(shownText(kLayerAddFailedText));
      return false;
    }
    CLayerData* setBegin = getLayerData(e - 1);
    CLayerData* setEnd = getLayerData(e);
    for (size_t k = 0; k < moved.size(); ++k) layerMngr->insertAt(e + int32_t(k), moved[k]);
    layerMngr->renumberIndex();
    const int32_t newActive = active ? layerMngr->findLayer(active->uniqueID) : e;
    if (AUndo && isUsingNewUndo()) {
      auto setEntries = std::make_unique<TUndoLayerList>(TUndoLayerList{setBegin, setEnd});
      SUndoLayerOrder* keep = order.get();
      CUndoHeld obj = holdUndoLayerOrder(order.release());
      CUndoHeld data = holdUndoLayerList(setEntries.release());
      if (!pushUndo(obj, udcnComplexAddLayersetFromSelectedLayers, wasActive, newActive, 0, 0, rectToBox(upd),
                    data)) {
        order.reset(static_cast<SUndoLayerOrder*>(obj.detach()));
        data.release(false);  // the list only; its two entries are freed below
        (void)keep;
        restore();
        --layerMngr->FTotalLayerset;
        delete setEnd;
        delete setBegin;
        return false;
      }
    }
    FLastUpdateRect = upd;
    reactivate(FFlowImage.get(), newActive);
    FSelectedLayerIndexList.clear();
    for (CLayerData* l : reselect)
      if (l->layerType() != ltSetBegin) FSelectedLayerIndexList.push_back(l->index);
    return true;
  });
}

bool TPaper::eventLayersetDelete(int32_t AIndex, bool AUndo) {
  const int32_t b = layerMngr->setBeginOf(AIndex);
  // At least one entry that is no set must stay.
  if (b < 0 || getLayerCount() - (AIndex - b + 1) < 1) return false;
  return guardCommand([&] {
    bool any = false;
    FLastUpdateRect = {0, 0, 0, 0};
    sRect r;
    if (calcLayerRect(AIndex, r, false)) {
      FLastUpdateRect = r;
      any = true;
    }
    addClippedAbove(AIndex, FLastUpdateRect, any);
    const int32_t next = std::max(b - 1, 0);
    const int32_t endId = layerMngr->index2id(AIndex);
    if (AUndo && isUsingNewUndo()) {
      const bool rc = recording();
      if (rc && !eventRecorder->pushEventLayersetDelete(uint16_t(AIndex))) return false;
      auto out = layerMngr->ExtractLayerSet(AIndex);
      if (out.empty()) {
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
      auto list = std::make_unique<TUndoLayerList>();
      for (auto& l : out) list->push_back(l.release());
      TUndoLayerList* raw = list.get();
      CUndoHeld obj = holdUndoLayerList(list.release()), data;
      if (!pushUndo(obj, udcnComplexDeleteLayerset, b, AIndex, next, endId,
                    FLastUpdateRect.x1 > FLastUpdateRect.x0 ? rectToBox(FLastUpdateRect) : sBox{0, 0, 0, 0},
                    data)) {
        obj.detach();
        for (size_t k = raw->size(); k-- > 0;) layerMngr->insertAt(b, (*raw)[k]);
        delete raw;
        layerMngr->renumberIndex();
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    } else {
      if (AUndo && recording() && !eventRecorder->pushEventLayersetDelete(uint16_t(AIndex))) return false;
      layerMngr->DeleteLayerSet(AIndex);
    }
    reactivate(FFlowImage.get(), next);
    return true;
  });
}

bool TPaper::eventLayersetInsert(int32_t ASrc, int32_t ADst, bool AUndo) {
  const int32_t b = layerMngr->setBeginOf(ASrc);
  if (b < 0 || !(ADst <= b || ADst > ASrc) || !layerMngr->CanMoveLayerset(ADst, ASrc)) return false;
  CLayerData* E = getLayerData(ASrc);
  const int32_t id = E->uniqueID;
  bool any = false;
  FLastUpdateRect = {0, 0, 0, 0};
  sRect r;
  if (calcLayerRect(ASrc, r, false)) {
    FLastUpdateRect = r;
    any = true;
  }
  const bool walk = !(E->isClipped() && E->GetMode() != LM_PASSTHROUGH);
  if (walk) addClippedAbove(ASrc, FLastUpdateRect, any);
  const bool rc = AUndo && recording();
  if (rc && !eventRecorder->pushEventLayersetInsert(uint16_t(ASrc), uint16_t(ADst))) return false;
  if (!layerMngr->MoveLayerSet(ASrc, ADst)) {
    if (rc) eventRecorder->removeLastEvent();
    return false;
  }
  const int32_t e = layerMngr->findLayer(id);
  if (AUndo && isUsingNewUndo()) {
    CUndoHeld obj, data;
    if (!pushUndo(obj, udcnComplexInsertLayerset, ASrc, ADst, id, ADst < ASrc ? ASrc : b,
                  any ? rectToBox(FLastUpdateRect) : sBox{0, 0, 0, 0}, data)) {
      layerMngr->MoveLayerSet(e, ADst < ASrc ? ASrc : b);
      if (rc) eventRecorder->removeLastEvent();
      return false;
    }
  }
  if (walk) addClippedAbove(e, FLastUpdateRect, any);
  reactivate(FFlowImage.get(), e);
  return true;
}

bool TPaper::eventLayersetDuplicate(int32_t AIndex, bool AChangeCaption, bool AUndo) {
  const int32_t b = layerMngr->setBeginOf(AIndex);
  if (b < 0 || !layerMngr->canAddLayer()) return false;
  return guardCommand([&] {
    sRect r;
    FLastUpdateRect = calcLayerRect(AIndex, r, false) ? r : sRect{0, 0, 0, 0};
    // Copies pair with copies: each copied end entry takes the innermost open copied begin.
    TUndoLayerList copies;
    std::vector<CLayerData*> open;
    for (int32_t i = b; i <= AIndex; ++i) {
      CLayerData& src = *getLayerData(i);
      auto c = std::make_unique<CLayerData>(i, false);
      const sSize s = src.imageSize();
      if (!c->createLayer(std::max(s.x, 1), std::max(s.y, 1), layerMngr->FMaxPreviewSize.x, src.GetMode(),
                          src.layerType()) ||
          !c->copy(src)) {
        freeList(copies);
        return false;
      }
      c->setLayerSetPair(nullptr);
      if (c->layerType() == ltSetBegin) open.push_back(c.get());
      if (c->layerType() == ltSetEnd) {
        if (open.empty()) {  // a damaged list: refuse rather than pair with nothing
          freeList(copies);
          return false;
        }
        c->setLayerSetPair(open.back());
        open.back()->setLayerSetPair(c.get());
        open.pop_back();
      }
      copies.push_back(c.release());
    }
    if (!open.empty()) {
      freeList(copies);
      return false;
    }
    if (AChangeCaption) copies.back()->title = layerMngr->GetCopyCaption(AIndex);
    const bool rc = AUndo && recording();
    if (rc && !eventRecorder->pushEventLayersetDuplicate(uint16_t(AIndex), AChangeCaption)) {
      freeList(copies);
      return false;
    }
    for (size_t k = 0; k < copies.size(); ++k) layerMngr->insertAt(AIndex + 1 + int32_t(k), copies[k]);
    layerMngr->renumberIndex();
    const int32_t copyEnd = AIndex + int32_t(copies.size());
    if (AUndo && isUsingNewUndo()) {
      CUndoHeld obj = holdUndoLayerList(new TUndoLayerList), data;
      if (!pushUndo(obj, udcnComplexDuplicateLayerset, copyEnd, AIndex + 1, 0, 0, rectToBox(FLastUpdateRect),
                    data)) {
        for (int32_t k = copyEnd; k > AIndex; --k) layerMngr->deleteAt(k);
        layerMngr->renumberIndex();
        layerMngr->chkCurIndex();
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    }
    copies.clear();
    reactivate(FFlowImage.get(), copyEnd);
    return true;
  });
}

bool TPaper::eventLayersetMerge(int32_t AIndex, int32_t AVersion, bool AUndo) {
  const int32_t b = layerMngr->setBeginOf(AIndex);
  if (b < 0) return false;
  return guardCommand([&] {
    std::unique_ptr<CLayerData> merged = layerMngr->getMergedLayerSet(AIndex, AVersion);
    if (!merged) return false;
    CLayerData& E = *getLayerData(AIndex);
    bool any = false;
    FLastUpdateRect = {0, 0, 0, 0};
    sRect r;
    if (calcLayerRect(AIndex, r, false)) {
      FLastUpdateRect = r;
      any = true;
    }
    if (E.GetMode() == LM_PASSTHROUGH) addClippedAbove(AIndex, FLastUpdateRect, any);
    // Recording first: a recording that fails leaves the set exactly as it was.
    const bool rc = AUndo && recording();
    if (rc && !eventRecorder->pushEventLayersetMerge(uint16_t(AIndex), uint32_t(AVersion))) return false;
    auto list = std::make_unique<TUndoLayerList>();
    for (int32_t k = AIndex; k >= b; --k) list->push_back(layerMngr->popAt(k).release());
    const int32_t mid = merged->uniqueID;
    layerMngr->insertLayer(b, std::move(merged));
    if (AUndo && isUsingNewUndo()) {
      TUndoLayerList* raw = list.get();
      CUndoHeld obj = holdUndoLayerList(list.release()), data;
      if (!pushUndo(obj, udcnComplexMergeLayerset, b, mid, b, AIndex,
                    any ? rectToBox(FLastUpdateRect) : sBox{}, data)) {
        obj.detach();
        layerMngr->deleteAt(layerMngr->findLayer(mid));
        for (CLayerData* l : *raw) layerMngr->insertAt(b, l);
        delete raw;
        layerMngr->renumberIndex();
        layerMngr->chkCurIndex();
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    } else {
      freeList(*list);
    }
    reactivate(FFlowImage.get(), b);
    return true;
  });
}

bool TPaper::CanDropIntoLayerset(int32_t ADst) const {
  for (int32_t s : FSelectedLayerIndexList)
    if (!layerMngr->CanDropIntoLayerset(ADst, s)) return false;
  return true;
}

bool TPaper::setLayerSetPair() {
  // An end entry without an open begin (or a begin left open) is a damaged list: refused.
  if (!layerMngr->pairLayerSets()) return false;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    CLayerData* e = getLayerData(i);
    if (e->layerType() != ltSetEnd) continue;
    CLayerData* b = e->layerSetPair();
    if (b->FIsExpand != e->FIsExpand) b->FIsExpand = e->FIsExpand;
    if (b->Opacity() != e->Opacity()) b->setOpacity(e->Opacity());
    if (b->GetMode() != e->GetMode()) b->SetLayerParam(&layerMngr->layerParamTable()[e->GetMode()]);
    if (b->isClipped() != e->isClipped()) b->FClipped = e->isClipped();
    if (b->Visible() != e->Visible()) b->setVisible(e->Visible());
    if (b->MaskProtected() != e->MaskProtected()) b->setMaskProtected(e->MaskProtected());
  }
  return true;
}

}  // namespace zv
