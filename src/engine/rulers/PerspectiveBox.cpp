// Box snapping: a dragged rectangle becomes a quadrilateral on the floor or on a
// wall of the perspective.
#include <cmath>

#include "rulers/Perspective.h"
#include "rulers/rulerDraw.h"

namespace zv {
namespace {

// One shift by pi at four decimals (the stroke snapping's fold).
float folded(float a) {
  const float limit = 3.1415927f;
  // Both sides are cut to whole ten-thousandths, so an angle within rounding of pi is not shifted:
  // 3.14159 gives 31415, equal to A, and stays, while 4.0 gives 40000 and becomes about 0.8584. A
  // shift by pi reverses the direction but keeps the same line.
  const int64_t A = int64_t(double(limit) * 10000), B = int64_t(double(a) * 10000);
  if (B > A) return a - limit;
  if (int64_t(-double(limit) * 10000) > B) return a + limit;
  return a;
}

// A corner keeps its default when the two lines do not meet.
void cornerAtCrossing(TPointF& out, TPointF a1, TPointF a2, TPointF b1, TPointF b2) {
  TPointF t{};
  if (lineIntersectionF(t, a1, a2, b1, b2, kRulerLimit)) out = t;
}

}  // namespace

// Takes the start and end directions relative to the eye level. horizon means both lie on the same
// side of the eye level, vertical that both lie on the same side of its perpendicular. With a
// relative start of 0.5, an end of 2.0 gives horizon alone and an end of -0.5 gives vertical
// alone. A start of exactly 0 or -1.5707 matches no branch and snaps neither way.
bool TPerspectiveData::checkCanSnapBox(float sa, float ea, bool& horizon, bool& vertical) const {
  const float E = FEyeLevel.angle, A = wrappedAngle(sa - E), B = wrappedAngle(ea - E);
  const float P = 3.1415f, H = 1.5707f, N = -P, M = -H;
  horizon = vertical = false;
  if (A > 0 && A <= H) {
    horizon = B > 0 && B < P;
    vertical = B > M && B < H;
  } else if (A > H && A < P) {
    horizon = B > 0 && B < P;
    vertical = (B > H && B <= P) || (B >= N && B < M);
  } else if (A > M && A < 0) {
    horizon = B > N && B < 0;
    vertical = (B > M && B <= 0) || (B >= 0 && B < H);
  } else if (A > N && A < M) {
    horizon = B > N && B < 0;
    vertical = (B > N && B < M) || (B > H && B < P);
  }
  return horizon || vertical;
}

bool TPerspectiveData::isFloorAngles(float a, float b) {
  // Magnitudes above a quarter turn have the quarter turn subtracted, so 2.0 counts as 0.4293.
  // With 0.5 the sum is 0.9293 and passes; 1.0 and 1.0 add up to 2.0 and fail.
  auto part = [](float t) {
    t = std::fabs(t);
    return t > 1.5707f ? t - 1.5707f : t;
  };
  return part(a) + part(b) < 1.5707f;
}

void TPerspectiveData::setSnapBox(TPointF pos1, TPointF pos2) {
  const TRulerType kind = rulerType();
  auto angles = [&](size_t i, float& s, float& e) {
    const TPointF v = FVanishingPoints[i].vanishingPoint.pos;
    s = folded(angleOfPointsF(v, pos1));
    e = folded(angleOfPointsF(v, pos2));
  };
  bool h = false, vt = false;
  float s = 0, e = 0;
  if (kind == typeRulerPersOne) {
    FSnapBoxHoriozon = FSnapBoxVertical = false;
    // Wall 2 needs no vanishing point in this ruler: snapBox squares it to the eye level from the
    // state bit, and the two cleared flags keep its vanishing-point branches out.
    if ((FSnapState & pssWall2) || FVanishingPoints.empty()) return;
    angles(0, s, e);
    const bool ok = checkCanSnapBox(s, e, h, vt);
    FVanishingPoints[0].isSnap = ok;
    if (!ok) return;
    // A chosen wall 1 rules out the floor's flag and a chosen floor rules out the wall's. With
    // neither bit set both may stay on, and snapBox then prefers the horizontal one.
    FSnapBoxHoriozon = (FSnapState & pssWall1) ? false : h;
    FSnapBoxVertical = (FSnapState & pssFloor) ? false : vt;
    return;
  }
  if ((kind != typeRulerPersTwo && kind != typeRulerPersThree) || FVanishingPoints.size() < 2) return;
  FVanishingPoints[0].isSnap = FVanishingPoints[1].isSnap = false;
  if (FSnapState & pssWall1) {
    angles(0, s, e);
    // Cutting to four decimals matches the precision of the range bounds. With a level eye line, a
    // start of 1.57079 becomes 1.5707 and counts in the first quarter rather than the second.
    s = float(std::trunc(double(s) * 10000) / 10000);
    e = float(std::trunc(double(e) * 10000) / 10000);
    if (checkCanSnapBox(s, e, h, vt)) FVanishingPoints[0].isSnap = vt;
    return;
  }
  if (FSnapState & pssWall2) {
    angles(1, s, e);
    if (checkCanSnapBox(s, e, h, vt)) FVanishingPoints[1].isSnap = vt;
    return;
  }
  angles(0, s, e);
  if (checkCanSnapBox(s, e, h, vt)) {
    // A floor box needs both vanishing points, so they switch together, though the decision rests
    // on the angles seen from point 0.
    const bool f = kind == typeRulerPersTwo ? h : isFloorAngles(s, e);
    FVanishingPoints[0].isSnap = FVanishingPoints[1].isSnap = f;
  }
}

void TPerspectiveData::snapBox(TPointF pos1, TPointF pos2, TPointF& p1, TPointF& p2, TPointF& p3,
                               TPointF& p4) const {
  // The dragged corners p1 and p3 stay fixed. Snapping replaces the other two, which start as the
  // plain box so that a missing crossing leaves a usable corner.
  const TPointF d2{pos2.x, pos1.y}, d4{pos1.x, pos2.y};
  p1 = pos1;
  p2 = d2;
  p3 = pos2;
  p4 = d4;
  const float E = FEyeLevel.angle, Q = E + kRulerPi / 2;
  const TRulerType kind = rulerType();
  if (kind == typeRulerPersOne) {
    if (FSnapState & pssWall2) {
      cornerAtCrossing(p2, pos1, alongAngle(pos1, E), pos2, alongAngle(pos2, Q));
      cornerAtCrossing(p4, pos1, alongAngle(pos1, Q), pos2, alongAngle(pos2, E));
    }
    if (FVanishingPoints.empty() || !FVanishingPoints[0].isSnap) return;
    const TPointF V0 = FVanishingPoints[0].vanishingPoint.pos;
    if (FSnapBoxHoriozon) {
      // Two sides run to V0 and two run parallel to the eye level. With V0 (0, 0), a level eye
      // line and a drag from (10, 10) to (40, 20), p2 is (20, 20) and p4 is (20, 10).
      cornerAtCrossing(p2, V0, pos1, pos2, alongAngle(pos2, E));
      cornerAtCrossing(p4, V0, pos2, pos1, alongAngle(pos1, E));
    } else if (FSnapBoxVertical) {
      cornerAtCrossing(p2, V0, pos1, pos2, alongAngle(pos2, Q));
      cornerAtCrossing(p4, V0, pos2, pos1, alongAngle(pos1, Q));
    }
    return;
  }
  if ((kind != typeRulerPersTwo && kind != typeRulerPersThree) || FVanishingPoints.size() < 2) return;
  const bool three = kind == typeRulerPersThree && FVanishingPoints.size() >= 3;
  const TPointF V0 = FVanishingPoints[0].vanishingPoint.pos, V1 = FVanishingPoints[1].vanishingPoint.pos;
  const bool s0 = FVanishingPoints[0].isSnap, s1 = FVanishingPoints[1].isSnap;
  bool check = three;
  if (s0 && s1) {
    cornerAtCrossing(p2, V0, pos1, V1, pos2);
    cornerAtCrossing(p4, V0, pos2, V1, pos1);
    check = true;
  } else if (s0 || s1) {
    // A single snapping point means a wall: two sides run to it, and the upright sides run to the
    // third vanishing point if there is one, otherwise perpendicular to the eye level.
    const TPointF V = s0 ? V0 : V1;
    if (three) {
      const TPointF V2 = FVanishingPoints[2].vanishingPoint.pos;
      cornerAtCrossing(p2, pos1, V, pos2, V2);
      cornerAtCrossing(p4, pos2, V, pos1, V2);
    } else {
      cornerAtCrossing(p2, pos1, V, pos2, alongAngle(pos2, Q));
      cornerAtCrossing(p4, pos2, V, pos1, alongAngle(pos1, Q));
    }
  }
  if (!check) return;
  // A crossed quadrilateral (the pointer dragged past a vanishing line) falls back
  // to the plain box: only a convex one turns through exactly 2 pi.
  const float sum = angleBetweenF(p1, p2, p3) + angleBetweenF(p2, p3, p4) + angleBetweenF(p3, p4, p1) +
                    angleBetweenF(p4, p1, p2);
  // Truncation accepts sums from 6.28318 to just under 6.28319, which leaves 2 pi (6.283185) a few
  // millionths of rounding either way.
  if (int64_t(double(sum) * 100000) != 628318) {
    p2 = d2;
    p4 = d4;
  }
}

}  // namespace zv
