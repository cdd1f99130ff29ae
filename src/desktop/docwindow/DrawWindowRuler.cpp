// The ruler tool on the canvas: a drag edits the active ruler's editing copy, which the
// overlay shows, and only the release reaches the paper, as one recorded command with
// its undo step. A hidden or missing ruler ignores the tool.
#include <cmath>

#include "docwindow/DrawWindow.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zv {

namespace {

TShiftState shiftStateOf(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

bool isZeroMove(sFSize m) {
  return m.x == 0 && m.y == 0;
}

// Finds the perspective handle under a view position and readies the ruler to move it.
void pickPersHandle(TPerspectiveData& p, const TViewGeometry& v, QPoint pos) {
  p.isInsideControlPoints(TPoint{pos.x(), pos.y()});
  p.calcRelativeControlPoint();
  setPersRelativePos(p, v);
  p.prepareMovePoint();
}

// The circle ruler's drag from paper position from to at, bent by the aspect key.
sFSize circleMoveOf(const TCircleRulerData& c, TPointF from, TPointF at, Qt::KeyboardModifiers Shift) {
  sFSize mv{at.x - from.x, at.y - from.y};
  c.correctMoveVal(&mv, Shift & Qt::ShiftModifier);
  return mv;
}

constexpr double kParallelStep = 0.2617994, kParallelHalfStep = 0.1308997;  // 15 and 7.5 degrees

// The aspect key bends the parallel ruler's drag to the nearest 15-degree direction,
// keeping its length.
void parallelCorrectPos(TPointF p0, TPointF& p1) {
  const double dx = double(p1.x) - p0.x, dy = double(p1.y) - p0.y;
  if (dx == 0 && dy == 0) return;
  double a = std::atan2(dy, dx);
  if (a < 0) a += 2 * M_PI;
  const double k = std::trunc((a + kParallelHalfStep) / kParallelStep), len = std::hypot(dx, dy);
  p1 = {float(p0.x + len * std::cos(k * kParallelStep)), float(p0.y + len * std::sin(k * kParallelStep))};
}

// The ruler tool's handlers by kind of ruler: the three perspectives share one; a kind
// left null ignores the event.
using TRulerHandler = void (TDrawWindow::*)(Qt::KeyboardModifiers, QPoint);
struct SRulerHandlers {
  TRulerHandler pers, parallel, radiant, circle;
};

// Runs the handler for the ruler's kind; false when that kind has none.
bool dispatchRuler(TDrawWindow& w, TRulerData& r, const SRulerHandlers& h, Qt::KeyboardModifiers Shift,
                   QPoint pos) {
  TRulerHandler f = nullptr;
  switch (r.rulerType()) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree:
      f = h.pers;
      break;
    case typeRulerParallel:
      f = h.parallel;
      break;
    case typeRulerRadiation:
      f = h.radiant;
      break;
    case typeRulerCircle:
      f = h.circle;
      break;
    default:
      break;
  }
  if (!f) return false;
  (w.*f)(Shift, pos);
  return true;
}

}  // namespace

TRulerData* TDrawWindow::usableRuler() const {
  TRulerData* r = FPaper ? FPaper->getActiveRulerData() : nullptr;
  return r && r->visible() ? r : nullptr;
}

TPointF TDrawWindow::paperAt(QPoint p) const {
  return FView.ViewPos2PaperPos(TPointF{float(p.x()), float(p.y())}, 0);
}

// ---- dispatch -----------------------------------------------------------------------

void TDrawWindow::rulerLDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!pos) return;
  dragMoveObjectExecute();
  if (TRulerData* r = usableRuler()) {
    dispatchRuler(*this, *r,
                  {&TDrawWindow::persLDown, &TDrawWindow::parallelLDown, &TDrawWindow::radiantLDown,
                   &TDrawWindow::circleLDown},
                  Shift, *pos);
  }
  FDragging = true;
}

void TDrawWindow::rulerLHold(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  trackMouse(Shift, pos);
  if (!pos || !FIsRulerEditing || *pos == FLastpos) return;
  TRulerData* r = usableRuler();
  if (!r) return;
  dispatchRuler(*this, *r,
                {&TDrawWindow::persLHold, &TDrawWindow::parallelLHold, &TDrawWindow::radiantLHold,
                 &TDrawWindow::circleLHold},
                Shift, *pos);
}

