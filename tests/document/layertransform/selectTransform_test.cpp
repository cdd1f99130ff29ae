// The free-transform engine: its primitives against values worked by hand from their
// formulas, the command table and the drag geometry, the start frame, and the position
// maps (with the faults of shared and oversized maps).
#include "transform/selectTransform.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <thread>

#include "document/layers/Layer.h"
#include "filters/FilterUtil4.h"
#include "platform/Status.h"
#include "transform/ripmapRuns.h"
#include "transform/transformPosCommon.h"
#include "transform/transformRenderCommon.h"
#include "ZvTest.h"

namespace zv {
namespace zvt_document_layertransform_selectTransform_test {
namespace {

// ---- primitives -------------------------------------------------------------------------

TEST(TransformPrims, RoundingAndRipmapWeights) {
  EXPECT_EQ(roundOff(2.5f), 3);
  EXPECT_EQ(roundOff(-2.5f), -3);
  EXPECT_EQ(roundOff(-0.4f), 0);
  EXPECT_EQ(roundOff(0.0f), 0);
  // sqrt(2.25390625) = 1.5013 lies 0.5013 into the octave [1, 2): about 128 of 255; the
  // six-step bisection lands on 129. 1 + 1/256 sits at the octave's foot: 1.
  EXPECT_EQ(calcRipmapInterpolate(2.25390625f), 129);
  EXPECT_EQ(calcRipmapInterpolate(1.0f + 1.0f / 256), 1);
  EXPECT_EQ(calcRipmapInterpolate(4.0f + 4.0f / 256), 1);  // the next octave starts again at the foot
}

TEST(TransformPrims, BicubicTableRows) {
  const TBicubicTable& t = bicubicTable();
  const float phase0[4] = {-0.125f, 0.625f, 0.625f, -0.125f}, phase32[4] = {0, 1, 0, 0};
  for (int j = 0; j < 4; ++j) {
    EXPECT_FLOAT_EQ(t[0][j], phase0[j]);
    EXPECT_FLOAT_EQ(t[32][j], phase32[j]);
  }
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(t[i][0] + t[i][1] + t[i][2] + t[i][3], 1.0f, 1e-6f) << i;
}

TEST(TransformPrims, HomographyOfIdenticalSquaresIsIdentity) {
  const TPointF sq[4] = {{10, 20}, {110, 20}, {110, 120}, {10, 120}};
  for (bool rel : {false, true}) {
    float h[8];
    ASSERT_TRUE(calcHomography(sq, sq, 0, rel, h));
    const float want[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(h[i], want[i], 1e-5f) << "h" << i << " relative " << rel;
  }
  float m[8][8] = {};
  for (int i = 0; i < 8; ++i)
    for (int j = 1; j < 8; ++j) m[i][j] = float(i + j);  // column 0 is zero
  EXPECT_FALSE(invertMatrix8(m));
}

TEST(TransformPrims, MixAndSamplers) {
  const sBGRA P{10, 20, 30, 40}, Q{200, 100, 50, 255};
  EXPECT_EQ(mixColorByWeight(P, Q, 255, 0), P);
  CBlockVCH ch(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ch.setPixel(x, y, uint32_t(10 * x + 50 * y));
  uint8_t v = 0;
  calcBilinearValue(v, ch, 64 * 2 + 32, 64 * 1 + 32);  // a pixel's centre returns the pixel
  EXPECT_EQ(v, 70);
  calcBicubicValue(v, ch, 64 * 2 + 32, 64 * 1 + 32, 0);
  EXPECT_EQ(v, 70);
  // An opaque column at the right edge: the current sampler mixes with the transparent
  // outside, the older one repeats the edge.
  CBlockVMTC img(2, 1);
  img.setPixel(0, 0, 0xFF0000FFu);
  img.setPixel(1, 0, 0xFF0000FFu);
  sBGRA a{0, 0, 0, 0}, b{0, 0, 0, 0};
  calcBilinearColorAlpha(a, img, {64 * 1 + 32 + 32, 32});
  calcBilinearColor(b, img, {64 * 1 + 32 + 32, 32});
  EXPECT_EQ(a.A, 127);
  EXPECT_EQ(a.B, 255);  // the colour of what is there, not darkened by the outside
  EXPECT_EQ(a.R, 0);
  EXPECT_EQ(b.A, 255);
  // Sixteen transparent samples (far outside) leave the destination as it was.
  sBGRA keep{1, 2, 3, 4};
  calcBicubicColor(keep, img, {64 * 40, 64 * 40});
  EXPECT_EQ(keep, (sBGRA{1, 2, 3, 4}));
}

// ---- mappings ------------------------------------------------------------------------------

TEST(TransformMapping, ConvexityAndInverseBilinear) {
  TSelectTransform T;
  auto convex = [&](TPointF a, TPointF b, TPointF c, TPointF d) {
    T.FSnapViewPoints[0] = a, T.FSnapViewPoints[1] = b, T.FSnapViewPoints[2] = c, T.FSnapViewPoints[3] = d;
    return T.transformPointsIsConvex();
  };
  EXPECT_TRUE(convex({0, 0}, {10, 0}, {10, 10}, {0, 10}));
  EXPECT_FALSE(convex({10, 0}, {0, 0}, {10, 10}, {0, 10}));  // bow-tie: top corners swapped
  EXPECT_TRUE(convex({5, 5}, {5, 5}, {5, 5}, {5, 5}));       // collapsed to a point
  EXPECT_FALSE(convex({0, 0}, {10, 0}, {3, 3}, {0, 10}));    // a dent
  float uA, vA, uB, vB;
  TSelectTransform::calcInverseBilinear({2, 0}, {0, 2}, {0, 0}, {1, 1}, {2, 0}, {0, 2}, uA, vA, uB, vB);
  EXPECT_FLOAT_EQ(uA, 0.5f);
  EXPECT_FLOAT_EQ(vA, 0.5f);
  EXPECT_EQ(uB, -1);
  EXPECT_EQ(vB, -1);
  // A trapezoid (A not 0): the point solved back lands where the patch puts it.
  const TPoint e1{10, 0}, e2{-2, 10}, e3{4, 0};
  TSelectTransform::calcInverseBilinear(e1, e2, e3, {5, 5}, {12, 0}, {2, 10}, uA, vA, uB, vB);
  const float u = uA >= 0 && uA <= 1 ? uA : uB, v = uA >= 0 && uA <= 1 ? vA : vB;
  EXPECT_NEAR(u * 10 + v * -2 + u * v * 4, 5, 1e-4);
  EXPECT_NEAR(v * 10, 5, 1e-4);
}

// ---- the command table and dragging --------------------------------------------------------

TEST(TransformCommands, TableIsTheRecordedBytes) {
  const uint8_t bytes[96] = {3, 5,  3,  5,  4,  6,  4,  6,  3,  5,  3,  5,  4,  6,  4,  6,  7, 7,  7, 7,
                             7, 7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  8,  9,  8,  9,  8, 11, 8, 11,
                             8, 10, 8,  10, 8,  10, 8,  10, 11, 11, 11, 11, 11, 11, 11, 11, 8, 10, 8, 10,
                             8, 10, 8,  10, 12, 13, 12, 13, 8,  11, 8,  11, 12, 14, 12, 14, 8, 10, 8, 10,
                             3, 5,  12, 13, 4,  6,  8,  11, 3,  5,  12, 14, 3,  5,  8,  10};
  for (int i = 0; i < 96; ++i) EXPECT_EQ(int(kTransformCommandTable[i]), int(bytes[i])) << "entry " << i;
}

void start(TSelectTransform& T, sRect r, sSize paper = {400, 400}) {
  ASSERT_EQ(T.setFirstParam(r, ttLayerImage, paper, mmAnisotropic), ST_OK);
}

TEST(TransformCommands, HandleAndKeysChooseTheCommand) {
  TSelectTransform T;
  start(T, {0, 0, 100, 50});
  struct Case {
    eTransformMode mode;
    TPointF at;
    eCommandShiftType keys;
    bool force;
    eTransformCommand want;
  } cases[] = {
      {tmFreeTransform, {0, 0}, csCtrl, false, tcDistort},
      {tmFreeTransform, {50, 0}, csShiftCtrlAlt, false, tcSkewAnchor},
      {tmFreeTransform, {0, 0}, csNone, true, tcScaleProportionally},
      {tmFreeTransform, {50, 25}, csNone, false, tcAnchor},  // the anchor wins over what lies under it
      {tmFreeTransform, {30, 20}, csShift, false, tcMoveOneSide},
      {tmFreeTransform, {300, 300}, csNone, false, tcRotate},
      {tmScale, {300, 300}, csNone, false, tcDoNothing},
  };
  for (const Case& c : cases) {
    T.FTransformMode = c.mode;
    T.FForceScaleProportionally = c.force;
    T.setMarkerTypeInPos(c.at, 4);
    EXPECT_EQ(T.GetTransformCommand(c.keys), c.want) << c.at.x << "," << c.at.y;
  }
  // A pointer on a corner that the anchor also covers picks the anchor.
  T.MoveAnchor({100, 50});
  T.setMarkerTypeInPos({100, 50}, 4);
  EXPECT_EQ(T.FMarkerTypeNow, mtAnchor);
}

void drag(TSelectTransform& T, eTransformMode mode, eCommandShiftType keys, TPointF from,
          std::vector<TPointF> to, bool end = true) {
  T.FTransformMode = mode;
  T.setMarkerTypeInPos(from, 4);
  T.SetTransformCommand(keys);
  T.dragStart(from);
  for (TPointF p : to) T.transform(p);
  if (end) T.dragEnd();
}

TEST(TransformCommands, DragGeometry) {
  {
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    drag(T, tmScale, csShift, {100, 50}, {{120, 50}});
    EXPECT_NEAR(T.FViewPoints[mtBottomRight].x, 116, 1e-3);
    EXPECT_NEAR(T.FViewPoints[mtBottomRight].y, 58, 1e-3);
    EXPECT_EQ(T.FViewPoints[mtTopLeft], (TPointF{0, 0}));
  }
  {
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    drag(T, tmPerspective, csNone, {0, 0}, {{10, 2}});
    EXPECT_EQ(T.FViewPoints[mtTopLeft], (TPointF{10, 0}));
    EXPECT_EQ(T.FViewPoints[mtTopRight], (TPointF{90, 0}));
    EXPECT_EQ(T.FViewPoints[mtBottomRight], (TPointF{100, 50}));
  }
  {
    // A rectangle has no vanishing points: the neighbours follow the moved corner.
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    drag(T, tmScale, csNone, {0, 0}, {{-10, -5}});
    EXPECT_EQ(T.FViewPoints[mtBottomLeft], (TPointF{-10, 50}));
    EXPECT_EQ(T.FViewPoints[mtTopRight], (TPointF{100, -5}));
  }
  {
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    drag(T, tmDistort, csAlt, {0, 0}, {{6, 4}});
    EXPECT_EQ(T.FViewPoints[mtBottomRight], (TPointF{94, 46}));
  }
  {
    // Whole pixels of the accumulated drag, from the drag's start each time.
    TSelectTransform T;
    start(T, {10, 10, 60, 40});
    drag(T, tmFreeTransform, csNone, {30, 20}, {{37.9f, 16.8f}}, false);
    EXPECT_EQ(T.FViewPoints[mtTopLeft], (TPointF{17, 7}));
    T.transform({38.1f, 16.8f});
    EXPECT_EQ(T.FViewPoints[mtTopLeft], (TPointF{18, 7}));
    EXPECT_EQ(T.FViewPoints[mtCenter], (TPointF{43, 22}));
  }
}

TEST(TransformCommands, ViewCoordinatesSnapToNearWholeNumbers) {
  TSelectTransform T;
  start(T, {0, 0, 100, 100});
  T.setTransformPoints({10.003f, 0}, {-9.998f, 0}, {10.2f, 0}, {0, 0});
  T.saveTransStartPoints();  // a move by nothing rebuilds the frame from here
  T.FTransformCommand = tcMove;
  T.FMarkerTypeNow = mtInnerBoundary;
  T.transform();
  EXPECT_EQ(T.FViewPoints[mtTopLeft].x, 10.0f);
  EXPECT_EQ(T.FViewPoints[mtTopRight].x, -10.0f);
  EXPECT_EQ(T.FViewPoints[mtBottomRight].x, 10.2f);
}

TEST(TransformCommands, RotationWrapsAndFolds) {
  TSelectTransform T;
  start(T, {0, 0, 100, 100});
  // Half a turn and a bit about the centre: the drag angle comes back into [-pi, pi].
  drag(T, tmFreeTransform, csNone, {200, 50}, {{50, 200}, {-100, 50}, {50, -100}, {200, 49}});
  EXPECT_NEAR(std::fabs(T.FFrameAngle), 2 * std::numbers::pi - 2 * std::numbers::pi, 0.02);
  // A quarter turn: the frame's corners go round the centre.
  TSelectTransform R;
  start(R, {0, 0, 100, 100});
  drag(R, tmFreeTransform, csNone, {200, 50}, {{50, 200}});
  EXPECT_NEAR(R.FFrameAngle, std::numbers::pi / 2, 1e-4);
  EXPECT_NEAR(R.FViewPoints[mtTopLeft].x, 100, 1e-3);
  EXPECT_NEAR(R.FViewPoints[mtTopLeft].y, 0, 1e-3);
  // A corner drag after the turn works in the frame's own orientation.
  drag(R, tmScale, csNone, {100, 0}, {{100, -10}});
  EXPECT_NEAR(R.FViewPoints[mtTopLeft].y, -10, 1e-3);
  EXPECT_NEAR(R.FViewPoints[mtBottomLeft].y, -10, 1e-3);
}

// ---- start frame and settings ------------------------------------------------------------

TEST(TransformStart, AnchorRatioAndGrids) {
  TSelectTransform T;
  T.FTransformAnchorPos = 1;
  ASSERT_EQ(T.setFirstParam({10, 10, 50, 30}, ttLayerImage, {200, 100}, mmAnisotropic), ST_OK);
  EXPECT_EQ(T.FViewPoints[mtAnchor], (TPointF{100, 50}));
  EXPECT_TRUE(T.FIsMovedAnchor);
  EXPECT_EQ(T.FMarkerTypeOnAnchor, mtNone);
  EXPECT_EQ(T.FXRipmapCount, 6);  // width 40: highest bit 5
  EXPECT_EQ(T.FYRipmapCount, 5);  // height 20
  EXPECT_EQ(T.FRipmapArray.size(), 30u);
  EXPECT_EQ(T.FRipmapArray[1]->Width(), 20);

  T.SnapViewPoints();
  T.FMaps.FPosCalculated = true;
  T.changePerspectiveRatio(250);
  EXPECT_EQ(T.FPerspectiveRatio, 100);
  T.SnapViewPoints();
  EXPECT_TRUE(T.FMaps.FPosCalculated);  // 250 stores 100, which it already was
  T.changePerspectiveRatio(40);
  EXPECT_TRUE(T.FMaps.FPosCalculated) << "the maps hold the snapshot until the next one";
  T.SnapViewPoints();
  EXPECT_FALSE(T.FMaps.FPosCalculated);
  T.FMaps.FPosCalculated = true;
  T.changeMappingType(mmAnisotropic);
  EXPECT_TRUE(T.FMaps.FPosCalculated);

  TSelectTransform one;
  ASSERT_EQ(one.setFirstParam({5, 5, 6, 5}, ttSelection, {20, 20}, mmAnisotropic), ST_OK);
  EXPECT_EQ(one.FXRipmapCount, 1);
  EXPECT_EQ(one.FYRipmapCount, 1);
  EXPECT_TRUE(one.FRipmapArray.empty());
  EXPECT_EQ(one.FRipmapSelectionArray.size(), 1u);
}

// ---- position maps --------------------------------------------------------------------------

TEST(TransformMaps, IdentityFrameGivesPixelCentresInEveryVersion) {
  for (uint32_t version : {1u, 2u, 3u}) {
    TSelectTransform T;
    start(T, {3, 4, 11, 9}, {16, 16});
    T.FTransformProcVersion = version;
    T.SnapViewPoints();
    ASSERT_TRUE(T.CalcTransformPos(0));
    for (int y = 4; y < 9; ++y)
      for (int x = 3; x < 11; ++x) {
        const TPoint c = T.FMaps.FTransformInfoArray[size_t(y * 16 + x)].tiTransformCenter;
        EXPECT_EQ(c, (TPoint{64 * x + 32, 64 * y + 32})) << "version " << version << " at " << x << "," << y;
      }
  }
}

TEST(TransformMaps, LevelTwoCentreMapCoversItsQuarter) {
  TSelectTransform T;
  start(T, {100, 100, 200, 200}, {256, 256});
  T.SnapViewPoints();
  ASSERT_TRUE(T.CalcTransformPos(2));
  EXPECT_EQ(T.FMaps.FCalcPosIndex, 2);
  EXPECT_EQ(T.FMaps.FPrevCalcRect, (sRect{25, 25, 50, 50}));
  const auto& a = T.FMaps.FTransformInfoArray;
  // Pixel 25 of level 2 stands at 102 of level 0: its source lies there, in level-0 units.
  EXPECT_EQ(a[25 * 256 + 25].tiTransformCenter, (TPoint{64 * 102, 64 * 102}));
  EXPECT_EQ(a[49 * 256 + 49].tiTransformCenter, (TPoint{64 * 198, 64 * 198}));
  EXPECT_EQ(a[49 * 256 + 50].tiTransformCenter, (TPoint{0, 0}));
  EXPECT_EQ(a[24 * 256 + 30].tiTransformCenter, (TPoint{0, 0}));
  // The frame shrinks: what the last pass wrote outside the new rectangle loses its source.
  T.setTransformPoints({100, 100}, {140, 100}, {140, 140}, {100, 140});
  T.SnapViewPoints();
  ASSERT_TRUE(T.CalcTransformPos(2));
  EXPECT_EQ(a[45 * 256 + 45].tiTransformCenter, (TPoint{kNoSource, kNoSource}));
}

TEST(TransformMaps, CornerWithoutSourceHoldsTheNaNPattern) {
  TSelectTransform T;
  ASSERT_EQ(T.setFirstParam({0, 0, 10, 10}, ttLayerImage, {16, 16}, mmIntegration), ST_OK);
  T.changePerspectiveRatio(0);
  // A bow-tie: along the row y = 5 the quadratic loses both coefficients, so no corner
  // of that row has a bilinear solution (B = 20 dy - 100, A = 0).
  T.setTransformPoints({0, 0}, {10, 0}, {0, 10}, {10, 10});
  T.SnapViewPoints();
  ASSERT_TRUE(T.CalcTransformPos(0));
  const TPointF p = T.FMaps.FCalcPosArray[5 * 17 + 3];
  EXPECT_TRUE(std::isfinite(T.FMaps.FCalcPosArray[4 * 17 + 3].x));
  EXPECT_EQ(std::bit_cast<uint32_t>(p.x), 0xFFC00000u);
  EXPECT_EQ(std::bit_cast<uint32_t>(p.y), 0xFFC00000u);
}

TEST(TransformMaps, RipmapLevelsFollowTheSourceStep) {
  struct Case {
    sRect src;
    TPointF br;  // the frame's new bottom-right (top-left stays at the origin)
    int8_t uLevel, vLevel;
    uint8_t uFrac, vFrac;
  } cases[] = {
      {{0, 0, 32, 32}, {32, 32}, 0, 0, 1, 1},        // identity: 1 + 1/256
      {{0, 0, 150, 100}, {100, 100}, 0, 0, 129, 1},  // step 1.5 across
      {{0, 0, 64, 32}, {32, 32}, 1, 0, 1, 1},        // halved across
      // Four times larger: step 0.25, lenU2 = 0.06640625; sqrt lies 3% into its octave, which
      // the six bisection steps (a = 33536 of 32768..65535) put at 5.
      {{0, 0, 16, 16}, {64, 64}, -2, -2, 5, 5},
  };
  for (const Case& c : cases) {
    TSelectTransform T;
    start(T, c.src, {160, 160});
    T.setTransformPoints({0, 0}, {c.br.x, 0}, c.br, {0, c.br.y});
    T.SnapViewPoints();
    int32_t mu = -9, mv = -9;
    ASSERT_TRUE(T.CalcRipmapPos(mu, mv));
    EXPECT_TRUE(T.FMaps.FPosCalculated);
    const TTransformInfo& t = T.FMaps.FTransformInfoArray[size_t(5 * 160 + 7)];
    EXPECT_EQ(t.tiURipmapLevel, c.uLevel) << c.src.x1;
    EXPECT_EQ(t.tiVRipmapLevel, c.vLevel) << c.src.x1;
    EXPECT_EQ(t.tiURipmapInterpolate, c.uFrac) << c.src.x1;
    EXPECT_EQ(t.tiVRipmapInterpolate, c.vFrac) << c.src.x1;
    EXPECT_EQ(mu, std::max<int32_t>(c.uLevel, 0));
    // The centre: the pixel's middle mapped back, in 1/64.
    const float sx = float(c.src.x1) / c.br.x, sy = float(c.src.y1) / c.br.y;
    EXPECT_NEAR(t.tiTransformCenter.x, 64 * 7.5 * sx, 1.0);
    EXPECT_NEAR(t.tiTransformCenter.y, 64 * 5.5 * sy, 1.0);
  }
}

TEST(TransformMaps, BilinearAndBlendedRipmapsAgreeOnAnAffineFrame) {
  // On a parallelogram both mappings are the same affine map: every ratio gives one answer.
  TTransformInfoMap ref;
  for (uint32_t ratio : {100u, 0u, 50u}) {
    TSelectTransform T;
    start(T, {0, 0, 40, 20}, {80, 80});
    T.setTransformPoints({10, 10}, {50, 20}, {45, 40}, {5, 30});
    T.changePerspectiveRatio(ratio);
    T.SnapViewPoints();
    int32_t mu, mv;
    ASSERT_TRUE(T.CalcRipmapPos(mu, mv));
    if (ref.empty()) {
      ref = T.FMaps.FTransformInfoArray;
      continue;
    }
    int differ = 0;
    // Only the frame's bounds (5, 10)-(50, 40) are written; the rest of the array is as laid out.
    for (size_t i = 0; i < ref.size(); ++i) {
      if (i % 80 < 5 || i % 80 >= 50 || i / 80 < 10 || i / 80 >= 40) continue;
      const TTransformInfo &a = ref[i], &b = T.FMaps.FTransformInfoArray[i];
      if (a.tiTransformCenter.x == kNoSource || b.tiTransformCenter.x == kNoSource) continue;
      if (std::abs(a.tiTransformCenter.x - b.tiTransformCenter.x) > 2 ||
          std::abs(a.tiTransformCenter.y - b.tiTransformCenter.y) > 2 || a.tiURipmapLevel != b.tiURipmapLevel)
        ++differ;
    }
    EXPECT_EQ(differ, 0) << "ratio " << ratio;
  }
}

// The projective records built a row at a time (sums into buffers, divisions eight at a time)
// against the same records built pixel by pixel, over frames that reach the edge cases:
// exact halving, flips, sub-pixel corners, a perspective nearly folded (centres that lose
// their source), frames past the paper; and parts of the bounds of every width around a
// group of eight, starting anywhere inside them.
TEST(TransformMaps, RowLaneRecordsAreThePixelByPixelRecords) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  struct Frame {
    const char* name;
    TPointF p[4];
  };
  std::vector<Frame> frames = {
      {"halved", {{0, 0}, {40, 0}, {40, 30}, {0, 30}}},
      {"grown", {{3, 2}, {123, 2}, {123, 92}, {3, 92}}},
      {"subpixel", {{0.3f, 0.7f}, {61.45f, 1.2f}, {60.9f, 47.05f}, {0.55f, 46.6f}}},
      {"flippedX", {{80, 0}, {0, 0}, {0, 60}, {80, 60}}},
      {"flippedY", {{0, 60}, {80, 60}, {80, 0}, {0, 0}}},
      {"turnedHalf", {{80, 60}, {0, 60}, {0, 0}, {80, 0}}},
      {"turned30", {{30.1f, -10.2f}, {99.4f, 29.8f}, {69.4f, 81.7f}, {0.1f, 41.7f}}},
      {"perspective", {{6, 4}, {74, 0}, {80, 60}, {0, 54}}},
      {"nearlyFolded", {{10, 10}, {150, 12}, {150, 13.5f}, {10, 120}}},
      {"pastThePaper", {{-50, -40}, {170, -30}, {160, 130}, {-45, 140}}},
  };
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> U(-1, 1);
  for (int f = 0; f < 12; ++f) {
    const float s = 0.4f + 0.8f * (U(rng) + 1), a = U(rng) * 3.14159f;
    Frame fr{"random", {}};
    const float src[4][2] = {{0, 0}, {80, 0}, {80, 60}, {0, 60}};
    for (int i = 0; i < 4; ++i) {
      const float dx = (src[i][0] - 40) * s, dy = (src[i][1] - 30) * s;
      fr.p[i] = {60 + std::cos(a) * dx - std::sin(a) * dy + 12 * U(rng),
                 50 + std::sin(a) * dx + std::cos(a) * dy + 12 * U(rng)};
    }
    frames.push_back(fr);
  }
  int built = 0;
  for (const Frame& f : frames) {
    TSelectTransform T[2];
    TTransformInfoMap all[2];
    bool ok[2];
    for (int lanes = 0; lanes < 2; ++lanes) {
      posmap::allowRipRowLanes(lanes != 0);
      start(T[lanes], {0, 0, 80, 60}, {130, 110});
      T[lanes].setTransformPoints(f.p[0], f.p[1], f.p[2], f.p[3]);
      T[lanes].SnapViewPoints();
      int32_t mu = 0, mv = 0;
      ok[lanes] = T[lanes].CalcAllRipmapPos(mu, mv);
      all[lanes] = T[lanes].FMaps.FTransformInfoArray;
      EXPECT_EQ(T[lanes].FMaps.FMaxXRipmapLevel, T[0].FMaps.FMaxXRipmapLevel) << f.name;
      EXPECT_EQ(T[lanes].FMaps.FMaxYRipmapLevel, T[0].FMaps.FMaxYRipmapLevel) << f.name;
    }
    posmap::allowRipRowLanes(true);
    ASSERT_EQ(ok[0], ok[1]) << f.name;
    if (!ok[0]) continue;
    ++built;
    ASSERT_EQ(all[0].size(), all[1].size());
    EXPECT_EQ(std::memcmp(all[0].data(), all[1].data(), all[0].size() * sizeof(TTransformInfo)), 0) << f.name;
    // Parts of the bounds: every width from 1 to 17 and the whole, from several starts. The
    // row form builds them in one kept room, left full of NaNs by the part before, which a
    // read of an entry the part did not write would carry into its records.
    const sRect& B = T[0].FMaps.FBoxRect;
    std::vector<float> kept;
    for (int64_t w = 1; w <= 18; ++w)
      for (int64_t dx : {0, 1, 5, 13}) {
        const int64_t x0 = B.x0 + std::min<int64_t>(dx, B.x1 - B.x0 - 1);
        const int64_t x1 = w == 18 ? B.x1 : std::min<int64_t>(x0 + w, B.x1);
        const int64_t y0 = B.y0 + (dx * 3) % std::max(B.y1 - B.y0, 1), y1 = std::min<int64_t>(y0 + 3, B.y1);
        const posmap::Rect64 C{x0, y0, x1, y1};
        std::vector<TTransformInfo> got[2];
        int32_t mu[2], mv[2];
        for (int lanes = 0; lanes < 2; ++lanes) {
          posmap::allowRipRowLanes(lanes != 0);
          got[lanes].assign(size_t((x1 - x0) * (y1 - y0)), TTransformInfo{{7, 7}, 7, 7, 7, 7});
          ASSERT_TRUE(T[lanes].CalcRipmapRows(C, got[lanes].data(), size_t(x1 - x0), mu[lanes], mv[lanes],
                                              lanes ? &kept : nullptr));
        }
        std::fill(kept.begin(), kept.end(), std::numeric_limits<float>::quiet_NaN());
        posmap::allowRipRowLanes(true);
        EXPECT_EQ(mu[0], mu[1]);
        EXPECT_EQ(mv[0], mv[1]);
        EXPECT_EQ(std::memcmp(got[0].data(), got[1].data(), got[0].size() * sizeof(TTransformInfo)), 0)
            << f.name << " part " << x0 << "," << y0 << " width " << x1 - x0;
      }
  }
  EXPECT_GE(built, 18);
}

// The records formed eight at a time against their reference forms: the level is the
// length's octave (half the squared length's binary exponent, rounded down) and the
// fraction calcRipmapInterpolate's, over every input the fraction depends on (each
// mantissa at an even and an odd exponent); the centres rounded to 1/64 halves to even,
// moved by the source corner, with no source where a centre or its sum leaves the 32-bit
// range.
TEST(TransformMaps, RecordLanesGiveTheReferenceLevelsFractionsAndCentres) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  constexpr int32_t kRow = 4096;
  std::vector<float> rx(kRow, 0.0f), ry(kRow, 0.0f), lu(kRow), lv(kRow);
  std::vector<TTransformInfo> out(kRow);
  // Every mantissa, at exponents 2^0 and 2^1 (u) and 2^-5 and 2^4 (v); a sample of them
  // under the sanitizers.
  const uint32_t step = zvtest::exhaustive() ? 1 : 4099;
  int32_t checked = 0;
  for (uint32_t m0 = 0; m0 < (1u << 23); m0 += kRow * step) {
    for (int32_t i = 0; i < kRow; ++i) {
      const uint32_t m = (m0 + uint32_t(i) * step) & 0x7FFFFFu;
      lu[size_t(i)] = std::bit_cast<float>((127u + uint32_t(i & 1)) << 23 | m);
      lv[size_t(i)] = std::bit_cast<float>((122u + 9u * uint32_t(i & 1)) << 23 | m);
    }
    int32_t mu = -100, mv = -100;
    posmap::ripRecordsRowAVX2(rx.data(), ry.data(), lu.data(), lv.data(), kRow, 0, 0, out.data(), mu, mv);
    for (int32_t i = 0; i < kRow; ++i) {
      const TTransformInfo& t = out[size_t(i)];
      const float a = lu[size_t(i)], b = lv[size_t(i)];
      ASSERT_EQ(t.tiURipmapLevel, std::ilogb(a) >> 1) << std::hex << std::bit_cast<uint32_t>(a);
      ASSERT_EQ(t.tiVRipmapLevel, std::ilogb(b) >> 1) << std::hex << std::bit_cast<uint32_t>(b);
      ASSERT_EQ(t.tiURipmapInterpolate, calcRipmapInterpolate(a)) << std::hex << std::bit_cast<uint32_t>(a);
      ASSERT_EQ(t.tiVRipmapInterpolate, calcRipmapInterpolate(b)) << std::hex << std::bit_cast<uint32_t>(b);
      ASSERT_EQ(t.tiTransformCenter.x, 0);
      ++checked;
    }
    EXPECT_EQ(mu, 0);
    EXPECT_EQ(mv, 2);
  }
  EXPECT_GT(checked, zvtest::exhaustive() ? (1 << 23) - 1 : 2000);
  // Centres: ties at 1/128, negative ones, the range's ends, infinities and no number,
  // moved by corners that carry some past the range.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float cs[16] = {0.5f / 64, 1.5f / 64, -0.5f / 64, -2.5f / 64, 33554431.0f, -33554432.0f, 33554432.0f,
                        -33554436.0f, inf, -inf, nan, 100.25f, -7.0078125f, 1.0f / 128, 1e9f, 3.0f / 128};
  for (const int32_t add : {0, 64 * 5, -64 * 7, INT32_MAX - 100, INT32_MIN + 64, INT32_MAX, INT32_MIN}) {
    for (int32_t i = 0; i < 16; ++i) rx[size_t(i)] = cs[i], ry[size_t(i)] = cs[15 - i], lu[size_t(i)] = lv[size_t(i)] = 1;
    int32_t mu = 0, mv = 0;
    posmap::ripRecordsRowAVX2(rx.data(), ry.data(), lu.data(), lv.data(), 16, add, add, out.data(), mu, mv);
    for (int32_t i = 0; i < 16; ++i) {
      auto want = [&](float c) {
        const float v = 64 * c;
        if (!(v >= -2147483648.0f && v < 2147483648.0f)) return kNoSource;
        const int32_t r = int32_t(std::nearbyint(v));  // the default rounding: halves to even
        const int64_t s = int64_t(r) + add;
        return r == kNoSource || s < INT32_MIN || s > INT32_MAX ? kNoSource : int32_t(s);
      };
      EXPECT_EQ(out[size_t(i)].tiTransformCenter.x, want(cs[i])) << "add " << add << " centre " << cs[i];
      EXPECT_EQ(out[size_t(i)].tiTransformCenter.y, want(cs[15 - i])) << "add " << add << " centre " << cs[15 - i];
    }
  }
}

TEST(TransformMaps, StopLeavesTheMapInvalidAndTheNextBuildStartsOver) {
  TSelectTransform T;
  start(T, {0, 0, 64, 64}, {128, 128});
  T.setTransformPoints({10, 0}, {70, 10}, {60, 70}, {0, 60});
  T.SnapViewPoints();
  T.setStopMergeFlag(true);
  int32_t mu, mv;
  EXPECT_FALSE(T.CalcRipmapPos(mu, mv));
  EXPECT_FALSE(T.FMaps.FPosCalculated);
  EXPECT_FALSE(T.CalcTransformPos(0));
  EXPECT_FALSE(T.FMaps.FPosCalculated);
  T.setStopMergeFlag(false);
  EXPECT_TRUE(T.CalcRipmapPos(mu, mv));
  EXPECT_TRUE(T.FMaps.FPosCalculated);
}

TEST(TransformMaps, BoxLocalBuildMakesThePaperWideMapStale) {
  TSelectTransform T;
  start(T, {0, 0, 32, 32}, {64, 64});
  T.setTransformPoints({-10, 0}, {30, 0}, {30, 40}, {-10, 40});
  T.SnapViewPoints();
  int32_t mu, mv;
  ASSERT_TRUE(T.CalcRipmapPos(mu, mv));
  ASSERT_TRUE(T.FMaps.FPosCalculated);
  ASSERT_TRUE(T.CalcAllRipmapPos(mu, mv));
  EXPECT_FALSE(T.FMaps.FPosCalculated);  // the shared array no longer has the paper's layout
  EXPECT_TRUE(T.FMaps.FAllPosCalculated);
  EXPECT_EQ(T.FMaps.FBoxRect, (sRect{-10, 0, 30, 40}));  // starts at the negative x0
  EXPECT_EQ(T.FMaps.FTransformInfoArray.size(), 40u * 40u);
  // 32 source pixels over 40: box pixel 0's centre comes from 0.5 x 0.8 = 0.4, in 1/64.
  EXPECT_EQ(T.FMaps.FTransformInfoArray[0].tiTransformCenter, (TPoint{26, 26}));
  // The next paper-wide pass lays the array out for the paper again.
  ASSERT_TRUE(T.CalcRipmapPos(mu, mv));
  EXPECT_EQ(T.FMaps.FTransformInfoArray.size(), 64u * 64u);
  EXPECT_EQ(T.FMaps.FTransformInfoArray[5 * 64 + 0].tiTransformCenter, (TPoint{538, 282}));  // 8.4, 4.4
  // A box-local build cut short leaves its records unwritten: no flag may then say that a
  // whole map is there to be read.
  T.setStopMergeFlag(true);
  EXPECT_FALSE(T.CalcAllRipmapPos(mu, mv));
  T.setStopMergeFlag(false);
  EXPECT_FALSE(T.FMaps.FAllPosCalculated);
  EXPECT_FALSE(T.FMaps.FPosCalculated);
}

TEST(TransformMaps, FarOffFrameFailsCleanly) {
  TSelectTransform T;
  start(T, {0, 0, 32, 32}, {64, 64});
  T.setTransformPoints({-3.0e6f, -3.0e6f}, {3.0e6f, -3.0e6f}, {3.0e6f, 3.0e6f}, {-3.0e6f, 3.0e6f});
  T.SnapViewPoints();
  int32_t mu, mv;
  EXPECT_FALSE(T.CalcAllRipmapPos(mu, mv));
  EXPECT_FALSE(T.CalcAllTransformPos(0));
  EXPECT_FALSE(T.FMaps.FAllPosCalculated);
  // The paper-wide map is clamped to the paper and still builds.
  EXPECT_TRUE(T.CalcRipmapPos(mu, mv));
  // A paper too large for any map is refused at the start, not allocated.
  TSelectTransform big;
  EXPECT_EQ(big.setFirstParam({0, 0, 10, 10}, ttLayerImage, {1 << 30, 1 << 30}, mmAnisotropic),
            ST_OUT_OF_MEMORY);
}

TEST(TransformMaps, OutlineAndMergeBuildIntoSeparateMaps) {
  TSelectTransform T;
  start(T, {0, 0, 96, 96}, {192, 192});
  T.setTransformPoints({20, 5}, {120, 30}, {100, 130}, {0, 100});
  T.SnapViewPoints();
  // The merge pass and the selection outline build at once, each into its own storage.
  int32_t mu = 0, mv = 0;
  bool okMerge = false, okAnts = false;
  std::thread merge([&] { okMerge = T.CalcRipmapPos(mu, mv); });
  std::thread ants([&] { okAnts = T.CalcCenterPos(0, T.FAntsMaps); });
  merge.join();
  ants.join();
  ASSERT_TRUE(okMerge && okAnts);
  TSelectTransform S;
  start(S, {0, 0, 96, 96}, {192, 192});
  S.setTransformPoints({20, 5}, {120, 30}, {100, 130}, {0, 100});
  S.SnapViewPoints();
  ASSERT_TRUE(S.CalcCenterPos(0));
  for (size_t i = 0; i < S.FMaps.FTransformInfoArray.size(); ++i)
    ASSERT_EQ(T.FAntsMaps.FTransformInfoArray[i].tiTransformCenter,
              S.FMaps.FTransformInfoArray[i].tiTransformCenter)
        << i;
  // A frame change makes both stale once it is taken into the snapshot.
  T.FAntsMaps.FPosCalculated = true;
  T.FMaps.FPosCalculated = true;
  drag(T, tmFreeTransform, csNone, {60, 60}, {{65, 60}});
  T.SnapViewPoints();
  EXPECT_FALSE(T.FMaps.FPosCalculated);
  EXPECT_FALSE(T.FAntsMaps.FPosCalculated);
}

// The merge thread builds its maps while the window edits the frame and the perspective
// strength: the maps read the snapshot alone, both the frame and the strength, and change
// only with the next snapshot.
TEST(TransformMaps, MapsFollowTheSnapshotNotTheLiveStrength) {
  TSelectTransform T;
  start(T, {0, 0, 64, 64}, {128, 128});
  T.setTransformPoints({10, 10}, {90, 10}, {80, 70}, {20, 70});  // a trapezoid: the strength matters
  T.SnapViewPoints();
  ASSERT_TRUE(T.CalcCenterPos(0));
  const TTransformInfoMap full = T.FMaps.FTransformInfoArray;
  T.changePerspectiveRatio(0);
  drag(T, tmFreeTransform, csNone, {50, 40}, {{53, 44}});
  ASSERT_TRUE(T.CalcCenterPos(0));
  int differ = 0;
  for (size_t i = 0; i < full.size(); ++i)
    differ += !(full[i].tiTransformCenter == T.FMaps.FTransformInfoArray[i].tiTransformCenter);
  EXPECT_EQ(differ, 0) << "a map built before the next snapshot is the snapshot's";
  // The next snapshot takes the frame moved and the bilinear mapping.
  T.SnapViewPoints();
  EXPECT_FALSE(T.FMaps.FPosCalculated);
  ASSERT_TRUE(T.CalcCenterPos(0));
  differ = 0;
  for (size_t i = 0; i < full.size(); ++i)
    differ += !(full[i].tiTransformCenter == T.FMaps.FTransformInfoArray[i].tiTransformCenter);
  EXPECT_GT(differ, 1000);
}

// ---- checks from the outside review: values worked from the formulas, not from the code ----

TEST(TransformReview, BicubicRowsAreTheKernelAtTheTapDistances) {
  // Distances |j - 1.5 - i/64| for phases below 32, |j - 0.5 - i/64| from 32 on, through
  // the cubic convolution kernel with a = -1, formed here from its two polynomials.
  auto k = [](double x) {
    x = std::fabs(x);
    if (x <= 1) return x * x * x - 2 * x * x + 1;
    if (x <= 2) return -x * x * x + 5 * x * x - 8 * x + 4;
    return 0.0;
  };
  const TBicubicTable& t = bicubicTable();
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 4; ++j) {
      const double d = j - (i < 32 ? 1.5 : 0.5) - i / 64.0;
      EXPECT_NEAR(t[i][j], k(d), 1e-6) << "phase " << i << " tap " << j;
    }
}

TEST(TransformReview, RipmapFractionTracksTheLengthInItsOctave) {
  // 255 (sqrt(x) / 2^k - 1) for x in [4^k, 4^(k+1)), within the bisection's resolution:
  // its last step of 256 is 2 on this scale, and the final shift floors by up to 1 more.
  for (double x = 1.0 / 64; x < 4096; x *= 1.0137) {
    const double r = std::sqrt(x), k = std::floor(std::log2(r));
    const double want = 255 * (r / std::exp2(k) - 1);
    EXPECT_NEAR(calcRipmapInterpolate(float(x)), want, 3.0) << x;
  }
}

TEST(TransformReview, RipmapFractionIsTheSixStepBisectionForEveryMantissa) {
  // The bisection written out as stated, over every mantissa and both exponent parities.
  auto bisect = [](uint32_t bits) {
    uint32_t m = (bits << 8) | 0x80000000u;
    if ((bits >> 23) & 1u) m >>= 1;
    uint32_t a = 49152;
    for (uint32_t s = 8192; s >= 256; s >>= 1) a = m < a * a ? a - s : a + s;
    return (int32_t(255 * a) - 8355840) >> 15;
  };
  for (uint32_t e : {126u, 127u, 128u, 131u}) {
    for (uint32_t man = 0; man < (1u << 23); ++man) {
      const uint32_t bits = e << 23 | man;
      const int32_t got = calcRipmapInterpolate(std::bit_cast<float>(bits)), want = bisect(bits);
      if (got != want) {
        ADD_FAILURE() << std::hex << bits << ": " << std::dec << got << " against " << want;
        return;
      }
    }
  }
}

TEST(TransformReview, BlendedCentreMapTakesTheProjectivePositionOutsideTheFrame) {
  // A trapezoid at ratio 50. Inside the frame the centre is the mean of the projective
  // and the bilinear positions; a pixel whose bilinear u lies past 1.01 takes the
  // projective position alone. The projective one is the homography (checked against
  // NumPy elsewhere) evaluated here in double; the bilinear one from the patch by bisection.
  TSelectTransform T;
  start(T, {0, 0, 64, 64}, {128, 128});
  const TPointF P[4] = {{10, 10}, {90, 10}, {80, 70}, {20, 70}};
  T.setTransformPoints(P[0], P[1], P[2], P[3]);
  T.changePerspectiveRatio(50);
  T.SnapViewPoints();
  ASSERT_TRUE(T.CalcCenterPos(0));
  float h[8];
  const TPointF X[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  ASSERT_TRUE(calcHomography(X, P, 0, true, h));
  // Relative to the start frame's top-left corner, which is the origin here.
  auto proj = [&](double x, double y) {
    const double d = h[6] * x + h[7] * y + 1;
    return std::pair{64 * (h[0] * x + h[1] * y + h[2]) / d, 64 * (h[3] * x + h[4] * y + h[5]) / d};
  };
  // The bilinear (u, v) of a point: v from the left and right edges' y, then u along the row.
  auto bil = [&](double x, double y) {
    const double v = (y - 10) / 60;
    const double xl = 10 + 10 * v, xr = 90 - 10 * v;
    return std::pair{(x - xl) / (xr - xl), v};
  };
  struct Case {
    int x, y;
    bool blended;
  } cases[] = {{50, 40, false}, {30, 20, false}, {70, 60, false}, {87, 60, false}, {13, 55, false}};
  for (Case& c : cases) {
    const auto [u, v] = bil(c.x + 0.5, c.y + 0.5);
    c.blended = u >= -0.01 && u <= 1.01 && v >= -0.01 && v <= 1.01;
    const auto [qx, qy] = proj(c.x + 0.5, c.y + 0.5);
    const double wx = c.blended ? 0.5 * qx + 0.5 * 64 * 64 * u : qx;
    const double wy = c.blended ? 0.5 * qy + 0.5 * 64 * 64 * v : qy;
    const TPoint got = T.FMaps.FTransformInfoArray[size_t(c.y * 128 + c.x)].tiTransformCenter;
    EXPECT_NEAR(got.x, std::floor(wx), 1.0) << c.x << "," << c.y << " blended " << c.blended;
    EXPECT_NEAR(got.y, std::floor(wy), 1.0) << c.x << "," << c.y << " blended " << c.blended;
  }
  EXPECT_FALSE(cases[3].blended);  // (87, 60) lies right of the slanted right edge
  EXPECT_FALSE(cases[4].blended);
}

TEST(TransformReview, AfterAnyEditAMoveDragMovesTheFrameByItsDelta) {
  // Random edits (drags of every handle under every mode and key, numeric turns and
  // scales, key moves, flips); after each, a move drag of one pixel must move the four
  // corners by exactly that pixel. A frame rebuilt about a stale pivot jumps instead.
  std::mt19937 rng(1);
  auto U = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  for (int trial = 0; trial < 400; ++trial) {
    TSelectTransform T;
    start(T, {20, 20, 120, 90}, {200, 200});
    std::string log;
    for (int step = 0; step < 8; ++step) {
      const uint32_t op = rng() % 6;
      if (op <= 1) {
        T.FTransformMode = eTransformMode(rng() % 6);
        const uint32_t pick = rng() % 3;
        TPointF from = pick == 0 ? T.FViewPoints[rng() % 8]
                                 : pick == 1 ? T.FViewPoints[mtCenter] : TPointF{U(0, 200), U(0, 200)};
        from = {from.x + U(-1, 1), from.y + U(-1, 1)};
        T.setMarkerTypeInPos(from, 4);
        T.SetTransformCommand(eCommandShiftType(rng() % 8));
        T.dragStart(from);
        T.transform({from.x + U(-30, 30), from.y + U(-30, 30)});
        T.dragEnd();
        log += "drag " + std::to_string(int(T.FTransformCommand)) + "; ";
      } else if (op == 2) {
        T.changeTransformParam(tcRotate, 0, 0, U(-3, 3));
        log += "turn; ";
      } else if (op == 3) {
        T.setTransformOfs({int32_t(rng() % 7) - 3, int32_t(rng() % 7) - 3});
        T.dragEnd();
        log += "key; ";
      } else if (op == 4) {
        rng() % 2 ? T.flipHorizontal() : T.flipVertical();
        log += "flip; ";
      } else {
        T.changeTransformParam(tcScale, U(50, 150), U(50, 150), 0);
        log += "scale; ";
      }
      TPointF before[4];
      for (int i = 0; i < 4; ++i) before[i] = T.FViewPoints[i];
      T.FMarkerTypeNow = mtInnerBoundary;
      T.FTransformCommand = tcMove;
      T.dragStart({100, 100});
      T.transform({101, 100});
      T.dragEnd();
      float err = 0;
      for (int i = 0; i < 4; ++i)
        err = std::max({err, std::fabs(T.FViewPoints[i].x - before[i].x - 1), std::fabs(T.FViewPoints[i].y - before[i].y)});
      ASSERT_LT(err, 0.01f) << "trial " << trial << ": " << log;
    }
  }
}

TEST(TransformReview, InvertMatrix8GivesTheInverse) {
  uint32_t seed = 7;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(int32_t(seed >> 8) % 2001 - 1000) / 100.0f;
  };
  for (int trial = 0; trial < 20; ++trial) {
    float a[8][8], inv[8][8];
    for (auto& row : a)
      for (float& v : row) v = rnd();
    std::memcpy(inv, a, sizeof a);
    ASSERT_TRUE(invertMatrix8(inv));
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        double s = 0;
        for (int m = 0; m < 8; ++m) s += double(a[i][m]) * inv[m][j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 2e-3) << trial << " " << i << "," << j;
      }
  }
}

