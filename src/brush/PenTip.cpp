/*
 * Builds the cell maps of round and elliptical pen tips. The builders store the distance from the
 * centre as a fraction of the radius in shapeAry and the covered share in areaAry; buildDataMap()
 * then multiplies the fall-off from the grade table by the coverage into dataAry, which
 * getValueCenter() reads. buildRound() and buildEllipse() quantize the radius and reuse a finished
 * tip while enable is set, whereas makeCircleMap() and makeEllipseMap() build for one exact
 * sub-pixel position. Lengths and fractions are 16.16 fixed point.
 */
#include "brush/PenTip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zv {

// ---- settings ----------------------------------------------------------------------------------

float penRadius(const SPenParam& p) {
  return float(p.radius) / 100.0f;
}

float setPenRadius(SPenParam& p, float px) {
  const float old = penRadius(p);
  p.radius = int32_t(std::trunc(px * 100.0f + 0.5f));
  return old;
}

float setPenDegree(SPenParam& p, float degrees) {
  const float old = float(p.degree) / 10.0f;
  // Angles are kept as tenths of a degree below 3600: 370 degrees becomes 3700 and then 100. In
  // C++ % keeps the sign, hence the correction below.
  int32_t v = int32_t(std::trunc(degrees * 10.0f + 0.5f)) % 3600;
  if (v < 0) v += 3600;
  p.degree = v;
  return old;
}

float setPenFlatRate(SPenParam& p, float fraction) {
  const float old = float(p.flatRate) / 1000.0f;
  p.flatRate = std::clamp(int32_t(std::trunc(fraction * 1000.0f + 0.5f)), 0, 1000);
  return old;
}

float setPenRadiusMin(SPenParam& p, float fraction) {
  const float old = float(p.radiusMin) / 1000.0f;
  p.radiusMin = int32_t(std::trunc(fraction * 1000.0f + 0.5f));
  return old;
}

// ---- fall-off table ----------------------------------------------------------------------------

namespace {

// Falls from 1 at x = 0 to 0 at x = 1. The max() calls keep negative numbers out of sqrt and pow.
// The gamma exponent works out so that x = 0.5 gives 0.3.
double gradeCurve(uint8_t type, double x) {
  switch (type & 0x7F) {
    case GMAP_CIRCLE:
      return std::sqrt(std::max(0.0, 1.0 - x * x));
    case GMAP_SQUARE:
      return 1.0 - x * x;
    case GMAP_ROUNDTOP:
      return 2.0 * x * x * x - 3.0 * x * x + 1.0;
    case GMAP_GAMMA:
      return std::pow(std::max(0.0, 1.0 - x), std::log(0.3) / std::log(0.5));
    case GMAP_PINTOP:
      return 1.0 - std::sqrt(std::max(0.0, 1.0 - (1.0 - x) * (1.0 - x)));
    default:
      return 1.0 - x;
  }
}

}  // namespace

bool CGradeMapObj::Create(int32_t max) {
  mapAry.clear();
  sqMapAry.clear();
  mapParam = kDefaultGradeMap;
  return start(max);
}

bool CGradeMapObj::start(int32_t max) {
  enable = false;
  mapMaxIdx = -1;
  if (max < 2) return false;
  mapAry.assign(size_t(max), 0);
  sqMapAry.assign(size_t(max), 0);
  mapMaxIdx = max - 1;
  enable = true;
  return buildMap();
}

// Entries up to the flat rate stay full, and the curve is squeezed into the rest and lifted by
// addRate. With flatRate 500 and addRate 200, an entry three quarters along has f = 0.25 / 0.5 =
// 0.5; a linear curve gives 0.5, and the result is 0.2 + 0.5 * 0.8 = 0.6 of full. At flatRate 1000
// f never exceeds 0, so the division by 1 - e is not reached.
bool CGradeMapObj::buildMap() {
  if (!enable) return false;
  const int32_t n = mapMaxIdx + 1;
  const double e = std::clamp(int32_t(mapParam.flatRate), 0, 1000) / 1000.0;
  const double l = std::clamp(int32_t(mapParam.addRate), 0, 1000) / 1000.0;
  for (int32_t i = 0; i < n; ++i) {
    double f = double(i) / double(n - 1) - e;
    double h = 1.0, g = 1.0;
    if (f > 0) {
      f /= (1.0 - e);
      h = gradeCurve(mapParam.mapType, f);
      g = gradeCurve(mapParam.mapType, std::sqrt(f));
    }
    mapAry[size_t(i)] = int32_t(std::trunc((l + h * (1.0 - l)) * 65536.0 * 255.0));
    sqMapAry[size_t(i)] = int32_t(std::trunc((l + g * (1.0 - l)) * 65536.0 * 255.0));
  }
  return true;
}

