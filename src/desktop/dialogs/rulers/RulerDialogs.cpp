/*
 * Edits a ruler's opacity, colour, size and visibility in a properties dialog, with the change
 * shown live in the drawing window. A frame chosen by ruler type loads its controls from the
 * stored data in initView, and getRulerOption compares them with that data and writes only to the
 * ruler's temporary copy. Control signals meet in ValueChange, which keeps bar and number in step
 * and reports to the dialog, which then redraws the window. The stored ruler is changed only at
 * the end, through the paper's change events, after the dialog has been accepted.
 */
#include "dialogs/rulers/RulerDialogs.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "document/Paper.h"
#include "docwindow/DrawWindow.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"
#include "dialogs/rulers/RulerPercent.h"

namespace zv {

namespace {
constexpr int kRowH = 22;

// Sets a flag for the length of a scope. It puts back the earlier value instead of false, so an
// inner guard does not release an outer one.
struct SGuard {
  bool& f;
  bool was;
  explicit SGuard(bool& b) : f(b), was(b) { f = true; }
  ~SGuard() { f = was; }
};
}  // namespace

// ---- colour cell ----

TRulerColorCell::TRulerColorCell(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  // Kept as a replaceable function; the default opens the system colour dialog, which returns an
  // invalid colour on cancel, and then c is left alone.
  pick = [this](QColor& c) {
    const QColor got = QColorDialog::getColor(c, this);
    if (!got.isValid()) return false;
    c = got;
    return true;
  };
}

// The top byte is ignored, as the cell holds no opacity. OnChange is not called, so loading a
// ruler does not count as an edit.
void TRulerColorCell::SetColor(uint32_t argb) {
  R = float((argb >> 16) & 255) / 255;
  G = float((argb >> 8) & 255) / 255;
  B = float(argb & 255) / 255;
  update();
}

// Takes the colour from the cell and the alpha byte from base: with base 0x80123456 the result
// keeps 0x80 whatever the cell shows.
uint32_t TRulerColorCell::colorOver(uint32_t base) const {
  return (base & 0xFF000000u) | uint32_t(FractionToByte(R, 1)) << 16 | uint32_t(FractionToByte(G, 1)) << 8 |
         FractionToByte(B, 1);
}

void TRulerColorCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(colorOver(0xFF000000u)));
  p.setPen(QColor(100, 100, 100));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TRulerColorCell::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pick) return;
  QColor c = QColor::fromRgb(colorOver(0xFF000000u));
  // A cancelled choice leaves the cell unchanged and reports nothing.
  if (!pick(c)) return;
  R = float(c.redF());
  G = float(c.greenF());
  B = float(c.blueF());
  update();
  if (OnChange) OnChange(this);
}

// ---- frames ----

void SRulerNum::setVisible(bool on) {
  // Null parts are skipped; a number added without a unit text has no unit label.
  for (QWidget* w : std::initializer_list<QWidget*>{edt, tbr, caption, unit})
    if (w) w->setVisible(on);
}

// Moves a row vertically only. The offsets from y repeat those in addNum and must be kept the
// same; the bar sits exactly at y, so its y() can be read back as the row's position.
void SRulerNum::place(int y) {
  if (caption) caption->move(caption->x(), y + 2);
  tbr->move(tbr->x(), y);
  edt->move(edt->x(), y + 1);
  if (unit) unit->move(unit->x(), y + 2);
}

TRulerOptFrame::TRulerOptFrame(QWidget* parent) : QWidget(parent) {
  // The frame can take the focus on a click, which is how an edit is made to lose it and commit
  // its number.
  setFocusPolicy(Qt::ClickFocus);
}

TRulerOptFrame::~TRulerOptFrame() {
  // The edits are child widgets, deleted by QWidget's destructor after FNums and the numbers in it
  // are gone. Unlinking them first keeps them from touching a destroyed number.
  for (auto& n : FNums) n->edt->SetAssociate(nullptr);
}

