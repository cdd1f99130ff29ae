// The text-layer commands as units: a text layer's text moved by an offset (the text's
// place traded with the layer's each way; a linked layer mask goes along), and a text
// layer pasted from another document.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

struct SUndoTextState;
struct SEvTextList;
struct SZlyHeader;
struct SBlkTextData;
class TFontList;

// A text layer's text moved (eventTextMove).
struct CTextMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerMoveText;
  using Layout = SEvTextMove;

  int32_t layer = 0;
  int32_t dx = 0, dy = 0;

  bool run(SDocFacets& d, bool undo) const;
  // Written with the target, as a text edit: the active layer may have changed unrecorded.
  static bool record(CEventRecorder& rec, int32_t layer, int32_t dx, int32_t dy);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The text's place and box as they were, traded with the layer's.
  struct Undo final : IUndoUnit {
    int32_t layerId = -1;
    std::unique_ptr<SUndoTextState> state;
    Undo();
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// A new paper-sized text layer just above the active entry (eventPasteNewTextLayer),
// drawing the pasted characters at the text block's place, with the header's attributes
// and the name. Its undo record is the added layer's. The characters go as status records
// in front of the packet.
struct CTextPasteUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerPasteText;
  using Layout = SEvPasteTextHead;  // then the layer header (72 bytes), the text block (40), the name

  const SZlyHeader* header = nullptr;
  const std::u16string* name = nullptr;
  const SBlkTextData& text;
  const TFontList& chars;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // The characters as status records, then the packet: the layer header and the text
  // block as the document file stores them, and the title (the text when it is empty).
  static bool record(CEventRecorder& rec, const uint8_t* header72, const uint8_t* textBlock40,
                     const SEvTextList& text, const std::u16string& title);
};

}  // namespace zv
