/*
 * Shows and edits the options of the selected ruler, and asks for name, type and opacity of a new
 * one. initView hides all controls, then shows, places and fills those that fit the ruler's type
 * and visibility. Later changes run through ValueChange, while syncOther and rowSynced keep
 * number, slider and label equal. eventFilter reports the start and end of slider drags and opens
 * an edit over a clicked value label. The dialog at the end keeps its own number and slider in
 * step, and ExecNewRulerDialog copies its fields out.
 */
#include "toolwindow/options/FrameOptRuler.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <numbers>

#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "toolwindow/options/FrameOptTransform.h"
#include "toolwindow/options/OptionMath.h"

namespace zv {

namespace {
constexpr float kRadToDeg = float(180 / std::numbers::pi);

QLabel* makeLabel(QWidget* parent, const QString& s, const QRect& r, Qt::Alignment a = Qt::AlignLeft) {
  auto* l = new QLabel(s, parent);
  l->setGeometry(r);
  l->setAlignment(a | Qt::AlignVCenter);
  return l;
}

// Cuts towards zero rather than rounding: 12.7 gives 12 and -12.7 gives -12.
QString whole(float v) {
  return QString::number(int(v));
}
}  // namespace

TFrameOptRuler::TFrameOptRuler(QWidget* parent)
    : TOptFrame(parent),
      numOpacity(addRow(tr("Opacity"), QString(), "%1.0f", 80, 1, 100, 34)),
      numDiameterX(addRow(tr("Diameter 1"), QString(), "%1.0f", 300, 1, 5000, 65)),
      numDiameterY(addRow(tr("Diameter 2"), QString(), "%1.0f", 300, 1, 5000, 91)) {
  FocusTarget = this;
  setFocusPolicy(Qt::ClickFocus);
  lblRot = makeLabel(this, tr("Angle"), QRect(6, 6, 48, 18));
  lblRot->installEventFilter(this);
  lblRotValue = makeLabel(this, QStringLiteral("0"), QRect(56, 6, 44, 18), Qt::AlignRight);
  lblRotDeg = makeLabel(this, QStringLiteral("\u00B0"), QRect(102, 6, 12, 18));
  numRot.SetValues(0, -180, 180);
  numRot.SetWraps(true, -180, 180);
  // The angle has no row from addRow, so its number and its dial are wired by hand. syncOther
  // recognises them by the addresses passed here.
  numRot.OnChange = [this](TNumMngr* n) { ValueChange(n); };
  tbrRot = new TGraphicTrackbar(this);
  tbrRot->SetOrientation(gtClockWise);
  tbrRot->SetAlignRot(gtRight);
  // The dial ends above the opacity row, whose value and unit stand under it.
  tbrRot->setGeometry(FRowWidth - 40, 0, 36, 36);
  tbrRot->OnChange = [this](TGraphicTrackbar* t) { ValueChange(t); };
  tbrRot->installEventFilter(this);
  // The opacity and diameter rows show their values in labels; their edits stay hidden
  // until the value label is clicked.
  for (SNumRow* r : {&numOpacity, &numDiameterX, &numDiameterY}) {
    r->edt->hide();
    r->tbr->resize(118, r->tbr->height());
  }
  numDiameterX.num.UseCenter = numDiameterY.num.UseCenter = true;
  numDiameterX.num.SetValueCenter(300);
  numDiameterY.num.SetValueCenter(300);
  keepInStep(numDiameterX);
  keepInStep(numDiameterY);
  lblOpacityValue = makeLabel(this, QStringLiteral("80"), QRect(124, 37, 40, 18), Qt::AlignRight);
  lblOpacityPercent = makeLabel(this, QStringLiteral("%"), QRect(166, 37, 14, 18));
  lblDiameterX = makeLabel(this, QStringLiteral("300"), QRect(124, 67, 40, 18), Qt::AlignRight);
  lblDiameterXPx = makeLabel(this, QStringLiteral("px"), QRect(166, 67, 18, 18));
  lblDiameterY = makeLabel(this, QStringLiteral("300"), QRect(124, 93, 40, 18), Qt::AlignRight);
  lblDiameterYPx = makeLabel(this, QStringLiteral("px"), QRect(166, 93, 18, 18));
  chkLockHeight = addCheck(tr("Keep the eye level's height"), 60, false);
  swallowSpace(chkLockHeight);
  lblSnapWay = makeLabel(this, tr("Snapping"), QRect(6, 65, 60, 18));
  cmbSnapWay = new QComboBox(this);
  cmbSnapWay->addItems({tr("One direction"), tr("Two directions"), tr("Three directions")});
  cmbSnapWay->setGeometry(68, 62, 120, 22);
  // Connected after addItems, because filling an empty combo box moves its index from -1 to 0 and
  // would report. Qt also emits this signal for changes made in code, so setCurrentIndex in
  // initView arrives here too, with FValueUpdate set.
  connect(cmbSnapWay, &QComboBox::currentIndexChanged, this, [this] { report(cmbSnapWay); });
  edtRot = new TNumEdit(this);
  edtRot->SetAssociate(&numRot);
  edtOpacity = new TNumEdit(this);
  edtOpacity->SetAssociate(&numOpacity.num);
  for (TNumEdit* e : {edtRot, edtOpacity}) {
    e->SetFormatString("%1.0f");
    e->hide();
    e->installEventFilter(this);
  }
  lblRotValue->installEventFilter(this);
  lblOpacityValue->installEventFilter(this);
  for (QLabel* l : {lblRotValue, lblOpacityValue}) l->setCursor(Qt::IBeamCursor);
  resize(FRowWidth, 120);
}

// The edits are child widgets, which Qt deletes in the QWidget destructor, after members such as
// numRot are gone. They must let go of their numbers first, or they would be left with dangling
// pointers.
TFrameOptRuler::~TFrameOptRuler() {
  edtRot->SetAssociate(nullptr);
  edtOpacity->SetAssociate(nullptr);
}

// One decimal while the angle is being changed, whole degrees when initView fills the frame.
void TFrameOptRuler::showRot(bool decimals) {
  lblRotValue->setText(decimals ? QString::asprintf("%1.1f", double(numRot.Value())) : whole(numRot.Value()));
}

// Without a ruler the frame stays as it was. useEditData takes angle and radii from the temporary
// copy of a ruler being edited; opacity, the height lock and the snapping come from the ruler's
// regular data either way.
void TFrameOptRuler::initView(const TRulerData* ruler, bool useEditData) {
  if (!ruler) return;
  SFlagGuard g(FValueUpdate);
  // Painting stays off until the last line turns it on again, so the hiding and moving does not
  // flicker. A return added in between would leave the frame unpainted.
  setUpdatesEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{lblRot, lblRotValue, lblRotDeg, tbrRot, lblOpacityValue,
                                                     chkLockHeight, lblSnapWay, cmbSnapWay, lblDiameterX,
                                                     lblDiameterY})
    w->hide();
  for (SNumRow* r : {&numOpacity, &numDiameterX, &numDiameterY}) {
    r->tbr->hide();
    if (r->unit) r->unit->hide();
  }
  for (QLabel* l : {lblOpacityPercent, lblDiameterXPx, lblDiameterYPx}) l->hide();
  auto showAngle = [&](float radians) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblRot, lblRotValue, lblRotDeg, tbrRot}) w->show();
    // Rulers keep radians and the number holds degrees: pi/2 becomes 90. The dial then takes its
    // position from the number, so the two show one value.
    numRot.SetValue(radians * kRadToDeg);
    tbrRot->SetPosition(numRot.Position());
    showRot(false);
  };
  // Places the row at the given top and its labels 3 px lower. Below the angle, top is 6 + 28 = 34
  // and the labels stand at 37, as in the constructor.
  auto showOpacity = [&](int top) {
    numOpacity.place(top);
    lblOpacityValue->move(lblOpacityValue->x(), top + 3);
    lblOpacityPercent->move(lblOpacityPercent->x(), top + 3);
    numOpacity.tbr->show();
    lblOpacityValue->show();
    lblOpacityPercent->show();
    numOpacity.num.SetValue(RulerDensToPercent(ruler->dens()));
    numOpacity.tbr->SetPosition(numOpacity.num.Position());
    lblOpacityValue->setText(whole(numOpacity.num.Value()));
  };
  const TRulerType t = ruler->rulerType();
  const bool vis = ruler->visible();
  // Relies on the perspective types being neighbours in TRulerType. A hidden perspective ruler
  // shows no options at all.
  if (t >= typeRulerPersOne && t <= typeRulerPersThree) {
    if (const auto* p = dynamic_cast<const TPerspectiveData*>(ruler); p && vis) {
      showAngle((useEditData ? p->FTmpEyeLevel : p->FEyeLevel).angle);
      showOpacity(lblRot->y() + 28);
      chkLockHeight->move(chkLockHeight->x(), lblOpacityValue->y() + 24);
      chkLockHeight->setChecked(p->FLockHeight);
      chkLockHeight->show();
    }
  } else if (t == typeRulerParallel) {
    if (const auto* p = dynamic_cast<const TParallelData*>(ruler)) {
      if (vis) {
        showAngle((useEditData ? p->FTmpRulerData : p->FRulerData).angle);
        showOpacity(lblRot->y() + 28);
      }
      // Snapping is offered for a hidden parallel ruler too. For a visible one the opacity label
      // at 37 with height 18 gives 65 for the caption and 62 for the combo box.
      const int labelTop = lblOpacityValue->y() + lblOpacityValue->height() + 10;
      lblSnapWay->move(lblSnapWay->x(), labelTop);
      cmbSnapWay->move(cmbSnapWay->x(), labelTop - 3);
      // The combo box has three items, so any larger snapWay selects the last one, index 2.
      cmbSnapWay->setCurrentIndex(std::min<int>(p->FRulerData.snapWay, 2));
      lblSnapWay->show();
      cmbSnapWay->show();
    }
  } else if (t == typeRulerRadiation) {
    // There is no angle above it, so the opacity row moves up to 6 - 4 = 2.
    if (vis) showOpacity(lblRot->y() - 4);
  } else if (t == typeRulerCircle) {
    if (const auto* c = dynamic_cast<const TCircleRulerData*>(ruler); c && vis) {
      const SCircleRulerData& d = useEditData ? c->FTmpRulerData : c->FRulerData;
      showAngle(d.angle);
      showOpacity(lblRot->y() + 28);
      // A vertical position despite its name: 37 + 18 + 10 = 65 for the first diameter row, with
      // the second one slider height and 6 px below.
      const int x1 = lblOpacityValue->y() + lblOpacityValue->height() + 10;
      numDiameterX.place(x1);
      numDiameterY.place(x1 + numDiameterX.tbr->height() + 6);
      for (auto [row, lbl, px] : {std::tuple{&numDiameterX, lblDiameterX, lblDiameterXPx},
                                  std::tuple{&numDiameterY, lblDiameterY, lblDiameterYPx}}) {
        lbl->move(lbl->x(), row->top() + 2);
        px->move(px->x(), row->top() + 2);
        px->show();
        row->tbr->show();
        lbl->show();
      }
      // The ruler stores radii and the rows show diameters: a radius of 150 reads 300.
      numDiameterX.num.SetValue(2 * d.radius.x);
      numDiameterY.num.SetValue(2 * d.radius.y);
      for (auto [row, lbl] : {std::pair{&numDiameterX, lblDiameterX}, std::pair{&numDiameterY, lblDiameterY}}) {
        row->tbr->SetPosition(row->num.Position());
        lbl->setText(QString::asprintf("%1.0f", double(row->num.Value())));
      }
    }
  }
  setUpdatesEnabled(true);
}

