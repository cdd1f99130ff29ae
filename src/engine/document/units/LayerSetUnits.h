// The layer-set commands as units: a new set (empty, or around chosen layers), a set
// deleted, moved to another place in the list, copied or merged into one layer. A set
// is a run of entries from its begin entry to its end entry; the commands name a set by
// its end entry. Each writes its packet before it changes the list and is taken back
// whole when its undo record cannot be kept.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/pixel.h"

namespace zv {

class CLayerData;

// A run of set entries that is in the list or out of it: a new set or a copy (in after the
// command, out after its undo), a deleted set (the other way round). The record holds the
// run while it is out; each exchange puts it in or takes it out again.
struct SLayerSetRunUndo final : IUndoUnit {
  int32_t endId = -1;      // the run's end entry
  int32_t at = 0;          // where the run's begin entry goes back in
  int32_t activeOut = -1;  // the entry active once the run is out
  // A new set took the next default set name: taking it out gives the name back and putting
  // it in takes it again, so a recording (where undone commands are gone) names alike.
  bool named = false;
  std::vector<std::unique_ptr<CLayerData>> held;  // the run, begin first, while out
  SLayerSetRunUndo();
  ~SLayerSetRunUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// A new, empty set (eventLayersetCreate): its begin entry goes in at index.
struct CLayerSetCreateUnit {
  static constexpr uint8_t kGroup = kGroupLayerSet, kCode = kLayerSetCreate;
  using Layout = SEvLayerNewEx;  // the mode and the caption's length; the UTF-16 caption follows

  TFlowImage* flow = nullptr;
  int32_t index = 0;
  TLayerMode mode = LM_PASSTHROUGH;
  std::string caption;  // UTF-8

  bool run(SDocFacets& d, bool undo) const;
  static bool record(CEventRecorder& rec, uint16_t index, uint8_t mode, const std::string& caption);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A new set around the chosen layers (eventLayersetCreateFromSelectedLayers): each chosen
// layer (a set whole, named by its end entry) moves into the set, which goes in at index
// less the chosen entries below it.
struct CLayerSetFromLayersUnit {
  static constexpr uint8_t kGroup = kGroupLayerSet, kCode = kLayerSetFromLayers;
  using Layout = SEvLayerNewEx;  // the mode and the counts; the caption, then the indexes

  TFlowImage* flow = nullptr;
  int32_t index = 0;
  TLayerMode mode = LM_PASSTHROUGH;
  std::string caption;  // UTF-8
  std::vector<int32_t> layers;

  bool run(SDocFacets& d, bool undo) const;
  static bool record(CEventRecorder& rec, uint16_t index, uint8_t mode, const std::string& caption,
                     const std::vector<int32_t>& layers);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The list's order before and after, traded each way; the set's two entries are the
  // record's while it is undone.
  struct Undo final : IUndoUnit {
    std::vector<CLayerData*> order;
    CLayerData* begin = nullptr;
    CLayerData* end = nullptr;
    std::unique_ptr<CLayerData> heldBegin, heldEnd;
    int32_t activeBefore = -1, activeAfter = -1;
    Undo();
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override;
  };
};

// A set deleted with everything in it (eventLayersetDelete).
struct CLayerSetDeleteUnit {
  static constexpr uint8_t kGroup = kGroupLayerSet, kCode = kLayerSetDelete;
  using Layout = SEvLayerData;  // the end entry

  TFlowImage* flow = nullptr;
  int32_t end = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A set moved to another place in the list (eventLayersetInsert): its end entry goes to
// to, or just below it when that lies above the set.
struct CLayerSetMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayerSet, kCode = kLayerSetInsert;
  using Layout = SEvLayerData;  // the end entry, then where it goes

  TFlowImage* flow = nullptr;
  int32_t end = 0;
  int32_t to = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The move and the one that takes it back, made in turn.
  struct Undo final : IUndoUnit {
    int32_t endId = -1;
    int32_t from = 0, to = 0;  // the command's move
    int32_t back = 0;          // where the moved end entry goes to take it back
    bool moved = true;
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// A set copied to just above itself (eventLayersetDuplicate); the copy's end entry may
// take a copy's caption.
struct CLayerSetDuplicateUnit {
  static constexpr uint8_t kGroup = kGroupLayerSet, kCode = kLayerSetDuplicate;
  using Layout = SEvLayerData;  // the end entry; p0: 1 when the caption changes

  TFlowImage* flow = nullptr;
  int32_t end = 0;
  bool newCaption = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A set merged into one layer at its begin entry's place (eventLayersetMerge), by the
// layer-bind version given.
struct CLayerSetMergeUnit {
  static constexpr uint8_t kGroup = kGroupLayerSet, kCode = kLayerSetMerge;
  using Layout = SEvLayerData;  // the end entry; p0: the version

  TFlowImage* flow = nullptr;
  int32_t end = 0;
  int32_t version = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The set's entries (end first) while the merge stands, the merged layer while it is undone.
  struct Undo final : IUndoUnit {
    int32_t mergedId = -1;
    int32_t at = 0;   // the begin entry's index, the merged layer's
    int32_t end = 0;  // the end entry's index
    std::vector<std::unique_ptr<CLayerData>> entries;
    std::unique_ptr<CLayerData> merged;
    Undo();
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override;
  };
};

}  // namespace zv
