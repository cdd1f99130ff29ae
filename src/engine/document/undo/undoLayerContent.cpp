// Records of edits that rebuild layers as new objects (flips and turns of several
// layers), move several layers by an offset, or set one attribute on many layers.
// A rebuilt layer's record keeps, per layer index, the version not in the document;
// each restore trades it with the one in the document, so undo and redo are the same
// exchange.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/layers/layer2.h"
#include "document/undo/undoComplex.h"
#include "document/undo/undoMngrEx.h"
#include "document/undo/undoRecordUtil.h"
#include "pixels/mask2.h"
#include "pixels/vtcReduce.h"

namespace zv {

namespace {

using namespace undorec;

// Trades every present entry of list with the layer at the same index.
bool exchangeByIndex(CLayerMngr& L, TUndoLayerList& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    if (!L.chkIndex(int32_t(i))) return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    std::unique_ptr<CLayerData> out = L.replaceLayerData(int32_t(i), std::unique_ptr<CLayerData>(list[i]));
    list[i] = out.release();
  }
  L.renumberIndex();
  return true;
}

}  // namespace

std::unique_ptr<CUndoData> CUndoMngrEx::buildLayerContent(CUndoHeld& AObject, udCmdName cn, intptr_t n0,
                                                          intptr_t n1, intptr_t n2, intptr_t n3,
                                                          CUndoHeld& APointer) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return nullptr;
  auto rec = newComplexRecord(cn);
  CUndoData& r = *rec;
  switch (int(cn)) {
    case udcnComplexEditTextLayer: {
      // The text state before the command, traded with the layer's both ways.
      if (!AObject.as<SUndoTextState>() || !L->chkIndex(int32_t(n0))) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = L->index2id(int32_t(n0));
      setVal(r, 0, n0);
      setVal(r, 1, n1);
      setVal(r, 2, n2);
      r.setBox(L->getLayer(int32_t(n0))->FTextBox);
      r.dataObj = std::move(AObject);
      return rec;
    }
    case udcnComplexFlipSelectedLayersHorizontally:
    case udcnComplexFlipSelectedLayersVertically:
    case udcnComplexRotateSelectedLayers90:
    case udcnComplexRotateSelectedLayers180:
    case udcnComplexRotateSelectedLayers270: {
      if (!AObject.as<TUndoLayerList>()) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = L->index2id(int32_t(n0));
      setVal(r, 0, n0);
      setVal(r, 1, n1);
      r.dataObj = std::move(AObject);
      r.dataPtr = std::move(APointer);
      return rec;
    }
    case udcnComplexClearWithMask: {
      // The layer's alpha over a box before (n1) and after (APointer) a clear through
      // the selection; n2 and n3 the box's position and size, 16 bits each.
      if (!L->chkIndex(int32_t(n0)) || !n1 || !APointer) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = L->index2id(int32_t(n0));
      setVal(r, 1, n2);
      setVal(r, 2, n3);
      r.dataValHeld[0] = CUndoHeld::block(reinterpret_cast<void*>(n1));
      r.dataPtr = std::move(APointer);
      return rec;
    }
    case udcnComplexCutOutsideLayer:
    case udcnComplexProperties: {
      if (!L->chkIndex(int32_t(n0)) || !AObject.as<CLayerData>()) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = int32_t(n1);
      setVal(r, 0, n0);
      setVal(r, 1, n1);
      setVal(r, 2, n2);
      setVal(r, 3, n3);
      r.dataObj = std::move(AObject);
      return rec;
    }
    case udcnComplexCutOutsideLayerset:
      if (!AObject.as<TUndoLayerList>()) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = int32_t(n1);
      setVal(r, 0, n0);
      setVal(r, 1, n1);
      r.dataObj = std::move(AObject);
      return rec;
    case udcnComplexLayerReleaseClippingGroup:
      if (!L->chkIndex(int32_t(n1))) return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = L->index2id(int32_t(n1));
      setVal(r, 0, n1);
      setVal(r, 1, n2);
      setVal(r, 2, n3);
      r.setBox(wholeBox(L->getLayer(int32_t(n1))));
      return rec;
    default:
      return nullptr;
  }
}

