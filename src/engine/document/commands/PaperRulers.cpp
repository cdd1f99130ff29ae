// The document's ruler commands: accessors, the default rulers of a new document,
// and the recorded edits of the ruler list with their undo records.
//
// Ruler undo records keep the ruler's list index in value 0 and its unique number
// in value 1 (the record finds its ruler by both), the command's values in 2 and
// 3, a held ruler (a removed one, or the copy to return to) in dataObj, title
// copies in dataValHeld, and the list's active and selected indices from the
// other side of the change in pos, traded on every undo and redo.
#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"
#include "rulers/rulerTypeData.h"
#include "platform/Texts.h"

namespace zv {
namespace {

const char* const kInitialRulerTitles[6] = {"Parallel lines",        "Radiant lines",         "Concentric circles",
                                            "One-point perspective", "Two-point perspective", "Three-point perspective"};

SEvBox evBox(const sRect& r) {
  return SEvBox{r.x0, r.y0, r.x1, r.y1};
}

// A ruler record; null when memory runs out (the command then refuses).
std::unique_ptr<CUndoData> rulerRecord(udCmdName cn, const TRulerData& r, int32_t n2, int32_t n3,
                                       const TRulerMngr& m) {
  std::unique_ptr<CUndoData> rec(new (std::nothrow) CUndoData(-1));
  if (!rec) return nullptr;
  rec->enable = true;
  rec->dataType = uddtRuler;
  rec->cmdName = cn;
  rec->layerIdx = r.idx();
  rec->dataVal[0].setAll(r.idx());
  rec->dataVal[1].setAll(r.uniqueID());
  rec->dataVal[2].setAll(n2);
  rec->dataVal[3].setAll(n3);
  rec->pos = {m.activeIndex(), m.selectIndex()};
  return rec;
}

void holdRuler(CUndoData& rec, std::unique_ptr<TRulerData> r) {
  rec.dataObj = CUndoHeld::own(r.release());
}

std::unique_ptr<TRulerData> takeHeld(CUndoData& rec) {
  TRulerData* r = rec.dataObj.as<TRulerData>();
  if (!r) return nullptr;
  rec.dataObj.detach();
  return std::unique_ptr<TRulerData>(r);
}

// A copy of a ruler to return to; with clearActive every handle drawn plain.
std::unique_ptr<TRulerData> backup(const TRulerData& r) {
  std::unique_ptr<TRulerData> c = r.clone();
  if (auto* p = dynamic_cast<TPerspectiveData*>(c.get())) {
    p->FViewEyeLevel = p->FEyeLevel;
    p->FViewVanishings = p->FVanishingPoints;
    p->FViewGridPoint = p->FGridPoint;
    p->setActiveStatusAll(false);
    p->FEyeLevel = p->FViewEyeLevel;
    p->FVanishingPoints = p->FViewVanishings;
    p->FGridPoint = p->FViewGridPoint;
  }
  return c;
}

// The record's ruler: at its stored index when the number agrees, else found by number.
int32_t findRuler(const TRulerMngr& m, const CUndoData& rec) {
  const int32_t idx = rec.dataVal[0].all(), uid = rec.dataVal[1].all();
  if (TRulerData* r = m.getRulerData(idx); r && r->uniqueID() == uid) return idx;
  for (int32_t i = 0; i < m.count(); ++i)
    if (m.getRulerData(i)->uniqueID() == uid) return i;
  return -1;
}

// The indices from before this step go into the record for the way back.
void tradeIndices(TRulerMngr& m, CUndoData& rec, TPoint now) {
  const TPoint other = rec.pos;
  rec.pos = now;
  m.setActiveIndex(other.x);
  m.setSelectIndex(other.y);
}

bool applyRulerRecord(TRulerMngr& m, CUndoData& rec, bool redo) {
  const int32_t idx = rec.dataVal[0].all();
  const TPoint now{m.activeIndex(), m.selectIndex()};
  switch (rec.cmdName) {
    case udcnRulerInsert:
    case udcnRulerDuplicate:
    case udcnRulerRemove: {
      // Undo of an insert and redo of a remove take the ruler out; the others put it back.
      if ((rec.cmdName == udcnRulerRemove) == redo) {
        const int32_t j = findRuler(m, rec);
        std::unique_ptr<TRulerData> taken;
        if (j < 0 || !m.removeData(j, true, &taken)) return false;
        holdRuler(rec, std::move(taken));
      } else {
        std::unique_ptr<TRulerData> r = takeHeld(rec);
        if (!r) return false;
        if (m.insertData(idx, std::move(r)) < 0) return false;
      }
      break;
    }
    case udcnRulerMove: {
      const int32_t dst = rec.dataVal[2].all();
      if (!(redo ? m.moveData(idx, dst) : m.moveData(dst, idx))) return false;
      break;
    }
    case udcnRulerActivate: {
      const int32_t j = findRuler(m, rec);
      if (j < 0) return false;
      TRulerData* r = m.getRulerData(j);
      const bool other = rec.dataVal[3].all() != 0;
      rec.dataVal[3].setAll(r->visible());
      r->setVisible(other);
      break;
    }
    case udcnRulerName: {
      const int32_t j = findRuler(m, rec);
      auto* t = rec.dataValHeld[redo ? 3 : 2].as<std::u16string>();
      if (j < 0 || !t) return false;
      m.getRulerData(j)->setTitle(*t);
      break;
    }
    case udcnRulerDens:
    case udcnRulerVisible: {
      const int32_t j = findRuler(m, rec);
      if (j < 0) return false;
      const int32_t v = rec.dataVal[redo ? 3 : 2].all();
      if (rec.cmdName == udcnRulerDens)
        m.getRulerData(j)->setDens(uint8_t(v));
      else
        m.getRulerData(j)->setVisible(v != 0);
      break;
    }
    case udcnRulerOption:
    case udcnRulerPersEdit:
    case udcnRulerParallelEdit:
    case udcnRulerRadiantEdit:
    case udcnRulerCircleEdit: {
      // Trade the ruler in the list with the copy the record holds.
      const int32_t j = findRuler(m, rec);
      std::unique_ptr<TRulerData> held = takeHeld(rec), cur;
      if (j < 0 || !held) {
        if (held) holdRuler(rec, std::move(held));
        return false;
      }
      const int32_t active = m.activeIndex(), select = m.selectIndex();
      m.removeData(j, true, &cur);
      m.insertData(j, std::move(held));
      m.setActiveIndex(active);
      m.setSelectIndex(select);
      holdRuler(rec, std::move(cur));
      break;
    }
    default:
      return false;
  }
  tradeIndices(m, rec, now);
  return true;
}

}  // namespace

// ---- the frame of every ruler command ----

namespace {

// The event of a command, when recording. Result: false when the recorder refused
// it (the command then changes nothing); recorded tells whether one was written.
template <class Fn>
bool recordRulerEvent(TPaper& p, bool undo, bool& recorded, Fn&& fn) {
  recorded = false;
  if (!undo) return true;
  CEventRecorder* er = p.getEventRecorder();
  if (!er || !er->isRecording()) return true;
  try {
    if (!fn(*er)) return false;
  } catch (const std::bad_alloc&) {
    return false;  // the command refuses rather than run unrecorded
  }
  recorded = true;
  return true;
}

void takeBackEvent(TPaper& p, bool recorded) {
  if (!recorded) return;
  CEventRecorder* er = p.getEventRecorder();
  er->removeLastEvent();
}

// Pushes the record; a refused push takes the event back so neither stays.
bool pushRulerRecord(TPaper& p, bool undo, bool recorded, std::unique_ptr<CUndoData> rec) {
  if (!undo) return true;
  CUndoMngrEx* um = p.getUndoMngr();
  if (!um || !um->isUndoEnable()) return true;
  if (!rec) {
    takeBackEvent(p, recorded);
    return false;
  }
  try {
    um->addBuiltRecord(std::move(rec), -1, -1);
    return true;
  } catch (const std::bad_alloc&) {
    takeBackEvent(p, recorded);
    return false;
  }
}

}  // namespace

// ---- accessors ----

TRulerData* TPaper::getActiveRulerData() const {
  return FRulerMngr ? FRulerMngr->getActiveData() : nullptr;
}
int32_t TPaper::getActiveRulerIndex() const {
  return FRulerMngr ? FRulerMngr->activeIndex() : -1;
}
int32_t TPaper::getSelectRulerIndex() const {
  return FRulerMngr ? FRulerMngr->selectIndex() : -1;
}
void TPaper::setSelectRulerIndex(int32_t idx) {
  if (FRulerMngr) FRulerMngr->setSelectIndex(idx);
}
int32_t TPaper::getRulerCount() const {
  return FRulerMngr ? FRulerMngr->count() : 0;
}
TRulerData* TPaper::getRulerData(int32_t idx) const {
  return FRulerMngr ? FRulerMngr->getRulerData(idx) : nullptr;
}

void TPaper::setInitialtRuler(uint16_t rulerVersion) {
  if (!FRulerMngr) return;
  TRulerMngr& m = *FRulerMngr;
  const sRect R{0, 0, m_paperSize.x, m_paperSize.y};
  auto title = [&](int k) {
    if (TRulerData* r = m.getActiveData()) r->setTitle(shownText16(kInitialRulerTitles[k]));
  };
  if (m.createParallelRuler(true)) title(0);
  if (m.createRadiantRuler(R, true)) title(1);
  if (rulerVersion != 0 && m.createCircleRuler(R, true)) title(2);
  if (m.createOnePointPers(R, true)) title(3);
  if (m.createTwoPointPers(R, true)) title(4);
  if (m.createThreePointPers(R, true)) title(5);
}

void TPaper::deleteInitialtRuler() {
  if (!FRulerMngr) return;
  for (int32_t i = FRulerMngr->count() - 1; i >= 0; --i) FRulerMngr->deleteAt(i);
}

// ---- creation ----

namespace {

template <class Make>
bool createRuler(TPaper& p, TRulerMngr* m, bool undo, uint8_t code, const sRect& evRect, Make&& make,
                 const std::u16string* name = nullptr, int32_t dens = -1) {
  if (!m) return false;
  const int32_t active = m->activeIndex(), select = m->selectIndex();
  if (!make(*m)) return false;
  TRulerData* r = m->getActiveData();
  auto undoCreate = [&] {
    m->deleteAt(r->idx());
    m->setActiveIndex(active);
    m->setSelectIndex(select);
  };
  if (name) {
    try {
      r->setTitle(*name);
    } catch (const std::bad_alloc&) {
      undoCreate();
      return false;
    }
  }
  if (dens >= 0) {
    r->setDens(uint8_t(dens));
    r->setVisible(true);
  }
  bool recorded = false;
  if (!recordRulerEvent(p, undo, recorded, [&](CEventRecorder& er) {
        return er.pushEventRulerCreate(*r, code, evBox(evRect));
      })) {
    undoCreate();
    return false;
  }
  auto rec = rulerRecord(udcnRulerInsert, *r, 0, 0, *m);
  if (rec) rec->pos = {active, select};
  if (!pushRulerRecord(p, undo, recorded, std::move(rec))) {
    undoCreate();
    return false;
  }
  r->setVisible(true);
  return true;
}

}  // namespace

bool TPaper::eventCreateOnePointPers(const sRect& r, bool undo) {
  return createRuler(*this, FRulerMngr.get(), undo, 0, r,
                     [&](TRulerMngr& m) { return m.createOnePointPers(r, false); });
}
bool TPaper::eventCreateTwoPointPers(const sRect& r, bool undo) {
  return createRuler(*this, FRulerMngr.get(), undo, 0, r,
                     [&](TRulerMngr& m) { return m.createTwoPointPers(r, false); });
}
bool TPaper::eventCreateThreePointPers(const sRect& r, bool undo) {
  return createRuler(*this, FRulerMngr.get(), undo, 0, r,
                     [&](TRulerMngr& m) { return m.createThreePointPers(r, false); });
}
bool TPaper::eventCreateRadiantRuler(const sRect& r, bool undo) {
  return createRuler(*this, FRulerMngr.get(), undo, 0, r,
                     [&](TRulerMngr& m) { return m.createRadiantRuler(r, false); });
}
bool TPaper::eventCreateCircleRuler(const sRect& r, bool undo) {
  return createRuler(*this, FRulerMngr.get(), undo, 0, r,
                     [&](TRulerMngr& m) { return m.createCircleRuler(r, false); });
}
bool TPaper::eventCreateParallelRuler(bool undo) {
  return createRuler(*this, FRulerMngr.get(), undo, 0, sRect{0, 0, 0, 0},
                     [&](TRulerMngr& m) { return m.createParallelRuler(false); });
}

bool TPaper::eventRulerAddFast(int32_t, const std::u16string& AName, int32_t AType, uint8_t AOpaque,
                               const sRect& ARect, bool AUndo) {
  auto make = [&](TRulerMngr& m) {
    switch (AType) {
      case typeRulerPersOne:
        return m.createOnePointPers(ARect, false);
      case typeRulerPersTwo:
        return m.createTwoPointPers(ARect, false);
      case typeRulerPersThree:
        return m.createThreePointPers(ARect, false);
      case typeRulerParallel:
        return m.createParallelRuler(false);
      case typeRulerRadiation:
        return m.createRadiantRuler(ARect, false);
      case typeRulerCircle:
        return m.createCircleRuler(ARect, false);
      default:
        return false;
    }
  };
  return createRuler(*this, FRulerMngr.get(), AUndo, 9, ARect, make, &AName, AOpaque);
}

// ---- list edits ----

bool TPaper::eventRulerDuplicate(int32_t idx, bool undo) {
  TRulerData* src = getRulerData(idx);
  if (!src || !src->isKnownKind()) return false;
  TRulerMngr& m = *FRulerMngr;
  const int32_t active = m.activeIndex(), select = m.selectIndex();
  if (!m.duplicateData(idx)) return false;
  TRulerData* copy = m.getRulerData(idx + 1);
  auto revert = [&] {
    m.deleteAt(idx + 1);
    m.setActiveIndex(active);
    m.setSelectIndex(select);
  };
  bool recorded = false;
  if (!recordRulerEvent(*this, undo, recorded, [&](CEventRecorder& er) {
        return er.pushEventRuler(*m.getRulerData(idx), 1, 0, 0);
      })) {
    revert();
    return false;
  }
  auto rec = rulerRecord(udcnRulerDuplicate, *copy, 0, 0, m);
  if (rec) rec->pos = {active, select};
  if (!pushRulerRecord(*this, undo, recorded, std::move(rec))) {
    revert();
    return false;
  }
  return true;
}

bool TPaper::eventPasteNewRuler(int32_t rulerIdx, std::unique_ptr<TRulerData> ruler, bool undo) {
  if (!ruler || !FRulerMngr) return false;
  TRulerMngr& m = *FRulerMngr;
  // The list would put a ruler for a place it does not have at the top, unrecorded:
  // such a paste is refused instead.
  if (rulerIdx < 0 || rulerIdx > m.count()) return false;
  const int32_t active = m.activeIndex(), select = m.selectIndex();
  const std::u16string title = ruler->title();
  TRulerData* r = ruler.get();
  if (!m.addData(rulerIdx, std::move(ruler))) return false;
  auto revert = [&] {
    m.deleteAt(r->idx());
    m.setActiveIndex(active);
    m.setSelectIndex(select);
  };
  try {
    r->setTitle(title);
  } catch (const std::bad_alloc&) {
    revert();
    return false;
  }
  bool recorded = false;
  if (!recordRulerEvent(*this, undo, recorded, [&](CEventRecorder& er) {
        return er.pushEventRuler(*r, 8, rulerKindTypeData(*r));
      })) {
    revert();
    return false;
  }
  auto rec = rulerRecord(udcnRulerInsert, *r, 0, 0, m);
  if (rec) rec->pos = {active, select};
  if (!pushRulerRecord(*this, undo, recorded, std::move(rec))) {
    revert();
    return false;
  }
  return true;
}

bool TPaper::eventRulerRemove(int32_t idx, bool undo) {
  // The ruler named by the event and the record is the one removed, whichever is active.
  TRulerData* r = getRulerData(idx);
  if (!r) return false;
  TRulerMngr& m = *FRulerMngr;
  bool recorded = false;
  if (!recordRulerEvent(*this, undo, recorded,
                        [&](CEventRecorder& er) { return er.pushEventRuler(*r, 2, 0, 0); }))
    return false;
  CUndoMngrEx* um = getUndoMngr();
  if (!undo || !um || !um->isUndoEnable()) return m.deleteAt(idx);
  // The record goes onto the undo list before the ruler leaves the list, so a
  // push that runs out of memory loses nothing; taking the ruler out into the
  // pushed record allocates nothing.
  if (!pushRulerRecord(*this, undo, recorded, rulerRecord(udcnRulerRemove, *r, 0, 0, m))) return false;
  CUndoData* top = nullptr;
  std::unique_ptr<TRulerData> taken;
  m.removeData(idx, true, &taken);
  if (um->getTopUndo(top) && top) holdRuler(*top, std::move(taken));
  return true;
}

bool TPaper::eventRulerMove(int32_t dst, int32_t src, bool undo) {
  TRulerData* r = getRulerData(src);
  if (!r || !getRulerData(dst)) return false;
  TRulerMngr& m = *FRulerMngr;
  bool recorded = false;
  if (!recordRulerEvent(*this, undo, recorded, [&](CEventRecorder& er) {
        return er.pushEventRuler(*r, 3, uint32_t(src), uint32_t(dst));
      }))
    return false;
  if (!pushRulerRecord(*this, undo, recorded, rulerRecord(udcnRulerMove, *r, dst, 0, m))) return false;
  return m.moveData(src, dst);
}

bool TPaper::eventRulerActivate(int32_t idx, bool vis, bool undo) {
  TRulerData* r = getRulerData(idx);
  if (!r) return false;
  TRulerMngr& m = *FRulerMngr;
  if (m.activeIndex() == idx && r->visible() == vis) return false;
  bool recorded = false;
  if (!recordRulerEvent(*this, undo, recorded,
                        [&](CEventRecorder& er) { return er.pushEventRuler(*r, 4, vis, 0); }))
    return false;
  if (!pushRulerRecord(*this, undo, recorded,
                       rulerRecord(udcnRulerActivate, *r, m.activeIndex(), r->visible(), m)))
    return false;
  r->setVisible(vis);
  m.setActiveIndex(idx);
  return true;
}

bool TPaper::eventRulerVisible(int32_t idx, bool visible, bool undo) {
  TRulerData* r = getRulerData(idx);
  if (!r) return false;
  // Undo returns to the visibility the ruler had, even when the command changed nothing.
  const bool before = r->visible();
  r->setVisible(visible);
  bool recorded = false;
  if (!recordRulerEvent(*this, undo, recorded,
                        [&](CEventRecorder& er) { return er.pushEventRuler(*r, 7, 0, 0); }) ||
      !pushRulerRecord(*this, undo, recorded,
                       rulerRecord(udcnRulerVisible, *r, before, visible, *FRulerMngr))) {
    r->setVisible(before);
    return false;
  }
  return true;
}

bool TPaper::eventRulerChangeName(int32_t idx, const std::u16string& name, bool undo) {
  TRulerData* r = getRulerData(idx);
  if (!r) return false;
  std::u16string old;
  try {
    old = r->title();
    r->setTitle(name);  // unchanged when the copy fails
  } catch (const std::bad_alloc&) {
    return false;
  }
  bool recorded = false;
  if (!recordRulerEvent(*this, undo, recorded,
                        [&](CEventRecorder& er) { return er.pushEventRuler(*r, 5, 0, 0); })) {
    r->setTitle(old);
    return false;
  }
  if (!undo) return true;
  try {
    auto rec = rulerRecord(udcnRulerName, *r, 0, 0, *FRulerMngr);
    if (!rec) throw std::bad_alloc();
    rec->dataValHeld[2] = CUndoHeld::own(new std::u16string(old));
    rec->dataValHeld[3] = CUndoHeld::own(new std::u16string(name));
    if (!pushRulerRecord(*this, undo, recorded, std::move(rec))) {
      r->setTitle(old);
      return false;
    }
  } catch (const std::bad_alloc&) {
    takeBackEvent(*this, recorded);
    r->setTitle(old);
    return false;
  }
  return true;
}

bool TPaper::eventRulerChangeDens(int32_t idx, uint8_t dens, bool undo) {
  TRulerData* r = getRulerData(idx);
  if (!r) return false;
  bool recorded = false;
  if (!recordRulerEvent(*this, undo, recorded,
                        [&](CEventRecorder& er) { return er.pushEventRuler(*r, 6, dens, 0); }))
    return false;
  if (!pushRulerRecord(*this, undo, recorded, rulerRecord(udcnRulerDens, *r, r->dens(), dens, *FRulerMngr)))
    return false;
  r->setDens(dens);
  return true;
}

// ---- edits of one kind, each with a copy of the ruler to return to ----

namespace {

// Records the event and pushes the ruler's copy before change runs; all or nothing.
template <class Ev, class Change>
bool editRuler(TPaper& p, TRulerData& r, udCmdName cn, bool undo, Ev&& ev, Change&& change) {
  std::unique_ptr<CUndoData> rec;
  if (undo) {
    try {
      rec = rulerRecord(cn, r, 0, 0, *p.getRulerMngr());
      if (!rec) return false;
      holdRuler(*rec, backup(r));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  bool recorded = false;
  if (!recordRulerEvent(p, undo, recorded, ev)) return false;
  if (!pushRulerRecord(p, undo, recorded, std::move(rec))) return false;
  change();
  return true;
}

}  // namespace

bool TPaper::eventRulerChangeOption(int32_t idx, TRulerData* obj, bool undo) {
  if (!obj || !getRulerData(idx)) return false;
  switch (obj->rulerType()) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree: {
      auto* p = dynamic_cast<TPerspectiveData*>(getRulerData(idx));
      auto* src = dynamic_cast<TPerspectiveData*>(obj);
      if (!p || !src) return false;
      SEvRulerPersOption opt;
      opt.eyeLevelColor = src->FTmpEyeLevel.color;
      opt.eyeLevelVisible = src->FTmpEyeLevel.visible;
      for (size_t i = 0; i < 3 && i < src->FTmpVanishings.size(); ++i) {
        opt.vanishLineColor[i] = src->FTmpVanishings[i].persLine1.color;
        opt.vanishLineVisible[i] = src->FTmpVanishings[i].persLine1.visible;
      }
      opt.floorColor = src->FTmpGridPoint.floorColor;
      opt.wall1Color = src->FTmpGridPoint.wall1Color;
      opt.wall2Color = src->FTmpGridPoint.wall2Color;
      opt.floorVisible = src->FTmpGridPoint.floorVisible;
      opt.wall1Visible = src->FTmpGridPoint.wall1Visible;
      opt.wall2Visible = src->FTmpGridPoint.wall2Visible;
      return editRuler(
          *this, *p, udcnRulerOption, undo,
          [&](CEventRecorder& er) { return er.pushEventRuler(*p, kRulerPersOption, opt); },
          [&] {
            if (src != p) {
              p->FTmpEyeLevel = src->FTmpEyeLevel;
              p->FTmpVanishings = src->FTmpVanishings;
              p->FTmpGridPoint = src->FTmpGridPoint;
              p->setTmpDens(src->tmpDens());
            }
            p->completeMovePoint();
            p->setDens(p->tmpDens());
          });
    }
    case typeRulerParallel: {
      auto* s = dynamic_cast<TParallelData*>(obj);
      return s && eventParallelChangeOption(idx, s->FTmpRulerData.color, s->tmpDens(), s->FTmpRulerData.space,
                                            undo);
    }
    case typeRulerRadiation: {
      auto* s = dynamic_cast<TRadiantData*>(obj);
      return s && eventRadiantChangeOption(idx, s->FTmpRulerData.color, s->tmpDens(), s->FTmpRulerData.space,
                                           undo);
    }
    case typeRulerCircle: {
      auto* s = dynamic_cast<TCircleRulerData*>(obj);
      return s && eventCircleRulerChangeOption(idx, s->FTmpRulerData.color, s->tmpDens(),
                                               s->FTmpRulerData.radius, undo);
    }
    default:
      return false;
  }
}

bool TPaper::eventPersMove(int32_t rulerIdx, int32_t vanishIdx, int32_t cmd, TPointF movePos, bool undo) {
  auto* r = dynamic_cast<TPerspectiveData*>(getRulerData(rulerIdx));
  // Commands whose moves this ruler does not carry out are refused rather than recorded.
  if (!r || cmd == pecNone || !TPerspectiveData::isMoveCommandSupported(cmd)) return false;
  return editRuler(
      *this, *r, udcnRulerPersEdit, undo,
      [&](CEventRecorder& er) {
        return er.pushEventRulerPers(*r, uint16_t(vanishIdx), uint16_t(cmd), SEvPointF{movePos.x, movePos.y});
      },
      [&] {
        r->prepareMovePoint();
        r->movePoint(movePos, vanishIdx, cmd);
        r->completeMovePoint();
      });
}

bool TPaper::eventPersMoveFloor(int32_t rulerIdx, int32_t cmd, TPointF floor1, TPointF floor2, TPointF floor3,
                                TPointF floor4, bool undo) {
  auto* r = dynamic_cast<TPerspectiveData*>(getRulerData(rulerIdx));
  if (!r || !TPerspectiveData::isFloorCommand(cmd)) return false;
  const SEvPointF pts[4] = {
      {floor1.x, floor1.y}, {floor2.x, floor2.y}, {floor3.x, floor3.y}, {floor4.x, floor4.y}};
  return editRuler(
      *this, *r, udcnRulerPersEdit, undo,
      [&](CEventRecorder& er) { return er.pushEventRulerPersFloor(*r, uint16_t(cmd), pts); },
      [&] {
        r->prepareMovePoint();
        r->movePointFloor(floor1, floor2, floor3, floor4, cmd);
        r->completeMovePoint();
      });
}

bool TPaper::eventPersRot(int32_t idx, TRulerData* obj, float angle, bool undo) {
  auto* r = dynamic_cast<TPerspectiveData*>(getRulerData(idx));
  if (!r || (obj && obj != r)) return false;
  return editRuler(
      *this, *r, udcnRulerPersEdit, undo,
      [&](CEventRecorder& er) { return er.pushEventRulerPersRot(*r, uint16_t(pecEyeLevelAngle), angle); },
      [&] {
        r->prepareMovePoint();
        r->rotEyeLevel(angle, pecEyeLevelAngle);
        r->completeMovePoint();
      });
}

bool TPaper::eventParallelRulerEdit(int32_t idx, float angle, bool undo) {
  auto* r = dynamic_cast<TParallelData*>(getRulerData(idx));
  if (!r || r->FRulerData.angle == angle) return false;
  return editRuler(
      *this, *r, udcnRulerParallelEdit, undo,
      [&](CEventRecorder& er) {
        return er.pushEventRulerParallel(*r, angle, 0, 0, 0, 0, kRulerParallelEdit);
      },
      [&] { r->setAngle(angle, false); });
}

bool TPaper::eventParallelChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo) {
  auto* r = dynamic_cast<TParallelData*>(getRulerData(idx));
  if (!r) return false;
  // A spacing outside the option frame's range (a damaged recording) is brought into it.
  space = std::clamp<uint16_t>(space, kParallelSpaceMin, kParallelSpaceMax);
  const SParallelData& t = r->FTmpRulerData;
  return editRuler(
      *this, *r, udcnRulerParallelEdit, undo,
      [&](CEventRecorder& er) {
        return er.pushEventRulerParallel(*r, t.angle, t.color, dens, t.space, 0, kRulerParallelOption);
      },
      [&] {
        r->setDens(dens);
        r->setColor(col, false);
        r->setSpace(space, false);
      });
}

bool TPaper::eventParallelChangeSnapWay(int32_t idx, uint8_t snapWay, bool undo) {
  auto* r = dynamic_cast<TParallelData*>(getRulerData(idx));
  if (!r || snapWay > proWay3) return false;
  return editRuler(
      *this, *r, udcnRulerParallelEdit, undo,
      [&](CEventRecorder& er) {
        return er.pushEventRulerParallel(*r, 0, 0, 0, 0, snapWay, kRulerParallelSnap);
      },
      [&] {
        r->setSnapWay(TParallelRulerSnapWay(snapWay), true);
        r->setSnapWay(TParallelRulerSnapWay(snapWay), false);
      });
}

bool TPaper::eventRadiantRulerMove(int32_t idx, TPointF pos, bool undo) {
  auto* r = dynamic_cast<TRadiantData*>(getRulerData(idx));
  if (!r) return false;
  return editRuler(
      *this, *r, udcnRulerRadiantEdit, undo,
      [&](CEventRecorder& er) {
        return er.pushEventRulerRadiant(*r, SEvPointF{pos.x, pos.y}, 0, 0, 0, kRulerRadiantMove);
      },
      [&] { r->setRulerPos(pos); });
}

bool TPaper::eventRadiantChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo) {
  auto* r = dynamic_cast<TRadiantData*>(getRulerData(idx));
  if (!r) return false;
  space = std::clamp<uint16_t>(space, kRadiantSpaceMin, kRadiantSpaceMax);
  const SRadiantData& t = r->FTmpRulerData;
  return editRuler(
      *this, *r, udcnRulerRadiantEdit, undo,
      [&](CEventRecorder& er) {
        return er.pushEventRulerRadiant(*r, SEvPointF{t.pos.x, t.pos.y}, t.color, dens, t.space,
                                        kRulerRadiantOption);
      },
      [&] {
        r->setColor(col, false);
        r->setSpace(space, false);
        r->setDens(dens);
      });
}

