// Importing a scanned picture as a new document: the source chooser, the acquisition
// with its progress and cancel, and the new window.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scan/Scanner.h"

class QWidget;

namespace zv {

class TMainForm;
class TTC;

// The questions the import asks, replaceable for tests; empty members use the dialogs.
struct SScanUi {
  // The chosen device's index, or -1 when the user cancelled.
  std::function<int(const std::vector<SScanDevice>&)> chooseSource;
  std::function<void(const std::string&)> showError;
  // 0 .. 100; false cancels.
  std::function<bool(int32_t)> progress;
};

// The first picture acquired from a chosen source as an opaque canvas, or null when no
// source was chosen, the scan was cancelled or it failed (failures shown through ui).
// dpi receives the scan's resolution (0 when unknown).
std::unique_ptr<TTC> acquireToCanvas(CImageScanner& scanner, QWidget* window, const SScanUi& ui, int32_t* dpi);
// A new document window holding a scanned picture; false when none was opened.
bool newFromScanner(TMainForm& form, const SScanUi& ui = {});

}  // namespace zv
