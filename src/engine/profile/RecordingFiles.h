#pragma once
// What a batch run needs of the program's files and profile, kept free of the desktop
// library so that the command-line program can render without loading it.
#include <initializer_list>
#include <string>

namespace zv {

class CAppProfile;
struct SEventExportSettings;

// The profile's playback export settings, each number held to the export dialog's range.
SEventExportSettings eventExportSettings(const CAppProfile& p);

bool isRecording(const std::string& path);
// The name a recording of a document is offered under: the document's name with ".ze6"
// in place of the extension of a file kind the program knows ("c.png" gives "c.ze6",
// "Untitled-1" gives "Untitled-1.ze6").
std::string proposedRecordingName(const std::string& documentName);
// The name a recording is written to: as typed when recordings are opened by its
// extension, else the typed name with ".ze6" added (never a picture's name).
std::string recordingSaveName(const std::string& typed);
// A legacy packet recording (.wpe).
bool isLegacyRecording(const std::string& path);
// The engine's own settings come from the profile: the ceiling of a recording's event
// data and the code page of 8-bit texts in older files.
void applyProfileToEngine(const CAppProfile& p);
// The path's extension, compared without regard to case, is one of exts (".zvi", ...).
bool hasExtension(const std::string& path, std::initializer_list<const char*> exts);

}  // namespace zv
