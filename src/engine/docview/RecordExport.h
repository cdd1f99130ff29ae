// The window's recording out to an event file, optionally locked: the recorder is
// asked first, locked for the write and unlocked again whatever the write did.
#pragma once
#include <string>

namespace zv {

class TPaper;

enum class eRecordExport {
  saved,
  writeFailed,
  queryFailed,    // the lock state could not be confirmed
  alreadyLocked,  // a locked recording is not saved again
  lockFailed,
  unlockFailed,   // written, but the recording could not be unlocked again
};
eRecordExport exportRecording(TPaper& paper, const std::string& path, bool lock);
// True when the file was written.
inline bool recordWritten(eRecordExport r) { return r == eRecordExport::saved || r == eRecordExport::unlockFailed; }
// The warning for each outcome but saved.
std::string recordExportMessage(eRecordExport r, const std::string& path);

}  // namespace zv
