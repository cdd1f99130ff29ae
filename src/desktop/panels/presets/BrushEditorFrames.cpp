/*
 * Builds the three pages of the brush editor, each a form that shows a TPaintParam and writes one
 * back. SetPaintParam fills the controls and GetPaintParam collects them; between the two a frame
 * keeps what controls cannot hold, such as an icon or a nib picture. A user's change goes out
 * through OnChange, and FValueUpdate silences it during a fill. Order matters when several frames
 * write to one set: the brush frame resets it to its mode's defaults, so it must go before the
 * other two.
 */
#include "panels/presets/BrushEditorFrames.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QImage>
#include <QPixmap>
#include <cmath>

#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "ui/Appearance.h"

namespace zv {

// Relies on the modes of a level being consecutive enum values. The position in the result is also
// the row in the kind box, and GetPaintMode turns that row back into a mode by calling this again.
std::vector<TPaintMode> BrushKindRows(TPaintLevel level) {
  std::vector<TPaintMode> rows;
  switch (level) {
    case pl4:
      for (int m = pmPencil4; m <= pmDodge4; ++m) rows.push_back(TPaintMode(m));
      break;
    case pl5:
      for (int m = pmPencil5; m <= pmAirBrush5; ++m) rows.push_back(TPaintMode(m));
      break;
    case pl6:
      for (int m = pmPencil6; m <= pmAirBrush6; ++m) rows.push_back(TPaintMode(m));
      break;
    default:
      break;  // the oldest brushes keep their kind
  }
  return rows;
}

std::string BrushKindName(TPaintMode m) {
  static const char* const kTools[] = {QT_TR_NOOP("Pencil"), QT_TR_NOOP("Watercolour"), QT_TR_NOOP("Blur"), QT_TR_NOOP("Eraser"), QT_TR_NOOP("Air brush"),
                                       QT_TR_NOOP("Fingertip"), QT_TR_NOOP("Burn"), QT_TR_NOOP("Dodge"), QT_TR_NOOP("Spread")};
  const int t = GetPaintToolOfMode(m);
  // A tool outside the nine names gives an empty string. The names are only marked for translation
  // here; tr8 translates them when they are shown.
  return t >= 0 && t < 9 ? kTools[t] : "";
}

namespace {

// Text without a translation comes back unchanged, which lets captions and brush names share this
// function.
QString tr8(const std::string& s) {
  return QObject::tr(s.c_str());
}

// One labelled number row of a frame: caption, edit bound to the model, unit.
QWidget* numberRow(QGridLayout* g, int row, const char* caption, TNumMngr& model, const char* format,
                   const char* unit, QLabel** captionOut = nullptr) {
  auto* cap = new QLabel(tr8(caption));
  auto* edit = new TNumEdit;
  edit->SetFormatString(format);
  // The edit is tied to the model, so the frames read and set the model and never handle the edit
  // itself.
  edit->SetAssociate(&model);
  edit->setFixedWidth(56);
  auto* u = new QLabel(tr8(unit));
  g->addWidget(cap, row, 0);
  g->addWidget(edit, row, 1);
  g->addWidget(u, row, 2);
  if (captionOut) *captionOut = cap;
  // The row's widgets are enabled together through the caption's buddy chain.
  cap->setBuddy(edit);
  // A label has one buddy, so the unit hangs on the edit as a dynamic property. setRowEnabled
  // looks it up under the same name.
  edit->setProperty("zvUnit", QVariant::fromValue<void*>(u));
  return cap;
}

// Goes from the caption to its buddy, the edit, and from there to the unit, so the whole row turns
// grey together. A null caption is accepted and ignored.
void setRowEnabled(QWidget* caption, bool on) {
  if (!caption) return;
  caption->setEnabled(on);
  if (auto* l = qobject_cast<QLabel*>(caption); l && l->buddy()) {
    l->buddy()->setEnabled(on);
    if (auto* u = static_cast<QWidget*>(l->buddy()->property("zvUnit").value<void*>())) u->setEnabled(on);
  }
}

void initModel(TNumMngr& m, float value, float min, float max) {
  // The starting value is also recorded as the default.
  m.SetValues(value, min, max);
  m.SetValueDefault(value);
}

QPixmap pixmapOf(const TMTC& tc) {
  QImage img(tc.m_dwWidth, tc.m_dwHeight, QImage::Format_ARGB32);
  // Lines are copied one at a time because each image has its own line addresses. The result owns
  // its pixels, so the pixmap may outlive tc.
  for (int y = 0; y < tc.m_dwHeight; ++y) std::memcpy(img.scanLine(y), tc.seek(0, y), size_t(tc.m_dwWidth) * 4);
  return QPixmap::fromImage(img);
}

}  // namespace

// ---------------------------------------------------------------- pen method frame

TFramePenMtdEditor::TFramePenMtdEditor(QWidget* parent) : QWidget(parent) {
  auto* g = new QGridLayout(this);
  g->setContentsMargins(6, 6, 6, 6);
  g->addWidget(new QLabel(tr8(QT_TR_NOOP("Kind"))), 0, 0);
  CmbType = new QComboBox;
  CmbType->setMaxVisibleItems(9);
  g->addWidget(CmbType, 0, 1, 1, 3);
  g->addWidget(new QLabel(tr8(QT_TR_NOOP("Name"))), 1, 0);
  EdtName = new QLineEdit;
  g->addWidget(EdtName, 1, 1, 1, 3);
  g->addWidget(new QLabel(tr8(QT_TR_NOOP("Icon"))), 2, 0);
  BoxIcon = new QLabel;
  BoxIcon->setFixedSize(36, 36);
  BoxIcon->setFrameShape(QFrame::Panel);
  BoxIcon->setFrameShadow(QFrame::Sunken);
  BoxIcon->setAlignment(Qt::AlignCenter);
  BtnIconLoad = new QPushButton(tr8(QT_TR_NOOP("Load...")));
  BtnIconRemove = new QPushButton(tr8(QT_TR_NOOP("Remove")));
  BtnIconRemove->setEnabled(false);
  // The two buttons stand one over the other beside the icon: side by side they would
  // widen the unit column and squeeze the captions and numbers of every row below.
  auto* iconRow = new QHBoxLayout;
  auto* iconButtons = new QVBoxLayout;
  iconButtons->addWidget(BtnIconLoad);
  iconButtons->addWidget(BtnIconRemove);
  iconRow->addWidget(BoxIcon, 0, Qt::AlignTop);
  iconRow->addLayout(iconButtons);
  iconRow->addStretch(1);
  g->addLayout(iconRow, 2, 1, 1, 3);
  initModel(NumDensity, 100, 1, 100);
  initModel(NumSpace, 10, 1, 200);
  initModel(NumEffect1, 50, 0, 100);
  initModel(NumEffect2, 50, 0, 100);
  initModel(NumEffect3, 50, 0, 100);
  initModel(NumGamma, 1, 0.05f, 6);
  // The plain middle of 0.05 to 6 would be about 3, so the centre is named separately.
  NumGamma.SetValueCenter(1);
  numberRow(g, 3, QT_TR_NOOP("Density"), NumDensity, "%1.0f", "%");
  FSpaceRow = numberRow(g, 4, QT_TR_NOOP("Spacing"), NumSpace, "%1.0f", "%");
  // The captions stay empty because the effects differ by mode; UpdateModeControls fills them
  // through LblEffect.
  for (int i = 0; i < 3; ++i)
    FEffectRows[size_t(i)] =
        numberRow(g, 5 + i, "", i == 0 ? NumEffect1 : i == 1 ? NumEffect2 : NumEffect3, "%1.0f", "", &LblEffect[size_t(i)]);
  numberRow(g, 8, QT_TR_NOOP("Pressure gamma"), NumGamma, "%1.2f", "");
  ChkPrsRadius = new QCheckBox(tr8(QT_TR_NOOP("Pressure changes the size")));
  ChkPrsDensity = new QCheckBox(tr8(QT_TR_NOOP("Pressure changes the density")));
  g->addWidget(ChkPrsRadius, 9, 0, 1, 4);
  g->addWidget(ChkPrsDensity, 10, 0, 1, 4);
  g->setRowStretch(11, 1);
  // Hooked up after the starting values are in, so building the frame reports no change.
  for (TNumMngr* m : {&NumDensity, &NumSpace, &NumEffect1, &NumEffect2, &NumEffect3, &NumGamma})
    m->OnChange = [this](TNumMngr*) { valueChange(); };
  connect(CmbType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
    // Refilling the box in SetPaintParam also changes its index, and that must not pass for a
    // choice by the user.
    if (FValueUpdate) return;
    // The captions, rows and icon follow the new kind before the change is reported.
    UpdateModeControls(GetPaintMode());
    valueChange();
  });
  // textEdited comes from typing and not from setText, so filling the name raises nothing.
  connect(EdtName, &QLineEdit::textEdited, this, [this] { valueChange(); });
  connect(ChkPrsRadius, &QCheckBox::toggled, this, [this] { valueChange(); });
  connect(ChkPrsDensity, &QCheckBox::toggled, this, [this] { valueChange(); });
  connect(BtnIconRemove, &QPushButton::clicked, this, [this] { RemoveIcon(); });
}

