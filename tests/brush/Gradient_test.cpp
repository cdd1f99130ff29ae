// Gradients: stop positions, colour lookup and the shapes, repeats and maps of the
// drawing object, checked against values worked out by hand from the stop widths.
#include "brush/Gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zvt_brush_Gradient_test {

using namespace zv;

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

CColorSlotGroup twoStops(uint32_t c0, uint32_t c1) {
  CColorSlotGroup g(4);
  g.setColor(0, c0, 255, 65536);
  g.setColor(1, c1, 255, 65536);
  EXPECT_TRUE(g.refresh());
  return g;
}

// Three stops red, green, blue at 0, 0.5 and 1, so a lookup tells where it landed.
CColorSlotGroup rgb() {
  CColorSlotGroup g(4);
  g.setColor(0, 0xFF0000FFu, 255, 32768);
  g.setColor(1, 0xFF00FF00u, 255, 32768);
  g.setColor(2, 0xFFFF0000u, 255, 0);
  EXPECT_TRUE(g.refresh());
  return g;
}

TPoint fx(int32_t x, int32_t y) {
  return {x * 65536, y * 65536};
}

}  // namespace

TEST(Gradient, MidpointOfTwoStopsFloorsTheSignedDifference) {
  CColorSlotGroup up = twoStops(kBlack, kWhite), down = twoStops(kWhite, kBlack);
  EXPECT_EQ(up.getColor(32768), 0xFF7F7F7Fu);    // 0 + floor(255 / 2)
  EXPECT_EQ(down.getColor(32768), 0xFF7F7F7Fu);  // 255 + floor(-255 / 2) = 255 - 128
  EXPECT_EQ(up.getColor(0), kBlack);
  EXPECT_EQ(up.getColor(-5), kBlack);
  EXPECT_EQ(up.getColor(65536), kWhite);
  EXPECT_EQ(up.getColor(1 << 30), kWhite);
}

TEST(Gradient, RefreshPlacesStopsByWidthShares) {
  CColorSlotGroup g = rgb();
  EXPECT_EQ(g.getSlot(0)->left, 0);
  EXPECT_EQ(g.getSlot(1)->left, 32768);
  EXPECT_EQ(g.getSlot(2)->left, 65536);
  EXPECT_EQ(g.getSlot(0)->rate, 32768);
  EXPECT_EQ(g.WidthSum(), 65536);
  EXPECT_TRUE(g.isPacked());
  // Quarter way: half between red and green.
  EXPECT_EQ(g.getColor(16384), 0xFF007F7Fu);

  CColorSlotGroup z(4);
  z.setColor(0, kBlack, 255, 0);
  z.setColor(1, kWhite, 255, 0);
  EXPECT_FALSE(z.refresh());
  EXPECT_EQ(z.WidthSum(), 0);
  EXPECT_FALSE(CColorSlotGroup(4).refresh());
}

TEST(Gradient, GroupGrowsInStepsAndRefusesTooManySlots) {
  CColorSlotGroup g(5);
  EXPECT_EQ(g.Capacity(), 5);
  EXPECT_TRUE(g.setColor(11, kBlack, 255, 1));
  EXPECT_EQ(g.Capacity(), 15);
  EXPECT_EQ(g.SlotMaxIdx(), 11);
  EXPECT_EQ(g.getSlot(7)->id, 7);  // an empty slot names itself
  EXPECT_EQ(g.getSlot(7)->union_, 1);
  EXPECT_FALSE(g.setColor(kGradMaxSlots - 1, kBlack, 255, 1));
  EXPECT_EQ(g.SlotMaxIdx(), 11);
  EXPECT_EQ(g.getSlot(12), nullptr);
}

TEST(Gradient, SetColorsFollowsTagsOnly) {
  CColorSlotGroup g(4);
  g.setColor(0, 0x00000000u, 255, 1);  // tag 0: foreground
  g.setColor(1, 0x01000000u, 255, 1);  // tag 1: background
  g.setColor(2, 0xFF123456u, 255, 1);  // fixed
  ASSERT_TRUE(g.setColors(0x00AABBCCu, 0x00010203u));
  EXPECT_EQ(g.getSlot(0)->col, 0x00AABBCCu);
  EXPECT_EQ(g.getSlot(1)->col, 0x01010203u);
  EXPECT_EQ(g.getSlot(2)->col, 0xFF123456u);
}

TEST(Gradient, CopyAllMakesAnEqualGroup) {
  CColorSlotGroup src = rgb(), dst(4);
  for (int i = 0; i < 6; ++i) dst.setColor(i, kWhite, 10, 7);
  dst.refresh();
  ASSERT_TRUE(src.CopyAll(&dst));
  EXPECT_TRUE(src.compare(dst));
  EXPECT_EQ(dst.getColor(16384), src.getColor(16384));
}

