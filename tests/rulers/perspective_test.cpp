/*
 * Checks the perspective ruler by building it with one, two or three vanishing points, mostly on a
 * 1000 by 800 rectangle, and comparing the results with geometry worked out by hand. The ruler
 * holds stored values, an editing copy (FTmp) and a view copy (FView). prepareMovePoint loads the
 * editing copy from the stored values, movePoint changes that copy, and completeMovePoint runs
 * before the tests that hit or draw the view copy. Snapping takes two calls in order: the first
 * chooses a direction from the start of the stroke or box, the second moves the points.
 */
#include "rulers/Perspective.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pixels/TTC.h"

namespace zvt_rulers_perspective_test {

namespace {

using namespace zv;
constexpr float kPi = 3.14159265358979f;

// A failure is reported at the lines in this helper, not at the caller, so look at the coordinates
// to find which check failed. The tolerance leaves room for float rounding at coordinates near
// 1000.
void expectNear(TPointF p, double x, double y, double tol = 1e-3) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

TEST(Perspective, OnePointSetUp) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  EXPECT_EQ(r.rulerType(), typeRulerPersOne);
  expectNear(r.FEyeLevel.movePoint.pos, 600, 80);
  ASSERT_EQ(r.FVanishingPoints.size(), 1u);
  expectNear(r.FVanishingPoints[0].vanishingPoint.pos, 500, 80);
  const auto& g = r.FGridPoint;
  // Corners where y = 720 and y = 240 meet the 105 and 75 degree lines from (500, 80).
  const double c105 = 1 / std::tan(105 * M_PI / 180);
  // The corner lies 720 - 80 = 640 below the vanishing point, and 1 / tan(105 degrees) is -0.268,
  // so x is 500 - 171.487 = 328.513. The literal in the next check guards the formula itself.
  expectNear(g.floorPoint1.pos, 500 + 640 * c105, 720);
  expectNear(g.floorPoint1.pos, 328.513, 720);
  expectNear(g.floorPoint2.pos, 671.487, 720);
  // The far edge is 160 below the vanishing point, so the offset is 160 * 0.268 = 42.872 to either
  // side of 500.
  expectNear(g.floorPoint3.pos, 457.128, 240);
  expectNear(g.floorPoint4.pos, 542.872, 240);
  const TPointF m = r.FVanishingPoints[0].persLine1.movePoint.pos;
  // Fixes just the handle's distance from the vanishing point, which is 100; the direction is
  // covered by the angle check below.
  EXPECT_NEAR(std::hypot(m.x - 500, m.y - 80), 100, 1e-3);
  // The editing and view copies follow the stored one.
  EXPECT_TRUE(r.FTmpGridPoint == r.FGridPoint);
  EXPECT_EQ(r.FViewVanishings.size(), 1u);
  // 1.8325957 is 105 degrees in radians, the same line that carries the left floor corners.
  EXPECT_FLOAT_EQ(r.FViewVanishings[0].persLine1.angle, 1.8325957f);
}

TEST(Perspective, TwoPointSetUp) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  expectNear(r.FEyeLevel.movePoint.pos, 500, 400);
  expectNear(r.FVanishingPoints[0].vanishingPoint.pos, 200, 400);
  expectNear(r.FVanishingPoints[1].vanishingPoint.pos, 800, 400);
  // The vanishing points are 600 apart, so lines at 60 degrees from each meet below the middle at
  // depth 300 * sqrt(3) = 519.6. That puts the corner at y = 919.6, below the 800 high rectangle.
  expectNear(r.FGridPoint.floorPoint1.pos, 500, 400 + 300 * std::sqrt(3.0));
  // The width point lies on the line from the first corner to the diagonal point.
  TPointF d{};
  ASSERT_TRUE(r.getDiagonalPoint(d, false));
  const TPointF f1 = r.FGridPoint.floorPoint1.pos, w = r.FGridPoint.widthPoint.pos;
  // The cross product is zero when the three points are in line. It is an area, not a distance:
  // the offset from the line is this value divided by the line's length, so 0.1 is a tight limit.
  EXPECT_NEAR((w.x - f1.x) * (d.y - f1.y) - (w.y - f1.y) * (d.x - f1.x), 0, 1e-1);
}

TEST(Perspective, ThreePointHasVerticalVanishingPoint) {
  TPerspectiveData r;
  r.initThreePointParam(sRect{0, 0, 1000, 800});
  ASSERT_EQ(r.FVanishingPoints.size(), 3u);
  expectNear(r.FVanishingPoints[2].vanishingPoint.pos, 500, 80);
}

