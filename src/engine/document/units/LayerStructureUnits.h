// Commands that add one layer to the list, take one out, copy it or move it, as units:
// add, delete, duplicate and move to another place in the list. Their undo records own a layer
// exactly while it is out of the list, so what a dropped record frees follows from its
// type.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/pixel.h"

namespace zv {

class CLayerData;
class TFlowImage;

// A deleted layer: held until undo puts it back at its index; redo takes it out again
// from the entry that was active when it was deleted.
struct SLayerDeletedUndo final : IUndoUnit {
  int32_t layerId = -1;
  int32_t index = 0;
  int32_t activeId = -1;  // the layer active when the delete began
  std::unique_ptr<CLayerData> held;
  SLayerDeletedUndo();
  ~SLayerDeletedUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// An added layer (a copy): the list's while it is in it; undo takes it out into the
// record and makes the source active, redo puts it back.
struct SLayerAddedUndo final : IUndoUnit {
  int32_t layerId = -1;
  int32_t index = 0;        // where it was added
  int32_t activeAfter = 0;  // the entry active once it is taken out
  // The layer took the next default name: undo gives the name back and redo takes it
  // again, so a recording (where undone commands are gone) names the next layer alike.
  bool named = false;
  std::unique_ptr<CLayerData> held;
  SLayerAddedUndo();
  ~SLayerAddedUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// A layer moved in the list: the two indexes traded each way.
struct SLayerMovedUndo final : IUndoUnit {
  int32_t layerId = -1;
  int32_t from = 0, to = 0;
  bool exchange(SUndoUnitTarget& t) override;
};

// A new layer put in at an index (eventLayerAdd and its forms). Plain: cleared through
// the flow; filled (the Ex forms): filled with a colour and titled; fast: the flow only
// cleared to the mode's ground, the fast filled form in the layer's image mode. A replay
// first makes the target layer of the recording active, and gives the new layer the
// transparency lock it was made with.
struct SLayerAdd {
  enum eForm : uint8_t { plain, filled, fast, fastFilled };
  TFlowImage* flow = nullptr;
  int32_t index = 0;
  int32_t width = 0, height = 0;
  TLayerMode mode = LM_STD;
  uint8_t opacity = 255;
  bool visible = true;
  eForm form = plain;
  uint32_t color = 0;   // the filled forms
  std::string caption;  // the filled forms; UTF-8

  bool run(SDocFacets& d, bool undo) const;
};

// The short forms: plain and fast.
struct CLayerAddUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerNew, kCodeFast = kLayerNewFast;
  using Layout = SEvLayerNew;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, SLayerAdd::eForm form);
  // code: the row's of the form written (commandCodeOf); locked: the transparency lock.
  static bool record(CEventRecorder& rec, uint8_t code, uint16_t index, int32_t width, int32_t height,
                     uint8_t mode, uint8_t opacity, bool visible, bool locked);
};

// The filled forms, their caption after the layout: UTF-16, or in 8-bit characters of
// the legacy code page in the oldest recordings (kLayerNewEx, only played).
struct CLayerAddFilledUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerNewExW,
                           kCodeFast = kLayerNewFastEx;
  using Layout = SEvLayerNewEx;
  static constexpr uint16_t kNarrowCaption = 0x100;
  // The form of each row: the SLayerAdd form, with kNarrowCaption for the oldest.
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, uint16_t form);
  // code: the row's of the form written (commandCodeOf); locked: the transparency lock.
  static bool record(CEventRecorder& rec, uint8_t code, uint16_t index, int32_t width, int32_t height,
                     uint8_t mode, uint8_t opacity, uint32_t color, const std::u16string& caption,
                     bool visible, bool locked);
};

// One layer deleted (EventLayerDelete); sets and groups go through their own commands.
struct CLayerDeleteUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerDelete;
  using Layout = SEvIndexPair;  // the layer, twice

  TFlowImage* flow = nullptr;
  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  static bool record(CEventRecorder& rec, uint16_t layer);
};

// One layer copied to just above itself (eventLayerCopy).
struct CLayerDuplicateUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerDuplicate;
  using Layout = SEvIndexPair;  // the layer, twice

  TFlowImage* flow = nullptr;
  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  static bool record(CEventRecorder& rec, uint16_t layer);
};

// One layer moved to another place in the list (EventLayerInsert).
struct CLayerMoveUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCode = kLayerInsert;
  using Layout = SEvIndexPair;  // the layer, then where it goes

  TFlowImage* flow = nullptr;
  int32_t layer = 0;
  int32_t to = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  static bool record(CEventRecorder& rec, uint16_t layer, uint16_t to);
};

// Two layers linked or unlinked (eventLayerLink): the packet is named for which.
struct CLayerLinkUnit {
  static constexpr uint8_t kGroup = kGroupLayer, kCodeLink = kLayerLink, kCodeUnlink = kLayerUnlink;
  using Layout = SEvIndexPair;  // the primary layer, then the other

  int32_t primary = 0;
  int32_t secondary = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
  // Every entry's link index, traded with the list's each way: a set's end entry writes
  // its link to the set's begin entry too, so more than the two named entries may change.
  struct Undo final : IUndoUnit {
    std::vector<int32_t> links;
    bool exchange(SUndoUnitTarget& t) override;
  };
};

}  // namespace zv
