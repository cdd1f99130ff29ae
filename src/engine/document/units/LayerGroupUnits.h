// The linked-layer-level commands as units: a layer moved into or out of a group (one level
// deeper or shallower), a group's head deleted, a group moved to another place in the
// list, merged into one layer, deleted with its members, and its entries shown or hidden.
// A group is a head entry and the members below it at deeper levels.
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

// A layer one level into a group or out of one (eventLayerGroup); the packet is named for which.
struct CLayerGroupLevelUnit {
  static constexpr uint8_t kGroup = kGroupLayerGroup;
  using Layout = SEvLayerGroupIn;  // then every entry's level before, then after

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  bool in = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool in);
  // Every entry's level before and after, put in by turns.
  struct Undo final : IUndoUnit {
    int32_t layerId = -1;
    std::vector<uint8_t> before, after;
    bool undone = false;
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// A group's head deleted, its members one level up (eventLayerGroupDelete). A layer
// without members is deleted as one layer.
struct CLayerGroupDeleteUnit {
  static constexpr uint8_t kGroup = kGroupLayerGroup, kCode = kLayerGroupDelete;
  using Layout = SEvLayerGroupData;  // the head; other: the members; low and high: the entry count

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t members = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The head, held while it is out; redo starts from the entry active when it was deleted.
  struct Undo final : IUndoUnit {
    int32_t headId = -1;
    int32_t index = 0;
    int32_t activeId = -1;
    int32_t members = 0;
    std::unique_ptr<CLayerData> held;
    Undo();
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override;
  };
};

// A group (count entries from src) moved to dst in the list (eventLayerGroupInsert).
struct CLayerGroupInsertUnit {
  static constexpr uint8_t kGroup = kGroupLayerGroup, kCode = kLayerGroupInsert;
  using Layout = SEvLayerGroupData;  // the head; other: where it goes; low: the count; high: its level

  TFlowImage* flow = nullptr;
  int32_t src = 0;
  int32_t count = 0;
  int32_t dst = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The move, and the one that takes it back with the head's level as it was.
  struct Undo final : IUndoUnit {
    int32_t first = 0, dst = 0, count = 0;
    int32_t after = 0;  // where the head landed
    int32_t level = 0;  // the head's level before the move
    bool moved = true;
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// The count entries from layer merged into one layer at its place (eventLayerGroupBind).
struct CLayerGroupBindUnit {
  static constexpr uint8_t kGroup = kGroupLayerGroup, kCode = kLayerGroupBind;
  using Layout = SEvLayerGroupData;  // the head; other: the count; low: the head's level; high: the entries

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t count = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The members (in list order) while the merge stands, the merged layer while it is undone.
  struct Undo final : IUndoUnit {
    int32_t at = 0;
    int32_t count = 0;
    std::vector<std::unique_ptr<CLayerData>> members;
    std::unique_ptr<CLayerData> merged;
    Undo();
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override;
  };
};

// The count entries from layer deleted (eventGroupDelLayers).
struct CLayerGroupDelLayersUnit {
  static constexpr uint8_t kGroup = kGroupLayerGroup, kCode = kLayerGroupDelLayers;
  using Layout = SEvLayerGroupData;  // the first; other: the count; low: its level; high: the entries

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t count = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The deleted entries (in list order), held while they are out.
  struct Undo final : IUndoUnit {
    int32_t at = 0;
    int32_t count = 0;
    int32_t activeOut = 0;  // the entry active while they are out
    std::vector<std::unique_ptr<CLayerData>> held;
    Undo();
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override;
  };
};

// The count entries from layer shown or hidden (eventLayerGroupVisible).
struct CLayerGroupVisibleUnit {
  static constexpr uint8_t kGroup = kGroupLayerGroup, kCode = kLayerGroupVisible;
  using Layout = SEvLayerGroupData;  // the first; other: the entries; low: 1 to show; high: the count

  int32_t layer = 0;
  int32_t count = 0;
  bool visible = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