SRulerNum& TRulerOptFrame::addNum(const QString& caption, const QString& unit, float value, float lo, float hi,
                                  int y) {
  // Each row lives on the heap because references to it, and the pointer caught in OnChange below,
  // must stay valid when FNums grows.
  auto n = std::make_unique<SRulerNum>();
  SRulerNum& r = *n;
  r.num.SetValues(value, lo, hi);
  r.num.SetValueDefault(value);
  r.caption = new QLabel(caption, this);
  r.caption->setGeometry(8, y + 2, 110, 18);
  r.caption->installEventFilter(this);
  r.tbr = new TGraphicTrackbar(this);
  r.tbr->setGeometry(120, y, 150, kRowH);
  r.tbr->OnChange = [this](TGraphicTrackbar* t) { ValueChange(t); };
  r.edt = new TNumEdit(this);
  r.edt->SetFormatString("%1.0f");
  r.edt->setAlignment(Qt::AlignRight);
  r.edt->SetAssociate(&r.num);
  r.edt->setGeometry(274, y + 1, 48, kRowH - 2);
  r.edt->installEventFilter(this);
  if (!unit.isEmpty()) {
    r.unit = new QLabel(unit, this);
    r.unit->setGeometry(326, y + 2, 24, 18);
    r.unit->installEventFilter(this);
  }
  r.num.OnChange = [this, p = &r](TNumMngr*) { ValueChange(&p->num); };
  FNums.push_back(std::move(n));
  // Puts the bar at the starting value. It has to follow the push_back, since ValueChange finds
  // the sender by searching FNums.
  ValueChange(&r.num);
  return r;
}

TRulerColorCell* TRulerOptFrame::addCell(int x, int y) {
  auto* c = new TRulerColorCell(this);
  c->setGeometry(x, y + 2, 24, kRowH - 4);
  c->OnChange = [this](TRulerColorCell* s) { ValueChange(s); };
  // Being listed here is what makes ValueChange pass the cell's edits on; a sender it does not
  // know is dropped.
  FOthers.push_back(c);
  return c;
}

QCheckBox* TRulerOptFrame::addCheck(const QString& caption, int x, int y) {
  auto* c = new QCheckBox(caption, this);
  c->setGeometry(x, y + 2, 120, 18);
  // clicked comes only from the user, unlike toggled, so setChecked during loading raises no
  // change.
  connect(c, &QCheckBox::clicked, this, [this, c] { ValueChange(c); });
  FOthers.push_back(c);
  return c;
}

// The meeting point of all controls. A moved bar sets its number, and the number's OnChange then
// comes back here and returns at once because the flag is set. FOnChange thus runs once per user
// action, with the control that was touched as the sender.
void TRulerOptFrame::ValueChange(const void* sender) {
  if (FValueUpdate) return;
  SGuard g(FValueUpdate);
  bool known = false;
  for (auto& n : FNums) {
    if (sender == &n->num) {
      n->tbr->SetPosition(n->num.Position());
      known = true;
    } else if (sender == n->tbr) {
      n->num.SetPosition(n->tbr->Position());
      known = true;
    }
  }
  if (!known) known = std::find(FOthers.begin(), FOthers.end(), sender) != FOthers.end();
  if (known && FOnChange) FOnChange(sender);
}

bool TRulerOptFrame::eventFilter(QObject* o, QEvent* e) {
  if (qobject_cast<TNumEdit*>(o)) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) {
      // Enter commits the number (the edit loses the focus) and is swallowed.
      if (parentWidget()) parentWidget()->setFocus();
      return true;
    }
    // When an edit loses the focus the frame takes it, so it does not wander to the next control.
    // Frames that set FPersExitIgnore let it go where it was sent.
    if (e->type() == QEvent::FocusOut && !FPersExitIgnore) setFocus();
  } else if (qobject_cast<QLabel*>(o) && e->type() == QEvent::MouseButtonPress) {
    // Labels do not take the focus by themselves, so a click on one would otherwise leave an edit
    // uncommitted.
    setFocus();
  }
  return QWidget::eventFilter(o, e);
}

