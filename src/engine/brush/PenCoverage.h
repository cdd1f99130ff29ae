// Exact per-dab tip maps of the fourth-generation pen: how much of each pixel a circle
// or a turned ellipse covers, and the normalised distance of each pixel's sample point
// from its centre. All positions, spans and weights are 16.16 integers (65536 = one
// pixel, full coverage, or a point on the rim); pixel column p covers [p, p + 1).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixels/roundEven.h"

namespace zv {

// A row-major map of 16.16 values, zero-filled by its owner.
struct SFxMap {
  int32_t W = 0, H = 0;
  std::vector<int32_t> v;
  bool resize(int32_t w, int32_t h);
  int32_t& at(int32_t x, int32_t y) { return v[size_t(y) * size_t(W) + size_t(x)]; }
  int32_t at(int32_t x, int32_t y) const { return v[size_t(y) * size_t(W) + size_t(x)]; }
};

// The coefficients of a turned, flattened ellipse (fifteen singles).
struct SEllipseParam {
  float a, b, rad, sn, cn, AA, BB, CC, DD, det, w, h, IR, Flat, IFlat;
};
// a = radius in pixels, flat in percent (1..100), deg in degrees.
SEllipseParam makeEllipseParam(float radiusPx, int32_t flatPercent, int32_t degree);

// Where the figure's centre pixel lies in the map (its offset from the map's first pixel).
struct SCoverOrigin {
  int32_t ox = 0, oy = 0;
};

// The fixed-point helpers of these maps.
inline int32_t fxFloor(int32_t a) { return a >> 16; }
inline int32_t fxCeil(int32_t a) { return int32_t((int64_t(a) + 65535) >> 16); }
inline int32_t fxMul(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> 16); }

// A span [a, b] weighted c from one cell onward (stride between cells, at most n cells).
int32_t spanCoverage(int32_t* cell, int32_t stride, int32_t n, int32_t a, int32_t b, int32_t c);

// Area maps: spans along rows (alongRows) or down columns.
SCoverOrigin circleArea(SFxMap& m, int32_t cx, int32_t cy, int32_t r, bool alongRows);
SCoverOrigin ellipseArea(SFxMap& m, int32_t cx, int32_t cy, const SEllipseParam& e, bool alongRows);
// Radius maps (never clamped for circles; at most 65536 for ellipses).
SCoverOrigin circleRadius(SFxMap& m, int32_t cx, int32_t cy, int32_t r, bool alongRows);
SCoverOrigin ellipseRadius(SFxMap& m, int32_t cx, int32_t cy, const SEllipseParam& e, bool alongRows);

}  // namespace zv
