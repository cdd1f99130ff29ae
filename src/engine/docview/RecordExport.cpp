/*
 * Saves a paper's recording as an event file and words each outcome as a message. An unlocked save
 * is a single write; a locked one puts the same write between switching the recorder's protection
 * on and off.
 */
#include "docview/RecordExport.h"

#include "docfile/DocFile.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "events/evntRecorder.h"

namespace zv {
namespace {

bool write(TPaper& paper, const std::string& path) {
  CPaperEventDocument doc(paper);
  return SaveEventFile(path, doc, true, -1, -1, true);
}

}  // namespace

eRecordExport exportRecording(TPaper& paper, const std::string& path, bool lock) {
  if (!lock) return write(paper, path) ? eRecordExport::saved : eRecordExport::writeFailed;
  CEventRecorder* rec = paper.getEventRecorder();
  // Passed in as true the flag asks, as false it sets; after asking it holds the present state.
  bool locked = true;  // asks
  if (!rec || !rec->setEventProtect(false, locked)) return eRecordExport::queryFailed;
  if (locked) return eRecordExport::alreadyLocked;
  bool q = false;
  if (!rec->setEventProtect(true, q)) return eRecordExport::lockFailed;
  bool ok = false;
  try {
    ok = write(paper, path);
  } catch (...) {
    // Without this unlock an exception would leave the recording locked, and the next locked
    // export would end in alreadyLocked.
    q = false;
    rec->setEventProtect(false, q);
    throw;
  }
  q = false;
  // If the write failed too, writeFailed wins, because recordWritten takes unlockFailed to mean
  // the file exists.
  if (!rec->setEventProtect(false, q)) return ok ? eRecordExport::unlockFailed : eRecordExport::writeFailed;
  return ok ? eRecordExport::saved : eRecordExport::writeFailed;
}

std::string recordExportMessage(eRecordExport r, const std::string& path) {
  switch (r) {
    case eRecordExport::saved: return {};
    case eRecordExport::writeFailed: return "The event file could not be written: " + path;
    case eRecordExport::queryFailed: return "Whether the recording is locked cannot be confirmed; nothing was saved.";
    case eRecordExport::alreadyLocked: return "The recording is locked and cannot be saved.";
    case eRecordExport::lockFailed: return "The recording could not be locked; nothing was saved.";
    case eRecordExport::unlockFailed:
      return "The event file was written, but the recording could not be unlocked again. Save your work and "
             "restart the program.";
  }
  return {};
}

}  // namespace zv
