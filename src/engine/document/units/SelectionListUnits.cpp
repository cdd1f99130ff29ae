/*
 * Keeps the list of selections: which slot is current, slots added, removed, copied, moved and
 * combined, and a selection's levels, name, switches and place. As a rule a run changes the list
 * first and then gives recordAndPush three steps: write the packet, push the undo record, and take
 * the change back if either fails. Undo records work by exchange, which trades what the record
 * stores for what the document holds, so the same call undoes and redoes in turn. Those that
 * depend on a particular selection compare its unique id before touching the slot. A play decodes
 * a packet into the matching paper event.
 */
#include "document/units/SelectionListUnits.h"

#include <algorithm>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "pixels/mask2Mngr.h"

namespace zv {

namespace {

// Both numbers are cut to 16 bits, so callers resolve a negative slot to a real one before they
// write; -1 would read back as 65535.
bool writePair(SDocFacets& d, uint8_t code, int32_t layer, int32_t slot) {
  const SEvIndexPair r{uint16_t(layer), uint16_t(slot)};
  return writeSelectPacket(d, code, &r, sizeof r);
}

// The data words go out unsigned but keep their bits, so a signed value survives: -5 is stored as
// 4294967291 and becomes -5 again through the int32_t cast in play.
bool writeData(SDocFacets& d, uint8_t code, int32_t layer, int32_t slot, int32_t d0, int32_t d1) {
  const SEvSelectData r{uint16_t(layer), uint16_t(slot), uint32_t(d0), uint32_t(d1)};
  return writeSelectPacket(d, code, &r, sizeof r);
}

// The whole image of a layer: what a selection record reports as changed.
sBox wholeImage(IUndoLayer* layer) {
  const CBlockVMTC* img = layer ? layer->undoImage(0) : nullptr;
  return img ? sBox{0, 0, img->Width(), img->Height()} : sBox{0, 0, 0, 0};
}

// Pushes a selection record under the layer it names (the first when none is active).
// A record that holds a selection gets it only once it is on the list: a refused push
// leaves the selection with the caller, who puts it back.
bool pushSelectionRecord(SDocFacets& d, int32_t layer, udCmdName cn, std::unique_ptr<IUndoUnit> u) {
  CLayerData* ld = d.layers.getLayer(std::max(layer, 0));
  // Ownership of u passes to the undo list here. If the layer does not exist, the push is refused
  // and the record is dropped with this call.
  return ld && d.undo->pushUnit(ld, cn, std::move(u), d.editMode, wholeImage(ld));
}

template <class Record>
bool pushHolding(SDocFacets& d, int32_t layer, udCmdName cn, std::unique_ptr<Record> u,
                 std::unique_ptr<CMaskData>& mask) {
  // Taken before u is moved away. The pointer may be used only after a successful push, when the
  // list owns the record.
  Record* kept = u.get();
  if (!pushSelectionRecord(d, layer, cn, std::move(u))) return false;
  kept->held = std::move(mask);
  return true;
}

void reportWhole(SUndoUnitTarget& t) {
  t.box = wholeImage(t.layer);
}

// Puts the selection's shown and enabled switches to the record's, keeping the ones
// they replace for the other way.
void tradeMaskState(TPaper& paper, bool& visible, bool& enabled) {
  // Both switches are read before the paper is set. Storing them in the record makes a second call
  // put back what the first one replaced.
  const bool v = paper.isMaskVisible(), e = paper.isMaskEnable();
  paper.undoSetMaskState(visible, enabled);
  visible = v;
  enabled = e;
}

// Enabled goes into the high half and visible into the low one: enabled but hidden is 0x10000,
// both on is 0x10001.
uint32_t packSwitches(bool enabled, bool visible) {
  return (uint32_t(enabled) << 16) | uint32_t(visible);
}

}  // namespace

CMaskMngr* selectionList(SUndoUnitTarget& t) {
  // A target whose paper is no TPaper gives null, as does a paper without a list, so the undo
  // records need a single test for both.
  auto* paper = dynamic_cast<TPaper*>(t.paper);
  return paper ? paper->getMaskMngr() : nullptr;
}

// The one way for selection commands to write a packet of kGroupSelect with a fixed part and an
// optional variable part. It goes straight to d.recorder, which must be set.
bool writeSelectPacket(SDocFacets& d, uint8_t code, const void* r, uint32_t n, const void* var,
                       uint32_t vlen) {
  return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroupSelect, code, r, n, var, vlen);
}

