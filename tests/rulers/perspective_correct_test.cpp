// Corrections of dragged perspective handles and the floor-corner limits,
// against positions worked out by hand on a floor of round numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "pixels/TTC.h"
#include "rulers/Perspective.h"

namespace zvt_rulers_perspective_correct_test {

namespace {

using namespace zv;
constexpr double kDeg = M_PI / 180;

void expectNear(TPointF p, double x, double y, double tol = 2e-3) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}
TPointF dirPt(TPointF o, double deg, double len) {
  return {float(o.x + len * std::cos(deg * kDeg)), float(o.y + len * std::sin(deg * kDeg))};
}
sFSize offset(TPointF from, TPointF to) {
  return {to.x - from.x, to.y - from.y};
}

// A two-point floor of round numbers: eye (500, 400) level, vanishing points
// (200, 400) and (800, 400); corners f1 (500, 700), f2 (600, 600) on the line to
// vanishing point 1, f3 (400, 600) on the line to 0, f4 (500, 550) where the
// lines from 0 through f2 and from 1 through f3 cross. Guide handles 100 px out.
// With three, vanishing point 2 lies straight above at (500, -200).
TPerspectiveData roundFloor(bool three = false) {
  TPerspectiveData r;
  if (three)
    r.initThreePointParam(sRect{0, 0, 1000, 800});
  else
    r.initTwoPointParam(sRect{0, 0, 1000, 800});
  if (three) r.FVanishingPoints[2].vanishingPoint.pos = {500, -200};
  r.FEyeLevel.movePoint.pos = {500, 400};
  r.FEyeLevel.rotPoint1.pos = {600, 400};
  r.FEyeLevel.rotPoint2.pos = {400, 400};
  r.FEyeLevel.angle = 0;
  const TPointF V[2] = {{200, 400}, {800, 400}};
  const double a1[2] = {45, 135},
               a2[2] = {std::atan2(150.0, 300.0) / kDeg, 180 - std::atan2(150.0, 300.0) / kDeg};
  for (int k = 0; k < 2; ++k) {
    SVanishingPoint& v = r.FVanishingPoints[size_t(k)];
    v.vanishingPoint.pos = V[k];
    v.persLine1.angle = float(a1[k] * kDeg);
    v.persLine1.movePoint.pos = dirPt(V[k], a1[k], 100);
    v.persLine2.angle = float(a2[k] * kDeg);
    v.persLine2.movePoint.pos = dirPt(V[k], a2[k], 100);
  }
  SPersGridData& g = r.FGridPoint;
  g.floorPoint1.pos = {500, 700};
  g.floorPoint2.pos = {600, 600};
  g.floorPoint3.pos = {400, 600};
  g.floorPoint4.pos = {500, 550};
  g.heightPoint1.pos = {500, 500};
  g.heightPoint2.pos = {500, 500};
  g.widthPoint.pos = {500, 620};
  r.FLockHeight = false;
  r.prepareMovePoint();
  return r;
}

TEST(PerspectiveCorrect, RoundFloorIsValid) {
  TPerspectiveData r = roundFloor();
  EXPECT_TRUE(r.isValidFloor(false));
  TPointF d{};
  ASSERT_TRUE(r.getDiagonalPoint(d, false));
  expectNear(d, 500, 400);  // equal distances: the middle of the vanishing points
}

TEST(PerspectiveCorrect, VanishingPointsSlideOnTheEyeLevel) {
  // A turned eye level: eye (500, 400) at 0.3 rad, vanishing point 0 300 px back along it.
  TPerspectiveData r = roundFloor();
  const double a = 0.3;
  const TPointF E{500, 400};
  r.FEyeLevel.angle = float(a);
  r.FEyeLevel.rotPoint1.pos = dirPt(E, a / kDeg, 100);
  r.FVanishingPoints[0].vanishingPoint.pos = dirPt(E, a / kDeg + 180, 300);
  r.prepareMovePoint();
  const TPointF base = r.FVanishingPoints[0].vanishingPoint.pos;
  const sFSize mv{30, 50};
  // The foot of base + mv on the eye line: E + ((c - E) . u) u.
  const double cx = base.x + mv.x - E.x, cy = base.y + mv.y - E.y;
  const double t = cx * std::cos(a) + cy * std::sin(a);
  expectNear(r.getCorrectpos(mv, 0, pecVanishingPoint, 0), E.x + t * std::cos(a), E.y + t * std::sin(a));

  // The vertical vanishing point of a three-point ruler moves freely; Shift keeps it level.
  TPerspectiveData q;
  q.initThreePointParam(sRect{0, 0, 1000, 800});
  q.prepareMovePoint();
  const TPointF v2 = q.FVanishingPoints[2].vanishingPoint.pos;
  expectNear(q.getCorrectpos({13, -7}, 2, pecVanishingPoint, 0), v2.x + 13, v2.y - 7);
  expectNear(q.getCorrectpos({30, 10}, 2, pecVanishingPoint, ssShift), v2.x + 30, v2.y);
  // Floor commands and unknown indices give (0, 0).
  expectNear(q.getCorrectpos({30, 10}, 0, pecFloor2, 0), 0, 0);
  expectNear(q.getCorrectpos({30, 10}, 7, pecVanishingPoint, 0), 0, 0);
}

TEST(PerspectiveCorrect, GuideHandlesKeepTheirOrderAndSide) {
  TPerspectiveData r = roundFloor();
  const SVanishingPoint& v = r.FVanishingPoints[0];
  const TPointF V{200, 400};
  const double A2 = std::atan2(150.0, 300.0) / kDeg;  // 26.565 degrees
  // Line 1 dragged to 20 degrees, past line 2: it stops on the ray 0.5 degree steeper
  // than line 2, at the foot of the dragged point on that ray.
  {
    const TPointF c = dirPt(V, 20, 100);
    const double L = A2 + 0.5;
    expectNear(r.getCorrectpos(offset(v.persLine1.movePoint.pos, c), 0, pecLine1Move, 0),
               V.x + 100 * std::cos((L - 20) * kDeg) * std::cos(L * kDeg),
               V.y + 100 * std::cos((L - 20) * kDeg) * std::sin(L * kDeg));
  }
  // Line 2 dragged to 50 degrees, past line 1 at 45: it stops at 44.5.
  {
    const TPointF c = dirPt(V, 50, 100);
    const double L = 44.5;
    expectNear(r.getCorrectpos(offset(v.persLine2.movePoint.pos, c), 0, pecLine2Move, 0),
               V.x + 100 * std::cos(5.5 * kDeg) * std::cos(L * kDeg),
               V.y + 100 * std::cos(5.5 * kDeg) * std::sin(L * kDeg));
  }
  // A handle dragged behind its vanishing point stays 1 px in front of it.
  expectNear(r.getCorrectpos(offset(v.persLine1.movePoint.pos, {150, 500}), 0, pecLine1Move, 0), 201, 500);

  // Turning line 1 (its handle e below the eye level): aimed 30 degrees upward it is
  // clamped to 0.5 degree, aimed at 100 degrees to 89.5; the handle lands 10 px from e.
  const TPointF e = v.persLine1.movePoint.pos, rot1 = v.persLine1.rotPoint1.pos;
  const struct {
    int cmd;
    double aim, expectDeg;
  } turns[] = {{pecLine1Rot1, -30, 0.5}, {pecLine1Rot1, 100, 89.5}, {pecLine1Rot2, 150, 0.5 - 180}};
  for (const auto& t : turns) {
    const TPointF base = t.cmd == pecLine1Rot1 ? rot1 : v.persLine1.rotPoint2.pos;
    const TPointF got = r.getCorrectpos(offset(base, dirPt(e, t.aim, 50)), 0, t.cmd, 0);
    const TPointF want = dirPt(e, t.expectDeg, 10);
    expectNear(got, want.x, want.y);
  }
  // Within the range the turn is left alone.
  const TPointF free = dirPt(e, 60, 50);
  expectNear(r.getCorrectpos(offset(rot1, free), 0, pecLine1Rot1, 0), free.x, free.y);

  // Line 2 turned above the level is clamped to 0.5 degree; turned so steep that
  // line 1 would lean past 89.5 degrees from its new vanishing point, it is refitted
  // through the point where a line at 89.5 degrees through line 1's handle meets the eye level.
  const TPointF e2 = v.persLine2.movePoint.pos, g = v.persLine1.movePoint.pos;
  const TPointF base2 = v.persLine2.rotPoint1.pos;
  const TPointF up = dirPt(e2, 0.5, 10);
  expectNear(r.getCorrectpos(offset(base2, dirPt(e2, -10, 50)), 0, pecLine2Rot1, 0), up.x, up.y);
  const double px = g.x - (g.y - 400) / std::tan(89.5 * kDeg);
  const double refit = std::atan2(e2.y - 400, e2.x - px) / kDeg;
  const TPointF steep = dirPt(e2, refit, 10);
  expectNear(r.getCorrectpos(offset(base2, dirPt(e2, 80, 50)), 0, pecLine2Rot1, 0), steep.x, steep.y);

  // One-point: a guide handle below the eye level stops 1 px below it.
  TPerspectiveData o;
  o.initOnePointParam(sRect{0, 0, 1000, 800});
  o.prepareMovePoint();
  const TPointF m1 = o.FVanishingPoints[0].persLine1.movePoint.pos;
  expectNear(o.getCorrectpos({0, -200}, 0, pecLine1Move, 0), m1.x, 81);
}

TEST(PerspectiveCorrect, WallTopsLockAndLimit) {
  TPerspectiveData r = roundFloor();
  // Ctrl slides heightPoint1 on its line to vanishing point 1 (slope -1/3).
  expectNear(r.getCorrectpos({30, -40}, -1, pecHeight1, ssCtrl), 530, 490);
  // Past f2 it stops above f2, still on that line.
  expectNear(r.getCorrectpos({150, 0}, -1, pecHeight1, ssCtrl), 600, 500 - 100.0 / 3);
  r.FLockHeight = true;
  expectNear(r.getCorrectpos({150, 0}, -1, pecHeight1, 0), 600, 500 - 100.0 / 3);
  r.FLockHeight = false;
  // Unlocked only x is held between f1 and f2.
  expectNear(r.getCorrectpos({150, -20}, -1, pecHeight1, 0), 600, 480);
  expectNear(r.getCorrectpos({-150, -20}, -1, pecHeight1, 0), 500, 480);
  // heightPoint2 between f3 and f1.
  expectNear(r.getCorrectpos({-150, -20}, -1, pecHeight2, 0), 400, 480);

  // Three-point: the wall top runs on lines to (500, -200). Dragged outside the wall it
  // goes onto the line through f2 at its own height; above the vanishing point it stops
  // 0.1 px below it; below the floor edge f1-V1 it stops on that edge.
  TPerspectiveData t = roundFloor(true);
  expectNear(t.getCorrectpos({200, 0}, -1, pecHeight1, 0), 587.5, 500);
  expectNear(t.getCorrectpos({0, -800}, -1, pecHeight1, 0), 500, -199.9);
  expectNear(t.getCorrectpos({60, 180}, -1, pecHeight1, 0), 524000.0 / 940, 1200 - 524000.0 / 940);

  TPerspectiveData o;
  o.initOnePointParam(sRect{0, 0, 1000, 800});
  o.prepareMovePoint();
  const TPointF h = o.FGridPoint.heightPoint1.pos;
  expectNear(o.getCorrectpos({1000, 5}, -1, pecHeight1, 0), o.FGridPoint.floorPoint2.pos.x, h.y + 5);
}

TEST(PerspectiveCorrect, WidthHorizonAndGroundProjections) {
  TPerspectiveData r = roundFloor();
  // The centre line runs from f1 to the diagonal point (500, 400): x = 500.
  expectNear(r.getCorrectpos({17, -30}, -1, pecWidth, 0), 500, 590);
  // Past the far edge (the lines from the vanishing points meet x = 500 at y = 550)
  // it stops 0.1 px inside.
  expectNear(r.getCorrectpos({17, -100}, -1, pecWidth, 0), 500, 550.1);
  const TPointF hz = r.FGridPoint.horizonLevel.pos, gr = r.FGridPoint.groundLevel.pos;
  expectNear(r.getCorrectpos({40, 25}, -1, pecHorizonLevel, 0), 500, hz.y + 25);
  expectNear(r.getCorrectpos({40, 25}, -1, pecGroundLevel, 0), gr.x, gr.y + 25);
}

TEST(PerspectiveCorrect, FloorCornerLimits) {
  TPerspectiveData r = roundFloor();
  const struct {
    int cmd;
    TPointF in;
    double x, y;
  } cases[] = {
      {pecFloorCtrl2, {850, 500}, 799.5, 550.5},  // Ctrl: short of vanishing point 1, above f4
      {pecFloor2, {850, 500}, 850, 550.5},        // plain: vanishing point 1 follows, x free
      {pecFloor4, {500, 380}, 500, 400.5},        // f4 stays below the eye level
      {pecFloor1, {700, 500}, 599.5, 601},        // f1 stays the lowest corner, left of f2
      {pecFloorCtrl3, {150, 650}, 200.5, 650},    // Ctrl: f3 short of vanishing point 0
      {pecFloor3, {450, 620}, 450, 620},          // inside: unchanged
  };
  for (const auto& c : cases) {
    TPointF p = c.in;
    r.limitFloorPoint(p, c.cmd);
    expectNear(p, c.x, c.y);
  }
  TPointF p{1, 2};
  r.limitFloorPoint(p, pecHeight1);
  expectNear(p, 1, 2);

  // One-point, floor below the eye (80): f1 above f3 (y 240) stays 1 px below it;
  // f3 above the eye stays 1 px below the eye; f3 below f1 (y 720) stays 1 px above.
  TPerspectiveData o;
  o.initOnePointParam(sRect{0, 0, 1000, 800});
  o.prepareMovePoint();
  const struct {
    int cmd;
    TPointF in;
    double y;
  } one[] = {{pecFloor1, {300, 100}, 241},
             {pecFloorCtrl3, {457, 50}, 81},
             {pecFloor3, {457, 800}, 719},
             {pecFloor2, {700, 700}, 700}};
  for (const auto& c : one) {
    TPointF q = c.in;
    o.limitFloorPoint(q, c.cmd);
    expectNear(q, c.in.x, c.y);
  }
}

TEST(PerspectiveCorrect, DependentCornersFollow) {
  // Two-point: f2 moved along its line to vanishing point 1; f4 becomes the cross of
  // the line from 0 through the new f2 (slope 1/3) and the line from 1 through f3.
  TPerspectiveData r = roundFloor();
  r.FTmpGridPoint.floorPoint2.pos = {650, 550};
  r.correctFloorPoints({}, pecFloor2);
  expectNear(r.FTmpGridPoint.floorPoint4.pos, 560, 520);
  expectNear(r.FTmpGridPoint.floorPoint3.pos, 400, 600);

  // One-point, Ctrl on corner 1: only f2 moves, to f1's height on its own line to the vanishing point.
  TPerspectiveData o;
  o.initOnePointParam(sRect{0, 0, 1000, 800});
  o.prepareMovePoint();
  const TPointF V = o.FVanishingPoints[0].vanishingPoint.pos, f2 = o.FTmpGridPoint.floorPoint2.pos;
  o.FTmpGridPoint.floorPoint1.pos = {300, 760};
  const SPersGridData before = o.FTmpGridPoint;
  o.correctFloorPoints({}, pecFloorCtrl1);
  const double t = (760 - V.y) / (f2.y - V.y);
  expectNear(o.FTmpGridPoint.floorPoint2.pos, V.x + t * (f2.x - V.x), 760);
  EXPECT_EQ(o.FTmpGridPoint.floorPoint3.pos, before.floorPoint3.pos);
  EXPECT_EQ(o.FTmpGridPoint.floorPoint4.pos, before.floorPoint4.pos);
}

TEST(PerspectiveCorrect, FloorCornerDrag) {
  TPerspectiveData r = roundFloor();
  TPointF f[4];
  // Alt: f1 moves along the nearer of its two edges (f1-f2 here: foot (530, 670)).
  r.getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], {40, -20}, pecFloor1, ssAlt);
  expectNear(f[0], 530, 670);
  expectNear(f[1], 600, 600);
  expectNear(f[2], 400, 600);
  expectNear(f[3], 500, 550);
  // Shift with a level eye line: along it.
  r.getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], {30, 10}, pecFloor2, ssShift);
  expectNear(f[1], 630, 600);

  // A plain drag of f2 to (630, 570): the first step gives the corner; the dependent
  // f4 follows from the editing copy the move left, so the next step puts it where
  // the line from 0 through (630, 570) crosses the line from 1 through f3.
  r.getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], {30, -30}, pecFloor2, 0);
  expectNear(f[1], 630, 570);
  expectNear(f[3], 500, 550);
  r.movePointFloor(f[0], f[1], f[2], f[3], pecFloor2);
  expectNear(r.FTmpVanishings[1].vanishingPoint.pos, 800, 400);
  r.getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], {30, -30}, pecFloor2, 0);
  expectNear(f[3], 41200.0 / 77, 800 - 20600.0 / 77);
  // Other commands write nothing.
  const TPointF keep = f[0];
  r.getCorrectposFLoor(&f[0], nullptr, nullptr, nullptr, {5, 5}, pecHeight1, 0);
  EXPECT_EQ(f[0], keep);
}