TFramePenMtdEditor::~TFramePenMtdEditor() {
  OnChange = nullptr;
}

void TFramePenMtdEditor::valueChange() {
  if (FValueUpdate) return;
  if (OnChange) OnChange(this);
}

// Levels without kinds, and a mode missing from the rows, have no usable index. They fall back to
// the mode last shown, so an old brush keeps its kind when it is written back.
TPaintMode TFramePenMtdEditor::GetPaintMode() const {
  const std::vector<TPaintMode> rows = BrushKindRows(FPaintLevel);
  const int i = CmbType->currentIndex();
  if (i >= 0 && i < int(rows.size())) return rows[size_t(i)];
  return FShownMode;
}

bool TFramePenMtdEditor::SetPaintParam(const TPaintParam* p) {
  if (!p) return false;
  // Held for the whole fill: otherwise each control set below would report a change while the
  // later ones still show the previous brush.
  FValueUpdate = true;
  FPaintLevel = p->PaintLevel();
  FShownMode = p->mode();
  const std::vector<TPaintMode> rows = BrushKindRows(FPaintLevel);
  CmbType->clear();
  for (TPaintMode m : rows) CmbType->addItem(tr8(BrushKindName(m)));
  int idx = -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == p->mode()) idx = int(i);
  // Filling the box selects its first row by itself, so the index is set explicitly, also when it
  // is -1 for a mode that is not listed.
  CmbType->setCurrentIndex(idx);
  CmbType->setEnabled(!rows.empty());
  EdtName->setText(tr8(p->FItemName));
  // Density and spacing are stored as fractions and shown in percent: 0.35 appears as 35, and
  // GetPaintParam divides it back.
  NumDensity.SetValue(p->FDensity * 100);
  NumSpace.SetValue(p->FSpace * 100);
  NumEffect1.SetValue(p->FEffect1);
  NumEffect2.SetValue(p->FEffect2);
  NumEffect3.SetValue(p->FEffect3);
  NumGamma.SetValue(p->FPrsGamma);
  ChkPrsDensity->setChecked(p->FPrsDensity);
  ChkPrsRadius->setChecked(p->FPrsRadius);
  // Must precede UpdateModeControls, which puts the mode's own icon in place when this is false.
  FUserIcon = p->UserIcon();
  SetIconTC(p->IconImage());
  UpdateModeControls(p->mode());
  SetSpaceEnabled(GetPaintLevelOfMode(p->mode()) == pl4 || !p->FAutoSpace);
  FValueUpdate = false;
  return true;
}