TEST(TransformReview, CommandGeometryEdgeCases) {
  {
    // Move on one side: (5, -5) has |dx| not above |dy|, so only y moves.
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    drag(T, tmFreeTransform, csShift, {30, 20}, {{35, 15}});
    EXPECT_EQ(T.FViewPoints[mtTopLeft], (TPointF{0, -5}));
  }
  {
    // The top edge of a rectangle by (7, -4): only y counts, the corners keep their x.
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    drag(T, tmScale, csNone, {50, 0}, {{57, -4}});
    EXPECT_EQ(T.FViewPoints[mtTopLeft], (TPointF{0, -4}));
    EXPECT_EQ(T.FViewPoints[mtTopRight], (TPointF{100, -4}));
    EXPECT_EQ(T.FViewPoints[mtBottomRight], (TPointF{100, 50}));
  }
  {
    // Distort with Ctrl+Alt on a corner: the opposite corner by exactly the negated delta.
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    drag(T, tmDistort, csCtrlAlt, {100, 0}, {{103, 9}});
    EXPECT_EQ(T.FViewPoints[mtTopRight], (TPointF{103, 9}));
    EXPECT_EQ(T.FViewPoints[mtBottomLeft], (TPointF{-3, 41}));
    EXPECT_EQ(T.FViewPoints[mtTopLeft], (TPointF{0, 0}));
  }
  {
    // Skew with Alt on a corner does nothing at all.
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    const TStdTransformPoints before = T.FViewPoints;
    drag(T, tmSkew, csAlt, {0, 0}, {{12, 7}});
    EXPECT_EQ(T.FViewPoints, before);
  }
  {
    // The anchor snaps to a corner within 8 pixels and back onto the centre.
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    T.MoveAnchor({96, 45});
    EXPECT_EQ(T.FViewPoints[mtAnchor], (TPointF{100, 50}));
    EXPECT_EQ(T.FMarkerTypeOnAnchor, mtBottomRight);
    EXPECT_TRUE(T.FIsMovedAnchor);
    T.MoveAnchor({53, 22});
    EXPECT_EQ(T.FViewPoints[mtAnchor], (TPointF{50, 25}));
    EXPECT_EQ(T.FMarkerTypeOnAnchor, mtCenter);
    EXPECT_FALSE(T.FIsMovedAnchor);
  }
  {
    // A corner scaled about the anchor (Alt): the anchor at the centre stays and the
    // opposite corner goes the other way by as much.
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    drag(T, tmScale, csAlt, {100, 50}, {{110, 60}});
    EXPECT_NEAR(T.FViewPoints[mtBottomRight].x, 110, 1e-3);
    EXPECT_NEAR(T.FViewPoints[mtBottomRight].y, 60, 1e-3);
    EXPECT_NEAR(T.FViewPoints[mtTopLeft].x, -10, 1e-3);
    EXPECT_NEAR(T.FViewPoints[mtTopLeft].y, -10, 1e-3);
    EXPECT_EQ(T.FViewPoints[mtAnchor], (TPointF{50, 25}));
    EXPECT_NEAR(T.FScaleW, 120, 0.11);
    EXPECT_NEAR(T.FScaleH, 140, 0.11);
  }
  {
    // The tool options show the frame the drag made: typing the width it shows back in
    // changes nothing, and 60 % halves it about the anchor.
    TSelectTransform T;
    start(T, {0, 0, 100, 50});
    drag(T, tmScale, csNone, {100, 50}, {{120, 50}});
    ASSERT_NEAR(T.FScaleW, 120, 0.11);
    EXPECT_NEAR(T.FScaleH, 100, 0.11);
    T.changeTransformParam(tcScale, T.FScaleW, T.FScaleH, 0);
    EXPECT_NEAR(T.FViewPoints[mtBottomRight].x, 120, 1e-3);
    EXPECT_NEAR(T.FViewPoints[mtTopLeft].x, 0, 1e-3);
    T.changeTransformParam(tcScale, 60, 100, 0);
    EXPECT_NEAR(T.FViewPoints[mtBottomRight].x - T.FViewPoints[mtTopLeft].x, 60, 1e-2);
  }
}

