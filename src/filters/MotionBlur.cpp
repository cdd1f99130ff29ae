// Motion and radial blur: a long blur approximated by log2(d) passes, each the mean of
// two samples of the previous pass at a distance that halves from pass to pass. The
// passes run between two flat copies of the flow image, so the flow itself is never
// written and nothing needs restoring on the way out.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "filters/FilterKernels.h"
#include "filters/PixelSamplers.h"
#include "pixels/ScaleImage.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// Puts the result image over `out` into the layer, weighted by the selection.
void putResult(sFlt4Params* p, const TMTC& img, const sRect& out) {
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  for (int32_t y = out.y0; y < out.y1; ++y)
    for (int32_t x = out.x0; x < out.x1; ++x) {
      // The cap keeps the weight within the uint8_t that `put` takes: 256 would otherwise wrap to
      // 0. A weight of zero or below leaves the layer pixel as it is.
      const int32_t m = std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
      if (m <= 0) continue;
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, img.pixel(x, y)->u32(), uint8_t(m));
    }
}

// The result may reach past the image, so callers intersect it with the image rectangle before
// using it.
sRect grown(const sRect& r, int32_t mx, int32_t my) {
  return {r.x0 - mx, r.y0 - my, r.x1 + mx, r.y1 + my};
}

// The top limit is one step below `side` in 16.16, so the whole part never exceeds side - 1: a
// side of 100 gives 6553599, which is pixel 99. `side` must be at least 1, or the limits cross.
int32_t clampFix(int64_t v, int32_t side) {
  return int32_t(std::clamp<int64_t>(v, 0, (int64_t(side) << 16) - 1));
}

// One pass of two samples per pixel from src into dst over rect.
template <class Offset>
void passOfPairs(const TMTC& src, TMTC& dst, const sRect& rect, bool keepAlpha, Offset offset) {
  const int32_t W = src.width(), H = src.height();
  for (int32_t y = rect.y0; y < rect.y1; ++y)
    for (int32_t x = rect.x0; x < rect.x1; ++x) {
      int64_t ox, oy;
      offset(x, y, ox, oy);
      const int64_t X = int64_t(x) << 16, Y = int64_t(y) << 16;
      // The two samples lie opposite each other about the pixel. Each is clamped by itself, so
      // near an edge one may stop at the border while the other keeps its full distance.
      const TPoint P{clampFix(X + ox, W), clampFix(Y + oy, H)};
      const TPoint Q{clampFix(X - ox, W), clampFix(Y - oy, H)};
      sBGRA c = sBGRA::fromU32(sampleEdgeBilinear2(src, P, Q));
      sBGRA* t = dst.pixel(x, y);
      // dst began as a copy of the flow, so the alpha kept here is still the original one after
      // any number of passes.
      if (keepAlpha) c.A = t->A;
      *t = c;
    }
}

// Halving distances make the samples multiply: d = 8 runs passes at 4, 2, 1 and 0.5, which
// together average 16 points spaced one pixel apart from -7.5 to 7.5 along the line.
bool motionPasses(sFlt4Params* p, int32_t d, int32_t angle) {
  float h = float(d) / 2.0f;
  // The angle is negated here but not in motionOld, so the same angle gives directions mirrored in
  // y.
  const float th = float(-double(angle) * std::numbers::pi / 180.0);
  const sSize ws = layerWorkSize(p);
  const int32_t W = ws.x, H = ws.y;
  sRect out = p->maskRect;
  // Nothing to draw counts as success, and leaves before any copy is made.
  if (!intersectRect(out, p->dstRect) || !intersectRect(out, rectOfSize({W, H}))) return true;
  if (h < 0.5f) return true;
  const std::unique_ptr<TMTC> pa = flatFlowCopy(p);
  if (!pa->isEnable()) return false;
  TMTC& a = *pa;
  TMTC b(a);
  if (!b.isEnable()) return false;
  TMTC* src = &a;
  TMTC* dst = &b;
  while (h >= 0.5f) {
    const int32_t dx = floatToFix(h * std::cos(th)), dy = floatToFix(h * std::sin(th));
    const int32_t mx = int32_t(std::ceil(std::abs(double(dx)) / 65536.0));
    const int32_t my = int32_t(std::ceil(std::abs(double(dy)) / 65536.0));
    // The later passes together reach less than h (after 4 come 2 + 1 + 0.5 = 3.5), so growing
    // dstRect by this pass's own reach covers the pixels they need from it.
    sRect r = grown(p->dstRect, mx, my);
    if (intersectRect(r, p->maskRect) && intersectRect(r, rectOfSize({W, H})))
      passOfPairs(*src, *dst, r, p->layerPrt, [dx, dy](int32_t, int32_t, int64_t& ox, int64_t& oy) {
        ox = dx, oy = dy;
      });
    // After the swap src is the image just written, which is why putResult reads src.
    std::swap(src, dst);
    h /= 2.0f;
  }
  putResult(p, *src, out);
  return true;
}

