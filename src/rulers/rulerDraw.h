// Small helpers the ruler kinds share: guide lines stored into the ruler image,
// the painting-tool snap rule, and saturating view positions.
#pragma once
#include <cstdint>

#include "pixels/TTC.h"
#include "pixels/exUtils.h"
#include "pixels/mode.h"

namespace zv {

// Guide pixels take the ruler colour as it stands, alpha byte included: the
// density is applied only when the window lays the image over the view.
void rulerStorePut(sBGRA* dst, uint32_t col, uint8_t weight);

// A guide line between two view positions: skipped when its truncated bounding
// box misses the image, else drawn with its ends truncated and clipped.
void drawGuideLine(TMTC& dst, TPointF a, TPointF b, uint32_t col);

// Float to int32 by truncation, saturating at the int32 range (NaN gives 0).
int32_t truncSat(float v);
int32_t truncSat(double v);

// The painting tools (pencil .. dodge) outside the figure modes.
bool canSnapPaintingTool(TToolDetail toolMode, TToolSubKind toolSubMode);

inline bool finiteF(float v) {
  return v - v == 0.0f;
}
inline bool finitePt(TPointF p) {
  return finiteF(p.x) && finiteF(p.y);
}

}  // namespace zv
