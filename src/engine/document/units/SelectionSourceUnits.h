// The commands between the selection and the layers as units: a new selection made from
// a layer's lightness or opacity, from a layer set's members or from a layer's mask, or
// pasted; the selection put into a layer's alpha; a layer split by the selection. Each
// changes the document, writes its packet and pushes its undo record as one step, or
// changes nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/dynArray.h"
#include "pixels/exUtils.h"

namespace zv {

class CLayerData;
class TChannel;

// ---- typed undo records ----

// A layer split off its source by the selection: the split-off layer is the list's
// while it is in it and the record's while it is out; the source's alpha plane from
// before the split (or after it, once undone) trades places with the source's own.
struct SLayerSplitUndo final : IUndoUnit {
  int32_t sourceId = -1, addedId = -1;
  int32_t addedAt = 0;  // where the split-off layer goes back
  SByteImage alpha{0, 0, nullptr};
  std::unique_ptr<CLayerData> held;
  SLayerSplitUndo();
  ~SLayerSplitUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// ---- the commands ----

// A new selection after a slot (by default the current one) from a layer's lightness
// (0, inverted) or opacity (1), made current (eventSelectFromLayer); the older
// conversions of recordings made before 5.507 record their own code
// (eventSelectFromLayerBefore5507).
struct CSelectFromLayerUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelFromLayer;
  using Layout = SEvSelectData;  // the layer, the slot it goes after; d0 the conversion

  int32_t layer = 0;
  int32_t slot = -1;
  int32_t convert = 0;
  bool before5507 = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool before5507);
};

// A new selection after a slot from the opacity of the members of the layer set ending
// at end (eventSelectFromLayerset); older: the transfer of recordings made before 5.504.
struct CSelectFromSetUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelFromLayerset2;
  using Layout = SEvSelectData;  // the set's end, the slot it goes after; d0 1, or 0 for the older transfer

  int32_t end = 0;
  int32_t slot = -1;
  bool older = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A new selection after a slot from a layer's mask (eventSelectFromLayerMask).
struct CSelectFromLayerMaskUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelFromLayerMask;
  using Layout = SEvSelectData;  // the layer, the slot it goes after

  int32_t layer = 0;
  int32_t slot = -1;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A channel pasted as a new selection at a slot, made current (eventPasteMask): only the
// channel's non-zero part is kept, placed so that it selects the same paper.
struct CSelectPasteUnit {
  static constexpr uint8_t kGroup = kGroupChannel, kCode = kChanPaste;
  using Layout = SEvChannelPaste;  // then the title and the packed channel

  int32_t slot = 0;
  const TChannel* channel = nullptr;
  TPoint viewPos{0, 0};
  std::string title;  // UTF-8

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The packet of the selection put in at slot: part its non-zero part, viewPos where
  // that part lies; false, with nothing written, when part selects nothing.
  static bool record(CEventRecorder& rec, uint16_t slot, const TChannel& part, uint8_t addType,
                     SEvPoint viewPos, const std::u16string& title);
};

// A selection (by default the current one) put into a layer's alpha
// (eventSelectCopyLayerAlphaChannel); the undo record is the layer's alpha.
struct CSelectToLayerAlphaUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelFromLayerAlpha;
  using Layout = SEvIndexPair;  // the layer, the slot

  int32_t layer = 0;
  int32_t slot = -1;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The selected part of a raster layer made a new layer above it, which becomes active;
// unless copy is set the source loses that part (ver 0: the two composite back; ver 1:
// alpha scaled by 1 - m) (eventSelectSplitLayer). The first form's packet has no room
// for the copy switch: a copy, or the second version, records the second form.
struct CSelectSplitLayerUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelSplitLayer;
  using Layout = SEvIndexPair;  // the layer, the slot

  int32_t layer = 0;
  int32_t slot = -1;
  int32_t ver = 0;
  bool copy = false;

  bool run(SDocFacets& d, bool undo) const;
  // second: the second form, with the version and the copy switch (CSelectSplitLayer2Unit).
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool second);
};
// The second form: d0 holds the version in its low word, whether to copy in its high.
struct CSelectSplitLayer2Unit : CSelectSplitLayerUnit {
  using Layout = SEvSelectData;
};

}  // namespace zv
