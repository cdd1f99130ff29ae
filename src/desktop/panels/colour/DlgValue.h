// The small modal dialog that asks for one number (caption, edit, unit and a track bar
// under them), and the split dialog built on it that asks into how many parts the
// gradient editor splits an interval.
#pragma once
#include <QLabel>

#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"
#include "ui/PopBase.h"
#include "ui/Trackbar.h"

namespace zv {

class TFormValue : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormValue(QWidget* parent = nullptr);
  ~TFormValue() override;
  void NumValueChange();
  void TrackValueChange();
  TNumMngr NumValue;
  QLabel* StaticValue;
  TNumEdit* EdtValue;
  QLabel* StaticValueUnit;
  TGraphicTrackbar* TrackValue = nullptr;
  // The value as the launchers read it back: Trunc (value + 0.5).
  int IntValue() const { return int(NumValue.Value() + 0.5f); }

 protected:
  void showEvent(QShowEvent* e) override;
};

class TFormSplit : public TFormValue {
  Q_OBJECT
 public:
  explicit TFormSplit(QWidget* parent = nullptr);
};

// Asks for a part count of 2 .. min (16, AMax); ACount is changed only on OK.
bool ShowSplitDialog(int& ACount, int AMax);
// The dialog a launcher shows; replaceable so that a test can answer for the user.
extern std::function<int(TFormValue&)> ExecValueDialog;

}  // namespace zv
