// The selection-mask record of the document's undo manager that is not yet a typed
// unit: a transformed selection, holding the one it replaced. (Ruler records are built and restored by the
// document's ruler commands.)
#include <algorithm>
#include <new>
#include <string>

#include "document/undo/undoMngrEx.h"
#include "pixels/mask2Mngr.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

// Builds selection-mask records and plays them back by swapping. A push wraps the replaced mask in
// a record with its list index and box, then hands it to addBuiltRecord. Undo and redo share one
// path: the top record leaves its list, its mask trades places with the one in the document's mask
// list, and the record goes to the other list.
sBox wholeImageBox(IUndoLayer* layer) {
  if (!layer) return {0, 0, 0, 0};
  CBlockVMTC* img = layer->undoImage(0);
  return img ? sBox{0, 0, img->Width(), img->Height()} : sBox{0, 0, 0, 0};
}

// A mask held by a record: owned while it is out of the list.
CUndoHeld ownMask(std::unique_ptr<CMaskData> m) {
  return CUndoHeld::own<CMaskData>(m.release());
}
// Gives nothing when the holder is empty or does not own its mask. Otherwise the holder lets go
// before the pointer is wrapped, so the mask has one owner.
std::unique_ptr<CMaskData> takeMask(CUndoHeld& h) {
  CMaskData* m = h.as<CMaskData>();
  if (!m || !h.owning()) return nullptr;
  h.detach();
  return std::unique_ptr<CMaskData>(m);
}

}  // namespace

// A refusal before the move into dataObj leaves AObject with the caller; after it the record owns
// the mask.
bool CUndoMngrEx::pushMaskRecord(CUndoHeld& AObject, udCmdName cn, intptr_t n0, intptr_t n1, intptr_t n2,
                                 intptr_t n3, int32_t AUndoEditMode) {
  if (!isUndoEnable() || !ownerObj) return false;
  IUndoLayer* layer = ownerObj->undoLayerAt(int32_t(n0));
  if (!layer) return false;
  try {
    auto rec = std::make_unique<CUndoData>(layer->undoUniqueID());
    rec->layerIdx = int32_t(n0);
    rec->setBox(wholeImageBox(layer));
    const int32_t id = layer->undoUniqueID();
    switch (cn) {
      case udcnMaskTransform: {
        rec->setAttr(true, id, uddtMask, cn, int32_t(n1), 0, 0, 0);
        LDATA a, b;
        a.setAll(int32_t(n2));
        b.setAll(int32_t(n3));
        // n2 and n3 each pack a corner as two words: corners (10, 20) and (110, 70) give the box
        // {10, 20, 100, 50}.
        rec->setBox({a.w0(), a.w1(), int32_t(b.w0()) - a.w0(), int32_t(b.w1()) - a.w1()});
        rec->dataObj = std::move(AObject);
        break;
      }
      default:
        return false;
    }
    rec->layerIdx = int32_t(n0);
    addBuiltRecord(std::move(rec), AUndoEditMode, AUndoEditMode);
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
}

bool CUndoMngrEx::restoreMaskRecord(bool redo, int32_t& idx, IUndoLayer* layer, sBox& box) {
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  // The record has already left its list, so returning here frees it.
  if (rec->dataType != uddtMask) return false;
  bool ok = false;
  try {
    ok = applyMask(*rec, idx);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) return false;  // the record is freed
  if (rec->cmdName == udcnMaskTransform)
    rec->getBox(box);
  else
    box = wholeImageBox(layer);
  if (redo)
    addUndoData(std::move(rec));
  else
    addRedoData(std::move(rec));
  return true;
}

bool CUndoMngrEx::applyMask(CUndoData& r, int32_t& idx) {
  CMaskMngr* M = ownerPaper ? ownerPaper->undoMaskList() : nullptr;
  if (!M) return false;
  // The first value is the mask's index in the list, stored from n1 by the push.
  const int32_t v0 = r.dataVal[0].all();
  const udCmdName cn = r.cmdName;
  switch (cn) {
    case udcnMaskTransform: {
      const int32_t at = v0;
      std::unique_ptr<CMaskData> held = takeMask(r.dataObj);
      if (!held) return false;
      if (!M->chkIndex(at)) {
        if (held) r.dataObj = ownMask(std::move(held));
        return false;
      }
      // With A held and B in the list, undo puts A back and keeps B; the next call, a redo, does
      // the reverse.
      std::unique_ptr<CMaskData> old = M->replaceAt(at, std::move(held));
      M->renumberIndex();
      if (old) r.dataObj = ownMask(std::move(old));
      idx = r.layerIdx;
      if (CMaskData* now = M->getMask(at)) M->updatePreview(now);
      break;
    }
    default:
      return false;
  }
  r.bNowRedo = !r.bNowRedo;
  return true;
}

}  // namespace zv
