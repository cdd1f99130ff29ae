// The ruler frame of the tool window, which edits the active ruler of the attached
// document: its angle, opacity, the perspective's locked eye level, the parallel
// ruler's snapping directions and the circle ruler's diameters; and the new-ruler
// dialog that asks for a new ruler's name, kind and opacity.
#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "rulers/rulerMngr.h"
#include "toolwindow/options/OptFrame.h"

namespace zv {

class TFrameOptRuler : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptRuler(QWidget* parent = nullptr);
  ~TFrameOptRuler() override;
  QLabel *lblRot, *lblRotValue, *lblRotDeg;
  TNumMngr numRot;
  TGraphicTrackbar* tbrRot;
  TNumEdit *edtRot, *edtOpacity;
  SNumRow &numOpacity, &numDiameterX, &numDiameterY;
  QLabel *lblOpacityValue = nullptr, *lblDiameterX = nullptr, *lblDiameterY = nullptr;
  QLabel *lblOpacityPercent = nullptr, *lblDiameterXPx = nullptr, *lblDiameterYPx = nullptr;
  QCheckBox* chkLockHeight;
  QLabel* lblSnapWay;
  QComboBox* cmbSnapWay;
  bool FIsEditing = false;
  std::function<void(const void*, Qt::MouseButton)> OnMouseDownTrackBar, OnMouseUpTrackBar;
  std::function<void(const void*)> OnEditStart, OnEditEnd;
  std::function<bool()> shiftDown;

  // Shows the rows of the ruler's kind with its values (useEditData: the copy being
  // edited); nothing for no ruler.
  void initView(const TRulerData* ruler, bool useEditData);

 protected:
  bool syncOther(const void* sender) override;
  void rowSynced(SNumRow& r) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void showRot(bool decimals);
  void beginEdit(TNumEdit* e, QLabel* over);
};

// What the new-ruler dialog gives.
struct SNewRulerParam {
  std::u16string name;
  TRulerType rulerType = typeRulerUnknown;
  uint8_t opaque = 0;
};

class TFormNewRuler : public QDialog {
  Q_OBJECT
 public:
  explicit TFormNewRuler(QWidget* parent = nullptr);
  ~TFormNewRuler() override;
  QLineEdit* NameEdit;
  QComboBox* TypeComboBox;
  TNumMngr OpaqueNumManager;
  TNumEdit* OpaqueEdit;
  TLabeledGraphicTrackbar* FOpaqueTrackBar;
  QPushButton *OkButton, *CancelButton;
  TRulerType getRulerType() const;

 private:
  bool FUpdate = false;
};

// Runs the dialog with a default name and fills param whatever the result; the modal
// result (QDialog::Accepted on OK). exec replaces the modal run in tests.
int ExecNewRulerDialog(SNewRulerParam& param, const std::u16string& defaultName, QWidget* parent = nullptr,
                       const std::function<int(TFormNewRuler&)>& exec = nullptr);

}  // namespace zv
