/*
 * Keeps the current file dialog in a pointer that is never null: by default, or after a null is
 * set, a stand-by object answers every request with false. A dialog that is set is not owned and
 * must outlive its use.
 */
#include "platform/FileDialog.h"

namespace zv {

namespace {

class CNoFileDialog : public IFileDialog {
 public:
  bool execFileDialog(int, const std::string&, std::string&) override { return false; }
};

CNoFileDialog g_none;
IFileDialog* g_dialog = &g_none;

}  // namespace

IFileDialog& fileDialog() {
  return *g_dialog;
}

void setFileDialog(IFileDialog* dialog) {
  g_dialog = dialog ? dialog : &g_none;
}

}  // namespace zv
