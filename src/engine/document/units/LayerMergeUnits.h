// The merges as units: a layer into the layer below (three forms), a clipping group into
// one layer (two forms), and every visible layer into one at the bottom of the list
// (the visible-layers merge, and the oldest bind-all of old recordings). Each builds the
// merged layer aside before any entry leaves the list, so a merge short of memory is
// refused with the document as it was.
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

// A layer merged into the layer below, which takes its place (EventLayerCombLower,
// eventLayerBindBelow, eventLayerBindBelowEx; the packet names the form). The Ex form
// merges into a layer of its own and leaves the layer image edited.
struct CLayerMergeDownUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerMergeDown;
  using Layout = SEvIndexPair;  // index: the upper layer; value: the layer below

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t version = 0;  // the blend's version; 0 for the merge down
  uint8_t code = kLayerMergeDown;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // While the merge stands: the lower layer as it was and the upper one; while it is
  // undone: the merged layer (in lower).
  struct Undo final : IUndoUnit {
    int32_t upperAt = 0;
    int32_t upperId = -1;
    int32_t lowerId = -1;  // the lower layer's identifier, which the merged one keeps
    std::unique_ptr<CLayerData> lower, upper;
    Undo();
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override;
  };
};

// The packets of the two blend-versioned forms of the merge down.
struct CLayerBindBelowUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerBindBelow, kCodeEx = kLayerBindBelowEx;
  using Layout = SEvLayerData;  // index: the upper layer; other: the layer below; p0: the version

  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool extended);
};

// A clipping group (its base and the members clipped to it) merged into one layer at the
// base's place (eventBindClippingGroup), or with a versioned blend where a set's end as
// the base brings its whole set along (eventBindClippingGroupEx, the second code).
struct CClipGroupBindUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerClippingBind, kCodeEx = kLayerClippingBindEx;
  using Layout = SEvLayerData;  // index: the layer named; other: the members; p0: the entries (Ex: the version)

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t version = 0;
  bool ex = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool extended);
  // The entries from at (in list order) while the merge stands, the merged layer while it
  // is undone.
  struct Undo final : IUndoUnit {
    int32_t at = 0;
    int32_t count = 0;      // the entries the merge took
    int32_t undoActive = 0;  // the entry active after undo
    bool ex = false;         // the record reports the box it was made with
    std::vector<std::unique_ptr<CLayerData>> entries;
    std::unique_ptr<CLayerData> merged;
    Undo();
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override;
  };
};

// Every visible layer merged into one at the bottom of the list
// (eventAllVisibleLayerMerge): the current form reads the merged picture, the two older
// forms blend entry by entry as older releases did, so replays of their recordings give
// their pictures.
struct CVisibleMergeUnit {
  static constexpr uint8_t kGroup = kGroupDocument, kCode = kDocMergeVisible;
  using Layout = SEvDocData;  // value: the canvas is filled; data: the version

  TFlowImage* flow = nullptr;
  bool fillCanvas = false;
  uint32_t version = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The oldest merge of every visible layer (eventBindLayerAll): the bottom layer must be
// visible; kind 0 blends by the layers' put routines, other kinds by the versioned blend.
struct CBindAllUnit {
  static constexpr uint8_t kGroup = kGroupDocument, kCode = kDocBindAllEx;
  using Layout = SEvDocData;  // layer: the active one after; data: kind (low byte) and version

  TFlowImage* flow = nullptr;
  int32_t kind = 0;
  int32_t version = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The packet of the oldest recordings' bind-all, which holds nothing.
struct CBindAllOldUnit {
  static constexpr uint8_t kGroup = kGroupDocument, kCode = kDocBindAll;
  using Layout = void;

  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// What both merges of the visible layers leave for undo: the entries they took out, each
// in its slot of the list as it was (empty slots for those that stayed), and the merged
// layer while the merge is undone.
struct SStackMergeUndo final : IUndoUnit {
  int32_t activeBefore = 0;
  std::vector<CLayerData*> slots;  // owned while the merge stands
  std::unique_ptr<CLayerData> merged;
  bool undone = false;
  SStackMergeUndo();
  ~SStackMergeUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

}  // namespace zv
