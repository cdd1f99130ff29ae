/*
 * Keeps an ellipse ruler in committed, edit and view copies, draws it, lets its five handles be
 * dragged and pulls strokes onto a concentric ellipse. A drag goes through isInsideControlPoints,
 * which flags a handle, prepareEdit, which turns the flag into a command, correctMoveVal and move
 * on the edit copy, and endEdit, which commits. A stroke calls makeSnapPoints at its first point
 * to fix the ring size, then getSnapPos for the points after it. Hit tests and drawing read handle
 * positions from the view copy, so the caller must keep those in view pixels.
 */
#include "rulers/CircleRuler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixels/gutil.h"
#include "rulers/rulerDraw.h"

namespace zv {
namespace {

constexpr float kStepDeg = 0.3515625f;  // 1024 steps per turn

// The distance of 10 has no meaning of its own: lineIntersectionF only needs a second point to
// give the line its direction.
TPointF dirPt(TPointF a, float t) {
  return {a.x + 10 * std::cos(t), a.y + 10 * std::sin(t)};
}

template <class Fn>
void eachPoint(SCircleRulerData& d, Fn&& fn) {
  for (SControlPoint* cp : {&d.ctrlCenter, &d.ctrlTop, &d.ctrlBottom, &d.ctrlRight, &d.ctrlLeft}) fn(cp->pos);
}

// A handle at c + R_theta(x, y).
TPointF handle(TPointF c, float theta, float x, float y) {
  TPointF p{c.x + x, c.y + y};
  if (theta != 0) rotatePointF(p, c, theta);
  return p;
}

}  // namespace

// Angle and handles turn together, so the handles need no recalculation. The angle stays within
// -pi..pi: 135 degrees becomes 225 and is brought back to -135.
void SCircleRulerData::Rot90(TPointF c) {
  angle += kRulerPi / 2;
  if (angle > kRulerPi) angle -= 2 * kRulerPi;
  eachPoint(*this, [&](TPointF& p) { p = rulerRot90(p, c); });
}
void SCircleRulerData::Rot180(TPointF c) {
  // Picking the direction by sign keeps the result in -pi..pi without a wrap: 30 degrees gives
  // -150, and -30 gives 150.
  angle = angle > 0 ? angle - kRulerPi : angle + kRulerPi;
  eachPoint(*this, [&](TPointF& p) { p = rulerRot180(p, c); });
}
void SCircleRulerData::Rot270(TPointF c) {
  angle -= kRulerPi / 2;
  if (angle < -kRulerPi) angle += 2 * kRulerPi;
  eachPoint(*this, [&](TPointF& p) { p = rulerRot270(p, c); });
}
void SCircleRulerData::FlipHorizontal(TPointF c) {
  // Mirroring left to right turns angle a into pi - a; the second form is the same angle less a
  // full turn, which keeps the result in range: 30 degrees gives 150, -30 gives -150.
  angle = angle > 0 ? kRulerPi - angle : -kRulerPi - angle;
  eachPoint(*this, [&](TPointF& p) { p = rulerFlipH(p, c); });
}
void SCircleRulerData::FlipVertical(TPointF c) {
  angle = -angle;
  eachPoint(*this, [&](TPointF& p) { p = rulerFlipV(p, c); });
}

TCircleRulerData::TCircleRulerData(const sRect& r, bool initialRuler)
    : TRulerData(typeRulerCircle, initialRuler) {
  // The subtraction is done in 64 bits so that a rectangle with extreme corners cannot overflow.
  // Both radii come from the width alone: a width of 800 gives a circle of radius 200 about the
  // middle of the rectangle.
  const float d = float(int64_t(r.x1) - r.x0);
  FTmpRulerData.radius = {d / 4, d / 4};
  FTmpRulerData.angle = 0;
  FTmpRulerData.ctrlCenter.pos = {float(r.x0) + d / 2, float(r.y0) + float(int64_t(r.y1) - r.y0) / 2};
  FTmpRulerData.color = 0xFFFF8080u;
  // The handles are computed in the edit copy only, so this must come before the other two copies
  // are filled from it.
  calcControlPoints();
  FRulerData = FViewRulerData = FTmpRulerData;
}

// The snap ring, the point tables and the edit command are not carried over: a copy leaves strokes
// unsnapped until makeSnapPoints has run on it.
TCircleRulerData::TCircleRulerData(const TCircleRulerData& obj)
    : TRulerData(obj),
      FRulerData(obj.FRulerData),
      FTmpRulerData(obj.FTmpRulerData),
      FViewRulerData(obj.FViewRulerData) {
  setRulerType(typeRulerCircle);
}

void TCircleRulerData::copyData(const TCircleRulerData& ruler) {
  FRulerData = ruler.FRulerData;
  FTmpRulerData = ruler.FTmpRulerData;
  FViewRulerData = ruler.FViewRulerData;
  setDens(ruler.dens());
  setTmpDens(ruler.tmpDens());
}

void TCircleRulerData::copyData(const SCircleRulerData& ruler) {
  FRulerData = FTmpRulerData = FViewRulerData = ruler;
}

// Starts a drag from the committed state. The active flag set by isInsideControlPoints decides the
// command; with no flag set it stays cmdNone and move does nothing.
void TCircleRulerData::prepareEdit() {
  FTmpRulerData = FRulerData;
  setTmpDens(dens());
  const SControlPoint* cps[] = {&FTmpRulerData.ctrlCenter, &FTmpRulerData.ctrlTop, &FTmpRulerData.ctrlBottom,
                                &FTmpRulerData.ctrlRight, &FTmpRulerData.ctrlLeft};
  FEditCommand = cmdNone;
  for (int i = 0; i < 5; ++i)
    if (cps[i]->isActive) {
      // The array above follows the order of the enum, one lower: an active bottom handle is index
      // 2 and gives cmdBottom, 3. Change both together.
      FEditCommand = TCircleRulerEditCommand(i + 1);
      break;
    }
}

// Rebuilds the four rim handles of the edit copy from its centre, radii and angle. The committed
// handles follow when endEdit copies the whole record.
void TCircleRulerData::calcControlPoints() {
  SCircleRulerData& d = FTmpRulerData;
  const TPointF c = d.ctrlCenter.pos;
  d.ctrlTop.pos = handle(c, d.angle, 0, -d.radius.y);
  d.ctrlBottom.pos = handle(c, d.angle, 0, d.radius.y);
  d.ctrlRight.pos = handle(c, d.angle, d.radius.x, 0);
  d.ctrlLeft.pos = handle(c, d.angle, -d.radius.x, 0);
}

void TCircleRulerData::setAngle(float angle, bool useEditData) {
  (useEditData ? FTmpRulerData : FRulerData).angle = angle;
  calcControlPoints();
}

void TCircleRulerData::setRadius(sFSize radius, bool useEditData) {
  (useEditData ? FTmpRulerData : FRulerData).radius = radius;
  calcControlPoints();
}

void TCircleRulerData::setColor(uint32_t color, bool useEditData) {
  uint32_t& c = (useEditData ? FTmpRulerData : FRulerData).color;
  // The stored top byte is kept and the caller's is dropped: 0xFFFF8080 set to 0x00123456 becomes
  // 0xFF123456.
  c = (c & 0xFF000000u) | (color & 0x00FFFFFFu);
}

namespace {

// Gives null for cmdNone, so callers must have returned on that command before they use the
// result.
SControlPoint* cmdPoint(SCircleRulerData& d, TCircleRulerEditCommand cmd) {
  switch (cmd) {
    case cmdCenter:
      return &d.ctrlCenter;
    case cmdTop:
      return &d.ctrlTop;
    case cmdBottom:
      return &d.ctrlBottom;
    case cmdRight:
      return &d.ctrlRight;
    case cmdLeft:
      return &d.ctrlLeft;
    default:
      return nullptr;
  }
}

// The half-size of the centre cross in view pixels.
float crossHalf(float viewScale) {
  // The arm grows with the zoom between 1 and 20 pixels: a scale of 0.05 gives 1, a scale of 3
  // gives 20.
  return std::max(std::min(10 * viewScale, 20.0f), 1.0f);
}

// The square is half open, so neighbouring squares do not share a pixel: a point at x = 100 with
// hs 5 is hit by columns 95 to 104.
bool hitSquare(TPointF p, float hs, TPoint v) {
  const double px = truncSat(double(p.x) + 0.5), py = truncSat(double(p.y) + 0.5);
  const double l = truncSat(px - hs + 0.5), r = truncSat(px + hs + 0.5);
  const double t = truncSat(py - hs + 0.5), b = truncSat(py + hs + 0.5);
  return v.x >= l && v.x < r && v.y >= t && v.y < b;
}

}  // namespace

// Tests against the view copy but sets the flags in the committed data, from where prepareEdit
// picks them up. At most one handle ends up active.
bool TCircleRulerData::isInsideControlPoints(TPoint viewPos, float viewScale) {
  SCircleRulerData& s = FRulerData;
  for (SControlPoint* cp : {&s.ctrlCenter, &s.ctrlTop, &s.ctrlBottom, &s.ctrlRight, &s.ctrlLeft})
    cp->isActive = false;
  const SControlPoint* view[] = {&FViewRulerData.ctrlTop, &FViewRulerData.ctrlBottom,
                                 &FViewRulerData.ctrlRight, &FViewRulerData.ctrlLeft};
  SControlPoint* own[] = {&s.ctrlTop, &s.ctrlBottom, &s.ctrlRight, &s.ctrlLeft};
  bool hit = false;
  // Rim handles are tried before the centre, so on a ruler drawn very small they can still be
  // grabbed where they overlap the cross.
  for (int i = 0; i < 4 && !hit; ++i)
    if (hitSquare(view[i]->pos, 5, viewPos)) own[i]->isActive = hit = true;
  if (!hit && hitSquare(FViewRulerData.ctrlCenter.pos, crossHalf(viewScale) + 1, viewPos))
    s.ctrlCenter.isActive = hit = true;
  // drawRuler takes the highlight from the edit copy even outside an edit, so the flags have to be
  // repeated there.
  FTmpRulerData.ctrlCenter.isActive = s.ctrlCenter.isActive;
  FTmpRulerData.ctrlTop.isActive = s.ctrlTop.isActive;
  FTmpRulerData.ctrlBottom.isActive = s.ctrlBottom.isActive;
  FTmpRulerData.ctrlRight.isActive = s.ctrlRight.isActive;
  FTmpRulerData.ctrlLeft.isActive = s.ctrlLeft.isActive;
  return hit;
}

// With shift held, limits a drag to an axis of the ruler: a rim handle keeps to the line through
// it and the centre, and the centre slides along whichever axis the drag follows more closely.
void TCircleRulerData::correctMoveVal(sFSize* moveVal, bool shift) const {
  if (FEditCommand == cmdNone) {
    *moveVal = {0, 0};
    return;
  }
  if (!shift) return;
  SCircleRulerData s = FRulerData;
  const TPointF p = cmdPoint(s, FEditCommand)->pos, c = s.ctrlCenter.pos;
  const float th = s.angle;
  // w is the direction of the axis to stay on and u the one across it. This pair suits top and
  // bottom; right and left need it swapped.
  float u = th, w = th + kRulerPi / 2;
  if (FEditCommand == cmdRight || FEditCommand == cmdLeft) std::swap(u, w);
  if (FEditCommand == cmdCenter) {
    TPointF a = p, b = offsetPoint(p, moveVal->x, moveVal->y);
    // Both ends are turned into the ruler's own frame, so that dx and dy measure the drag along
    // its axes rather than the picture's.
    if (th != 0) {
      rotatePointF(a, c, -th);
      rotatePointF(b, c, -th);
    }
    float dx = b.x - a.x, dy = b.y - a.y;
    // A NaN compares false with everything; treated as a huge distance it still leads to a
    // definite axis.
    if (dx != dx) dx = 2147483648.0f;
    if (dy != dy) dy = 2147483648.0f;
    if (std::fabs(dx) >= std::fabs(dy)) std::swap(u, w);
  }
  const TPointF m = offsetPoint(p, moveVal->x, moveVal->y);
  TPointF out{};
  // The foot of the dragged point on the axis becomes the new move: at angle 0 a centre drag of
  // (7, 3) turns into (7, 0). When no intersection is found the move stays as it came.
  if (lineIntersectionF(out, m, dirPt(m, u), c, dirPt(c, w), kRulerLimit)) *moveVal = {out.x - p.x, out.y - p.y};
}

// moveVal is the whole distance since the drag began, not a step: each call starts again from the
// committed handle, so repeated calls do not add up.
void TCircleRulerData::move(sFSize moveVal) {
  if (FEditCommand == cmdNone) return;
  SCircleRulerData s = FRulerData;
  const TPointF p = cmdPoint(s, FEditCommand)->pos;
  const TPointF q = offsetPoint(p, moveVal.x, moveVal.y);
  cmdPoint(FTmpRulerData, FEditCommand)->pos = q;
  if (FEditCommand != cmdCenter) {
    const TPointF c = FTmpRulerData.ctrlCenter.pos;
    const float dist = std::hypot(q.x - c.x, q.y - c.y);
    if (FEditCommand == cmdTop || FEditCommand == cmdBottom)
      FTmpRulerData.radius.y = dist;
    else
      FTmpRulerData.radius.x = dist;
    // The ruler turns by the angle the handle swept about the centre. At angle 0, a right handle
    // at (50, 0) from the centre moved by (0, 50) gives a turn of 45 degrees and a radius.x of
    // 70.7; radius.y stays.
    FTmpRulerData.angle = wrappedAngle(wrappedAngle(angleOfPointsF(c, q)) - wrappedAngle(angleOfPointsF(c, p)) + s.angle);
  }
  calcControlPoints();
}

// Fills entries 0 to 1023 and leaves the last one of the list alone; the outline is closed by
// wrapping the index, as drawRuler does. Entry 256 is the quarter turn.
void TCircleRulerData::makeEllipsePoints(TArrayCircleRulerList& list, TPointF c, float angle, sFSize r) {
  const float ca = std::cos(angle), sa = std::sin(angle);
  for (int i = 0; i < 1024; ++i) {
    const float t = wrappedAngle(float(i) * kStepDeg * kRulerPi / 180.0f);
    const float x = r.x * std::cos(t), y = r.y * std::sin(t);
    list[i] = {c.x + ca * x - sa * y, c.y + sa * x + ca * y};
  }
}

void TCircleRulerData::drawRuler(TMTC& dst, float viewRad, float viewScale, bool viewFlip, bool editRuler,
                                 bool showCp) {
  const SCircleRulerData& d = editRuler ? FTmpRulerData : FRulerData;
  const TPointF c = FViewRulerData.ctrlCenter.pos;
  if (!finitePt(c) || !finiteF(viewScale) || !finiteF(viewRad)) return;
  const sFSize r{d.radius.x * viewScale, d.radius.y * viewScale};
  // The view's rotation is taken off first and the result mirrored after; the other order would
  // give another angle.
  float a = d.angle - viewRad;
  if (viewFlip) a = kRulerPi - a;
  a = wrappedAngle(a);
  const int32_t W = dst.width(), H = dst.height();
  auto inView = [&](TPointF p) { return p.x >= 0 && p.x <= W - 1 && p.y >= 0 && p.y <= H - 1; };
  // Radii can overflow once scaled; then only the outline is left out.
  if (finiteF(r.x) && finiteF(r.y) && finiteF(a)) {
    makeEllipsePoints(FEllipsePoints, c, a, r);
    for (int i = 0; i < 1024; ++i) {
      const TPointF p = FEllipsePoints[i], q = FEllipsePoints[(i + 1) & 1023];
      // Segments with both ends outside the view are passed over, which saves most of the work at
      // high zoom.
      if (inView(p) || inView(q)) drawGuideLine(dst, p, q, d.color);
    }
  }
  const float h = crossHalf(viewScale);
  for (float t : {a, a + kRulerPi / 2}) {
    const float dx = h * std::cos(t), dy = h * std::sin(t);
    drawGuideLine(dst, offsetPoint(c, -dx, -dy), offsetPoint(c, dx, dy), d.color);
  }
  if (!showCp) return;
  const SControlPoint* view[] = {&FViewRulerData.ctrlTop, &FViewRulerData.ctrlBottom,
                                 &FViewRulerData.ctrlRight, &FViewRulerData.ctrlLeft};
  const SControlPoint* act[] = {&FTmpRulerData.ctrlTop, &FTmpRulerData.ctrlBottom, &FTmpRulerData.ctrlRight,
                                &FTmpRulerData.ctrlLeft};
  for (int i = 0; i < 4; ++i) {
    if (!finitePt(view[i]->pos)) continue;
    const int32_t px = truncSat(view[i]->pos.x + 0.5f), py = truncSat(view[i]->pos.y + 0.5f);
    // The largest ring reaches 6 pixels from its centre, so a margin of 10 drops no visible
    // handle.
    if (px < -10 || py < -10 || px > W + 10 || py > H + 10) continue;
    const bool on = act[i]->isActive;
    const int32_t disc = on ? 5 : 4, ring = on ? 6 : 5;
    drawCircle(dst, sBox{px - disc, py - disc, 2 * disc, 2 * disc}, on ? 0xFFFF0000u : 0xFFFFFFFFu, true);
    drawCircle(dst, sBox{px - ring, py - ring, 2 * ring, 2 * ring}, 0xFF000000u, false);
  }
}

bool TCircleRulerData::canSnap(TToolDetail toolMode, TToolSubKind toolSubMode) const {
  return canSnapPaintingTool(toolMode, toolSubMode);
}

// Guards the divisions by the radii in the snap methods, since data read from a file may hold
// zero, negative or non-finite numbers.
bool TCircleRulerData::snapUsable() const {
  const SCircleRulerData& s = FRulerData;
  return s.radius.x > 0 && s.radius.y > 0 && finiteF(s.radius.x) && finiteF(s.radius.y) && finiteF(s.angle) &&
         finitePt(s.ctrlCenter.pos);
}

// Gives the ellipse's parameter angle, not the plain direction to the cursor. Turning back by the
// ruler's angle and dividing by the radius ratios makes the ellipse a circle: with radii 100 and
// 50, an offset of (30, 15) becomes (30, 30), so 45 degrees.
float TCircleRulerData::getSnapAngle(TPointF q) const {
  const SCircleRulerData& s = FRulerData;
  if (!snapUsable()) return 0;
  const float m = std::max(s.radius.x, s.radius.y);
  const float kx = s.radius.x / m, ky = s.radius.y / m;
  const TPointF c = s.ctrlCenter.pos;
  if (s.angle != 0) rotatePointF(q, c, -s.angle);
  return angleOfPointsF(c, TPointF{c.x + (q.x - c.x) / kx, c.y + (q.y - c.y) / ky});
}

uint16_t TCircleRulerData::getSnapIndex(TPointF q) const {
  float d = getSnapAngle(q) * 180.0f / kRulerPi;
  if (d < 0) d += 360;
  const int32_t idx = truncSat(d / kStepDeg + 0.5f);
  // Rounding up just below a full turn reaches 1024, which is entry 0 again: 359.9 degrees does
  // so.
  return uint16_t(idx >= 1024 || idx < 0 ? 0 : idx);
}

void TCircleRulerData::makeSnapPoints(const TPointF* cursorPos) {
  // Cleared before the checks, because a zero radius is how getSnapPos knows that there is no
  // ring.
  FSnapRadius = {0, 0};
  FSnapLastIndex = 0;
  if (!snapUsable() || !finitePt(*cursorPos)) return;
  const SCircleRulerData& s = FRulerData;
  const float m = std::max(s.radius.x, s.radius.y);
  const float kx = s.radius.x / m, ky = s.radius.y / m;
  const float psi = getSnapAngle(*cursorPos);
  TPointF q = *cursorPos;
  const TPointF c = s.ctrlCenter.pos;
  if (s.angle != 0) rotatePointF(q, c, -s.angle);
  const float f = std::fabs(q.x - c.x), g = std::fabs(q.y - c.y);
  // Solves for the ring's larger radius from the longer offset, which keeps the divisor away from
  // zero. With radii 100 and 50 and an offset of (30, 15), k is 30 / cos 45 = 42.4 and the ring's
  // radii are 42.4 and 21.2.
  const float k = f > g ? f / (std::cos(psi) * kx) : g / (std::sin(psi) * ky);
  // A stroke starting on the centre has no ring to follow: it stays unsnapped.
  if (!finiteF(k) || k == 0) return;
  FSnapRadius = {std::fabs(k) * kx, std::fabs(k) * ky};
  makeEllipsePoints(FSnapPoints, c, s.angle, FSnapRadius);
  FSnapLastIndex = getSnapIndex(*cursorPos);
}

// Puts the cursor on the ring at its own parameter angle, computed directly rather than looked up
// in FSnapPoints. On the ring of 42.4 and 21.2 an offset of (60, 30) lands on (30, 15).
TPointF TCircleRulerData::getSnapPos(TPointF q) const {
  // Written as a negated test so that a NaN radius also leaves the point as it is.
  if (!(FSnapRadius.x > 0) || !(FSnapRadius.y > 0) || !snapUsable()) return q;
  const SCircleRulerData& s = FRulerData;
  const float psi = getSnapAngle(q);
  TPointF p{s.ctrlCenter.pos.x + FSnapRadius.x * std::cos(psi),
            s.ctrlCenter.pos.y + FSnapRadius.y * std::sin(psi)};
  if (s.angle != 0) rotatePointF(p, s.ctrlCenter.pos, s.angle);
  return p;
}

// r holds factors, not a size. Positions scale about the origin, so the ruler keeps its place in a
// resized picture; the edit and view copies are not touched.
void TCircleRulerData::changeSize(const sFSize& r) {
  FRulerData.radius.x *= r.x;
  FRulerData.radius.y *= r.y;
  eachPoint(FRulerData, [&](TPointF& p) { p = {p.x * r.x, p.y * r.y}; });
}

void TCircleRulerData::movePos(TPoint m) {
  eachPoint(FRulerData, [&](TPointF& p) { p = {p.x + float(m.x), p.y + float(m.y)}; });
}

// The block has a fixed size of 60 bytes in the machine's byte order; the last four stay zero. The
// offsets must match readTypeData. Density and active flags are not part of it.
std::vector<uint8_t> TCircleRulerData::writeTypeData() const {
  std::vector<uint8_t> out(60, 0);
  const SCircleRulerData& d = FRulerData;
  auto put = [&](size_t off, const void* v, size_t n) { std::memcpy(out.data() + off, v, n); };
  put(0, &d.radius, 8);
  put(8, &d.angle, 4);
  put(12, &d.ctrlCenter.pos, 8);
  put(20, &d.ctrlTop.pos, 8);
  put(28, &d.ctrlBottom.pos, 8);
  put(36, &d.ctrlRight.pos, 8);
  put(44, &d.ctrlLeft.pos, 8);
  put(52, &d.color, 4);
  return out;
}

int32_t TCircleRulerData::readTypeData(const uint8_t* p, size_t len) {
  // A short block returns 9 and leaves the ruler unchanged; bytes past 60 are ignored.
  if (len < 60) return 9;
  SCircleRulerData d{};
  auto get = [&](size_t off, void* v, size_t n) { std::memcpy(v, p + off, n); };
  get(0, &d.radius, 8);
  get(8, &d.angle, 4);
  get(12, &d.ctrlCenter.pos, 8);
  get(20, &d.ctrlTop.pos, 8);
  get(28, &d.ctrlBottom.pos, 8);
  get(36, &d.ctrlRight.pos, 8);
  get(44, &d.ctrlLeft.pos, 8);
  get(52, &d.color, 4);
  copyData(d);
  return 0;
}

}  // namespace zv
