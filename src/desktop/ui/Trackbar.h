// The graphic track bars: a plain slider (horizontal, vertical or a rotary ring with a
// hand) and the labelled wide bar of the tool option frames. Both hold a position from
// 0 to 1 and know no number model; owners convert, optionally through the filters.
#pragma once
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"

namespace zv {

enum TGraphicTrackbarOrientation : uint8_t { gtHorizontal, gtVertical, gtClockWise, gtCounterClockWise };
enum TGraphicTrackbarAlignRot : uint8_t { gtTop, gtRight, gtBottom, gtLeft };
enum TzVTrackbarType : uint8_t { Type1, Type2, Type3 };
enum TGradationType : uint8_t { GradHorizontal, GradVertical };
enum TLabelAlign : uint8_t { laLeft, laRight };
using TPositionFilterEvent = std::function<void(QObject* sender, float& position)>;

// Picture helpers over a decoded PNG (a QImage of Format_ARGB32).
void DrawPngImage(TMemoryGraphic& img, int DX, int DY, int H, int W, int SY, int SX, const QImage& png);
void CopyPngImage(TMemoryGraphic& img, int DX, int DY, int H, int W, int SY, int SX, const QImage& png);
bool FillCheckPattern(TMemoryGraphic& img, const TRect& R, TSize Cell, TBlendProc BlendRGB, TBlendProc BlendA,
                      TColor32 ColA, TColor32 ColB);

// The mapping of a control point to a position, shared by both bars.
float RotaryPosFromPoint(int X, int Y, int W, int H, TGraphicTrackbarAlignRot align);

// What both bars share: the position and its filters, the orientation, the picture they
// draw into and show as it is, and the press that drags.
class TTrackbarBase : public QWidget {
  Q_OBJECT
 public:
  explicit TTrackbarBase(QWidget* parent) : QWidget(parent) {}
  float Position() const;  // through OnOutFilter
  // Clamped to 0 .. 1 and through OnInFilter; a change redraws and reports.
  void SetPosition(float p);
  TGraphicTrackbarOrientation Orientation() const { return FOrientation; }
  bool CenterLine() const { return FCenterLine; }
  const TMemoryGraphic& Image() const { return FImage; }

  QWidget* FocusControl = nullptr;
  TPositionFilterEvent OnInFilter, OnOutFilter;

 protected:
  virtual void DoChange() = 0;
  virtual void redrawImage() = 0;
  // Lays out the inner rectangle for the orientation (horizontal: as given) and sizes
  // the picture to the control.
  virtual void layoutInner() = 0;
  void layoutInnerAs(const TRect& horizontal);
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

  TGraphicTrackbarOrientation FOrientation = gtHorizontal;
  TGraphicTrackbarAlignRot FAlignRot = gtTop;
  float FPosition = 0;
  bool FDown = false;
  TRect FInnerRect{3, 3, 3, 3};
  TMemoryGraphic FImage;
  bool FCenterLine = false;
};

class TGraphicTrackbar : public TTrackbarBase {
  Q_OBJECT
 public:
  explicit TGraphicTrackbar(QWidget* parent = nullptr);
  float RawPosition() const { return FPosition; }
  void SetOrientation(TGraphicTrackbarOrientation o);
  TGraphicTrackbarAlignRot AlignRot() const { return FAlignRot; }
  void SetAlignRot(TGraphicTrackbarAlignRot a);
  void SetCenterLine(bool b);
  bool Down() const { return FDown; }
  void SetDown(bool b) { FDown = b; }
  // The position a press at (X, Y) gives.
  float PosFromPoint(int X, int Y) const;
  // What a press or a drag at (X, Y) does (also fed from a pop-up's opening press).
  void DragTo(int X, int Y);

  std::function<void(TGraphicTrackbar*)> OnChange;

 protected:
  void DoChange() override {
    if (OnChange) OnChange(this);
  }
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void layoutInner() override;
  void redrawImage() override;
};

class TLabeledGraphicTrackbar : public TTrackbarBase {
  Q_OBJECT
 public:
  explicit TLabeledGraphicTrackbar(QWidget* parent = nullptr);
  float PositionMax = 1.0f;
  TzVTrackbarType DrawType = Type1;
  void SetOrientation(TGraphicTrackbarOrientation o);
  void SetCenterLine(bool b);
  void SetIconImage(const QImage& png);
  bool HasIconImage() const { return !FPngIcon.isNull() && FPngIcon.width() > 0 && FPngIcon.height() > 0; }
  void SetGradationType(TGradationType g);
  void SetCaption(const QString& s);
  float PosFromPoint(int X, int Y) const;
  bool CursorEnter() const { return FIsCursorEnter; }
  void Repaint();

  std::function<void(TLabeledGraphicTrackbar*)> OnChange;

 protected:
  void DoChange() override {
    if (OnChange) OnChange(this);
  }
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void deriveCorners();
  void layoutInner() override;
  void redrawImage() override;
  void pressOrDrag(int X, int Y);
  QImage FPngIcon;
  uint32_t FLabelFormat;
  TLabelAlign FLabelAlign = laLeft;
  TColor32 FInnerRectBgColor;
  TColor32 FBarColor1 = MakeColor32(200, 227, 243, 255), FBarColor2 = MakeColor32(128, 196, 247, 255);
  TGradationType FGradationType = GradHorizontal;
  TColor32 FTopLeftColor = 0, FTopRightColor = 0, FBottomLeftColor = 0, FBottomRightColor = 0;
  bool FIsCursorEnter = false;
  int FMinimumWidth = 0;
  QString FCaption;
};

}  // namespace zv
