/*
 * Builds the option panels for fills, selection, layer moves, gradients, the hand and the
 * eyedropper. The constructors lay out rows and boxes in their default state; the initView methods
 * then show, hide and move controls to suit the tool and load stored values quietly, so that
 * loading is not taken for a user's change. Changes travel the other way through report, with the
 * control as sender. Nothing here writes to the profile, and only the gradient panel hands its
 * state back as a struct, through attributes.
 */
#include "toolwindow/options/FrameOptTools.h"

#include <QMouseEvent>

#include "profile/AppProfile.h"

namespace zv {

void TReleaseButton::mouseReleaseEvent(QMouseEvent* e) {
  const bool over = rect().contains(e->position().toPoint());
  QPushButton::mouseReleaseEvent(e);
  // isEnabled is read after the base handler has sent clicked, so a slot that disables the button
  // there also stops OnRelease. A release outside the button, or of another mouse button, reports
  // nothing.
  if (over && isEnabled() && e->button() == Qt::LeftButton && OnRelease) OnRelease(this);
}

namespace {
// Sets a check box without a report: the frames load stored values this way.
void load(QCheckBox* c, bool on) {
  // The blocker lasts until load returns, so toggled is not sent, while the check mark itself
  // still changes.
  const QSignalBlocker b(c);
  c->setChecked(on);
}
}  // namespace

// ---- figure fill ----

TFrameOptFillFigure::TFrameOptFillFigure(QWidget* parent)
    : TOptFrame(parent), NumDens(addRow(tr("Opacity"), QStringLiteral("%"), "%1.0f", 100, 1, 100, 4)) {
  chkFixRaito = addCheck(tr("Fixed aspect ratio"), 30, false);
  chkCenter = addCheck(tr("From the centre"), 50, false);
  chkAntiAlias = addCheck(tr("Anti-alias"), 70, true);
  for (QCheckBox* c : {chkFixRaito, chkCenter, chkAntiAlias}) swallowSpace(c);
  resize(FRowWidth, 96);
}

// The ellipse gets all three boxes, the rectangle lacks anti-alias, and polygon and lasso have
// nothing but anti-alias. Any other kind hides the anti-alias box and returns before the stored
// values are loaded.
void TFrameOptFillFigure::initView(TToolSubKind k, const CAppProfile& p) {
  if (k == tskFillEllipse) {
    chkAntiAlias->show();
    // An earlier polygon or lasso may have left the box in the top row, so it is put back below
    // chkCenter.
    chkAntiAlias->move(chkAntiAlias->x(), chkCenter->y() + chkCenter->height() + 2);
  } else if (k == tskFillPolygon || k == tskFillLasso) {
    chkAntiAlias->show();
    // Takes the row of chkFixRaito, which is hidden for these kinds, so that no gap stays above
    // the box.
    chkAntiAlias->move(chkAntiAlias->x(), chkFixRaito->y());
  } else {
    chkAntiAlias->hide();
  }
  if (k == tskFillRectangle || k == tskFillEllipse) {
    chkFixRaito->show();
    chkCenter->show();
  } else if (k == tskFillPolygon || k == tskFillLasso) {
    chkFixRaito->hide();
    chkCenter->hide();
  } else {
    return;
  }
  load(chkFixRaito, p.fillAspectRock);
  load(chkCenter, p.fillCenter);
  load(chkAntiAlias, p.fillFigureAntiAlias);
}

// ---- seed fill, seed eraser, magic wand ----

TFrameOptSeedFill::TFrameOptSeedFill(QWidget* parent)
    : TOptFrame(parent),
      NumColorDiff(addRow(tr("Colour range"), QString(), "%1.0f", 0, 0, 255, 4)),
      NumDens(addRow(tr("Opacity"), QStringLiteral("%"), "%1.0f", 100, 1, 100, 26)) {
  chkDispImage = addCheck(tr("Sample the visible image"), 49, false);
  chkAntiAlias = addCheck(tr("Anti-alias"), 69, true);
  swallowSpace(chkDispImage);
  swallowSpace(chkAntiAlias);
  resize(FRowWidth, 94);
}

void TFrameOptSeedFill::initView(TToolSubKind k, const CAppProfile& p) {
  if (k == tskSeedFill)
    NumDens.setVisible(true);
  else if (k == tskSeedErase || k == tskMagicWand)
    NumDens.setVisible(false);
  else
    return;
  // isHidden asks whether the slider itself was hidden, not whether it is on screen, so the layout
  // also works before the frame is shown. With the opacity row at 26 the boxes land at 49 and 69,
  // as in the constructor; without it they hang from the row at 4, at 27 and 47.
  const int base = NumDens.tbr->isHidden() ? NumColorDiff.top() : NumDens.top();
  chkDispImage->move(chkDispImage->x(), base + 23);
  chkAntiAlias->move(chkAntiAlias->x(), chkDispImage->y() + 20);
  // The seed eraser shares the seed fill's stored settings; the wand alone has its own.
  const bool wand = k == tskMagicWand;
  // The number has no signal to block, so the frame's own callback is emptied while the value is
  // set and put back right after.
  const auto keep = OnChange;
  OnChange = nullptr;
  NumColorDiff.num.SetValue(float(wand ? p.wandLimit : p.fillLimit));
  OnChange = keep;
  // A stored target of 1 ticks the box; any other number clears it.
  load(chkDispImage, (wand ? p.wandTarget : p.fillTarget) == 1);
  load(chkAntiAlias, wand ? p.wandAntiAlias : p.fillAntiAlias);
}

// ---- selection ----

TFrameOptSelect::TFrameOptSelect(QWidget* parent) : TOptFrame(parent) {
  btnExecute = new TReleaseButton(tr("Place"), this);
  btnExecute->setGeometry(6, 4, 80, 22);
  // This class does not enable the button again; that is left to whoever holds the public pointer.
  btnExecute->setEnabled(false);
  btnExecute->OnRelease = [this](TReleaseButton* b) { report(b); };
  chkFixRaito = addCheck(tr("Fixed aspect ratio"), 32, false);
  chkCenter = addCheck(tr("From the centre"), 52, false);
  chkAntiAlias = addCheck(tr("Anti-alias"), 72, true);
  for (QCheckBox* c : {chkFixRaito, chkCenter, chkAntiAlias}) swallowSpace(c);
  resize(FRowWidth, 98);
}

// Follows the same layout rules as the figure fill, with one more kind: tskSelectDragMove hides
// all three boxes but still loads their values. An unknown kind returns without loading.
void TFrameOptSelect::initView(TToolSubKind k, const CAppProfile& p) {
  if (k == tskSelectEllipse) {
    chkAntiAlias->show();
    chkAntiAlias->move(chkAntiAlias->x(), chkCenter->y() + chkCenter->height() + 2);
  } else if (k == tskSelectPolygon || k == tskSelectLasso) {
    chkAntiAlias->show();
    chkAntiAlias->move(chkAntiAlias->x(), chkFixRaito->y());
  } else {
    chkAntiAlias->hide();
  }
  if (k == tskSelectRectangle || k == tskSelectEllipse) {
    chkFixRaito->show();
    chkCenter->show();
  } else if (k == tskSelectPolygon || k == tskSelectLasso || k == tskSelectDragMove) {
    chkFixRaito->hide();
    chkCenter->hide();
  } else {
    return;
  }
  load(chkFixRaito, p.selectAspectRock);
  load(chkCenter, p.selectCenter);
  load(chkAntiAlias, p.selectAntiAlias);
}

// ---- layer move ----

TFrameOptLayerMove::TFrameOptLayerMove(QWidget* parent) : TOptFrame(parent) {
  btnExecute = new TReleaseButton(tr("Place"), this);
  btnExecute->setGeometry(6, 4, 80, 22);
  btnExecute->setEnabled(false);
  btnExecute->OnRelease = [this](TReleaseButton* b) { report(b); };
  // The caption stays empty until initView, because the key it names depends on the profile.
  CheckLayerMoveWithKey = addCheck(QString(), 32, true);
  // A caption short enough for the narrowest option view; its tip says it in full.
  CheckLayerMoveClickSelect = addCheck(tr("Move the clicked layer"), 52, true);
  CheckLayerMoveClickSelect->setToolTip(tr("Move the layer under the click"));
  swallowSpace(CheckLayerMoveWithKey);
  swallowSpace(CheckLayerMoveClickSelect);
  resize(FRowWidth, 78);
}

void TFrameOptLayerMove::initView(const CAppProfile& p) {
  load(CheckLayerMoveClickSelect, p.layerMoveClickSelect);
  load(CheckLayerMoveWithKey, p.layerMoveWithCtrlKey);
  const QString keys = p.UseOldShortCut ? QStringLiteral("Shift+Ctrl") : QStringLiteral("Ctrl");
  CheckLayerMoveWithKey->setText(tr("Move the layer with %1").arg(keys));
  CheckLayerMoveWithKey->setToolTip(tr("Holding %1 switches to the layer move").arg(keys));
}

// ---- gradient ----

TFrameOptGradation::TFrameOptGradation(QWidget* parent)
    : TOptFrame(parent),
      NumRepeat(addRow(tr("Repeat"), QString(), "%1.0f", 1, 1, 100, 58)),
      NumDens(addRow(tr("Opacity"), QStringLiteral("%"), "%1.0f", 100, 1, 100, 80)) {
  FocusTarget = this;
  FDrpGrad = new TGradientListView(this);
  FDrpGrad->SetListType(lvDropMulti);
  FDrpGrad->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcEditDialog));
  FDrpGrad->setGeometry(4, 4, FRowWidth - 8, 22);
  FDrpGrad->OnChange = [this](TzVListView*) { report(FDrpGrad); };
  cmbGrad = new QComboBox(this);
  cmbGrad->addItems({tr("Linear"), tr("Angle"), tr("Radial")});
  cmbGrad->setCurrentIndex(0);
  cmbGrad->setGeometry(4, 30, 100, 22);
  connect(cmbGrad, &QComboBox::currentIndexChanged, this, [this] { report(cmbGrad); });
  FBtnReturn = new TzVGlyphButton(this);
  FBtnReturn->SetGlyphType(zgGradReturn);
  // The two buttons sit in different groups, so pressing one does not release the other. Allowing
  // all up lets a lone button in its group be switched off again.
  FBtnReturn->SetGroupIndex(1);
  FBtnReturn->SetAllowAllUp(true);
  FBtnReturn->setToolTip(tr("There and back"));
  FBtnReturn->setGeometry(110, 29, 24, 24);
  FBtnInfinit = new TzVGlyphButton(this);
  FBtnInfinit->SetGlyphType(zgGradInfinity);
  FBtnInfinit->SetGroupIndex(2);
  FBtnInfinit->SetAllowAllUp(true);
  FBtnInfinit->setToolTip(tr("Endless"));
  FBtnInfinit->setGeometry(136, 29, 24, 24);
  for (TzVGlyphButton* b : {FBtnReturn, FBtnInfinit}) b->OnDown = [this](TItemPicker* p) { report(p); };
  NumRepeat.num.UseCenter = true;
  // The centre is 10 rather than the arithmetic middle of 1 to 100, which favours the small repeat
  // counts.
  NumRepeat.num.SetValueCenter(10);
  keepInStep(NumRepeat);
  chkRemind = addCheck(tr("Keep own settings"), 104, false);
  resize(FRowWidth, 128);
}

