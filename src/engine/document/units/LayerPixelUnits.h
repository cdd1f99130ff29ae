// Commands that change one layer's pixels, as units: clearing it, filling or inverting its
// alpha, flipping, half-turning or inverting it (whole or through the selection), and
// turning or scaling it into a rebuilt layer. The pixel commands keep the layer's image
// records of the undo history (whole image, a box of it, or the command done again);
// a rebuilt layer is traded with the one it replaced.
#pragma once
#include <cstdint>

#include "document/undo/undoCmdTable.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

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
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The packet of cn (kLayerFlipH … kLayerInvert); 0 for a command that writes none.
  static uint8_t codeOf(udCmdName cn);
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
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The layer turned a quarter (eventLayerRotate90) into a rebuilt layer.
struct CLayerTurnUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCodeRight = kLayerRotate90, kCodeLeft = kLayerRotate270;
  using Layout = SEvIndexPair;  // the layer, then 0

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  bool right = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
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
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