// Call this once the new selection is in its slot: the record remembers that one's id, because it
// is the one an undo has to find there. The switches are taken as they are at this moment, so a
// caller that turns the selection on does so afterwards. On failure old still belongs to the
// caller.
bool pushSelectionReplaced(SDocFacets& d, int32_t layer, int32_t slot, std::unique_ptr<CMaskData>& old,
                           bool keepSwitches) {
  CMaskMngr* M = d.selections();
  CMaskData* now = M ? M->getMask(slot) : nullptr;
  if (!now) return false;
  auto u = std::make_unique<SSelectReplaceUndo>(slot, now->getUniqueID());
  if (keepSwitches) {
    u->switches = true;
    u->visible = d.paper.isMaskVisible();
    u->enabled = d.paper.isMaskEnable();
  }
  return pushHolding(d, layer, udcnMaskReplace, std::move(u), old);
}

// Differs from a plain replacement in its layer, which must exist and is not raised to 0, and in
// its box, which the caller gives instead of the whole image.
bool pushSelectionTransformed(SDocFacets& d, int32_t layer, int32_t slot, std::unique_ptr<CMaskData>& old,
                              const sBox& box) {
  CMaskMngr* M = d.selections();
  CMaskData* now = M ? M->getMask(slot) : nullptr;
  CLayerData* ld = d.layers.getLayer(layer);
  if (!now || !ld) return false;
  auto u = std::make_unique<SSelectTransformUndo>(slot, now->getUniqueID());
  SSelectTransformUndo* kept = u.get();
  if (!d.undo->pushUnit(ld, udcnMaskTransform, std::move(u), d.editMode, box)) return false;
  // The replaced selection is handed over only after the push has succeeded, so a refused push
  // leaves old intact for the caller to put back.
  kept->held = std::move(old);
  return true;
}

bool insertNewSelection(SDocFacets& d, int32_t layer, int32_t at, bool undo, udCmdName cn,
                        std::unique_ptr<CMaskData> md, const std::function<bool()>& record) {
  CMaskMngr* M = d.selections();
  // A slot equal to the count is allowed and appends; with 3 selections, 0 to 3 are valid.
  if (!M || !md || at < 0 || at > M->getMaskCount()) return false;
  const int32_t prev = M->getCurIndex();
  // The switches are read before EnableSelection below can change them, so an undo brings back the
  // state from before the insertion.
  const bool wasVisible = d.paper.isMaskVisible(), wasEnabled = d.paper.isMaskEnable();
  // The raw pointer stays usable after md has been moved into the list, which then owns the mask.
  CMaskData* made = md.get();
  if (M->insertAt(at, std::move(md)) < 0) return false;
  M->renumberIndex();
  M->setCurIndex(at);
  M->updatePreview(made);
  const bool ok =
      !undo || d.recordAndPush(
                   record,
                   [&] {
                     // Undone, the current slot becomes prev; redone, it becomes at. The last
                     // argument is false because the list's total number was not raised here.
                     auto u = std::make_unique<SSelectSlotUndo>(at, made->getUniqueID(), prev, at, false);
                     u->switches = true;
                     u->visible = wasVisible;
                     u->enabled = wasEnabled;
                     return pushSelectionRecord(d, layer, cn, std::move(u));
                   },
                   [&] {
                     // Mirrors the insertion: the mask goes first, then the numbering is repaired,
                     // and only then is the earlier slot number valid again as the current one.
                     M->deleteAt(at);
                     M->renumberIndex();
                     M->setCurIndex(prev);
                   });
  if (ok) d.paper.EnableSelection();
  return ok;
}

// ---- the undo records ------------------------------------------------------------------------------

bool SSelectCurrentUndo::exchange(SUndoUnitTarget& t) {
  CMaskMngr* M = selectionList(t);
  if (!M) return false;
  // The stored slot and the current one trade places, so the next exchange goes back the other
  // way.
  const int32_t now = M->getCurIndex();
  M->setCurIndex(index);
  index = now;
  reportWhole(t);
  return true;
}