bool motionOld(sFlt4Params* p, int32_t d, float angle) {
  if (!std::isfinite(angle)) return false;
  float h = float(d) / 2.0f;
  if (h == 0.0f) return true;
  const float th = float(double(angle) * std::numbers::pi / 180.0);
  const sSize ws = layerWorkSize(p);
  const int32_t W = ws.x, H = ws.y;
  sRect out = p->dstRect;
  if (!intersectRect(out, rectOfSize({W, H}))) return true;
  const std::unique_ptr<TMTC> pf = flatFlowCopy(p);
  if (!pf->isEnable()) return false;
  TMTC& flow = *pf;
  TMTC copy(flow);
  if (!copy.isEnable()) return false;
  // The sampler stays bound to `flow`, so each pass reads there and writes to `copy`.
  CScaleImageTMTC sampler(&flow, nullptr);
  const sRect bounds{0, 0, W << 16, H << 16};
  while (h >= 0.5f) {
    const int32_t dx = floatToFix(h * std::cos(th)), dy = floatToFix(h * std::sin(th));
    const int32_t mx = int32_t(std::ceil(std::abs(double(dx)) / 65536.0));
    const int32_t my = int32_t(std::ceil(std::abs(double(dy)) / 65536.0));
    sRect r = grown(p->dstRect, mx, my);
    if (intersectRect(r, rectOfSize({W, H})))
      for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) {
          // Adding half a pixel samples at the centre: x = 3 becomes 3.5 in 16.16.
          const int32_t cx = (x << 16) + 32768, cy = (y << 16) + 32768;
          sBGRA P, Q;
          samplePixelFade(P, sampler, lerpColorRGB, bounds, TPoint{cx + dx, cy + dy});
          samplePixelFade(Q, sampler, lerpColorRGB, bounds, TPoint{cx - dx, cy - dy});
          const int32_t s = int32_t(P.A) + Q.A;
          sBGRA* t = copy.pixel(x, y);
          if (!p->layerPrt) t->A = uint8_t(std::clamp(s >> 1, 0, 255));
          // With both samples transparent there is no weight to divide by, and the colour in
          // `copy` stays. Otherwise colours are weighted by alpha: 100 at alpha 255 and 200 at
          // alpha 85 give 42500 / 340 = 125.
          if (s != 0) {
            const auto ch = [&](uint8_t cp, uint8_t cq) {
              return uint8_t(std::clamp((int32_t(P.A) * cp + int32_t(Q.A) * cq) / s, 0, 255));
            };
            t->B = ch(P.B, Q.B), t->G = ch(P.G, Q.G), t->R = ch(P.R, Q.R);
          }
        }
    // The next pass must sample this result, so it goes back into `flow`; `copy` still holds it
    // for putResult.
    flow.copyPixels(copy);
    h /= 2.0f;
  }
  putResult(p, copy, out);
  return true;
}

}  // namespace

bool motionBlurKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const uint8_t* b = static_cast<const uint8_t*>(obj);
  const int32_t d = b[0];
  // Byte 1 picks the form: zero reads a float angle from bytes 4-7, anything else a 16-bit angle
  // from bytes 2-3.
  if (b[1] == 0) {
    float a;
    std::memcpy(&a, b + 4, 4);
    return motionOld(p, d, a);
  }
  int16_t a;
  std::memcpy(&a, b + 2, 2);
  return motionPasses(p, d, a);
}

bool radialBlurKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const uint8_t* b = static_cast<const uint8_t*>(obj);
  int16_t offX, offY;
  std::memcpy(&offX, b, 2);
  std::memcpy(&offY, b + 2, 2);
  const sRect& mr = p->maskRect;
  // 64 bits: a far centre offset moves the centre past 32-bit 16.16.
  const int64_t cx = (int64_t(offX) << 16) + int64_t(mr.x0 + mr.x1 - 1) * 32768;
  // Half the sum of the first and last row, in 16.16: rows 0 to 99 give 49.5.
  const int64_t cy = (int64_t(offY) << 16) + int64_t(mr.y0 + mr.y1 - 1) * 32768;
  float h = float(b[4]) / 2.0f;
  const double mw = mr.x1 - mr.x0, mh = mr.y1 - mr.y0;
  const float D = float(std::sqrt(mw * mw + mh * mh));
  // An empty mask would make the division by D below fail.
  if (D == 0.0f || h < 0.5f) return true;
  const float f = 65536.0f / D;
  const sSize ws = layerWorkSize(p);
  const int32_t W = ws.x, H = ws.y;
  sRect out = mr;
  if (!intersectRect(out, p->dstRect) || !intersectRect(out, rectOfSize({W, H}))) return true;
  const std::unique_ptr<TMTC> pa = flatFlowCopy(p);
  if (!pa->isEnable()) return false;
  TMTC& a = *pa;
  TMTC c(a);
  if (!c.isEnable()) return false;
  TMTC* src = &a;
  TMTC* dst = &c;
  while (h >= 0.5f) {
    const int32_t n = int32_t(std::ceil(h));
    sRect r = grown(p->dstRect, n, n);
    // u is the share of its distance from the centre that a pixel's samples move, in 16.16. With D
    // = 500 and h = 10 it is 1311, so a pixel 250 columns away samples about 5 columns to either
    // side, and the centre does not move.
    const int64_t u = std::llround(double(h * f));
    if (intersectRect(r, mr) && intersectRect(r, rectOfSize({W, H})))
      passOfPairs(*src, *dst, r, p->layerPrt, [&](int32_t x, int32_t y, int64_t& ox, int64_t& oy) {
        ox = (((int64_t(x) << 16) - cx) * u) >> 16;
        oy = (((int64_t(y) << 16) - cy) * u) >> 16;
      });
    std::swap(src, dst);
    h /= 2.0f;
  }
  putResult(p, *src, out);
  return true;
}

}  // namespace zv
