// The commands that show, hide or set an attribute of several layers at once as units:
// the document's visibility commands (all, only one, flipped), the visibility of a
// chosen set of layers, and the opacity, transparency lock, edit lock and clipping of a
// list of layers. Their undo records keep the attribute of every layer of the list.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "document/undo/undoCmdTable.h"
#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class CEventRecorder;

// The shown flag of every layer when the record was made, traded with the list's on
// undo and redo. Set beginnings follow their ends and are passed over.
struct SLayerListVisibleUndo final : IUndoUnit {
  std::vector<uint8_t> shown;
  int32_t count = 0;  // the layers in the list when the record was made
  bool exchange(SUndoUnitTarget& t) override;
};

// Every layer shown or hidden (eventLayerVisAll).
struct CLayerVisAllUnit {
  static constexpr uint8_t kGroup = kGroupDocument, kCode = kDocLayerVisAll;
  using Layout = SEvIndexPair;  // the active layer, then 1 to show

  int32_t layer = 0;
  bool visible = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// Only one layer shown (eventLayerVisOnly); the extended form counts a set as the
// layers in it (eventLayerVisOnlyEx).
struct CLayerVisOnlyUnit {
  static constexpr uint8_t kGroup = kGroupDocument, kCode = kDocLayerVisOnly, kCodeEx = kDocLayerVisOnlyEx;
  using Layout = SEvIndexPair;

  int32_t layer = 0;
  bool extended = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool extended);
};

// Every layer's visibility flipped (eventLayerVisFlip).
struct CLayerVisFlipUnit {
  static constexpr uint8_t kGroup = kGroupDocument, kCode = kDocLayerVisFlip;
  using Layout = SEvIndexPair;

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The chosen layers shown or hidden (EventLayersVisible); backup holds every layer's
// flag from before the change and becomes the undo record's. One layer changed is
// recorded as that layer's own visibility packet.
struct CLayersVisibleUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayersVisible;
  using Layout = SEvLayersVisible;  // then one flag byte per layer

  bool visible = true;
  const std::vector<uint8_t>& targets;
  std::unique_ptr<std::vector<uint8_t>>& backup;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// One attribute of every layer when the record was made, traded with the list's.
struct SLayerListAttributeUndo final : IUndoUnit {
  enum eAttribute : uint8_t { opacity, lockAlpha, lockEdit, clipped };
  eAttribute attribute;
  std::vector<uint8_t> values;
  explicit SLayerListAttributeUndo(eAttribute a) : attribute(a) {}
  bool exchange(SUndoUnitTarget& t) override;
};

// The opacity, transparency lock, edit lock or clipping of the listed layers
// (EventMultipleLayersOpacity, …MaskProtect, …Locked, …Clipping): one unit per packet,
// sharing the list layout and its replay.
struct CLayersAttributeUnit {
  static constexpr uint8_t kGroup = kGroupLayer;
  using Layout = SEvLayersHead;  // the active layer, the count and the value; then the indexes

  SLayerListAttributeUndo::eAttribute attribute;
  const std::vector<int32_t>& layers;
  uint32_t value;

  bool run(SDocFacets& d, bool undo) const;
  static uint8_t codeOf(SLayerListAttributeUndo::eAttribute a);
  static udCmdName undoKindOf(SLayerListAttributeUndo::eAttribute a);
  // Each attribute's replay, as its row names it.
  static SPlayOutcome playOpacity(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playProtectAlpha(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playLock(TPaper& paper, const SPacketView& packet);
  static SPlayOutcome playClipping(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
