/*
 * Shows a page preview in which the user sets the position, size, scale and repeat count of a
 * printed picture, and starts the printing. The form keeps offset and tile size in printer dots;
 * the number fields are views of these in a chosen unit, and an edit is converted back to dots
 * before the preview is redrawn. PreparePrint must succeed first, since it sets the printer data
 * and the sheet rectangle that drawing and dragging rely on. FSizeChanging is raised while code
 * fills the fields, so that their change handlers stay quiet. The launchers at the end run the
 * form and write the settings back only for Print or Done.
 */
#include "app/dialogs/PrintPreviewDialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QPrinter>
#include <cmath>
#include <cstdio>

#include "docwindow/DrawWindow.h"
#include "ui/Printer.h"

namespace zv {

namespace {

// The order must match TUnitType, because unitOf casts the list index to it, and millimetres must
// stay last as the upper limit of that cast.
const char* const kUnitNames[] = {QT_TR_NOOP("dot"), QT_TR_NOOP("inch"), "cm", "mm"};
// Positions may run 25 metres either way from the sheet's corner.
constexpr float kPositionMaxMm = 25000;

// Lists start in millimetres. The index is set before the constructor connects any handler, so
// this first choice triggers no update.
QComboBox* unitList(QWidget* parent, int x, int y) {
  auto* c = new QComboBox(parent);
  for (const char* n : kUnitNames) c->addItem(QObject::tr(n));
  c->setCurrentIndex(utmm);
  c->setGeometry(x, y, 64, 22);
  return c;
}

// The clamp turns the index -1 of a list without a selection into 0, so the cast never leaves the
// known units.
TUnitType unitOf(const QComboBox* c) { return TUnitType(std::clamp(c->currentIndex(), 0, int(utmm))); }

// The format must take exactly one double. Text beyond 63 characters is cut off rather than
// written past the buffer; 210 with "%1.2f" gives "210.00".
QString formatted(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return QString::fromLatin1(buf);
}

// The number n shows dots in unit u at res, with its range given in millimetres.
void showLength(SDlgNum& n, TUnitType u, float dots, float res, float loMm, float hiMm) {
  // Dots are shown as whole numbers, other units with up to five significant digits, so 297.123 mm
  // appears as 297.12.
  n.edt->SetFormatString(u == utpixel ? "%1.0f" : "%1.5g");
  n.num.Amount = (u == utpixel || u == utmm) ? 1.0f : 0.1f;
  // The value and both limits go in together, already in the new unit. At 300 dots per inch, 600
  // dots become 2 inches or 50.8 mm.
  n.num.SetValues(ConvertUnitValue(utpixel, u, dots, res), ConvertUnitValue(utmm, u, loMm, res),
                  ConvertUnitValue(utmm, u, hiMm, res));
}

// A QImage over a memory graphic's pixels (same byte order).
QImage imageOver(TMemoryGraphic& g) {
  // No pixels are copied: painting on the image writes into the graphic. The image must not be
  // used after the graphic is resized or destroyed.
  return QImage(reinterpret_cast<uchar*>(g.Bits()), g.Width(), g.Height(), QImage::Format_ARGB32);
}

}  // namespace

// ---- the preview box ----------------------------------------------------------------

TPrintPreviewBox::TPrintPreviewBox(TFormPrint& form, QWidget* parent) : QWidget(parent), m_form(form) {
  // paintBox covers the whole square with an image, so Qt need not erase the background first,
  // which would flicker during a drag.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPrintPreviewBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_form.paintBox(p);
}

void TPrintPreviewBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) m_form.beginDrag(e->position().toPoint());
}

// Without mouse tracking Qt sends moves only while a button is held. A move with another button
// does reach dragTo, but no part has been picked then, so nothing happens.
void TPrintPreviewBox::mouseMoveEvent(QMouseEvent* e) { m_form.dragTo(e->position().toPoint()); }

void TPrintPreviewBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) m_form.endDrag();
}

// ---- the form --------------------------------------------------------------------------

