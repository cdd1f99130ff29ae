// The selection list's own commands as units: which selection is current, its name,
// whether the selection shows and acts, a new, removed, copied or moved slot, an
// inverted selection and the current one moved on the paper. Each changes the list,
// writes its packet and pushes its typed undo record as one step, or changes nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/undo/undoCmdTable.h"
#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/mask2Mngr.h"

namespace zv {

class CMaskData;
class CMaskMngr;

// What a replayed selection command asks the window to draw again.
constexpr uint8_t kSelectionUpdates = kUnitAnts | kUnitSelectWin;

// The selection list an undo record works on; null when the document has none.
CMaskMngr* selectionList(SUndoUnitTarget& t);

// Writes a selection packet (group 10) of the unit's layout, then var.
bool writeSelectPacket(SDocFacets& d, uint8_t code, const void* r, uint32_t n, const void* var = nullptr,
                       uint32_t vlen = 0);

// Pushes the record of a selection replaced in slot under the layer it names; the record
// takes old (the selection replaced) once it is kept. keepSwitches: the command switches
// the selection on, and the record keeps the switches as they are now to give them back.
bool pushSelectionReplaced(SDocFacets& d, int32_t layer, int32_t slot, std::unique_ptr<CMaskData>& old,
                           bool keepSwitches);

// Pushes the record of a selection replaced in slot by its transformed self under the
// transform's layer, reporting box; the record takes old once it is kept.
bool pushSelectionTransformed(SDocFacets& d, int32_t layer, int32_t slot, std::unique_ptr<CMaskData>& old,
                              const sBox& box);

// Puts md, a new selection, into the list at `at`, makes it current and switches the
// selection on. With undo it writes its packet through record and pushes its record
// (kind cn) under layer, or puts the list and the switches back: all or nothing.
bool insertNewSelection(SDocFacets& d, int32_t layer, int32_t at, bool undo, udCmdName cn,
                        std::unique_ptr<CMaskData> md, const std::function<bool()>& record);

// ---- typed undo records of the selection list ----

// The current slot before (and, once exchanged, after) the command.
struct SSelectCurrentUndo final : IUndoUnit {
  int32_t index;
  explicit SSelectCurrentUndo(int32_t i) : index(i) {}
  bool exchange(SUndoUnitTarget& t) override;
};

// A slot that a command filled or emptied: the record holds the selection while it is
// out of the list. counted: the slot took a default name, whose counter follows it out
// and back in. A command that switched the selection on keeps the switches it found, to
// trade them as well.
struct SSelectSlotUndo final : IUndoUnit {
  int32_t at = 0;
  int32_t id = -1;                        // the selection's unique identifier
  int32_t currentOut = 0, currentIn = 0;  // the current slot with the selection out, in
  bool counted = false;
  bool switches = false, visible = false, enabled = false;
  std::unique_ptr<CMaskData> held;  // the selection while it is out of the list
  SSelectSlotUndo(int32_t slot, int32_t uid, int32_t out, int32_t in, bool counts);
  ~SSelectSlotUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
};

// A selection moved from one slot to another; each exchange moves it back and makes
// its slot current.
struct SSelectOrderUndo final : IUndoUnit {
  int32_t to, from;
  // The slot current after this exchange, and after the next: the slot that was current
  // before the move comes back with its undo, the moved one with its redo.
  int32_t current, other;
  SSelectOrderUndo(int32_t t, int32_t f, int32_t cur, int32_t next) : to(t), from(f), current(cur), other(next) {}
  bool exchange(SUndoUnitTarget& t) override;
};

// A selection replaced in its slot: the record holds the other one. A command that
// switched the selection on keeps the switches it found, to trade them as well.
struct SSelectReplaceUndo final : IUndoUnit {
  int32_t slot = 0;
  int32_t id = -1;  // the selection now in the slot
  std::unique_ptr<CMaskData> held;
  bool switches = false, visible = false, enabled = false;
  int32_t current = -1;  // the current slot to trade as well; -1 when the command kept it
  SSelectReplaceUndo(int32_t s, int32_t uid);
  ~SSelectReplaceUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
};

// A selection replaced by its transformed self: the record holds the other one. Each
// exchange reports the transform's box and makes the transform's layer active again.
struct SSelectTransformUndo final : IUndoUnit {
  int32_t slot = 0;
  int32_t id = -1;  // the selection now in the slot
  std::unique_ptr<CMaskData> held;
  SSelectTransformUndo(int32_t s, int32_t uid);
  ~SSelectTransformUndo() override;
  bool exchange(SUndoUnitTarget& t) override;
};

// A selection inverted in place: each exchange inverts it again.
struct SSelectInvertUndo final : IUndoUnit {
  int32_t slot, id;
  SSelectInvertUndo(int32_t s, int32_t uid) : slot(s), id(uid) {}
  bool exchange(SUndoUnitTarget& t) override;
};

// A selection's name.
struct SSelectNameUndo final : IUndoUnit {
  int32_t slot;
  std::string name;
  SSelectNameUndo(int32_t s, std::string n) : slot(s), name(std::move(n)) {}
  bool exchange(SUndoUnitTarget& t) override;
};

// Whether the selection shows and acts.
struct SSelectStateUndo final : IUndoUnit {
  bool visible, enabled;
  SSelectStateUndo(bool v, bool e) : visible(v), enabled(e) {}
  bool exchange(SUndoUnitTarget& t) override;
};

// The current selection moved on the paper by (dx, dy) back; each exchange moves it
// and turns the offset round.
struct SSelectOffsetUndo final : IUndoUnit {
  int32_t slot, id, dx, dy;
  SSelectOffsetUndo(int32_t s, int32_t uid, int32_t x, int32_t y) : slot(s), id(uid), dx(x), dy(y) {}
  bool exchange(SUndoUnitTarget& t) override;
};

// ---- the commands ----

// A slot made current (eventSelectActivate).
struct CSelectActivateUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelActivate;
  using Layout = SEvIndexPair;  // the active layer, the slot