bool CUndoMngrEx::applyLayerContent(CUndoData& r, int32_t& idx, sBox& box) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return false;
  const bool redo = r.bNowRedo;
  switch (int(r.cmdName)) {
    case udcnComplexEditTextLayer: {
      auto* st = r.dataObj.as<SUndoTextState>();
      const int32_t i = L->findLayer(r.layerID);
      if (!st || i < 0) return false;
      CLayerData& l = *L->getLayer(i);
      const sBox before = l.FTextBox;
      st->exchange(l);
      idx = i;
      const sRect u{std::min(before.x, l.FTextBox.x), std::min(before.y, l.FTextBox.y),
                    std::max(before.x + before.w, l.FTextBox.x + l.FTextBox.w),
                    std::max(before.y + before.h, l.FTextBox.y + l.FTextBox.h)};
      box = {u.x0, u.y0, u.x1 - u.x0, u.y1 - u.y0};
      r.bNowRedo = !r.bNowRedo;
      return true;
    }
    case udcnComplexClearWithMask: {
      const int32_t i = L->findLayer(r.layerID);
      if (i < 0) return false;
      CLayerData& l = *L->getLayer(i);
      const uint32_t at = uint32_t(val(r, 1)), size = uint32_t(val(r, 2));
      const SByteImage g{int32_t(size & 0xFFFFu), int32_t(size >> 16),
                         static_cast<uint8_t*>((redo ? r.dataPtr : r.dataValHeld[0]).get())};
      if (!g.data || !l.GetImage(0)) return false;
      const bool ok = byteImageToAlpha(g, *l.GetImage(0), sPos{int32_t(at & 0xFFFFu), int32_t(at >> 16)});
      l.updateMipmapCaches(true);
      l.updatePreview();
      idx = i;
      r.getBox(box);
      r.bNowRedo = !r.bNowRedo;
      return ok;
    }
    case udcnComplexFlipSelectedLayersHorizontally:
    case udcnComplexFlipSelectedLayersVertically:
    case udcnComplexRotateSelectedLayers90:
    case udcnComplexRotateSelectedLayers180:
    case udcnComplexRotateSelectedLayers270: {
      auto* list = r.dataObj.as<TUndoLayerList>();
      if (!list || (r.dataPtr && !ownerPaper->undoMaskAt(val(r, 1)))) return false;
      if (!exchangeByIndex(*L, *list)) return false;
      if (auto* held = r.dataPtr.as<CMaskData>()) {
        CMaskData* out = ownerPaper->undoReplaceSelMask(val(r, 1), held);
        if (!out) return false;
        (void)r.dataPtr.detach();
        r.dataPtr = CUndoHeld::own(out);
      }
      break;
    }
    case udcnComplexCutOutsideLayer:
    case udcnComplexProperties: {
      auto* held = r.dataObj.as<CLayerData>();
      if (!held || !L->chkIndex(r.layerIdx)) return false;
      (void)r.dataObj.detach();
      std::unique_ptr<CLayerData> out = L->replaceLayerData(r.layerIdx, std::unique_ptr<CLayerData>(held));
      r.dataObj = holdUndoLayer(out.release());
      L->renumberIndex();
      if (r.cmdName == udcnComplexCutOutsideLayer) r.setBox({0, 0, 0, 0});
      break;
    }
    case udcnComplexCutOutsideLayerset: {
      auto* list = r.dataObj.as<TUndoLayerList>();
      if (!list) return false;
      for (CLayerData* e : *list)
        if (e && !L->chkIndex(e->index)) return false;
      for (CLayerData*& e : *list)
        if (e) {
          const int32_t at = e->index;
          e = L->replaceLayerData(at, std::unique_ptr<CLayerData>(e)).release();
        }
      L->renumberIndex();
      r.bNowRedo = !r.bNowRedo;
      idx = int32_t(list->size()) - 1;
      box = {0, 0, 0, 0};
      return true;
    }
    case udcnComplexLayerReleaseClippingGroup: {
      const int32_t base = val(r, 0), count = val(r, 2);
      if (!L->chkIndex(base)) return false;
      if (!redo) {
        L->getLayer(base)->ChangeUnderLyrClip(val(r, 1) != 0);
        for (int32_t i = 1; i <= count && L->chkIndex(base + i); ++i) {
          CLayerData& m = *L->getLayer(base + i);
          m.ChangeUnderLyrClip(true);
          if (m.layerType() == ltSetBegin) i = std::max(L->setEndOf(base + i) - base, i);
        }
        r.getBox(box);
      } else {
        L->getLayer(base)->ChangeUnderLyrClip(false);
        sRect u{0, 0, 0, 0};
        bool first = true;
        for (int32_t i = 1; i <= count && L->chkIndex(base + i); ++i) {
          CLayerData& m = *L->getLayer(base + i);
          m.ChangeUnderLyrClip(false);
          sRect c;
          if (m.findRect(c)) {
            offsetRect(c, -m.ViewPos.x, -m.ViewPos.y);
            if (first)
              u = c, first = false;
            else
              u = {std::min(u.x0, c.x0), std::min(u.y0, c.y0), std::max(u.x1, c.x1), std::max(u.y1, c.y1)};
          }
          if (m.layerType() == ltSetBegin) i = std::max(L->setEndOf(base + i) - base, i);
        }
        box = {u.x0, u.y0, u.x1 - u.x0, u.y1 - u.y0};
      }
      r.bNowRedo = !r.bNowRedo;
      idx = L->getCurIndex();
      return true;
    }
    default:
      return false;
  }
  r.bNowRedo = !r.bNowRedo;
  idx = r.layerIdx;
  r.getBox(box);
  return true;
}

}  // namespace zv
