#include "document/undo/undoMngrEx.h"

#include <algorithm>
#include <new>
#include <string>

#include "pixels/ShortfallWatch.h"
#include "platform/Notice.h"
#include "rulers/rulerMngr.h"
#include "platform/Texts.h"

namespace zv {

const char* const kUndoFailedText = "Undo failed\rAll history will be cleared";
// The document's word for a command refused short of memory (defined with the document).
extern const char* const kErrMemText;

CUndoMngrEx::CUndoMngrEx(IUndoPaperHost* pp, IUndoLayerHost* obj, int32_t undo, int32_t redo, int32_t ext)
    : CUndoMngr(undo, redo), ownerPaper(pp), ownerObj(obj), autoExtCnt(ext) {
  undoList.changeLimit(undo, true);
  redoList.changeLimit(redo, true);
}

IUndoLayerHost* CUndoMngrEx::replaceOwner(IUndoLayerHost* obj) {
  IUndoLayerHost* old = ownerObj;
  ownerObj = obj;
  return old;
}

bool CUndoMngrEx::copy(const CUndoMngr& src) {
  const bool ok = CUndoMngr::copy(src);
  if (auto* ex = dynamic_cast<const CUndoMngrEx*>(&src)) ownerObj = ex->ownerObj;
  return ok;
}

// ---------------------------------------------------------------- limits

bool CUndoMngrEx::isHeavy(const CUndoData& rec) const {
  return rec.hasImage() || (rec.getUpdateType() & udutHeavy) != 0;
}

int32_t CUndoMngrEx::heavyCount(const CUndoList& list) const {
  int32_t n = 0;
  for (int32_t i = 0; i < list.count(); ++i)
    if (isHeavy(*list.getAt(i))) ++n;
  return n;
}

int32_t CUndoMngrEx::cleanUndoLimit() {
  int32_t freed = 0;
  while (undoList.count() > undoMaxCnt + autoExtCnt && undoList.deleteBottom()) ++freed;
  return freed;
}

void CUndoMngrEx::addWithinLimit(CUndoList& list, int32_t limit, std::unique_ptr<CUndoData> rec) {
  if (list.canExtend()) {
    // The new record is not counted: the list keeps limit - 1 heavy ones below it.
    int32_t heavy = heavyCount(list);
    while (list.count() > 0 && heavy >= limit) {
      if (isHeavy(*list.getAt(list.count() - 1))) --heavy;
      list.deleteBottom();
    }
  }
  list.addTop(std::move(rec));
}

void CUndoMngrEx::addUndoData(std::unique_ptr<CUndoData> rec) {
  addWithinLimit(undoList, undoMaxCnt, std::move(rec));
}

void CUndoMngrEx::addRedoData(std::unique_ptr<CUndoData> rec) {
  addWithinLimit(redoList, redoMaxCnt, std::move(rec));
}

void CUndoMngrEx::trimHeavy(CUndoList& list, int32_t limit) {
  int32_t heavy = heavyCount(list);
  while (heavy > limit && list.count() > 0) {
    if (isHeavy(*list.getAt(list.count() - 1))) --heavy;
    list.deleteBottom();
  }
}

bool CUndoMngrEx::changeLimit(int32_t undo, int32_t redo) {
  if (undo <= 0) undo = redo = 0;
  if (redo > undo) redo = undo;
  bool changed = false;
  if (undo != undoMaxCnt) {
    undoMaxCnt = undo;
    trimHeavy(undoList, undo);
    changed = true;
  }
  if (redo != redoMaxCnt) {
    redoMaxCnt = redo;
    trimHeavy(redoList, redo);
    changed = true;
  }
  return changed;
}

// ---------------------------------------------------------------- top records

bool CUndoMngrEx::getTopUndo(CUndoData*& undo) const {
  undo = undoList.getAt(0);
  return undo != nullptr;
}

bool CUndoMngrEx::getTopRedo(CUndoData*& redo) const {
  redo = redoList.getAt(0);
  return redo != nullptr;
}

bool CUndoMngrEx::popUndo() {
  return undoList.deleteAt(0);
}

bool CUndoMngrEx::popRedo() {
  return redoList.deleteAt(0);
}

// ---------------------------------------------------------------- pushes

void CUndoMngrEx::addBuiltRecord(std::unique_ptr<CUndoData> rec, int32_t undoMode, int32_t redoMode) {
  rec->FUndoEditMode = undoMode;
  rec->FRedoEditMode = redoMode;
  const udDataType kind = rec->dataType;
  addUndoData(std::move(rec));
  if (kind != uddtMask && kind != uddtRuler) cleanUndoLimit();
  cutRedo();
}

bool CUndoMngrEx::pushUndo(IUndoLayer* obj, sBox& box, udCmdName cn, int32_t AEditMode) {
  if (!takesRecords() || !obj) return false;
  std::unique_ptr<IUndoUnit> unit;
  try {
    switch (undoDataType(cn)) {
      case uddtImage:
        unit = SLayerImageUndo::copyOf(undoImageLevels(*obj), box);
        break;
      case uddtImageMask: {
        const auto levels = undoMaskLevels(*obj);
        if (levels.empty()) return false;
        unit = SLayerMaskUndo::copyOf(levels, box);
        break;
      }
      case uddtAlpha: {
        CBlockVMTC* img = obj->undoImage(0);
        if (!img || !(unit = SLayerAlphaUndo::of(*img, box))) return false;
        break;
      }
      default:
        return false;
    }
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
  return pushRecord(obj, obj->undoUniqueID(), cn, unit, AEditMode, AEditMode, box);
}

bool CUndoMngrEx::pushRecord(IUndoLayer* obj, int32_t id, udCmdName cn, std::unique_ptr<IUndoUnit>& unit,
                             int32_t undoMode, int32_t redoMode, const sBox& box) {
  if (!takesRecords() || !unit || !undoCmdEntry(cn)) return false;
  try {
    // Room for the record first: once it holds the unit, a list that could not take it
    // would free what the caller may still count as its own.
    undoList.reserveTop();
    auto rec = std::make_unique<CUndoData>(id);
    rec->setAttr(true, id, undoDataType(cn), cn);
    if (obj) rec->layerIdx = obj->undoIndex();
    rec->setBox(box);
    rec->unit = std::move(unit);
    addBuiltRecord(std::move(rec), undoMode, redoMode);
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
}

bool CUndoMngrEx::pushUnit(IUndoLayer* obj, udCmdName cn, std::unique_ptr<IUndoUnit> unit, int32_t AEditMode,
                           const sBox& box, int32_t redoEditMode) {
  if (!obj) return false;
  const int32_t redoMode = redoEditMode < 0 ? AEditMode : redoEditMode;
  return pushRecord(obj, obj->undoUniqueID(), cn, unit, AEditMode, redoMode, box);
}

bool CUndoMngrEx::pushUnitOrKeep(IUndoLayer* obj, udCmdName cn, std::unique_ptr<IUndoUnit>& unit,
                                 int32_t AEditMode, const sBox& box) {
  if (!obj) return false;
  return pushRecord(obj, obj->undoUniqueID(), cn, unit, AEditMode, AEditMode, box);
}

bool CUndoMngrEx::pushDocumentUnit(udCmdName cn, std::unique_ptr<IUndoUnit> unit, int32_t AEditMode,
                                   const sBox& box) {
  return pushRecord(nullptr, -1, cn, unit, AEditMode, AEditMode, box);
}

// ---------------------------------------------------------------- undo and redo

bool CUndoMngrEx::popUndo(int32_t& idx, IUndoLayer* obj, sBox& box) {
  return apply(false, idx, obj, box);
}

bool CUndoMngrEx::popRedo(int32_t& idx, IUndoLayer* obj, sBox& box) {
  return apply(true, idx, obj, box);
}

bool CUndoMngrEx::apply(bool redo, int32_t& idx, IUndoLayer* obj, sBox& box) {
  CUndoData* top = nullptr;
  if (!(redo ? getTopRedo(top) : getTopUndo(top))) return false;
  FLastEditMode = redo ? top->FRedoEditMode : top->FUndoEditMode;
  if (top->unit) return restoreUnit(redo, idx, obj, box);
  // A record without its unit cannot be applied: it is dropped.
  redo ? popRedo() : popUndo();
  return false;
}

bool CUndoMngrEx::restoreUnit(bool redo, int32_t& idx, IUndoLayer* layer, sBox& box) {
  CUndoData* top = nullptr;
  if (!(redo ? getTopRedo(top) : getTopUndo(top))) return false;
  // A record of one layer's value is dropped with its layer.
  const bool ofOneLayer = top->dataType == uddtValue;
  if (ofOneLayer && !layer) {
    redo ? popRedo() : popUndo();
    return false;
  }
  // Room on the other list first: once the record has traded its state, handing it over
  // must not fail, or the step would be done with its record lost.
  try {
    (redo ? undoList : redoList).reserveTop();
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  SUndoUnitTarget target{layer, ownerObj, ownerPaper, rec->layerIdx};
  rec->getBox(target.box);
  // A unit that could not trade its state for want of memory left the document as it was:
  // its record goes back where it was, so the step can be tried again (the list just gave it
  // up, so taking it back needs no memory). One that found its document other than it
  // expects never will, and is dropped.
  const CShortfallWatch watch;
  bool exchanged = false, shortOfMemory = false;
  try {
    exchanged = rec->unit->exchange(target);
  } catch (const std::bad_alloc&) {
    shortOfMemory = true;
  }
  if (!exchanged) {
    if (shortOfMemory || watch.seen()) (redo ? redoList : undoList).addTop(std::move(rec));
    return false;
  }
  if (ofOneLayer) {
    const CBlockVMTC* img = layer->undoImage(0);
    box = img ? sBox{0, 0, img->Width(), img->Height()} : sBox{0, 0, 0, 0};
  } else {
    box = target.box;
  }
  if (target.activeIndex >= 0) idx = target.activeIndex;
  if (redo)
    addUndoData(std::move(rec));
  else
    addRedoData(std::move(rec));
  return true;
}

// ---------------------------------------------------------------- the layer list's step

bool undoStepThroughLayers(CUndoMngrEx& um, IUndoLayerHost& layers, bool redo, int32_t& idx, sRect& rect,
                           udUpdateType& ut) {
  CUndoData* top = nullptr;
  if (!(redo ? um.getTopRedo(top) : um.getTopUndo(top))) return false;
  ut = top->getUpdateType();
  idx = layers.undoFindLayer(top->layerID);
  IUndoLayer* layer = idx >= 0 ? layers.undoLayerAt(idx) : nullptr;
  // Layer-structure and ruler records belong to no one layer.
  if (!layer && top->dataType != uddtComplex && top->dataType != uddtRuler) {
    if (redo)
      um.popRedo();
    else
      um.popUndo();
    return false;
  }
  sBox box{0, 0, 0, 0};
  const bool ok = redo ? um.popRedo(idx, layer, box) : um.popUndo(idx, layer, box);
  CUndoData* still = nullptr;
  if (ok) {
    rect = {box.x, box.y, box.x + box.w, box.y + box.h};
  } else if (redo ? um.getTopRedo(still) : um.getTopUndo(still); still == top) {
    // Refused with the document as it was and the record kept: nothing to clear.
    notice().showWarning(shownText(kErrMemText));
  } else if (!redo) {
    notice().showWarning(shownText(kUndoFailedText));
    um.cleanAll();
  }
  return ok;
}

}  // namespace zv
