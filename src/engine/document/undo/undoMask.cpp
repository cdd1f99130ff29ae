// The selection-mask records of the document's undo manager: light records of
// indexes, unique identifiers and offsets, holding a removed mask where the
// command needs one. (Ruler records are built and restored by the document's
// ruler commands.)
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
  if ((cn == udcnMaskInsert2 || cn == udcnMaskPaste || cn == udcnMaskReplace) && (n0 >> 16) & kMaskSwitchesHeld) {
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
    CMaskMngr* M = ownerPaper ? ownerPaper->undoMaskList() : nullptr;
    switch (cn) {
      case udcnMaskInsert:
      case udcnMaskInsert2:
      case udcnMaskPaste:
      case udcnMaskRemove:
      case udcnMaskReplace:
      case udcnMaskActivate:
      case udcnMaskMove:
      case udcnMaskInvert:
        rec->setAttr(true, id, uddtMask, cn, int32_t(n1), int32_t(n2), int32_t(n3), switches);
        rec->dataObj = std::move(AObject);
        break;
      case udcnMaskName:
        // n2 and n3: the old and new titles, std::string copies the record takes.
        rec->setAttr(true, id, uddtMask, cn, int32_t(n1), 0, 0, 0);
        rec->dataValHeld[1] = CUndoHeld::own(reinterpret_cast<std::string*>(n2));
        rec->dataValHeld[2] = CUndoHeld::own(reinterpret_cast<std::string*>(n3));
        break;
      case udcnMaskMovePos: {
        CMaskData* m = M ? M->getMask(int32_t(n1)) : nullptr;
        rec->setAttr(true, id, uddtMask, cn, int32_t(n1), m ? m->getUniqueID() : -1, int32_t(n2),
                     int32_t(n3));
        break;
      }
      case udcnMaskState:
        rec->setAttr(true, id, uddtMask, cn, int32_t(n2), int32_t(n3), int32_t(n1), 0);
        break;
      case udcnMaskBind: {
        CMaskData* m = M ? M->getMask(int32_t(n1)) : nullptr;
        const CMaskData* o = AObject.as<CMaskData>();
        LDATA v2;
        v2.setW0(uint16_t(m ? m->getUniqueID() : 0));
        v2.setW1(uint16_t(o ? o->getUniqueID() : 0));
        rec->setAttr(true, id, uddtMask, cn, int32_t(n1), int32_t(n2), v2.all(), int32_t(n3));
        rec->dataObj = std::move(AObject);
        break;
      }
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
  const int32_t v0 = r.dataVal[0].all(), v1 = r.dataVal[1].all();
  auto idAt = [&](int32_t i) { return M->getMask(i) ? M->getMask(i)->getUniqueID() : -1; };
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
  bool toggle = true;
  switch (cn) {
    case udcnMaskInsert:
    case udcnMaskInsert2:
    case udcnMaskPaste:
    case udcnMaskRemove: {
      const bool takeOut = (cn == udcnMaskRemove) ? redo : !redo;
      if (takeOut) {
        CMaskData* m = M->getMask(v0);
        if (cn == udcnMaskInsert || cn == udcnMaskRemove) {
          if (m && m->getUniqueID() != v1) return false;
          if (!m) return false;
        } else if (!m || m != r.dataObj.as<CMaskData>()) {
          return false;
        }
        if (!removeInto(v0)) return false;
      } else if (!insertHeld(v0)) {
        return false;
      }
      // A new selection's default name counter follows it out and back in (see the layers').
      if (cn == udcnMaskInsert) M->setTotalNumber(std::max(0, M->TotalNumber() + (redo ? 1 : -1)));
      const LDATA cur = r.dataVal[2];
      M->setCurIndex(int32_t(redo ? cur.s1() : cur.s0()));
      // An inserted mask of 118 and 121 is the list's alone; 119 and 120 keep referring to it.
      if (!takeOut && (cn == udcnMaskInsert || cn == udcnMaskRemove)) r.dataObj = CUndoHeld{};
      break;
    }
    case udcnMaskReplace:
    case udcnMaskBind:
    case udcnMaskTransform: {
      const int32_t at = cn == udcnMaskBind ? v1 : v0;
      if (cn == udcnMaskReplace && M->getMask(at) && idAt(at) != v1) return false;
      std::unique_ptr<CMaskData> held = takeMask(r.dataObj);
      if (!held) return false;
      if (!M->chkIndex(at)) {
        if (held) r.dataObj = ownMask(std::move(held));
        return false;
      }
      std::unique_ptr<CMaskData> old = M->replaceAt(at, std::move(held));
      M->renumberIndex();
      if (old) r.dataObj = ownMask(std::move(old));
      if (cn == udcnMaskReplace) r.dataVal[1].setAll(idAt(at));
      if (cn == udcnMaskTransform) idx = r.layerIdx;
      if (CMaskData* now = M->getMask(at)) M->updatePreview(now);
      break;
    }
    case udcnMaskActivate:
      M->setCurIndex(redo ? v0 : r.dataVal[2].all());
      break;
    case udcnMaskMove:
      if (!M->chkIndex(v0) || !M->chkIndex(v1)) return false;
      if (redo) {
        M->moveMask(v1, v0);
        M->setCurIndex(v1);
      } else {
        M->moveMask(v0, v1);
        M->setCurIndex(v0);
      }
      break;
    case udcnMaskInvert:
      if (!M->getMask(v0) || idAt(v0) != v1) return false;
      if (!M->invertMask(v0)) return false;
      M->updatePreview(M->getMask(v0));
      break;
    case udcnMaskMovePos: {
      CMaskData* m = M->getMask(v0);
      if (!m || m->getUniqueID() != v1) return false;
      const int64_t s = redo ? -1 : 1;
      const TPoint p = m->viewPosition();
      m->setViewPosition({int32_t(p.x + s * r.dataVal[2].all()), int32_t(p.y + s * r.dataVal[3].all())});
      M->updatePreview(m);
      break;
    }
    case udcnMaskState: {
      const LDATA st = r.dataVal[0];
      ownerPaper->undoSetMaskState(st.w0() != 0, st.w1() != 0);
      std::swap(r.dataVal[0], r.dataVal[1]);
      break;
    }
    case udcnMaskName: {
      CMaskData* m = M->getMask(v0);
      const std::string* s = (redo ? r.dataValHeld[2] : r.dataValHeld[1]).as<std::string>();
      if (!m || !s) return false;
      m->setCaption(*s);
      break;
    }
    default:
      return false;
  }
  if ((cn == udcnMaskInsert2 || cn == udcnMaskPaste || cn == udcnMaskReplace) &&
      (r.dataVal[3].all() & kMaskSwitchesHeld)) {
    const int32_t sw = r.dataVal[3].all() >> (redo ? 2 : 0);
    ownerPaper->undoSetMaskState((sw & 1) != 0, (sw & 2) != 0);
  }
  if (toggle) r.bNowRedo = !r.bNowRedo;
  return true;
}

}  // namespace zv
