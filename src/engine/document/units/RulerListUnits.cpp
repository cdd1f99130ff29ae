/*
 * Runs the ruler commands of a document and plays them back from recorded events. A run method
 * checks its target, writes an event through SRulerStep, pushes an undo record and changes the
 * ruler list; some commands change the list first, because the event is written from the changed
 * ruler, and put it back when a later step fails. Undo and redo share one path:
 * SRulerUndo::exchange swaps the state held in the record with the state in the list, so the same
 * record serves both directions. The play methods decode a packet, check its lengths where it
 * carries a name, and call the matching event method of the paper.
 */
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/undo/undoData.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoMngrEx.h"
#include "document/units/RulerUnitFrame.h"
#include "events/evntRecorder.h"
#include "rulers/rulerTypeData.h"

namespace zv {

// ---- the frame ----

namespace rulerframe {

// Commands ask this before they build an undo record, and push asks it again. Both answers must
// agree, since push takes a null record to mean that memory ran out.
bool SRulerStep::keepsUndo() const {
  return undo && d.undo && d.undo->isUndoEnable();
}

// Clearing the flag makes a second call do nothing, so a command may call this from its own
// handler after push has already taken the event back.
void SRulerStep::takeBack() {
  if (recorded) d.takeBackEvent();
  recorded = false;
}

// Returns true at once when no undo is kept, and u is then simply destroyed. On failure the event
// is already taken back, so the caller has just its own change to the list to revert.
bool SRulerStep::push(udCmdName cn, std::unique_ptr<SRulerUndo> u) {
  if (!keepsUndo()) return true;
  if (!u) {
    takeBack();
    d.paper.err_memHandler();
    return false;
  }
  try {
    auto rec = std::make_unique<CUndoData>(-1);
    rec->enable = true;
    rec->dataType = uddtRuler;
    rec->cmdName = cn;
    // Read the index before u is moved on the next line; afterwards u is null.
    rec->layerIdx = u->index;
    rec->unit = std::move(u);
    d.undo->addBuiltRecord(std::move(rec), -1, -1);
    return true;
  } catch (const std::bad_alloc&) {
    takeBack();
    d.paper.err_memHandler();
    return false;
  }
}

// The visibility is a parameter because a command may record the value it is about to set, while
// the attributes written in front of the packet carry the one the ruler has now.
bool writeRulerRef(CEventRecorder& rec, const TRulerData& r, uint8_t code, bool visible) {
  const SEvRulerRef p{uint16_t(r.idx()), uint16_t(r.rulerType()), 0, uint8_t(visible), {}};
  return writeRulerPacket(rec, r, code, &p, sizeof p);
}

}  // namespace rulerframe

using namespace rulerframe;

// Writes the ruler's attributes as a status and then the packet. The order matters: the play
// methods take index, kind, density or visibility from the attributes read in front of the packet.
bool writeRulerPacket(CEventRecorder& rec, const TRulerData& r, uint8_t code, const void* fixed, uint32_t len,
                      const void* var, uint32_t vlen) {
  if (!rec.isRecording()) return false;
  const SEvRulerAttr attr{uint16_t(r.idx()), uint16_t(r.rulerType()), r.dens(), uint8_t(r.visible()), 0, 0};
  // A result of 2 is the one that stops the packet; with any other result the packet still
  // follows.
  if (rec.writeStatus(kStRulerAttr, &attr, sizeof attr) == 2) return false;
  return rec.pushPacket(nullptr, kGroupRuler, code, fixed, len, var, vlen);
}

// ---- the records ----

bool SRulerUndo::exchange(SUndoUnitTarget& t) {
  TRulerMngr* m = t.paper ? t.paper->undoRulerList() : nullptr;
  if (!m) return false;
  // Taken before trade, because putting a ruler in or taking one out can shift both indices. If a
  // ruler was created while index 0 was active and became active at 1, undo stores 1 here and sets
  // 0, and redo sets 1 again. When trade fails, the record's indices stay as they were.
  const TPoint now{m->activeIndex(), m->selectIndex()};
  if (!trade(*m)) return false;
  const TPoint other = indices;
  indices = now;
  m->setActiveIndex(other.x);
  m->setSelectIndex(other.y);
  return true;
}

// The unique id decides, not the position. The stored index is tried first as the likely place,
// then the whole list is searched; -1 means the ruler is not in the list.
int32_t SRulerUndo::find(const TRulerMngr& m) const {
  if (TRulerData* r = m.getRulerData(index); r && r->uniqueID() == uid) return index;
  for (int32_t i = 0; i < m.count(); ++i)
    if (m.getRulerData(i)->uniqueID() == uid) return i;
  return -1;
}

SRulerPresenceUndo::SRulerPresenceUndo() = default;
// Destroying held needs the complete TRulerData type, which is available here.
SRulerPresenceUndo::~SRulerPresenceUndo() = default;

// Whether held is set tells the direction. A held ruler is out of the list and goes back in at
// index; otherwise the ruler is taken out and the record owns it. One class thus serves creation,
// copy, paste and removal.
bool SRulerPresenceUndo::trade(TRulerMngr& m) {
  if (held) return m.insertData(index, std::move(held)) >= 0;
  const int32_t j = find(m);
  std::unique_ptr<TRulerData> taken;
  if (j < 0 || !m.removeData(j, true, &taken)) return false;
  held = std::move(taken);
  return true;
}

bool SRulerOrderUndo::trade(TRulerMngr& m) {
  // For a move from 1 to 4, undo calls moveData(4, 1) and redo calls moveData(1, 4). The flag
  // flips after a successful move, so a failed one can be tried again in the same direction.
  if (!(undone ? m.moveData(index, dst) : m.moveData(dst, index))) return false;
  undone = !undone;
  return true;
}

// Swaps the ruler's visibility with the stored one, so no direction flag is needed. The change of
// active ruler is undone by the index swap in exchange.
bool SRulerShownUndo::trade(TRulerMngr& m) {
  const int32_t j = find(m);
  if (j < 0) return false;
  TRulerData* r = m.getRulerData(j);
  const bool now = r->visible();
  r->setVisible(other);
  other = now;
  return true;
}

bool SRulerTitleUndo::trade(TRulerMngr& m) {
  const int32_t j = find(m);
  if (j < 0) return false;
  m.getRulerData(j)->setTitle(undone ? after : before);  // unchanged when the copy fails
  undone = !undone;
  return true;
}

bool SRulerValueUndo::trade(TRulerMngr& m) {
  const int32_t j = find(m);
  if (j < 0) return false;
  // Both end values are kept and undone picks one: for a density changed from 40 to 90, the first
  // trade sets 40 and the next sets 90.
  const int32_t v = undone ? after : before;
  if (what == density)
    m.getRulerData(j)->setDens(uint8_t(v));
  else
    m.getRulerData(j)->setVisible(v != 0);
  undone = !undone;
  return true;
}

namespace {

// A recorded UTF-16 name of n bytes at off; it ends at its terminator.
std::u16string wideName(const SPacketView& p, size_t off, size_t n) {
  std::u16string t;
  for (size_t i = 0; i + 1 < n && p.has(off + i, 2); i += 2) {
    const char16_t ch = char16_t(p.u16(off + i));
    if (!ch) break;
    t.push_back(ch);
  }
  return t;
}

// The ruler attributes the player read in front of the packet.
SEvRulerAttr playAttr(TPaper& paper) {
  const IUnitPlayer* pl = unitPlayer(paper);
  return pl ? pl->rulerAttrHeld() : SEvRulerAttr{};
}

constexpr uint8_t kList = kUnitRulerList, kImage = kUnitRulerImage;

// Returns false for an unknown kind without touching the list, but throws when a known kind could
// not be made, so callers can tell refusal from lack of memory.
bool makeRuler(TRulerMngr& m, int32_t kind, const sRect& box) {
  bool made = false;
  switch (kind) {
    case typeRulerPersOne: made = m.createOnePointPers(box, false); break;
    case typeRulerPersTwo: made = m.createTwoPointPers(box, false); break;
    case typeRulerPersThree: made = m.createThreePointPers(box, false); break;
    case typeRulerParallel: made = m.createParallelRuler(false); break;
    case typeRulerRadiation: made = m.createRadiantRuler(box, false); break;
    case typeRulerCircle: made = m.createCircleRuler(box, false); break;
    default: return false;
  }
  // The list makes every kind it knows unless memory runs out, and then is as it was:
  // the painter is told as for any command short of memory.
  if (!made) throw std::bad_alloc();
  return true;
}

// The length of a pasted ruler's record by its kind; 0 for a kind without one.
uint16_t rulerTypeDataLength(int32_t kind) {
  // The kind is the position in the table, so slot 0 is a filler, and the range is checked before
  // indexing: kind 4 gives 14, kind 6 gives 60, kind 7 gives 0.
  static const uint16_t need[7] = {0, 248, 248, 248, 14, 14, 60};
  return kind >= 1 && kind <= 6 ? need[kind] : 0;
}

}  // namespace

// ---- a new ruler ----

bool CRulerCreateUnit::record(CEventRecorder& rec, const TRulerData& r, uint8_t code, const SEvBox& ltrb) {
  if (code != kCode && code != kCodeFast) return false;
  const auto t = packetText(r.title());
  // The length is stored in 16 bits, so a longer title refuses the event instead of being cut.
  if (t.size() > 0xFFFF) return false;
  const SEvRulerCreate p{ltrb, uint16_t(t.size()), {}};
  return writeRulerPacket(rec, r, code, &p, sizeof p, t.data(), uint32_t(t.size()));
}

// The ruler is made first, because its event and undo record need its index and id. Refusals
// return false with the list restored, while std::bad_alloc from making or naming the ruler passes
// to the caller.
bool CRulerCreateUnit::run(SDocFacets& d, bool undo) const {
  TRulerMngr* m = d.paper.getRulerMngr();
  if (!m) return false;
  const int32_t active = m->activeIndex(), select = m->selectIndex();
  if (!makeRuler(*m, kind, box)) return false;
  TRulerData* r = m->getActiveData();
  // The indices are set after the deletion, since deleting can shift them.
  auto revert = [&] {
    m->deleteAt(r->idx());
    m->setActiveIndex(active);
    m->setSelectIndex(select);
  };
  if (name) {
    try {
      r->setTitle(*name);
    } catch (const std::bad_alloc&) {
      revert();
      throw;
    }
  }
  // A negative density leaves the new ruler's own values. This and the title are set before
  // recording, because the event is written from the ruler itself.
  if (dens >= 0) {
    r->setDens(uint8_t(dens));
    r->setVisible(true);
  }
  SRulerStep s{d, undo};
  // Holds two corners, not a size: a box from (10, 20) to (110, 70) is stored as 10, 20, 110, 70.
  // The play method reads it back the same way.
  const SEvBox ltrb{box.x0, box.y0, box.x1, box.y1};
  if (!s.record(
          [&](CEventRecorder& er) { return record(er, *r, commandCodeOf<CRulerCreateUnit>(fast), ltrb); })) {
    revert();
    return false;
  }
  std::unique_ptr<SRulerPresenceUndo> u;
  if (s.keepsUndo()) u = newUndo<SRulerPresenceUndo>(*r, *m);
  // newUndo noted the indices after the creation; undo has to return to those from before it.
  if (u) u->indices = {active, select};
  if (!s.push(udcnRulerInsert, std::move(u))) {
    revert();
    return false;
  }
  r->setVisible(true);
  return true;
}

SPlayOutcome CRulerCreateUnit::play(TPaper& paper, const SPacketView& packet, bool fast) {
  const SEvRulerAttr attr = playAttr(paper);
  const auto k = packet.as<Layout>();
  const size_t n = k.nameLen;
  // The name length counts bytes of two-byte units, so an odd value is rejected as damage before
  // the name is read.
  if (n % 2) return SPlayOutcome::bad("odd UTF-16 name");
  if (!packet.has(sizeof k, n)) return SPlayOutcome::shortRecord();
  const std::u16string name = wideName(packet, sizeof k, n);
  const sRect box{k.box.x, k.box.y, k.box.w, k.box.h};  // the box holds left, top, right, bottom
  // The fast form passes index, title, kind and density in one call. The other form creates the
  // ruler by kind and then titles it.
  if (fast) {
    paper.eventRulerAddFast(attr.index, name, attr.rulerType, attr.dens, box, false);
    return SPlayOutcome::ok(kList | kImage);
  }
  bool ok;
  switch (attr.rulerType) {
    case typeRulerPersOne:
      ok = paper.eventCreateOnePointPers(box, false);
      break;
    case typeRulerPersTwo:
      ok = paper.eventCreateTwoPointPers(box, false);
      break;
    case typeRulerPersThree:
      ok = paper.eventCreateThreePointPers(box, false);
      break;
    case typeRulerParallel:
      ok = paper.eventCreateParallelRuler(false);
      break;
    case typeRulerRadiation:
      ok = paper.eventCreateRadiantRuler(box, false);
      break;
    case typeRulerCircle:
      ok = paper.eventCreateCircleRuler(box, false);
      break;
    default:
      return SPlayOutcome::ok(kList | kImage);  // no ruler of another kind: nothing, as recorded
  }
  if (!ok) return SPlayOutcome::result(false, "ruler creation", kList | kImage);
  // The new ruler is found as the active one, just as run finds it after makeRuler.
  if (TRulerData* r = paper.getActiveRulerData()) r->setTitle(name);
  return SPlayOutcome::ok(kList | kImage);
}

// ---- a copy ----

bool CRulerDuplicateUnit::run(SDocFacets& d, bool undo) const {
  TRulerMngr* mp = d.paper.getRulerMngr();
  TRulerData* src = mp ? mp->getRulerData(index) : nullptr;
  if (!src || !src->isKnownKind()) return false;
  TRulerMngr& m = *mp;
  const int32_t active = m.activeIndex(), select = m.selectIndex();
  // The copy lands right after its source. Duplicating index 2 puts the copy at 3: the event names
  // 2, the ruler to copy, while the undo record names 3, the ruler to take out.
  if (!m.duplicateData(index)) return false;
  TRulerData* copy = m.getRulerData(index + 1);
  auto revert = [&] {
    m.deleteAt(index + 1);
    m.setActiveIndex(active);
    m.setSelectIndex(select);
  };
  SRulerStep s{d, undo};
  if (!s.record([&](CEventRecorder& er) {
        const TRulerData& r = *m.getRulerData(index);
        return writeRulerRef(er, r, kCode, r.visible());
      })) {
    revert();
    return false;
  }
  std::unique_ptr<SRulerPresenceUndo> u;
  if (s.keepsUndo()) u = newUndo<SRulerPresenceUndo>(*copy, m);
  // Replaces the indices noted after the copy was inserted with the earlier ones.
  if (u) u->indices = {active, select};
  if (!s.push(udcnRulerDuplicate, std::move(u))) {
    revert();
    return false;
  }
  return true;
}

SPlayOutcome CRulerDuplicateUnit::play(TPaper& paper, const SPacketView& packet) {
  paper.eventRulerDuplicate(packet.as<Layout>().index, false);
  return SPlayOutcome::ok(kList);
}

// ---- a removal ----

bool CRulerRemoveUnit::run(SDocFacets& d, bool undo) const {
  // The ruler named by the event and the record is the one removed, whichever is active.
  TRulerMngr* mp = d.paper.getRulerMngr();
  TRulerData* r = mp ? mp->getRulerData(index) : nullptr;
  if (!r) return false;
  TRulerMngr& m = *mp;
  SRulerStep s{d, undo};
  if (!s.record([&](CEventRecorder& er) { return writeRulerRef(er, *r, kCode, r->visible()); })) return false;
  // Without undo nobody needs the ruler afterwards, so it is deleted outright. This return also
  // matters below: push would destroy the record when no undo is kept, and kept would dangle.
  if (!s.keepsUndo()) return m.deleteAt(index);
  // The record goes onto the undo list before the ruler leaves the list, so a push that
  // runs out of memory loses nothing; taking the ruler out into the pushed record
  // allocates nothing.
  std::unique_ptr<SRulerPresenceUndo> u = newUndo<SRulerPresenceUndo>(*r, m);
  // Taken before u is moved into push. If memory ran out it is null, but push then refuses and it
  // is not used.
  SRulerPresenceUndo* kept = u.get();
  if (!s.push(udcnRulerRemove, std::move(u))) return false;
  std::unique_ptr<TRulerData> taken;
  m.removeData(index, true, &taken);
  kept->held = std::move(taken);
  return true;
}

SPlayOutcome CRulerRemoveUnit::play(TPaper& paper, const SPacketView& packet) {
  paper.eventRulerRemove(packet.as<Layout>().index, false);
  return SPlayOutcome::ok(kList | kImage);
}

// ---- a move in the list ----

bool CRulerMoveUnit::run(SDocFacets& d, bool undo) const {
  TRulerMngr* mp = d.paper.getRulerMngr();
  TRulerData* r = mp ? mp->getRulerData(src) : nullptr;
  if (!r || !mp->getRulerData(dst)) return false;
  TRulerMngr& m = *mp;
  SRulerStep s{d, undo};
  if (!s.record([&](CEventRecorder& er) {
        const Layout p{uint16_t(src), uint16_t(dst), 0};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      }))
    return false;
  std::unique_ptr<SRulerOrderUndo> u;
  // newUndo stores the ruler's index before the move, which is the source position that undo
  // returns it to.
  if (s.keepsUndo()) u = newUndo<SRulerOrderUndo>(*r, m);
  if (u) u->dst = dst;
  if (!s.push(udcnRulerMove, std::move(u))) return false;
  return m.moveData(src, dst);
}

SPlayOutcome CRulerMoveUnit::play(TPaper& paper, const SPacketView& packet) {
  const auto p = packet.as<Layout>();
  paper.eventRulerMove(p.dst, p.src, false);
  return SPlayOutcome::ok(kList);
}

// ---- the active ruler ----

bool CRulerActivateUnit::run(SDocFacets& d, bool undo) const {
  TRulerMngr* mp = d.paper.getRulerMngr();
  TRulerData* r = mp ? mp->getRulerData(index) : nullptr;
  if (!r) return false;
  TRulerMngr& m = *mp;
  // Activating the active ruler with the visibility it already has is no command: nothing is
  // recorded or pushed.
  if (m.activeIndex() == index && r->visible() == visible) return false;
  SRulerStep s{d, undo};
  if (!s.record([&](CEventRecorder& er) { return writeRulerRef(er, *r, kCode, visible); })) return false;
  std::unique_ptr<SRulerShownUndo> u;
  if (s.keepsUndo()) u = newUndo<SRulerShownUndo>(*r, m);
  // Must be read before setVisible below, or undo would restore the new value. newUndo has
  // likewise noted the old active index already.
  if (u) u->other = r->visible();
  if (!s.push(udcnRulerActivate, std::move(u))) return false;
  r->setVisible(visible);
  m.setActiveIndex(index);
  return true;
}

SPlayOutcome CRulerActivateUnit::play(TPaper& paper, const SPacketView& packet) {
  const auto p = packet.as<Layout>();
  paper.eventRulerActivate(p.index, p.visible != 0, false);
  return SPlayOutcome::ok(kList | kImage);
}

// ---- a title ----

bool CRulerNameUnit::run(SDocFacets& d, bool undo) const {
  TRulerMngr* mp = d.paper.getRulerMngr();
  TRulerData* r = mp ? mp->getRulerData(index) : nullptr;
  if (!r || !name) return false;
  std::u16string old;
  try {
    old = r->title();
    // Set before recording, because the event takes its text from the ruler. Every later failure
    // therefore has to put the old title back.
    r->setTitle(*name);  // unchanged when the copy fails
  } catch (const std::bad_alloc&) {
    return false;
  }
  SRulerStep s{d, undo};
  if (!s.record([&](CEventRecorder& er) {
        const auto t = packetText(r->title());
        if (t.size() > 0xFFFF) return false;
        const uint16_t n = uint16_t(t.size());  // the title's length, then the title
        return writeRulerPacket(er, *r, kCode, &n, sizeof n, t.data(), uint32_t(t.size()));
      })) {
    r->setTitle(old);
    return false;
  }
  try {
    std::unique_ptr<SRulerTitleUndo> u;
    if (s.keepsUndo()) {
      u = newUndo<SRulerTitleUndo>(*r, *mp);
      // Sends a missing record down the same path as a failed copy of either title: the event is
      // taken back and the old title restored.
      if (!u) throw std::bad_alloc();
      u->before = old;
      u->after = *name;
    }
    if (!s.push(udcnRulerName, std::move(u))) {
      r->setTitle(old);
      return false;
    }
  } catch (const std::bad_alloc&) {
    s.takeBack();
    r->setTitle(old);
    return false;
  }
  return true;
}

SPlayOutcome CRulerNameUnit::play(TPaper& paper, const SPacketView& packet) {
  const size_t n = packet.as<uint16_t>();  // the title's length, then the title
  if (n % 2) return SPlayOutcome::bad("odd UTF-16 name");
  if (!packet.has(sizeof(uint16_t), n)) return SPlayOutcome::shortRecord();
  // The packet holds just the title, so the ruler's index comes from the attributes in front of
  // it.
  paper.eventRulerChangeName(playAttr(paper).index, wideName(packet, sizeof(uint16_t), n), false);
  return SPlayOutcome::ok(kList);
}

// ---- a density ----

bool CRulerDensUnit::run(SDocFacets& d, bool undo) const {
  TRulerMngr* mp = d.paper.getRulerMngr();
  TRulerData* r = mp ? mp->getRulerData(index) : nullptr;
  if (!r) return false;
  SRulerStep s{d, undo};
  if (!s.record([&](CEventRecorder& er) {
        // The packet carries the new density while the attributes in front still show the old one,
        // as the ruler is not changed until the undo record is pushed.
        const Layout p{uint16_t(r->idx()), uint16_t(dens), 0};
        return writeRulerPacket(er, *r, kCode, &p, sizeof p);
      }))
    return false;
  std::unique_ptr<SRulerValueUndo> u;
  if (s.keepsUndo()) u = newUndo<SRulerValueUndo>(*r, *mp);
  if (u) {
    u->what = SRulerValueUndo::density;
    u->before = r->dens();
    u->after = dens;
  }
  if (!s.push(udcnRulerDens, std::move(u))) return false;
  r->setDens(dens);
  return true;
}

SPlayOutcome CRulerDensUnit::play(TPaper& paper, const SPacketView& packet) {
  const auto p = packet.as<Layout>();
  paper.eventRulerChangeDens(p.index, uint8_t(p.dens), false);
  return SPlayOutcome::ok(kList | kImage);
}

// ---- a visibility ----

bool CRulerVisibleUnit::run(SDocFacets& d, bool undo) const {
  TRulerMngr* mp = d.paper.getRulerMngr();
  TRulerData* r = mp ? mp->getRulerData(index) : nullptr;
  if (!r) return false;
  // Undo returns to the visibility the ruler had, even when the command changed nothing.
  const bool before = r->visible();
  // Changed before recording, so the attributes and the packet both carry the new visibility. Both
  // failure paths below set it back.
  r->setVisible(visible);
  SRulerStep s{d, undo};
  std::unique_ptr<SRulerValueUndo> u;
  if (!s.record([&](CEventRecorder& er) { return writeRulerRef(er, *r, kCode, r->visible()); })) {
    r->setVisible(before);
    return false;
  }
  if (s.keepsUndo()) u = newUndo<SRulerValueUndo>(*r, *mp);
  if (u) {
    u->what = SRulerValueUndo::visibility;
    u->before = before;
    u->after = visible;
  }
  if (!s.push(udcnRulerVisible, std::move(u))) {
    r->setVisible(before);
    return false;
  }
  return true;
}

SPlayOutcome CRulerVisibleUnit::play(TPaper& paper, const SPacketView& packet) {
  const auto p = packet.as<Layout>();
  paper.eventRulerVisible(p.index, p.visible != 0, false);
  return SPlayOutcome::ok(kList | kImage);
}

// ---- a pasted ruler ----

bool CRulerPasteUnit::record(CEventRecorder& rec, const TRulerData& r, const std::vector<uint8_t>& typeData) {
  // The player builds the ruler from exactly its kind's record.
  const uint16_t k = rulerTypeDataLength(r.rulerType());
  // A kind without a record, or data of another length, refuses the event and with it the paste.
  if (k == 0 || typeData.size() != k) return false;
  const std::vector<uint8_t> t = packetText(r.title());
  if (t.size() > 0xFFFF) return false;
  const Layout p{uint16_t(t.size()), k, {}};
  // Title and kind data share the variable part, in that order. A 10-byte title with a 14-byte
  // record gives 24 bytes, and the player finds the data 10 bytes after the header.
  std::vector<uint8_t> var(t);
  var.insert(var.end(), typeData.begin(), typeData.end());
  return writeRulerPacket(rec, r, kCode, &p, sizeof p, var.data(), uint32_t(var.size()));
}

// Consumes the ruler: once it has been moved into the list, another run finds none and returns
// false.
bool CRulerPasteUnit::run(SDocFacets& d, bool undo) {
  TRulerMngr* mp = d.paper.getRulerMngr();
  if (!ruler || !mp) return false;
  TRulerMngr& m = *mp;
  // The list would put a ruler for a place it does not have at the top, unrecorded:
  // such a paste is refused instead.
  if (index < 0 || index > m.count()) return false;
  const int32_t active = m.activeIndex(), select = m.selectIndex();
  // The raw pointer is needed because ruler is empty after the move into addData; from then on the
  // list owns the object.
  TRulerData* r = ruler.get();
  // Memory running out before the ruler is in the list refuses the paste, the list as it was.
  std::u16string title;
  try {
    title = ruler->title();
    if (!m.addData(index, std::move(ruler))) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto revert = [&] {
    m.deleteAt(r->idx());
    m.setActiveIndex(active);
    m.setSelectIndex(select);
  };
  try {
    // Gives the ruler the title it came with, whatever addData made of it, before the event is
    // written from it.
    r->setTitle(title);
  } catch (const std::bad_alloc&) {
    revert();
    return false;
  }
  SRulerStep s{d, undo};
  if (!s.record([&](CEventRecorder& er) { return record(er, *r, rulerKindTypeData(*r)); })) {
    revert();
    return false;
  }
  std::unique_ptr<SRulerPresenceUndo> u;
  if (s.keepsUndo()) u = newUndo<SRulerPresenceUndo>(*r, m);
  // Undo has to restore the indices from before the insertion, not those newUndo just read.
  if (u) u->indices = {active, select};
  if (!s.push(udcnRulerInsert, std::move(u))) {
    revert();
    return false;
  }
  return true;
}

SPlayOutcome CRulerPasteUnit::play(TPaper& paper, const SPacketView& packet) {
  const SEvRulerAttr attr = playAttr(paper);
  const int32_t kind = attr.rulerType;
  const auto h = packet.as<Layout>();
  if (h.nameLen % 2) return SPlayOutcome::bad("odd UTF-16 name");
  const uint16_t need = rulerTypeDataLength(kind);
  if (need == 0) return SPlayOutcome::ok(0);  // nothing pasted, as recorded
  // A data part shorter than its kind's record is damage, not a smaller ruler.
  if (h.dataLen < need) return SPlayOutcome::bad("ruler data shorter than its kind");
  const size_t n = h.nameLen;
  // Checks title and kind data together before the raw pointer into the packet is formed. Data
  // longer than the kind needs is accepted, and just the first need bytes are used.
  if (!packet.has(sizeof h, n + need)) return SPlayOutcome::shortRecord();
  std::unique_ptr<TRulerData> r = makeRulerFromTypeData(kind, packet.b.data() + sizeof h + n, need);
  if (!r) return SPlayOutcome::bad("ruler data its kind refuses");
  r->setTitle(wideName(packet, sizeof h, n));
  // Kind, density and visibility come from the attributes, and so does the index used below, which
  // was recorded after the insertion and is thus the ruler's final place.
  r->setRulerType(kind);
  r->setDens(attr.dens);
  r->setVisible(attr.visible != 0);
  return SPlayOutcome::result(paper.eventPasteNewRuler(attr.index, std::move(r), false), "eventPasteNewRuler",
                              kList | kImage);
}

}  // namespace zv
