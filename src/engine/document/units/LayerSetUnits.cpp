/*
 * Creates, deletes, moves, duplicates and merges layer sets, each a run of neighbouring list
 * entries with its begin entry at the lowest index and its end entry at the highest. A run method
 * checks its bounds, writes the packet, changes the list and pushes an undo record; if a later
 * step fails, it puts the list back and removes the packet, so log, history and list agree.
 * Entries that are out of the list belong to the undo record, and which of its holders is filled
 * tells an exchange the direction to go. The play methods decode a packet and hand it to the
 * paper's own set commands.
 */
#include "document/units/LayerSetUnits.h"

#include <algorithm>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/undo/undoRecordUtil.h"
#include "events/evntRecorder.h"
#include "pixels/ShortfallWatch.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

// Gives null when the target has no list or one of another class; the exchanges below then return
// false before they change anything.
CLayerMngr* setListOf(SUndoUnitTarget& t) {
  return dynamic_cast<CLayerMngr*>(t.layers);
}

// The caption as the packet holds it: UTF-16LE with its terminating zero.
std::vector<uint8_t> setCaptionBytes(const std::string& caption) {
  // Two bytes for each UTF-16 unit, low byte first, and two zero bytes at the end: "ab" becomes 61
  // 00 62 00 00 00, six bytes.
  const std::u16string s = titleToUtf16(caption);
  std::vector<uint8_t> out(s.size() * 2 + 2, 0);
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = uint8_t(s[i]);
    out[2 * i + 1] = uint8_t(s[i] >> 8);
  }
  return out;
}

// The index is the set's end entry. What the other two values mean depends on the code: a move
// puts its target in other, a duplicate its new-caption flag in p0, a merge its version in p0, and
// a delete leaves both zero.
bool recordSetData(CEventRecorder& rec, uint8_t code, uint16_t index, uint16_t other, uint32_t p0) {
  const SEvLayerData r{index, other, p0, 0};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerSet, code, &r, sizeof r);
}

// The area a set covers, with the clipped entries above it when walk is set.
sRect setArea(TPaper& paper, int32_t end, bool walk, bool& any) {
  // any tells whether the area holds anything. When it stays false the rectangle is all zeros and
  // must not be read as a real area at the origin.
  sRect area{0, 0, 0, 0};
  any = false;
  sRect r;
  if (paper.calcLayerRect(end, r, false)) {
    area = r;
    any = true;
  }
  if (walk) paper.addClippedAbove(end, area, any);
  return area;
}

// Runs change after the packet is written: memory running out on the way takes the
// event back, so the log never keeps the packet of a command that did not happen.
template <class Change>
auto afterPacket(SDocFacets& d, bool recorded, Change change) {
  // Only an exception is handled here. A change that reports failure by its result returns
  // normally, and the caller has to remove the event itself.
  try {
    return change();
  } catch (...) {
    if (recorded) d.recorder->removeLastEvent();
    throw;
  }
}

// Searches by pointer and does not use the entry's own index field, which is brought up to date
// only by a renumbering. Returns -1 for an entry that is not in the list.
int32_t entryIndexOf(const CLayerMngr& L, const CLayerData* ld) {
  for (int32_t i = 0; i < L.getLayerCount(); ++i)
    if (L.getLayer(i) == ld) return i;
  return -1;
}

uint64_t runBytes(const std::vector<std::unique_ptr<CLayerData>>& run) {
  uint64_t n = 0;
  for (const auto& l : run)
    if (l) n += l->calcMemSize();
  return n;
}

}  // namespace

// ---- a run of entries in or out --------------------------------------------------------------

SLayerSetRunUndo::SLayerSetRunUndo() = default;
SLayerSetRunUndo::~SLayerSetRunUndo() = default;