void TFrameOptRuler::rowSynced(SNumRow& r) {
  // Of the labels used below, lblDiameterY is the last the constructor makes, so once it is set
  // the others exist too.
  if (!lblDiameterY) return;  // still being made
  if (&r == &numOpacity) lblOpacityValue->setText(whole(r.num.Value()));
  if (&r == &numDiameterX) lblDiameterX->setText(QString::asprintf("%1.0f", double(r.num.Value())));
  if (&r == &numDiameterY) lblDiameterY->setText(QString::asprintf("%1.0f", double(r.num.Value())));
}

// Number and dial each update the other and the label. The check box and the combo box have no
// partner, so they are merely recognised as senders.
bool TFrameOptRuler::syncOther(const void* sender) {
  if (sender == &numRot) {
    tbrRot->SetPosition(numRot.Position());
    showRot(true);
    return true;
  }
  if (sender == tbrRot) {
    numRot.SetPosition(TakeDialPosition(*tbrRot, shiftDown));
    showRot(true);
    return true;
  }
  return sender == chkLockHeight || sender == cmbSnapWay;
}

// The edit covers the label and 4 px to its left: a label at x 56, 44 wide, gets an edit at 52, 48
// wide. The text is refreshed before setFocus, because the FocusIn it raises makes eventFilter
// call OnEditStart.
void TFrameOptRuler::beginEdit(TNumEdit* e, QLabel* over) {
  e->setGeometry(over->geometry().adjusted(-4, 0, 0, 0));
  e->UpdateValues();
  e->show();
  e->setFocus();
  e->selectAll();
}

