// The document's ruler commands: accessors, the default rulers of a new document, and the
// entry points of the recorded edits of the ruler list, each handing over to its unit
// (document/units/RulerUnits.h), which records it and keeps its undo record.
#include "document/Paper.h"
#include "document/units/RulerUnits.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"
#include "platform/Texts.h"

namespace zv {
namespace {

// The position in this table is the number setInitialtRuler hands to its title helper, so the
// order here and the numbers there have to change together.
const char* const kInitialRulerTitles[6] = {"Parallel lines",        "Radiant lines",         "Concentric circles",
                                            "One-point perspective", "Two-point perspective", "Three-point perspective"};

}  // namespace

// ---- accessors ----

TRulerData* TPaper::getActiveRulerData() const {
  // Like the other accessors here, it accepts a document without a ruler manager: pointers come
  // back null, indexes as -1 and the count as 0, so a loop over the count simply does nothing.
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

// Fills the list through the manager directly, without an event or an undo record. Version 0
// leaves out the concentric circles, so it makes at most five rulers instead of six; the fixed
// title numbers keep the perspective names right in both cases.
void TPaper::setInitialtRuler(uint16_t rulerVersion) {
  if (!FRulerMngr) return;
  TRulerMngr& m = *FRulerMngr;
  const sRect R{0, 0, m_paperSize.x, m_paperSize.y};
  // Names whichever ruler is active, so it relies on a successful create leaving its new ruler
  // active and has to run before the next create. It is skipped when a create fails, or the ruler
  // made before would get the wrong title.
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
  // Going from the last index down keeps the remaining indexes valid. With three rulers it deletes
  // 2, 1, 0; counting up, deleting 0 would shift the old 1 into its place and the loop would pass
  // over it.
  for (int32_t i = FRulerMngr->count() - 1; i >= 0; --i) FRulerMngr->deleteAt(i);
}

// ---- creation ----

bool TPaper::eventCreateOnePointPers(const sRect& r, bool undo) {
  SDocFacets d = facets();
  // The creation commands share one unit, and the type constant alone decides which kind of ruler
  // is made from the rectangle.
  return guardCommand([&] { return CRulerCreateUnit{typeRulerPersOne, r}.run(d, undo); });
}
bool TPaper::eventCreateTwoPointPers(const sRect& r, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerCreateUnit{typeRulerPersTwo, r}.run(d, undo); });
}
bool TPaper::eventCreateThreePointPers(const sRect& r, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerCreateUnit{typeRulerPersThree, r}.run(d, undo); });
}
bool TPaper::eventCreateRadiantRuler(const sRect& r, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerCreateUnit{typeRulerRadiation, r}.run(d, undo); });
}
bool TPaper::eventCreateCircleRuler(const sRect& r, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerCreateUnit{typeRulerCircle, r}.run(d, undo); });
}
bool TPaper::eventCreateParallelRuler(bool undo) {
  SDocFacets d = facets();
  // Parallel lines are made without a bounding area, as in setInitialtRuler, so an empty rectangle
  // fills the unit's field.
  return guardCommand([&] { return CRulerCreateUnit{typeRulerParallel, sRect{0, 0, 0, 0}}.run(d, undo); });
}

// The first parameter is unnamed and ignored: a caller cannot choose the new ruler's place in the
// list with it.
bool TPaper::eventRulerAddFast(int32_t, const std::u16string& AName, int32_t AType, uint8_t AOpaque,
                               const sRect& ARect, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerCreateUnit{AType, ARect, &AName, AOpaque, true}.run(d, AUndo); });
}

// ---- list edits ----

bool TPaper::eventRulerDuplicate(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerDuplicateUnit{idx}.run(d, undo); });
}

bool TPaper::eventPasteNewRuler(int32_t rulerIdx, std::unique_ptr<TRulerData> ruler, bool undo) {
  SDocFacets d = facets();
  // Ownership passes to the unit, so the caller has given up the ruler even when the command
  // fails. The move also empties the captured pointer, which means this lambda can only be run
  // once.
  return guardCommand([&] { return CRulerPasteUnit{rulerIdx, std::move(ruler)}.run(d, undo); });
}

bool TPaper::eventRulerRemove(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerRemoveUnit{idx}.run(d, undo); });
}

bool TPaper::eventRulerMove(int32_t dst, int32_t src, bool undo) {
  SDocFacets d = facets();
  // The destination comes before the source, here and in the unit. Both are plain integers, so
  // swapping them would compile and move the wrong ruler.
  return guardCommand([&] { return CRulerMoveUnit{dst, src}.run(d, undo); });
}

bool TPaper::eventRulerActivate(int32_t idx, bool vis, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerActivateUnit{idx, vis}.run(d, undo); });
}

bool TPaper::eventRulerVisible(int32_t idx, bool visible, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerVisibleUnit{idx, visible}.run(d, undo); });
}

bool TPaper::eventRulerChangeName(int32_t idx, const std::u16string& name, bool undo) {
  SDocFacets d = facets();
  // The unit gets the address of the caller's string, which stays valid because the unit lives
  // only within this call.
  return guardCommand([&] { return CRulerNameUnit{idx, &name}.run(d, undo); });
}

bool TPaper::eventRulerChangeDens(int32_t idx, uint8_t dens, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerDensUnit{idx, dens}.run(d, undo); });
}

// ---- edits of one kind ----

