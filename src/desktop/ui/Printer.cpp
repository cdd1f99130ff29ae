/*
 * Holds the printer object that printing code shares and reports its page in device pixels with a
 * few short texts. currentPrinter makes the object on its first call and keeps it until exit, so a
 * change that a dialog makes in it shows in the next GetPrinterInfo. The dialogs are reached
 * through a replaceable pointer, with Qt's own as the fallback.
 */
#include "ui/Printer.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

namespace zv {

namespace {

class QtPrintDialogs : public IPrintDialogs {
 public:
  bool execPrintDialog(QPrinter& printer, QWidget* parent) override {
    QPrintDialog d(&printer, parent);
    return d.exec() == QDialog::Accepted;
  }
  bool execPrinterSetup(QPrinter& printer, QWidget* parent) override {
    QPageSetupDialog d(&printer, parent);
    return d.exec() == QDialog::Accepted;
  }
};

IPrintDialogs* g_dialogs = nullptr;

// The device mode's strings hold 32 characters at most.
std::string deviceModeText(const QString& s) { return s.left(32).toStdString(); }

}  // namespace

QPrinter& currentPrinter() {
  static std::unique_ptr<QPrinter> printer;
  if (!printer) {
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    printer = def.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                           : std::make_unique<QPrinter>(def, QPrinter::HighResolution);
    // PDF output needs no print queue; GetPrinterInfo later tells this case by the output format
    // and reports the built-in name and the file.
    if (def.isNull()) printer->setOutputFormat(QPrinter::PdfFormat);
  }
  return *printer;
}

bool HasPrinter() { return true; }

bool GetPrinterInfo(TPrinterInfo& info) { return GetPrinterInfo(currentPrinter(), info); }

bool GetPrinterInfo(QPrinter& p, TPrinterInfo& info) {
  if (!HasPrinter()) return false;
  info.Orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
  // The margins as the page layout keeps them, whether or not a job last painted over
  // the full page: the printable area is the printer's, not the last job's.
  QPageLayout layout = p.pageLayout();
  layout.setMode(QPageLayout::StandardMode);
  const QRectF paper = layout.fullRectPixels(p.resolution());
  const QRectF page = layout.paintRectPixels(p.resolution());
  info.Physical = {int32_t(paper.width() + 0.5), int32_t(paper.height() + 0.5)};
  const int32_t px = int32_t(page.left() - paper.left() + 0.5), py = int32_t(page.top() - paper.top() + 0.5);
  // Right and bottom are left and top plus the size, so they lie one past the last pixel: a page
  // 150 in from the paper's edge and 4700 wide gives 150 to 4850.
  info.Printable = {px, py, px + int32_t(page.width() + 0.5), py + int32_t(page.height() + 0.5)};
  info.DPI = {p.logicalDpiX(), p.logicalDpiY()};
  const bool pdf = p.outputFormat() == QPrinter::PdfFormat;
  info.DeviceName = deviceModeText(pdf ? QString::fromLatin1(kPdfPrinterName) : p.printerName());
  info.PortName = pdf ? p.outputFileName().toStdString() : std::string();
  info.FormName = deviceModeText(p.pageLayout().pageSize().name());
  info.Color = p.colorMode() == QPrinter::Color ? 2 : 1;
  return true;
}

IPrintDialogs& printDialogs() {
  static QtPrintDialogs qt;
  return g_dialogs ? *g_dialogs : qt;
}

// The pointer is borrowed: its owner must set another or null before destroying the object.
void setPrintDialogs(IPrintDialogs* d) { g_dialogs = d; }

}  // namespace zv
