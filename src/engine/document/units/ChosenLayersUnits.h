// The commands on the chosen layers as a list, as units: moved to another place in the
// list, dropped into a set, deleted and copied. A listed set's end entry stands for the
// whole set. Their undo records keep the list's order, or the entries the command took
// out or put in.
#pragma once
#include <cstdint>
#include <vector>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class CLayerData;
class TFlowImage;

// The list's order as identifiers (index 0 first), traded with the list's each way; the
// entry at noted becomes active, and the record notes where that entry is now.
struct SLayerOrderUndo final : IUndoUnit {
  std::vector<int32_t> ids;
  int32_t noted = -1;
  bool exchange(SUndoUnitTarget& t) override;
};

// Entries a command took out of the list or put into it, top first, each with the index
// it goes back in at. The record owns them exactly while they are out of the list.
struct SLayersInOutUndo final : IUndoUnit {
  std::vector<CLayerData*> entries;
  bool out = false;      // the entries are the record's now
  int32_t activeIn = 0;   // the entry active once they are back in
  int32_t activeOut = 0;  // the entry active once they are out
  ~SLayersInOutUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// The listed entries moved to dst (EventMultipleLayersInsert), or dropped into the set
// whose end entry is dst (EventMultipleLayersDrop).
struct CLayersReorderUnit {
  static constexpr uint8_t kGroup = kGroupLayer;
  using Layout = SEvLayersHead;  // where they go; then the indexes as given

  TFlowImage* flow = nullptr;
  std::vector<int32_t> layers;
  int32_t dst = 0;
  bool drop = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool drop);
};

// The listed entries deleted (EventMultipleLayersDelete) or copied to just above each
// (EventMultipleLayersDuplicate).
struct CLayersDeleteUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayersDelete;
  using Layout = SEvLayersHead;  // the active entry; then the indexes as given

  TFlowImage* flow = nullptr;
  std::vector<int32_t> layers;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

struct CLayersDuplicateUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayersDuplicate;
  using Layout = SEvLayersHead;  // the active entry; then the indexes as given

  TFlowImage* flow = nullptr;
  std::vector<int32_t> layers;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