TFormPrint::TFormPrint(QWidget* parent) : TDialogBaseForm(parent) {
  setWindowTitle(QObject::tr("Print Preview"));
  BoxPreview = new TPrintPreviewBox(*this, this);
  BoxPreview->setGeometry(8, 8, kBoxSide, kBoxSide);
  // Both buffers have the size of the box: FImage holds the frame and the empty sheet, FWork the
  // picture laid over it.
  FImage.SetSize(kBoxSide, kBoxSide);
  FWork.SetSize(kBoxSide, kBoxSide);

  const int x = 268;
  ChkAutoSize = new QCheckBox(QObject::tr("Fit to page"), this);
  ChkAutoSize->setGeometry(x, 8, 200, 20);
  ChkAutoSize->setChecked(true);
  makeLabel(this, QObject::tr("Left:"), x, 36, 60);
  NumX.make(this, x + 64, 34, 80, "%1.5g", 0, -kPositionMaxMm, kPositionMaxMm);
  CmbX = unitList(this, x + 150, 34);
  makeLabel(this, QObject::tr("Top:"), x, 62, 60);
  NumY.make(this, x + 64, 60, 80, "%1.5g", 0, -kPositionMaxMm, kPositionMaxMm);
  CmbY = unitList(this, x + 150, 60);
  ChkCenter = new QCheckBox(QObject::tr("Center"), this);
  ChkCenter->setGeometry(x, 86, 200, 20);
  ChkCenter->setChecked(true);
  makeLabel(this, QObject::tr("Width:"), x, 116, 60);
  NumW.make(this, x + 64, 114, 80, "%1.5g", 10, 1, 1000);
  CmbW = unitList(this, x + 150, 114);
  makeLabel(this, QObject::tr("Height:"), x, 142, 60);
  NumH.make(this, x + 64, 140, 80, "%1.5g", 10, 1, 1000);
  CmbH = unitList(this, x + 150, 140);
  makeLabel(this, QObject::tr("Scale:"), x, 168, 60);
  NumScale.make(this, x + 64, 166, 80, "%1.5g", 100, 1, 100000);
  CmbScale = new QComboBox(this);
  CmbScale->addItems({QObject::tr("percent"), QObject::tr("logical percent")});
  CmbScale->setGeometry(x + 150, 166, 110, 22);
  ChkRepeat = new QCheckBox(QObject::tr("Repeat"), this);
  ChkRepeat->setGeometry(x, 196, 200, 20);
  makeLabel(this, QObject::tr("Across:"), x, 222, 60);
  NumRepeatX.make(this, x + 64, 220, 50, "%1.0f", 1, 1, kPrintRepeatMax);
  makeLabel(this, QObject::tr("Down:"), x + 124, 222, 50);
  NumRepeatY.make(this, x + 174, 220, 50, "%1.0f", 1, 1, kPrintRepeatMax);

  ChkImage = new QCheckBox(QObject::tr("Image"), this);
  ChkImage->setGeometry(8, 262, 200, 16);
  ChkImage->setChecked(true);
  GrpImage = new QGroupBox(this);
  GrpImage->setGeometry(8, 272, 512, 48);
  LblImageW = makeLabel(GrpImage, QString(), 8, 16, 90);
  CmbImageW = unitList(GrpImage, 100, 14);
  LblImageH = makeLabel(GrpImage, QString(), 176, 16, 90);
  CmbImageH = unitList(GrpImage, 268, 14);
  LblPPI = makeLabel(GrpImage, QString(), 344, 16, 150);

  ChkPrinter = new QCheckBox(QObject::tr("Printer"), this);
  ChkPrinter->setGeometry(8, 328, 200, 16);
  ChkPrinter->setChecked(true);
  GrpPrinter = new QGroupBox(this);
  GrpPrinter->setGeometry(8, 336, 512, 104);
  LblPrinterName = makeLabel(GrpPrinter, QString(), 8, 14, 330);
  LblPaperName = makeLabel(GrpPrinter, QString(), 8, 36, 160);
  LblPaperW = makeLabel(GrpPrinter, QString(), 176, 36, 90);
  CmbPaperW = unitList(GrpPrinter, 268, 34);
  LblPaperH = makeLabel(GrpPrinter, QString(), 176, 60, 90);
  CmbPaperH = unitList(GrpPrinter, 268, 58);
  LblResolution = makeLabel(GrpPrinter, QString(), 8, 60, 160);
  LblColor = makeLabel(GrpPrinter, QString(), 8, 82, 160);
  LblOrientation = makeLabel(GrpPrinter, QString(), 176, 82, 160);
  BtnSetup = new QPushButton(QObject::tr("Setup..."), GrpPrinter);
  BtnSetup->setGeometry(420, 14, 84, 26);

  ButtonOK->setText(QObject::tr("Print"));
  BtnEnd = new QPushButton(QObject::tr("Done"), this);
  ButtonOK->setGeometry(548, 8, 84, 26);
  BtnEnd->setGeometry(548, 40, 84, 26);
  ButtonCancel->setGeometry(548, 72, 84, 26);
  setFixedSize(640, 448);

  // Done and Print close with different codes. ExecPrintPreview keeps the settings for both, while
  // its caller prints only for the second.
  connect(BtnEnd, &QPushButton::clicked, this, [this] { done(kPrintResultDone); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { done(kPrintResultPrint); });
  // The check boxes use clicked, not toggled, so setChecked from code does not run these handlers.
  // Code that ticks a box has to do the follow-up work itself.
  connect(ChkAutoSize, &QCheckBox::clicked, this, [this] { autoSizeClicked(); });
  connect(ChkCenter, &QCheckBox::clicked, this, [this] { centerClicked(); });
  connect(ChkRepeat, &QCheckBox::clicked, this, [this] { repeatClicked(); });
  connect(ChkImage, &QCheckBox::clicked, this, [this] { foldGroups(); });
  connect(ChkPrinter, &QCheckBox::clicked, this, [this] { foldGroups(); });
  connect(BtnSetup, &QPushButton::clicked, this, [this] { setupPrinter(); });
  NumX.num.OnChange = [this](TNumMngr*) { positionChanged(); };
  NumY.num.OnChange = [this](TNumMngr*) { positionChanged(); };
  NumW.num.OnChange = [this](TNumMngr*) { sizeChanged(&NumW); };
  NumH.num.OnChange = [this](TNumMngr*) { sizeChanged(&NumH); };
  NumScale.num.OnChange = [this](TNumMngr*) { sizeChanged(&NumScale); };
  NumRepeatX.num.OnChange = [this](TNumMngr*) { repeatChanged(); };
  NumRepeatY.num.OnChange = [this](TNumMngr*) { repeatChanged(); };
  // Changing a unit only shows the stored dots again in that unit; the picture does not move or
  // change size.
  for (QComboBox* c : {CmbX, CmbY})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { showPosition(); });
  for (QComboBox* c : {CmbW, CmbH})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { showSize(); });
  connect(CmbScale, &QComboBox::currentIndexChanged, this, [this] { showScale(); });
  for (QComboBox* c : {CmbImageW, CmbImageH})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { showImageLabels("%1.2f"); });
  for (QComboBox* c : {CmbPaperW, CmbPaperH})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { showPrinterLabels("%1.2f"); });
  enableControls();
}

