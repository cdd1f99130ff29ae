// Motion and radial blur: a long blur approximated by log2(d) passes, each the mean of
// two samples of the previous pass at a distance that halves from pass to pass. The
// passes run between two flat copies of the flow image, so the flow itself is never
// written and nothing needs restoring on the way out.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "filters/FilterBands.h"
#include "filters/FilterKernels.h"
#include "filters/FilterRowPut.h"
#include "filters/MotionRows.h"
#include "filters/PixelSamplers.h"
#include "pixels/ScaleImage.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// The put of a result into the layer: the blend that keeps the layer's alpha under a
// transparency lock, the lerp of colour and alpha otherwise.
auto layerPut(bool keep) {
  return [keep](sBGRA* q, uint32_t c, uint8_t m) {
    if (m != 255) return (keep ? blendPixel : PutColorLerpAlpha)(q, c, m);
    // At full weight both puts take the colour; the lerp also takes the alpha, and keeps
    // the layer's colour where that alpha is 0.
    const uint32_t a = keep ? q->A : blendByte(c >> 24, q->A, 255);
    if (a == 0 && !keep)
      q->A = 0;
    else
      *q = sBGRA::fromU32((a << 24) | (c & 0x00FFFFFFu));
  };
}

// layerPut at full weight over a run of pixels.
auto layerPutRun(bool keep) {
  return [keep](sBGRA* q, const sBGRA* v, int32_t n) {
    if (keep)
      for (int32_t i = 0; i < n; ++i) q[i] = sBGRA{v[i].B, v[i].G, v[i].R, q[i].A};
    else
      for (int32_t i = 0; i < n; ++i) {
        if (v[i].A)
          q[i] = v[i];
        else
          q[i].A = 0;
      }
  };
}

// Puts `row`, the results for x0..x1-1 of row y, into the layer, weighted by the selection.
void putResultRow(sFlt4Params* p, int32_t y, int32_t x0, int32_t x1, const sBGRA* row) {
  putFilterRow(p, y, x0, x1, row, layerPut(p->layerPrt), layerPutRun(p->layerPrt));
}

// Puts the result image over `out` into the layer, weighted by the selection, a block
// of the layer at a time.
void putResult(sFlt4Params* p, const TMTC& img, const sRect& out) {
  forEachLayerBlock(p, out, [&](int32_t y, int32_t x0, int32_t x1) { putResultRow(p, y, x0, x1, img.pixel(x0, y)); });
}

sRect grown(const sRect& r, int32_t mx, int32_t my) {
  return {r.x0 - mx, r.y0 - my, r.x1 + mx, r.y1 + my};
}

int32_t clampFix(int64_t v, int32_t side) {
  return int32_t(std::clamp<int64_t>(v, 0, (int64_t(side) << 16) - 1));
}

// The sampler's mean of the two points +-(ox, oy) from pixel x, y, from src into dst.
void pairPixel(const TMTC& src, TMTC& dst, int32_t x, int32_t y, int64_t ox, int64_t oy, bool keepAlpha) {
  const int32_t W = src.width(), H = src.height();
  const int64_t X = int64_t(x) << 16, Y = int64_t(y) << 16;
  const TPoint P{clampFix(X + ox, W), clampFix(Y + oy, H)};
  const TPoint Q{clampFix(X - ox, W), clampFix(Y - oy, H)};
  sBGRA c = sBGRA::fromU32(sampleEdgeBilinear2(src, P, Q));
  // Under the lock every pass keeps alpha, so the source's alpha is the target's.
  if (keepAlpha) c.A = src.pixel(x, y)->A;
  *dst.pixel(x, y) = c;
}

// One pass of two samples per pixel from src into dst over rect.
template <class Offset>
void passOfPairs(const TMTC& src, TMTC& dst, const sRect& rect, bool keepAlpha, Offset offset) {
  for (int32_t y = rect.y0; y < rect.y1; ++y)
    for (int32_t x = rect.x0; x < rect.x1; ++x) {
      int64_t ox, oy;
      offset(x, y, ox, oy);
      pairPixel(src, dst, x, y, ox, oy, keepAlpha);
    }
}

