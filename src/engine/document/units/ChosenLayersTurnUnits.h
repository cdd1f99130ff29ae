// The chosen layers mirrored or turned about the box their contents share, and mirrored
// inside a selection (the selection with them), as units. Each listed raster layer with
// content is rebuilt as a new layer in the old one's place; the undo record keeps, per
// layer index, the version out of the list (and the selection's), so undo and redo are
// the same exchange. The forms recorded before 5.5.12 keep only the old layer's title and
// write their older codes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class CLayerData;
class CMaskData;

// Per layer index the rebuilt layer's other version (null: not rebuilt), and for the
// selection forms the selection's other version in its slot.
struct SLayersRebuiltUndo final : IUndoUnit {
  std::vector<std::unique_ptr<CLayerData>> layers;
  std::unique_ptr<CMaskData> mask;
  int32_t maskIndex = -1;
  SLayersRebuiltUndo();
  ~SLayersRebuiltUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// EventMultipleLayersTransform: kind 0 mirror left-right, 1 top-bottom, 2 turn 90
// clockwise, 3 turn 180, 4 turn 90 counter-clockwise.
struct CLayersTurnUnit {
  static constexpr uint8_t kGroup = kGroupLayer;
  using Layout = SEvLayersHead;  // the active entry; then the listed indexes, lowest first

  std::vector<int32_t> layers;
  int32_t kind = 0;
  bool before5512 = false;

  bool run(SDocFacets& d, bool undo) const;
  // The form of each row: the kind, with kBefore5512 for the form of the older recordings.
  static constexpr uint16_t kBefore5512 = 0x10;
  static constexpr uint16_t formOf(int32_t kind, bool before5512) {
    return uint16_t(kind) | (before5512 ? kBefore5512 : 0);
  }
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, uint16_t form);
};

// The mirrors inside the selection in slot mask (EventMultipleLayersFlipHorizontally and
// …Vertically with a slot): pixels outside the selection stay, the selection is mirrored.
struct CLayersSelFlipUnit {
  static constexpr uint8_t kGroup = kGroupLayer;
  using Layout = SEvLayersHead;  // the active entry and the slot (data); then the indexes

  std::vector<int32_t> layers;
  int32_t mask = 0;
  bool vertical = false;
  bool before5512 = false;

  bool run(SDocFacets& d, bool undo) const;
  // The form of each row: which way, with kBefore5512 for the form of the older recordings.
  static constexpr uint16_t kVertical = 1, kBefore5512 = 0x10;
  static constexpr uint16_t formOf(bool vertical, bool before5512) {
    return (vertical ? kVertical : 0) | (before5512 ? kBefore5512 : 0);
  }
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, uint16_t form);
};

}  // namespace zv