// ---- tip maps ----------------------------------------------------------------------------------

int32_t squareCoverage(int32_t dx, int32_t dy, int32_t d, int32_t R, int32_t hh, int32_t hw) {
  // Halving every length keeps the fraction and the products within 32 bits.
  while (std::abs(dx) > 8 * 65536 || std::abs(dy) > 8 * 65536) {
    dx /= 2, dy /= 2, d /= 2, R /= 2, hh /= 2, hw /= 2;
  }
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  auto straight = [](int32_t R_, int32_t h, int32_t along) {
    const int64_t c = int64_t(R_) + h - along;
    if (c <= 0) return 0;
    if (c < 2 * int64_t(h)) return roundEven(double(c) / double(2 * h) * 65536.0);
    return 65536;
  };
  // Close to an axis the overlap is measured along that axis alone: R = 10 px, h = 0.5 px and a
  // centre at 10 px give 32768. Taking these cases out also keeps d, nx and ny from being zero in
  // the divisions below.
  if (ax < ay && (ax < 4096 || 200 * int64_t(ax) < ay)) return straight(R, hh, ay);
  if (ay <= ax && (ay < 4096 || 200 * int64_t(ay) < ax)) return straight(R, hw, ax);
  const double nx = double(ax) / double(d), ny = double(ay) / double(d);
  // Half the square's extent along the radius, so u is the near corner's distance and 2d - u the
  // far corner's. The circle's edge is treated as a straight line across the radius.
  const double reach = hw * nx + hh * ny;
  const double u = double(d) - reach;
  if (u >= R) return 0;
  if (2.0 * d - u <= R) return 65536;
  // With the centre inside the circle, the uncovered part is measured from the far corner instead
  // and subtracted from 65536 at the end.
  const bool inside = d < R;
  const double w = inside ? 2.0 * d - R : double(R);
  // The part of the square below the line, measured from the near corner along its edges.
  const double s = w - u, a = nx, b = ny, W = 2.0 * hw, H = 2.0 * hh;
  auto F = [](double t) { return t > 0 ? t * t : 0.0; };
  // The triangle cut off by the line, less the tips that stick out past the sides, plus their
  // overlap. On a diagonal with d = R and unit sides, a, b and s are 0.707, the other terms vanish
  // and the area is 0.5.
  const double area = (F(s) - F(s - a * W) - F(s - b * H) + F(s - a * W - b * H)) / (2.0 * a * b);
  const double frac = std::clamp(area / (W * H), 0.0, 1.0);
  const int32_t v = roundEven(frac * 65536.0);
  return inside ? 65536 - v : v;
}

// Cells per pixel along a side for a tip m pixels wide, finer for small tips: 5 gives 5, 7 gives
// 4, 8 to 25 give 2, and 26 or more gives 1.
int32_t calcRate(int32_t m) {
  if (m <= 2) return 2;
  if (m == 3) return 3;
  if (m <= 7) return std::min(30 / m, 5);
  if (m <= 49) return std::min(50 / m, 2);
  return 1;
}

// Rounds down in steps of half a pixel from 10 px, a quarter from 3 px and an eighth below, so
// 10.7 px becomes 10.5 and nearby radii share one tip. The floor of 1/16 px keeps the radius from
// being a zero divisor.
int32_t quantizeTipRadius(int32_t r) {
  int32_t q;
  if (r >= 10 * 65536)
    q = r & ~32767;
  else if (r >= 3 * 65536)
    q = r & ~16383;
  else
    q = r & ~8191;
  return q <= 0 ? 4096 : q;
}

namespace {
constexpr int64_t kMaxTipRadius = int64_t(512) * 65536;
}

CPenShape::CPenShape(CGradeMapObj* map) : mapObj(map) {
  buildRound(10);
}

// Returns whether the setting changed. Clearing enable forces the next buildRound() or
// buildEllipse() to rebuild even for an unchanged radius.
bool CPenShape::switchAreaMap(bool sw) {
  if (enbAreaMap == sw) return false;
  enbAreaMap = sw;
  enable = false;
  return true;
}

bool CPenShape::switchRadiusMap(bool sw) {
  if (enbRadiusMap == sw) return false;
  enbRadiusMap = sw;
  enable = false;
  return true;
}

bool CPenShape::switchGradeMap(bool sw) {
  if (enbGradeMap == sw) return false;
  enbGradeMap = sw;
  enable = false;
  return true;
}

