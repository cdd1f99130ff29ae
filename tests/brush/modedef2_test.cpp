/*
 * Tests the paint parameter set TPaintParam and its conversions to and from the engine's records:
 * stroke, pen and grade map parameters, render attributes, nibs, brush presets and the live pen
 * state. The engine stores whole numbers on fixed grids where the set holds floating-point values,
 * so many expectations are roundings worked by hand, and round trips are compared only once the
 * values lie on those grids. Refused conversions must return false and leave the receiving set as
 * it was, which is checked by filling it with recognisable values first. The tool pictures are
 * tested in a child process as well, because that test lowers the process's memory limit.
 */
#include "brush/modedef2.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "ZvTest.h"
#include "brush/ShapeImageParam.h"
#include "brush/Stroke.h"
#include "pixels/PixelMemory.h"
#include "pixels/channel.h"
#include "platform/Texts.h"

namespace zvt_brush_modedef2_test {

using namespace zv;

// The jitter and the automatic spacing are set before the defaults are loaded, because loading
// them must pass over these two while it replaces density, effects, smoothing, air map and name.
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
  EXPECT_EQ(p.FItemName, "Watercolour tool");
  EXPECT_EQ(p.FDiameterJitter, 12);
  EXPECT_TRUE(p.FAutoSpace);
  EXPECT_EQ(p.PaintLevel(), pl6);
  // Which fields have a meaning depends on the mode: watercolour 6 works with its second effect
  // but not with its first, whose default is 0.
  EXPECT_TRUE(p.supports(ppEffect2));
  EXPECT_FALSE(p.supports(ppEffect1));
}

TEST(PaintModes, ShapeImageScaleAndDiameter) {
  std::vector<uint8_t> img(100 * 50, 7);
  TPaintParam p(pmPencil6);
  p.SetShapeImage(img.data(), 100, 50);
  // With a shape image present, the diameter is turned into a scale of the longer side: 40 / 100 =
  // 0.4. The real radius is then half of 0.4 * 100, which is 20.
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
  // The oldest blur has no use for spacing, air map or aspect, so differences there do not count,
  // whereas its first effect does. The pencils below show the same for the gradient switch as
  // against the spray jitter.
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
  // The mode itself takes part in the comparison, so a pencil set and an eraser set are unequal
  // even when both are fresh.
  EXPECT_FALSE(c.isSameParameters(TPaintParam(pmEraser6)));
}

TEST(PaintModes, RenderAttrRoundTripsEveryModeButBlur1) {
  for (int m = 0; m < pmCount; ++m) {
    SPenRenderAttr a;
    ASSERT_TRUE(SetRenderAttrOfMode(a, static_cast<TPaintMode>(m)));
    TPaintMode back = pmBlur1;
    ASSERT_TRUE(GetPaintModeOfRenderAttr(a, back)) << m;
    // pmBlur1 and pmBlur3 share one render attribute. The way back cannot tell them apart and
    // settles on pmBlur3, so a brush of the oldest blur changes its mode when it goes through the
    // attribute.
    EXPECT_EQ(back, m == pmBlur1 ? pmBlur3 : m) << m;
  }
  SPenRenderAttr a;
  // 26 is the first number past the modes. The call refuses it, and the attribute reads version 6
  // afterwards.
  EXPECT_FALSE(SetRenderAttrOfMode(a, static_cast<TPaintMode>(26)));
  EXPECT_EQ(+a.renderVersion, prVersion6);
}

TEST(PaintModes, MethodTypesAndDrawModes) {
  EXPECT_EQ(GetMethodTypeOfPaintMode(pmBlur1), pmtBlur);
  EXPECT_EQ(GetMethodTypeOfPaintMode(pmBlur3), pmtBlur);
  EXPECT_EQ(GetMethodTypeOfPaintMode(pmSpread4), pmtSpread4);
  EXPECT_EQ(GetMethodTypeOfPaintMode(static_cast<TPaintMode>(30)), kNoMethodType);
  // Mode 0 is left out: pmBlur1 and pmBlur3 have the same method type, and that type can lead back
  // to only one of them.
  for (int m = 1; m < pmCount; ++m)
    EXPECT_EQ(GetPaintModeOfMethodType(
                  pl4, static_cast<TPenMethodType>(GetMethodTypeOfPaintMode(static_cast<TPaintMode>(m)))),
              m);
  // The level does not choose between generations here: the loop above gets the version-6 modes
  // back with pl4, and pl1 with pmtPencil gives pmPencil6 too.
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
  // The pairing runs across the names: bmBurnLinear belongs to LM_SUBNEG, and bmBurnLinearNega to
  // LM_SUB. The menu names below follow the same pairing, so the two tables have to be changed
  // together.
  EXPECT_EQ(GetLayerModeAt(bmBurnLinear), LM_SUBNEG);
  EXPECT_EQ(GetLayerModeAt(bmBurnLinearNega), LM_SUB);
  // Where one list has no partner in the other, the answer is a neutral value: pamNo gives 255 as
  // a grade map, and the end of the air maps gives pamNo.
  EXPECT_EQ(PaintAirMapToGradeMap(pamNo), 255);
  EXPECT_EQ(PaintAirMapToAirMap(pamGamma), ABMAP_FLAT90);
  EXPECT_EQ(AirMapToPaintAirMap(ABMAP_MAX_NUM), pamNo);
  EXPECT_EQ(GradeMapToPaintAirMap(GMAP_GAMMA), pamGamma);
}

