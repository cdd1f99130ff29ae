// Small helpers the ruler kinds share: guide lines stored into the ruler image,
// the painting-tool snap rule, and saturating view positions.
#pragma once
#include <cmath>
#include <cstdint>

#include "brush/ToolModes.h"
#include "pixels/TTC.h"
#include "pixels/exUtils.h"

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

// ---- the ruler kinds' plane geometry, in single precision as they store it ----
constexpr float kRulerPi = 3.14159265358979f;
// The farthest a meeting point of two guide lines is still taken.
constexpr float kRulerLimit = 2147483648.0f;
// a brought into the rulers' angle range.
float wrappedAngle(float a);
// Where the lines a1-a2 and b1-b2 meet, when they meet within the limit at a finite point.
inline bool meetFinite(TPointF a1, TPointF a2, TPointF b1, TPointF b2, TPointF& out) {
  TPointF t{};
  if (!lineIntersectionF(t, a1, a2, b1, b2, kRulerLimit) || !finitePt(t)) return false;
  out = t;
  return true;
}
inline float dist(TPointF a, TPointF b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}
inline float dist2(TPointF a, TPointF b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
// p turned about c by a (no turn at all for 0, not even its rounding).
inline TPointF rotatedAbout(TPointF p, TPointF c, float a) {
  if (a != 0) rotatePointF(p, c, a);
  return p;
}
inline TPointF offsetPoint(TPointF p, float dx, float dy) {
  return {p.x + dx, p.y + dy};
}
// The point len away from p in direction angle.
inline TPointF alongAngle(TPointF p, float angle, float len = 10) {
  return {p.x + len * std::cos(angle), p.y + len * std::sin(angle)};
}

}  // namespace zv