// An empty held means the run is in the list and is to be taken out; otherwise it goes back in. So
// one record serves a command that adds a run as well as one that removes it, depending on whether
// held was filled after the push.
bool SLayerSetRunUndo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = setListOf(t);
  if (!L) return false;
  if (held.empty()) {
    const int32_t e = L->findLayer(endId);
    const int32_t b = e >= 0 && L->getLayer(e)->layerType() == ltSetEnd ? L->setBeginOf(e) : -1;
    if (b < 0) return false;
    held.reserve(size_t(e - b + 1));  // first: running out changes nothing
    // Taken from the top down, so the entries still to come keep their indexes, and put at the
    // front of held, which leaves it in list order. A run at 3 to 5 is popped as 5, 4, 3 and held
    // as 3, 4, 5.
    for (int32_t k = e; k >= b; --k) held.insert(held.begin(), L->popAt(k));
    at = b;
    t.activeIndex = activeOut;
    // Of the commands here only the creation of an empty set marks its record as named, so only
    // that record moves the counter.
    if (named) L->FTotalLayerset = std::max(0, L->FTotalLayerset - 1);
  } else {
    // A position equal to the count is valid: the run then goes on top of the list.
    if (at < 0 || at > L->getLayerCount()) return false;
    const int32_t n = int32_t(held.size());
    // Last entry first, all at the same position: each one pushes those before it up, so the old
    // order returns. Three entries put in at 3 end at 3 to 5, and the active index becomes 3 + 3 -
    // 1 = 5, the end entry.
    for (size_t k = held.size(); k-- > 0;) L->insertAt(at, held[k].release());
    held.clear();
    t.activeIndex = at + n - 1;
    if (named) ++L->FTotalLayerset;
  }
  L->chkCurIndex();
  L->renumberIndex();
  return true;
}

uint64_t SLayerSetRunUndo::memSize() const {
  return runBytes(held);
}

// ---- a new set -------------------------------------------------------------------------------

bool CLayerSetCreateUnit::record(CEventRecorder& rec, uint16_t index, uint8_t mode,
                                 const std::string& caption) {
  // The packet's length field has 16 bits and counts the terminating zero too. A caption of 32766
  // units takes 65534 bytes and fits; one unit more takes 65536 and is refused.
  const auto t = setCaptionBytes(caption);
  if (t.size() > 0xFFFF) return false;
  SEvLayerNewEx r{};
  r.index = index;
  r.blendMode = mode;
  r.captionLen = uint16_t(t.size());
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &r, sizeof r, t.data(),
                        uint32_t(t.size()));
}

// An index equal to the layer count is allowed and puts the set on top. The unsigned cast of the
// mode refuses negative values together with those that are too large.
bool CLayerSetCreateUnit::run(SDocFacets& d, bool undo) const {
  if (!d.layers.canAddLayer() || uint32_t(mode) > 22u || index < 0 || index > d.paper.getLayerCount())
    return false;
  const int32_t wasActive = d.paper.ActiveLayer();
  const bool rc = undo && d.recorder;
  std::unique_ptr<SLayerSetRunUndo> u;
  if (undo && d.undo) u = std::make_unique<SLayerSetRunUndo>();  // made first: running out changes nothing
  if (rc && !d.recordWhole([&] { return record(*d.recorder, uint16_t(index), uint8_t(mode), caption); }))
    return false;
  // The result is the index of the new end entry; its begin entry lies directly below, at e - 1.
  // An index that does not exist means that no set was made.
  const int32_t e =
      afterPacket(d, rc, [&] { return d.layers.InsertLayerSet(index, mode, caption, 255, true); });
  if (!d.layers.chkIndex(e)) {
    if (rc) d.recorder->removeLastEvent();
    notice().showWarning(shownText(kLayerAddFailedText));
    return false;
  }
  // The area starts empty, so only what the clipped entries above bring in is redrawn.
  d.updateRect = {0, 0, 0, 0};
  bool any = false;
  d.paper.addClippedAbove(e, d.updateRect, any);
  if (u) {
    // The identifier exists only now that the set is in the list. The record's held stays empty,
    // which tells its first exchange to take the run out.
    u->endId = d.layers.index2id(e);
    u->at = index;
    u->activeOut = wasActive;
    u->named = true;
    if (!d.undo->pushUnit(d.layers.getLayer(e - 1), udcnComplexAddLayerset, std::move(u), d.editMode,
                          rectToBox(d.updateRect))) {
      // Deleting the set does not settle everything by itself: the set counter, the active index
      // and the recorded event are each put back by hand.
      d.layers.DeleteLayerSet(e);
      --d.layers.FTotalLayerset;
      d.layers.setCurIndex(wasActive);
      if (rc) d.recorder->removeLastEvent();
      return false;
    }
  }
  d.paper.reactivate(flow, e);
  return true;
}