TEST(Perspective, RecordOperations) {
  // The turns treat c as the centre of a 100 by 60 page and land on the turned page. For (10, 20),
  // Rot90 gives (60 - 20, 10), Rot270 gives (20, 100 - 10) and Rot180 gives (100 - 10, 60 - 20).
  const TPointF c{50, 30};
  SPersLineData l{};
  struct {
    void (SPersLineData::*op)(TPointF);
    float x, y;
  } turns[] = {
      {&SPersLineData::Rot90, 40, 10}, {&SPersLineData::Rot270, 20, 90}, {&SPersLineData::Rot180, 90, 40}};
  for (auto& t : turns) {
    // The operations change the record in place, so the start position is set again for each turn.
    l.movePoint.pos = {10, 20};
    (l.*t.op)(c);
    EXPECT_EQ(l.movePoint.pos, (TPointF{t.x, t.y}));
  }
  struct {
    float in, out;
  } flips[] = {{0, -kPi}, {kPi / 2, kPi / 2}, {-kPi / 4, -3 * kPi / 4}};
  // A flip maps a positive angle a to pi - a and the others to -pi - a, which keeps the result
  // within -pi..pi: 0 becomes -pi, and -45 degrees becomes -135.
  for (auto& f : flips) {
    l.angle = f.in;
    l.FlipHorizontal(c);
    EXPECT_NEAR(l.angle, f.out, 1e-6);
  }
  // 135 + 90 = 225 degrees, which is past pi and so wraps to -135.
  l.angle = 3 * kPi / 4;
  l.Rot90(c);
  EXPECT_NEAR(l.angle, -3 * kPi / 4, 1e-6);
}

TEST(Perspective, TurnLeavesEditingCopyAndChangeSizeScalesStored) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  const SPersLineData before = r.FTmpEyeLevel;
  // A document turn works on the stored eye level and leaves the editing copy stale until
  // prepareMovePoint loads it again.
  r.Rot90({500, 400});
  EXPECT_TRUE(before == r.FTmpEyeLevel);
  r.prepareMovePoint();
  EXPECT_EQ(r.FTmpEyeLevel.movePoint.pos, r.FEyeLevel.movePoint.pos);
  TPerspectiveData s;
  s.initTwoPointParam(sRect{0, 0, 1000, 800});
  const float a = s.FVanishingPoints[0].persLine1.angle;
  // Positions scale per axis, 800 * 2 = 1600, but the line's angle is kept although an uneven
  // scale would tilt a line drawn through the scaled points.
  s.changeSize({2, 1});
  EXPECT_FLOAT_EQ(s.FVanishingPoints[1].vanishingPoint.pos.x, 1600);
  EXPECT_FLOAT_EQ(s.FVanishingPoints[0].persLine1.angle, a);
}

TEST(Perspective, TypeDataRoundTrip) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  const auto bytes = r.writeTypeData();
  ASSERT_EQ(bytes.size(), 248u);
  // Bytes 118 to 165 are the third 48-byte vanishing point entry (22 + 2 * 48 = 118). A two-point
  // ruler has no such point, so the slot is written as zeros and the record keeps its length.
  for (size_t i = 118; i <= 165; ++i) EXPECT_EQ(bytes[i], 0) << i;
  TPerspectiveData back;
  ASSERT_EQ(back.readTypeData(2, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(back.writeTypeData(), bytes);
  // Reading puts the turning handle on the move handle. It also fills the view list, as the size
  // check below shows.
  EXPECT_EQ(back.FVanishingPoints[0].persLine1.rotPoint1.pos,
            back.FVanishingPoints[0].persLine1.movePoint.pos);
  EXPECT_EQ(back.FViewVanishings.size(), 2u);
  // The first argument goes with the number of vanishing points. Both 0 and 4 are refused with 71,
  // while a record that is too short gives 9.
  EXPECT_EQ(back.readTypeData(4, bytes.data(), bytes.size()), 71);
  EXPECT_EQ(back.readTypeData(0, bytes.data(), bytes.size()), 71);
  EXPECT_EQ(back.readTypeData(2, bytes.data(), 200), 9);
}

TEST(Perspective, OlderTypeDataForm) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  const auto cur = r.writeTypeData();
  // The older form: no visibility words, 40-byte vanishing point entries.
  std::vector<uint8_t> old(214, 0);
  // The first 16 bytes are the same in both forms. The current form then has 6 more bytes before
  // its entries, which therefore start at 22 instead of 16.
  std::memcpy(old.data(), cur.data(), 16);
  // Entries move from 22, 70 and 118 to 16, 56 and 96, each losing its last 8 bytes.
  for (int i = 0; i < 3; ++i) std::memcpy(old.data() + 16 + 40 * i, cur.data() + 22 + 48 * i, 40);
  // The grid block follows the entries: 16 + 3 * 40 = 136 in the older form and 22 + 3 * 48 = 166
  // in the current one. Its 78 bytes end the older record at 214.
  std::memcpy(old.data() + 136, cur.data() + 166, 78);
  TPerspectiveData back;
  ASSERT_EQ(back.readTypeData(1, old.data(), old.size()), 0);
  // Writing gives the current form again, so the values absent from the older record must be
  // filled in to match those of a newly set up ruler.
  EXPECT_EQ(back.writeTypeData(), cur);
}