// A pass at one offset for every pixel: inside the picture by the offsets' reach, the
// rows of fixed taps; at the edges, where the sampler clamps, the sampler.
void passAtOffset(const TMTC& src, TMTC& dst, const sRect& rect, bool keepAlpha, int32_t dx, int32_t dy) {
  const int32_t W = src.width(), H = src.height();
  const SMotionPass mp = motionPass(dx, dy);
  struct Slow {
    const TMTC* src;
    TMTC* dst;
    int32_t y, dx, dy;
    bool keepAlpha;
  } slow{&src, &dst, 0, dx, dy, keepAlpha};
  const MotionSlowPixel slowPixel = [](void* ctx, int32_t x) {
    const Slow& s = *static_cast<Slow*>(ctx);
    pairPixel(*s.src, *s.dst, x, s.y, s.dx, s.dy, s.keepAlpha);
  };
  std::vector<const sBGRA*> rows(static_cast<size_t>(H));
  for (int32_t y = 0; y < H; ++y) rows[size_t(y)] = src.pixel(0, y);
  const int32_t xa = std::clamp(-mp.reachX0, rect.x0, rect.x1);
  const int32_t xb = std::clamp(W - mp.reachX1, xa, rect.x1);
  for (int32_t y = rect.y0; y < rect.y1; ++y) {
    slow.y = y;
    if (y + mp.reachY0 < 0 || y + mp.reachY1 >= H || xa >= xb) {
      for (int32_t x = rect.x0; x < rect.x1; ++x) slowPixel(&slow, x);
      continue;
    }
    for (int32_t x = rect.x0; x < xa; ++x) slowPixel(&slow, x);
    motionRow(SMotionRow{&mp, rows.data(), dst.pixel(0, y), keepAlpha, slowPixel, &slow}, y, xa, xb);
    for (int32_t x = xb; x < rect.x1; ++x) slowPixel(&slow, x);
  }
}

struct SMotionStep {
  int32_t dx, dy;
  sRect r;
  bool any;  // r holds targets
};

bool motionRowBand(sFlt4Params* p, const std::vector<SMotionStep>& steps, const sRect& out, int32_t W);

// Where no pass moves across rows (angles 0 and 180), each row of the result depends on
// that row of the flow alone: the passes run a row at a time between two one-row
// images that stay in the cache, and the row goes straight into the layer. The one-row
// images give the same bytes: the sampler's lower neighbours have no weight there.
bool motionAlongRows(sFlt4Params* p, const std::vector<SMotionStep>& steps, const sRect& out, int32_t W) {
  std::atomic<bool> ok{true};
  const bool ran = runRowBands(p, out, 32, [&](int32_t y0, int32_t y1) {
    if (!motionRowBand(p, steps, sRect{out.x0, y0, out.x1, y1}, W)) ok = false;
  });
  return ran && ok;
}

bool motionRowBand(sFlt4Params* p, const std::vector<SMotionStep>& steps, const sRect& out, int32_t W) {
  TMTC a(W, 1), b(W, 1);
  if (!a.isEnable() || !b.isEnable()) return false;
  // A band of rows as tall as the layer's blocks is kept, then put a block at a time, so
  // that the layer's writes stay within one block's memory.
  const int32_t unit = std::max(p->layerTC->BlockUnitSize(), 1);
  const int32_t ow = out.x1 - out.x0;
  std::vector<sBGRA> band(size_t(ow) * size_t(unit));
  for (int32_t by = out.y0; by < out.y1;) {
    const int32_t by1 = std::min(out.y1, by >= 0 ? (by / unit + 1) * unit : by + 1);
    for (int32_t y = by; y < by1; ++y) {
      std::copy_n(p->flowTC->pixel(0, y), W, a.pixel(0, 0));
      // b is the first pass's target: only what that pass leaves is needed from the flow.
      int32_t w0 = 0, w1 = 0;
      if (steps[0].any && y >= steps[0].r.y0 && y < steps[0].r.y1) w0 = steps[0].r.x0, w1 = steps[0].r.x1;
      std::copy_n(a.pixel(0, 0), w0, b.pixel(0, 0));
      std::copy_n(a.pixel(0, 0) + w1, W - w1, b.pixel(0, 0) + w1);
      TMTC* src = &a;
      TMTC* dst = &b;
      for (const SMotionStep& s : steps) {
        if (s.any && y >= s.r.y0 && y < s.r.y1)
          passAtOffset(*src, *dst, sRect{s.r.x0, 0, s.r.x1, 1}, p->layerPrt, s.dx, 0);
        std::swap(src, dst);
      }
      std::copy_n(src->pixel(out.x0, 0), ow, band.data() + size_t(y - by) * size_t(ow));
    }
    forEachLayerBlock(p, sRect{out.x0, by, out.x1, by1}, [&](int32_t y, int32_t x0, int32_t x1) {
      putResultRow(p, y, x0, x1, band.data() + size_t(y - by) * size_t(ow) + size_t(x0 - out.x0));
    });
    by = by1;
  }
  return true;
}

