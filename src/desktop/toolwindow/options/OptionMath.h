// The arithmetic behind the option frames, kept out of the widgets so that a test can
// check every mapping without a window: the brush size slider's curve and its edit
// format, the size ranges of the paint modes, the curved scale sliders, the playback
// speed menu, the transform frame's ranges and kept ratio, and the ruler opacities.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "brush/ToolModes.h"
#include "dialogs/rulers/RulerPercent.h"
#include "rulers/rulerMngr.h"

namespace zv {

// ---- brush size ----
// The size slider runs 0..2: 100 sits at 1, the lower half is quadratic up to 100 and
// the upper half quadratic from 100 to the largest size M.
float BrushSizeFromPosition(float p, float M);
float BrushSizeToPosition(float v, float M);
// The edit format of a size: one decimal below 10, none from 10 up.
const char* BrushSizeFormat(float v);
// The largest size of a paint mode (1000 for pencils, erasers, watercolours and air
// brushes, 400 for blur, fingertip, spread, burn and dodge); none for the modes that
// leave the range alone.
std::optional<float> BrushSizeLimit(TPaintMode m);
// The largest nib radius of the nib control for a paint mode; none leaves it alone.
std::optional<float> NibControlRadiusLimit(TPaintMode m);

// ---- curved scale sliders ----
// The family of curves that puts the factor 1 on the middle of the thumb's travel: p is
// the edit's linear position over the factor range a..b, the thumb's place q comes out.
float ScaleCurveIn(float a, float b, float p);
float ScaleCurveOut(float a, float b, float q);
// The transform scale slider of the older panel (0 % to 1600 %): the factor runs 1/32..32.
inline float TransformScaleThumb(float p) {
  return ScaleCurveIn(0.03125f, 32.0f, p);
}
inline float TransformScaleFromThumb(float q) {
  return ScaleCurveOut(0.03125f, 32.0f, q);
}

// ---- playback speed ----
constexpr int kEventWaitItems = 6;
// The value a speed item stores, and the item shown checked for a stored value.
int32_t EventWaitOfItem(int item);
int EventWaitItem(int32_t eventWait);

// ---- free transform ----
struct STransformRange {
  float lo, hi, centre;
};
// The datum's range for a paper side of n pixels: -n/2 .. 3n/2, halves cut toward zero.
STransformRange TransformDatumRange(int32_t n);
// The ratio chkFix keeps when an edit is entered: other / entered, 0 for a zero divisor.
float TransformFixedRatio(float entered, float other);

// ---- rulers ----
// The new-ruler dialog: the opacity percent as the stored byte, rounded.
uint8_t NewRulerOpaque(float percent);
// The new-ruler dialog's kind list, by item index; typeRulerUnknown past its end.
TRulerType NewRulerTypeOfItem(int item);
constexpr int kNewRulerTypeCount = 6;

}  // namespace zv
