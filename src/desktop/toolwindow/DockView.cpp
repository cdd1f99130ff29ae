/*
 * Dock views that save and restore their size and visibility, and pass wheel and menu events to
 * callbacks the owner may leave unset. A stored record brings back size and visibility, while the
 * place indices are only written out here.
 */
#include "toolwindow/DockView.h"

#include <QApplication>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QTabWidget>
#include <QWheelEvent>

namespace zv {

namespace {
constexpr int kLayerViewTag = 8;
}

TzVDockView::TzVDockView(int tag, const QString& caption, QWidget* parent) : TCustomDockView(parent), FTag(tag) {
  SetCaption(caption);
}

void TzVDockView::SetPositionInfo(const TDockFloatViewParam& p) {
  resize(p.Width, p.Height);
  SetDisplay(p.Visible);
}

void TzVDockView::GetPositionInfo(TDockFloatViewParam& p) const {
  p = TDockFloatViewParam{};
  p.ParentForm = p.ParentPane = p.ViewIndex = -1;
  TDockViewManager* pane = DockViewManager();
  TDockFloatForm* form = DockFloatForm();
  TDockFloatManager* mngr = DockFloatManager();
  if (pane && form && mngr) {
    // A form at manager index 2 is stored as 1. The tool window at index 0 gives -1, as an
    // undocked view does, so ParentPane and ViewIndex tell the two apart.
    p.ParentForm = mngr->IndexOf(form) - 1;
    p.ParentPane = form->IndexOf(pane);
    p.ViewIndex = pane->IndexOf(const_cast<TzVDockView*>(this));
  }
  p.Visible = Display();
  p.Width = width();
  p.Height = height();
}

void TzVDockView::ShrinkToMinimum() {
  resize(minimumWidth(), minimumHeight());
}

void TzVDockView::AttachMenu(QMenu* m) {
  SetPopupMenu(m);
  if (!m) return;
  connect(m, &QMenu::aboutToShow, this, [this] {
    if (OnEnterMenuLoop) OnEnterMenuLoop(this);
  });
  connect(m, &QMenu::aboutToHide, this, [this] {
    if (OnExitMenuLoop) OnExitMenuLoop(this);
  });
  connect(m, &QMenu::hovered, this, [this](QAction* a) {
    // An action without data reads as 0 and is not reported; data 1003 reports item 3.
    const int id = a ? a->data().toInt() : 0;
    if (FTag == kLayerViewTag && id != 0 && OnMenuItemSelect) OnMenuItemSelect(this, id - 1000);
  });
}

void TzVDockView::wheelEvent(QWheelEvent* e) {
  // Ignored up front so that each early return leaves the wheel to the parent widget.
  e->ignore();
  if (DisplayState() != ddsDisplay) return;
  // Edits and page controls turn the wheel into their own steps.
  const QWidget* f = QApplication::focusWidget();
  if (qobject_cast<const QLineEdit*>(f) || qobject_cast<const QAbstractSpinBox*>(f) ||
      qobject_cast<const QTabWidget*>(f))
    return;
  if (!OnMouseWheel) return;
  OnMouseWheel(e->modifiers(), e->angleDelta().y(), e->globalPosition().toPoint());
  e->accept();
}

void setDockFormHeight(TDockFloatForm* f, int h) {
  if (!f || f->Count() == 0) return;
  f->ClearAligns();
  // Height limits still in force would clamp the resize below, so both are opened first.
  f->setMaximumHeight(QWIDGETSIZE_MAX);
  f->setMinimumHeight(0);
  f->resize(f->width(), h);
  f->SetAligns(false);
  // Settle on what the panes took (a view may have stopped at its limits).
  f->AlignPanes(true);
}

}  // namespace zv
