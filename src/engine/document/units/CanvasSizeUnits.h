// The canvas given a new size as units: resized with the picture placed in it
// (kDocResizeOld, kDocResize), resampled to a new resolution (kDocResolutionOld …
// kDocResolutionHQ3b) and cropped to a box (kDocCrop, kDocCropOld, kDocCropEx).
//
// With the history on, each builds the new layer list (and the resampled selections and
// the moved or scaled rulers) aside and trades it in whole; its undo record keeps what it
// traded out and trades it back. Without the history the paper changes in place, whole or
// not at all, and the history is dropped.
#pragma once
#include <cstdint>
#include <memory>

#include "document/undo/undoCmdTable.h"
#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class CMaskMngr;
class IEventSource;
class TRulerMngr;

// The record of a whole-canvas size change: the layer list, the selections (a resample
// scales them) and the rulers the other side of the change holds. The selections that a
// resize or crop keeps move by shift, the other way each time.
struct CCanvasSizeUndo final : IUndoUnit {
  std::unique_ptr<CLayerMngr> layers;
  std::unique_ptr<CMaskMngr> masks;
  std::unique_ptr<TRulerMngr> rulers;
  TPoint shift{0, 0};  // what the next exchange moves the selections by (moveMask's sense)

  CCanvasSizeUndo();
  ~CCanvasSizeUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
  uint64_t memSize() const override;
};

// eventEditResize (the rulers stay) and eventEditResize2 (they move with the picture).
struct CCanvasResizeUnit {
  static constexpr uint8_t kGroup = kGroupDocument;
  using Layout = SEvDocResize;
  using Undo = CCanvasSizeUndo;

  TFlowImage* flow = nullptr;
  int32_t width = 0, height = 0;
  int32_t place = 0;  // where the old picture lies in the new canvas (pgt…)
  int32_t version = 0;
  bool withRulers = false;

  bool run(SDocFacets& d, bool undo) const;
  // Both forms write kDocResize; the older packet's row plays the form whose rulers stay.
  bool record(CEventRecorder& rec) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool withRulers);
};

// eventEditResolutionOld, …HQ, …HQ2 and …HQ3 (that one with the rulers scaled, and with
// the text option it writes kDocResolutionHQ3b).
struct CCanvasResampleUnit {
  static constexpr uint8_t kGroup = kGroupDocument;
  using Layout = SEvDocResolution;
  using Undo = CCanvasSizeUndo;
  enum eKind : uint8_t { old, hq, hq2, hq3 };

  TFlowImage* flow = nullptr;
  int32_t width = 0, height = 0;
  int32_t version = 0;
  eKind kind = old;
  bool textOpt = false;  // hq3: text laid out again at the new size

  bool run(SDocFacets& d, bool undo) const;
  // Every text layer's text goes first, for the player to lay it out again. Each form
  // writes its own code: a replay of another would scale rulers or text spacing the
  // painter's change left alone.
  bool record(CEventRecorder& rec, const IEventSource& document) const;
  // The form of each row: the routine, and for the third whether the text is laid out again.
  enum class eForm : uint16_t { old, hq, hq2, hq3, hq3Text };
  eForm form() const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, eForm form);
};

// eventEditCrop (the rulers stay) and eventEditCrop2 (they move with the picture):
// kDocCropOld and kDocCropEx; kDocCrop is the first form's packet (CCanvasCropFirstUnit).
struct CCanvasCropUnit {
  static constexpr uint8_t kGroup = kGroupDocument;
  using Layout = SEvDocCropEx;
  using Undo = CCanvasSizeUndo;

  TFlowImage* flow = nullptr;
  int32_t layer = 0;  // the active layer, as recorded
  sBox box{0, 0, 0, 0};
  int32_t version = 0;
  bool withRulers = false;

  bool run(SDocFacets& d, bool undo) const;
  // Both forms write kDocCropEx; the rows play the first layout (no version), the form whose
  // rulers stay and the one that moves them.
  bool record(CEventRecorder& rec) const;
  enum class eForm : uint16_t { first, rulersStay, withRulers };
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, eForm form);
};
// kDocCrop: the same crop in the first, shorter layout (no version), played alike.
struct CCanvasCropFirstUnit : CCanvasCropUnit {
  using Layout = SEvDocCrop;
};

// Whether every entry's image and layer mask can take the sizes a resample to size gives
// them (routine 1: the first forms, which drop the layer masks): a side of one pixel can
// round to none. Asked before anything changes, so that a resample it refuses leaves the
// document as it was.
bool canvasResampleFits(CLayerMngr& L, sSize size, int32_t routine);

}  // namespace zv