void TRulerOptFrame::mousePressEvent(QMouseEvent* e) {
  setFocus();
  QWidget::mousePressEvent(e);
}

// ---- parallel and radiant ----

TFrameOptParallel::TFrameOptParallel(QWidget* parent, bool radiant)
    : TRulerOptFrame(parent),
      cell(nullptr),
      numOpacity(addNum(tr("Opacity"), QStringLiteral("%"), 50, 1, 100, 8)),
      numSpace(radiant ? addNum(tr("Angle between lines"), QStringLiteral("\u00B0"), 10, 1, 180, 36)
                       : addNum(tr("Spacing"), QStringLiteral("px"), 50, 1, 500, 36)),
      FRadiant(radiant) {
  cell = addCell(352, 8);
  numSpace.num.UseCenter = true;
  numSpace.num.SetValueCenter(radiant ? 50 : 100);
  // addNum placed the bar before the centre value was set, so it is synchronised again.
  ValueChange(&numSpace.num);
  FFrameRect = QRect(0, 0, 384, 66);
  resize(384, 66);
}

void TFrameOptParallel::initView(const TRulerData& ruler) {
  // The guard silences ValueChange while the values load. The bars therefore do not follow their
  // numbers and are positioned by hand at the end.
  SGuard g(FValueUpdate);
  uint32_t color = 0;
  uint16_t space = 0;
  // The ruler must match the mode the frame was built for; for any other kind the controls stay as
  // they are.
  if (const auto* p = dynamic_cast<const TParallelData*>(&ruler); p && !FRadiant) {
    color = p->FRulerData.color;
    space = p->FRulerData.space;
  } else if (const auto* r = dynamic_cast<const TRadiantData*>(&ruler); r && FRadiant) {
    color = r->FRulerData.color;
    space = r->FRulerData.space;
  } else {
    return;
  }
  numOpacity.num.SetValue(RulerDensToPercent(ruler.dens()));
  numSpace.num.SetValue(space);
  cell->SetColor(color);
  for (auto& n : FNums) n->tbr->SetPosition(n->num.Position());
}

bool TFrameOptParallel::getRulerOption(TRulerData* obj, bool& modify) {
  // modify tells whether the controls differ from the stored ruler. A ruler of another kind still
  // returns true, with modify false; only a null one returns false.
  modify = false;
  if (!obj) return false;
  const uint8_t dens = RulerPercentToDens(numOpacity.num.Value());
  // The fraction is dropped, so 50.7 becomes 50. The largest range, 1 to 500, fits 16 bits.
  const uint16_t space = uint16_t(numSpace.num.Value());
  if (auto* p = dynamic_cast<TParallelData*>(obj); p && !FRadiant) {
    const uint32_t color = cell->colorOver(p->FRulerData.color);
    modify = dens != obj->dens() || color != p->FRulerData.color || space != p->FRulerData.space;
    if (modify) {
      obj->setTmpDens(dens);
      // Angle and snapWay have no control in this frame and are carried over from the stored data.
      p->FTmpRulerData = {p->FRulerData.angle, color, space, p->FRulerData.snapWay};
    }
  } else if (auto* r = dynamic_cast<TRadiantData*>(obj); r && FRadiant) {
    const uint32_t color = cell->colorOver(r->FRulerData.color);
    modify = dens != obj->dens() || color != r->FRulerData.color || space != r->FRulerData.space;
    if (modify) {
      obj->setTmpDens(dens);
      r->FTmpRulerData = {r->FRulerData.pos, color, space};
    }
  }
  return true;
}

// ---- circle ----