bool CPenShape::sizeArrays(sSize z) {
  zsize = z;
  return shapeAry.resize(z.x, z.y) && areaAry.resize(z.x, z.y) && dataAry.resize(z.x, z.y);
}

// a and b are half extents. The centre sits mid-pixel and the box moves by whole pixels until it
// no longer starts below 0: a = 2.5 px spans -2 to 3, so isize.x is 5 and center.x becomes 2.5 px.
bool CPenShape::setupSize(int32_t a, int32_t b, bool /*rotate*/) {
  szRreq = szR = {a, b};
  center = {32768, 32768};
  penRect = {32768 - a, 32768 - b, 32768 + a, 32768 + b};
  isize = {fxCeil(penRect.x1) - fxFloor(penRect.x0), fxCeil(penRect.y1) - fxFloor(penRect.y0)};
  const int32_t fl = fxFloor(penRect.x0), ft = fxFloor(penRect.y0);
  if (fl < 0) {
    center.x -= fl * 65536;
    penRect.x0 -= fl * 65536;
    penRect.x1 -= fl * 65536;
  }
  if (ft < 0) {
    center.y -= ft * 65536;
    penRect.y0 -= ft * 65536;
    penRect.y1 -= ft * 65536;
  }
  rate = calcRate(std::max(isize.x, isize.y));
  return sizeArrays({rate * isize.x, rate * isize.y});
}

void CPenShape::buildDataMap() {
  const int32_t mx = mapObj ? mapObj->MaxIndex() : -1;
  const bool grade = enbGradeMap && mapObj && mapObj->isEnable();
  for (size_t i = 0; i < dataAry.v.size(); ++i) {
    const int32_t area = areaAry.v[i];
    if (!enbRadiusMap) {
      dataAry.v[i] = area * 255;
      continue;
    }
    int32_t v = 255 * 65536;
    if (grade) {
      const int32_t rv = shapeAry.v[i];
      const auto& t = mapObj->MapTable();
      v = rv > 65535 ? t[size_t(mx)] : t[size_t((int64_t(mx) * std::max(rv, 0)) >> 16)];
    }
    dataAry.v[i] = int32_t((int64_t(v) * area) >> 16);
  }
}

// Enough after a change to the fall-off table, since the stored distances and coverage do not
// depend on it.
bool CPenShape::updateGradeMap() {
  if (dataAry.v.empty()) return false;
  buildDataMap();
  return true;
}

void CPenShape::setAngle(int32_t deg) {
  degree = deg;
  radian = float(deg) * float(std::numbers::pi) / 180.0f;
  fsin = roundEven(std::sin(radian) * 65536.0f);
  fcos = roundEven(std::cos(radian) * 65536.0f);
}

bool CPenShape::buildRound(int32_t r) {
  if (int64_t(r) * 2 > (kMaxTipRadius * 2)) {
    enable = false;
    return false;
  }
  r = quantizeTipRadius(r);
  if (enable && radius == r && flatrate == 100) return true;
  enable = false;
  radius = r;
  flatrate = 100;
  setAngle(0);
  if (!setupSize(r, r, false)) return false;
  const int32_t s = 65536 / rate;
  const float rpx = float(szR.x) / 65536.0f;
  for (int32_t i = 0; i < zsize.y; ++i)
    for (int32_t j = 0; j < zsize.x; ++j) {
      const int32_t dx = s / 2 + j * s - center.x, dy = s / 2 + i * s - center.y;
      const float fx = float(dx) / 65536.0f, fy = float(dy) / 65536.0f;
      const float d = std::sqrt(fx * fx + fy * fy);
      shapeAry.at(j, i) = roundEven(d / rpx * 65536.0f);
      // The coverage is that of a whole pixel centred on this cell, even where cells are smaller
      // than a pixel.
      areaAry.at(j, i) = enbAreaMap ? squareCoverage(dx, dy, roundEven(d * 65536.0f), radius, 32768, 32768) : 65536;
    }
  buildDataMap();
  enable = true;
  return true;
}