bool TPaper::eventCircleRulerEditMove(int32_t idx, uint8_t cmd, sFSize moveVal, bool undo) {
  auto* r = dynamic_cast<TCircleRulerData*>(getRulerData(idx));
  if (!r || cmd < cmdCenter || cmd > cmdLeft) return false;
  return editRuler(
      *this, *r, udcnRulerCircleEdit, undo,
      [&](CEventRecorder& er) {
        return er.pushEventRulerMoveCircle(*r, cmd, SEvPointF{moveVal.x, moveVal.y});
      },
      [&] {
        // Every move is computed afresh from the stored record, so preparing again is harmless.
        r->prepareEdit();
        r->FEditCommand = TCircleRulerEditCommand(cmd);
        r->move(moveVal);
        r->endEdit();
      });
}

bool TPaper::eventCircleRulerEditOpt(int32_t idx, sFSize radius, float angle, bool undo) {
  auto* r = dynamic_cast<TCircleRulerData*>(getRulerData(idx));
  if (!r) return false;
  return editRuler(
      *this, *r, udcnRulerCircleEdit, undo,
      [&](CEventRecorder& er) { return er.pushEventRulerOptCircle(*r, angle, radius.x, radius.y); },
      [&] {
        r->prepareEdit();
        r->setAngle(angle, true);
        r->setRadius(radius, true);
        r->endEdit();
      });
}