void TDrawWindow::rulerLUp(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  FDragging = false;
  TRulerData* r = usableRuler();
  if (r && pos && FIsRulerEditing) {
    dispatchRuler(*this, *r,
                  {&TDrawWindow::persLUp, &TDrawWindow::parallelLUp, &TDrawWindow::radiantLUp,
                   &TDrawWindow::circleLUp},
                  Shift, *pos);
  }
  // Whatever ended the drag, the stored ruler is what shows afterwards, in the tool
  // window's ruler options too.
  if (FIsRulerEditing && FToolWindow) FToolWindow->UpdateRulerView(false);
  FIsRulerEditing = false;
  setState(stShowGlyph, false);
  setState(stDirty, false);
  makeRulerImage();
  update();
}

void TDrawWindow::rulerDblClk(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!pos) return;
  TRulerData* r = usableRuler();
  if (!r || FIsRulerEditing) return;
  if (!dispatchRuler(*this, *r, {&TDrawWindow::persDblClk, &TDrawWindow::parallelDblClk, nullptr, nullptr}, Shift,
                     *pos))
    return;
  if (FToolWindow) FToolWindow->UpdateRulerView(false);
}

void TDrawWindow::rulerMouseMove(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  trackMouse(Shift, pos);
  if (FIsRulerEditing && !hasState(stLBtn)) {
    // The drag was cut off without its release (a forced stop): nothing was recorded,
    // so the ruler shows as stored again and hovering works.
    FIsRulerEditing = false;
    setState(stShowGlyph, false);
    makeRulerImage();
    update();
  }
  if (!pos || FIsRulerEditing) return;
  TRulerData* r = usableRuler();
  if (!r) return;
  switch (r->rulerType()) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree:
      pers_cursorHover(*pos);
      break;
    case typeRulerCircle:
      circle_cursorHover(*pos);
      break;
    default:
      break;
  }
}

// ---- perspective --------------------------------------------------------------------

void TDrawWindow::persLDown(Qt::KeyboardModifiers Shift, QPoint pos) {
  auto* p = dynamic_cast<TPerspectiveData*>(usableRuler());
  if (!p) return;
  // The handle under the press is found afresh: a press may come without a hover before
  // it (a tablet touching down), and the view may have changed since the last one.
  makeRulerImage();
  pickPersHandle(*p, FView, pos);
  FPersEditShift = shiftStateOf(Shift);
  p->getEditCommand(FPersEditIdx, FPersEditCmd, FPersEditShift);
  tmpFPos = paperAt(pos);
  FLastpos = pos;
  FIsRulerEditing = true;
  makeRulerImage();
  update();
}

namespace {

// The corrected handle position of a perspective drag, applied to a fresh editing copy,
// so that what shows is exactly what the release records. False for a press that took
// no handle.
bool persApplyDrag(TPerspectiveData& p, int32_t idx, int32_t cmd, TShiftState shift, sFSize mv, TPointF* floor,
                   TPointF& moved) {
  if (cmd == pecNone) return false;
  p.prepareMovePoint();
  if (TPerspectiveData::isFloorCommand(cmd)) {
    p.getCorrectposFLoor(&floor[0], &floor[1], &floor[2], &floor[3], mv, cmd, shift);
    p.movePointFloor(floor[0], floor[1], floor[2], floor[3], cmd);
  } else {
    moved = p.getCorrectpos(mv, idx, cmd, shift);
    p.movePoint(moved, idx, cmd);
  }
  return true;
}

}  // namespace

void TDrawWindow::persLHold(Qt::KeyboardModifiers, QPoint pos) {
  auto* p = dynamic_cast<TPerspectiveData*>(usableRuler());
  if (!p) return;
  const TPointF at = paperAt(pos);
  TPointF floor[4]{}, moved{};
  if (persApplyDrag(*p, FPersEditIdx, FPersEditCmd, FPersEditShift, {at.x - tmpFPos.x, at.y - tmpFPos.y}, floor,
                    moved)) {
    makeRulerImage();
    update();
  }
  FLastpos = pos;
}

