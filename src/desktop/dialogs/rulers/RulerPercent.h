// Ruler opacities and colour channels as the ruler frames and dialogs show them: a
// density or channel byte is shown as an unrounded fraction (percent of 255 for the
// opacity, a fraction of 1 for a colour channel) and read back by truncation.
#pragma once
#include <cstdint>

namespace zv {

// A ruler density (0..255) as the opacity percent the frames show, unrounded.
inline float RulerDensToPercent(uint8_t dens) {
  return float(dens) * 100.0f / 255.0f;
}

// A value of 0..255 given as a fraction f of `scale` back as a byte: truncated, as the
// frames always have. A fraction that came from a byte b is b * scale / 255 in single
// precision, and times 255 / scale it can land a hair under b (density 11 gives
// 10.99999); truncating that would turn an untouched value into a change. Values typed
// by hand never come within 1/1000 below a whole byte (whole percents give multiples of
// 0.05), so for them this is plain truncation.
inline uint8_t FractionToByte(float f, float scale) {
  const double d = double(f) / double(scale) * 255.0 + 1e-3;
  if (!(d > 0)) return 0;
  return d >= 255 ? 255 : uint8_t(d);
}

inline uint8_t RulerPercentToDens(float percent) {
  return FractionToByte(percent, 100.0f);
}

}  // namespace zv
