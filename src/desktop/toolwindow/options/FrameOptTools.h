// The option frames of the tools that do not paint: figure fill, seed fill (also the
// seed eraser and the magic wand), selection, layer move, gradient, hand and
// eyedropper. Each loads its check boxes from the profile when its tool is chosen and
// reports every change with the control as sender; the tool window stores it.
#pragma once
#include <QComboBox>
#include <QPushButton>

#include "brush/Gradient.h"
#include "brush/ToolModes.h"
#include "panels/colour/GradientListView.h"
#include "toolwindow/options/OptFrame.h"
#include "ui/ItemPicker.h"

namespace zv {

class CAppProfile;

// A push button that reports when the mouse is released over it.
class TReleaseButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
  std::function<void(TReleaseButton*)> OnRelease;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class TFrameOptFillFigure : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptFillFigure(QWidget* parent = nullptr);
  SNumRow& NumDens;
  QCheckBox *chkFixRaito, *chkCenter, *chkAntiAlias;
  void initView(TToolSubKind k, const CAppProfile& p);
  void setToolDens(int percent) { NumDens.num.SetValue(float(percent)); }
};

class TFrameOptSeedFill : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptSeedFill(QWidget* parent = nullptr);
  SNumRow &NumColorDiff, &NumDens;
  QCheckBox *chkDispImage, *chkAntiAlias;
  void initView(TToolSubKind k, const CAppProfile& p);
  void setToolDens(int percent) { NumDens.num.SetValue(float(percent)); }
};

class TFrameOptSelect : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptSelect(QWidget* parent = nullptr);
  TReleaseButton* btnExecute;
  QCheckBox *chkFixRaito, *chkCenter, *chkAntiAlias;
  void initView(TToolSubKind k, const CAppProfile& p);
};

class TFrameOptLayerMove : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptLayerMove(QWidget* parent = nullptr);
  TReleaseButton* btnExecute;
  QCheckBox *CheckLayerMoveWithKey, *CheckLayerMoveClickSelect;
  void initView(const CAppProfile& p);
};

class TFrameOptGradation : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptGradation(QWidget* parent = nullptr);
  // The gradients of the tool window's gradient set, dropping down its pop-up; its
  // selection is reported like the other controls.
  TGradientListView* FDrpGrad;
  void attachGrad(CGradMngr* m) { FDrpGrad->Attach(m); }
  // The tool window switches the editor on a double click with its option.
  void setSupportEditDailog(TListViewCommandType c, bool enable);
  QComboBox* cmbGrad;
  TzVGlyphButton *FBtnReturn, *FBtnInfinit;
  SNumRow &NumRepeat, &NumDens;
  QCheckBox* chkRemind;
  // Shows a gradient's attributes; allowOwn enables the own-settings box.
  void initView(const SGradAttr& a, bool allowOwn);
  // The attributes the frame shows.
  SGradAttr attributes(const SGradAttr& base) const;
  void setToolDens(int percent) { NumDens.num.SetValue(float(percent)); }

 protected:
  void resizeEvent(QResizeEvent*) override;
};

class TFrameOptGrabber : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptGrabber(QWidget* parent = nullptr);
  QComboBox* cmbSize;
  QCheckBox* chkDoubleClick;
  void initView(int sizeIndex, bool doubleClick);
};

class TFrameOptEyedropper : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptEyedropper(QWidget* parent = nullptr);
  QCheckBox* chkPickupWhileDragging;
  void initView(bool pickup);
};

}  // namespace zv
