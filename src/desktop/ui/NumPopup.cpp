/*
 * Lets the user change a number with a slider in a small pop-up or by typing into a field, while
 * the number itself stays in a TNumMngr model. A press on the button opens the pop-up, whose
 * trackbar writes each new position to the model, and the model refreshes the controls bound to
 * it. The button's own mouse moves drive the slider during that press. Closing with result 1 keeps
 * the value; any other result restores the one saved at opening. The field borrows one shared
 * editor for typing and must give it back before another field can use it.
 */
#include "ui/NumPopup.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <cmath>

#include "ui/Appearance.h"
#include "ui/ModCtrls.h"

namespace zv {

// ---- the pop-up -----------------------------------------------------------------------

TTrackPopupForm::TTrackPopupForm() {
  DragClose = true;
  // The form is the trackbar's parent and deletes it, so nobody else may.
  FTrackBar = new TGraphicTrackbar(this);
  FTrackBar->OnChange = [this](TGraphicTrackbar* tb) {
    // Associate is filled in by the button only after construction, hence the test at each call.
    if (Associate) Associate->SetPosition(tb->Position());  // the value follows the slider live
  };
}

void TTrackPopupForm::ShowPopUp(int X, int Y, const QRect* Exclude) {
  FTrackBar->SetOrientation(Orientation);
  FTrackBar->SetCenterLine(CenterLine);
  FTrackBar->SetAlignRot(AlignRot);
  if (Orientation == gtHorizontal)
    FTrackBar->setGeometry(2, 4, 109, 14);
  else if (Orientation == gtVertical)
    FTrackBar->setGeometry(2, 2, 14, 109);
  else
    FTrackBar->setGeometry(2, 2, 32, 32);
  if (Orientation == gtVertical && Associate) {
    // Raise the window so that the slider's pointer lies under the mouse.
    float p = Associate->Position();
    // The filter turns the model's position into the slider's, so the offset below must be
    // computed from the filtered value to match where the pointer is drawn.
    if (FTrackBar->OnInFilter) FTrackBar->OnInFilter(this, p);
    // The pointer is at the top for p = 1 and 102 pixels lower for p = 0. With p = 0.25 the shift
    // is int(76.5 + 0.5) + 8 = 85, so a press at Y = 400 puts the window at 315.
    Y -= int((1 - p) * 102 + 0.5f) + 8;
  }
  resize(FTrackBar->width() + 10, FTrackBar->height() + 10);
  TPopupBaseForm::ShowPopUp(X, Y, Exclude);
  if (Orientation != gtVertical) UpdateValues();
}

void TTrackPopupForm::UpdateValues() {
  if (Associate) FTrackBar->SetPosition(Associate->Position());
}

void TTrackPopupForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Alpha is forced to 255 so that the window is painted opaque whatever alpha the theme colour
  // carries.
  p.fillRect(rect(), QColorOf(WithAlpha(Theme3DFace, 255)));
  DrawBevelRect(p, rect(), QColorOf(WithAlpha(Theme3DHighlight, 255)), -1,
                QColorOf(WithAlpha(Theme3DDkShadow, 255)));
}

// ---- the button ---------------------------------------------------------------------------

TCustomNumPopupButton::TCustomNumPopupButton(QWidget* parent) : QWidget(parent) {
  resize(16, 16);
  setAttribute(Qt::WA_Hover);
}

TCustomNumPopupButton::~TCustomNumPopupButton() {
  if (FForm) {
    // Result 1 keeps the current value. If closing runs PopupClose, that clears FForm and
    // schedules the deletion, and the delete below gets a null pointer, which does nothing.
    FForm->CloseWithResult(1);
    delete FForm;
    FForm = nullptr;
  }
  // Without this the model would go on calling UpdateValues on a deleted control.
  if (FAssociate) FAssociate->Remove(this);
  FAssociate = nullptr;
  FStatus = nudInactive;
}

void TCustomNumPopupButton::SetAssociate(TNumMngr* m) {
  if (FForm) FForm->CloseWithResult(1);  // the open slider must not outlive its model
  // The old model's list is left before the new one is joined, so the button is never refreshed by
  // two models. A dying model calls this with null, which ends in the inactive state.
  if (FAssociate) FAssociate->Remove(this);
  FAssociate = m;
  if (m) m->Add(this);
  UpdateValues();
}