// Takes over the settings, picture and printer, and draws the first preview. An empty picture or a
// printer without resolution or paper size gives false and leaves FPrepared false, after which
// StorePrintValue and DrawWork refuse to work.
bool TFormPrint::PreparePrint(const TPrintValue& v, sSize imageSize, int32_t imagePpi, const TPrinterInfo& printer) {
  FPrepared = false;
  FImageSize = imageSize;
  FImagePPI = imagePpi;
  if (imageSize.x < 1 || imageSize.y < 1 || imagePpi < 1) return false;
  showImageLabels("%1.2f");
  if (printer.DPI.x < 1 || printer.DPI.y < 1 || printer.Physical.x < 1 || printer.Physical.y < 1) return false;
  FPrinterInfo = printer;
  printScaleRange(FImageSize, FImagePPI, printer.DPI.x, false, FScaleRange.MinValue, FScaleRange.MaxValue);
  printScaleRange(FImageSize, FImagePPI, printer.DPI.x, true, FPhysicalRange.MinValue, FPhysicalRange.MaxValue);
  showPrinterLabels("%1.2f");
  // Must come before DrawWork, which places the picture inside the FInnerRect computed here.
  DrawPage();

  // Raised before the fields are filled, because showScale falls back to 100 percent while it is
  // false.
  FPrepared = true;
  FSizeChanging = true;
  const bool repeats = v.RepeatX > 1 || v.RepeatY > 1;
  ChkRepeat->setChecked(repeats);
  // Stored counts outside the range are pulled in, so a 0 becomes 1 and the grid always has at
  // least one tile.
  NumRepeatX.num.SetValue(float(std::clamp(v.RepeatX, 1, kPrintRepeatMax)));
  NumRepeatY.num.SetValue(float(std::clamp(v.RepeatY, 1, kPrintRepeatMax)));
  // Fitting to the page implies centring, so the box is ticked for either setting.
  ChkCenter->setChecked(v.Center || v.Auto);
  ChkAutoSize->setChecked(v.Auto);
  if (v.Auto) {
    FitPrintToPage();
  } else {
    FPrintSize = scaledPrintTile(FImageSize, FImagePPI, FPrinterInfo.DPI, v.Scale);
    // A centred picture gets its offset from the sheet, and the stored left and top are ignored.
    // Otherwise these millimetres are turned into dots of this printer.
    if (v.Center)
      CenterPrint();
    else
      FPrintOffset = {mmToDots(v.Left, resX()), mmToDots(v.Top, resY())};
  }
  showPosition();
  showSize();
  showScale();
  enableControls();
  // Lowered only after the show methods have run, so none of the numbers they wrote is taken for
  // user input.
  FSizeChanging = false;
  DrawWork();
  return true;
}

