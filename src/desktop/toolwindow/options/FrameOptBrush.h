// The option frames of the painting tools: brush values, drawing method, stroke values,
// pressure and density distribution, the nib picture with its sample stroke, and the
// container that stacks them in collapsible panels. The frames own no brush: the tool
// window fills them from its working copy and writes back what they report.
#pragma once
#include <QPushButton>
#include <QScrollArea>
#include <array>

#include "brush/modedef2.h"
#include "toolwindow/options/OptFrame.h"
#include "ui/ItemPicker.h"
#include "ui/NibControls.h"
#include "ui/PresetPreview.h"

namespace zv {

class CAppProfile;

class TFrameOptBrush : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptBrush(QWidget* parent = nullptr);
  SNumRow &NumBrushMaxRadius, &NumBrushMinRadius, &NumBrushDens, &NumBrushBlur, &NumBrushEffect, &NumBrushSpace,
      &NumBrushBlurStrength, &NumBrushExposure, &NumBrushScale;
  TPaintMode FPaintMode = pmPencil6;
  bool FChangeDisplay = false;
  void initView(TPaintMode m, const TPaintParam& brush);
  void changeNumLimit(TPaintMode m);
  void setToolDens(int percent) { NumBrushDens.num.SetValue(float(percent)); }
  int getOptHeight() const;
  // The size edit's format follows the size (one decimal below 10).
  void updateSizeFormat();
  // Mouse press, move and release on the size slider (the tool window shows the ghost).
  std::function<void(Qt::MouseButton)> OnSizeMouseDown, OnSizeMouseUp;
  std::function<void(Qt::MouseButtons)> OnSizeMouseMove;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void rowSynced(SNumRow& r) override;
};

class TFrameOptGamma : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptGamma(QWidget* parent = nullptr);
  TPressureGamma* FPrsGamma;
  SNumRow& NumGamma;
  QCheckBox *chkDens, *chkSize;
  int getOptHeight() const { return height() + 5; }

 protected:
  bool syncOther(const void* sender) override;
  void rowSynced(SNumRow& r) override;
  void changeEvent(QEvent* e) override;

 private:
  // The check boxes take the width their captions need in the frame's font: beside the
  // curve when they fit there, else below it across the row.
  void layoutChecks();
};

class TFrameOptDistribute : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptDistribute(QWidget* parent = nullptr);
  SNumRow& NumFlat;
  void initView(TPaintMode m, const TPaintParam& brush);
  static bool canShow(TPaintMode m) { return m > pmDodge3; }
  int getOptHeight() const;
};

class TFrameOptStroke : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptStroke(QWidget* parent = nullptr);
  SNumRow& NumSmoothLevel;
  QCheckBox* chkAntiAlias;
  int FInitTopAA = 0;
  void initView(TPaintMode m);
  static bool canShow(TPaintMode m) { return m > pmDodge3; }
  int getOptHeight() const;
};

class TFrameOptStrokeMethod : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptStrokeMethod(QWidget* parent = nullptr);
  // In sub-kind order: free hand, line, curve, polyline, rectangle, ellipse, polygon.
  std::array<TzVGlyphButton*, 7> FBtns{};
  TToolSubKind getSubMode() const;
  // Puts the button of the sub-kind down without a report.
  void setSubmode(TToolSubKind k);
  // Puts the button down with a report, so the tool window learns the new sub-mode.
  void setSubmode(TSubPaintMode m);
  int getOptHeight() const { return isVisible() ? 40 : 0; }
};

// The nib picture: the nib control on the left and a sample stroke on the right.
class TFrameOptBrushImage : public TOptFrame {
  Q_OBJECT
 public:
  explicit TFrameOptBrushImage(QWidget* parent = nullptr);
  TAspectRotation* FAspRot;
  TBrushStrokePreview* FStrokePreview;
  const TPaintParam* FPaintParam = nullptr;
  void changePaintParam(const TPaintParam& p) { FAspRot->SupportAspect = p.supports(ppAspect); }
  void changePaintMode(TPaintMode m);
  void setShapeImage(const TPaintParam& p, bool updatePreview, bool updateShapeImage);
  void UpdatePreview();

 protected:
  bool syncOther(const void* sender) override { return sender == FAspRot; }
  void resizeEvent(QResizeEvent*) override;
};

// A category panel: a header that collapses and expands its one frame.
class TCategoryPanel : public QWidget {
  Q_OBJECT
 public:
  TCategoryPanel(const QString& caption, QWidget* body, QWidget* parent);
  static constexpr int kHeaderHeight = 18;
  bool Collapsed() const { return FCollapsed; }
  void SetCollapsed(bool c);
  void SetBodyHeight(int h);
  QWidget* Body() const { return FBody; }
  std::function<void(TCategoryPanel*)> OnExpand, OnToggled;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QString FCaption;
  QWidget* FBody;
  bool FCollapsed = false;
  int FBodyHeight = 0;
};

class TFrameOptBrushUtil : public QWidget {
  Q_OBJECT
 public:
  TFrameOptBrushUtil(CAppProfile& profile, QWidget* parent = nullptr);
  TFrameOptBrushImage* FrameOptBrushImage;
  TFrameOptBrush* FrameOptBrush;
  TFrameOptStrokeMethod* FrameOptStrokeMethod;
  TFrameOptStroke* FrameOptStroke;
  TFrameOptGamma* FrameOptGamma;
  TFrameOptDistribute* FrameOptDistribute;
  TCategoryPanel *CategoryPanelBrush, *CategoryPanelStrokeMethod, *CategoryPanelStroke, *CategoryPanelGamma,
      *CategoryPanelDistribute;
  QScrollArea* CategoryPanelGroupBrush;
  TzVGlyphButton* FBtnToolSave;
  QLabel* lblToolName;
  TPaintMode FPaintMode = pmPencil6;
  bool FUpdate = false;

  std::function<void(const void* sender)> OnChange;
  std::function<void()> OnToolSave;
  // Hands the container's notifications down to every inner frame.
  void init();
  void initView(TPaintMode m, TToolSubKind sub, const TPaintParam& brush);
  // Fills every number and check box from a brush; the fill reports nothing.
  void setParam(const TPaintParam& p, bool updatePreview, bool updateShapeImage);
  void changePaintParam(const TPaintParam& p) { FrameOptBrushImage->changePaintParam(p); }
  void setToolDens(int percent) { FrameOptBrush->setToolDens(percent); }
  void UpdatePreview() { FrameOptBrushImage->UpdatePreview(); }
  // The wheel over the panels: a document window under the mouse takes it first.
  std::function<bool(int delta)> OnWheelToDocument;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void relayout();
  CAppProfile& FProfile;
  QWidget* FGroup;
};

}  // namespace zv
