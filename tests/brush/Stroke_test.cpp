/*
 * Checks TStroke on its own: setter clamping and the change flag, values that depend on the draw
 * mode, sample history and line walking, canvas capture, and the start colour and lightness curve
 * of a stroke. Each test builds its own strokes, so nothing carries over between tests. Within a
 * test the order matters, because later expectations rest on values and flags left by earlier
 * calls. Strokes are begun with initBeginStroke before samples or lines are added.
 */
#include "brush/Stroke.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pixels/TrueCnvs.h"

namespace zvt_brush_Stroke_test {

using namespace zv;

namespace {
// The flag can be flipped while the document is bound, and the stroke has to notice without being
// bound again.
struct Level1 : TPenDocument {
  bool zv1 = true;
  bool isPaintLevelzV1() const override { return zv1; }
};
}  // namespace

TEST(PenState, SettersClampAndFlagChanges) {
  TStroke s;
  EXPECT_EQ(s.DrawColor(), 0u);
  EXPECT_EQ(s.BgCol(), 0xFFFFFFu);
  EXPECT_EQ(s.DrawMode(), DM_PEN);
  EXPECT_EQ(s.AirMap(), ABMAP_LINEAR);
  EXPECT_EQ(s.MaskFGValue(), 255u);
  s.SetPenWidth(0.1f);
  s.SetChanged(false);
  s.SetPenWidth(0.0f);  // differs from 0.1: flagged, then clamped back
  EXPECT_TRUE(s.Changed());
  EXPECT_FLOAT_EQ(s.PenWidth(), 0.1f);
  s.SetPenWidth(900.0f);
  EXPECT_FLOAT_EQ(s.PenWidth(), 500.0f);

  s.SetPenGamma(9.0f);
  EXPECT_FLOAT_EQ(s.PenGamma(), 6.0f);
  s.SetChanged(false);
  s.SetPenGamma(6.0f);
  // The 9.0 was stored as 6.0, so setting 6.0 is no change and raises no flag.
  EXPECT_FALSE(s.Changed());

  s.setOpaque(0.0f);
  EXPECT_FLOAT_EQ(s.getOpaque(), 0.01f);
  Level1 doc;
  s.BindDocument(&doc);
  // A bound level-one document makes the opacity read as full, although 0.01 was set just before.
  EXPECT_FLOAT_EQ(s.getOpaque(), 1.0f);
  EXPECT_EQ(s.OpaqueDWORD(), 255u);
  doc.zv1 = false;
  s.setOpaque(0.5f);
  // 0.5 * 255 = 127.5, cut down to 127 rather than rounded.
  EXPECT_EQ(s.OpaqueDWORD(), 127u);

  s.SetChanged(false);
  s.setFgCol(0x123456u);  // no change flag
  EXPECT_FALSE(s.Changed());
  s.SetDrawColor(0x123456u);
  // setFgCol has already stored this colour, so SetDrawColor finds nothing different to flag.
  EXPECT_FALSE(s.Changed());
  EXPECT_TRUE(s.switchScreenTone(true, false));
  EXPECT_TRUE(s.Changed());
  s.SetChanged(false);
  EXPECT_TRUE(s.switchMaskProtection(true, false));
  // The true result of switchMaskProtection does not imply a raised change flag, unlike the screen
  // tone switch above.
  EXPECT_FALSE(s.Changed());
}

TEST(PenState, SpacingAndWidthByDrawMode) {
  TStroke s;
  s.setPenSpacing(0.9f);
  EXPECT_FLOAT_EQ(s.getPenSpacing(), 1.0f / 6.0f);
  s.SetDrawMode(DM_AIRBRUSH);
  // The 0.9 survived the pen mode's fixed sixth: the mode decides what is read, not what is
  // stored.
  EXPECT_FLOAT_EQ(s.getPenSpacing(), 0.9f);
  s.setPenSpacing(0.0f);
  EXPECT_FLOAT_EQ(s.getPenSpacing(), 0.02f);
  EXPECT_FALSE(TStroke().isScreenToneSupported() == false);
  s.SetDrawMode(DM_ERASE);
  EXPECT_FALSE(s.isScreenToneSupported());
  EXPECT_FALSE(s.isGradationSupported());

  s.SetDrawMode(DM_PEN);
  s.SetPenWidth(20.0f);
  s.SetPenMin(50.0f);
  s.SetPenIfSize(true);
  // The minimum is a percentage: 50 % of 20 gives 10, and pressure 0.5 adds half of the remaining
  // 10.
  EXPECT_FLOAT_EQ(s.GetPenWidth(0.5f), 15.0f);
  s.SetDrawMode(DM_BLUR2);
  EXPECT_FLOAT_EQ(s.GetPenWidth(0.5f), 20.0f);
}

TEST(PenState, HistoryRangesAndWalk) {
  TStroke s;
  s.initBeginStroke(nullptr, 0, 0, 1, 0xFFFFFFFFu);
  for (float x : {0.0f, 4.0f, 8.0f}) s.AddStroke(x, 0, 1);
  SStrokeData d;
  s.getSD(d, 1);
  // Neither 5 nor 2 was fed in, so getSD returns blends of samples, and the higher index lies
  // further back.
  EXPECT_FLOAT_EQ(d.x, 5.0f);
  s.getSD(d, 2);
  EXPECT_FLOAT_EQ(d.x, 2.0f);

  TStroke one;
  one.SetPenWidth(3.0f);
  one.initBeginStroke(nullptr, 10.3f, 7.6f, 1, 0);
  EXPECT_EQ(one.UpdateRangeAll().x0, 65535.0f);  // empty until a segment is measured
  EXPECT_EQ(one.UpdateRangeAll().x1, -65535.0f);
  sBox all;
  one.MinimumRectUpdate();
  one.GetMinimumStrokeRange(all);
  EXPECT_EQ(all, (sBox{4, 2, 12, 12}));

  // (0, 0) to (10, 3): 11 steps along x; a thin pen takes 22 half steps.
  TStroke w;
  w.SetPenWidth(5.0f);
  TChannel ch(20, 20);
  w.initBeginStroke(nullptr, 0, 0, 1, 0);
  w.DrawLine(0, 0, 1, 10, 3, 1, nullptr, &ch, SPenLayer{});
  // Ten pixels on the longer axis, both ends counted; the thin pen below doubles this to 2 * (10 +
  // 1).
  EXPECT_EQ(w.PenCount(), 11);
  EXPECT_GT(*ch.byteAt(10, 3), 0);
  TStroke thin;
  thin.SetPenWidth(1.0f);
  thin.initBeginStroke(nullptr, 0, 0, 1, 0);
  thin.DrawLine(0, 0, 1, 10, 3, 1, nullptr, &ch, SPenLayer{});
  EXPECT_EQ(thin.PenCount(), 22);
  // A recorded point far off is walked no further than the cap, a broken one not at all.
  TStroke far;
  far.SetPenWidth(1.0f);
  far.initBeginStroke(nullptr, 0, 0, 1, 0);
  far.DrawLine(0, 0, 1, 1e30f, 0, 1, nullptr, &ch, SPenLayer{});
  EXPECT_EQ(far.PenCount(), 2 * (kMaxPenLineSteps + 1));
  far.DrawLine(0, 0, 1, NAN, 0, 1, nullptr, &ch, SPenLayer{});
  // The count is unchanged from the previous call, so a NaN end point adds no steps and does not
  // reset it.
  EXPECT_EQ(far.PenCount(), 2 * (kMaxPenLineSteps + 1));
}

TEST(PenState, RubPenCaptures) {
  TMTC img(32, 32);
  TStroke s;
  EXPECT_EQ(s.getLastPenTC(), nullptr);
  s.initRubPen(img, 10, 10, 1, 4);
  EXPECT_TRUE(s.nextDoubleRubPen(img, 12.5f, 10, 4));
  EXPECT_EQ(s.getLastPenTC(), s.getPenTC(0));
  // Both points truncate to (12, 10), so no capture is made and the last one stays in slot 0. The
  // next real move goes to slot 1.
  EXPECT_FALSE(s.nextDoubleRubPen(img, 12.9f, 10.2f, 4));  // same integer position
  EXPECT_EQ(s.getLastPenTC(), s.getPenTC(0));
  EXPECT_TRUE(s.nextDoubleRubPen(img, 14, 10, 4));
  EXPECT_EQ(s.getLastPenTC(), s.getPenTC(1));
  EXPECT_EQ(s.getPenTC(2), nullptr);
}

TEST(PenState, WaterColourStartColour) {
  TMTC img(40, 40);
  img.fillAll(0xFF204060u);
  TStroke s;
  s.SetDrawMode(DM_WC);
  s.SetPenEffect(100.0f);  // full pick-up: the stroke starts with the canvas colour
  s.SetDrawColor(0xFFFF0000u);
  s.initBeginStroke(&img, 20, 20, 1, 0);
  EXPECT_EQ(s.WCWork().firstCol.u32() & 0xFFFFFF, 0x204060u);
  EXPECT_EQ(s.WCWork().blendCol[0].u32() & 0xFFFFFF, 0x204060u);
  s.SetPenEffect(0.0f);
  s.initBeginStroke(&img, 20, 20, 1, 0);
  // With no pick-up the blend starts from the pen colour instead; the mask leaves alpha out of the
  // comparison.
  EXPECT_EQ(s.WCWork().blendCol[0].u32() & 0xFFFFFF, 0xFF0000u);
}

TEST(PenState, BurnAndDodgeCurvesAtStrokeStart) {
  TLightnessCurve curve{};
  TStroke s;
  s.SetDrawMode(DM_DARKEN);
  s.storeLightnessCurve(curve);
  EXPECT_EQ(curve[2047], 65536u);
  // A straight line through the table: 1024 * 65536 / 2047 is about 32784.
  EXPECT_EQ(curve[1024], 32784u);  // gamma 1
  s.SetPenEffect(100.0f);
  s.storeLightnessCurve(curve);
  EXPECT_LT(curve[1024], 32784u);  // gamma 1.2 darkens
  s.SetDrawMode(DM_LIGHTEN);
  s.storeLightnessCurve(curve);
  EXPECT_GT(curve[1024], 32784u);
  // Other pens leave the curve as it was.
  const TLightnessCurve lit = curve;
  s.SetDrawMode(DM_PEN);
  s.storeLightnessCurve(curve);
  EXPECT_EQ(curve, lit);
}

}  // namespace zvt_brush_Stroke_test
