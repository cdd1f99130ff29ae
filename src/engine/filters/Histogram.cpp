/*
 * Builds weighted colour and luminance histograms of a layer area and derives automatic settings
 * from them. The counting pass fills the tables, then a second pass finds each table's occupied
 * range. The levels and threshold functions read only those range ends, so they need a finished
 * histogram.
 */
#include "filters/Histogram.h"

#include <algorithm>

#include "pixels/ColorMath.h"
#include "pixels/channel.h"

namespace zv {

SHistogram countHistogram(const TMTC& img, TPoint layerPos, const sRect& rect, const CMaskData* mask,
                          fptrEffectMaskOnLayer weight) {
  SHistogram h;
  sRect r = rect;
  if (!img.isEnable() || !intersectRect(r, rectOfSize(img.size()))) return h;
  if (!weight) weight = effectMaskFull;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const sBGRA c = *img.pixel(x, y);
      const int32_t m = std::min(weight(mask, layerPos, x, y), 255);
      if (m <= 0 || c.A == 0) continue;
      // The factor is about 1 / (255 * 255), so an opaque pixel at full weight adds about 1.
      const float g = float(m * c.A) * 1.53787e-5f;
      h.table[htRed][c.R] += g;
      h.table[htGreen][c.G] += g;
      h.table[htBlue][c.B] += g;
      h.table[htLuma][luminance(c)] += g;
      h.sum += g;
    }
  for (int t = 0; t < 4; ++t) {
    // Reversed start values let the first occupied level set both ends; a table with none keeps
    // 255 and 0.
    h.minColor[t] = 255;
    h.maxColor[t] = 0;
    for (int v = 0; v < 256; ++v) {
      if (h.table[t][v] <= 0) continue;
      h.max[t] = std::max(h.max[t], h.table[t][v]);
      ++h.levels[t];
      h.minColor[t] = std::min(h.minColor[t], v);
      h.maxColor[t] = std::max(h.maxColor[t], v);
    }
  }
  return h;
}

void levelsNeutral(sFltObj6& record, bool linear) {
  uint8_t* b = reinterpret_cast<uint8_t*>(&record);
  for (int c = 0; c < 4; ++c) b[c] = 0, b[4 + c] = 100, b[8 + c] = 255, b[12 + c] = 0, b[16 + c] = 255;
  b[20] = linear ? 1 : 0;
  b[21] = b[22] = b[23] = 0;
}

void levelsAutoAdjust(const SHistogram& h, sFltObj6& record) {
  uint8_t* b = reinterpret_cast<uint8_t*>(&record);
  levelsNeutral(record, b[20] != 0);
  const eHistogramTable tables[3] = {htRed, htGreen, htBlue};
  for (int c = 1; c <= 3; ++c) {
    const int32_t lo = h.minColor[tables[c - 1]], hi = h.maxColor[tables[c - 1]];
    // Keeps the low byte below the high one: a single level 100 gives 99 and 101.
    b[c] = uint8_t(std::max(0, std::min(lo, (lo + hi - 1) / 2)));
    b[8 + c] = uint8_t(std::min(255, std::max(lo + 1, hi)));
  }
}

int32_t thresholdAuto(const SHistogram& h) {
  const int32_t lo = h.minColor[htLuma], hi = h.maxColor[htLuma];
  // Range 50 to 200 gives 249 / 2 + 1 = 125.
  return std::clamp((lo + hi - 1) / 2 + 1, 1, 255);
}

}  // namespace zv
