/*
 * Checks the parallel, radiant and circle rulers through the lines they draw, the snapping of
 * strokes, turns of the document, handle edits and their byte records. Drawing tests start from a
 * canvas of transparent white and read single pixels back. Edits work on FTmpRulerData, while
 * document turns and records use FRulerData. Snapping is prepared from the start of a stroke
 * before samples are moved, and damaged values such as a spacing or radius of 0 must neither hang
 * nor disturb a stroke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "pixels/TTC.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/RadiantRuler.h"

namespace zvt_rulers_ruler_kinds_test {

namespace {

using namespace zv;
constexpr float kPi = 3.14159265358979f;

// Rows of the image that hold at least one pixel of colour col.
std::set<int> rowsWith(const TMTC& img, uint32_t col) {
  // A set counts a row once and can be compared directly with the expected rows.
  std::set<int> rows;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.getColor(x, y) == col) {
        rows.insert(y);
        break;
      }
  return rows;
}

// The fill has alpha 0, so 0x00FFFFFF read back later means that nothing was drawn there.
std::unique_ptr<TTC> clearCanvas(int w, int h) {
  auto c = std::make_unique<TTC>(w, h, true);
  c->fillAll(0x00FFFFFFu);
  return c;
}

// ---- parallel ----

TEST(ParallelRuler, NewRulerDrawsRowsThroughCentre) {
  TParallelData r;
  r.setVisible(true);
  TTC c(800, 600, true);
  c.fillAll(0x00FFFFFFu);
  r.drawRuler(c, 0, 1, false, false);
  std::set<int> want;
  // The lines are 50 apart and pass through the centre row 300, which gives eleven rows from 50 to
  // 550. Row 0 would fit the spacing too, but stays clear.
  for (int y = 50; y <= 550; y += 50) want.insert(y);
  EXPECT_EQ(rowsWith(c, 0xFFFF8080u), want);
  for (int y : want) EXPECT_EQ(c.getColor(0, y), 0xFFFF8080u) << y;  // full width, colour as it stands
  EXPECT_EQ(c.getColor(400, 0), 0x00FFFFFFu);
}

TEST(ParallelRuler, NearAxisAnglesAndGeneralCase) {
  TParallelData r;
  r.setVisible(true);
  // At 0.9 degrees a true line would drop about 6 pixels over the 400 wide canvas. Finding row 150
  // at both ends shows that it is drawn level.
  r.setAngle(0.9f * kPi / 180, false);
  auto cp = clearCanvas(400, 300);
  TTC& c = *cp;
  r.drawRuler(c, 0, 1, false, false);
  EXPECT_EQ(c.getColor(0, 150), 0xFFFF8080u);
  EXPECT_EQ(c.getColor(399, 150), 0xFFFF8080u);  // drawn level
  r.setAngle(10 * kPi / 180, false);
  auto dp = clearCanvas(400, 300);
  TTC& d = *dp;
  r.drawRuler(d, 0, 1, false, false);
  // The central line passes through the centre at 10 degrees.
  const int yl = int(150 - 200 * std::tan(10 * kPi / 180));
  bool found = false;
  // y grows downward, so a line at 10 degrees is higher at the left: 150 - 200 * 0.176 is about
  // row 114. One row either way allows for rounding in the line drawing.
  for (int dy = -1; dy <= 1; ++dy) found |= d.getColor(0, yl + dy) == 0xFFFF8080u;
  EXPECT_TRUE(found);
}

TEST(ParallelRuler, ZeroSpaceFromFileDrawsNothingAndReadClamps) {
  TParallelData r;
  r.setVisible(true);
  r.setSpace(0, false);
  auto cp = clearCanvas(100, 100);
  TTC& c = *cp;
  r.drawRuler(c, 0, 1, false, false);  // must return
  r.drawRuler(c, 0.3f, 1, false, false);
  EXPECT_TRUE(rowsWith(c, 0xFFFF8080u).empty());
  // A record of zeros holds spacing 0, which reading raises to 1.
  uint8_t rec[14] = {};
  r.readTypeData(rec, 14);
  EXPECT_EQ(r.FRulerData.space, 1);
  const uint16_t big = 9000;
  // The spacing is a 16-bit value at offset 8, and 9000 is cut to 500. Ten bytes are therefore
  // enough to read it, while nine are refused with the result 9, an error code rather than a
  // length.
  std::memcpy(rec + 8, &big, 2);
  r.readTypeData(rec, 10);
  EXPECT_EQ(r.FRulerData.space, 500);
  EXPECT_EQ(r.readTypeData(rec, 9), 9);
}

// The file keeps the angle as it was set: an angle past -pi..pi (which a recorded edit
// may set) reads back unchanged, so a saved and reopened document saves the same bytes.
TEST(ParallelRuler, TypeDataKeepsTheAngleItWasGiven) {
  for (float a : {0.7f, -3.188f, 3.1416f, 6.0f, -10.0f}) {
    TParallelData r;
    r.setAngle(a, false);
    const std::vector<uint8_t> bytes = r.writeTypeData();
    TParallelData back;
    ASSERT_EQ(back.readTypeData(bytes.data(), bytes.size()), 0) << a;
    // Compared exactly, since wrapping the angle on reading or writing would change its bits even
    // where it means the same direction.
    EXPECT_EQ(back.FRulerData.angle, a);
    EXPECT_EQ(back.writeTypeData(), bytes) << a;
  }
}

TEST(ParallelRuler, SnapChoiceAndProjection) {
  TParallelData r;
  TPointF s{0, 0};
  // Way 1 snaps at once; a rightward stroke keeps its start row.
  TPointF a{1, 0};
  // One pixel of movement is enough here, while way 2 below still refuses 9.2 pixels.
  EXPECT_TRUE(r.canSnapStart(&s, &a));
  r.setSnapType(&s, &a);
  TPointF p{37, 12};
  r.snapPaint(&s, &p);
  EXPECT_NEAR(p.y, 0, 1e-4);
  EXPECT_NEAR(p.x, 37, 1e-4);
  r.FRulerData.snapWay = proWay2;
  // Way 2 chooses between the ruler's direction and the one across it, whichever is nearer. The
  // border is at 45 degrees, and opposite directions count as the same: -130 is 50 from the
  // reverse direction and so goes across, 170 is only 10 from it.
  struct {
    float deg;
    TParallelRulerSnapType want;
  } cases[] = {{40, prsSnap1}, {50, prsSnap2}, {-130, prsSnap2}, {170, prsSnap1}};
  for (auto& k : cases) {
    const TPointF e{100 * std::cos(k.deg * kPi / 180), 100 * std::sin(k.deg * kPi / 180)};
    r.setSnapType(&s, &e);
    EXPECT_EQ(r.FSnapType, k.want) << k.deg;
  }
  const TPointF near{6, 7};  // 9.2 px: not yet
  EXPECT_FALSE(r.canSnapStart(&s, &near));
}

TEST(ParallelRuler, RotRulerAndDocumentTurns) {
  TParallelData r;
  r.rotRuler({0, 0}, {100, 57}, 0, false, true);
  // The pointer is at 29.7 degrees, and the last argument rounds that to 30. With false the exact
  // angle is kept. Both land in the editing copy.
  EXPECT_FLOAT_EQ(r.FTmpRulerData.angle, float(30 * M_PI / 180));
  r.rotRuler({0, 0}, {100, 57}, 0, false, false);
  EXPECT_FLOAT_EQ(r.FTmpRulerData.angle, std::atan2(57.0f, 100.0f));
  r.FRulerData.angle = kPi / 6;
  r.FlipHorizontal({});
  // 180 - 30 = 150 degrees. A negative angle is mirrored to the negative side, -30 to -150, so the
  // result stays within -pi..pi.
  EXPECT_NEAR(r.FRulerData.angle, 5 * kPi / 6, 1e-6);
  r.FRulerData.angle = -kPi / 6;
  r.FlipHorizontal({});
  EXPECT_NEAR(r.FRulerData.angle, -5 * kPi / 6, 1e-6);
  // -135 - 90 = -225 degrees, which wraps to 135.
  r.FRulerData.angle = -3 * kPi / 4;
  r.Rot270({});
  EXPECT_NEAR(r.FRulerData.angle, 3 * kPi / 4, 1e-6);
}

// ---- radiant ----

TEST(RadiantRuler, CentreRaysAndSnap) {
  TRadiantData r(sRect{0, 0, 801, 600});
  // Half of 801 is kept as 400.5, not rounded. The drawing below gets its own whole-pixel centre.
  EXPECT_FLOAT_EQ(r.FRulerData.pos.x, 400.5f);
  EXPECT_FLOAT_EQ(r.FRulerData.pos.y, 300.0f);
  r.setVisible(true);
  auto cp = clearCanvas(801, 600);
  TTC& c = *cp;
  const TPointF ctr{400, 300};
  r.drawRuler(c, ctr, 0, 1, false, false);
  // Count the rays on a circle of radius 100 around the centre.
  int rays = 0;
  bool prev = false;
  bool first = false;
  // Steps of 0.1 degree are about 0.17 pixel apart at radius 100, so no ray is stepped over. A ray
  // is counted where the colour begins, not at each pixel.
  for (int i = 0; i < 3600; ++i) {
    const float t = float(i) * kPi / 1800;
    const bool on = c.getColor(int(std::lround(400 + 100 * std::cos(t))),
                               int(std::lround(300 + 100 * std::sin(t)))) == 0xFFFF8080u;
    if (i == 0) first = on;
    if (on && !prev) ++rays;
    prev = on;
  }
  // Its pixels are met at the start and again just before 360 degrees, which counted it twice.
  if (first && prev) --rays;  // the ray at 0 degrees straddles the start
  EXPECT_EQ(rays, 36);
  EXPECT_EQ(c.getColor(410, 300), 0x00FFFFFFu);  // rays start 20 px out
  EXPECT_EQ(c.getColor(425, 300), 0xFFFF8080u);
  // A stroke starting on the centre snaps to the horizontal line through it.
  TPointF p1 = r.FRulerData.pos, p2{450, 340};
  r.snapPaint(&p1, &p2);
  EXPECT_NEAR(p2.y, 300, 1e-4);
  EXPECT_NEAR(p2.x, 450, 1e-4);
}

TEST(RadiantRuler, TransformsAndDamagedSpace) {
  TRadiantData r(sRect{0, 0, 10, 10});
  r.FRulerData.pos = {100, 50};
  r.FlipHorizontal({500, 400});
  // The mirror about x = 500 gives 2 * 500 - 100 = 900. The quarter turn below maps (x, y) to (800
  // - y, x), so (100, 50) becomes (750, 100).
  EXPECT_EQ(r.FRulerData.pos, (TPointF{900, 50}));
  r.FRulerData.pos = {100, 50};
  r.Rot90({500, 400});
  EXPECT_EQ(r.FRulerData.pos, (TPointF{750, 100}));
  uint8_t rec[14] = {};
  EXPECT_EQ(r.readTypeData(rec, 14), 0);
  EXPECT_EQ(r.FRulerData.space, 1);
  r.setSpace(0, false);
  r.setVisible(true);
  auto cp = clearCanvas(50, 50);
  TTC& c = *cp;
  r.drawRuler(c, {25, 25}, 0, 1, false, false);  // returns, draws nothing
  EXPECT_TRUE(rowsWith(c, 0xFFFF8080u).empty());
}

// ---- circle ----

TEST(CircleRuler, SetUpHandlesAndSnapIndex) {
  TCircleRulerData r(sRect{100, 100, 500, 300});
  const auto& d = r.FRulerData;
  // The rectangle is 400 by 200, and both radii take half of the shorter side, which makes a new
  // ruler a circle.
  EXPECT_EQ(d.radius.x, 100);
  EXPECT_EQ(d.radius.y, 100);
  EXPECT_EQ(d.ctrlCenter.pos, (TPointF{300, 200}));
  EXPECT_EQ(d.ctrlTop.pos, (TPointF{300, 100}));
  EXPECT_EQ(d.ctrlRight.pos, (TPointF{400, 200}));
  // A full turn has 1024 steps, starting at the right and going clockwise on screen, as y grows
  // downward: 256 is straight down and 768 straight up.
  EXPECT_EQ(r.getSnapIndex({350, 200}), 0);
  EXPECT_EQ(r.getSnapIndex({300, 250}), 256);
  EXPECT_EQ(r.getSnapIndex({300, 150}), 768);
  // 359.9 degrees is step 1023.7, which rounds to 1024 and must wrap to 0 to stay a valid index.
  const float t = 359.9f * kPi / 180;
  EXPECT_EQ(r.getSnapIndex({300 + 50 * std::cos(t), 200 + 50 * std::sin(t)}), 0);
}

TEST(CircleRuler, DragRightHandleTurnsEllipse) {
  TCircleRulerData r(sRect{100, 100, 500, 300});
  r.setRadius({100, 50}, true);
  r.endEdit();
  // Marks the handle as a hit would; prepareEdit derives the command from the active handle.
  r.FRulerData.ctrlRight.isActive = true;
  r.prepareEdit();
  ASSERT_EQ(r.FEditCommand, cmdRight);
  // The right handle goes from (400, 200) to (300, 100), still 100 from the centre but now
  // straight above it. The ellipse turns by -90 degrees, which takes the top handle, 50 from the
  // centre, to its left at (250, 200).
  r.move({-100, -100});
  EXPECT_NEAR(r.FTmpRulerData.radius.x, 100, 1e-4);
  EXPECT_NEAR(r.FTmpRulerData.angle, -kPi / 2, 1e-6);
  EXPECT_NEAR(r.FTmpRulerData.ctrlRight.pos.x, 300, 1e-3);
  EXPECT_NEAR(r.FTmpRulerData.ctrlRight.pos.y, 100, 1e-3);
  EXPECT_NEAR(r.FTmpRulerData.ctrlTop.pos.x, 250, 1e-3);
  EXPECT_NEAR(r.FTmpRulerData.ctrlTop.pos.y, 200, 1e-3);
}

TEST(CircleRuler, ShiftKeepsTopHandleOnAxis) {
  TCircleRulerData r(sRect{100, 100, 500, 300});
  r.FRulerData.ctrlTop.isActive = true;
  r.prepareEdit();
  sFSize mv{30, -10};
  // The movement is changed in place: the part across the handle's axis, 30, is dropped and -10
  // along it stays.
  r.correctMoveVal(&mv, true);
  EXPECT_NEAR(mv.x, 0, 1e-4);
  EXPECT_NEAR(mv.y, -10, 1e-4);
}

TEST(CircleRuler, SnapRingAndDegenerateCases) {
  TCircleRulerData r(sRect{100, 100, 500, 300});
  r.setRadius({100, 50}, true);
  r.endEdit();
  TPointF q{300, 175};
  // The start is 25 above the centre, half of the vertical radius 50, so the ring gets half of
  // both radii, 50 and 25.
  r.makeSnapPoints(&q);
  EXPECT_NEAR(r.FSnapRadius.x, 50, 1e-3);
  EXPECT_NEAR(r.FSnapRadius.y, 25, 1e-3);
  const TPointF s = r.getSnapPos({340, 140});
  // Divided by the ring's radii, a point on the ellipse satisfies ex * ex + ey * ey = 1.
  const float ex = (s.x - 300) / 50, ey = (s.y - 200) / 25;
  EXPECT_NEAR(ex * ex + ey * ey, 1, 1e-4);
  // A stroke starting on the centre, and a ruler of radius 0, leave samples alone.
  TPointF c{300, 200};
  r.makeSnapPoints(&c);
  const TPointF p = r.getSnapPos({320, 230});
  EXPECT_EQ(p, (TPointF{320, 230}));
  r.FRulerData.radius = {0, 0};
  TPointF q2{310, 200};
  r.makeSnapPoints(&q2);
  EXPECT_EQ(r.getSnapPos({320, 230}), (TPointF{320, 230}));
  EXPECT_EQ(r.getSnapIndex({320, 230}), 0);
}

TEST(CircleRuler, HitTestAndTurns) {
  TCircleRulerData r(sRect{100, 100, 500, 300});
  EXPECT_TRUE(r.isInsideControlPoints({400, 200}, 1));
  EXPECT_TRUE(r.FRulerData.ctrlRight.isActive);
  EXPECT_TRUE(r.FTmpRulerData.ctrlRight.isActive);
  // Five pixels off already misses, and a miss also clears the mark left by the earlier hit.
  EXPECT_FALSE(r.isInsideControlPoints({405, 200}, 1));
  EXPECT_FALSE(r.FRulerData.ctrlRight.isActive);
  r.Rot180({250, 150});
  EXPECT_EQ(r.FRulerData.ctrlLeft.pos, (TPointF{300, 100}));  // (200,200) through (250,150)
  TCircleRulerData t(sRect{0, 0, 100, 100});
  // Three turns by -90 degrees in a row: -pi is kept as it is, while -3 * pi / 2 wraps to pi / 2.
  const float want[] = {-kPi / 2, -kPi, kPi / 2};
  for (float w : want) {
    t.Rot270({50, 50});
    EXPECT_NEAR(t.FRulerData.angle, w, 1e-6);
  }
}

TEST(CircleRuler, TypeDataRoundTrip) {
  TCircleRulerData r(sRect{10, 20, 410, 220});
  r.FRulerData.angle = 0.25f;
  const auto bytes = r.writeTypeData();
  ASSERT_EQ(bytes.size(), 60u);
  for (int i = 56; i < 60; ++i) EXPECT_EQ(bytes[size_t(i)], 0);
  // This ruler is built without a rectangle, so the equality below has to come from the bytes
  // read.
  TCircleRulerData back(typeRulerUnknown);
  ASSERT_EQ(back.readTypeData(bytes.data(), bytes.size()), 0);
  EXPECT_TRUE(back.FRulerData == r.FRulerData);
  EXPECT_EQ(back.readTypeData(bytes.data(), 59), 9);
}

}  // namespace

}  // namespace zvt_rulers_ruler_kinds_test