TEST(TransformReview, FrameSettersSnapshotsAndCancel) {
  TSelectTransform T;
  start(T, {0, 0, 100, 50});
  const TPointF twelve[12] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12},
                              {13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24}};
  T.FMaps.FPosCalculated = T.FMaps.FAllPosCalculated = true;
  T.setTransformPoints(twelve, 12);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(T.FViewPoints[i], twelve[i]);
    EXPECT_EQ(T.FSnapViewPoints[i], twelve[i]);
    EXPECT_EQ(T.FTransPoints[i], twelve[i]);
  }
  EXPECT_FALSE(T.FMaps.FPosCalculated || T.FMaps.FAllPosCalculated);
  TSelectTransform S;
  start(S, {0, 0, 100, 50});
  S.setTransformPoints(twelve, 3);
  EXPECT_EQ(S.FViewPoints[2], twelve[2]);
  EXPECT_EQ(S.FViewPoints[3], (TPointF{0, 50}));
  // A change of the ratio alone counts as a change of the snapshot.
  S.SnapViewPoints();
  bool changed = false;
  S.SnapViewPoints(changed);
  EXPECT_FALSE(changed);
  S.changePerspectiveRatio(30);
  S.SnapViewPoints(changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(TSelectTransform::getSymmetricMarker(mtAnchor), mtNone);
  // At its start size the tool options keep their last scale.
  S.FScaleW = 42;
  S.FScaleH = 43;
  S.setTransformPoints({0, 0}, {100, 0}, {100, 50}, {0, 50});
  S.FTransformCommand = tcScale;
  S.calcTransformParam();
  EXPECT_EQ(S.FScaleW, 42);
  EXPECT_EQ(S.FScaleH, 43);
  // Cancelling without a selection transform touches no mask and clears both flags.
  S.FIsTransformImage = true;
  S.transformCancel();
  EXPECT_FALSE(S.FIsTransformImage || S.FIsTransformSelect);
}

