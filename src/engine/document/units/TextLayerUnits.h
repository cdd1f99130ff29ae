// The text-layer commands as units: a text layer's text moved by an offset. The text's
// place is traded with the layer's each way; a linked layer mask goes along.
#pragma once
#include <cstdint>
#include <memory>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

struct SUndoTextState;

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

}  // namespace zv
