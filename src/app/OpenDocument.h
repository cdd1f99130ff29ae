// Opening a file named on the command line (or handed over by a second start) into a
// document window: a native document, a picture, or a recording, which then plays.
#pragma once
#include <string>

namespace zv {

class TDrawWindow;

bool isRecording(const std::string& path);
// False (with the reason on the error output) when the file could not be opened.
bool openDocumentFile(TDrawWindow& w, const std::string& path);

}  // namespace zv
