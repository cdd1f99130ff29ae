// Floor constraints of the perspective ruler: the validity of the floor, the
// width point's band, the vanishing-point move and the horizon and ground handles.
#include <cmath>

#include "rulers/Perspective.h"
#include "rulers/rulerDraw.h"

namespace zv {
// Turns the line about V to point at q and keeps its handle's distance from V, which is measured
// before the handle is overwritten. With V (0,0), handle (30,40) and q (0,100), the handle lands
// at (0,50).
void TPerspectiveData::reaim(SPersLineData& l, TPointF V, TPointF q) {
  const float r = std::sqrt(dist2(V, l.movePoint.pos));
  l.angle = angleOfPointsF(V, q);
  l.movePoint.pos = {V.x + r * std::cos(l.angle), V.y + r * std::sin(l.angle)};
}

// The corners are turned about the eye-level point until the eye level is horizontal, so plain x
// and y comparisons also hold for a tilted horizon. Rulers outside the three perspective kinds
// give false.
bool TPerspectiveData::isValidFloor(bool isEditing) const {
  const SPersLineData& el = isEditing ? FTmpEyeLevel : FEyeLevel;
  const SPersGridData& g = isEditing ? FTmpGridPoint : FGridPoint;
  const TPointF e = el.movePoint.pos;
  const float a = -el.angle;
  const TPointF f1 = rotatedAbout(g.floorPoint1.pos, e, a), f2 = rotatedAbout(g.floorPoint2.pos, e, a);
  const TPointF f3 = rotatedAbout(g.floorPoint3.pos, e, a), f4 = rotatedAbout(g.floorPoint4.pos, e, a);
  if (rulerType() == typeRulerPersOne) {
    // True when the eye level separates p and q. Equality is one-sided: p on the eye level with q
    // off it counts as split, the reverse does not.
    auto split = [&](TPointF p, TPointF q) { return (e.y <= p.y && e.y > q.y) || (p.y <= e.y && e.y < q.y); };
    return !split(f1, f2) && !split(f3, f4);
  }
  if (rulerType() != typeRulerPersTwo && rulerType() != typeRulerPersThree) return false;
  const bool A = e.y <= f1.y;
  // y comparisons turn round on side B (floor above the eye level).
  auto below = [&](float p, float q) { return A ? p > q : p < q; };
  // Corner 1 must be farthest from the eye level and corner 4 nearest to it without touching it,
  // with 3 on the left and 2 on the right. With the eye level at y 0, corners 1 (0,100), 2
  // (50,60), 3 (-50,60) and 4 (0,40) pass; corner 4 at y 60 would fail against corner 2.
  return below(f1.y, f2.y) && below(f1.y, f3.y) && below(f1.y, f4.y) && below(f1.y, e.y) && f3.x < f1.x &&
         f1.x < f2.x && below(f2.y, f4.y) && f3.x < f2.x && below(f3.y, f4.y) && below(f4.y, e.y) &&
         f3.x < f4.x && f4.x < f2.x;
}

// Pulls pos back when it leaves the editing floor, working in the levelled frame and turning the
// result back at the end. A one-point ruler checks the band between near and back edge, the others
// the line from corner 1 through pos. If a needed meeting point is missing, pos stays.
void TPerspectiveData::limitWidthPoint(TPointF& pos) const {
  const TRulerType kind = rulerType();
  const TPointF e = FTmpEyeLevel.movePoint.pos;
  const float a = FTmpEyeLevel.angle;
  const SPersGridData& g = FTmpGridPoint;
  const TPointF f1 = rotatedAbout(g.floorPoint1.pos, e, -a), f2 = rotatedAbout(g.floorPoint2.pos, e, -a),
                f3 = rotatedAbout(g.floorPoint3.pos, e, -a), f4 = rotatedAbout(g.floorPoint4.pos, e, -a);
  const TPointF p = rotatedAbout(pos, e, -a);
  const bool sideA = e.y <= f1.y;
  TPointF out = p;
  if (kind == typeRulerPersOne) {
    const TPointF m12{(f1.x + f2.x) / 2, (f1.y + f2.y) / 2}, m34{(f3.x + f4.x) / 2, (f3.y + f4.y) / 2};
    // A point on or past an edge goes to that edge's midpoint, 0.1 inside the band. With edges at
    // y 100 and 40, a y of 120 gives 99.9 and a y of 30 gives 40.1. Inside the band the point
    // keeps its own x.
    if (sideA) {
      if (p.y >= f1.y)
        out = {m12.x, m12.y - 0.1f};
      else if (p.y <= f3.y)
        out = {m34.x, m34.y + 0.1f};
    } else {
      if (p.y <= f1.y)
        out = {m12.x, m12.y + 0.1f};
      else if (p.y >= f3.y)
        out = {m34.x, m34.y - 0.1f};
    }
  } else if ((kind == typeRulerPersTwo || kind == typeRulerPersThree) && FTmpVanishings.size() >= 2) {
    const TPointF V0 = rotatedAbout(FTmpVanishings[0].vanishingPoint.pos, e, -a);
    const TPointF V1 = rotatedAbout(FTmpVanishings[1].vanishingPoint.pos, e, -a);
    TPointF u{};
    if (!meetFinite(V0, V1, p, f1, u)) return;
    const bool behind = sideA ? p.y < f1.y : p.y > f1.y;
    const float back = angleOfPointsF(u, f1);
    if (behind) {
      // The line from corner 1 leaves the floor through edge 2-4, which runs to V0, or edge 3-4,
      // which runs to V1; the crossing nearer to corner 1 is the exit. On a tie, as for a line
      // through corner 4, the smaller x wins.
      TPointF F{}, G{};
      if (!meetFinite(f1, u, V0, f2, F) || !meetFinite(f1, u, V1, f3, G)) return;
      const float dF = dist2(F, f1), dG = dist2(G, f1);
      TPointF Xp = dF < dG ? F : G;
      if (dF == dG) Xp = (F.x != G.x && F.x - f1.x >= G.x - f1.x) ? G : F;
      if (sideA ? p.y > Xp.y : p.y < Xp.y) return;
      out = rotatedAbout({Xp.x + 0.1f, Xp.y}, Xp, back);
    } else {
      out = rotatedAbout({f1.x + 0.1f, f1.y}, f1, -back);
    }
  } else {
    return;
  }
  // An accepted point is left untouched, which spares it the rounding of two rotations.
  if (out == p) return;
  pos = rotatedAbout(out, e, a);
}

// Slides the corners that depend on the moved vanishing point along edges that do not: 3 and 4 for
// point 0, 2 and 4 for point 1. Both meeting points are found before a corner is written, so a
// failure leaves the floor whole.
void TPerspectiveData::updateFloorByVanishing(int32_t idx) {
  SPersGridData& g = FTmpGridPoint;
  TPointF P{}, Q{};
  if (rulerType() == typeRulerPersOne) {
    if (FTmpVanishings.empty()) return;
    const TPointF V0 = FTmpVanishings[0].vanishingPoint.pos;
    if (meetFinite(V0, g.floorPoint1.pos, g.floorPoint4.pos, g.floorPoint3.pos, P) &&
        meetFinite(V0, g.floorPoint2.pos, g.floorPoint4.pos, g.floorPoint3.pos, Q)) {
      g.floorPoint3.pos = P;
      g.floorPoint4.pos = Q;
    }
    return;
  }
  if (FTmpVanishings.size() < 2) return;
  const TPointF V0 = FTmpVanishings[0].vanishingPoint.pos, V1 = FTmpVanishings[1].vanishingPoint.pos;
  if (idx == 0) {
    if (meetFinite(V0, g.floorPoint1.pos, V1, g.floorPoint3.pos, P) &&
        meetFinite(V0, g.floorPoint2.pos, V1, g.floorPoint4.pos, Q)) {
      g.floorPoint3.pos = P;
      g.floorPoint4.pos = Q;
    }
  } else if (idx == 1) {
    if (meetFinite(V1, g.floorPoint1.pos, V0, g.floorPoint2.pos, P) &&
        meetFinite(V1, g.floorPoint3.pos, V0, g.floorPoint4.pos, Q)) {
      g.floorPoint2.pos = P;
      g.floorPoint4.pos = Q;
    }
  }
}

// Point 2 leaves the floor alone: its handles stay and its lines are re-aimed at them. Points 0
// and 1 are tried out on the editing copy, so point and grid are saved first. idx must be an
// existing index into FTmpVanishings.
void TPerspectiveData::moveVanishingPoint(TPointF V, int32_t idx) {
  SVanishingPoint& v = FTmpVanishings[size_t(idx)];
  if (idx == 2) {
    v.vanishingPoint.pos = V;
    v.persLine1.angle = angleOfPointsF(V, v.persLine1.movePoint.pos);
    v.persLine2.angle = angleOfPointsF(V, v.persLine2.movePoint.pos);
    updateHeightPoints();
    return;
  }
  const TPointF keptPos = v.vanishingPoint.pos;
  const SPersGridData keptGrid = FTmpGridPoint;
  v.vanishingPoint.pos = V;
  updateFloorByVanishing(idx);
  // A move that would fold the floor is refused for this step.
  if (!isValidFloor(true)) {
    v.vanishingPoint.pos = keptPos;
    FTmpGridPoint = keptGrid;
    return;
  }
  const SPersGridData& g = FTmpGridPoint;
  const float ea = FTmpEyeLevel.angle;
  // Re-aims a line and shifts its handle parallel to the eye level onto it. With V (0,0), a corner
  // at (100,100) and a level horizon, a handle at (30,50) goes to (50,50).
  auto slide = [&](SPersLineData& l, TPointF onLine, TPointF aim) {
    l.angle = angleOfPointsF(V, aim);
    const TPointF m = l.movePoint.pos;
    return meetFinite(V, onLine, m, {m.x + 10 * std::cos(ea), m.y + 10 * std::sin(ea)}, l.movePoint.pos);
  };
  if (slide(v.persLine1, g.floorPoint1.pos, g.floorPoint1.pos))
    slide(v.persLine2, idx == 0 ? g.floorPoint2.pos : g.floorPoint3.pos, g.floorPoint4.pos);
  updateHeightPoints();
  // Places the point afresh by proportion, so the limit has to come after it.
  updateWidthPoint();
  limitTmpWidthPoint();
}

// Shifts the eye level and its vanishing points while the near side stays. The offset is taken
// from the stored copy, so repeated calls in one drag do not add up. Other corners follow
// perpendiculars to the eye level: when the vanishing point goes from (50,0) to (50,20) with
// corner 1 at (0,100), corner 3 goes from (25,50) to (25,60).
void TPerspectiveData::moveHorizonLevel(TPointF pos) {
  const TPointF d{pos.x - FGridPoint.horizonLevel.pos.x, pos.y - FGridPoint.horizonLevel.pos.y};
  auto moved = [&](TPointF p) { return TPointF{p.x + d.x, p.y + d.y}; };
  const float s = FEyeLevel.angle;
  auto perp2 = [&](TPointF q) { return TPointF{q.x + 10 * std::sin(-s), q.y + 10 * std::cos(-s)}; };
  const SPersGridData& st = FGridPoint;
  SPersGridData& g = FTmpGridPoint;
  if (rulerType() == typeRulerPersOne && !FVanishingPoints.empty()) {
    const TPointF V = moved(FVanishingPoints[0].vanishingPoint.pos);
    TPointF N3{}, N4{};
    if (meetFinite(st.floorPoint3.pos, perp2(st.floorPoint3.pos), V, g.floorPoint1.pos, N3) &&
        meetFinite(st.floorPoint4.pos, perp2(st.floorPoint4.pos), V, g.floorPoint2.pos, N4)) {
      g.floorPoint3.pos = N3;
      g.floorPoint4.pos = N4;
      FTmpEyeLevel.movePoint.pos = moved(FEyeLevel.movePoint.pos);
      FTmpVanishings[0].vanishingPoint.pos = V;
      reaim(FTmpVanishings[0].persLine1, V, g.floorPoint1.pos);
      reaim(FTmpVanishings[0].persLine2, V, g.floorPoint4.pos);
    }
  } else if (FVanishingPoints.size() >= 2 && FTmpVanishings.size() >= 2) {
    const TPointF V0 = moved(FVanishingPoints[0].vanishingPoint.pos),
                  V1 = moved(FVanishingPoints[1].vanishingPoint.pos);
    TPointF N2{}, N3{}, N4{};
    // On a level horizon at corner 1's height, its lines to both vanishing points would coincide
    // and the floor would collapse. Corner 4 comes last because it is built from the new 2 and 3;
    // nothing is written until all three exist.
    if (V0.y != st.floorPoint1.pos.y &&
        meetFinite(st.floorPoint3.pos, perp2(st.floorPoint3.pos), V0, g.floorPoint1.pos, N3) &&
        meetFinite(st.floorPoint2.pos, perp2(st.floorPoint2.pos), V1, g.floorPoint1.pos, N2) &&
        meetFinite(V0, N2, V1, N3, N4)) {
      g.floorPoint3.pos = N3;
      g.floorPoint2.pos = N2;
      g.floorPoint4.pos = N4;
      FTmpEyeLevel.movePoint.pos = moved(FEyeLevel.movePoint.pos);
      FTmpVanishings[0].vanishingPoint.pos = V0;
      FTmpVanishings[1].vanishingPoint.pos = V1;
      for (int k = 0; k < 2; ++k) {
        const TPointF V = k ? V1 : V0;
        reaim(FTmpVanishings[size_t(k)].persLine1, V, g.floorPoint1.pos);
        reaim(FTmpVanishings[size_t(k)].persLine2, V, g.floorPoint4.pos);
      }
    }
  }
  updateWidthPoint();
  limitTmpWidthPoint();
  if (rulerType() == typeRulerPersThree) updateHeightPointsThreePoint();
}

// The vanishing points stay and the near side moves: corners 1 and 2 for a one-point ruler, corner
// 1 alone otherwise. With the vanishing point at (50,0), moving corner 1 from (0,100) to (0,80)
// takes corner 3 from (25,50) to (25,40).
void TPerspectiveData::moveGroundLevel(TPointF pos) {
  const TPointF d{pos.x - FGridPoint.groundLevel.pos.x, pos.y - FGridPoint.groundLevel.pos.y};
  const float s = FEyeLevel.angle;
  auto perp2 = [&](TPointF q) { return TPointF{q.x + 10 * std::sin(-s), q.y + 10 * std::cos(-s)}; };
  const SPersGridData& st = FGridPoint;
  SPersGridData& g = FTmpGridPoint;
  const TPointF N1{st.floorPoint1.pos.x + d.x, st.floorPoint1.pos.y + d.y};
  if (rulerType() == typeRulerPersOne && !FVanishingPoints.empty()) {
    const TPointF V0 = FVanishingPoints[0].vanishingPoint.pos;
    const TPointF N2{st.floorPoint2.pos.x + d.x, st.floorPoint2.pos.y + d.y};
    TPointF N3{}, N4{};
    if (meetFinite(st.floorPoint3.pos, perp2(st.floorPoint3.pos), N1, V0, N3) &&
        meetFinite(st.floorPoint4.pos, perp2(st.floorPoint4.pos), N2, V0, N4)) {
      g.floorPoint1.pos = N1;
      g.floorPoint3.pos = N3;
      g.floorPoint2.pos = N2;
      g.floorPoint4.pos = N4;
      reaim(FTmpVanishings[0].persLine1, FTmpVanishings[0].vanishingPoint.pos, N1);
      reaim(FTmpVanishings[0].persLine2, FTmpVanishings[0].vanishingPoint.pos, N4);
    }
  } else if (FVanishingPoints.size() >= 2 && FTmpVanishings.size() >= 2 &&
             N1.y != FEyeLevel.movePoint.pos.y) {
    const TPointF V0 = FVanishingPoints[0].vanishingPoint.pos, V1 = FVanishingPoints[1].vanishingPoint.pos;
    TPointF N2{}, N3{}, N4{};
    if (meetFinite(st.floorPoint3.pos, perp2(st.floorPoint3.pos), V0, N1, N3) &&
        meetFinite(st.floorPoint2.pos, perp2(st.floorPoint2.pos), V1, N1, N2) && meetFinite(V0, N2, V1, N3, N4)) {
      g.floorPoint1.pos = N1;
      g.floorPoint3.pos = N3;
      g.floorPoint2.pos = N2;
      g.floorPoint4.pos = N4;
      for (int k = 0; k < 2; ++k) {
        const TPointF V = FTmpVanishings[size_t(k)].vanishingPoint.pos;
        reaim(FTmpVanishings[size_t(k)].persLine1, V, N1);
        reaim(FTmpVanishings[size_t(k)].persLine2, V, N4);
      }
    }
  }
  updateWidthPoint();
  limitTmpWidthPoint();
  if (rulerType() == typeRulerPersThree) updateHeightPointsThreePoint();
}

}  // namespace zv

