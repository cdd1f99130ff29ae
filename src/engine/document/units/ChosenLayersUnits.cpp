#include "document/units/ChosenLayersUnits.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/undo/undoRecordUtil.h"
#include "document/units/chosenLayerList.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "pixels/exUtils.h"

namespace zv {

namespace {

CLayerMngr* chosenLayerList(SUndoUnitTarget& t) {
  return dynamic_cast<CLayerMngr*>(t.layers);
}

// Entries inside a listed set go with it: a listed member is not taken twice.
std::vector<int32_t> normaliseList(const CLayerMngr& L, std::vector<int32_t> l) {
  std::vector<int32_t> out;
  std::sort(l.begin(), l.end());
  l.erase(std::unique(l.begin(), l.end()), l.end());
  for (int32_t i : l) {
    if (!L.chkIndex(i) || L.getLayer(i)->layerType() == ltSetBegin) continue;
    bool inside = false;
    for (int32_t j : l) {
      if (j == i || !L.chkIndex(j) || L.getLayer(j)->layerType() != ltSetEnd) continue;
      const int32_t b = L.setBeginOf(j);
      if (b < i && i < j) inside = true;
    }
    if (!inside) out.push_back(i);
  }
  return out;
}

// The order of the document as unique ids, index 0 first.
std::vector<int32_t> orderIds(const CLayerMngr& L) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < L.getLayerCount(); ++i) v.push_back(L.getLayer(i)->uniqueID);
  return v;
}

// Each clipped entry's id with the id of the entry it clips to.
std::vector<std::pair<int32_t, int32_t>> clipBases(const CLayerMngr& L) {
  std::vector<std::pair<int32_t, int32_t>> v;
  for (int32_t i = 0; i < L.getLayerCount(); ++i)
    if (L.getLayer(i)->isClipped()) {
      const int32_t b = L.getClipParent(i);
      v.emplace_back(L.getLayer(i)->uniqueID, L.chkIndex(b) && b != i ? L.getLayer(b)->uniqueID : -1);
    }
  return v;
}

// Puts the entries back in the order orderIds gave.
void restoreOrder(CLayerMngr& L, const std::vector<int32_t>& order) {
  for (int32_t i = 0; i < int32_t(order.size()); ++i) {
    const int32_t at = L.findLayer(order[size_t(i)]);
    if (at != i && at >= 0) L.insertAt(i, L.removeAt(at).release());
  }
  L.renumberIndex();
}

std::vector<CLayerData*> objectsAt(const CLayerMngr& L, const std::vector<int32_t>& idx) {
  std::vector<CLayerData*> v;
  for (int32_t i : idx)
    if (L.chkIndex(i)) v.push_back(L.getLayer(i));
  return v;
}

int32_t indexOf(const CLayerMngr& L, const CLayerData* ld) {
  for (int32_t i = 0; i < L.getLayerCount(); ++i)
    if (L.getLayer(i) == ld) return i;
  return -1;
}

// The layer a record of the whole list is filed under.
CLayerData* recordAnchor(SDocFacets& d) {
  CLayerData* a = d.paper.getActiveLayerData();
  return a ? a : d.layers.getLayer(0);
}

// The entries back in at the index each had, lowest first.
void putEntriesBack(CLayerMngr& L, const std::vector<CLayerData*>& entries) {
  for (size_t k = entries.size(); k-- > 0;)
    if (entries[k]) L.insertAt(entries[k]->index, entries[k]);
}

bool recordList(SDocFacets& d, uint8_t code, int32_t dst, const std::vector<int32_t>& given) {
  return recordLayerListPacket(*d.recorder, code, uint16_t(std::max(dst, 0)), d.paper.eventIndexList(given),
                               0);
}

std::vector<int32_t> listOf(const SPacketView& r, const SEvLayersHead& h) {
  std::vector<int32_t> l;
  for (size_t i = 0; i < h.count; ++i) l.push_back(r.u16(sizeof h + 2 * i));
  return l;
}

}  // namespace

// ---- undo records -----------------------------------------------------------------------------

