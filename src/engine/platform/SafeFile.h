// Saving without ever destroying the previous file: everything is written to a
// temporary file beside the target and renamed over it only when every byte is down.
//
// The temporary name is short (a valid target name always leaves room for it), the
// old file's permissions are kept, a symbolic link is followed so that the link stays
// and its file is replaced, and a write cut off by the file-size limit fails (the
// limit's signal is ignored) and is cleaned up like any other failure.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/Status.h"
#include "platform/Stream.h"

namespace zv {

class CSafeFileWriter {
 public:
  explicit CSafeFileWriter(std::string target);
  ~CSafeFileWriter();  // removes the temporary file unless committed
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

  TStatus open();  // 5 when the temporary file cannot be created
  TStream* stream() { return FStream.get(); }
  TStatus commit();  // flushes, closes and renames; 8 on failure
  const std::string& tempPath() const { return FTemp; }

 private:
  std::string FTarget, FFinal, FTemp;
  std::unique_ptr<TFileStream> FStream;
  bool FDone = false;
};

// Saves through CSafeFileWriter: the writer's status is returned and a
// non-zero status leaves any existing file untouched.
TStatus SaveFileSafely(const std::string& path, const std::function<TStatus(TStream&)>& writer);

// The same for bytes already in memory.
TStatus SaveBytesSafely(const std::string& path, const void* data, size_t len);

// Why a write failed, in the user's words, from the error number the failed save left
// (read right after it, with errno cleared before it): a full disk or quota says so
// instead of a bare status number. Empty for 0 (no reason known).
std::string writeFailureReason(int err);

// Ignores the file-size limit's signal, so that a write or a file grown past the limit
// fails with its error instead of ending the program. Every program calls it first
// thing: the page mapper sizes memory files long before any save.
void ignoreFileSizeSignal();

// Removes the temporary files of saves into the folder of `target` that ended without
// finishing (a killed program): our own names only, never one a save still writes.
void removeStaleSaveTemps(const std::string& target);

}  // namespace zv
