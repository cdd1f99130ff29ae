// The controls that show and steer the document view from outside the document window:
// the magnifier (an enlarged, rotated neighbourhood of one point with a crosshair), the
// navigator (the whole document with the visible part as a frame that can be dragged,
// jumped to and rotated) and the view grabber (a ring for the rotation, a bar for the
// zoom, round and picture buttons). Their arithmetic is in plain functions.
#pragma once
#include <QWidget>
#include <array>
#include <functional>

#include "pixels/TTC.h"
#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"

namespace zv {

// ---- navigator arithmetic ----------------------------------------------------------------------

struct TNavigatorLayout {
  // Stays false for a document without width or height; the other fields are then not to be used.
  bool valid = false;
  TRect rect{0, 0, 0, 0};  // the preview with its 2-pixel frame, in the control
  // Preview pixels per document pixel, and preview pixels per view pixel. They are equal at
  // display scale 1.
  float rate = 0, borderRate = 0;
};
// W and H are the control's size, dw and dh the document's. The display scale must not be zero,
// since it divides the rate.
TNavigatorLayout NavigatorLayout(int W, int H, int dw, int dh, bool useForce, TSize force, float displayScale);
// The view frame's corners (top-left, top-right, bottom-right, bottom-left of the view).
std::array<TPointSingle, 4> NavigatorFrame(const TRect& previewRect, float rate, float borderRate, TPoint center,
                                           TSize clientSize, float rotation);
// The document point under a control point.
TPoint NavigatorDocPoint(QPoint p, const TRect& previewRect, float rate, const std::array<TPointSingle, 4>& frame,
                         bool reverse);
// Needs the same rotation the frame was built with, otherwise the corners are not turned back
// upright.
bool NavigatorInFrame(TPointSingle p, const std::array<TPointSingle, 4>& frame, float rotation);

// What shows behind translucent pixels: white for lbNone, the pixel left as it is for lbCanvas, a
// checkerboard for lbTransparent.
enum TLoupeBackground : uint8_t { lbNone, lbCanvas, lbTransparent };

// Keeps no reference to the source: DrawImages takes a snapshot, and changing the factor or the
// grid clears it until the owner draws again.
class TLoupeControl : public QWidget {
  Q_OBJECT
 public:
  explicit TLoupeControl(QWidget* parent = nullptr);
  float Magnification() const { return FMagnification; }
  void SetMagnification(float m);
  bool Grid() const { return FGrid; }
  void SetGrid(bool g);
  TLoupeBackground Background = lbNone;
  void SetBGStatus(bool visCanvasColor, bool visCheckerboard);
  void ClearImage();
  void DrawImages(const TMTC& src, int X, int Y, float rot);
  const TMemoryGraphic& Image() const { return FImage; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void drawCrosshair();
  // The full picture including its frame; FWork holds just the interior and is reused while the
  // size stays the same.
  TMemoryGraphic FImage{4, 4, 0};
  TMTC FWork;
  float FMagnification = 1;
  bool FGrid = true;
};

// Bit flags that may be combined: the first asks the owner for new preview pixels, the second
// redraws the frame over the existing ones.
enum TPreviewState : uint8_t { psModifyImage = 1, psModifyBorder = 2 };
enum TPreviewDragState : uint8_t { pdsNone, pdsInnerBorderMove, pdsOuterBorderMove, pdsRotation };

// Holds a copy of the view's centre, scale, rotation and size. The owner pushes changes in through
// the setters, and drags come back through the callbacks, which may be left empty.
class TPreviewControl : public QWidget {
  Q_OBJECT
 public:
  explicit TPreviewControl(QWidget* parent = nullptr);
  QWidget* Window() const { return FWindow; }
  void SetWindow(QWidget* w);
  void SetClientSize(TSize s);
  TSize DisplaySize() const { return FDisplaySize; }
  void SetDisplaySize(TSize s);
  void SetDisplayCenter(TPoint p);
  float DisplayScale() const { return FDisplayScale; }
  void SetDisplayScale(float s);
  float DisplayRotation() const { return FDisplayRotation; }
  void SetDisplayRotation(float r);
  bool UseForce() const { return FUseForce; }
  void SetUseForce(bool b);
  TSize ForceSize() const { return FForceSize; }
  void SetForceSize(TSize s);
  // ReverseMove mirrors the pointer through the preview's middle before it becomes a centre.
  // CounterRotate set makes the frame turn with the pointer, unset against it.
  bool ReverseMove = false, CounterRotate = true;
  TRect InnerRect() const {
    return {FPreviewRect.Left + 2, FPreviewRect.Top + 2, FPreviewRect.Right - 2, FPreviewRect.Bottom - 2};
  }
  // Can be negative before the first valid layout, when the rectangle is still empty; buffer sizes
  // are therefore raised to at least 1.
  int InnerWidth() const { return FPreviewRect.Right - FPreviewRect.Left - 4; }
  int InnerHeight() const { return FPreviewRect.Bottom - FPreviewRect.Top - 4; }
  float Rate() const { return FRate; }
  const std::array<TPointSingle, 4>& Frame() const { return FBorder; }
  const TMTC& Preview() const { return FPreview; }
  const TMemoryGraphic& Image() const { return FImage; }
  TPreviewDragState DragState() const { return FDragState; }
  void UpdatePreview(uint8_t AState);
  // The drag threshold of rotation drags (the desktop's start-drag distance).
  int DragThreshold = 4;

