/*
 * Edits a free transform: position, size, angle and perspective, with flip, apply and cancel
 * buttons. Number and slider changes go through ValueChange, where syncOther matches the angle's
 * number and dial; buttons and the aspect box report directly. Call initView for each new
 * transform, since the position ranges depend on the paper size. Typing in a field and dragging a
 * slider both open and close an edit through editEnter and editExit, and the locked aspect ratio
 * is taken when the edit opens.
 */
#include "toolwindow/options/FrameOptTransform.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

#include "toolwindow/options/OptionMath.h"

namespace zv {

// Rounds to the nearest 24th of a turn, which is 15 degrees: 0.30 gives int(7.7) = 7, so 7/24 or
// about 0.292. The cast cuts toward zero, so p must not be negative.
float SnapDialPosition(float p) {
  return float(int(24 * p + 0.5f)) / 24;
}

float TakeDialPosition(TGraphicTrackbar& dial, const std::function<bool()>& shiftDown) {
  float p = dial.Position();
  if (shiftDown && shiftDown()) {
    p = SnapDialPosition(p);
    // The snapped position is written back so that the dial shows the same angle as the returned
    // value.
    dial.SetPosition(p);
  }
  return p;
}

namespace {
TNumLabelEdit* numEdit(QWidget* parent, TNumMngr& n, const QRect& r) {
  auto* e = new TNumLabelEdit(parent);
  e->SetFormatString("%1.1f");
  e->SetAssociate(&n);
  e->setGeometry(r);
  return e;
}
QLabel* label(QWidget* parent, const QString& s, const QRect& r) {
  auto* l = new QLabel(s, parent);
  l->setGeometry(r);
  return l;
}
}  // namespace

TFrameOptFreeTransform::TFrameOptFreeTransform(QWidget* parent)
    : TOptFrame(parent),
      NumMngrWidth(addRow(tr("Width"), QStringLiteral("%"), "%1.1f", 100, 0.1f, 1600, 52)),
      NumMngrHeight(addRow(tr("Height"), QStringLiteral("%"), "%1.1f", 100, 0.1f, 1600, 74)),
      NumMngrPers(addRow(tr("Perspective"), QString(), "%1.0f", 100, 0, 100, 186)) {
  FocusTarget = this;
  // The frame must be able to hold the keyboard focus for keyPressEvent to see Escape; the aspect
  // box and the flip buttons give it back after a click.
  setFocusPolicy(Qt::ClickFocus);
  for (SNumRow* r : {&NumMngrWidth, &NumMngrHeight}) {
    r->num.UseCenter = true;
    r->num.SetValueCenter(100);
    keepInStep(*r);
  }
  // Perspective is set by slider alone, so its field is hidden and the slider takes the whole row.
  NumMngrPers.edt->hide();
  NumMngrPers.tbr->resize(FRowWidth - 8, NumMngrPers.tbr->height());
  keepInStep(NumMngrPers);
  label(this, QStringLiteral("X"), QRect(6, 6, 14, 18));
  edtX = numEdit(this, NumMngrX, QRect(22, 6, 60, 18));
  label(this, QStringLiteral("px"), QRect(84, 6, 16, 18));
  label(this, QStringLiteral("Y"), QRect(104, 6, 14, 18));
  edtY = numEdit(this, NumMngrY, QRect(120, 6, 60, 18));
  label(this, QStringLiteral("px"), QRect(182, 6, 16, 18));
  NumMngrX.UseCenter = NumMngrY.UseCenter = true;
  NumMngrX.OnChange = [this](TNumMngr* n) { ValueChange(n); };
  NumMngrY.OnChange = [this](TNumMngr* n) { ValueChange(n); };
  chkFix = new QCheckBox(tr("Keep the aspect ratio"), this);
  chkFix->setGeometry(6, 30, FRowWidth - 8, 18);
  swallowSpace(chkFix);
  // clicked comes from the user and not from setChecked, so the reset in initView is not reported.
  connect(chkFix, &QCheckBox::clicked, this, [this] {
    report(chkFix);
    setFocus();
  });
  NumMngrRot.SetValues(0, -180, 180);
  // Turning past 180 continues from -180 instead of stopping at the end.
  NumMngrRot.SetWraps(true, -180, 180);
  NumMngrRot.OnChange = [this](TNumMngr* n) { ValueChange(n); };
  tbrRot = new TGraphicTrackbar(this);
  tbrRot->SetOrientation(gtClockWise);
  tbrRot->setGeometry(6, 100, 64, 64);
  tbrRot->OnChange = [this](TGraphicTrackbar* t) { ValueChange(t); };
  // The dial is not made by addRow, so it gets the filter here; eventFilter needs it to see the
  // start and end of a drag.
  tbrRot->installEventFilter(this);
  label(this, tr("Angle"), QRect(78, 112, 50, 18));
  edtRot = numEdit(this, NumMngrRot, QRect(78, 132, 60, 18));
  label(this, QStringLiteral("\u00B0"), QRect(140, 132, 12, 18));
  ButtonFlipLR = new QPushButton(tr("Flip H"), this);
  ButtonFlipTB = new QPushButton(tr("Flip V"), this);
  btnOk = new QPushButton(tr("Apply"), this);
  btnCancel = new QPushButton(tr("Cancel"), this);
  ButtonFlipLR->setGeometry(6, 212, 94, 24);
  ButtonFlipTB->setGeometry(104, 212, 94, 24);
  btnOk->setGeometry(6, 242, 94, 24);
  btnCancel->setGeometry(104, 242, 94, 24);
  for (QPushButton* b : {ButtonFlipLR, ButtonFlipTB})
    connect(b, &QPushButton::clicked, this, [this, b] {
      setFocus();
      report(b);
    });
  for (QPushButton* b : {btnOk, btnCancel}) connect(b, &QPushButton::clicked, this, [this, b] { report(b); });
  for (TNumLabelEdit* e : {edtX, edtY, NumMngrWidth.edt, NumMngrHeight.edt, edtRot}) {
    e->OnEditEnter = [this](TNumLabelEdit* s) { editEnter(s); };
    e->OnEditExit = [this](TNumLabelEdit* s) { editExit(s); };
  }
  resize(FRowWidth, 272);
}

// The fields are child widgets, which Qt deletes after this class's number members are gone, so
// they are detached first.
TFrameOptFreeTransform::~TFrameOptFreeTransform() {
  for (TNumLabelEdit* e : {edtX, edtY, edtRot}) e->SetAssociate(nullptr);
}

// Finds a row by the address of its number; gives null for X, Y and the angle, which have no row.
SNumRow* TFrameOptFreeTransform::rowOf(const TNumMngr& n) {
  for (auto& r : Rows())
    if (&r->num == &n) return r.get();
  return nullptr;
}

void TFrameOptFreeTransform::initView(int32_t paperW, int32_t paperH, float datumX, float datumY) {
  // While this flag is set syncOther returns false, so the values loaded below are not handled as
  // edits.
  SFlagGuard g(FValueInit);
  SFlagGuard u(FValueUpdate);
  auto datum = [](TNumMngr& n, int32_t side, float v) {
    const STransformRange r = TransformDatumRange(side);
    n.SetLoading(true);
    n.SetValues(v, r.lo, r.hi);
    n.SetValueCenter(r.centre);
    n.SetValueDefault(r.centre);
    n.SetLoading(false);
    n.SetValue(v);
  };
  datum(NumMngrX, paperW, datumX);
  datum(NumMngrY, paperH, datumY);
  NumMngrWidth.num.SetValue(100);
  NumMngrHeight.num.SetValue(100);
  chkFix->setChecked(false);
  NumMngrRot.SetValue(0);
  tbrRot->SetPosition(NumMngrRot.Position());
  for (SNumRow* r : {&NumMngrWidth, &NumMngrHeight}) keepInStep(*r);
  // Position 1 is the upper end of the range, so perspective starts at 100.
  NumMngrPers.tbr->SetPosition(1);
  NumMngrPers.num.SetPosition(1);
}

// Shows a value set from outside. The update flag is held meanwhile, and the slider or dial
// belonging to the number is moved here; X and Y have neither.
void TFrameOptFreeTransform::showValue(TNumMngr& n, float v) {
  SFlagGuard g(FValueUpdate);
  n.SetValue(v);
  if (SNumRow* r = rowOf(n)) r->tbr->SetPosition(n.Position());
  if (&n == &NumMngrRot) tbrRot->SetPosition(NumMngrRot.Position());
}

bool TFrameOptFreeTransform::syncOther(const void* sender) {
  if (FValueInit) return false;
  if (sender == &NumMngrX || sender == &NumMngrY) return true;
  if (sender == &NumMngrRot) {
    tbrRot->SetPosition(NumMngrRot.Position());
    return true;
  }
  if (sender == tbrRot) {
    NumMngrRot.SetPosition(TakeDialPosition(*tbrRot, shiftDown));
    return true;
  }
  // These controls have no partner to bring into step, but are still accepted as senders.
  return sender == ButtonFlipLR || sender == ButtonFlipTB || sender == btnOk || sender == btnCancel ||
         sender == chkFix;
}

void TFrameOptFreeTransform::editEnter(const void* sender) {
  if (chkFix->isChecked()) {
    const float w = NumMngrWidth.num.Value(), h = NumMngrHeight.num.Value();
    // The edited side goes first, so the ratio fits the direction of the edit. It is taken afresh
    // at each start, from the sizes before the change.
    if (sender == NumMngrWidth.edt || sender == NumMngrWidth.tbr) FFixedRatio = TransformFixedRatio(w, h);
    if (sender == NumMngrHeight.edt || sender == NumMngrHeight.tbr) FFixedRatio = TransformFixedRatio(h, w);
  }
  if (OnEditEnter) OnEditEnter(sender);
}

void TFrameOptFreeTransform::editExit(const void* sender) {
  if (OnEditExit) OnEditExit(sender);
}

bool TFrameOptFreeTransform::eventFilter(QObject* o, QEvent* e) {
  const bool slider = o == NumMngrWidth.tbr || o == NumMngrHeight.tbr || o == NumMngrPers.tbr || o == tbrRot;
  const bool press = e->type() == QEvent::MouseButtonPress, release = e->type() == QEvent::MouseButtonRelease;
  // The event type is checked before the cast, which is valid for mouse events only. The filter
  // runs ahead of the slider, so editEnter still sees the old values, and the event then goes on
  // to the base class.
  if (slider && (press || release) && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (press) editEnter(o);
    if (release) editExit(o);
  }
  return TOptFrame::eventFilter(o, e);
}

void TFrameOptFreeTransform::keyPressEvent(QKeyEvent* e) {
  // Escape is the frame's cancel button.
  if (e->key() == Qt::Key_Escape) {
    btnCancel->click();
    return;
  }
  TOptFrame::keyPressEvent(e);
}

}  // namespace zv
