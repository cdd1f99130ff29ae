#include "panels/colour/DlgValue.h"

#include <QShowEvent>
#include <algorithm>

namespace zv {

std::function<int(TFormValue&)> ExecValueDialog = [](TFormValue& f) { return f.exec(); };

TFormValue::TFormValue(QWidget* parent) : TDialogBaseForm(parent) {
  resize(296, 68);
  ButtonOK->setGeometry(200, 8, 88, 22);
  ButtonCancel->setGeometry(200, 38, 88, 22);
  NumValue.SetValues(0, 0, 255);
  NumValue.SetValueDefault(0);
  StaticValue = new QLabel(tr("&Value"), this);
  StaticValue->setGeometry(16, 12, 60, 20);
  EdtValue = new TNumEdit(this);
  EdtValue->setGeometry(80, 10, 64, 22);
  EdtValue->SetFormatString("%1.5g");
  EdtValue->SetAssociate(&NumValue);
  StaticValue->setBuddy(EdtValue);
  StaticValueUnit = new QLabel(this);
  StaticValueUnit->setGeometry(150, 12, 40, 20);
  // The bar is made by the form and takes the place the form resource keeps for it.
  TrackValue = new TGraphicTrackbar(this);
  TrackValue->setGeometry(16, 42, 160, 12);
  TrackValue->OnChange = [this](TGraphicTrackbar*) { TrackValueChange(); };
  NumValue.OnChange = [this](TNumMngr*) { NumValueChange(); };
  NumValueChange();
}

TFormValue::~TFormValue() {
  NumValue.OnChange = nullptr;
  if (TrackValue) TrackValue->OnChange = nullptr;
  delete TrackValue;
  TrackValue = nullptr;
}

// The dialog asks for one number: typing goes into it at once and replaces what it shows.
void TFormValue::showEvent(QShowEvent* e) {
  TDialogBaseForm::showEvent(e);
  EdtValue->setFocus(Qt::TabFocusReason);
  EdtValue->selectAll();
}

void TFormValue::NumValueChange() {
  if (TrackValue) TrackValue->SetPosition(NumValue.Position());
}

void TFormValue::TrackValueChange() { NumValue.SetPosition(TrackValue->Position()); }

TFormSplit::TFormSplit(QWidget* parent) : TFormValue(parent) {
  setWindowTitle(tr("Split"));
  StaticValue->setText(tr("&Split into"));
  StaticValueUnit->setText(tr("parts"));
  EdtValue->SetFormatString("%1.0f");
  NumValue.SetValues(2, 2, 16);
  NumValue.SetValueDefault(2);
  NumValue.SetWraps(false, 2, 16);
  EdtValue->UpdateValues();
  NumValueChange();
}

bool ShowSplitDialog(int& ACount, int AMax) {
  TFormSplit form;
  // Fewer than two parts is no split: the dialog then offers two and no more.
  form.NumValue.SetValueMax(float(std::max(2, std::min(16, AMax))));
  form.NumValueChange();
  if (ExecValueDialog(form) != QDialog::Accepted) return false;
  ACount = form.IntValue();
  return true;
}

}  // namespace zv