// The caption's length is checked for evenness and against the packet before it is read, and the
// mode is checked before the play target is activated.
SPlayOutcome CLayerSetCreateUnit::play(TPaper& paper, const SPacketView& r) {
  const auto h = r.as<SEvLayerNewEx>();
  if (h.captionLen % 2) return SPlayOutcome::bad("odd UTF-16 caption");
  if (!r.has(sizeof h, h.captionLen)) return SPlayOutcome::shortRecord();
  const TLayerMode mode = TLayerMode(h.blendMode);
  if (mode >= LM_COUNT) return SPlayOutcome::bad("no such blend mode");
  const std::string caption = r.text(sizeof h, h.captionLen, true);
  IUnitPlayer* player = unitPlayer(paper);
  if (player) player->activatePlayTarget();
  constexpr uint8_t updates = kUnitRefresh | kUnitLayerWin;
  if (!paper.eventLayersetCreate(h.index, mode, caption, false))
    return SPlayOutcome::result(false, "eventLayersetCreate", updates);
  // The new set gets the transparency lock it was made with.
  const bool lock = (h.flags & 2) != 0;
  if (TStroke* pen = player ? player->playPen() : nullptr) pen->switchMaskProtection(lock, false);
  if (CLayerData* ld = paper.getActiveLayerData()) ld->setMaskProtected(lock);
  return SPlayOutcome::ok(updates);
}

// ---- a new set around chosen layers -----------------------------------------------------------

bool CLayerSetFromLayersUnit::record(CEventRecorder& rec, uint16_t index, uint8_t mode,
                                     const std::string& caption, const std::vector<int32_t>& layers) {
  auto t = setCaptionBytes(caption);
  if (t.size() > 0xFFFF || layers.size() > 0xFFFF) return false;
  SEvLayerNewEx r{};
  r.index = index;
  r.blendMode = mode;
  r.layerCount = uint16_t(layers.size());
  // The length is taken before the layer indexes are appended, because a replay finds the indexes
  // right behind the caption. For "ab" with layers 3 and 258 it is 6, and the bytes 03 00 02 01
  // follow, ten in all.
  r.captionLen = uint16_t(t.size());
  // The caption, then the layer indexes.
  for (int32_t i : layers) {
    t.push_back(uint8_t(i));
    t.push_back(uint8_t(uint16_t(i) >> 8));
  }
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &r, sizeof r, t.data(),
                        uint32_t(t.size()));
}

CLayerSetFromLayersUnit::Undo::Undo() = default;
// Fixes the order of release, end entry before begin entry, whatever order the fields are declared
// in.
CLayerSetFromLayersUnit::Undo::~Undo() {
  heldEnd.reset();
  heldBegin.reset();
}

// order always holds the arrangement the list does not have at the moment, and each exchange
// trades the two. The plain pointers begin and end stay valid both ways, since the entries are
// owned either by the list or by heldBegin and heldEnd.
bool CLayerSetFromLayersUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = setListOf(t);
  if (!L || !begin || !end) return false;
  const bool undone = heldBegin != nullptr;
  std::vector<CLayerData*> now;
  now.reserve(size_t(L->getLayerCount()));  // first: running out changes nothing
  for (int32_t i = 0; i < L->getLayerCount(); ++i) now.push_back(L->getLayer(i));
  if (!undone) {
    const int32_t e = entryIndexOf(*L, end);
    if (e < 0 || entryIndexOf(*L, begin) < 0) return false;
    // The order was captured before this, so it still names both set entries for the redo. The
    // begin entry is searched for again after the first pop, as the list has changed.
    heldEnd = L->popAt(e);
    heldBegin = L->popAt(entryIndexOf(*L, begin));
  } else {
    // The two entries go on top only for the moment: the list must hold the same entries as order
    // before the reordering puts them in their places.
    L->insertAt(L->getLayerCount(), heldBegin.release());
    L->insertAt(L->getLayerCount(), heldEnd.release());
  }
  undorec::reorder(*L, order);
  order = std::move(now);
  t.activeIndex = undone ? activeAfter : activeBefore;
  if (undone)
    ++L->FTotalLayerset;
  else
    L->FTotalLayerset = std::max(0, L->FTotalLayerset - 1);
  return true;
}