namespace zv {

// A plain corner command keeps the vanishing point and re-aims the one line through the dragged
// corner. A pecFloorCtrl command moves the vanishing point too, so both lines are re-aimed. The
// dragged corner must already be in the grid, as movePointFloor arranges.
void TPerspectiveData::moveFloorOnePoint(int32_t command) {
  if (FTmpVanishings.empty()) return;
  SPersGridData& g = FTmpGridPoint;
  TPointF* F[4] = {&g.floorPoint1.pos, &g.floorPoint2.pos, &g.floorPoint3.pos, &g.floorPoint4.pos};
  const int k = (command >= pecFloorCtrl1 ? command - pecFloorCtrl1 : command - pecFloor1);
  if (k < 0 || k > 3) return;
  // Dragged corner C, its neighbour on the same guide line D, on the same edge N, and the opposite O.
  static const int kD[4] = {2, 3, 0, 1}, kN[4] = {1, 0, 3, 2}, kO[4] = {3, 2, 1, 0};
  SVanishingPoint& v = FTmpVanishings[0];
  TPointF C = *F[k];
  if (command >= pecFloorCtrl1) {
    const TPointF e = FTmpEyeLevel.movePoint.pos;
    const float a = FTmpEyeLevel.angle;
    TPointF V{};
    // With the eye level at y 0, corners 1 (0,100) and 3 (25,50) put the vanishing point at
    // (50,0). Corner 2 at (100,100) then draws corner 4 along y 50 to (75,50).
    if (meetFinite(C, *F[kD[k]], e, {e.x + 10 * std::cos(a), e.y + 10 * std::sin(a)}, V)) {
      v.vanishingPoint.pos = V;
      TPointF& O = *F[kO[k]];
      meetFinite(*F[kN[k]], V, O, {O.x + 10 * std::cos(a), O.y + 10 * std::sin(a)}, O);
    }
  }
  const TPointF V0 = v.vanishingPoint.pos;
  const bool line1 = k == 0 || k == 2;
  reaim(line1 ? v.persLine1 : v.persLine2, V0, C);
  if (command >= pecFloorCtrl1) reaim(line1 ? v.persLine2 : v.persLine1, V0, *F[kN[k]]);
}

void TPerspectiveData::moveFloorTwoPoint(int32_t command) {
  if (FTmpVanishings.size() < 2) return;
  SPersGridData& g = FTmpGridPoint;
  if (command >= pecFloor1 && command <= pecFloor4) {
    const TPointF e = FTmpEyeLevel.movePoint.pos;
    const float a = FTmpEyeLevel.angle;
    const TPointF e2{e.x + 10 * std::cos(a), e.y + 10 * std::sin(a)};
    // Edges 1-3 and 1-2 fix the vanishing points on the unchanged eye level. An edge parallel to
    // it has no meeting point and leaves the old one in place.
    meetFinite(e, e2, g.floorPoint1.pos, g.floorPoint3.pos, FTmpVanishings[0].vanishingPoint.pos);
    meetFinite(e, e2, g.floorPoint1.pos, g.floorPoint2.pos, FTmpVanishings[1].vanishingPoint.pos);
  }
  for (int k = 0; k < 2; ++k) {
    SVanishingPoint& v = FTmpVanishings[size_t(k)];
    reaim(v.persLine1, v.vanishingPoint.pos, g.floorPoint1.pos);
    reaim(v.persLine2, v.vanishingPoint.pos, g.floorPoint4.pos);
  }
}

void TPerspectiveData::movePointFloor(TPointF f1, TPointF f2, TPointF f3, TPointF f4, int32_t command) {
  if (command == pecNone) return;
  if (isFloorCommand(command)) {
    SPersGridData& g = FTmpGridPoint;
    g.floorPoint1.pos = f1;
    g.floorPoint2.pos = f2;
    g.floorPoint3.pos = f3;
    g.floorPoint4.pos = f4;
    if (rulerType() == typeRulerPersOne)
      moveFloorOnePoint(command);
    else
      moveFloorTwoPoint(command);
    // Vanishing points are settled before this, because the limit and the wall tops of two- and
    // three-point rulers read them.
    updateWidthPoint();
    limitTmpWidthPoint();
    updateHeightPoints();
  }
  refreshViewLines();
}

}  // namespace zv
