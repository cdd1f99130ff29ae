// Diffuse: each pixel takes the colour of a random neighbour (normal) or of a random
// point on a disc around it (radial). The draws follow the whole filter rectangle in row
// order, so a preview of part of it draws what the full run draws there.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "filters/FilterKernels.h"
#include "filters/PixelSamplers.h"
#include "pixels/ColorMath.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// The mode routines: nothing, darken only, lighten only (all four bytes).
void modeNormal(sBGRA&, sBGRA) {}
void modeDarken(sBGRA& c, sBGRA q) {
  c = sBGRA{std::min(c.B, q.B), std::min(c.G, q.G), std::min(c.R, q.R), std::min(c.A, q.A)};
}
void modeLighten(sBGRA& c, sBGRA q) {
  c = sBGRA{std::max(c.B, q.B), std::max(c.G, q.G), std::max(c.R, q.R), std::max(c.A, q.A)};
}
using fptrDiffuseMode = void (*)(sBGRA&, sBGRA);
constexpr fptrDiffuseMode kDiffuseModes[3] = {modeNormal, modeDarken, modeLighten};

// Visits every pixel of maskRect that the draws pass in row order: `skip` for those
// outside dstRect (rows below it draw nothing), `pixel` for those of dstRect.
template <class Skip, class Pixel>
void walkDraws(const sFlt4Params* p, Skip skip, Pixel pixel) {
  const sRect& mr = p->maskRect;
  const sRect& d = p->dstRect;
  if (d.y0 > mr.y0) skip(int64_t(d.y0 - mr.y0) * (mr.x1 - mr.x0));
  for (int32_t y = d.y0; y < d.y1; ++y) {
    if (d.x0 > mr.x0) skip(int64_t(d.x0 - mr.x0));
    for (int32_t x = d.x0; x < d.x1; ++x) pixel(x, y);
    if (mr.x1 > d.x1) skip(int64_t(mr.x1 - d.x1));
  }
}

}  // namespace

bool difuseNormalKernel(sFlt4Params* p, const void* obj, int32_t len);
bool difuseRadialKernel(sFlt4Params* p, const void* obj, int32_t len);

namespace {

bool diffuse(sFlt4Params* p, const void* obj, int32_t len, bool radial) {
  if (!isValidFlt4Params(p) || !obj || len != 16) return false;
  const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
  const int32_t a = r.data0.all(), mode = r.data1.all();
  // The mode indexes a table of three routines; the amount bounds the draws in 32 bits.
  if (mode < 0 || mode > 2 || a < 0 || a > 32767) return false;
  if ((r.data3.b(2) != 0) != p->layerPrt) return false;
  TFilterRandom random{uint32_t(r.data2.all())};
  const std::unique_ptr<TMTC> flow = flatFlowCopy(p);
  if (!flow->isEnable()) return false;
  const int32_t w = flow->width(), h = flow->height();
  CScaleImageTMTC sampler(flow.get(), nullptr);
  const sRect bounds{0, 0, (w - 1) << 16, (h - 1) << 16};
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  const fptrDiffuseMode fn = kDiffuseModes[mode];
  const uint32_t R = uint32_t(2 * a + 1), D = uint32_t(a) * 65536u + 1u;
  walkDraws(
      p,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          random(radial ? D : R);
          random(radial ? 360 : R);
        }
      },
      [&](int32_t x, int32_t y) {
        const int32_t d0 = int32_t(random(radial ? D : R));
        const int32_t d1 = int32_t(random(radial ? 360 : R));
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
        if (m <= 0) return;
        sBGRA* q = p->layerTC->seekPixelNC(x, y);
        if (!q) return;
        sBGRA c;
        if (radial) {
          const float angle = float(double(d1) * std::numbers::pi / 180.0);
          // A recorded amount far past the dialog's reaches beyond 32-bit 16.16: such a
          // point only samples the image's edge, so it is held at the 32-bit range.
          const auto at = [](int32_t i, float off) {
            return int32_t(std::clamp<int64_t>((int64_t(i) << 16) + 32768 + int64_t(off), INT32_MIN, INT32_MAX));
          };
          const TPoint s{at(x, std::cos(angle) * float(d0)), at(y, std::sin(angle) * float(d0))};
          samplePixelFade(c, sampler, lerpColorRGB, bounds, s);
        } else {
          c = *flow->pixel(std::clamp(x + d0 - a, 0, w - 1), std::clamp(y + d1 - a, 0, h - 1));
        }
        fn(c, *q);
        put(q, c.u32(), uint8_t(m));
      });
  return true;
}

}  // namespace

bool difuseNormalKernel(sFlt4Params* p, const void* obj, int32_t len) {
  return diffuse(p, obj, len, false);
}
bool difuseRadialKernel(sFlt4Params* p, const void* obj, int32_t len) {
  return diffuse(p, obj, len, true);
}
bool difuseKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 16) return false;
  return static_cast<const sFltObj4*>(obj)->data3.b(0) != 0 ? difuseRadialKernel(p, obj, len)
                                                             : difuseNormalKernel(p, obj, len);
}

}  // namespace zv
