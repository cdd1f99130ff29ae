// Opening a file named on the command line (or handed over by a second start) into a
// document window: a native document, a picture, or a recording, which then plays.
#pragma once
#include <string>

namespace zv {

class TDrawWindow;

bool isRecording(const std::string& path);
// False (with the reason on the error output) when the file could not be opened.
bool openDocumentFile(TDrawWindow& w, const std::string& path);
// The window's save: a document opened from or saved as a .zvi is written back there
// (the modified flag cleared on success); any other needs a name first.
// Returns the window's eSaveResult as an int: 0 no name, 1 failed, 2 saved.
int saveDocumentWindow(TDrawWindow& w);

}  // namespace zv