// Counts only what the record owns: while the set is in the list both holders are empty and the
// size is 0.
uint64_t CLayerSetFromLayersUnit::Undo::memSize() const {
  return (heldBegin ? heldBegin->calcMemSize() : 0) + (heldEnd ? heldEnd->calcMemSize() : 0);
}

bool CLayerSetFromLayersUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  if (!L.canAddLayer() || uint32_t(mode) > 22u || index < 0 || index > d.paper.getLayerCount()) return false;
  const int32_t n = L.getLayerCount();
  std::vector<CLayerData*> order;
  for (int32_t i = 0; i < n; ++i) order.push_back(L.getLayer(i));
  auto u = std::make_unique<Undo>();  // made first: running out changes nothing
  u->order = order;
  // The chosen list is refilled once the command stands, with no more than the layers
  // asked for: its room is made now too.
  std::vector<int32_t>& chosen = d.paper.selectedLayerIndexList();
  chosen.reserve(layers.size());
  CLayerData* active = d.paper.getActiveLayerData();
  const int32_t wasActive = d.paper.ActiveLayer();
  // Marking by index drops indexes out of range and collapses duplicates, so no entry can be taken
  // out twice.
  std::vector<bool> listed(size_t(n), false);
  for (int32_t i : layers)
    if (i >= 0 && i < n) listed[size_t(i)] = true;
  const bool rc = undo && d.recorder;
  if (rc && !d.recordWhole([&] { return record(*d.recorder, uint16_t(index), uint8_t(mode), caption, layers); }))
    return false;
  // Back to the old order (without a new set's entries, which the caller frees).
  auto restore = [&] {
    while (L.getLayerCount() > 0) (void)L.popAt(L.getMaxIndex()).release();
    // order names every entry the list had at the start, including those already moved out and
    // held by plain pointers alone, so none is lost here. Entries are released, not freed, when
    // the list is emptied.
    for (CLayerData* l : order) L.insertAt(L.getLayerCount(), l);
    L.renumberIndex();
    L.setCurIndex(wasActive);
    if (rc) d.recorder->removeLastEvent();
  };
  // Walk from the top: each listed layer (a set whole, by its end entry) leaves the list.
  std::vector<CLayerData*> moved, reselect;
  sRect upd{0, 0, 0, 0};
  bool any = false;
  int32_t at = index;
  try {
    // Going down keeps the marks valid: taking an entry out shifts only those above it, which have
    // been dealt with already.
    for (int32_t i = L.getLayerCount() - 1; i >= 0; --i) {
      if (!listed[size_t(i)]) continue;
      CLayerData* l = L.getLayer(i);
      const eLayerType type = l->layerType();
      if (type == ltSetBegin) continue;  // sets are named by their end entries
      sRect r;
      if (d.paper.calcLayerRect(i, r, false)) {
        // The first area is taken over as it is; a union with the zero start value would bring the
        // origin into it.
        if (any)
          unionRect(upd, r);
        else
          upd = r;
        any = true;
      }
      d.paper.addClippedAbove(i, upd, any);
      // A set leaves as a whole run, so listed entries inside it go along and are not handled
      // separately; i then jumps to the run's begin. Those inner entries are still noted for the
      // new selection.
      const int32_t lo = type == ltSetEnd ? L.setBeginOf(i) : i;
      if (lo < 0) continue;
      for (int32_t k = i; k >= lo; --k) {
        // Inserting at the front keeps moved in list order, because the walk meets the top entry
        // first.
        CLayerData* e = L.popAt(k).release();
        moved.insert(moved.begin(), e);
        if (listed[size_t(k)] && e->layerType() != ltSetBegin) reselect.push_back(e);
        // Each entry taken from below the insertion place lowers it by one. With index 5 and
        // layers 2 and 4, popping 4 gives 4 and popping 2 gives 3: exactly the entries 0, 1 and 3
        // remain below the new set.
        if (k < at) --at;
      }
      i = lo;
    }
  } catch (...) {
    restore();
    throw;
  }
  const int32_t e = L.InsertLayerSet(at, mode, caption, 255, true);
  if (!L.chkIndex(e)) {
    restore();
    notice().showWarning(shownText(kLayerAddFailedText));
    return false;
  }
  CLayerData* setBegin = L.getLayer(e - 1);
  CLayerData* setEnd = L.getLayer(e);
  // The members go in between begin and end, each insertion pushing the end entry up. With e = 4
  // and two members these land at 4 and 5 and the end entry at 6.
  for (size_t k = 0; k < moved.size(); ++k) L.insertAt(e + int32_t(k), moved[k]);
  L.renumberIndex();
  // The layer that was active stays active, but its index may have changed, so it is found again
  // by identifier.
  const int32_t newActive = active ? L.findLayer(active->uniqueID) : e;
  if (undo && d.undo) {
    u->begin = setBegin;
    u->end = setEnd;
    u->activeBefore = wasActive;
    u->activeAfter = newActive;
    if (!d.undo->pushUnit(setEnd, udcnComplexAddLayersetFromSelectedLayers, std::move(u), d.editMode,
                          rectToBox(upd))) {
      // The record that was refused owns neither set entry yet, and restore has released both from
      // the list, so they are deleted here. The counter is lowered only on this path, where the
      // set had really been inserted.
      restore();
      --L.FTotalLayerset;
      delete setEnd;
      delete setBegin;
      return false;
    }
  }
  d.updateRect = upd;
  d.paper.reactivate(flow, newActive);
  chosen.clear();
  // Runs after the renumbering, so the index fields read here are the final ones.
  for (CLayerData* l : reselect)
    if (l->layerType() != ltSetBegin) chosen.push_back(l->index);
  return true;
}