TFrameOptCircle::TFrameOptCircle(QWidget* parent)
    : TRulerOptFrame(parent),
      cell(nullptr),
      numOpacity(addNum(tr("Opacity"), QStringLiteral("%"), 50, 1, 100, 8)),
      numDiameterX(addNum(tr("Diameter 1"), QStringLiteral("px"), 1000, 1, 5000, 36)),
      numDiameterY(addNum(tr("Diameter 2"), QStringLiteral("px"), 1000, 1, 5000, 64)) {
  cell = addCell(352, 8);
  // As in the parallel frame, the bars are set again once the centre value is known.
  for (SRulerNum* n : {&numDiameterX, &numDiameterY}) {
    n->num.UseCenter = true;
    n->num.SetValueCenter(500);
    ValueChange(&n->num);
  }
  FFrameRect = QRect(0, 0, 384, 94);
  resize(384, 94);
}

void TFrameOptCircle::initView(const TRulerData& ruler) {
  const auto* c = dynamic_cast<const TCircleRulerData*>(&ruler);
  if (!c) return;
  SGuard g(FValueUpdate);
  numOpacity.num.SetValue(RulerDensToPercent(ruler.dens()));
  cell->SetColor(c->FRulerData.color);
  // The ruler stores radii and the frame shows diameters: a radius of 250 appears as 500 and is
  // halved again in getRulerOption.
  numDiameterX.num.SetValue(2 * c->FRulerData.radius.x);
  numDiameterY.num.SetValue(2 * c->FRulerData.radius.y);
  for (auto& n : FNums) n->tbr->SetPosition(n->num.Position());
}

bool TFrameOptCircle::getRulerOption(TRulerData* obj, bool& modify) {
  modify = false;
  auto* c = dynamic_cast<TCircleRulerData*>(obj);
  if (!obj) return false;
  if (!c) return true;
  const uint8_t dens = RulerPercentToDens(numOpacity.num.Value());
  const uint32_t color = cell->colorOver(c->FRulerData.color);
  // Radii are fractional, so an odd diameter such as 501 is kept exactly, as 250.5.
  const sFSize radius{numDiameterX.num.Value() / 2, numDiameterY.num.Value() / 2};
  modify = dens != obj->dens() || color != c->FRulerData.color || radius.x != c->FRulerData.radius.x ||
           radius.y != c->FRulerData.radius.y;
  if (modify) {
    obj->setTmpDens(dens);
    // The whole record is copied first so that fields without a control keep their stored values.
    c->FTmpRulerData = c->FRulerData;
    c->FTmpRulerData.color = color;
    c->FTmpRulerData.radius = radius;
  }
  return true;
}

// ---- perspective ----

TFrameOptPers::TFrameOptPers(QWidget* parent) : TRulerOptFrame(parent) {
  // Indexed by row number, so the order must follow the row constants. The names are only marked
  // here and translated by tr() when the rows are made.
  static const char* const kNames[rowCount] = {QT_TR_NOOP("Eye level"), QT_TR_NOOP("Vanishing point 1"), QT_TR_NOOP("Vanishing point 2"),
                                               QT_TR_NOOP("Vanishing point 3"), QT_TR_NOOP("Floor"), QT_TR_NOOP("Wall 1"), QT_TR_NOOP("Wall 2")};
  // Keeps the base class from pulling the focus back to the frame each time an edit loses it.
  FPersExitIgnore = true;
  for (int i = 0; i < rowCount; ++i) {
    const int y = 8 + i * 28;
    SRow& r = rows[size_t(i)];
    r.opacity = &addNum(tr(kNames[i]), QStringLiteral("%"), 80, 1, 100, y);
    r.caption = r.opacity->caption;
    r.cell = addCell(352, y);
    r.check = addCheck(tr("Show"), 384, y);
    r.check->resize(70, 18);
  }
  resize(460, 8 + rowCount * 28 + 10);
}