TEST(Gradation, LinearRepeatsAndEnds) {
  CColorSlotGroup g = rgb();
  CGradation gr(fx(0, 0), &g, fx(100, 0));
  ASSERT_TRUE(gr.setGradType(gtLinear, gmNormal, grTimes, 2));
  struct {
    int32_t x;
    uint32_t want;
  } cases[] = {
      {150, 0xFF00FF00u},  // frac(1.5): the middle colour
      {200, 0xFFFF0000u},  // at the count: the last colour
      {-10, 0xFF0000FFu},  // before the start: the first
      {0, 0xFF0000FFu},   {50, 0xFF00FF00u}, {1000, 0xFFFF0000u},
  };
  for (auto c : cases) EXPECT_EQ(gr.getColor(TPoint{c.x, 7}), c.want) << c.x;

  ASSERT_TRUE(gr.setGradType(gtLinear, gmNormal, grEndless, 1));
  EXPECT_EQ(gr.getColor(TPoint{250, 0}), 0xFF00FF00u);
  EXPECT_EQ(gr.getColor(TPoint{-50, 0}), 0xFF00FF00u);  // 1 - frac(0.5)
}

TEST(Gradation, ReturnMapGoesThereAndBack) {
  CColorSlotGroup g = twoStops(kBlack, kWhite);
  CGradation gr(fx(0, 0), &g, fx(100, 0));
  ASSERT_TRUE(gr.setGradType(gtLinear, gmReturn, grTimes, 1));
  EXPECT_FLOAT_EQ(gr.position(25, 0), 0.5f);
  EXPECT_FLOAT_EQ(gr.position(75, 0), 0.5f);
  EXPECT_FLOAT_EQ(gr.position(50, 0), 1.0f);
  EXPECT_FLOAT_EQ(gr.position(100, 0), 0.0f);
  EXPECT_FLOAT_EQ(gr.position(-3, 0), 0.0f);
}

TEST(Gradation, RejectsAttributesOutOfRangeAndKeepsThePrevious) {
  CColorSlotGroup g = rgb();
  CGradation gr(fx(0, 0), &g, fx(100, 0));
  ASSERT_TRUE(gr.setGradType(gtLinear, gmNormal, grTimes, 2));
  for (auto [t, m, r, n] :
       {std::array<int, 4>{3, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 1}, {0, 0, 0, 0}, {-1, 0, 0, 1}})
    EXPECT_FALSE(gr.setGradType(t, m, r, n));
  EXPECT_EQ(gr.attr().gradRepCnt, 2);
  EXPECT_EQ(gr.getColor(TPoint{150, 0}), 0xFF00FF00u);
}

TEST(Gradation, RotationRepeatsAroundTheStart) {
  CColorSlotGroup g = twoStops(kBlack, kWhite);
  CGradation gr(fx(50, 50), &g, fx(60, 50));
  ASSERT_TRUE(gr.setGradType(gtRot, gmNormal, grTimes, 4));
  // Four repetitions: a quarter turn apart the same position, an eighth turn the middle.
  const double r = 20;
  for (int q = 0; q < 4; ++q) {
    const double a = (q * 0.25 + 0.125) * 2 * M_PI;
    EXPECT_NEAR(gr.position(float(r * std::cos(a)), float(r * std::sin(a))), 0.5f, 1e-4) << q;
  }
  EXPECT_NEAR(gr.position(0, 20), 0.0f, 1e-5);  // a quarter turn: a whole repetition
}

TEST(Gradation, GradeIsOneOnTheEllipseThroughTheEnd) {
  CColorSlotGroup g = twoStops(kBlack, kWhite);
  CGradation gr(fx(0, 0), &g, fx(0, 0));
  ASSERT_TRUE(gr.setGradType(gtGrade, gmNormal, grTimes, 1));
  gr.setPos(fx(10, 10), fx(30, 20));            // the grade's units follow the type at setPos
  EXPECT_NEAR(gr.position(20, 0), 1.0f, 1e-6);  // radius 1 is the count: frac(1) is not taken
  EXPECT_NEAR(gr.position(10, 0), 0.5f, 1e-6);
  EXPECT_NEAR(gr.position(0, 5), 0.5f, 1e-6);
}

