#include "document/undo/undoMngrEx.h"

#include <algorithm>
#include <new>
#include <string>

#include "pixels/ShortfallWatch.h"
#include "pixels/vclUtil.h"
#include "pixels/vtcReduce.h"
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

namespace {

std::vector<CBlockVMTC*> imageLevels(IUndoLayer& layer) {
  std::vector<CBlockVMTC*> v;
  for (int32_t i = 0; i < kUndoLevelCount; ++i)
    if (CBlockVMTC* l = layer.undoImage(i))
      v.push_back(l);
    else
      break;
  return v;
}

std::vector<CBlockVCH*> maskLevels(IUndoLayer& layer) {
  std::vector<CBlockVCH*> v;
  if (!layer.undoHasMask()) return v;
  for (int32_t i = 0; i < kUndoLevelCount; ++i)
    if (CBlockVCH* l = layer.undoMaskLevel(i))
      v.push_back(l);
    else
      break;
  return v;
}

}  // namespace

bool CUndoMngrEx::pushUndo(IUndoLayer* obj, sBox& box, udCmdName cn, int32_t AEditMode) {
  if (!takesRecords() || !obj) return false;
  const int32_t id = obj->undoUniqueID();
  switch (undoDataType(cn)) {
    case uddtImage:
      return CUndoMngr::pushUndo(obj->undoIndex(), id, imageLevels(*obj), box, cn, AEditMode);
    case uddtImageMask:
    case uddtAlpha:
    case uddtCmd:
      break;
    default:
      return false;
  }
  try {
    std::unique_ptr<CUndoData> rec;
    switch (undoDataType(cn)) {
      case uddtImageMask: {
        const auto levels = maskLevels(*obj);
        if (levels.empty()) return false;
        rec = std::make_unique<CUndoData>(id, &box, cn, true);
        if (!rec->copy(levels, box)) throw std::bad_alloc();
        break;
      }
      case uddtAlpha: {
        CBlockVMTC* img = obj->undoImage(0);
        if (!img) return false;
        rec = std::make_unique<CUndoData>(id);
        if (!rec->setAlpha(id, *img, box, cn)) return false;
        break;
      }
      default:  // uddtCmd
        rec = std::make_unique<CUndoData>(id);
        rec->setCmd(id, box, cn);
        rec->dataObj = CUndoHeld::ref<IUndoLayer>(obj);
        break;
    }
    addBuiltRecord(std::move(rec), AEditMode, AEditMode);
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
}

bool CUndoMngrEx::pushUnit(IUndoLayer* obj, udCmdName cn, std::unique_ptr<IUndoUnit> unit, int32_t AEditMode,
                           const sBox& box, int32_t redoEditMode) {
  if (!takesRecords() || !obj || !unit || !undoCmdEntry(cn)) return false;
  try {
    auto rec = std::make_unique<CUndoData>(obj->undoUniqueID());
    rec->setAttr(true, obj->undoUniqueID(), undoDataType(cn), cn);
    rec->layerIdx = obj->undoIndex();
    rec->setBox(box);
    rec->unit = std::move(unit);
    addBuiltRecord(std::move(rec), AEditMode, redoEditMode < 0 ? AEditMode : redoEditMode);
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
}

bool CUndoMngrEx::pushDocumentUnit(udCmdName cn, std::unique_ptr<IUndoUnit> unit, int32_t AEditMode,
                                   const sBox& box) {
  if (!takesRecords() || !unit || !undoCmdEntry(cn)) return false;
  try {
    auto rec = std::make_unique<CUndoData>(-1);
    rec->setAttr(true, -1, undoDataType(cn), cn);
    rec->setBox(box);
    rec->unit = std::move(unit);
    addBuiltRecord(std::move(rec), AEditMode, AEditMode);
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
}

bool CUndoMngrEx::pushUndo(CUndoHeld& AObject, udCmdName cn, intptr_t n0, intptr_t n1, int32_t AUndoEditMode,
                           int32_t ARedoEditMode, CUndoHeld& APointer) {
  // Selection and layer-structure records come as units; ruler records whole from the
  // document's ruler commands.
  if (undoDataType(cn) == uddtMask || undoDataType(cn) == uddtRuler || undoDataType(cn) == uddtComplex)
    return false;
  return pushGeneral(AObject, cn, n0, n1, nullptr, AUndoEditMode, ARedoEditMode, APointer);
}

bool CUndoMngrEx::pushUndo(CUndoHeld& AObject, udCmdName cn, intptr_t n0, intptr_t n1, const sBox& AUpdateBox,
                           int32_t AUndoEditMode, int32_t ARedoEditMode, CUndoHeld& APointer) {
  if (undoDataType(cn) == uddtComplex) return false;  // layer-structure records come as units
  if (!pushGeneral(AObject, cn, n0, n1, &AUpdateBox, AUndoEditMode, ARedoEditMode, APointer)) return false;
  if (CUndoData* top = undoList.getAt(0)) top->setBox(AUpdateBox);
  return true;
}

bool CUndoMngrEx::pushGeneral(CUndoHeld& AObject, udCmdName cn, intptr_t n0, intptr_t n1,
                              const sBox* AUpdateBox, int32_t AUndoEditMode, int32_t ARedoEditMode,
                              CUndoHeld& APointer) {
  if (!takesRecords()) return false;
  try {
    std::unique_ptr<CUndoData> rec;
    switch (undoDataType(cn)) {
      case uddtImage: {
        CBlockVMTC* tc = AObject.as<CBlockVMTC>();
        if (!tc || !AObject.owning()) return false;
        const sBox box = AUpdateBox ? *AUpdateBox : sBox{0, 0, tc->Width(), tc->Height()};
        // Room for the record first: once it holds the store, a list that could not take
        // it would free the store the caller still counts as its own.
        undoList.reserveTop();
        rec = std::make_unique<CUndoData>(int32_t(n1));
        // The store stays the caller's until its reduced levels are built.
        std::unique_ptr<CBlockVMTC> owned(tc);
        try {
          rec->setImage(int32_t(n0), int32_t(n1), std::move(owned), box, cn,
                        APointer.as<std::vector<std::unique_ptr<CBlockVMTC>>>());
        } catch (...) {
          (void)owned.release();
          throw;
        }
        AObject.detach();
        break;
      }
      case uddtCmd: {
        if (!AUpdateBox || !ownerPaper) return false;
        IUndoLayer* layer = ownerPaper->undoActiveLayer();
        if (!layer) return false;
        rec = std::make_unique<CUndoData>(layer->undoUniqueID());
        rec->setCmd(layer->undoUniqueID(), *AUpdateBox, cn);
        rec->dataObj = std::move(AObject);
        break;
      }
      default:
        // Value records come as units; layer-structure, selection-mask and ruler records
        // are built by their own builders.
        return false;
    }
    addBuiltRecord(std::move(rec), AUndoEditMode, AUndoEditMode);
    (void)ARedoEditMode;
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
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
  // A record that cannot be applied is dropped.
  auto drop = [&] {
    redo ? popRedo() : popUndo();
    return false;
  };
  if (top->unit) return restoreUnit(redo, idx, obj, box);
  switch (top->dataType) {
    case uddtImage: {
      if (!obj) return drop();
      const auto levels = imageLevels(*obj);
      const bool ok =
          redo ? CUndoMngr::popRedo(VMTCLevels(levels), box) : CUndoMngr::popUndo(VMTCLevels(levels), box);
      if (ok) obj->undoUpdatePreview();
      return ok;
    }
    case uddtImageMask: {
      if (!obj) return drop();
      const auto levels = maskLevels(*obj);
      const bool ok =
          redo ? CUndoMngr::popRedo(VCHLevels(levels), box) : CUndoMngr::popUndo(VCHLevels(levels), box);
      if (ok) obj->undoUpdateMaskPreview();
      return ok;
    }
    case uddtAlpha: {
      if (!obj || !obj->undoImage(0)) return drop();
      const bool ok = restoreAlpha(redo, *obj, box);
      if (ok) {
        obj->undoUpdateMipmaps(&box);
        obj->undoUpdatePreview();
      }
      return ok;
    }
    case uddtCmd:
      return restoreCmd(redo, obj, box);
    default:  // a layer-structure record holds its unit
      return drop();
  }
}

namespace {

// Gives memory to every block of img that an alpha record puts its bytes into; false when
// one cannot have it.
bool holdAlphaBlocks(CBlockVMTC& img, const CUndoData& rec) {
  const int32_t unit = img.BlockUnitSize();
  if (unit <= 0) return false;
  const int64_t x0 = std::max<int64_t>(rec.pos.x, 0), y0 = std::max<int64_t>(rec.pos.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(rec.pos.x) + rec.size.x, img.Width());
  const int64_t y1 = std::min<int64_t>(int64_t(rec.pos.y) + rec.size.y, img.Height());
  for (int64_t y = y0; y < y1; y = (y / unit + 1) * unit)
    for (int64_t x = x0; x < x1; x = (x / unit + 1) * unit)
      if (!img.seekPixelNC(int32_t(x), int32_t(y))) return false;
  return true;
}

}  // namespace

bool CUndoMngrEx::restoreAlpha(bool redo, IUndoLayer& layer, sBox& box) {
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  rec->getBox(box);
  CBlockVMTC& img = *layer.undoImage(0);
  // The record of the state now, room for it on the other list and memory for every block
  // the alpha goes into, all had before the layer changes: short of any, the step is refused
  // with its record back where it was (the list just gave it up: no memory needed).
  std::unique_ptr<CUndoData> now;
  bool ready = false;
  try {
    (redo ? undoList : redoList).reserveTop();
    now = std::make_unique<CUndoData>(rec->layerID);
    sBox capture = box;
    ready = now->setAlpha(rec->layerID, img, capture, rec->cmdName) && holdAlphaBlocks(img, *rec);
  } catch (const std::bad_alloc&) {
    ready = false;
  }
  if (!ready) {
    img.shrinkMemory(false);
    (redo ? redoList : undoList).addTop(std::move(rec));
    return false;
  }
  now->layerIdx = rec->layerIdx;
  now->FUndoEditMode = rec->FUndoEditMode;
  now->FRedoEditMode = rec->FRedoEditMode;
  rec->doAlpha(img);
  rec.reset();
  if (redo)
    addUndoData(std::move(now));
  else
    addRedoData(std::move(now));
  return true;
}

bool CUndoMngrEx::restoreCmd(bool redo, IUndoLayer* layer, sBox& box) {
  CUndoData* top = nullptr;
  if (!(redo ? getTopRedo(top) : getTopUndo(top))) return false;
  // Room on the other list first: once the command has been applied, handing the record
  // over must not fail, or the step would stand with its record lost.
  try {
    (redo ? undoList : redoList).reserveTop();
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  rec->getBox(box);
  const int cn = rec->cmdName;
  // The layer found by the record's identifier; the stored reference only when the
  // caller has none. (The whole-canvas forms are units.) A command that could not be
  // applied for want of memory left the layer as it was: the record goes back where it
  // was (the list just gave it up: no memory needed), to be tried again.
  if (cn >= udcnCmdFlipLR && cn <= udcnCmdNotAlpha) {
    bool applied = false;
    try {
      applied = rec->doCmd(layer);
    } catch (const std::bad_alloc&) {
      // A flip that could not be taken back throws with its layer flipped: it stands.
      applied = cn != udcnCmdNot && cn != udcnCmdNotAlpha;
    }
    if (!applied) {
      (redo ? redoList : undoList).addTop(std::move(rec));
      return false;
    }
  }
  if (redo)
    addUndoData(std::move(rec));
  else
    addRedoData(std::move(rec));
  return true;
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
