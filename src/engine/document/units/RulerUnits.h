// The ruler commands as units: the list's edits (a new ruler, a copy, a pasted one, a
// removal, a move, the active ruler, a title, a density, a visibility) and the edits of
// one ruler of a kind (perspective handles and options, a parallel ruler's angle,
// options and snap, a radiant ruler's centre and options, a circle ruler's handles and
// options). Every packet follows the ruler's attributes (status 80), which name the ruler
// most packets work on; its undo record finds the ruler by its index and its unique
// number and trades the list's active and selected indices from the other side of the
// change on every undo and redo.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document/undo/undoUnit.h"
#include "document/units/CommandUnit.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"

namespace zv {

class TRulerData;
class TRulerMngr;

// Writes the ruler's attributes, then the packet; false, with no packet, when the
// recorder refuses either.
bool writeRulerPacket(CEventRecorder& rec, const TRulerData& r, uint8_t code, const void* fixed, uint32_t len,
                      const void* var = nullptr, uint32_t vlen = 0);

// What every ruler record holds: which ruler, and the list's active and selected indices
// on the other side of the change.
struct SRulerUndo : IUndoUnit {
  int32_t index = 0;       // the ruler's index when the record was made
  int32_t uid = 0;         // its unique number
  TPoint indices{-1, -1};  // active, selected
  bool exchange(SUndoUnitTarget& t) final;

 protected:
  // The change itself, both ways; false when the list no longer fits the record.
  virtual bool trade(TRulerMngr& m) = 0;
  // The record's ruler: at its index when the number agrees, else found by number; -1 without.
  int32_t find(const TRulerMngr& m) const;
};

// A ruler put into the list or taken out: the record holds it while it is out.
struct SRulerPresenceUndo final : SRulerUndo {
  std::unique_ptr<TRulerData> held;
  SRulerPresenceUndo();
  ~SRulerPresenceUndo() override;

 protected:
  bool trade(TRulerMngr& m) override;
};

// A ruler moved from index to dst in the list.
struct SRulerOrderUndo final : SRulerUndo {
  int32_t dst = 0;
  bool undone = false;

 protected:
  bool trade(TRulerMngr& m) override;
};

// The visibility an activation replaced, traded with the ruler's.
struct SRulerShownUndo final : SRulerUndo {
  bool other = false;

 protected:
  bool trade(TRulerMngr& m) override;
};

// A title before and after.
struct SRulerTitleUndo final : SRulerUndo {
  std::u16string before, after;
  bool undone = false;

 protected:
  bool trade(TRulerMngr& m) override;
};

// A density or a visibility before and after.
struct SRulerValueUndo final : SRulerUndo {
  enum eWhat : uint8_t { density, visibility };
  eWhat what = density;
  int32_t before = 0, after = 0;
  bool undone = false;

 protected:
  bool trade(TRulerMngr& m) override;
};

// An edit of one ruler: the record holds a whole copy of it from the other side, traded
// with the ruler in the list.
struct SRulerCopyUndo final : SRulerUndo {
  std::unique_ptr<TRulerData> held;
  SRulerCopyUndo();
  ~SRulerCopyUndo() override;

 protected:
  bool trade(TRulerMngr& m) override;
};

// ---- the list's edits ----

// A new ruler of a kind over box (eventCreate…, the second code eventRulerAddFast, which
// also names it and sets its density), made active and shown.
struct CRulerCreateUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerCreate, kCodeFast = kRulerCreateFast;
  using Layout = SEvRulerCreate;  // then the title, UTF-16

  int32_t kind = 0;  // TRulerType
  sRect box{0, 0, 0, 0};
  const std::u16string* name = nullptr;  // the fast form's title
  int32_t dens = -1;                     // the fast form's density; -1 keeps the kind's own
  bool fast = false;

  bool run(SDocFacets& d, bool undo) const;
  static bool record(CEventRecorder& rec, const TRulerData& r, uint8_t code, const SEvBox& ltrb);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet, bool fast);
};

// A copy of the ruler at index put after it (eventRulerDuplicate).
struct CRulerDuplicateUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerDuplicate;
  using Layout = SEvRulerRef;

  int32_t index = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The ruler at index taken out of the list (eventRulerRemove).
struct CRulerRemoveUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerRemove;
  using Layout = SEvRulerRef;

  int32_t index = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The ruler at src moved to dst (eventRulerMove).
struct CRulerMoveUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerMove;
  using Layout = SEvRulerMove;

  int32_t dst = 0, src = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The ruler at index made active and shown or hidden (eventRulerActivate).
struct CRulerActivateUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerActivate;
  using Layout = SEvRulerRef;

  int32_t index = 0;
  bool visible = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A ruler's new title (eventRulerChangeName); the packet names the ruler through its