// Writes the form's state into v, or returns false and leaves v alone when no valid picture and
// printer were prepared. Offsets are stored in millimetres and the scale in physical terms, so
// they keep their meaning on a printer with another resolution.
bool TFormPrint::StorePrintValue(TPrintValue& v) const {
  if (FImageSize.x <= 0 || FImageSize.y <= 0 || FImagePPI <= 0 || !FPrepared) return false;
  // Adding 0.5 before the cast rounds to the nearest count; 2.9999 would otherwise become 2.
  v.RepeatX = int32_t(NumRepeatX.value() + 0.5f);
  v.RepeatY = int32_t(NumRepeatY.value() + 0.5f);
  v.Auto = ChkAutoSize->isChecked();
  v.Center = v.Auto || ChkCenter->isChecked();
  v.Left = dotsToMm(FPrintOffset.x, resX());
  v.Top = dotsToMm(FPrintOffset.y, resY());
  v.Scale = physicalPrintScale(FPrintSize, FImageSize, FImagePPI, FPrinterInfo.DPI.x);
  return true;
}

// Sizes the tile so that the repeated grid fits the printable area, then centres it. The order
// matters, because the centred offset depends on the new tile size.
void TFormPrint::FitPrintToPage() {
  FPrintSize = fitPrintTile(FPrinterInfo.Printable, {int32_t(NumRepeatX.value() + 0.5f), int32_t(NumRepeatY.value() + 0.5f)},
                            FImageSize);
  // The old flag is put back rather than cleared, so a caller such as PreparePrint that has raised
  // it already stays protected.
  const bool was = FSizeChanging;
  FSizeChanging = true;
  showSize();
  showScale();
  FSizeChanging = was;
  CenterPrint();
}

// Centres on the physical sheet, not on the printable area that FitPrintToPage measures. It
// updates the offset and its fields but does not redraw, so callers follow it with DrawWork.
void TFormPrint::CenterPrint() {
  FPrintOffset = centerPrintOffset(FPrinterInfo.Physical,
                                   {int32_t(NumRepeatX.value() + 0.5f), int32_t(NumRepeatY.value() + 0.5f)}, FPrintSize);
  const bool was = FSizeChanging;
  FSizeChanging = true;
  showPosition();
  FSizeChanging = was;
}

// Writes the offset into the fields. Without the flag, a change event would make positionChanged
// convert the shown number back into the offset.
void TFormPrint::showPosition() {
  const bool was = FSizeChanging;
  FSizeChanging = true;
  showLength(NumX, unitOf(CmbX), FPrintOffset.x, resX(), -kPositionMaxMm, kPositionMaxMm);
  showLength(NumY, unitOf(CmbY), FPrintOffset.y, resY(), -kPositionMaxMm, kPositionMaxMm);
  FSizeChanging = was;
}

void TFormPrint::showSize() {
  const bool was = FSizeChanging;
  FSizeChanging = true;
  float lo, hi;
  printSideRangeMm(float(FImageSize.x), float(FImageSize.y), lo, hi);
  showLength(NumW, unitOf(CmbW), FPrintSize.x, resX(), lo, hi);
  // The sides are passed in swapped order, so the limits that come back belong to the height.
  printSideRangeMm(float(FImageSize.y), float(FImageSize.x), lo, hi);
  showLength(NumH, unitOf(CmbH), FPrintSize.y, resY(), lo, hi);
  FSizeChanging = was;
}

