/*
 * Stateless conversions between the numbers and list items that option widgets show and the values
 * the program keeps. Several come in pairs that must stay inverse to each other, so a change to
 * one curve or table needs the same change in its partner.
 */
#include "toolwindow/options/OptionMath.h"

#include "toolwindow/keys/SliderFilters.h"

#include <algorithm>
#include <cmath>

namespace zv {

float BrushSizeFromPosition(float p, float M) {
  // Both halves give 100 at p = 1, so the join has no jump. With M = 1000, p = 1.5 gives 100 + 900
  // * 0.25 = 325, and BrushSizeToPosition takes 325 back to 1.5.
  if (p <= 1) return 100 * p * p;
  const float t = p - 1;
  return 100 + (M - 100) * t * t;
}

float BrushSizeToPosition(float v, float M) {
  if (v <= 100) return std::sqrt(std::max(v, 0.0f) / 100);
  // Keeps the division below from meeting a zero or negative span; a size above 100 then sits at
  // the slider's end.
  if (M <= 100) return 2;
  return 1 + std::sqrt((v - 100) / (M - 100));
}

const char* BrushSizeFormat(float v) {
  return v >= 10 ? "%1.0f" : "%1.1f";
}

namespace {
// Both ends count, so the callers depend on the declaration order of TPaintMode.
bool inRange(TPaintMode m, TPaintMode a, TPaintMode b) {
  return m >= a && m <= b;
}
}  // namespace

std::optional<float> BrushSizeLimit(TPaintMode m) {
  if (inRange(m, pmPencil3, pmAirBrush3) || inRange(m, pmPencil4, pmAirBrush4) || inRange(m, pmPencil5, pmAirBrush6))
    return 1000.0f;
  if (m == pmBlur1 || inRange(m, pmBlur3, pmDodge3) || inRange(m, pmBlur4, pmDodge4)) return 400.0f;
  return std::nullopt;
}

std::optional<float> NibControlRadiusLimit(TPaintMode m) {
  // The last test has no upper end: a mode declared after pmPencil5 gets 500 too.
  if (inRange(m, pmPencil3, pmAirBrush3) || inRange(m, pmPencil4, pmAirBrush4) || m >= pmPencil5) return 500.0f;
  if (m == pmDodge3 || m == pmDodge4) return 200.0f;
  return std::nullopt;
}

// The curve the key-driven slider filters use (see SliderFilters.h).
float ScaleCurveIn(float a, float b, float p) {
  return SliderCurveIn(p, a, b);
}

float ScaleCurveOut(float a, float b, float q) {
  return SliderCurveOut(q, a, b);
}

int32_t EventWaitOfItem(int item) {
  static constexpr int32_t kWaits[kEventWaitItems] = {0, 1, 4, 8, 16, 32};
  return item >= 0 && item < kEventWaitItems ? kWaits[item] : 0;
}

// Values between two speeds take the slower item: 5 shows item 3, which stores 8. Anything above
// 16 shows the last item.
int EventWaitItem(int32_t w) {
  if (w <= 0) return 0;
  if (w == 1) return 1;
  if (w <= 4) return 2;
  if (w <= 8) return 3;
  if (w <= 16) return 4;
  return 5;
}

STransformRange TransformDatumRange(int32_t n) {
  // Integer halves, centre included: C++ division cuts toward zero as the frame's
  // ranges do, so a 1001-pixel paper centres at 500.
  return {float(-(n / 2)), float(3 * n / 2), float(n / 2)};
}

float TransformFixedRatio(float entered, float other) {
  return entered != 0 ? other / entered : 0.0f;
}

uint8_t NewRulerOpaque(float percent) {
  // Halves go to the even number in the default rounding mode: 30 % is 76.5 and gives 76. The
  // clamp comes before the cast because converting an out-of-range double to a byte is undefined.
  const double d = std::nearbyint(double(percent) * 255.0 / 100.0);
  return uint8_t(std::clamp(d, 0.0, 255.0));
}

TRulerType NewRulerTypeOfItem(int item) {
  static constexpr TRulerType kTypes[kNewRulerTypeCount] = {typeRulerParallel, typeRulerRadiation,
                                                            typeRulerCircle,   typeRulerPersOne,
                                                            typeRulerPersTwo,  typeRulerPersThree};
  return item >= 0 && item < kNewRulerTypeCount ? kTypes[item] : typeRulerUnknown;
}

}  // namespace zv