  // Has to fill the given buffer, which matches the two sizes passed once a layout is valid. It
  // runs inside UpdatePreview.
  std::function<void(TPreviewControl*, TMTC&, int, int)> OnDrawImage;
  std::function<void(TPreviewControl*, int, int)> OnDisplayCenterChange;
  std::function<void(TPreviewControl*, float)> OnDisplayRotationChange;
  std::function<void(TPreviewControl*)> OnResize;
  std::function<void(Qt::KeyboardModifiers, int, QPoint)> OnMoueWheel;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  bool layout();
  void relayout();
  void calcFrame();
  float angleOf(QPoint p) const;
  void redraw();
  QWidget* FWindow = nullptr;
  TMemoryGraphic FImage{1, 1, 0};
  TMTC FPreview;
  TSize FClientSize{0, 0}, FDisplaySize{0, 0};
  TPoint FDisplayCenter{0, 0};
  // The rotation is in radians, unlike the grabber's.
  float FDisplayScale = 1, FDisplayRotation = 0, FDisplayCos = 1, FDisplaySin = 0;
  TRect FPreviewRect{0, 0, 0, 0};
  float FBorderRate = 0, FRate = 0;
  // Pending TPreviewState flags, back at zero after each redraw.
  uint8_t FState = 0;
  std::array<TPointSingle, 4> FBorder{};
  // Tells a rotation drag from a click, which resets the rotation on release.
  bool FDraged = false;
  QPoint FLastPosition;
  // Rotation plus pointer angle at the press, not the rotation alone. At rotation 0.5 and angle
  // 0.2 it is 0.7, so subtracting an unchanged angle gives 0.5 again.
  float FLastRotation = 0;
  TPreviewDragState FDragState = pdsNone;
  TPointSingle FBorderCenterDiffPos{0, 0};
  bool FUseForce = false;
  TSize FForceSize{32, 32};
};

// ---- view grabber --------------------------------------------------------------------------------

enum TGrabberControlPart : uint8_t {
  // The order matters: hint texts are indexed by it, DrawImages loops over ranges of it, and
  // DrawPart subtracts the first button or picture to get an index.
  gcNone, gcRotation, gcScale, gcButton000, gcButton090, gcButton180, gcButton270, gcButtonZoomIn,
  gcButtonZoomOut, gcRoundScale, gcRoundRotation, gcZoomCancel, gcActualPixel, gcFlipHorizon
};

// Expects a finite angle in degrees, since it wraps by repeated steps of 360.
float GrabberRotation(float r);
float GrabberZoomIn(float scale);
float GrabberZoomOut(float scale);
// Expects t from 0 to 1; moveTo clamps before calling.
float GrabberScaleOfBar(float t);
float GrabberBarOfScale(float s);
float GrabberSteppedScale(float s);

// Rectangles are relative to the control's top left corner, with right and bottom edges exclusive
// in hit tests.
struct TGrabberLayout {
  TRect ring, bar, buttons[6], pictures[3];
  TSize size;
};
TGrabberLayout GrabberLayout(TGrabberSize sizeType, int gw, int gh, int iw, int ih);

// Edits a scale and a rotation and reports them through OnChange. It does not touch the document
// view itself, so the owner reads the values and applies them.
class TGrabberControl : public QWidget {
  Q_OBJECT
 public:
  explicit TGrabberControl(QWidget* parent = nullptr);
  float Scale() const { return FScale; }
  void SetScale(float s);
  float Rotation() const { return FRotation; }
  void SetRotation(float r);
  bool Reverse() const { return FIsReverse; }
  void SetReverse(bool b);
  // The pressed part, valid from press to release. In OnChange it tells a knob drag or a picture
  // button from a value set by the owner, where it is gcNone unless a press is under way.
  TGrabberControlPart DragPart() const { return FDragPart; }
  TGrabberControlPart ActivePart() const { return FActivePart; }
  bool changeSize(TGrabberSize s);
  TGrabberControlPart GetAreaType(int X, int Y) const;
  const TGrabberLayout& Layout() const { return FLayout; }
  TRect ScaleKnobRect() const;
  TRect RotationKnobRect() const;
  void PaintTo(QPainter& p, int X, int Y) const;
  void DrawImages();
  const TMemoryGraphic& Image() const { return FImage; }
  // Stepping from the profile (exactly one of Shift and this gives stepped input).
  bool ForceDispParam = false;

  // Enter and exit bracket a knob drag, while OnChange fires in between for each changed value.
  // Each may be left empty.
  std::function<void(TGrabberControl*)> OnChange, OnGrabberEnter, OnGrabberExit;

 protected:
  // Standing over a document window, it draws itself there.
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void press(QPoint p, bool doubleClick);
  void moveTo(QPoint p, bool stepping);
  void DrawPart(TGrabberControlPart part, bool highlighted);
  void SetActivePart(TGrabberControlPart p);
  void updateHint(TGrabberControlPart part);
  TMemoryGraphic FImage{1, 1, 0};
  float FScale = 1, FRotation = 0;
  bool FIsReverse = false;
  // Active is the highlighted part, drag the pressed one, hint the one FHint was built for. They
  // can differ, for instance when the pointer leaves a knob during a drag.
  TGrabberControlPart FActivePart = gcNone, FDragPart = gcNone, FHintPart = gcNone;
  TGrabberSize FGrabberSizeType = gsMiddle;
  TGrabberLayout FLayout{};
  QString FHint;
};

}  // namespace zv
