// The free transform frame: the datum point, the width and height scale, the angle
// with its dial, the perspective strength, the kept aspect ratio, flips, apply and
// cancel. Typed numbers move the transform; the document window's drags set the
// numbers back without a report.
#pragma once
#include <QPushButton>

#include "toolwindow/options/OptFrame.h"

namespace zv {

// The rotary dial's place with Shift held: the nearest twenty-fourth of a turn.
float SnapDialPosition(float p);
// The place a drag left the dial at, snapped (and the dial moved there) while shiftDown
// says Shift is held.
float TakeDialPosition(TGraphicTrackbar& dial, const std::function<bool()>& shiftDown);

class TFrameOptFreeTransform : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptFreeTransform(QWidget* parent = nullptr);
  ~TFrameOptFreeTransform() override;
  TNumMngr NumMngrX, NumMngrY;
  TNumLabelEdit *edtX, *edtY;
  SNumRow &NumMngrWidth, &NumMngrHeight, &NumMngrPers;
  TNumMngr NumMngrRot;
  TNumLabelEdit* edtRot;
  TGraphicTrackbar* tbrRot;
  QCheckBox* chkFix;
  QPushButton *ButtonFlipLR, *ButtonFlipTB, *btnOk, *btnCancel;
  bool FValueInit = false;
  float FFixedRatio = 0;
  std::function<void(const void*)> OnEditEnter, OnEditExit;
  // Shift held while the dial is dragged (the tests say so themselves).
  std::function<bool()> shiftDown;

  void initView(int32_t paperW, int32_t paperH, float datumX, float datumY);
  // An edit or slider was entered: the kept ratio is taken afresh.
  void editEnter(const void* sender);
  void editExit(const void* sender);
  // Shows a number set by the tool window (the other scale under a kept ratio, a drag's
  // values), slider in step, without a report.
  void showValue(TNumMngr& n, float v);

 protected:
  bool syncOther(const void* sender) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  SNumRow* rowOf(const TNumMngr& n);
};

}  // namespace zv
