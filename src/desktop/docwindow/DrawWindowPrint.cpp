// Printing the document window's merged picture, and the preview form's miniature of it.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>

#include "docwindow/DrawWindow.h"
#include "ui/ShownText.h"
#include "ui/MemoryGraphic.h"
#include "ui/Printer.h"

namespace zv {

namespace {

// The picture as printing shows it: canvas colour on, background pattern off, merged
// synchronously (never a half-merged level). The display state is put back afterwards,
// on every path out, so printing leaves the window as it was.
class PrintMergeState {
 public:
  explicit PrintMergeState(TPaper& p)
      : m_paper(p), m_colour(p.isVisCanvasColor()), m_pattern(p.isVisBGPattern()) {
    m_switched = p.switchVisCanvasColor(true, false, true, true);
    if (!m_switched) p.makeMergedImage();
  }
  ~PrintMergeState() {
    if (m_switched) m_paper.switchVisCanvasColor(m_colour, m_pattern, true, false);
  }
  PrintMergeState(const PrintMergeState&) = delete;
  PrintMergeState& operator=(const PrintMergeState&) = delete;

 private:
  TPaper& m_paper;
  bool m_colour, m_pattern;
  bool m_switched = false;
};

// A top-down copy of merged level 0 as an opaque QImage.
QImage mergedPicture(const TPaper& p) {
  const TTC* m = p.GetMergedImage(0);
  if (!m || !m->isEnable() || m->width() <= 0 || m->height() <= 0) return {};
  QImage img(m->width(), m->height(), QImage::Format_RGB32);
  if (img.isNull()) return {};
  for (int32_t y = 0; y < m->height(); ++y)
    std::memcpy(img.scanLine(y), m->pixel(0, y), size_t(m->width()) * 4);
  return img;
}

}  // namespace

int32_t TDrawWindow::printPaperResolution() const {
  return printResolution(FPaper ? FPaper->PaperDPI() : kPrintDpiMin);
}

bool TDrawWindow::PrintPaper(QPrinter* printer, bool askDialog, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!FPaper) return false;
  QPrinter& p = printer ? *printer : currentPrinter();
  const QString title = baseCaption(windowTitle());
  p.setDocName(title);
  if (p.outputFormat() == QPrinter::PdfFormat && p.outputFileName().isEmpty()) {
    // The proposed file sits in the documents folder whatever the caption holds.
    QString name = title.isEmpty() ? QStringLiteral("print") : title;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    p.setOutputFileName(QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath(name + QStringLiteral(".pdf")));
  }
  if (askDialog && !printDialogs().execPrintDialog(p, this)) return false;
  TPrinterInfo info;
  if (!GetPrinterInfo(p, info)) return fail(trStd("No printer was found."));
  dragMoveObjectExecute();
  const SPrintPlacement pl = computePrintPlacement(FPrintValue, info, FPaper->PaperSize(), FPaper->PaperDPI());
  if (pl.width < 1 || pl.height < 1) return fail(trStd("The picture is too small to print."));

  QImage picture;
  {
    StopMergeThread();
    PrintMergeState shown(*FPaper);
    picture = mergedPicture(*FPaper);
  }
  BltPaperView(nullptr);
  update();
  if (picture.isNull()) return fail(trStd("The picture could not be prepared for printing."));

  // Placement is measured from the sheet's corner, not from the printable area's.
  p.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&p)) return fail(trStd("The printer could not start the job."));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const int32_t rx = std::max(1, FPrintValue.RepeatX), ry = std::max(1, FPrintValue.RepeatY);
  for (int32_t row = ry - 1; row >= 0; --row)
    for (int32_t col = rx - 1; col >= 0; --col)
      painter.drawImage(QRect(pl.left + col * pl.width, pl.top + row * pl.height, pl.width, pl.height), picture);
  if (!painter.end()) return fail(trStd("The print job could not be finished."));
  return true;
}

void TDrawWindow::DrawPrintFormPreview(TMemoryGraphic& AImage, const sRect& ARect, sSize ARepeat, int32_t AQuality) {
  if (!FPaper || !AImage.Prepared()) return;
  const TTC* m = FPaper->GetMergedImage(0);
  if (!m || !m->isEnable()) return;
  drawPrintPreview(*m, AImage.Bits(), AImage.Width(), AImage.Height(), ARect, ARepeat,
                   AQuality);
}

}  // namespace zv
