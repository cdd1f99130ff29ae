// Rounding to the nearest whole number with halves to even: the rule stored gradient
// positions, pen coverage, the free transform's frame and the view geometry were made
// with. It is the processor's default rounding, so every form agrees with
// std::nearbyint inside its range; they differ only in what lies past it.
#pragma once
#include <cmath>
#include <cstdint>

#include <xmmintrin.h>

namespace zv {

// A Single, without a library call; from 2^23 on every Single is whole already (and a
// NaN stays one).
inline float roundEven(float v) {
  return std::fabs(v) < 8388608.0f ? float(_mm_cvtss_si32(_mm_set_ss(v))) : v;
}

// A Double to a 32-bit integer; values past the range saturate and a NaN gives the
// smallest value, so figures from files cannot make the conversion undefined.
inline int32_t roundEvenSat(double v) {
  const double r = std::nearbyint(v);
  if (!(r > double(INT32_MIN))) return INT32_MIN;
  if (r > double(INT32_MAX)) return INT32_MAX;
  return int32_t(r);
}

// A Double to a 64-bit integer, for values well inside its range.
inline int64_t roundEven64(double v) {
  return int64_t(std::nearbyint(v));
}

}  // namespace zv
