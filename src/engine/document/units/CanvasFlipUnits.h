// The whole canvas mirrored, turned half round or inverted, as units: over the shown
// layers (kDocVisFlipH … kDocVisInvert), whose undo record names the layers it changed so
// that undoing it leaves the layers hidden then alone, and over every layer (kDocAllFlipH
// … kDocAllInvert, the forms that turn the rulers with it, and the forms that take the
// selections and layer masks along). Each of these is its own inverse: undo and redo do
// the command again.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "document/undo/undoCmdTable.h"
#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"

namespace zv {

class TRulerMngr;

// eventVisLayerCmd: udcnCmdVisFlipLR, udcnCmdVisFlipTB, udcnCmdVisNot or udcnCmdVisRot180.
struct CShownLayersFlipUnit {
  static constexpr uint8_t kGroup = kGroupDocument;
  using Layout = void;  // the code is the whole packet

  udCmdName cn = udcnCmdVisFlipLR;

  bool run(SDocFacets& d, bool undo) const;
  // Each row's form is the command it plays and records.
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, udCmdName cn);
  struct Undo final : IUndoUnit {
    udCmdName cn;
    std::vector<int32_t> changed;  // the identifiers of the layers it changed
    Undo(udCmdName c, std::vector<int32_t> ids) : cn(c), changed(std::move(ids)) {}
    bool exchange(SUndoUnitTarget& t) override;
  };
};

// eventAllLayerCmd: the four above over every layer, udcnCmd…WithRuler and udcnCmd…All.
struct CAllLayersFlipUnit {
  static constexpr uint8_t kGroup = kGroupDocument;
  using Layout = void;  // the code is the whole packet

  udCmdName cn = udcnCmdVisFlipLR;

  bool run(SDocFacets& d, bool undo) const;
  // Each row's form is the command it plays and records.
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, udCmdName cn);
  struct Undo final : IUndoUnit {
    udCmdName cn;
    std::unique_ptr<TRulerMngr> rulers;  // the forms with rulers: the rulers to trade back
    explicit Undo(udCmdName c);
    ~Undo() override;
    bool exchange(SUndoUnitTarget& t) override;
  };
};

}  // namespace zv
