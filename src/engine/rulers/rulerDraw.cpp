/*
 * Discards guide lines whose bounding box misses the image and hands the rest to drawLine with a
 * pixel writer that overwrites instead of blending. The other functions are small conversions and
 * tests.
 */
#include "rulers/rulerDraw.h"

#include "rulers/rulerMngr.h"

#include <algorithm>
#include <cmath>

#include "pixels/gutil.h"

namespace zv {

void rulerStorePut(sBGRA* dst, uint32_t col, uint8_t) {
  *reinterpret_cast<uint32_t*>(dst) = col;
}

int32_t truncSat(double v) {
  if (!(v == v)) return 0;
  // The range is tested before the cast, because converting an out-of-range double to int32_t is
  // undefined.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

int32_t truncSat(float v) {
  return truncSat(double(v));
}

void drawGuideLine(TMTC& dst, TPointF a, TPointF b, uint32_t col) {
  if (!finitePt(a) || !finitePt(b)) return;
  const int64_t x0 = std::min(truncSat(a.x), truncSat(b.x)), x1 = std::max(truncSat(a.x), truncSat(b.x));
  const int64_t y0 = std::min(truncSat(a.y), truncSat(b.y)), y1 = std::max(truncSat(a.y), truncSat(b.y));
  if (x1 < 0 || y1 < 0 || x0 >= dst.width() || y0 >= dst.height()) return;
  drawLine(dst, a, b, 0, 0, col, rulerStorePut, true);
}

bool canSnapPaintingTool(TToolDetail toolMode, TToolSubKind toolSubMode) {
  // Relies on the painting tools having the lowest TToolDetail values, up to tdDodge3.
  if (uint8_t(toolMode) > uint8_t(tdDodge3)) return false;
  return !(toolSubMode >= tskDrawLine && toolSubMode <= tskDrawPolygon);
}

float wrappedAngle(float a) {
  normalizeAngle(a);
  return a;
}

}  // namespace zv
