/*
 * Converts slider values to thumb places and back, so that small values get more of the travel
 * than a linear scale would give them. Each In filter takes a linear fraction of the value range
 * and returns the thumb's place; the matching Out filter solves the same formula for the value.
 * Inputs are clamped to 0..1 first, which keeps the divisions within range. Two snap functions
 * pull a position to a fixed step, and a separate function fills the cursor tables.
 */
#include "toolwindow/keys/SliderFilters.h"

#include <cmath>

#include "docview/ViewGeometry.h"

namespace zv {

float clampSliderPosition(float p) {
  // Written as a negated test so that NaN also gives 0.
  if (!(p > 0)) return 0;
  if (p >= 1) return 1;
  return p;
}

// The one family of curves: a factor e between a and b, with e = 1 at the middle of the
// thumb's travel. With f = (b - 1) / (1 - a) and g = a f the thumb's place is the Möbius
// map (e f - g) / (e (f - 1) + (b - g)), which sends a to 0, 1 to 1/2 and b to 1.
float SliderCurveIn(float p, float a, float b) {
  // Needs a < 1 < b, strictly: a = 1 divides by zero. With a = 0.5 and b = 3, f is 4 and g is 2; p
  // = 0.2 gives e = 1 and a result of 2 / 4 = 0.5.
  p = clampSliderPosition(p);
  const float f = (b - 1) / (1 - a), g = a * f;
  const float e = a + (b - a) * p;
  return (e * f - g) / (e * (f - 1) + (b - g));
}

float SliderCurveOut(float q, float a, float b) {
  q = clampSliderPosition(q);
  const float f = (b - 1) / (1 - a), g = a * f;
  const float e = (g + (b - g) * q) / (f - q * (f - 1));
  return (e - a) / (b - a);
}

namespace {

// Takes the first larger entry, which is the nearest one only while kZoomTable is in ascending
// order.
int32_t zoomStepUp(int32_t v) {
  for (int32_t s : TViewGeometry::kZoomTable)
    if (s > v) return s;
  return TViewGeometry::kMaxScale;
}

int32_t zoomStepDown(int32_t v) {
  for (int i = TViewGeometry::kZoomSteps - 1; i >= 0; --i)
    if (TViewGeometry::kZoomTable[i] < v) return TViewGeometry::kZoomTable[i];
  return TViewGeometry::kMinScale;
}

}  // namespace

// s from 1/32 to 32: the thumb (32 s - 1) / (31 s + 31), the family with a = 1/32, b = 32.
float dispScaleInFilter(float p) {
  p = clampSliderPosition(p);
  const float s = 0.03125f + 31.96875f * p;
  return (32 * s - 1) / (31 * s + 31);
}

float dispScaleOutFilter(float q) {
  q = clampSliderPosition(q);
  // The divisor runs from 32 down to 1 over the clamped range, so it cannot reach zero.
  const float s = (31 * q + 1) / (32 - 31 * q);
  return (s - 0.03125f) / 31.96875f;
}

float dispScaleSnap(float p) {
  const float s = 0.03125f + 31.96875f * clampSliderPosition(p);
  const float v = s * 36000;
  // Moving the limits by one lets a step equal to v count for both searches, giving u = d. Between
  // steps of 100 and 200, v = 150 goes up to 200 and 149 down to 100.
  const int32_t u = zoomStepUp(int32_t(std::floor(v)) - 1);
  const int32_t d = zoomStepDown(int32_t(std::ceil(v)) + 1);
  const float snapped = (2 * v >= float(u + d) ? float(u) : float(d)) / 36000;
  return (snapped - 0.03125f) / 31.96875f;
}

float dispRotSnap(float q) {
  // Rounds to the nearest 24th: 0.51 gives trunc(12.74) = 12, so 0.5.
  return float(std::trunc(24 * clampSliderPosition(q) + 0.5f)) / 24;
}

// r from 0.1 to 500: the thumb (800 r - 80) / (301 r + 249720), 20 pixels at about 0.615.
float nibRadiusInFilter(float p) {
  p = clampSliderPosition(p);
  const float r = 0.1f + 499.9f * p;
  return (800 * r - 80) / (301 * r + 249720);
}

float nibRadiusOutFilter(float q) {
  q = clampSliderPosition(q);
  // Inverse of the formula above: q = 0.5 gives r = 124940 / 649.5, about 192.4.
  const float r = (249720 * q + 80) / (800 - 301 * q);
  return (r - 0.1f) / 499.9f;
}

float nibShapeScaleInFilter(float p, float valueMin, float valueMax) {
  // The limits are percentages with valueMin below 100 and valueMax above it; 100 percent sits at
  // mid-travel.
  return SliderCurveIn(p, valueMin / 100, valueMax / 100);
}

float nibShapeScaleOutFilter(float q, float valueMin, float valueMax) {
  return SliderCurveOut(q, valueMin / 100, valueMax / 100);
}

SCursorTables makeCursorTables(int32_t drawToolCursor, int32_t otherToolCursor, bool userCursorFile) {
  // Indexed by paint mode. If kPaintModeCount grows without a new entry here, the compiler fills
  // the gap with 0 and gives no error.
  static constexpr uint16_t kBrushShaped[kPaintModeCount] = {16, 12, 13, 14, 15, 16, 17, 19, 20, 12, 13, 14, 15,
                                                              16, 17, 18, 19, 20, 12, 13, 14, 15, 12, 13, 14, 15};
  SCursorTables t;
  for (int i = 0; i < kPaintModeCount; ++i)
    t.BrushCursors[size_t(i)] = drawToolCursor != 1 && userCursorFile ? uint16_t(CR_USERFILE)
                                : drawToolCursor == 1                 ? uint16_t(CR_DETAIL)
                                                                      : kBrushShaped[i];
  const bool precise = otherToolCursor == 1;
  for (int i = 0; i < kToolSubKindCount; ++i) {
    const TToolSubKind k = TToolSubKind(i);
    // The defaults for kinds without a case. Kinds that set both names keep their cursor whatever
    // otherToolCursor says.
    uint16_t shaped = CR_SELECT, exact = CR_DETAIL;
    switch (k) {
      case tskChangePenSize: exact = CR_SELECT; break;
      case tskSeedFill: shaped = CR_BUCKET; break;
      case tskSeedErase: shaped = CR_ERASER; break;
      case tskMagicWand: shaped = CR_MAGICWAND; break;
      case tskLayerDragMove: case tskLayerDragMoveWithSelection: shaped = exact = CR_MOVE; break;
      case tskFillText: case tskSelectText: shaped = exact = CR_TEXT; break;
      case tskRuler: shaped = exact = CR_DEFAULT; break;
      case tskSpuitForeground: shaped = CR_SPUIT; break;
      case tskGrabberPosition: case tskGrabberRotation: shaped = exact = CR_GRABBER; break;
      case tskZoomIn: shaped = exact = CR_ZOOMIN; break;
      case tskZoomOut: shaped = exact = CR_ZOOMOUT; break;
      default: break;
    }
    t.ToolCursors[size_t(i)] = precise ? exact : shaped;
  }
  return t;
}

}  // namespace zv
