#include "app/QtFileDialog.h"

#include "profile/AppProfile.h"
#include "dialogs/files/PreviewFileDialog.h"

namespace zv {

bool CQtFileDialog::execFileDialog(int kind, const std::string& start, std::string& chosen) {
  // The kinds are the file kinds of the open and save dialogs: their filters, default
  // extensions and previews come with them. The preview check box keeps its state in
  // the profile.
  setFilePreviewSetting(&AppProfile().useFilePreview);
  return ExecFileDialog(chosen, kind, start);
}

}  // namespace zv
