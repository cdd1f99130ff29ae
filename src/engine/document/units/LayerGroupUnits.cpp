/*
 * Runs the structural edits on groups in the layer list, each with a recorded packet and, except
 * for showing and hiding, an undo record defined here. A run works out the area to redraw, changes
 * the list, and hands over packet and record in an order that lets a refusal be taken back. A
 * record's exchange swaps the list between two states, so one call undoes and the next redoes, and
 * entries taken out belong to the record meanwhile. Play functions turn a packet into a call of
 * the matching paper event. Records that keep list indexes need the list as the previous step left
 * it.
 */
#include "document/units/LayerGroupUnits.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/undo/undoRecordUtil.h"
#include "document/units/LayerListUnits.h"
#include "events/evntRecorder.h"
#include "pixels/ShortfallWatch.h"

namespace zv {

namespace {

// Null when the target holds no list or one of another type; the exchanges test for that before
// they touch anything.
CLayerMngr* groupListOf(SUndoUnitTarget& t) {
  return dynamic_cast<CLayerMngr*>(t.layers);
}

// Levels are narrowed to one byte per entry, in list order, which is the form changeGroupLevel
// takes back.
std::vector<uint8_t> levelsOf(const CLayerMngr& L) {
  std::vector<uint8_t> v(size_t(L.getLayerCount()));
  for (size_t j = 0; j < v.size(); ++j) v[j] = uint8_t(L.getLayer(int32_t(j))->groupLevel);
  return v;
}

// An index outside the list gives a default box instead of reaching getLayer, so callers need not
// test it first.
sBox entryBox(const CLayerMngr& L, int32_t i) {
  return L.chkIndex(i) ? undorec::wholeBox(L.getLayer(i)) : sBox{};
}

// The last argument packs two 16-bit fields: its lower half goes to low, its upper half to high. 3
// entries at level 1 are passed as (1 << 16) | 3, which is 65539, and split back into low 3 and
// high 1. Each command gives the halves its own meaning, so a change at a caller must be matched
// in that command's play.
bool recordGroupData(CEventRecorder& rec, uint8_t code, uint16_t index, uint16_t other, uint32_t lowHigh) {
  const SEvLayerGroupData r{index, other, uint16_t(lowHigh), uint16_t(lowHigh >> 16), 0};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerGroup, code, &r, sizeof r);
}

// Null slots are skipped, since a pointer released back to the list leaves one behind.
uint64_t entriesBytes(const std::vector<std::unique_ptr<CLayerData>>& v) {
  uint64_t n = 0;
  for (const auto& l : v)
    if (l) n += l->calcMemSize();
  return n;
}

constexpr uint8_t kGroupUpdates = kUnitRefresh | kUnitPreview;

}  // namespace

// ---- into and out of a group ----------------------------------------------------------------

bool CLayerGroupLevelUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = groupListOf(t);
  if (!L || L->findLayer(layerId) < 0) return false;
  // While the command stands the old levels go in, and once it is undone the new ones. The flag
  // flips only after the write succeeded, so a refused exchange leaves the record set for the same
  // direction.
  const std::vector<uint8_t>& levels = undone ? after : before;
  // The shorter length bounds the write: a list that shrank is not written past its end, and one
  // that grew keeps the levels of its extra entries.
  const int32_t n = std::min(int32_t(levels.size()), L->getLayerCount());
  if (!L->changeGroupLevel(levels.data(), 0, n)) return false;
  L->initGroupAry(true);
  undone = !undone;
  t.activeIndex = L->findLayer(layerId);
  return true;
}