  int32_t layer = 0;
  int32_t slot = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A new empty selection at a slot, by default after the current one (eventSelectInsert).
struct CSelectInsertUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelInsert;
  using Layout = SEvIndexPair;  // the active layer, the slot it went in

  int32_t layer = 0;
  int32_t slot = -1;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A slot taken out of the list, by default the current one; the last one stays
// (eventSelectRemove).
struct CSelectRemoveUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelRemove;
  using Layout = SEvIndexPair;  // the active layer, the slot

  int32_t layer = 0;
  int32_t slot = -1;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A copy of a selection, by default the current one, put after it and made current
// (eventSelectDuplicate).
struct CSelectDuplicateUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelDuplicate;
  using Layout = SEvIndexPair;  // the active layer, the source's slot

  int32_t layer = 0;
  int32_t slot = -1;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A selection moved to another slot and made current (eventSelectMove).
struct CSelectMoveUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelMove;
  using Layout = SEvSelectData;  // the active layer, the source slot; d0 the slot it goes to

  int32_t layer = 0;
  int32_t to = 0, from = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The current selection inverted (eventSelectInvert); one that reaches its own edge is
// widened to the paper first and replaced.
struct CSelectInvertUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelInvert;
  using Layout = SEvIndexPair;  // the active layer, the slot

  int32_t layer = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A selection's name, by default the current one's (eventSelectName); the older form
// holds 8-bit characters.
struct CSelectNameUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelName;
  using Layout = SEvIndexPair;  // the slot, the name's length in bytes; then the name

  int32_t layer = 0;
  int32_t slot = -1;
  std::string name;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool wide);
};

// Whether the selection shows (kSelVisible) and acts (kSelEnable): eventMaskVisible,
// eventMaskEnable. The packet holds both switches before and after.
struct CSelectStateUnit {
  static constexpr uint8_t kGroup = kGroupSelect;
  using Layout = SEvSelectData;  // d0, d1: enabled << 16 | visible, before and after

  bool visible = true, enabled = true;
  bool visibleSwitch = true;  // the switch the command is for: shown (else acting)

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool visibleSwitch);
};

// One selection combined into another by an add type, which becomes current
// (eventSelectBind).
struct CSelectBindUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelBind;
  using Layout = SEvSelectData;  // the active layer, the source slot; d0 the target, d1 the add type

  int32_t layer = 0;
  int32_t to = 0, from = 0;
  eMaskAddType mat = matNew;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The current selection moved on the paper by the offset taken from its place
// (eventMoveActiveMask).
struct CSelectOffsetUnit {
  static constexpr uint8_t kGroup = kGroupSelect, kCode = kSelMoveActive;
  using Layout = SEvSelectData;  // the active layer, the slot; d0, d1 the offset

  int32_t dx = 0, dy = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