SPlayOutcome CLayerSetFromLayersUnit::play(TPaper& paper, const SPacketView& r) {
  const auto h = r.as<SEvLayerNewEx>();
  const size_t n = h.captionLen, count = h.layerCount;
  if (n % 2) return SPlayOutcome::bad("odd UTF-16 caption");
  // The sum is made in size_t, not in the packet's 16-bit fields: the largest case, 65534 + 2 *
  // 65535 = 196604 bytes, would not fit in 16 bits.
  if (!r.has(sizeof h, n + 2 * count)) return SPlayOutcome::shortRecord();
  const TLayerMode mode = TLayerMode(h.blendMode);
  if (mode >= LM_COUNT) return SPlayOutcome::bad("no such blend mode");
  const std::string caption = r.text(sizeof h, n, true);
  if (IUnitPlayer* player = unitPlayer(paper)) player->activatePlayTarget();
  std::vector<int32_t> list;
  for (size_t i = 0; i < count; ++i) list.push_back(r.u16(sizeof h + n + 2 * i));
  return SPlayOutcome::result(
      paper.eventLayersetCreateFromSelectedLayers(h.index, mode, caption, list, false),
      "eventLayersetCreateFromSelectedLayers", kUnitRefresh | kUnitLayerWin);
}

// ---- delete ---------------------------------------------------------------------------------

bool CLayerSetDeleteUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  const int32_t b = L.setBeginOf(end);
  // At least one entry that is no set must stay.
  if (b < 0 || d.paper.getLayerCount() - (end - b + 1) < 1) return false;
  bool any = false;
  d.updateRect = setArea(d.paper, end, true, any);
  // The entry below the set becomes active, or entry 0 when the set was at the bottom.
  const int32_t next = std::max(b - 1, 0);
  const bool rc = undo && d.recorder;
  if (undo && d.undo) {
    auto u = std::make_unique<SLayerSetRunUndo>();
    u->endId = L.index2id(end);
    u->at = b;
    u->activeOut = next;
    // This pointer outlives the move of u into the history. The entries are handed over only after
    // the push has succeeded; given earlier, they would be destroyed along with a refused record.
    SLayerSetRunUndo* kept = u.get();
    CLayerData* endEntry = L.getLayer(end);
    if (rc && !recordSetData(*d.recorder, kCode, uint16_t(end), 0, 0)) return false;
    auto out = afterPacket(d, rc, [&] { return L.ExtractLayerSet(end); });
    if (out.empty()) {
      if (rc) d.recorder->removeLastEvent();
      return false;
    }
    const sRect& area = d.updateRect;
    if (!d.undo->pushUnit(endEntry, udcnComplexDeleteLayerset, std::move(u), d.editMode,
                          area.x1 > area.x0 ? rectToBox(area) : sBox{0, 0, 0, 0})) {
      // Last entry first at the begin position, which rebuilds the run in its old order.
      for (size_t k = out.size(); k-- > 0;) L.insertAt(b, out[k].release());
      L.renumberIndex();
      if (rc) d.recorder->removeLastEvent();
      return false;
    }
    kept->held = std::move(out);
  } else {
    if (rc && !recordSetData(*d.recorder, kCode, uint16_t(end), 0, 0)) return false;
    // With no history to hold them the entries are not kept, so this deletion cannot be undone.
    L.DeleteLayerSet(end);
  }
  d.paper.reactivate(flow, next);
  return true;
}

