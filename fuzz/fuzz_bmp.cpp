// The BMP reader over arbitrary bytes: it must refuse or load, never crash, read
// out of bounds or allocate more than the input can fill.
#include <cstddef>
#include <cstdint>

#include "pixels/TrueCnvsBmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  zv::TMTC img;
  int dpi = 0;
  if (zv::loadBitmap(img, data, static_cast<uint32_t>(size), &dpi)) {
    // A loaded picture is whole: touch its first and last pixel.
    volatile uint32_t sink = img.getColor(0, 0) ^ img.getColor(img.m_dwWidth - 1, img.m_dwHeight - 1);
    (void)sink;
  }
  return 0;
}
