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
    default:
      return nullptr;
  }
}

bool CUndoMngrEx::applyLayerContent(CUndoData& r, int32_t& idx, sBox& box) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return false;
  switch (int(r.cmdName)) {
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
    case udcnComplexProperties: {
      auto* held = r.dataObj.as<CLayerData>();
      if (!held || !L->chkIndex(r.layerIdx)) return false;
      (void)r.dataObj.detach();
      std::unique_ptr<CLayerData> out = L->replaceLayerData(r.layerIdx, std::unique_ptr<CLayerData>(held));
      r.dataObj = holdUndoLayer(out.release());
      L->renumberIndex();
      break;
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
