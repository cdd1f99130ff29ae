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
// Frees what safeGetMem gave and sets p to null.
void freeMem(void* p);

// File names (the folder delimiter is '/').
std::string fileBaseName(const std::string& path);

// The virtual-key numbers of the modifier keys and mouse buttons.
enum : int {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
};

// Trace hook of the exception handlers: forwards to the debug output.
void debugOut(const std::string& text);

}  // namespace zv