void TDrawWindow::persLUp(Qt::KeyboardModifiers, QPoint pos) {
  auto* p = dynamic_cast<TPerspectiveData*>(usableRuler());
  if (!p) return;
  const TPointF at = paperAt(pos);
  const sFSize mv{at.x - tmpFPos.x, at.y - tmpFPos.y};
  TPointF floor[4]{}, moved{};
  bool ok = false;
  if (!isZeroMove(mv) && persApplyDrag(*p, FPersEditIdx, FPersEditCmd, FPersEditShift, mv, floor, moved)) {
    const int32_t ri = FPaper->getActiveRulerIndex();
    ok = TPerspectiveData::isFloorCommand(FPersEditCmd)
             ? FPaper->eventPersMoveFloor(ri, FPersEditCmd, floor[0], floor[1], floor[2], floor[3], true)
             : FPaper->eventPersMove(ri, FPersEditIdx, FPersEditCmd, moved, true);
  }
  // A refused or empty drag leaves the stored ruler as it was; the editing copy follows it.
  if (ok)
    setModified(true);
  else
    p->prepareMovePoint();
  p->completeMovePoint();
}

namespace {

// Whether the move would change the stored ruler: tried on a copy.
bool persMoveChanges(const TPerspectiveData& p, int32_t idx, int32_t cmd, TPointF at) {
  TPerspectiveData q(p);
  q.prepareMovePoint();
  q.movePoint(at, idx, cmd);
  q.completeMovePoint();
  return !(q.FEyeLevel == p.FEyeLevel && q.FVanishingPoints == p.FVanishingPoints && q.FGridPoint == p.FGridPoint);
}

}  // namespace

void TDrawWindow::persDblClk(Qt::KeyboardModifiers Shift, QPoint pos) {
  auto* p = dynamic_cast<TPerspectiveData*>(usableRuler());
  if (!p) return;
  makeRulerImage();
  pickPersHandle(*p, FView, pos);
  int32_t idx = -1, cmd = pecNone;
  p->getEditCommand(idx, cmd, shiftStateOf(Shift) | ssDouble);
  // A double click on an eye-level turning handle levels the eye line. It changes the
  // document, so it goes through the paper as a recorded step like a drag does; on an
  // eye line already level it changes nothing and leaves no step behind.
  if (cmd == pecEyeLevelReset && persMoveChanges(*p, idx, cmd, paperAt(pos)) &&
      FPaper->eventPersMove(FPaper->getActiveRulerIndex(), idx, cmd, paperAt(pos), true))
    setModified(true);
  makeRulerImage();
  update();
}

void TDrawWindow::pers_cursorHover(QPoint pos) {
  auto* p = dynamic_cast<TPerspectiveData*>(usableRuler());
  if (!p) return;
  setPersViewPos(*p, FView, false);
  const bool hit = p->isInsideControlPoints(TPoint{pos.x(), pos.y()});
  if (hit || FIsActiveRulerPoint) {
    makeRulerImage();
    update();
  }
  FIsActiveRulerPoint = hit;
}

// ---- parallel -----------------------------------------------------------------------

void TDrawWindow::parallelLDown(Qt::KeyboardModifiers, QPoint pos) {
  auto* p = dynamic_cast<TParallelData*>(usableRuler());
  if (!p) return;
  p->prepareRot();
  FPosList = {pos, pos};
  FIsClosedLine = false;
  setState(stShowGlyph, true);
  setState(stDirty, false);
  tmpFPos = tmpFPos2 = paperAt(pos);
  FFirstPos = FLastpos = pos;
  FIsRulerEditing = true;
}

// Turns the editing copy from the press toward pos; false when pos is the press itself.
bool TDrawWindow::parallelRotate(Qt::KeyboardModifiers Shift, QPoint pos) {
  auto* p = dynamic_cast<TParallelData*>(usableRuler());
  if (!p) return false;
  const bool aspect = (Shift & Qt::ShiftModifier) || (useOldShortCut && (Shift & Qt::ControlModifier));
  TPointF end = paperAt(pos);
  if (end == tmpFPos) return false;
  if (aspect) parallelCorrectPos(tmpFPos, end);
  const TPoint v = FView.PaperPos2ViewPosI(end, 0);
  if (FPosList.size() == 2) FPosList[1] = QPoint(v.x, v.y);
  p->rotRuler(tmpFPos, end, FView.FViewRad, FView.FViewFlipHorizontal, aspect);
  tmpFPos2 = end;
  return true;
}

void TDrawWindow::parallelLHold(Qt::KeyboardModifiers Shift, QPoint pos) {
  if (parallelRotate(Shift, pos)) {
    makeRulerImage();
    update();
  }
  FLastpos = pos;
}

