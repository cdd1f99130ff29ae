/*
 * Converts positions between view pixels and the levels of the image pyramid, and zooms, turns and
 * moves the view. FViewCenter is the position shown at the middle of the viewport, in 1/32768
 * pixel of the level that GetImageIndex derives from FViewScale, so its unit changes when a new
 * scale selects another level. FShiftCos and FShiftSin are the level distance covered by one view
 * pixel and go stale until updateShifts runs after a change of scale or angle. ZoomIn, ZoomOut and
 * ChangeZoom therefore read the old level, set the scale, refresh the steps, convert the centre
 * and finish with settleCenter.
 */
#include "docview/ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zv {

// The order must stay ascending: ZoomIn takes the first larger entry from the front, ZoomOut the
// first smaller one from the back.
const int32_t TViewGeometry::kZoomTable[kZoomSteps] = {
    1125,  1500,  2250,  3000,   4500,   6000,   9000,   12000,  18000,  24000,  27000,  36000,
    48000, 54000, 72000, 108000, 144000, 216000, 288000, 432000, 576000, 864000, 1152000};

namespace {

double pow2(int32_t e) {
  return std::ldexp(1.0, e);
}

// An angle's sine or cosine that is zero but for rounding counts as zero, so quarter
// turns are recognised as exact.
float snapUnit(double v) {
  return std::fabs(v) < 1e-6 ? 0.0f : float(v);
}
}  // namespace

// Doubles the scale once per level until it exceeds 18000, so below 100 % the chosen level is
// shown at 0.5 to 1 of its size. 12000 becomes 24000 at level 1; 1125 stops at level 4, the last
// one, with exactly 0.5.
int32_t TViewGeometry::imageIndexOf(int32_t scale) {
  int32_t level = 0;
  int64_t s = scale;
  while (s <= 18000 && level < kLevels - 1) {
    s *= 2;
    ++level;
  }
  return level;
}

// The four listed scales, 1/16 to 1/2, double to exactly 36000 at their level, so that level is
// shown one to one.
bool TViewGeometry::isSimpleScale() const {
  switch (FViewScale) {
    case 2250:
    case 4500:
    case 9000:
    case 18000:
      return true;
    default:
      return FViewScale % kScale100 == 0;
  }
}

// Rounds up: 5 paper pixels make 3 at level 1 and 2 at level 2.
sSize TViewGeometry::levelSize(int32_t level) const {
  const int64_t d = int64_t(1) << level;
  return {int32_t((int64_t(FPaperSize.x) + d - 1) / d), int32_t((int64_t(FPaperSize.y) + d - 1) / d)};
}

int32_t TViewGeometry::viewPixelStep() const {
  return int32_t(32768.0 / GetZoomLevel(GetImageIndex()));
}

// The divisor is the zoom relative to the displayed level, not to the paper. Without rotation
// FShiftCos is 16384 at 200 %, half a level pixel per view pixel, but 32768 at 50 %, where level 1
// is shown one to one.
void TViewGeometry::updateShifts() {
  const double z = GetZoomLevel(GetImageIndex());
  FShiftSin = int32_t(double(FViewSin) / z * 32768.0);
  FShiftCos = int32_t(double(FViewCos) / z * 32768.0);
}

// ---- conversions --------------------------------------------------------------------

TPointF TViewGeometry::ViewPos2PaperPos(TPoint v, int32_t level) const {
  int64_t dx = v.x - FViewportSize.x / 2;
  if (FViewFlipHorizontal) dx = -dx;
  const int64_t dy = v.y - FViewportSize.y / 2;
  const int64_t X = dx * FShiftCos - dy * FShiftSin + FViewCenter.x;
  const int64_t Y = dx * FShiftSin + dy * FShiftCos + FViewCenter.y;
  // 2^15 turns the fixed-point units into displayed-level pixels, and each level of difference is
  // a factor of two. With level 2 displayed and level 0 asked for, the divisor is 2^13, so one
  // displayed pixel counts as four.
  const double d = pow2(15 + level - GetImageIndex());
  return {float(double(X) / d), float(double(Y) / d)};
}

TPointF TViewGeometry::ViewPos2PaperPos(TPointF v, int32_t level) const {
  double dx = double(v.x) - FViewportSize.x / 2;
  if (FViewFlipHorizontal) dx = -dx;
  const double dy = double(v.y) - FViewportSize.y / 2;
  const double X = dx * FShiftCos - dy * FShiftSin + FViewCenter.x;
  const double Y = dx * FShiftSin + dy * FShiftCos + FViewCenter.y;
  const double d = pow2(15 + level - GetImageIndex());
  return {float(X / d), float(Y / d)};
}