void TFormPrint::showScale() {
  const bool was = FSizeChanging;
  FSizeChanging = true;
  const TRangeSingle& range = physicalScale() ? FPhysicalRange : FScaleRange;
  // Before preparation there is no print size to measure, so 1 is used and the field shows 100.
  const float s = !FPrepared ? 1.0f
                  : physicalScale() ? physicalPrintScale(FPrintSize, FImageSize, FImagePPI, FPrinterInfo.DPI.x)
                                    : logicalPrintScale(FPrintSize, FImageSize);
  NumScale.num.Amount = physicalScale() ? 1.0f : 10.0f;
  NumScale.num.SetValues(s * 100, range.MinValue, range.MaxValue);
  FSizeChanging = was;
}

// Dots ignore the given format and are shown whole. A resolution below 1, as before a picture is
// set, counts as 1 in the conversion.
void TFormPrint::showImageLabels(const char* format) {
  const float ppi = float(std::max(1, FImagePPI));
  const TUnitType uw = unitOf(CmbImageW), uh = unitOf(CmbImageH);
  LblImageW->setText(formatted(uw == utpixel ? "%1.0f" : format, ConvertUnitValue(utpixel, uw, float(FImageSize.x), ppi)));
  LblImageH->setText(formatted(uh == utpixel ? "%1.0f" : format, ConvertUnitValue(utpixel, uh, float(FImageSize.y), ppi)));
  LblPPI->setText(QObject::tr("%1 pixel/inch").arg(FImagePPI));
}

// Width and height are converted with their own resolutions, as a printer's may differ across and
// down. A resolution of 0 counts as 1.
void TFormPrint::showPrinterLabels(const char* format) {
  const TPrinterInfo& p = FPrinterInfo;
  const TUnitType uw = unitOf(CmbPaperW), uh = unitOf(CmbPaperH);
  LblPrinterName->setText(QString::fromStdString(p.DeviceName));
  LblPaperName->setText(QString::fromStdString(p.FormName));
  LblPaperW->setText(formatted(uw == utpixel ? "%1.0f" : format,
                               ConvertUnitValue(utpixel, uw, float(p.Physical.x), float(std::max(1, p.DPI.x)))));
  LblPaperH->setText(formatted(uh == utpixel ? "%1.0f" : format,
                               ConvertUnitValue(utpixel, uh, float(p.Physical.y), float(std::max(1, p.DPI.y)))));
  LblResolution->setText(QStringLiteral("%1 x %2 dpi").arg(p.DPI.x).arg(p.DPI.y));
  LblColor->setText(p.Color == 2 ? QObject::tr("Colour") : QObject::tr("Monochrome"));
  LblOrientation->setText(p.Orientation == poLandscape ? QObject::tr("Landscape") : QObject::tr("Portrait"));
}

// Takes a typed position over into dots. While centring or fitting is on, the offset is computed,
// so input from the fields is ignored.
void TFormPrint::positionChanged() {
  if (!FPrepared || FSizeChanging || ChkCenter->isChecked() || ChkAutoSize->isChecked()) return;
  FPrintOffset = {ConvertUnitValue(unitOf(CmbX), utpixel, NumX.value(), resX()),
                  ConvertUnitValue(unitOf(CmbY), utpixel, NumY.value(), resY())};
  DrawWork();
}

// The sender tells which of the three fields was edited; the other values follow from it, keeping
// the picture's proportions. Fitting to the page fixes the size, so nothing is done then.
void TFormPrint::sizeChanged(const void* sender) {
  if (!FPrepared || FSizeChanging || ChkAutoSize->isChecked()) return;
  FSizeChanging = true;
  const float pw = float(FImageSize.x), ph = float(FImageSize.y);
  if (sender == &NumW) {
    FPrintSize.x = ConvertUnitValue(unitOf(CmbW), utpixel, NumW.value(), resX());
    // For a picture of 1000 x 500 pixels, a width of 600 dots gives a height of 600 * 500 / 1000 =
    // 300 dots.
    FPrintSize.y = FPrintSize.x * ph / pw;
    showSize();
    showScale();
  } else if (sender == &NumH) {
    FPrintSize.y = ConvertUnitValue(unitOf(CmbH), utpixel, NumH.value(), resY());
    FPrintSize.x = FPrintSize.y * pw / ph;
    showSize();
    showScale();
  } else {
    const float s = NumScale.value();
    if (physicalScale()) {
      // Physical percent keeps the size the picture's own resolution implies: 300 pixels at 300
      // per inch with 100 percent on a 600 dpi printer give 600 dots, one inch. The logical
      // percent below ignores both resolutions and gives 300 dots, one for each pixel.
      FPrintSize = {s * pw * resX() / (float(FImagePPI) * 100), s * ph * resY() / (float(FImagePPI) * 100)};
    } else {
      FPrintSize = {s * pw / 100, s * ph / 100};
    }
    // Only the size fields are rewritten here; the scale field is the source and keeps what the
    // user typed.
    showSize();
  }
  FSizeChanging = false;
  // The centred offset was worked out for the old size, so it has to be computed again before
  // drawing.
  if (ChkCenter->isChecked()) CenterPrint();
  DrawWork();
}

