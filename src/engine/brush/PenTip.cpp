/*
 * Turns a tip's size, flatness, angle or picture into three sample maps of equal size: distance
 * from the centre, covered area, and the alpha that joins the two once the distance has gone
 * through the fall-off table. A builder sizes the maps, fills them and then has buildDataMap
 * derive the alpha, which getValueCenter reads. The build functions sample a tip centred on a
 * pixel and mark it reusable through enable. The make functions draw one dab at its exact position
 * and leave enable false, so a later build cannot take their map for its own.
 */
#include "brush/PenTip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pixels/ScaleImage.h"

namespace zv {

// ---- settings ----------------------------------------------------------------------------------

// ---- fall-off table ----------------------------------------------------------------------------

namespace {

// x runs from 0 at the centre to 1 at the rim, and each curve falls from 1 to 0 over it. The mask
// drops the type's top bit; an unknown type falls off linearly.
double gradeCurve(uint8_t type, double x) {
  switch (type & 0x7F) {
    case GMAP_CIRCLE:
      return std::sqrt(std::max(0.0, 1.0 - x * x));
    case GMAP_SQUARE:
      return 1.0 - x * x;
    case GMAP_ROUNDTOP:
      return 2.0 * x * x * x - 3.0 * x * x + 1.0;
    case GMAP_GAMMA:
      // The exponent is about 1.737, so that x = 0.5 gives 0.3.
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

// Two entries are the least, because buildMap divides by the count minus one. A refused size
// leaves enable false and the top index at -1.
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

bool CGradeMapObj::buildMap() {
  if (!enable) return false;
  const int32_t n = mapMaxIdx + 1;
  const double e = std::clamp(int32_t(mapParam.flatRate), 0, 1000) / 1000.0;
  const double l = std::clamp(int32_t(mapParam.addRate), 0, 1000) / 1000.0;
  for (int32_t i = 0; i < n; ++i) {
    // e is the flat core: up to that share of the table f is not positive and both values stay at
    // 1. With flatRate 1000 f never rises above 0, so the division by 1 - e is never reached with
    // a zero divisor.
    double f = double(i) / double(n - 1) - e;
    double h = 1.0, g = 1.0;
    if (f > 0) {
      f /= (1.0 - e);
      h = gradeCurve(mapParam.mapType, f);
      // With no flat core, an index proportional to the squared distance finds the same fall-off
      // here as the plain distance finds in mapAry, which spares the reader a square root.
      g = gradeCurve(mapParam.mapType, std::sqrt(f));
    }
    // addRate lifts the low end without raising the top: addRate 250 and h = 0.5 give 0.25 + 0.5 *
    // 0.75 = 0.625 of full alpha, stored as 10444800.
    mapAry[size_t(i)] = int32_t(std::trunc((l + h * (1.0 - l)) * 65536.0 * 255.0));
    sqMapAry[size_t(i)] = int32_t(std::trunc((l + g * (1.0 - l)) * 65536.0 * 255.0));
  }
  return true;
}

// ---- tip maps ----------------------------------------------------------------------------------

int32_t squareCoverage(int32_t dx, int32_t dy, int32_t d, int32_t R, int32_t hh, int32_t hw) {
  // Halving every length keeps the fraction and the products within 32 bits.
  while (std::abs(dx) > 8 * 65536 || std::abs(dy) > 8 * 65536) {
    // A centre 20 pixels away is halved twice, to 5, and all the other lengths shrink to a quarter
    // with it.
    dx /= 2, dy /= 2, d /= 2, R /= 2, hh /= 2, hw /= 2;
  }
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  // Coverage by an edge square to the axis: c is the length of the pixel inside R. With R and
  // along both 5 pixels and h half a pixel, c is half of 2h and the result 32768.
  auto straight = [](int32_t R_, int32_t h, int32_t along) {
    const int64_t c = int64_t(R_) + h - along;
    if (c <= 0) return 0;
    if (c < 2 * int64_t(h)) return roundEvenSat(double(c) / double(2 * h) * 65536.0);
    return 65536;
  };
  // A centre almost on an axis takes the straight edge, since the general formula divides by both
  // direction components. This also catches the tip's own centre, where d is 0.
  if (ax < ay && (ax < 4096 || 200 * int64_t(ax) < ay)) return straight(R, hh, ay);
  if (ay <= ax && (ay < 4096 || 200 * int64_t(ay) < ax)) return straight(R, hw, ax);
  const double nx = double(ax) / double(d), ny = double(ay) / double(d);
  // reach is how far the square extends from its centre along the direction to the tip, so its
  // nearest corner lies at d - reach and its farthest at d + reach.
  const double reach = hw * nx + hh * ny;
  const double u = double(d) - reach;
  if (u >= R) return 0;
  if (2.0 * d - u <= R) return 65536;
  // When the centre lies inside R, the line is mirrored through it and the uncovered part is
  // measured instead; the return takes the complement. The area worked out is thus the smaller
  // part in either case.
  const bool inside = d < R;
  const double w = inside ? 2.0 * d - R : double(R);
  // The part of the square below the line, measured from the near corner along its edges.
  const double s = w - u, a = nx, b = ny, W = 2.0 * hw, H = 2.0 * hh;
  auto F = [](double t) { return t > 0 ? t * t : 0.0; };
  // A triangle of height s at the near corner, less the pieces that stick out past the square's
  // two sides. At 45 degrees with R equal to d and a one-pixel square, s is 0.707 and the area
  // 0.5.
  const double area = (F(s) - F(s - a * W) - F(s - b * H) + F(s - a * W - b * H)) / (2.0 * a * b);
  const double frac = std::clamp(area / (W * H), 0.0, 1.0);
  const int32_t v = roundEvenSat(frac * 65536.0);
  return inside ? 65536 - v : v;
}

// Small tips are sampled more finely: 4 to 6 pixels give 5 samples, 7 gives 4, 8 to 25 give 2, and
// from 26 on there is one per pixel.
int32_t calcRate(int32_t m) {
  if (m <= 2) return 2;
  if (m == 3) return 3;
  if (m <= 7) return std::min(30 / m, 5);
  if (m <= 49) return std::min(50 / m, 2);
  return 1;
}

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

STipFrame makeTipFrame(int32_t a, int32_t b, bool rotate, int32_t zoomShifted, int32_t fsin, int32_t fcos,
                       int32_t (*rateOf)(int32_t)) {
  STipFrame f;
  f.szRreq = f.szR = {a, b};
  if (rotate) {
    const int64_t za = ((int64_t(a) * zoomShifted) >> 16) / 100, zb = ((int64_t(b) * zoomShifted) >> 16) / 100;
    // The two corners that, with their mirror images, span the turned box.
    int64_t mx = 0, my = 0;
    for (const int64_t q : {zb, -zb}) {
      const int64_t x = ((za * fcos) >> 16) + ((q * fsin) >> 16);
      const int64_t y = ((-za * fsin) >> 16) + ((q * fcos) >> 16);
      mx = std::max(mx, std::abs(x));
      my = std::max(my, std::abs(y));
    }
    // Rounded up to a multiple of 8 units of 1/65536 pixel, so the box never gets smaller than the
    // turned corners need.
    f.szR = {int32_t((mx + 7) & ~int64_t(7)), int32_t((my + 7) & ~int64_t(7))};
  }
  f.center = {32768, 32768};
  f.penRect = {32768 - f.szR.x, 32768 - f.szR.y, 32768 + f.szR.x, 32768 + f.szR.y};
  f.isize = {fxCeil(f.penRect.x1) - fxFloor(f.penRect.x0), fxCeil(f.penRect.y1) - fxFloor(f.penRect.y0)};
  const int32_t fl = fxFloor(f.penRect.x0), ft = fxFloor(f.penRect.y0);
  // The tip was laid around the centre of pixel 0; whole pixels are added so that the map starts
  // at 0 and the centre keeps its half-pixel offset. Half extents of 2 span -1.5 to 2.5, giving 5
  // pixels and a centre at 2.5.
  if (fl < 0) {
    f.center.x -= fl * 65536;
    f.penRect.x0 -= fl * 65536;
    f.penRect.x1 -= fl * 65536;
  }
  if (ft < 0) {
    f.center.y -= ft * 65536;
    f.penRect.y0 -= ft * 65536;
    f.penRect.y1 -= ft * 65536;
  }
  f.rate = rateOf(std::max(f.isize.x, f.isize.y));
  f.zsize = {f.rate * f.isize.x, f.rate * f.isize.y};
  return f;
}

int32_t nibFlatPercent(const CPenShapeObj& obj) {
  // A fully flattened nib would stretch its picture without bound: at least 1 %.
  return std::clamp(obj.getPenParam().flatRate / 10, 1, 100);
}

int32_t nibDegree(const CPenShapeObj& obj) {
  return obj.getPenParam().degree / 10;
}

bool sampleImageTip(const CPenShapeObj& obj, const STipFrame& f, int32_t fsin, int32_t fcos,
                    const std::function<void(int32_t i, int32_t j, int32_t xr, int32_t yr, int32_t area)>& out) {
  const TChannel* pic = obj.Image();
  const int32_t z = obj.getZoomRate();
  if (!pic || z <= 0) return false;
  CScaleImageCH_fixp avg(pic);
  // The inverse of the flatness: a 50 % nib reads its picture at twice the distance across the
  // flat axis, which squeezes the drawn tip to half.
  const int32_t K = roundEvenSat(100.0 / nibFlatPercent(obj) * 65536.0);
  const int32_t hx = roundEvenSat(100.0 / z * 65536.0) / 2;  // half a map pixel in picture pixels
  const int32_t hy = fxMul(hx, K);
  // Picture position of the tip's centre: the requested half extent plus the edge of the tip's
  // rectangle inside the map.
  const int64_t ox = int64_t(f.center.x) + f.szRreq.x - f.szR.x, oy = int64_t(f.center.y) + f.szRreq.y - f.szR.y;
  const int32_t s = 65536 / f.rate;
  for (int32_t i = 0; i < f.zsize.y; ++i)
    for (int32_t j = 0; j < f.zsize.x; ++j) {
      const int32_t dx = s / 2 + j * s - f.center.x, dy = s / 2 + i * s - f.center.y;
      const int32_t xr = fxMul(dx, fcos) - fxMul(dy, fsin);
      const int32_t yr = int32_t((int64_t(fxMul(dx, fsin) + fxMul(dy, fcos)) * K) >> 16);
      const int64_t cx = ((int64_t(xr) * 2 * hx) >> 16) + ox, cy = ((int64_t(yr) * 2 * hy) >> 16) + oy;
      int32_t mean = 0;
      const int64_t lim = int64_t(1) << 30;
      // The window is worked out in 64 bits, and its narrowed copy is used only when every edge
      // lies within 2^30.
      const bool far = cx - hx < -lim || cx + hx > lim || cy - hy < -lim || cy + hy > lim;
      const sRect win{int32_t(cx - hx), int32_t(cy - hy), int32_t(cx + hx), int32_t(cy + hy)};
      const bool hit = !far && avg.calcSrcRect(&mean, win);
      out(i, j, xr, yr, hit ? 65536 - mean : 0);
    }
  return true;
}

namespace {
constexpr int64_t kMaxTipRadius = int64_t(512) * 65536;
}

// The radius of 10 units is below the first step and becomes 1/16 pixel, the smallest tip. The
// table is held by pointer and read again at each map build, so it must outlive the shape.
CPenShape::CPenShape(CGradeMapObj* map) : mapObj(map) {
  buildRound(10);
}

// Clearing enable makes the next build call lay out the maps anew even for an unchanged radius.
// The result is true only when the switch changed.
bool CPenShape::switchAreaMap(bool sw) {
  if (enbAreaMap == sw) return false;
  enbAreaMap = sw;
  enable = false;
  return true;
}

bool CPenShape::sizeArrays(sSize z) {
  zsize = z;
  return shapeAry.resize(z.x, z.y) && areaAry.resize(z.x, z.y) && dataAry.resize(z.x, z.y);
}

// radius and the angle must be set before this call when rotate is true: radius then carries the
// zoom percentage in 16.16.
bool CPenShape::setupSize(int32_t a, int32_t b, bool rotate) {
  const STipFrame f = makeTipFrame(a, b, rotate, radius, fsin, fcos, calcRate);
  szR = f.szR;
  szRreq = f.szRreq;
  center = f.center;
  penRect = f.penRect;
  rate = f.rate;
  isize = f.isize;
  return sizeArrays(f.zsize);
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
      // A distance of 65536 or more reads the last entry; nearer ones scale to the index, so 32768
      // with a top index of 255 reads entry 127.
      v = rv > 65535 ? t[size_t(mx)] : t[size_t((int64_t(mx) * std::max(rv, 0)) >> 16)];
    }
    dataAry.v[i] = int32_t((int64_t(v) * area) >> 16);
  }
}

// Needed after a change to the fall-off table, which the shape does not notice by itself. Only the
// alpha is derived again; distance and area stay.
bool CPenShape::updateGradeMap() {
  if (dataAry.v.empty()) return false;
  buildDataMap();
  return true;
}

void CPenShape::setAngle(int32_t deg) {
  degree = deg;
  radian = float(deg) * float(std::numbers::pi) / 180.0f;
  fsin = roundEvenSat(std::sin(radian) * 65536.0f);
  fcos = roundEvenSat(std::cos(radian) * 65536.0f);
}

bool CPenShape::buildRound(int32_t r) {
  if (int64_t(r) * 2 > (kMaxTipRadius * 2)) {
    enable = false;
    return false;
  }
  r = quantizeTipRadius(r);
  // Compared after quantising, so a radius that moves within one step costs nothing.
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
      shapeAry.at(j, i) = roundEvenSat(d / rpx * 65536.0f);
      // Samples may lie closer than a pixel, but the square measured is always a whole pixel: each
      // sample holds the coverage of a pixel centred there.
      areaAry.at(j, i) = enbAreaMap ? squareCoverage(dx, dy, roundEvenSat(d * 65536.0f), radius, 32768, 32768) : 65536;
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
  // Two spare pixels are added to each half extent of the turned ellipse.
  if (!setupSize(roundEvenSat(elps.w * 65536.0f) + 131072, roundEvenSat(elps.h * 65536.0f) + 131072, false)) return false;
  // Stretching the flat axis by 100 / flatrate turns the ellipse into a circle of the full radius,
  // so distance and coverage are measured as for a round tip. At 50 %, 5 pixels across count as
  // 10.
  const int32_t k = roundEvenSat(100.0 / flatrate * 65536.0);
  const int32_t s = 65536 / rate;
  const float rpx = float(radius) / 65536.0f;
  for (int32_t i = 0; i < zsize.y; ++i)
    for (int32_t j = 0; j < zsize.x; ++j) {
      const int32_t dx = s / 2 + j * s - center.x, dy = s / 2 + i * s - center.y;
      const int32_t u = fxMul(dx, fcos) - fxMul(dy, fsin);
      const int32_t v = int32_t((int64_t(fxMul(dx, fsin) + fxMul(dy, fcos)) * k) >> 16);
      const float fu = float(u) / 65536.0f, fv = float(v) / 65536.0f;
      const float d = std::sqrt(fu * fu + fv * fv);
      shapeAry.at(j, i) = roundEvenSat(d / rpx * 65536.0f);
      areaAry.at(j, i) = enbAreaMap ? squareCoverage(u, v, roundEvenSat(d * 65536.0f), radius, 32768, 32768) : 65536;
    }
  buildDataMap();
  enable = true;
  return true;
}

void CPenShape::centerAt(int32_t cx, int32_t cy, SCoverOrigin o) {
  // The low 16 bits are the offset from the pixel's lower edge for negative positions too.
  center = {o.ox * 65536 + (cx & 0xFFFF), o.oy * 65536 + (cy & 0xFFFF)};
}

// Here r is used as given, without quantising, since the map serves this one position.
bool CPenShape::makeCircleMap(int32_t x, int32_t y, bool dirX, int32_t r) {
  if (int64_t(r) > kMaxTipRadius) return false;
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
  // 65536 counts as past the rim, so a cell left unwritten reads the table's last entry.
  std::fill(shapeAry.v.begin(), shapeAry.v.end(), 65536);
  if (enbRadiusMap) o = circleRadius(shapeAry, x, y, r, dirX);
  // With neither map drawn, the centre's cell is counted from the figure's first pixel.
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
  // Must come before the sizing: the turned ellipse's half extents decide how many cells the map
  // needs.
  elps = makeEllipseParam(float(r) / 65536.0f, flatrate, deg);
  const int32_t ew = roundEvenSat(elps.w * 65536.0f), eh = roundEvenSat(elps.h * 65536.0f);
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

bool CPenShape::buildImage(CPenShapeObj* obj, bool force) {
  if (!obj || !obj->isEnable() || !obj->hasImage()) {
    enable = false;
    return false;
  }
  const int32_t z = obj->getZoomRate(), f = nibFlatPercent(*obj), g = nibDegree(*obj);
  // For a picture, radius holds the zoom and degree the negated nib angle, so the comparison uses
  // those forms.
  if (!force && enable && shapeObj == obj && shapeId == obj->ID() && radius == int32_t(int64_t(z) << 16) &&
      flatrate == f && degree == -g)
    return true;
  shapeObj = obj;
  shapeId = obj->ID();
  enable = false;
  radius = int32_t(int64_t(z) << 16);
  flatrate = f;
  setAngle(-g);
  const TChannel* pic = obj->Image();
  // Width times 32768 is half the picture's width in 16.16; the zoom and angle stored above are
  // applied inside.
  if (!setupSize(pic->width() * 32768, pic->height() * 32768, true)) return false;
  // Distances are measured against half the zoomed picture's diagonal.
  const double zw = double(z) * pic->width() / 200.0, zh = double(z) * pic->height() / 200.0;
  // A 100 x 100 picture at 50 % gives a half diagonal of about 35.4 pixels, so the fall-off
  // reaches its end at the corners, not at the sides.
  const float N = float(std::sqrt(zh * zh + zw * zw));
  const STipFrame fr{szR, szRreq, center, penRect, rate, isize, zsize};
  const bool ok = sampleImageTip(*obj, fr, fsin, fcos, [&](int32_t i, int32_t j, int32_t xr, int32_t yr, int32_t a) {
    const float fx = float(xr) / 65536.0f, fy = float(yr) / 65536.0f;
    shapeAry.at(j, i) = roundEvenSat(std::sqrt(fx * fx + fy * fy) / N * 65536.0f);
    areaAry.at(j, i) = a;
  });
  if (!ok) return false;
  buildDataMap();
  enable = true;
  return true;
}

// Offsets are 16.16 pixels from the tip's centre; outside the map the alpha is 0. With the centre
// at 2.5 and 5 samples per pixel, an offset of 1 reads sample 17. The shift rounds down, so a
// position just below 0 becomes -1 and is rejected.
int32_t CPenShape::getValueCenter(int32_t dx, int32_t dy) const {
  const int64_t i = ((int64_t(dx) + center.x) * rate) >> 16;
  const int64_t j = ((int64_t(dy) + center.y) * rate) >> 16;
  if (i < 0 || j < 0 || i >= zsize.x || j >= zsize.y) return 0;
  return dataAry.at(int32_t(i), int32_t(j));
}

}  // namespace zv
