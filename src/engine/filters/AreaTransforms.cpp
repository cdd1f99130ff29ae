// Rotation and scaling of the filter rectangle about its centre (codes 58/97 and 57/96).
// No menu command makes these any more; recordings replay them, each through the
// sampling its record names, so every recording renders as it was made.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "filters/FilterKernels.h"
#include "filters/PixelSamplers.h"
#include "filters/ScaleImageFilter.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

// ---- the resampler ----

CScaleImageFilter::CScaleImageFilter(const sFlt4Params& p, eEdgeType edgeType, bool useOutMask)
    : param(p), work(layerWorkSize(&p)) {
  srcSize = dstSize = sSize{p.layerTC->Width() + 1, p.layerTC->Height() + 1};
  setUseOutMask(useOutMask);
  setEdgeType(edgeType);
  fnPut = p.layerPrt ? blendPixel : PutColorLerpAlpha;
  const uint32_t neutral = getLayerModeBGColor(uint32_t(p.layerMode)) & 0x00FFFFFFu;
  FUndefCol = sBGRA::fromU32(p.layerPrt ? neutral | 0xFF000000u : neutral);
}

const void* CScaleImageFilter::srcPixelAddr(int32_t x, int32_t y) {
  SrcCol = FUndefCol;
  if (x >= 0 && y >= 0 && x < work.x && y < work.y) {
    const int32_t m = std::clamp(param.fnEffectMask(param.maskData, param.layerPos, x, y), 0, 255);
    if (m > 0) fnPut(&SrcCol, param.flowTC->pixel(x, y)->u32(), uint8_t(m));
  }
  return &SrcCol;
}

void* CScaleImageFilter::dstPixelAddr(int32_t x, int32_t y) {
  return param.layerTC->seekPixelNC(x, y);
}

sBGRA CScaleImageFilter::GetColorAA(int64_t l, int64_t t, int64_t r, int64_t b) {
  sBGRA c{};
  averageFootprint(&c, l, t, r, b, false);
  return c;
}

sBGRA CScaleImageFilter::GetColorAA2(int64_t l, int64_t t, int64_t r, int64_t b) {
  sBGRA c{};
  averageFootprint(&c, l, t, r, b, true);
  return c;
}

namespace {

constexpr int64_t kHalf = 32768;

// z as a Single, then to 16.16 by the nearest integer (halves to even).
int64_t fix(double z) {
  return int64_t(std::nearbyint(double(float(z)) * 65536.0));
}

int32_t clampedWeightAt(const sFlt4Params* p, int32_t x, int32_t y) {
  return std::clamp(p->fnEffectMask(p->maskData, p->layerPos, x, y), 0, 255);
}

bool workSizeRect(const sFlt4Params* p, sRect& d) {
  d = p->dstRect;
  return intersectRect(d, rectOfSize(layerWorkSize(p)));
}

fptrPixelPut4core putOf(const sFlt4Params* p) {
  return p->layerPrt ? blendPixel : PutColorLerpAlpha;
}
// scaleAlpha in the blend routines' shape: the second colour is not read.
void scaleAlphaBlend(sBGRA& p, sBGRA, float t) {
  scaleAlpha(p, t);
}
fptrFadeBlend blendOf(bool lock) {
  return lock ? lerpColorRGB : scaleAlphaBlend;
}
sBGRA neutralOpaque(const sFlt4Params* p) {
  return sBGRA::fromU32(getLayerModeBGColor(uint32_t(p->layerMode)) | 0xFF000000u);
}
sRect fixRect(const sRect& r) {
  return sRect{r.x0 * 65536, r.y0 * 65536, r.x1 * 65536, r.y1 * 65536};
}

// The rectangle stays within what 16.16 positions hold.
bool fitsFixed(const sRect& r) {
  return r.x0 >= -32767 && r.y0 >= -32767 && r.x1 <= 32767 && r.y1 <= 32767;
}

// A recorded angle brought into (-360, 360) by whole turns; false for one that is not a
// number or too large for the turn count.
bool reduceAngle(float angle, float& a) {
  const double turns = std::trunc(double(angle) / 360.0);
  if (!std::isfinite(turns) || std::fabs(turns) >= 2147483647.0) return false;
  a = float(double(angle) - turns * 360.0);
  return true;
}

struct SRotation {
  int64_t C, S, cx, cy;
};
SRotation rotationOf(const sFlt4Params* p, float a) {
  const sRect& mr = p->maskRect;
  const float r = float(-(double(a) * std::numbers::pi / 180.0));
  return SRotation{fix(std::cos(double(r))), fix(std::sin(double(r))), fix((mr.x1 - mr.x0) / 2.0 + mr.x0),
                   fix((mr.y1 - mr.y0) / 2.0 + mr.y0)};
}

// Step through dstRect with the source position of each pixel.
template <class Sample>
void eachRotated(sFlt4Params* p, const SRotation& q, Sample sample) {
  sRect d;
  if (!workSizeRect(p, d)) return;
  const fptrPixelPut4core put = putOf(p);
  for (int32_t y = d.y0; y < d.y1; ++y) {
    const int64_t Y = int64_t(y) * 65536 - q.cy + kHalf;
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = clampedWeightAt(p, x, y);
      if (m <= 0) continue;
      const int64_t X = int64_t(x) * 65536 - q.cx + kHalf;
      const int64_t sx = fixMulWide(X, q.C) + q.cx - fixMulWide(Y, q.S);
      const int64_t sy = fixMulWide(X, q.S) + fixMulWide(Y, q.C) + q.cy;
      const sBGRA c = sample(sx, sy);
      if (sBGRA* t = p->layerTC->seekPixelNC(x, y)) put(t, c.u32(), uint8_t(m));
    }
  }
}

