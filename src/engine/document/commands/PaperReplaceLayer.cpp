// A command that puts a new layer in the place of an old one: its event and its undo
// record, which keeps the old layer, stand or fall together.
#include <functional>
#include <memory>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"

namespace zv {

bool TPaper::recordReplacedLayer(bool undo, int32_t idx, CLayerData* fresh, std::unique_ptr<CLayerData> old,
                                 CUndoHeld& held, const std::function<bool()>& record) {
  CLayerData* oldRaw = old.get();
  held = holdUndoLayer(old.release());
  CUndoHeld none;
  const auto putBack = [&] {
    held.detach();
    layerMngr->replaceLayerData(idx, std::unique_ptr<CLayerData>(oldRaw));
  };
  // The steps are made before they run: memory running out while they are made puts the
  // old layer back, which the held record would otherwise free.
  std::function<bool()> push;
  std::function<void()> revert;
  try {
    push = [&] { return pushUndo(held, udcnComplexReplaceLayer, idx, fresh->uniqueID, 1, 0, none); };
    revert = putBack;
  } catch (...) {
    putBack();
    throw;
  }
  return recordAndPush(undo, record, push, revert);
}

}  // namespace zv