TPoint TViewGeometry::ViewPos2PaperPosI(TPoint v, int32_t level) const {
  int64_t dx = v.x - FViewportSize.x / 2;
  if (FViewFlipHorizontal) dx = -dx;
  const int64_t dy = v.y - FViewportSize.y / 2;
  const int64_t X = dx * FShiftCos - dy * FShiftSin + FViewCenter.x;
  const int64_t Y = dx * FShiftSin + dy * FShiftCos + FViewCenter.y;
  const int32_t sh = 15 + level - GetImageIndex();
  return {int32_t(X >> sh), int32_t(Y >> sh)};  // arithmetic shift: a floor
}

// Undoes ViewPos2PaperPos with the transposed rotation, and mirrors last because the other
// direction mirrors first. It works from the sine, cosine and zoom instead of the truncated steps,
// so a round trip can be slightly off.
TPointF TViewGeometry::PaperPos2ViewPos(TPointF p, int32_t level) const {
  const double z = GetZoomLevel(GetImageIndex());
  const double m = pow2(15 + level - GetImageIndex());
  const double f = double(p.x) * m - FViewCenter.x;
  const double g = double(p.y) * m - FViewCenter.y;
  double vx = (f * FViewCos + g * FViewSin) * z / 32768.0;
  if (FViewFlipHorizontal) vx = -vx;
  const double vy = (g * FViewCos - f * FViewSin) * z / 32768.0;
  return {float(vx + FViewportSize.x / 2), float(vy + FViewportSize.y / 2)};
}

TPoint TViewGeometry::PaperPos2ViewPosI(TPointF p, int32_t level) const {
  const double z = GetZoomLevel(GetImageIndex());
  const double m = pow2(15 + level - GetImageIndex());
  const double f = double(p.x) * m - FViewCenter.x;
  const double g = double(p.y) * m - FViewCenter.y;
  // The floor comes before the mirror: an offset of 2.5 becomes 2 and then -2, where flooring last
  // would give -3.
  int64_t vx = int64_t(std::floor((f * FViewCos + g * FViewSin) * z / 32768.0));
  if (FViewFlipHorizontal) vx = -vx;
  const int64_t vy = int64_t(std::floor((g * FViewCos - f * FViewSin) * z / 32768.0));
  return {int32_t(vx + FViewportSize.x / 2), int32_t(vy + FViewportSize.y / 2)};
}

TPoint TViewGeometry::PaperPos2ViewPosI(TPoint p, int32_t level) const {
  return PaperPos2ViewPosI(TPointF{float(p.x), float(p.y)}, level);
}

namespace {
// The maps passed in are affine, so the four corners bound the whole image of the box. The 5
// pixels on each side absorb rounding: corners spanning 0 to 10 give a box at -5 with a width of
// 20.
template <class F>
sBox boundsOfCorners(const sBox& b, F map) {
  const TPointF c[4] = {map(b.x, b.y), map(b.x + b.w, b.y), map(b.x, b.y + b.h), map(b.x + b.w, b.y + b.h)};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const TPointF& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  const int32_t bx0 = int32_t(std::floor(x0)) - 5, by0 = int32_t(std::floor(y0)) - 5;
  const int32_t bx1 = int32_t(std::ceil(x1)) + 5, by1 = int32_t(std::ceil(y1)) + 5;
  return {bx0, by0, bx1 - bx0, by1 - by0};
}
}  // namespace

sBox TViewGeometry::ViewBox2PaperBox(const sBox& view, int32_t level) const {
  return boundsOfCorners(view, [&](int32_t x, int32_t y) { return ViewPos2PaperPos(TPoint{x, y}, level); });
}

sBox TViewGeometry::PaperBox2ViewBox(const sBox& paper, int32_t level) const {
  return boundsOfCorners(paper, [&](int32_t x, int32_t y) {
    return PaperPos2ViewPos(TPointF{float(x), float(y)}, level);
  });
}

TPoint TViewGeometry::GetViewCenterPaperPos() const {
  return ViewPos2PaperPosI(TPoint{FViewportSize.x / 2, FViewportSize.y / 2}, 0);
}

// ---- zoom ---------------------------------------------------------------------------

bool TViewGeometry::zoomStep(int32_t newScale, int32_t cx, int32_t cy) {
  // Keeps the image point under (cx, cy) in place. Px and Py are that point in the old level's
  // units, so they must be computed before FViewScale and the steps change.
  const int32_t c0 = GetImageIndex();
  const int32_t hw = FViewportSize.x / 2, hh = FViewportSize.y / 2;
  if (FViewFlipHorizontal) cx = 2 * hw - cx;
  const int64_t dx = cx - hw, dy = cy - hh;
  const int64_t Px = dx * FShiftCos - dy * FShiftSin + FViewCenter.x;
  const int64_t Py = dx * FShiftSin + dy * FShiftCos + FViewCenter.y;
  FViewScale = newScale;
  const int32_t c1 = GetImageIndex();
  updateShifts();
  // The point is converted to the new level's units and the cursor's new offset is taken off it.
  // Going from level 1 to level 0 makes p 2, as one level 1 pixel spans two of level 0.
  // settleCenter may still move the point a little.
  const double p = pow2(c0 - c1);
  FViewCenter.x = int32_t(roundEven64(p * double(Px) - double(dx * FShiftCos) + double(dy * FShiftSin)));
  FViewCenter.y = int32_t(roundEven64(p * double(Py) - double(dx * FShiftSin) - double(dy * FShiftCos)));
  settleCenter();
  return true;
}

