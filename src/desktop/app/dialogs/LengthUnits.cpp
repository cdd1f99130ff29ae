/*
 * Converts lengths between pixels and physical units and derives the side and resolution limits
 * the document dialogs enforce. The functions keep no state. Both range functions build on the
 * shared side limits, and the conversion works in long double and narrows to float once, at the
 * end.
 */
#include "app/dialogs/LengthUnits.h"

namespace zv {

// Masking drops the top bit: 0x82 becomes 2, centimetres, while 4 is past millimetres and becomes
// pixels.
TUnitType unitFromByte(uint32_t b) {
  const uint32_t u = b & 0x7F;
  return u <= utmm ? TUnitType(u) : utpixel;
}

const char* UnitSuffix(TUnitType u) {
  static const char* const s[] = {"px", "in", "cm", "mm", "%"};
  return u <= utpercent ? s[u] : "";
}

float ConvertUnitValue(TUnitType from, TUnitType to, float value, float res) {
  const long double v = value, r = res;
  // Everything through inches: the identity and the physical-to-physical entries
  // never touch the resolution.
  auto toInch = [&](TUnitType u) -> long double {
    switch (u) {
      case utinch: return v;
      case utcm: return v / 2.54L;
      case utmm: return v / 25.4L;
      default: return v / r;
    }
  };
  if (from == to) return value;
  if (from == utpixel) {
    switch (to) {
      case utinch: return float(v / r);
      case utcm: return float(v * 2.54L / r);
      case utmm: return float(v * 25.4L / r);
      default: return value;
    }
  }
  switch (to) {
    case utpixel:
      return float(from == utinch ? v * r : from == utcm ? v * r / 2.54L : v * r / 25.4L);
    case utinch: return float(toInch(from));
    case utcm: return float(from == utinch ? v * 2.54L : v / 10.0L);
    case utmm: return float(from == utinch ? v * 25.4L : v * 10.0L);
    default: return value;
  }
}

void GetUnitSizeRange(TUnitType u, float r, float& lo, float& hi) {
  lo = ConvertUnitValue(utpixel, u, float(kDocSideMin), r);
  hi = ConvertUnitValue(utpixel, u, float(kDocSideMax), r);
}

// At 20 inches the side limits allow 0.4 to 500 dpi, so the result is 72 to 500. At 0.05 inch they
// demand at least 160. A length of zero, below zero or NaN leaves the full 72 to 600.
void GetResolutionRange(bool physical, float L, float& lo, float& hi) {
  lo = float(kDocDpiMin);
  hi = float(kDocDpiMax);
  if (!physical || !(L > 0)) return;
  const float a = float(kDocSideMin) / L, b = float(kDocSideMax) / L;
  if (a >= float(kDocDpiMin)) lo = a;
  if (!(b > float(kDocDpiMax))) hi = b;
}

int32_t ToWholePixels(float v) { return int32_t(double(v) + 0.5); }

int32_t RoundHalfAway(float v) { return int32_t(v < 0 ? double(v) - 0.5 : double(v) + 0.5); }

TUnitType PercentListUnit(int index) {
  static const TUnitType t[] = {utpercent, utinch, utcm, utmm};
  return index >= 0 && index < 4 ? t[index] : utpercent;
}

}  // namespace zv