// Each menu position names its own mode: the names follow the menu order, not the
// blend table's, and none is shared or empty.
TEST(PaintModes, BlendMenuNames) {
  const struct {
    TBlendMode at;
    const char* name;
  } cases[] = {{bmPassThrough, "Pass-through"},
               {bmStandard, "Normal"},
               {bmDodgeLinear, "Add"},
               {bmMultiple, "Multiply"},
               {bmBurnLinear, "Subtract-negative"},
               {bmBurnLinearNega, "Subtract"},
               {bmOverlay, "Overlay"},
               {bmPinlight, "Pin Light"},
               {bmDifference, "Difference"},
               {bmLuminosity, "Luminosity"}};
  std::string name;
  for (const auto& c : cases) {
    GetLayerModeNameAt(c.at, name);
    EXPECT_EQ(name, c.name);
  }
  std::set<std::string> seen;
  for (int i = 0; i < bmCount; ++i) {
    GetLayerModeNameAt(static_cast<TBlendMode>(i), name);
    EXPECT_FALSE(name.empty()) << i;
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), size_t(bmCount));
  // The string still holds the last name of the loop, so an empty result shows that the function
  // clears it for a position past the menu.
  GetLayerModeNameAt(static_cast<TBlendMode>(bmCount), name);
  EXPECT_EQ(name, "");
  // The top bit of a position is ignored, by the mode and by its name alike.
  for (const TBlendMode at : {bmPassThrough, bmDodgeLinear, bmLuminosity}) {
    const auto flagged = static_cast<TBlendMode>(at | 0x80);
    EXPECT_EQ(GetLayerModeAt(flagged), GetLayerModeAt(at)) << int(at);
    GetLayerModeNameAt(flagged, name);
    std::string plain;
    GetLayerModeNameAt(at, plain);
    EXPECT_EQ(name, plain) << int(at);
  }
  GetLayerModeNameAt(static_cast<TBlendMode>(0x80 | bmCount), name);
  EXPECT_EQ(name, "");
}

TEST(PaintModes, ShapeScaleRange) {
  float lo, hi;
  // The upper end follows the longer side: 512 / 1000 = 0.512. For so thin an image the lower end
  // of 2.0 lies above it, so a caller cannot take for granted that lo is at most hi.
  GetShapeScaleRange(1000, 2, lo, hi);
  EXPECT_FLOAT_EQ(lo, 2.0f);
  EXPECT_FLOAT_EQ(hi, 0.512f);
  // A size of zero must not be divided by; the range falls back to 0.01 and 5.
  GetShapeScaleRange(0, 0, lo, hi);
  EXPECT_FLOAT_EQ(lo, 0.01f);
  EXPECT_FLOAT_EQ(hi, 5.0f);
}

TEST(PaintModes, EffectCaptions) {
  EXPECT_EQ(GetEffectNameOfMode(pmBlur4, 0), "Blur strength");
  EXPECT_EQ(GetEffectNameOfMode(pmDodge3, 0), "Exposure");
  // Watercolour 6 does not use its first effect, so the caption is the general word. Watercolour 4
  // has a caption of its own for the third.
  EXPECT_EQ(GetEffectNameOfMode(pmWaterColor6, 0), "Effect");
  EXPECT_EQ(GetEffectNameOfMode(pmWaterColor4, 2), "Influence distance");
  TPaintParam p(pmWaterColor5);
  ASSERT_TRUE(useTextCatalogue(zvtest::textCatalogue("zh_CN")));
  EXPECT_EQ(GetEffectNameOfMode(pmDodge3, 0), "曝光量");
  // The catalogue applies to the whole process, so it is dropped again; otherwise later tests that
  // compare English names would see the translated ones.
  useNoTextCatalogue();
}

// The values below are computed by hand from the conversion rules.
TEST(BrushConversions, StrokeParamKeepsTypedDensityAndRoundsSpace) {
  TPaintParam p(pmPencil5);
  SStrokeParam s;
  p.FDensity = 0.5f;
  // Stored in thousandths but rounded to whole hundredths first: 0.125 becomes 0.13 and then 130,
  // not 125.
  p.FSpace = 0.125f;
  p.FDiameterJitter = 2.5f;  // ties to even
  p.FOpacityJitter = 3.5f;
  p.Write(s);
  EXPECT_EQ(+s.opaque, 500);
  EXPECT_EQ(+s.spacing, 130);
  EXPECT_EQ(+s.diameterJitter, 2);
  EXPECT_EQ(+s.opacityJitter, 4);
  EXPECT_EQ(+s.startDist, 10);
  // A typed density is a Single a hair below its value; it is stored as typed and reads
  // back as typed. A density truly below a thousandth still truncates.
  for (int k = 1; k <= 100; ++k) {
    p.FDensity = float(k) / 100.0f;
    p.FPrsGamma = float(k) / 100.0f;
    p.Write(s);
    EXPECT_EQ(+s.opaque, k * 10) << k;
    EXPECT_EQ(+s.prsGamma, k) << k;
    EXPECT_EQ(float(s.opaque) / 1000.0f, p.FDensity) << k;  // as the readers take it back
  }
  // Every stored thousandth read back (opaque / 1000) is written again unchanged, so a
  // set loaded and saved keeps its brushes (349 once became 348).
  for (int k = 0; k <= 1000; ++k) {
    p.FDensity = float(k) / 1000.0f;
    p.Write(s);
    EXPECT_EQ(+s.opaque, k);
  }
  // The counterpart to the loops above: 0.3499 is 349.9 thousandths and truncates to 349, and a
  // gamma of 0.289 is 28.9 hundredths and truncates to 28. The allowance for typed values must not
  // be so wide that it lifts these.
  p.FDensity = 0.3499f;
  p.FPrsGamma = 0.289f;
  p.Write(s);
  EXPECT_EQ(+s.opaque, 349);
  EXPECT_EQ(+s.prsGamma, 28);
}