// The levels are copied before doGroup and again after it, and the pair serves both the packet
// tables and the undo record. The redraw area joins the group's rectangle from before the change
// with the one from after it, hence the measurement on each side.
bool CLayerGroupLevelUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  if (!L.chkIndex(layer) || !L.initGroupAry(true) || !d.paper.canGroup(layer, in, false)) return false;
  d.paper.calcLayerGroupRect(layer, d.updateRect);
  const std::vector<uint8_t> before = levelsOf(L);
  auto putBack = [&] {
    L.changeGroupLevel(before.data(), 0, int32_t(before.size()));
    L.initGroupAry(true);
  };
  d.paper.SetFlow(flow, layer, false);
  std::vector<uint8_t> now;
  try {
    if (!L.doGroup(layer, in, false)) return false;
    sRect after;
    if (d.paper.calcLayerGroupRect(layer, after)) unionRect(d.updateRect, after);
    if (!undo) return true;
    now = levelsOf(L);
  } catch (...) {  // memory ran out on the way: the levels go back as they were
    putBack();
    throw;
  }
  return d.recordAndPush(
      [&] {
        // One 16-bit count describes both tables, so they must be equally long, and a list of more
        // than 65535 entries is refused rather than recorded with a cut-off count.
        if (before.size() != now.size() || before.size() > 0xFFFF) return false;
        const uint16_t k = uint16_t(before.size());
        SEvLayerGroupIn r{};
        r.index = uint16_t(layer);
        r.count = k;
        r.version = 1;
        r.tables = 2;
        // For 5 entries count is 5 and tableBytes is 10: bytes 0 to 4 hold the levels before,
        // bytes 5 to 9 those after.
        r.tableBytes = 2u * k;
        std::vector<uint8_t> both(before);
        both.insert(both.end(), now.begin(), now.end());
        return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroup,
                                      commandCodeOf<CLayerGroupLevelUnit>(in), &r, sizeof r, both.data(),
                                      uint32_t(both.size()));
      },
      [&] {
        auto u = std::make_unique<Undo>();
        // Kept by id, so exchange can find the layer again whatever its index is by then.
        u->layerId = L.index2id(layer);
        u->before = before;
        u->after = now;
        return d.undo->pushUnit(L.getLayer(layer), udcnComplexLayerGroup, std::move(u), d.editMode,
                                entryBox(L, layer));
      },
      putBack);
}

// Only the head is checked; the level tables are not read here, because the paper event works the
// change out again from the index and the direction.
SPlayOutcome CLayerGroupLevelUnit::play(TPaper& paper, const SPacketView& r, bool in) {
  const auto g = r.as<SEvLayerGroupIn>();
  constexpr uint16_t updates = kUnitRefresh | kUnitLayerWin;
  if (g.version != 1 || g.tables != 2 || uint64_t(g.tableBytes) != 2u * g.count)
    return SPlayOutcome::bad("group list head", updates);
  return SPlayOutcome::result(paper.eventLayerGroup(paper.FlowImage(), g.index, in, false), "eventLayerGroup",
                              updates);
}

// ---- a group's head deleted -----------------------------------------------------------------

CLayerGroupDeleteUnit::Undo::Undo() = default;
CLayerGroupDeleteUnit::Undo::~Undo() = default;

// A held head means the delete stands, so this call undoes it: the head returns to its index and
// the members, which then start right after it, go one level deeper again. Otherwise the head is
// looked up by id and taken out once more. The pointer is thus both storage and state flag.
bool CLayerGroupDeleteUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = groupListOf(t);
  if (!L) return false;
  if (held) {
    const int32_t i = L->insertAt(index, held.release());
    L->renumberIndex();
    L->modifyGroup(i + 1, members, true, 1);
    t.activeIndex = i;
  } else {
    const int32_t h = L->findLayer(headId);
    if (h < 0) return false;
    // The delete started from the entry active then, so the list's correction after the
    // removal lands where it did.
    const int32_t was = L->findLayer(activeId);
    if (was >= 0) L->setCurIndex(was);
    // The members are raised while the head is still in the list, so they start at h + 1; after
    // the removal they would start at h.
    L->modifyGroup(h + 1, members, true, -1);
    held = L->removeAt(h);
    t.activeIndex = L->getCurIndex();
  }
  return true;
}

// Once the delete is undone the list owns the head again, and the record reports 0.
uint64_t CLayerGroupDeleteUnit::Undo::memSize() const {
  return held ? held->calcMemSize() : 0;
}