bool SLayerOrderUndo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = chosenLayerList(t);
  if (!L) return false;
  const int32_t pos = noted;
  const int32_t notedId = pos >= 0 && pos < int32_t(ids.size()) ? ids[size_t(pos)] : -1;
  std::vector<int32_t> now;
  int32_t notedAt = -1;
  for (int32_t i = 0; i < L->getLayerCount(); ++i) {
    if (L->getLayer(i)->uniqueID == notedId) notedAt = i;
    now.push_back(L->getLayer(i)->uniqueID);
  }
  std::vector<CLayerData*> order;
  for (int32_t id : ids) {
    const int32_t i = L->findLayer(id);
    order.push_back(i >= 0 ? L->getLayer(i) : nullptr);
  }
  undorec::reorder(*L, order);
  t.activeIndex = pos;
  ids = std::move(now);
  noted = notedAt;
  return true;
}

SLayersInOutUndo::~SLayersInOutUndo() {
  if (out)
    for (CLayerData* l : entries) delete l;
}

bool SLayersInOutUndo::exchange(SUndoUnitTarget& t) {
  CLayerMngr* L = chosenLayerList(t);
  if (!L) return false;
  if (out) {
    putEntriesBack(*L, entries);
  } else {
    for (CLayerData* l : entries)
      if (l) (void)L->popAt(indexOf(*L, l)).release();
  }
  out = !out;
  L->chkCurIndex();
  L->renumberIndex();
  t.activeIndex = out ? activeOut : activeIn;
  return true;
}

uint64_t SLayersInOutUndo::memSize() const {
  uint64_t n = 0;
  if (out)
    for (const CLayerData* l : entries)
      if (l) n += l->calcMemSize();
  return n;
}

// ---- moved or dropped ---------------------------------------------------------------------------

bool CLayersReorderUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CLayerMngr& L = d.layers;
  if (drop && (!L.chkIndex(dst) || L.getLayer(dst)->layerType() != ltSetEnd)) return false;
  const std::vector<int32_t> list = normaliseList(L, layers);
  if (list.empty()) return false;
  CLayerData* setEnd = drop ? L.getLayer(dst) : nullptr;
  if (drop)
    for (int32_t i : list)
      if (i == dst || !L.CanDropIntoLayerset(dst, i)) return false;
  CLayerData* active = P.getActiveLayerData();
  const int32_t activeBefore = P.ActiveLayer();
  const std::vector<int32_t> order = orderIds(L);
  const auto basesBefore = clipBases(L);
  const std::vector<CLayerData*> selected = objectsAt(L, P.selectedLayerIndexList());
  // Room to choose them again once the move stands, which must not fail then.
  P.selectedLayerIndexList().reserve(P.selectedLayerIndexList().size() + selected.size());
  bool first = true;
  sRect area = d.updateRect;
  // A refused move changes nothing: taking the entries out corrected the current index on
  // the way, so it goes back too, or the next command would act on another entry live than
  // in a replay, where the refused move is not there.
  const auto refuse = [&](bool reorder) {
    if (reorder) restoreOrder(L, order);
    L.setCurIndex(activeBefore);
    d.updateRect = {0, 0, 0, 0};
  };
  std::vector<CLayerData*> taken;
  taken.reserve(size_t(L.getLayerCount()));
  // Memory running out before the move is recorded puts every entry back where it was
  // before the lack is reported: the entries still out (top first, each with the index it
  // had), then the order.
  try {
  if (!drop) {
    int32_t at = dst;
    for (int32_t i = L.getMaxIndex(); i >= 0; --i) {
      if (!chosenlist::listed(list, i)) continue;
      std::vector<CLayerData*> part;
      P.takeOutEntries(i, part, &area, first);
      if (i < at) at -= int32_t(part.size());
      taken.insert(taken.end(), part.begin(), part.end());
      i -= int32_t(part.size()) - 1;
    }
    at = std::max(at, 0);
    for (CLayerData* l : taken) L.insertAt(at, l);
    taken.clear();
    L.renumberIndex();
    // A clipped entry that clips to another entry after the move shows differently where it lies.
    for (const auto& [id, base] : basesBefore) {
      const int32_t i = L.findLayer(id);
      if (!L.chkIndex(i)) continue;
      const int32_t b = L.getClipParent(i);
      if ((L.chkIndex(b) && b != i ? L.getLayer(b)->uniqueID : -1) == base) continue;
      const int32_t lo = L.getLayer(i)->layerType() == ltSetEnd ? std::max(L.setBeginOf(i), 0) : i;
      for (int32_t j = lo; j <= i; ++j) growByRect(area, first, P.layerContentRect(j));
    }
  } else {
    // From above: at the top of the set, just below its end entry.
    for (int32_t i = L.getMaxIndex(); i > setEnd->index; --i) {
      if (!chosenlist::listed(list, i)) continue;
      std::vector<CLayerData*> part;
      P.takeOutEntries(i, part, &area, first);
      L.renumberIndex();
      for (CLayerData* l : part) L.insertAt(setEnd->index, l);
      L.renumberIndex();
    }
    // From below: at the bottom of the set, just above its begin entry.
    const int32_t top = setEnd->index;
    for (int32_t i = top; i >= 0; --i) {
      if (!chosenlist::listed(list, i)) continue;
      std::vector<CLayerData*> part;
      P.takeOutEntries(i, part, &area, first);
      L.renumberIndex();
      const int32_t b = L.setBeginOf(setEnd->index);
      for (CLayerData* l : part) L.insertAt(b + 1, l);
      L.renumberIndex();
    }
  }
  d.updateRect = area;
  if (!drop) {
    if (orderIds(L) == order) {  // nothing moved: no record, no event
      refuse(false);
      return false;
    }
    // A move that would part a set's entries from their order (an end below its begin, or
    // sets crossing) is refused and the list goes back as it was.
    if (!L.checkLayerSetPairs()) {
      refuse(true);
      return false;
    }
  }
  } catch (const std::bad_alloc&) {
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) L.insertAt((*it)->index, *it);
    restoreOrder(L, order);
    L.setCurIndex(activeBefore);
    throw;
  }
  if (undo &&
      !d.recordAndPush([&] { return recordList(d, commandCodeOf<CLayersReorderUnit>(drop), dst, layers); },
                       [&] {
                         auto u = std::make_unique<SLayerOrderUndo>();
                         u->ids = order;
                         u->noted = activeBefore;
                         return d.undo->pushUnit(recordAnchor(d), udcnComplexInsertLayers, std::move(u),
                                                 d.editMode, rectToBox(d.updateRect));
                       },
                       [&] { refuse(true); }))
    return false;
  P.EventLayerActive(flow, active ? active->index : 0, emLayerImage);
  P.reselectLayers(selected);
  return true;
}

