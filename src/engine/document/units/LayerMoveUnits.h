// The commands that move a layer with the entries that go along with it, as units: a
// linked-level group (its head and members), a layer and the layers linked to it, a
// layer dragged with every entry that moves together with it, and chosen layers, each
// alone or with the selection. They share one undo record: a raster entry the move would
// leave short of the paper is rebuilt at its new extent and traded, the other entries
// move in place (text layers of a drag move their text, a set's end its linked mask).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "document/units/LayerPlaceUnits.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class CLayerData;

// What the move did to each entry from first on, and the other version of every rebuilt
// one. One exchange moves everything by the offset and the next moves it back: the
// command applies the move through it too, so apply, undo and redo are the same steps.
struct SMovedEntriesUndo final : IUndoUnit {
  enum eHow : uint8_t { untouched, shifted, textMoved, maskMoved, traded };
  int32_t head = 0;   // the entry the command named; active after undo and redo
  int32_t first = 0;  // the entry of hows[0]
  TPoint ofs{0, 0};
  bool undone = true;  // the document holds the entries before the move
  std::vector<eHow> hows;
  std::vector<std::unique_ptr<CLayerData>> held;  // for traded entries, the version out of the list
  SMovedMask mask;                                // index -1: no selection moved
  bool headBox = true;  // undo and redo report the head's whole box, else the record's own
  SMovedEntriesUndo();
  ~SMovedEntriesUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// The entries from layer (count of them, a linked-level group) moved by ofs
// (eventLayerGroupMove), with the selection in slot mask when it holds one
// (eventLayerGroupSelectMove; the packet is then the second code).
struct CLayerGroupMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayerGroup, kCode = kLayerGroupMove,
                           kCodeSelect = kLayerGroupSelectMove;
  using Layout = SEvLayerGroupMove;  // count: the entries; resv: the layer count (and the slots', high)

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t count = 0;
  int32_t mask = -1;
  TPoint ofs{0, 0};

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool select);
};

// A layer and the layers linked with it moved by ofs (eventLayerLinkMove), with the
// selection in slot mask when it holds one (eventLayerLinkSelectMove, the next unit's
// packet).
struct CLayerLinkMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerLinkMove;
  using Layout = SEvLayerMove;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t mask = -1;
  TPoint ofs{0, 0};

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The packet of a link move that took the selection along.
struct CLayerLinkSelectMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerLinkSelectMove;
  using Layout = SEvLayerSelectMove;

  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The chosen layers moved by ofs (EventMultipleLayersMove): raster layers move, text
// layers move their text and a set's end its linked mask; with the selection the
// current selection goes along (the packet is then the second code). The packet lists
// the layers after its head.
struct CLayersMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayersMove, kCodeSelect = kLayersMoveMask;
  using Layout = SEvLayersMoveHead;

  TFlowImage* flow = nullptr;
  const std::vector<int32_t>* layers = nullptr;  // sorted, each once, every one in the list
  TPoint ofs{0, 0};
  bool withSelection = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A layer dragged by ofs with every entry that moves together with it: its raster layers
// move, its text layers move their text; with the selection too the current selection
// goes along (eventLayerMoveEx2; the packet's kind byte says which).
struct CLayerDragMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerMoveMask;
  using Layout = SEvLayerMove;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  TPoint ofs{0, 0};
  bool withSelection = false;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
