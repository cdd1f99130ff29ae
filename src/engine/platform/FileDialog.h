// The file dialog the preset sets ask for a path with. The desktop program installs
// one that shows the system's dialog; headless runs have none, so the asking forms
// of load and save answer "cancelled" and the path-taking forms are the ones to use.
#pragma once
#include <string>

namespace zv {

class IFileDialog {
 public:
  virtual ~IFileDialog() = default;
  // kind: what is asked for (7 open a tone set, 16 save a tone set, ...). start is
  // the path the dialog opens at. False when the user cancels.
  virtual bool execFileDialog(int kind, const std::string& start, std::string& chosen) = 0;
  // The recordings' open and save dialogs (kinds 2 and 11) with their check box: open in
  // the stopped state, save as a locked record. checked gives the box's first state and
  // takes its last; a dialog without the box leaves it as it was.
  virtual bool execEventDialog(int kind, const std::string& start, std::string& chosen, bool& checked) {
    (void)checked;
    return execFileDialog(kind, start, chosen);
  }
};

constexpr int kDialogOpenToneSet = 7;
constexpr int kDialogSaveToneSet = 16;

// The dialog in use; never null (the default cancels every request).
IFileDialog& fileDialog();
// Installs a dialog (not owned); null restores the default.
void setFileDialog(IFileDialog* dialog);

// The asking form of a load or save: the path the dialog gives handed to withPath, the
// path-taking form. False when the dialog is cancelled.
template <class WithPath>
bool withAskedPath(int kind, const std::string& start, WithPath&& withPath) {
  std::string path;
  return fileDialog().execFileDialog(kind, start, path) && withPath(path);
}

}  // namespace zv