void TCustomNumPopupButton::UpdateValues() {
  UpdateState();
}

void TCustomNumPopupButton::SetReadOnly(bool b) {
  SetReadOnlyFlag(this, FReadOnly, b);
}

// The first match wins: no model or disabled, then an open pop-up, then hovering. Repainting
// happens only when the status really changes.
void TCustomNumPopupButton::UpdateState() {
  eNUDStatus s;
  if (!FAssociate || !isEnabled())
    s = nudInactive;
  else if (FForm)
    s = nudPushed;
  else
    s = FHover ? nudHot : nudNone;
  if (s == FStatus) return;
  FStatus = s;
  update();
}

void TCustomNumPopupButton::changeEvent(QEvent* e) {
  // The status depends on isEnabled(), which also changes when a parent is disabled, without any
  // call to this class.
  if (e->type() == QEvent::EnabledChange) UpdateState();
  QWidget::changeEvent(e);
}

void TCustomNumPopupButton::enterEvent(QEnterEvent*) {
  if (EnterControl(this)) {
    FHover = true;
    UpdateState();
  }
}

void TCustomNumPopupButton::leaveEvent(QEvent*) {
  FHover = false;
  UpdateState();
}

// pressY is in the widget's own coordinates. The form has no parent; the button holds it until
// PopupClose schedules its deletion.
void TCustomNumPopupButton::OpenFromPress(int pressY) {
  if (!IsGraphicControlActive(this) || !parentWidget() || FStatus == nudInactive || IsPopupShowing()) return;
  FForm = new TTrackPopupForm;
  FForm->Associate = FAssociate;
  FForm->Orientation = Orientation;
  FForm->CenterLine = CenterLine;
  FForm->AlignRot = AlignRot;
  FForm->TrackBar()->OnInFilter = OnInFilter;
  FForm->TrackBar()->OnOutFilter = OnOutFilter;
  // Set before ShowPopUp, so that opening the form can already reach PopupOpen.
  FForm->OnPopupOpen = [this](TPopupBaseForm*) { PopupOpen(); };
  FForm->OnPopupClose = [this](TPopupBaseForm*) { PopupClose(); };
  const int W = width(), H = height();
  if (Orientation == gtVertical) {
    // The x offset is the left edge of the field's arrow button: 60 - 20 + 2 = 42 for a 60 x 20
    // field.
    const QPoint anchor = mapToGlobal(QPoint(W - H + 2, pressY));
    FForm->ShowPopUp(anchor.x(), anchor.y(), nullptr);
  } else {
    const QPoint anchor = mapToGlobal(QPoint(0, H));
    const QRect self(mapToGlobal(QPoint(0, 0)), size());
    FForm->ShowPopUp(anchor.x(), anchor.y(), &self);
  }
  UpdateState();
}

void TCustomNumPopupButton::PopupOpen() {
  // Saved before the slider is touched, so a cancelled pop-up can undo everything written since.
  FOldValue = FAssociate ? FAssociate->Value() : 0;
  if (FAssociate) FForm->TrackBar()->SetPosition(FAssociate->Position());
  if (OnPopupOpen) OnPopupOpen(this);
}

void TCustomNumPopupButton::PopupClose() {
  TTrackPopupForm* form = FForm;
  // The old value goes back before OnPopupClose runs, so its handler reads the final number.
  if (form && form->PopupResult() != 1 && FAssociate) FAssociate->SetValue(FOldValue);
  if (OnPopupClose) OnPopupClose(this);
  if (form) {
    // The form lives on until the event loop deletes it; emptying the callbacks keeps it from
    // calling this button or writing to the model in the meantime.
    form->OnPopupOpen = nullptr;
    form->OnPopupClose = nullptr;
    form->TrackBar()->OnChange = nullptr;
    form->deleteLater();  // we may be inside the form's own event handling
  }
  FForm = nullptr;
  // Enter and leave events may not have reached the button while the pop-up was up, so hovering is
  // worked out afresh from the cursor.
  FHover = rect().contains(mapFromGlobal(QCursor::pos()));
  UpdateState();
}

void TCustomNumPopupButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OpenFromPress(int(e->position().y()));
}

void TCustomNumPopupButton::mouseMoveEvent(QMouseEvent* e) {
  // The press that opened the pop-up keeps this control's grab: its moves drive the
  // slider until released, the first one inside the slider's rows taking hold of it.
  if (!FForm || !FForm->Dragging()) return;
  TGraphicTrackbar* tb = FForm->TrackBar();
  // The event arrives in the button's coordinates, so it goes through the screen position to the
  // trackbar's.
  const QPoint p = tb->mapFromGlobal(e->globalPosition().toPoint());
  if (!tb->Down() && p.y() >= 0) tb->SetDown(true);
  if (tb->Down()) tb->DragTo(p.x(), p.y());
}

void TCustomNumPopupButton::mouseReleaseEvent(QMouseEvent*) {
  if (FForm) FForm->TrackBar()->SetDown(false);
}

void TCustomNumPopupButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption opt;
  opt.initFrom(this);
  if (FStatus == nudPushed) opt.state |= QStyle::State_Sunken;
  // The status is also inactive when no model is bound, which an enabled widget's style option
  // would not show.
  if (FStatus == nudInactive) opt.state &= ~QStyle::State_Enabled;
  style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &opt, &p, this);
}

// ---- the number field ----------------------------------------------------------------------

TNumLabelEditPopup::TNumLabelEditPopup(QWidget* parent) : TCustomNumPopupButton(parent) {
  resize(60, 20);
}

void TNumLabelEditPopup::resizeEvent(QResizeEvent*) {
  const int W = width(), H = height();
  // At 60 x 20 the label is 40 x 16 at x = 2 and the button 16 x 16 at x = 42, so they meet
  // without overlapping.
  FLabelRect = QRect(2, 2, W - H, H - 4);
  FButtonRect = QRect(W - H + 2, 2, H - 4, H - 4);
}

void TNumLabelEditPopup::UpdateValues() {
  TCustomNumPopupButton::UpdateValues();
  // Without a model the field shows 0. A pattern that lacks exactly one floating conversion gives
  // an empty text.
  FText = QString::fromStdString(FormatNumber(FFormatString, FAssociate ? FAssociate->Value() : 0));
  if (parentWidget()) update();
}

void TNumLabelEditPopup::SetFormatString(const std::string& s) {
  if (s == FFormatString) return;
  FFormatString = s;
  UpdateValues();
}

bool TNumLabelEditPopup::IsPopupShowing() const {
  // The editor is shared, so while any field is being edited this one opens neither its slider nor
  // an edit.
  return TCustomNumPopupButton::IsPopupShowing() || FDown || SharedNumberEditor().isVisible();
}

void TNumLabelEditPopup::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (e->button() == Qt::LeftButton && IsGraphicControlActive(this) && !FButtonRect.contains(pt) &&
      !IsPopupShowing()) {
    if (FLabelRect.contains(pt)) beginEdit();
    // A press on the border, outside both label and button, ends here and does nothing.
    return;
  }
  TCustomNumPopupButton::mousePressEvent(e);
}

void TNumLabelEditPopup::beginEdit() {
  if (!FAssociate) return;
  FEditOldValue = FAssociate->Value();
  TCaptureNumEdit& ed = SharedNumberEditor();
  ed.SetAssociate(FAssociate);
  ed.setMaxLength(MaxLength);
  ed.SetFormatString(FFormatString);
  ed.Hooks.onEnd = [this] { endEditing(false, false); };
  ed.Hooks.onTabExit = [this](bool shift) { endEditing(true, shift); };
  FEditing = true;
  // Qt hides a widget when its parent changes, so show() has to follow.
  ed.setParent(parentWidget());
  ed.setFrame(false);
  ed.setFont(font());
  // The label's rectangle is relative to the field, the editor's to the field's parent; pos()
  // converts one into the other.
  ed.setGeometry(FLabelRect.translated(pos()));
  ed.show();
  ed.raise();
  ed.setFocus(Qt::MouseFocusReason);
  ed.Hooks.install();
  // Set after binding and focusing, so that editing starts from the text the field shows, fully
  // selected.
  ed.setText(FText);
  ed.selectAll();
  if (OnEditEnter) OnEditEnter(this);
}

