// The perspective floor grid (equally deep cells by the diagonal construction),
// the one-point depth lines and the walls standing on the floor, in view pixels.
#include <algorithm>
#include <cmath>

#include "rulers/Perspective.h"
#include "rulers/rulerDraw.h"

namespace zv {
namespace {

// No view can hold more distinct lines than this; it bounds every loop below
// whatever a damaged ruler holds.
constexpr int32_t kMaxSteps = 1 << 16;

TPointF plus(TPointF p, TPointF d, float k) {
  return {p.x + k * d.x, p.y + k * d.y};
}
}  // namespace

// Unit vector square to the eye level in the view. With no turn it is (0, 1); the flip makes it
// (0, -1), which is the same line walked the other way.
TPointF TPerspectiveData::viewUp() const {
  float s = FCanvasViewRad - FViewEyeLevel.angle;
  if (FCanvasFlipHorizon) s = kRulerPi - s;
  return {std::sin(s), std::cos(s)};
}

// Returns the step between depth lines or wall lines in view pixels, or a fixed 10 or 1 when the
// construction fails. The three-point result can be negative, and its sign carries the direction.
float TPerspectiveData::getWallSpacing(size_t a, const std::vector<TPointF>& base) const {
  const TPointF eye = FViewEyeLevel.movePoint.pos;
  float s = FCanvasViewRad - FViewEyeLevel.angle;
  if (FCanvasFlipHorizon) s = kRulerPi - s;
  const SPersGridData& g = FViewGridPoint;
  if (rulerType() == typeRulerPersOne) {
    const TPointF f1t = rotatedAbout(FTmpGridPoint.floorPoint1.pos, FTmpEyeLevel.movePoint.pos, -FTmpEyeLevel.angle);
    // The ratio comes from the editing copy, so it does not depend on zoom. A floor point 180
    // below the eye with screenDistance 450 gives 0.2; in a view at double size, 360 below, D
    // becomes 180 / 0.2 = 900.
    const float q = ((f1t.y - FTmpEyeLevel.movePoint.pos.y) / 2) / FTmpGridPoint.screenDistance;
    if (q == 0 || !finiteF(q)) return 10;
    const TPointF f1 = rotatedAbout(g.floorPoint1.pos, eye, s), w = rotatedAbout(g.widthPoint.pos, eye, s);
    const float D = ((f1.y - eye.y) / 2) / q;
    const TPointF h{eye.x - D, f1.y}, m{eye.x - D, w.y};
    TPointF t{};
    // The line from the eye through the width handle's height at distance D is extended to the
    // floor edge's height. With D 900, edge 360 and handle 300 below the eye, it lands 180 further
    // out, which is the spacing.
    if (!meetFinite(eye, m, h, {h.x + 10, h.y}, t)) return 10;
    return std::fabs(h.x - t.x);
  }
  if (FViewVanishings.size() < 2 || base.size() < 2) return 1;
  const TPointF Wt = a == 0 ? g.heightPoint1.pos : g.heightPoint2.pos;
  if (rulerType() == typeRulerPersTwo) {
    const TPointF u = viewUp(), v0 = FViewVanishings[0].vanishingPoint.pos,
                  v1 = FViewVanishings[1].vanishingPoint.pos;
    const TPointF f1 = g.floorPoint1.pos;
    TPointF P{};
    if (!meetFinite(v0, v1, f1, plus(f1, u, 10), P)) return 1;
    const float e0 = std::sqrt(dist2(v0, P)), e1 = std::sqrt(dist2(v1, P));
    // This is a leg of the right triangle whose hypotenuse joins the vanishing points and whose
    // altitude foot is P. Parts of 90 and 160 give legs of 150 and 200 over 250.
    const float R = std::sqrt((a == 0 ? e0 : e1) * (e0 + e1));
    const TPointF Mp = plus(a == 0 ? v0 : v1, u, R);
    TPointF Xp{};
    // The line from the measuring point through the first cell mark carries the cell's depth onto
    // the wall's front upright.
    if (!meetFinite(Mp, base[1], base[0], Wt, Xp)) return 1;
    return std::sqrt(dist2(Xp, base[0]));
  }
  if (rulerType() != typeRulerPersThree || FViewVanishings.size() < 3) return 1;
  // Turning everything about the eye levels the horizon, so plain x and y differences can serve as
  // distances below.
  const TPointF v0 = rotatedAbout(FViewVanishings[0].vanishingPoint.pos, eye, s);
  const TPointF v1 = rotatedAbout(FViewVanishings[1].vanishingPoint.pos, eye, s);
  const TPointF v2 = rotatedAbout(FViewVanishings[2].vanishingPoint.pos, eye, s);
  const TPointF f1 = rotatedAbout(g.floorPoint1.pos, eye, s), wt = rotatedAbout(Wt, eye, s), w = rotatedAbout(g.widthPoint.pos, eye, s);
  const TPointF V = a == 0 ? v0 : v1, O = a == 0 ? v1 : v0;
  TPointF P{}, Q{}, Bp{}, Xp{};
  if (!meetFinite(v0, v1, f1, {f1.x, f1.y + 10}, P)) return 1;
  const float e0 = std::fabs(v0.x - P.x), e1 = std::fabs(v1.x - P.x);
  const TPointF Mp{V.x, V.y + std::sqrt((a == 0 ? e0 : e1) * (e0 + e1))};
  if (!meetFinite(f1, V, O, w, Q) || !meetFinite(Mp, Q, f1, {f1.x, f1.y + 10}, Bp)) return 1;
  float r = std::fabs(Bp.y - f1.y);
  // The step turns negative when the height handle lies on the far side of the wall's foot from
  // the third vanishing point. drawFloorGrid steps from f1 towards that point for positive values.
  if (meetFinite(v2, wt, f1, O, Xp) && ((v2.y < f1.y && Xp.y < wt.y) || (v2.y > f1.y && Xp.y > wt.y))) r = -r;
  return r;
}

// Draws one direction of the floor and the wall that recedes to vanishing point a. The second pass
// swaps floor points 2 and 3. Base points are gathered even when the floor is hidden, because the
// wall needs them.
void TPerspectiveData::drawFloorGrid(TMTC& dst, size_t a) {
  const TArrayVanishingPoint& vv = FViewVanishings;
  const bool one = rulerType() == typeRulerPersOne, three = rulerType() == typeRulerPersThree;
  if (a > 1 || a >= vv.size() || (!one && vv.size() < 2) || (three && vv.size() < 3)) return;
  const SPersGridData& g = FViewGridPoint;
  const TPointF V = vv[a].vanishingPoint.pos, O = one ? TPointF{} : vv[1 - a].vanishingPoint.pos;
  const TPointF V2 = three ? vv[2].vanishingPoint.pos : TPointF{};
  const TPointF f1 = g.floorPoint1.pos, f2 = g.floorPoint2.pos, f3 = g.floorPoint3.pos,
                f4 = g.floorPoint4.pos;
  const TPointF w = g.widthPoint.pos, Wt = a == 0 ? g.heightPoint1.pos : g.heightPoint2.pos;
  const float L = onScreen(FViewEyeLevel.angle);
  const TPointF dl{std::cos(L), std::sin(L)}, u = viewUp();
  const TPointF C0 = a == 0 ? f2 : f3, S = a == 0 ? f3 : f2;
  auto across = [&](TPointF q) { return one ? plus(q, dl, 10) : O; };
  // T is a squared distance, to be compared with dist2. Scale 1 gives 2.25 squared, about 5.06;
  // scale 2 gives 9.
  const float tl = std::max(FCanvasViewScale, 1.5f) * 1.5f, T = std::max(tl * tl, 1.0f);
  const bool floorVis = g.floorVisible;
  const uint32_t fc = g.floorColor;

  TPointF D{}, B{}, G0{};
  if (!meetFinite(w, across(w), f1, V, D) || !meetFinite(w, across(w), C0, V, B)) return;
  TPointF E = f1, C = C0;
  // The diagonals of the first cell cross at its centre. The line from there to V halves every
  // later cross line.
  if (!meetFinite(E, B, C, D, G0)) return;
  if (one && floorVis) drawGuideLine(dst, E, C, fc);
  if (floorVis) drawGuideLine(dst, D, B, fc);
  const float dmax = dist2(f1, S);
  // A handle lying exactly on the third vanishing point gives no direction, so floor point 2 takes
  // its place.
  const TPointF wallTo = three ? (Wt == V2 ? f2 : V2) : plus(Wt, u, 10);
  TPointF b{};
  if (!meetFinite(f1, C0, Wt, wallTo, b)) return;
  std::vector<TPointF> base{b};
  for (int32_t step = 0; step < kMaxSteps; ++step) {
    TPointF M{}, F{}, G{};
    // A diagonal from the near corner through the middle of the far edge hits the other side one
    // cell further on. Without foreshortening, a first edge at depth 5 puts the next at 10.
    if (!meetFinite(D, B, V, G0, M) || !meetFinite(E, M, V, C0, F)) break;
    if (!meetFinite(F, one ? plus(F, dl, 10) : O, V, f1, G)) break;
    // The old far edge must become the near edge before D and B are overwritten.
    E = D;
    C = B;
    D = G;
    B = F;
    // Cells shrink towards V, so the loop stops once they are too thin to tell apart.
    if (dist2(D, E) <= T || dist2(B, C) <= T) break;
    if (base.size() < 1023) {
      TPointF p{};
      if (!meetFinite(b, V, C, E, p)) return;
      base.push_back(p);
    }
    if (dist2(f1, D) >= dmax) break;
    if (floorVis) drawGuideLine(dst, D, B, fc);
  }
  if (one && floorVis) drawGuideLine(dst, f3, f4, fc);
  TPointF last{};
  // The wall's foot line is closed at the floor's far edge, so base has at least two entries,
  // running from front to back.
  if (!meetFinite(b, V, a == 0 ? f4 : f2, a == 0 ? f3 : f4, last)) return;
  base.push_back(last);
  const float x = getWallSpacing(a, base);
  // A spacing of zero or a damaged one steps nowhere: the spaced lines are left out.
  const bool spaced = finiteF(x) && x != 0;

  if (one && floorVis && spaced && x > 0) {
    const TPointF m{(f1.x + f2.x) / 2, (f1.y + f2.y) / 2};
    TPointF Vf{};
    if (meetFinite(V, m, f3, f4, Vf)) {
      drawGuideLine(dst, m, Vf, fc);
      const float T1 = std::max(FCanvasViewScale, 1.0f) * std::max(FCanvasViewScale, 1.0f);
      for (int side = 0; side < 2; ++side) {
        // Lines step outwards from the middle while they stay inside half the edge. A half of 100
        // with spacing 30 gives lines at 30, 60 and 90 on each side.
        const float K = std::sqrt(dist2(m, side ? f2 : f1)), k = side ? x : -x;
        TPointF q = m, lastFar = Vf;
        float sum = 0;
        bool failed = false;
        for (int32_t step = 0; step < kMaxSteps; ++step) {
          sum += x;
          if (sum >= K) break;
          q = plus(q, dl, k);
          TPointF nearP{}, farP{};
          if (!meetFinite(V, q, f1, f2, nearP) || !meetFinite(V, q, f3, f4, farP)) {
            failed = true;
            break;
          }
          // A line whose far end is too close to the last one drawn is skipped, and lastFar stays
          // put so that small gaps add up.
          if (dist2(farP, lastFar) > T1) {
            drawGuideLine(dst, nearP, farP, fc);
            lastFar = farP;
          }
        }
        if (failed && side == 0) break;
      }
    }
  }

  const bool wallVis = a == 0 ? g.wall1Visible : g.wall2Visible;
  if (!wallVis || (a == 1 && one)) return;
  const uint32_t wc = a == 0 ? g.wall1Color : g.wall2Color;
  const TPointF P0 = base.front(), Pn = base.back();
  if (!three) {
    for (const TPointF& p : base) {
      TPointF top{};
      if (meetFinite(V, Wt, p, plus(p, u, 10), top)) drawGuideLine(dst, p, top, wc);
    }
    drawGuideLine(dst, P0, Pn, wc);
    if (spaced) {
      const TPointF eye = FViewEyeLevel.movePoint.pos;
      float s = FCanvasViewRad - FViewEyeLevel.angle;
      if (FCanvasFlipHorizon) s = kRulerPi - s;
      const TPointF wt = rotatedAbout(Wt, eye, s), p0 = rotatedAbout(P0, eye, s);
      // The sign makes the steps lead from the wall's foot towards the height handle, whichever
      // side it is on; Hh is the distance to cover.
      const float e = wt.y >= p0.y ? x : -x, Hh = std::sqrt(dist2(P0, Wt));
      TPointF q = P0;
      float acc = 0;
      for (int32_t step = 0; step < kMaxSteps; ++step) {
        acc += std::fabs(e);
        if (acc >= Hh) break;
        q = plus(q, u, e);
        TPointF k{};
        if (!meetFinite(q, V, Pn, plus(Pn, u, 10), k)) return;
        drawGuideLine(dst, q, k, wc);
      }
    }
    TPointF tp{};
    if (meetFinite(V, Wt, Pn, plus(Pn, u, 10), tp)) drawGuideLine(dst, tp, Wt, wc);
    return;
  }
  for (const TPointF& p : base) {
    TPointF top{};
    if (meetFinite(V, Wt, V2, p, top)) drawGuideLine(dst, p, top, wc);
  }
  drawGuideLine(dst, P0, Pn, wc);
  const float gAng = angleOfPointsF(V2, f1);
  const TPointF q0{f1.x - x * std::cos(gAng), f1.y - x * std::sin(gAng)};
  TPointF P1{}, N1{}, F1{}, Cc{};
  if (spaced && meetFinite(q0, O, P0, V2, P1) && meetFinite(P1, V, V2, P0, N1) && meetFinite(P1, V, V2, Pn, F1) &&
      meetFinite(P0, F1, N1, Pn, Cc)) {
    // Hw stays squared because it is compared with dist2 results.
    const float Hw = dist2(P0, Wt);
    if (dist2(P0, N1) < Hw) drawGuideLine(dst, N1, F1, wc);
    TPointF I = P0, K = Pn, M = N1, R = F1;
    for (int32_t step = 0; step < kMaxSteps; ++step) {
      TPointF Mm{}, Fn{}, Nn{};
      // The floor's diagonal construction again, now climbing the wall: Cc is the first cell's
      // centre, and the uprights run to V2 instead of along viewUp.
      if (!meetFinite(M, R, Cc, V2, Mm) || !meetFinite(I, Mm, Pn, V2, Fn) || !meetFinite(Fn, V, P0, V2, Nn)) break;
      I = M;
      K = R;
      M = Nn;
      R = Fn;
      // Written as a negated test so that a NaN distance also ends the loop.
      if (!(dist2(M, I) > T && dist2(R, K) > T && dist2(P0, M) < Hw)) break;
      drawGuideLine(dst, M, R, wc);
    }
  }
  TPointF tp{};
  if (meetFinite(V, Wt, V2, Pn, tp)) drawGuideLine(dst, tp, Wt, wc);
}

}  // namespace zv