bool TFramePenMtdEditor::GetPaintParam(TPaintParam* p) {
  if (!p) return false;
  // Resets the whole set, including values that belong to the other frames. Everything below then
  // overwrites the defaults, and the other frames have to write after this one.
  p->SetDefaultParam(GetPaintMode());
  p->FItemName = EdtName->text().toStdString();
  p->FDensity = NumDensity.Value() / 100;
  // A grey row may still hold a number from the previous mode. Writing just the supported values
  // leaves the mode's defaults in the rest.
  if (p->supports(ppSpace)) p->FSpace = NumSpace.Value() / 100;
  if (p->supports(ppEffect1)) p->FEffect1 = NumEffect1.Value();
  if (p->supports(ppEffect2)) p->FEffect2 = NumEffect2.Value();
  if (p->supports(ppEffect3)) p->FEffect3 = NumEffect3.Value();
  p->FPrsGamma = NumGamma.Value();
  p->FPrsDensity = ChkPrsDensity->isChecked();
  p->FPrsRadius = ChkPrsRadius->isChecked();
  // The icon on show may be the mode's own. Passing null in that case keeps it out of the set as a
  // user icon.
  p->SetIconImage(FUserIcon ? FIconTC.get() : nullptr);
  return true;
}

void TFramePenMtdEditor::UpdateModeControls(TPaintMode m) {
  if (!FUserIcon) SetIconTC(GetPaintModeIcon(m));
  const TPaintParamTypes s = GetSupportParamsOfMode(m);
  for (int i = 0; i < 3; ++i) {
    // The ampersand makes the digit a shortcut to the label's buddy, the number edit: the first
    // effect's caption ends in "(&1)", so Alt+1 goes to its number.
    LblEffect[size_t(i)]->setText(tr8(GetEffectNameOfMode(m, i) + "(&" + char('1' + i) + ")"));
    // Adding i to ppEffect1 requires the three effect types to be consecutive in the enum.
    setRowEnabled(FEffectRows[size_t(i)], (s & ppBit(TPaintParamType(ppEffect1 + i))) != 0);
  }
  setRowEnabled(FSpaceRow, (s & ppBit(ppSpace)) != 0);
  BtnIconRemove->setEnabled(FUserIcon);
}

