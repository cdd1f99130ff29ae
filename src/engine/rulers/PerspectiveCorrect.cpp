// Corrections of a dragged perspective handle: the candidate is the stored
// handle plus the pointer's offset, bent by the modifier keys and held inside
// the limits that keep the construction drawable. Nothing here changes the ruler
// except the floor-corner correction, which refits the corners hanging on the
// dragged one in the editing copy.
#include <algorithm>
#include <cmath>

#include "rulers/Perspective.h"
#include "rulers/rulerDraw.h"

namespace zv {
namespace {

constexpr float kDeg = kRulerPi / 180;
// Half a degree in radians, the smallest angle limitPersLineMovePos leaves between the two guide
// lines of a vanishing point.
constexpr float kHalfDeg = 0.008726646f;

// out is written on success alone, so callers can preload a fallback. The points come by value,
// which lets a caller pass the same variable as input and as out, as the corner refits do.
bool meetAny(TPointF a1, TPointF a2, TPointF b1, TPointF b2, TPointF& out) {
  TPointF t{};
  if (!lineIntersectionF(t, a1, a2, b1, b2, kRulerLimit)) return false;
  out = t;
  return true;
}
// The foot of p on the line through base along dirAngle.
bool projectDir(TPointF p, TPointF base, float dirAngle, TPointF& out) {
  // Crossing the line with its own perpendicular through p gives the nearest point: for p (3, 4),
  // base (0, 0) and angle 0 that is (3, 0).
  return meetAny(base, alongAngle(base, dirAngle), p, alongAngle(p, dirAngle + kRulerPi / 2), out);
}
// The foot of p on the line through a and b.
bool projectLine(TPointF p, TPointF a, TPointF b, TPointF& out) {
  return projectDir(p, a, angleOfPointsF(a, b), out);
}

// Maps both families of floor commands to a zero-based corner, so pecFloorCtrl3 (24) gives 2 just
// as pecFloor3 does. Other commands give -1, which the callers use to leave early.
int32_t cornerOf(int32_t command) {
  if (command >= pecFloor1 && command <= pecFloor4) return command - pecFloor1;
  if (command >= pecFloorCtrl1 && command <= pecFloorCtrl4) return command - pecFloorCtrl1;
  return -1;
}

}  // namespace

TPointF TPerspectiveData::limitPos(TPointF p) {
  auto lim = [](float v) {
    // As a float 2147483647 rounds to 2147483648, so both bounds are exactly 2^31. The test is
    // negated because comparisons with NaN are false.
    if (!(v < 2147483647.0f)) return 2147483648.0f;  // NaN too
    if (v < -2147483647.0f) return -2147483648.0f;
    return v;
  };
  return {lim(p.x), lim(p.y)};
}

// Builds the candidate from a stored handle, so the offset counts from the start of the drag and
// does not add up between calls. Ctrl alone, and key combinations without a branch below, return
// the plain offset.
TPointF TPerspectiveData::modifierRule(TPointF base, sFSize mv, int32_t command, TShiftState shift) const {
  const TPointF c = offsetPoint(base, mv.x, mv.y);
  const bool sh = shift & ssShift, alt = shift & ssAlt, ctrl = shift & ssCtrl;
  if (sh && !alt && !ctrl && (command == pecEyeRot1 || command == pecEyeRot2)) {
    // Turns in 15-degree steps about the editing eye point.
    const TPointF E = FTmpEyeLevel.movePoint.pos;
    const double vx = double(c.x) - E.x, vy = double(c.y) - E.y;
    if (vx == 0 && vy == 0) return c;
    double a = std::atan2(vy, vx);
    if (a < 0) a += 2 * M_PI;
    const double step = 15 * M_PI / 180;
    // The angle was brought to 0 or above, so adding half a step and truncating rounds to the
    // nearest step: 22 degrees gives 29.5 / 15, hence 15 degrees, and 23 gives 30.5 / 15, hence
    // 30. The distance from the eye point is kept.
    const double k = std::trunc((a + step / 2) / step), len = std::hypot(vx, vy);
    return {float(E.x + len * std::cos(k * step)), float(E.y + len * std::sin(k * step))};
  }
  if (sh && !alt && !ctrl) {
    // Along the eye level or across it, whichever the drag is nearer to.
    const float a = FEyeLevel.angle;
    float dx = mv.x, dy = mv.y;
    if (a != 0) {
      // Turning both ends of the drag by -a expresses the offset in the eye level's own axes, so
      // that comparing dx with dy also works for a tilted eye level.
      const TPointF b = rotatedAbout(base, FEyeLevel.movePoint.pos, -a), cc = rotatedAbout(c, FEyeLevel.movePoint.pos, -a);
      dx = cc.x - b.x;
      dy = cc.y - b.y;
    }
    // A NaN would make the comparison below false whatever the other axis says. As a huge value it
    // still takes part.
    if (dx != dx) dx = 2147483648.0f;
    if (dy != dy) dy = 2147483648.0f;
    TPointF out{};
    // A tie goes along the eye level. With a level eye line an offset of (10, 4) is reduced to
    // (10, 0), and one of (4, 10) to (0, 10).
    return projectDir(c, base, std::fabs(dy) > std::fabs(dx) ? a + kRulerPi / 2 : a, out) ? out : c;
  }
  if (alt && !sh && !ctrl && command >= pecFloor1 && command <= pecFloor4) {
    // Along one of the two floor edges that meet at the dragged corner.
    const SPersGridData& g = FGridPoint;
    // The edges come from the stored corners, so the two rails stay put while the editing corners
    // are refitted during the drag.
    const TPointF F[4] = {g.floorPoint1.pos, g.floorPoint2.pos, g.floorPoint3.pos, g.floorPoint4.pos};
    // Zero-based neighbours of each corner: corners 1 and 4 both border 2 and 3, and corners 2 and
    // 3 both border 1 and 4. The diagonal partner is thus not offered as a rail.
    static const int kN1[4] = {1, 0, 0, 1}, kN2[4] = {2, 3, 3, 2};
    const int k = command - pecFloor1;
    TPointF A{}, B{};
    if (!projectLine(c, F[k], F[kN1[k]], A) || !projectLine(c, F[k], F[kN2[k]], B)) return c;
    return dist2(A, c) <= dist2(B, c) ? A : B;
  }
  return c;
}

// Line 1 stays at least half a degree steeper than line 2, and each guide handle
// on its own side of the vanishing point and of the eye level.
TPointF TPerspectiveData::limitPersLineMovePos(TPointF cIn, int32_t idx, int32_t command) const {
  const TPointF E = FTmpEyeLevel.movePoint.pos;
  const float a = FTmpEyeLevel.angle;
  const SVanishingPoint& v = FTmpVanishings[size_t(idx)];
  // The work is done in a frame turned by -a about the eye point, where the eye level is
  // horizontal and the limits become plain x and y comparisons. The result is turned back at the
  // end.
  const TPointF V = rotatedAbout(v.vanishingPoint.pos, E, -a);
  const bool first = command == pecLine1Move;
  const TPointF e = rotatedAbout((first ? v.persLine1 : v.persLine2).movePoint.pos, E, -a);
  const TPointF g = rotatedAbout((first ? v.persLine2 : v.persLine1).movePoint.pos, E, -a);
  TPointF c = rotatedAbout(cIn, E, -a);
  // Point 0 keeps its handles to the right and point 1 to the left, at least one unit away, so the
  // angles taken from V below are well defined.
  c.x = idx == 0 ? std::max(c.x, V.x + 1) : std::min(c.x, V.x - 1);
  // The side is read from the handle's present place in the editing copy, not from the candidate,
  // so a fast drag across the eye level cannot flip the line over.
  c.y = e.y >= E.y ? std::max(c.y, V.y + 1) : std::min(c.y, V.y - 1);
  const float A1 = angleOfPointsF(V, first ? c : g), A2 = angleOfPointsF(V, first ? g : c);
  bool limited = false;
  float L = 0;
  // The table of limits: the sign of A2 and the index swap which way "steeper" runs.
  const bool up = (A2 >= 0) == (idx == 0);
  // The dragged line is the one that gives way. For idx 0 with A2 at 30 degrees, up is true and A1
  // at 30.2 is raised to 30.5. For idx 1 with A2 at 150, up is false and A1 may not exceed 149.5.
  if (first) {
    if (up && A1 < A2 + kHalfDeg) limited = true, L = A2 + kHalfDeg;
    if (!up && A1 > A2 - kHalfDeg) limited = true, L = A2 - kHalfDeg;
  } else {
    if (up && A2 > A1 - kHalfDeg) limited = true, L = A1 - kHalfDeg;
    if (!up && A2 < A1 + kHalfDeg) limited = true, L = A1 + kHalfDeg;
  }
  // The handle moves to the nearest point on the limiting line through V, which keeps it close to
  // the pointer. If that fails, the untouched input is returned, still in document axes.
  if (limited && !projectDir(c, V, L, c)) return cIn;
  return rotatedAbout(c, E, a);
}

// Limits the direction of a guide line turned about its middle handle e. An allowed position comes
// back unchanged; otherwise the result is a point from e along the corrected angle, so it carries
// the direction and not the pointer's distance.
TPointF TPerspectiveData::limitPersLineRotPos(TPointF c, int32_t idx, int32_t command) const {
  const TPointF E = FTmpEyeLevel.movePoint.pos;
  const float a = FTmpEyeLevel.angle;
  const SVanishingPoint& v = FTmpVanishings[size_t(idx)];
  const bool first = command == pecLine1Rot1 || command == pecLine1Rot2;
  const TPointF e = (first ? v.persLine1 : v.persLine2).movePoint.pos;
  const TPointF g = (first ? v.persLine2 : v.persLine1).movePoint.pos;
  const bool below = rotatedAbout(e, E, -a).y > E.y;
  const bool back = command == pecLine1Rot2 || command == pecLine2Rot2;
  float r = 0;
  if (first) {
    // The second turning end points the opposite way from the first. Half a turn is added here and
    // taken off again at the end, so one table of limits serves both ends.
    r = wrappedAngle(angleOfPointsF(e, c) - a + (back ? kRulerPi : 0.0f));
    const float d = r / kDeg;
    float near = 0, far = 0;
    bool keep = false, toNear = false;
    // Degrees from the eye level. For point 0 below it the line must lie within 0.5 to 89.5: -10
    // goes to 0.5 and 120 goes to 89.5. The other cases mirror this range across the eye level,
    // its perpendicular, or both.
    if (idx == 0 && below) {
      keep = d >= 0.5f && d <= 89.5f, toNear = d >= -90 && d < 0.5f, near = 0.5f, far = 89.5f;
    } else if (idx == 0) {
      keep = d > -89.5f && d <= -0.5f, toNear = d > -0.5f && d <= 90, near = -0.5f, far = -89.5f;
    } else if (below) {
      keep = d >= 90.5f && d <= 179.5f, toNear = d >= -90 && d < 90.5f, near = 90.5f, far = 179.5f;
    } else {
      keep = d > -179.5f && d < -90.5f, toNear = d >= -90.5f && d <= 90, near = -90.5f, far = -179.5f;
    }
    if (keep) return c;
    r = (toNear ? near : far) * kDeg;
  } else {
    TPointF P{};
    // P is where the turned second line would cross the eye level, that is, where it would put the
    // vanishing point. r1 is the direction in which the first line's handle would be seen from
    // there.
    if (!meetAny(e, c, E, alongAngle(E, a), P)) return c;
    const float r1 = wrappedAngle(angleOfPointsF(P, g) - a) / kDeg;
    r = wrappedAngle(angleOfPointsF(e, c) - a);
    if (command == pecLine2Rot2) r = wrappedAngle(r + kRulerPi);
    const float d = r / kDeg;
    float clampTo = 0, F = 0;
    bool clamp = false, refit = false;
    if (idx == 0 && below) {
      clamp = d<0.5f, clampTo = 0.5f, refit = r1> 89.5f && r1 <= 180, F = a + 89.5f * kDeg;
    } else if (idx == 0) {
      clamp = d > -0.5f && d <= 90, clampTo = -0.5f, refit = r1 >= -180 && r1 < -89.5f, F = a - 89.5f * kDeg;
    } else if (below) {
      clamp = d > 179.5f || d <= 0, clampTo = 179.5f, refit = r1 >= 0 && r1 < 90.5f, F = a + 90.5f * kDeg;
    } else {
      clamp = d < -179.5f || d >= 0, clampTo = -179.5f, refit = r1 > -90.5f && r1 < 0, F = a - 90.5f * kDeg;
    }
    // The line's own limit comes first; the refit is tried if that one holds.
    if (clamp) {
      r = clampTo * kDeg;
    } else if (refit) {
      TPointF P2{};
      if (!meetAny(g, alongAngle(g, F), E, alongAngle(E, a), P2)) return c;
      r = angleOfPointsF(P2, e) - a;
    } else {
      return c;
    }
  }
  if (back) r -= kRulerPi;
  return alongAngle(e, a + r);
}

TPointF TPerspectiveData::limitGuideLine(TPointF c, int32_t idx, int32_t command) const {
  // The third vanishing point's lines have no limits here, and an index without an editing entry
  // passes through as well.
  if (idx < 0 || idx > 1 || size_t(idx) >= FTmpVanishings.size()) return c;
  if (rulerType() == typeRulerPersOne) {
    const TPointF E = FTmpEyeLevel.movePoint.pos;
    const float a = FTmpEyeLevel.angle;
    const SVanishingPoint& v = FTmpVanishings[size_t(idx)];
    const TPointF m =
        rotatedAbout((command <= pecLine1Rot2 ? v.persLine1 : v.persLine2).movePoint.pos, E, -a);
    TPointF p = rotatedAbout(c, E, -a);
    const float y0 = p.y;
    // With one vanishing point the single rule is that a handle stays at least one unit on the
    // side where its line's middle handle already is. A middle handle exactly on the eye level
    // sets no limit.
    if (m.y > E.y) p.y = std::max(p.y, E.y + 1);
    if (m.y < E.y) p.y = std::min(p.y, E.y - 1);
    // Returning the input when nothing changed spares it the rounding of a turn there and back.
    return p.y == y0 ? c : rotatedAbout(p, E, a);
  }
  if (rulerType() != typeRulerPersTwo && rulerType() != typeRulerPersThree) return c;
  return command == pecLine1Move || command == pecLine2Move ? limitPersLineMovePos(c, idx, command)
                                                            : limitPersLineRotPos(c, idx, command);
}

// The wall top between the floor corners of its wall and, when its height is
// locked, on the line from its stored place to the wall's vanishing point.
TPointF TPerspectiveData::limitHeight(TPointF cIn, int32_t command, bool locked) const {
  const TPointF E = FTmpEyeLevel.movePoint.pos;
  const float a = FTmpEyeLevel.angle;
  const SPersGridData& g = FTmpGridPoint;
  // As with the guide lines, the tests run with the eye level turned horizontal, so x runs along
  // it and y across it.
  auto frame = [&](TPointF p) { return rotatedAbout(p, E, -a); };
  const TPointF F1 = frame(g.floorPoint1.pos), F2 = frame(g.floorPoint2.pos), F3 = frame(g.floorPoint3.pos);
  const TPointF c0 = frame(cIn);
  TPointF c = c0;
  const TRulerType kind = rulerType();
  if (kind == typeRulerPersOne) {
    c.x = std::clamp(c.x, std::min(F1.x, F2.x), std::max(F1.x, F2.x));
    return c.x == c0.x ? cIn : rotatedAbout(c, E, a);
  }
  if ((kind != typeRulerPersTwo && kind != typeRulerPersThree) || FTmpVanishings.size() < 2) return cIn;
  const bool h1 = command == pecHeight1;
  const TPointF S = frame((h1 ? FGridPoint.heightPoint1 : FGridPoint.heightPoint2).pos);
  // Height 1 belongs to the wall over corners 1 and 2, which recedes to point 1. Height 2 belongs
  // to the wall over corners 1 and 3, which recedes to point 0.
  const TPointF W = frame(FTmpVanishings[h1 ? 1 : 0].vanishingPoint.pos);
  if (kind == typeRulerPersTwo) {
    // Relies on corner 3 lying left of corner 1 and corner 1 left of corner 2 in this frame, the
    // order limitFloorPoint works to keep.
    const TPointF lo0 = h1 ? F1 : F3, hi0 = h1 ? F2 : F1;
    if (c.x < lo0.x)
      c.x = lo0.x;
    else if (c.x > hi0.x)
      c.x = hi0.x;
    if (locked) {
      const TPointF Fn = h1 ? F2 : F3;
      TPointF hi{}, lo{};
      // The locked top slides on the line from S to W. Its ends are where that line crosses the
      // uprights through the wall's two floor corners.
      if (!meetAny(S, W, F1, offsetPoint(F1, 0, 10), hi) || !meetAny(S, W, Fn, offsetPoint(Fn, 0, 10), lo)) return cIn;
      // Below the eye level the end at corner 1 has the larger y; above it the line slopes the
      // other way, so the ends trade places before y is compared.
      if (S.y < E.y) std::swap(lo, hi);
      if (c.y < lo.y)
        c = lo;
      else if (c.y > hi.y)
        c = hi;
    }
    return c.x != c0.x ? rotatedAbout(c, E, a) : cIn;
  }
  if (FTmpVanishings.size() < 3) return cIn;
  const TPointF V2 = frame(FTmpVanishings[2].vanishingPoint.pos);
  const TPointF N = h1 ? F2 : F3;
  // Uprights converge on the third vanishing point, so the sideways limit is an angle seen from V2
  // between the two floor corners instead of a range of x.
  const float e = angleOfPointsF(V2, c), aF1 = angleOfPointsF(V2, F1), aN = angleOfPointsF(V2, N);
  const TPointF loP = aF1 <= aN ? F1 : N, hiP = aF1 <= aN ? N : F1;
  const float loA = std::min(aF1, aN), hiA = std::max(aF1, aN);
  // q is the corner whose upright was overstepped, or the candidate itself when it lies within the
  // angles.
  const TPointF q = e < loA ? loP : e > hiA ? hiP : c0;
  if (locked) {
    TPointF hi{}, lo{};
    if (!meetAny(S, W, V2, F1, hi) || !meetAny(S, W, V2, N, lo)) return cIn;
    if (S.y < E.y) std::swap(lo, hi);
    if (c.y < lo.y)
      c = lo;
    else if (c.y > hi.y)
      c = hi;
  }
  // Moves the top onto the upright through q at its present y, so the sideways limit does not
  // alter the height.
  if (q.x != c.x && !meetAny(V2, q, c, offsetPoint(c, 1, 0), c)) return cIn;
  // The wall top may not reach the vertical vanishing point ...
  const bool v2Below = V2.y >= F1.y;
  if ((v2Below && c.y >= V2.y) || (!v2Below && c.y <= V2.y)) {
    // Stops 0.1 short of V2, on the upright through the stored top, because at V2 itself the
    // uprights meet and no direction is left. With V2 at y 500 below the floor, a drag to 600 ends
    // at 499.9.
    const float y = v2Below ? V2.y - 0.1f : V2.y + 0.1f;
    if (!meetAny(V2, S, {V2.x, y}, {V2.x + 1, y}, c)) return cIn;
  }
  // ... nor pass the floor edge.
  TPointF Xp{};
  // Xp is where the top's own upright meets the floor edge from corner 1 to W. The top has to stay
  // between that edge and V2, and is put on the edge when it lies beyond it.
  if (!meetAny(c, V2, F1, W, Xp)) return cIn;
  if ((!v2Below && Xp.y < c.y) || (v2Below && Xp.y > c.y)) c = Xp;
  return c == c0 ? cIn : rotatedAbout(c, E, a);
}

TPointF TPerspectiveData::projectWidth(TPointF c) const {
  const TPointF stored = FGridPoint.widthPoint.pos;
  TPointF from{}, to{};
  // The width handle slides on a line: with one vanishing point, the line from that point through
  // the handle's editing place; otherwise the line from corner 1 to the diagonal point. Without a
  // usable line the stored handle is returned, so the drag has no effect.
  if (rulerType() == typeRulerPersOne) {
    if (FTmpVanishings.empty()) return stored;
    from = FTmpVanishings[0].vanishingPoint.pos;
    to = FTmpGridPoint.widthPoint.pos;
  } else {
    if (FTmpVanishings.size() < 2) return stored;
    from = FTmpGridPoint.floorPoint1.pos;
    // Without a diagonal point the middle of the vanishing points stands in for it.
    const TPointF v0 = FTmpVanishings[0].vanishingPoint.pos, v1 = FTmpVanishings[1].vanishingPoint.pos;
    to = {(v0.x + v1.x) / 2, (v0.y + v1.y) / 2};
    getDiagonalPoint(to, true);
  }
  TPointF out{};
  return projectLine(c, from, to, out) ? out : stored;
}

// Vanishing points 0 and 1 stay on the eye level; the third moves freely.
TPointF TPerspectiveData::correctVanishingPoint(sFSize mv, int32_t idx, int32_t command,
                                                TShiftState shift) const {
  const SPersLineData& el = FEyeLevel;
  const TPointF base = FVanishingPoints[size_t(idx)].vanishingPoint.pos;
  if (idx == 2) return limitPos(modifierRule(base, mv, command, shift));
  TPointF out{};
  const TPointF c = offsetPoint(base, mv.x, mv.y);
  // Points 0 and 1 are dropped perpendicularly onto the stored eye level, so movement across it is
  // discarded and the modifier keys play no part. If no crossing is found the point keeps its
  // stored place.
  if (!meetAny(el.movePoint.pos, el.rotPoint1.pos, c, alongAngle(c, el.angle + kRulerPi / 2), out))
    out = base;
  return limitPos(out);
}

// A guide line's middle handle (pecLine1Move, pecLine2Move) or one of its ends.
TPointF TPerspectiveData::correctGuideLine(sFSize mv, int32_t idx, int32_t command, TShiftState shift) const {
  const SVanishingPoint& v = FVanishingPoints[size_t(idx)];
  if (command == pecLine1Move || command == pecLine2Move) {
    const TPointF base = (command == pecLine1Move ? v.persLine1 : v.persLine2).movePoint.pos;
    // The modifier comes first and the limits second, so a Shift-aligned position can still be
    // pulled off its axis to keep the lines valid. The turning ends below skip the modifier step.
    return limitPos(limitGuideLine(modifierRule(base, mv, command, shift), idx, command));
  }
  const SPersLineData& l = command <= pecLine1Rot2 ? v.persLine1 : v.persLine2;
  const TPointF base = (command == pecLine1Rot1 || command == pecLine2Rot1 ? l.rotPoint1 : l.rotPoint2).pos;
  return limitPos(limitGuideLine(offsetPoint(base, mv.x, mv.y), idx, command));
}

TPointF TPerspectiveData::correctHeight(sFSize mv, int32_t command, bool locked) const {
  const TPointF h = (command == pecHeight1 ? FGridPoint.heightPoint1 : FGridPoint.heightPoint2).pos;
  TPointF c = offsetPoint(h, mv.x, mv.y);
  // A lock turns the drag into a slide: parallel to the eye level with one vanishing point,
  // otherwise towards the wall's vanishing point. The perpendicular through the pointer picks the
  // place, so the handle stays level with the pointer along the eye level rather than taking the
  // nearest point of the line.
  if (locked) {
    const float a = FEyeLevel.angle;
    TPointF out{};
    bool ok = false;
    if (rulerType() == typeRulerPersOne) {
      ok = meetAny(c, alongAngle(c, a + kRulerPi / 2), h, alongAngle(h, a), out);
    } else if (FTmpVanishings.size() >= 2) {
      const TPointF V = FTmpVanishings[command == pecHeight1 ? 1 : 0].vanishingPoint.pos;
      ok = meetAny(h, V, c, alongAngle(c, a + kRulerPi / 2), out);
    }
    // A lock without a line to slide along leaves the point where it was dragged.
    if (!ok) return c;
    c = out;
  }
  return limitPos(limitHeight(c, command, locked));
}

// The horizon (through the eye level) or the ground level, across the eye level.
TPointF TPerspectiveData::correctLevel(sFSize mv, int32_t command) const {
  const SPersLineData& el = FEyeLevel;
  const TPointF base = (command == pecHorizonLevel ? FGridPoint.horizonLevel : FGridPoint.groundLevel).pos;
  // The horizon handle is held on the perpendicular through the eye point, the ground handle on
  // the one through its own stored place. With a level eye line, a ground handle at (50, 200)
  // dragged by (30, 10) goes to (50, 210).
  const TPointF through = command == pecHorizonLevel ? el.movePoint.pos : base;
  const TPointF c = offsetPoint(base, mv.x, mv.y);
  TPointF out{};
  return limitPos(projectDir(c, through, el.angle + kRulerPi / 2, out) ? out : c);
}

TPointF TPerspectiveData::getCorrectpos(sFSize mv, int32_t idx, int32_t command, TShiftState shift) const {
  const SPersLineData& el = FEyeLevel;
  const bool locked = (shift & ssCtrl) || FLockHeight;
  // The index must fit both lists, since the helpers take the base from the stored points and the
  // limits from the editing ones.
  const bool hasVp = idx >= 0 && size_t(idx) < FVanishingPoints.size() && size_t(idx) < FTmpVanishings.size();
  switch (command) {
    case pecEyeMove:
      return limitPos(modifierRule(el.movePoint.pos, mv, command, shift));
    case pecEyeRot1:
    case pecEyeRot2:
      return limitPos(
          modifierRule((command == pecEyeRot1 ? el.rotPoint1 : el.rotPoint2).pos, mv, command, shift));
    case pecVanishingPoint:
      return hasVp ? correctVanishingPoint(mv, idx, command, shift) : TPointF{0, 0};
    case pecLine1Move:
    case pecLine2Move:
    case pecLine1Rot1:
    case pecLine1Rot2:
    case pecLine2Rot1:
    case pecLine2Rot2:
      return hasVp ? correctGuideLine(mv, idx, command, shift) : TPointF{0, 0};
    case pecHeight1:
    case pecHeight2:
      return correctHeight(mv, command, locked);
    case pecWidth: {
      // Projection comes before the limit, so limitWidthPoint receives a point already on the
      // handle's line.
      TPointF c = projectWidth(offsetPoint(FGridPoint.widthPoint.pos, mv.x, mv.y));
      limitWidthPoint(c);
      return limitPos(c);
    }
    case pecHorizonLevel:
    case pecGroundLevel:
      return correctLevel(mv, command);
    // The floor commands end up here and give (0, 0), because they move several corners at once
    // and go through getCorrectposFLoor. The eye level reset and angle commands carry no position
    // to correct.
    default:
      return {0, 0};
  }
}

// ---- floor corners ----

void TPerspectiveData::getCorrectposFLoor(TPointF* floor1, TPointF* floor2, TPointF* floor3, TPointF* floor4,
                                          sFSize mv, int32_t command, TShiftState shift) {
  const int32_t k = cornerOf(command);
  if (k < 0) return;
  const SPersGridData& s = FGridPoint;
  const TPointF bases[4] = {s.floorPoint1.pos, s.floorPoint2.pos, s.floorPoint3.pos, s.floorPoint4.pos};
  TPointF c = modifierRule(bases[k], mv, command, shift);
  correctFloorPoints(c, command);
  limitFloorPoint(c, command);
  c = limitPos(c);
  correctFloorPoints(c, command);
  const SPersGridData& g = FTmpGridPoint;
  // The neighbours come from the refitted editing copy, while the dragged corner is handed out
  // through its output alone and is not stored in that copy here. Null outputs are skipped.
  TPointF out[4] = {g.floorPoint1.pos, g.floorPoint2.pos, g.floorPoint3.pos, g.floorPoint4.pos};
  out[k] = c;
  if (floor1) *floor1 = out[0];
  if (floor2) *floor2 = out[1];
  if (floor3) *floor3 = out[2];
  if (floor4) *floor4 = out[3];
}

void TPerspectiveData::limitFloorPoint(TPointF& pos, int32_t command) const {
  const int32_t k = cornerOf(command);
  const TRulerType kind = rulerType();
  if (k < 0 || kind < typeRulerPersOne || kind > typeRulerPersThree) return;
  const TPointF E = FTmpEyeLevel.movePoint.pos;
  const float a = FTmpEyeLevel.angle;
  const SPersGridData& g = FTmpGridPoint;
  TPointF f[4] = {g.floorPoint1.pos, g.floorPoint2.pos, g.floorPoint3.pos, g.floorPoint4.pos};
  // The candidate takes its corner's place before the turn, so it is compared with the other
  // corners in the same frame.
  f[k] = pos;
  for (TPointF& p : f) p = rotatedAbout(p, E, -a);
  // True when the floor lies below the eye level (larger y). It is read from stored corner 1, so
  // the side cannot change in the middle of a drag.
  const bool A = E.y <= rotatedAbout(FGridPoint.floorPoint1.pos, E, -a).y;
  TPointF c = f[k];
  const TPointF c0 = c;
  const TPointF &f1 = f[0], &f2 = f[1], &f3 = f[2], &f4 = f[3];
  if (kind == typeRulerPersOne) {
    // The near corners stay in front of the far ones, the far ones on the floor's side of the eye level.
    const float other = (k == 0 ? f3 : k == 1 ? f4 : k == 2 ? f1 : f2).y;
    if (k <= 1) {
      if (A && !(c.y > other)) c.y = other + 1;
      if (!A && !(c.y < other)) c.y = other - 1;
    } else if (A) {
      // The eye level test runs second and wins if the room is too small: with the eye level at
      // 100 and the near corner at 101, a far corner at 101 goes to 100 and then back to 101.
      if (!(c.y < other)) c.y = other - 1;
      if (!(c.y > E.y)) c.y = E.y + 1;
    } else {
      if (!(c.y > other)) c.y = other + 1;
      if (!(c.y < E.y)) c.y = E.y - 1;
    }
  } else if (k == 0) {
    if (A) {
      // With two or three vanishing points corner 1 is the nearest one, so it has to lie farther
      // from the eye level than the other three corners.
      const float M = std::max({f2.y, f3.y, f4.y, E.y});
      if (!(c.y > M)) c.y = M + 1;
    } else {
      const float N = std::min({f2.y, f3.y, f4.y, E.y});
      if (!(c.y < N)) c.y = N - 0.5f;
    }
    // Sideways it stays between corners 3 and 2, which keeps the floor from folding over.
    if (c0.x <= f3.x)
      c.x = f3.x + 0.5f;
    else if (c0.x >= f2.x)
      c.x = f2.x - 0.5f;
  } else if (k == 1 || k == 2) {
    // The side corners 2 and 3 stay between corner 1 and corner 4 in depth, half a unit clear of
    // whichever they overstep.
    if (A) {
      if (f1.y <= c.y)
        c.y = f1.y - 0.5f;
      else if (c.y <= f4.y)
        c.y = f4.y + 0.5f;
    } else {
      if (c.y <= f1.y)
        c.y = f1.y + 0.5f;
      else if (f4.y <= c.y)
        c.y = f4.y - 0.5f;
    }
    if (k == 1) {
      if (c.x <= f1.x)
        c.x = f1.x + 0.5f;
      else if (c.x <= f3.x)
        c.x = f3.x + 0.5f;
      // With Ctrl vanishing point 1 stays put, so the corner may not reach it.
      if (command == pecFloorCtrl2 && FTmpVanishings.size() >= 2) {
        const float V1x = rotatedAbout(FTmpVanishings[1].vanishingPoint.pos, E, -a).x;
        if (V1x <= c0.x || V1x <= c.x) c.x = V1x - 0.5f;
      }
    } else {
      // Mirror of corner 2: corner 3 stays left of corners 1 and 2, and with Ctrl to the right of
      // vanishing point 0. With that point at x -200, a drag to -230 ends at -199.5.
      if (f1.x <= c.x)
        c.x = f1.x - 0.5f;
      else if (f2.x <= c.x)
        c.x = f2.x - 0.5f;
      if (command == pecFloorCtrl3 && !FTmpVanishings.empty()) {
        const float V0x = rotatedAbout(FTmpVanishings[0].vanishingPoint.pos, E, -a).x;
        if (c0.x <= V0x || c.x <= V0x) c.x = V0x + 0.5f;
      }
    }
  } else {
    if (A) {
      if (f2.y <= c.y)
        c.y = f2.y - 0.5f;
      else if (f3.y <= c.y)
        c.y = f3.y - 0.5f;
      // Corner 4 is the farthest, so it was first put beyond corners 2 and 3. This second pair of
      // tests, against corner 1 and the eye level, has the last word.
      if (f1.y <= c.y)
        c.y = f1.y - 0.5f;
      else if (c.y <= E.y)
        c.y = E.y + 0.5f;
    } else {
      if (c.y <= f1.y)
        c.y = f1.y + 0.5f;
      else if (E.y <= c.y)
        c.y = E.y - 0.5f;
      if (c.y <= f2.y)
        c.y = f2.y + 0.5f;
      else if (c.y <= f3.y)
        c.y = f3.y + 0.5f;
    }
    if (c.x <= f3.x)
      c.x = f3.x + 0.5f;
    else if (f2.x <= c.x)
      c.x = f2.x - 0.5f;
  }
  // An allowed corner is left exactly as it came, without the rounding of a turn there and back.
  if (c == c0) return;
  pos = rotatedAbout(c, E, a);
}

// Refits the neighbours around a dragged corner in the editing copy. The position argument is not
// used: the dragged corner is read from FTmpGridPoint, so it must be stored there first for the
// refit to follow it.
void TPerspectiveData::correctFloorPoints(TPointF, int32_t command) {
  const int32_t k = cornerOf(command);
  const TRulerType kind = rulerType();
  if (k < 0 || FTmpVanishings.empty()) return;
  SPersGridData& g = FTmpGridPoint;
  TPointF* F[4] = {&g.floorPoint1.pos, &g.floorPoint2.pos, &g.floorPoint3.pos, &g.floorPoint4.pos};
  const TPointF E = FTmpEyeLevel.movePoint.pos;
  const float a = FTmpEyeLevel.angle;
  if (kind == typeRulerPersOne) {
    const TPointF V = FTmpVanishings[0].vanishingPoint.pos, K = *F[k];
    // The corner on the same guide line, then the one across the near or far edge.
    static const int kSameLine[4] = {2, 3, 0, 1}, kAcross[4] = {1, 0, 3, 2};
    if (command <= pecFloor4) {
      // R keeps its distance from the eye level and slides onto the line from V through K. With V
      // (0, 0), K (100, 200) and R at y 50 on a level eye line, R becomes (25, 50). The Ctrl
      // commands skip this and leave R in place.
      TPointF& R = *F[kSameLine[k]];
      if (!meetAny(V, K, R, alongAngle(R, a), R)) return;
    }
    TPointF& Q = *F[kAcross[k]];
    // Q keeps its own guide line and moves along it to K's level: a Q at (-50, 100) goes to (-100,
    // 200) in the same example.
    meetAny(V, Q, K, alongAngle(K, a), Q);
    return;
  }
  if ((kind != typeRulerPersTwo && kind != typeRulerPersThree) || FTmpVanishings.size() < 2) return;
  TPointF &f1 = *F[0], &f2 = *F[1], &f3 = *F[2], &f4 = *F[3];
  const TPointF V0 = FTmpVanishings[0].vanishingPoint.pos, V1 = FTmpVanishings[1].vanishingPoint.pos;
  TPointF W0 = V0, W1 = V1;
  // A plain drag lets the vanishing points follow the floor, so they are taken anew from where
  // edges 1-3 and 1-2 cross the eye level. The Ctrl commands keep the present points. An edge
  // parallel to the eye level has no crossing, and the corners then stay as they are.
  if (command <= pecFloor4) {
    const TPointF e2 = offsetPoint(E, std::cos(a), std::sin(a));
    if (!meetAny(E, e2, f1, f3, W0) || !meetAny(E, e2, f1, f2, W1)) return;
  }
  switch (command) {
    case pecFloor1:
    case pecFloor4:
    case pecFloorCtrl4:
      if (meetAny(W0, f4, f1, W1, f2)) meetAny(V0, f1, f4, V1, f3);
      break;
    case pecFloorCtrl1:
      // Corner 2 slides along its edge to W0 and corner 3 along its edge to W1. Those edges meet
      // at corner 4, which can therefore stay where it is.
      if (meetAny(W0, f2, f1, W1, f2)) meetAny(W0, f1, f3, W1, f3);
      break;
    case pecFloor2:
    case pecFloor3:
      // Edge 2-4 runs to W0 and edge 3-4 to W1, so corner 4 follows from corners 2 and 3 and
      // corner 1 stays fixed.
      meetAny(W0, f2, f3, W1, f4);
      break;
    case pecFloorCtrl2:
      // Corner 1 slides along its edge to W0 until it lines up with corner 2 and W1; then corner 4
      // is rebuilt and corner 3 stays. If the first crossing fails, corner 4 is left alone too.
      if (meetAny(W1, f2, f1, W0, f1)) meetAny(W0, f2, f3, W1, f4);
      break;
    case pecFloorCtrl3:
      // The same with the roles swapped: corner 1 slides along its edge to W1, corner 2 stays, and
      // corner 4 is rebuilt.
      if (meetAny(W0, f3, f1, W1, f1)) meetAny(W0, f2, f3, W1, f4);
      break;
    default:
      break;
  }
}

}  // namespace zv