// A new count changes the tile size when fitting and the offset when only centring. With neither,
// size and offset stay and just the grid is drawn again.
void TFormPrint::repeatChanged() {
  if (!FPrepared || FSizeChanging) return;
  if (ChkAutoSize->isChecked())
    FitPrintToPage();
  else if (ChkCenter->isChecked())
    CenterPrint();
  DrawWork();
}

// Ticking the box fits the picture and ticks Center as well. Clearing it keeps the size and
// position reached and merely frees the fields.
void TFormPrint::autoSizeClicked() {
  if (ChkAutoSize->isChecked() && FPrepared) {
    FitPrintToPage();
    ChkCenter->setChecked(true);
    // Called by hand because setChecked raises no click; it also does the redraw that
    // FitPrintToPage leaves out.
    centerClicked();
  }
  enableControls();
}

void TFormPrint::centerClicked() {
  if (ChkCenter->isChecked() && FPrepared) {
    CenterPrint();
    DrawWork();
  }
  enableControls();
}

// Clearing the box sets both counts back to 1, as a disabled field must not go on repeating the
// picture. Ticking it only makes the fields editable.
void TFormPrint::repeatClicked() {
  if (!ChkRepeat->isChecked()) {
    NumRepeatX.num.SetValue(1);
    NumRepeatY.num.SetValue(1);
  }
  enableControls();
}

// Fitting locks size, scale and the Center box, and the position fields need both fitting and
// centring to be off. With Center alone ticked, the size can still be edited.
void TFormPrint::enableControls() {
  const bool fit = ChkAutoSize->isChecked(), center = ChkCenter->isChecked();
  ChkCenter->setEnabled(!fit);
  for (SDlgNum* n : {&NumW, &NumH, &NumScale}) n->setEnabled(!fit);
  for (SDlgNum* n : {&NumX, &NumY}) n->setEnabled(!center && !fit);
  for (SDlgNum* n : {&NumRepeatX, &NumRepeatY}) n->setEnabled(ChkRepeat->isChecked());
}

// A folded group keeps 14 pixels. Folding the image group takes 34 off the height and moves the
// printer group up by as much, from 336 to 302; folding the printer group takes 90. With both
// folded, 448 - 34 - 90 = 324 remains.
void TFormPrint::foldGroups() {
  const bool img = ChkImage->isChecked(), prn = ChkPrinter->isChecked();
  GrpImage->setFixedHeight(img ? 48 : 14);
  GrpImage->setEnabled(img);
  ChkPrinter->move(8, img ? 328 : 294);
  GrpPrinter->setGeometry(8, img ? 336 : 302, 512, prn ? 104 : 14);
  GrpPrinter->setEnabled(prn);
  setFixedSize(640, img ? (prn ? 448 : 358) : (prn ? 414 : 324));
}

// Saves the current settings, lets the user change the printer and prepares the form again with
// them, so the picture keeps its size on paper. A cancelled setup or unreadable printer data
// leaves the preview as it was.
void TFormPrint::setupPrinter() {
  TPrintValue v;
  if (!StorePrintValue(v)) return;
  QPrinter& p = currentPrinter();
  if (!printDialogs().execPrinterSetup(p, this)) return;
  TPrinterInfo info;
  if (GetPrinterInfo(p, info)) PreparePrint(v, FImageSize, FImagePPI, info);
}

