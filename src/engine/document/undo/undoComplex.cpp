// What the layer-structure undo records share: the holders of what an edit took out of
// the document, the paper's default hooks and the reorder of a layer list. The records
// themselves are the commands' units.
#include "document/undo/undoComplex.h"

#include <algorithm>

#include "document/layers/layer2.h"
#include "document/undo/undoMngrEx.h"
#include "document/undo/undoRecordUtil.h"
#include "pixels/mask2Mngr.h"
#include "pixels/vtcReduce.h"
#include "rulers/rulerMngr.h"

namespace zv {

// ---------------------------------------------------------------- holders

namespace {

using namespace undorec;

uint64_t layerBytes(const void* p) {
  return static_cast<const CLayerData*>(p)->calcMemSize();
}

}  // namespace

CUndoHeld holdUndoLayer(CLayerData* ld) {
  return CUndoHeld::own(
      ld, [](void* p, bool) { delete static_cast<CLayerData*>(p); }, layerBytes);
}

// ---------------------------------------------------------------- the paper's defaults

std::unique_ptr<CLayerMngr> IUndoPaperHost::undoReplaceLayerMngr(int32_t, int32_t,
                                                                 std::unique_ptr<CLayerMngr>) {
  return nullptr;
}

std::unique_ptr<CMaskMngr> IUndoPaperHost::undoReplaceMaskMngr(int32_t, int32_t, std::unique_ptr<CMaskMngr>) {
  return nullptr;
}

// ---------------------------------------------------------------- small helpers

namespace {

int32_t indexOf(const CLayerMngr& L, const CLayerData* ld) {
  for (int32_t i = 0; i < L.getLayerCount(); ++i)
    if (L.getLayer(i) == ld) return i;
  return -1;
}

// Takes the entry at idx out without freeing it; null for an invalid index.
CLayerData* takeOut(CLayerMngr& L, int32_t idx) {
  return L.popAt(idx).release();
}

}  // namespace

void undorec::reorder(CLayerMngr& L, const std::vector<CLayerData*>& order) {
  std::vector<CLayerData*> listed;
  for (CLayerData* l : order) {
    const int32_t i = indexOf(L, l);
    listed.push_back(i >= 0 ? takeOut(L, i) : nullptr);
  }
  for (size_t k = 0; k < listed.size(); ++k)
    if (listed[k]) L.insertAt(int32_t(k), listed[k]);
  L.chkCurIndex();
  L.renumberIndex();
}

}  // namespace zv