TEST(Gradation, StartOnEndGivesTheFirstColour) {
  // A click without a drag, or a recorded (0, 4): no direction, no NaN.
  CColorSlotGroup g = rgb();
  for (int t : {gtLinear, gtGrade}) {
    CGradation gr(fx(0, 4), &g, fx(0, 4));
    ASSERT_TRUE(gr.setGradType(t, gmNormal, grTimes, 1));
    gr.setPos(fx(0, 4), fx(0, 4));
    for (TPoint p : {TPoint{0, 4}, TPoint{10, 10}, TPoint{-7, 0}})
      EXPECT_EQ(gr.getColor(p), 0xFF0000FFu) << t;
  }
  // Far points and non-finite ones stay defined.
  CGradation gr(fx(0, 0), &g, TPoint{1, 0});
  EXPECT_EQ(gr.getColor(TPointF{1e30f, 0}), 0xFFFF0000u);
  EXPECT_EQ(gr.getColor(TPointF{std::numeric_limits<float>::quiet_NaN(), 0}), 0xFF0000FFu);
}

TEST(Gradation, DrawWritesPixelsInBGRA) {
  CColorSlotGroup g = twoStops(0xFF0000FFu, 0xFF0000FFu);  // red
  CGradation gr(&g);
  TMTC tc(4, 3);
  tc.fillAll(0);
  gr.drawGradation(tc, {-2, 1, 100, 100});
  EXPECT_EQ(*static_cast<uint32_t*>(tc.seek(0, 0)), 0u);
  EXPECT_EQ(*static_cast<uint32_t*>(tc.seek(3, 2)), 0xFFFF0000u);
}

TEST(Gradation, PreviewCapsLinearRepeatsAtTen) {
  CGradObj o(kBlack, kWhite, u"bw");
  o.attr.gradRepCnt = 20;
  TMTC tc(101, 1);
  ASSERT_TRUE(DrawGradientPreview(tc, o));
  // Ten repetitions over 100 pixels: black restarts every 10 pixels.
  for (int x = 0; x < 100; x += 10) EXPECT_EQ(*static_cast<uint32_t*>(tc.seek(x, 0)), kBlack) << x;
  EXPECT_EQ(*static_cast<uint32_t*>(tc.seek(5, 0)), 0xFF7F7F7Fu);
  o.attr.gradType = 3;
  EXPECT_FALSE(DrawGradientPreview(tc, o));
  // A picture whose pixels found no memory is no preview drawn: its caller copied from it.
  TMTC none;
  EXPECT_FALSE(DrawGradientPreview(none, CGradObj(kBlack, kWhite, u"bw")));
}

TEST(Gradient, GradObjCopyAndIds) {
  CGradObj a(kBlack, kWhite, u"x");
  a.attr.gradRepCnt = 3;
  CGradObj b(a);
  EXPECT_NE(a.ID(), b.ID());
  EXPECT_EQ(b.attr.gradRepCnt, 3);
  EXPECT_TRUE(a.getColorSlotGroup()->compare(*b.getColorSlotGroup()));
  EXPECT_EQ(b.getColorSlotGroup()->getName(), u"x");
  SGradAttr z{};
  b.copyGradAttr(z);
  EXPECT_EQ(b.attr.gradRepCnt, 1);
  b.setDefaultName(4);
  EXPECT_EQ(b.getColorSlotGroup()->getName(), u"untitled4");
}

TEST(Gradation, DrawnPixelsMatchTheColourAtEachPoint) {
  // The drawing looks positions up in a table; it must agree with getColor everywhere.
  CColorSlotGroup g = rgb();
  for (int t : {gtLinear, gtRot, gtGrade}) {
    CGradation gr(fx(20, 30), &g, fx(37, 41));
    ASSERT_TRUE(gr.setGradType(t, gmReturn, grEndless, 3));
    gr.setPos(fx(20, 30), TPoint{37 * 65536 + 1234, 41 * 65536 - 77});
    TMTC tc(64, 64);
    gr.drawGradation(tc, {0, 0, 64, 64});
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x)
        ASSERT_EQ(*static_cast<uint32_t*>(tc.seek(x, y)), gradWordToBGRA(gr.getColor(TPoint{x, y}))) << t;
  }
}

