// The program's printer object: the system's printers through Qt, and always a built-in
// "Print to PDF" that writes a PDF file, so printing works without a print server.
#pragma once
#include "docview/PrintLayout.h"

class QPrinter;
class QWidget;

namespace zv {

// The name the built-in PDF printer shows.
inline constexpr const char* kPdfPrinterName = "Print to PDF";

// The current printer, made on first use at high resolution: the system's default
// printer, or the PDF printer when the system lists none.
QPrinter& currentPrinter();
// The printer list is never empty: the PDF printer is always in it.
bool HasPrinter();
// The facts of a printer (the current one by default); false only without a printer.
bool GetPrinterInfo(TPrinterInfo& info);
bool GetPrinterInfo(QPrinter& printer, TPrinterInfo& info);

// The print and printer-setup dialogs, replaceable so that tests and unattended runs
// answer them. Each returns true for OK.
class IPrintDialogs {
 public:
  virtual ~IPrintDialogs() = default;
  virtual bool execPrintDialog(QPrinter& printer, QWidget* parent) = 0;
  virtual bool execPrinterSetup(QPrinter& printer, QWidget* parent) = 0;
};
IPrintDialogs& printDialogs();
// Null restores Qt's own dialogs.
void setPrintDialogs(IPrintDialogs* dialogs);

}  // namespace zv
