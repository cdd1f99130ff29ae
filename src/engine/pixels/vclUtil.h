// Allocation and small text helpers (the streams live in platform/Stream.h) shared by the image readers, the
// tiled stores, the preset files and the document events.
//
// Nothing here throws: a stream reports a short transfer through its count, the
// all-or-nothing forms return status codes, and the allocators return false or
// null. File code turns those into the status codes the user sees.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pixels/exUtils.h"
#include "platform/Status.h"
#include "platform/Stream.h"

namespace zv {

// Allocates size bytes (contents undefined) into p; false (p null) when the
// memory cannot be had or size is negative. Size 0 gives null and true. Free with
// freeMem.
bool safeGetMem(void*& p, int64_t size);
// Frees what safeGetMem or allocWideString gave and sets p to null.
void freeMem(void* p);

// File names (the folder delimiter is '/').
std::string fileBaseName(const std::string& path);
std::string includePathFile(const std::string& folder, const std::string& name);

// A copy of the zero-terminated UTF-16 text in new memory, terminator included;
// null when source is null or memory runs out. Free with freeMem.
char16_t* allocWideString(const char16_t* source);

// Byte-string parsing.
int skipSpaces(const char*& p);
inline bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
// Skips spaces, then reads decimal digits into value (which wraps like 32-bit
// arithmetic: there is no overflow check). count gets spaces skipped + digits
// read. False (value 0) when no digit follows the spaces.
bool parseUInt(const char* p, int32_t& value, int32_t& count);
int indexOfChar(const char* s, char c);
// Writes the bytes of s without its terminator; true when all were written.
bool writeAnsiText(TStream& stream, const char* s);

// Keyboard and mouse-button state, read through the key-state provider that
// the desktop program installs (the quiet default reports nothing down).
enum : int32_t {
  ssbShift = 0x01,
  ssbAlt = 0x02,
  ssbCtrl = 0x04,
  ssbLeft = 0x08,
  ssbRight = 0x10,
  ssbMiddle = 0x20,
};
// The virtual-key numbers asked for (the values the key-state provider is keyed by).
enum : int {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
};
int32_t getShiftStateBits();

// Keeping a window on the screen. Rectangles are Left, Top, Right, Bottom with
// right and bottom exclusive.
//
// The top-left position (pos) that keeps window inside virtualScreen; when the
// system reports no virtual screen (an empty one), the primary screen
// (0, 0, primary width, primary height) is used. A window larger than the
// screen keeps its left or top edge on the screen. True when pos differs from
// the window's current top-left.
bool ClampWindowToScreen(const TRect& window, const TRect& virtualScreen, const sSize& primary, TPoint& pos);

// A form as restoreFormPosition sees it; the desktop program adapts its windows.
class IFormPlacement {
 public:
  virtual ~IFormPlacement() = default;
  virtual TRect windowRect() const = 0;
  virtual TRect virtualScreen() const = 0;  // empty when the system reports none
  virtual sSize primaryScreenSize() const = 0;
  virtual void moveTo(const TPoint& topLeft) = 0;
};
// Moves the form back inside the visible screen; true when it had to move.
bool restoreFormPosition(IFormPlacement& form);

// Trace hook of the exception handlers: forwards to the debug output.
void debugOut(const std::string& text);

}  // namespace zv
