// A command that puts a new layer in the place of an old one: its event and its undo
// record, which keeps the old layer, stand or fall together.
#include <functional>
#include <memory>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "document/undo/undoMngrEx.h"
#include "document/undo/undoRecordUtil.h"
#include "document/units/LayerPlaceUnits.h"

namespace zv {

bool TPaper::recordReplacedLayer(bool undo, int32_t idx, CLayerData* fresh, std::unique_ptr<CLayerData> old,
                                 CUndoHeld& held, const std::function<bool()>& record) {
  SLayerReplacedUndo* kept = nullptr;
  const auto putBack = [&] { layerMngr->replaceLayerData(idx, std::move(old)); };
  // The steps are made before they run: memory running out while they are made puts the
  // old layer back, which would otherwise be freed here.
  std::function<bool()> push;
  std::function<void()> revert;
  try {
    push = [&] {
      if (!undoMngrEx) return false;
      auto u = std::make_unique<SLayerReplacedUndo>();
      u->layerId = fresh->uniqueID;
      kept = u.get();
      if (undoMngrEx->pushUnit(fresh, udcnComplexReplaceLayer, std::move(u), int32_t(FEditMode),
                               undorec::wholeBox(fresh)))
        return true;
      kept = nullptr;
      return false;
    };
    revert = putBack;
  } catch (...) {
    putBack();
    throw;
  }
  if (!recordAndPush(undo, record, push, revert)) return false;
  // The record holds the old layer once it is in the history; without one it goes with held.
  if (kept)
    kept->held = std::move(old);
  else
    held = holdUndoLayer(old.release());
  return true;
}

}  // namespace zv