TEST(TransformReview, KeyMovesSurviveTheNextDrag) {
  // A key move (the frame moved, then the drag ended) after a rotation about the centre
  // and then a plain move drag: both moves and the turn stay.
  for (bool numeric : {false, true}) {
    TSelectTransform T;
    start(T, {0, 0, 100, 100});
    if (numeric)
      T.changeTransformParam(tcRotate, 0, 0, std::numbers::pi_v<float> / 2);
    else
      drag(T, tmFreeTransform, csNone, {200, 50}, {{50, 200}});
    ASSERT_NEAR(T.FViewPoints[mtTopLeft].x, 100, 1e-3);
    T.setTransformOfs({5, 0});
    T.dragEnd();
    EXPECT_NEAR(T.FViewPoints[mtTopLeft].x, 105, 1e-3);
    drag(T, tmFreeTransform, csNone, {40, 30}, {{40, 33}});
    EXPECT_NEAR(T.FViewPoints[mtTopLeft].x, 105, 1e-3) << "numeric " << numeric;
    EXPECT_NEAR(T.FViewPoints[mtTopLeft].y, 3, 1e-3) << "numeric " << numeric;
    EXPECT_NEAR(T.FViewPoints[mtCenter].x, 55, 1e-3) << "numeric " << numeric;
  }
  // A free anchor stays where it was put.
  TSelectTransform A;
  start(A, {0, 0, 100, 100});
  A.MoveAnchor({30, 70});
  A.setTransformOfs({4, 4});
  A.dragEnd();
  EXPECT_EQ(A.FViewPoints[mtAnchor], (TPointF{30, 70}));
  EXPECT_EQ(A.FViewPoints[mtTopLeft], (TPointF{4, 4}));
}

// ---- rendering at apply time --------------------------------------------------------------

// A layer of w x h at the paper's origin whose pixel (x, y) is f(x, y).
template <class F>
std::unique_ptr<CLayerData> makeLayer(int32_t w, int32_t h, F f) {
  auto l = std::make_unique<CLayerData>(0, false);
  EXPECT_TRUE(l->createLayer(w, h, 32, LM_STD, ltRaster));
  l->viewSize = {w, h};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) l->imageTC->setPixel(x, y, f(x, y));
  return l;
}

// A cheap repeatable noise: the hard case for any resampler.
uint32_t noise(int32_t x, int32_t y) {
  uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ (v >> 15);
}

// Renders l through a transform of its rectangle r whose frame is set by frame, into a
// destination covering the paper, with the given method.
template <class Frame>
std::unique_ptr<TMTC> renderLayer(CLayerData& l, sSize paper, sRect r, eMappingMethod m, Frame frame) {
  TSelectTransform T;
  EXPECT_EQ(T.setFirstParam(r, ttLayerImage, paper, m), ST_OK);
  frame(T);
  T.SnapViewPoints();
  auto dst = std::make_unique<TMTC>(paper.x, paper.y);
  dst->fillAll(0x00FFFFFFu);
  const sBox box{0, 0, paper.x, paper.y};
  T.CopyTransformImage(*dst, l, &box, 0, 0, 0);
  return dst;
}

TEST(TransformRender, WholePixelMoveIsAnExactShiftOfColourAndAlpha) {
  // Varied alpha too: the bicubic taps at a whole-pixel phase are (0, 1, 0, 0).
  auto l = makeLayer(40, 30, [](int32_t x, int32_t y) {
    const uint32_t n = noise(x, y);
    return (n & 0x00FFFFFFu) | ((64 + (n >> 24) % 192) << 24);
  });
  const auto dp = renderLayer(*l, {60, 50}, {0, 0, 40, 30}, mmAnisotropic, [](TSelectTransform& T) {
    T.setTransformPoints({7, -3}, {47, -3}, {47, 27}, {7, 27});
  });
  const TMTC& d = *dp;
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const int32_t sx = x - 7, sy = y + 3;
      const bool in = sx >= 0 && sx < 40 && sy >= 0 && sy < 30;
      const uint32_t want = in ? l->imageTC->getColor(sx, sy) : 0x00FFFFFFu;
      ASSERT_EQ(d.pixel(x, y)->u32(), want) << x << "," << y;
    }
}

TEST(TransformRender, HalfScaleIsTheTwoByTwoMean) {
  // Opaque noise, 256 square, halved into its top-left quarter: each destination pixel is
  // the mean of its 2 x 2 block within one step per channel, for both methods.
  auto l = makeLayer(256, 256, [](int32_t x, int32_t y) { return noise(x, y) | 0xFF000000u; });
  for (eMappingMethod m : {mmAnisotropic, mmIntegration}) {
    const auto dp = renderLayer(*l, {256, 256}, {0, 0, 256, 256}, m, [](TSelectTransform& T) {
      T.setTransformPoints({0, 0}, {128, 0}, {128, 128}, {0, 128});
    });
    const TMTC& d = *dp;
    int worst = 0;
    for (int32_t y = 0; y < 128; ++y)
      for (int32_t x = 0; x < 128; ++x) {
        const sBGRA got = *d.pixel(x, y);
        const uint8_t* g = &got.B;
        for (int c = 0; c < 4; ++c) {
          int sum = 0;
          for (int k = 0; k < 4; ++k) sum += int((l->imageTC->getColor(2 * x + k % 2, 2 * y + k / 2) >> (8 * c)) & 255);
          worst = std::max(worst, std::abs(int(g[c]) - (sum + 2) / 4));
        }
      }
    EXPECT_LE(worst, 1) << "method " << int(m);
    EXPECT_EQ(d.pixel(128, 5)->u32(), 0x00FFFFFFu) << "outside the frame the caller's fill stays";
  }
}

TEST(TransformRender, SelectionAndMaskFollowTheFrame) {
  // The selection: a 12 x 6 block of 200 moved by (7, -3) lands shifted, nothing else set.
  CMaskData sel(0, 40, 30);
  for (int32_t y = 10; y < 16; ++y)
    for (int32_t x = 5; x < 17; ++x) sel.Image()->setPixel(x, y, 200);
  for (eMappingMethod m : {mmAnisotropic, mmIntegration}) {
    TSelectTransform T;
    T.setSrcMask(&sel, 40, 30);
    ASSERT_EQ(T.setFirstParam({5, 10, 17, 16}, ttSelection, {40, 30}, m), ST_OK);
    T.setTransformPoints({12, 7}, {24, 7}, {24, 13}, {12, 13});
    T.SnapViewPoints();
    TChannel ch(40, 30);
    ch.PixelFill(0);
    const sBox box{0, 0, 40, 30};
    T.CopyTransformSelection(ch, &box, 0, 0, 0);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x)
        ASSERT_EQ(*ch.byteAt(x, y), x >= 12 && x < 24 && y >= 7 && y < 13 ? 200 : 0) << x << "," << y << " " << int(m);
    T.transformCancel();
  }
  // A layer mask through a transform started for area integration: the grids it samples
  // are made on demand (they used to exist only for the anisotropic method).
  auto l = makeLayer(40, 30, [](int32_t, int32_t) { return 0xFF336699u; });
  ASSERT_TRUE(l->CreateLayerMask(40, 30, 0));
  for (int32_t y = 4; y < 8; ++y)
    for (int32_t x = 2; x < 10; ++x) l->GetFullLayerMask()->setPixel(x, y, 255);
  TSelectTransform T;
  ASSERT_EQ(T.setFirstParam({0, 0, 40, 30}, ttLayerImage, {40, 30}, mmIntegration), ST_OK);
  T.setTransformPoints({5, 6}, {45, 6}, {45, 36}, {5, 36});
  T.SnapViewPoints();
  TChannel mc(40, 30);
  mc.PixelFill(0);
  const sBox box{0, 0, 40, 30};
  T.CopyTransformMask(mc, *l, &box, 0, 0, 0);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(*mc.byteAt(x, y), x >= 7 && x < 15 && y >= 10 && y < 14 ? 255 : 0) << x << "," << y;
}

// The apply's pictures of the image (32-bit) and of the layer mask and the selection (8-bit)
// for a table of frames, each into the whole paper and into a shifted part of it, as
// 64-bit FNV-1a digests of the destination bytes: the renderers may be reorganised or
// run on several processors, never change a byte.
struct ApplyCase {
  const char* name;
  TPointF p[4];
  uint32_t ratio;
  uint64_t image, imagePart, mask, maskPart, sel, selPart;
};

uint64_t fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
uint64_t digest(const TMTC& d) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int32_t y = 0; y < d.height(); ++y) h = fnv(h, reinterpret_cast<const uint8_t*>(d.pixel(0, y)), size_t(d.width()) * 4);
  return h;
}
uint64_t digest(const TChannel& d) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int32_t y = 0; y < d.height(); ++y) h = fnv(h, d.byteAt(0, y), size_t(d.width()));
  return h;
}