// Here out is the current slot to set once the selection has been taken out, and in the one to set
// once it is back. With counts set, the list's total number follows the selection in both
// directions.
SSelectSlotUndo::SSelectSlotUndo(int32_t slot, int32_t uid, int32_t out, int32_t in, bool counts)
    : at(slot), id(uid), currentOut(out), currentIn(in), counted(counts) {}
SSelectSlotUndo::~SSelectSlotUndo() = default;

bool SSelectSlotUndo::exchange(SUndoUnitTarget& t) {
  CMaskMngr* M = selectionList(t);
  if (!M) return false;
  // Whether the record holds a selection decides the direction. A record of an insertion starts
  // empty, so its first exchange removes; a record of a removal starts with the selection, so its
  // first exchange inserts.
  if (held) {
    // The end of the list is a valid place, since the selection may have been the last one when it
    // was taken out.
    if (at < 0 || at > M->getMaskCount()) return false;
    M->insertAt(at, std::move(held));
    M->renumberIndex();
    M->setCurIndex(currentIn);
    if (counted) M->setTotalNumber(M->TotalNumber() + 1);
  } else {
    CMaskData* m = M->getMask(at);
    // The slot must still hold the selection this record was made for. Otherwise nothing is
    // changed and the exchange fails.
    if (!m || m->getUniqueID() != id) return false;
    held = M->removeAt(at);
    M->renumberIndex();
    M->setCurIndex(currentOut);
    // Kept from going below 0. For a total of 4 after an insertion, the undo gives 3 and the redo
    // 4 again.
    if (counted) M->setTotalNumber(std::max(0, M->TotalNumber() - 1));
  }
  if (switches) {
    auto* paper = dynamic_cast<TPaper*>(t.paper);
    if (paper) tradeMaskState(*paper, visible, enabled);
  }
  reportWhole(t);
  return true;
}

bool SSelectOrderUndo::exchange(SUndoUnitTarget& t) {
  CMaskMngr* M = selectionList(t);
  // Both slots are checked before the move, as the list may be shorter than it was when the record
  // was made.
  if (!M || !M->chkIndex(to) || !M->chkIndex(from)) return false;
  M->moveMask(to, from);
  // A remembered current slot that no longer exists falls back to the slot the selection has just
  // moved to.
  M->setCurIndex(M->chkIndex(current) ? current : to);
  // With the ends and the two current slots swapped, the next exchange makes the opposite move.
  std::swap(to, from);
  std::swap(current, other);
  reportWhole(t);
  return true;
}

SSelectReplaceUndo::SSelectReplaceUndo(int32_t s, int32_t uid) : slot(s), id(uid) {}
SSelectReplaceUndo::~SSelectReplaceUndo() = default;

bool SSelectReplaceUndo::exchange(SUndoUnitTarget& t) {
  CMaskMngr* M = selectionList(t);
  auto* paper = dynamic_cast<TPaper*>(t.paper);
  // Needs a held selection as well as the expected one in the slot. The slot is checked before
  // getMask is dereferenced, so the order of these tests matters.
  if (!M || !paper || !held || !M->chkIndex(slot) || M->getMask(slot)->getUniqueID() != id) return false;
  held = M->replaceAt(slot, std::move(held));
  M->renumberIndex();
  CMaskData* now = M->getMask(slot);
  // Another selection is in the slot now, so its id replaces the stored one; without this the redo
  // would fail its own check.
  id = now->getUniqueID();
  M->updatePreview(now);
  if (switches) {
    const bool v = paper->isMaskVisible(), e = paper->isMaskEnable();
    paper->undoSetMaskState(visible, enabled);
    visible = v;
    enabled = e;
  }
  // A negative value leaves the current slot alone. CSelectBindUnit sets it, because binding also
  // changes which slot is current.
  if (current >= 0) {
    const int32_t c = M->getCurIndex();
    M->setCurIndex(current);
    current = c;
  }
  reportWhole(t);
  return true;
}

