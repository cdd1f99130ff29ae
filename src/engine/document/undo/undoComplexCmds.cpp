// Undo records of the selected-area move: each record holds the other version of what
// the command changed, and undo and redo trade it with the document's.
#include <memory>
#include <new>

#include "document/Paper.h"
#include "document/layers/layer2.h"
#include "document/undo/undoComplex.h"
#include "document/undo/undoMngrEx.h"
#include "document/undo/undoRecordUtil.h"

namespace zv {

namespace {

using namespace undorec;

// Moves a selection's view position by d (the selection itself moves by -d).
void shiftSelection(IUndoPaperHost* paper, int32_t midx, TPoint d) {
  IUndoSelMask* s = paper ? paper->undoMaskAt(midx) : nullptr;
  if (!s || !s->undoHasData()) return;
  const TPoint v = s->undoViewPos();
  s->undoSetViewPos({v.x + d.x, v.y + d.y});
  s->undoUpdatePreview();
}

}  // namespace

bool complexCmdRecord(int cn) {
  switch (cn) {
    case udcnComplexMoveLayersSelectArea:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<CUndoData> CUndoMngrEx::buildComplexCmd(CUndoHeld& AObject, udCmdName cn, intptr_t n0,
                                                        intptr_t n1, intptr_t n2, intptr_t n3,
                                                        CUndoHeld& APointer) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return nullptr;
  auto rec = newComplexRecord(cn);
  CUndoData& r = *rec;
  for (int k = 0; k < 4; ++k) setVal(r, k, k == 0 ? n0 : k == 1 ? n1 : k == 2 ? n2 : n3);

  switch (int(cn)) {
    case udcnComplexMoveLayersSelectArea: {
      // n0 the moved layer, n1 the offset's address, n2 the selection; a slot per layer.
      auto* list = AObject.as<TUndoLayerList>();
      const auto* ofs = reinterpret_cast<const TPoint*>(n1);
      if (!list || !ofs || !L->chkIndex(int32_t(n0)) || int64_t(list->size()) != L->getLayerCount())
        return nullptr;
      r.layerIdx = int32_t(n0);
      r.layerID = L->index2id(int32_t(n0));
      setVal(r, 0, ofs->x);
      setVal(r, 1, ofs->y);
      setVal(r, 2, n2);
      setVal(r, 3, 0);
      r.setBox(wholeBox(L->getLayer(int32_t(n0))));
      r.dataObj = std::move(AObject);
      return rec;
    }
    default:
      return nullptr;
  }
}

bool CUndoMngrEx::applyComplexCmd(CUndoData& r, int32_t& idx, sBox& box) {
  auto* L = dynamic_cast<CLayerMngr*>(ownerObj);
  if (!L) return false;
  const int cn = r.cmdName;
  const bool undo = !r.bNowRedo;
  switch (cn) {
    case udcnComplexMoveLayersSelectArea: {
      auto* list = r.dataObj.as<TUndoLayerList>();
      const int32_t head = r.layerIdx;
      if (!list || !L->chkIndex(head) || int64_t(list->size()) > L->getLayerCount()) return false;
      for (size_t k = 0; k < list->size(); ++k)
        if ((*list)[k])
          (*list)[k] = L->replaceLayerData(int32_t(k), std::unique_ptr<CLayerData>((*list)[k])).release();
      const TPoint o = undo ? TPoint{-val(r, 0), -val(r, 1)} : TPoint{val(r, 0), val(r, 1)};
      shiftSelection(ownerPaper, val(r, 2), {-o.x, -o.y});
      r.layerID = L->index2id(head);
      idx = head;
      r.getBox(box);
      break;
    }
    default:
      return false;
  }
  r.bNowRedo = !r.bNowRedo;
  return true;
}

}  // namespace zv