bool rotateArea(sFlt4Params* p, const void* obj, int32_t len, bool aa2) {
  if (len != 8 || !obj || !isValidFlt4Params(p) || !fitsFixed(p->maskRect)) return false;
  sFltObj2 o;
  std::memcpy(&o, obj, sizeof o);
  float a;
  if (!reduceAngle(o.data0.asFloat(), a)) return false;
  if (a == 0.0f) return restoreFromFlow(p, nullptr, 0);
  if (std::fabs(a) == 180.0f) return rotate180Kernel(p, nullptr, 0);
  const bool lock = o.data1.b(0) != 0;
  if (lock != p->layerPrt) return false;
  const SRotation q = rotationOf(p, a);
  if (o.data1.b(1) == 0) {
    // The older path: the one-pixel square averaged within the rectangle, the uncovered
    // share taken from the blend mode's neutral colour.
    CScaleImageTMTC sampler(p->flowTC, nullptr);
    const sBGRA def = neutralOpaque(p);
    const fptrFadeBlend blend = blendOf(lock);
    const sRect bounds = fixRect(p->maskRect);
    eachRotated(p, q, [&](int64_t sx, int64_t sy) {
      sBGRA c;
      const auto in = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -0x7FFE0000LL, 0x7FFE0000LL)); };
      samplePixelWithDefault(c, def, sampler, blend, bounds, TPoint{in(sx), in(sy)});
      return c;
    });
    return true;
  }
  CScaleImageFilter f(*p, lock ? eEdgeType::UndefOutside : eEdgeType::NoOutside, false);
  eachRotated(p, q, [&](int64_t sx, int64_t sy) { return aa2 ? f.GetColorAA2(sx, sy) : f.GetColorAA(sx, sy); });
  return true;
}

// The ordered source span of one target pixel along an axis: a whole source pixel
// around the mapped centre when enlarging, else the mapped extent of the pixel.
void sourceSpan(int64_t V, int64_t f, int64_t c, int64_t& s0, int64_t& s1) {
  if (std::llabs(f) < 65536) {
    s0 = fixMulWide(V + kHalf, f) + c - kHalf;
    s1 = s0 + 65536;
  } else {
    s0 = fixMulWide(V, f) + c;
    s1 = fixMulWide(V + 65536, f) + c;
  }
  if (s0 > s1) std::swap(s0, s1);
}

// Larger new sides would leave 16.16 arithmetic.
constexpr int32_t kMaxNewSide = 32767;