SSelectTransformUndo::SSelectTransformUndo(int32_t s, int32_t uid) : slot(s), id(uid) {}
SSelectTransformUndo::~SSelectTransformUndo() = default;

// Exchanges the held selection with the one in the slot just as the replacement record does, but
// leaves the target's box untouched and sets its active index to the record's index.
bool SSelectTransformUndo::exchange(SUndoUnitTarget& t) {
  CMaskMngr* M = selectionList(t);
  if (!M || !held || !M->chkIndex(slot) || M->getMask(slot)->getUniqueID() != id) return false;
  held = M->replaceAt(slot, std::move(held));
  M->renumberIndex();
  CMaskData* now = M->getMask(slot);
  id = now->getUniqueID();
  M->updatePreview(now);
  t.activeIndex = t.recordIndex;
  return true;
}

// Stores no levels: inverting again is what brings the former ones back. The id is compared before
// invertMask in the same condition, so a different selection in the slot is not inverted.
bool SSelectInvertUndo::exchange(SUndoUnitTarget& t) {
  CMaskMngr* M = selectionList(t);
  CMaskData* m = M ? M->getMask(slot) : nullptr;
  if (!m || m->getUniqueID() != id || !M->invertMask(slot)) return false;
  M->updatePreview(m);
  reportWhole(t);
  return true;
}

// Identifies its selection by slot alone, without an id. The present caption is copied before it
// is overwritten and becomes the name for the next exchange.
bool SSelectNameUndo::exchange(SUndoUnitTarget& t) {
  CMaskMngr* M = selectionList(t);
  CMaskData* m = M ? M->getMask(slot) : nullptr;
  if (!m) return false;
  std::string now = m->Caption();
  m->setCaption(name);
  name = std::move(now);
  reportWhole(t);
  return true;
}

// The two switches belong to the paper and not to a slot, so neither the list nor an id is needed.
bool SSelectStateUndo::exchange(SUndoUnitTarget& t) {
  auto* paper = dynamic_cast<TPaper*>(t.paper);
  if (!paper) return false;
  tradeMaskState(*paper, visible, enabled);
  reportWhole(t);
  return true;
}

bool SSelectOffsetUndo::exchange(SUndoUnitTarget& t) {
  CMaskMngr* M = selectionList(t);
  CMaskData* m = M ? M->getMask(slot) : nullptr;
  if (!m || m->getUniqueID() != id) return false;
  const TPoint p = m->viewPosition();
  // The command subtracts the offset, so the undo adds it. From x 100 with dx 30 the command gives
  // 70, the undo returns to 100 and stores -30, and the redo adds that for 70 again.
  m->setViewPosition({int32_t(int64_t(p.x) + dx), int32_t(int64_t(p.y) + dy)});
  M->updatePreview(m);
  dx = -dx;
  dy = -dy;
  reportWhole(t);
  return true;
}

// ---- the current slot -----------------------------------------------------------------------------

bool CSelectActivateUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  // The layer keys the undo record: one that is not there refuses before anything is written.
  if (!M || !M->chkIndex(slot) || (undo && !d.layers.chkIndex(layer))) return false;
  const int32_t prev = M->getCurIndex();
  // The list answers with the slot it made current; anything other than the one asked for counts
  // as a refusal.
  if (M->setCurIndex(slot) != slot) return false;
  // Without undo the new current slot simply stands: no packet is written and no record is pushed.
  if (!undo) return true;
  return d.recordAndPush([&] { return writePair(d, kCode, layer, slot); },
                         [&] {
                           return pushSelectionRecord(d, layer, udcnMaskActivate,
                                                      std::make_unique<SSelectCurrentUndo>(prev));
                         },
                         [&] { M->setCurIndex(prev); });
}

