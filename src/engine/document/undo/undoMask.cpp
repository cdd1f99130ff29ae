// The selection-mask records of the document's undo manager that are not yet typed
// units: a new selection put in (from a layer, pasted) and a transformed one, each
// holding the selection it took out. (Ruler records are built and restored by the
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

sBox wholeImageBox(IUndoLayer* layer) {
  if (!layer) return {0, 0, 0, 0};
  CBlockVMTC* img = layer->undoImage(0);
  return img ? sBox{0, 0, img->Width(), img->Height()} : sBox{0, 0, 0, 0};
}

// A mask held by a record: owned while it is out of the list.
CUndoHeld ownMask(std::unique_ptr<CMaskData> m) {
  return CUndoHeld::own<CMaskData>(m.release());
}
std::unique_ptr<CMaskData> takeMask(CUndoHeld& h) {
  CMaskData* m = h.as<CMaskData>();
  if (!m || !h.owning()) return nullptr;
  h.detach();
  return std::unique_ptr<CMaskData>(m);
}

}  // namespace

bool CUndoMngrEx::pushMaskRecord(CUndoHeld& AObject, udCmdName cn, intptr_t n0, intptr_t n1, intptr_t n2,
                                 intptr_t n3, int32_t AUndoEditMode) {
  if (!isUndoEnable() || !ownerObj) return false;
  // A command that also switches the selection on passes the switches before and after
  // above the layer index (maskSwitchesParam); the record gives them back.
  int32_t switches = 0;
  if ((cn == udcnMaskInsert2 || cn == udcnMaskPaste) && (n0 >> 16) & kMaskSwitchesHeld) {
    switches = int32_t((n0 >> 16) & 0x1F);
    n0 &= 0xFFFF;
  }
  IUndoLayer* layer = ownerObj->undoLayerAt(int32_t(n0));
  if (!layer) return false;
  try {
    auto rec = std::make_unique<CUndoData>(layer->undoUniqueID());
    rec->layerIdx = int32_t(n0);
    rec->setBox(wholeImageBox(layer));
    const int32_t id = layer->undoUniqueID();
    switch (cn) {
      case udcnMaskInsert2:
      case udcnMaskPaste:
        rec->setAttr(true, id, uddtMask, cn, int32_t(n1), int32_t(n2), int32_t(n3), switches);
        rec->dataObj = std::move(AObject);
        break;
      case udcnMaskTransform: {
        rec->setAttr(true, id, uddtMask, cn, int32_t(n1), 0, 0, 0);
        LDATA a, b;
        a.setAll(int32_t(n2));
        b.setAll(int32_t(n3));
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
  if (rec->dataType != uddtMask) return false;
  bool ok = false;
  try {
    ok = applyMask(*rec, !rec->bNowRedo ? false : true, idx);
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

bool CUndoMngrEx::applyMask(CUndoData& r, bool redo, int32_t& idx) {
  CMaskMngr* M = ownerPaper ? ownerPaper->undoMaskList() : nullptr;
  if (!M) return false;
  const int32_t v0 = r.dataVal[0].all();
  auto insertHeld = [&](int32_t at) {
    CMaskData* keep = r.dataObj.as<CMaskData>();
    std::unique_ptr<CMaskData> m = takeMask(r.dataObj);
    if (!m || at < 0 || at > M->getMaskCount()) {
      if (m) r.dataObj = ownMask(std::move(m));
      return false;
    }
    M->insertAt(at, std::move(m));
    M->renumberIndex();
    r.dataObj = CUndoHeld::ref(keep);
    return true;
  };
  auto removeInto = [&](int32_t at) {
    std::unique_ptr<CMaskData> m = M->removeAt(at);
    if (!m) return false;
    M->renumberIndex();
    r.dataObj = ownMask(std::move(m));
    return true;
  };
  const udCmdName cn = r.cmdName;
  switch (cn) {
    case udcnMaskInsert2:
    case udcnMaskPaste: {
      if (!redo) {
        // The inserted mask is still referred to, to be found again.
        CMaskData* m = M->getMask(v0);
        if (!m || m != r.dataObj.as<CMaskData>()) return false;
        if (!removeInto(v0)) return false;
      } else if (!insertHeld(v0)) {
        return false;
      }
      const LDATA cur = r.dataVal[2];
      M->setCurIndex(int32_t(redo ? cur.s1() : cur.s0()));
      break;
    }
    case udcnMaskTransform: {
      const int32_t at = v0;
      std::unique_ptr<CMaskData> held = takeMask(r.dataObj);
      if (!held) return false;
      if (!M->chkIndex(at)) {
        if (held) r.dataObj = ownMask(std::move(held));
        return false;
      }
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
  if ((cn == udcnMaskInsert2 || cn == udcnMaskPaste) && (r.dataVal[3].all() & kMaskSwitchesHeld)) {
    const int32_t sw = r.dataVal[3].all() >> (redo ? 2 : 0);
    ownerPaper->undoSetMaskState((sw & 1) != 0, (sw & 2) != 0);
  }
  r.bNowRedo = !r.bNowRedo;
  return true;
}

}  // namespace zv
