// Commands that take one layer out of the list, copy it or move it, as units: delete,
// duplicate and move to another place in the list. Their undo records own a layer
// exactly while it is out of the list, so what a dropped record frees follows from its
// type.
#pragma once
#include <cstdint>
#include <memory>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class CLayerData;
class TFlowImage;

// A deleted layer: held until undo puts it back at its index; redo takes it out again
// from the entry that was active when it was deleted.
struct SLayerDeletedUndo final : IUndoUnit {
  int32_t layerId = -1;
  int32_t index = 0;
  int32_t activeId = -1;  // the layer active when the delete began
  std::unique_ptr<CLayerData> held;
  SLayerDeletedUndo();
  ~SLayerDeletedUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// An added layer (a copy): the list's while it is in it; undo takes it out into the
// record and makes the source active, redo puts it back.
struct SLayerAddedUndo final : IUndoUnit {
  int32_t layerId = -1;
  int32_t index = 0;        // where it was added
  int32_t activeAfter = 0;  // the entry active once it is taken out
  std::unique_ptr<CLayerData> held;
  SLayerAddedUndo();
  ~SLayerAddedUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// A layer moved in the list: the two indexes traded each way.
struct SLayerMovedUndo final : IUndoUnit {
  int32_t layerId = -1;
  int32_t from = 0, to = 0;
  bool exchange(SUndoUnitTarget& t) override;
};

// One layer deleted (EventLayerDelete); sets and groups go through their own commands.
struct CLayerDeleteUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerDelete;
  using Layout = SEvIndexPair;  // the layer, twice

  TFlowImage* flow = nullptr;
  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// One layer copied to just above itself (eventLayerCopy).
struct CLayerDuplicateUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerDuplicate;
  using Layout = SEvIndexPair;  // the layer, twice

  TFlowImage* flow = nullptr;
  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// One layer moved to another place in the list (EventLayerInsert).
struct CLayerMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerInsert;
  using Layout = SEvIndexPair;  // the layer, then where it goes

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t to = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// Two layers linked or unlinked (eventLayerLink): the packet is named for which.
struct CLayerLinkUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCodeLink = kLayerLink, kCodeUnlink = kLayerUnlink;
  using Layout = SEvIndexPair;  // the primary layer, then the other

  int32_t primary = 0;
  int32_t secondary = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // Both layers' link indexes, traded with the list's each way.
  struct Undo final : IUndoUnit {
    int32_t primary = 0, primaryLink = 0, secondary = 0, secondaryLink = 0;
    bool exchange(SUndoUnitTarget& t) override;
  };
};

}  // namespace zv
