// The rest of the window's layer, layer-set and selection commands: each gates,
// commits a pending move, calls the paper's recorded command and refreshes what it
// changed (a selection-only command just redraws the marching ants).
#include <QApplication>
#include <algorithm>

#include "docwindow/DrawWindow.h"
#include "docwindow/tools/CommandRefresh.h"
#include "pixels/mask2Mngr.h"

namespace zv {

namespace {

// A command that changes layers: commit the pending move, stop the merge pass that may
// read the layers, run it, then mark and redraw when it did something.
template <class F>
bool layerCommand(TDrawWindow& w, F&& call, bool markModified = true) {
  TPaper* p = w.Paper();
  if (!p) return false;
  w.dragMoveObjectExecute();
  w.StopMergeThread();
  if (!call(*p)) return false;
  if (markModified) w.setModified(true);
  redrawAll(w, *p);
  if (w.toolWindow()) w.toolWindow()->UpdateLayerView();
  return true;
}

}  // namespace

// ---- layers and sets ---------------------------------------------------------------------

bool TDrawWindow::ActiveLayerIsLayerset() const {
  const CLayerData* ld = FPaper ? FPaper->getActiveLayerData() : nullptr;
  return ld && ld->layerType() == ltSetEnd;
}

bool TDrawWindow::mergeLayerset(int32_t ver) {
  if (!canAcceptEditCmd(false, false, true, true) || !ActiveLayerIsLayerset()) return false;
  return layerCommand(*this, [ver](TPaper& p) { return p.eventLayersetMerge(p.ActiveLayer(), ver, true); });
}

bool TDrawWindow::doLayerTrimPaperSize() {
  if (!FPaper) return false;
  dragMoveObjectExecute();
  StopMergeThread();
  if (!FPaper->eventLayerCutOutsideEx(FPaper->FlowImage(), FPaper->ActiveLayer(), true)) return false;
  // Only what lay off the paper went: nothing on screen changes.
  setModified(true);
  return true;
}

// ---- selections from layers ---------------------------------------------------------------

bool TDrawWindow::doSelectLayerOpacity(bool AInvert) {
  return FPaper && doSelectLayerOpacity(FPaper->ActiveLayer(), AInvert);
}

bool TDrawWindow::doSelectLayerOpacity(int32_t ALayerIndex, bool AInvert) {
  if (!FPaper || !FPaper->isIndexValid(ALayerIndex)) return false;
  const bool ok = selectionCommand(*this, [&](TPaper& p) {
    const eLayerType t = p.getLayerData(ALayerIndex)->layerType();
    if (t == ltSetEnd) return p.eventSelectFromLayerset(p.FlowImage(), ALayerIndex, -1, true);
    if (t == ltSetBegin) return false;  // a set is taken through its end entry
    return p.eventSelectFromLayer(p.FlowImage(), ALayerIndex, -1, AInvert ? mlcValue : mlcMask, matNew, true);
  });
  if (FToolWindow) FToolWindow->UpdateMaskView();
  return ok;
}

// ---- scroll bars and the window timer ------------------------------------------------------

namespace {

// A bar moved by its own action: the view shifts by what it really moved (the bar's
// change handler), then the navigator and the merge level follow.
void scrollBarTo(TDrawWindow& w, QScrollBar* bar, int32_t pos) {
  if (!w.Paper() || !bar) return;
  bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
  const TViewGeometry& v = w.View();
  if (w.toolWindow())
    w.toolWindow()->SetDisplayCenter(
        v.ViewPos2PaperPos(TPointF{v.FViewportSize.x / 2.0f, v.FViewportSize.y / 2.0f}, 0));
  w.update();
  w.SetThreadViewIndex();
}

}  // namespace

void TDrawWindow::HorzScrollBarScroll(int32_t ScrollPos) {
  scrollBarTo(*this, FHorz, ScrollPos);
}

void TDrawWindow::VertScrollBarScroll(int32_t ScrollPos) {
  scrollBarTo(*this, FVert, ScrollPos);
}

void TDrawWindow::Timer1Timer() {
  if (!FPaper) return;
  stepAnts();
}

}  // namespace zv