TEST(TransformRender, ApplyBytesOfImageMaskAndSelection) {
  constexpr int32_t W = 173, H = 131;
  const sSize paper{240, 200};
  auto l = makeLayer(W, H, [](int32_t x, int32_t y) {
    const uint32_t n = noise(x, y);
    return (n & 0x00FFFFFFu) | ((x * 7 + y * 3) % 5 ? 0xFF000000u : (n & 0xFF000000u));
  });
  ASSERT_TRUE(l->CreateLayerMask(W, H, 0));
  CMaskData sel(0, W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      l->GetFullLayerMask()->setPixel(x, y, uint8_t(noise(y, x) >> 5));
      sel.Image()->setPixel(x, y, uint8_t(noise(x + 9, y) >> 11));
    }
  const float c = 86.5f, a = 30 * std::numbers::pi_v<float> / 180;
  auto turned = [&](int i) {
    const float dx = (i == 1 || i == 2 ? W : 0) - c, dy = (i >= 2 ? H : 0) - 65.5f;
    return TPointF{100 + 0.8f * (std::cos(a) * dx - std::sin(a) * dy), 90 + 0.8f * (std::sin(a) * dx + std::cos(a) * dy)};
  };
  const ApplyCase cases[] = {
      {"half", {{10, 10}, {96.5f, 10}, {96.5f, 75.5f}, {10, 75.5f}}, 100,
       0x43ba5e21e3587f4cull, 0x1dd9431710a121cull, 0x7801ee8b0dc3e26dull,
       0x84fb13962534414cull, 0x11fe28687b006255ull, 0x8815536cb841a6b0ull},
      {"oneAndHalf", {{-5, 3}, {254.5f, 3}, {254.5f, 199.5f}, {-5, 199.5f}}, 100,
       0xc2edd8ab46471cb9ull, 0xa4fa4a38e4f9c6a3ull, 0x15a225d9e37f97f0ull,
       0x36d05ad79fcc728bull, 0x9bbed4d5cb2f475full, 0x966171279500ee3full},
      {"turned", {turned(0), turned(1), turned(2), turned(3)}, 100,
       0x737283811d4c243full, 0xb580750dd7a1d504ull, 0x565a0f8c0fecf9d5ull,
       0x33ad11a5113d5593ull, 0x103caa6ac52ec2b1ull, 0x3bee8f61d56cb050ull},
      {"perspective", {{20, 15}, {200, 40}, {180, 190}, {30, 160}}, 100,
       0xb501e949ae5c3ec8ull, 0x7af5bd4e6b41aa29ull, 0xc2100cee445ca40bull,
       0x5c1bebe368d2c2f6ull, 0x8604a34e54ce8c90ull, 0xa221ce906edfb1dull},
      {"blended", {{20, 15}, {200, 40}, {180, 190}, {30, 160}}, 50,
       0xbe31f8609491ef7full, 0xc8d625e67aedf55cull, 0xc4cc7b8a180ca09eull,
       0x73802647de93ec8aull, 0x92ba6670e5a43d11ull, 0xf989f1bb6590dd2eull},
      {"bilinear", {{20, 15}, {200, 40}, {180, 190}, {30, 160}}, 0,
       0x6bdd29183a255b2aull, 0x23cc70c4e3184cf0ull, 0x874ba1fb524d41d4ull,
       0xbd14f85425d0ffb9ull, 0x24078b3f95fac6a0ull, 0xfbb7c6a0048c84c9ull},
  };

  const sBox all{0, 0, paper.x, paper.y}, part{5, 9, 170, 130};
  const TPoint shift{25, 20};
  for (const ApplyCase& k : cases) {
    uint64_t got[6];
    for (int v = 0; v < 2; ++v) {
      const TPoint o = v ? shift : TPoint{0, 0};
      const sBox& box = v ? part : all;
      TSelectTransform T;
      ASSERT_EQ(T.setFirstParam({0, 0, W, H}, ttLayerImage, paper, mmAnisotropic), ST_OK);
      T.setTransformPoints(k.p[0], k.p[1], k.p[2], k.p[3]);
      T.changePerspectiveRatio(k.ratio);
      T.SnapViewPoints();
      TMTC img(paper.x, paper.y);
      img.fillAll(0x00FFFFFFu);
      T.CopyTransformImage(img, *l, &box, o.x, o.y, 0);
      got[v] = digest(img);
      TChannel m(paper.x, paper.y);
      m.PixelFill(0);
      T.CopyTransformMask(m, *l, &box, o.x, o.y, 0);
      got[2 + v] = digest(m);
      TSelectTransform S;
      S.setSrcMask(&sel, W, H);
      ASSERT_EQ(S.setFirstParam({0, 0, W, H}, ttSelection, paper, mmAnisotropic), ST_OK);
      S.setTransformPoints(k.p[0], k.p[1], k.p[2], k.p[3]);
      S.changePerspectiveRatio(k.ratio);
      S.SnapViewPoints();
      TChannel s(paper.x, paper.y);
      s.PixelFill(0);
      S.CopyTransformSelection(s, &box, o.x, o.y, 0);
      got[4 + v] = digest(s);
      S.transformCancel();
    }
    const uint64_t want[6] = {k.image, k.imagePart, k.mask, k.maskPart, k.sel, k.selPart};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << k.name << " picture " << i << std::hex << " 0x" << got[i];
  }
}

// The eight-lane bicubic sample against the one-at-a-time one, sample by sample: colour
// noise under alphas that are mostly 0, 1 or 255 (near-cancelling alpha sums make colour
// quotients far outside a byte, and sums at or below zero leave the sample transparent),
// at every phase, inside, across block edges and at the picture's edges (where the taps
// cannot be read together and the renderer takes the plain path).
TEST(TransformRender, EightLaneBicubicGivesThePlainSamplesBytes) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  constexpr int32_t W = 150, H = 90;
  CBlockVMTC img(W, H);
  std::mt19937 rng(11);
  const uint32_t alphas[] = {0, 0, 0, 1, 1, 255, 255, 255, 2, 128};
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      uint32_t a = alphas[rng() % 10];
      if (y >= 60) a = x < 75 ? 0 : 255;  // a transparent and an opaque field
      if (y >= 60 && x >= 120) a = rng() & 255;
      img.setPixel(x, y, (rng() & 0x00FFFFFFu) | a << 24);
    }
  // A part of img placed in a larger picture: the reads of calcBicubicColorPlaced.
  const sRect area{7, 5, 140, 85};
  const TPoint at{11, -3};
  const int32_t pw = 170, ph = 100;
  CBicubicTapReader wholeReader(img), placedReader(img, area, at, pw, ph);
  int lanes = 0, plain = 0, transparent = 0;
  for (int placed = 0; placed < 2; ++placed)
    for (int round = 0; round < 4000; ++round) {
      alignas(32) uint32_t taps[8][16];
      alignas(32) TPoint pos[8];
      sBGRA want[8];
      int n = 0;
      while (n < 8) {
        const TPoint p{int32_t(rng() % (64 * (pw + 8))) - 64 * 4, int32_t(rng() % (64 * (ph + 8))) - 64 * 4};
        sBGRA v = sBGRA::fromU32(0);
        const bool read = placed ? readBicubicTapsPlaced(img, area, at, pw, ph, p, taps[n])
                                 : readBicubicTaps(img, p, taps[n]);
        if (placed)
          calcBicubicColorPlaced(v, img, area, at, pw, ph, p);
        else
          calcBicubicColor(v, img, p);
        if (!read) {
          ++plain;
          continue;
        }
        pos[n] = p, want[n] = v, ++n;
      }
      alignas(32) uint32_t got[8], where[8];
      bicubicColors8AVX2(taps, pos, got);
      // The same samples with their taps read where they lie (a block's rows, or a copy
      // where they cross a block edge).
      STapRows8 rows;
      uint32_t scratch[8][16];
      for (int k = 0; k < 8; ++k) {
        rows.row[k] = (placed ? placedReader : wholeReader).locate(pos[k], rows.stride[k], scratch[k]);
        ASSERT_NE(rows.row[k], nullptr);
      }
      bicubicColors8AVX2(rows, pos, where);
      for (int k = 0; k < 8; ++k) {
        transparent += want[k].u32() == 0;
        ASSERT_EQ(got[k], want[k].u32()) << "placed " << placed << " at " << pos[k].x << "," << pos[k].y << " lane " << k;
        ASSERT_EQ(where[k], want[k].u32())
            << "placed " << placed << " at " << pos[k].x << "," << pos[k].y << " lane " << k;
      }
      lanes += 8;
    }
  EXPECT_GT(plain, 1000) << "the edges were reached";
  EXPECT_GT(transparent, 1000) << "samples without alpha were met";
  EXPECT_EQ(lanes, 2 * 4000 * 8);
}

// The picture the tap readers are tested on: blocks of the given side, a third of them
// never written (standing for the store's colour) when written, else an untouched store.
std::unique_ptr<CBlockVMTC> tapTestStore(int32_t w, int32_t h, int32_t unit, bool written, std::mt19937& rng) {
  auto img = std::make_unique<CBlockVMTC>(w, h, unit);
  img->setInitColor(0x40102030u);
  if (written)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if ((x / 24 + y / 20) % 3) img->setPixel(x, y, uint32_t(rng()));
  return img;
}

// The tap reader that keeps its blocks against the plain readers, tap by tap: stores of small
// and large blocks, part of their blocks never written (standing for their colour), an
// untouched store, the reads whole and placed, at every phase, across block edges and at
// the picture's and the placed area's edges.
TEST(TransformRender, KeptBlockTapsAreThePlainReadersTaps) {
  constexpr int32_t W = 150, H = 90;
  std::mt19937 rng(31);
  for (const int32_t unit : {8, 32})
    for (const bool written : {true, false}) {
      const auto store = tapTestStore(W, H, unit, written, rng);
      CBlockVMTC& img = *store;
      const sRect area{7, 5, 140, 85};
      const TPoint at{11, -3};
      const int32_t pw = 170, ph = 100;
      CBicubicTapReader whole(img), placed(img, area, at, pw, ph);
      int read = 0;
      for (int round = 0; round < 20000; ++round) {
        const TPoint p{int32_t(rng() % (64 * (pw + 8))) - 64 * 4, int32_t(rng() % (64 * (ph + 8))) - 64 * 4};
        uint32_t want[16] = {}, got[16] = {};
        const bool inPlace = round % 2;
        const bool w =
            inPlace ? readBicubicTapsPlaced(img, area, at, pw, ph, p, want) : readBicubicTaps(img, p, want);
        CBicubicTapReader& reader = inPlace ? placed : whole;
        // Every other read finds the taps where they lie instead of copying them.
        bool g;
        const bool located = round % 4 >= 2;
        int32_t stride = 0;
        uint32_t scratch[16] = {};
        const uint32_t* q = nullptr;
        if (located) {
          q = reader.locate(p, stride, scratch);
          g = q != nullptr;
          if (q)
            for (int r = 0; r < 4; ++r) std::memcpy(got + 4 * r, q + int64_t(r) * stride, 16);
        } else {
          g = reader.read(p, got);
        }
        ASSERT_EQ(g, w) << "unit " << unit << " at " << p.x << "," << p.y;
        if (!w) continue;
        ++read;
        for (int k = 0; k < 16; ++k)
          ASSERT_EQ(got[k], want[k]) << "unit " << unit << " placed " << inPlace << " located " << located
                                     << " at " << p.x << "," << p.y << " tap " << k;
      }
      EXPECT_GT(read, 10000);
    }
}

// A flat copy of any rectangle of the picture holds the pixels the plain readers read
// there: the store's blocks, written, one colour or missing, an untouched store, the
// placed picture's transparent white beside the store's area and past the store.
TEST(TransformRender, FlatCopyHoldsThePlainReadersPixels) {
  constexpr int32_t W = 150, H = 90;
  std::mt19937 rng(41);
  for (const int32_t unit : {8, 32})
    for (const bool written : {true, false}) {
      const auto store = tapTestStore(W, H, unit, written, rng);
      CBlockVMTC& img = *store;
      // The placed picture reaches past the store on the right (area's end 160 > W).
      const sRect area{7, 5, 160, 85};
      const TPoint at{11, -3};
      const int32_t pw = 180, ph = 100;
      for (const bool placed : {false, true}) {
        CBicubicTapReader reader = placed ? CBicubicTapReader(img, area, at, pw, ph) : CBicubicTapReader(img);
        const int32_t w = reader.width(), h = reader.height();
        // The pixel (x, y) as the plain reader gives it: a tap of a sample whose taps all lie
        // inside the picture.
        auto plain = [&](int32_t x, int32_t y) {
          const int32_t x0 = std::min(x, w - 4), y0 = std::min(y, h - 4);
          const TPoint p{64 * (x0 + 1) + 32, 64 * (y0 + 1) + 32};
          uint32_t taps[16];
          const bool in = placed ? readBicubicTapsPlaced(img, area, at, pw, ph, p, taps) : readBicubicTaps(img, p, taps);
          EXPECT_TRUE(in);
          return taps[4 * (y - y0) + (x - x0)];
        };
        for (int round = 0; round < 60; ++round) {
          // Whole pictures first, then boxes across blocks, the area's edges and the picture's.
          sRect b{0, 0, w, h};
          if (round > 0) {
            b.x0 = int32_t(rng() % uint32_t(w)), b.y0 = int32_t(rng() % uint32_t(h));
            b.x1 = b.x0 + 1 + int32_t(rng() % uint32_t(w - b.x0)), b.y1 = b.y0 + 1 + int32_t(rng() % uint32_t(h - b.y0));
          }
          const int64_t stride = b.x1 - b.x0 + 3;  // rows wider than the box: each row starts where it should
          std::vector<uint32_t> flat(size_t(stride) * size_t(b.y1 - b.y0) + 1, 0xDEADBEEFu);
          reader.copyArea(b, flat.data(), stride);
          for (int32_t y = b.y0; y < b.y1; ++y)
            for (int32_t x = b.x0; x < b.x1; ++x)
              ASSERT_EQ(flat[size_t((y - b.y0) * stride + (x - b.x0))], plain(x, y))
                  << "unit " << unit << " written " << written << " placed " << placed << " at " << x << "," << y;
          // Nothing past the box's rows is written.
          for (int32_t y = b.y0; y < b.y1; ++y)
            for (int64_t x = b.x1 - b.x0; x < stride; ++x) ASSERT_EQ(flat[size_t((y - b.y0) * stride + x)], 0xDEADBEEFu);
        }
      }
    }
}

