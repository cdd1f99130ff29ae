/*
 * Keeps one colour in step between a picker, a two-part cell, nine numbers and a hexadecimal
 * field. The picker's TColorManager holds the colour being edited: a number or the hexadecimal
 * field writes to it in one model, and ColorChange reads the other models back out. A change on
 * the picker or the cell is copied to the other of the two and then spread to the numbers.
 * FColorUpdate stops the echoes, since setting a control may report a change of its own. The
 * dialog's result is read from the cell, so a path that changes the colour must end with the cell
 * up to date.
 */
#include "panels/colour/ColorPickerForm.h"

#include <QKeyEvent>
#include <cmath>
#include <cstdio>

#include "ui/Angles.h"

namespace zv {

namespace {
// Indexed like Radio: 0 to 2 are the R, G, B rows, 3 to 5 are H, S, V, and 6 to 8 are H, S, L. The
// idx given to makeRow has to follow this order, or a button would choose another row's space; row
// 4, the S of HSV, gives cpSHV.
const TColorPickerSpace kRadioSpace[9] = {cpRGB, cpGRB, cpBRG, cpHSV, cpSHV, cpVHS, cpHSL, cpSHL, cpLHS};
}  // namespace

// The address of n becomes the Sender that ColorChange compares, and the handler keeps a reference
// to it, so n must be one of the form's own number members.
TNumEdit* TColorPickerForm::makeRow(TNumMngr& n, int idx, const char* letter, int x, int y) {
  Radio[idx] = new QRadioButton(this);
  Radio[idx]->setGeometry(x, y + 2, 18, 18);
  auto* label = new QLabel(QStringLiteral("&") + QString::fromLatin1(letter), this);
  label->setGeometry(x + 20, y + 2, 14, 18);
  auto* e = new TNumEdit(this);
  e->setGeometry(x + 36, y, 44, 22);
  e->SetFormatString("%1.0f");
  e->SetAssociate(&n);
  label->setBuddy(e);
  n.OnChange = [this, &n](TNumMngr*) { ColorChange(&n); };
  const TColorPickerSpace s = kRadioSpace[idx];
  // setChecked does not emit clicked, so the constructor and ComboBoxKChange can move the mark
  // without running ChooseSpace.
  connect(Radio[idx], &QRadioButton::clicked, this, [this, s] { ChooseSpace(s); });
  return e;
}

TColorPickerForm::TColorPickerForm(QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(tr("Colour"));
  resize(488, 300);
  ButtonOK->setGeometry(300, 268, 88, 24);
  ButtonCancel->setGeometry(392, 268, 88, 24);

  NumH.SetValues(0, -999, 999);
  NumH.SetWraps(true, 0, 360);
  NumU.SetValues(0, -999, 999);
  NumU.SetWraps(true, 0, 360);
  for (TNumMngr* n : {&NumS, &NumV, &NumA, &NumL}) n->SetValues(0, 0, 100);
  for (TNumMngr* n : {&NumR, &NumG, &NumB}) n->SetValues(0, 0, 255);

  auto* labelK = new QLabel(tr("&Kind"), this);
  labelK->setGeometry(374, 6, 110, 18);
  ComboBoxK = new QComboBox(this);
  ComboBoxK->setGeometry(374, 24, 110, 24);
  ComboBoxK->addItems({tr("Field and slider"), tr("Hue ring and field"), tr("Hue ring and slider")});
  labelK->setBuddy(ComboBoxK);

  EditH = makeRow(NumH, 3, "H", 304, 76);
  EditS = makeRow(NumS, 4, "S", 304, 102);
  EditV = makeRow(NumV, 5, "V", 304, 128);
  EditU = makeRow(NumU, 6, "H", 396, 76);
  EditA = makeRow(NumA, 7, "S", 396, 102);
  EditL = makeRow(NumL, 8, "L", 396, 128);
  EditR = makeRow(NumR, 0, "R", 304, 164);
  EditG = makeRow(NumG, 1, "G", 304, 190);
  EditB = makeRow(NumB, 2, "B", 304, 216);
  auto* sharp = new QLabel(QStringLiteral("#"), this);
  sharp->setGeometry(416, 166, 12, 18);
  EditSharp = new QLineEdit(QStringLiteral("000000"), this);
  EditSharp->setGeometry(430, 164, 50, 22);
  EditSharp->setMaxLength(6);
  EditSharp->installEventFilter(this);
  sharp->setBuddy(EditSharp);
  connect(EditSharp, &QLineEdit::textEdited, this, [this] { ColorChange(EditSharp); });
  CheckBoxC = new QCheckBox(tr("Bars show the colour"), this);
  CheckBoxC->setGeometry(304, 244, 176, 20);
  CheckBoxC->setChecked(true);
  connect(CheckBoxC, &QCheckBox::clicked, this, [this] { CheckBoxCClick(); });
  Radio[3]->setChecked(true);

  FColorPicker = new TColorPicker(this);
  FColorPicker->setGeometry(11, 5, 284, 266);
  wirePicker();
  FColorCell = new TPickerColorCell(this);
  FColorCell->SetDrawInitialColor(true);
  // A press on this cell must not open a second picker dialog over this one; CellMouseDown gives
  // it another use.
  FColorCell->CallPickerDialog = false;
  FColorCell->SetBounds(312, 8, 56, 56);
  FColorCell->OnChange = [this](TCustomColorCell*) { ColorChange(FColorCell); };
  FColorCell->OnMouseDown = [this](TPickerColorCell*, int x, int y) { CellMouseDown(x, y); };
  ComboBoxK->setCurrentIndex(0);
  // Connected after the index is set, so the first picker is the one built above and not a
  // replacement.
  connect(ComboBoxK, &QComboBox::currentIndexChanged, this, [this] { ComboBoxKChange(); });
  FColorPicker->RebuildImage();
  FColorPicker->Paint();
}

TColorPickerForm::~TColorPickerForm() {
  // The cell and the picker go first, so that no change reaches a half-freed form.
  if (FColorCell) FColorCell->OnChange = nullptr;
  if (FColorPicker) FColorPicker->OnChange = nullptr;
  for (TNumMngr* n : {&NumH, &NumS, &NumV, &NumU, &NumA, &NumL, &NumR, &NumG, &NumB}) n->OnChange = nullptr;
  // Deleting a child takes it out of its parent's list, so the QWidget destructor does not delete
  // these two again.
  delete FColorCell;
  delete FColorPicker;
}

// Needed again after each ReplaceColorPicker, since the handler belongs to the picker object and
// not to the form's pointer.
void TColorPickerForm::wirePicker() {
  FColorPicker->OnChange = [this](TCustomColorPicker*) { ColorChange(FColorPicker); };
}

void TColorPickerForm::SetColor(const TColorPickerValue& v) {
  FColorCell->SetInitialColor(v);
  FColorCell->SetSelectColor(v);
  FColorPicker->SetColors(v);
}

void TColorPickerForm::ComboBoxKChange() {
  const int i = ComboBoxK->currentIndex();
  // Turns the list entry into the kind that ReplaceColorPicker is given: entry 1 is kind 2, entry
  // 2 is kind 3. A combo box without a selection reports -1, which is turned away before it can
  // index either array.
  static const int kinds[3] = {0, 2, 3};
  if (i < 0 || i > 2) return;
  ReplaceColorPicker(FColorPicker, kinds[i], FColorSpaces[i]);
  wirePicker();
  const TColorPickerSpaces sup = FColorPicker->SupportSpaces();
  for (int k = 0; k < 9; ++k) {
    // Rows whose space the new picker does not support are switched off, and the mark follows the
    // space the picker reports, not the one it was asked for.
    Radio[k]->setEnabled((sup & CpSpace(kRadioSpace[k])) != 0);
    if (kRadioSpace[k] == FColorPicker->ColorSpace()) Radio[k]->setChecked(true);
  }
  CheckBoxC->setEnabled(kinds[i] != 2);
}

void TColorPickerForm::ChooseSpace(TColorPickerSpace s) {
  const int i = ComboBoxK->currentIndex();
  if (!(FColorPicker->SupportSpaces() & CpSpace(s)) || i < 0 || i > 2) return;
  // Remembered per list entry, so that going to another kind of picker and back brings this space
  // again.
  FColorSpaces[i] = s;
  FColorPicker->SetColorSpace(s);
}

void TColorPickerForm::CheckBoxCClick() { FColorPicker->SetSliderColorChange(CheckBoxC->isChecked()); }

void TColorPickerForm::CellMouseDown(int x, int y) {
  if (FColorCell->GetPartFromPoint(x, y) != pccInitialColor) return;
  const TColorPickerValue init = FColorCell->InitialColor();
  // A nonzero result is treated as a difference, so a press changes nothing when the picker
  // already has the starting colour.
  if (IsEqualPickerColor(FColorPicker->Colors(), init) != 0) FColorPicker->SetColors(init);
}

bool TColorPickerForm::IsSharpKey(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Returning true ends the key press before the edit sees it. Backspace and the paste shortcut type
// no printable character and pass, which is why ColorChange checks the text again.
bool TColorPickerForm::eventFilter(QObject* o, QEvent* e) {
  if (o == EditSharp && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    // Keys that type a character must type a hexadecimal digit; editing keys pass.
    if (t.size() == 1 && t[0].isPrint() && !IsSharpKey(t[0])) return true;
  }
  return TDialogBaseForm::eventFilter(o, e);
}

void TColorPickerForm::numbersFrom(const TColorPickerValue& c) {
  // Radians to whole degrees in 0 to 359. The remainder is taken after rounding, so 359.6 degrees
  // becomes 360 and then 0.
  int hd = int(std::trunc(c.hsv.h * 180 / kPi + 0.5f)) % 360;
  if (hd < 0) hd += 360;
  const uint32_t argb = PickerValueToARGB(c, 255);
  const int r = int(argb >> 16 & 0xFF), g = int(argb >> 8 & 0xFF), b = int(argb & 0xFF);
  NumR.SetValue(float(r)), NumG.SetValue(float(g)), NumB.SetValue(float(b));
  NumH.SetValue(float(hd)), NumS.SetValue(c.hsv.s * 100), NumV.SetValue(c.hsv.v * 100);
  NumU.SetValue(float(hd)), NumA.SetValue(c.hsl.s * 100), NumL.SetValue(c.hsl.l * 100);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%2.2x%2.2x%2.2x", r, g, b);
  EditSharp->setText(QString::fromLatin1(buf));
}

// Shared ending of the number branches. They wrote to the manager directly, so the picker has to
// rebuild its image here. The digits take the whole part of each number: a red of 127.5 is written
// as 7F.
void TColorPickerForm::tail() {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", int(NumR.Value()) & 0xFF, int(NumG.Value()) & 0xFF,
                int(NumB.Value()) & 0xFF);
  EditSharp->setText(QString::fromLatin1(buf));
  FColorPicker->RebuildImage();
  FColorPicker->Paint();
  FColorCell->SetSelectColor(FColorPicker->Colors());
}

void TColorPickerForm::ColorChange(const void* Sender) {
  if (FColorUpdate || !FColorPicker || !FColorCell) return;
  FColorUpdate = true;
  // Clears the flag on every way out, early returns included; a flag left set would make the form
  // ignore all later changes.
  struct Guard {
    bool& f;
    ~Guard() { f = false; }
  } guard{FColorUpdate};
  TColorManager* m = FColorPicker->Manager();
  if (!m) return;
  const auto rgbNumbers = [&] {
    const TRGBSingle c = m->rgb();
    NumR.SetValue(c.r * 255), NumG.SetValue(c.g * 255), NumB.SetValue(c.b * 255);
  };
  if (Sender == FColorCell) {
    const TColorPickerValue c = FColorCell->SelectColor();
    if (IsEqualPickerColor(FColorPicker->Colors(), c) != 0) FColorPicker->SetColors(c);
    numbersFrom(c);
  } else if (Sender == FColorPicker) {
    const TColorPickerValue c = FColorPicker->Colors();
    if (IsEqualPickerColor(FColorCell->SelectColor(), c) != 0) FColorCell->SetSelectColor(c);
    numbersFrom(c);
  } else if (Sender == &NumH || Sender == &NumS || Sender == &NumV) {
    // The fields hold degrees and percent, the manager radians and fractions: H 180, S 50, V 100
    // goes in as pi, 0.5 and 1. The hue is the same in both models, so it is copied across and not
    // read back.
    m->SetHSV({NumH.Value() * kPi / 180, NumS.Value() / 100, NumV.Value() / 100});
    NumU.SetValue(NumH.Value());
    NumA.SetValue(m->hsl().s * 100), NumL.SetValue(m->hsl().l * 100);
    rgbNumbers();
    tail();
  } else if (Sender == &NumU || Sender == &NumA || Sender == &NumL) {
    m->SetHSL({NumU.Value() * kPi / 180, NumA.Value() / 100, NumL.Value() / 100});
    NumH.SetValue(NumU.Value());
    NumS.SetValue(m->hsv().s * 100), NumV.SetValue(m->hsv().v * 100);
    rgbNumbers();
    tail();
  } else if (Sender == &NumR || Sender == &NumG || Sender == &NumB || Sender == EditSharp) {
    if (Sender == EditSharp) {
      QString t = EditSharp->text();
      for (QChar ch : t)
        if (!IsSharpKey(ch)) return;  // pasted text that is no hexadecimal number changes nothing
      // Short text is filled with zeros on the left: "fff" becomes "000fff", which is red 0, green
      // 15, blue 255. An empty field gives black.
      t = t.rightJustified(6, u'0');
      NumR.SetValue(float(t.mid(0, 2).toInt(nullptr, 16)));
      NumG.SetValue(float(t.mid(2, 2).toInt(nullptr, 16)));
      NumB.SetValue(float(t.mid(4, 2).toInt(nullptr, 16)));
    }
    m->SetRGB({NumR.Value() / 255, NumG.Value() / 255, NumB.Value() / 255});
    NumH.SetValue(m->hsv().h * 180 / kPi);
    NumS.SetValue(m->hsv().s * 100), NumV.SetValue(m->hsv().v * 100);
    NumU.SetValue(NumH.Value());
    NumA.SetValue(m->hsl().s * 100), NumL.SetValue(m->hsl().l * 100);
    // The user is still typing in this field, so tail is not called: it would rewrite the text,
    // turning a typed 12 into 000012.
    if (Sender == EditSharp) {
      FColorPicker->RebuildImage();
      FColorPicker->Paint();
      FColorCell->SetSelectColor(FColorPicker->Colors());
    } else {
      tail();
    }
  }
  FColorPicker->update();
}

bool ShowColorPicker(TColorPickerValue& Value) {
  TColorPickerForm form;
  form.SetColor(Value);
  if (form.exec() != QDialog::Accepted) return false;
  Value = form.Color();
  return true;
}

}  // namespace zv