void TFramePenMtdEditor::SetSpaceEnabled(bool on) {
  setRowEnabled(FSpaceRow, on);
}

void TFramePenMtdEditor::SetIconTC(const TMTC* icon) {
  FIconTC.reset();
  // Keeps its own copy, so the caller's picture may go away afterwards. A null or unusable icon
  // leaves the frame without one.
  if (icon && icon->isEnable()) FIconTC = std::make_unique<TMTC>(*icon);
  showIcon();
}

void TFramePenMtdEditor::showIcon() {
  if (!FIconTC) {
    BoxIcon->clear();
    return;
  }
  // A square of 32 inside the label of 36 leaves 2 pixels on each side for the sunken frame.
  TMTC fitted(32, 32);
  fitted.PixelFill(WithAlpha(ThemeGrayText, 255));
  fitImageInto(fitted, *FIconTC, true, WithAlpha(ThemeGrayText, 255));
  BoxIcon->setPixmap(pixmapOf(fitted));
}

void TFramePenMtdEditor::RemoveIcon() {
  // Cleared first, so that UpdateModeControls disables the Remove button and the write that
  // follows the change passes no user icon.
  FUserIcon = false;
  SetIconTC(GetPaintModeIcon(GetPaintMode()));
  UpdateModeControls(GetPaintMode());
  valueChange();
}

// ---------------------------------------------------------------- nib frame

TFramePenNibEditor::TFramePenNibEditor(QWidget* parent) : QWidget(parent) {
  auto* g = new QGridLayout(this);
  g->setContentsMargins(6, 6, 6, 6);
  // Holds the diameter in pixels: SetPaintParam fills it from Diameter() and GetPaintParam gives
  // it to setDiameter().
  initModel(NumRadius, 1, 0.1f, 500);
  initModel(NumMinRad, 50, 0, 100);
  initModel(NumAspect, 0, 0, 99);
  initModel(NumDegree, 0, -360, 360);
  // The range takes angles up to a full turn either way, while the wrap bounds span a single turn.
  NumDegree.SetWraps(true, -180, 180);
  initModel(NumFlat, 0, 0, 100);
  FRows[0] = numberRow(g, 0, QT_TR_NOOP("Brush size"), NumRadius, "%1.1f", "px");
  FRows[1] = numberRow(g, 1, QT_TR_NOOP("Minimum size"), NumMinRad, "%1.0f", "%");
  FRows[2] = numberRow(g, 2, QT_TR_NOOP("Roundness"), NumAspect, "%1.0f", "%");
  FRows[3] = numberRow(g, 3, QT_TR_NOOP("Angle"), NumDegree, "%1.0f", "°");
  FRows[4] = numberRow(g, 4, QT_TR_NOOP("Flatness"), NumFlat, "%1.0f", "%");
  ChkAntiAlias = new QCheckBox(tr8(QT_TR_NOOP("Anti-aliasing")));
  g->addWidget(ChkAntiAlias, 5, 0, 1, 3);
  BoxShape = new QLabel;
  BoxShape->setFixedSize(52, 52);
  BoxShape->setFrameShape(QFrame::Panel);
  BoxShape->setFrameShadow(QFrame::Sunken);
  BoxShape->setAlignment(Qt::AlignCenter);
  g->addWidget(BoxShape, 6, 0, 2, 1);
  BtnShapeLoad = new QPushButton(tr8(QT_TR_NOOP("Load...")));
  BtnShapeRemove = new QPushButton(tr8(QT_TR_NOOP("Remove")));
  BtnShapeRemove->setEnabled(false);
  g->addWidget(BtnShapeLoad, 6, 1, 1, 2);
  g->addWidget(BtnShapeRemove, 7, 1, 1, 2);
  g->setRowStretch(8, 1);
  for (TNumMngr* m : {&NumRadius, &NumMinRad, &NumAspect, &NumDegree, &NumFlat})
    m->OnChange = [this](TNumMngr*) { valueChange(); };
  connect(ChkAntiAlias, &QCheckBox::toggled, this, [this] { valueChange(); });
  connect(BtnShapeRemove, &QPushButton::clicked, this, [this] {
    // Null marks the picture as removed, and the change reported next makes the editor write that
    // into its set.
    SetShapeTC(nullptr);
    valueChange();
  });
}