TEST(BrushConversions, PenParamAngles) {
  // Angles are stored in tenths of a degree after folding into one turn: 390 becomes 30 and is
  // stored as 300, and 45.04 loses its last digit and gives 450. A negative angle lands one tenth
  // higher, so -30 gives 3301. An aspect above 1 is limited to 1000 thousandths.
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
  // A false result does not mean an empty record. pamFlat has no grade map of its own, so the
  // nearest one is filled in, linear with a flat share of 900 thousandths, and the return value
  // tells the caller that it is a substitute.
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
  // The smooth edge calls for a soft map, so the eraser writes the circle map although its air map
  // is pamNo. This too is reported as not exact.
  EXPECT_FALSE(er.Write(g));
  EXPECT_EQ(+g.mapType, GMAP_CIRCLE);
}

TEST(BrushConversions, BrushParamOfWaterColorMixes) {
  TPaintParam wc(pmWaterColor6);
  TBrushParam b;
  wc.Write(b);
  EXPECT_TRUE(+b.mixColor);
  // Effects are percentages and become fractions: 30 gives 0.3 and 40 gives 0.4. The opacity goes
  // the other way, from 0.5 to 50.
  EXPECT_FLOAT_EQ(+b.colorMixIntensity, 0.3f);
  EXPECT_FLOAT_EQ(+b.colorMixInfluence, 0.4f);
  EXPECT_EQ(+b.mode, 1);
  EXPECT_FLOAT_EQ(+b.opacity, 50);
  TPaintParam air(pmAirBrush6);
  air.FSprayJitter = 50;
  // The same record is written a second time, so the airbrush has to clear the mixing flag that
  // the watercolour set; a write that touched only the fields in use would leave it on.
  air.Write(b);
  EXPECT_FALSE(+b.mixColor);
  EXPECT_FLOAT_EQ(+b.sprayJitter, 0.5f);
  EXPECT_EQ(+b.antiAlias, -1);  // true is all bits set
  TPaintParam pen(pmPencil6), er(pmEraser6);
  pen.Write(b);
  // The mode number tells the families apart: 0 for the pencil, 1 for the watercolour above and 2
  // for the eraser.
  EXPECT_EQ(+b.mode, 0);
  er.Write(b);
  EXPECT_EQ(+b.mode, 2);
}

TEST(BrushConversions, FormerPenSettingsRoundTrip) {
  TPaintParam p(pmAirBrush3);
  SPenParamZV2 z;
  std::memset(&z, 0, sizeof z);
  // The former record counts in radius and percent: a width of 8 becomes the diameter 16, and a
  // minimum of 25 becomes 0.25. Writing turns both back.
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
  // With the smooth edge on, the eraser takes the circle map even though the record names the
  // linear one, and it writes the circle map back. The map type of this record therefore does not
  // survive the trip.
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
  // A constructor cannot return a result, so it reports through ok. The flag starts as false,
  // which proves that the constructor sets it.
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
  // The anti-alias flag is written with all bits set when it is on, while the mixing flag keeps
  // the 1 it holds.
  EXPECT_EQ(brushFieldRecordValue(p, bptAntiAlias), 0xFFFFFFFFu);
  EXPECT_EQ(brushFieldRecordValue(p, bptMixColor), 1u);  // other flags stay as held
  // A direction of 5 is recorded as all bits set as well, so the record keeps only that it is on
  // and loses the number.
  p.angleDirection = 5;
  EXPECT_EQ(brushFieldRecordValue(p, bptAngleDirection), 0xFFFFFFFFu);
  // Every row sits at its own enumeration value and codes are unique.
  const SBrushFieldInfo* t = brushFieldTable();
  for (int i = 0; i < bptCount; ++i) {
    EXPECT_EQ(t[i].type, i);
    for (int j = 0; j < i; ++j) {
      // Code 0 marks a row without an event code and may repeat, so the comparison leaves such
      // rows out. With j below i, each pair of rows is looked at once.
      if (t[i].eventCode) {
        EXPECT_NE(t[i].eventCode, t[j].eventCode);
      }
    }
  }
  EXPECT_EQ(brushField(bptColor).eventCode, 176);
  EXPECT_EQ(brushField(bptSaturationJitter).enableBit, 66);
}

