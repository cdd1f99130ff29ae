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

namespace {
// The file kinds of the recordings' open and save dialogs.
constexpr int kOpenEvents = 2, kSaveEvents = 11;
}  // namespace

bool CQtFileDialog::execEventDialog(int kind, const std::string& start, std::string& chosen, bool& checked) {
  setFilePreviewSetting(&AppProfile().useFilePreview);
  // The open dialog starts on the file type last chosen in it.
  if (kind == kOpenEvents) return ExecOpenEventDialog(chosen, checked, start, &AppProfile().eventLoadExtIdx);
  if (kind == kSaveEvents) return ExecSaveEventDialog(chosen, checked, start);
  return ExecFileDialog(chosen, kind, start);
}

}  // namespace zv
