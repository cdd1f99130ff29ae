// An ellipse fixed by three points: either c is a vertex and the ellipse passes
// through a and b, or a and b are vertices and it passes through c. It answers
// the crossings of any pixel row and turns into per-row crossing points or into
// a closed outline polygon.
#pragma once
#include <cstdint>
#include <vector>

#include "pixels/exUtils.h"

namespace zv {

struct SRotEllipse {
  bool enable = false;
  float det = 0;
  TPointF a0{}, b0{}, c0{};
  TPointF a1{}, b1{}, c1{};
  TPointF o1{};
  float A2 = 0, B2 = 0, L = 0, M = 0, N = 0, P = 0, Q = 0, k1 = 0;
  sFRange rngFY{0, 0};
  sRange rngY{0, 0};
};

void ClearRotEllipse(SRotEllipse& re);
// False when a and b coincide or the three points are collinear.
bool SetRotEllipse(SRotEllipse& re, TPointF a, TPointF b, TPointF c);
// 0, 1 or 2 crossings of row y (left first).
int32_t RotEllipseRowPoints(const SRotEllipse& re, int32_t y, TPointF out[2]);
// Row crossings (outline false) or the outline polygon (true, axis-parallel
// ellipses); count receives the number of points.
bool MakeEllipsePoints(std::vector<TPointF>& points, SRotEllipse& re, bool outline, int32_t& count);
bool calcEllipsePoints(std::vector<TPointF>& points, TPointF a, TPointF b, bool outline, int32_t& count,
                       TPointF c);

}  // namespace zv
