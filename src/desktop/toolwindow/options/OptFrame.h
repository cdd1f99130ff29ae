// What every option frame shares: its change notification with the changed control as
// sender, the re-entry guard of its change handler, and number rows (a number model,
// its slider and its edit, kept in step) laid out at fixed places.
#pragma once
#include <QCheckBox>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"
#include "ui/Trackbar.h"

namespace zv {

// A number with its slider, edit, caption and unit label.
struct SNumRow {
  TNumMngr num;
  TLabeledGraphicTrackbar* tbr = nullptr;
  TNumLabelEdit* edt = nullptr;
  QLabel* unit = nullptr;
  // The slider's place for the number's position and back; plain position when unset.
  std::function<float(const TNumMngr&)> toSlider;
  std::function<void(TNumMngr&, float)> fromSlider;
  void setVisible(bool on);
  void place(int y);
  int top() const;
  int bottom() const;
};

class TOptFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TOptFrame(QWidget* parent = nullptr);
  ~TOptFrame() override;
  // Raised after every change of a control, with the control (a number model, a slider,
  // a check box, a button or a list) as sender.
  std::function<void(const void* sender)> OnChange;
  // The frame's rows in the order they were made.
  const std::vector<std::unique_ptr<SNumRow>>& Rows() const { return FRows; }

 protected:
  // A number row at y: the slider (with the caption drawn in it), the edit and the unit.
  SNumRow& addRow(const QString& caption, const QString& unit, const char* format, float value, float lo, float hi,
                  int y);
  QCheckBox* addCheck(const QString& caption, int y, bool checked);
  // Keeps the row's slider and number in step and reports; other senders go to
  // syncOther, which says whether they are reported.
  void ValueChange(const void* sender);
  virtual bool syncOther(const void* sender);
  // A row was brought into step (either way), still under the guard.
  virtual void rowSynced(SNumRow&) {}
  // A report by the frame itself (a check box, a button).
  void report(const void* sender);
  void keepInStep(SNumRow& r);
  bool eventFilter(QObject* o, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  // Where a click on the background sends the focus (the parent by default).
  QWidget* FocusTarget = nullptr;
  bool FValueUpdate = false;
  int FRowWidth = 192;

 private:
  std::vector<std::unique_ptr<SNumRow>> FRows;
};

// Swallows the Space key on a check box so that it never toggles it.
void swallowSpace(QCheckBox* c);

// Sets a flag for a scope and puts back what it was, also when an exception passes.
struct SFlagGuard {
  bool& f;
  bool was;
  explicit SFlagGuard(bool& flag) : f(flag), was(flag) { f = true; }
  ~SFlagGuard() { f = was; }
};

}  // namespace zv