TEST(Perspective, StrokeSnapping) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  // A rightward stroke on a level one-point ruler keeps its start y.
  r.setSnapPaint({100, 300}, {140, 301});
  // The stroke (40, 1) is about 1.4 degrees off the level eye line, so the eye-level direction
  // wins.
  EXPECT_TRUE(r.FIsSnapEyeHorizon);
  TPointF p{260, 330};
  // The sample is changed in place: it drops from y = 330 back to the start's 300.
  r.snapPaint({100, 300}, p);
  EXPECT_NEAR(p.y, 300, 1e-4);
  // With wall 1 the eye-level parallel is never chosen; with wall 2 no vanishing point.
  r.setSnapMode(false, true, false);
  // The choice is made in setSnapPaint, so the mode has to be set first. This is the stroke used
  // above, which means the mode alone accounts for the different result.
  r.setSnapPaint({100, 300}, {140, 301});
  EXPECT_FALSE(r.FIsSnapEyeHorizon);
  r.setSnapMode(false, false, true);
  // The stroke (-20, -60) is about 9 degrees off the line to the vanishing point and 18 off the
  // vertical, so it would lean to the vanishing point if that were allowed.
  r.setSnapPaint({600, 700}, {580, 640});
  EXPECT_FALSE(r.FVanishingPoints[0].isSnap);
  // (6, 8) is exactly 10 away and already counts, while 9.9 does not.
  EXPECT_TRUE(TPerspectiveData::canSnapStart({0, 0}, {6, 8}));
  EXPECT_FALSE(TPerspectiveData::canSnapStart({0, 0}, {9.9f, 0}));
  EXPECT_FALSE(r.canSnap(tdFillEllipse, tskDrawLocus));
  EXPECT_TRUE(r.canSnap(tdSelectPolygon, tskDrawLocus));
}

TEST(Perspective, LeftwardStrokeOnALevelEyeSnapsToTheEyeLevel) {
  // Going left and slightly up from (300, 500): the stroke's angle lies 0.025 from the
  // eye level's reverse direction (-pi), nearer than any vanishing-point line, so the
  // stroke keeps to the horizontal through its start.
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  // Against angle 0 alone this stroke would look 3.117 radians away. The reverse direction has to
  // be compared as well, or strokes drawn leftward would miss the eye level.
  r.setSnapPaint({300, 500}, {260, 499});
  EXPECT_TRUE(r.FIsSnapEyeHorizon);
  EXPECT_FALSE(r.FIsSnapEyeVetical);
  EXPECT_FALSE(r.FVanishingPoints[0].isSnap);
}

TEST(Perspective, StrokeOnVanishingPointKeepsSample) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  const TPointF v = r.FVanishingPoints[0].vanishingPoint.pos;
  // The stroke starts on the vanishing point itself, so start and vanishing point give no line to
  // project on.
  r.setSnapPaint(v, {v.x + 40, v.y + 1});
  // Without this the later check could pass for the wrong reason, as the sample must stay put
  // while the vanishing point is the chosen snap.
  ASSERT_TRUE(r.FVanishingPoints[0].isSnap);
  TPointF p{v.x + 50, v.y + 3};
  r.snapPaint(v, p);
  EXPECT_EQ(p, (TPointF{v.x + 50, v.y + 3}));  // never (0, 0)
}

TEST(Perspective, StrokeStraightUpMeetsVerticalVanishingPoint) {
  TPerspectiveData r;
  r.initThreePointParam(sRect{0, 0, 1000, 800});
  // VP 2 sits straight above (500, 600): a stroke going up must snap to it.
  r.setSnapPaint({500, 600}, {500, 560});
  EXPECT_TRUE(r.FVanishingPoints[2].isSnap);
  TPointF p{507, 500};
  // The line from the start to the vanishing point (500, 80) is vertical and has no finite slope.
  // The sample's x must still come back from 507 to 500.
  r.snapPaint({500, 600}, p);
  EXPECT_NEAR(p.x, 500, 1e-3);
}

