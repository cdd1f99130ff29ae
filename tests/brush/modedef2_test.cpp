#include "brush/modedef2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixels/channel.h"

using namespace zv;

TEST(PaintModes, DefaultsOfWaterColor6KeepJitters) {
  TPaintParam p(pmPencil6);
  p.FDiameterJitter = 12;
  p.FAutoSpace = true;
  p.SetDefaultParam(pmWaterColor6);
  EXPECT_FLOAT_EQ(p.FDensity, 0.5f);
  EXPECT_EQ(p.FEffect1, 0);
  EXPECT_EQ(p.FEffect2, 30);
  EXPECT_EQ(p.FEffect3, 40);
  EXPECT_EQ(p.Diameter(), 30);
  EXPECT_EQ(p.FInterpolateType, itBSpline);
  EXPECT_EQ(p.FSmoothLevel, 2);
  EXPECT_EQ(p.FAirMap, pamRoundTop);
  EXPECT_EQ(p.FFlat, 1);
  EXPECT_EQ(p.FItemName, "透明水彩工具");
  EXPECT_EQ(p.FDiameterJitter, 12);
  EXPECT_TRUE(p.FAutoSpace);
  EXPECT_EQ(p.PaintLevel(), pl6);
  EXPECT_TRUE(p.supports(ppEffect2));
  EXPECT_FALSE(p.supports(ppEffect1));
}

TEST(PaintModes, ShapeImageScaleAndDiameter) {
  std::vector<uint8_t> img(100 * 50, 7);
  TPaintParam p(pmPencil6);
  p.SetShapeImage(img.data(), 100, 50);
  p.setDiameter(40);
  EXPECT_FLOAT_EQ(p.ShapeScale(), 0.4f);
  EXPECT_FLOAT_EQ(p.Diameter(), 40);
  EXPECT_FLOAT_EQ(p.RealRadius(), 0.4f * 100 / 2);
  // Writing the scale it already has changes nothing, even when the others differ.
  const float before = p.FDiameter;
  p.setShapeImageScale(p.ShapeImageScale());
  EXPECT_EQ(p.FDiameter, before);
  EXPECT_FLOAT_EQ(p.ShapeScale(), 0.4f);
}

TEST(PaintModes, OpacityJitterClamps) {
  TPaintParam p(pmPencil6);
  p.setOpacityJitter(150);
  EXPECT_EQ(p.FOpacityJitter, 100);
  p.setOpacityJitter(-5);
  EXPECT_EQ(p.FOpacityJitter, 0);
}

TEST(PaintModes, SameParametersComparesOnlySupportedFields) {
  TPaintParam a(pmBlur1), b(pmBlur1);
  b.FSpace = 0.9f;
  b.FAirMap = pamCircle;
  b.FAspect = 0.3f;
  EXPECT_TRUE(a.isSameParameters(b));
  b.FEffect1 = 77;
  EXPECT_FALSE(a.isSameParameters(b));

  TPaintParam c(pmPencil6), d(pmPencil6);
  d.FUseGradient = true;
  EXPECT_TRUE(c.isSameParameters(d));
  d.FSprayJitter = 1;
  EXPECT_FALSE(c.isSameParameters(d));
  EXPECT_FALSE(c.isSameParameters(TPaintParam(pmEraser6)));
}

TEST(PaintModes, RenderAttrRoundTripsEveryModeButBlur1) {
  for (int m = 0; m < pmCount; ++m) {
    SPenRenderAttr a;
    ASSERT_TRUE(SetRenderAttrOfMode(a, static_cast<TPaintMode>(m)));
    TPaintMode back = pmBlur1;
    ASSERT_TRUE(GetPaintModeOfRenderAttr(a, back)) << m;
    EXPECT_EQ(back, m == pmBlur1 ? pmBlur3 : m) << m;
  }
  SPenRenderAttr a;
  EXPECT_FALSE(SetRenderAttrOfMode(a, static_cast<TPaintMode>(26)));
  EXPECT_EQ(+a.renderVersion, prVersion6);
}