// Packet and record are made while the head is still in the list, because getLayer and entryBox
// read it there. The record is pushed without the head and receives it only afterwards, so a
// refused push finds the list unchanged and needs no rollback.
bool CLayerGroupDeleteUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  d.paper.calcLayerGroupRect(layer, d.updateRect);
  const int32_t n = d.paper.getLayerCount();
  bool pushed = false;
  if (undo) {
    auto u = std::make_unique<Undo>();
    // The push moves u away, so this plain pointer is the way to put the head into the record
    // afterwards. It is used only when there is an undo stack and the push succeeded.
    Undo* kept = u.get();
    u->headId = L.index2id(layer);
    u->index = layer;
    u->activeId = L.index2id(d.paper.ActiveLayer());
    u->members = members;
    if (!d.recordAndPush(
            [&] {
              // The entry count is spread over both halves: 70000 entries would give low 4464 and
              // high 1.
              return recordGroupData(*d.recorder, kCode, uint16_t(layer), uint16_t(members), uint32_t(n));
            },
            [&] {
              return d.undo->pushUnit(L.getLayer(layer), udcnComplexDelLayerGroup, std::move(u), d.editMode,
                                      entryBox(L, layer));
            }))
      return false;
    if (d.undo) {
      L.modifyGroup(layer + 1, members, true, -1);
      kept->held = L.removeAt(layer);
      pushed = true;
    }
  }
  // Reached when no undo is wanted or there is no undo stack: no record will hold the head, so it
  // is deleted outright.
  if (!pushed) {
    L.modifyGroup(layer + 1, members, true, -1);
    L.deleteLayer(layer);
  }
  // Removing an entry can leave the active index past the end, so it is cut to the highest index
  // left.
  d.paper.reactivate(flow, std::min(d.paper.ActiveLayer(), d.paper.MaxLayerIndex()));
  return true;
}

SPlayOutcome CLayerGroupDeleteUnit::play(TPaper& paper, const SPacketView& r) {
  return SPlayOutcome::result(
      paper.eventLayerGroupDelete(paper.FlowImage(), r.as<SEvLayerGroupData>().index, false),
      "eventLayerGroupDelete", kGroupUpdates);
}

// ---- a group moved in the list --------------------------------------------------------------

bool CLayerGroupInsertUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = groupListOf(t);
  if (!L) return false;
  int32_t res;
  if (moved) {
    // This target takes the block back whichever way it went. A block of 2 that went from 5 to dst
    // 1 and landed at 1 returns with 5 + 1 + 2 - 1 = 7, just past its old place; one that went
    // from 1 to dst 5 and landed at 3 returns with 1 + 3 + 2 - 5 = 1.
    res = L->moveLayers(first + after + count - dst, after, count);
    if (res < 0) return false;
    // The whole block is shifted by the head's difference, which keeps the members' depth relative
    // to it: when the head goes from level 0 back to 1, a member at 1 goes to 2.
    const int32_t d = level - L->getLayer(res)->groupLevel;
    if (d != 0)
      for (int32_t k = res; k < res + count && L->chkIndex(k); ++k) L->getLayer(k)->addGroupLevel(d);
    if (res != first) return false;
  } else {
    res = L->moveLayers(dst, first, count);
    if (res != after) return false;
  }
  moved = !moved;
  t.activeIndex = res;
  return true;
}

bool CLayerGroupInsertUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  // Read before the move, which can leave the head at another level; undo needs the old one.
  const int32_t level = L.getLayer(src)->groupLevel;
  const int32_t wasActive = d.paper.ActiveLayer();
  d.paper.calcLayerGroupRect(src, d.updateRect);
  auto u = std::make_unique<Undo>();  // made first: running out changes nothing
  const bool rc = undo && d.recorder;
  if (rc && !recordGroupData(*d.recorder, kCode, uint16_t(src), uint16_t(dst),
                             (uint32_t(level) << 16) | uint32_t(count)))
    return false;
  const int32_t at = L.moveLayers(dst, src, count);
  if (at < 0) {
    if (rc) d.recorder->removeLastEvent();
    return false;
  }
  if (undo && d.undo) {
    u->first = src;
    u->dst = dst;
    u->count = count;
    u->after = at;
    u->level = level;
    // Copied before u is moved away. Its moved flag is still true, so exchange on the copy makes
    // the return move and restores the level.
    Undo back = *u;
    if (!d.undo->pushUnit(L.getLayer(at), udcnComplexMoveLayerGroup, std::move(u), d.editMode,
                          entryBox(L, at))) {
      // The move goes back with its event: the command happens whole or not at all.
      SUndoUnitTarget t{nullptr, &L, nullptr};
      back.exchange(t);
      L.setCurIndex(wasActive);
      if (rc) d.recorder->removeLastEvent();
      return false;
    }
  }
  sRect r;
  if (d.paper.calcLayerGroupRect(at, r)) unionRect(d.updateRect, r);
  d.paper.reactivate(flow, at);
  return true;
}

