// The first generation's seed fill and text as units: the area a seed fill found (or
// the player's recorded channel) painted with the pen's colour or erased, and a text's
// coverage drawn with the pen as the oldest recordings hold it. The packet carries the
// area itself, packed; the undo record is the changed box of the layer's pixels (the
// whole layer replaced when the fill rebuilt it to another extent).
#pragma once
#include <cstdint>

#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class TChannel;

// The area in the flow's alpha, in the layer's pixels, painted or erased
// (eventSeedFillOld); kChanSeed2 erases.
struct CSeedFillUnit {
  static constexpr uint8_t kGroup = kGroupChannel, kKind = kChannelKindSeed;
  using Layout = SEvChannel;  // then the packed area

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  TPoint seed{0, 0};
  bool antiAlias = true, erase = false;

  bool run(SDocFacets& d, bool undo) const;
  // Writes the packet of the area, with the document's selection slot and the profile's
  // fill tolerance and target as they stand.
  bool write(SDocFacets& d, const TChannel& area) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool erase);
};

// The area in the pixels of a layer of size `size` lying at ofs (eventSeedFillEx): the layer
// is first rebuilt to that extent; kChanSeedEx2 erases.
struct CSeedFillExUnit {
  static constexpr uint8_t kGroup = kGroupChannel, kKind = kChannelKindSeedEx;
  using Layout = SEvChannelEx;  // then the packed area

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  TPoint seed{0, 0}, ofs{0, 0};
  sSize size{0, 0};
  const TChannel* area = nullptr;
  bool antiAlias = true, erase = false;

  bool run(SDocFacets& d, bool undo) const;
  bool write(SDocFacets& d) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool erase);
};

// A text's coverage drawn into the active layer with the pen (eventDrawTextOld). Only the
// oldest recordings hold it (kChanText), which plays; the text tool records its text.
struct CTextCoverageUnit {
  static constexpr uint8_t kGroup = kGroupChannel, kCode = kChanText;
  using Layout = SEvChannel;  // then the packed coverage

  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
