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
  if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max()) return false;
  if (size == 0) return true;
  p = std::malloc(static_cast<size_t>(size));
  return p != nullptr;
}

void freeMem(void* p) {
  std::free(p);
}

char16_t* allocWideString(const char16_t* source) {
  if (!source) return nullptr;
  size_t len = 0;
  while (source[len]) ++len;
  void* p = nullptr;
  if (!safeGetMem(p, static_cast<int64_t>(len + 1) * 2) || !p) return nullptr;
  std::memcpy(p, source, (len + 1) * 2);
  return static_cast<char16_t*>(p);
}

// ---------------------------------------------------------------- file names

std::string fileBaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot names a hidden file; it is no extension.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string includePathFile(const std::string& folder, const std::string& name) {
  // An empty folder means the current one: adding a delimiter would point at the root.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

// ---------------------------------------------------------------- byte strings

int skipSpaces(const char*& p) {
  int n = 0;
  while (*p == ' ') {
    ++p;
    ++n;
  }
  return n;
}

bool parseUInt(const char* p, int32_t& value, int32_t& count) {
  count = skipSpaces(p);
  uint32_t v = 0;  // unsigned, so a long run of digits wraps instead of being undefined
  int32_t digits = 0;
  while (isAsciiDigit(*p)) {
    v = v * 10u + static_cast<uint32_t>(*p - '0');
    ++p;
    ++digits;
  }
  count += digits;
  value = static_cast<int32_t>(v);
  return digits > 0;
}

int indexOfChar(const char* s, char c) {
  int i = 0;
  while (s[i] && s[i] != c) ++i;
  return i;
}

bool writeAnsiText(TStream& stream, const char* s) {
  const int64_t len = static_cast<int64_t>(std::strlen(s));
  return stream.Write(s, len) == len;
}

// ---------------------------------------------------------------- input state

int32_t getShiftStateBits() {
  static const struct {
    int vk;
    int32_t bit;
  } kBits[] = {{VK_SHIFT, ssbShift},  {VK_MENU, ssbAlt},      {VK_CONTROL, ssbCtrl},
               {VK_LBUTTON, ssbLeft}, {VK_RBUTTON, ssbRight}, {VK_MBUTTON, ssbMiddle}};
  int32_t bits = 0;
  for (const auto& k : kBits)
    if (isKeyDown(k.vk)) bits |= k.bit;
  return bits;
}

// ---------------------------------------------------------------- forms

bool ClampWindowToScreen(const TRect& window, const TRect& virtualScreen, const sSize& primary, TPoint& pos) {
  TRect scr = virtualScreen;
  if (scr.Right <= scr.Left || scr.Bottom <= scr.Top) scr = {0, 0, primary.x, primary.y};
  const int64_t w = int64_t(window.Right) - window.Left;
  const int64_t h = int64_t(window.Bottom) - window.Top;
  int64_t x = window.Left, y = window.Top;
  // Right and bottom first, so a window larger than the screen keeps its
  // title bar and left edge reachable.
  if (x + w > scr.Right) x = scr.Right - w;
  if (x < scr.Left) x = scr.Left;
  if (y + h > scr.Bottom) y = scr.Bottom - h;
  if (y < scr.Top) y = scr.Top;
  pos = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return pos.x != window.Left || pos.y != window.Top;
}

bool restoreFormPosition(IFormPlacement& form) {
  TPoint pos{0, 0};
  if (!ClampWindowToScreen(form.windowRect(), form.virtualScreen(), form.primaryScreenSize(), pos))
    return false;
  form.moveTo(pos);
  return true;
}

void debugOut(const std::string& text) {
  debugOutput(text);
}

}  // namespace zv
