/*
 * Takes a picture from a scanner and opens it as a new document. newFromScanner calls
 * acquireToCanvas, which checks that scanning is available, lets the user pick a device, scans
 * with a progress report and copies the result to a canvas. Members set in SScanUi replace the
 * dialogs. Cancelling ends the import without a message, while failures are shown before null is
 * returned.
 */
#include "app/ScannerImport.h"
#include "ui/ShownText.h"

#include <QApplication>
#include <QInputDialog>
#include <QProgressDialog>

#include <algorithm>
#include <cstring>

#include "app/MainForm.h"
#include "app/dialogs/LengthUnits.h"
#include "pixels/TTC.h"
#include "ui/MessageBox.h"

namespace zv {

namespace {

int askSource(QWidget* window, const std::vector<SScanDevice>& list) {
  QStringList items;
  for (const SScanDevice& d : list) items << QString::fromStdString(d.label());
  bool ok = false;
  const QString pick =
      QInputDialog::getItem(window, QObject::tr("Select Source"), QObject::tr("Sources:"), items, 0, false, &ok);
  return ok ? int(items.indexOf(pick)) : -1;
}

}  // namespace

std::unique_ptr<TTC> acquireToCanvas(CImageScanner& scanner, QWidget* window, const SScanUi& ui, int32_t* dpi) {
  auto showError = [&ui](const std::string& t) { ui.showError ? ui.showError(t) : ShowWarningBox(t); };
  std::string error;
  if (!scanner.available(&error)) {
    showError(error);
    return nullptr;
  }
  const std::vector<SScanDevice> list = scanner.devices(error);
  if (list.empty()) {
    showError(error.empty() ? trStd("No scanner was found.") : error);
    return nullptr;
  }
  const int pick = ui.chooseSource ? ui.chooseSource(list) : askSource(window, list);
  // Covers the -1 of a cancelled choice and an index outside the list alike.
  if (pick < 0 || pick >= int(list.size())) return nullptr;

  std::unique_ptr<QProgressDialog> bar;
  std::function<bool(int32_t)> progress = ui.progress;
  if (!progress) {
    bar = std::make_unique<QProgressDialog>(QObject::tr("Scanning..."), QObject::tr("Cancel"), 0, 100, window);
    bar->setWindowModality(Qt::WindowModal);
    bar->setMinimumDuration(500);
    // Captures bar by reference, so it may run only until bar.reset() below. processEvents lets a
    // click on Cancel arrive.
    progress = [&bar](int32_t percent) {
      bar->setValue(percent);
      QApplication::processEvents();
      return !bar->wasCanceled();
    };
  }
  SScanImage scan;
  const eScanResult r = scanner.acquire(list[size_t(pick)].name, scan, error, progress);
  bar.reset();
  if (r == eScanResult::cancelled) return nullptr;
  if (r != eScanResult::ok) {
    showError(error);
    return nullptr;
  }
  auto canvas = std::make_unique<TTC>(scan.width, scan.height, true);
  // A canvas of another size than asked for is the sign that its memory could not be had.
  if (canvas->width() != scan.width || canvas->height() != scan.height) {
    showError(trStd("There is not enough memory for the scanned picture."));
    return nullptr;
  }
  // Source rows follow one another without padding: row 2 of a scan 100 pixels wide starts at
  // pixel 200 and takes 400 bytes.
  for (int32_t y = 0; y < scan.height; ++y)
    std::memcpy(canvas->pixel(0, y), scan.pixels.data() + size_t(y) * size_t(scan.width), size_t(scan.width) * 4);
  canvas->setAlphaAll(255);
  if (dpi) *dpi = scan.dpi;
  return canvas;
}

bool newFromScanner(TMainForm& form, const SScanUi& ui) {
  int32_t dpi = 0;
  std::unique_ptr<TTC> img;
  {
    CImageScanner scanner;
    img = acquireToCanvas(scanner, &form, ui, &dpi);
  }
  if (!img) return false;
  // A document's resolution stays within what the paper allows (72 .. 600).
  return form.newPictureWindow(*img, dpi > 0 ? std::clamp(dpi, kDocDpiMin, kDocDpiMax) : 0);
}

}  // namespace zv