void TFrameOptPers::initView(const TRulerData& ruler) {
  const TRulerType t = ruler.rulerType();
  const auto* p = dynamic_cast<const TPerspectiveData*>(&ruler);
  // The range test relies on the three perspective types having consecutive values.
  if (!p || t < typeRulerPersOne || t > typeRulerPersThree) return;
  SGuard g(FValueUpdate);
  FRulerType = t;
  auto show = [&](int i, bool on) {
    SRow& r = rows[size_t(i)];
    r.opacity->setVisible(on);
    r.cell->setVisible(on);
    r.check->setVisible(on);
  };
  // One point shows a single vanishing point and wall 1; two points add the second of each; only
  // three points show the third vanishing point.
  show(rowVp2, t != typeRulerPersOne);
  show(rowVp3, t == typeRulerPersThree);
  show(rowWall2, t != typeRulerPersOne);
  auto load = [&](int i, uint32_t color, bool visible) {
    SRow& r = rows[size_t(i)];
    r.cell->SetColor(color);
    // The row's opacity is the alpha byte of its colour: 0x80 gives 128 / 255 * 100 = 50.2, which
    // the edit shows as 50.
    r.opacity->num.SetValue(float(color >> 24) / 255 * 100);
    r.opacity->tbr->SetPosition(r.opacity->num.Position());
    r.check->setChecked(visible);
  };
  load(rowEye, p->FEyeLevel.color, p->FEyeLevel.visible);
  // Only the first line of each vanishing point is read, because getRulerOption gives both lines
  // the same colour and visibility.
  for (int v = 0; v < 3; ++v)
    if (rows[size_t(rowVp1 + v)].shown() && size_t(v) < p->FVanishingPoints.size())
      load(rowVp1 + v, p->FVanishingPoints[size_t(v)].persLine1.color, p->FVanishingPoints[size_t(v)].persLine1.visible);
  load(rowFloor, p->FGridPoint.floorColor, p->FGridPoint.floorVisible);
  load(rowWall1, p->FGridPoint.wall1Color, p->FGridPoint.wall1Visible);
  if (rows[rowWall2].shown()) load(rowWall2, p->FGridPoint.wall2Color, p->FGridPoint.wall2Visible);
  // The floor begins 15 px below the last vanishing point shown, the walls 6 px apart.
  int last = rowVp1;
  for (int v = rowVp1; v <= rowVp3; ++v)
    if (rows[size_t(v)].shown()) last = v;
  // For one point the last row shown is at 36, so the floor goes to 36 + 22 + 15 = 73 and wall 1
  // to 73 + 28 = 101. Hidden rows take no space.
  int y = rows[size_t(last)].opacity->tbr->y() + kRowH + 15;
  for (int i : {rowFloor, rowWall1, rowWall2}) {
    SRow& r = rows[size_t(i)];
    if (!r.shown()) continue;
    r.opacity->place(y);
    r.cell->move(r.cell->x(), y + 2);
    r.check->move(r.check->x(), y + 2);
    y += kRowH + 6;
  }
  // Takes off the gap after the last row and adds a margin of 10. The dialog sizes its group box
  // from this rectangle.
  FFrameRect = QRect(0, 0, width(), y - 6 + 10);
  resize(width(), FFrameRect.bottom());
}