SPlayOutcome CSelectActivateUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvIndexPair>();
  // Only the names' packets carry their command's result; the rest succeed once read.
  paper.eventSelectActivate(paper.FlowImage(), v.index, v.value, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

// ---- slots in and out -----------------------------------------------------------------------------

bool CSelectInsertUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  if (!M || (undo && !d.layers.chkIndex(layer))) return false;
  const int32_t prev = M->getCurIndex();
  // A negative slot means directly after the current one, so with slot 2 current the new selection
  // goes to 3.
  const int32_t want = slot < 0 ? prev + 1 : slot;
  if (want < 0 || want > M->getMaskCount()) return false;
  // The slot the list answers with is used from here on, in the packet, the record and the
  // take-back.
  const int32_t at = M->insertMask(want);
  if (at < 0) return false;
  M->setCurIndex(at);
  if (!undo) return true;
  return d.recordAndPush([&] { return writePair(d, kCode, layer, at); },
                         [&] {
                           // The last argument is true because insertMask raises the total number,
                           // which an undo has to lower again.
                           return pushSelectionRecord(d, layer, udcnMaskInsert,
                                                      std::make_unique<SSelectSlotUndo>(
                                                          at, M->getMask(at)->getUniqueID(), prev, at, true));
                         },
                         [&] {
                           // Besides removing the slot, this gives back the number that the
                           // insertion had used up.
                           M->deleteAt(at);
                           M->renumberIndex();
                           M->setCurIndex(prev);
                           M->setTotalNumber(M->TotalNumber() - 1);
                         });
}

SPlayOutcome CSelectInsertUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvIndexPair>();
  paper.eventSelectInsert(paper.FlowImage(), v.index, v.value, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectRemoveUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  // The last remaining selection cannot be removed, so the list keeps at least one slot.
  if (!M || M->getMaskCount() < 2) return false;
  const int32_t at = slot < 0 ? M->getCurIndex() : slot;
  if (!M->chkIndex(at)) return false;
  const int32_t prev = M->getCurIndex();
  // The player makes the recorded slot current before it removes it (recordings hold no
  // more): the live run does the same, so that both end on the same current slot.
  M->setCurIndex(at);
  std::unique_ptr<CMaskData> gone;
  if (!M->removeMask(at, gone) || !gone) {
    M->setCurIndex(prev);
    return false;
  }
  // The list chooses the current slot after a removal. It is remembered so that a redo ends on the
  // same one.
  const int32_t now = M->getCurIndex();
  if (!undo) return true;
  // Taken from the removed selection itself, since the slot may by now hold its neighbour.
  const int32_t id = gone->getUniqueID();
  return d.recordAndPush([&] { return writePair(d, kCode, layer, at); },
                         [&] {
                           // The slot arguments are the reverse of an insertion's: taken out, the
                           // current slot is now; put back, it is prev. As the record receives the
                           // selection, its first exchange inserts it.
                           return pushHolding(d, layer, udcnMaskRemove,
                                              std::make_unique<SSelectSlotUndo>(at, id, now, prev, false),
                                              gone);
                         },
                         [&] {
                           // The selection is still in gone here, because pushHolding moves it out
                           // only after a successful push.
                           M->insertAt(at, std::move(gone));
                           M->renumberIndex();
                           M->setCurIndex(prev);
                         });
}

SPlayOutcome CSelectRemoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvIndexPair>();
  TFlowImage* flow = paper.FlowImage();
  if (paper.getActiveMaskIndex() != v.value) paper.eventSelectActivate(flow, v.index, v.value, false);
  paper.eventSelectRemove(flow, v.index, v.value, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectDuplicateUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  if (!M || (undo && !d.layers.chkIndex(layer))) return false;
  const int32_t src = slot < 0 ? M->getCurIndex() : slot;
  if (!M->chkIndex(src)) return false;
  const int32_t prev = M->getCurIndex();
  // The list puts the copy in front of its source; it goes after it.
  const int32_t made = M->duplicateMask(src);
  // The source is there: only memory fails its copy, which the command's guard tells of.
  if (made < 0) throw std::bad_alloc();
  // Copying slot 1 puts the copy at 1 and the source at 2. Taking the copy out returns the source
  // to 1, and inserting at 2 places the copy behind it.
  const int32_t at = src + 1;
  M->insertAt(at, M->removeAt(made));
  M->renumberIndex();
  M->setCurIndex(at);
  if (!undo) return true;
  // A copy keeps its source's name: the default name counter is not the copy's to give back.
  return d.recordAndPush(
      // The player copies the recorded slot, the source.
      [&] { return writePair(d, kCode, layer, src); },
      [&] {
        return pushSelectionRecord(
            d, layer, udcnMaskInsert,
            std::make_unique<SSelectSlotUndo>(at, M->getMask(at)->getUniqueID(), prev, at, false));
      },
      [&] {
        M->deleteAt(at);
        M->renumberIndex();
        M->setCurIndex(prev);
      });
}

