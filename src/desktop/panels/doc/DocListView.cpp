/*
 * Ties a list to a drawing window and that window's document, and gives derived lists the shared
 * steps around an edit. Attach sets both pointers before it asks for the selection or the row
 * count, because derived lists answer those from the document. The pointers are borrowed: Detach
 * and the destructor only clear them.
 */
#include "panels/doc/DocListView.h"

#include <QGuiApplication>

#include "docwindow/DrawWindow.h"

namespace zv {

TDocListView::TDocListView(QWidget* parent) : TzVListView(parent) {}
TDocListView::~TDocListView() {
  FDrawWindow = nullptr;
  FPaper = nullptr;
  OnChangeManager = nullptr;
}

void TDocListView::Attach(TDrawWindow* AWindow) {
  FDrawWindow = AWindow;
  FPaper = AWindow ? AWindow->Paper() : nullptr;
  if (Has(lvcSelect))
    SetLastIndex(SelectIndex());
  else
    SetLastIndex(GetItemCount() > 0 ? 0 : -1);
  Invalidate();
  UpdateDisplayPosition(true);
  if (OnChangeManager) OnChangeManager(this);
}

TDrawWindow* TDocListView::Detach() {
  TDrawWindow* old = FDrawWindow;
  FDrawWindow = nullptr;
  FPaper = nullptr;
  SetLastIndex(-1);
  Invalidate();
  UpdateDisplayPosition(true);
  return old;
}

bool TDocListView::CanEdit() const {
  return FDrawWindow && FPaper && FDrawWindow->canAcceptEditCmd(false, false, false, true);
}

Qt::KeyboardModifiers TDocListView::PressModifiers() const {
  return FInPress ? FPressMods : QGuiApplication::keyboardModifiers();
}

void TDocListView::PendingDragMove() const {
  if (FDrawWindow) FDrawWindow->dragMoveObjectExecute();
}

void TDocListView::SetModifiedFlag() const {
  if (FDrawWindow) FDrawWindow->setModified(true);
}

void TDocListView::RefreshWindow() const {
  if (!FDrawWindow || !FPaper) return;
  FDrawWindow->setModified(true);
  FDrawWindow->UpdatePaperView(nullptr, true);
  FDrawWindow->update();
  // The document's last changed area bounds the background merge, so this must run after the
  // command that changed the document.
  const sBox box = rectToBox(FPaper->LastUpdateRect());
  FDrawWindow->StartMergeThread(&box, false, false);
}

}  // namespace zv
