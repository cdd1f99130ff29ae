// The system's file dialog behind the engine's file-dialog seam: the desktop program
// installs one at start, so that the commands that ask for a path can ask the user.
#pragma once
#include "platform/FileDialog.h"

namespace zv {

class CQtFileDialog : public IFileDialog {
 public:
  bool execFileDialog(int kind, const std::string& start, std::string& chosen) override;
  bool execEventDialog(int kind, const std::string& start, std::string& chosen, bool& checked) override;
};

}  // namespace zv