void TFormPrint::DrawPage() {
  const QPalette pal = palette();
  // The size is set before imageOver is called, since the image points directly at the graphic's
  // pixels.
  FImage.SetSize(kBoxSide, kBoxSide);
  QImage img = imageOver(FImage);
  img.fill(pal.color(QPalette::Button));
  QPainter p(&img);
  // A sunken frame round the box, then a one-pixel frame inside it.
  p.setPen(pal.color(QPalette::Dark));
  p.drawLine(0, 0, kBoxSide - 1, 0);
  p.drawLine(0, 0, 0, kBoxSide - 1);
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(kBoxSide - 1, 0, kBoxSide - 1, kBoxSide - 1);
  p.drawLine(0, kBoxSide - 1, kBoxSide - 1, kBoxSide - 1);
  p.setPen(pal.color(QPalette::Mid));
  // drawRect covers one pixel more than the given width, so this frame runs from 1 to kBoxSide -
  // 2, just inside the outer lines.
  p.drawRect(1, 1, kBoxSide - 3, kBoxSide - 3);
  const sRect s = previewSheetRect(FPrinterInfo.Physical, kBoxSide);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(s.x0, s.y0, s.x1 - s.x0 - 1, s.y1 - s.y0 - 1);
  // Leaves out the one-pixel black outline, so the picture is measured against the white of the
  // sheet only.
  FInnerRect = {s.x0 + 1, s.y0 + 1, s.x1 - 1, s.y1 - 1};
}

// Redraws the picture layer and asks the box to repaint. The callback gets 4 for a fine drawing
// and 1 for the quick one used during a drag.
void TFormPrint::DrawWork(bool fine) {
  if (!FPrepared) return;
  FWork.SetSize(kBoxSide, kBoxSide);
  QImage work = imageOver(FWork);
  // Filled with full transparency, so the sheet in FImage shows wherever no picture is drawn.
  work.fill(QColor(255, 255, 255, 0));
  const sSize rep{int32_t(NumRepeatX.value() + 0.5f), int32_t(NumRepeatY.value() + 0.5f)};
  // Kept in a member because partAt tests the mouse against the rectangle drawn last.
  FWorkRect = previewGridRect(FInnerRect, FPrinterInfo.Physical, FPrintSize, FPrintOffset, rep);
  if (FOnDrawWork) FOnDrawWork(FWork, FWorkRect, rep, fine ? 4 : 1);
  QPainter p(&work);
  const QRect r(FWorkRect.x0, FWorkRect.y0, FWorkRect.x1 - FWorkRect.x0, FWorkRect.y1 - FWorkRect.y0);
  // The picture's pixels are opaque whatever the callback left in them.
  for (int y = std::max(0, r.top()); y <= std::min(work.height() - 1, r.bottom()); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(work.scanLine(y));
    for (int x = std::max(0, r.left()); x <= std::min(work.width() - 1, r.right()); ++x) line[x] |= 0xFF000000u;
  }
  p.setPen(palette().color(QPalette::Highlight));
  p.setBrush(Qt::NoBrush);
  // Moves the frame one pixel outward on every side, so the line surrounds the picture without
  // covering its edge pixels.
  p.drawRect(r.adjusted(-1, -1, 0, 0));
  p.end();
  BoxPreview->update();
}

void TFormPrint::paintBox(QPainter& p) const {
  // Works on a deep copy, so the sheet in FImage stays empty and can be reused for the next paint.
  // The casts are needed only because imageOver takes a mutable graphic; neither buffer is changed
  // here.
  QImage page = imageOver(const_cast<TMemoryGraphic&>(FImage)).copy();
  {
    QPainter q(&page);
    q.setClipRect(QRect(FInnerRect.x0, FInnerRect.y0, FInnerRect.x1 - FInnerRect.x0, FInnerRect.y1 - FInnerRect.y0));
    q.fillRect(q.clipBoundingRect(), Qt::white);
    // The clip applies to the white fill alone; picture parts that hang over the sheet's edge are
    // still drawn, which shows that they do not fit.
    q.setClipping(false);
    if (FPrepared) q.drawImage(0, 0, imageOver(const_cast<TMemoryGraphic&>(FWork)));
  }
  p.drawImage(0, 0, page);
}