TEST(Perspective, EyeHitSquareAndEditCommands) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  r.completeMovePoint();  // view positions = paper positions (zoom 1)
  // The eye point is at x = 600 and its hit square reaches 6 pixels, edge included: 606 hits and
  // 607 misses.
  EXPECT_TRUE(r.isInsideControlPoints({606, 80}));
  EXPECT_TRUE(r.FEyeLevel.movePoint.isActive);
  EXPECT_FALSE(r.isInsideControlPoints({607, 80}));
  // A double click on a turning handle levels the eye line; on the eye point it moves it.
  int32_t idx = 0, cmd = 0;
  // The order matters for each command: the hit test marks the handle, prepareMovePoint carries
  // the mark into the edit, and then getEditCommand is asked.
  ASSERT_TRUE(r.isInsideControlPoints({637, 80}));
  r.prepareMovePoint();
  r.getEditCommand(idx, cmd, ssDouble);
  EXPECT_EQ(cmd, pecEyeLevelReset);
  ASSERT_TRUE(r.isInsideControlPoints({600, 80}));
  r.prepareMovePoint();
  r.getEditCommand(idx, cmd, ssDouble);
  EXPECT_EQ(cmd, pecEyeMove);
  // A floor corner: Ctrl alone takes the other floor command, Ctrl with Shift the plain one.
  const TPointF f = r.FViewGridPoint.floorPoint1.pos;
  // The cast cuts off the fraction, which moves the point by less than a pixel and so stays well
  // inside the hit square.
  ASSERT_TRUE(r.isInsideControlPoints({int32_t(f.x), int32_t(f.y)}));
  r.prepareMovePoint();
  r.getEditCommand(idx, cmd, ssCtrl);
  EXPECT_EQ(cmd, pecFloorCtrl1);
  r.getEditCommand(idx, cmd, ssCtrl | ssShift);
  EXPECT_EQ(cmd, pecFloor1);
}

TEST(Perspective, DrawsEyeLevelRowAndGuides) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 400, 300});
  r.completeMovePoint();
  r.setEyeLevelColor(0xFF102030u);
  TTC c(400, 300, true);
  // White with alpha 0 marks untouched pixels, so a drawn pixel differs from the background.
  c.fillAll(0x00FFFFFFu);
  r.drawPers(c, 0, 1, false, false);
  const int ey = int(r.FViewEyeLevel.movePoint.pos.y);
  // The two end columns and one between them show that the row spans the full width in the exact
  // colour set.
  for (int x : {0, 57, 399}) EXPECT_EQ(c.getColor(x, ey), 0xFF102030u) << x;
  EXPECT_EQ(c.getColor(10, ey + 100), 0x00FFFFFFu);
}

TEST(Perspective, CreatingCallsAddAfterActive) {
  TRulerMngr m;
  const sRect R{0, 0, 1000, 800};
  EXPECT_TRUE(m.createParallelRuler(false));
  EXPECT_TRUE(m.createOnePointPers(R, false));
  EXPECT_TRUE(m.createCircleRuler(R, false));
  // With ruler 0 active the new one goes in at 1 and becomes active. The perspective ruler moves
  // from 1 to 2, which is why the copy is read at 2 below.
  m.setActiveIndex(0);
  EXPECT_TRUE(m.createRadiantRuler(R, false));
  EXPECT_EQ(m.activeIndex(), 1);
  EXPECT_EQ(m.getRulerData(1)->rulerType(), typeRulerRadiation);
  EXPECT_FALSE(m.getRulerData(1)->visible());
  // A whole-document copy carries every kind through its own copy constructor.
  auto copy = m.rotateAll({500, 400}, 90, true);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->count(), 4);
  auto* p = dynamic_cast<TPerspectiveData*>(copy->getRulerData(2));
  ASSERT_TRUE(p);
  // The page is 1000 by 800 about (500, 400), so a turn by 90 maps (x, y) to (800 - y, x) and the
  // eye point (600, 80) to (720, 600).
  expectNear(p->FEyeLevel.movePoint.pos, 800 - 80, 600);
}

}  // namespace