TFramePenNibEditor::~TFramePenNibEditor() {
  OnChange = nullptr;
}

void TFramePenNibEditor::valueChange() {
  if (FValueUpdate) return;
  if (OnChange) OnChange(this);
}

bool TFramePenNibEditor::SetShapeData(const uint8_t* bytes, int32_t w, int32_t h) {
  // Data arriving from a set begins a new state, so an earlier removal no longer counts.
  FShapeRemoved = false;
  // No bytes or an empty size means the set has no picture. The false result says just that, and
  // SetPaintParam does not test it.
  if (!bytes || w <= 0 || h <= 0) {
    FShapeCH.reset();
    showShape();
    return false;
  }
  auto ch = std::make_unique<TChannel>(w, h);
  if (!ch->isEnable()) return false;
  // The channel holds the inverse of the bytes, so 0 becomes 255 and 200 becomes 55. The source
  // rows follow each other without padding: in a picture 10 wide, x 2 of row 2 is byte 22.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) *ch->byteAt(x, y) = uint8_t(255 - bytes[size_t(y) * size_t(w) + size_t(x)]);
  FShapeCH = std::move(ch);
  showShape();
  return true;
}

bool TFramePenNibEditor::SetShapeTC(const TMTC* image) {
  if (!image) {
    // The painter took the bitmap away: the next write drops the set's picture too.
    FShapeRemoved = FShapeCH != nullptr || FShapeRemoved;
    // Dropped after the flag above was worked out from it. A second removal finds no picture but
    // keeps the flag, and a set that had none is not flagged.
    FShapeCH.reset();
    BtnShapeRemove->setEnabled(false);
    showShape();
    return true;
  }
  auto ch = std::make_unique<TChannel>();
  // The channel is built aside and moved in on success, so a failed conversion leaves the present
  // picture and flag alone.
  if (!image->makeLumaChannel(*ch)) return false;
  FShapeCH = std::move(ch);
  FShapeRemoved = false;
  BtnShapeRemove->setEnabled(true);
  showShape();
  return true;
}

void TFramePenNibEditor::showShape() {
  if (!FShapeCH) {
    BoxShape->clear();
    return;
  }
  // As with the icon, 48 in a label of 52 leaves room for the frame.
  TMTC work(48, 48);
  work.PixelFill(WithAlpha(ThemeGrayText, 255));
  fitChannelInto(work, *FShapeCH, true, WithAlpha(ThemeGrayText, 255));
  BoxShape->setPixmap(pixmapOf(work));
}

bool TFramePenNibEditor::SetPaintParam(const TPaintParam* p) {
  if (!p) return false;
  FValueUpdate = true;
  // An empty picture is passed as null, which clears the one kept from the previous set.
  SetShapeData(p->ShapeImage().empty() ? nullptr : p->ShapeImage().data(), p->ShapeImageWidth(),
               p->ShapeImageHeight());
  NumRadius.SetValue(p->Diameter());
  NumMinRad.SetValue(p->FMinRadius * 100);
  // The number runs opposite to the stored aspect: 1 shows as 0 and 0.3 as 70, and GetPaintParam
  // turns 70 back into 0.3. Values the mode does not support leave their controls as they were.
  if (p->supports(ppAspect)) NumAspect.SetValue(100 - p->FAspect * 100);
  if (p->supports(ppRotation)) NumDegree.SetValue(p->FRotation);
  if (p->supports(ppFlat)) NumFlat.SetValue(p->FFlat * 100);
  // The box says the opposite of the field, here and when writing.
  if (p->supports(ppDigitize)) ChkAntiAlias->setChecked(!p->FDigitize);
  // Comes after SetShapeData, because the Remove button depends on whether a picture is held.
  UpdateControls(*p);
  FValueUpdate = false;
  return true;
}