TNumLabelEditPopup::~TNumLabelEditPopup() {
  // Only the field that is editing may touch the shared editor. Its hooks hold this pointer, so
  // they must be dropped before the field goes.
  if (!FEditing) return;
  TCaptureNumEdit& ed = SharedNumberEditor();
  AbandonEditor(ed, ed.Hooks);
  ed.SetAssociate(nullptr);
  ed.setFrame(true);
}

void TNumLabelEditPopup::endEditing(bool tab, bool shift) {
  FEditing = false;
  TCaptureNumEdit& ed = SharedNumberEditor();
  // Runs before the text is committed or the old value restored below.
  if (OnEditExit) OnEditExit(this);
  if (FAssociate) {
    // SetString clamps to the model's range: with 0..255, typing 300 gives 255. Text without a
    // number leaves the value alone.
    if (ed.Hooks.EditResult == 1)
      FAssociate->SetString(&ed, ed.text().toStdString());
    else
      FAssociate->SetValue(FEditOldValue);
  }
  ed.hide();
  // As a child the editor would be deleted along with the form that borrowed it.
  ed.setParent(nullptr);
  ed.SetAssociate(nullptr);
  ed.setFrame(true);
  ed.Hooks.onEnd = nullptr;
  ed.Hooks.onTabExit = nullptr;
  // Comes last because a neighbouring field ignores a press while the shared editor is visible.
  if (tab) {
    QWidget* next = shift ? TabPrev : TabNext;
    if (next) SendLeftPress(next);
  }
}

void TNumLabelEditPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor face = pal.color(QPalette::Button), light = pal.color(QPalette::Light),
               dark = pal.color(QPalette::Dark);
  const QColor window = pal.color(QPalette::Base);
  const QColor text = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  const QColor gray = pal.color(QPalette::Disabled, QPalette::Text);
  // The arrow button.
  const QRect b = FButtonRect.adjusted(1, 1, -1, -1);
  p.fillRect(b, face);
  QColor tl = window, br = window, arrow = text;
  switch (Status()) {
    case nudInactive:
      arrow = gray;
      break;
    case nudHot:
      tl = light, br = dark;
      break;
    case nudPushed:
      // Light and dark edges swap places against the hot state, which makes the button look
      // pressed in.
      tl = dark, br = light;
      break;
    case nudNone:
      arrow = isEnabled() ? text : gray;
      break;
  }
  // r and bo lie one past the last column and row, so the edges are drawn at r - 1 and bo - 1.
  const int l = FButtonRect.left(), t = FButtonRect.top(), r = FButtonRect.left() + FButtonRect.width(),
            bo = FButtonRect.top() + FButtonRect.height();
  p.setPen(tl);
  p.drawLine(l, bo - 1, l, t);
  p.drawLine(l, t, r - 1, t);
  p.setPen(br);
  p.drawLine(r - 1, t, r - 1, bo - 1);
  p.drawLine(r - 1, bo - 1, l, bo - 1);
  const int cx = (l + r) / 2, cy = (t + bo) / 2;
  p.setPen(arrow);
  // Three columns of 5, 3 and 1 pixels form an arrow pointing right.
  p.drawLine(cx - 1, cy - 2, cx - 1, cy + 2);
  p.drawLine(cx, cy - 1, cx, cy + 1);
  p.drawPoint(cx + 1, cy);
  // The frame and the text.
  const QRect all = rect();
  if (FHover)
    DrawBevelRect(p, all, dark, -1, light);
  else
    DrawBevelRect(p, all, face, -1, face);
  DrawBevelRect(p, all.adjusted(1, 1, -1, -1), face, -1, face);
  p.fillRect(FLabelRect, window);
  p.setPen(isEnabled() ? text : gray);
  p.drawText(FLabelRect.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, FText);
}

}  // namespace zv