SPlayOutcome CLayersReorderUnit::play(TPaper& paper, const SPacketView& r, bool drop) {
  const auto h = r.as<SEvLayersHead>();
  if (!r.has(sizeof h, 2 * size_t(h.count))) return SPlayOutcome::shortRecord();
  const std::vector<int32_t> l = listOf(r, h);
  const bool ok = drop ? paper.EventMultipleLayersDrop(paper.FlowImage(), l, h.dst, false)
                       : paper.EventMultipleLayersInsert(paper.FlowImage(), l, h.dst, false);
  return SPlayOutcome::result(ok, drop ? "EventMultipleLayersDrop" : "EventMultipleLayersInsert", kUnitRefresh);
}

// ---- deleted ------------------------------------------------------------------------------------

bool CLayersDeleteUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CLayerMngr& L = d.layers;
  const std::vector<int32_t> list = normaliseList(L, layers);
  if (list.empty()) return false;
  // Count what would go; at least one entry stays.
  int32_t gone = 0;
  for (int32_t i : list) gone += L.getLayer(i)->layerType() == ltSetEnd ? i - L.setBeginOf(i) + 1 : 1;
  if (gone >= L.getLayerCount()) return false;
  const int32_t activeBefore = P.ActiveLayer();
  // The entry to make active: the first unlisted one below, else above.
  CLayerData* next = nullptr;
  for (int32_t i = activeBefore; i >= 0 && !next; --i) {
    if (chosenlist::listed(list, i)) {
      if (L.getLayer(i)->layerType() == ltSetEnd) i = L.setBeginOf(i);
      continue;
    }
    bool inside = false;
    for (int32_t j : list)
      if (L.getLayer(j)->layerType() == ltSetEnd && L.setBeginOf(j) <= i && i < j) inside = true;
    if (!inside && L.getLayer(i)->layerType() != ltSetBegin) next = L.getLayer(i);
  }
  for (int32_t i = activeBefore + 1; i < L.getLayerCount() && !next; ++i) {
    CLayerData* l = L.getLayer(i);
    if (l->layerType() == ltSetBegin) {
      const int32_t e = L.setEndOf(i);
      if (!chosenlist::listed(list, e)) next = L.getLayer(e);
      i = e;
      continue;
    }
    if (!chosenlist::listed(list, i)) next = l;
  }
  // Recorded before the list changes: the target the recorder writes with it is the
  // active entry the command started from, which the replay must start from too.
  // The record is made, with room for the entries, before anything changes: once the
  // entries are out, handing them to it must not fail.
  std::unique_ptr<SLayersInOutUndo> u;
  if (undo && d.undo) {
    u = std::make_unique<SLayersInOutUndo>();
    u->entries.reserve(size_t(L.getLayerCount()));
  }
  if (undo && d.recorder && !d.recordWhole([&] { return recordList(d, kCode, activeBefore, layers); })) return false;
  const sRect areaBefore = d.updateRect;
  std::vector<std::unique_ptr<CLayerData>> removed;  // top first
  bool first = true;
  sRect area = d.updateRect;
  // Memory running out part way puts the entries back and takes the event back with them.
  try {
    removed.reserve(size_t(L.getLayerCount()));
    for (int32_t i = L.getMaxIndex(); i >= 0; --i) {
      if (!chosenlist::listed(list, i)) continue;
      std::vector<CLayerData*> part;
      P.takeOutEntries(i, part, &area, first);
      for (CLayerData* l : part) removed.emplace_back(l);
      i -= int32_t(part.size()) - 1;
    }
  } catch (const std::bad_alloc&) {
    for (size_t k = removed.size(); k-- > 0;) {
      const int32_t at = removed[k]->index;
      L.insertAt(at, removed[k].release());
    }
    L.renumberIndex();
    L.setCurIndex(activeBefore);
    if (undo) d.takeBackEvent();
    throw;
  }
  L.chkCurIndex();
  L.renumberIndex();
  d.updateRect = area;
  if (u) {
    u->activeIn = activeBefore;
    u->activeOut = next ? next->index : 0;
    SLayersInOutUndo* kept = u.get();
    CLayerData* anchor = next ? next : L.getLayer(0);
    if (!d.undo->pushUnit(anchor, udcnComplexDeleteLayers, std::move(u), d.editMode, rectToBox(area))) {
      // Kept whole or not at all: the entries go back and the event with them.
      for (size_t k = removed.size(); k-- > 0;) {
        const int32_t at = removed[k]->index;
        L.insertAt(at, removed[k].release());
      }
      L.renumberIndex();
      L.setCurIndex(activeBefore);
      d.updateRect = areaBefore;
      d.takeBackEvent();
      return false;
    }
    for (auto& l : removed) kept->entries.push_back(l.release());
    kept->out = true;
  }
  P.EventLayerActive(flow, next ? next->index : 0, emLayerImage);
  return true;
}

