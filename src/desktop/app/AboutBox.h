// The about box: the splash picture, the program's version, the memory in use, the
// licence text and the outcome of the version check. Any key, a click outside its
// licence text and its link, or leaving it closes it.
#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace zv {

class CAppProfile;
class TVersionCheck;

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  TAboutBox(const CAppProfile& profile, TVersionCheck* check, QWidget* parent = nullptr);

  QLabel* LblVersion = nullptr;
  QLabel* LblPhys = nullptr;
  QLabel* LblVirtual = nullptr;
  QLabel* LblPageFile = nullptr;
  QLabel* LinkLblLatestVersion = nullptr;
  QPlainTextEdit* MemoLicense = nullptr;
  // Fills the release line from the profile's outcome (again when a check finishes).
  void updateReleaseLine();
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  const CAppProfile& m_profile;
  TVersionCheck* m_check;
};

// Shows the box modally; true when it closed with result 1.
bool ExecAboutBox(const CAppProfile& profile, TVersionCheck* check, QWidget* parent = nullptr);

// The machine's memory: used and total physical memory, the process's address space and
// the swap, in bytes (0 where the system does not tell).
struct SMemoryStatus {
  uint64_t physUsed = 0, physTotal = 0, virtUsed = 0, virtTotal = 0, swapUsed = 0, swapTotal = 0;
};
SMemoryStatus readMemoryStatus();

}  // namespace zv