bool TFramePenNibEditor::GetPaintParam(TPaintParam* p) {
  if (!p) return false;
  p->setDiameter(NumRadius.Value());
  p->FMinRadius = NumMinRad.Value() / 100;
  if (p->supports(ppAspect)) p->FAspect = (100 - NumAspect.Value()) / 100;
  if (p->supports(ppRotation)) p->FRotation = NumDegree.Value();
  if (p->supports(ppFlat)) p->FFlat = NumFlat.Value() / 100;
  if (p->supports(ppDigitize)) p->FDigitize = !ChkAntiAlias->isChecked();
  if (p->supports(ppShapeImage)) {
    // There are three cases: a held picture is written, a removed one is cleared from the set, and
    // with neither the set's own picture is left as it is.
    if (FShapeCH) {
      p->SetShapeImage(FShapeCH.get());
      const int32_t longer = std::max(p->ShapeImageWidth(), p->ShapeImageHeight());
      // The size applies to the longer side, measured once the picture is in the set. One of 200
      // by 100 at size 50 gets scale 0.25 and so covers 50 by 25. The test avoids dividing by
      // zero.
      if (longer > 0) p->setShapeImageScale(NumRadius.Value() / float(longer));
    } else if (FShapeRemoved) {
      p->ClearShapeImage();
      // Set again after the clearing, so the size on show holds for the plain tip too.
      p->setDiameter(NumRadius.Value());
    }
  }
  return true;
}

void TFramePenNibEditor::UpdateControls(const TPaintParam& p) {
  setRowEnabled(FRows[0], p.supports(ppRadius));
  setRowEnabled(FRows[1], p.supports(ppMinRadius));
  setRowEnabled(FRows[2], p.supports(ppAspect));
  setRowEnabled(FRows[3], p.supports(ppRotation));
  setRowEnabled(FRows[4], p.supports(ppFlat));
  const TPaintMode m = p.mode();
  // The modes of level 3, those from pmPencil4 to pmAirBrush4, and everything from pmPencil5 on go
  // up to 1000 pixels; the rest stop at 400.
  const bool large = (m >= pmPencil3 && m <= pmAirBrush3) || (m >= pmPencil4 && m <= pmAirBrush4) || m >= pmPencil5;
  const float max = large ? 1000.0f : 400.0f;
  // SetValues takes the value and the range together, so the present size is passed in again.
  NumRadius.SetValues(NumRadius.Value(), 0.1f, max);
  NumRadius.SetWraps(false, 0.1f, max);
  NumRadius.SetValueCenter(large ? 50.0f : 20.0f);
  BtnShapeLoad->setEnabled(p.supports(ppShapeImage));
  BtnShapeRemove->setEnabled(p.supports(ppShapeImage) && FShapeCH);
  ChkAntiAlias->setEnabled(p.supports(ppDigitize));
  // Modes without this option show the box ticked and grey. Ticking it can emit toggled, so a
  // caller must hold a guard: SetPaintParam holds this frame's, and the brush editor its own.
  if (!p.supports(ppDigitize)) ChkAntiAlias->setChecked(true);
}

// ---------------------------------------------------------------- stroke options frame

