// What the document and setting dialogs share: how a launcher shows its form, and a
// number with its edit (and optional track bar) kept in step.
#pragma once
#include <QDialog>
#include <QLabel>
#include <functional>
#include <string>

#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"
#include "ui/Trackbar.h"

namespace zv {

// Shows a launcher's form modally: through the main window when there is one, else on
// its own. Tests replace it to answer for the user; the result is a QDialog code.
extern std::function<int(QDialog&)> RunModalDialog;

// One number of a form: its model, its edit and, when asked for, a track bar that
// follows the number's position in its range (and moves it).
struct SDlgNum {
  TNumMngr num;
  TNumEdit* edt = nullptr;
  TGraphicTrackbar* trk = nullptr;
  SDlgNum() = default;
  SDlgNum(const SDlgNum&) = delete;
  ~SDlgNum();
  // Makes the edit (and the bar when trackW > 0, right of the edit) on parent.
  void make(QWidget* parent, int x, int y, int w, const std::string& format, float value, float lo, float hi,
            int trackW = 0);
  void setEnabled(bool on);
  // A field of whole pixels: the edit takes an optional leading minus and digits only.
  void setWholeNumbers();
  float value() const { return num.Value(); }
  // The bar follows the number; OnChange of the model is the caller's.
  void syncTrack();
  bool fromTrack = false, syncing = false;
};

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h = 20);

}  // namespace zv
