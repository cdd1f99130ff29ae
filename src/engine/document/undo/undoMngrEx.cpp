#include "document/undo/undoMngrEx.h"

#include <new>
#include <string>

#include "pixels/vclUtil.h"
#include "pixels/vtcReduce.h"
#include "platform/Notice.h"
#include "rulers/rulerMngr.h"
#include "platform/Texts.h"

namespace zv {

const char* const kUndoFailedText = "Undo failed\rAll history will be cleared";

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
  cleanRedoAll();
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
  if (!isUndoEnable() || !obj) return false;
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

bool CUndoMngrEx::pushUndo(IUndoLayer* obj, int32_t val1, int32_t val2, udCmdName cn, int32_t AEditMode) {
  if (!isUndoEnable() || undoDataType(cn) != uddtValue) return false;
  try {
    auto rec = buildValue(obj, cn, val1, val2, nullptr);
    if (!rec) return false;
    addBuiltRecord(std::move(rec), AEditMode, AEditMode);
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
}

bool CUndoMngrEx::pushUnit(IUndoLayer* obj, udCmdName cn, std::unique_ptr<IUndoUnit> unit, int32_t AEditMode,
                           const sBox& box) {
  if (!isUndoEnable() || !obj || !unit || !undoCmdEntry(cn)) return false;
  try {
    auto rec = std::make_unique<CUndoData>(obj->undoUniqueID());
    rec->setAttr(true, obj->undoUniqueID(), undoDataType(cn), cn, 0, 0, 0, 0);
    rec->layerIdx = obj->undoIndex();
    rec->setBox(box);
    rec->unit = std::move(unit);
    addBuiltRecord(std::move(rec), AEditMode, AEditMode);
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
}

bool CUndoMngrEx::pushUndo(CUndoHeld& AObject, udCmdName cn, intptr_t n0, intptr_t n1, intptr_t n2,
                           intptr_t n3, int32_t AUndoEditMode, int32_t ARedoEditMode, CUndoHeld& APointer) {
  if (undoDataType(cn) == uddtMask) return pushMaskRecord(AObject, cn, n0, n1, n2, n3, AUndoEditMode);
  // Ruler records come whole from the document's ruler commands.
  if (undoDataType(cn) == uddtRuler) return false;
  if (undoDataType(cn) == uddtComplex)
    return pushComplex(AObject, cn, n0, n1, n2, n3, nullptr, AUndoEditMode, ARedoEditMode, APointer);
  return pushGeneral(AObject, cn, n0, n1, nullptr, AUndoEditMode, ARedoEditMode, APointer);
}

bool CUndoMngrEx::pushUndo(CUndoHeld& AObject, udCmdName cn, intptr_t n0, intptr_t n1, intptr_t n2,
                           intptr_t n3, const sBox& AUpdateBox, int32_t AUndoEditMode, int32_t ARedoEditMode,
                           CUndoHeld& APointer) {
  if (undoDataType(cn) == uddtComplex)
    return pushComplex(AObject, cn, n0, n1, n2, n3, &AUpdateBox, AUndoEditMode, ARedoEditMode, APointer);
  if (!pushGeneral(AObject, cn, n0, n1, &AUpdateBox, AUndoEditMode, ARedoEditMode, APointer)) return false;
  if (CUndoData* top = undoList.getAt(0)) top->setBox(AUpdateBox);
  return true;
}

bool CUndoMngrEx::pushGeneral(CUndoHeld& AObject, udCmdName cn, intptr_t n0, intptr_t n1,
                              const sBox* AUpdateBox, int32_t AUndoEditMode, int32_t ARedoEditMode,
                              CUndoHeld& APointer) {
  if (!isUndoEnable()) return false;
  try {
    std::unique_ptr<CUndoData> rec;
    switch (undoDataType(cn)) {
      case uddtImage: {
        CBlockVMTC* tc = AObject.as<CBlockVMTC>();
        if (!tc || !AObject.owning()) return false;
        const sBox box = AUpdateBox ? *AUpdateBox : sBox{0, 0, tc->Width(), tc->Height()};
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
      case uddtValue:
        rec = buildValue(AObject.as<IUndoLayer>(), cn, n0, n1, &APointer);
        if (!rec) return false;
        break;
      default:
        // Layer-structure, selection-mask and ruler records are built by their own builders.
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

// The value builder: reads the value the command is about to change.
std::unique_ptr<CUndoData> CUndoMngrEx::buildValue(IUndoLayer* obj, udCmdName cn, intptr_t p0, intptr_t p1,
                                                   CUndoHeld* ptr) {
  if (cn < udcnValuePaperColor || cn > udcnValueLayerClipping) return nullptr;
  IUndoLayer* layer = obj;
  if (!layer) return nullptr;
  auto rec = std::make_unique<CUndoData>(layer->undoUniqueID());
  int32_t v0 = 0;
  int32_t v1 = int32_t(p0), v2 = int32_t(p1), v3 = 0;
  switch (cn) {
    case udcnValueLayerPos:
      v0 = layer->undoIndex();
      break;
    case udcnValueLayerSelectPos: {
      if (!ownerPaper) return nullptr;
      const int32_t mi = ownerPaper->undoActiveMaskIndex();
      IUndoSelMask* mask = ownerPaper->undoMaskAt(mi);
      if (!mask) return nullptr;
      LDATA a, b;
      a.setW0(uint16_t(layer->undoIndex()));
      a.setW1(uint16_t(layer->undoUniqueID()));
      b.setW0(uint16_t(mi));
      b.setW1(uint16_t(mask->undoUniqueID()));
      v0 = a.all();
      v3 = b.all();
      break;
    }
    case udcnValueLayerRasterizeText: {
      v0 = layer->undoIsTextLayer() ? 1 : 0;
      IFontList* chars = layer->undoTextList(true);
      if (!chars) return nullptr;
      const TPoint dst = layer->undoTextDstPos();
      v1 = dst.x;
      v2 = dst.y;
      rec->setValue(layer->undoUniqueID(), cn, v0, v1, v2, v3);
      rec->dataObj = CUndoHeld::own(chars->clone().release());
      rec->setBox(layer->undoTextBox());
      rec->layerIdx = layer->undoIndex();
      return rec;
    }
    case udcnValueLayerProperties: {
      auto block = std::make_unique<SUndoLayerProps>();
      SUndoLayerProps& b = *block;
      b.bits = uint32_t(p0);
      if (b.bits & udpMode) b.mode = layer->undoMode();
      if (b.bits & udpOpacity) b.opacity = layer->undoOpacity();
      if (b.bits & udpDither) {
        b.ditherOn = layer->undoDitherEnable();
        b.dither = layer->undoDither();
      }
      if (b.bits & udpSheetColor) layer->undoSheetColor(b.sheetKind, b.sheetColor);
      if (b.bits & udpLock) b.locked = layer->undoLocked();
      if (b.bits & udpEffectTone) b.effectTone = layer->undoEffectTone();
      if (b.bits & udpTone) b.tone = layer->undoCopyTone();
      rec->setValue(layer->undoUniqueID(), cn, 0, int32_t(p0), 0, 0);
      rec->layerIdx = layer->undoIndex();
      rec->dataValHeld[0] = CUndoHeld::own(block.release());
      if (ptr) rec->dataPtr = std::move(*ptr);  // the title copy
      return rec;
    }
    default:
      return nullptr;
  }
  rec->setValue(layer->undoUniqueID(), cn, v0, v1, v2, v3);
  rec->layerIdx = layer->undoIndex();
  return rec;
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
    case uddtValue:
      return restoreValue(redo, obj, box);
    case uddtComplex:
      return restoreComplex(redo, idx, box);
    case uddtMask:
      return restoreMaskRecord(redo, idx, obj, box);
    case uddtRuler:
      return restoreRulerRecord(redo);
    default:
      return drop();
  }
}

bool CUndoMngrEx::restoreAlpha(bool redo, IUndoLayer& layer, sBox& box) {
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  rec->getBox(box);
  CBlockVMTC& img = *layer.undoImage(0);
  std::unique_ptr<CUndoData> now;
  try {
    now = std::make_unique<CUndoData>(rec->layerID);
    sBox capture = box;
    if (!now->setAlpha(rec->layerID, img, capture, rec->cmdName)) now.reset();
  } catch (const std::bad_alloc&) {
    now.reset();
  }
  if (now) {
    now->layerIdx = rec->layerIdx;
    now->FUndoEditMode = rec->FUndoEditMode;
    now->FRedoEditMode = rec->FRedoEditMode;
  }
  rec->doAlpha(img);
  rec.reset();
  if (now) {
    if (redo)
      addUndoData(std::move(now));
    else
      addRedoData(std::move(now));
  }
  return true;
}

bool CUndoMngrEx::restoreCmd(bool redo, IUndoLayer* layer, sBox& box) {
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  rec->getBox(box);
  const int cn = rec->cmdName;
  if (cn >= udcnCmdFlipLR && cn <= udcnCmdNotAlpha) {
    // The layer found by the record's identifier; the stored reference only when
    // the caller has none.
    rec->doCmd(layer);
  } else if (ownerObj && ownerPaper) {
    rec->doCmd(*ownerObj, *ownerPaper);
    if (cn >= udcnCmdVisFlipLRWithRuler && cn <= udcnCmdRot180All) {
      if (TRulerMngr* held = rec->dataObj.as<TRulerMngr>()) {
        rec->dataObj.detach();
        auto old = ownerPaper->undoReplaceRulerMngr(std::unique_ptr<TRulerMngr>(held));
        rec->dataObj = CUndoHeld::own(old.release());
      }
    }
  }
  if (redo)
    addUndoData(std::move(rec));
  else
    addRedoData(std::move(rec));
  return true;
}

bool CUndoMngrEx::restoreValue(bool redo, IUndoLayer* layer, sBox& box) {
  if (!layer) {
    redo ? popRedo() : popUndo();
    return false;
  }
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  if (rec->dataType != uddtValue || rec->cmdName < udcnValuePaperColor ||
      rec->cmdName > udcnValueLayerClipping)
    return false;
  try {
    if (!applyValue(*rec, *layer)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  rec->bNowRedo = !rec->bNowRedo;
  const CBlockVMTC* img = layer->undoImage(0);
  box = img ? sBox{0, 0, img->Width(), img->Height()} : sBox{0, 0, 0, 0};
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
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  SUndoUnitTarget target{layer, ownerObj, ownerPaper, rec->layerIdx};
  rec->getBox(target.box);
  try {
    if (!rec->unit->exchange(target)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  rec->bNowRedo = !rec->bNowRedo;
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

namespace {

// The move shifted a linked layer mask with its layer; putting the layer back puts the
// mask back with it, or the mask stays where the move left it.
void shiftLinkedMask(IUndoLayer& layer, TPoint d) {
  if ((d.x == 0 && d.y == 0) || !layer.undoHasMask() || !layer.undoLinkMask() ||
      layer.undoKind() == eUndoLayerKind::setBegin)
    return;
  const TPoint mp = layer.undoMaskViewPos();
  layer.undoSetMaskViewPos({mp.x + d.x, mp.y + d.y});
  layer.undoUpdateMaskPreview();
}

}  // namespace

bool CUndoMngrEx::applyValue(CUndoData& rec, IUndoLayer& layer) {
  const LDATA v0 = rec.dataVal[0];
  bool exchange = true;
  switch (rec.cmdName) {
    case udcnValueLayerPos: {
      const TPoint now = layer.undoViewPos();
      const TPoint to{rec.dataVal[1].all(), rec.dataVal[2].all()};
      layer.undoSetViewPos(to);
      shiftLinkedMask(layer, {to.x - now.x, to.y - now.y});
      rec.dataVal[1].setAll(now.x);
      rec.dataVal[2].setAll(now.y);
      exchange = false;
      break;
    }
    case udcnValueLayerSelectPos: {
      const LDATA m = rec.dataVal[3];
      IUndoSelMask* mask = ownerPaper ? ownerPaper->undoMaskAt(m.w0()) : nullptr;
      if (uint16_t(layer.undoUniqueID()) != v0.w1() || !mask || uint16_t(mask->undoUniqueID()) != m.w1())
        return false;
      const int32_t s = rec.bNowRedo ? -1 : 1;
      const int32_t dx = s * rec.dataVal[1].all(), dy = s * rec.dataVal[2].all();
      const TPoint lp = layer.undoViewPos();
      layer.undoSetViewPos({lp.x + dx, lp.y + dy});
      shiftLinkedMask(layer, {dx, dy});
      const TPoint mp = mask->undoViewPos();
      mask->undoSetViewPos({mp.x + dx, mp.y + dy});
      mask->undoUpdatePreview();
      exchange = false;
      break;
    }
    case udcnValueLayerRasterizeText: {
      // A trade, not a restore: what the layer holds now goes into the record so that
      // the next apply (redo after undo) brings it back.
      const bool wasText = layer.undoIsTextLayer();
      const TPoint nowDst = layer.undoTextDstPos();
      const sBox nowBox = layer.undoTextBox();
      IFontList* chars = layer.undoTextList(true);
      std::unique_ptr<IFontList> nowChars = chars ? chars->clone() : nullptr;
      layer.undoSetTextLayer(v0.all() != 0);
      rec.dataVal[0].setAll(wasText ? 1 : 0);
      layer.undoSetTextDstPos({rec.dataVal[1].all(), rec.dataVal[2].all()});
      layer.undoSetTextBox({rec.pos.x, rec.pos.y, rec.size.x, rec.size.y});
      if (IFontList* saved = rec.dataObj.as<IFontList>(); chars && saved) chars->copyAll(*saved);
      rec.dataVal[1].setAll(nowDst.x);
      rec.dataVal[2].setAll(nowDst.y);
      rec.setBox(nowBox);
      if (nowChars) rec.dataObj = CUndoHeld::own(nowChars.release());
      exchange = false;
      break;
    }
    case udcnValueLayerProperties:
      if (!exchangeProperties(rec, layer)) return false;
      exchange = false;
      break;
    default:
      return false;
  }
  if (exchange) rec.swapValue01();
  return true;
}

bool CUndoMngrEx::exchangeProperties(CUndoData& rec, IUndoLayer& layer) {
  SUndoLayerProps* b = rec.dataValHeld[0].as<SUndoLayerProps>();
  if (!b) return false;
  std::u16string title;
  auto* copy = static_cast<const char16_t*>(rec.dataPtr.get());
  char16_t* now = nullptr;
  if (copy) {
    // The layer's present title goes into the record; made first, so a failure changes nothing.
    now = allocWideString(layer.undoTitle().c_str());
    if (!now) throw std::bad_alloc();
    title = copy;
  }
  if (b->bits & udpMode) {
    const TLayerMode m = layer.undoMode();
    if (ownerObj) ownerObj->undoSetLayerMode(layer.undoIndex(), b->mode);
    b->mode = m;
  }
  if (b->bits & udpOpacity) {
    const uint8_t o = layer.undoOpacity();
    layer.undoSetOpacity(b->opacity);
    b->opacity = o;
  }
  if (b->bits & udpDither) {
    const bool on = layer.undoDitherEnable();
    const uint8_t d = layer.undoDither();
    layer.undoSetDither(b->ditherOn, b->dither);
    b->ditherOn = on;
    b->dither = d;
  }
  if (b->bits & udpSheetColor) {
    int32_t kind;
    uint32_t color;
    layer.undoSheetColor(kind, color);
    layer.undoSetSheetColor(b->sheetKind, b->sheetColor);
    b->sheetKind = kind;
    b->sheetColor = color;
  }
  if (b->bits & udpLock) {
    const bool l = layer.undoLocked();
    layer.undoSetLocked(b->locked);
    b->locked = l;
  }
  if (b->bits & udpEffectTone) {
    const bool e = layer.undoEffectTone();
    layer.undoSetEffectTone(b->effectTone);
    b->effectTone = e;
  }
  if (b->bits & udpTone) b->tone = layer.undoExchangeTone(std::move(b->tone));
  if (copy) {
    layer.undoSetTitle(title);
    rec.dataPtr = CUndoHeld::block(now);
  }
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
  if (ok) {
    rect = {box.x, box.y, box.x + box.w, box.y + box.h};
  } else if (!redo) {
    notice().showWarning(shownText(kUndoFailedText));
    um.cleanAll();
  }
  return ok;
}

}  // namespace zv