SPlayOutcome CSelectDuplicateUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvIndexPair>();
  paper.eventSelectDuplicate(paper.FlowImage(), v.index, v.value, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectMoveUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  // A move onto itself is refused, so it leaves no packet and no undo record.
  if (!M || !M->chkIndex(to) || !M->chkIndex(from) || to == from) return false;
  const int32_t prev = M->getCurIndex();
  if (M->moveMask(to, from) < 0) return false;
  M->setCurIndex(to);
  if (!undo) return true;
  // The packet's slot field holds from and d0 holds to, and play passes them in the paper's order,
  // target first.
  return d.recordAndPush([&] { return writeData(d, kCode, layer, from, to, 0); },
                         [&] {
                           return pushSelectionRecord(d, layer, udcnMaskMove,
                                                      std::make_unique<SSelectOrderUndo>(from, to, prev, to));
                         },
                         [&] {
                           // moveMask takes the target first. Moving slot 3 to 1 was moveMask(1,
                           // 3), so taking it back is moveMask(3, 1).
                           M->moveMask(from, to);
                           M->setCurIndex(prev);
                         });
}

SPlayOutcome CSelectMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvSelectData>();
  paper.eventSelectMove(paper.FlowImage(), v.index, int32_t(v.d0), v.select, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectBindUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  if (!M || !M->chkIndex(to) || !M->chkIndex(from) || to == from) return false;
  const int32_t prev = M->getCurIndex();
  std::unique_ptr<CMaskData> old;
  // The selection at to is combined with the one at from by the add type, and its former state
  // comes out in old. That state is what the undo needs, so a missing old counts as failure.
  if (!M->bindMask(to, from, old, mat) || !old) return false;
  M->setCurIndex(to);
  if (!undo) return true;
  return d.recordAndPush([&] { return writeData(d, kCode, layer, from, to, int32_t(mat)); },
                         [&] {
                           // Undone, the current slot is the one before as well.
                           auto u = std::make_unique<SSelectReplaceUndo>(to, M->getMask(to)->getUniqueID());
                           u->current = prev;
                           return pushHolding(d, layer, udcnMaskBind, std::move(u), old);
                         },
                         [&] {
                           // Only slot to is restored, together with the current slot; the list
                           // keeps its length throughout.
                           M->replaceAt(to, std::move(old));
                           M->renumberIndex();
                           M->setCurIndex(prev);
                         });
}

