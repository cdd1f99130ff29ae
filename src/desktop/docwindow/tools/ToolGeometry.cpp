/*
 * Works out the corners, curves, captions and sizes that the tools derive from a drag, as plain
 * calculations that keep no state between calls. The corner functions share one scheme: round the
 * two drag points, square the box, mirror it about the first point, pull it to the grid through
 * the caller's snap function, and step from edges to last pixels. The order of these steps differs
 * between them and changes the result, so it must be kept for each. An empty snap function means
 * no grid.
 */
#include "docwindow/tools/ToolGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pixels/roundEven.h"

namespace zv {

namespace {

// Zero counts as positive, so a squared drag with no movement on one axis still opens towards
// larger coordinates.
float sgn(float v) {
  return v < 0 ? -1.0f : 1.0f;
}
// A whole pixel away from the other point: ceil when the larger, trunc otherwise.
float awayFrom(float v, float other) {
  // With v = 3.4 the result is 4 when the other point is at 1, and 3 when it is at 9.
  return v > other ? std::ceil(v) : std::trunc(v);
}
// Turns an outer edge into the last pixel inside: 2 and 10 become 2 and 9, eight pixels. For equal
// values b is the one lowered, so 5 and 5 become 5 and 4.
void dropLarger(float& a, float& b) {
  (a > b ? a : b) -= 1;
}

}  // namespace

// The longer side wins and p1 keeps its direction: from (10, 10) to (30, 5) the sides are 20 and
// -5, so p1 becomes (30, -10).
void constrainSquare(TPointF p0, TPointF& p1) {
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  if (std::fabs(dx) >= std::fabs(dy))
    p1.y = p0.y + std::fabs(dx) * sgn(dy);
  else
    p1.x = p0.x + std::fabs(dy) * sgn(dx);
}

void fillRectCorners(TPointF p0, TPointF p1, bool aspect, bool centre, TPointF& a, TPointF& b,
                     const std::function<void(TPointF&)>& snap) {
  a = {awayFrom(p0.x, p1.x), awayFrom(p0.y, p1.y)};
  b = {roundEven(p1.x), roundEven(p1.y)};
  if (aspect) constrainSquare(a, b);
  // Mirrors b about a, which makes the pressed point the centre: a.x = 2 with b.x = 11 gives a.x =
  // -7. It follows the squaring so that the doubled box stays square.
  if (centre) a = {2 * a.x - b.x, 2 * a.y - b.y};
  if (snap) {
    for (TPointF* c : {&a, &b}) {
      *c = {std::trunc(c->x), std::trunc(c->y)};
      // Snapping comes after the squaring, so the grid has the last word and may leave the sides
      // unequal.
      snap(*c);
    }
  }
  dropLarger(a.x, b.x);
  dropLarger(a.y, b.y);
}

void fillEllipseCorners(TPointF p0, TPointF p1, bool aspect, bool centre, TPointF& a, TPointF& b,
                        const std::function<void(TPointF&)>& snap) {
  a = {roundEven(p0.x), roundEven(p0.y)};
  b = {roundEven(p1.x), roundEven(p1.y)};
  if (aspect) constrainSquare(a, b);
  if (centre) a = {2 * a.x - b.x, 2 * a.y - b.y};
  if (snap) {
    snap(a);
    snap(b);
  }
  // For example, x of 2 and 10 becomes 2 and 9, while y of 3 and 8 becomes 2 and 7.
  dropLarger(a.x, b.x);
  a.y -= 1;
  b.y -= 1;
}

bool selectRectCorners(TPointF s, TPointF e, bool aspect, bool centre, TPointF& a, TPointF& b,
                       const std::function<void(TPointF&)>& snap) {
  a = {awayFrom(s.x, e.x), awayFrom(s.y, e.y)};
  b = {roundEven(e.x), roundEven(e.y)};
  if (snap) {
    snap(a);
    snap(b);
  }
  // Two corners on one grid line leave a box without width or height.
  const bool empty = a.x == b.x || a.y == b.y;
  // Emptiness is tested before this step, because equal edges would leave it one apart and look
  // like a box.
  dropLarger(a.x, b.x);
  dropLarger(a.y, b.y);
  if (aspect) constrainSquare(a, b);
  // The corners are pixels by now, hence the extra 1: a = 10 and b = 14 cover five pixels, and a
  // becomes 5, so that 5 to 14 covers ten.
  if (centre) a = {a.x - (b.x - a.x) - 1, a.y - (b.y - a.y) - 1};
  return !empty;
}

void selectEllipseCorners(TPointF s, TPointF e, bool aspect, bool centre, TPointF& a, TPointF& b,
                          const std::function<void(TPointF&)>& snap) {
  fillEllipseCorners(s, e, aspect, centre, a, b, snap);
}

int32_t nearestGridLine(float c, int32_t s, int32_t size) {
  if (s <= 0) return 0;
  int64_t i = int64_t(std::trunc(double(c))) / s;
  i = std::clamp<int64_t>(i, 0, size / s + 1);
  int64_t g = std::max<int64_t>(i * s, 0);
  // Past half a cell the next line is taken: with spacing 16, 25 lies 9 beyond 16 and gives 32,
  // while 24 lies exactly 8 beyond and stays at 16.
  if (double(c) - double(g) > double(s / 2)) g += s;
  return int32_t(g);
}

void snapToGridF(TPointF& p, bool both, sSize grid, sSize paper, double zoom) {
  if (grid.x <= 0 || grid.y <= 0 || !(zoom > 0)) return;
  const float gx = float(nearestGridLine(p.x, grid.x, paper.x));
  const float gy = float(nearestGridLine(p.y, grid.y, paper.y));
  const float dx = std::fabs(p.x - gx), dy = std::fabs(p.y - gy);
  // Here just one coordinate moves, the one nearer to its line, and it moves however far that line
  // is; a tie moves x.
  if (!both) {
    if (dx > dy)
      p.y = gy;
    else
      p.x = gx;
    return;
  }
  // Points far from every line stay free: the grid pulls only what lies close to it.
  const float tx = std::max(std::min(float(grid.x) / 4, 5.0f), float(5 / zoom));
  // The reach is a quarter cell, at most 5, but no less than 5 / zoom: a spacing of 16 gives 5 at
  // zoom 1 and 4 at zoom 4.
  const float ty = std::max(std::min(float(grid.y) / 4, 5.0f), float(5 / zoom));
  if (dx <= tx) p.x = gx;
  if (dy <= ty) p.y = gy;
}

std::array<TPointF, 4> figureBoxCorners(TPointF P, TPointF Q, bool centre, bool aspect) {
  float x0 = awayFrom(P.x, Q.x), y0 = awayFrom(P.y, Q.y);
  float x1 = roundEven(Q.x), y1 = roundEven(Q.y);
  if (aspect) {
    const float w = std::fabs(x1 - x0), h = std::fabs(y1 - y0);
    if (h < w)
      y1 = y0 + w * sgn(y1 - y0);
    else
      x1 = x0 + h * sgn(x1 - x0);
  }
  if (centre) {
    x0 = 2 * x0 - x1;
    y0 = 2 * y0 - y1;
  }
  // Goes round the box from P's corner, with Q's corner third. These are outer edges, without the
  // last-pixel step of the filled shapes.
  return {TPointF{x0, y0}, TPointF{x1, y0}, TPointF{x1, y1}, TPointF{x0, y1}};
}

void figureEllipseFrame(TPointF& P, TPointF& Q, bool centre, bool aspect,
                        const std::function<void(TPointF&)>& snap) {
  if (aspect) constrainSquare(P, Q);
  if (centre) P = {2 * P.x - Q.x, 2 * P.y - Q.y};
  if (snap) {
    snap(P);
    snap(Q);
  }
}

std::array<TPointF, 3> ellipseThreePoints(TPointF P, TPointF Q) {
  const float l = std::min(P.x, Q.x), r = std::max(P.x, Q.x);
  const float t = std::min(P.y, Q.y), b = std::max(P.y, Q.y);
  // The middles of the left, right and top sides, whichever way the drag went: (0, 0) and (10, 6)
  // give (0, 3), (10, 3) and (5, 0).
  return {TPointF{l, (t + b) / 2}, TPointF{r, (t + b) / 2}, TPointF{(l + r) / 2, t}};
}

namespace {

TPointF quadAt(TPointF c0, TPointF c1, TPointF bend, double t) {
  // The weights run backwards from the usual form: t = 0 gives c1 and t = 1 gives c0.
  const double a = t * t, b = 2 * t * (1 - t), c = (1 - t) * (1 - t);
  return {float(c0.x * a + bend.x * b + c1.x * c), float(c0.y * a + bend.y * b + c1.y * c)};
}

void subdivide(TPointF c0, TPointF c1, TPointF bend, double tb, TPointF pb, double ta, TPointF pa,
               std::vector<TPointF>& out) {
  // Adds only points strictly between the two ends, in rising t. A span is split while it is at
  // least 1/256 wide and the curve's middle lies 0.25 or more from the chord's middle.
  if (ta - tb < 1.0 / 256) return;
  const double tm = (ta + tb) / 2;
  const TPointF pm = quadAt(c0, c1, bend, tm);
  const double mx = (double(pa.x) + pb.x) / 2, my = (double(pa.y) + pb.y) / 2;
  if (std::hypot(pm.x - mx, pm.y - my) < 0.25) return;
  subdivide(c0, c1, bend, tb, pb, tm, pm, out);
  out.push_back(pm);
  subdivide(c0, c1, bend, tm, pm, ta, pa, out);
}

}  // namespace

std::vector<TPointF> quadCurvePoints(TPointF c0, TPointF c1, TPointF bend) {
  std::vector<TPointF> out;
  // Enough without regrowth: the span limit allows nine levels of halving, so at most 511 inner
  // points and the two ends.
  out.reserve(1024);
  const TPointF a = quadAt(c0, c1, bend, 0), b = quadAt(c0, c1, bend, 1);
  out.push_back(a);
  subdivide(c0, c1, bend, 0, a, 1, b, out);
  out.push_back(b);
  return out;
}

int32_t anchorToPgType(int32_t anchor) {
  // Swaps rows and columns of a 3 by 3 table: 5 (row 1, column 2) becomes 7 (row 2, column 1).
  // Anything out of range gets the middle, 4.
  static constexpr int32_t kMap[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  return anchor >= 0 && anchor < 9 ? kMap[anchor] : 4;
}

std::vector<std::string> numberedCaptions(const std::string& c, const std::vector<bool>& modified) {
  std::vector<std::string> out(modified.size());
  if (modified.empty()) return out;
  const auto mark = [&](size_t i) { return c + (modified[i] ? " *" : ""); };
  for (size_t i = 1; i < modified.size(); ++i) out[i] = mark(i) + " (" + std::to_string(i + 1) + ")";
  // A lone caption carries no number. For "A" with flags false and true the result is "A (1)" and
  // "A * (2)".
  out[0] = mark(0) + (modified.size() > 1 ? " (1)" : "");
  return out;
}

float penSizeDragRadius(int32_t dx, double zoom, float orgRadius, float radiusMax, float radiusMin) {
  if (zoom <= 0) return orgRadius;
  // Zoom is in percent here: 10 view pixels at 200 give 5. With radiusMax - radiusMin = 100 that
  // adds 0.05 to orgRadius; the sum is not clamped.
  const int32_t a = int32_t(std::trunc(double(dx) * 100.0 / zoom));
  if (a == 0) return orgRadius;
  return float(a) / (radiusMax - radiusMin) + orgRadius;
}

}  // namespace zv
