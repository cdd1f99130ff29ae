/*
 * Turns the start and end points of a drag into the corners used by fill and selection tools, and
 * holds a few small helpers for tool options. The four corner functions share the same steps:
 * round both points, optionally force equal sides, optionally mirror about the start, and pull
 * edges in by one. Their rounding and the order of the steps differ, so one cannot replace
 * another.
 */
#include "docwindow/tools/ToolGeometry.h"

#include <cmath>
#include <utility>

namespace zv {

namespace {

// Zero counts as positive, so constrainSquare still opens a square from an exactly level drag.
float sgn(float v) {
  return v < 0 ? -1.0f : 1.0f;
}
// Round half to even, as the tools round their release points.
float roundEven(float v) {
  return std::nearbyint(v);
}
// A whole pixel away from the other point: ceil when the larger, trunc otherwise.
float awayFrom(float v, float other) {
  return v > other ? std::ceil(v) : std::trunc(v);
}
// On a tie b gives way, so equal coordinates end with b one below a.
void dropLarger(float& a, float& b) {
  (a > b ? a : b) -= 1;
}

}  // namespace

// The longer side wins and the direction is kept: (0,0) to (10,-4) becomes (10,-10).
void constrainSquare(TPointF p0, TPointF& p1) {
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  if (std::fabs(dx) >= std::fabs(dy))
    p1.y = p0.y + std::fabs(dx) * sgn(dy);
  else
    p1.x = p0.x + std::fabs(dy) * sgn(dx);
}

// Without options, (2.3,2.3) to (10.5,8.2) rounds to (2,2) and (10,8), then drops to (9,7). With
// centre, a is first mirrored to (-6,-4).
void fillRectCorners(TPointF p0, TPointF p1, bool aspect, bool centre, TPointF& a, TPointF& b) {
  a = {awayFrom(p0.x, p1.x), awayFrom(p0.y, p1.y)};
  b = {roundEven(p1.x), roundEven(p1.y)};
  if (aspect) constrainSquare(a, b);
  if (centre) a = {2 * a.x - b.x, 2 * a.y - b.y};
  dropLarger(a.x, b.x);
  dropLarger(a.y, b.y);
}

void fillEllipseCorners(TPointF p0, TPointF p1, bool aspect, bool centre, TPointF& a, TPointF& b) {
  a = {roundEven(p0.x), roundEven(p0.y)};
  b = {roundEven(p1.x), roundEven(p1.y)};
  if (aspect) constrainSquare(a, b);
  if (centre) a = {2 * a.x - b.x, 2 * a.y - b.y};
  dropLarger(a.x, b.x);
  a.y -= 1;
  b.y -= 1;
}

// Edges are dropped before squaring here, so the mirror takes one pixel more: a.x = 10 and b.x =
// 19 give a.x = 10 - 9 - 1 = 0, ten pixels on each side of the start.
void selectRectCorners(TPointF s, TPointF e, bool aspect, bool centre, TPointF& a, TPointF& b) {
  a = {awayFrom(s.x, e.x), awayFrom(s.y, e.y)};
  b = {roundEven(e.x), roundEven(e.y)};
  dropLarger(a.x, b.x);
  dropLarger(a.y, b.y);
  if (aspect) constrainSquare(a, b);
  if (centre) a = {a.x - (b.x - a.x) - 1, a.y - (b.y - a.y) - 1};
}

void selectEllipseCorners(TPointF s, TPointF e, bool aspect, bool centre, TPointF& a, TPointF& b) {
  a = {roundEven(s.x), roundEven(s.y)};
  b = {roundEven(e.x), roundEven(e.y)};
  if (aspect) constrainSquare(a, b);
  if (centre) a = {a.x - (b.x - a.x), a.y - (b.y - a.y)};
  dropLarger(a.x, b.x);
  a.y -= 1;
  b.y -= 1;
}

// Swaps rows and columns of a 3 by 3 grid: 1 becomes 3 and 5 becomes 7. Values outside the grid
// give the middle, 4.
int32_t anchorToPgType(int32_t anchor) {
  static constexpr int32_t kMap[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  return anchor >= 0 && anchor < 9 ? kMap[anchor] : 4;
}

// A single entry gets no number; for "a" with {false, true} the result is "a (1)" and "a * (2)".
std::vector<std::string> numberedCaptions(const std::string& c, const std::vector<bool>& modified) {
  std::vector<std::string> out(modified.size());
  if (modified.empty()) return out;
  const auto mark = [&](size_t i) { return c + (modified[i] ? " *" : ""); };
  for (size_t i = 1; i < modified.size(); ++i) out[i] = mark(i) + " (" + std::to_string(i + 1) + ")";
  out[0] = mark(0) + (modified.size() > 1 ? " (1)" : "");
  return out;
}

// The drag is converted to whole canvas pixels first: 50 at zoom 200 gives 25, which adds 0.5 when
// the limits are 50 apart. Less than one such pixel leaves the radius as it was.
float penSizeDragRadius(int32_t dx, double zoom, float orgRadius, float radiusMax, float radiusMin) {
  if (zoom <= 0) return orgRadius;
  const int32_t a = int32_t(std::trunc(double(dx) * 100.0 / zoom));
  if (a == 0) return orgRadius;
  return float(a) / (radiusMax - radiusMin) + orgRadius;
}

}  // namespace zv
