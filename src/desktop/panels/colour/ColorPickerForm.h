// The modal dialog in which one colour is chosen precisely: a picker of any of the
// four kinds, a cell showing the new colour above the starting one, the colour as
// numbers in HSV, HLS and RGB, and as six hexadecimal digits. Every control feeds one
// change handler that keeps all the others in step.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "panels/colour/ColPicks.h"
#include "panels/colour/ColorCell.h"
#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"
#include "ui/PopBase.h"

namespace zv {

class TColorPickerForm : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TColorPickerForm(QWidget* parent = nullptr);
  ~TColorPickerForm() override;

  // Loads the dialog with a colour (the cell's starting and chosen colour, the picker).
  void SetColor(const TColorPickerValue& v);
  TColorPickerValue Color() const { return FColorCell->SelectColor(); }

  void ComboBoxKChange();
  void ChooseSpace(TColorPickerSpace s);
  void CheckBoxCClick();
  void ColorChange(const void* Sender);
  void CellMouseDown(int x, int y);
  // The hexadecimal edit's key filter: a character it lets through.
  static bool IsSharpKey(QChar c);

  TCustomColorPicker* FColorPicker = nullptr;
  TPickerColorCell* FColorCell = nullptr;
  TColorPickerSpace FColorSpaces[3] = {cpHSV, cpHSL, cpLHS};
  QComboBox* ComboBoxK;
  QRadioButton* Radio[9];  // R G B, H S V, U A L in layout order
  TNumMngr NumH, NumS, NumV, NumU, NumA, NumL, NumR, NumG, NumB;
  TNumEdit *EditH, *EditS, *EditV, *EditU, *EditA, *EditL, *EditR, *EditG, *EditB;
  QLineEdit* EditSharp;
  QCheckBox* CheckBoxC;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void numbersFrom(const TColorPickerValue& c);
  void tail();
  void wirePicker();
  TNumEdit* makeRow(TNumMngr& n, int idx, const char* letter, int x, int y);
  bool FColorUpdate = false;
};

// Runs the dialog on a colour; true and the chosen colour on OK, the colour unchanged
// on Cancel.
bool ShowColorPicker(TColorPickerValue& Value);

}  // namespace zv