bool TFrameOptPers::getRulerOption(TRulerData* obj, bool& modify) {
  modify = false;
  if (!obj) return false;
  auto* p = dynamic_cast<TPerspectiveData*>(obj);
  if (!p) return true;
  // The row's colour with its opacity as the alpha byte.
  auto value = [&](int i) {
    const SRow& r = rows[size_t(i)];
    return r.cell->colorOver(uint32_t(RulerPercentToDens(r.opacity->num.Value())) << 24);
  };
  // The editing copy is always rewritten from the stored values with the rows' changes.
  p->FTmpEyeLevel = p->FEyeLevel;
  p->FTmpVanishings = p->FVanishingPoints;
  p->FTmpGridPoint = p->FGridPoint;
  auto apply = [&](int i, uint32_t stored, bool storedVis, auto&& set) {
    const SRow& r = rows[size_t(i)];
    // A hidden row still holds its default values, so it must neither count as a change nor reach
    // the copy.
    if (!r.shown()) return;
    const uint32_t c = value(i);
    const bool v = r.check->isChecked();
    // Only ever set to true, so one changed row is enough and later unchanged rows do not clear
    // it.
    if (c != stored || v != storedVis) modify = true;
    set(c, v);
  };
  apply(rowEye, p->FEyeLevel.color, p->FEyeLevel.visible, [&](uint32_t c, bool v) {
    p->FTmpEyeLevel.color = c;
    p->FTmpEyeLevel.visible = v;
  });
  for (int k = 0; k < 3 && size_t(k) < p->FVanishingPoints.size(); ++k) {
    const SPersLineData& l = p->FVanishingPoints[size_t(k)].persLine1;
    apply(rowVp1 + k, l.color, l.visible, [&](uint32_t c, bool v) {
      SVanishingPoint& t = p->FTmpVanishings[size_t(k)];
      // Both lines of a vanishing point share one row, so they are written together.
      t.persLine1.color = t.persLine2.color = c;
      t.persLine1.visible = t.persLine2.visible = v;
    });
  }
  SPersGridData& tg = p->FTmpGridPoint;
  const SPersGridData& sg = p->FGridPoint;
  apply(rowFloor, sg.floorColor, sg.floorVisible, [&](uint32_t c, bool v) {
    tg.floorColor = c;
    tg.floorVisible = v;
  });
  apply(rowWall1, sg.wall1Color, sg.wall1Visible, [&](uint32_t c, bool v) {
    tg.wall1Color = c;
    tg.wall1Visible = v;
  });
  apply(rowWall2, sg.wall2Color, sg.wall2Visible, [&](uint32_t c, bool v) {
    tg.wall2Color = c;
    tg.wall2Visible = v;
  });
  return true;
}

// ---- properties dialog ----

