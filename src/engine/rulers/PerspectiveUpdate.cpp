// Dependent updates of the editing copy: the floor follows its guide lines, the
// width point and the wall tops keep their proportions from the stored copy.
#include <cmath>

#include "rulers/Perspective.h"
#include "rulers/rulerDraw.h"

namespace zv {
namespace {

TPointF toward(TPointF from, TPointF to, float len) {
  return alongAngle(from, angleOfPointsF(from, to), len);
}

}  // namespace

void TPerspectiveData::updateFloorByPersLine(int32_t idx, int32_t command) {
  SPersGridData& g = FTmpGridPoint;
  const SPersGridData& s = FGridPoint;
  TPointF &F1 = g.floorPoint1.pos, &F2 = g.floorPoint2.pos, &F3 = g.floorPoint3.pos, &F4 = g.floorPoint4.pos;
  auto L = [&](size_t k, int j) {
    const SVanishingPoint& v = FTmpVanishings[k];
    return std::pair{v.vanishingPoint.pos, (j == 1 ? v.persLine1 : v.persLine2).movePoint.pos};
  };
  auto cut = [&](std::pair<TPointF, TPointF> l, TPointF b1, TPointF b2, TPointF& out) {
    return meetFinite(l.first, l.second, b1, b2, out);
  };
  if (rulerType() == typeRulerPersOne) {
    if (FTmpVanishings.empty()) return;
    const float a0 = FEyeLevel.angle;
    // Each corner slides along a parallel to the eye level through its stored position, so the
    // edges keep their distance from the horizon. The chain stops at the first failed cut and
    // keeps the corners cut before it.
    cut(L(0, 1), s.floorPoint1.pos, alongAngle(s.floorPoint1.pos, a0), F1) &&
        cut(L(0, 2), s.floorPoint2.pos, alongAngle(s.floorPoint2.pos, a0), F2) &&
        cut(L(0, 1), s.floorPoint3.pos, alongAngle(s.floorPoint3.pos, a0), F3) &&
        cut(L(0, 2), s.floorPoint4.pos, alongAngle(s.floorPoint4.pos, a0), F4);
    return;
  }
  if (idx < 0 || idx > 1 || FTmpVanishings.size() < 2) return;
  const TPointF V0 = FTmpVanishings[0].vanishingPoint.pos, V1 = FTmpVanishings[1].vanishingPoint.pos;
  const bool turn = command == pecLine1Rot1 || command == pecLine1Rot2 || command == pecLine2Rot1 ||
                    command == pecLine2Rot2;
  if (idx == 0) {
    if (command == pecLine1Move || turn) {
      if (!cut(L(0, 1), V1, F1, F1) || !cut(L(0, 1), V1, F3, F3)) return;
    }
    if (command == pecLine2Move) {
      if (!cut(L(0, 2), V1, F2, F2)) return;
    } else if (turn) {
      // After a rotation corner 2 is cut from the edge through the new corner 1, as the old corner
      // 2 may no longer lie on that edge.
      if (!cut(L(0, 2), V1, F1, F2)) return;
    }
    // Corner 4 depends on the new 2 and 3, so it comes last. With V0 (-100,0), V1 (100,0), corner
    // 2 moved to (60,40) and corner 3 at (-50,50), it lands near (14.3,28.6).
    if (command == pecLine2Move || turn) meetFinite(V0, F2, V1, F3, F4);
    return;
  }
  if (command == pecLine1Move || turn) {
    if (!cut(L(1, 1), V0, F1, F1) || !cut(L(1, 1), V0, F2, F2)) return;
  }
  if (command == pecLine2Move) {
    if (!cut(L(1, 2), V0, F3, F3)) return;
  } else if (turn) {
    if (!cut(L(1, 2), V0, F1, F3)) return;
  }
  if (command == pecLine2Move || turn) meetFinite(V0, F2, V1, F3, F4);
}

// Carries the width point over as a fraction of a centre line, measured in the stored copy and
// applied to the editing one. For a one-point ruler the line joins the edge midpoints: stored
// midpoints at y 100 and 50 with the point at y 80 give 0.4, and a back edge now at y 40 puts it
// at y 76.
void TPerspectiveData::updateWidthPoint() {
  const SPersGridData& s = FGridPoint;
  SPersGridData& g = FTmpGridPoint;
  if (rulerType() == typeRulerPersOne) {
    const TPointF M{(s.floorPoint1.pos.x + s.floorPoint2.pos.x) / 2,
                    (s.floorPoint1.pos.y + s.floorPoint2.pos.y) / 2};
    const TPointF M2{(s.floorPoint3.pos.x + s.floorPoint4.pos.x) / 2,
                     (s.floorPoint3.pos.y + s.floorPoint4.pos.y) / 2};
    const TPointF N{(g.floorPoint1.pos.x + g.floorPoint2.pos.x) / 2,
                    (g.floorPoint1.pos.y + g.floorPoint2.pos.y) / 2};
    const TPointF N2{(g.floorPoint3.pos.x + g.floorPoint4.pos.x) / 2,
                     (g.floorPoint3.pos.y + g.floorPoint4.pos.y) / 2};
    const float t = dist(M, s.widthPoint.pos) / dist(M, M2);
    const TPointF w = toward(N, N2, t * dist(N, N2));
    // If the stored midpoints coincide, the division gives no finite result and the old width
    // point stays.
    if (finitePt(w)) g.widthPoint.pos = w;
    return;
  }
  TPointF gs{}, ge{};
  // Without a diagonal point there is no centre line: the width point stays.
  if (!getDiagonalPoint(gs, false) || !getDiagonalPoint(ge, true)) return;
  const TPointF F1s = s.floorPoint1.pos, F1 = g.floorPoint1.pos;
  const float t = dist(F1s, s.widthPoint.pos) / dist(F1s, gs);
  const TPointF w = toward(F1, ge, t * dist(F1, ge));
  if (finitePt(w)) g.widthPoint.pos = w;
}

// Keeps each wall top at the same share of its floor edge and carries the wall's height along with
// corner 1. Rulers with one or two vanishing points take verticals perpendicular to the stored eye
// level; with three they converge.
void TPerspectiveData::updateHeightPoints() {
  const TRulerType kind = rulerType();
  if (kind == typeRulerPersThree) {
    updateHeightPointsThreePoint();
    return;
  }
  const SPersGridData& s = FGridPoint;
  SPersGridData& g = FTmpGridPoint;
  const float a0 = FEyeLevel.angle;
  const TPointF up{std::sin(-a0), std::cos(-a0)};
  auto vert = [&](TPointF p) { return TPointF{p.x + 10 * up.x, p.y + 10 * up.y}; };
  const TPointF F1s = s.floorPoint1.pos, F1 = g.floorPoint1.pos;
  // One wall: its top Hs over the edge F1s-Es (E the edge's far corner), leaning on Vs.
  auto wall = [&](TPointF Hs, TPointF Es, TPointF E, TPointF Vs, TPointF V, TPointF& H) {
    TPointF Xp{};
    if (!meetFinite(Hs, vert(Hs), F1s, Es, Xp)) return;
    // The foot's share of the edge, counted from corner 1. On an edge of 100 with the foot 30
    // short of the far corner it is 0.7, so on an edge of 200 the new foot lies 140 from corner 1.
    const float sfrac = 1 - dist(Xp, Es) / dist(F1s, Es);
    const TPointF X2 = toward(F1, E, sfrac * dist(F1, E));
    if (kind == typeRulerPersOne) {
      const TPointF h{Hs.x + X2.x - Xp.x, Hs.y + X2.y - Xp.y};
      if (finitePt(h)) H = h;
      return;
    }
    TPointF Y{};
    // Y is the wall's height at corner 1, found by extending the top line to that corner's
    // vertical. Moved along with the corner, it gives the new top line to V.
    if (!meetFinite(F1s, vert(F1s), Hs, Vs, Y)) return;
    const TPointF Y2{Y.x + F1.x - F1s.x, Y.y + F1.y - F1s.y};
    meetFinite(X2, vert(X2), Y2, V, H);
  };
  if (kind == typeRulerPersOne) {
    wall(s.heightPoint1.pos, s.floorPoint2.pos, g.floorPoint2.pos, {}, {}, g.heightPoint1.pos);
    return;
  }
  if (kind != typeRulerPersTwo || FTmpVanishings.size() < 2 || FVanishingPoints.size() < 2) return;
  wall(s.heightPoint1.pos, s.floorPoint2.pos, g.floorPoint2.pos, FVanishingPoints[1].vanishingPoint.pos,
       FTmpVanishings[1].vanishingPoint.pos, g.heightPoint1.pos);
  wall(s.heightPoint2.pos, s.floorPoint3.pos, g.floorPoint3.pos, FVanishingPoints[0].vanishingPoint.pos,
       FTmpVanishings[0].vanishingPoint.pos, g.heightPoint2.pos);
}

// Verticals run to vanishing point 2 here, so height is kept as a share of the way from corner 1
// to that point. A top line crossing 100 along a stored distance of 400 gives 0.25, and 200 once
// the distance is 800.
void TPerspectiveData::updateHeightPointsThreePoint() {
  if (FTmpVanishings.size() < 3 || FVanishingPoints.size() < 3) return;
  const SPersGridData& s = FGridPoint;
  SPersGridData& g = FTmpGridPoint;
  const TPointF F1s = s.floorPoint1.pos, F1 = g.floorPoint1.pos;
  const TPointF V2s = FVanishingPoints[2].vanishingPoint.pos, V2 = FTmpVanishings[2].vanishingPoint.pos;
  auto wall = [&](TPointF Hs, TPointF Es, TPointF E, TPointF Vs, TPointF V, TPointF& H) {
    TPointF Xp{}, Y{};
    if (!meetFinite(Hs, V2s, Es, F1s, Xp)) return;
    const float sfrac = 1 - dist(Xp, Es) / dist(F1s, Es);
    if (!meetFinite(F1s, V2s, Hs, Vs, Y)) return;
    const float u = dist(F1s, Y) / dist(F1s, V2s);
    const TPointF X2 = toward(F1, E, sfrac * dist(F1, E)), Y2 = toward(F1, V2, u * dist(F1, V2));
    meetFinite(X2, V2, Y2, V, H);
  };
  wall(s.heightPoint1.pos, s.floorPoint2.pos, g.floorPoint2.pos, FVanishingPoints[1].vanishingPoint.pos,
       FTmpVanishings[1].vanishingPoint.pos, g.heightPoint1.pos);
  wall(s.heightPoint2.pos, s.floorPoint3.pos, g.floorPoint3.pos, FVanishingPoints[0].vanishingPoint.pos,
       FTmpVanishings[0].vanishingPoint.pos, g.heightPoint2.pos);
}

// Moves one wall top and makes the other wall follow, so that both top lines meet above corner 1.
// Two-point example on a level horizon: vanishing points (-100,0) and (100,0), corner 1 at x 0.
// Wall 1's top at (50,20) crosses the corner's vertical at y 40, and wall 2's top at x -50 then
// goes to y 20. A one-point ruler has no second wall to adjust.
void TPerspectiveData::moveHeightPoint(TPointF pos, int32_t command) {
  if (command != pecHeight1 && command != pecHeight2) return;
  SPersGridData& g = FTmpGridPoint;
  TPointF& Hm = command == pecHeight1 ? g.heightPoint1.pos : g.heightPoint2.pos;
  TPointF& Ho = command == pecHeight1 ? g.heightPoint2.pos : g.heightPoint1.pos;
  Hm = pos;
  const TRulerType kind = rulerType();
  if (kind == typeRulerPersOne || FTmpVanishings.size() < 2) return;
  const TPointF F1 = g.floorPoint1.pos;
  // Wall 1 leans on vanishing point 1 along its top, wall 2 on vanishing point 0.
  const TPointF Vm = FTmpVanishings[command == pecHeight1 ? 1 : 0].vanishingPoint.pos;
  const TPointF Vo = FTmpVanishings[command == pecHeight1 ? 0 : 1].vanishingPoint.pos;
  if (kind == typeRulerPersTwo) {
    const float a = FTmpEyeLevel.angle;
    const TPointF up{10 * std::sin(-a), 10 * std::cos(-a)};
    TPointF B{};
    if (!meetFinite(pos, Vm, F1, {F1.x + up.x, F1.y + up.y}, B)) return;
    meetFinite(B, Vo, Ho, {Ho.x + up.x, Ho.y + up.y}, Ho);
    return;
  }
  if (FTmpVanishings.size() < 3) return;
  const TPointF V2 = FTmpVanishings[2].vanishingPoint.pos;
  TPointF C{}, D{};
  // C is the shared height on corner 1's vertical, D the other wall's foot on its floor edge. The
  // other top stays over D.
  if (!meetFinite(pos, Vm, V2, F1, C) || !meetFinite(Ho, V2, Vo, F1, D)) return;
  meetFinite(C, Vo, V2, D, Ho);
}

}  // namespace zv
