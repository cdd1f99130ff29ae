// The layer-property commands as units: blend mode, opacity, visibility, the
// transparency lock, clipping, dither and name of one layer.
//
// The five short attribute packets (blend mode, opacity, visibility, transparency lock,
// clipping) and the dither packet carry every attribute of the layer with the one
// value changed, and a replay applies each attribute that differs from the layer's, in
// a fixed order, whichever of them the packet is named for.
#pragma once
#include <cstdint>
#include <string>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/pixel.h"

namespace zv {

class CEventRecorder;
class TFlowImage;

// Plays a short attribute packet (extended: the dither packet's longer form).
SPlayOutcome playLayerAttributePacket(TPaper& paper, const SPacketView& packet, bool extended);

// The blend mode of one layer (EventLayerMode).
struct CLayerModeUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerBlendMode;
  using Layout = SEvLayerAttrShort;

  int32_t layer = 0;
  TLayerMode mode = LM_STD;

  bool run(SDocFacets& d, bool undo) const;
  bool record(CEventRecorder& rec, const TPaper& paper) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet) {
    return playLayerAttributePacket(paper, packet, false);
  }
  struct Undo final : IUndoUnit {
    TLayerMode mode;
    explicit Undo(TLayerMode m) : mode(m) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// The opacity of one layer (EventLayerTrans); a layer heading an older layer group
// keeps a record of the group kind, which redraws the whole group.
struct CLayerOpacityUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerOpacity;
  using Layout = SEvLayerAttrShort;

  int32_t layer = 0;
  uint8_t opacity = 255;

  bool run(SDocFacets& d, bool undo) const;
  bool record(CEventRecorder& rec, const TPaper& paper) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet) {
    return playLayerAttributePacket(paper, packet, false);
  }
  struct Undo final : IUndoUnit {
    uint8_t opacity;
    explicit Undo(uint8_t o) : opacity(o) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// Whether one layer is shown (EventLayerVisible).
struct CLayerVisibleUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerVisible;
  using Layout = SEvLayerAttrShort;

  int32_t layer = 0;
  bool visible = true;

  bool run(SDocFacets& d, bool undo) const;
  bool record(CEventRecorder& rec, const TPaper& paper) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet) {
    return playLayerAttributePacket(paper, packet, false);
  }
  struct Undo final : IUndoUnit {
    bool visible;
    explicit Undo(bool v) : visible(v) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// The transparency lock of one layer (eventLayerMaskProtected); the layer -1 is the
// active one.
struct CLayerLockAlphaUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerProtectAlpha;
  using Layout = SEvLayerAttrShort;

  int32_t layer = -1;
  enum eSet : int8_t { toggle = -1, off = 0, on = 1 } set = toggle;

  bool run(SDocFacets& d, bool undo) const;
  bool record(CEventRecorder& rec, const TPaper& paper, bool locked) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet) {
    return playLayerAttributePacket(paper, packet, false);
  }
  struct Undo final : IUndoUnit {
    bool locked;
    explicit Undo(bool l) : locked(l) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// Clipping of one layer to the one below, switched (eventLayerClipping); the packet
// is named for the new state.
struct CLayerClippingUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCodeOn = kLayerClippingOn, kCodeOff = kLayerClippingOff;
  using Layout = SEvLayerAttrShort;

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  bool record(CEventRecorder& rec, const TPaper& paper, bool clip) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet) {
    return playLayerAttributePacket(paper, packet, false);
  }
  struct Undo final : IUndoUnit {
    bool clipped;
    explicit Undo(bool c) : clipped(c) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// The dither of one layer (eventLayerDither); the packet keeps the layer's dither
// generator state, which a replay puts back after the change.
struct CLayerDitherUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerDither;
  using Layout = SEvLayerAttrEx;

  int32_t layer = 0;
  bool enabled = false;
  uint8_t density = 0;

  bool run(SDocFacets& d, bool undo) const;
  bool record(CEventRecorder& rec, const TPaper& paper, uint32_t generatorState) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet) {
    return playLayerAttributePacket(paper, packet, true);
  }
  struct Undo final : IUndoUnit {
    bool enabled;
    uint8_t density;
    Undo(bool on, uint8_t d) : enabled(on), density(d) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// The name of one layer (eventLayerName). Recorded in UTF-16 (kLayerName); the oldest
// recordings hold it in 8-bit characters of the legacy code page (kLayerNameOld),
// which is only played.
struct CLayerNameUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerName;
  using Layout = SEvIndexPair;  // the layer and the name's length in bytes; the name follows

  int32_t layer = 0;
  std::string name;            // UTF-8
  TFlowImage* flow = nullptr;  // the flow the renamed layer becomes active in

  bool run(SDocFacets& d, bool undo) const;
  bool record(CEventRecorder& rec) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool wide);
  struct Undo final : IUndoUnit {
    std::u16string title;
    explicit Undo(std::u16string t) : title(std::move(t)) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

}  // namespace zv
