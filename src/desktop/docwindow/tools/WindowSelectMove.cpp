// The selection's outline moved alone (arrow keys of the selection tools, the outline
// drag tool): each step moves the mask live without a trace, and the commit records
// the whole offset as one step. Also the selection tools' cursor and the queue of
// one-click presses.
#include <QGuiApplication>
#include <algorithm>

#include "docwindow/DrawWindow.h"

namespace zv {

namespace {

constexpr int32_t kCrSelect = 5, kCrSelectPlus = 6, kCrSelectMinus = 7, kCrSelectAnd = 8, kCrDrag = -12,
                  kCrDetail = 34;

}  // namespace

bool TDrawWindow::selectOutlineStep(int32_t dx, int32_t dy) {
  if (!FPaper || !FPaper->hasActiveMaskImage() || (dx == 0 && dy == 0)) return false;
  if (!FOutlineMovePending) {
    FOutlineMovePending = true;
    FOutlineMove = {0, 0};
    setState(stMoveObject, true);
    if (FToolWindow) FToolWindow->setDragObjectMode(true);
  }
  if (!FPaper->eventMoveActiveMask({dx, dy}, false)) return false;
  FOutlineMove.x += dx;
  FOutlineMove.y += dy;
  UpdateAnts();
  update();
  return true;
}

bool TDrawWindow::commitOutlineMove() {
  const TPoint d = FOutlineMove;
  FOutlineMovePending = false;
  FOutlineMove = {0, 0};
  setState(stMoveObject, false);
  if (FToolWindow) FToolWindow->setDragObjectMode(false);
  if (d.x == 0 && d.y == 0) return false;
  setState(stEventExecute, true);
  // Back where it was, then the whole way as one recorded, undoable step.
  FPaper->eventMoveActiveMask({-d.x, -d.y}, false);
  const bool ok = FPaper->eventMoveActiveMask(d, true);
  setState(stEventExecute, false);
  UpdateAnts();
  // The selection panel's thumbnail shows the selection where it now is.
  if (ok && FToolWindow) FToolWindow->UpdateMaskView();
  update();
  return ok;
}

void TDrawWindow::cancelOutlineMove() {
  if (FOutlineMove.x || FOutlineMove.y) FPaper->eventMoveActiveMask({-FOutlineMove.x, -FOutlineMove.y}, false);
  FOutlineMovePending = false;
  FOutlineMove = {0, 0};
  setState(stMoveObject, false);
  if (FToolWindow) FToolWindow->setDragObjectMode(false);
  UpdateAnts();
  update();
}

int32_t TDrawWindow::selectCursor(QPoint pos, Qt::KeyboardModifiers mods) const {
  if (hasState(stHookSysMode) && !hasState(stMBtn)) return 0;
  if (effectiveToolSubMode(mods) != GetToolSubMode()) return 0;
  const int32_t detail = otherToolCursor ? kCrDetail - kCrSelect : 0;
  if (!FPaper || !FPaper->hasActiveMaskImage()) return kCrSelect + detail;
  const bool shift = mods & Qt::ShiftModifier;
  const bool sub = useOldShortCut ? bool(mods & Qt::ControlModifier) : bool(mods & Qt::AltModifier);
  if (sub && shift) return kCrSelectAnd + detail;
  if (sub) return kCrSelectMinus + detail;
  if (shift) return kCrSelectPlus + detail;
  return selectionValueAt(pos) < 128 ? kCrSelect + detail : kCrDrag;
}

}  // namespace zv