void TFrameOptGradation::resizeEvent(QResizeEvent*) {
  // The list follows the frame's width with a margin of 4 on both sides, but does not shrink below
  // the normal row: at width 300 it is 292 wide.
  FDrpGrad->setGeometry(4, 4, std::max(width(), FRowWidth) - 8, 22);
  update();
}

// Sets or clears the bits of one command and keeps the others, so selecting stays possible when
// the editor is switched off.
void TFrameOptGradation::setSupportEditDailog(TListViewCommandType c, bool enable) {
  const TListViewCommandTypes now = FDrpGrad->SupportCommand();
  FDrpGrad->SetSupportCommand(enable ? TListViewCommandTypes(now | LvCmd(c)) : TListViewCommandTypes(now & ~LvCmd(c)));
}

// Does nothing while the frame is hidden, so show it before calling this. The opacity is not part
// of the attributes and comes through setToolDens.
void TFrameOptGradation::initView(const SGradAttr& a, bool allowOwn) {
  if (isHidden()) return;
  const auto keep = OnChange;
  OnChange = nullptr;
  // A type outside the known range falls back to the first entry, Linear.
  cmbGrad->setCurrentIndex(a.gradType < gtMaxNum ? a.gradType : 0);
  FBtnReturn->SetDown(a.gradMap == gmReturn);
  FBtnInfinit->SetDown(a.gradRep == grEndless);
  NumRepeat.num.SetValue(float(a.gradRepCnt));
  chkRemind->setEnabled(allowOwn);
  // Without allowOwn the box is cleared as well as disabled, so attributes then gives enbAttr as
  // 0.
  load(chkRemind, allowOwn && a.enbAttr != 0);
  OnChange = keep;
}