bool TFrameOptRuler::eventFilter(QObject* o, QEvent* e) {
  const QEvent::Type t = e->type();
  if (o == tbrRot || o == numOpacity.tbr || o == numDiameterX.tbr || o == numDiameterY.tbr) {
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) {
      const Qt::MouseButton b = static_cast<QMouseEvent*>(e)->button();
      if (b == Qt::LeftButton) {
        const void* s = o == tbrRot ? static_cast<const void*>(tbrRot) : static_cast<const void*>(o);
        // The press is reported before the slider handles it, so the receiver can still read the
        // value from before the drag.
        if (t == QEvent::MouseButtonPress && OnMouseDownTrackBar) OnMouseDownTrackBar(s, b);
        if (t == QEvent::MouseButtonRelease && OnMouseUpTrackBar) {
          // The release reports after the slider has taken its last place.
          const bool r = TOptFrame::eventFilter(o, e);
          OnMouseUpTrackBar(s, b);
          return r;
        }
      }
    }
  } else if ((o == lblRotValue || o == lblOpacityValue) && t == QEvent::MouseButtonPress) {
    beginEdit(o == lblRotValue ? edtRot : edtOpacity, static_cast<QLabel*>(o));
    return true;
  } else if (o == lblRot && t == QEvent::MouseButtonPress) {
    // Taking the focus away from an open edit also closes it, through the FocusOut branch below.
    // The press itself is not consumed.
    setFocus();
  } else if (o == edtRot || o == edtOpacity) {
    auto* ed = static_cast<TNumEdit*>(o);
    if (t == QEvent::FocusIn) {
      FIsEditing = true;
      if (OnEditStart) OnEditStart(ed);
    } else if (t == QEvent::FocusOut) {
      ed->hide();
      if (FIsEditing) {
        // Cleared before the call, so a further FocusOut raised by the receiver cannot end the
        // same edit twice.
        FIsEditing = false;
        if (OnEditEnd) OnEditEnd(ed);
      }
    } else if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) {
      // Enter commits (the edit's own handler) and hands the focus back.
      QObject::eventFilter(o, e);
      if (parentWidget()) parentWidget()->setFocus();
      // Moving the focus off the edit raises FocusOut, and the branch above then hides it and
      // calls OnEditEnd. Returning false afterwards lets the key reach the edit itself.
      setFocus();
      return false;
    }
  }
  return TOptFrame::eventFilter(o, e);
}

