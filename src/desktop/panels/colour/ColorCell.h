// Colour cells: the one-colour cell that opens the colour picker dialog when clicked
// (optionally showing the colour it started with above the chosen one), and the tool
// window's foreground/background pair with its exchange corner and the live pick-up
// of colours while the eyedropper samples the canvas.
#pragma once
#include <QWidget>
#include <functional>

#include "ui/ColorManager.h"
#include "ui/MemoryGraphic.h"

namespace zv {

class TCustomColorCell : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomColorCell(QWidget* parent = nullptr);
  ~TCustomColorCell() override;
  // Redraws the cell's image; false when nothing could be drawn.
  virtual bool RebuildImage() { return parentWidget() != nullptr; }
  virtual TColorPickerValue SelectColor() const { return FSelectColor.Colors(); }
  virtual void SetSelectColor(const TColorPickerValue& v);
  void SetPickupColor(const TColorPickerValue& v);
  void SetBounds(int x, int y, int w, int h);
  void Paint() { update(); }
  const TMemoryGraphic& Image() const { return FImage; }
  std::function<void(TCustomColorCell*)> OnChange;

 protected:
  void DoChange() {
    if (OnChange) OnChange(this);
  }
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  TColorManager FSelectColor, FPickupColor;
  TMemoryGraphic FImage;
};

enum TPickerColorCellPart : uint8_t { pccNonClient, pccSelectColor, pccInitialColor };

class TPickerColorCell : public TCustomColorCell {
  Q_OBJECT
 public:
  explicit TPickerColorCell(QWidget* parent = nullptr);
  bool RebuildImage() override;
  TColorPickerValue InitialColor() const { return FInitialColor.Colors(); }
  void SetInitialColor(const TColorPickerValue& v);
  bool CallPickerDialog = true;
  void SetDrawInitialColor(bool v);
  bool IsOpenDialog() const { return FOpenDialog; }
  TPickerColorCellPart GetPartFromPoint(int x, int y) const;
  // A left press at a client point: the host's handler first, then the dialog.
  void LeftDown(int x, int y);
  std::function<void(TPickerColorCell*, int x, int y)> OnMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  bool FDrawInitialColor = false, FOpenDialog = false;
  TColorManager FInitialColor;
};

enum TTwinColorCellPart : uint8_t { tccNonClient, tccForegroundColor, tccBackgroundColor, tccExchangeColor };
enum TTwinColorCelStatusFlag : uint8_t { tccsPickupForegroundColor = 1, tccsPickupBackgroundColor = 2 };

class TTwinColorCell : public TCustomColorCell {
  Q_OBJECT
 public:
  explicit TTwinColorCell(QWidget* parent = nullptr);
  bool RebuildImage() override;
  TColorPickerValue ForegroundColor() const;
  void SetForegroundColor(const TColorPickerValue& v);
  TColorPickerValue BackgroundColor() const;
  void SetBackgroundColor(const TColorPickerValue& v);
  TColorPickerValue SelectColor() const override;
  void SetSelectColor(const TColorPickerValue& v) override;
  // The chosen colours in a model's own order (also while picking).
  void SetSelectColors(float A1, float A2, float A3, TColorPickerSpace ASpace);
  void ExchangeColors();
  void SetActivate(bool v);
  TTwinColorCellPart ActivePart() const { return FActivePart; }
  void SetActivePart(TTwinColorCellPart v);
  TTwinColorCellPart GetPartFromPoint(int x, int y) const;
  void StartPickupForeground() { FStatus = tccsPickupForegroundColor; }
  void StartPickupBackground() { FStatus = tccsPickupBackgroundColor; }
  void EndPickupForeground() { endPickup(tccsPickupForegroundColor); }
  void EndPickupBackground() { endPickup(tccsPickupBackgroundColor); }
  uint8_t Status() const { return FStatus; }
  void LeftDown(int x, int y);
  void LeftDoubleClick(int x, int y);
  std::function<void(TTwinColorCell*)> OnActivePartChange;
  std::function<void(TTwinColorCell*, int x, int y)> OnMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void endPickup(uint8_t flag);
  void changed() {
    DoChange();
    RebuildImage();
    Paint();
  }
  TColorManager FBackgroundColor, FBGPickupColor;
  bool FActivate = true;
  TTwinColorCellPart FActivePart = tccForegroundColor;
  uint8_t FStatus = 0;
};

// The dialog the cells open; replaceable so that a test can answer for the user.
extern std::function<bool(TColorPickerValue&)> CellPickerDialog;

}  // namespace zv
