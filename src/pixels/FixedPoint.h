// Stand-in 16.16 helpers until the shared numeric utilities arrive; same definitions.
#pragma once
#include <cmath>
#include <cstdint>

namespace zv::kfix {
inline int32_t fixMul(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 16); }
inline int32_t fixDiv(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::nearbyint(static_cast<long double>(a) / b * 65536.0L));
}
inline int32_t fixSqrt(int32_t x) {
  return static_cast<int32_t>(std::nearbyint(std::sqrt(static_cast<long double>(x) / 65536.0L) * 65536.0L));
}
}  // namespace zv::kfix