// The apply over a layer mostly never written or of one colour (whole blocks missing, some
// without pixels of their own), for frames that read the layer and its levels from flat
// copies tile by tile (×0.5, ×1.5, turned, in perspective, reduced on one axis) and frames
// whose tiles hold more source than samples: with the eight-lane samples on one and four threads, the
// same bytes as the plain samples, whole and as a part shifted off the tiles' edges.
TEST(TransformRender, FlatTilesGiveThePlainBytesOverUnwrittenBlocks) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  constexpr int32_t W = 330, H = 250;
  const sSize paper{470, 380};
  auto l = std::make_unique<CLayerData>(0, false);
  ASSERT_TRUE(l->createLayer(W, H, 32, LM_STD, ltRaster));
  l->viewSize = {W, H};
  // Cells of 45 x 38: a third never written, a third filled with one colour (the blocks
  // wholly inside such a cell hold that colour without pixels), a third noise.
  for (int32_t cy = 0; cy * 38 < H; ++cy)
    for (int32_t cx = 0; cx * 45 < W; ++cx)
      if ((cx + 3 * cy) % 3 == 1) {
        sBox b{cx * 45, cy * 38, std::min(45, W - cx * 45), std::min(38, H - cy * 38)};
        ASSERT_TRUE(l->imageTC->fillImage(b, 0x336699u));  // the colour, then the alpha
        ASSERT_TRUE(l->imageTC->setAlpha(b, 0xC0));
      }
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      if ((x / 45 + 3 * (y / 38)) % 3 != 2) continue;
      const uint32_t n = noise(x, y);
      l->imageTC->setPixel(x, y, (n & 0x00FFFFFFu) | ((x + y) % 5 ? 0xFF000000u : n));
    }
  const float c30 = std::cos(0.5236f), n30 = std::sin(0.5236f);
  auto turned = [&](int i, float k) {
    const float dx = (i == 1 || i == 2 ? W : 0) - W / 2.0f, dy = (i >= 2 ? H : 0) - H / 2.0f;
    return TPointF{235 + k * (c30 * dx - n30 * dy), 190 + k * (n30 * dx + c30 * dy)};
  };
  const struct {
    const char* name;
    TPointF p[4];
  } frames[] = {
      {"half", {{3, 4}, {3 + W * 0.5f, 4}, {3 + W * 0.5f, 4 + H * 0.5f}, {3, 4 + H * 0.5f}}},
      {"larger", {{-20, -15}, {-20 + W * 1.5f, -15}, {-20 + W * 1.5f, -15 + H * 1.5f}, {-20, -15 + H * 1.5f}}},
      {"turned", {turned(0, 1.0f), turned(1, 1.0f), turned(2, 1.0f), turned(3, 1.0f)}},
      {"turnedSmall", {turned(0, 0.6f), turned(1, 0.6f), turned(2, 0.6f), turned(3, 0.6f)}},
      {"perspective", {{40, 20}, {430, 60}, {380, 360}, {10, 300}}},
      {"narrow", {{100, 5}, {160, 5}, {160, 370}, {100, 370}}},
      {"steep", {{10, 10}, {460, 150}, {460, 170}, {10, 370}}},
  };
  const sBox all{0, 0, paper.x, paper.y}, part{37, 11, 333, 300};
  const TPoint shift{29, 7};
  TMTC empty(paper.x, paper.y);
  empty.fillAll(0x00FFFFFFu);
  for (const auto& f : frames)
    for (int v = 0; v < 2; ++v) {
      uint64_t want = 0;
      for (int run = 0; run < 3; ++run) {
        allowBicubicLanes(run > 0);
        setFilterCPUCount(run == 2 ? 4 : 1);
        TSelectTransform T;
        ASSERT_EQ(T.setFirstParam({0, 0, W, H}, ttLayerImage, paper, mmAnisotropic), ST_OK);
        T.setTransformPoints(f.p[0], f.p[1], f.p[2], f.p[3]);
        T.SnapViewPoints();
        TMTC img(paper.x, paper.y);
        img.fillAll(0x00FFFFFFu);
        const TPoint o = v ? shift : TPoint{0, 0};
        T.CopyTransformImage(img, *l, v ? &part : &all, o.x, o.y, 0);
        const uint64_t d = digest(img);
        if (run == 0) want = d;
        EXPECT_EQ(d, want) << f.name << (v ? " part" : " whole") << " run " << run;
        EXPECT_NE(d, digest(empty)) << f.name;
      }
    }
  setFilterCPUCount(0);
  allowBicubicLanes(true);
}

// The groups of eight records against the record-by-record forms: a group is taken whole
// (its pixels the plain samples and blends, lanes without a source left alone; its levels
// marked and its tile's boxes grown as record by record, centres outside the source
// losing it) or, where one record reads other levels or blends, or its taps leave its
// level's copy, or a level has no copy, not at all: the pass stops at it.
TEST(TransformRender, RecordGroupsAreTakenWholeOrLeftToTheRecordByRecordPath) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  std::mt19937 rng(53);
  constexpr int32_t XC = 2, YC = 2;
  const int32_t sizes[4][2] = {{64, 48}, {32, 48}, {64, 24}, {32, 24}};  // level v * XC + u
  std::vector<std::unique_ptr<CBlockVMTC>> level;
  for (const auto& z : sizes) {
    level.push_back(std::make_unique<CBlockVMTC>(z[0], z[1]));
    for (int32_t y = 0; y < z[1]; ++y)
      for (int32_t x = 0; x < z[0]; ++x) {
        const uint32_t a = (x + y) % 4 == 0 ? 0u : (x % 3 ? 255u : rng() & 255);
        level.back()->setPixel(x, y, (rng() & 0x00FFFFFFu) | a << 24);
      }
  }
  // Copies of the levels, the first only in part, (0, 1) last: the cases without it count
  // three copies.
  const sRect boxes[4] = {{2, 2, 40, 30}, {0, 0, 32, 48}, {0, 0, 32, 24}, {0, 0, 64, 24}};
  const int32_t copied[4] = {0, 1, 3, 2};
  std::vector<uint32_t> room[4];
  SFlatLevel flats[4];
  for (int j = 0; j < 4; ++j) {
    const sRect& b = boxes[j];
    room[j].assign(size_t(b.x1 - b.x0) * size_t(b.y1 - b.y0), 0);
    CBicubicTapReader(*level[size_t(copied[j])]).copyArea(b, room[j].data(), b.x1 - b.x0);
    flats[j] = {copied[j], b, room[j].data()};
  }
  const TPoint O{0, 0};
  SRipmapGroups p{XC, YC, O, -64 * 1000, 64 * 1000, -64 * 1000, 64 * 1000, flats, 4};
  auto rec = [](int32_t cx, int32_t cy, int8_t u, uint8_t wu, int8_t v, uint8_t wv) {
    return TTransformInfo{{cx, cy}, u, wu, v, wv};
  };
  // A row of eight inside every copy, at phases of all kinds.
  auto group = [&](int8_t u, uint8_t wu, int8_t v, uint8_t wv) {
    std::vector<TTransformInfo> g;
    for (int k = 0; k < 8; ++k) g.push_back(rec(64 * (12 + 2 * k) + 9 * k, 64 * 13 + 7 * k, u, wu, v, wv));
    return g;
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<TTransformInfo>&)> make;
    bool taken, marked;  // by the samples' pass, by the marking
    int32_t copies = 4;
  };
  const Case cases[] = {
      {"one level", [&](auto& g) { g = group(0, 10, 0, 64); }, true, true},
      {"blended across", [&](auto& g) { g = group(0, 100, 0, 3); }, true, true},
      {"blended down", [&](auto& g) { g = group(0, 3, 0, 100); }, true, true},
      {"blended both ways", [&](auto& g) { g = group(0, 65, 0, 255); }, true, true},
      {"blended down, into a level without a copy", [&](auto& g) { g = group(0, 3, 0, 100); }, false, true, 3},
      {"the last levels, held", [&](auto& g) { g = group(1, 200, 1, 200); }, true, true},
      {"levels below the first, held", [&](auto& g) { g = group(-2, 90, -1, 90); g[2].tiVRipmapLevel = -3; }, true, true},
      {"lanes without a source", [&](auto& g) {
         g = group(1, 0, 0, 0);
         g[1].tiTransformCenter.x = kNoSource, g[4].tiTransformCenter.y = kNoSource, g[7].tiTransformCenter.x = kNoSource;
       }, true, true},
      {"one record of another level", [&](auto& g) { g = group(0, 0, 0, 0); g[5].tiURipmapLevel = 1; }, false, false},
      {"one record blended", [&](auto& g) { g = group(0, 0, 0, 0); g[3].tiURipmapInterpolate = 65; }, false, false},
      {"one record past its copy", [&](auto& g) { g = group(0, 0, 0, 0); g[6].tiTransformCenter.x = 64 * 39 + 40; }, false, true},
      {"every record without a source", [&](auto& g) {
         g = group(0, 0, 0, 0);
         for (auto& t : g) t.tiTransformCenter.y = kNoSource;
       }, true, true},
  };
  auto plain = [&](const TTransformInfo& t) {
    auto sample = [&](int32_t a, int32_t c, TPoint pos) {
      sBGRA v = sBGRA::fromU32(0);
      calcBicubicColor(v, *level[size_t(c * XC + a)], pos);
      return v;
    };
    return trender::ripmapSample<sBGRA>(t, O, XC, YC, sample, trender::mixColor).u32();
  };
  for (const Case& k : cases) {
    std::vector<TTransformInfo> r;
    k.make(r);
    const std::vector<TTransformInfo> after = group(1, 0, 1, 0);  // a group always taken
    r.insert(r.end(), after.begin(), after.end());
    std::vector<uint32_t> dst(16, 0xDEADBEEFu);
    p.flatCount = k.copies;
    const int32_t done = ripmapSampleGroupsAVX2(r.data(), 16, p, dst.data());
    ASSERT_EQ(done, k.taken ? 16 : 0) << k.name;
    for (int32_t i = 0; i < 16; ++i) {
      const TTransformInfo& t = r[size_t(i)];
      const bool has = t.tiTransformCenter.x != kNoSource && t.tiTransformCenter.y != kNoSource;
      EXPECT_EQ(dst[size_t(i)], k.taken && has ? plain(t) : 0xDEADBEEFu) << k.name << " record " << i;
    }
    // The marking, with some centres past the source's right edge.
    std::vector<TTransformInfo> m = r, want = r;
    m[0].tiTransformCenter.x = want[0].tiTransformCenter.x = 64 * 1000 + 1;
    uint8_t need[4] = {}, wantNeed[4] = {};
    STileLevels tile, wantTile;
    const int32_t marked = ripmapMarkGroupsAVX2(m.data(), 16, p, need, tile);
    for (TTransformInfo& t : want) {
      if (t.tiTransformCenter.x == kNoSource || t.tiTransformCenter.y == kNoSource) continue;
      if (t.tiTransformCenter.x > 64 * 1000) {
        t.tiTransformCenter.x = kNoSource;
        continue;
      }
      const trender::RipmapPick pick = trender::ripmapPick(t, O, XC, YC);
      std::vector<uint8_t> n(4, 0);
      pick.markLevels(n, XC);
      for (int j = 0; j < 4; ++j) wantNeed[j] |= n[size_t(j)];
      pick.forEachSample([&](int, int32_t a, int32_t c, TPoint pos) { wantTile.add(c * XC + a, pos); });
    }
    if (!k.marked) {
      EXPECT_EQ(marked, 0) << k.name;
      EXPECT_EQ(m[0].tiTransformCenter.x, 64 * 1000 + 1) << k.name << ": the group is left as it was";
      continue;
    }
    ASSERT_EQ(marked, 16) << k.name;
    EXPECT_EQ(std::memcmp(m.data(), want.data(), m.size() * sizeof(TTransformInfo)), 0) << k.name;
    EXPECT_EQ(std::memcmp(need, wantNeed, sizeof need), 0) << k.name;
    ASSERT_EQ(tile.n, wantTile.n) << k.name;
    for (int j = 0; j < tile.n; ++j) {
      EXPECT_EQ(tile.level[j], wantTile.level[j]) << k.name;
      EXPECT_EQ(tile.samples[j], wantTile.samples[j]) << k.name;
      const sRect &a = tile.box[j], &b = wantTile.box[j];
      EXPECT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1) << k.name << " level " << tile.level[j];
    }
  }
}

// Whole pictures through random frames drawn with the eight-lane samples and without them:
// scaled down (reduced levels and their blends) and up, turned, in perspective, reaching
// past the layer's edges, over a layer with transparent and half-transparent parts.
TEST(TransformRender, EightLaneApplyGivesThePlainBytes) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
  constexpr int32_t W = 173, H = 131;
  const sSize paper{260, 220};
  auto l = makeLayer(W, H, [](int32_t x, int32_t y) {
    const uint32_t n = noise(x, y);
    const uint32_t a = x < 40 ? 0 : (y < 30 ? (n >> 24) : ((x + y) % 7 ? 255 : n >> 28));
    return (n & 0x00FFFFFFu) | a << 24;
  });
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> U(-1, 1);
  const uint32_t ratios[] = {100, 50, 0};
  TMTC empty(paper.x, paper.y);
  empty.fillAll(0x00FFFFFFu);
  int drawn = 0;
  for (int f = 0; f < 24; ++f) {
    const float s = f % 3 == 0 ? 0.2f + 0.3f * (U(rng) + 1) : (f % 3 == 1 ? 1.2f + 0.5f * (U(rng) + 1) : 0.9f);
    const float a = f % 2 ? U(rng) * 3.14159f : 0.0f, cx = 120 + 40 * U(rng), cy = 100 + 40 * U(rng);
    TPointF p[4];
    const float src[4][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    for (int i = 0; i < 4; ++i) {
      const float dx = (src[i][0] - W / 2.0f) * s, dy = (src[i][1] - H / 2.0f) * s;
      // Every fourth frame pulls its corners apart into a perspective.
      const float px = f % 4 == 3 ? 25 * U(rng) : 0, py = f % 4 == 3 ? 25 * U(rng) : 0;
      p[i] = {cx + std::cos(a) * dx - std::sin(a) * dy + px, cy + std::sin(a) * dx + std::cos(a) * dy + py};
    }
    uint64_t d[2];
    for (int lanes = 0; lanes < 2; ++lanes) {
      allowBicubicLanes(lanes != 0);
      TSelectTransform T;
      ASSERT_EQ(T.setFirstParam({0, 0, W, H}, ttLayerImage, paper, mmAnisotropic), ST_OK);
      T.setTransformPoints(p[0], p[1], p[2], p[3]);
      T.changePerspectiveRatio(ratios[f % 3]);
      T.SnapViewPoints();
      TMTC img(paper.x, paper.y);
      img.fillAll(0x00FFFFFFu);
      const sBox box{0, 0, paper.x, paper.y};
      T.CopyTransformImage(img, *l, &box, 0, 0, 0);
      d[lanes] = digest(img);
    }
    allowBicubicLanes(true);
    EXPECT_EQ(d[0], d[1]) << "frame " << f;
    drawn += d[1] != digest(empty);
  }
  EXPECT_GE(drawn, 20);
}

