// The controller of the free transform: the handle under the pointer, the command that
// the handle, the tool's mode and the modifier keys choose, each pointer drag (start,
// steps, end), the view frame rebuilt after every step, the values the tool options show,
// and numeric entry.
#include <cmath>
#include <numbers>

#include "transform/selectTransform.h"

namespace zv {

// Index: mode x 16 + marker class x 8 + modifier keys (bit 0 Alt, bit 1 Ctrl, bit 2 Shift).
const eTransformCommand kTransformCommandTable[96] = {
    // scale: corner, edge
    tcScale, tcScaleAnchor, tcScale, tcScaleAnchor, tcScaleProportionally, tcScaleAnchorProportionally,
    tcScaleProportionally, tcScaleAnchorProportionally, tcScale, tcScaleAnchor, tcScale, tcScaleAnchor,
    tcScaleProportionally, tcScaleAnchorProportionally, tcScaleProportionally, tcScaleAnchorProportionally,
    // rotate
    tcRotate, tcRotate, tcRotate, tcRotate, tcRotate, tcRotate, tcRotate, tcRotate, tcRotate, tcRotate,
    tcRotate, tcRotate, tcRotate, tcRotate, tcRotate, tcRotate,
    // skew
    tcSkew, tcSkewSymmetry, tcSkew, tcSkewSymmetry, tcSkew, tcPerspective, tcSkew, tcPerspective, tcSkew,
    tcSkewAnchor, tcSkew, tcSkewAnchor, tcSkew, tcSkewAnchor, tcSkew, tcSkewAnchor,
    // perspective
    tcPerspective, tcPerspective, tcPerspective, tcPerspective, tcPerspective, tcPerspective, tcPerspective,
    tcPerspective, tcSkew, tcSkewAnchor, tcSkew, tcSkewAnchor, tcSkew, tcSkewAnchor, tcSkew, tcSkewAnchor,
    // distort
    tcDistort, tcDistortSymmetry, tcDistort, tcDistortSymmetry, tcSkew, tcPerspective, tcSkew, tcPerspective,
    tcDistort, tcDistortAnchor, tcDistort, tcDistortAnchor, tcSkew, tcSkewAnchor, tcSkew, tcSkewAnchor,
    // free transform
    tcScale, tcScaleAnchor, tcDistort, tcDistortSymmetry, tcScaleProportionally, tcScaleAnchorProportionally,
    tcSkew, tcPerspective, tcScale, tcScaleAnchor, tcDistort, tcDistortAnchor, tcScale, tcScaleAnchor, tcSkew,
    tcSkewAnchor};

namespace {
// Adds or removes a single turn, so the input must lie within three half turns of zero. For
// example 3.3 becomes about -2.98, while exactly pi or -pi stays as it is.
float wrapAngle(float a) {
  if (a < -std::numbers::pi_v<float>) return a + 2 * std::numbers::pi_v<float>;
  if (a > std::numbers::pi_v<float>) return a - 2 * std::numbers::pi_v<float>;
  return a;
}
// Tells addMoveDelta which commands take their movement along the frame's own axes. Both tests are
// ranges, so they depend on the order of the eTransformCommand values.
bool frameBound(eTransformCommand c) {
  return (c >= tcScale && c <= tcScaleAnchorProportionally) || (c >= tcSkew && c <= tcDistortAnchor);
}
// A coordinate within 1/256 of a whole number becomes that number.
float snapCoord(float c) {
  // The fraction keeps the sign of c, hence the two branches. For -2.998 it is -0.998, and 1 + f =
  // 0.002 is under 1/256, so floor gives -3.
  const float f = c - std::trunc(c);
  constexpr float e = 1.0f / 256;
  if (f >= 0) {
    if (std::fabs(f) <= e) return std::floor(c);
    if (std::fabs(1 - f) <= e) return std::ceil(c);
  } else {
    if (std::fabs(f) <= e) return std::ceil(c);
    if (std::fabs(1 + f) <= e) return std::floor(c);
  }
  return c;
}
}  // namespace

// Classes 0 (corner) and 1 (edge) also select the half row in kTransformCommandTable. The first
// two tests need the corners, then the edges, to come first in eMarkerType.
int32_t TSelectTransform::getMarkerClass(eMarkerType t) {
  if (t <= mtBottomLeft) return 0;
  if (t <= mtLeft) return 1;
  if (t == mtAnchor) return 2;
  if (t == mtInnerBoundary) return 3;
  if (t == mtOuterBoundary) return 4;
  return 5;
}

// The hit area is a half-open square with sides of 2d around the marker. With d = 0 that square
// would be empty, so exact equality is tested instead.
bool TSelectTransform::isHitMarker(TPointF point, TPointF pos, float d) {
  if (d == 0) return point == pos;
  return point.x - d <= pos.x && pos.x < point.x + d && point.y - d <= pos.y && pos.y < point.y + d;
}

bool TSelectTransform::isInFrame(TPointF pos) const {
  const TStdTransformPoints& V = FViewPoints;
  auto diff = [](TPointF a, TPointF b) { return TPoint{roundOff(a.x - b.x), roundOff(a.y - b.y)}; };
  const TPoint e1 = diff(V[mtTopRight], V[mtTopLeft]), e2 = diff(V[mtBottomLeft], V[mtTopLeft]);
  // e3 is how far the frame departs from a parallelogram, for which it is zero. Corners (0,0),
  // (10,0), (12,10) and (0,10), clockwise from the top left, give (2,0).
  const TPoint e3{roundOff(V[mtTopLeft].x - V[mtTopRight].x - V[mtBottomLeft].x + V[mtBottomRight].x),
                  roundOff(V[mtTopLeft].y - V[mtTopRight].y - V[mtBottomLeft].y + V[mtBottomRight].y)};
  const TPoint q = diff(pos, V[mtTopLeft]);
  float uA, vA, uB, vB;
  calcInverseBilinear(e1, e2, e3, q, diff(V[mtBottomRight], V[mtBottomLeft]),
                      diff(V[mtBottomRight], V[mtTopRight]), uA, vA, uB, vB);
  auto in = [](float u, float v) { return u >= 0 && u <= 1 && v >= 0 && v <= 1; };
  // The inverse mapping yields two candidate solutions, and the point is inside when either one
  // falls in the unit square.
  return in(uA, vA) || in(uB, vB);
}

// The anchor is tested first so that it can still be grabbed when it lies on another handle. Where
// handles overlap, the first in enum order wins.
void TSelectTransform::setMarkerTypeInPos(TPointF pos, float d) {
  if (isHitMarker(FViewPoints[mtAnchor], pos, d)) {
    FMarkerTypeNow = mtAnchor;
    return;
  }
  for (int i = mtTopLeft; i <= mtLeft; ++i)
    if (isHitMarker(FViewPoints[i], pos, d)) {
      FMarkerTypeNow = eMarkerType(i);
      return;
    }
  FMarkerTypeNow = isInFrame(pos) ? mtInnerBoundary : mtOuterBoundary;
}

eTransformCommand TSelectTransform::GetTransformCommand(eCommandShiftType keys) const {
  switch (getMarkerClass(FMarkerTypeNow)) {
    case 2:
      return tcAnchor;
    case 3:
      return (keys & csShift) ? tcMoveOneSide : tcMove;
    case 4:
      return FTransformMode == tmRotate || FTransformMode == tmFreeTransform ? tcRotate : tcDoNothing;
    case 5:
      return tcDoNothing;
    default:
      break;
  }
  // These limits keep the index inside the table: the largest is 5 * 16 + 1 * 8 + 7 = 95. Free
  // transform on a corner with Ctrl gives 80 + 0 + 2 = 82, which is tcDistort.
  if (FTransformMode > tmFreeTransform || keys > csShiftCtrlAlt) return tcDoNothing;
  const eTransformCommand c =
      kTransformCommandTable[FTransformMode * 16 + getMarkerClass(FMarkerTypeNow) * 8 + keys];
  return c == tcScale && FForceScaleProportionally ? tcScaleProportionally : c;
}

bool TSelectTransform::getAngle(float& angle, TPointF pos) const {
  return getAngle(angle, pos, FViewPoints[mtAnchor]);
}

// Leaves angle untouched and returns false when the coordinates give NaN. Two equal finite points
// are no failure, because atan2(0, 0) is 0.
bool TSelectTransform::getAngle(float& angle, TPointF a, TPointF b) {
  const float r = std::atan2(a.y - b.y, a.x - b.x);
  if (std::isnan(r)) return false;
  angle = r;
  return true;
}

bool TSelectTransform::getCurAngle(eMarkerType m1, eMarkerType m2, float& angle) const {
  float a;
  if (!getAngle(a, FViewPoints[m1], FViewPoints[m2])) return false;
  angle = -a;
  return true;
}

void TSelectTransform::saveTransStartPoints() {
  // With no frame angle the view frame needs no turning back, so it can serve as the start.
  // Otherwise the start must be the unrotated FTransPoints, because updateViewPoints applies
  // FFrameAngle again.
  FDragStartTransPoints = FFrameAngle == 0 ? FViewPoints : FTransPoints;
}

void TSelectTransform::dragStart(TPointF pos) {
  if (!getAngle(FLastAngle, pos)) return;
  FDragStartPos = FLastDragPos = pos;
  FMoveDx = FMoveDy = FRotateAngle = 0;
  saveTransStartPoints();
  calcVanishingPoints();
}

// Turns the step back by the frame angle before adding it to the totals. With a frame angle of
// pi/2, a step of (10, 0) counts as (0, -10).
void TSelectTransform::addMoveDelta(float dx, float dy) {
  if (FFrameAngle != 0 && frameBound(FTransformCommand)) {
    const double c = std::cos(-double(FFrameAngle)), s = std::sin(-double(FFrameAngle));
    const float rx = float(c * dx - s * dy), ry = float(s * dx + c * dy);
    dx = rx;
    dy = ry;
  }
  FMoveDx += dx;
  FMoveDy += dy;
}

bool TSelectTransform::addRotateAngle(TPointF pos) {
  float a;
  if (!getAngle(a, pos)) return false;
  // The pointer's angle jumps by a full turn where atan2 passes pi, and wrapping the sum removes
  // that jump. With 0.5 so far, going from 3.1 to -3.1 gives -5.7, which wraps to about 0.58.
  FRotateAngle = wrapAngle(FRotateAngle + (a - FLastAngle));
  FLastAngle = a;
  FIsSimpleTrans = false;
  return true;
}

void TSelectTransform::runCommand(float ADx, float ADy, TPointF pos, bool) {
  bool ok = true;
  switch (FTransformCommand) {
    case tcMoveOneSide:
      // The larger total since the drag began decides the axis, so the axis can change during a
      // drag. (12, -5) becomes (12, 0), and a tie moves vertically.
      if (std::fabs(ADx) > std::fabs(ADy))
        ADy = 0;
      else
        ADx = 0;
      Move(ADx, ADy);
      break;
    case tcMove:
      Move(ADx, ADy);
      break;
    case tcAnchor:
      MoveAnchor(pos);
      break;
    case tcScale:
      Scale(ADx, ADy);
      break;
    case tcScaleProportionally:
      ScaleProportionally(ADx, ADy);
      break;
    case tcScaleAnchor:
      ScaleAnchor(ADx, ADy);
      break;
    case tcScaleAnchorProportionally:
      ScaleAnchorProportionally(ADx, ADy);
      break;
    case tcSkew:
      Skew(ADx, ADy);
      break;
    case tcSkewSymmetry:
      SkewSymmetry(ADx, ADy);
      break;
    case tcSkewAnchor:
      SkewAnchor(ADx, ADy);
      break;
    case tcPerspective:
      Perspective(ADx, ADy);
      break;
    case tcDistort:
      Distort(ADx, ADy);
      break;
    case tcDistortSymmetry:
      DistortSymmetry(ADx, ADy);
      break;
    case tcDistortAnchor:
      DistortAnchor(ADx, ADy);
      break;
    case tcRotate:
      ok = addRotateAngle(pos);
      break;
    case tcDoNothing:
      break;
  }
  // The tool options' values are taken from the view frame this step made: read before
  // the frame update they lagged one step behind, and a numeric scale typed after a drag
  // scaled against the percentage of the step before the last.
  updateViewPoints();
  if (ok) calcTransformParam();
}

void TSelectTransform::transform(TPointF pos) {
  FModify = true;
  if ((pos.x == FLastDragPos.x && pos.y == FLastDragPos.y) || FTransformCommand == tcDoNothing) return;
  addMoveDelta(pos.x - FLastDragPos.x, pos.y - FLastDragPos.y);
  // Commands get whole-unit totals, while the fractions stay in FMoveDx and FMoveDy. Three steps
  // of 0.4 therefore add up to 1.2 and move by 1 instead of being lost.
  runCommand(std::trunc(FMoveDx), std::trunc(FMoveDy), pos, false);
  FLastDragPos = pos;
}

void TSelectTransform::transform() {
  runCommand(std::trunc(FMoveDx), std::trunc(FMoveDy), FLastDragPos, true);
}

void TSelectTransform::updateViewPoints() {
  TStdTransformPoints& V = FViewPoints;
  const eTransformCommand cmd = FTransformCommand;
  // tcAnchor leaves the frame as it is. For other commands the view is rebuilt from FTransPoints,
  // first turned by the angle of finished drags about FDatumPos, then by the running angle about
  // the anchor.
  if (cmd != tcAnchor) {
    const TPointF an = V[mtAnchor];
    V = FTransPoints;
    V[mtAnchor] = an;
    if (FFrameAngle != 0 || FRotateAngle != 0) {
      if (FFrameAngle != 0) rotateViewPoints(FTransPoints, FDatumPos, FFrameAngle);
      if (FRotateAngle != 0 && cmd == tcRotate) {
        const TStdTransformPoints now = V;
        rotateViewPoints(now, an, FRotateAngle);
      }
    }
  }
  if (!FIsMovedAnchor) {
    // An anchor the user has not moved follows the centre. Rotation and tcScaleAnchor are left
    // out, so their pivot stays put.
    if (FMarkerTypeOnAnchor == mtCenter && cmd != tcRotate && cmd != tcScaleAnchor) V[mtAnchor] = V[mtCenter];
  } else if (FMarkerTypeOnAnchor != mtNone && getMarkerClass(FMarkerTypeNow) == 1) {
    // During an edge drag, a moved anchor that sits on a marker goes along with that marker,
    // except in a rotation, where it returns to its stored position.
    V[mtAnchor] = cmd == tcRotate ? FTransPoints[mtAnchor] : V[FMarkerTypeOnAnchor];
  }
  // Stored before the snapping below, so FTransPoints keeps the exact anchor while the view gets
  // the rounded one.
  FTransPoints[mtAnchor] = V[mtAnchor];
  for (int i = 0; i < 10; ++i) V[i] = {snapCoord(V[i].x), snapCoord(V[i].y)};
}

void TSelectTransform::dragEnd() {
  FMoveDx = FMoveDy = 0;
  const sRect r = calcPointsRect(FViewPoints.p);
  FLastUdtBox = {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
  // FRotateAngle is not cleared here but by the next dragStart or changeTransformParam. Run
  // dragEnd once per drag, or the same turn is added again.
  FFrameAngle = wrapAngle(FFrameAngle + FRotateAngle);
  // A turn about the centre leaves the centre in place, so the datum still holds. Otherwise the
  // unrotated corners shift by the distance the view centre moved, say (20, -10) from (50, 50) to
  // (70, 40), so that turning them about the new datum gives the same view.
  if (!(FMarkerTypeOnAnchor == mtCenter && FTransformCommand == tcRotate)) {
    FDatumPos = FViewPoints[mtCenter];
    const float ox = FViewPoints[mtCenter].x - FLastDatumPos.x,
                oy = FViewPoints[mtCenter].y - FLastDatumPos.y;
    for (int i = mtTopLeft; i <= mtBottomLeft; ++i) {
      FTransPoints[i].x += ox;
      FTransPoints[i].y += oy;
    }
    calcSidePoints(FTransPoints);
    FTransPoints[mtCenter] = calcCenterPoint(FTransPoints);
  }
  calcVanishingPoints();
  // Must come last, since the shift above is measured from the old value.
  FLastDatumPos = FViewPoints[mtCenter];
}

void TSelectTransform::calcTransformParam() {
  const eTransformCommand c = FTransformCommand;
  if (c >= tcScale && c <= tcScaleAnchorProportionally) {
    TPointF p[4];
    // Turning the corners back makes the bounding box measure the frame's own width and height,
    // not the larger box around a rotated frame. The pivot does not affect the size.
    for (int i = 0; i < 4; ++i)
      p[i] = FFrameAngle != 0 ? rotatePoint(FViewPoints[i], FViewPoints[mtAnchor], -FFrameAngle)
                              : FViewPoints[i];
    const sRectF r = calcPointsRectF(p);
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (w != float(FFirstWidth) || h != float(FFirstHeight)) {
      // Percent cut down to one decimal: a width of 100 from 300 gives 333.3, then 333, then 33.3.
      FScaleW = std::floor(w / float(FFirstWidth) * 1000) * 0.1f;
      FScaleH = std::floor(h / float(FFirstHeight) * 1000) * 0.1f;
    }
  } else if (c == tcRotate) {
    FLastOptAngle = FFrameAngle + FRotateAngle;
  }
}

// Numeric entry runs as a drag of one step: reset the totals, save the start, change the frame,
// rebuild the view, end the drag. The meaning of dx and dy depends on activeType: a position for
// the anchor, percentages for scale.
void TSelectTransform::changeTransformParam(eTransformCommand activeType, float dx, float dy, float angle) {
  FModify = true;
  FMoveDx = FMoveDy = FRotateAngle = 0;
  saveTransStartPoints();
  calcVanishingPoints();
  switch (activeType) {
    case tcAnchor:
      MoveAnchor({dx, dy});
      FTransformCommand = tcAnchor;
      break;
    case tcScale: {
      FIsSimpleTrans = false;
      TPointF pv = FTransPoints[mtAnchor];
      // The stored anchor is in view coordinates, but scaling works on the unrotated frame, so a
      // moved anchor is turned back first.
      if (FFrameAngle != 0 && FIsMovedAnchor) pv = rotatePoint(pv, FTransPoints[mtCenter], -FFrameAngle);
      const TStdTransformPoints S = FTransPoints;
      scaleFramePoints(S, pv, dx, dy);
      // The scaled frame already has its new centre. Without this line, a centre moved from 50 to
      // 75 in an unrotated frame would make dragEnd shift the corners by another 25.
      FLastDatumPos = FTransPoints[mtCenter];
      FScaleW = dx;
      FScaleH = dy;
      FTransformCommand = tcScale;
      break;
    }
    case tcRotate:
      // The typed angle is absolute, so only its difference from the last shown value is applied:
      // 0.8 after 0.5 turns by 0.3.
      FRotateAngle = wrapAngle(angle - FLastOptAngle);
      FLastOptAngle = angle;
      FIsSimpleTrans = false;
      FTransformCommand = tcRotate;
      break;
    case tcSkew:
      FIsSimpleTrans = false;
      applyDistortion();
      FTransformCommand = tcSkew;
      break;
    default:
      break;
  }
  // The view must be rebuilt first, because dragEnd reads its centre and then adds FRotateAngle to
  // the frame angle.
  updateViewPoints();
  dragEnd();
}

}  // namespace zv
