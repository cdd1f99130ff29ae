// Chromatic aberration: red, green and blue each taken from their own shifted source
// pixel, flattened over white by that pixel's alpha; the layer's alpha stays.
#include <algorithm>

#include "filters/FilterKernels.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"
#include "pixels/PixelMemory.h"

namespace zv {

bool chromaticAberrationKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 24) return false;
  const sFltObj6& r = *static_cast<const sFltObj6*>(obj);
  const int32_t s[6] = {r.data0.all(), r.data1.all(), r.data2.all(), r.data3.all(), r.data4.all(), r.data5.all()};
  if (std::all_of(s, s + 6, [](int32_t v) { return v == 0; })) return true;
  const sSize ws = layerWorkSize(p);
  const int32_t w = ws.x, h = ws.y;
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize(ws))) return true;
  TMTC t(d.x1 - d.x0, d.y1 - d.y0);
  if (!t.isEnable()) return pixmem::noRoomForWork();  // told as lack of memory, not done
  const TMTC& f = *p->flowTC;
  for (int32_t y = d.y0; y < d.y1; ++y) std::copy_n(f.pixel(d.x0, y), d.x1 - d.x0, t.pixel(0, y - d.y0));
  // Shifts far past the image only repeat its edge; 64 bits keep x - dx in range.
  const auto src = [&](int32_t x, int32_t y, int c) {
    const int32_t sx = int32_t(std::clamp<int64_t>(int64_t(x) - s[2 * c], 0, w - 1));
    const int32_t sy = int32_t(std::clamp<int64_t>(int64_t(y) - s[2 * c + 1], 0, h - 1));
    return *f.pixel(sx, sy);
  };
  const auto overWhite = [](uint8_t v, uint8_t a) { return uint8_t((v * a + (255 - a) * 255) / 255); };
  const bool masked = CMaskData::hasMask(p->maskData);
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const sBGRA pr = src(x, y, 0), pg = src(x, y, 1), pb = src(x, y, 2);
      sBGRA* q = t.pixel(x - d.x0, y - d.y0);
      const sBGRA c{overWhite(pb.B, pb.A), overWhite(pg.G, pg.A), overWhite(pr.R, pr.A), q->A};
      int32_t v = 255;
      if (masked)
        v = std::clamp(p->maskData->getMaskValue(int32_t(int64_t(x) - p->layerPos.x),
                                                 int32_t(int64_t(y) - p->layerPos.y)),
                       0, 255);
      if (v == 255)
        *q = c;
      else if (v > 0)
        blendPixel(q, c.u32(), uint8_t(v));
    }
  sPos dp{d.x0, d.y0};
  sBox all{0, 0, t.width(), t.height()};
  p->layerTC->bltFrom(t, dp, all, 255);
  return true;
}

}  // namespace zv
