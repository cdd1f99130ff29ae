// The one bound on a pen sample that is painted, recorded and replayed.
#pragma once
#include <cmath>

namespace zv {

// No pen sample lies a million pixels off any canvas; such a point only makes the stroke
// code lay its whole dab allowance far away. The player refuses a recorded point past
// this bound, so the live pen drops such a sample before it is drawn or recorded: every
// stroke the program records then replays to its end, as it was painted.
inline constexpr float kMaxPenSampleOffset = 1.0e6f;

inline bool penSampleInBounds(float x, float y, float pressure) {
  return std::isfinite(pressure) && std::fabs(x) <= kMaxPenSampleOffset &&
         std::fabs(y) <= kMaxPenSampleOffset;
}

}  // namespace zv