bool CPenShape::buildEllipse(int32_t r, int32_t flt, int32_t deg) {
  if (int64_t(r) > kMaxTipRadius) {
    enable = false;
    return false;
  }
  r = quantizeTipRadius(r);
  if (enable && radius == r && flatrate == flt && degree == deg) return true;
  enable = false;
  radius = r;
  flatrate = std::max(flt, 1);
  setAngle(deg);
  elps = makeEllipseParam(float(r) / 65536.0f, flatrate, deg);
  if (!setupSize(roundEven(elps.w * 65536.0f) + 131072, roundEven(elps.h * 65536.0f) + 131072, false)) return false;
  const int32_t k = roundEven(100.0 / flatrate * 65536.0);
  const int32_t s = 65536 / rate;
  const float rpx = float(radius) / 65536.0f;
  for (int32_t i = 0; i < zsize.y; ++i)
    for (int32_t j = 0; j < zsize.x; ++j) {
      const int32_t dx = s / 2 + j * s - center.x, dy = s / 2 + i * s - center.y;
      const int32_t u = fxMul(dx, fcos) - fxMul(dy, fsin);
      // Stretching the short axis turns the ellipse into a circle of radius r, so the round
      // formulas apply: a flatrate of 50 gives k = 131072 and doubles v.
      const int32_t v = int32_t((int64_t(fxMul(dx, fsin) + fxMul(dy, fcos)) * k) >> 16);
      const float fu = float(u) / 65536.0f, fv = float(v) / 65536.0f;
      const float d = std::sqrt(fu * fu + fv * fv);
      shapeAry.at(j, i) = roundEven(d / rpx * 65536.0f);
      areaAry.at(j, i) = enbAreaMap ? squareCoverage(u, v, roundEven(d * 65536.0f), radius, 32768, 32768) : 65536;
    }
  buildDataMap();
  enable = true;
  return true;
}

void CPenShape::centerAt(int32_t cx, int32_t cy, SCoverOrigin o) {
  // The mask keeps the fraction above the floor, for negative positions too: -0.25 px gives 0.75.
  center = {o.ox * 65536 + (cx & 0xFFFF), o.oy * 65536 + (cy & 0xFFFF)};
}

bool CPenShape::makeCircleMap(int32_t x, int32_t y, bool dirX, int32_t r) {
  if (int64_t(r) > kMaxTipRadius) return false;
  // Stays false after success as well, so buildRound() does not reuse this unquantized map as its
  // own.
  enable = false;
  szRreq = szR = {r + 131072, r + 131072};
  // One cell per pixel from the figure's first pixel on; two spare pixels a side.
  const int32_t side = fxCeil(x + r) - fxFloor(x - r) + 2;
  const int32_t sideY = fxCeil(y + r) - fxFloor(y - r) + 2;
  isize = {side, sideY};
  rate = 1;
  if (!sizeArrays(isize)) return false;
  SCoverOrigin o{};
  if (enbAreaMap) o = circleArea(areaAry, x, y, r, dirX);
  std::fill(shapeAry.v.begin(), shapeAry.v.end(), 65536);
  if (enbRadiusMap) o = circleRadius(shapeAry, x, y, r, dirX);
  if (!enbAreaMap && !enbRadiusMap) o = {fxFloor(x) - fxFloor(x - r), fxFloor(y) - fxFloor(y - r)};
  buildDataMap();
  centerAt(x, y, o);
  radius = r;
  flatrate = 100;
  return true;
}

bool CPenShape::makeEllipseMap(int32_t x, int32_t y, bool dirX, int32_t deg, int32_t flt, int32_t r) {
  if (int64_t(r) > kMaxTipRadius) return false;
  enable = false;
  flatrate = std::max(flt, 1);
  setAngle(deg);
  elps = makeEllipseParam(float(r) / 65536.0f, flatrate, deg);
  const int32_t ew = roundEven(elps.w * 65536.0f), eh = roundEven(elps.h * 65536.0f);
  szRreq = szR = {ew + 131072, eh + 131072};
  isize = {fxCeil(x + ew) - fxFloor(x - ew) + 2, fxCeil(y + eh) - fxFloor(y - eh) + 2};
  rate = 1;
  if (!sizeArrays(isize)) return false;
  SCoverOrigin o{fxFloor(x) - fxFloor(x - ew), fxFloor(y) - fxFloor(y - eh)};
  if (enbAreaMap) o = ellipseArea(areaAry, x, y, elps, dirX);
  std::fill(shapeAry.v.begin(), shapeAry.v.end(), 65536);
  if (enbRadiusMap) o = ellipseRadius(shapeAry, x, y, elps, dirX);
  buildDataMap();
  centerAt(x, y, o);
  radius = r;
  return true;
}

// Takes a 16.16 offset from the tip's centre and gives 0 outside the map. The shift rounds down,
// so a spot just left of the map becomes -1 and is not mistaken for cell 0.
int32_t CPenShape::getValueCenter(int32_t dx, int32_t dy) const {
  const int64_t i = ((int64_t(dx) + center.x) * rate) >> 16;
  const int64_t j = ((int64_t(dy) + center.y) * rate) >> 16;
  if (i < 0 || j < 0 || i >= zsize.x || j >= zsize.y) return 0;
  return dataAry.at(int32_t(i), int32_t(j));
}

}  // namespace zv
