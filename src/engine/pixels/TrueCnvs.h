// Area copies, blits and blends between the flat buffers.
#pragma once
#include <cstdint>

#include "pixels/channel.h"

namespace zv {

// A pattern (screen tone) as the composites see it: a value 0..255 at any integer
// position for a mipmap level. The brush engine's patterns derive from it.
class CPatObj {
 public:
  virtual ~CPatObj() = default;
  virtual uint8_t getValue(int32_t x, int32_t y, int32_t AMipmapIndex) = 0;
};

// Stores the pixel's luminance into the byte.
void putLuma(uint8_t* dst, const sBGRA* src);

}  // namespace zv
