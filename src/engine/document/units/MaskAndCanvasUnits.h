// Small commands of the layer mask and of the canvas as units: whether a layer's mask
// moves with the layer, whether it takes part in the composite, and the paper colour.
#pragma once
#include <cstdint>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

// Whether a layer's mask moves with its layer (EventLayerMaskLink).
struct CLayerMaskLinkUnit {
  static constexpr uint8_t kGroup = kGroupLayerMask, kCode = kMaskLink;
  using Layout = SEvMaskValue;  // the layer, then 1 to link

  int32_t layer = 0;
  bool link = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  struct Undo final : IUndoUnit {
    uint8_t link;
    explicit Undo(uint8_t l) : link(l) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// Whether a layer's mask takes part in the composite (EventLayerMaskEnable).
struct CLayerMaskEnableUnit {
  static constexpr uint8_t kGroup = kGroupLayerMask, kCode = kMaskEnable;
  using Layout = SEvMaskValue;  // the layer, then 1 to enable

  int32_t layer = 0;
  bool enable = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  struct Undo final : IUndoUnit {
    bool enabled;
    explicit Undo(bool e) : enabled(e) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// The paper colour (EventEditPC). Its undo record names the layer active when it was
// made, as every value record names a layer.
struct CPaperColorUnit {
  static constexpr uint8_t kGroup = kGroupDocument, kCode = kDocColor;
  using Layout = SEvDocColor;

  uint32_t color = 0xFFFFFF;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  struct Undo final : IUndoUnit {
    uint32_t color;
    explicit Undo(uint32_t c) : color(c) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

}  // namespace zv