SPlayOutcome CLayerSetDeleteUnit::play(TPaper& paper, const SPacketView& r) {
  return SPlayOutcome::result(paper.eventLayersetDelete(r.as<SEvLayerData>().index, false),
                              "eventLayersetDelete", kUnitRefresh | kUnitLayerWin);
}

// ---- move -----------------------------------------------------------------------------------

bool CLayerSetMoveUnit::Undo::exchange(SUndoUnitTarget& t) {
  // An undo finds the set by its identifier and moves it to back. A redo can use the plain indexes
  // from and to, since the undo has brought back the list they were taken from.
  CLayerMngr* L = setListOf(t);
  const int32_t e = L ? L->findLayer(endId) : -1;
  if (e < 0) return false;
  if (!(moved ? L->MoveLayerSet(e, back) : L->MoveLayerSet(from, to))) return false;
  moved = !moved;
  t.activeIndex = L->findLayer(endId);
  return true;
}

bool CLayerSetMoveUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  // A target from b + 1 up to end would lie inside the set itself: for a set at 2 to 5, the
  // targets 3, 4 and 5 are refused, while 2 and 6 pass this test.
  const int32_t b = L.setBeginOf(end);
  // The move's own bounds too (the top entry at most), so that a refused move writes nothing.
  if (b < 0 || !(to <= b || to > end) || !L.CanMoveLayerset(to, end) || to > L.getMaxIndex()) return false;
  CLayerData* E = L.getLayer(end);
  const int32_t id = E->uniqueID;
  const bool walk = !(E->isClipped() && E->GetMode() != LM_PASSTHROUGH);
  bool any = false;
  // This is the area at the old place; the clipped entries above the new place are added after the
  // move.
  d.updateRect = setArea(d.paper, end, walk, any);
  const bool rc = undo && d.recorder;
  // Made before the event, so that memory running out after it cannot leave the event
  // without its move.
  std::unique_ptr<Undo> u = undo && d.undo ? std::make_unique<Undo>() : nullptr;
  if (rc && !recordSetData(*d.recorder, kCode, uint16_t(end), uint16_t(to), 0)) return false;
  if (!afterPacket(d, rc, [&] { return L.MoveLayerSet(end, to); })) {
    if (rc) d.recorder->removeLastEvent();
    return false;
  }
  const int32_t e = L.findLayer(id);
  // The target that reverses the move: the old end position for a set moved down, the old begin
  // position for one moved up. For a set at 2 to 4, a move to 0 gives 4 and a move to 7 gives 2.
  const int32_t back = to < end ? end : b;
  if (u) {
    u->endId = id;
    u->from = end;
    u->to = to;
    u->back = back;
    const auto takeBack = [&] {
      L.MoveLayerSet(e, back);
      if (rc) d.recorder->removeLastEvent();
    };
    // A refused push and an exception both need the set moved back and the event removed; they
    // differ only in how the failure is passed on.
    bool pushed = false;
    try {
      pushed = d.undo->pushUnit(E, udcnComplexInsertLayerset, std::move(u), d.editMode,
                                any ? rectToBox(d.updateRect) : sBox{0, 0, 0, 0});
    } catch (...) {
      takeBack();
      throw;
    }
    if (!pushed) {
      takeBack();
      return false;
    }
  }
  if (walk) d.paper.addClippedAbove(e, d.updateRect, any);
  d.paper.reactivate(flow, e);
  return true;
}