TFrameStrokeOpt::TFrameStrokeOpt(QWidget* parent) : QWidget(parent) {
  auto* g = new QGridLayout(this);
  g->setContentsMargins(6, 6, 6, 6);
  initModel(NumSmoothLevel, 2, 0, 24);
  for (TNumMngr* m : {&NumDiameterJitter, &NumRoundnessJitter, &NumAngleJitter, &NumOpacityJitter, &NumSprayJitter})
    initModel(*m, 0, 0, 100);
  // The rows are collected so that SetControlEnabled can switch them all in one loop.
  FRows.push_back(numberRow(g, 0, QT_TR_NOOP("Smoothing"), NumSmoothLevel, "%1.0f", ""));
  CheckInterpolate = new QCheckBox(tr8(QT_TR_NOOP("Curve interpolation")));
  g->addWidget(CheckInterpolate, 1, 0, 1, 3);
  CheckAutoSpace = new QCheckBox(tr8(QT_TR_NOOP("Automatic spacing")));
  CheckAngleDirection = new QCheckBox(tr8(QT_TR_NOOP("Angle follows the stroke")));
  g->addWidget(CheckAutoSpace, 2, 0, 1, 3);
  g->addWidget(CheckAngleDirection, 3, 0, 1, 3);
  FRows.push_back(numberRow(g, 4, QT_TR_NOOP("Size jitter"), NumDiameterJitter, "%1.0f", "%"));
  FRows.push_back(numberRow(g, 5, QT_TR_NOOP("Roundness jitter"), NumRoundnessJitter, "%1.0f", "%"));
  FRows.push_back(numberRow(g, 6, QT_TR_NOOP("Angle jitter"), NumAngleJitter, "%1.0f", "%"));
  FRows.push_back(numberRow(g, 7, QT_TR_NOOP("Density jitter"), NumOpacityJitter, "%1.0f", "%"));
  FRows.push_back(numberRow(g, 8, QT_TR_NOOP("Spray jitter"), NumSprayJitter, "%1.0f", "%"));
  g->setRowStretch(9, 1);
  for (TNumMngr* m : {&NumSmoothLevel, &NumDiameterJitter, &NumRoundnessJitter, &NumAngleJitter, &NumOpacityJitter,
                      &NumSprayJitter})
    m->OnChange = [this](TNumMngr*) {
      if (!FValueUpdate && OnChange) OnChange(this);
    };
  for (QCheckBox* c : {CheckInterpolate, CheckAutoSpace, CheckAngleDirection})
    connect(c, &QCheckBox::toggled, this, [this] {
      if (!FValueUpdate && OnChange) OnChange(this);
    });
}

TFrameStrokeOpt::~TFrameStrokeOpt() {
  OnChange = nullptr;
}

bool TFrameStrokeOpt::SetPaintParam(const TPaintParam* p) {
  if (!p) return false;
  FValueUpdate = true;
  NumSmoothLevel.SetValue(float(p->FSmoothLevel));
  // Any interpolation other than itBSpline shows as unticked and is written back as itLinear.
  CheckInterpolate->setChecked(p->FInterpolateType == itBSpline);
  CheckAutoSpace->setChecked(p->FAutoSpace);
  CheckAngleDirection->setChecked(p->FAngleDirection);
  // The jitters are stored on the scale they are shown in, so no factor of 100 is applied in
  // either direction.
  NumDiameterJitter.SetValue(p->FDiameterJitter);
  NumOpacityJitter.SetValue(p->FOpacityJitter);
  NumRoundnessJitter.SetValue(p->FRoundnessJitter);
  NumAngleJitter.SetValue(p->FAngleJitter);
  NumSprayJitter.SetValue(p->FSprayJitter);
  FValueUpdate = false;
  return true;
}

bool TFrameStrokeOpt::GetPaintParam(TPaintParam* p) {
  if (!p) return false;
  // The model holds a float even though it is shown without decimals: 2.5 gives 2 and 3.5 gives 4.
  p->FSmoothLevel = int32_t(std::nearbyint(NumSmoothLevel.Value()));  // ties to even
  p->FInterpolateType = CheckInterpolate->isChecked() ? itBSpline : itLinear;
  p->FAutoSpace = CheckAutoSpace->isChecked();
  p->FAngleDirection = CheckAngleDirection->isChecked();
  p->FDiameterJitter = NumDiameterJitter.Value();
  p->setOpacityJitter(NumOpacityJitter.Value());
  p->FRoundnessJitter = NumRoundnessJitter.Value();
  p->FAngleJitter = NumAngleJitter.Value();
  p->FSprayJitter = NumSprayJitter.Value();
  return true;
}

void TFrameStrokeOpt::UpdateControls(TPaintMode m) {
  // Levels pl5 and pl6 use the stroke options, matching the levels at which the editor collects
  // this frame. A level not named here leaves the controls as they were.
  switch (GetPaintLevelOfMode(m)) {
    case pl2:
    case pl4:
      SetControlEnabled(false);
      break;
    case pl5:
    case pl6:
      SetControlEnabled(true);
      break;
    default:
      break;
  }
}

void TFrameStrokeOpt::SetControlEnabled(bool on) {
  // The curve interpolation box is not switched here and stays usable when the rest is grey.
  for (QWidget* r : FRows) setRowEnabled(r, on);
  CheckAutoSpace->setEnabled(on);
  CheckAngleDirection->setEnabled(on);
}

}  // namespace zv