void TDrawWindow::parallelLUp(Qt::KeyboardModifiers Shift, QPoint pos) {
  auto* p = dynamic_cast<TParallelData*>(usableRuler());
  if (!p || pos == FFirstPos || !parallelRotate(Shift, pos)) return;
  if (FPaper->eventParallelRulerEdit(FPaper->getActiveRulerIndex(), p->FTmpRulerData.angle, true))
    setModified(true);
}

void TDrawWindow::parallelDblClk(Qt::KeyboardModifiers, QPoint) {
  auto* p = dynamic_cast<TParallelData*>(usableRuler());
  if (!p) return;
  p->prepareRot();
  p->setAngle(0, true);
  if (FPaper->eventParallelRulerEdit(FPaper->getActiveRulerIndex(), 0, true)) setModified(true);
  makeRulerImage();
  update();
}

// ---- radiation ----------------------------------------------------------------------

void TDrawWindow::radiantLDown(Qt::KeyboardModifiers, QPoint pos) {
  auto* r = dynamic_cast<TRadiantData*>(usableRuler());
  if (!r) return;
  r->prepareMove();
  tmpFPos = tmpFPos2 = paperAt(pos);
  FFirstPos = FLastpos = pos;
  FIsRulerEditing = true;
  r->move(tmpFPos);
  makeRulerImage();
  update();
}

void TDrawWindow::radiantLHold(Qt::KeyboardModifiers, QPoint pos) {
  auto* r = dynamic_cast<TRadiantData*>(usableRuler());
  if (!r) return;
  tmpFPos2 = paperAt(pos);
  r->move(tmpFPos2);
  FLastpos = pos;
  makeRulerImage();
  update();
}

void TDrawWindow::radiantLUp(Qt::KeyboardModifiers, QPoint pos) {
  if (!dynamic_cast<TRadiantData*>(usableRuler())) return;
  if (FPaper->eventRadiantRulerMove(FPaper->getActiveRulerIndex(), paperAt(pos), true)) setModified(true);
}

// ---- circle -------------------------------------------------------------------------

void TDrawWindow::circleLDown(Qt::KeyboardModifiers, QPoint pos) {
  auto* c = dynamic_cast<TCircleRulerData*>(usableRuler());
  if (!c) return;
  // As for the perspective ruler, the press finds its own handle.
  setCircleRulerViewPos(*c, FView, false);
  c->isInsideControlPoints(TPoint{pos.x(), pos.y()}, float(FView.GetZoomLevel()));
  c->prepareEdit();
  tmpFPos = tmpFPos2 = paperAt(pos);
  FFirstPos = FLastpos = pos;
  FIsRulerEditing = true;
  makeRulerImage();
  update();
}

void TDrawWindow::circleLHold(Qt::KeyboardModifiers Shift, QPoint pos) {
  auto* c = dynamic_cast<TCircleRulerData*>(usableRuler());
  if (!c) return;
  const sFSize mv = circleMoveOf(*c, tmpFPos, paperAt(pos), Shift);
  if (isZeroMove(mv)) return;
  c->move(mv);
  FLastpos = pos;
  makeRulerImage();
  update();
}

void TDrawWindow::circleLUp(Qt::KeyboardModifiers Shift, QPoint pos) {
  auto* c = dynamic_cast<TCircleRulerData*>(usableRuler());
  if (!c) return;
  const sFSize mv = circleMoveOf(*c, tmpFPos, paperAt(pos), Shift);
  if (!isZeroMove(mv) &&
      FPaper->eventCircleRulerEditMove(FPaper->getActiveRulerIndex(), uint8_t(c->FEditCommand), mv, true))
    setModified(true);
  else
    c->FTmpRulerData = c->FRulerData;
}

void TDrawWindow::circle_cursorHover(QPoint pos) {
  auto* c = dynamic_cast<TCircleRulerData*>(usableRuler());
  if (!c) return;
  setCircleRulerViewPos(*c, FView, false);
  const bool hit = c->isInsideControlPoints(TPoint{pos.x(), pos.y()}, float(FView.GetZoomLevel()));
  if (hit || FIsActiveRulerPoint) {
    makeRulerImage();
    update();
  }
  FIsActiveRulerPoint = hit;
}

}  // namespace zv