namespace {

// Rows of column x holding a lone floor pixel: the level cross lines of a
// one-point floor (the steep depth lines cover runs of rows instead).
std::vector<int> crossRows(const zv::TMTC& img, int x, uint32_t col, int y0, int y1) {
  // Rows come out in rising order, strictly between y0 and y1. The neighbour reads do reach y0 and
  // y1, so both must lie inside the image.
  std::vector<int> rows;
  for (int y = y0 + 1; y < y1; ++y)
    if (img.getColor(x, y) == col && img.getColor(x, y - 1) != col && img.getColor(x, y + 1) != col)
      rows.push_back(y);
  return rows;
}

TEST(Perspective, FloorGridCrowdingFollowsZoom) {
  size_t counts[2] = {};
  const float zooms[2] = {1.0f, 4.0f};
  for (int k = 0; k < 2; ++k) {
    TPerspectiveData r;
    r.initOnePointParam(sRect{0, 0, 1000, 800});
    // Leaves the floor's cross lines as the ones to count in the column.
    r.setWall1Visible(false);
    r.completeMovePoint();
    // A floor reaching almost to the vanishing point (500, 80): its far cells crowd.
    const float c105 = std::cos(1.8325957f) / std::sin(1.8325957f);
    // Written after completeMovePoint, straight into the view copy that is drawn. The offset 5 *
    // c105 = -1.34 keeps the corner on the 105 degree line, 5 below the vanishing point.
    r.FViewGridPoint.floorPoint3.pos = {500 + 5 * c105, 85};
    r.FViewGridPoint.floorPoint4.pos = {500 - 5 * c105, 85};
    TTC c(1000, 800, true);
    c.fillAll(0x00FFFFFFu);
    r.drawPers(c, 0, zooms[k], false, false);
    // At x = 490 the left edge is crossed at y = 80 + 10 / 0.268 = 117.3, so from 118 down the
    // column is inside the floor. The near edge at 720 is left out.
    const auto rows = crossRows(c, 490, 0xFF67C764u, 118, 719);
    // Stops here if too few rows were found, since the smallest gap would then say nothing.
    ASSERT_GT(rows.size(), 3u);
    // Ends more than 6 px apart along edges at 105 degrees: rows at least 6 apart
    // after truncation (6 * sin 105 = 5.8).
    int minGap = 1 << 30;
    for (size_t i = 1; i < rows.size(); ++i) minGap = std::min(minGap, rows[i] - rows[i - 1]);
    // At 4.0 cross lines that come too close are left out; at 1.0 closer ones stay, so the count
    // must also be higher.
    if (k == 1) {
      EXPECT_GE(minGap, 6);
    } else {
      EXPECT_LT(minGap, 6);
    }
    counts[k] = rows.size();
  }
  EXPECT_GT(counts[0], counts[1]);
}

TEST(Perspective, DamagedSpacingEndsTheGridLoops) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  r.completeMovePoint();
  // Comparisons with NaN are false, so a loop that waits for a coordinate to pass a limit could
  // run on for good. The test passes by coming back from drawPers.
  r.FTmpGridPoint.screenDistance = std::nanf("");
  r.FViewGridPoint.widthPoint.pos = {std::nanf(""), 500};
  TTC c(200, 200, true);
  r.drawPers(c, 0.3f, 1, true, true);  // returns
  TPerspectiveData t;
  t.initTwoPointParam(sRect{0, 0, 1000, 800});
  t.completeMovePoint();
  t.FViewGridPoint.heightPoint1.pos = t.FViewGridPoint.floorPoint1.pos;  // a wall of no height
  t.drawPers(c, 0, 1, false, false);
  SUCCEED();
}

}  // namespace

namespace {

TEST(PerspectiveEdit, ShiftTurnsInFifteenDegreeSteps) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  r.prepareMovePoint();
  const TPointF E = r.FEyeLevel.movePoint.pos;
  // Angles go to the nearest multiple of 15: 20 / 15 = 1.33 gives 15, 23 / 15 = 1.53 gives 30, -5
  // gives 0 and 200 / 15 = 13.33 gives 195.
  struct {
    float deg, want;
  } cases[] = {{20, 15}, {23, 30}, {-5, 0}, {200, 195}};
  for (auto& k : cases) {
    const float t = k.deg * kPi / 180;
    const TPointF target{E.x + 50 * std::cos(t), E.y + 50 * std::sin(t)};
    const TPointF base = r.FEyeLevel.rotPoint1.pos;
    // getCorrectpos takes a movement from the stored handle, hence the subtraction of base, and
    // returns a position. The pointer's distance of 50 from the eye is kept; only the angle is
    // rounded.
    const TPointF c = r.getCorrectpos({target.x - base.x, target.y - base.y}, -1, pecEyeRot1, ssShift);
    const float w = k.want * kPi / 180;
    EXPECT_NEAR(c.x, E.x + 50 * std::cos(w), 1e-3) << k.deg;
    EXPECT_NEAR(c.y, E.y + 50 * std::sin(w), 1e-3) << k.deg;
  }
  // Shift on the eye point keeps to the eye level or across it.
  const TPointF e = r.getCorrectpos({30, 10}, -1, pecEyeMove, ssShift);
  // The larger part of the movement decides: (30, 10) keeps x and drops y, (10, 30) does the
  // reverse.
  expectNear(e, E.x + 30, E.y);
  const TPointF f = r.getCorrectpos({10, 30}, -1, pecEyeMove, ssShift);
  expectNear(f, E.x, E.y + 30);
  // Out-of-range candidates stay inside the intersection bound.
  const TPointF g = r.getCorrectpos({std::nanf(""), -1e30f}, -1, pecEyeMove, 0);
  // The bound is 2 to the power 31, which a float holds exactly. NaN ends at the upper bound, the
  // huge negative value at the lower one.
  EXPECT_EQ(g.x, 2147483648.0f);
  EXPECT_EQ(g.y, -2147483648.0f);
}