bool TPaper::eventCircleRulerChangeOption(int32_t idx, uint32_t color, uint8_t dens, sFSize radius,
                                          bool undo) {
  auto* r = dynamic_cast<TCircleRulerData*>(getRulerData(idx));
  if (!r) return false;
  const uint32_t packed = (uint32_t(dens) << 24) | (color & 0xFFFFFFu);
  return editRuler(
      *this, *r, udcnRulerCircleEdit, undo,
      [&](CEventRecorder& er) { return er.pushEventRulerOptCircle2(*r, packed, radius.x, radius.y); },
      [&] {
        r->prepareEdit();
        r->setDens(dens);
        r->setColor(color, true);
        r->setRadius(radius, true);
        r->endEdit();
      });
}

// ---- undo and redo ----

bool TPaper::isRulerRecordOnTop(bool redo) const {
  CUndoData* top = nullptr;
  return undoMngrEx && (redo ? undoMngrEx->getTopRedo(top) : undoMngrEx->getTopUndo(top)) && top &&
         top->dataType == uddtRuler;
}

bool CUndoMngrEx::restoreRulerRecord(bool redo) {
  TRulerMngr* m = ownerPaper ? ownerPaper->undoRulerList() : nullptr;
  std::unique_ptr<CUndoData> rec;
  if (!(redo ? takeRedoData(rec) : takeUndoData(rec))) return false;
  if (!m || rec->dataType != uddtRuler) return false;
  bool ok = false;
  try {
    ok = applyRulerRecord(*m, *rec, redo);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) return false;  // the record is freed
  redo ? addUndoData(std::move(rec)) : addRedoData(std::move(rec));
  return true;
}

bool TPaper::rulerUndoStep(bool redo, udUpdateType& AUpdateType) {
  CUndoData* top = nullptr;
  if (!FRulerMngr || !undoMngrEx || !(redo ? undoMngrEx->getTopRedo(top) : undoMngrEx->getTopUndo(top)))
    return false;
  AUpdateType = top->getUpdateType();
  FNowUndoOrRedo = true;
  const bool ok = undoMngrEx->restoreRulerRecord(redo);
  if (ok && eventRecorder && eventRecorder->isRecording()) {
    redo ? eventRecorder->redoEvent() : eventRecorder->undoEvent();
    eventRecorder->disableEnbStat();
  }
  FNowUndoOrRedo = false;
  return ok;
}

}  // namespace zv