TEST(PaintModes, IconsAndUserIcons) {
  // These comparisons are of pointers: the tool pictures are shared objects, so two modes with the
  // same picture give the same address, and a number without a picture gives null.
  EXPECT_EQ(GetPaintModeIcon(pmBlur1), GetPaintModeIcon(pmBlur3));
  EXPECT_EQ(GetToolIcon(4), GetToolIcon(2));
  EXPECT_EQ(GetToolIcon(9), nullptr);
  EXPECT_EQ(GetToolIcon(-1), nullptr);
  EXPECT_EQ(GetSpreadToolIcon(1), nullptr);
  EXPECT_EQ(GetPaintModeIcon(pmSpread4), GetSpreadToolIcon(0));
  ASSERT_NE(GetToolIcon(0), nullptr);
  EXPECT_EQ(GetToolIcon(0)->width(), 32);
  EXPECT_NE(GetPaintModeIcon(pmPencil6), GetPaintModeIcon(pmEraser6));

  // Without an icon of its own the set points to the shared tool picture. Setting one makes a copy
  // that the set owns, copying the set makes a further copy, and loading the defaults drops it and
  // returns to the shared picture of the new mode.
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

// In a child under an address-space limit that leaves the engine nothing beside its
// reserve: the tool pictures find no memory and are none (they were drawn into images
// without pixels, a crash at the desktop's start), and are drawn once memory is there.
// Each failed check sets a bit of the exit code.
void toolIconsWithoutMemory() {
  // Comes before the size is measured, so whatever it maps is already contained in used.
  pixmem::keepAddressReserve(true);
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
  FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  // The first number in statm is the whole virtual size in pages, which is the quantity that
  // RLIMIT_AS limits. Multiplied by the page size it gives bytes.
  if (!f || std::fscanf(f, "%llu", &pages) != 1) std::_Exit(100);
  std::fclose(f);
  const uint64_t used = uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
  // Leaves 64 MiB above what is mapped now. Only the soft limit is lowered; the hard limit keeps
  // its old value, because an ordinary process could not raise it again for the second half of the
  // check.
  const rlimit tight{rlim_t(used + (uint64_t(64) << 20)), old.rlim_max};
  if (setrlimit(RLIMIT_AS, &tight) != 0) std::_Exit(101);
  int failed = 0;
  if (GetToolIcon(1) != nullptr || GetSpreadToolIcon(0) != nullptr) failed |= 1;
  // With the limit lifted, the same call has to succeed, which shows that the earlier failure was
  // not remembered as a final answer.
  if (setrlimit(RLIMIT_AS, &old) != 0) std::_Exit(102);
  const TMTC* icon = GetToolIcon(1);
  if (!icon || !icon->isEnable() || icon->width() != 32) failed |= 2;
  if (icon && GetToolIcon(1) != icon) failed |= 4;  // drawn once, then kept
  // Ends the child at once, without destructors or exit handlers. The bits 1, 2 and 4 can add up,
  // so 6 means that the second and third checks failed; 100 to 102 mean that the set-up itself did
  // not work.
  std::_Exit(failed);
}

TEST(PaintModes, ToolIconsThatFindNoMemoryAreNoneAndAreDrawnLater) {
  if (zvtest::sanitized())
    GTEST_SKIP() << "address-space limits do not mix with the sanitizers' shadow memory";
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no picture drawn yet
  EXPECT_EXIT(toolIconsWithoutMemory(), testing::ExitedWithCode(0), "");
}

// ---- conversions with the pen state, nibs and brush presets ----

namespace {

std::unique_ptr<TChannel> nibPicture(int32_t w, int32_t h) {
  auto c = std::make_unique<TChannel>(w, h);
  // A slanted pattern shows swapped axes and shifted rows. Values past 255 wrap: pixel (39, 9) is
  // 273 + 27 = 300 and is stored as 44.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) *c->byteAt(x, y) = static_cast<uint8_t>(x * 7 + y * 3);
  return c;
}

// A standard nib: radius 12.34 px, minimum 0.25, flatness 0.5, 330.1 degrees, hard edges.
void makeStandardNib(CPenShapeObj& n) {
  const SGradeMapParam g{GMAP_CIRCLE, 200, 300};
  const SPenParam p{1234, 500, 3301, 250};
  const SPenAttr a{1};
  n.setData(&g, &p, &a);
}

}  // namespace

TEST(BrushConversions, PenStateReadAndWrite) {
  TStroke st;
  st.SetDrawMode(DM_AIRBRUSH);
  // The pen state holds a radius and a minimum in percent, so 8 comes out as the diameter 16 and
  // 50 as 0.5.
  st.SetPenWidth(8);
  st.SetPenMin(50);
  st.setOpaque(0.75f);
  st.SetPenEffect(11);
  st.SetPenEnv(22);
  st.SetPenSpeed(33);
  st.SetPenGamma(1.5f);
  st.SetPenIfSize(true);
  st.setPenSpacing(0.3f);
  // Starts as a pencil of version 6, so the air brush of version 3 found below must come from the
  // pen's draw mode.
  TPaintParam p(pmPencil6);
  ASSERT_TRUE(p.Read(&st));
  EXPECT_EQ(p.mode(), pmAirBrush3);
  EXPECT_FLOAT_EQ(p.FDiameter, 16);
  EXPECT_FLOAT_EQ(p.FMinRadius, 0.5f);
  EXPECT_FLOAT_EQ(p.FDensity, 0.75f);
  EXPECT_EQ(p.FEffect1, 11);
  EXPECT_EQ(p.FEffect2, 22);
  EXPECT_EQ(p.FEffect3, 33);
  EXPECT_FLOAT_EQ(p.FPrsGamma, 1.5f);
  EXPECT_TRUE(p.FPrsRadius);
  EXPECT_FALSE(p.FPrsDensity);
  EXPECT_FLOAT_EQ(p.FSpace, st.getPenSpacing());

  p.FAirMap = pamPinTop;
  p.FUseGradient = true;
  TStroke back;
  ASSERT_TRUE(p.Write(&back, false));
  EXPECT_EQ(back.DrawMode(), DM_AIRBRUSH);
  EXPECT_FLOAT_EQ(back.PenWidth(), 8);
  EXPECT_FLOAT_EQ(back.PenMin(), 50);
  EXPECT_FLOAT_EQ(back.getOpaque(), 0.75f);
  EXPECT_EQ(back.AirMap(), ABMAP_PINTOP);  // the air brush takes the air map
  // The set asks for a gradient, but the pen takes it only where it supports one, so the two
  // answers of the pen are compared with each other and not with true.
  EXPECT_EQ(back.isGradationON(), back.isGradationSupported());
  // A pencil of the oldest pens has no air map: the pen's stays.
  TPaintParam pen(pmPencil3);
  pen.FAirMap = pamCircle;
  back.setAirMap(ABMAP_LINEAR, false);
  pen.Write(&back, false);
  EXPECT_EQ(back.AirMap(), ABMAP_LINEAR);
  EXPECT_EQ(back.DrawMode(), DM_PEN);
  EXPECT_FALSE(p.Read(static_cast<const TStroke*>(nullptr)));
  EXPECT_FALSE(p.Write(static_cast<TStroke*>(nullptr), false));
}

TEST(BrushConversions, StandardNibByPaintLevel) {
  CPenShapeObj nib;
  makeStandardNib(nib);
  // The nib now carries two maps, the circle in its grade map and the round top in its former
  // attribute. The paint level decides which is read: the air brush of version 3 takes the former
  // one, the pencil of version 5 the grade map.
  nib.setFormerData({ABMAP_ROUNDTOP, 0});
  struct Case {
    TPaintMode mode;
    TPaintAirMap airMap;  // set pamNo before the read
  } cases[] = {{pmAirBrush3, pamRoundTop}, {pmPencil5, pamCircle}, {pmPencil6, pamNo}};
  for (const Case& c : cases) {
    TPaintParam p(c.mode);
    // Makes the version-6 case visible: that read leaves the air map alone, though it still takes
    // the flat and add shares from the nib.
    p.FAirMap = pamNo;
    ASSERT_TRUE(p.Read(&nib, false));
    EXPECT_EQ(p.FAirMap, c.airMap) << int(c.mode);
    // The radius of 1234 hundredths is 12.34 pixels, so the diameter is 24.68.
    EXPECT_FLOAT_EQ(p.FDiameter, 24.68f);
    EXPECT_FLOAT_EQ(p.FMinRadius, 0.25f);
    EXPECT_FALSE(p.UseShapeImage());
    EXPECT_EQ(p.FShapeId, nib.ID());
    if (c.mode == pmAirBrush3) {  // the oldest pens: round, unrotated, hard, flat 0
      EXPECT_EQ(p.FAspect, 1);
      EXPECT_EQ(p.FRotation, 0);
      EXPECT_EQ(p.FFlat, 0);
      EXPECT_TRUE(p.FDigitize);
    } else {
      EXPECT_FLOAT_EQ(p.FAspect, 0.5f);
      EXPECT_FLOAT_EQ(p.FRotation, 330.1f);
      EXPECT_FLOAT_EQ(p.FFlat, 0.2f);
      EXPECT_FLOAT_EQ(p.FAdd, 0.3f);
      EXPECT_TRUE(p.FDigitize);
    }
  }
  TPaintParam p(pmPencil6);
  EXPECT_FALSE(p.Read(static_cast<CPenShapeObj*>(nullptr), false));
}

TEST(BrushConversions, ImageNibReadSharesOrCopiesTheRipmap) {
  CPenShapeObj nib;
  nib.attachImage(nibPicture(40, 10), false);
  ASSERT_TRUE(nib.changeZoom(150));
  // The oldest pens take only the size: the longer side at the zoom.
  TPaintParam old(pmAirBrush3);
  ASSERT_TRUE(old.Read(&nib, false));
  EXPECT_FALSE(old.UseShapeImage());
  // The longer side of 40 at 150 percent gives 60; the shorter side of 10 has no part in it.
  EXPECT_FLOAT_EQ(old.FDiameter, 60);
  EXPECT_EQ(old.ShapeImageScale(), 1.0f);

  TPaintParam copied(pmPencil6), shared(pmPencil6);
  ASSERT_TRUE(copied.Read(&nib, false));
  // With true the set refers to the nib's own ripmap list, and RefRipmaps says so; with false it
  // gets a list of its own. The pointer comparisons below tell the two apart.
  ASSERT_TRUE(shared.Read(&nib, true));
  ASSERT_TRUE(copied.UseShapeImage());
  EXPECT_EQ(copied.ShapeImageWidth(), 40);
  EXPECT_EQ(copied.ShapeImageHeight(), 10);
  // Packed from the top row, each byte inverted.
  EXPECT_EQ(copied.ShapeImage()[0], 255);
  // Row 2, column 3 lies at byte 2 * 40 + 3 = 83. The picture holds 21 + 6 = 27 there, and
  // inverted that is 228.
  EXPECT_EQ(copied.ShapeImage()[size_t(2) * 40 + 3], 255 - (3 * 7 + 2 * 3));
  EXPECT_FLOAT_EQ(copied.ShapeScale(), 1.5f);
  EXPECT_FLOAT_EQ(copied.ShapeImageScale(), 1.5f);
  EXPECT_FLOAT_EQ(copied.FDiameter, 60);
  EXPECT_FALSE(copied.RefRipmaps());
  ASSERT_TRUE(copied.ShapeRipmaps());
  EXPECT_NE(copied.ShapeRipmaps(), nib.ImageRipmap());
  EXPECT_TRUE(shared.RefRipmaps());
  EXPECT_EQ(shared.ShapeRipmaps(), nib.ImageRipmap());
  // A copy of the set refers to the same list.
  bool ok = false;
  TPaintParam again(shared, ok);
  EXPECT_EQ(again.ShapeRipmaps(), nib.ImageRipmap());
}

TEST(BrushConversions, ImageNibWriteAndReadBack) {
  CPenShapeObj src;
  src.attachImage(nibPicture(40, 10), false);
  src.changeZoom(150);
  TPaintParam p(pmPencil6);
  ASSERT_TRUE(p.Read(&src, false));
  p.FShapeId = 4321;
  // The packed image goes back into a channel, complemented.
  CPenShapeObj dst;
  ASSERT_TRUE(p.Write(&dst, false, false));
  ASSERT_TRUE(dst.hasImage());
  EXPECT_EQ(dst.getZoomRate(), 150);
  // For an image nib this field carries the zoom, not half the size: 150 percent in hundredths is
  // 15000, whereas half of the 60 pixels would have been 3000.
  EXPECT_EQ(+dst.getPenParam().radius, 15000);
  EXPECT_EQ(dst.ID(), 4321);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(*dst.Image()->byteAt(x, y), *src.Image()->byteAt(x, y));
  EXPECT_TRUE(p.ShapeRipmaps());  // not detached

  // A set that refers to the nib's list hands that list on, and forgets it when detaching.
  TPaintParam ref(pmPencil6);
  ASSERT_TRUE(ref.Read(&src, true));
  CPenShapeObj byRef;
  ASSERT_TRUE(ref.Write(&byRef, true, true));
  EXPECT_EQ(byRef.ImageRipmap(), src.ImageRipmap());
  EXPECT_TRUE(byRef.isRefRipmap());
  EXPECT_FALSE(ref.ShapeRipmaps());
  EXPECT_FALSE(ref.RefRipmaps());

  // Round trip through a nib is lossless for values on the nib's grid.
  TPaintParam back(pmPencil6);
  ASSERT_TRUE(back.Read(&dst, false));
  EXPECT_TRUE(back.isSameParameters(p));
}

TEST(BrushConversions, StandardNibWriteByPaintLevel) {
  // A former-level eraser stores its smooth edge in the nib's former attribute.
  TPaintParam er(pmEraser3);
  er.FSmoothEdge = true;
  er.setDiameter(12);
  CPenShapeObj nib;
  nib.attachImage(nibPicture(8, 8), false);
  ASSERT_TRUE(er.Write(&nib, true, false));
  EXPECT_FALSE(nib.hasImage());  // the set has no shape image: the picture goes
  TzV2PenAttr a{};
  EXPECT_TRUE(nib.getFormerData(a));
  EXPECT_EQ(+a.AirMapType, ABMAP_CIRCLE);
  EXPECT_EQ(+a.SmoothEdge, 1);
  // A diameter of 12 is a radius of 6 pixels, stored as 600 hundredths.
  EXPECT_EQ(+nib.getPenParam().radius, 600);

  // A later level stores the grade map; one without an exact grade map changes nothing.
  TPaintParam pen(pmPencil6);
  pen.FAirMap = pamRoundTop;
  pen.FFlat = 0.25f;
  pen.FAdd = 0.0005f;  // 0.5 thousandths round up
  pen.FRotation = -30;
  ASSERT_TRUE(pen.Write(&nib, true, false));
  EXPECT_EQ(+nib.getGradeMap().mapType, GMAP_ROUNDTOP);
  EXPECT_EQ(+nib.getGradeMap().flatRate, 250);
  EXPECT_EQ(+nib.getGradeMap().addRate, 1);
  EXPECT_EQ(+nib.getPenParam().degree, 3301);
  nib.attachImage(nibPicture(8, 8), false);
  const SPenParam before = nib.getPenParam();
  // pamFlat has no exact grade map, so the write must be refused before anything is changed. The
  // new diameter of 99 would otherwise show up in the nib's radius.
  pen.FAirMap = pamFlat;
  pen.setDiameter(99);
  EXPECT_FALSE(pen.Write(&nib, true, false));
  EXPECT_EQ(+nib.getPenParam().radius, before.radius);
  EXPECT_TRUE(nib.hasImage());  // not even the picture is released
  EXPECT_FALSE(pen.Write(static_cast<CPenShapeObj*>(nullptr), true, false));
}

TEST(BrushConversions, BrushPresetWriteAndRead) {
  TPaintParam wc(pmWaterColor6);
  wc.FItemName = "wet";
  wc.FDensity = 0.35f;
  wc.FSpace = 0.125f;
  wc.FPrsGamma = 1.25f;
  wc.FWholeDrawRadius = 2.5f;
  wc.FUseTone = true;
  wc.FAngleJitter = 7;
  wc.FSmoothLevel = 4;
  CPenMethodObj m;
  // The preset needs a nib before it can be written, because size and shape are stored there; the
  // preset without one is refused further down.
  m.attachShape(std::make_unique<CPenShapeObj>());
  ASSERT_TRUE(wc.Write(&m));
  EXPECT_TRUE(m.isEnable());
  EXPECT_EQ(m.Name(), "wet");
  const SPenMethodData& d = m.data();
  EXPECT_EQ(+d.renderAttr.renderMode, PRMODE_WC);
  EXPECT_EQ(+d.renderAttr.renderVersion, prVersion6);
  // Two effects share one word: the first fills the low 16 bits and the second the high ones, so 0
  // and 30 give 30 * 65536 = 1966080. The third has param2 to itself.
  EXPECT_EQ(+d.renderAttr.param1, 30u << 16);  // effects 0 / 30 / 40
  EXPECT_EQ(+d.renderAttr.param2, 40u);
  EXPECT_EQ(+d.renderOpt.enbTone, 1);
  EXPECT_EQ(+d.renderOpt.enbGrad, 0);
  EXPECT_EQ(+d.strokeParam.opaque, 350);
  EXPECT_EQ(+d.strokeParam.spacing, 130);
  EXPECT_EQ(+d.strokeParam.prsGamma, 125);
  // Whole pixels are stored here, and 2.5 goes up to 3. The jitters treat a tie differently: there
  // 2.5 goes to the even number 2.
  EXPECT_EQ(+d.strokeParam.everyFreqR, 3);
  EXPECT_EQ(+d.strokeParam.angleJitter, 7);
  EXPECT_EQ(+m.getShapeObj()->getPenParam().radius, 1500);  // diameter 30

  TPaintParam r(pmPencil6);
  ASSERT_TRUE(r.Read(&m, false));
  EXPECT_EQ(r.mode(), pmWaterColor6);
  EXPECT_EQ(r.FItemName, "wet");
  EXPECT_EQ(r.FDensity, 0.35f);  // as it was set
  EXPECT_FLOAT_EQ(r.FSpace, 0.13f);
  EXPECT_FLOAT_EQ(r.FPrsGamma, 1.25f);
  EXPECT_EQ(r.FWholeDrawRadius, 3);
  EXPECT_EQ(r.FEffect2, 30);
  EXPECT_EQ(r.FEffect3, 40);
  EXPECT_EQ(r.FSmoothLevel, 4);
  EXPECT_EQ(r.FAngleJitter, 7);
  EXPECT_TRUE(r.FUseTone);
  EXPECT_FLOAT_EQ(r.FDiameter, 30);
  EXPECT_FALSE(r.UserIcon());

  // Values on the stored grids come back unchanged.
  TPaintParam again(pmPencil6);
  // r was read from a preset, so its values already lie on the stored grids and a second trip has
  // to be exact. The first set would differ, as its spacing went from 0.125 to 0.13 and its
  // whole-draw radius from 2.5 to 3.
  ASSERT_TRUE(r.Write(&m));
  ASSERT_TRUE(again.Read(&m, false));
  EXPECT_TRUE(again.isSameParameters(r));

  // No exact grade map: the preset is not given new data.
  TPaintParam flat(pmAirBrush6);
  flat.FAirMap = pamFlat;
  CPenMethodObj m2;
  m2.attachShape(std::make_unique<CPenShapeObj>());
  // The refusal comes from the missing exact grade map, and the preset must remain without data,
  // so it does not count as enabled.
  EXPECT_FALSE(flat.Write(&m2));
  EXPECT_FALSE(m2.isEnable());
  // A preset whose attribute gives no mode, or without a nib, is not read.
  SPenRenderAttr bad{};
  bad.renderVersion = 9;
  m2.setData(&bad, nullptr, nullptr);
  TPaintParam keep(pmEraser6);
  EXPECT_FALSE(keep.Read(&m2, false));
  EXPECT_EQ(keep.mode(), pmEraser6);
  CPenMethodObj noNib;
  SPenRenderAttr ra{};
  SetRenderAttrOfMode(ra, pmPencil6);
  noNib.setData(&ra, nullptr, nullptr);
  EXPECT_FALSE(keep.Read(&noNib, false));
  EXPECT_FALSE(keep.Write(&noNib));

  // The preset's own mode and kind, and the set made straight from a preset.
  TPaintMode pm = pmPencil6;
  ASSERT_TRUE(GetPaintModeOfMethod(m, pm));
  EXPECT_EQ(pm, pmWaterColor6);
  EXPECT_EQ(GetMethodTypeOfMethod(m), GetMethodTypeOfPaintMode(pmWaterColor6));
  EXPECT_NE(GetMethodTypeOfMethod(m), 255);
  // m2 by now holds the attribute with version 9, to which no mode belongs. Its method type is
  // therefore 255, and the constructor below reports failure.
  EXPECT_FALSE(GetPaintModeOfMethod(m2, pm));
  EXPECT_EQ(GetMethodTypeOfMethod(m2), 255);
  bool ok = false;
  TPaintParam made(m, ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(made.isSameParameters(again));
  TPaintParam none(m2, ok);
  EXPECT_FALSE(ok);
}

TEST(BrushConversions, SetFromThePenState) {
  TStroke st;
  st.setOpaque(0.5f);
  bool ok = false;
  TPaintParam p(st, ok);
  ASSERT_TRUE(ok);
  // Starts from another mode than the constructor does, so equal results show that reading the pen
  // state replaces whatever the set held before.
  TPaintParam q(pmEraser6);
  ASSERT_TRUE(q.Read(&st));
  EXPECT_EQ(p.mode(), q.mode());
  EXPECT_FLOAT_EQ(p.FDensity, 0.5f);
  EXPECT_TRUE(p.isSameParameters(q));
}

TEST(BrushConversions, RecordedEngineState) {
  // Deliberately unlike the nib, which has the circle map with 0.2 and 0.3, so the values read
  // back reveal which of the two objects they came from.
  CGradeMapObj gm(SGradeMapParam{GMAP_PINTOP, 250, 500});
  CPenShapeObj nib;
  makeStandardNib(nib);
  SPenRenderAttr attr{};
  SetRenderAttrOfMode(attr, pmAirBrush5);
  // Packs the effects 5 and 6 into one word, 5 + 6 * 65536 = 393221; they must come apart again as
  // first and second effect.
  attr.param1 = 5 | (6u << 16);
  SStrokeParam sp;
  ResetStrokeParam(sp);
  sp.opaque = 250;
  sp.spacing = 80;
  sp.prsGamma = 300;
  sp.smooth = 9;  // not taken
  // Like the smoothing above, this is passed over: the linear type is given, but the set must end
  // with the B-spline of the mode's defaults.
  sp.interpolateType = iptLinear;
  sp.highDensityR = 6;
  sp.enbPrsOpaque = 1;
  TPaintParam p(pmPencil6);
  ASSERT_TRUE(p.Read(&gm, &nib, attr, sp));
  EXPECT_EQ(p.mode(), pmAirBrush5);
  EXPECT_EQ(p.FAirMap, pamPinTop);  // from the grade map object, not the nib
  EXPECT_FLOAT_EQ(p.FFlat, 0.25f);
  EXPECT_FLOAT_EQ(p.FAdd, 0.5f);
  EXPECT_FLOAT_EQ(p.FDensity, 0.25f);
  EXPECT_FLOAT_EQ(p.FSpace, 0.08f);
  EXPECT_FLOAT_EQ(p.FPrsGamma, 3);
  EXPECT_EQ(p.FEffect1, 5);
  EXPECT_EQ(p.FEffect2, 6);
  EXPECT_EQ(p.FHiDensityRadius, 6);
  EXPECT_TRUE(p.FPrsDensity);
  EXPECT_EQ(p.FSmoothLevel, 2);  // the mode's default
  EXPECT_EQ(p.FInterpolateType, itBSpline);
  EXPECT_FLOAT_EQ(p.FDiameter, 24.68f);

  TPaintParam keep(pmEraser6);
  EXPECT_FALSE(keep.Read(nullptr, &nib, attr, sp));
  EXPECT_FALSE(keep.Read(&gm, nullptr, attr, sp));
  SPenRenderAttr none{};
  // PRMODE_MAX_NUM is no render mode, so no paint mode can be found and the set must remain the
  // eraser it was.
  none.renderMode = PRMODE_MAX_NUM;
  EXPECT_FALSE(keep.Read(&gm, &nib, none, sp));
  EXPECT_EQ(keep.mode(), pmEraser6);
}

TEST(ShapeImageParam, FromANibAndCopiesOutliveIt) {
  CPenShapeObj nib;
  makeStandardNib(nib);
  TShapeImageParam p;
  GetShapeParamOfPenShape(&nib, p);
  EXPECT_FLOAT_EQ(p.Radius, 12.34f);
  EXPECT_FLOAT_EQ(p.MinRadius, 0.25f);
  EXPECT_FLOAT_EQ(p.Aspect, 0.5f);
  EXPECT_FLOAT_EQ(p.Rotation, 330.1f);
  EXPECT_EQ(p.AirMap, pamCircle);
  EXPECT_FLOAT_EQ(p.Flat, 0.2f);
  EXPECT_FLOAT_EQ(p.Add, 0.3f);
  EXPECT_TRUE(p.Digitize);
  EXPECT_FALSE(p.UseShapeImage);
  EXPECT_EQ(p.ShapeImage, nullptr);

  // An image nib: the record owns a packed, inverted copy that its copies keep alive.
  TShapeImageParam kept;
  {
    CPenShapeObj picture;
    picture.attachImage(nibPicture(40, 10), false);
    ASSERT_TRUE(picture.changeZoom(150));
    TShapeImageParam owner;
    GetShapeParamOfPenShape(&picture, owner);
    ASSERT_TRUE(owner.UseShapeImage);
    EXPECT_EQ(owner.ShapeImageSize.cx, 40);
    EXPECT_EQ(owner.ShapeImageSize.cy, 10);
    EXPECT_FLOAT_EQ(owner.ShapeImageScale, 1.5f);
    // Both the nib and the first record end with this block, so from here on the picture must live
    // through the assigned copy alone.
    kept = owner;
  }
  ASSERT_NE(kept.ShapeImage, nullptr);
  EXPECT_EQ(kept.ShapeImage[0], 255);
  EXPECT_EQ(kept.ShapeImage[2 * 40 + 3], 255 - (3 * 7 + 2 * 3));
  // The cast repeats the wrap of the picture's bytes: 273 + 27 = 300 is held as 44, and inverted
  // that is 211. Without it the expected value would be negative.
  EXPECT_EQ(kept.ShapeImage[9 * 40 + 39], 255 - uint8_t(39 * 7 + 9 * 3));

  // Refilled from a standard nib, the image goes; no nib leaves the record as it was.
  GetShapeParamOfPenShape(&nib, kept);
  EXPECT_FALSE(kept.UseShapeImage);
  // Refilling must reset the whole image part, pointer, size and scale together, so that no stale
  // size is left beside a null pointer.
  EXPECT_EQ(kept.ShapeImage, nullptr);
  EXPECT_EQ(kept.ShapeImageSize.cx, 0);
  EXPECT_EQ(kept.ShapeImageScale, 1.0f);
  // A radius that differs from the nib's 12.34 shows that a null nib leaves the record untouched
  // instead of resetting it.
  kept.Radius = 3;
  GetShapeParamOfPenShape(nullptr, kept);
  EXPECT_EQ(kept.Radius, 3.0f);
}

}  // namespace zvt_brush_modedef2_test
