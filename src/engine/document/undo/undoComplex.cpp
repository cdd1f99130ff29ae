// Layer-structure undo records: layers added, removed, moved, merged and grouped,
// visibility snapshots, and the whole-canvas edits that replace the layer list. Each
// record holds what the edit took out of the document (or a reference to what it put
// in); undoing and redoing trade the two.
#include "document/undo/undoComplex.h"

#include <algorithm>
#include <new>

#include "document/layers/layer2.h"
#include "document/undo/undoMngrEx.h"
#include "document/undo/undoRecordUtil.h"
#include "pixels/mask2Mngr.h"
#include "pixels/vtcReduce.h"
#include "platform/Notice.h"
#include "rulers/rulerMngr.h"
#include "platform/Texts.h"

namespace zv {

// ---------------------------------------------------------------- holders

namespace {

using namespace undorec;

uint64_t layerBytes(const void* p) {
  return static_cast<const CLayerData*>(p)->calcMemSize();
}

uint64_t listBytes(const void* p) {
  uint64_t n = 0;
  for (const CLayerData* l : *static_cast<const TUndoLayerList*>(p))
    if (l) n += l->calcMemSize();
  return n;
}

}  // namespace

CUndoHeld holdUndoLayer(CLayerData* ld) {
  return CUndoHeld::own(
      ld, [](void* p, bool) { delete static_cast<CLayerData*>(p); }, layerBytes);
}

CUndoHeld holdUndoLayerList(TUndoLayerList* list) {
  return CUndoHeld::own(
      list,
      [](void* p, bool deep) {
        auto* l = static_cast<TUndoLayerList*>(p);
        // Set entries point at their pairs; free from the top so each back
        // reference goes before the entry it names.
        if (deep)
          for (auto it = l->rbegin(); it != l->rend(); ++it) delete *it;
        delete l;
      },
      listBytes);
}

CUndoHeld holdUndoLayerMngr(CLayerMngr* mngr) {
  return CUndoHeld::own(
      mngr, [](void* p, bool) { delete static_cast<CLayerMngr*>(p); },
      [](const void* p) -> uint64_t { return static_cast<const CLayerMngr*>(p)->calcMemSize(); });
}

CUndoHeld holdUndoMaskMngr(CMaskMngr* mngr) {
  return CUndoHeld::own(
      mngr, [](void* p, bool) { delete static_cast<CMaskMngr*>(p); },
      [](const void* p) -> uint64_t { return static_cast<const CMaskMngr*>(p)->calcMemSize(); });
}

CUndoHeld holdUndoRulerMngr(TRulerMngr* mngr) {
  return CUndoHeld::own(mngr);
}
CUndoHeld holdUndoVisBytes(std::vector<uint8_t>* vis) {
  return CUndoHeld::own(vis);
}

// ---------------------------------------------------------------- the paper's defaults

std::unique_ptr<CLayerMngr> IUndoPaperHost::undoReplaceLayerMngr(int32_t, int32_t,
                                                                 std::unique_ptr<CLayerMngr>) {
  return nullptr;
}

std::unique_ptr<CMaskMngr> IUndoPaperHost::undoReplaceMaskMngr(int32_t, int32_t, std::unique_ptr<CMaskMngr>) {
  return nullptr;
}

TPoint IUndoPaperHost::undoCalcPlaceOffset(sSize newSize, sSize oldSize, int32_t place) const {
  // Placements in the order top-left, left, bottom-left, top, centre, bottom,
  // top-right, right, bottom-right; halves truncate toward zero.
  const int32_t dx = newSize.x - oldSize.x, dy = newSize.y - oldSize.y;
  const int32_t hx = dx / 2, hy = dy / 2;
  switch (place) {
    case 0:
      return {0, 0};
    case 1:
      return {0, hy};
    case 2:
      return {0, dy};
    case 3:
      return {hx, 0};
    case 4:
      return {hx, hy};
    case 5:
      return {hx, dy};
    case 6:
      return {dx, 0};
    case 7:
      return {dx, hy};
    case 8:
      return {dx, dy};
    default:
      return {0, 0};
  }
}

// ---------------------------------------------------------------- small helpers

namespace {

sBox wholeBoxAt(const CLayerMngr& L, int32_t idx) {
  return L.chkIndex(idx) ? wholeBox(L.getLayer(idx)) : sBox{};
}

int32_t indexOf(const CLayerMngr& L, const CLayerData* ld) {
  for (int32_t i = 0; i < L.getLayerCount(); ++i)
    if (L.getLayer(i) == ld) return i;
  return -1;
}

// Takes the entry at idx out without freeing it; null for an invalid index.
CLayerData* takeOut(CLayerMngr& L, int32_t idx) {
  return L.popAt(idx).release();
}

// The default-name counters a command advanced go back with its undo and forward with
// its redo, so that a recording (where undone commands are gone) names the next layer
// as the live editing did.
void stepNameCounters(CLayerMngr& L, int cn, bool redo) {
  const int32_t d = redo ? 1 : -1;
  if (cn == udcnComplexAddLayer)
    L.totalNum = std::max(0, L.totalNum + d);
}

bool isAddLayer(int cn) {
  return cn == udcnComplexAddLayer || cn == udcnComplexAddTextLayer;
}

}  // namespace

void undorec::reorder(CLayerMngr& L, const std::vector<CLayerData*>& order) {
  std::vector<CLayerData*> listed;
  for (CLayerData* l : order) {
    const int32_t i = indexOf(L, l);
    listed.push_back(i >= 0 ? takeOut(L, i) : nullptr);
  }
  for (size_t k = 0; k < listed.size(); ++k)
    if (listed[k]) L.insertAt(int32_t(k), listed[k]);
  L.chkCurIndex();
  L.renumberIndex();
}

// ---------------------------------------------------------------- pushing

bool CUndoMngrEx::pushComplex(CUndoHeld& AObject, udCmdName cn, intptr_t n0, intptr_t n1, intptr_t n2,
                              intptr_t n3, const sBox* AUpdateBox, int32_t AUndoEditMode,
                              int32_t ARedoEditMode, CUndoHeld& APointer) {
  if (!takesRecords()) return false;
  try {
    // Room first: once built, the record owns what the command handed it.
    undoList.reserveTop();
    std::unique_ptr<CUndoData> rec = buildComplex(AObject, cn, n0, n1, n2, n3, APointer);
    if (!rec) return false;
    if (AUpdateBox) rec->setBox(*AUpdateBox);
    addBuiltRecord(std::move(rec), AUndoEditMode, ARedoEditMode);
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
}

// Builds the record; takes AObject and APointer (and blocks passed as values)
// only once nothing can refuse any more, so a refused push leaves them all with
// the caller.
std::unique_ptr<CUndoData> CUndoMngrEx::buildComplex(CUndoHeld& AObject, udCmdName cn, intptr_t n0,
                                                     intptr_t n1, intptr_t n2, intptr_t n3,
                                                     CUndoHeld& APointer) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return nullptr;
  auto rec = newComplexRecord(cn);
  CUndoData& r = *rec;
  auto found = [&](intptr_t id) { return L->findLayer(int32_t(id)); };

  switch (int(cn)) {
    case udcnComplexAddLayer:
    case udcnComplexAddTextLayer: {
      const int32_t i = found(n1);
      if (i < 0) return nullptr;
      r.layerID = int32_t(n1);
      r.layerIdx = int32_t(n0);
      setVal(r, 0, n0);
      setVal(r, 1, n2);
      setVal(r, 2, n3);
      r.setBox(wholeBoxAt(*L, i));
      // An added layer is the list's while it is in it: the record names it by its
      // identifier and takes it over only when its undo takes it out.
      return rec;
    }
    case udcnComplexBindLayer: {
      const int32_t i = found(n3);
      if (i < 0 || !AObject.as<TUndoLayerList>()) return nullptr;
      r.layerID = int32_t(n2);
      r.layerIdx = int32_t(n2);
      setVal(r, 0, n0);
      setVal(r, 1, n1);
      setVal(r, 2, n2);
      setVal(r, 3, n3);
      r.setBox(wholeBoxAt(*L, i));
      r.dataObj = std::move(AObject);
      return rec;
    }
    case udcnComplexBindAllLayers:
      if (!AObject.as<TUndoLayerList>()) return nullptr;
      r.layerID = int32_t(n1);
      setVal(r, 0, n0);
      r.setBox(wholeBoxAt(*L, 0));
      r.dataObj = std::move(AObject);
      return rec;
    case udcnComplexLayerBindClippingGroup:
      if (!AObject.as<TUndoLayerList>()) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = int32_t(n3);
      setVal(r, 0, n1);
      setVal(r, 1, n2);
      r.setBox(wholeBoxAt(*L, int32_t(n0)));
      r.dataObj = std::move(AObject);
      return rec;
    case udcnComplexBindClippingGroupEx:
      // The unmerged members while the merge stands, the merged base while it is undone.
      if (!AObject.as<TUndoLayerList>() || !L->chkIndex(int32_t(n0))) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = int32_t(n1);
      setVal(r, 0, n0);
      setVal(r, 1, n1);
      setVal(r, 2, n2);
      r.setBox(wholeBoxAt(*L, int32_t(n0)));
      r.dataObj = std::move(AObject);
      return rec;
    case udcnComplexRot90All:
    case udcnComplexRot90AllWithRuler:
    case udcnComplexRot90AllWithAll:
      if (cn != udcnComplexRot90All && !AObject.as<TRulerMngr>()) return nullptr;
      setVal(r, 0, n0);
      setVal(r, 1, n1 ? 1 : 0);
      r.setBox(wholeBoxAt(*L, int32_t(n0)));
      if (cn == udcnComplexRot90All)
        r.dataValHeld[2] = CUndoHeld::ref<IUndoPaperHost>(ownerPaper);
      else
        r.dataObj = std::move(AObject);
      return rec;
    case udcnComplexResize:
    case udcnComplexReso:
    case udcnComplexCrop: {
      if (!AObject.as<CLayerMngr>() || (APointer && !APointer.as<TRulerMngr>())) return nullptr;
      if (cn == udcnComplexCrop && !n1) return nullptr;
      r.setBox(wholeBoxAt(*L, int32_t(n0)));
      if (cn == udcnComplexCrop) {
        const sBox* crop = reinterpret_cast<const sBox*>(n1);
        setVal(r, 0, crop->x);
        setVal(r, 1, crop->y);
        setVal(r, 2, crop->w);
        setVal(r, 3, crop->h);
      } else {
        setVal(r, 0, cn == udcnComplexResize ? n3 : 0);
        setVal(r, 1, n1);
        setVal(r, 2, n2);
        r.dataValHeld[3] = CUndoHeld::ref<IUndoPaperHost>(ownerPaper);
        if (cn == udcnComplexReso && n3)
          r.dataValHeld[0] = holdUndoMaskMngr(reinterpret_cast<CMaskMngr*>(n3));
      }
      r.dataObj = std::move(AObject);
      r.dataPtr = std::move(APointer);
      return rec;
    }
    default:
      // udcnComplexLinkLayers (98) among others: no record. The rest replace or move layers.
      return buildLayerContent(AObject, cn, n0, n1, n2, n3, APointer);
  }
}

// ---------------------------------------------------------------- undo and redo

bool CUndoMngrEx::restoreComplex(bool redo, int32_t& idx, sBox& box) {
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  if (rec->dataType != uddtComplex) return false;
  const int32_t undoMode = rec->FUndoEditMode, redoMode = rec->FRedoEditMode;
  bool ok = false;
  try {
    ok = applyComplex(*rec, idx, box);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) return false;  // the record is freed
  if (auto* L = dynamic_cast<CLayerMngr*>(ownerObj)) stepNameCounters(*L, rec->cmdName, redo);
  rec->FUndoEditMode = undoMode;
  rec->FRedoEditMode = redoMode;
  if (redo)
    addUndoData(std::move(rec));
  else
    addRedoData(std::move(rec));
  return true;
}

// Undo is the restore of a record whose bNowRedo is false, redo of one whose
// bNowRedo is true. Unless a command says otherwise the restore toggles bNowRedo
// and reports the record's box.
bool CUndoMngrEx::applyComplex(CUndoData& r, int32_t& idx, sBox& box) {
  const int cn = r.cmdName;
  if (cn >= udcnComplexRot90All && cn <= udcnComplexCrop) return applyWholeCanvas(r, idx, box);
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return false;
  const bool undo = !r.bNowRedo;
  bool toggle = true;
  auto finish = [&] {
    if (toggle) r.bNowRedo = !r.bNowRedo;
    return true;
  };

  if (isAddLayer(cn)) {
    if (undo) {
      const int32_t i = L->findLayer(r.layerID);
      if (i < 0 || r.dataObj) return false;
      if (cn == udcnComplexAddTextLayer) r.setBox(L->getLayer(i)->undoTextBox());
      // Whatever object carries the identifier now is the one the record keeps.
      r.dataObj = holdUndoLayer(takeOut(*L, i));
      L->chkCurIndex();
      L->renumberIndex();
      L->setCurIndex(val(r, 1));
      idx = L->getCurIndex();
    } else {
      auto* ld = r.dataObj.as<CLayerData>();
      if (!ld || val(r, 0) < 0) return false;
      r.dataObj.detach();
      idx = L->insertLayer(val(r, 0), std::unique_ptr<CLayerData>(ld));
    }
    r.getBox(box);
    return finish();
  }

  switch (cn) {
    case udcnComplexBindLayer: {
      auto* list = r.dataObj.as<TUndoLayerList>();
      if (!list || list->size() < 2) return false;
      if (undo) {
        const int32_t m = L->findLayer(val(r, 3));
        if (m < 0 || !(*list)[0] || !(*list)[1]) return false;
        CLayerData* merged = takeOut(*L, m);
        L->insertAt(m, (*list)[0]);
        (*list)[0] = merged;
        L->insertAt(val(r, 0), (*list)[1]);
        (*list)[1] = nullptr;
        idx = val(r, 0);
      } else {
        const int32_t u = L->findLayer(val(r, 1));
        const int32_t l = L->findLayer(val(r, 3));
        if (u < 0 || l < 0 || !(*list)[0]) return false;
        CLayerData* upper = takeOut(*L, u);
        const int32_t lowerAt = L->findLayer(val(r, 3));
        CLayerData* lower = takeOut(*L, lowerAt);
        idx = L->insertAt(lowerAt, (*list)[0]);
        (*list)[0] = lower;
        (*list)[1] = upper;
      }
      L->chkCurIndex();
      L->renumberIndex();
      r.getBox(box);
      return finish();
    }
    case udcnComplexBindAllLayers: {
      auto* list = r.dataObj.as<TUndoLayerList>();
      if (!list) return false;
      if (undo) {
        if (!L->chkIndex(0)) return false;
        r.dataPtr = holdUndoLayer(takeOut(*L, 0));
        for (size_t k = 0; k < list->size(); ++k)
          if ((*list)[k]) L->insertAt(int32_t(k), (*list)[k]);
        idx = val(r, 0);
      } else {
        auto* merged = r.dataPtr.as<CLayerData>();
        if (!merged) return false;
        for (size_t k = list->size(); k-- > 0;)
          if ((*list)[k]) (void)takeOut(*L, indexOf(*L, (*list)[k]));
        r.dataPtr.detach();
        L->insertAt(0, merged);
        idx = 0;
      }
      L->chkCurIndex();
      L->renumberIndex();
      r.getBox(box);
      return finish();
    }
    case udcnComplexLayerBindClippingGroup: {
      auto* list = r.dataObj.as<TUndoLayerList>();
      const int32_t at = r.layerIdx, n = val(r, 0);
      if (!list) return false;
      if (undo) {
        if (int32_t(list->size()) != n) return false;
        for (int32_t k = 0; k < n; ++k) L->insertAt(at + k, (*list)[size_t(k)]);
        list->clear();
        list->push_back(takeOut(*L, at + n));
      } else {
        if (list->size() != 1 || !L->chkIndex(at)) return false;
        L->insertAt(at, list->front());
        list->clear();
        for (int32_t k = 0; k < n; ++k) list->push_back(takeOut(*L, at + 1));
      }
      L->chkCurIndex();
      L->renumberIndex();
      r.setBox(wholeBoxAt(*L, at));
      r.getBox(box);
      idx = at;
      return finish();
    }
    case udcnComplexBindClippingGroupEx: {
      auto* list = r.dataObj.as<TUndoLayerList>();
      const int32_t at = val(r, 0), last = val(r, 2);
      if (!list) return false;
      if (undo) {
        if (!L->chkIndex(at)) return false;
        CLayerData* merged = takeOut(*L, at);
        // Highest first in the list: each insertion at the base pushes the earlier ones up.
        for (CLayerData* l : *list) L->insertAt(at, l);
        list->clear();
        list->push_back(merged);
        idx = val(r, 1);
      } else {
        if (list->size() != 1 || last < at || !L->chkIndex(last)) return false;
        CLayerData* merged = list->front();
        list->clear();
        for (int32_t k = last; k >= at; --k) list->push_back(takeOut(*L, k));
        L->insertAt(at, merged);
        idx = at;
      }
      L->renumberIndex();
      r.getBox(box);
      return finish();
    }
    default:
      return applyLayerContent(r, idx, box);
  }
}

bool CUndoMngrEx::applyWholeCanvas(CUndoData& r, int32_t& idx, sBox& box) {
  const int cn = r.cmdName;
  IUndoPaperHost* paper = ownerPaper;
  if (!paper) return false;
  const bool undo = !r.bNowRedo;

  if (cn == udcnComplexRot90All || cn == udcnComplexRot90AllWithRuler || cn == udcnComplexRot90AllWithAll) {
    if (cn != udcnComplexRot90All && !r.dataObj.as<TRulerMngr>()) return false;
    const bool right = val(r, 1) != 0;
    if (!paper->undoRot90(!right, cn == udcnComplexRot90AllWithAll)) return false;
    std::swap(r.size.x, r.size.y);
    setVal(r, 1, right ? 0 : 1);
    if (cn != udcnComplexRot90All) {
      auto* held = static_cast<TRulerMngr*>(r.dataObj.detach());
      r.dataObj = holdUndoRulerMngr(paper->undoReplaceRulerMngr(std::unique_ptr<TRulerMngr>(held)).release());
    }
    r.getBox(box);
    return true;  // bNowRedo stays: the record turns the other way each time
  }

  auto* in = r.dataObj.as<CLayerMngr>();
  if (!in) return false;
  const sSize inSize = in->PaperSize();
  r.dataObj.detach();
  std::unique_ptr<CLayerMngr> out =
      paper->undoReplaceLayerMngr(inSize.x, inSize.y, std::unique_ptr<CLayerMngr>(in));
  if (!out) {
    // Refused: the list stays with the record.
    r.dataObj = holdUndoLayerMngr(in);
    return false;
  }
  replaceOwner(in);
  const sSize outSize = out->PaperSize();
  r.dataObj = holdUndoLayerMngr(out.release());

  if (cn == udcnComplexResize) {
    if (undo) {
      const TPoint o = paper->undoCalcPlaceOffset({val(r, 1), val(r, 2)}, inSize, val(r, 0));
      paper->undoMoveMask({-o.x, -o.y});
    } else {
      const TPoint o = paper->undoCalcPlaceOffset(r.size, outSize, val(r, 0));
      paper->undoMoveMask(o);
    }
  } else if (cn == udcnComplexCrop) {
    if (undo)
      paper->undoMoveMask({val(r, 0), val(r, 1)});
    else
      paper->undoMoveMask({-val(r, 0), -val(r, 1)});
  } else if (auto* masks = r.dataValHeld[0].as<CMaskMngr>()) {
    r.dataValHeld[0].detach();
    r.dataValHeld[0] = holdUndoMaskMngr(
        paper->undoReplaceMaskMngr(inSize.x, inSize.y, std::unique_ptr<CMaskMngr>(masks)).release());
  }
  paper->undoUpdateMaskPreviews();
  if (auto* rulers = r.dataPtr.as<TRulerMngr>()) {
    r.dataPtr.detach();
    r.dataPtr = holdUndoRulerMngr(paper->undoReplaceRulerMngr(std::unique_ptr<TRulerMngr>(rulers)).release());
  }
  if (cn != udcnComplexCrop) {
    const sSize s = r.size;
    r.size = {val(r, 1), val(r, 2)};
    setVal(r, 1, s.x);
    setVal(r, 2, s.y);
  }
  idx = in->getCurIndex();
  r.getBox(box);
  r.bNowRedo = !r.bNowRedo;
  return true;
}

}  // namespace zv
