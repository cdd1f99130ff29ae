// The free transform as units: the selection, the active layer with what moves with it,
// its layer mask, or chosen layers, each alone or within the selection, transformed by
// the frame the transformer holds. New layers, masks and selection are built aside and
// swapped in together with one packet and one undo record; the oldest recorded form,
// four corners, only replays.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "transform/transformTypes.h"

namespace zv {

class CLayerData;
class CMaskData;
class TSelectTransform;

// The transformed layers' other versions, by index, and the selection's when it was
// transformed along: each exchange trades them with the document's.
struct STransformedUndo final : IUndoUnit {
  struct SEntry {
    int32_t index = 0;
    std::unique_ptr<CLayerData> held;
  };
  int32_t slot = -1;  // the selection's slot; held only when the selection was transformed
  std::vector<SEntry> entries;
  std::unique_ptr<CMaskData> selection;
  STransformedUndo();
  ~STransformedUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// What one transform applies: the frame set up in transformer, and the packet's fields.
struct STransformCall {
  TSelectTransform* transformer = nullptr;
  const std::vector<int32_t>* layers = nullptr;  // the chosen layers' form; null otherwise
  bool before6208 = false;                       // a set's linked mask stays where it is
  eTransformMethod method = tmHomography;
  const TPointF* points = nullptr;
  int32_t count = 0;
  bool simple = false;
  eTransformTarget target = ttLayerImage;
  eMappingMethod mapping = mmAnisotropic;
  uint32_t perspective = 0;
  uint32_t version = 0;

  // Applies it (undo: with its packet and undo record); false with nothing changed.
  bool run(SDocFacets& d, bool undo) const;
};

// The active layer (with what moves with it) or its mask transformed (eventFreeTransformEx).
// The layer image alone records this packet; the other targets record the next unit's.
struct CFreeTransformUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerFreeTransformEx;
  using Layout = SEvFreeTransform;  // then count control points
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The free transform packet of the selection, and of a layer's targets other than its image alone.
struct CSelFreeTransformUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelFreeTransformEx;
  using Layout = SEvFreeTransform;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// Chosen layers transformed together (eventSelectedLayersTransform).
struct CLayersFreeTransformUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayersFreeTransform;
  using Layout = SEvFreeTransform;  // then layerCount layer indexes, then count control points
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The oldest form (eventFreeTransform): the layer, the layer and the selection, or the
// selection alone moved to four corners. Only recordings of earlier releases hold it.
struct CFreeTransformOldUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerFreeTransform, kCodeBoth = kLayerBothFreeTransform;
  using Layout = SEvFreeTransformOld;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

struct CSelFreeTransformOldUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelFreeTransform;
  using Layout = SEvFreeTransformOld;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
