// A text drawn with the text tool as a unit: into a new text layer put in at an index,
// into a text layer there already (its text replaced), or into the selection. The text
// goes as status records in front of the packet (a new layer's record, the text's
// attributes, its characters); the player gathers them and hands them over as the
// pending text (IUnitPlayer::takePendingText).
#pragma once
#include <cstdint>
#include <memory>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "document/units/LayerStructureUnits.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

struct SEvTextList;
class TFontList;

// eventDrawText: a text into a layer. A new text layer's undo record takes the layer out
// and puts it back; an edit's trades the text as it was with the layer's.
struct CTextDrawUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerDrawText;
  using Layout = SEvTextDraw;

  int32_t layer = 0;  // the text layer, or where the new one goes
  const TFontList& list;
  TPoint pos{0, 0};
  sBox& box;  // out: the text's box
  bool makeTextLayer = false;
  bool isEventPlay = false;  // the characters' shapes are built again from their outlines

  bool run(SDocFacets& d, bool undo) const;
  // Both codes' packet with what goes in front of it. A text into a layer that is there
  // already works on whatever layer and selection are active, which an undo or a click
  // in the layer list may have changed unrecorded: the target goes first, so that a
  // replay has the same ones active.
  static bool record(CEventRecorder& rec, int32_t layer, sSize paper, TPoint pos, const sBox& box,
                     const SEvTextList& text, bool vert, bool newLayer, bool intoSelection);
  // Both codes: the text goes where the pending text's target says.
  // intoSelection: the form that draws the selection (CTextMaskDrawUnit's row).
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool intoSelection);

  // A new text layer: taken out on undo, put back on redo. Each way it reports the box
  // its text covers, for the picture to be drawn again there.
  struct AddedUndo final : IUndoUnit {
    SLayerAddedUndo added;
    sBox textBox{0, 0, 0, 0};
    bool exchange(SUndoUnitTarget& t) override;
    uint64_t memSize() const override { return added.memSize(); }
  };
};

// eventDrawText with the list's mask flag: the text's coverage replaces the whole current
// selection of the layer it was typed over. Its undo record is the selection's.
struct CTextMaskDrawUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerDrawTextMask;
  using Layout = SEvTextDraw;

  int32_t layer = 0;
  const TFontList& list;
  TPoint pos{0, 0};
  sBox& box;
  bool isEventPlay = false;

  bool run(SDocFacets& d, bool undo) const;
};

}  // namespace zv
