// The print preview form: the printed size (fitted or by scale), the position (centred
// or at an offset), the repeats across and down and the units of every length, over a
// miniature of the sheet on which the picture can be dragged. It returns the placement;
// the document window prints with it.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <functional>

#include "app/dialogs/DialogRun.h"
#include "app/dialogs/LengthUnits.h"
#include "docview/PrintLayout.h"
#include "ui/MemoryGraphic.h"
#include "ui/PopBase.h"

namespace zv {

class TDrawWindow;

// Draws the tiled picture into a rectangle of the image: repeats (across, down) and the
// quality (1 fast, 4 fine).
using TFormPrintDrawEvent = std::function<void(TMemoryGraphic& image, const sRect& rect, sSize repeat, int32_t quality)>;

struct TRangeSingle {
  float MinValue = 0, MaxValue = 0;
};

enum TPrintPreviewPart : uint8_t { pppNone, pppLeftTop, pppRightTop, pppLeftBottom, pppRightBottom, pppInner };

// The modal results besides Cancel.
constexpr int kPrintResultPrint = 1, kPrintResultCancel = 2, kPrintResultDone = 8;

class TFormPrint;

// The preview box: shows the sheet and the picture layer, and hands the mouse to the form.
class TPrintPreviewBox : public QWidget {
  Q_OBJECT
 public:
  TPrintPreviewBox(TFormPrint& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TFormPrint& m_form;
};

class TFormPrint : public TDialogBaseForm {
  Q_OBJECT
 public:
  static constexpr int kBoxSide = 248;
  explicit TFormPrint(QWidget* parent = nullptr);

  // Fills the form from the placement for a picture of imageSize at imagePpi and the
  // printer's facts; false when the picture or the printer cannot be used.
  bool PreparePrint(const TPrintValue& v, sSize imageSize, int32_t imagePpi, const TPrinterInfo& printer);
  bool StorePrintValue(TPrintValue& v) const;
  void FitPrintToPage();
  void CenterPrint();
  void DrawPage();
  void DrawWork(bool fine = true);
  TPrintPreviewPart partAt(QPoint p) const;
  void beginDrag(QPoint p);
  void dragTo(QPoint p);
  void endDrag();
  void paintBox(QPainter& p) const;

  sSize FImageSize{0, 0};
  int32_t FImagePPI = 0;
  TPrinterInfo FPrinterInfo;
  SPrintSizeF FPrintSize, FPrintOffset;
  bool FPrepared = false, FSizeChanging = false;
  TPrintPreviewPart FDragPart = pppNone;
  QPoint FLastPos;
  TMemoryGraphic FImage, FWork;
  sRect FInnerRect{0, 0, 0, 0}, FWorkRect{0, 0, 0, 0};
  // The allowed scale in percent: logical (dots per pixel) and physical.
  TRangeSingle FScaleRange, FPhysicalRange;
  TFormPrintDrawEvent FOnDrawWork;

  TPrintPreviewBox* BoxPreview;
  QCheckBox *ChkAutoSize, *ChkCenter, *ChkRepeat, *ChkImage, *ChkPrinter;
  SDlgNum NumX, NumY, NumW, NumH, NumScale, NumRepeatX, NumRepeatY;
  QComboBox *CmbX, *CmbY, *CmbW, *CmbH, *CmbScale;
  QGroupBox *GrpImage, *GrpPrinter;
  QLabel *LblImageW, *LblImageH, *LblPPI;
  QComboBox *CmbImageW, *CmbImageH;
  QLabel *LblPrinterName, *LblPaperName, *LblPaperW, *LblPaperH, *LblResolution, *LblColor, *LblOrientation;
  QComboBox *CmbPaperW, *CmbPaperH;
  QPushButton *BtnSetup, *BtnEnd;

 private:
  bool physicalScale() const { return CmbScale->currentIndex() == 0; }
  float resX() const { return float(FPrinterInfo.DPI.x); }
  float resY() const { return float(FPrinterInfo.DPI.y); }
  void showPosition();
  void showSize();
  void showScale();
  void showImageLabels(const char* format);
  void showPrinterLabels(const char* format);
  void positionChanged();
  void sizeChanged(const void* sender);
  void repeatChanged();
  void autoSizeClicked();
  void centerClicked();
  void repeatClicked();
  void foldGroups();
  void setupPrinter();
  void enableControls();
};

// The form for a placement and picture; 2 when no printer exists, the form cannot be
// prepared, it was cancelled or storing fails; otherwise 1 (Print) or 8 (Done) with the
// placement stored.
int ExecPrintPreview(TPrintValue& value, sSize imageSize, int32_t imagePpi, const TFormPrintDrawEvent& draw);
// The window's preview: the form with its placement, printing when it closes with Print.
// Print failures go to showError.
bool PrintPreview(TDrawWindow& w, const std::function<void(const std::string&)>& showError = {});

}  // namespace zv