SPlayOutcome CLayerGroupInsertUnit::play(TPaper& paper, const SPacketView& r) {
  const auto g = r.as<SEvLayerGroupData>();
  // The count travels in low and the destination in other, so the arguments do not follow the
  // field order.
  return SPlayOutcome::result(paper.eventLayerGroupInsert(paper.FlowImage(), g.index, g.low, g.other, false),
                              "eventLayerGroupInsert", kGroupUpdates);
}

// ---- a group merged -------------------------------------------------------------------------

CLayerGroupBindUnit::Undo::Undo() = default;
CLayerGroupBindUnit::Undo::~Undo() = default;

bool CLayerGroupBindUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = groupListOf(t);
  if (!L) return false;
  // Members in the record mean the merge stands and is to be undone; none mean it is to be redone.
  // The stored count must match what is held, or nothing is touched.
  if (!members.empty()) {
    const int32_t n = int32_t(members.size());
    if (n != count || !L->chkIndex(at)) return false;
    merged = L->popAt(at);
    for (int32_t k = 0; k < n; ++k) L->insertAt(at + k, members[size_t(k)].release());
    // The released pointers are null by now; emptying the vector is what makes the next call a
    // redo.
    members.clear();
  } else {
    if (!merged || !L->chkIndex(at)) return false;
    L->insertAt(at, merged.release());
    int32_t n = 0;
    // k stays put while n counts, since each pop brings the next entry to the same index. With at
    // 2 and count 3 the merged layer sits at 2 and the members at 3, 4 and 5, so three pops at 3
    // collect them in list order.
    for (int32_t k = at + 1; L->chkIndex(k) && n < count; ++n) members.push_back(L->popAt(k));
  }
  L->renumberIndex();
  t.box = entryBox(*L, at);
  t.activeIndex = at;
  return true;
}

// Whichever side is out of the list is charged to the record: the members while the merge stands,
// the merged layer while it is undone.
uint64_t CLayerGroupBindUnit::Undo::memSize() const {
  return entriesBytes(members) + (merged ? merged->calcMemSize() : 0);
}