TEST(PaintModes, MethodTypesAndDrawModes) {
  EXPECT_EQ(GetMethodTypeOfPaintMode(pmBlur1), pmtBlur);
  EXPECT_EQ(GetMethodTypeOfPaintMode(pmBlur3), pmtBlur);
  EXPECT_EQ(GetMethodTypeOfPaintMode(pmSpread4), pmtSpread4);
  EXPECT_EQ(GetMethodTypeOfPaintMode(static_cast<TPaintMode>(30)), kNoMethodType);
  for (int m = 1; m < pmCount; ++m)
    EXPECT_EQ(GetPaintModeOfMethodType(
                  pl4, static_cast<TPenMethodType>(GetMethodTypeOfPaintMode(static_cast<TPaintMode>(m)))),
              m);
  EXPECT_EQ(GetPaintModeOfMethodType(pl1, pmtPencil), pmPencil6);
  for (int dm = 0; dm < DM_MAX_NUM; ++dm) {
    TPaintMode m = pmAirBrush6;
    ASSERT_TRUE(GetPaintModeOfDrawMode(m, static_cast<TDrawMode>(dm)));
    EXPECT_EQ(GetDrawModeOfMode(m), dm);
  }
  TPaintMode keep = pmPencil6;
  EXPECT_FALSE(GetPaintModeOfDrawMode(keep, DM_MAX_NUM));
  EXPECT_EQ(keep, pmPencil6);
}

TEST(PaintModes, BlendMenuAndAirMapTables) {
  for (int i = 0; i < bmCount; ++i)
    EXPECT_EQ(GetLayerModePosition(GetLayerModeAt(static_cast<TBlendMode>(i))), i);
  EXPECT_EQ(GetLayerModeAt(bmBurnLinear), LM_SUBNEG);
  EXPECT_EQ(GetLayerModeAt(bmBurnLinearNega), LM_SUB);
  EXPECT_EQ(PaintAirMapToGradeMap(pamNo), 255);
  EXPECT_EQ(PaintAirMapToAirMap(pamGamma), ABMAP_FLAT90);
  EXPECT_EQ(AirMapToPaintAirMap(ABMAP_MAX_NUM), pamNo);
  EXPECT_EQ(GradeMapToPaintAirMap(GMAP_GAMMA), pamGamma);
}

TEST(PaintModes, ShapeScaleRange) {
  float lo, hi;
  GetShapeScaleRange(1000, 2, lo, hi);
  EXPECT_FLOAT_EQ(lo, 2.0f);
  EXPECT_FLOAT_EQ(hi, 0.512f);
  GetShapeScaleRange(0, 0, lo, hi);
  EXPECT_FLOAT_EQ(lo, 0.01f);
  EXPECT_FLOAT_EQ(hi, 5.0f);
}

TEST(PaintModes, EffectCaptions) {
  EXPECT_EQ(GetEffectNameOfMode(pmBlur4, 0), "模糊强度");
  EXPECT_EQ(GetEffectNameOfMode(pmDodge3, 0), "曝光量");
  EXPECT_EQ(GetEffectNameOfMode(pmWaterColor6, 0), "效果");
  EXPECT_EQ(GetEffectNameOfMode(pmWaterColor4, 2), "影响距离");
  TPaintParam p(pmWaterColor5);
  EXPECT_EQ(p.EffectHint(1), "混色|更改混色");
  EXPECT_EQ(p.EffectNameLong(0), "");
}

// The values below are computed by hand from the conversion rules.
TEST(BrushConversions, StrokeParamTruncatesDensityAndRoundsSpace) {
  TPaintParam p(pmPencil5);
  SStrokeParam s;
  p.FDensity = 0.5f;
  p.FSpace = 0.125f;
  p.FDiameterJitter = 2.5f;  // ties to even
  p.FOpacityJitter = 3.5f;
  p.Write(s);
  EXPECT_EQ(+s.opaque, 500);
  EXPECT_EQ(+s.spacing, 130);
  EXPECT_EQ(+s.diameterJitter, 2);
  EXPECT_EQ(+s.opacityJitter, 4);
  EXPECT_EQ(+s.startDist, 10);
  p.FDensity = 0.35f;
  p.Write(s);
  EXPECT_EQ(+s.opaque, 349);
}

