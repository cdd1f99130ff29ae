/*
 * Wraps malloc and free behind a size-checked interface, cuts a path down to its bare file name,
 * and forwards trace text to the debug output.
 */
#include "pixels/vclUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "pixels/exUtils.h"
#include "platform/DebugOut.h"

namespace zv {

// ---------------------------------------------------------------- memory

bool safeGetMem(void*& p, int64_t size) {
  p = nullptr;
  // Rejects negative sizes and any that size_t cannot hold, so the cast below cannot truncate the
  // request.
  if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max()) return false;
  if (size == 0) return true;
  p = std::malloc(static_cast<size_t>(size));
  return p != nullptr;
}

void freeMem(void* p) {
  std::free(p);
}

// ---------------------------------------------------------------- file names

std::string fileBaseName(const std::string& path) {
  // Only the last extension goes: "a/b.tar.gz" gives "b.tar", and a path ending in '/' gives an
  // empty name.
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot names a hidden file; it is no extension.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void debugOut(const std::string& text) {
  debugOutput(text);
}

}  // namespace zv
