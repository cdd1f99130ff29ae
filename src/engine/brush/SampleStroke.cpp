/*
 * Computes the points of a brush preview's stroke and picks the mode it is painted in, from the
 * arguments alone.
 */
#include "brush/SampleStroke.h"

#include <algorithm>
#include <cmath>

namespace zv {

TSampleStrokePoint SampleStrokePoint(int x, int W, int H, int m) {
  const float span = float(W - 2 * m);
  const float y = float(H / 2) - float(H / 8) * std::sin(2 * 3.14159265f * float(x - m) / span);
  float p;
  // Both halves meet at full pressure: with W 200 and m 20, x 100 gives 80/80 and x 101 gives
  // 79/79.
  if (x <= W / 2)
    p = std::pow(std::max(0.0f, float(x - m) / float(W / 2 - m)), 0.85f);
  else
    p = std::pow(std::max(0.0f, float(W - m - x) / float(W - m - W / 2 - 1)), 0.85f);
  return {float(x), y, std::min(p, 1.0f)};
}

TPaintMode SamplePaintMode(TPaintMode m) {
  if (m == pmBlur1 || (m >= pmBlur3 && m <= pmDodge3)) return pmAirBrush3;
  if (m >= pmBlur4 && m <= pmDodge4) return pmAirBrush4;
  return m;
}

}  // namespace zv