SPlayOutcome CLayerSetMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto a = r.as<SEvLayerData>();
  return SPlayOutcome::result(paper.eventLayersetInsert(a.index, a.other, false), "eventLayersetInsert",
                              kUnitRefresh | kUnitLayerWin);
}

// ---- duplicate ------------------------------------------------------------------------------

bool CLayerSetDuplicateUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  const int32_t b = L.setBeginOf(end);
  if (b < 0 || !L.canAddLayer()) return false;
  sRect r;
  d.updateRect = d.paper.calcLayerRect(end, r, false) ? r : sRect{0, 0, 0, 0};
  // Copies pair with copies: each copied end entry takes the innermost open copied begin.
  std::vector<std::unique_ptr<CLayerData>> copies;
  std::vector<CLayerData*> open;
  for (int32_t i = b; i <= end; ++i) {
    CLayerData& src = *L.getLayer(i);
    auto c = std::make_unique<CLayerData>(i, false);
    const sSize s = src.imageSize();
    // The size is raised to at least 1 by 1, so an entry with an empty image can be created as
    // well.
    if (!c->createLayer(std::max(s.x, 1), std::max(s.y, 1), L.FMaxPreviewSize.x, src.GetMode(),
                        src.layerType()) ||
        !c->copy(src))
      return false;
    // Cleared first and then set among the copies alone, so that no copy is paired with an entry
    // of the source set. For nested entries B1 B2 E2 E1 the stack gives E2 to B2 and E1 to B1.
    c->setLayerSetPair(nullptr);
    if (c->layerType() == ltSetBegin) open.push_back(c.get());
    if (c->layerType() == ltSetEnd) {
      if (open.empty()) return false;  // a damaged list: refuse rather than pair with nothing
      c->setLayerSetPair(open.back());
      open.back()->setLayerSetPair(c.get());
      open.pop_back();
    }
    copies.push_back(std::move(c));
  }
  // A begin entry left open means the run does not pair up. Nothing in the document has changed
  // yet, and the copies are freed on return.
  if (!open.empty()) return false;
  // The loop ends at the set's end entry, so the last copy is the one that gets the new title.
  if (newCaption) copies.back()->title = L.GetCopyCaption(end);
  auto u = std::make_unique<SLayerSetRunUndo>();  // made first: running out changes nothing
  const bool rc = undo && d.recorder;
  if (rc && !recordSetData(*d.recorder, kCode, uint16_t(end), 0, uint32_t(newCaption))) return false;
  const int32_t n = int32_t(copies.size());
  CLayerData* copyEnd = copies.back().get();
  // The copies go directly above the source set in the same order. With end = 5 and three copies
  // they take 6, 7 and 8, and last is 5 + 3 = 8, the copied end entry.
  for (int32_t k = 0; k < n; ++k) L.insertAt(end + 1 + k, copies[size_t(k)].release());
  L.renumberIndex();
  const int32_t last = end + n;
  if (undo && d.undo) {
    u->endId = copyEnd->uniqueID;
    u->at = end + 1;
    u->activeOut = end;
    if (!d.undo->pushUnit(copyEnd, udcnComplexDuplicateLayerset, std::move(u), d.editMode,
                          rectToBox(d.updateRect))) {
      // From the top down to end + 1, so each deletion leaves the remaining indexes valid and the
      // source set untouched.
      for (int32_t k = last; k > end; --k) L.deleteAt(k);
      L.renumberIndex();
      L.chkCurIndex();
      if (rc) d.recorder->removeLastEvent();
      return false;
    }
  }
  d.paper.reactivate(flow, last);
  return true;
}

SPlayOutcome CLayerSetDuplicateUnit::play(TPaper& paper, const SPacketView& r) {
  const auto a = r.as<SEvLayerData>();
  // A refused copy is no failure: the recording goes on without it.
  paper.eventLayersetDuplicate(a.index, a.p0 != 0, false);
  return SPlayOutcome::ok(kUnitRefresh | kUnitLayerWin);
}

// ---- merge ----------------------------------------------------------------------------------

CLayerSetMergeUnit::Undo::Undo() = default;
CLayerSetMergeUnit::Undo::~Undo() = default;