SPlayOutcome CSelectBindUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvSelectData>();
  // The word is unsigned, so a negative number in a recording shows up as a very large one and is
  // refused here too.
  if (v.d1 > matAnd) return SPlayOutcome::bad("no such add type");
  paper.eventSelectBind(paper.FlowImage(), v.index, int32_t(v.d0), v.select, eMaskAddType(v.d1), false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

// ---- the current selection's content and place ------------------------------------------------

bool CSelectInvertUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  if (!M || !CMaskData::hasMask(M->getActiveMask())) return false;
  const int32_t at = M->getCurIndex();
  CMaskData* now = M->getMask(at);
  // The undo record names the layer: one that is not there refuses before anything changes.
  if (undo && d.undo && !d.layers.getLayer(std::max(layer, 0))) return false;
  const auto record = [&] { return writePair(d, kCode, layer, at); };
  sRect onPaper;
  // There are three ways to invert. A selection with a part on the paper is inverted in place,
  // with its levels kept aside. Otherwise invertMaskEx decides whether it replaces the mask, which
  // fills old, or inverts it in place, which leaves old empty.
  if (undo && M->getMaskRect(now, onPaper)) {
    // Inverted in place with its old levels kept until the command stands.
    CMaskData::SKeptLevels kept;
    if (!now->invertKeepingLevels(kept)) throw std::bad_alloc();
    M->updatePreview(now);
    const bool ok = d.recordAndPush(
        record,
        [&] {
          return pushSelectionRecord(d, layer, udcnMaskInvert,
                                     std::make_unique<SSelectInvertUndo>(at, now->getUniqueID()));
        },
        [&] {
          // The kept levels are put back directly, so taking the change back does not depend on a
          // second inversion.
          now->putBackInverted(kept);
          M->updatePreview(now);
        });
    // Reached only once packet and record stand; until then the kept levels must remain available.
    if (ok) now->keepInverted(kept);
    return ok;
  }
  std::unique_ptr<CMaskData> old;
  if (!M->invertMaskEx(at, old)) return false;
  // Asked for again because invertMaskEx may have put another mask object into the slot.
  now = M->getMask(at);
  M->updatePreview(now);
  if (!undo) return true;
  // A replaced mask needs a record that holds the old one. Without it the lighter record is
  // enough, which inverts again.
  if (old)
    return d.recordAndPush(
        record, [&] { return pushSelectionReplaced(d, layer, at, old, false); },
        [&] {
          M->replaceAt(at, std::move(old));
          M->renumberIndex();
          M->updatePreview(M->getMask(at));
        });
  return d.recordAndPush(
      record,
      [&] {
        return pushSelectionRecord(d, layer, udcnMaskInvert,
                                   std::make_unique<SSelectInvertUndo>(at, now->getUniqueID()));
      },
      [&] {
        M->invertMask(at);
        M->updatePreview(now);
      });
}

SPlayOutcome CSelectInvertUnit::play(TPaper& paper, const SPacketView& r) {
  paper.eventSelectInvert(paper.FlowImage(), r.as<SEvIndexPair>().index, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectNameUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  // The layer keys the undo record: a layer that is not there refuses before anything
  // changes, rather than failing the record and dropping the history.
  if (!M || (undo && !d.layers.chkIndex(layer))) return false;
  const int32_t at = slot < 0 ? M->getCurIndex() : slot;
  CMaskData* md = M->getMask(at);
  if (!md) return false;
  // A separate copy for the undo record, since the swapped string is still needed should the
  // rename be taken back.
  std::string was = md->Caption();
  // The new caption is made before anything changes and trades places with the old one,
  // so taking the rename back needs no memory.
  std::string other = name;
  // From here on other holds the old caption, so swapping once more restores it.
  md->swapCaption(other);
  auto takeBack = [&] {
    md->swapCaption(other);
    d.paper.getOwnerDW()->updateMaskView(at);
  };
  // The packet names the slot, which its replay renames. A rename the recording cannot
  // hold, or that runs out of memory on the way, is taken back whole.
  bool recorded = true;
  try {
    d.paper.getOwnerDW()->updateMaskView(at);
    if (!undo) return true;
    // Without a recorder there is nothing to write and the rename counts as recorded.
    if (d.recorder) {
      const std::u16string text = TPaper::utf16Of(name);
      recorded = d.recordWhole([&] { return recordNamePacket(*d.recorder, kGroup, kCode, uint16_t(at), text); });
    }
  } catch (...) {
    // Covers the view update and the text conversion as well as the packet: whichever throws, the
    // old caption is back before the exception goes on.
    takeBack();
    throw;
  }
  if (!recorded) {
    takeBack();
    return false;
  }
  // A rename whose undo record cannot be kept still stands, and the history before it,
  // which no longer leads to this state, is dropped.
  bool pushed = false;
  try {
    // A missing undo list is treated like a refused push and drops the history below.
    pushed = d.undo && pushSelectionRecord(d, layer, udcnMaskName,
                                           std::make_unique<SSelectNameUndo>(at, std::move(was)));
  } catch (const std::bad_alloc&) {
    // The record itself found no memory (a refused push has said so already): the
    // painter hears why the history goes.
    d.paper.err_memHandler();
    pushed = false;
  }
  if (!pushed) d.paper.disposeUndoAll();
  return true;
}

SPlayOutcome CSelectNameUnit::play(TPaper& paper, const SPacketView& r, bool wide) {
  const auto n = r.as<SEvIndexPair>();
  // The length is in bytes and a UTF-16 unit takes two: 6 bytes are three units, 7 cannot be a
  // name.
  if (wide && n.value % 2) return SPlayOutcome::bad("odd UTF-16 name");
  // The index in this packet is the slot and the value the text's length in bytes, so the length
  // is checked before the text behind the header is read.
  if (!r.has(sizeof n, n.value)) return SPlayOutcome::shortRecord();
  // The name of a selection, under the active layer.
  return SPlayOutcome::result(paper.eventSelectName(paper.FlowImage(), paper.ActiveLayer(), n.index,
                                                    r.text(sizeof n, n.value, wide), false),
                              "eventSelectName", kSelectionUpdates);
}

bool CSelectStateUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  if (!M || !M->hasActiveMask()) return false;
  const bool wasVisible = d.paper.isMaskVisible(), wasEnabled = d.paper.isMaskEnable();
  // Asking for the state already in place succeeds without a packet or an undo record.
  if (wasVisible == visible && wasEnabled == enabled) return true;
  d.paper.undoSetMaskState(visible, enabled);
  if (!undo) return true;
  const int32_t layer = std::max(d.paper.ActiveLayer(), 0);
  return d.recordAndPush(
      [&] {
        // The switch that was used picks the command code, while both data words hold the two
        // switches, before and after. Hiding an enabled, visible selection writes 0x10001 and then
        // 0x10000.
        return writeData(d, commandCodeOf<CSelectStateUnit>(visibleSwitch), layer, M->getCurIndex(),
                         int32_t(packSwitches(wasEnabled, wasVisible)),
                         int32_t(packSwitches(enabled, visible)));
      },
      [&] {
        return pushSelectionRecord(d, layer, udcnMaskState,
                                   std::make_unique<SSelectStateUndo>(wasVisible, wasEnabled));
      },
      [&] { d.paper.undoSetMaskState(wasVisible, wasEnabled); });
}

