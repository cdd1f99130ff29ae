// Temporary tools and the zoom tool: keys held at a press (Space, Alt, Ctrl, Shift) may
// call up another tool for the length of that press. The tool window decides which;
// the window switches its handlers before the press reaches them and back at the release.
#include <QCursor>
#include <QKeyEvent>

#include "docwindow/DrawWindow.h"

namespace zv {

namespace {

SEventProcs zoomRecord() {
  SEventProcs r{};
  r.onLDown = r.onRDown = &TDrawWindow::zoomLDown;
  r.onLDblClk = r.onRDblClk = &TDrawWindow::zoomLDoubleClick;
  r.onMouseMove = &TDrawWindow::trackMouse;
  r.forceEnd = &TDrawWindow::defaultForceEnd;
  return r;
}

SEventProcs spuitRecord() {
  SEventProcs r{};
  r.onLDown = r.onRDown = &TDrawWindow::spuitDown;
  r.onLHold = r.onRHold = &TDrawWindow::spuitHold;
  r.onLUp = r.onRUp = &TDrawWindow::spuitUp;
  r.onMouseMove = &TDrawWindow::trackMouse;
  r.forceEnd = &TDrawWindow::defaultForceEnd;
  return r;
}

const SEventProcs kZoomProcs = zoomRecord();
const SEventProcs kSpuitProcs = spuitRecord();

// The tools a right press may call up.
bool rightPressMayHook(eSYSMODE m) {
  return m == SYSMODE_GRABBER || m == SYSMODE_ZOOM || m == SYSMODE_SPUIT || m == SYSMODE_DRAG;
}

}  // namespace

const SEventProcs* viewToolProcs(eSYSMODE m) {
  switch (m) {
    case SYSMODE_ZOOM:
      return &kZoomProcs;
    case SYSMODE_SPUIT:
      return &kSpuitProcs;
    default:
      return nullptr;
  }
}

IToolWindow::TSysModeKeys TDrawWindow::heldKeys(Qt::KeyboardModifiers mods) const {
  IToolWindow::TSysModeKeys k;
  k.alt = mods & Qt::AltModifier;
  k.ctrl = mods & Qt::ControlModifier;
  k.shift = mods & Qt::ShiftModifier;
  k.space = FSpaceDown;
  return k;
}

TToolSubKind TDrawWindow::effectiveToolSubMode(Qt::KeyboardModifiers mods) const {
  const TToolSubKind own = GetToolSubMode();
  if (!FToolWindow || hasState(stHookSysMode) || isStrokingNow()) return own;
  eSYSMODE m = toolSubKindToSysMode(own);
  int32_t sub = toolSubKindToSubMode(own);
  if (!FToolWindow->CheckSysMode(const_cast<TDrawWindow*>(this), heldKeys(mods), true, m, sub)) return own;
  const TToolSubKind k = sysModeToToolSubKind(m, uint8_t(sub));
  return k == TToolSubKind(kNoMode) ? own : k;
}

void TDrawWindow::hookTemporaryTool(Qt::KeyboardModifiers mods, bool anyMode) {
  // No tool is called up in the middle of a stroke.
  if (!FToolWindow || hasState(stHookSysMode) || isStrokingNow()) return;
  const TToolSubKind own = GetToolSubMode();
  eSYSMODE m = toolSubKindToSysMode(own);
  int32_t sub = toolSubKindToSubMode(own);
  if (!FToolWindow->CheckSysMode(this, heldKeys(mods), false, m, sub)) return;
  if (!anyMode && !rightPressMayHook(m)) return;
  // During playback only the view tools may be called up.
  if (isEventPlaying() && sysModeFlag(m) != 0) return;
  hookSysMode(sysModeToToolSubKind(m, uint8_t(sub)));
}

void TDrawWindow::keyChangesTool(const QKeyEvent* e) {
  if (e->isAutoRepeat()) return;
  switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Alt:
    case Qt::Key_Control:
    case Qt::Key_Shift: {
      const QPoint at = mapFromGlobal(QCursor::pos());
      UpdateControls(at.x(), at.y());
      break;
    }
    default:
      break;
  }
}

// ---- edit commands by key ----------------------------------------------------------

bool TDrawWindow::keyEditCommand(int32_t cmd) {
  if (cmd != kCmdFillDraw && cmd != kCmdClear && cmd != kCmdFillBack && cmd != kCmdFillBackCanvas &&
      cmd != kCmdNewLayerQuick)
    return false;
  if (!FPaper || isFreeTransform() || !canAcceptEditCmd(true, false, true, true)) return false;
  dragMoveObjectExecute();
  const int32_t active = FPaper->ActiveLayer();
  switch (cmd) {
    case kCmdFillDraw:
      return doSelectFill(active, FPen.DrawColor(), true, true);
    case kCmdFillBack:
    case kCmdFillBackCanvas:
      return doSelectFill(active, FPen.BgCol(), true, true);
    case kCmdClear:
      if (canDeleteWithSelect()) return doSelectDelete(active, true);
      doAllDelete();
      return true;
    default:
      return createLayer(LM_STD);
  }
}

// ---- the zoom tool ----------------------------------------------------------------

void TDrawWindow::doZoom(QPoint pos, bool zin, bool alt) {
  if (!canChangeView() || !FPaper) return;
  // Fitting the window to the paper waits while Space holds the hand.
  alt = alt && !FSpaceDown;
  if (zin)
    ZoomIn(alt, pos.x(), pos.y());
  else
    ZoomOut(alt, pos.x(), pos.y());
}

void TDrawWindow::zoomLDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!pos) return;
  // The zoom-in tool zooms in with the left button, out with the right; the zoom-out
  // tool the other way round.
  bool zin = hasState(stRBtn) != (GetToolSubMode() == tskZoomIn);
  const bool invertKey = useOldShortCut ? bool(Shift & Qt::ControlModifier) : bool(Shift & Qt::AltModifier);
  if (!hasState(stHookSysMode) && invertKey) zin = !zin;
  doZoom(*pos, zin, false);
}

void TDrawWindow::zoomLDoubleClick(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (FToolWindow && FToolWindow->resetGrabberScale()) return;
  zoomLDown(Shift, pos);
}

}  // namespace zv
