// How each drag command rebuilds the editing frame (FTransPoints) from the frame saved at
// the start of the drag (FDragStartTransPoints) for a whole-pixel delta, and the line
// constructions behind it.
#include <cmath>

#include "transform/selectTransform.h"

namespace zv {

namespace {

// Order matters here: moveCorner pairs first and second with different vanishing points, and
// fitSideLine and Perspective treat first as the horizontal neighbour, so swapping the two members
// bends the wrong edges.
struct CornerPair {
  int first, second;
};
// For a corner the vertical neighbour first; for an edge point the edge's two corners.
CornerPair getSideCorners(int m) {
  // Rows are indexed by marker, so they must follow the enum's order: the four corners clockwise
  // from top left, then top, right, bottom, left. m has to be within 0 to 7; the commands test
  // isCorner or isEdge before a marker gets here.
  static const CornerPair t[8] = {{mtBottomLeft, mtTopRight},    {mtBottomRight, mtTopLeft},
                                  {mtTopRight, mtBottomLeft},    {mtTopLeft, mtBottomRight},
                                  {mtTopLeft, mtTopRight},       {mtTopRight, mtBottomRight},
                                  {mtBottomLeft, mtBottomRight}, {mtTopLeft, mtBottomLeft}};
  return t[m];
}
// For a corner the horizontal neighbour first.
CornerPair getNeighborCorners(int m) {
  // For edge points the pair runs clockwise, so bottom and left are reversed compared with
  // getSideCorners. fitSideLine needs just the line through them and is indifferent to that
  // direction.
  static const CornerPair t[8] = {{mtTopRight, mtBottomLeft},    {mtTopLeft, mtBottomRight},
                                  {mtBottomLeft, mtTopRight},    {mtBottomRight, mtTopLeft},
                                  {mtTopLeft, mtTopRight},       {mtTopRight, mtBottomRight},
                                  {mtBottomRight, mtBottomLeft}, {mtBottomLeft, mtTopLeft}};
  return t[m];
}

// Relies on the corner markers being contiguous in the enum, as do the loops from mtTopLeft to
// mtBottomLeft.
bool isCorner(int m) {
  return m >= mtTopLeft && m <= mtBottomLeft;
}
bool isEdge(int m) {
  return m >= mtTop && m <= mtLeft;
}

TPointF add(TPointF a, float dx, float dy) {
  return {a.x + dx, a.y + dy};
}

// The crossing of the line P-Q with the line R-S.
bool cross(TPointF& X, TPointF P, TPointF Q, TPointF R, TPointF S) {
  // calcCrossPoint takes its first line as arguments one and four and its second as three and two,
  // hence the shuffled order. The points are passed by value, so X may be a reference to one of
  // the inputs, as moveSide does with T[c1].
  return TSelectTransform::calcCrossPoint(X, P, S, R, Q);
}

}  // namespace

// Scales the offset from c along the x and y axes first and rotates it afterwards; the other order
// would give a different shape whenever sx and sy differ. The angle is in radians. With y growing
// downwards a positive angle turns clockwise on screen: a quarter turn takes offset (1, 0) to (0,
// 1).
TPointF TSelectTransform::rotatePoint(TPointF p, TPointF c, float a, float sx, float sy) {
  const float dx = (p.x - c.x) * sx, dy = (p.y - c.y) * sy;
  const double ca = std::cos(double(a)), sa = std::sin(double(a));
  return {float(c.x + ca * dx - sa * dy), float(c.y + sa * dx + ca * dy)};
}

// The crossing of the line A-D with the line C-B.
bool TSelectTransform::calcCrossPoint(TPointF& X, TPointF A, TPointF B, TPointF C, TPointF D) {
  // g is the signed area of the triangle C, B, A, and e is that minus the area of C, B, D, so g /
  // e is how far along A-D the crossing lies. For A (0,0), D (4,4), C (0,4), B (4,0): g = -8, e =
  // -16, the fraction is 0.5 and X = (2,2).
  const double g =
      ((double(A.y) - C.y) * (double(B.x) - C.x) - (double(A.x) - C.x) * (double(B.y) - C.y)) / 2;
  const double e =
      g + ((double(B.x) - C.x) * (double(C.y) - D.y) - (double(B.y) - C.y) * (double(C.x) - D.x)) / 2;
  // Zero means the lines are parallel or one of them has collapsed to a point. X is left
  // untouched, so callers have to look at the result before reading it.
  if (e == 0) return false;
  X = {float(A.x + (double(D.x) - A.x) * g / e), float(A.y + (double(D.y) - A.y) * g / e)};
  return true;
}

// Derives the edge points from the corners alone. It has to run after any corner change and before
// calcCenterPoint, which reads the edge points and not the corners.
void TSelectTransform::calcSidePoints(TStdTransformPoints& P) {
  auto mid = [](TPointF a, TPointF b) { return TPointF{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  P[mtTop] = mid(P[mtTopLeft], P[mtTopRight]);
  P[mtRight] = mid(P[mtTopRight], P[mtBottomRight]);
  P[mtBottom] = mid(P[mtBottomRight], P[mtBottomLeft]);
  P[mtLeft] = mid(P[mtTopLeft], P[mtBottomLeft]);
}

// Crosses left-right with top-bottom. For true midpoints that is the mean of the four corners, not
// the crossing of the diagonals: with corners (0,0), (4,0), (8,4), (0,4) it gives (3,2), while the
// diagonals meet near (2.67,1.33).
TPointF TSelectTransform::calcCenterPoint(const TStdTransformPoints& P) {
  TPointF X;
  if (calcCrossPoint(X, P[mtLeft], P[mtTop], P[mtBottom], P[mtRight])) return X;
  // Reached when the two middle lines don't cross, as with a frame flattened to a line; the
  // averages still yield a usable centre.
  return {(P[mtLeft].x + P[mtRight].x) / 2, (P[mtBottom].y + P[mtTop].y) / 2};
}

// Turns the corners of S rather than those already in FViewPoints, so repeated calls with the same
// S and a new total angle don't build up rounding. The anchor entry is not written.
void TSelectTransform::rotateViewPoints(const TStdTransformPoints& S, TPointF p, float angle) {
  for (int i = mtTopLeft; i <= mtBottomLeft; ++i) FViewPoints[i] = rotatePoint(S[i], p, angle);
  calcSidePoints(FViewPoints);
  FViewPoints[mtCenter] = calcCenterPoint(FViewPoints);
}

// Point 1 is where the top and bottom edges meet, point 2 where the left and right edges meet.
// Parallel edges clear the flag and leave the old point in place, so the flags must be tested
// before the points are used. moveCorner and moveSide read these stored results and don't refresh
// them.
void TSelectTransform::calcVanishingPoints() {
  const TStdTransformPoints& T = FTransPoints;
  FHasVanishingPoint1 =
      calcCrossPoint(FVanishingPoint1, T[mtTopLeft], T[mtBottomRight], T[mtBottomLeft], T[mtTopRight]);
  FHasVanishingPoint2 =
      calcCrossPoint(FVanishingPoint2, T[mtTopRight], T[mtBottomLeft], T[mtTopLeft], T[mtBottomRight]);
}

// Moves corner m and, when constrained, re-fits its two neighbours while the opposite corner o
// stays. On false the frame is partly changed: m has already moved and perhaps one neighbour too.
// Edge points and centre are stale until finishCommand.
bool TSelectTransform::moveCorner(int m, int o, bool constrained, float dx, float dy) {
  TStdTransformPoints& T = FTransPoints;
  T[m] = add(T[m], dx, dy);
  const auto [s1, s2] = getSideCorners(m);
  if (!constrained) return true;
  // Both points are needed; a trapezoid, with just one pair of edges converging, takes the
  // parallel construction below.
  if (FHasVanishingPoint1 && FHasVanishingPoint2) {
    // The moved corner's two edges keep pointing at the vanishing points.
    if (!cross(T[s1], T[o], FVanishingPoint1, FVanishingPoint2, T[m])) return false;
    return cross(T[s2], T[m], FVanishingPoint1, FVanishingPoint2, T[o]);
  }
  // Each neighbour slides along its edge towards the opposite corner until it meets the
  // line through the moved corner parallel to the edge the two shared.
  const TPointF old1 = T[s1], old2 = T[s2];
  // In a rectangle from (0,0) to (10,10), dragging top left by (2,3) crosses the vertical through
  // (2,3) with the bottom edge, giving bottom left (2,10); the next line likewise gives top right
  // (10,3).
  if (!cross(T[s1], T[m], add(old1, dx, dy), T[o], old1)) return false;
  return cross(T[s2], old2, T[o], add(old2, dx, dy), T[m]);
}

// Moves edge point m with its two corners. The side edges are taken from the drag-start frame, so
// a command can move m and then the opposite edge and both still slide along the same two lines.
bool TSelectTransform::moveSide(int m, int o, bool constrained, float dx, float dy) {
  (void)o;
  TStdTransformPoints& T = FTransPoints;
  const TStdTransformPoints& DS = FDragStartTransPoints;
  T[m] = add(T[m], dx, dy);
  const auto [c1, c2] = getSideCorners(m);
  if (!constrained) {
    T[c1] = add(T[c1], dx, dy);
    T[c2] = add(T[c2], dx, dy);
    return true;
  }
  if (FHasVanishingPoint1 && FHasVanishingPoint2) {
    // A horizontal edge is redrawn from its moved edge point towards point 1, and its corners lie
    // where that meets the lines from the start corners to point 2. For left and right edges the
    // two points swap roles.
    const bool horizontal = m == mtTop || m == mtBottom;
    for (int c : {c1, c2}) {
      const bool ok = horizontal ? cross(T[c], T[m], FVanishingPoint1, FVanishingPoint2, DS[c])
                                 : cross(T[c], DS[c], FVanishingPoint1, FVanishingPoint2, T[m]);
      if (!ok) return false;
    }
    return true;
  }
  // The edge moves parallel to itself; its corners slide along the old side edges.
  T[c1] = add(T[c1], dx, dy);
  T[c2] = add(T[c2], dx, dy);
  // Start corner c1 and the opposite of c2 are the two ends of one side edge. In a rectangle from
  // (0,0) to (10,10), dragging the top by (3,-2) shifts the corners to (3,-2) and (13,-2), and the
  // crossings bring them back to (0,-2) and (10,-2): the sideways part drops out.
  if (!cross(T[c1], T[c1], T[c2], DS[getSymmetricMarker(eMarkerType(c2))], DS[c1])) return false;
  return cross(T[c2], T[c2], T[c1], DS[getSymmetricMarker(eMarkerType(c1))], DS[c2]);
}

// Turns a moved anchor back by the frame angle about the start centre, giving the pivot in the
// frame's unrotated position. An anchor on the centre needs no turning, since the centre is the
// point being turned about.
TPointF TSelectTransform::anchorPivot() const {
  const TStdTransformPoints& DS = FDragStartTransPoints;
  if (FFrameAngle != 0 && FIsMovedAnchor) return rotatePoint(DS[mtAnchor], DS[mtCenter], -FFrameAngle);
  return DS[mtAnchor];
}

// Replaces the corner's delta by one that keeps it on the line to R, the opposite corner or the
// pivot. With P0 (10,10), opposite corner (0,0) and delta (4,0), the perpendicular through (14,10)
// meets the diagonal at (12,12), so the delta becomes (2,2). Edge markers, and a missing crossing,
// leave the delta as it came.
void TSelectTransform::fitProportional(bool toAnchor, float& dx, float& dy) const {
  const int m = FMarkerTypeNow;
  if (!isCorner(m)) return;
  const TStdTransformPoints& DS = FDragStartTransPoints;
  const int o = getSymmetricMarker(FMarkerTypeNow);
  const TPointF P0 = DS[m], M = add(P0, dx, dy);
  const TPointF R = toAnchor ? anchorPivot() : DS[o];
  // The line through M perpendicular to the diagonal, crossed with the line P0-R.
  const TPointF diag{P0.x - DS[o].x, P0.y - DS[o].y};
  TPointF X;
  if (!cross(X, P0, R, M, TPointF{M.x - diag.y, M.y + diag.x})) return;
  dx = X.x - P0.x;
  dy = X.y - P0.y;
}

// Bends the delta so the dragged point stays on a start edge or its extension. On false the delta
// is unchanged. A marker that is neither corner nor edge returns true with the delta as given.
bool TSelectTransform::fitSideLine(float& dx, float& dy) const {
  const int m = FMarkerTypeNow;
  const TStdTransformPoints& DS = FDragStartTransPoints;
  if (isCorner(m)) {
    const auto [first, second] = getNeighborCorners(m);
    const TPointF M = add(DS[m], dx, dy);
    TPointF Q1, Q2;
    // Q1 keeps the pointer's x on the horizontal neighbour's edge, Q2 keeps its y on the vertical
    // neighbour's edge.
    if (!cross(Q1, DS[m], DS[first], M, TPointF{M.x, M.y + 1})) return false;
    if (!cross(Q2, DS[m], DS[second], M, TPointF{M.x + 1, M.y})) return false;
    // The axis dragged farther wins, and a tie goes to the horizontal edge. For an upright
    // rectangle a delta of (5,2) becomes (5,0).
    if (std::fabs(Q1.x - DS[m].x) >= std::fabs(Q2.y - DS[m].y)) {
      dx = Q1.x - DS[m].x;
      dy = Q1.y - DS[m].y;
    } else {
      dx = Q2.x - DS[m].x;
      dy = Q2.y - DS[m].y;
    }
    return true;
  }
  if (isEdge(m)) {
    const auto [first, second] = getNeighborCorners(m);
    const TPointF M = add(DS[m], dx, dy);
    const bool vertical = m == mtTop || m == mtBottom;
    TPointF X;
    // Top and bottom keep the pointer's x, left and right its y, and the other coordinate comes
    // from the edge line. On a top edge from (0,0) to (10,5), with midpoint (5,2.5), a delta of
    // (4,0) reaches (9,4.5) and becomes (4,2).
    if (!cross(X, DS[first], DS[second], M, vertical ? TPointF{M.x, M.y + 1} : TPointF{M.x + 1, M.y}))
      return false;
    dx = X.x - DS[m].x;
    dy = X.y - DS[m].y;
  }
  return true;
}

// W and H are percentages on the same scale as FScaleW and FScaleH; the ratio is what gets
// applied, about p along the unrotated axes.
void TSelectTransform::scaleFramePoints(const TStdTransformPoints& S, TPointF p, float W, float H) {
  for (int i = mtTopLeft; i <= mtBottomLeft; ++i)
    FTransPoints[i] = rotatePoint(S[i], p, 0, W / FScaleW, H / FScaleH);
  calcSidePoints(FTransPoints);
  FTransPoints[mtCenter] = calcCenterPoint(FTransPoints);
}

// Works in two ways. For a corner it rebuilds FTransPoints itself by scaling about the pivot and
// leaves odx and ody at zero; for an edge it leaves the frame alone and reports how far the
// opposite edge must move. FTransPoints must therefore be reset before the call, not after.
bool TSelectTransform::calcAnchorDelta(bool a, bool b, float dx, float dy, float& odx, float& ody) {
  const int m = FMarkerTypeNow;
  const TStdTransformPoints& DS = FDragStartTransPoints;
  const TPointF pv = anchorPivot();
  odx = ody = 0;
  if (isCorner(m)) {
    if (a) return false;
    // The reach from pivot to corner is taken in tenths of a pixel. If it rounds to zero the axis
    // stays at 100 instead of being divided by zero. With a reach of 50 and dx = 10, W is 60 / 50
    // * 100 = 120.
    const float u = float(roundOff((DS[m].x - pv.x) * 10)) * 0.1f;
    const float v = float(roundOff((DS[m].y - pv.y) * 10)) * 0.1f;
    const float W = u == 0 ? 100 : (DS[m].x + dx - pv.x) / u * 100;
    const float H = v == 0 ? 100 : (DS[m].y + dy - pv.y) / v * 100;
    // The percentages are measured against the drag-start frame, so the base is set to 100 before
    // scaleFramePoints divides by it.
    FScaleW = FScaleH = 100;
    scaleFramePoints(DS, pv, W, H);
    return true;
  }
  if (!isEdge(m)) return false;
  const int o = getSymmetricMarker(FMarkerTypeNow);
  const float dm = std::hypot(DS[m].x - pv.x, DS[m].y - pv.y);
  // f compares the pivot's distance to the far edge with that to the dragged one. With top at y 0,
  // bottom at 100 and the pivot at 25, f = 3: pulling the top by -10 pushes the bottom by 30, and
  // both distances grow by 1.4.
  const float f = std::hypot(DS[o].x - pv.x, DS[o].y - pv.y) / dm;
  if (m == mtTop || m == mtBottom) {
    // Flag a adds the part of the motion along the edge; flag b suppresses the part across it.
    odx = a ? -f * dx : 0;
    ody = b ? 0 : -f * dy;
  } else {
    odx = b ? 0 : -f * dx;
    ody = (a && !b) ? -f * dy : 0;
  }
  return true;
}

void TSelectTransform::finishCommand() {
  calcSidePoints(FTransPoints);
  FTransPoints[mtCenter] = calcCenterPoint(FTransPoints);
  FLastDatumPos = FTransPoints[mtCenter];
  // Clearing the flag makes simpleMoveImage decline the frame. Move doesn't come through here, so
  // a plain move leaves the flag as it was.
  FIsSimpleTrans = false;
}

// ---- commands -------------------------------------------------------------------------

void TSelectTransform::Move(float dx, float dy) {
  // Starting from the saved frame means dx and dy are totals since the drag began; repeated calls
  // replace each other instead of adding up. The other drag commands that rebuild the frame start
  // the same way.
  FTransPoints = FDragStartTransPoints;
  for (int i = mtTopLeft; i <= mtLeft; ++i) FTransPoints[i] = add(FTransPoints[i], dx, dy);
  FTransPoints[mtCenter] = calcCenterPoint(FTransPoints);
  FDatumPos = FLastDatumPos = FTransPoints[mtCenter];
}

void TSelectTransform::Scale(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  const int m = FMarkerTypeNow, o = getSymmetricMarker(FMarkerTypeNow);
  if (isCorner(m))
    moveCorner(m, o, true, dx, dy);
  else if (isEdge(m))
    moveSide(m, o, true, dx, dy);
  else
    return;
  finishCommand();
}

void TSelectTransform::ScaleProportionally(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  // An edge marker passes through unchanged, so for edges this equals Scale.
  fitProportional(false, dx, dy);
  Scale(dx, dy);
}

void TSelectTransform::ScaleAnchor(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  const int m = FMarkerTypeNow, o = getSymmetricMarker(FMarkerTypeNow);
  float odx, ody;
  // For a corner the call has already scaled the frame, and the isEdge test merely keeps the edge
  // steps from running on top of it.
  if (calcAnchorDelta(false, false, dx, dy, odx, ody) && isEdge(m)) {
    moveSide(m, o, true, std::trunc(dx), std::trunc(dy));
    // The far edge's share is usually fractional; truncating towards zero keeps it to whole
    // pixels, so -2.7 moves it by -2.
    moveSide(o, m, true, std::trunc(odx), std::trunc(ody));
    calcSidePoints(FTransPoints);
    FTransPoints[mtCenter] = calcCenterPoint(FTransPoints);
  }
  FLastDatumPos = FTransPoints[mtCenter];
  FIsSimpleTrans = false;
}

void TSelectTransform::ScaleAnchorProportionally(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  const int m = FMarkerTypeNow, o = getSymmetricMarker(FMarkerTypeNow);
  // Keeping the corner on the line to the pivot is what makes both percentages agree: corner
  // (10,10), pivot (5,5) and delta (2,2) give 7 / 5, or 140, on each axis.
  fitProportional(true, dx, dy);
  float odx, ody;
  if (isCorner(m)) {
    // The corner form scales about the pivot whatever the second flag says.
    calcAnchorDelta(false, true, dx, dy, odx, ody);
  } else if (isEdge(m)) {
    moveSide(m, o, true, dx, dy);
    // A zero move refits the far corners onto their start lines, so that edge stays put apart from
    // rounding.
    moveSide(o, m, true, 0, 0);
    calcSidePoints(FTransPoints);
    FTransPoints[mtCenter] = calcCenterPoint(FTransPoints);
  }
  FLastDatumPos = FTransPoints[mtCenter];
  FIsSimpleTrans = false;
}

void TSelectTransform::Skew(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  const int m = FMarkerTypeNow, o = getSymmetricMarker(FMarkerTypeNow);
  // Without a usable edge line the frame is left as it was at the start of the drag, and the datum
  // position and simple flag are not touched.
  if (!fitSideLine(dx, dy)) return;
  if (isCorner(m))
    moveCorner(m, o, false, dx, dy);
  else if (isEdge(m))
    moveSide(m, o, false, dx, dy);
  finishCommand();
}

void TSelectTransform::SkewSymmetry(float, float) {}

void TSelectTransform::SkewAnchor(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  const int m = FMarkerTypeNow, o = getSymmetricMarker(FMarkerTypeNow);
  if (!isEdge(m)) return;
  moveSide(m, o, true, dx, dy);
  moveSide(o, m, true, 0, 0);
  finishCommand();
}

void TSelectTransform::Perspective(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  const int m = FMarkerTypeNow;
  if (!isCorner(m)) return;
  if (!fitSideLine(dx, dy)) return;
  moveCorner(m, getSymmetricMarker(FMarkerTypeNow), false, dx, dy);
  // The two corners of one edge move against each other: a symmetric trapezoid.
  const auto [first, second] = getNeighborCorners(m);
  // With a top edge from (0,0) to (10,0) and a fitted delta of (2,0), the corners end at (2,0) and
  // (8,0) while the bottom edge stays. An unconstrained moveCorner doesn't use its opposite-corner
  // argument, so passing m there has no effect.
  moveCorner(std::fabs(dx) >= std::fabs(dy) ? first : second, m, false, -dx, -dy);
  finishCommand();
}

// Unlike Skew, the delta is not fitted to an edge line, so the dragged corner or edge follows the
// pointer on both axes.
void TSelectTransform::Distort(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  const int m = FMarkerTypeNow, o = getSymmetricMarker(FMarkerTypeNow);
  if (isCorner(m))
    moveCorner(m, o, false, dx, dy);
  else if (isEdge(m))
    moveSide(m, o, false, dx, dy);
  finishCommand();
}

void TSelectTransform::DistortSymmetry(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  const int m = FMarkerTypeNow, o = getSymmetricMarker(FMarkerTypeNow);
  if (!isCorner(m)) return;
  moveCorner(m, o, false, dx, dy);
  // The equal and opposite moves cancel in the mean of the corners, so the centre stays where it
  // was.
  moveCorner(o, m, false, -dx, -dy);
  finishCommand();
}

void TSelectTransform::DistortAnchor(float dx, float dy) {
  FTransPoints = FDragStartTransPoints;
  const int m = FMarkerTypeNow, o = getSymmetricMarker(FMarkerTypeNow);
  if (!isEdge(m)) return;
  float odx, ody;
  // Flags true and false ask for the far edge's motion on both axes. The isEdge test above ensures
  // odx and ody are filled in. With the pivot at the centre f is 1 and the far edge mirrors the
  // drag.
  calcAnchorDelta(true, false, dx, dy, odx, ody);
  moveSide(m, o, false, dx, dy);
  moveSide(o, m, false, std::trunc(odx), std::trunc(ody));
  finishCommand();
}

// The centre is tried first, then corners, then edge points, and the first hit wins where markers
// crowd together. With no hit the anchor stays where the caller put it, marked as moved and
// attached to no marker.
void TSelectTransform::snapAnchor(TPointF pos, float d) {
  FMarkerTypeOnAnchor = mtNone;
  FIsMovedAnchor = true;
  if (isHitMarker(FViewPoints[mtCenter], pos, d)) {
    FViewPoints[mtAnchor] = FViewPoints[mtCenter];
    FMarkerTypeOnAnchor = mtCenter;
    FIsMovedAnchor = false;
    return;
  }
  for (int i = mtTopLeft; i <= mtLeft; ++i)
    if (isHitMarker(FViewPoints[i], pos, d)) {
      FViewPoints[mtAnchor] = FViewPoints[i];
      FMarkerTypeOnAnchor = eMarkerType(i);
      return;
    }
}

void TSelectTransform::MoveAnchor(TPointF pos) {
  // Must come before the snap, which overwrites the anchor just on a hit.
  FViewPoints[mtAnchor] = pos;
  snapAnchor(pos, 8);
}

// ---- numeric skew ------------------------------------------------------------------------

void TSelectTransform::skewFramePoints(TStdTransformPoints& P, bool mode, float h, float v) const {
  if (h == 0 && v == 0) return;
  // Measured from the edge points before any corner moves, so all four corners use the same sizes;
  // the caller has to refresh the edge points first.
  const float W = float(std::abs(roundOff(P[mtRight].x - P[mtLeft].x)));
  const float Hh = float(std::abs(roundOff(P[mtBottom].y - P[mtTop].y)));
  auto skewCorner = [&](TPointF& p, float a, float b) {
    p.x -= fixToFloat(fixMul(floatToFix(Hh), floatToFix(std::tan(a))));
    p.y -= fixToFloat(fixMul(floatToFix(W), floatToFix(std::tan(b))));
  };
  const float s = mode ? 1.0f : -1.0f;
  // In this mode a height of 100 and tan(h) = 0.1 push the top corners 10 right and the bottom
  // ones 10 left. A positive v lowers the left corners and raises the right ones by the width
  // times tan(v). Opposite shifts cancel, which keeps the centre in place; mode false reverses
  // them.
  skewCorner(P[mtTopLeft], -s * h, -s * v);
  skewCorner(P[mtTopRight], -s * h, s * v);
  skewCorner(P[mtBottomLeft], s * h, -s * v);
  skewCorner(P[mtBottomRight], s * h, s * v);
}

// Rebuilds the view frame from the drag-start frame, so the distortion angles are totals. The
// frame is turned upright about the anchor, skewed, then turned back about the same point; using
// another point for the return would shift it.
void TSelectTransform::applyDistortion() {
  TStdTransformPoints& V = FViewPoints;
  const TStdTransformPoints& DS = FDragStartTransPoints;
  const TPointF an = V[mtAnchor];
  for (int i = mtTopLeft; i <= mtBottomLeft; ++i)
    V[i] = FFrameAngle != 0 ? rotatePoint(DS[i], an, -FFrameAngle) : DS[i];
  if (FDistortionH != 0 || FDistortionV != 0) {
    calcSidePoints(V);
    skewFramePoints(V, true, FDistortionH, FDistortionV);
    calcSidePoints(V);
    // The second pass doubles the shift: the edge midpoints, and so the measured sizes, don't
    // change in the first, and dropping one pass would halve the skew.
    skewFramePoints(V, true, FDistortionH, FDistortionV);
  }
  if (FFrameAngle != 0)
    for (int i = mtTopLeft; i <= mtBottomLeft; ++i) V[i] = rotatePoint(V[i], an, FFrameAngle);
  calcSidePoints(V);
  V[mtCenter] = calcCenterPoint(V);
  if (FIsMovedAnchor)
    V[mtAnchor] = FMarkerTypeOnAnchor <= mtLeft ? V[FMarkerTypeOnAnchor] : an;
  else
    V[mtAnchor] = V[mtCenter];
}

}  // namespace zv
