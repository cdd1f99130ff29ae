// Opening a file named on the command line (or handed over by a second start) into a
// document window: a native document, a picture, or a recording, which then plays.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "profile/RecordingFiles.h"
#include "pixels/channel.h"
#include "platform/FileDialog.h"

namespace zv {

class CAppProfile;
class TDrawWindow;
class TMTC;
// False (with the reason on the error output) when the file could not be opened;
// status then holds the reader's status code where it gave one (else stays as it was),
// why its reason in a user's words where it gave one.
// A recording opened paused waits for the play button before its first step.
bool openDocumentFile(TDrawWindow& w, const std::string& path, int* status = nullptr, bool paused = false,
                      std::string* why = nullptr);
// Shown when a recording is opened and the profile asks for it, before anything plays or
// is exported: the export dialog in its open form (a test may put its own here). False
// when it was cancelled: the recording then plays without exporting.
extern std::function<bool(CAppProfile&)> askEventExportAtOpen;
// A new paper of the picture's size (each side held at 10000) named name, the picture
// in its bottom layer as the first event of its history. False when it cannot be made.
bool attachPicture(TDrawWindow& w, const TMTC& img, int32_t dpi, const std::string& name);
// The same, letting the picture go as soon as the paper's layer holds it (an opened file's
// decoded picture, which nothing else reads).
bool attachPicture(TDrawWindow& w, std::unique_ptr<TMTC> img, int32_t dpi, const std::string& name);
// The save dialog's kind for documents.
constexpr int kDialogSaveDocument = 9;

// The window's save: a document opened from or saved as a .zvi is written back there
// (the modified flag cleared on success); any other first asks the dialog for a name
// (".zvi" added when it has no extension) and then keeps it as the window's path.
// A failure is shown through showError (a warning box when none is given).
// Returns the window's eSaveResult as an int: 0 no name chosen, 1 failed, 2 saved.
int saveDocumentWindow(TDrawWindow& w, IFileDialog& dialog = fileDialog(),
                       const std::function<void(const std::string&)>& showError = {});

}  // namespace zv
