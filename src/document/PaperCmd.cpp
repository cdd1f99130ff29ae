// The frame every command shares: undo stock, the pushUndo forms, the undo hand-off
// between the undo manager, the layer list and the recorder, and the error handlers.
#include "document/Paper.h"

namespace zv {

// Stocks nothing, reads none of its arguments and answers false, as do the part, mask and push
// forms below, so a caller that goes on only after true stops here.
bool TPaper::UndoStock(int32_t, udCmdName) { return false; }
bool TPaper::undoStockPart(int32_t, const sBox*, udCmdName) { return false; }
bool TPaper::undoStockPart(int32_t, int32_t, int32_t, int32_t, int32_t, udCmdName) { return false; }
bool TPaper::undoStockMaskPart(int32_t, const sBox&, udCmdName) { return false; }
// With a literal 0 as first argument this index form is chosen, since an exact integer match beats
// the null pointer conversion.
bool TPaper::pushUndo(int32_t, udCmdName) { return false; }
bool TPaper::pushUndo(CLayerData*, udCmdName) { return false; }
bool TPaper::pushUndo(CLayerData*, const sBox&, udCmdName) { return false; }
bool TPaper::pushUndo(CLayerData*, int32_t, int32_t, udCmdName) { return false; }
// The held objects come by reference and are not moved from. They stay with the caller, which must
// release them itself, because the destructor of CUndoHeld does not free.
bool TPaper::pushUndo(CUndoHeld&, udCmdName, intptr_t, intptr_t, intptr_t, intptr_t, CUndoHeld&, int32_t, int32_t) {
  return false;
}
bool TPaper::pushUndo(CUndoHeld&, udCmdName, intptr_t, intptr_t, intptr_t, intptr_t, const sBox&, CUndoHeld&, int32_t,
                      int32_t) {
  return false;
}
bool TPaper::isUndoEnable() const { return false; }
bool TPaper::CanLayerUndo(int32_t) const { return false; }
void TPaper::disposeRedo() {}
void TPaper::disposeUndoAll() {}
void TPaper::EventEditUndoDispose() {}
uint64_t TPaper::UndoBufferSize(int32_t) const { return 0; }
uint64_t TPaper::calcUndoMemSize() const { return 0; }
bool TPaper::dispatchUndoCount() { return false; }
// The rectangle and the update type are left as they came in, so a caller must have set both
// beforehand.
bool TPaper::eventLayerUndo(TFlowImage*, int32_t, sRect&, udUpdateType&) { return false; }
bool TPaper::orgEventLayerUndo(TFlowImage*, int32_t, sRect&) { return false; }
void TPaper::err_memHandler() {}
void TPaper::err_stdHandler(const char*) {}

}  // namespace zv