TEST(PerspectiveEdit, EyeMoveAndTurn) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  r.prepareMovePoint();
  const TPointF e = r.FEyeLevel.movePoint.pos;
  // Moving the eye carries the vanishing points and the floor along by (10, -5), while the horizon
  // handle in the editing copy stays as stored.
  r.movePoint({e.x + 10, e.y - 5}, -1, pecEyeMove);
  expectNear(r.FTmpVanishings[1].vanishingPoint.pos, 810, 395);
  expectNear(r.FTmpGridPoint.floorPoint1.pos, 510, 400 + 300 * std::sqrt(3.0) - 5);
  EXPECT_EQ(r.FTmpGridPoint.horizonLevel.pos, r.FGridPoint.horizonLevel.pos);
  r.completeMovePoint();
  // A stored angle of 3.0 turned to -3.0 turns by +0.283.
  r.FEyeLevel.angle = 3.0f;
  // Must follow the write to the stored angle, so that the edit starts from 3.0.
  r.prepareMovePoint();
  const float before = r.FVanishingPoints[0].persLine1.angle;
  r.rotEyeLevel(-3.0f, pecEyeLevelAngle);
  // The turn goes the short way across pi: -3.0 - 3.0 = -6.0, plus a full turn gives 0.283. A
  // plain difference would swing the guide lines almost all the way round.
  EXPECT_NEAR(r.FTmpVanishings[0].persLine1.angle - before, 2 * kPi - 6.0f, 1e-5);
  r.rotEyeLevel(1.0f, pecGroundLevel);  // not a turn command
  EXPECT_FLOAT_EQ(r.FTmpEyeLevel.angle, -3.0f);
}

}  // namespace

namespace {

// The cross product divided by the length of a-b is the distance from the endless line, so this
// allows 0.01 pixel. If a and b coincide the result is false.
bool onLine(TPointF a, TPointF b, TPointF p) {
  return std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) <
         1e-2f * std::hypot(b.x - a.x, b.y - a.y);
}

TEST(PerspectiveBox, OnePointFloorBoxRunsToTheVanishingPoint) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  const TPointF V = r.FVanishingPoints[0].vanishingPoint.pos, a{520, 400}, b{600, 500};
  r.setSnapBox(a, b);
  EXPECT_TRUE(r.FVanishingPoints[0].isSnap);
  EXPECT_TRUE(r.FSnapBoxHoriozon);
  EXPECT_TRUE(r.FSnapBoxVertical);
  TPointF p1, p2, p3, p4;
  // p1 and p3 keep the dragged corners. p2 lies on the line from V through a at b's height, x =
  // 500 + 20 * 420 / 320 = 526.25, and p4 on the line through b at a's height, x = 500 + 100 * 320
  // / 420 = 576.2.
  r.snapBox(a, b, p1, p2, p3, p4);
  EXPECT_EQ(p1, a);
  EXPECT_EQ(p3, b);
  EXPECT_TRUE(onLine(V, a, p2));  // the floor takes precedence
  EXPECT_NEAR(p2.y, b.y, 1e-3);
  EXPECT_TRUE(onLine(V, b, p4));
  EXPECT_NEAR(p4.y, a.y, 1e-3);
  r.setSnapMode(false, false, true);  // a wall facing the viewer: a level rectangle
  r.setSnapBox(a, b);
  r.snapBox(a, b, p1, p2, p3, p4);
  // Here p2 shares a's row, whereas in the floor box above it shares b's row. Code that uses the
  // corners cannot count on one winding direction.
  expectNear(p2, b.x, a.y);
  expectNear(p4, a.x, b.y);
}

TEST(PerspectiveBox, TwoPointAcrossTheEyeLevelStaysPlainAndCrossedBoxFallsBack) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  TPointF p1, p2, p3, p4;
  r.setSnapBox({500, 300}, {560, 520});  // eye level at y = 400
  EXPECT_FALSE(r.FVanishingPoints[0].isSnap);
  EXPECT_FALSE(r.FVanishingPoints[1].isSnap);
  r.snapBox({500, 300}, {560, 520}, p1, p2, p3, p4);
  expectNear(p2, 560, 300);
  // Both on the floor: a convex box toward both vanishing points.
  r.setSnapBox({500, 600}, {540, 640});
  ASSERT_TRUE(r.FVanishingPoints[0].isSnap && r.FVanishingPoints[1].isSnap);
  r.snapBox({500, 600}, {540, 640}, p1, p2, p3, p4);
  EXPECT_TRUE(onLine(r.FVanishingPoints[0].vanishingPoint.pos, {500, 600}, p2));
  // Dragged past VP 1's side of the floor: the corners cross, so the plain box comes back.
  r.setSnapBox({500, 600}, {1000, 450});
  // The vanishing points are still chosen here, so falling back to the plain box happens in
  // snapBox, once the corners are known.
  ASSERT_TRUE(r.FVanishingPoints[0].isSnap && r.FVanishingPoints[1].isSnap);
  r.snapBox({500, 600}, {1000, 450}, p1, p2, p3, p4);
  expectNear(p2, 1000, 600);
  expectNear(p4, 500, 450);
}

