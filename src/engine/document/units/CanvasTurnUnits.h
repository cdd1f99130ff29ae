// The whole canvas turned a quarter right or left, as a unit: the layers alone
// (kDocRotate90, kDocRotate270), the layers and the rulers (kDocRotate90WithRuler,
// kDocRotate270WithRuler), or the layers, the rulers, the layer masks and the selections
// (kDocRotate90All, kDocRotate270All). The packet is its code alone. The undo record
// turns the canvas back and then holds the other direction, so each undo or redo turns
// the way the last one did not.
#pragma once
#include <cstdint>
#include <memory>

#include "document/undo/undoCmdTable.h"
#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"

namespace zv {

class TRulerMngr;

// EventEditRotate, EventEditRotateWithRuler and EventEditRotateAll.
struct CCanvasTurnUnit {
  static constexpr uint8_t kGroup = kGroupDocument;
  using Layout = void;  // the code is the whole packet

  enum eReach : uint8_t { layersOnly, withRulers, withEverything };

  bool right = true;
  eReach reach = layersOnly;

  // Turns the canvas; with undo, records the packet and pushes the record as one step,
  // or turns nothing. Memory running out is reported here and refuses the command.
  bool run(SDocFacets& d, bool undo) const;
  // The form of each row: the reach, each way round (its number: reach * 2, plus one to the left).
  enum class eForm : uint16_t {
    right,
    left,
    rightWithRulers,
    leftWithRulers,
    rightWithEverything,
    leftWithEverything
  };
  eForm form() const { return eForm(reach * 2 + (right ? 0 : 1)); }
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, eForm form);

  struct Undo final : IUndoUnit {
    bool right;    // the way the next exchange turns
    eReach reach;
    sBox box;      // the active layer's extent when the record was made, turned along
    std::unique_ptr<TRulerMngr> rulers;  // the forms with rulers: the rulers to trade back
    Undo(bool r, eReach e);
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
  };
};

}  // namespace zv