bool scaleArea(sFlt4Params* p, const void* obj, int32_t len, bool aa2) {
  if (len != 16 || !obj || !isValidFlt4Params(p) || !fitsFixed(p->maskRect)) return false;
  sFltObj4 o;
  std::memcpy(&o, obj, sizeof o);
  const bool lock = o.data2.b(0) != 0;
  const bool older = o.data2.b(1) == 0;
  if (lock != p->layerPrt) return false;
  const int32_t nw = o.data0.all(), nh = o.data1.all();
  if (nw == 0 || nh == 0) return clearEffectArea(p, nullptr, 0);
  const sRect& mr = p->maskRect;
  const int32_t W = mr.x1 - mr.x0, H = mr.y1 - mr.y0;
  // The older path compared with the layer's size, not the rectangle's.
  const sSize ls = layerWorkSize(p);
  const int32_t refW = older ? ls.x : W, refH = older ? ls.y : H;
  if (nh == refH) {
    if (nw == refW) return restoreFromFlow(p, nullptr, 0);
    if (nw == -refW) return flipHKernel(p, nullptr, 0);
  } else if (nh == -refH) {
    if (nw == refW) return flipVKernel(p, nullptr, 0);
    if (nw == -refW) return rotate180Kernel(p, nullptr, 0);
  }
  if (std::abs(int64_t(nw)) > kMaxNewSide || std::abs(int64_t(nh)) > kMaxNewSide) return false;
  // The older factors came from the rectangle's right and bottom edges.
  const int64_t fx = fix(double(older ? mr.x1 : W) / nw), fy = fix(double(older ? mr.y1 : H) / nh);
  const int64_t cx = fix(W / 2.0 + mr.x0), cy = fix(H / 2.0 + mr.y0);
  const int64_t ex = fix(std::fabs(nw / 2.0)) + kHalf, ey = fix(std::fabs(nh / 2.0)) + kHalf;
  const fptrFadeBlend blend = blendOf(lock);
  const fptrPixelPut4core put = putOf(p);

  CScaleImageFilter f(*p, lock ? eEdgeType::UndefOutside : eEdgeType::NoOutside, false);
  CScaleImageTMTC sampler(p->flowTC, nullptr);
  const sBGRA def = older ? neutralOpaque(p) : f.UndefCol();
  const sRect bounds = fixRect(mr);
  const auto in = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };

  sRect d;
  if (!workSizeRect(p, d)) return true;
  for (int32_t y = d.y0; y < d.y1; ++y) {
    const int64_t Y = int64_t(y) * 65536 - cy;
    int64_t sy0, sy1;
    sourceSpan(Y, fy, cy, sy0, sy1);
    const bool rowIn = Y >= -ey && Y < ey;
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int32_t m = clampedWeightAt(p, x, y);
      if (m <= 0) continue;
      sBGRA* t = p->layerTC->seekPixelNC(x, y);
      if (!t) continue;
      const int64_t X = int64_t(x) * 65536 - cx;
      sBGRA c;
      if (rowIn && X >= -ex && X < ex) {
        int64_t sx0, sx1;
        sourceSpan(X, fx, cx, sx0, sx1);
        if (older)
          sampleAreaWithDefault(c, def, sampler, blend, bounds, sRect{in(sx0), in(sy0), in(sx1), in(sy1)});
        else
          c = aa2 ? f.GetColorAA2(sx0, sy0, sx1, sy1) : f.GetColorAA(sx0, sy0, sx1, sy1);
      } else {
        // Around the shrunk content: the undefined colour under the lock, else clear.
        c = *t;
        blend(c, def, 0.0f);
      }
      put(t, c.u32(), uint8_t(m));
    }
  }
  return true;
}

}  // namespace

bool rotateAreaKernel(sFlt4Params* p, const void* obj, int32_t len) {
  return rotateArea(p, obj, len, false);
}
bool rotateAreaKernel2(sFlt4Params* p, const void* obj, int32_t len) {
  return rotateArea(p, obj, len, true);
}
bool scaleAreaKernel(sFlt4Params* p, const void* obj, int32_t len) {
  return scaleArea(p, obj, len, false);
}
bool scaleAreaKernel2(sFlt4Params* p, const void* obj, int32_t len) {
  return scaleArea(p, obj, len, true);
}

}  // namespace zv
