// The move (or copy) of the selected area as units: the layers it reaches are rebuilt
// with the area moved, their layer masks too where the drag takes them, and the
// selection goes along. One record trades the rebuilt entries with the ones they
// replaced and shifts the selection, so applying, undoing and redoing are the same step.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "document/units/LayerPlaceUnits.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "selection/SelectMove.h"

namespace zv {

class CLayerData;

// The entries of the list from before the move (or after it, once undone), and the
// selection moved with them.
struct SAreaMovedUndo final : IUndoUnit {
  struct SEntry {
    int32_t index = 0;
    bool masksOnly = false;  // the entry keeps its place and trades only its layer mask
    std::unique_ptr<CLayerData> held;
  };
  int32_t head = 0;  // active after undo and redo
  std::vector<SEntry> entries;
  SMovedMask mask;
  SAreaMovedUndo();
  ~SAreaMovedUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// The selected area of the layers that move together with layer, moved by ofs through
// the splitter set up for the selection in slot (eventLayerMoveSelectArea).
struct CLayerAreaMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerMoveSelectArea;
  using Layout = SEvLayerSelectMove;  // option: the area is copied

  const TSelectMove* splitter = nullptr;
  int32_t layer = 0;
  int32_t slot = 0;
  TPoint ofs{0, 0};
  bool copy = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The selected area of chosen entries moved by ofs, each its image, its layer mask or
// both (EventMultipleLayersMoveSelectedArea). The packet lists the active layer, then
// the entries.
struct CLayersAreaMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayersMoveSelectedArea;
  using Layout = SEvLayersMoveHead;  // option: the area is copied

  const TSelectMove* splitter = nullptr;
  const std::vector<std::pair<int32_t, eMoveTarget>>* targets = nullptr;  // in list order
  int32_t slot = 0;
  TPoint ofs{0, 0};
  bool copy = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