// Each corner has an 11 x 11 pixel field centred on the frame's corner pixel: with x0 at 50 it
// spans 44 to 54 around the line at 49. Corners are tested first, so they win over the inside,
// which counts only while the picture is not centred.
TPrintPreviewPart TFormPrint::partAt(QPoint pt) const {
  const sRect& r = FWorkRect;
  auto in = [&pt](int x, int y) { return pt.x() >= x && pt.x() < x + 11 && pt.y() >= y && pt.y() < y + 11; };
  if (in(r.x0 - 6, r.y0 - 6)) return pppLeftTop;
  if (in(r.x1 - 5, r.y0 - 6)) return pppRightTop;
  if (in(r.x0 - 6, r.y1 - 5)) return pppLeftBottom;
  if (in(r.x1 - 5, r.y1 - 5)) return pppRightBottom;
  if (!ChkCenter->isChecked() && pt.x() >= r.x0 && pt.x() < r.x1 && pt.y() >= r.y0 && pt.y() < r.y1) return pppInner;
  return pppNone;
}

void TFormPrint::beginDrag(QPoint pt) {
  FDragPart = partAt(pt);
  FLastPos = pt;
}

// Shifts the offset by the mouse movement since the last call. With fitting or centring on, the
// offset is computed, so a drag has no effect.
void TFormPrint::dragTo(QPoint pt) {
  if (FDragPart == pppNone || ChkAutoSize->isChecked() || ChkCenter->isChecked()) return;
  const int innerW = FInnerRect.x1 - FInnerRect.x0;
  if (innerW <= 0) return;
  // Printer dots for each preview pixel: a sheet 5000 dots wide drawn 200 pixels wide gives 25, so
  // a move of 4 pixels shifts the picture by 100 dots. The test above prevents a division by zero.
  const float k = float(FPrinterInfo.Physical.x) / float(innerW);
  FPrintOffset.x += float(pt.x() - FLastPos.x()) * k;
  FPrintOffset.y += float(pt.y() - FLastPos.y()) * k;
  // Advanced on every move, because each step adds only its own distance; otherwise earlier
  // movement would be counted again.
  FLastPos = pt;
  showPosition();
  DrawWork(false);
}

// Replaces the quick drawing left by the drag with a fine one. A release without a picked part
// redraws nothing.
void TFormPrint::endDrag() {
  if (FDragPart == pppNone) return;
  FDragPart = pppNone;
  DrawWork(true);
}

// ---- launchers --------------------------------------------------------------------------

int ExecPrintPreview(TPrintValue& value, sSize imageSize, int32_t imagePpi, const TFormPrintDrawEvent& draw) {
  TPrinterInfo info;
  // Without a usable printer there is no page to show, so this counts as cancelled and value stays
  // unchanged.
  if (!HasPrinter() || !GetPrinterInfo(info)) return kPrintResultCancel;
  TFormPrint f;
  // Must be set before PreparePrint, whose first DrawWork already calls it.
  f.FOnDrawWork = draw;
  if (!f.PreparePrint(value, imageSize, imagePpi, info)) return kPrintResultCancel;
  const int r = RunModalDialog(f);
  if (r != kPrintResultPrint && r != kPrintResultDone) return kPrintResultCancel;
  // Filled as a copy, so value is replaced only when storing succeeds, and fields that
  // StorePrintValue does not write keep their contents.
  TPrintValue stored = value;
  if (!f.StorePrintValue(stored)) return kPrintResultCancel;
  value = stored;
  return r;
}

// Opens the preview for the window's picture and prints it if the user chose Print. The result is
// false in all cases, so it does not tell whether anything was printed; failures go to showError.
bool PrintPreview(TDrawWindow& w, const std::function<void(const std::string&)>& showError) {
  if (!w.Paper()) return false;
  // The miniature reads the full-size merged picture: made now, never half-merged.
  w.StopMergeThread();
  w.Paper()->makeMergedImage();
  // The window's own print settings are passed by reference, so Print and Done both leave the new
  // values in the window, and PrintPaper runs after they are stored.
  const int r = ExecPrintPreview(w.FPrintValue, w.Paper()->PaperSize(), w.printPaperResolution(),
                                 [&w](TMemoryGraphic& img, const sRect& rect, sSize rep, int32_t q) {
                                   w.DrawPrintFormPreview(img, rect, rep, q);
                                 });
  if (r == kPrintResultPrint) {
    std::string failed;
    // A failure is reported only if PrintPaper left a message and the caller supplied a handler; a
    // failure without text stays silent.
    if (!w.PrintPaper(nullptr, true, &failed) && !failed.empty() && showError) showError(failed);
  }
  return false;
}

}  // namespace zv
