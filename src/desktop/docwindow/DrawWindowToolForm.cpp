// What the window owes the tool window (attachment, the pending move, presses, the pen
// end, the viewport) and the pop-up menu of the free transform.
#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

#include "docwindow/DrawWindow.h"
#include "docwindow/tools/CommandRefresh.h"

namespace zv {

// A window that is no longer ready detaches only itself: if another window has been attached
// meanwhile, the tool window keeps that one.
void TDrawWindow::PaperChangeReadyState(bool AValue) {
  if (!FToolWindow) return;
  if (AValue)
    FToolWindow->SetWindow(this);
  else if (FToolWindow->attachedWindow() == this)
    FToolWindow->SetWindow(nullptr);
}

void TDrawWindow::FormActivate() {
  if (!FPaper || !FPaper->Ready()) return;
  if (FToolWindow) {
    // The window that held the tools so far gets its stroke ended before the drag mode below is
    // switched to this window's state.
    if (TDrawWindow* other = FToolWindow->attachedWindow(); other && other != this) other->WaitStrokeEnd();
    FToolWindow->setDragObjectMode(hasState(stMoveObject));
  }
  updateEventProcs();
  bindStrokeDrawing();
  if (!FToolWindow || FToolWindow->attachedWindow() != this) PaperChangeReadyState(FPaper->Ready());
  toolWindowViewport();
  const QPoint at = mapFromGlobal(QCursor::pos());
  UpdateControls(at.x(), at.y());
}

void TDrawWindow::FormDeactivate() {
  EraseBrushGhost();
}

void TDrawWindow::toolWindowViewport() {
  if (!FToolWindow) return;
  FToolWindow->SetClientSize(FView.FViewportSize.x, FView.FViewportSize.y);
  // The display centre is handed over in paper coordinates: a viewport of 800 by 600 gives the
  // view point 400, 300, which is then converted.
  FToolWindow->SetDisplayCenter(
      FView.ViewPos2PaperPos(TPointF{FView.FViewportSize.x / 2.0f, FView.FViewportSize.y / 2.0f}, 0));
}

// ---- the free transform's pop-up ----------------------------------------------------

bool TDrawWindow::isFreeTransform() const {
  return FPaper && FPaper->FreeTransformer() && transformModeHost;
}

QMenu* TDrawWindow::PopupTransformMenu() {
  // The menu is built on first use and owned by this window as its parent; later calls return the
  // same one.
  if (FPopupTransformMenu) return FPopupTransformMenu;
  FPopupTransformMenu = new QMenu(this);
  static const char* const kItems[6] = {QT_TR_NOOP("Scale"), QT_TR_NOOP("Rotate"), QT_TR_NOOP("Skew"), QT_TR_NOOP("Perspective"), QT_TR_NOOP("Distort"), QT_TR_NOOP("Free Transform")};
  // The tag is both the index in kItems and the number given to setTransformMode, so reordering
  // the texts would change what each entry does.
  for (int32_t tag = 0; tag < 6; ++tag) {
    QAction* a = FPopupTransformMenu->addAction(QObject::tr(kItems[tag]));
    a->setData(tag);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, tag] { PopupTransformMenuClick(tag); });
  }
  connect(FPopupTransformMenu, &QMenu::aboutToShow, this, &TDrawWindow::PopupTransformMenuPopup);
  return FPopupTransformMenu;
}

void TDrawWindow::PopupTransformMenuPopup() {
  const bool on = isFreeTransform();
  // With no transform running the mode is -1, which equals no tag, so every entry ends up
  // unchecked as well as disabled.
  const int32_t mode = on ? transformModeHost->transformMode() : -1;
  for (QAction* a : PopupTransformMenu()->actions()) {
    a->setEnabled(on);
    a->setChecked(a->data().toInt() == mode);
  }
}

void TDrawWindow::PopupTransformMenuClick(int32_t tag) {
  // popup() returns at once and the choice arrives later, so the transform may have ended since
  // the menu opened.
  if (!isFreeTransform() || tag < 0 || tag > 5) return;
  transformModeHost->setTransformMode(tag);
  // The handle under the pointer may now mean another command.
  const QPoint at = mapFromGlobal(QCursor::pos());
  transformCursor(at, QGuiApplication::queryKeyboardModifiers());
}

void TDrawWindow::contextMenuEvent(QContextMenuEvent* e) {
  // Without FTransformPopupSet, or during a transform drag, the event takes Qt's default handling.
  if (!FTransformPopupSet || FTransformDrag) {
    QWidget::contextMenuEvent(e);
    return;
  }
  // The menu takes the mouse from here: the right press ends as its release would.
  releaseInteraction(Qt::RightButton, e->modifiers(), nullptr);
  PopupTransformMenu()->popup(e->globalPos());
  e->accept();
}

}  // namespace zv
