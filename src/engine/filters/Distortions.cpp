// Polar coordinates, wave and twirl: each destination pixel samples the flow image at a
// mapped 16.16 position. Older event codes keep their own sampler or moduli.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "filters/FilterKernels.h"
#include "filters/PixelSamplers.h"
#include "pixels/ColorMath.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "pixels/pixelPut.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// The 16.16 conversion of a value first held in single precision, halves to even.
int32_t fixOf(double z) {
  const double v = std::nearbyint(double(float(z)) * 65536.0);
  // A value of 32768 or more leaves the 32-bit range once scaled, and casting such a double to
  // int32_t is undefined, so it is held at the limits first.
  return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Shared body of both polar kernels: b[0] picks the direction of the mapping, alphaWeighted only
// the sampler.
bool polar(sFlt4Params* p, const void* obj, int32_t len, bool alphaWeighted) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const uint8_t* b = static_cast<const uint8_t*>(obj);
  if (b[0] > 1) return false;
  // A record made on a layer of another transparency lock: refused quietly, without a
  // box, so that a replay or a render in batch never waits on one.
  if ((b[1] != 0) != p->layerPrt) return false;
  const sRect& mr = p->maskRect;
  const std::unique_ptr<TMTC> flow = flatFlowCopy(p);
  if (!flow->isEnable()) return false;
  CScaleImageTMTC sampler(flow.get(), nullptr);
  const sRect bounds{mr.x0 << 16, mr.y0 << 16, mr.x1 << 16, mr.y1 << 16};
  const float W = float(mr.x1 - mr.x0), H = float(mr.y1 - mr.y0);
  const float hw = W / 2.0f, hh = H / 2.0f;
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize(flow->size()))) return true;
  const bool toPolar = b[0] == 0;
  // Half a pixel comes off so that pixel indices lie evenly round the centre: for mr.x0 = 0 and W
  // = 100, cx is 49.5 and columns 0 and 99 sit at -49.5 and 49.5.
  const float cx = float(mr.x0) + hw - 0.5f, cy = float(mr.y0) + hh - 0.5f;
  const float top = float(mr.y0) - 0.5f, k1 = std::numbers::pi_v<float> / hw, k2 = hw / H, k3 = hh / H;
  const int32_t ox = fixOf(hw + float(mr.x0)), oy = fixOf(float(mr.y0) + hh);
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      int32_t sx, sy;
      if (toPolar) {
        const float u = (float(x) - cx) * (1.0f / hw), v = (float(y) - cy) * (1.0f / hh);
        // With u before v the angle is 0 towards larger y and grows towards larger x. It becomes
        // the source column, and the radius times H the source row: for mr.x0 = 0 and W = 100, u =
        // 1 and v = 0 give pi/2, so column 25 + 50 = 75.
        const float a = std::atan2(u, v);
        sx = fixOf(a * (hw / std::numbers::pi_v<float>)) + fixOf(float(mr.x0) + hw);
        sy = fixOf(std::sqrt(u * u + v * v) * H) + (mr.y0 << 16);
      } else {
        // The reverse: the row is the radius, 0.5 in the first one, and the column the angle; sin
        // goes to x and cos to y to match atan2(u, v) above.
        const float r = float(y) - top;
        const float a = (float(x) - cx) * k1;
        sx = fixOf(std::sin(a) * r * k2) + ox;
        sy = fixOf(std::cos(a) * r * k3) + oy;
      }
      const int32_t m = maskWeightAt(p, x, y);
      if (m <= 0) continue;
      sBGRA c;
      if (alphaWeighted)
        samplePixelFade2(c, sampler, lerpColorRGB, bounds, TPoint{sx, sy});
      else
        samplePixelFade(c, sampler, lerpColorRGB, bounds, TPoint{sx, sy});
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, c.u32(), uint8_t(m));
    }
  return true;
}

}  // namespace

bool polarKernel(sFlt4Params* p, const void* obj, int32_t len) {
  return polar(p, obj, len, false);
}
bool polarKernel2(sFlt4Params* p, const void* obj, int32_t len) {
  return polar(p, obj, len, true);
}