// ---- the new-ruler dialog ----

TFormNewRuler::TFormNewRuler(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("New Ruler"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* grid = new QGridLayout(this);
  NameEdit = new QLineEdit(this);
  TypeComboBox = new QComboBox(this);
  // Items are added in the order of NewRulerTypeOfItem, so getRulerType can turn the chosen index
  // back into a type with the same function.
  for (int i = 0; i < kNewRulerTypeCount; ++i)
    TypeComboBox->addItem(QString::fromStdU16String(getRulerTypeName(NewRulerTypeOfItem(i))));
  TypeComboBox->setCurrentIndex(0);
  OpaqueNumManager.SetValues(60, 1, 100);
  OpaqueNumManager.SetValueDefault(60);
  OpaqueEdit = new TNumEdit(this);
  OpaqueEdit->SetFormatString("%1.0f");
  OpaqueEdit->setMaxLength(3);
  OpaqueEdit->SetAssociate(&OpaqueNumManager);
  OpaqueEdit->setFixedWidth(44);
  FOpaqueTrackBar = new TLabeledGraphicTrackbar(this);
  FOpaqueTrackBar->setFixedHeight(22);
  FOpaqueTrackBar->setMinimumWidth(120);
  FOpaqueTrackBar->SetPosition(1);
  // The slider runs from 0 to 1 and the number from 1 to 100, so 0.6 stands for 60. Each handler
  // sets the other control under FUpdate, which stops the change from coming back.
  FOpaqueTrackBar->OnChange = [this](TLabeledGraphicTrackbar* t) {
    if (FUpdate) return;
    SFlagGuard g(FUpdate);
    OpaqueNumManager.SetValue(t->Position() * 100);
  };
  OpaqueNumManager.OnChange = [this](TNumMngr* n) {
    if (FUpdate) return;
    SFlagGuard g(FUpdate);
    FOpaqueTrackBar->SetPosition(n->Value() / 100);
  };
  {
    // Brings the slider to the starting value, 0.6, while the guard keeps its handler from writing
    // to the number.
    SFlagGuard g(FUpdate);
    FOpaqueTrackBar->SetPosition(OpaqueNumManager.Value() / 100);
  }
  auto* nameLabel = new QLabel(tr("&Name"), this);
  nameLabel->setBuddy(NameEdit);
  auto* typeLabel = new QLabel(tr("&Type"), this);
  typeLabel->setBuddy(TypeComboBox);
  auto* opaLabel = new QLabel(tr("&Opacity"), this);
  opaLabel->setBuddy(OpaqueEdit);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(NameEdit, 0, 1, 1, 3);
  grid->addWidget(typeLabel, 1, 0);
  grid->addWidget(TypeComboBox, 1, 1, 1, 3);
  grid->addWidget(opaLabel, 2, 0);
  grid->addWidget(FOpaqueTrackBar, 2, 1);
  grid->addWidget(OpaqueEdit, 2, 2);
  grid->addWidget(new QLabel(QStringLiteral("%"), this), 2, 3);
  OkButton = new QPushButton(tr("OK"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(tr("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  grid->addLayout(buttons, 3, 0, 1, 4);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // The layout's size with a width of at least 300: a hint of 260 by 140 would give 300 by 140.
  setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

TFormNewRuler::~TFormNewRuler() {
  // OpaqueNumManager is a member and is destroyed before the child edit that points to it.
  OpaqueEdit->SetAssociate(nullptr);
}

TRulerType TFormNewRuler::getRulerType() const {
  return NewRulerTypeOfItem(TypeComboBox->currentIndex());
}

// A given exec receives the finished dialog in place of the modal loop, and its result is returned
// as the dialog's. The dialog lives on the stack, so exec must not keep a reference to it.
int ExecNewRulerDialog(SNewRulerParam& param, const std::u16string& defaultName, QWidget* parent,
                       const std::function<int(TFormNewRuler&)>& exec) {
  TFormNewRuler dlg(parent);
  dlg.NameEdit->setText(QString::fromStdU16String(defaultName));
  // The offered name is chosen, so that a name typed at once replaces it.
  dlg.NameEdit->selectAll();
  dlg.NameEdit->setFocus();
  // Centred on its parent as every other dialog: the toolkit places it when shown, at
  // the size its controls take (a move made before that used the unlaid-out size).
  const int r = exec ? exec(dlg) : dlg.exec();
  // Filled whatever the result: the ruler panel adds the ruler only on OK.
  param.name = dlg.NameEdit->text().toStdU16String();
  param.rulerType = dlg.getRulerType();
  param.opaque = NewRulerOpaque(dlg.OpaqueNumManager.Value());
  return r;
}

}  // namespace zv