// Starts from base so that fields without a control here pass through unchanged.
SGradAttr TFrameOptGradation::attributes(const SGradAttr& base) const {
  SGradAttr a = base;
  // An empty choice in a combo box has index -1, which would wrap to 255 in a uint8_t.
  a.gradType = uint8_t(std::max(cmbGrad->currentIndex(), 0));
  a.gradMap = FBtnReturn->Down() ? gmReturn : gmNormal;
  a.gradRep = FBtnInfinit->Down() ? grEndless : grTimes;
  a.enbAttr = chkRemind->isChecked();
  a.gradRepCnt = int32_t(NumRepeat.num.Value());
  return a;
}

// ---- hand ----

TFrameOptGrabber::TFrameOptGrabber(QWidget* parent) : TOptFrame(parent) {
  auto* l = new QLabel(tr("Controller size"), this);
  l->setGeometry(6, 6, 100, 20);
  cmbSize = new QComboBox(this);
  cmbSize->addItems({tr("Small"), tr("Medium"), tr("Large")});
  cmbSize->setCurrentIndex(1);
  cmbSize->setGeometry(108, 4, 90, 22);
  connect(cmbSize, &QComboBox::currentIndexChanged, this, [this] { report(cmbSize); });
  chkDoubleClick = addCheck(tr("Double-click: actual pixels"), 32, false);
  resize(FRowWidth, 58);
}

void TFrameOptGrabber::initView(int sizeIndex, bool doubleClick) {
  const QSignalBlocker b(cmbSize);
  // An index outside the three sizes goes to the nearest one: 5 selects Large and -1 Small.
  cmbSize->setCurrentIndex(std::clamp(sizeIndex, 0, 2));
  load(chkDoubleClick, doubleClick);
}

// ---- eyedropper ----

TFrameOptEyedropper::TFrameOptEyedropper(QWidget* parent) : TOptFrame(parent) {
  chkPickupWhileDragging = addCheck(tr("Pick colours while dragging"), 6, false);
  resize(FRowWidth, 32);
}

void TFrameOptEyedropper::initView(bool pickup) {
  load(chkPickupWhileDragging, pickup);
}

}  // namespace zv