TEST(Gradation, LevelAndUprightLinearRowsMatchTheColourAtEachPoint) {
  // Level gradients repeat one row and upright ones fill each row with one colour; both
  // must still agree with getColor, for whole and fractional ends, across the start row
  // and column, under every repetition and map.
  CColorSlotGroup g = rgb();
  struct Case {
    TPoint p0, p1;
  };
  const Case cases[] = {
      {fx(10, 20), fx(50, 20)},                                            // level
      {fx(10, 20), TPoint{50 * 65536 + 999, 20 * 65536}},                  // level, fractional end
      {TPoint{10 * 65536 + 321, 20 * 65536 + 77}, fx(3, 20)},              // level backwards
      {fx(10, 20), fx(10, 45)},                                            // upright
      {TPoint{10 * 65536, 20 * 65536 + 40000}, TPoint{10 * 65536, 3 * 65536}},  // upright, up
  };
  for (const Case& c : cases)
    for (int map : {gmNormal, gmReturn})
      for (int rep : {grTimes, grEndless}) {
        CGradation gr(c.p0, &g, c.p1);
        ASSERT_TRUE(gr.setGradType(gtLinear, map, rep, 2));
        gr.setPos(c.p0, c.p1);
        TMTC tc(61, 64);
        gr.drawGradation(tc, {0, 0, 61, 64});
        for (int32_t y = 0; y < 64; ++y)
          for (int32_t x = 0; x < 61; ++x)
            ASSERT_EQ(*static_cast<uint32_t*>(tc.seek(x, y)), gradWordToBGRA(gr.getColor(TPoint{x, y})))
                << c.p0.x << "," << c.p0.y << " " << x << "," << y << " map " << map << " rep " << rep;
      }
}

TEST(Gradation, RowsDrawnFourAtATimeMatchTheColourAtEachPoint) {
  // Linear and grade shapes are drawn four pixels at a time; every pixel, the row ends
  // included, must be the colour getColor gives there, for every map and repetition.
  CColorSlotGroup g = rgb();
  for (int t : {gtLinear, gtGrade})
    for (int m : {gmNormal, gmReturn})
      for (int r : {grTimes, grEndless})
        for (int32_t rep : {1, 3}) {
          const TPoint p0{7 * 65536 + 999, 30 * 65536}, p1{29 * 65536 - 4321, 41 * 65536 + 17};
          CGradation gr(p0, &g, p1);
          ASSERT_TRUE(gr.setGradType(t, m, r, rep));
          gr.setPos(p0, p1);
          TMTC tc(67, 9);
          gr.drawGradation(tc, {-3, 1, 70, 8});
          for (int32_t y = 1; y < 9; ++y)
            for (int32_t x = 0; x < 67; ++x)
              ASSERT_EQ(*static_cast<uint32_t*>(tc.seek(x, y)), gradWordToBGRA(gr.getColor(TPoint{x, y})))
                  << t << m << r << rep << " at " << x << "," << y;
        }
}

TEST(Gradation, LinearPositionIsAWholeNumberAtTheEndPoint) {
  // From (10.5, 20.25) to (40, 77): at (40, 77) the position is FV.p / R2 = 4090.8125 /
  // 4090.8125, exactly 1, so with two repeats the first colour starts again there (the
  // product with 1/R2 gave 0.99999994 and drew the last colour).
  CColorSlotGroup g = rgb();
  const TPoint p0{10 * 65536 + 32768, 20 * 65536 + 16384}, p1 = fx(40, 77);
  CGradation gr(p0, &g, p1);
  ASSERT_TRUE(gr.setGradType(gtLinear, gmNormal, grTimes, 2));
  gr.setPos(p0, p1);
  EXPECT_EQ(gr.getColor(TPoint{40, 77}), 0xFF0000FFu);
  TMTC tc(48, 78);
  gr.drawGradation(tc, {36, 77, 8, 1});
  EXPECT_EQ(*static_cast<uint32_t*>(tc.seek(40, 77)), gradWordToBGRA(0xFF0000FFu));
}

// A level gradient over a picture larger than the caches copies its rows with streaming
// stores; an odd box start leaves the first pixels of each row unaligned.
TEST(Gradation, LevelRowsOfALargePictureAreCopiedWhole) {
  CColorSlotGroup g = rgb();
  const int32_t w = 3001, h = 3000;  // 36 MB
  TMTC tc(w, h);
  tc.fillAll(0x12345678u);
  CGradation gr(fx(5, 1500), &g, fx(2900, 1500));
  ASSERT_TRUE(gr.setGradType(gtLinear, gmNormal, grTimes, 1));
  gr.setPos(fx(5, 1500), fx(2900, 1500));
  const sBox box{1, 2, w - 2, h - 3};
  gr.drawGradation(tc, box);
  for (int32_t y = 0; y < h; ++y) {
    const bool inside = y >= box.y && y < box.y + box.h;
    for (int32_t x : {0, 1, 2, 3, 4, 5, 1000, w - 9, w - 2, w - 1}) {
      const uint32_t want = inside && x >= box.x && x < box.x + box.w ? gradWordToBGRA(gr.getColor(TPoint{x, y}))
                                                                        : 0x12345678u;
      ASSERT_EQ(*static_cast<uint32_t*>(tc.seek(x, y)), want) << x << "," << y;
    }
  }
}

}  // namespace zvt_brush_Gradient_test