SPlayOutcome CLayersDeleteUnit::play(TPaper& paper, const SPacketView& r) {
  const auto h = r.as<SEvLayersHead>();
  if (!r.has(sizeof h, 2 * size_t(h.count))) return SPlayOutcome::shortRecord();
  return SPlayOutcome::result(paper.EventMultipleLayersDelete(paper.FlowImage(), listOf(r, h), false),
                              "EventMultipleLayersDelete", kUnitRefresh);
}

// ---- copied -------------------------------------------------------------------------------------

bool CLayersDuplicateUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CLayerMngr& L = d.layers;
  std::vector<int32_t> list = layers;
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  // How many entries the copies add: refused as a whole when the list cannot take them.
  int32_t adds = 0;
  for (int32_t i : normaliseList(L, list)) adds += L.getLayer(i)->layerType() == ltSetEnd ? i - L.setBeginOf(i) + 1 : 1;
  if (adds == 0 || L.getLayerCount() + adds > L.limitNum) return false;
  // Room to choose the copies once the command stands, which must not fail then.
  P.selectedLayerIndexList().reserve(P.selectedLayerIndexList().size() + size_t(adds));
  CLayerData* active = P.getActiveLayerData();
  const int32_t activeBefore = P.ActiveLayer();
  std::vector<CLayerData*> toSelect;
  CLayerData* activeCopy = nullptr;
  auto makeCopy = [&](CLayerData& src) {
    auto c = std::make_unique<CLayerData>(src.index, false);
    if (!c->createLayer(src)) throw std::bad_alloc();
    c->viewSize = src.viewSize;
    return c;
  };
  // Build every copy before the list changes.
  struct SPlan {
    int32_t at;                      // insert just above this entry (its index before)
    std::vector<CLayerData*> items;  // copies, top first
  };
  std::vector<SPlan> plans;
  // Each copy is held by its plan before anything else can run short, so that the catch
  // below frees every copy made.
  auto hold = [](SPlan& p, std::unique_ptr<CLayerData> c) {
    p.items.push_back(c.get());
    return c.release();
  };
  try {
    for (int32_t i = L.getMaxIndex(); i >= 0; --i) {
      if (!chosenlist::listed(list, i)) continue;
      CLayerData& src = *L.getLayer(i);
      if (src.layerType() == ltSetBegin) continue;
      plans.push_back(SPlan{i, {}});
      SPlan& p = plans.back();
      if (src.layerType() == ltSetEnd) {
        const int32_t b = L.setBeginOf(i);
        std::vector<CLayerData*> ends;
        for (int32_t j = i; j >= b; --j) {
          CLayerData& s = *L.getLayer(j);
          CLayerData* c = hold(p, makeCopy(s));
          if (s.layerType() == ltSetEnd) ends.push_back(c);
          if (s.layerType() == ltSetBegin && !ends.empty()) {
            c->setLayerSetPair(ends.back());
            ends.back()->setLayerSetPair(c);
            ends.pop_back();
          }
          if (chosenlist::listed(list, j)) toSelect.push_back(c);
          if (&s == active) activeCopy = c;
        }
        i = b;
      } else {
        CLayerData* c = hold(p, makeCopy(src));
        toSelect.push_back(c);
        if (&src == active) activeCopy = c;
      }
    }
  } catch (const std::bad_alloc&) {
    for (auto& p : plans)
      for (auto it = p.items.rbegin(); it != p.items.rend(); ++it) delete *it;
    P.err_memHandler();
    return false;
  }
  // The list of copies is made while the document is as it was: the copies, not yet in
  // the list, go with the plans when its memory runs out.
  std::vector<CLayerData*> copies;
  try {
    for (auto& p : plans) copies.insert(copies.end(), p.items.begin(), p.items.end());
  } catch (const std::bad_alloc&) {
    for (auto& p : plans)
      for (CLayerData* c : p.items) delete c;
    P.err_memHandler();
    return false;
  }
  // Plans run top down, so inserting above a lower entry never shifts a higher plan. The
  // list holds room for its limit, so these inserts take no memory.
  for (auto& p : plans)
    for (CLayerData* c : p.items) L.insertAt(p.at + 1, c);  // top first: each goes below the last
  L.renumberIndex();
  std::sort(copies.begin(), copies.end(), [](CLayerData* a, CLayerData* b) { return a->index > b->index; });
  if (undo &&
      !d.recordAndPush([&] { return recordList(d, kCode, activeBefore, layers); },
                       [&] {
                         auto u = std::make_unique<SLayersInOutUndo>();
                         u->entries = copies;
                         u->activeIn = activeCopy ? activeCopy->index : activeBefore;
                         u->activeOut = activeBefore;
                         return d.undo->pushUnit(recordAnchor(d), udcnComplexDuplicateLayers, std::move(u),
                                                 d.editMode, rectToBox(d.updateRect));
                       },
                       [&] {
                         // The copies go again, and with them what the list's correction moved.
                         for (CLayerData* c : copies) L.popAt(indexOf(L, c));
                         L.renumberIndex();
                         L.setCurIndex(activeBefore);
                       }))
    return false;
  P.EventLayerActive(flow, activeCopy ? activeCopy->index : std::max(P.ActiveLayer(), 0), emLayerImage);
  P.reselectLayers(toSelect);
  return true;
}

SPlayOutcome CLayersDuplicateUnit::play(TPaper& paper, const SPacketView& r) {
  const auto h = r.as<SEvLayersHead>();
  if (!r.has(sizeof h, 2 * size_t(h.count))) return SPlayOutcome::shortRecord();
  return SPlayOutcome::result(paper.EventMultipleLayersDuplicate(paper.FlowImage(), listOf(r, h), false),
                              "EventMultipleLayersDuplicate", kUnitRefresh);
}

}  // namespace zv