bool TPaper::eventRulerChangeOption(int32_t idx, TRulerData* obj, bool undo) {
  // obj carries the new values and idx names the ruler to change. The kind is taken from obj, not
  // from the ruler at idx, which is only checked for existence here.
  if (!obj || !getRulerData(idx)) return false;
  switch (obj->rulerType()) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree: {
      // The braces round this case are needed: without them the later case labels would jump past
      // the initialisation of d, which C++ does not allow.
      SDocFacets d = facets();
      return guardCommand([&] { return CRulerPersOptionUnit{idx, obj}.run(d, undo); });
    }
    case typeRulerParallel: {
      // The cast confirms that the object really is of the class its type number claims. On a
      // mismatch s is null and the command returns false before any pending value is read.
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
      // Takes the pending radius where the parallel and radiant rulers take their line spacing;
      // otherwise the three cases work alike, each ending in its own recorded command.
      return s && eventCircleRulerChangeOption(idx, s->FTmpRulerData.color, s->tmpDens(),
                                               s->FTmpRulerData.radius, undo);
    }
    default:
      return false;
  }
}

bool TPaper::eventPersMove(int32_t rulerIdx, int32_t vanishIdx, int32_t cmd, TPointF movePos, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerPersMoveUnit{rulerIdx, vanishIdx, cmd, movePos}.run(d, undo); });
}

bool TPaper::eventPersMoveFloor(int32_t rulerIdx, int32_t cmd, TPointF floor1, TPointF floor2, TPointF floor3,
                                TPointF floor4, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerPersFloorUnit{rulerIdx, cmd, {floor1, floor2, floor3, floor4}}.run(d, undo); });
}

bool TPaper::eventPersRot(int32_t idx, TRulerData* obj, float angle, bool undo) {
  // obj serves only as a check: when given, it must be the very ruler now at idx, so a stale
  // pointer is refused. Null skips the check, and the rotation itself goes by idx alone.
  if (obj && obj != getRulerData(idx)) return false;
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerPersRotateUnit{idx, angle}.run(d, undo); });
}

bool TPaper::eventParallelRulerEdit(int32_t idx, float angle, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerParallelEditUnit{idx, angle}.run(d, undo); });
}

bool TPaper::eventParallelChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerParallelOptionUnit{idx, col, dens, space}.run(d, undo); });
}

bool TPaper::eventParallelChangeSnapWay(int32_t idx, uint8_t snapWay, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerParallelSnapUnit{idx, snapWay}.run(d, undo); });
}

bool TPaper::eventRadiantRulerMove(int32_t idx, TPointF pos, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerRadiantMoveUnit{idx, pos}.run(d, undo); });
}

bool TPaper::eventRadiantChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerRadiantOptionUnit{idx, col, dens, space}.run(d, undo); });
}

bool TPaper::eventCircleRulerEditMove(int32_t idx, uint8_t cmd, sFSize moveVal, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerCircleMoveUnit{idx, cmd, moveVal}.run(d, undo); });
}

bool TPaper::eventCircleRulerEditOpt(int32_t idx, sFSize radius, float angle, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerCircleEditUnit{idx, radius, angle}.run(d, undo); });
}

bool TPaper::eventCircleRulerChangeOption(int32_t idx, uint32_t color, uint8_t dens, sFSize radius,
                                          bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRulerCircleOptionUnit{idx, color, dens, radius}.run(d, undo); });
}

// ---- undo and redo ----

bool TPaper::isRulerRecordOnTop(bool redo) const {
  CUndoData* top = nullptr;
  // The order of the tests matters: top is filled in by the getTop call and may be read only after
  // that call has succeeded. Nothing is popped, so asking leaves the history as it was.
  return undoMngrEx && (redo ? undoMngrEx->getTopRedo(top) : undoMngrEx->getTopUndo(top)) && top &&
         top->dataType == uddtRuler;
}

bool CUndoMngrEx::restoreRulerRecord(bool redo) {
  CUndoData* top = nullptr;
  if (!(redo ? getTopRedo(top) : getTopUndo(top))) return false;
  // A record that cannot be applied is freed.
  if (top->dataType != uddtRuler || !top->unit) {
    // Left on top, such a record would be met again at the next step in this direction and block
    // the ones beneath it.
    redo ? popRedo() : popUndo();
    return false;
  }
  // Both are passed only to complete restoreUnit's arguments; nothing here reads them afterwards.
  int32_t idx = -1;
  sBox box{0, 0, 0, 0};
  return restoreUnit(redo, idx, nullptr, box);
}

bool TPaper::rulerUndoStep(bool redo, udUpdateType& AUpdateType) {
  CUndoData* top = nullptr;
  if (!FRulerMngr || !undoMngrEx || !(redo ? undoMngrEx->getTopRedo(top) : undoMngrEx->getTopUndo(top)))
    return false;
  // Read before the restore, because restoreRulerRecord may free the record and top would then
  // dangle. The caller's value is therefore set even when the step fails later.
  AUpdateType = top->getUpdateType();
  const bool recording = eventRecorder && eventRecorder->isRecording();
  // What the recorder's redo needs is had before the rulers change, as for every step.
  if (redo && recording && !guardCommand([&] {
        // Only a redo with a running recorder prepares anything. If this fails, the function
        // returns with the rulers, the history and the mark below untouched.
        eventRecorder->prepareRedo();
        return true;
      }))
    return false;
  // Set after the early returns and cleared by the destructor of stepMark, so the mark also drops
  // when the restore throws. It stays up through the recorder's part below. The destructor writes
  // false rather than the earlier value, so steps must not be nested.
  FNowUndoOrRedo = true;
  struct SStepMark {
    bool& mark;
    ~SStepMark() { mark = false; }
  } stepMark{FNowUndoOrRedo};
  const bool ok = undoMngrEx->restoreRulerRecord(redo);
  // The recorder follows only after the rulers have been restored. Stepping it after a failed
  // restore would take back or repeat an event whose ruler change did not happen.
  if (ok && recording) {
    redo ? eventRecorder->redoEvent() : eventRecorder->undoEvent();
    eventRecorder->disableEnbStat();
  }
  return ok;
}

}  // namespace zv