bool TViewGeometry::ZoomIn(int32_t cx, int32_t cy) {
  if (!CanZoomIn()) return false;
  // The current scale need not be in the table, because ChangeZoom accepts values between entries:
  // 40000 steps up to 48000 here and down to 36000 in ZoomOut.
  for (int32_t s : kZoomTable)
    if (s > FViewScale) return zoomStep(s, cx, cy);
  return false;
}

bool TViewGeometry::ZoomOut(int32_t cx, int32_t cy) {
  if (!CanZoomOut()) return false;
  for (int32_t i = kZoomSteps - 1; i >= 0; --i)
    if (kZoomTable[i] < FViewScale) return zoomStep(kZoomTable[i], cx, cy);
  return false;
}

void TViewGeometry::ZoomReset() {
  const int32_t c = GetImageIndex();
  const int64_t ext[2] = {FPaperSize.x, FPaperSize.y};
  int32_t* v[2] = {&FViewCenter.x, &FViewCenter.y};
  for (int axis = 0; axis < 2; ++axis) {
    const double cur = *v[axis];
    // Above 100 % level 0 is displayed, so a centre over the paper is already in the right units
    // and stays untouched.
    if (GetZoomLevel() > 1.0) {
      const double E = double(ext[axis] << 15), zoom = GetZoomLevel();
      if (cur < 0)
        *v[axis] = int32_t(roundEven64(cur / zoom));
      else if (cur >= E)
        *v[axis] = int32_t(E + roundEven64((cur - E) / zoom));
    } else {
      // E and E0 are the far paper edge in old-level and level 0 units. A centre over the paper is
      // rescaled by the level factor, but one outside keeps its view-pixel distance from the edge:
      // with level 2 shown one to one, 10 level pixels beyond it become 10 paper pixels, not 40.
      const double E = double(ext[axis] << (15 - c)), E0 = double(ext[axis] << 15), z = GetZoomLevel(c);
      if (cur < 0)
        *v[axis] = int32_t(roundEven64(cur * z));
      else if (cur >= E)
        *v[axis] = int32_t(E0 + roundEven64((cur - E) * z));
      else
        *v[axis] = int32_t(roundEven64(cur * pow2(c)));
    }
  }
  // The loop above reads the old scale through GetZoomLevel, so the scale may change only now.
  FViewScale = kScale100;
  FShiftSin = int32_t(double(FViewSin) * 32768.0);
  FShiftCos = int32_t(double(FViewCos) * 32768.0);
  settleCenter();
}

// Zooms about the viewport centre, so only the unit of FViewCenter changes: from 36000 to 18000
// the level goes from 0 to 1 and p is 0.5.
void TViewGeometry::ChangeZoom(int32_t AScale) {
  const int32_t c0 = GetImageIndex();
  FViewScale = std::clamp(AScale, kMinScale, kMaxScale);
  const int32_t c1 = GetImageIndex();
  updateShifts();
  const double p = pow2(c0 - c1);
  FViewCenter.x = int32_t(roundEven64(FViewCenter.x * p));
  FViewCenter.y = int32_t(roundEven64(FViewCenter.y * p));
  settleCenter();
}

namespace {
// The fit of the rotated paper: n view pixels for d paper pixels.
bool fitRatio(const TViewGeometry& g, int32_t margin, int64_t& n, int64_t& d) {
  const double W = g.FPaperSize.x, H = g.FPaperSize.y;
  if (W <= 0 || H <= 0) return false;
  const double c = std::fabs(g.FViewCos), s = std::fabs(g.FViewSin);
  const int64_t aw = g.FViewportSize.x - margin, ah = g.FViewportSize.y - margin;
  const double bw = W * c + H * s, bh = W * s + H * c;
  // This is aw / bw < ah / bh without the division: the width is the tighter axis of the box
  // around the turned paper. An unrotated 2000 x 1000 paper in a 1024 x 1024 viewport with margin
  // 24 gives 1000 / 2000.
  if (double(ah) * bw > double(aw) * bh) {
    n = aw;
    d = int64_t(bw + 0.5);
  } else {
    n = ah;
    d = int64_t(bh + 0.5);
  }
  return d > 0;
}
}  // namespace

