/*
 * Classifies a contact sequence by how its centre, mean spread and angle have changed since begin,
 * then turns further movement into scroll, zoom or rotation steps. The chosen gesture stays
 * latched until begin or end resets it, and the update that chooses it returns an empty step.
 * begin must run whenever the number of contacts changes, because update yields nothing while the
 * counts differ.
 */
#include "docwindow/TouchGesture.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

TPointF centreOf(const std::vector<TPointF>& p) {
  TPointF c{0, 0};
  for (const TPointF& q : p) c.x += q.x, c.y += q.y;
  // An empty set divides by 1 and gives (0, 0).
  const float n = float(std::max<size_t>(p.size(), 1));
  return {c.x / n, c.y / n};
}

float spreadOf(const std::vector<TPointF>& p, TPointF c) {
  float s = 0;
  for (const TPointF& q : p) s += std::hypot(q.x - c.x, q.y - c.y);
  return p.empty() ? 0 : s / float(p.size());
}

// The sign and value depend on which point comes first, so each finger must keep its index from
// begin through every update.
float angleOf(const std::vector<TPointF>& p) {
  return p.size() < 2 ? 0 : std::atan2(p[1].y - p[0].y, p[1].x - p[0].x);
}

}  // namespace

void TGestureRecognizer::begin(const std::vector<TPointF>& pts, int32_t viewScale, float viewRad) {
  FGestureType = gtNone;
  FStart = pts;
  FStartCentre = centreOf(pts);
  FStartSpread = spreadOf(pts, FStartCentre);
  FStartAngle = angleOf(pts);
  FViewScaleAtBegin = viewScale;
  FViewRadAtBegin = viewRad;
}

// Moves of fewer than 4 pixels wait, so a resting hand does not creep.
void TGestureRecognizer::panStep(float x, float y, SGestureStep& s) {
  if (std::floor(std::fabs(x - FPrevGesturePos.x)) >= 4) {
    s.dx = int32_t(std::floor(x - FPrevGesturePos.x));
    FPrevGesturePos.x = x;
  }
  if (std::floor(std::fabs(y - FPrevGesturePos.y)) >= 4) {
    s.dy = int32_t(std::floor(y - FPrevGesturePos.y));
    FPrevGesturePos.y = y;
  }
}

SGestureStep TGestureRecognizer::update(const std::vector<TPointF>& pts) {
  SGestureStep s;
  if (pts.empty() || pts.size() != FStart.size()) return s;
  const TPointF c = centreOf(pts);
  const float tx = c.x - FStartCentre.x, ty = c.y - FStartCentre.y;
  const float scale = pts.size() >= 2 && FStartSpread > 0 ? spreadOf(pts, c) / FStartSpread : 1;
  float r = pts.size() >= 2 ? angleOf(pts) - FStartAngle : 0;
  // Brings a turn across the pi seam back into range: from 3.1 to -3.1 the difference is -6.2,
  // which becomes about 0.08.
  if (r > 3.14159265f) r -= 6.2831853f;
  if (r < -3.14159265f) r += 6.2831853f;
  switch (FGestureType) {
    case gtMoveParallelOnePoint:
    case gtMoveParallelSeveralPoints:
      panStep(c.x, c.y, s);
      break;
    case gtZoom:
      if (std::fabs(FPrevCumulScale - scale) >= 0.07f) {
        FPrevCumulScale = scale;
        s.zoom = true;
        // The factor is cumulative, so it multiplies the scale held at begin: 36000 with the
        // spread grown 1.2 times gives 43200.
        s.scale = int32_t(std::lround(double(scale) * FGestureStartScale));
      }
      break;
    case gtRotate:
      if (std::fabs(FPrevCumulRotation - r) >= 0.0174f) {
        FPrevCumulRotation = r;
        panStep(c.x, c.y, s);
        s.rotate = true;
        s.rad = FGestureStartRad - r;
      }
      break;
    case gtNone:
      // The order decides mixed movements: a turn above about 5 degrees wins over a spread change
      // above 10 %, and both win over a two-finger pan.
      if (pts.size() == 1 && (std::fabs(tx) > 5 || std::fabs(ty) > 5)) {
        FGestureType = gtMoveParallelOnePoint;
        FPrevGesturePos = c;
      } else if (std::fabs(r) > 0.0872f) {
        FGestureType = gtRotate;
        FPrevGesturePos = c;
        FGestureStartRad = FViewRadAtBegin;
        FPrevCumulRotation = 0;
      } else if (scale > 1.1f || scale < 0.9f) {
        FGestureType = gtZoom;
        FGestureStartScale = FViewScaleAtBegin;
        FPrevCumulScale = 1;
      } else if (std::fabs(tx) > 45 || std::fabs(ty) > 45) {
        FGestureType = gtMoveParallelSeveralPoints;
        FPrevGesturePos = c;
      }
      break;
  }
  return s;
}

}  // namespace zv
