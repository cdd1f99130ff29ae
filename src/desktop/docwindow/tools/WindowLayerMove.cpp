// The move of whole layers with the move tool: drags and arrow nudges only shift the
// layers' view positions; the summed offset becomes one recorded, undoable paper
// command when the move is executed (by the tool window, Enter, or the next command).
#include "docwindow/DrawWindow.h"
#include "docwindow/tools/DragCursor.h"
#include "pixels/mask2.h"

namespace zv {

// A layer move that takes the selection along: where the selection was when the move
// began. A child of the window while such a move is pending.
class TMaskFollow : public QObject {
 public:
  TMaskFollow(QObject* parent, TPoint at) : QObject(parent), org(at) {}
  TPoint org;
};

namespace {

TMaskFollow* followOf(const TDrawWindow& w) {
  for (QObject* c : w.children())
    if (auto* f = dynamic_cast<TMaskFollow*>(c)) return f;
  return nullptr;
}

}  // namespace

void beginMaskFollow(TDrawWindow& w) {
  delete followOf(w);
  TPaper* p = w.Paper();
  CMaskData* m = p && p->hasActiveMaskImage() ? p->getActiveMaskData() : nullptr;
  if (m) new TMaskFollow(&w, m->viewPosition());
}

void showMaskFollow(TDrawWindow& w, int32_t ex, int32_t ey) {
  TMaskFollow* f = followOf(w);
  CMaskData* m = f && w.Paper() ? w.Paper()->getActiveMaskData() : nullptr;
  if (!m) return;
  m->setViewPosition({f->org.x - ex, f->org.y - ey});
  w.UpdateAnts();
}

TPoint TDrawWindow::axisLock(TPoint d, Qt::KeyboardModifiers Shift) {
  if (!(Shift & Qt::ShiftModifier)) return d;
  // On a tie the move goes vertically.
  if (std::abs(d.x) > std::abs(d.y))
    d.y = 0;
  else
    d.x = 0;
  return d;
}

void TDrawWindow::beginLayerMove() {
  delete followOf(*this);  // a plain move leaves the selection where it is
  FLayerPosList.clear();
  for (int32_t i = FPaper->getLayerCount() - 1; i >= 0; --i) {
    if (!FPaper->CanDragMoveLayerImage(i)) continue;
    // A text layer is placed by its text box, which moves the other way round.
    const CLayerData* ld = FPaper->getLayerData(i);
    FLayerPosList.push_back({i, ld->isTextLayer() ? TPoint{ld->FTextBox.x, ld->FTextBox.y} : ld->ViewPos});
  }
  FDragMoveObjectOffsetX = FDragMoveObjectOffsetY = 0;
  FPaper->disposeRedo();
}

void TDrawWindow::showLayerMove(int32_t dx, int32_t dy) {
  const int32_t ex = dx + FDragMoveObjectOffsetX, ey = dy + FDragMoveObjectOffsetY;
  for (const SLayerMoveInfo& m : FLayerPosList) {
    CLayerData* ld = FPaper->getLayerData(m.idx);
    if (!ld) continue;
    if (ld->isTextLayer()) {
      ld->FTextBox.x = m.viewPos.x + ex;
      ld->FTextBox.y = m.viewPos.y + ey;
    } else {
      ld->ViewPos = {m.viewPos.x - ex, m.viewPos.y - ey};
    }
  }
  FPaper->UpdateMergedImages(nullptr);
  BltPaperView(nullptr);
  update();
}

void TDrawWindow::restoreLayerMove() {
  if (TMaskFollow* f = followOf(*this)) {
    if (CMaskData* m = FPaper->getActiveMaskData()) m->setViewPosition(f->org);
    delete f;
    UpdateAnts();
  }
  for (const SLayerMoveInfo& m : FLayerPosList) {
    CLayerData* ld = FPaper->getLayerData(m.idx);
    if (!ld) continue;
    if (ld->isTextLayer()) {
      ld->FTextBox.x = m.viewPos.x;
      ld->FTextBox.y = m.viewPos.y;
    } else {
      ld->ViewPos = m.viewPos;
    }
  }
}

bool TDrawWindow::commitLayerMove() {
  // The selection taken along moves in the same recorded command.
  const bool withMask = followOf(*this) != nullptr;
  restoreLayerMove();
  FLayerPosList.clear();
  const int32_t dx = FDragMoveObjectOffsetX, dy = FDragMoveObjectOffsetY;
  FDragMoveObjectOffsetX = FDragMoveObjectOffsetY = 0;
  bool ok = false;
  if (dx || dy) {
    ok = FPaper->MoveLayers(dx, dy, withMask, true);
    if (!ok) beepRefused();
  }
  FPaper->UpdateMergedImages(nullptr);
  BltPaperView(nullptr);
  if (ok) setModified(true);
  UpdateAnts();
  update();
  return ok;
}

}  // namespace zv