bool waveKernel(sFlt4Params* p, const void* obj, int32_t len, int32_t variant) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
  const int32_t nX = r.data0.b(0), nY = r.data0.b(1), aX = r.data0.b(2), aY = r.data0.b(3);
  const float phase = r.data1.asFloat();
  if (!std::isfinite(phase)) return false;
  // If only one wave has both a count and an amplitude, the other is still computed: nX = 0 with
  // aX set shifts all columns by a constant taken from the phase.
  if (!((nX && aX) || (nY && aY))) return true;
  const sRect& mr = p->maskRect;
  const sSize ws = layerWorkSize(p);
  const int32_t w = ws.x, h = ws.y, W = mr.x1 - mr.x0, H = mr.y1 - mr.y0;
  // Variant 0 wraps the columns' y offsets by the width and the rows' x offsets by the height,
  // which shows in the result: with w = 200 and h = 150 an offset of -5 becomes 195, so row 0
  // reads row 45, where the other variants read row 145.
  const double M1 = w, M2 = variant == 0 ? w : h, M3 = variant == 0 ? h : w, M4 = h;
  const double twoPi = 2.0 * std::numbers::pi;
  std::vector<int32_t> dxX(static_cast<size_t>(W)), dyX(static_cast<size_t>(W));
  std::vector<int32_t> dxY(static_cast<size_t>(H)), dyY(static_cast<size_t>(H));
  // One column or row has no span to divide: its single entry takes the phase alone.
  const double spanX = std::max(W - 1, 1), spanY = std::max(H - 1, 1);
  for (int32_t i = 0; i < W; ++i) {
    // Dividing by W - 1 brings the last column to whole turns, level with the first: W = 101 and
    // nX = 2 give pi at i = 25, before the phase.
    const float phi = float(floatModPositive(double(i) * twoPi / spanX * nX + phase, twoPi));
    dxX[size_t(i)] = fixOf(floatModPositive(std::sin(double(phi)) * aX, M1));
    dyX[size_t(i)] = fixOf(floatModPositive(std::cos(double(phi)) * aX, M2));
  }
  for (int32_t j = 0; j < H; ++j) {
    const float phi = float(floatModPositive(double(j) * twoPi / spanY * nY + phase, twoPi));
    dxY[size_t(j)] = fixOf(floatModPositive(std::cos(double(phi)) * aY, M3));
    dyY[size_t(j)] = fixOf(floatModPositive(std::sin(double(phi)) * aY, M4));
  }
  const std::unique_ptr<TMTC> flow = flatFlowCopy(p);
  if (!flow->isEnable()) return false;
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  sRect d = p->dstRect;
  // The tables have one entry per column and row of maskRect, so this clip keeps the indices x -
  // mr.x0 and y - mr.y0 within them.
  if (!intersectRect(d, mr) || !intersectRect(d, rectOfSize(ws))) return true;
  const int64_t mw = int64_t(w) << 16, mh = int64_t(h) << 16;
  for (int32_t y = d.y0; y < d.y1; ++y)
    for (int32_t x = d.x0; x < d.x1; ++x) {
      int64_t sx = ((int64_t(x) << 16) + dxY[size_t(y - mr.y0)] + dxX[size_t(x - mr.x0)]) % mw;
      int64_t sy = ((int64_t(y) << 16) + dyY[size_t(y - mr.y0)] + dyX[size_t(x - mr.x0)]) % mh;
      if (sx < 0) sx += mw;
      if (sy < 0) sy += mh;
      const int32_t m = maskWeightAt(p, x, y);
      if ((m & 0xFF) == 0) continue;
      const uint32_t c = sampleWrapBilinear(*flow, uint32_t(sx), uint32_t(sy));
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, c, uint8_t(m));
    }
  return true;
}

