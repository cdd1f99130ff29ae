// The rest of the window's layer, layer-set, mask and selection commands: each gates,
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

bool TDrawWindow::duplicateSelectedLayer() {
  if (!FPaper) return false;
  if (FPaper->SelectedMultipleLayers())
    return layerCommand(*this, [](TPaper& p) { return p.DuplicateLayers(); });
  if (ActiveLayerIsLayerset()) return doLayersetDuplicate(true);
  return duplicateLayer();
}

bool TDrawWindow::deleteSelectedLayer() {
  if (!FPaper) return false;
  if (FPaper->SelectedMultipleLayers()) return layerCommand(*this, [](TPaper& p) { return p.DeleteLayers(); });
  if (ActiveLayerIsLayerset()) return doLayersetDelete();
  return deleteCurLayer();
}

bool TDrawWindow::deleteCurLayer() {
  return FPaper && deleteLayer(FPaper->ActiveLayer());
}

bool TDrawWindow::doLayersetDelete() {
  return layerCommand(*this, [](TPaper& p) { return p.eventLayersetDelete(p.ActiveLayer(), true); });
}

bool TDrawWindow::doLayersetDuplicate(bool AChangeCaption) {
  return layerCommand(*this,
                      [AChangeCaption](TPaper& p) { return p.eventLayersetDuplicate(p.ActiveLayer(), AChangeCaption, true); });
}

bool TDrawWindow::doLayersetCreateFromSelectedLayers() {
  return layerCommand(*this, [](TPaper& p) {
    return p.layersetCreateFromSelectedLayers(p.ActiveLayer(), LM_PASSTHROUGH, p.getLayersetDefaultCaption());
  });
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

// ---- alpha channel and layer masks ------------------------------------------------------

namespace {

// The layer-mask commands redraw whatever the paper answered: a refused command may
// still have touched the view's state (the edit target).
template <class F>
bool layerMaskCommand(TDrawWindow& w, F&& call) {
  TPaper* p = w.Paper();
  if (!p) return false;
  w.dragMoveObjectExecute();
  w.StopMergeThread();
  const bool ok = call(*p);
  if (ok) w.setModified(true);
  redrawAll(w, *p);
  if (w.toolWindow()) w.toolWindow()->UpdateLayerView();
  return ok;
}

}  // namespace

bool TDrawWindow::doLayerMaskCreate(TLayerMaskCreateType AType) {
  return layerMaskCommand(*this, [AType](TPaper& p) { return p.EventLayerMaskCreate(p.ActiveLayer(), AType, true); });
}

bool TDrawWindow::doLayerMaskCreateFromSelection(TLayerMaskCreateType AType) {
  return layerMaskCommand(*this, [AType](TPaper& p) {
    return p.EventLayerMaskCreateFromSelection(p.ActiveLayer(), p.getActiveMaskIndex(), AType, true);
  });
}

bool TDrawWindow::doLayerMaskDelete() {
  return layerMaskCommand(*this, [](TPaper& p) { return p.EventLayerMaskDelete(p.ActiveLayer(), true); });
}

bool TDrawWindow::switchLayerMaskEnable() {
  return layerMaskCommand(*this, [](TPaper& p) {
    const CLayerData* ld = p.getActiveLayerData();
    return ld && p.EventLayerMaskEnable(p.ActiveLayer(), !ld->EnabledLayerMask(), true);
  });
}

// ---- selections from layers, one-pixel grow and shrink, mask properties --------------------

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

bool TDrawWindow::doSelectExpand1() {
  return selectionCommand(*this,
                     [](TPaper& p) { return p.eventSelectInflate2(p.FlowImage(), p.ActiveLayer(), -1, true, true); });
}

bool TDrawWindow::doSelectContract1() {
  return selectionCommand(*this,
                     [](TPaper& p) { return p.eventSelectInflate2(p.FlowImage(), p.ActiveLayer(), -1, false, true); });
}

bool TDrawWindow::DoMaskInfoWin(const std::function<bool(TMaskOptionValue&)>& dialog) {
  if (!FPaper || !dialog) return false;
  const int32_t midx = FPaper->getActiveMaskIndex();
  const CMaskData* md = FPaper->getMaskData(midx);
  if (!md) return false;
  TMaskOptionValue v;
  v.X = md->viewPosition().x;
  v.Y = md->viewPosition().y;
  v.Name = md->Caption();
  const TMaskOptionValue before = v;
  if (!dialog(v)) return false;
  dragMoveObjectExecute();
  bool changed = false;
  // Names longer than the file's field are cut, never refused.
  const std::string name = v.Name.substr(0, std::min<size_t>(v.Name.size(), 32766));
  if (name != before.Name)
    changed |= FPaper->eventSelectName(FPaper->FlowImage(), FPaper->ActiveLayer(), midx, name, true);
  if (FPaper->hasActiveMaskImage()) {
    if (v.Crop) changed |= FPaper->eventSelectCutOutside(FPaper->FlowImage(), FPaper->ActiveLayer(), -1, true);
    const TPoint ofs{before.X - v.X, before.Y - v.Y};
    if ((ofs.x || ofs.y) && FPaper->eventMoveActiveMask(ofs, true)) {
      changed = true;
      UpdateAnts();
    }
  }
  if (changed) {
    setModified(true);
    if (FToolWindow) FToolWindow->UpdateMaskView();
  }
  return changed;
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
