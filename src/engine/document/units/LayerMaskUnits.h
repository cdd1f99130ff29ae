// The commands that put a mask on a layer, take it off or apply it, as units: a new
// mask (plain, from the layer's transparency or from a selection), its delete and its
// merge into the layer's alpha. Each writes its packet first and is taken back whole
// when its undo record cannot be kept.
#pragma once
#include <cstdint>
#include <memory>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/exUtils.h"

namespace zv {

class CLayerData;
class CMaskData;
struct TLayerMaskData;

// Loads the layer's mask into the flow's alpha when that mask is the one edited: while
// the layer's pixels are edited the flow's alpha is the stroke's coverage and stays clear.
void loadEditedMask(TPaper& paper, int32_t index, CLayerData& ld);

// The mask settings a layer keeps while it has no mask (position, switches, link,
// ground): a mask taken off gives them back as they were before it was put on.
struct SMaskSettings {
  TPoint viewPos{0, 0};
  bool enabled = false, link = false;
  uint8_t ground = 0;
  static SMaskSettings of(const TLayerMaskData& m);
  void putInto(TLayerMaskData& m) const;
};

// A layer's mask taken off or put on: the record holds the mask while it is off the
// layer, and each exchange puts it on or takes it off again. A mask made from a
// selection took the selection out of its slot: the record trades the slot's content
// with the selection it holds as well.
struct SLayerMaskSwapUndo final : IUndoUnit {
  int32_t layerId = -1;
  std::unique_ptr<TLayerMaskData> mask;  // the mask while it is off the layer
  int32_t selection = -1;                // the selection's slot; -1 when none was used
  std::unique_ptr<CMaskData> selectionHeld;
  SMaskSettings bare;  // the layer's while it has no mask
  SLayerMaskSwapUndo();
  ~SLayerMaskSwapUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// A new mask on a layer (EventLayerMaskCreate), or one made from the layer's
// transparency (EventLayerMaskCreateFromTransparency, kMaskFromTransparency).
struct CLayerMaskCreateUnit {
  static constexpr uint8_t kGroup = kGroupLayerMask, kCode = kMaskCreate;
  using Layout = SEvMaskCreate;

  int32_t layer = 0;
  uint8_t type = 0;  // TLayerMaskCreateType; the transparency form has none
  bool fromTransparency = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool fromTransparency);
};

// A new mask made from a selection, which leaves the list (EventLayerMaskCreateFromSelection).
struct CLayerMaskFromSelectionUnit {
  static constexpr uint8_t kGroup = kGroupLayerMask, kCode = kMaskFromSelection;
  using Layout = SEvMaskCreate;

  int32_t layer = 0;
  int32_t selection = 0;
  uint8_t type = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A layer's mask deleted (EventLayerMaskDelete).
struct CLayerMaskDeleteUnit {
  static constexpr uint8_t kGroup = kGroupLayerMask, kCode = kMaskDelete;
  using Layout = SEvMaskValue;

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A raster layer's mask applied to its alpha (EventLayerMaskMerge): the layer is
// replaced by one without the mask, which its record holds.
struct CLayerMaskMergeUnit {
  static constexpr uint8_t kGroup = kGroupLayerMask, kCode = kMaskMerge;
  using Layout = SEvMaskValue;

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A layer's mask moved by (dx, dy), the active selection with it when asked
// (EventLayerMaskMove). A mask that still covers the paper only changes its position;
// another is rebuilt at its new extent, and its record holds the old one.
struct CLayerMaskMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayerMask, kCode = kMaskMove;
  using Layout = SEvLayerSelectMove;  // the layer, the active selection, the offset; option: 1 moves it too

  int32_t layer = 0;
  int32_t dx = 0, dy = 0;
  bool moveSelection = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The offset to move back by (its sign turns with each exchange), and the mask the move
  // replaced when it rebuilt it.
  struct Undo final : IUndoUnit {
    int32_t layerId = -1;
    int32_t selection = -1;  // the selection that moved too; -1 when none
    TPoint back{0, 0};
    std::unique_ptr<TLayerMaskData> held;
    Undo();
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override;
  };
};

// Every pixel of a layer's mask set to one value (EventLayermaskFill), as older recordings
// hold it; the command records itself as a mask rectangle over the paper now, so this
// packet is only played.
struct CLayerMaskFillUnit {
  static constexpr uint8_t kGroup = kGroupLayerMask, kCode = kMaskFillAll;
  using Layout = SEvMaskValue;  // the layer; value: the mask value

  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
