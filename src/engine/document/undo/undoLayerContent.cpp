// Records that keep a layer's state as a whole object and trade it with the layer's on
// undo and redo: a text layer's text state, and a layer's properties.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/layers/layer2.h"
#include "document/undo/undoComplex.h"
#include "document/undo/undoMngrEx.h"
#include "document/undo/undoRecordUtil.h"
#include "pixels/vtcReduce.h"

namespace zv {

namespace {

using namespace undorec;

}  // namespace

// Builds the record for a command whose old state is kept as a whole object. AObject is moved from
// only after the owner, the layer index and the object's type have been checked, so on a null
// return the caller still has its object.
std::unique_ptr<CUndoData> CUndoMngrEx::buildLayerContent(CUndoHeld& AObject, udCmdName cn, intptr_t n0,
                                                          intptr_t n1, intptr_t n2, intptr_t n3,
                                                          CUndoHeld& /*APointer*/) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return nullptr;
  auto rec = newComplexRecord(cn);
  CUndoData& r = *rec;
  switch (int(cn)) {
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

// Undo and redo share this one path: the held layer data and the live one change places and
// bNowRedo flips, so a second call puts everything back. A false return comes before any change,
// with idx and box unwritten.
bool CUndoMngrEx::applyLayerContent(CUndoData& r, int32_t& idx, sBox& box) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return false;
  switch (int(r.cmdName)) {
    case udcnComplexProperties: {
      auto* held = r.dataObj.as<CLayerData>();
      if (!held || !L->chkIndex(r.layerIdx)) return false;
      (void)r.dataObj.detach();
      // The record has let go of held just before, which makes this unique_ptr its single owner;
      // the data that comes out takes the empty place in the record.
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
