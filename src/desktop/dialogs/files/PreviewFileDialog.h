// The program's open and save dialogs, one per file kind (files/FileKinds.h): Qt's own
// (not the platform's) file dialog with the kind's filters, and for pictures and event
// files a preview pane beside the list showing the selected file's thumbnail, picture
// size and modification time. The event-file dialogs add a check box.
#pragma once
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QWidget>
#include <memory>
#include <string>

#include "pixels/TrueCnvs.h"
#include "pixels/exUtils.h"

namespace zv {

// The preview pane (140 x 252): the picture box, the size and date labels and the
// check box that turns the preview on.
class TOpenFrame : public QWidget {
 public:
  explicit TOpenFrame(QWidget* parent = nullptr);
  QWidget* PaintBox1;
  QLabel* LabelSize;
  QLabel* LabelUpdateTime;
  QCheckBox* CheckBoxPreview;
  // The picture the box shows (126 x 126 inside a 1-pixel frame).
  const TMTC* picture = nullptr;
};

class CPrevOpenDialog : public QFileDialog {
 public:
  explicit CPrevOpenDialog(QWidget* parent = nullptr, bool save = false);
  ~CPrevOpenDialog() override;

  TOpenFrame* prevFrame;
  TMTC prevTC{126, 126};
  bool FenbPrev = false;
  int frmtPrev = 0;
  std::string pathPrev;
  sSize imgSize{0, 0};
  QDateTime timePrev;

  // Enables the preview (labels and picture box) or greys it.
  virtual void setPreviewEnabled(bool on);
  // What a change of the selected file does: load the preview and relabel.
  void selectionChanged(const QString& path);
  // Loads pathPrev's picture into prevTC (cleared when the preview is off or fails).
  void loadPreview();
};

class CPrevSaveDialog : public CPrevOpenDialog {
 public:
  explicit CPrevSaveDialog(QWidget* parent = nullptr) : CPrevOpenDialog(parent, true) {}
};

// Where the preview check box's state lives between dialogs (the profile's
// useFilePreview); the program points it at its profile. Without it the preview is on.
void setFilePreviewSetting(bool* useFilePreview);

// The dialog of a kind, set up with its filters and default extension; null above 20.
std::unique_ptr<QFileDialog> CreateFileDialog(int kind, QWidget* parent = nullptr);
// The kind's filters as Qt writes them ("PNG (*.png)", patterns apart by blanks).
QStringList qtNameFilters(int kind);

// Runs the kind's dialog: fileName gets the chosen path. filterIndex (1-based) and
// folder, when given, are the start and receive what was chosen.
bool ExecFileDialog(std::string& fileName, int kind, const std::string& initial, int* filterIndex = nullptr,
                    std::string* folder = nullptr);
bool ExecOpenEventDialog(std::string& fileName, bool& openStopped, const std::string& initial,
                         int* filterIndex = nullptr, std::string* folder = nullptr);
// The save dialog of recordings with its lock check box (locked: its first state in, the
// painter's choice out).
bool ExecSaveEventDialog(std::string& fileName, bool& locked, const std::string& initial,
                         int* filterIndex = nullptr, std::string* folder = nullptr);

// Hook for tests: called with every dialog just before it runs; returning true skips
// exec() and takes the dialog's state as accepted, false as cancelled.
void setFileDialogRunner(bool (*runner)(QFileDialog& dialog));

}  // namespace zv
