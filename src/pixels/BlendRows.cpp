/*
 * Blends a pixel row through a kernel: blendRow runs the row form findBlendRow returns, or the
 * scalar loop on null.
 */
#include "pixels/BlendRows.h"

#include "pixels/ColorMath.h"

namespace zv {

void blendRowScalar(fptrPixelPut4core kernel, sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  // The product is an int, so 128 * 128 = 16384 stays whole until div255 brings it to 64.
  for (size_t i = 0; i < n; ++i) kernel(dst + i, src[i].u32(), static_cast<uint8_t>(div255(opacity * src[i].A)));
}

fptrBlendRow findBlendRow(fptrPixelPut4core) { return nullptr; }

void blendRow(fptrPixelPut4core kernel, sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity) {
  if (const fptrBlendRow row = findBlendRow(kernel))
    row(dst, src, n, opacity);
  else
    blendRowScalar(kernel, dst, src, n, opacity);
}

}  // namespace zv
