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
  return cn == udcnComplexAddLayer;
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
    case udcnComplexAddLayer: {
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

  return applyLayerContent(r, idx, box);
}

}  // namespace zv
