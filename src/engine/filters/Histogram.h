// The histogram of a layer's effect area (red, green, blue and luminance, each pixel
// weighted by its selection weight times its alpha) and the levels' automatic adjustment.
#pragma once
#include <cstdint>

#include "filters/FilterUtil4.h"
#include "filters/fltObj.h"

namespace zv {

enum eHistogramTable : uint8_t { htRed = 0, htGreen = 1, htBlue = 2, htLuma = 3 };

struct SHistogram {
  float table[4][256] = {};
  float max[4] = {};
  float sum = 0;
  int32_t levels[4] = {};                      // non-empty bins
  int32_t minColor[4] = {255, 255, 255, 255};  // lowest non-empty value (255 when empty)
  int32_t maxColor[4] = {};                    // highest non-empty value (0 when empty)
};

// Counts the pixels of rect (layer image coordinates) of the flat image; mask and weight
// as a kernel's working block has them (no mask: every weight 255).
SHistogram countHistogram(const TMTC& img, TPoint layerPos, const sRect& rect, const CMaskData* mask,
                          fptrEffectMaskOnLayer weight);

// The levels record reset to neutral (0, 100, 255, 0, 255 on every channel), keeping the
// linear flag; then for red, green and blue input black = max(0, min(lo, (lo + hi - 1) / 2))
// and input white = min(255, max(lo + 1, hi)) from that colour's lowest and highest value.
void levelsAutoAdjust(const SHistogram& h, sFltObj6& record);
// The neutral record of the levels dialog.
void levelsNeutral(sFltObj6& record, bool linear);
// The threshold dialog's automatic value: the middle of the luminance range, lowest lo
// and highest hi, as (lo + hi - 1) / 2 + 1 (1 .. 255).
int32_t thresholdAuto(const SHistogram& h);

}  // namespace zv
