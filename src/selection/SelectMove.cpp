/*
 * Composes a layer's image or mask with its selected part moved. setParam comes first, as it notes
 * the selection that selectedAt answers for. The two compose methods walk a box of the target and,
 * at each point, fade what the selection cuts there, then lay over it the pixel that moves in.
 * That pixel is looked up backwards, at the point minus the summed offset, so an offset of 10
 * brings paper point 5 to 15.
 */
#include "selection/SelectMove.h"

#include "pixels/BlendKernels.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/vch.h"

namespace zv {

void TSelectMove::setParam(const CMaskData* AMask, sSize APaperSize, bool ACopy) {
  FMask = AMask;
  FPaperSize = APaperSize;
  FCopySrc = ACopy;
  // The position is copied but the mask is not, so AMask must outlive the composing calls. Without
  // a mask nothing counts as selected.
  FViewPos = AMask ? AMask->viewPosition() : TPoint{0, 0};
  FEnbRect = {0, 0, 0, 0};
  if (CMaskData::hasMask(AMask)) AMask->getMaskEnbRect(FEnbRect);
}

uint32_t TSelectMove::selectedAt(int32_t x, int32_t y) const {
  if (!CMaskData::hasMask(FMask)) return 0;
  CBlockVCH& m = *FMask->Image();
  const int64_t mx = int64_t(x) + FViewPos.x, my = int64_t(y) + FViewPos.y;
  if (mx < 0 || my < 0 || mx >= m.Width() || my >= m.Height()) return 0;
  return m.getColor(int32_t(mx), int32_t(my));
}

bool TSelectMove::CopyMoveImage(TMTC& dst, CBlockVMTC& ASrc, TPoint ASrcViewPos, int32_t ALevel,
                                TPoint AOrigin, const sBox& ABox) const {
  if (ALevel != 0 || !dst.isEnable()) return false;
  auto read = [&](int64_t px, int64_t py) -> uint32_t {
    const int64_t ix = px + ASrcViewPos.x, iy = py + ASrcViewPos.y;
    // Transparent white: its alpha of 0 makes the moved part's weight 0, so nothing is drawn from
    // outside the source.
    if (ix < 0 || iy < 0 || ix >= ASrc.Width() || iy >= ASrc.Height()) return 0x00FFFFFFu;
    return ASrc.getColor(int32_t(ix), int32_t(iy));
  };
  auto scaled = [](uint32_t c, uint32_t w) { return (c & 0x00FFFFFFu) | uint32_t(mul255(c >> 24, w)) << 24; };
  for (int32_t y = ABox.y; y < ABox.y + ABox.h; ++y)
    for (int32_t x = ABox.x; x < ABox.x + ABox.w; ++x) {
      if (x < 0 || y < 0 || x >= dst.width() || y >= dst.height()) continue;
      const int32_t px = AOrigin.x + x, py = AOrigin.y + y;
      uint32_t c = read(px, py);
      if (!FCopySrc) c = scaled(c, 255 - selectedAt(px, py));
      sBGRA out = sBGRA::fromU32(c);
      // The moved part lies over what stays, weighted by its coverage and its own alpha:
      // the mix takes its weight alone, so a half-transparent pixel must not land opaque.
      const int32_t qx = px - FSumOffsetX, qy = py - FSumOffsetY;
      const uint32_t s = selectedAt(qx, qy);
      if (s) {
        // Half selected (128) and half transparent (128) gives 128 * 128 / 255 = 64.
        const uint32_t m = read(qx, qy), w = s * (m >> 24) / 255;
        if (w) mixSTD(&out, m, uint8_t(w));
      }
      *dst.pixel(x, y) = out;
    }
  (void)FVersion;
  return true;
}

bool TSelectMove::CopyMoveMask(TChannel& dst, CBlockVCH& AMask, TPoint AMaskViewPos, uint8_t ADefault,
                               TPoint AOrigin, const sBox& ABox) const {
  if (!dst.isEnable()) return false;
  auto read = [&](int64_t px, int64_t py) -> uint32_t {
    const int64_t mx = px + AMaskViewPos.x, my = py + AMaskViewPos.y;
    if (mx < 0 || my < 0 || mx >= AMask.Width() || my >= AMask.Height()) return ADefault;
    return AMask.pixelGet2(int32_t(mx), int32_t(my), ADefault);
  };
  // A division by 255 of a sum of two weighted values.
  auto div255 = [](uint32_t v) { return (v * 32897u) >> 23; };
  for (int32_t y = ABox.y; y < ABox.y + ABox.h; ++y)
    for (int32_t x = ABox.x; x < ABox.x + ABox.w; ++x) {
      if (x < 0 || y < 0 || x >= dst.width() || y >= dst.height()) continue;
      const int32_t px = AOrigin.x + x, py = AOrigin.y + y;
      uint32_t d = read(px, py);
      // A cut fades towards 0, not towards ADefault: 200 under a selection of 100 becomes 200 *
      // 155 / 255 = 121.
      if (!FCopySrc) d = div255(d * (255 - selectedAt(px, py)));
      const int32_t qx = px - FSumOffsetX, qy = py - FSumOffsetY;
      const uint32_t s = selectedAt(qx, qy);
      // A mask has no alpha, so a moved 0 weighs as much as any other value. With s = 100, a moved
      // 50 over 121 gives (155 * 121 + 50 * 100) / 255 = 93.
      if (s) d = div255((255 - s) * d + read(qx, qy) * s);
      *dst.byteAt(x, y) = uint8_t(d);
    }
  return true;
}

}  // namespace zv