TEST(PerspectiveBox, CheckCanSnapBoxZeroStartAngle) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  // Both start as true so that the false values below must have been written by the call.
  bool h = true, v = true;
  EXPECT_FALSE(r.checkCanSnapBox(0, 0.5f, h, v));
  EXPECT_FALSE(h || v);
  EXPECT_TRUE(TPerspectiveData::isFloorAngles(0.3f, 0.4f));
  EXPECT_FALSE(TPerspectiveData::isFloorAngles(1.0f, 0.8f));
}

}  // namespace

namespace {

TPointF meet(TPointF a1, TPointF a2, TPointF b1, TPointF b2) {
  TPointF o{};
  // A failed intersection is recorded but does not stop the test, which goes on with whatever o
  // holds.
  EXPECT_TRUE(lineIntersectionF(o, a1, a2, b1, b2, 2147483648.0f));
  return o;
}

TEST(PerspectiveUpdate, TwoPointWallsMeetAtTheCommonCorner) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  r.prepareMovePoint();
  const TPointF h = r.FGridPoint.heightPoint1.pos;
  r.movePoint({h.x, h.y - 50}, -1, pecHeight1);
  const auto& g = r.FTmpGridPoint;
  // A second point straight above the corner, which gives meet a vertical line to work with.
  const TPointF f1 = g.floorPoint1.pos, up{f1.x, f1.y - 10};
  const TPointF v0 = r.FTmpVanishings[0].vanishingPoint.pos, v1 = r.FTmpVanishings[1].vanishingPoint.pos;
  // Each wall's top edge runs from its height point to its vanishing point. Carried to the
  // vertical through the shared corner, both must arrive at the same height, so raising one wall
  // has to raise the other.
  const TPointF b1 = meet(g.heightPoint1.pos, v1, f1, up), b2 = meet(g.heightPoint2.pos, v0, f1, up);
  EXPECT_NEAR(b1.y, b2.y, 1e-2);
  EXPECT_LT(g.heightPoint2.pos.y, r.FGridPoint.heightPoint2.pos.y);  // raised too
}

TEST(PerspectiveUpdate, TurningAGuideLineSlidesItsVanishingPoint) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  r.prepareMovePoint();
  const TPointF m = r.FVanishingPoints[0].persLine1.movePoint.pos,
                n = r.FVanishingPoints[0].persLine2.movePoint.pos;
  const TPointF pos{m.x + 30, m.y + 40};
  r.movePoint(pos, 0, pecLine1Rot1);
  const TPointF w = r.FTmpVanishings[0].vanishingPoint.pos;
  EXPECT_NEAR(w.y, 400, 1e-3);  // still on the level eye line
  EXPECT_NEAR((m.x - pos.x) * (w.y - pos.y) - (m.y - pos.y) * (w.x - pos.x), 0, 1e-1);
  EXPECT_EQ(r.FTmpVanishings[0].persLine2.movePoint.pos, n);
  EXPECT_FLOAT_EQ(r.FTmpVanishings[0].persLine2.angle, angleOfPointsF(w, n));
  // The floor corner on line 1 follows onto the turned line.
  const TPointF f1 = r.FTmpGridPoint.floorPoint1.pos;
  EXPECT_NEAR((m.x - w.x) * (f1.y - w.y) - (m.y - w.y) * (f1.x - w.x), 0, 1.0);
}

TEST(PerspectiveUpdate, OnePointGuideHandleSlidesTheCorners) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  r.prepareMovePoint();
  const TPointF v = r.FVanishingPoints[0].vanishingPoint.pos,
                m = r.FVanishingPoints[0].persLine1.movePoint.pos;
  const TPointF pos{m.x - 20, m.y};
  r.movePoint(pos, 0, pecLine1Move);
  const auto& g = r.FTmpGridPoint;
  EXPECT_NEAR(g.floorPoint1.pos.y, 720, 1e-3);
  EXPECT_NEAR(g.floorPoint3.pos.y, 240, 1e-3);
  // Sideways step for each unit of y along the new guide line, here about -0.475. At 640 below the
  // vanishing point this takes the near corner from 328.5 to about 196, with the corner's height
  // unchanged.
  const float k = (pos.x - v.x) / (pos.y - v.y);
  EXPECT_NEAR(g.floorPoint1.pos.x, v.x + k * 640, 1e-2);
  EXPECT_LT(g.floorPoint1.pos.x, r.FGridPoint.floorPoint1.pos.x);
}

}  // namespace