// Filled entries mean that the merged layer is in the list and the set is held here; empty ones
// mean the reverse. The layer is found by identifier, but the set's run by its stored indexes,
// which fit because the undo put it back at the same place.
bool CLayerSetMergeUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = setListOf(t);
  if (!L) return false;
  if (!entries.empty()) {
    const int32_t m = L->findLayer(mergedId);
    if (m < 0) return false;
    merged = L->popAt(m);
    // End first: each entry put in at the merged layer's place goes below the one before.
    for (auto& l : entries) L->insertAt(m, l.release());
    entries.clear();
    t.activeIndex = end;
  } else {
    if (!merged || end < at || !L->chkIndex(end)) return false;
    entries.reserve(size_t(end - at + 1));
    // Collected from the top down, so end comes first, the order the other branch relies on.
    // Entries end, x, begin put in one after another at 2 give begin at 2, x at 3 and end at 4.
    for (int32_t k = end; k >= at; --k) entries.push_back(L->popAt(k));
    t.activeIndex = L->insertAt(at, merged.release());
  }
  L->chkCurIndex();
  L->renumberIndex();
  return true;
}

uint64_t CLayerSetMergeUnit::Undo::memSize() const {
  return runBytes(entries) + (merged ? merged->calcMemSize() : 0);
}

bool CLayerSetMergeUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  const int32_t b = L.setBeginOf(end);
  if (b < 0) return false;
  const CShortfallWatch watch;
  // The merged layer is built while the set is still intact, so a failure up to the packet leaves
  // the list as it was.
  std::unique_ptr<CLayerData> merged = L.getMergedLayerSet(end, version);
  watch.throwIfSeen();  // a part left out for memory: the merged layer would have holes
  if (!merged) return false;
  const int32_t wasActive = L.getCurIndex();
  bool any = false;
  d.updateRect = setArea(d.paper, end, L.getLayer(end)->GetMode() == LM_PASSTHROUGH, any);
  auto u = std::make_unique<Undo>();  // made first: running out changes nothing
  Undo* kept = u.get();
  std::vector<std::unique_ptr<CLayerData>> entries;
  // The room is made before the packet is written, so that collecting the entries below needs no
  // more memory.
  entries.reserve(size_t(end - b + 1));
  // Recording first: a recording that fails leaves the set exactly as it was.
  const bool rc = undo && d.recorder;
  // The recording could not take it: memory it lacked.
  if (rc && !recordSetData(*d.recorder, kCode, uint16_t(end), 0, uint32_t(version))) throw std::bad_alloc();
  for (int32_t k = end; k >= b; --k) entries.push_back(L.popAt(k));
  CLayerData* m = merged.get();
  L.insertLayer(b, std::move(merged));
  if (undo && d.undo) {
    u->mergedId = m->uniqueID;
    u->at = b;
    u->end = end;
    bool pushed = false, shortOfMemory = false;
    try {
      pushed = d.undo->pushUnit(m, udcnComplexMergeLayerset, std::move(u), d.editMode,
                                any ? rectToBox(d.updateRect) : sBox{});
    } catch (const std::bad_alloc&) {
      // The exception is only noted here, so that the list and the recording are put back first;
      // it is thrown again afterwards.
      shortOfMemory = true;
    }
    if (!pushed) {
      // The merged layer is deleted by identifier, then the entries, held end first, go back in at
      // b and resume their old order.
      L.deleteAt(L.findLayer(m->uniqueID));
      for (auto& l : entries) L.insertAt(b, l.release());
      L.renumberIndex();
      L.setCurIndex(wasActive);
      if (rc) d.recorder->removeLastEvent();
      if (shortOfMemory) throw std::bad_alloc();  // put back as it was: now said
      return false;
    }
    // Handed over only once the record is in the history; until then the entries stay local, where
    // the way back above can reach them.
    kept->entries = std::move(entries);
  }
  d.paper.reactivate(flow, b);
  return true;
}

SPlayOutcome CLayerSetMergeUnit::play(TPaper& paper, const SPacketView& r) {
  const auto a = r.as<SEvLayerData>();
  return SPlayOutcome::result(paper.eventLayersetMerge(a.index, int32_t(a.p0), false), "eventLayersetMerge",
                              kUnitRefresh | kUnitLayerWin);
}

}  // namespace zv
