// The four colour picker controls: the square picker (a field beside a bar, any of
// the nine layouts), the ring picker (a hue ring round a saturation/value square or
// an HLS triangle), the disc picker (a hue disc beside a bar) and the slider picker
// (three component bars above a palette field). Each holds its colour in a
// TColorManager, draws into a work image rebuilt only when the colour, layout,
// options or size change, and composes the indicators over a copy of it on paint.
//
// The mouse arithmetic is reachable without events (LeftDown, LeftMove, LeftUp take
// client coordinates), so tests drive it directly.
#pragma once
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/ColorManager.h"
#include "ui/MemoryGraphic.h"

namespace zv {

class TCustomColorPicker : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomColorPicker(QWidget* parent = nullptr);
  ~TCustomColorPicker() override;

  virtual void RebuildImage() = 0;
  virtual TColorPickerSpaces SupportSpaces() const { return 0; }
  TColorPickerSpace ColorSpace() const { return FType; }
  virtual void SetColorSpace(TColorPickerSpace v);
  bool SliderColorChange() const { return FSliderColorChange; }
  void SetSliderColorChange(bool v);
  bool AlwaysRgbPal() const { return FAlwaysRgbPal; }
  void SetAlwaysRgbPal(bool v);
  TColorPickerValue Colors() const;
  virtual void SetColors(const TColorPickerValue& v);
  bool Modified() const { return FModified; }

  TColorManager* Manager() const { return FManager.get(); }
  // Takes the manager over (the current one is freed); DetachManager hands it out.
  void AttachManager(std::unique_ptr<TColorManager> m);
  std::unique_ptr<TColorManager> DetachManager();

  // Composes the display image and asks for a repaint.
  void Paint();
  virtual void LeftDown(int x, int y) = 0;
  virtual void LeftMove(int x, int y) = 0;
  virtual void LeftUp() = 0;

  const TMemoryGraphic& Image() const { return FImage; }
  const TMemoryGraphic& Work() const { return FWork; }
  QPoint Margin() const { return FMargin; }
  int RebuildCount() const { return FRebuilds; }

  std::function<void(TCustomColorPicker*)> OnChange;

 protected:
  void DoChange() {
    if (OnChange) OnChange(this);
  }
  virtual void Compose() = 0;
  // Resizes both images, or clears the work image when the size is unchanged.
  bool prepareImages(int w, int h);
  void blendIndicator(int x, int y, int w, int h);
  void drawWell(const TRect& R);
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

  TColorPickerSpace FType = cpRGB;
  std::unique_ptr<TColorManager> FManager;
  const TMemoryGraphic* FPos = nullptr;
  bool FModified = false, FSliderColorChange = true, FAlwaysRgbPal = false;
  TMemoryGraphic FImage, FWork;
  QPoint FMargin{0, 0};
  int Pw = 11, Ph = 11, p = 5;
  int FRebuilds = 0;
};

// The colour's three components in its model's own order (r g b, h s v or h s l).
struct TPickerComps {
  float c[3];
};
TPickerComps PickerComps(const TColorManager& m, TColorPickerSpace s);

enum TColorPickerPart : uint8_t { cpNone, cpSquare, cpBar };

class TColorPicker : public TCustomColorPicker {
  Q_OBJECT
 public:
  explicit TColorPicker(QWidget* parent = nullptr);
  TColorPickerSpaces SupportSpaces() const override { return 511; }
  void RebuildImage() override;
  void SetColors(const TColorPickerValue& v) override;
  void LeftDown(int x, int y) override;
  void LeftMove(int x, int y) override;
  void LeftUp() override { FDragPart = cpNone; }
  const TRect& SquareRect() const { return FSquareRect; }
  const TRect& BarRect() const { return FBarRect; }
  TColorPickerPart DragPart() const { return FDragPart; }

 protected:
  void Compose() override;

 private:
  void apply(float c0, float c1, float c2);
  void applyField(int x, int y);
  void applyBar(int y);
  int FA = 0;
  TRect FSquareRect{0, 0, 0, 0}, FBarRect{0, 0, 0, 0};
  TColorPickerPart FDragPart = cpNone;
};

enum TTriangleColorPickerPart : uint8_t { tcpNone, tcpCircle, tcpArea };

class TTriangleColorPicker : public TCustomColorPicker {
  Q_OBJECT
 public:
  explicit TTriangleColorPicker(QWidget* parent = nullptr);
  TColorPickerSpaces SupportSpaces() const override { return 72; }
  void RebuildImage() override;
  void LeftDown(int x, int y) override;
  void LeftMove(int x, int y) override;
  void LeftUp() override { FDragPart = tcpNone; }
  const TRect& AreaRect() const { return FAreaRect; }
  int ImageSize() const { return FS; }

 protected:
  void Compose() override;

 private:
  void applyRing(int x, int y);
  void applyArea(int x, int y);
  int FS = 0;
  TRect FAreaRect{0, 0, 0, 0};
  TTriangleColorPickerPart FDragPart = tcpNone;
};

enum TCircleColorPickerPart : uint8_t { ccpNone, ccpCircle, ccpBar };

class TCircleColorPicker : public TCustomColorPicker {
  Q_OBJECT
 public:
  explicit TCircleColorPicker(QWidget* parent = nullptr);
  TColorPickerSpaces SupportSpaces() const override { return 432; }
  void RebuildImage() override;
  void LeftDown(int x, int y) override;
  void LeftMove(int x, int y) override;
  void LeftUp() override { FDragPart = ccpNone; }
  const TRect& CircleRect() const { return FCircleRect; }
  const TRect& BarRect() const { return FBarRect; }

 protected:
  void Compose() override;

 private:
  float radial() const;
  float barValue() const;
  void applyDisc(int x, int y);
  void applyBar(int y);
  int FA = 0, FD = 0;
  TRect FCircleRect{0, 0, 0, 0}, FBarRect{0, 0, 0, 0};
  TCircleColorPickerPart FDragPart = ccpNone;
};

class TSliderColorPicker : public TCustomColorPicker {
  Q_OBJECT
 public:
  explicit TSliderColorPicker(QWidget* parent = nullptr);
  TColorPickerSpaces SupportSpaces() const override { return 73; }
  void RebuildImage() override;
  void LeftDown(int x, int y) override;
  void LeftMove(int x, int y) override;
  void LeftUp() override { FDragIndex = -1; }
  const TRect& BarRect(int i) const { return FBarRect[i]; }
  const TRect& AreaRect() const { return FAreaRect; }
  int DragIndex() const { return FDragIndex; }

 protected:
  void Compose() override;

 private:
  void applyBarPoint(int i, int x);
  void applyFieldPoint(int x, int y);
  TRect FBarRect[3]{};
  TRect FAreaRect{0, 0, 0, 0};
  int FBarSpacing = 19;
  int FDragIndex = -1;
};

// 0 square, 1 slider, 2 ring, 3 disc.
int GetPickerType(const TCustomColorPicker* p);
// Swaps the picker for one of another kind, keeping its colour manager, options,
// bounds, parent and change handler; the old picker is freed.
bool ReplaceColorPicker(TCustomColorPicker*& Picker, int AType, TColorPickerSpace ASpace);
TCustomColorPicker* CreateColorPicker(int AType, QWidget* parent);

}  // namespace zv