namespace {

TEST(PerspectiveLimits, VanishingPointMovesAndRefusals) {
  TPerspectiveData one;
  one.initOnePointParam(sRect{0, 0, 1000, 800});
  one.prepareMovePoint();
  const auto s = one.FGridPoint;
  one.movePoint({560, 80}, 0, pecVanishingPoint);
  const auto& g = one.FTmpGridPoint;
  EXPECT_EQ(g.floorPoint1.pos, s.floorPoint1.pos);
  EXPECT_EQ(g.floorPoint2.pos, s.floorPoint2.pos);
  EXPECT_NEAR(g.floorPoint3.pos.y, 240, 1e-3);  // slid along the far edge
  // The far edge is a quarter of the way (160 / 640) from the new vanishing point to the near
  // corner, so x is 560 - 231.487 / 4 = 502.13.
  EXPECT_NEAR(g.floorPoint3.pos.x, 560 + (328.513 - 560) * 160 / 640, 1e-2);

  TPerspectiveData two;
  two.initTwoPointParam(sRect{0, 0, 1000, 800});
  two.prepareMovePoint();
  const auto t = two.FGridPoint;
  two.movePoint({850, 400}, 1, pecVanishingPoint);
  // Moving vanishing point 1 keeps corners 1 and 3 in place, and corner 2 follows the new
  // direction.
  EXPECT_EQ(two.FTmpGridPoint.floorPoint1.pos, t.floorPoint1.pos);
  EXPECT_EQ(two.FTmpGridPoint.floorPoint3.pos, t.floorPoint3.pos);
  EXPECT_NE(two.FTmpGridPoint.floorPoint2.pos, t.floorPoint2.pos);
  EXPECT_TRUE(two.isValidFloor(true));
  // Dragged across the floor's first corner the floor would fold: the step is refused.
  const TPointF before = two.FTmpVanishings[0].vanishingPoint.pos;
  // The first corner is at x = 500, so a move from 200 to 700 passes it. A refused step leaves the
  // editing copy at its last accepted state.
  two.movePoint({700, 400}, 0, pecVanishingPoint);
  EXPECT_EQ(two.FTmpVanishings[0].vanishingPoint.pos, before);
  // A floor whose far corner is pushed above the eye level is not valid.
  two.FTmpGridPoint.floorPoint4.pos.y = 390;
  EXPECT_FALSE(two.isValidFloor(true));
}

TEST(PerspectiveLimits, WidthPointStaysInTheFloorBand) {
  TPerspectiveData r;
  r.initOnePointParam(sRect{0, 0, 1000, 800});
  r.prepareMovePoint();
  TPointF p{500, 760};
  r.limitWidthPoint(p);
  // The floor spans y = 240 to 720, and the point is held 0.1 inside either edge. Just y is
  // corrected, in place.
  expectNear(p, 500, 719.9);
  p = {500, 200};
  r.limitWidthPoint(p);
  expectNear(p, 500, 240.1);
  p = {510, 500};
  r.limitWidthPoint(p);
  expectNear(p, 510, 500);
}

TEST(PerspectiveLimits, HorizonHandleLiftsTheEyeLevel) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  r.completeMovePoint();
  r.calcRelativeControlPoint();
  // The handle's place is worked out in the view copy and taken over into the stored values. This
  // has to come before prepareMovePoint, or the edit would start from the old place.
  r.FGridPoint.horizonLevel = r.FViewGridPoint.horizonLevel;
  r.prepareMovePoint();
  const TPointF h = r.FGridPoint.horizonLevel.pos;
  r.movePoint({h.x, h.y - 30}, -1, pecHorizonLevel);
  expectNear(r.FTmpEyeLevel.movePoint.pos, 500, 370);
  expectNear(r.FTmpVanishings[1].vanishingPoint.pos, 800, 370);
  // Unlike an eye move, lifting the horizon leaves the floor's first corner where it is while the
  // eye level and vanishing points rise by 30.
  EXPECT_EQ(r.FTmpGridPoint.floorPoint1.pos, r.FGridPoint.floorPoint1.pos);
  EXPECT_TRUE(r.isValidFloor(true));
}

}  // namespace

namespace {

TEST(PerspectiveLimits, FloorCornerDragMovesTheVanishingPoint) {
  TPerspectiveData r;
  r.initTwoPointParam(sRect{0, 0, 1000, 800});
  r.prepareMovePoint();
  auto g = r.FGridPoint;
  const TPointF f1 = g.floorPoint1.pos, f2{g.floorPoint2.pos.x + 40, g.floorPoint2.pos.y + 10};
  // All four corners are passed in, with the command telling which one was dragged. Vanishing
  // point 1 then moves to where the line f1-f2 meets the eye level.
  r.movePointFloor(f1, f2, g.floorPoint3.pos, g.floorPoint4.pos, pecFloor2);
  const TPointF v1 = r.FTmpVanishings[1].vanishingPoint.pos;
  EXPECT_NEAR(v1.y, 400, 1e-3);                                                        // on the eye level
  EXPECT_NEAR((f2.x - f1.x) * (v1.y - f1.y) - (f2.y - f1.y) * (v1.x - f1.x), 0, 1.0);  // on line f1-f2
  EXPECT_NEAR(r.FTmpVanishings[1].persLine1.angle, angleOfPointsF(v1, f1), 1e-6);
}

}  // namespace

}  // namespace zvt_rulers_perspective_test