TEST(BrushConversions, PenParamAngles) {
  struct Case {
    float rotation, aspect;
    int32_t degree, flat;
  } cases[] = {{-30, 1, 3301, 1000}, {390, 1, 300, 1000}, {0, 1.5f, 0, 1000}, {45.04f, 0.25f, 450, 250}};
  for (const auto& c : cases) {
    TPaintParam p(pmPencil4);
    p.FRotation = c.rotation;
    p.FAspect = c.aspect;
    SPenParam r;
    p.Write(r);
    EXPECT_EQ(+r.degree, c.degree) << c.rotation;
    EXPECT_EQ(+r.flatRate, c.flat) << c.aspect;
    EXPECT_EQ(+r.radius, 100);  // diameter 2 → radius 1 px in 1/100
  }
}

TEST(BrushConversions, GradeMapNearestWhenNoExactMap) {
  TPaintParam air(pmAirBrush3);
  air.FAirMap = pamFlat;
  SGradeMapParam g;
  EXPECT_FALSE(air.Write(g));
  EXPECT_EQ(+g.mapType, GMAP_LINEAR);
  EXPECT_EQ(+g.flatRate, 900);
  TPaintParam pen(pmPencil4);
  EXPECT_TRUE(pen.Write(g));
  EXPECT_EQ(+g.mapType, GMAP_ROUNDTOP);
  EXPECT_EQ(+g.flatRate, 1000);
  TPaintParam er(pmEraser3);
  er.FSmoothEdge = true;
  er.FAirMap = pamNo;
  EXPECT_FALSE(er.Write(g));
  EXPECT_EQ(+g.mapType, GMAP_CIRCLE);
}

TEST(BrushConversions, BrushParamOfWaterColorMixes) {
  TPaintParam wc(pmWaterColor6);
  TBrushParam b;
  wc.Write(b);
  EXPECT_TRUE(+b.mixColor);
  EXPECT_FLOAT_EQ(+b.colorMixIntensity, 0.3f);
  EXPECT_FLOAT_EQ(+b.colorMixInfluence, 0.4f);
  EXPECT_EQ(+b.mode, 1);
  EXPECT_FLOAT_EQ(+b.opacity, 50);
  TPaintParam air(pmAirBrush6);
  air.FSprayJitter = 50;
  air.Write(b);
  EXPECT_FALSE(+b.mixColor);
  EXPECT_FLOAT_EQ(+b.sprayJitter, 0.5f);
  EXPECT_EQ(+b.antiAlias, 1);
  TPaintParam pen(pmPencil6), er(pmEraser6);
  pen.Write(b);
  EXPECT_EQ(+b.mode, 0);
  er.Write(b);
  EXPECT_EQ(+b.mode, 2);
}

TEST(BrushConversions, FormerPenSettingsRoundTrip) {
  TPaintParam p(pmAirBrush3);
  SPenParamZV2 z;
  std::memset(&z, 0, sizeof z);
  z.width = 8;
  z.min = 25;
  z.Opaque = 0.75f;
  z.AirMap = 0xFFFFFF00u | ABMAP_PINTOP;  // only the low byte counts
  ASSERT_TRUE(p.Read(z));
  EXPECT_EQ(p.Diameter(), 16);
  EXPECT_FLOAT_EQ(p.FMinRadius, 0.25f);
  EXPECT_EQ(p.FAirMap, pamPinTop);
  SPenParamZV2 back;
  std::memset(&back, 0, sizeof back);
  p.Write(back);
  EXPECT_EQ(+back.width, 8);
  EXPECT_FLOAT_EQ(+back.min, 25);
  EXPECT_EQ(+back.AirMap, ABMAP_PINTOP);

  TPaintParam e(pmEraser3);
  TzV2PenAttr a{ABMAP_LINEAR, 1};
  e.Read(a);
  EXPECT_TRUE(e.FSmoothEdge);
  EXPECT_EQ(e.FAirMap, pamCircle);
  TzV2PenAttr w;
  e.Write(w);
  EXPECT_EQ(+w.AirMapType, ABMAP_CIRCLE);
}