bool CLayerGroupBindUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  TPaper& p = d.paper;
  p.calcLayerGroupRect(layer, d.updateRect);
  CLayerData& first = *L.getLayer(layer);
  sRect U;
  p.findMaxVisRect(layer, count, true, U);
  // Every part of the merged layer is made before the list changes; a part left out for
  // memory would leave holes in it, so the merge is refused whole and said.
  const CShortfallWatch watch;
  auto R = std::make_unique<CLayerData>(layer, false);
  if (!R->createLayer(U.x1 - U.x0, U.y1 - U.y0, L.FMaxPreviewSize.x, LM_STD, ltRaster)) {
    watch.throwIfSeen();
    return false;
  }
  R->SetLayerParam(&L.layerParamTable()[LM_STD]);
  // A merged area from (30, 40) to (130, 90) gives a 100 by 50 layer with ViewPos (-30, -40),
  // which puts its origin at the area's corner on the paper.
  R->ViewPos = {-U.x0, -U.y0};
  R->viewSize = p.PaperSize();
  R->title = first.title;
  R->setGroupLevel(first.groupLevel);
  R->setVisible(true);
  // The starting colour comes from the first member's mode, although the new layer itself is
  // LM_STD.
  if (const SLayerParam* lp = getLayerParam(first.GetMode())) R->imageTC->FillAll(lp->bg.u32());
  // Effective opacities through the group levels; the levels up to the first member's start full.
  std::vector<std::array<int32_t, 3>> tbl(size_t(std::max(first.groupLevel, 0)) + 1, {0, 0, 255});
  for (int32_t i = layer; i < layer + count; ++i) {
    CLayerData& M = *L.getLayer(i);
    // Called ahead of the skip below, so hidden and non-raster entries pass through the table too
    // before the members that follow them.
    const uint8_t a = p.updtGrpLyrTbl(i, tbl);
    if (!M.Visible() || M.layerType() != ltRaster) continue;
    // The mix reads the member itself, so the effective opacity is lent to it for the call. Its
    // own value returns before the result is tested, so a refused mix leaves no member altered.
    const uint8_t keep = M.FOpacity;
    M.FOpacity = a;
    const bool ok = R->mixWithEx(M, {R->ViewPos.x - M.ViewPos.x, R->ViewPos.y - M.ViewPos.y},
                                 int32_t(p.LayerBindVersion()), undorec::wholeBox(&M));
    M.FOpacity = keep;
    if (!ok) {
      watch.throwIfSeen();
      return false;
    }
  }
  R->updateMipmapCaches(true);
  R->updatePreview();
  watch.throwIfSeen();
  const int32_t n = p.getLayerCount(), wasActive = p.ActiveLayer();
  auto u = std::make_unique<Undo>();  // made first: running out changes nothing
  Undo* kept = u.get();
  std::vector<std::unique_ptr<CLayerData>> members;
  members.reserve(size_t(count));
  const bool rc = undo && d.recorder;
  // The recording could not take it: memory it lacked.
  if (rc && !recordGroupData(*d.recorder, kCode, uint16_t(layer), uint16_t(count),
                             (uint32_t(n) << 16) | uint32_t(first.groupLevel & 0xFFFF)))
    throw std::bad_alloc();
  // Popping from the far end keeps the lower indexes valid, and inserting at the front restores
  // list order: layer 4 with count 3 pops 6, 5 and 4 and ends as 4, 5, 6. Thanks to the reserve
  // above no insertion has to allocate.
  for (int32_t k = layer + count - 1; k >= layer; --k) members.insert(members.begin(), L.popAt(k));
  CLayerData* merged = R.get();
  L.insertLayer(layer, std::move(R));
  // The members stay in the local vector until the push has succeeded, which is what makes the way
  // back possible. Without an undo stack they are destroyed when the method returns.
  if (undo && d.undo) {
    u->at = layer;
    u->count = count;
    if (!d.undo->pushUnit(merged, udcnComplexBindLayerGroup, std::move(u), d.editMode, entryBox(L, layer))) {
      // Everything goes back; the event with it.
      (void)L.popAt(L.findLayer(merged->uniqueID));
      for (size_t k = 0; k < members.size(); ++k) L.insertAt(layer + int32_t(k), members[k].release());
      if (rc) d.recorder->removeLastEvent();
      L.renumberIndex();
      L.setCurIndex(wasActive);
      return false;
    }
    kept->members = std::move(members);
  }
  d.paper.reactivate(flow, layer);
  return true;
}

SPlayOutcome CLayerGroupBindUnit::play(TPaper& paper, const SPacketView& r) {
  const auto g = r.as<SEvLayerGroupData>();
  return SPlayOutcome::result(paper.eventLayerGroupBind(paper.FlowImage(), g.index, g.other, false),
                              "eventLayerGroupBind", kGroupUpdates);
}

// ---- entries deleted ------------------------------------------------------------------------

CLayerGroupDelLayersUnit::Undo::Undo() = default;
CLayerGroupDelLayersUnit::Undo::~Undo() = default;

bool CLayerGroupDelLayersUnit::Undo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = groupListOf(t);
  if (!L || count <= 0) return false;
  int32_t active;
  if (!held.empty()) {
    for (size_t k = 0; k < held.size(); ++k) L->insertAt(at + int32_t(k), held[k].release());
    held.clear();
    active = at;
  } else {
    // Popping repeatedly at one index walks through the block, and the loop stops early if the
    // list ends first.
    for (int32_t k = 0; k < count && L->chkIndex(at); ++k) held.push_back(L->popAt(at));
    active = activeOut;
  }
  L->chkCurIndex();
  L->renumberIndex();
  t.box = entryBox(*L, active);
  t.activeIndex = active;
  return true;
}

uint64_t CLayerGroupDelLayersUnit::Undo::memSize() const {
  return entriesBytes(held);
}

bool CLayerGroupDelLayersUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  d.paper.calcLayerGroupRect(layer, d.updateRect);
  const int32_t n = d.paper.getLayerCount();
  auto u = std::make_unique<Undo>();  // made first: running out changes nothing
  Undo* kept = u.get();
  std::vector<std::unique_ptr<CLayerData>> out;
  out.reserve(size_t(count));
  const bool rc = undo && d.recorder;
  if (rc && !recordGroupData(*d.recorder, kCode, uint16_t(layer), uint16_t(count),
                             (uint32_t(n) << 16) | uint32_t(L.getLayer(layer)->groupLevel & 0xFFFF)))
    return false;
  const int32_t wasActive = d.paper.ActiveLayer();
  for (int32_t k = 0; k < count; ++k) out.push_back(L.popAt(layer));
  L.chkCurIndex();
  L.renumberIndex();
  // The entry before the block becomes active: deleting from 4 activates 3. A block at the start
  // has none before it, so index 0 is taken, now the entry that followed.
  const int32_t act = layer > 0 ? layer - 1 : 0;
  if (undo && d.undo) {
    u->at = layer;
    u->count = count;
    u->activeOut = act;
    if (!d.undo->pushUnit(L.getLayer(act), udcnComplexDelGroupLayers, std::move(u), d.editMode,
                          entryBox(L, act))) {
      for (size_t k = 0; k < out.size(); ++k) L.insertAt(layer + int32_t(k), out[k].release());
      L.renumberIndex();
      L.setCurIndex(wasActive);
      if (rc) d.recorder->removeLastEvent();
      return false;
    }
    kept->held = std::move(out);
  }
  d.paper.reactivate(flow, act);
  return true;
}

SPlayOutcome CLayerGroupDelLayersUnit::play(TPaper& paper, const SPacketView& r) {
  const auto g = r.as<SEvLayerGroupData>();
  return SPlayOutcome::result(paper.eventGroupDelLayers(paper.FlowImage(), g.index, g.other, false),
                              "eventGroupDelLayers", kGroupUpdates);
}

// ---- entries shown or hidden ----------------------------------------------------------------

bool CLayerGroupVisibleUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  TPaper& p = d.paper;
  // Packet and record come before any flag changes, so the backup holds the old state and a
  // refusal needs no rollback. The backup covers the whole list, not just the group.
  if (undo && !d.recordAndPush(
                  [&] {
                    return recordGroupData(*d.recorder, kCode, uint16_t(layer), uint16_t(p.getLayerCount()),
                                           (uint32_t(count) << 16) | (visible ? 1u : 0u));
                  },
                  [&] {
                    auto u = std::make_unique<SLayerListVisibleUndo>();
                    u->shown.reserve(size_t(L.getLayerCount()));  // running out throws: it is told
                    if (!L.makeVisBackup(u->shown)) return false;
                    u->count = L.getLayerCount();
                    return d.undo->pushUnit(L.getLayer(layer), udcnComplexVisLayerGroup, std::move(u),
                                            d.editMode, entryBox(L, layer));
                  }))
    return false;
  L.changeVis(layer, count, visible);
  p.calcLayerGroupRect(layer, d.updateRect);
  // Every entry shown or hidden changes the picture, with the members of a set an entry of it
  // stands for and the layers clipped to it, also beyond the group.
  sRect& area = d.updateRect;
  bool any = area.x1 > area.x0 && area.y1 > area.y0;
  for (int32_t i = layer; i < layer + count; ++i) {
    int32_t lo = i, hi = i;
    const eLayerType t = L.getLayer(i)->layerType();
    // A set entry widens the range to its whole set: a begin at 3 whose end is at 7 covers 3 to 7,
    // and so does that end. The max calls keep a negative lookup result from producing an invalid
    // range.
    if (t == ltSetBegin) hi = std::max(i, L.setEndOf(i));
    if (t == ltSetEnd) lo = std::max(0, L.setBeginOf(i));
    for (int32_t j = lo; j <= hi; ++j) {
      const sRect r = p.layerClipGroupRect(j);
      // Empty rectangles are passed over, and an area still empty is replaced rather than united,
      // so its meaningless corners do not enter the result.
      if (r.x1 <= r.x0 || r.y1 <= r.y0) continue;
      if (any)
        unionRect(area, r);
      else
        area = r;
      any = true;
    }
  }
  return true;
}

SPlayOutcome CLayerGroupVisibleUnit::play(TPaper& paper, const SPacketView& r) {
  const auto g = r.as<SEvLayerGroupData>();
  return SPlayOutcome::result(paper.eventLayerGroupVisible(g.index, g.high, g.low != 0, false),
                              "eventLayerGroupVisible", kGroupUpdates);
}

}  // namespace zv
