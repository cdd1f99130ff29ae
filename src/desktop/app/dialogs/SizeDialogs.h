// The canvas-size dialog (a new canvas and the anchor the old picture keeps) and the
// image-size dialog (a new pixel size and resolution for resampling). Both show each
// side in pixels and in a chosen unit (percent of the current size, inches, cm, mm)
// and keep the two in step; each side is kept as last typed, in its unit.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <array>

#include "app/dialogs/DialogRun.h"
#include "app/dialogs/LengthUnits.h"
#include "ui/PopBase.h"

namespace zv {

enum TImageSizePosition : uint8_t {
  ispLeftTop, ispCenterTop, ispRightTop, ispLeftMiddle, ispCenterMiddle, ispRightMiddle,
  ispLeftBottom, ispCenterBottom, ispRightBottom
};

struct SCanvasSizeValue {
  int32_t width = 0, height = 0;
  TImageSizePosition anchor = ispCenterMiddle;
};
struct SImageSizeValue {
  int32_t width = 0, height = 0, resolution = 72;
};

// The anchor: nine cells in a 3 × 3 grid; a press selects the cell under it.
class TSizePositionControl : public QWidget {
  Q_OBJECT
 public:
  explicit TSizePositionControl(QWidget* parent = nullptr);
  TImageSizePosition FPosition = ispCenterMiddle;
  // The nine cells for the control's size now.
  std::array<QRect, 9> FPositionRect() const;
  // The cell under (x, y); -1 on the border.
  int cellAt(int x, int y) const;
  void pressAt(int x, int y);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
};

class TSizeFormBase : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TSizeFormBase(QWidget* parent);
  ~TSizeFormBase() override;
  SDlgNum NumPixelW, NumPixelH, NumWidth, NumHeight;
  QComboBox *CmbWidth, *CmbHeight;
  QLabel* LblSize;
  QGroupBox *GrpPixel, *GrpUnit;
  bool FParamChanging = false;
  int32_t FInitW = 8, FInitH = 8;
  float FWidth = 8, FHeight = 8;
  TUnitType FWidthUnit = utpixel, FHeightUnit = utpixel;
  // The kept sides in whole pixels at the dialog's resolution.
  int32_t ResultWidth() const { return ToWholePixels(sidePx(FWidth, FWidthUnit)); }
  int32_t ResultHeight() const { return ToWholePixels(sidePx(FHeight, FHeightUnit)); }
  virtual void ParamChange(const void* sender) = 0;

 protected:
  virtual float resolution() const = 0;
  float sidePx(float v, TUnitType u) const { return ConvertUnitValue(u, utpixel, v, resolution()); }
  // A kept side shown in unit u (percent of init).
  float sideIn(float v, TUnitType from, TUnitType u, int32_t init) const;
  void unitRange(TUnitType u, int32_t init, float& lo, float& hi) const;
  void open(int32_t w, int32_t h);
  void wire(std::initializer_list<SDlgNum*> nums);
  TUnitType widthUnit() const { return PercentListUnit(CmbWidth->currentIndex()); }
  TUnitType heightUnit() const { return PercentListUnit(CmbHeight->currentIndex()); }
  void showPixelCaption();
};

class TFormImageSize : public TSizeFormBase {
  Q_OBJECT
 public:
  TFormImageSize(int32_t w, int32_t h, int32_t dpi, QWidget* parent = nullptr);
  QCheckBox* ChkRelation;
  TSizePositionControl* FPosition;
  int32_t FDPI;
  void ParamChange(const void* sender) override;

 protected:
  float resolution() const override { return float(FDPI); }
};

class TFormResolution : public TSizeFormBase {
  Q_OBJECT
 public:
  TFormResolution(int32_t w, int32_t h, int32_t dpi, QWidget* parent = nullptr);
  SDlgNum NumResolution;
  QCheckBox* ChkConstraint;
  void ParamChange(const void* sender) override;

 protected:
  float resolution() const override { return float(ToWholePixels(NumResolution.value())); }
};

// True when OK was pressed and the size changed; then the value holds the new size and
// the anchor. An unchanged size writes nothing, whatever anchor was chosen.
bool ExecCanvasSizeDialog(SCanvasSizeValue& value, int32_t dpi);
// True when OK was pressed and the width, height or resolution changed.
bool ExecImageSizeDialog(SImageSizeValue& value);

}  // namespace zv