// Larger pictures across many blocks (image, mask and selection), each frame reading its own
// set of reduced levels (the same on both axes, one axis only, both mixed with the next),
// pinned by their bytes from before the levels were made only where they are read; each
// drawn on one thread and on four, the eight-lane samples on and off, whole and as a
// shifted part.
TEST(TransformRender, ApplyBytesPinnedOverManyBlocksAndLevels) {
  constexpr int32_t W = 300, H = 230;
  const sSize paper{420, 360};
  auto l = makeLayer(W, H, [](int32_t x, int32_t y) {
    const uint32_t n = noise(x, y);
    const uint32_t a = x < 50 ? (n >> 24) : (y > 180 ? 0 : ((x + 2 * y) % 9 ? 255 : n >> 28));
    return (n & 0x00FFFFFFu) | a << 24;
  });
  ASSERT_TRUE(l->CreateLayerMask(W, H, 0));
  CMaskData sel(0, W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      l->GetFullLayerMask()->setPixel(x, y, uint8_t(noise(y, x) >> 5));
      sel.Image()->setPixel(x, y, uint8_t(x > 120 ? 255 : noise(x + 9, y) >> 11));
    }
  struct Frame {
    const char* name;
    TPointF p[4];
    uint32_t ratio;
    uint64_t whole, part;
  };
  const float s3 = 0.5f, c30 = std::cos(0.5236f), n30 = std::sin(0.5236f);
  auto turned = [&](int i, float k) {
    const float dx = (i == 1 || i == 2 ? W : 0) - W / 2.0f, dy = (i >= 2 ? H : 0) - H / 2.0f;
    return TPointF{210 + k * (c30 * dx - n30 * dy), 180 + k * (n30 * dx + c30 * dy)};
  };
  const Frame frames[] = {
      {"half", {{0, 0}, {W * s3, 0}, {W * s3, H * s3}, {0, H * s3}}, 100, 0x4cd472fa50eedf33ull, 0xec81e1f24add90f4ull},
      {"third", {{10, 20}, {110, 20}, {110, 96.7f}, {10, 96.7f}}, 100, 0x1fed6ab8cecdc505ull, 0x773cae52c7998785ull},
      {"narrow", {{5, 5}, {80, 5}, {80, 300}, {5, 300}}, 100, 0xcd7c499612c3146cull, 0xc570d6fffab804c2ull},
      {"flat", {{5, 5}, {400, 5}, {400, 60}, {5, 60}}, 100, 0x7118d924182df3a3ull, 0x7fd85a1c5a74061cull},
      {"turnedSmall", {turned(0, 0.45f), turned(1, 0.45f), turned(2, 0.45f), turned(3, 0.45f)}, 100, 0xc6b38eefc44434d8ull, 0x2789463a1ce4d7e6ull},
      {"turnedLarge", {turned(0, 1.2f), turned(1, 1.2f), turned(2, 1.2f), turned(3, 1.2f)}, 100, 0xac3455b895fe97afull, 0x90948c2dc5cf58c9ull},
      {"steep", {{10, 10}, {410, 140}, {410, 160}, {10, 350}}, 100, 0xd13bb01e97a05fbeull, 0x3f03a467fc56457bull},
      {"steepBlended", {{10, 10}, {410, 140}, {410, 160}, {10, 350}}, 50, 0xcec6577b2a5d857bull, 0x38ef74e06a0b9a6aull},
      {"steepBilinear", {{30, 100}, {400, 10}, {390, 350}, {20, 200}}, 0, 0x5a0996b5cfa982e7ull, 0xc22e9cde7713ce80ull},
  };
  const sBox all{0, 0, paper.x, paper.y}, part{17, 9, 300, 250};
  const TPoint shift{23, 31};
  for (const Frame& f : frames) {
    uint64_t first[2] = {0, 0};
    for (int run = 0; run < 4; ++run) {
      setFilterCPUCount(run % 2 ? 4 : 1);
      allowBicubicLanes(run < 2);
      uint64_t got[2];
      for (int v = 0; v < 2; ++v) {
        TSelectTransform T;
        ASSERT_EQ(T.setFirstParam({0, 0, W, H}, ttLayerImage, paper, mmAnisotropic), ST_OK);
        T.setTransformPoints(f.p[0], f.p[1], f.p[2], f.p[3]);
        T.changePerspectiveRatio(f.ratio);
        T.SnapViewPoints();
        TMTC img(paper.x, paper.y);
        img.fillAll(0x00FFFFFFu);
        const TPoint o = v ? shift : TPoint{0, 0};
        const sBox* box = v ? &part : &all;
        T.CopyTransformImage(img, *l, box, o.x, o.y, 0);
        TChannel m(paper.x, paper.y);
        m.PixelFill(0);
        T.CopyTransformMask(m, *l, box, o.x, o.y, 0);
        TSelectTransform S;
        S.setSrcMask(&sel, W, H);
        ASSERT_EQ(S.setFirstParam({0, 0, W, H}, ttSelection, paper, mmAnisotropic), ST_OK);
        S.setTransformPoints(f.p[0], f.p[1], f.p[2], f.p[3]);
        S.changePerspectiveRatio(f.ratio);
        S.SnapViewPoints();
        TChannel c(paper.x, paper.y);
        c.PixelFill(0);
        S.CopyTransformSelection(c, box, o.x, o.y, 0);
        S.transformCancel();
        const uint64_t three[3] = {digest(img), digest(m), digest(c)};
        got[v] = fnv(0xCBF29CE484222325ull, reinterpret_cast<const uint8_t*>(three), sizeof three);
      }
      if (run == 0) first[0] = got[0], first[1] = got[1];
      EXPECT_EQ(got[0], first[0]) << f.name << " run " << run;
      EXPECT_EQ(got[1], first[1]) << f.name << " run " << run;
    }
    EXPECT_EQ(first[0], f.whole) << f.name << std::hex << " 0x" << first[0];
    EXPECT_EQ(first[1], f.part) << f.name << std::hex << " 0x" << first[1];
  }
  setFilterCPUCount(0);
  allowBicubicLanes(true);
}
TEST(TransformRender, WithinASelectionCutsOutAndLaysTheMovedPartOver) {
  auto l = makeLayer(40, 30, [](int32_t x, int32_t y) { return (noise(x, y) & 0x00FFFFFFu) | 0xFF000000u; });
  CMaskData sel(0, 40, 30);
  for (int32_t y = 5; y < 10; ++y)
    for (int32_t x = 5; x < 15; ++x) sel.Image()->setPixel(x, y, 255);
  TSelectTransform T;
  T.setSrcMask(&sel, 40, 30);
  ASSERT_EQ(T.setFirstParam({0, 0, 40, 30}, ttLayerImageWithSelection, {40, 30}, mmAnisotropic), ST_OK);
  T.setTransformPoints({25, 17}, {35, 17}, {35, 22}, {25, 22});  // the selected block moved by (20, 12)
  T.SnapViewPoints();
  TMTC d(40, 30);
  d.fillAll(0x00FFFFFFu);
  const sBox box{0, 0, 40, 30};
  T.CopyTransformImageWithSelection(d, *l, &box, 0, 0, 0);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const uint32_t own = l->imageTC->getColor(x, y);
      const bool cut = x >= 5 && x < 15 && y >= 5 && y < 10, moved = x >= 25 && x < 35 && y >= 17 && y < 22;
      const uint32_t want = moved ? l->imageTC->getColor(x - 20, y - 12) : cut ? own & 0x00FFFFFFu : own;
      ASSERT_EQ(d.pixel(x, y)->u32(), want) << x << "," << y;
    }
  T.transformCancel();
}

// Area integration (current and oldest procedure) within a graded selection, a whole-pixel
// move of the selected block onto a transparent part of the layer: every pixel by hand.
// The selected source pixel lands with its colour and alpha * s / 255; the place it left
// keeps alpha * (255 - s) / 255 (both the 32897 >> 23 division); the rest of the layer is
// untouched in the current procedure, and off the content rectangle the oldest one writes
// transparent white.
TEST(TransformRender, WithinASelectionAreaIntegrationByHand) {
  auto by255 = [](uint32_t v) { return uint32_t((uint64_t(v) * 32897u) >> 23); };
  // Translucent noise on the left ten columns, nothing on the right.
  auto l = makeLayer(24, 14, [](int32_t x, int32_t y) {
    const uint32_t n = noise(x, y);
    return x < 10 ? (n & 0x00FFFFFFu) | ((40 + (n >> 24) % 216) << 24) : 0x00FFFFFFu;
  });
  CMaskData sel(0, 24, 14);
  auto selAt = [](int32_t x, int32_t y) -> uint32_t {
    if (x < 2 || x >= 8 || y < 3 || y >= 8) return 0;
    return x == 2 && y == 3 ? 255 : 20 + 37 * (x - 2) + 5 * (y - 3);
  };
  for (int32_t y = 0; y < 14; ++y)
    for (int32_t x = 0; x < 24; ++x)
      if (selAt(x, y)) sel.Image()->setPixel(x, y, selAt(x, y));
  constexpr int32_t dx = 13, dy = 4;
  for (uint32_t version : {3u, 0u}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    TSelectTransform T;
    T.setSrcMask(&sel, 24, 14);
    ASSERT_EQ(T.setFirstParam({0, 0, 10, 14}, ttLayerImageWithSelection, {24, 14}, mmIntegration), ST_OK);
    T.setTransformProcVersion(version);
    T.changePerspectiveRatio(0);  // bilinear: whole-number pixel corners
    T.setTransformPoints({2 + dx, 3 + dy}, {8 + dx, 3 + dy}, {8 + dx, 8 + dy}, {2 + dx, 8 + dy});
    T.SnapViewPoints();
    TMTC d(24, 14);
    d.fillAll(0x00FFFFFFu);
    const sBox box{0, 0, 24, 14};
    T.CopyTransformImageWithSelection(d, *l, &box, 0, 0, 0);
    for (int32_t y = 0; y < 14; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const uint32_t own = l->imageTC->getColor(x, y);
        uint32_t want = (own & 0x00FFFFFFu) | by255((own >> 24) * (255 - selAt(x, y))) << 24;
        if (version == 0 && x >= 10) want = 0x00FFFFFFu;
        const int32_t sx = x - dx, sy = y - dy;
        if (const uint32_t s = selAt(sx, sy)) {
          const uint32_t c = l->imageTC->getColor(sx, sy);
          want = (c & 0x00FFFFFFu) | by255((c >> 24) * s) << 24;
        }
        ASSERT_EQ(d.pixel(x, y)->u32(), want) << x << "," << y;
      }
    T.transformCancel();
  }
}

// ---- the display while a transform runs ----------------------------------------------------

// A 40 x 30 layer of noise (translucent, or opaque) with a linked mask whose left half is a
// ramp and whose right half is the default 0.
std::unique_ptr<CLayerData> maskedNoiseLayer(bool opaque) {
  auto l = makeLayer(40, 30, [opaque](int32_t x, int32_t y) {
    const uint32_t n = noise(x, y);
    return (n & 0x00FFFFFFu) | (opaque ? 0xFF000000u : (64 + (n >> 24) % 192) << 24);
  });
  EXPECT_TRUE(l->CreateLayerMask(40, 30, 0));
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 20; ++x) l->GetFullLayerMask()->setPixel(x, y, uint8_t(12 * x + y));
  l->readLayerMaskData().Link = true;
  return l;
}

// Whatever the method, a whole-pixel move shows as the plain shift (worked by index) of the
// image, of a linked mask, of the mask alone, and of the selected part within a selection
// (area integration: as the apply leaves it);
// at a reduced level the methods that sample only level 0 show what nearest sampling shows.
TEST(TransformDisplay, EveryMethodShowsAWholePixelMoveAsTheShift) {
  // Within a selection the moved part is laid over what stays: opaque, it simply replaces it.
  auto translucent = maskedNoiseLayer(false), opaque = maskedNoiseLayer(true);
  CLayerData* l = nullptr;
  CMaskData sel(0, 60, 50);
  for (int32_t y = 5; y < 20; ++y)
    for (int32_t x = 3; x < 25; ++x) sel.Image()->setPixel(x, y, 255);
  const sBox box{0, 0, 60, 50};
  auto img = [&](int64_t x, int64_t y) {
    return x >= 0 && x < 40 && y >= 0 && y < 30 ? l->imageTC->getColor(int32_t(x), int32_t(y)) : 0x00FFFFFFu;
  };
  auto msk = [&](int64_t x, int64_t y) -> uint32_t {
    return x >= 0 && x < 40 && y >= 0 && y < 30 ? l->GetFullLayerMask()->getColor(int32_t(x), int32_t(y)) : 0;
  };
  auto selected = [](int64_t x, int64_t y) { return x >= 3 && x < 25 && y >= 5 && y < 20; };
  for (eTransformTarget target : {ttLayerImage, ttLayerMask, ttLayerImageWithSelection}) {
    for (eMappingMethod m : {mmNearestNeighbor, mmIntegration, mmAnisotropic}) {
      SCOPED_TRACE(testing::Message() << "target " << int(target) << " method " << int(m));
      TSelectTransform T;
      const bool withSel = target == ttLayerImageWithSelection;
      l = withSel ? opaque.get() : translucent.get();
      if (withSel) T.setSrcMask(&sel, 60, 50);
      const sRect r = withSel ? sRect{3, 5, 25, 20} : sRect{0, 0, 40, 30};
      ASSERT_EQ(T.setFirstParam(r, target, {60, 50}, m), ST_OK);
      T.setTransformPoints({float(r.x0 + 7), float(r.y0 - 3)}, {float(r.x1 + 7), float(r.y0 - 3)},
                           {float(r.x1 + 7), float(r.y1 - 3)}, {float(r.x0 + 7), float(r.y1 - 3)});
      T.SnapViewPoints();
      TMTC d(60, 50);
      TChannel dm(60, 50);
      ASSERT_TRUE(T.PreviewLayer(*l, 0, box, d, &dm));
      // Area integration averages over corner positions that are whole only within rounding,
      // so its picture is held to the one the apply leaves.
      TMTC applied(60, 50);
      applied.fillAll(0x00FFFFFFu);
      const bool byApply = target == ttLayerImage && m == mmIntegration;
      if (byApply) T.CopyTransformImage(applied, *l, &box, 0, 0, 0);
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x) {
          const int64_t sx = x - 7, sy = y + 3;
          uint32_t want = 0, wantMask = 0;
          if (target == ttLayerImage) {
            want = img(sx, sy), wantMask = msk(sx, sy);
          } else if (target == ttLayerMask) {
            want = img(x, y), wantMask = msk(sx, sy);
          } else {
            // The selected part leaves (alpha 0, and the linked mask its default) and lands moved.
            const bool moved = selected(sx, sy), cut = selected(x, y);
            want = moved ? img(sx, sy) : cut ? img(x, y) & 0x00FFFFFFu : img(x, y);
            wantMask = moved ? msk(sx, sy) : cut ? 0 : msk(x, y);
          }
          ASSERT_EQ(d.pixel(x, y)->u32(), byApply ? applied.pixel(x, y)->u32() : want) << x << "," << y;
          ASSERT_EQ(*dm.byteAt(x, y), wantMask) << x << "," << y;
        }
      // The quick preview of a drag samples nearest: a whole-pixel move shows the same.
      T.setQuickPreview(true);
      TMTC q(60, 50);
      TChannel qm(60, 50);
      ASSERT_TRUE(T.PreviewLayer(*l, 0, box, q, &qm));
      T.setQuickPreview(false);
      // A caller may ask for the quick picture itself, whatever the frame does.
      TMTC asked(60, 50);
      TChannel askedMask(60, 50);
      ASSERT_TRUE(T.PreviewLayer(*l, 0, box, asked, &askedMask, true));
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x) {
          ASSERT_EQ(asked.pixel(x, y)->u32(), q.pixel(x, y)->u32()) << x << "," << y;
          ASSERT_EQ(*askedMask.byteAt(x, y), *qm.byteAt(x, y)) << x << "," << y;
        }
      bool same = true;
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x)
          same = same && q.pixel(x, y)->u32() == d.pixel(x, y)->u32() && *qm.byteAt(x, y) == *dm.byteAt(x, y);
      EXPECT_EQ(same, !byApply) << "area integration's picture differs from the plain shift by rounding";
      // Level 1 (a 30 x 25 picture): the same pixels nearest sampling shows.
      const sBox half{0, 0, 30, 25};
      TMTC d1(30, 25), n1(30, 25);
      TChannel m1(30, 25), nm1(30, 25);
      ASSERT_TRUE(T.PreviewLayer(*l, 1, half, d1, &m1));
      T.changeMappingType(mmNearestNeighbor);
      ASSERT_TRUE(T.PreviewLayer(*l, 1, half, n1, &nm1));
      for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < 30; ++x) {
          ASSERT_EQ(d1.pixel(x, y)->u32(), n1.pixel(x, y)->u32()) << x << "," << y;
          ASSERT_EQ(*m1.byteAt(x, y), *nm1.byteAt(x, y)) << x << "," << y;
        }
      T.transformCancel();
    }
  }
}

// Doubling a layer: nearest sampling repeats each source pixel over a 2 x 2 block, as the
// inverse map's index (x >> 1, y >> 1) says; halving it: area integration shows each
// 2 x 2 block's mean and the anisotropic renderer its reduced level, within one step.
TEST(TransformDisplay, NearestRepeatsAndTheAreaMethodsAverage) {
  auto l = makeLayer(64, 64, [](int32_t x, int32_t y) { return noise(x, y) | 0xFF000000u; });
  {
    TSelectTransform T;
    ASSERT_EQ(T.setFirstParam({0, 0, 64, 64}, ttLayerImage, {128, 128}, mmNearestNeighbor), ST_OK);
    T.setTransformPoints({0, 0}, {128, 0}, {128, 128}, {0, 128});
    T.SnapViewPoints();
    TMTC d(128, 128);
    ASSERT_TRUE(T.PreviewLayer(*l, 0, {0, 0, 128, 128}, d, nullptr));
    for (int32_t y = 0; y < 128; ++y)
      for (int32_t x = 0; x < 128; ++x)
        ASSERT_EQ(d.pixel(x, y)->u32(), l->imageTC->getColor(x >> 1, y >> 1)) << x << "," << y;
  }
  for (eMappingMethod m : {mmIntegration, mmAnisotropic}) {
    TSelectTransform T;
    ASSERT_EQ(T.setFirstParam({0, 0, 64, 64}, ttLayerImage, {64, 64}, m), ST_OK);
    T.setTransformPoints({0, 0}, {32, 0}, {32, 32}, {0, 32});
    T.SnapViewPoints();
    TMTC d(64, 64);
    ASSERT_TRUE(T.PreviewLayer(*l, 0, {0, 0, 64, 64}, d, nullptr));
    int worst = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x)
        for (int c = 0; c < 32; c += 8) {
          int sum = 0;
          for (int k = 0; k < 4; ++k) sum += int((l->imageTC->getColor(2 * x + k % 2, 2 * y + k / 2) >> c) & 255);
          worst = std::max(worst, std::abs(int((d.pixel(x, y)->u32() >> c) & 255) - (sum + 2) / 4));
        }
    EXPECT_LE(worst, 1) << "method " << int(m);
    EXPECT_EQ(d.pixel(40, 5)->A, 0) << "outside the frame nothing shows";
  }
}

