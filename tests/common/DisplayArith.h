// The pixel arithmetic the display tests expect, written out plainly: a byte product,
// a weighted mix, an alpha scaled by a coverage, and one colour laid over another.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zv::displayarith {

inline uint32_t mul(uint32_t v) { return uint32_t((uint64_t(v) * 32897u) >> 23); }
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t w) {
  return std::min<uint32_t>(uint32_t((uint64_t((255 - w) * a + w * b) * 32897u) >> 23), 255);
}
inline uint32_t withAlpha(uint32_t c, uint32_t k) { return (c & 0x00FFFFFFu) | mul((c >> 24) * k) << 24; }
inline uint32_t over(uint32_t s, uint32_t d) {
  const uint32_t sa = s >> 24;
  if (sa == 0) return d;
  if (sa == 255 || (d >> 24) == 0) return s;
  const uint32_t da = mul((d >> 24) * (255 - sa)), a = sa + da;
  uint32_t r = a << 24;
  for (int sh = 0; sh < 24; sh += 8) r |= ((((s >> sh) & 255) * sa + ((d >> sh) & 255) * da + a / 2) / a) << sh;
  return r;
}

}  // namespace zv::displayarith