// attributes only.
struct CRulerNameUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerName;
  using Layout = SEvRulerName;  // then the title, UTF-16

  int32_t index = 0;
  const std::u16string* name = nullptr;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A ruler's density (eventRulerChangeDens).
struct CRulerDensUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerDens;
  using Layout = SEvRulerDens;

  int32_t index = 0;
  uint8_t dens = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A ruler shown or hidden (eventRulerVisible).
struct CRulerVisibleUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerVisible;
  using Layout = SEvRulerRef;

  int32_t index = 0;
  bool visible = true;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A pasted ruler put in at index under its own title (eventPasteNewRuler); the packet
// carries it as the document's ruler chunk stores its kind.
struct CRulerPasteUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerPaste;
  using Layout = SEvRulerPaste;  // then the title (UTF-16), then the kind's record

  int32_t index = 0;
  std::unique_ptr<TRulerData> ruler;

  bool run(SDocFacets& d, bool undo);
  // False, with nothing written, when typeData is not exactly its kind's record.
  static bool record(CEventRecorder& rec, const TRulerData& r, const std::vector<uint8_t>& typeData);
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// ---- edits of one ruler ----

// A perspective ruler's handle moved (eventPersMove).
struct CRulerPersMoveUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerPersMove;
  using Layout = SEvRulerPersMove;

  int32_t index = 0, vanish = 0, cmd = 0;
  TPointF pos{0, 0};

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A perspective ruler's floor set by its four corners (eventPersMoveFloor).
struct CRulerPersFloorUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerPersFloor;
  using Layout = SEvRulerPersFloor;

  int32_t index = 0, cmd = 0;
  TPointF floor[4] = {};

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A perspective ruler's eye level turned (eventPersRot).
struct CRulerPersRotateUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerPersRotate;
  using Layout = SEvRulerPersRotate;

  int32_t index = 0;
  float angle = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A perspective ruler's colours and visibilities, taken from the pending options of src
// (eventRulerChangeOption).
struct CRulerPersOptionUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerPersOption;
  using Layout = SEvRulerPersColors;

  int32_t index = 0;
  TRulerData* src = nullptr;  // a perspective ruler; may be the ruler itself

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A parallel ruler's angle (eventParallelRulerEdit).
struct CRulerParallelEditUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerParallelEdit;
  using Layout = SEvRulerAngle;

  int32_t index = 0;
  float angle = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The colour, density and spacing of a ruler drawn as lines: a parallel ruler's
// (kRulerParallelOption, eventParallelChangeOption) or a radiant ruler's
// (kRulerRadiantOption, eventRadiantChangeOption). The packet holds the values the
// command applies (the option frame passes its pending ones), so that a replay applies
// the same; a spacing outside the kind's range (a damaged recording) is brought into it.
template <uint8_t Code>
struct CRulerLineOptionUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = Code;
  using Layout = SEvRulerLineOption;

  int32_t index = 0;
  uint32_t color = 0;
  uint8_t dens = 0;
  uint16_t space = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};
using CRulerParallelOptionUnit = CRulerLineOptionUnit<kRulerParallelOption>;
using CRulerRadiantOptionUnit = CRulerLineOptionUnit<kRulerRadiantOption>;

// A radiant ruler's centre (eventRadiantRulerMove).
struct CRulerRadiantMoveUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerRadiantMove;
  using Layout = SEvRulerPoint;

  int32_t index = 0;
  TPointF pos{0, 0};

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// The way a parallel ruler snaps (eventParallelChangeSnapWay).
struct CRulerParallelSnapUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerParallelSnap;
  using Layout = SEvRulerSnap;

  int32_t index = 0;
  uint8_t snapWay = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A circle ruler's handle moved (eventCircleRulerEditMove).
struct CRulerCircleMoveUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerCircleMove;
  using Layout = SEvRulerCircleMove;

  int32_t index = 0;
  uint8_t cmd = 0;
  sFSize by{0, 0};

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A circle ruler's angle and radii (eventCircleRulerEditOpt).
struct CRulerCircleEditUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerCircleEdit;
  using Layout = SEvRulerCircleEdit;

  int32_t index = 0;
  sFSize radius{0, 0};
  float angle = 0;

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

// A circle ruler's colour, density and radii (eventCircleRulerChangeOption).
struct CRulerCircleOptionUnit {
  static constexpr uint8_t kGroup = kGroupRuler, kCode = kRulerCircleOption;
  using Layout = SEvRulerCircleOption;  // the colour's top byte is the density

  int32_t index = 0;
  uint32_t color = 0;
  uint8_t dens = 0;
  sFSize radius{0, 0};

  bool run(SDocFacets& d, bool undo) const;
  static SPlayOutcome play(TPaper& paper, const SPacketView& packet);
};

}  // namespace zv