TEST(BrushConversions, CopyReadKeepsShapeImage) {
  std::vector<uint8_t> img(4 * 3);
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i);
  TPaintParam a(pmAirBrush6);
  a.SetShapeImage(img.data(), 4, 3);
  a.setShapeImageScale(2);
  a.FAngleJitter = 9;
  bool ok = false;
  TPaintParam b(a, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(b.ShapeImage(), img);
  EXPECT_EQ(b.ShapeImageScale(), 2);
  EXPECT_EQ(+b.FAngleJitter, 9);
  EXPECT_TRUE(a.isSameParameters(b));
}

TEST(BrushParam6, FieldTableDrivesInitAndRecordValues) {
  TBrushParam p;
  p.Init();
  EXPECT_EQ(+p.space, 10.0f);
  EXPECT_EQ(+p.smooth, 2);
  EXPECT_EQ(p.bgcolor.u32(), 0xFFFFFFFFu);
  EXPECT_EQ(+p.sprayBiplane, 1);
  EXPECT_EQ(+p.pressureGamma, 1.0f);
  EXPECT_EQ(brushFieldRecordValue(p, bptAntiAlias), 0xFFFFFFFFu);
  EXPECT_EQ(brushFieldRecordValue(p, bptMixColor), 1u);  // other flags stay as held
  p.angleDirection = 5;
  EXPECT_EQ(brushFieldRecordValue(p, bptAngleDirection), 0xFFFFFFFFu);
  // Every row sits at its own enumeration value and codes are unique.
  const SBrushFieldInfo* t = brushFieldTable();
  for (int i = 0; i < bptCount; ++i) {
    EXPECT_EQ(t[i].type, i);
    for (int j = 0; j < i; ++j) {
      if (t[i].eventCode) {
        EXPECT_NE(t[i].eventCode, t[j].eventCode);
      }
    }
  }
  EXPECT_EQ(brushField(bptColor).eventCode, 176);
  EXPECT_EQ(brushField(bptSaturationJitter).enableBit, 66);
}

TEST(PaintModes, IconsAndUserIcons) {
  EXPECT_EQ(GetPaintModeIcon(pmBlur1), GetPaintModeIcon(pmBlur3));
  EXPECT_EQ(GetToolIcon(4), GetToolIcon(2));
  EXPECT_EQ(GetToolIcon(9), nullptr);
  EXPECT_EQ(GetToolIcon(-1), nullptr);
  EXPECT_EQ(GetSpreadToolIcon(1), nullptr);
  EXPECT_EQ(GetPaintModeIcon(pmSpread4), GetSpreadToolIcon(0));
  ASSERT_NE(GetToolIcon(0), nullptr);
  EXPECT_EQ(GetToolIcon(0)->width(), 32);
  EXPECT_NE(GetPaintModeIcon(pmPencil6), GetPaintModeIcon(pmEraser6));

  TPaintParam p(pmPencil6);
  EXPECT_EQ(p.IconImage(), GetToolIcon(0));
  TMTC mine(16, 16);
  *mine.pixel(3, 4) = sBGRA::fromU32(0xFF112233);
  p.SetIconImage(&mine);
  ASSERT_TRUE(p.UserIcon());
  ASSERT_NE(p.IconImage(), &mine);  // an owned copy
  EXPECT_EQ(p.IconImage()->getColor(3, 4), 0xFF112233u);
  bool ok = false;
  TPaintParam q(p, ok);
  EXPECT_TRUE(q.UserIcon());
  EXPECT_NE(q.IconImage(), p.IconImage());
  p.SetDefaultParam(pmEraser6);
  EXPECT_FALSE(p.UserIcon());
  EXPECT_EQ(p.IconImage(), GetToolIcon(3));
}
