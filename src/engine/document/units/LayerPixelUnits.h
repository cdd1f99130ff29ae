// Commands that change one layer's pixels, as units: clearing it, filling or inverting its
// alpha, flipping, half-turning or inverting it (whole or through the selection), and
// turning or scaling it into a rebuilt layer. The pixel commands keep the layer's pixel
// records of the undo history (its image or alpha, whole or a box of it, or the command
// done again); a rebuilt layer is traded with the one it replaced.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "document/undo/undoCmdTable.h"
#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/dynArray.h"

namespace zv {

class CLayerData;
class TFlowImage;

// The layer's pixels cleared (EventLayerClear): transparent, or opaque white in the
// first painting level's documents.
struct CLayerClearUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerClear;
  using Layout = SEvIndexPair;  // the layer, twice

  TFlowImage* flow = nullptr;
  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The layer's alpha set to one value everywhere (eventLayerAlphaChannelFill).
struct CLayerAlphaFillUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerAlphaFill;
  using Layout = SEvIndexPair;  // the layer, then the value

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  uint8_t value = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The layer's alpha inverted (eventLayerAlphaChannelNega).
struct CLayerAlphaInvertUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerAlphaInvert;
  using Layout = SEvIndexPair;  // the layer, twice

  TFlowImage* flow = nullptr;
  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The whole layer flipped, half-turned or its colours inverted (eventLayerCmd); undone
// by doing it again. The alpha's inversion (udcnCmdNotAlpha) goes the same way but
// writes no packet.
struct CLayerFlipUnit {
  static constexpr uint8_t kGroup = kGroupLayer;
  using Layout = SEvIndexPair;  // the layer, twice

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  udCmdName cn = udcnCmdFlipLR;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, udCmdName cn);
  // The packet of cn (kLayerFlipH … kLayerInvert); 0 for a command that writes none.
  static uint8_t codeOf(udCmdName cn);
  // Pushes the record of cn over the whole of layer (at its index) into the history.
  static bool pushUndo(SDocFacets& d, int32_t layer, udCmdName cn);
  // The command over box of its layer, done again to undo and to redo it.
  struct Undo final : IUndoUnit {
    udCmdName cn;
    sBox box;
    Undo(udCmdName c, const sBox& b) : cn(c), box(b) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// The same inside a selection (eventLayerCmdEx): the changed pixels are laid through the
// selection's weights, the alpha too unless noprt is off. Without a selection in force it
// is the whole layer's command and writes that packet.
struct CLayerSelFlipUnit {
  static constexpr uint8_t kGroup = kGroupLayer;
  using Layout = SEvLayerData;  // the layer, the selection, p0: noprt

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t mask = -1;  // -1: the current selection while it acts
  udCmdName cn = udcnCmdFlipLR;
  bool noprt = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, udCmdName cn);
};

// The layer turned a quarter (eventLayerRotate90) into a rebuilt layer.
struct CLayerTurnUnit {
  static constexpr uint8_t kGroup = kGroupLayer;
  using Layout = SEvIndexPair;  // the layer, then 0

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  bool right = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool right);
};

// The layer rotated by an angle or scaled to a size into a rebuilt layer, in the first
// or the second generation (eventLayerRotate, eventLayerRotate2, eventLayerZoom,
// eventLayerZoom2).
struct CLayerResampleUnit {
  static constexpr uint8_t kGroup = kGroupLayer;
  using Layout = SEvLayerData;  // the layer, 0, p0: the angle's bits or the width, p1: the height

  enum eKind : uint8_t { rotate, rotate2, scale, scale2 };
  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  eKind kind = rotate;
  float degrees = 0;
  int32_t width = 0, height = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, eKind kind);
};

// The layer cut through the selection: its alpha scaled down by the selection's weights
// (eventEditCutLayer). The record keeps the box's alpha.
struct CLayerCutUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerCut;
  using Layout = SEvIndexPair;  // the layer, then the selection

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t mask = -1;  // -1: the current selection

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A layer cut to the paper, found by its position in the list: undo and redo trade the
// held layer with the one at that place.
struct SLayerCutOutsideUndo final : IUndoUnit {
  int32_t layerId = -1;  // the layer in the document
  std::unique_ptr<CLayerData> held;
  SLayerCutOutsideUndo();
  ~SLayerCutOutsideUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// A set's members cut to the paper: each held member goes back to the place it names and
// takes the one there.
struct SSetCutOutsideUndo final : IUndoUnit {
  std::vector<std::unique_ptr<CLayerData>> held;
  std::vector<int32_t> at;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// A layer that reaches past the paper cut to it (eventLayerCutOutside, the first form;
// eventLayerCutOutsideEx, which also cuts a set's members and leaves text alone).
struct CLayerCutOutsideUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerCutOutside, kCodeEx = kLayerCutOutsideEx;
  using Layout = SEvIndexPair;  // the layer, twice

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  bool second = false;  // the second form

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool extended);

 private:
  bool runLayer(SDocFacets& d, bool undo) const;
  bool runSet(SDocFacets& d, bool undo) const;
};

// The layer's alpha scaled down through the current selection by its weights
// (eventLayerDeleteWithMaskEx). The record keeps the box's alpha before and after.
struct CLayerClearSelectedUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerDeleteWithMask;
  using Layout = SEvIndexPair;  // the layer, twice

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  struct Undo final : IUndoUnit {
    int32_t layerId = -1;
    sPos at{0, 0};  // the box's corner in the layer's image
    SByteImage before{0, 0, nullptr}, after{0, 0, nullptr};
    bool undone = false;
    bool owns = false;  // the planes are the record's once it is in the history
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override;
  };
};

// A clipping group released (eventReleaseClippingGroup): its base and members clip no
// more. The packet carries the members and the list's length.
struct CLayerClipReleaseUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerClippingRelease;
  using Layout = SEvLayerData;  // the layer, the members, p0: the layers in the list

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The base (found by its identifier) and its members clipped as they were, or released.
  struct Undo final : IUndoUnit {
    int32_t baseId = -1;
    int32_t members = 0;
    bool baseWasClipped = false;
    bool undone = false;
    bool exchange(SUndoUnitTarget& t) override;
  };
};

}  // namespace zv