SPlayOutcome CSelectStateUnit::play(TPaper& paper, const SPacketView& r, bool visibleSwitch) {
  // Only the state after the change is read. Of 0x10000 the low half says hidden and the high half
  // says enabled, and just the half that belongs to this packet's switch is applied.
  const uint32_t after = r.as<SEvSelectData>().d1;
  if (visibleSwitch)
    paper.eventMaskVisible(uint16_t(after) != 0, false);
  else
    paper.eventMaskEnable(uint16_t(after >> 16) != 0, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

bool CSelectOffsetUnit::run(SDocFacets& d, bool undo) const {
  CMaskMngr* M = d.selections();
  CMaskData* md = M ? M->getActiveMask() : nullptr;
  if (!CMaskData::hasMask(md) || (dx == 0 && dy == 0)) return false;
  const int32_t at = M->getCurIndex();
  const TPoint before = md->viewPosition();
  // The offset is subtracted in 64 bits: x 100 with dx 30 gives 70. A result outside the 32-bit
  // range is refused before the selection moves, instead of wrapping round.
  const int64_t nx = int64_t(before.x) - dx, ny = int64_t(before.y) - dy;
  if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX) return false;
  md->setViewPosition({int32_t(nx), int32_t(ny)});
  M->updatePreview(md);
  if (!undo) return true;
  const int32_t layer = std::max(d.paper.ActiveLayer(), 0);
  return d.recordAndPush([&] { return writeData(d, kCode, layer, at, dx, dy); },
                         [&] {
                           return pushSelectionRecord(
                               d, layer, udcnMaskMovePos,
                               std::make_unique<SSelectOffsetUndo>(at, md->getUniqueID(), dx, dy));
                         },
                         [&] {
                           // Returns to the saved position rather than adding the offset back.
                           md->setViewPosition(before);
                           M->updatePreview(md);
                         });
}

SPlayOutcome CSelectOffsetUnit::play(TPaper& paper, const SPacketView& r) {
  const auto v = r.as<SEvSelectData>();
  // The casts bring back negative offsets. The recorded slot is not passed on, as the paper's
  // event moves the active selection.
  paper.eventMoveActiveMask(TPoint{int32_t(v.d0), int32_t(v.d1)}, false);
  return SPlayOutcome::ok(kSelectionUpdates);
}

}  // namespace zv