int32_t TViewGeometry::autoZoomScale(int32_t margin, bool zin) const {
  int64_t n, d;
  if (!fitRatio(*this, margin, n, d)) return 0;
  if (!zin && d < n) n = d = 1;
  // 1000 / 2000 gives 18000. A viewport smaller than the margin gives a negative scale, which
  // ChangeZoom raises to kMinScale.
  const int64_t s = n * kScale100 / d;
  return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

bool TViewGeometry::ZoomAuto(bool zin) {
  // Refused here because autoZoomScale returns 0 for an empty paper, which ChangeZoom would clamp
  // to kMinScale and apply.
  if (FPaperSize.x <= 0 || FPaperSize.y <= 0) return false;
  ChangeZoom(autoZoomScale(24, zin));
  return true;
}

bool TViewGeometry::CanZoomAuto() const {
  int64_t n, d;
  if (!fitRatio(*this, 80, n, d)) return false;
  return n * kScale100 != d * FViewScale;
}

// ---- rotation -----------------------------------------------------------------------

void TViewGeometry::SetViewDegree(float d) {
  FViewDegree = d;
  FViewRad = float(double(d) * std::numbers::pi / 180.0);
  FViewSin = snapUnit(std::sin(double(d) * std::numbers::pi / 180.0));
  FViewCos = snapUnit(std::cos(double(d) * std::numbers::pi / 180.0));
  updateShifts();
}

// One wrap suffices while the sum stays within 540 degrees of zero: 170 + 15 = 185 becomes -175.
// Both 180 and -180 are kept as they are.
float TViewGeometry::rotatedDegree(float current, int32_t AAngle) {
  float x = float(AAngle) + current;
  if (x < -180) x += 360;
  if (x > 180) x -= 360;
  return x;
}

// ---- centre -------------------------------------------------------------------------

void TViewGeometry::MoveToCenter() {
  const int32_t c = GetImageIndex();
  // A shift by 14 instead of 15 halves the size: 1000 paper pixels at level 1 put the centre at
  // 250 level pixels.
  FViewCenter = {int32_t((int64_t(FPaperSize.x) << 14) >> c), int32_t((int64_t(FPaperSize.y) << 14) >> c)};
  adjustViewCenter();
}

// Takes a scroll distance in view pixels along the turned and mirrored view axes. It neither
// clamps nor aligns the centre.
void TViewGeometry::ShiftCenter(int32_t sx, int32_t sy) {
  const int64_t x = FViewFlipHorizontal ? -int64_t(sx) : sx;
  FViewCenter.x = int32_t(FViewCenter.x + x * FShiftCos - int64_t(sy) * FShiftSin);
  FViewCenter.y = int32_t(FViewCenter.y + x * FShiftSin + int64_t(sy) * FShiftCos);
}

void TViewGeometry::clampViewCenter() {
  const int32_t c = GetImageIndex();
  const sSize ls = levelSize(c);
  const double z = GetZoomLevel(c);
  const double ac = std::fabs(FViewCos), as = std::fabs(FViewSin);
  const double w2 = ls.x / 2, h2 = ls.y / 2;
  // Half the turned paper's extent plus half the viewport, in level units. Unrotated at zoom 1, a
  // level 1000 pixels wide in an 800 pixel viewport lets the centre go 900 pixels from the paper's
  // middle, where the paper just leaves the view.
  const double Ex = (w2 * ac + h2 * as + (FViewportSize.x / 2) / z) * 32768.0;
  const double Ey = (w2 * as + h2 * ac + (FViewportSize.y / 2) / z) * 32768.0;
  const double cx = double(ls.x) * 16384.0, cy = double(ls.y) * 16384.0;
  const double D = FViewCenter.x - cx, F = FViewCenter.y - cy;
  double a = D * FViewCos - F * FViewSin, b = D * FViewSin + F * FViewCos;
  // A centre within the limits is not rewritten, so repeated calls add no rounding drift.
  if (std::fabs(a) <= Ex && std::fabs(b) <= Ey) return;
  a = std::clamp(a, -Ex, Ex);
  b = std::clamp(b, -Ey, Ey);
  FViewCenter.x = int32_t(std::floor(cx + a * FViewCos + b * FViewSin));
  FViewCenter.y = int32_t(std::floor(cy - a * FViewSin + b * FViewCos));
}

void TViewGeometry::adjustViewCenter() {
  if (!isSimpleScale() || GetZoomLevel() > 1.0) return;
  const int32_t step = viewPixelStep();
  if (step <= 0) return;
  // At the scales that get here a step is one whole level pixel, 32768, so the fraction is dropped
  // towards zero: 100000 becomes 98304. View pixels then fall on whole level pixels.
  FViewCenter.x = step * (FViewCenter.x / step);
  FViewCenter.y = step * (FViewCenter.y / step);
}

}  // namespace zv