TFormRulerOption::TFormRulerOption(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Ruler Properties"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
  GroupBoxDisplay = new QGroupBox(tr("Display"), this);
  GroupBoxDisplay->setGeometry(10, 10, 460, 300);
  GroupBoxGeneral = new QGroupBox(tr("General"), this);
  GroupBoxGeneral->setGeometry(10, 316, 460, 56);
  lblName = new QLabel(tr("Ruler &name"), GroupBoxGeneral);
  lblName->setGeometry(10, 24, 100, 20);
  edtName = new QLineEdit(GroupBoxGeneral);
  edtName->setGeometry(112, 22, 330, 22);
  lblName->setBuddy(edtName);
  btnOK = new QPushButton(tr("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(tr("Cancel"), this);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The sizes up to here are only a start; initView lays everything out again once the frame's
  // size is known.
  resize(475, 385);
}

void TFormRulerOption::initView(const TRulerData* obj) {
  if (!obj) return;
  const TRulerType t = obj->rulerType();
  if (t >= typeRulerPersOne && t <= typeRulerPersThree) {
    // The group box owns the frame and deletes it. Call initView once per dialog, as a second call
    // would put another frame on top of the first.
    FFrame = new TFrameOptPers(GroupBoxDisplay);
    FFrame->initView(*obj);
    FFrame->move(8, 10 + 10);
    GroupBoxDisplay->resize(FFrame->width() + 16, FFrame->FFrameRect.bottom() + 10 + 20);
  } else if (t == typeRulerParallel || t == typeRulerRadiation || t == typeRulerCircle) {
    if (t == typeRulerParallel) FFrame = new TFrameOptParallel(GroupBoxDisplay);
    if (t == typeRulerRadiation) FFrame = new TFrameOptRadiant(GroupBoxDisplay);
    if (t == typeRulerCircle) FFrame = new TFrameOptCircle(GroupBoxDisplay);
    FFrame->initView(*obj);
    FFrame->move(8, 20);
    GroupBoxDisplay->resize(FFrame->width() + 16, FFrame->height() + 20 + 8);
  }
  // Connected after the frame has loaded its values, so that opening the dialog does not count as
  // an edit. A type with no frame leaves FFrame null.
  if (FFrame) FFrame->FOnChange = [this](const void*) { frameChanged(); };
  GroupBoxGeneral->setGeometry(GroupBoxDisplay->x(), GroupBoxDisplay->geometry().bottom() + 1 + 6,
                               GroupBoxDisplay->width(), 56);
  edtName->resize(GroupBoxGeneral->width() - 122, edtName->height());
  // Everything is placed from the group box outward: a frame 384 wide gives a box of 400 and a
  // window of 420, with Cancel from 330 and OK from 244.
  const int w = GroupBoxDisplay->x() + GroupBoxDisplay->width() + 10;
  const int bottom = GroupBoxGeneral->geometry().bottom() + 1;
  btnCancel->setGeometry(w - 90, bottom + 6, 80, 24);
  btnOK->setGeometry(w - 176, bottom + 6, 80, 24);
  setFixedSize(w, bottom + 35 + 4);
  edtName->setText(QString::fromStdU16String(obj->title()));
}

void TFormRulerOption::frameChanged() {
  TPaper* p = FDrawWindow ? FDrawWindow->Paper() : nullptr;
  // The preview works on the paper's active ruler, not on the one passed to initView, so the two
  // must be the same while the dialog is open.
  TRulerData* r = p ? p->getActiveRulerData() : nullptr;
  if (!r || !FFrame) return;
  bool modify = false;
  // Fills the ruler's temporary copy for the redraw below. The modify result is not used, as the
  // window is redrawn either way.
  FFrame->getRulerOption(r, modify);
  FDrawWindow->makeRulerImage();
  FDrawWindow->BltPaperView(nullptr);
  FDrawWindow->update();
}

bool ExecRulerOptionDialog(TDrawWindow* dw, TRulerData* ruler, std::u16string& name, bool& modify, QWidget* parent,
                           const TDialogRun& exec) {
  modify = false;
  if (!ruler) return false;
  TFormRulerOption dlg(parent);
  dlg.setDrawWindow(dw);
  dlg.initView(ruler);
  // A caller may pass its own way of running the dialog; without one it runs modally.
  const int r = exec ? exec(dlg) : dlg.exec();
  if (r != QDialog::Accepted) return false;
  // The controls are read once more on acceptance, so the result does not depend on an earlier
  // live update. It fails when the ruler's type had no frame.
  if (!dlg.FFrame || !dlg.FFrame->getRulerOption(ruler, modify)) {
    modify = false;
    return false;
  }
  // name is written only on success; a cancelled dialog leaves the caller's text alone.
  name = dlg.edtName->text().toStdU16String();
  return true;
}

bool doRulerOptionWin(TDrawWindow& dw, const TDialogRun& exec) {
  TPaper* p = dw.Paper();
  TRulerData* r = p ? p->getActiveRulerData() : nullptr;
  if (!r) return false;
  const int32_t idx = p->getActiveRulerIndex();
  dw.setIsRulerEditing(true);
  // The temporary opacity starts from the stored one, so the ruler looks the same until a control
  // is moved.
  r->setTmpDens(r->dens());
  if (auto* pers = dynamic_cast<TPerspectiveData*>(r)) pers->prepareMovePoint();
  std::u16string name = r->title();
  bool modify = false;
  const bool ok = ExecRulerOptionDialog(&dw, r, name, modify, &dw, exec);
  // Editing mode ends before the changes are applied, and on cancel as well.
  dw.setIsRulerEditing(false);
  bool applied = false;
  // Name and options are applied as separate changes, each only when it differs, so accepting an
  // untouched dialog changes nothing.
  if (ok && name != r->title()) applied = p->eventRulerChangeName(idx, name, true);
  // The call stands to the left of || so that it runs even when the rename has already succeeded.
  if (ok && modify) applied = p->eventRulerChangeOption(idx, r, true) || applied;
  // Also needed after a cancel, to replace the live preview with the ruler as stored.
  dw.makeRulerImage();
  dw.BltPaperView(nullptr);
  dw.update();
  if (applied) toolWindow().UpdateRulerView(false);
  return applied;
}

}  // namespace zv