// The picture shown while the frame rests is what the apply leaves, byte for byte at level
// 0, also for a frame that reaches past the paper's top-left corner (the apply renders the
// whole transform rectangle; the picture only the paper's part of it).
TEST(TransformDisplay, RestingPictureIsTheAppliedOneAlsoPastThePaperEdge) {
  auto l = maskedNoiseLayer(false);
  const sSize paper{60, 50};
  const sBox box{0, 0, paper.x, paper.y};
  struct Case {
    const char* name;
    TPointF p[4];
  } cases[] = {
      {"inside", {{6.5f, 4.25f}, {45.f, 8.f}, {41.f, 40.5f}, {3.f, 33.f}}},
      {"past the top-left", {{-9.5f, -6.25f}, {30.f, -2.f}, {26.f, 28.5f}, {-12.f, 21.f}}},
      {"past the bottom-right", {{30.5f, 24.25f}, {71.f, 28.f}, {66.f, 62.5f}, {27.f, 55.f}}},
  };
  for (const Case& c : cases)
    for (eTransformTarget target : {ttLayerImage, ttLayerMask}) {
      SCOPED_TRACE(testing::Message() << c.name << " target " << int(target));
      TSelectTransform T;
      ASSERT_EQ(T.setFirstParam({0, 0, 40, 30}, target, paper, mmNearestNeighbor), ST_OK);
      T.setTransformPoints(c.p[0], c.p[1], c.p[2], c.p[3]);
      T.SnapViewPoints();
      ASSERT_TRUE(T.renderRestPicture(*l));
      TMTC d(paper.x, paper.y);
      TChannel dm(paper.x, paper.y);
      ASSERT_TRUE(T.PreviewLayer(*l, 0, box, d, &dm));
      // What the apply writes: the whole transform rectangle, at its own paper position.
      T.changeMappingType(mmAnisotropic);
      sRect r;
      T.calcTransformRect(r);
      const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
      const sBox all{0, 0, w, h};
      TMTC img(w, h);
      img.fillAll(0x00FFFFFFu);
      TChannel msk(w, h);
      msk.PixelFill(0);
      if (target == ttLayerImage) T.CopyTransformImage(img, *l, &all, r.x0, r.y0, 0);
      T.CopyTransformMask(msk, *l, &all, r.x0, r.y0, 0);
      for (int32_t y = std::max(r.y0, 0); y < std::min(r.y1, paper.y); ++y)
        for (int32_t x = std::max(r.x0, 0); x < std::min(r.x1, paper.x); ++x) {
          if (target == ttLayerImage) {
            ASSERT_EQ(d.pixel(x, y)->u32(), img.pixel(x - r.x0, y - r.y0)->u32()) << x << "," << y;
          }
          ASSERT_EQ(*dm.byteAt(x, y), *msk.byteAt(x - r.x0, y - r.y0)) << x << "," << y;
        }
      T.transformCancel();
    }
}

// The moved layer laid onto the picture: a pixel's alpha times the tone, then times the moved
// mask, is the colour's new alpha, and the routine gets that times the opacity, each product
// cut to a byte (worked here by index on a whole-pixel move, not read from the renderer).
TEST(TransformDisplay, MovedAlphaTimesToneTimesMaskThenOpacity) {
  struct HashTone : CPatObj {
    uint8_t getValue(int32_t x, int32_t y, int32_t) override { return uint8_t((x * 29 + y * 71 + 13) & 255); }
  };
  const auto mul = [](uint32_t a, uint32_t b) { return (a * b * 32897u) >> 23; };
  auto l = maskedNoiseLayer(false);
  l->setOpacity(173);
  const sBox box{0, 0, 60, 50};
  TMTC base(60, 50);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x)
      *base.pixel(x, y) = sBGRA::fromU32((noise(x + 100, y) & 0xFFFFFFu) | (y % 2 ? 0x80000000u : 0xFF000000u));
  for (const bool toned : {false, true}) {
    if (toned) {
      l->SetTone(std::make_unique<HashTone>());
      l->SetEffectTone(true);
    }
    for (const bool mix : {false, true}) {
      SCOPED_TRACE(testing::Message() << (toned ? "tone, " : "") << (mix ? "mix" : "blt"));
      TSelectTransform T;
      ASSERT_EQ(T.setFirstParam({0, 0, 40, 30}, ttLayerImage, {60, 50}, mmNearestNeighbor), ST_OK);
      T.setTransformPoints({7.f, -3.f}, {47.f, -3.f}, {47.f, 27.f}, {7.f, 27.f});
      T.SnapViewPoints();
      TMTC got(base), want(base), flat(60, 50);
      TChannel m(60, 50);
      if (mix)
        ASSERT_TRUE(T.MixTransformImage(got, *l, {0, 0}, box, 0, 0x100000, 255, flat, &m));
      else
        ASSERT_TRUE(T.BltTransformImage(got, *l, {0, 0}, box, 0, 255, 0x100000, flat, &m));
      const fptrPixelPut4core fn = mix ? getLayerParam(LM_STD)->fnMix : getLayerParam(LM_STD)->fnBlt;
      int differs = 0;  // pixels where opacity x mask x alpha would have given another weight
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x) {
          const int32_t sx = x - 7, sy = y + 3;
          if (sx < 0 || sx >= 40 || sy < 0 || sy >= 30) continue;
          const uint32_t c = l->imageTC->getColor(sx, sy);
          const uint32_t P = toned ? HashTone().getValue(x, y, 0) : 255;
          const uint32_t M = l->GetFullLayerMask()->getColor(sx, sy);
          const uint32_t a = mul(mul(c >> 24, P), M), w = mul(a, 173);
          if (w) fn(want.pixel(x, y), (c & 0xFFFFFFu) | a << 24, uint8_t(w));
          if (w != mul(mul(mul(173, M), P), c >> 24)) ++differs;
        }
      EXPECT_GT(differs, 0) << "the fixture does not tell the orders apart";
      for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x)
          ASSERT_EQ(got.pixel(x, y)->u32(), want.pixel(x, y)->u32()) << x << "," << y;
    }
  }
}

// Within a selection the image is applied by the ripmap method whatever the method chosen
// (the area renderer has no selection form), so area integration displays that picture,
// not the nearest one.
TEST(TransformDisplay, AreaIntegrationWithinASelectionShowsTheRipmapPicture) {
  auto l = maskedNoiseLayer(false);
  CMaskData sel(0, 60, 50);
  for (int32_t y = 5; y < 20; ++y)
    for (int32_t x = 3; x < 25; ++x) sel.Image()->setPixel(x, y, 255);
  const sBox box{0, 0, 60, 50};
  auto show = [&](eMappingMethod m) {
    TSelectTransform T;
    T.setSrcMask(&sel, 60, 50);
    EXPECT_EQ(T.setFirstParam({3, 5, 25, 20}, ttLayerImageWithSelection, {60, 50}, m), ST_OK);
    T.setTransformPoints({8.5f, 3.25f}, {31.f, 6.f}, {29.5f, 22.75f}, {7.f, 19.5f});
    T.SnapViewPoints();
    auto d = std::make_unique<TMTC>(60, 50);
    EXPECT_TRUE(T.PreviewLayer(*l, 0, box, *d, nullptr));
    return d;
  };
  const auto area = show(mmIntegration), ripmap = show(mmAnisotropic), nearest = show(mmNearestNeighbor);
  EXPECT_EQ(std::memcmp(area->m_pBuffer, ripmap->m_pBuffer, size_t(60) * 50 * 4), 0);
  EXPECT_NE(std::memcmp(area->m_pBuffer, nearest->m_pBuffer, size_t(60) * 50 * 4), 0);
}

// A stop request abandons an anisotropic render before it draws (the merge pass is dropped).
TEST(TransformDisplay, AStoppedAnisotropicRenderDrawsNothing) {
  auto l = makeLayer(40, 30, [](int32_t, int32_t) { return 0xFF336699u; });
  TSelectTransform T;
  ASSERT_EQ(T.setFirstParam({0, 0, 40, 30}, ttLayerImage, {60, 50}, mmAnisotropic), ST_OK);
  T.setTransformPoints({3, 2}, {43, 2}, {43, 32}, {3, 32});
  T.SnapViewPoints();
  TMTC d(60, 50);
  T.setStopMergeFlag(true);
  EXPECT_FALSE(T.PreviewLayer(*l, 0, {0, 0, 60, 50}, d, nullptr));
  T.setStopMergeFlag(false);
  ASSERT_TRUE(T.PreviewLayer(*l, 0, {0, 0, 60, 50}, d, nullptr));
  EXPECT_EQ(d.pixel(3, 2)->u32(), 0xFF336699u);
}

// The paper-wide arrays the previews build into (the anisotropic records, the area
// method's corners) are laid out unwritten: each preview writes the entries of the box it
// draws before reading them, and keeps to them. Run the same drag (random frames: halved,
// grown, turned, perspective, past the paper's edges; boxes, a box within one already
// built, and an apply between frames, after which the previews lay the arrays out again)
// once with the arrays cleared wherever they are laid out and once filled with entries that
// point at real source pixels: a reader looking at an entry its pass did not write shows
// the difference.
TEST(TransformDisplay, PreviewsReadOnlyTheRecordsTheirPassWrote) {
  constexpr int32_t W = 90, H = 70;
  const sSize paper{120, 100};
  auto l = makeLayer(W, H, [](int32_t x, int32_t y) {
    const uint32_t n = noise(x, y);
    return (n & 0x00FFFFFFu) | ((x + y) % 7 ? 0xFF000000u : (n & 0xFF000000u));
  });
  ASSERT_TRUE(l->CreateLayerMask(W, H, 0));
  CMaskData sel(0, W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      l->GetFullLayerMask()->setPixel(x, y, uint8_t(noise(y, x) >> 5));
      sel.Image()->setPixel(x, y, uint8_t(x > 60 ? 255 : noise(x + 9, y) >> 11));
    }
  struct Shape {
    TPointF p[4];
  };
  std::mt19937 rng(38);
  std::uniform_real_distribution<float> jitter(-6.0f, 6.0f);
  auto jittered = [&](Shape s) {
    for (TPointF& q : s.p) q = {q.x + jitter(rng), q.y + jitter(rng)};
    return s;
  };
  const float c30 = std::cos(0.5236f), n30 = std::sin(0.5236f);
  auto turned = [&](float k) {
    Shape s;
    for (int i = 0; i < 4; ++i) {
      const float dx = (i == 1 || i == 2 ? W : 0) - W / 2.0f, dy = (i >= 2 ? H : 0) - H / 2.0f;
      s.p[i] = {60 + k * (c30 * dx - n30 * dy), 50 + k * (n30 * dx + c30 * dy)};
    }
    return s;
  };
  const Shape shapes[] = {
      {{{10, 10}, {55, 10}, {55, 45}, {10, 45}}},      // halved
      {{{-8, 4}, {127, 4}, {127, 109}, {-8, 109}}},    // grown, past the edges
      turned(0.8f),                                    // turned
      {{{20, 15}, {110, 30}, {100, 95}, {15, 80}}},    // perspective
      turned(1.6f),                                    // turned, past every edge
      {{{-30, -20}, {40, -25}, {45, 30}, {-25, 35}}},  // mostly off the paper
  };
  std::vector<Shape> frames;
  std::vector<uint32_t> ratios;
  for (int round = 0; round < 2; ++round)
    for (const Shape& s : shapes) {
      frames.push_back(round ? jittered(s) : s);
      ratios.push_back(round ? uint32_t(rng() % 3) * 50 : 100);
    }
  const sBox boxes[] = {
      {0, 0, 120, 100}, {13, 7, 60, 50}, {20, 10, 30, 30}, {70, 40, 50, 60}, {0, 90, 120, 10}};
  TTransformInfo planted{};
  planted.tiTransformCenter = {64 * 11 + 32, 64 * 9 + 32};
  planted.tiURipmapLevel = 1;
  planted.tiURipmapInterpolate = 77;
  planted.tiVRipmapInterpolate = 200;

  const TPointF plantedCorner{11.5f, 9.25f};
  for (int k = 0; k < 8; ++k) {
    const eMappingMethod mapping = k < 4 ? mmAnisotropic : mmIntegration;
    const eTransformTarget target =
        std::array{ttLayerImage, ttLayerMask, ttLayerImageWithSelection, ttLayerMaskWithSelection}[k % 4];
    SCOPED_TRACE(testing::Message() << "target " << int(target) << " method " << int(mapping));
    const bool withSel = target == ttLayerImageWithSelection || target == ttLayerMaskWithSelection;
    std::vector<uint64_t> seen[2];
    for (int run = 0; run < 2; ++run) {
      const TTransformInfo fill = run ? planted : TTransformInfo{};
      const TPointF fillCorner = run ? plantedCorner : TPointF{0, 0};
      TSelectTransform T;
      if (withSel) T.setSrcMask(&sel, W, H);
      ASSERT_EQ(T.setFirstParam({0, 0, W, H}, target, paper, mapping), ST_OK);
      // Each array is filled where it is laid out for the paper, as the passes would lay it.
      auto layOut = [&] {
        if (!T.FMaps.FInfoPaperWide) {
          T.FMaps.FTransformInfoArray.assign(size_t(paper.x) * size_t(paper.y), fill);
          T.FMaps.FInfoPaperWide = true;
          T.FMaps.FPosCalculated = false;
        }
        if (!T.FMaps.FPosPaperWide) {
          T.FMaps.FCalcPosArray.assign(size_t(paper.x + 1) * size_t(paper.y + 1), fillCorner);
          T.FMaps.FPosPaperWide = true;
        }
      };
      T.FMaps.FInfoPaperWide = T.FMaps.FPosPaperWide = false;
      layOut();
      for (size_t f = 0; f < frames.size(); ++f) {
        const Shape& s = frames[f];
        T.setTransformPoints(s.p[0], s.p[1], s.p[2], s.p[3]);
        T.changePerspectiveRatio(ratios[f]);
        T.SnapViewPoints();
        for (const sBox& b : boxes) {
          TMTC d(b.w, b.h);
          TChannel dm(b.w, b.h);
          d.fillAll(0);
          dm.PixelFill(0);
          const bool ok = T.PreviewLayer(*l, 0, b, d, &dm);
          seen[run].push_back(ok ? digest(d) ^ (digest(dm) * 3) : 0);
        }
        if (f % 3 == 2) {
          // An apply builds its own records; the next preview lays the array out anew.
          TMTC img(paper.x, paper.y);
          img.fillAll(0x00FFFFFFu);
          const sBox all{0, 0, paper.x, paper.y};
          T.CopyTransformImage(img, *l, &all, 0, 0, 0);
          seen[run].push_back(digest(img));
          layOut();
        }
      }
    }
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (size_t i = 0; i < seen[0].size(); ++i) EXPECT_EQ(seen[1][i], seen[0][i]) << "picture " << i;
  }
}

}  // namespace
}  // namespace zvt_document_layertransform_selectTransform_test
}  // namespace zv