// The wall of vanishing point 0 on the round floor with its top over f1 at (500, 500):
// base f1 (500, 700) to f3 (400, 600); top from (400, 466.67) to (500, 500); verticals at
// x = 500, at the first cross line's corner (450, 650) and at f3; horizontals every
// 60·sqrt(2) px up the near edge (the measuring point sits 424.26 px below vanishing
// point 0), running to vanishing point 0 and stopping at x = 400.
TEST(PerspectiveGridDraw, TwoPointWallLines) {
  TPerspectiveData r = roundFloor();
  r.FGridPoint.widthPoint.pos = {450, 650};
  r.prepareMovePoint();
  r.completeMovePoint();
  r.FViewEyeLevel = r.FEyeLevel;
  r.FViewVanishings = r.FVanishingPoints;
  r.FViewGridPoint = r.FGridPoint;
  r.FViewEyeLevel.visible = false;
  for (auto& v : r.FViewVanishings) v.persLine1.visible = v.persLine2.visible = false;
  SPersGridData& g = r.FViewGridPoint;
  g.floorVisible = false;
  g.wall1Visible = true;
  g.wall2Visible = false;
  const uint32_t col = 0xFF112233u;
  g.wall1Color = col;
  g.wall2Color = 0xFF445566u;
  TTC c(1000, 800, true);
  c.fillAll(0x00FFFFFFu);
  r.drawPers(c, 0, 1, false, false);
  auto near = [&](double x, double y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (c.getColor(int(x) + dx, int(y) + dy) == col) return true;
    return false;
  };
  const double h1 = 700 - 60 * std::sqrt(2.0), h2 = 700 - 120 * std::sqrt(2.0);
  const struct {
    double x0, y0, x1, y1;
  } lines[] = {
      {500, 700, 400, 600},                         // base
      {400, 400 + 200.0 / 3, 500, 500},             // top edge
      {500, 700, 500, 500},                         // near vertical
      {450, 650, 450, 400 + 250.0 / 3},             // first cross line
      {400, 600, 400, 400 + 200.0 / 3},             // far vertical
      {500, h1, 400, h1 - 100 * (h1 - 400) / 300},  // horizontals
      {500, h2, 400, h2 - 100 * (h2 - 400) / 300},
  };
  for (const auto& l : lines)
    for (double t : {0.1, 0.5, 0.9})
      EXPECT_TRUE(near(l.x0 + t * (l.x1 - l.x0), l.y0 + t * (l.y1 - l.y0)))
          << l.x0 << "," << l.y0 << " t " << t;
  // Nothing of the wall above its top, below its base or beyond f3.
  for (TPointF p :
       {TPointF{450, 470}, TPointF{500, 490}, TPointF{500, 710}, TPointF{380, 550}, TPointF{550, 600}})
    EXPECT_NE(c.getColor(int(p.x), int(p.y)), col) << p.x << "," << p.y;
  // A third horizontal would start 254.6 px up, above the wall top.
  EXPECT_FALSE(near(450, 700 - 180 * std::sqrt(2.0) - 50 * (700 - 180 * std::sqrt(2.0) - 400) / 300));
}

}  // namespace

}  // namespace zvt_rulers_perspective_correct_test