bool waveKernel0(sFlt4Params* p, const void* obj, int32_t len) {
  return waveKernel(p, obj, len, 0);
}
bool waveKernel1(sFlt4Params* p, const void* obj, int32_t len) {
  return waveKernel(p, obj, len, 1);
}
// waveKernel tells only variant 0 apart, so this gives the same result as variant 1.
bool waveKernel2(sFlt4Params* p, const void* obj, int32_t len) {
  return waveKernel(p, obj, len, 2);
}

bool twirlKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!isValidFlt4Params(p) || !obj || len != 8) return false;
  const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
  const float theta = float(-double(r.data0.s0()) * std::numbers::pi / 180.0);
  if (theta == 0.0f) return true;
  const sRect& mr = p->maskRect;
  const int32_t W = mr.x1 - mr.x0, H = mr.y1 - mr.y0;
  const int64_t cx = fixOf(double(mr.x0 + mr.x1) / 2.0) - 32768, cy = fixOf(double(mr.y0 + mr.y1) / 2.0) - 32768;
  const int64_t rx = fixOf(W / 2.0), ry = fixOf(H / 2.0);
  // Aspect ratios in 16.16 that carry an offset on one axis to the scale of the other: a 200 x 100
  // rectangle has t = 131072 and u = 32768.
  const int64_t t = fixOf(double(rx) / double(ry)), u = fixOf(double(ry) / double(rx));
  const std::unique_ptr<TMTC> flow = flatFlowCopy(p);
  if (!flow->isEnable()) return false;
  const int64_t xmax = int64_t(flow->width() - 1) << 16, ymax = int64_t(flow->height() - 1) << 16;
  const fptrPixelPut4core put = p->layerPrt ? blendPixel : PutColorLerpAlpha;
  sRect d = p->dstRect;
  if (!intersectRect(d, rectOfSize(flow->size()))) return true;
  const int64_t X0 = (int64_t(d.x0) << 16) - cx, Y0 = (int64_t(d.y0) << 16) - cy;
  for (int32_t y = d.y0; y < d.y1; ++y) {
    const int64_t row = y - d.y0;
    const int64_t Y = Y0 + row * 65536;
    // Equals (Y * t) >> 16 exactly, since a row adds 65536 to Y and so t here; the value does not
    // depend on where dstRect starts.
    const int64_t Yx = ((Y0 * t) >> 16) + row * t;
    if (std::llabs(Y) >= ry) continue;
    for (int32_t x = d.x0; x < d.x1; ++x) {
      const int64_t col = x - d.x0;
      const int64_t X = X0 + col * 65536;
      const int64_t Xy = ((X0 * u) >> 16) + col * u;
      if (std::llabs(X) >= rx) continue;
      const int32_t m = maskWeightAt(p, x, y);
      if ((m & 0xFF) == 0) continue;
      const double fx = double(X) / double(rx), fy = double(Y) / double(ry);
      const double rho = std::sqrt(fx * fx + fy * fy);
      // The corners outside the ellipse and the exact centre keep their pixels.
      if (!(rho > 0 && rho < 1)) continue;
      // The turn nears theta at the centre and fades to 0 at the ellipse, so the rim meets the
      // untouched pixels without a step: for 90 degrees, rho = 0.5 leaves a quarter, 22.5 degrees.
      const double a = (1 - rho) * (1 - rho) * double(theta);
      const double ca = std::cos(a), sa = std::sin(a);
      // A rotation in the scale where the ellipse is a circle, hence Yx here and Xy for sy. The
      // clamp keeps the position on the image and out of the negatives before the unsigned cast.
      const int64_t sx =
          std::clamp<int64_t>(int64_t(std::nearbyint(float(double(X) * ca - double(Yx) * sa))) + cx, 0, xmax);
      const int64_t sy =
          std::clamp<int64_t>(int64_t(std::nearbyint(float(double(Xy) * sa + double(Y) * ca))) + cy, 0, ymax);
      const uint32_t c = sampleEdgeBilinear(*flow, uint32_t(sx), uint32_t(sy));
      if (sBGRA* q = p->layerTC->seekPixelNC(x, y)) put(q, c, uint8_t(m));
    }
  }
  return true;
}

}  // namespace zv