bool motionPasses(sFlt4Params* p, int32_t d, int32_t angle) {
  float h = float(d) / 2.0f;
  const float th = float(-double(angle) * std::numbers::pi / 180.0);
  const sSize ws = layerWorkSize(p);
  const int32_t W = ws.x, H = ws.y;
  sRect out = p->maskRect;
  if (!intersectRect(out, p->dstRect) || !intersectRect(out, rectOfSize({W, H}))) return true;
  if (h < 0.5f) return true;
  std::vector<SMotionStep> steps;
  bool alongRows = true;
  for (; h >= 0.5f; h /= 2.0f) {
    const int32_t dx = floatToFix(h * std::cos(th)), dy = floatToFix(h * std::sin(th));
    const int32_t mx = int32_t(std::ceil(std::abs(double(dx)) / 65536.0));
    const int32_t my = int32_t(std::ceil(std::abs(double(dy)) / 65536.0));
    SMotionStep s{dx, dy, grown(p->dstRect, mx, my), false};
    s.any = intersectRect(s.r, p->maskRect) && intersectRect(s.r, rectOfSize({W, H}));
    alongRows &= dy == 0;
    steps.push_back(s);
  }
  if (alongRows) return motionAlongRows(p, steps, out, W);
  const std::unique_ptr<TMTC> pa = flatFlowCopy(p);
  if (!pa->isEnable()) return false;
  TMTC& a = *pa;
  // b is the first pass's target: only what that pass leaves is needed from the flow.
  TMTC b(W, H);
  if (!b.isEnable()) return false;
  const sRect& r0 = steps[0].r;
  for (int32_t y = 0; y < H; ++y) {
    const bool inside = steps[0].any && y >= r0.y0 && y < r0.y1;
    const int32_t w0 = inside ? r0.x0 : W, w1 = inside ? r0.x1 : W;
    std::copy_n(a.pixel(0, y), w0, b.pixel(0, y));
    std::copy_n(a.pixel(0, y) + w1, W - w1, b.pixel(0, y) + w1);
  }
  TMTC* src = &a;
  TMTC* dst = &b;
  for (const SMotionStep& s : steps) {
    if (s.any) passAtOffset(*src, *dst, s.r, p->layerPrt, s.dx, s.dy);
    std::swap(src, dst);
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
          const int32_t cx = (x << 16) + 32768, cy = (y << 16) + 32768;
          sBGRA P, Q;
          samplePixelFade(P, sampler, lerpColorRGB, bounds, TPoint{cx + dx, cy + dy});
          samplePixelFade(Q, sampler, lerpColorRGB, bounds, TPoint{cx - dx, cy - dy});
          const int32_t s = int32_t(P.A) + Q.A;
          sBGRA* t = copy.pixel(x, y);
          if (!p->layerPrt) t->A = uint8_t(std::clamp(s >> 1, 0, 255));
          if (s != 0) {
            const auto ch = [&](uint8_t cp, uint8_t cq) {
              return uint8_t(std::clamp((int32_t(P.A) * cp + int32_t(Q.A) * cq) / s, 0, 255));
            };
            t->B = ch(P.B, Q.B), t->G = ch(P.G, Q.G), t->R = ch(P.R, Q.R);
          }
        }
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
  const int64_t cy = (int64_t(offY) << 16) + int64_t(mr.y0 + mr.y1 - 1) * 32768;
  float h = float(b[4]) / 2.0f;
  const double mw = mr.x1 - mr.x0, mh = mr.y1 - mr.y0;
  const float D = float(std::sqrt(mw * mw + mh * mh));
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
