// The selections a recorded channel carries, as units: the area a wand found, the
// selection of a colour range and a text's shape. Each puts its selection in the
// current slot, writes its packet (the channel packed) and pushes the replaced
// selection's record as one step, or changes nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/mask2Mngr.h"

namespace zv {

class TChannel;
struct SColorMask;
struct SPicCol;

// A recorded channel of w x h bytes put into dst with its corner at (x0, y0), as much as
// lies on it; the rest of dst is cleared.
void putRecordedChannel(TChannel& dst, const uint8_t* pixels, int32_t w, int32_t h, int64_t x0, int64_t y0);

// The area a wand found made the current selection (eventMagicWandOld: paper-sized at the
// paper origin; eventMagicWandEx: at ofs with the channel's size). The packet holds the
// area's non-zero part; the wand's own search runs before (eventMagicWand).
struct CSelectWandUnit {
  static constexpr uint8_t kGroup = kGroupChannel, kCode = kChanWand, kCodeEx = kChanWandEx;
  static constexpr uint8_t kKind = kChannelKindWand, kKindEx = kChannelKindWandEx;
  using Layout = SEvChannel;  // then the packed channel

  int32_t layer = 0;
  TPoint seed{0, 0}, ofs{0, 0};
  bool ex = false;
  const TChannel* area = nullptr;
  eMaskAddType mat = matNew;
  bool antiAlias = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool isEx);
};
struct CSelectWandExUnit : CSelectWandUnit {
  using Layout = SEvChannelEx;
};

// The channel a colour range selected, of the source's size, made a selection at the
// layer's place (or the paper's origin for the visible picture) (applyColorRangeSelection).
// The range's colours go in a record in front of the packet.
struct CSelectColorRangeUnit {
  static constexpr uint8_t kGroup = kGroupChannel, kCode = kChanColorRange, kKind = kChannelKindColorRange;
  using Layout = SEvChannel;  // then the packed channel

  const TChannel* channel = nullptr;
  int32_t layer = 0;
  int32_t slot = -1;
  const std::vector<SPicCol>* colours = nullptr;
  const SColorMask* param = nullptr;
  bool record = true;  // false: the replay's form, which writes nothing

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The range record (the mode and the picked colours) in front of the packet, which go
  // together or not at all.
  static bool writeRange(CEventRecorder& rec, uint16_t layer, uint16_t slot, int32_t mode, bool isVRAM,
                         const std::vector<SPicCol>& cols, const TChannel& ch, uint8_t mat);
};

// A text's shape, in the flow's alpha, made the current selection of a layer
// (eventSelectText). No packet of its own: the text tool records the text, and only the
// older recordings hold the shape (kChanTextMask), which plays.
struct CSelectTextShapeUnit {
  static constexpr uint8_t kGroup = kGroupChannel, kCode = kChanTextMask;
  using Layout = SEvChannel;  // then the packed channel

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  eMaskAddType mat = matNew;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
