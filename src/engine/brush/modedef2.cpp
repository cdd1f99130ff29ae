/*
 * Holds one brush's parameters and converts them to and from the records used by strokes, pens,
 * pen methods, nibs and the sixth-generation brush. The paint mode drives everything: two tables
 * with one row per mode give its tool, level, supported parameters and defaults, and the free
 * lookup functions read them. Converting reads first settle the mode, call SetDefaultParam to lay
 * a full base, then overwrite what the source carries in the set's own units. Writes go the other
 * way, scaling floats to the integers of each record. Nib and method writes build their smaller
 * records first, then hand them over, and may pass on the shape image or its ripmaps.
 */
#include "brush/modedef2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brush/Stroke.h"
#include "pixels/channel.h"
#include "platform/Texts.h"

namespace zv {

namespace {

constexpr TPaintParamTypes B(TPaintParamType t) {
  return ppBit(t);
}

// These bits hold for all modes and are joined in at lookup, so the table rows list just what a
// mode has beyond them.
constexpr TPaintParamTypes kCommon =
    B(ppItemName) | B(ppDensity) | B(ppPrsGamma) | B(ppPrsRadius) | B(ppRadius) | B(ppMinRadius);
constexpr TPaintParamTypes kG4 =
    B(ppAspect) | B(ppRotation) | B(ppAirMap) | B(ppFlat) | B(ppAdd) | B(ppShapeImage) | B(ppDigitize);
// The sets build on each other: kP4 takes in kG4, kP5 adds curve smoothing to kP4, and kP6 adds
// automatic spacing, angle direction and jitter to kP5. A bit added to kG4 therefore reaches all
// the fourth, fifth and sixth level rows.
constexpr TPaintParamTypes kP4 =
    B(ppUserIcon) | B(ppSpace) | B(ppPrsDensity) | B(ppUseGradient) | B(ppUseTone) | kG4;
constexpr TPaintParamTypes kEff3 = B(ppEffect1) | B(ppEffect2) | B(ppEffect3);
constexpr TPaintParamTypes kP5 = kP4 | B(ppInterpolateType) | B(ppSmoothLevel);
constexpr TPaintParamTypes kP6 = kP5 | B(ppAutoSpace) | B(ppAngleDirection) | B(ppJitter);
constexpr TPaintParamTypes kBurn3 =
    B(ppUserIcon) | B(ppSpace) | B(ppEffect1) | B(ppPrsDensity) | B(ppUseTone) | B(ppAirMap);

// The family field says which fall-off shapes a mode can express; the grade map write uses it to
// choose a substitute when the set's fall-off has no grade map of its own.
struct SModeRow {
  TDrawMode draw;
  TPaintLevel level;
  TPaintAirMapType family;
  TPaintTool tool;
  TPaintParamTypes extra;
};

// Indexed directly by TPaintMode, so the order of rows must follow that enum and stay in step with
// kDefaults. Range comparisons elsewhere, such as those against pmDodge3 and pmDodge4, rely on the
// same grouping by level.
const SModeRow kPaintModeRows[pmCount] = {
    {DM_BLUR2, pl1, pamtNo, ptBlur, B(ppEffect1)},
    {DM_PEN, pl2, pamtNo, ptPencil, B(ppUserIcon) | B(ppPrsDensity) | B(ppUseGradient) | B(ppUseTone)},
    {DM_ERASE, pl2, pamtNo, ptEraser, B(ppUserIcon) | B(ppPrsDensity) | B(ppAirMap) | B(ppSmoothEdge)},
    {DM_WC, pl2, pamtNo, ptWaterColor,
     B(ppUserIcon) | kEff3 | B(ppPrsDensity) | B(ppUseGradient) | B(ppUseTone) | B(ppAirMap) |
         B(ppSmoothEdge)},
    {DM_AIRBRUSH, pl2, pamt2, ptAirBrush,
     B(ppUserIcon) | B(ppSpace) | B(ppPrsDensity) | B(ppUseGradient) | B(ppUseTone) | B(ppAirMap)},
    {DM_BLUR, pl2, pamtNo, ptBlur, B(ppUserIcon) | B(ppEffect1) | B(ppUseTone)},
    {DM_RUBPEN, pl2, pamt2, ptFingerTip,
     B(ppUserIcon) | B(ppSpace) | B(ppPrsDensity) | B(ppUseTone) | B(ppAirMap)},
    {DM_DARKEN, pl2, pamt2, ptBurn, kBurn3},
    {DM_LIGHTEN, pl2, pamt2, ptDodge, kBurn3},
    {DM_PEN, pl4, pamt4, ptPencil, kP4},
    {DM_ERASE, pl4, pamt4, ptEraser, kP4},
    {DM_WC, pl4, pamt4, ptWaterColor, kP4 | kEff3},
    {DM_AIRBRUSH, pl4, pamt4, ptAirBrush, kP4},
    {DM_BLUR, pl4, pamt4, ptBlur, kP4 | B(ppEffect1)},
    {DM_RUBPEN, pl4, pamt4, ptFingerTip, kP4},
    {DM_RUBPEN, pl4, pamt4, ptSpread, kP4},
    {DM_DARKEN, pl4, pamt4, ptBurn, kP4 | B(ppEffect1)},
    {DM_LIGHTEN, pl4, pamt4, ptDodge, kP4 | B(ppEffect1)},
    {DM_PEN, pl5, pamt4, ptPencil, kP5},
    {DM_ERASE, pl5, pamt4, ptEraser, kP5},
    {DM_WC, pl5, pamt4, ptWaterColor, kP5 | kEff3},
    {DM_AIRBRUSH, pl5, pamt4, ptAirBrush, kP5},
    {DM_PEN, pl6, pamt4, ptPencil, kP6},
    {DM_ERASE, pl6, pamt4, ptEraser, kP6},
    {DM_WC, pl6, pamt4, ptWaterColor, kP6 | B(ppEffect2) | B(ppEffect3)},
    {DM_AIRBRUSH, pl6, pamt4, ptAirBrush, kP6},
};

// The columns of the default record that differ between modes; the radius is
// stored as the table keeps it (half the diameter).
struct SModeDefault {
  float density, e1, e2, e3;
  bool prsDensity, prsRadius;
  TInterpolateType interp;
  int32_t smooth;
  // The minimum radius is a fraction of the full size, not a length: 0.1 lets light pressure
  // shrink the tip to a tenth.
  float radius, minRadius;
  TPaintAirMap airMap;
  float flat;
};

// Same index as kPaintModeRows. The fourth row, for instance, gives effects 50, 20 and 30 and a
// radius of 15, which SetDefaultParam turns into a diameter of 30.
const SModeDefault kDefaults[pmCount] = {
    {1, 0, 0, 0, false, false, itLinear, 0, 1, 0, pamNo, 0},
    {1, 0, 0, 0, false, true, itLinear, 0, 1, 0, pamNo, 0},
    {1, 0, 0, 0, true, true, itLinear, 0, 5, 0.5f, pamNo, 0},
    {1, 50, 20, 30, true, true, itLinear, 0, 15, 0.1f, pamNo, 0},
    {1, 0, 0, 0, true, true, itLinear, 0, 10, 0.1f, pamGamma, 0},
    {1, 20, 0, 0, false, false, itLinear, 0, 10, 0, pamLinear, 0},
    {1, 0, 0, 0, false, false, itLinear, 0, 10, 0, pamRoundTop, 0},
    {0.5f, 0, 0, 0, false, false, itLinear, 0, 10, 0, pamRoundTop, 0},
    {0.5f, 0, 0, 0, false, false, itLinear, 0, 10, 0, pamRoundTop, 0},
    {1, 0, 0, 0, false, true, itLinear, 0, 1, 0.1f, pamRoundTop, 1},
    {1, 0, 0, 0, true, true, itLinear, 0, 10, 0.25f, pamRoundTop, 1},
    {0.2f, 60, 40, 40, true, true, itLinear, 0, 10, 0.1f, pamRoundTop, 0},
    {0.1f, 0, 0, 0, true, true, itLinear, 0, 15, 0.1f, pamRoundTop, 0},
    {1, 20, 0, 0, false, false, itLinear, 0, 10, 0, pamRoundTop, 1},
    {1, 0, 0, 0, false, false, itLinear, 0, 10, 0.1f, pamRoundTop, 0},
    {1, 0, 0, 0, false, false, itLinear, 0, 10, 0.1f, pamRoundTop, 0},
    {1, 20, 0, 0, false, false, itLinear, 0, 10, 0.1f, pamRoundTop, 1},
    {1, 20, 0, 0, false, false, itLinear, 0, 10, 0.1f, pamRoundTop, 1},
    {1, 0, 0, 0, true, true, itBSpline, 2, 1, 0.1f, pamRoundTop, 1},
    {1, 0, 0, 0, true, true, itBSpline, 2, 10, 0.1f, pamRoundTop, 1},
    {0.5f, 60, 30, 40, true, true, itBSpline, 2, 15, 0.1f, pamRoundTop, 1},
    {0.2f, 0, 0, 0, true, true, itBSpline, 2, 15, 0.1f, pamRoundTop, 0},
    {1, 0, 0, 0, true, true, itBSpline, 2, 1, 0.1f, pamRoundTop, 1},
    {1, 0, 0, 0, true, true, itBSpline, 2, 10, 0.1f, pamRoundTop, 1},
    {0.5f, 0, 30, 40, true, true, itBSpline, 2, 15, 0.1f, pamRoundTop, 1},
    {0.2f, 0, 0, 0, true, true, itBSpline, 2, 15, 0.1f, pamRoundTop, 0},
};

// Indexed by TPaintTool, so the order is that of the enum. The entries are the untranslated keys;
// shownText is applied when a name is asked for.
const char* const kToolCaptions[] = {"Pencil tool", "Watercolour tool", "Blur tool", "Eraser tool", "Airbrush tool",
                                     "Fingertip tool", "Burn tool",     "Dodge tool", "Spread tool"};

// Position in this array is the menu position. The name list in GetLayerModeNameAt has to be kept
// in the same order, since nothing ties the two together but the index.
const TLayerMode kBlendMenu[bmCount] = {
    LM_PASSTHROUGH, LM_STD,       LM_LIGHT,      LM_SCR,         LM_DODGE,     LM_ADD,
    LM_DARK,        LM_MUL,       LM_BURN,       LM_SUBNEG,      LM_SUB,       LM_OVLY,
    LM_SOFTLIGHT,   LM_HARDLIGHT, LM_VIVIDLIGHT, LM_LINEARLIGHT, LM_PINLIGHT,  LM_DIF,
    LM_EXCLUSION,   LM_HUE,       LM_SATURATION, LM_COLOR,       LM_LUMINOSITY};

// Three entries share ABMAP_FLAT90, so this mapping cannot be undone exactly: each of those three
// reads back as pamFlat through AirMapToPaintAirMap.
const eAirMap kToAirMap[8] = {ABMAP_LINEAR, ABMAP_FLAT90,   ABMAP_FLAT90, ABMAP_CIRCLE,
                              ABMAP_FLAT90, ABMAP_ROUNDTOP, ABMAP_PINTOP, ABMAP_LINEAR};
// The 255 in the last entry marks a fall-off without a grade map. Two entries share GMAP_CIRCLE,
// and both read back as pamCircle.
const uint8_t kToGradeMap[8] = {GMAP_LINEAR, GMAP_GAMMA,    GMAP_CIRCLE, GMAP_CIRCLE,
                                GMAP_SQUARE, GMAP_ROUNDTOP, GMAP_PINTOP, 255};

// Lookups take the low 7 bits, as the tables always did; modes past the table
// still answer from a valid row instead of reading outside it.
const SModeRow& row(TPaintMode m) {
  // Masking comes first, so 0x85 and 5 find the same row. What is still out of range after that
  // takes the pmPencil6 row, so the returned reference is valid for whatever value comes in.
  unsigned i = m & 0x7F;
  return kPaintModeRows[i < pmCount ? i : unsigned{pmPencil6}];
}

// The program's rounding: x + 0.5 truncated toward zero.
int32_t roundHalfUp(double x) {
  // For example 2.5 becomes 3 and 2.4 becomes 2.
  return static_cast<int32_t>(std::trunc(x + 0.5));
}

// A Single in whole units of 1/scale, truncated. A value typed as 0.41 is held as the
// Single just below it (0.4099999964), and a bare truncation would store 409 and read
// back 0.409: the product is let up by a thousandth of a unit first, far above the
// Single's residue and far below any step a painter can type.
int32_t truncUnits(float v, double scale) {
  return static_cast<int32_t>(std::trunc(static_cast<double>(v) * scale + 1e-3));
}

// The sixth-generation record keeps true as all bits set.
constexpr BOOL32 kTrue32 = -1;

// Relies on the first and second level modes being numbered before all others. It picks out the
// same modes as IsFormerPaintLevel does by level.
bool isFormerMode(TPaintMode m) {
  return m <= pmDodge3;
}

bool isWaterColor(TPaintMode m) {
  return m == pmWaterColor3 || m == pmWaterColor4 || m == pmWaterColor5 || m == pmWaterColor6;
}

}  // namespace

TDrawMode GetDrawModeOfMode(TPaintMode m) {
  return row(m).draw;
}
TPaintLevel GetPaintLevelOfMode(TPaintMode m) {
  return row(m).level;
}
TPaintParamTypes GetSupportParamsOfMode(TPaintMode m) {
  return kCommon | row(m).extra;
}
TPaintTool GetPaintToolOfMode(TPaintMode m) {
  return row(m).tool;
}
std::string GetDefaultItemName(TPaintMode m) {
  return shownText(kToolCaptions[row(m).tool]);
}
bool IsFormerPaintLevel(TPaintLevel l) {
  return l == pl1 || l == pl2;
}

// Method types run one behind paint modes, so mode 5 gives type 4. pmBlur1 is answered before the
// subtraction because no type lies below it for that rule to give.
uint8_t GetMethodTypeOfPaintMode(TPaintMode m) {
  if (m > pmAirBrush6) return kNoMethodType;
  if (m == pmBlur1) return pmtBlur;
  return static_cast<uint8_t>(m - 1);
}

// Undoes the shift by one in GetMethodTypeOfPaintMode. The level only decides whether the type is
// accepted; it does not take part in choosing the mode. A level outside pl2 to pl6 or a type past
// the last one yields pmPencil6.
TPaintMode GetPaintModeOfMethodType(TPaintLevel level, TPenMethodType type) {
  if (level >= pl2 && level <= pl6 && type <= pmtAirBrush6) return static_cast<TPaintMode>(type + 1);
  return pmPencil6;
}

// Combines render mode and version into a paint mode. On false the caller's mode is left as it
// was, which lets callers seed it with a fallback beforehand.
bool GetPaintModeOfRenderAttr(const SPenRenderAttr& attr, TPaintMode& mode) {
  if (attr.renderVersion > prVersion6) return false;
  const int v = attr.renderVersion;  // 0 gen2, 1 gen4, 2 gen5, 3 gen6
  // The four arguments are the answers for the four versions, in order. Tools that gained no later
  // mode repeat their fourth-generation one: PRMODE_Blur with version index 2 gives pmBlur4.
  auto pick = [&](TPaintMode a, TPaintMode b, TPaintMode c, TPaintMode d) {
    const TPaintMode t[4] = {a, b, c, d};
    mode = t[v];
    return true;
  };
  switch (attr.renderMode) {
    case PRMODE_Std:
      // Pencil and airbrush share PRMODE_Std, and the low bit of renderType alone tells them
      // apart. Burn and dodge are told apart in the same way by subRenderMode below.
      if (attr.renderType & 1) return pick(pmPencil3, pmPencil4, pmPencil5, pmPencil6);
      return pick(pmAirBrush3, pmAirBrush4, pmAirBrush5, pmAirBrush6);
    case PRMODE_WC:
      return pick(pmWaterColor3, pmWaterColor4, pmWaterColor5, pmWaterColor6);
    case PRMODE_Blur:
      return pick(pmBlur3, pmBlur4, pmBlur4, pmBlur4);
    case PRMODE_Erase:
      return pick(pmEraser3, pmEraser4, pmEraser5, pmEraser6);
    case PRMODE_RubSingle:
      return pick(pmFingerTip3, pmSpread4, pmSpread4, pmSpread4);
    case PRMODE_RubDouble:
      return pick(pmFingerTip3, pmFingerTip4, pmFingerTip4, pmFingerTip4);
    case PRMODE_GammaL:
      if (attr.subRenderMode == 0) return pick(pmBurn3, pmBurn4, pmBurn4, pmBurn4);
      return pick(pmDodge3, pmDodge4, pmDodge4, pmDodge4);
    default:
      return false;
  }
}

// The counterpart of GetPaintModeOfRenderAttr. Most modes survive the round trip, but pmBlur1 does
// not: it is written as a second-version blur, which reads back as pmBlur3. The record is zeroed
// first, so any effect words must be filled in after this call. An unknown mode returns false with
// just the version set.
bool SetRenderAttrOfMode(SPenRenderAttr& attr, TPaintMode mode) {
  std::memset(&attr, 0, sizeof attr);
  attr.renderVersion = prVersion6;
  if (mode > pmAirBrush6) return false;
  TPenRenderVersion v = prVersion6;
  // Each test takes the modes up to the last one of its level, so the chain must run from the
  // oldest level to the newest. pmBlur4 fails the first test and passes the second, which gives
  // prVersion4.
  if (mode <= pmDodge3)
    v = prVersion2;
  else if (mode <= pmDodge4)
    v = prVersion4;
  else if (mode <= pmAirBrush5)
    v = prVersion5;
  attr.renderVersion = v;
  switch (row(mode).tool) {
    case ptBlur:
      attr.renderMode = PRMODE_Blur;
      break;
    case ptEraser:
      attr.renderMode = PRMODE_Erase;
      break;
    case ptWaterColor:
      attr.renderMode = PRMODE_WC;
      break;
    case ptAirBrush:
      attr.renderMode = PRMODE_Std;
      attr.renderType = 0;
      break;
    case ptPencil:
      attr.renderMode = PRMODE_Std;
      attr.renderType = 1;
      break;
    case ptFingerTip:
      attr.renderMode = PRMODE_RubDouble;
      break;
    case ptSpread:
      attr.renderMode = PRMODE_RubSingle;
      break;
    case ptBurn:
      attr.renderMode = PRMODE_GammaL;
      attr.subRenderMode = 0;
      break;
    case ptDodge:
      attr.renderMode = PRMODE_GammaL;
      attr.subRenderMode = 1;
      break;
  }
  return true;
}

// A draw mode carries no generation, so the answer is a mode of the first two levels. A newer set
// written to a stroke and read back keeps its tool but loses its generation. The table follows the
// order of TDrawMode, and an unknown draw mode leaves the caller's mode untouched.
bool GetPaintModeOfDrawMode(TPaintMode& mode, TDrawMode dm) {
  static const TPaintMode t[DM_MAX_NUM] = {pmPencil3,   pmWaterColor3, pmBlur3, pmEraser3, pmBlur1,
                                           pmAirBrush3, pmFingerTip3,  pmBurn3, pmDodge3};
  if (dm >= DM_MAX_NUM) return false;
  mode = t[dm];
  return true;
}

namespace {
// Callers may hand a position with the top bit set (a flag of their own); the list
// ignores it.
uint8_t menuPosition(TBlendMode position) {
  return uint8_t(position & 0x7F);
}
}  // namespace

// Out of range positions answer with the standard blend mode. With the flag bit set, 0x83 counts
// as position 3, which is LM_SCR.
TLayerMode GetLayerModeAt(TBlendMode position) {
  const uint8_t at = menuPosition(position);
  return kBlendMenu[at < bmCount ? at : uint8_t(bmStandard)];
}

// The blend table's own rows carry no names; the menus take these, in menu order.
void GetLayerModeNameAt(TBlendMode position, std::string& name) {
  static const char* const kNames[bmCount] = {
      ZV_TEXT_NOOP("Pass-through"), ZV_TEXT_NOOP("Normal"),    ZV_TEXT_NOOP("Lighten"),    ZV_TEXT_NOOP("Screen"),     ZV_TEXT_NOOP("Dodge"),
      ZV_TEXT_NOOP("Add"),          ZV_TEXT_NOOP("Darken"),    ZV_TEXT_NOOP("Multiply"),   ZV_TEXT_NOOP("Burn"),       ZV_TEXT_NOOP("Subtract-negative"),
      ZV_TEXT_NOOP("Subtract"),     ZV_TEXT_NOOP("Overlay"),   ZV_TEXT_NOOP("Soft Light"), ZV_TEXT_NOOP("Hard Light"), ZV_TEXT_NOOP("Vivid Light"),
      ZV_TEXT_NOOP("Linear Light"), ZV_TEXT_NOOP("Pin Light"), ZV_TEXT_NOOP("Difference"), ZV_TEXT_NOOP("Exclusion"),  ZV_TEXT_NOOP("Hue"),
      ZV_TEXT_NOOP("Saturation"),   ZV_TEXT_NOOP("Colour"),    ZV_TEXT_NOOP("Luminosity")};
  // Unlike GetLayerModeAt, a position past the end gives an empty name here and not that of the
  // standard mode.
  const uint8_t at = menuPosition(position);
  name = at < bmCount ? shownText(kNames[at]) : "";
}

// A layer mode that is not in the menu is reported as bmStandard, so the result alone cannot tell
// a missing mode from the normal one.
TBlendMode GetLayerModePosition(TLayerMode lm) {
  for (int i = 0; i < bmCount; ++i)
    if (kBlendMenu[i] == lm) return static_cast<TBlendMode>(i);
  return bmStandard;
}

eAirMap PaintAirMapToAirMap(TPaintAirMap a) {
  // The mask keeps the index within the eight entries for whatever value is passed.
  return kToAirMap[a & 7];
}
uint8_t PaintAirMapToGradeMap(TPaintAirMap a) {
  return kToGradeMap[a & 7];
}

TPaintAirMap AirMapToPaintAirMap(uint8_t a) {
  switch (a) {
    case ABMAP_FLAT90:
      return pamFlat;
    case ABMAP_CIRCLE:
      return pamCircle;
    case ABMAP_ROUNDTOP:
      return pamRoundTop;
    case ABMAP_LINEAR:
      return pamLinear;
    case ABMAP_PINTOP:
      return pamPinTop;
    default:
      return pamNo;
  }
}

// Values without a case, including the 255 that PaintAirMapToGradeMap can give, come back as
// pamNo. A pamFlat written as GMAP_LINEAR comes back as pamLinear, since the map type alone does
// not hold the difference.
TPaintAirMap GradeMapToPaintAirMap(uint8_t g) {
  switch (g) {
    case GMAP_CIRCLE:
      return pamCircle;
    case GMAP_SQUARE:
      return pamSquare;
    case GMAP_ROUNDTOP:
      return pamRoundTop;
    case GMAP_LINEAR:
      return pamLinear;
    case GMAP_GAMMA:
      return pamGamma;
    case GMAP_PINTOP:
      return pamPinTop;
    default:
      return pamNo;
  }
}

// The lower limit keeps the shorter side at 4 pixels or more and the upper one keeps the longer
// side within 512, bounded by 0.01 and 5. A 200 by 100 image gets 4/100 = 0.04 and 512/200 = 2.56.
// A side of zero or less skips its division and takes the fixed bound.
void GetShapeScaleRange(int32_t cx, int32_t cy, float& minScale, float& maxScale) {
  const int32_t s = std::min(cx, cy), l = std::max(cx, cy);
  minScale = s > 0 ? std::max(0.01f, 4.0f / static_cast<float>(s)) : 0.01f;
  maxScale = l > 0 ? std::min(5.0f, 512.0f / static_cast<float>(l)) : 5.0f;
}

// The index counts from 0, so 0, 1 and 2 stand for FEffect1, FEffect2 and FEffect3. For
// watercolour, indexes 1 and 2 are the same two values that the TBrushParam write stores as mixing
// intensity and influence.
std::string GetEffectNameOfMode(TPaintMode mode, int index) {
  const std::string general = shownText("Effect");
  const TPaintTool k = row(mode).tool;
  if (isWaterColor(mode)) {
    if (index == 1) return shownText("Colour mixing");
    if (index == 2) return shownText("Influence distance");
    return general;
  }
  if (index == 0 && k == ptBlur) return shownText("Blur strength");
  if (index == 0 && (k == ptBurn || k == ptDodge)) return shownText("Exposure");
  return general;
}

// ---- TPaintParam ----

TPaintParam::TPaintParam(TPaintMode mode) {
  SetDefaultParam(mode);
}

// The constructors with a result flag first delegate to the defaults, so the object has a usable
// mode and base values even when the read fails and result comes back false.
TPaintParam::TPaintParam(const TPaintParam& other, bool& result) : TPaintParam(other.mode()) {
  result = Read(other);
}

TPaintParam::TPaintParam(const TStroke& stroke, bool& result) : TPaintParam(pmPencil6) {
  result = Read(&stroke);
}

// The mode is tested before the read, and a method whose render record matches no mode leaves the
// pmPencil6 defaults. Passing false gives this set its own copy of the nib's ripmaps.
TPaintParam::TPaintParam(const CPenMethodObj& method, bool& result) : TPaintParam(pmPencil6) {
  TPaintMode m = pmPencil6;
  result = GetPaintModeOfMethod(method, m) && Read(&method, false);
}

bool GetPaintModeOfMethod(const CPenMethodObj& method, TPaintMode& mode) {
  return GetPaintModeOfRenderAttr(method.getRenderAttr(), mode);
}

uint8_t GetMethodTypeOfMethod(const CPenMethodObj& method) {
  TPaintMode m = pmPencil6;
  return GetPaintModeOfMethod(method, m) ? GetMethodTypeOfPaintMode(m) : 255;
}

// The mode has to come from the caller, because this record holds none and the read below keeps
// whatever mode the object already has.
TPaintParam::TPaintParam(const SPenParamZV2& p, TPaintMode mode, bool& result) : TPaintParam(mode) {
  result = Read(p);
}

// The base for the converting reads: it sets the mode with its level and supported parameters, and
// supports() depends on these. It must therefore run before any step that asks for support or
// level. It also drops the icon and the shape image, so a read has to attach those afterwards.
void TPaintParam::SetDefaultParam(TPaintMode mode) {
  FMode = mode;
  const SModeRow& r = row(mode);
  FPaintLevel = r.level;
  FSupportParams = kCommon | r.extra;
  FSupportAirMaps = r.family;
  SetIconImage(nullptr);
  ClearShapeImage();
  const unsigned di = mode & 0x7Fu;
  const SModeDefault& d = kDefaults[di < pmCount ? di : unsigned{pmPencil6}];
  FDensity = d.density;
  FSpace = 0.1f;
  FEffect1 = d.e1;
  FEffect2 = d.e2;
  FEffect3 = d.e3;
  FPrsGamma = 1.0f;
  FPrsDensity = d.prsDensity;
  FPrsRadius = d.prsRadius;
  FUseGradient = FUseTone = false;
  FInterpolateType = d.interp;
  FSmoothLevel = d.smooth;
  // The table keeps radii while the set keeps diameters, so a row's 15 becomes 30 here.
  FDiameter = 2 * d.radius;
  FMinRadius = d.minRadius;
  FWholeDrawRadius = FHiDensityRadius = 0;
  FAspect = 1.0f;
  FRotation = 0;
  FAirMap = d.airMap;
  FFlat = d.flat;
  FAdd = 0;
  FShapeImageScale = 1.0f;
  FSmoothEdge = FDigitize = false;
  FItemName = GetDefaultItemName(mode);
}

TPaintParam::~TPaintParam() = default;

// Keeps its own copy and takes no ownership of the argument. The old icon is freed before the copy
// is made, so the argument must not be the icon this set holds. Null or a disabled image simply
// clears the icon.
void TPaintParam::SetIconImage(const TMTC* image) {
  FIconImage.reset();
  FUserIcon = false;
  if (!image || !image->isEnable()) return;
  try {
    FIconImage = std::make_unique<TMTC>(*image);
  } catch (const std::bad_alloc&) {
    return;  // out of memory leaves the set without an icon
  }
  // The copy itself is tested too, so FUserIcon is true only while a usable image is held.
  FUserIcon = FIconImage->isEnable();
  if (!FUserIcon) FIconImage.reset();
}

// Falls back to the stock icon of the mode when the user has given none. The caller gets a
// borrowed pointer, and a user icon stays valid only until the icon is next changed or this set is
// destroyed.
const TMTC* TPaintParam::IconImage() const {
  if (FUserIcon && FIconImage) return FIconImage.get();
  return GetPaintModeIcon(FMode);
}

void TPaintParam::ClearShapeImage() {
  FShapeImage.clear();
  // Clearing a vector keeps its capacity, so this asks for the memory of a possibly large image to
  // be given back.
  FShapeImage.shrink_to_fit();
  FShapeImageW = FShapeImageH = 0;
  FUseShapeImage = false;
}

// Stores the image inverted and without gaps between rows, so 255 in the channel is held as 0.
// Whoever turns the packed pixels back into a channel must complement them again, as the nib write
// does.
void TPaintParam::SetShapeImage(const TChannel* image) {
  ClearShapeImage();
  if (!image || !image->isEnable() || image->width() <= 0 || image->height() <= 0) return;
  const int32_t w = image->width(), h = image->height();
  try {
    // Both factors are widened before multiplying, since a 50000 by 50000 image would overflow a
    // 32-bit product.
    FShapeImage.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    FShapeImage.clear();
    return;  // out of memory leaves the set without an image
  }
  for (int32_t y = 0; y < h; ++y) {
    // The row address is asked for on each line, so nothing is assumed about the distance between
    // channel rows. On the packed side pixel (3, 2) of an image 10 wide sits at 2 * 10 + 3 = 23.
    const uint8_t* src = image->byteAt(0, y);
    uint8_t* dst = FShapeImage.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int32_t x = 0; x < w; ++x) dst[x] = static_cast<uint8_t>(255 - src[x]);
  }
  FShapeImageW = w;
  FShapeImageH = h;
  FUseShapeImage = true;
}

// Takes pixels that are already in the inverted packed form and copies them unchanged. The buffer
// must hold cx * cy bytes and must not be this set's own, because that one is released first.
void TPaintParam::SetShapeImage(const uint8_t* packed, int32_t cx, int32_t cy) {
  ClearShapeImage();
  if (!packed || cx <= 0 || cy <= 0) return;
  const size_t n = static_cast<size_t>(cx) * static_cast<size_t>(cy);
  try {
    FShapeImage.assign(packed, packed + n);
  } catch (const std::bad_alloc&) {
    return;  // out of memory leaves the set without an image; callers check for one
  }
  FShapeImageW = cx;
  FShapeImageH = cy;
  FUseShapeImage = true;
}

// With a shape image the size follows from its width: 200 pixels at a scale of 0.5 give 100.
// Without one the stored diameter counts.
float TPaintParam::Diameter() const {
  if (FUseShapeImage) return static_cast<float>(FShapeImageW) * FShapeScale;
  return FDiameter;
}

void TPaintParam::setDiameter(float v) {
  FDiameter = v;
  // Turns the wanted size into a scale, the reverse of Diameter(): asking for 100 with an image
  // 200 wide sets 0.5. The width test avoids a division by zero.
  if (FUseShapeImage && FShapeImageW > 0) FShapeScale = v / static_cast<float>(FShapeImageW);
}

void TPaintParam::setShapeImageScale(float v) {
  if (v == FShapeImageScale) return;
  FShapeImageScale = v;
  FShapeScale = v;
  FDiameter = v * static_cast<float>(FShapeImageW);
}

float TPaintParam::RealRadius() const {
  // Uses the longer side where Diameter() uses the width. An image of 100 by 300 at scale 0.5 has
  // a diameter of 50 but a real radius of 75.
  if (FUseShapeImage) return FShapeScale * static_cast<float>(std::max(FShapeImageW, FShapeImageH)) / 2;
  return FDiameter / 2;
}

// Compares only what the mode supports, so leftovers in fields that the mode ignores do not make
// two sets differ. As the modes are equal by then, one side's support answers for both. Floats are
// compared exactly, and the name, icon, gradient and tone switches do not count.
bool TPaintParam::isSameParameters(const TPaintParam& o) const {
  if (FMode != o.FMode) return false;
  auto has = [&](TPaintParamType t) { return supports(t); };
  if (has(ppDensity) && FDensity != o.FDensity) return false;
  if (has(ppSpace) && FSpace != o.FSpace) return false;
  if (has(ppEffect1) && FEffect1 != o.FEffect1) return false;
  if (has(ppEffect2) && FEffect2 != o.FEffect2) return false;
  if (has(ppEffect3) && FEffect3 != o.FEffect3) return false;
  if (has(ppPrsGamma) && FPrsGamma != o.FPrsGamma) return false;
  if (has(ppPrsDensity) && FPrsDensity != o.FPrsDensity) return false;
  if (has(ppPrsRadius) && FPrsRadius != o.FPrsRadius) return false;
  if (has(ppInterpolateType) && FInterpolateType != o.FInterpolateType) return false;
  if (has(ppSmoothLevel) && FSmoothLevel != o.FSmoothLevel) return false;
  if (has(ppAspect) && FAspect != o.FAspect) return false;
  if (has(ppRotation) && FRotation != o.FRotation) return false;
  if (has(ppAirMap) && FAirMap != o.FAirMap) return false;
  if (has(ppFlat) && FFlat != o.FFlat) return false;
  if (has(ppAdd) && FAdd != o.FAdd) return false;
  if (has(ppSmoothEdge) && FSmoothEdge != o.FSmoothEdge) return false;
  if (has(ppDigitize) && FDigitize != o.FDigitize) return false;
  if (has(ppShapeImage)) {
    // The pixels are not compared; the shape id and the two dimensions stand for the image.
    if (FUseShapeImage != o.FUseShapeImage) return false;
    if (FUseShapeImage &&
        (FShapeId != o.FShapeId || FShapeImageW != o.FShapeImageW || FShapeImageH != o.FShapeImageH))
      return false;
  }
  if (has(ppRadius)) {
    if (FUseShapeImage ? FShapeImageScale != o.FShapeImageScale : o.Diameter() != FDiameter) return false;
  }
  if (has(ppMinRadius) && FMinRadius != o.FMinRadius) return false;
  if (has(ppAutoSpace) && FAutoSpace != o.FAutoSpace) return false;
  if (has(ppAngleDirection) && FAngleDirection != o.FAngleDirection) return false;
  if (has(ppJitter) && (FDiameterJitter != o.FDiameterJitter || FOpacityJitter != o.FOpacityJitter ||
                        FRoundnessJitter != o.FRoundnessJitter || FAngleJitter != o.FAngleJitter ||
                        FSprayJitter != o.FSprayJitter))
    return false;
  return true;
}

// ---- Reads ----

bool TPaintParam::Read(const TPaintParam& o) {
  // Needed because the next step resets this object, which would wipe the source when both are the
  // same.
  if (&o == this) return true;
  SetDefaultParam(o.FMode);
  FItemName = o.FItemName;
  FDensity = o.FDensity;
  FSpace = o.FSpace;
  FEffect1 = o.FEffect1;
  FEffect2 = o.FEffect2;
  FEffect3 = o.FEffect3;
  FPrsGamma = o.FPrsGamma;
  FPrsDensity = o.FPrsDensity;
  FPrsRadius = o.FPrsRadius;
  FUseGradient = o.FUseGradient;
  FUseTone = o.FUseTone;
  FDiameter = o.FDiameter;
  FMinRadius = o.FMinRadius;
  FWholeDrawRadius = o.FWholeDrawRadius;
  FHiDensityRadius = o.FHiDensityRadius;
  FAspect = o.FAspect;
  FRotation = o.FRotation;
  FAirMap = o.FAirMap;
  FFlat = o.FFlat;
  FAdd = o.FAdd;
  FSmoothEdge = o.FSmoothEdge;
  FDigitize = o.FDigitize;
  FSmoothLevel = o.FSmoothLevel;
  FInterpolateType = o.FInterpolateType;
  // The icon and the packed pixels are duplicated, so the two sets can later change or drop them
  // independently, while the ripmaps further down are shared.
  SetIconImage(o.FUserIcon ? o.FIconImage.get() : nullptr);
  if (o.FUseShapeImage) {
    SetShapeImage(o.FShapeImage.data(), o.FShapeImageW, o.FShapeImageH);
    FShapeImageScale = o.FShapeImageScale;
  } else {
    FShapeImageScale = 1.0f;
  }
  FShapeScale = o.FShapeScale;
  FRefRipmaps = o.FRefRipmaps;
  FShapeRipmaps = o.FShapeRipmaps;  // the same list, not a copy
  FShapeId = o.FShapeId;
  FAutoSpace = o.FAutoSpace;
  FAngleDirection = o.FAngleDirection;
  FDiameterJitter = o.FDiameterJitter;
  FOpacityJitter = o.FOpacityJitter;
  FRoundnessJitter = o.FRoundnessJitter;
  FAngleJitter = o.FAngleJitter;
  FSprayJitter = o.FSprayJitter;
  return true;
}

// Keeps the current mode, which decides how the edge field is taken. The record stores half the
// diameter and a minimum in percent, so a width of 15 becomes 30 and a min of 10 becomes 0.1.
bool TPaintParam::Read(const SPenParamZV2& p) {
  SetDefaultParam(FMode);
  FDensity = p.Opaque;
  FSpace = p.spacing;
  FEffect1 = p.effect;
  FEffect2 = p.env;
  FEffect3 = p.speed;
  FPrsGamma = p.gamma;
  FPrsDensity = p.ifTrans != 0;
  FPrsRadius = p.ifSize != 0;
  FUseGradient = p.useGrad != 0;
  FUseTone = p.useTone != 0;
  FDiameter = 2 * p.width;
  FMinRadius = p.min / 100;
  // Modes that support both fall-off and smooth edge, such as pmEraser3, take the fall-off here.
  // The matching write uses the same order, and the two must stay alike.
  if (supports(ppAirMap))
    FAirMap = AirMapToPaintAirMap(static_cast<uint8_t>(p.AirMap & 0xFF));
  else if (supports(ppSmoothEdge))
    FSmoothEdge = p.ifEdge != 0;
  return true;
}

bool TPaintParam::Read(const TzV2PenAttr& a) {
  // Here the smooth edge is asked first, opposite to the SPenParamZV2 read. The flag then decides
  // the fall-off as well, with the same circle and flat pair that the matching write stores.
  if (supports(ppSmoothEdge)) {
    FSmoothEdge = a.SmoothEdge != 0;
    FAirMap = FSmoothEdge ? pamCircle : pamFlat;
  } else if (supports(ppAirMap)) {
    FAirMap = AirMapToPaintAirMap(a.AirMapType);
  }
  return true;
}

bool TPaintParam::Read(const TStroke* st) {
  if (!st) return false;
  TPaintMode m = FMode;
  // The result is not checked on purpose of the fallback: an unknown draw mode leaves m as the
  // mode this set already had.
  GetPaintModeOfDrawMode(m, st->DrawMode());
  SetDefaultParam(m);
  FDensity = st->getOpaque();
  FEffect1 = st->PenEffect();
  FEffect2 = st->PenEnv();
  FEffect3 = st->PenSpeed();
  FPrsGamma = st->PenGamma();
  FSmoothEdge = st->PenIfEdge();
  FPrsRadius = st->PenIfSize();
  FPrsDensity = st->PenIfTrans();
  FDiameter = 2 * st->PenWidth();
  FMinRadius = st->PenMin() / 100;
  FSpace = st->getPenSpacing();
  return true;
}

namespace {

// Takes one 16-bit half of a packed word. For 1310780, which is 20 * 65536 + 60, shift 0 gives 60
// and shift 16 gives 20.
float effectWord(uint32_t v, int shift) {
  return static_cast<float>((v >> shift) & 0xFFFFu);
}

}  // namespace

// The mode is checked before anything changes, so a null method or an unknown render record leaves
// the set as it was. The nib is read last because that step depends on the mode and level set
// here.
bool TPaintParam::Read(const CPenMethodObj* mtd, bool refRipmaps) {
  TPaintMode m = FMode;
  if (!mtd || !GetPaintModeOfRenderAttr(mtd->getRenderAttr(), m)) return false;
  SetDefaultParam(m);
  FItemName = mtd->Name();
  const SPenMethodData& d = mtd->data();
  FUseGradient = d.renderOpt.enbGrad != 0;
  FUseTone = d.renderOpt.enbTone != 0;
  const SStrokeParam& sp = d.strokeParam;
  FPrsRadius = sp.enbPrsRadius != 0;
  FPrsDensity = sp.enbPrsOpaque != 0;
  FWholeDrawRadius = static_cast<float>(sp.everyFreqR);
  FHiDensityRadius = static_cast<float>(sp.highDensityR);
  FSmoothLevel = sp.smooth;
  FInterpolateType = static_cast<TInterpolateType>(sp.interpolateType);
  FAutoSpace = sp.autoSpace != 0;
  FAngleDirection = sp.angleDirection != 0;
  FDiameterJitter = sp.diameterJitter;
  FOpacityJitter = sp.opacityJitter;
  FRoundnessJitter = sp.roundnessJitter;
  FAngleJitter = sp.angleJitter;
  FSprayJitter = sp.sprayJitter;
  // Opacity and spacing are held in thousandths and the pressure gamma in hundredths, so 500 reads
  // as 0.5 and a gamma of 100 as 1.
  FDensity = static_cast<float>(sp.opaque) / 1000.0f;
  FSpace = static_cast<float>(sp.spacing) / 1000.0f;
  FPrsGamma = static_cast<float>(sp.prsGamma) / 100.0f;
  FEffect1 = effectWord(d.renderAttr.param1, 0);
  FEffect2 = effectWord(d.renderAttr.param1, 16);
  FEffect3 = effectWord(d.renderAttr.param2, 0);
  SetIconImage(mtd->hasIcon() ? mtd->getOrgIconTC() : nullptr);
  return Read(mtd->getShapeObj(), refRipmaps);
}

// Builds a set from separate pieces where no method object exists. The name and icon stay at the
// defaults for the mode, and the ripmaps are copied, not shared.
bool TPaintParam::Read(const CGradeMapObj* gm, CPenShapeObj* shape, const SPenRenderAttr& attr,
                       const SStrokeParam& sp) {
  TPaintMode m = FMode;
  if (!gm || !shape || !GetPaintModeOfRenderAttr(attr, m)) return false;
  SetDefaultParam(m);
  FPrsRadius = sp.enbPrsRadius != 0;
  FPrsDensity = sp.enbPrsOpaque != 0;
  FWholeDrawRadius = static_cast<float>(sp.everyFreqR);
  FHiDensityRadius = static_cast<float>(sp.highDensityR);
  FDensity = static_cast<float>(sp.opaque) / 1000.0f;
  FSpace = static_cast<float>(sp.spacing) / 1000.0f;
  FPrsGamma = static_cast<float>(sp.prsGamma) / 100.0f;
  FAutoSpace = sp.autoSpace != 0;
  FAngleDirection = sp.angleDirection != 0;
  FDiameterJitter = sp.diameterJitter;
  FOpacityJitter = sp.opacityJitter;
  FRoundnessJitter = sp.roundnessJitter;
  FAngleJitter = sp.angleJitter;
  FSprayJitter = sp.sprayJitter;
  FEffect1 = effectWord(attr.param1, 0);
  FEffect2 = effectWord(attr.param1, 16);
  FEffect3 = effectWord(attr.param2, 0);
  const bool r = Read(shape, false);
  // Must follow the nib read, which fills these same three fields from the nib's own grade map;
  // the separately supplied map is meant to win.
  const SGradeMapParam& g = gm->Param();
  FAirMap = GradeMapToPaintAirMap(g.mapType);
  FFlat = static_cast<float>(g.flatRate) / 1000.0f;
  FAdd = static_cast<float>(g.addRate) / 1000.0f;
  return r;
}

// Fills only the tip. FMode and FPaintLevel must already be right, since they decide where the
// fall-off comes from and whether an image is kept. With refRipmaps the nib's ripmap list is
// shared, otherwise it is copied.
bool TPaintParam::Read(CPenShapeObj* sh, bool refRipmaps) {
  if (!sh) return false;
  const SPenParam& pp = sh->getPenParam();
  const SGradeMapParam& g = sh->getGradeMap();
  FDigitize = sh->isAntiOff();
  FMinRadius = static_cast<float>(pp.radiusMin) / 1000.0f;
  FAspect = static_cast<float>(pp.flatRate) / 1000.0f;
  FRotation = static_cast<float>(pp.degree) / 10.0f;
  // The first two levels keep their fall-off in the former record and levels four and five in the
  // grade map. Level six takes none from the nib and stays with its default.
  switch (FPaintLevel) {
    case pl1:
    case pl2: {
      TzV2PenAttr a{};
      sh->getFormerData(a);
      FAirMap = AirMapToPaintAirMap(a.AirMapType);
      break;
    }
    case pl4:
    case pl5:
      FAirMap = GradeMapToPaintAirMap(g.mapType);
      break;
    case pl6:
      break;
  }
  FFlat = static_cast<float>(g.flatRate) / 1000.0f;
  FAdd = static_cast<float>(g.addRate) / 1000.0f;
  FSmoothEdge = false;
  auto standardTip = [&] {
    // The nib counts hundredths of a radius, which makes 50 units per unit of diameter: 1000 reads
    // as 20.
    FDiameter = static_cast<float>(pp.radius) / 50.0f;
    ClearShapeImage();
    FShapeImageScale = 1.0f;
  };
  if (isFormerMode(FMode)) {
    // The oldest pens know only round, unrotated, hard tips of a size.
    FAspect = 1;
    FRotation = 0;
    FFlat = 0;
    FAdd = 0;
    FDigitize = true;
    if (sh->hasImage()) {
      const double z = sh->getZoomRate();
      // Only the size of the picture survives for these modes: the longer side times the zoom in
      // percent, so 64 pixels at 50 give 32.
      FDiameter =
          static_cast<float>(std::max(sh->Image()->width() * z / 100, sh->Image()->height() * z / 100));
      ClearShapeImage();
      FShapeImageScale = 1.0f;
    } else {
      standardTip();
    }
  } else if (sh->hasImage()) {
    SetShapeImage(sh->Image());
    const TPenRipmapRef& own = sh->ImageRipmap();
    TPenRipmapRef list = !own ? nullptr : refRipmaps ? own : CopyRipmap(*own);
    if (!FUseShapeImage || !list) {
      // Out of memory: the set goes without a shape image.
      ClearShapeImage();
      FRefRipmaps = false;
      FShapeRipmaps.reset();
    } else {
      FRefRipmaps = refRipmaps;
      FShapeRipmaps = std::move(list);
    }
    FShapeImageScale = FShapeScale = sh->getImageScale();
    // Keeps the stored diameter equal to width times scale, so that it agrees with what Diameter()
    // reports.
    FDiameter = static_cast<float>(FShapeImageW) * FShapeScale;
  } else {
    standardTip();
  }
  FShapeId = sh->ID();
  return true;
}

// ---- Writes ----

bool TPaintParam::Write(SStrokeParam& s) const {
  // Gives the fields that are not assigned below a defined value.
  ResetStrokeParam(s);
  s.enbPrsOpaque = FPrsDensity;
  s.enbPrsRadius = FPrsRadius;
  s.opaque = truncUnits(FDensity, 1000.0);
  // Spacing is rounded to whole hundredths and then stored in thousandths, so 0.125 becomes 13 and
  // then 130, and reads back as 0.13.
  s.spacing = roundHalfUp(static_cast<double>(FSpace) * 100.0) * 10;
  s.prsGamma = truncUnits(FPrsGamma, 100.0);
  s.everyFreqR = roundHalfUp(FWholeDrawRadius);
  s.highDensityR = roundHalfUp(FHiDensityRadius);
  s.smooth = FSmoothLevel;
  s.interpolateType = FInterpolateType;
  s.autoSpace = FAutoSpace;
  s.angleDirection = FAngleDirection;
  auto jit = [](float v) {
    // In the default rounding mode nearbyint sends halves to the even neighbour, so 2.5 gives 2
    // where roundHalfUp gives 3. Passing through int32_t first makes the narrowing to 16 bits well
    // defined for values beyond the 16-bit range.
    return static_cast<uint16_t>(static_cast<int32_t>(std::nearbyint(static_cast<double>(v))));
  };
  s.diameterJitter = jit(FDiameterJitter);
  s.opacityJitter = jit(FOpacityJitter);
  s.roundnessJitter = jit(FRoundnessJitter);
  s.angleJitter = jit(FAngleJitter);
  s.sprayJitter = jit(FSprayJitter);
  return true;
}

bool TPaintParam::Write(SPenRenderAttr& a) const {
  if (!SetRenderAttrOfMode(a, FMode)) return false;
  // Cutting each effect to 16 bits keeps an oversized one from spilling into its neighbour.
  // Effects of 60 and 20 pack to 60 + 20 * 65536 = 1310780, which effectWord takes apart again.
  auto w = [](float v) { return static_cast<uint32_t>(static_cast<uint16_t>(roundHalfUp(v))); };
  a.param1 = w(FEffect1) | (w(FEffect2) << 16);
  a.param2 = w(FEffect3);
  return true;
}

bool TPaintParam::Write(SPenParam& p) const {
  p.radius = 1000;
  p.flatRate = 1000;
  p.radiusMin = 1000;
  p.degree = 0;
  // The scale in use decides the size when there is an image, not the stored diameter. A diameter
  // of 30 is written as 1500.
  const double dia = FUseShapeImage ? static_cast<double>(FShapeImageW) * FShapeScale : FDiameter;
  p.radius = roundHalfUp(dia * 50.0);
  p.radiusMin = roundHalfUp(static_cast<double>(FMinRadius) * 1000.0);
  p.flatRate = std::clamp(roundHalfUp(static_cast<double>(FAspect) * 1000.0), 0, 1000);
  // Tenths of a degree brought into 0 to 3599: 370 degrees give 3700 and then 100. The remainder
  // keeps the sign of its left side in C++, so a negative turn needs a full circle added.
  int32_t deg = roundHalfUp(static_cast<double>(FRotation) * 10.0) % 3600;
  if (deg < 0) deg += 3600;
  p.degree = deg;
  return true;
}

// Returns true only when the fall-off has a grade map of its own. For pamFlat and pamNo the record
// is still filled with the nearest substitute for the mode's family, but false tells the caller
// that it is not exact, and the nib write refuses it for the newer levels.
bool TPaintParam::Write(SGradeMapParam& g) const {
  g.mapType = GMAP_LINEAR;
  g.flatRate = std::clamp(roundHalfUp(static_cast<double>(FFlat) * 1000.0), 0, 1000);
  g.addRate = std::clamp(roundHalfUp(static_cast<double>(FAdd) * 1000.0), 0, 1000);
  if (FAirMap != pamFlat && FAirMap != pamNo) {
    g.mapType = PaintAirMapToGradeMap(FAirMap);
    return true;
  }
  switch (FSupportAirMaps) {
    case pamt2:
      if (FAirMap == pamFlat) {
        g.mapType = GMAP_LINEAR;
        // Flat has no map type here, so it is expressed as a linear map that is flat over 900 of
        // its 1000 parts. This replaces the rate taken from FFlat above.
        g.flatRate = 900;
      } else {
        g.mapType = 255;
      }
      break;
    case pamtNo:
      if (FSmoothEdge) {
        g.mapType = GMAP_CIRCLE;
      } else {
        g.mapType = GMAP_LINEAR;
        g.flatRate = 900;
      }
      break;
    case pamt4:
      g.mapType = GMAP_LINEAR;
      break;
  }
  return false;
}

bool TPaintParam::Write(TzV2PenAttr& a) const {
  a.AirMapType = 0;
  a.SmoothEdge = 0;
  // The smooth edge goes first, as in the matching read, so a mode that supports both has its
  // fall-off decided by the flag.
  if (supports(ppSmoothEdge)) {
    a.SmoothEdge = FSmoothEdge;
    a.AirMapType = FSmoothEdge ? ABMAP_CIRCLE : ABMAP_FLAT90;
  } else if (supports(ppAirMap)) {
    a.AirMapType = PaintAirMapToAirMap(FAirMap);
  }
  return true;
}

bool TPaintParam::Write(TBrushParam& b) const {
  std::memset(static_cast<void*>(&b), 0, sizeof b);
  // The record knows three kinds: 0 is the pencil, 2 the eraser and 1 all the rest. Within kind 1
  // mixColor marks the watercolour modes, and the matching read turns anything else of that kind
  // into pmAirBrush6.
  b.mode = FMode == pmPencil6 ? 0 : FMode == pmEraser6 ? 2 : 1;
  if (isWaterColor(FMode)) {
    b.mixColor = kTrue32;
    // Effects are in percent in the set and fractions in the record, so 30 is stored as 0.3.
    // Opacity goes the other way, 0.5 becoming 50, and the spray jitter is divided by 100. The
    // read has to reverse each of these.
    b.colorMixIntensity = static_cast<float>(FEffect2 * 0.01);
    b.colorMixInfluence = static_cast<float>(FEffect3 * 0.01);
  }
  // The sense is turned round: a digitized tip is one without smoothing of its edges.
  b.antiAlias = FDigitize ? 0 : kTrue32;
  b.diameter = FDiameter;
  b.roundness = FAspect;
  b.angle = FRotation;
  b.minimumDiameter = FMinRadius;
  b.hardness = FFlat;
  b.opacity = FDensity * 100;
  b.space = FSpace;
  b.smooth = FSmoothLevel;
  b.pressureGamma = FPrsGamma;
  b.diameterChange = FPrsRadius ? kTrue32 : 0;
  b.opacityChange = FPrsDensity ? kTrue32 : 0;
  b.autoCalcSpace = FAutoSpace ? kTrue32 : 0;
  b.angleDirection = FAngleDirection ? kTrue32 : 0;
  b.diameterJitter = FDiameterJitter;
  b.opacityJitter = FOpacityJitter;
  b.roundnessJitter = FRoundnessJitter;
  b.angleJitter = FAngleJitter;
  b.sprayJitter = FSprayJitter / 100;
  return true;
}

bool TPaintParam::Read(const TBrushParam& b) {
  // mixColor is looked at only after pencil and eraser are ruled out, so it has no effect on those
  // two kinds.
  const TPaintMode m = b.mode == 0 ? pmPencil6 : b.mode == 2 ? pmEraser6 : b.mixColor ? pmWaterColor6 : pmAirBrush6;
  SetDefaultParam(m);
  if (m == pmWaterColor6) {
    FEffect2 = b.colorMixIntensity * 100.0f;
    FEffect3 = b.colorMixInfluence * 100.0f;
  }
  FDigitize = !b.antiAlias;
  FDiameter = b.diameter;
  FAspect = b.roundness;
  FRotation = b.angle;
  FMinRadius = b.minimumDiameter;
  FFlat = b.hardness;
  FDensity = b.opacity / 100.0f;
  FSpace = b.space;
  FSmoothLevel = b.smooth;
  FPrsGamma = b.pressureGamma;
  // Flags are tested against zero, so any non-zero value counts as true and not just kTrue32.
  FPrsRadius = b.diameterChange != 0;
  FPrsDensity = b.opacityChange != 0;
  FAutoSpace = b.autoCalcSpace != 0;
  FAngleDirection = b.angleDirection != 0;
  FDiameterJitter = b.diameterJitter;
  FOpacityJitter = b.opacityJitter;
  FRoundnessJitter = b.roundnessJitter;
  FAngleJitter = b.angleJitter;
  FSprayJitter = b.sprayJitter * 100.0f;
  return true;
}

bool TPaintParam::Write(SPenAttr& a) const {
  a.antiOff = FDigitize ? 1 : 0;
  return true;
}

bool TPaintParam::Write(SPenParamZV2& p) const {
  p.Opaque = FDensity;
  p.spacing = FSpace;
  p.effect = FEffect1;
  p.env = FEffect2;
  p.speed = FEffect3;
  p.gamma = FPrsGamma;
  p.ifTrans = FPrsDensity;
  p.ifSize = FPrsRadius;
  p.useGrad = FUseGradient;
  p.useTone = FUseTone;
  p.width = FDiameter * 0.5f;
  p.min = FMinRadius * 100;
  // Only the field that the mode uses is written; the other keeps what the caller had in the
  // record.
  if (supports(ppAirMap))
    p.AirMap = PaintAirMapToAirMap(FAirMap);
  else if (supports(ppSmoothEdge))
    p.ifEdge = FSmoothEdge;
  return true;
}

// Writes to a live stroke and returns false for null alone. updateExPaint is handed on to the
// gradation and screen tone switches, which are touched only where the stroke supports them.
bool TPaintParam::Write(TStroke* st, bool updateExPaint) const {
  if (!st) return false;
  st->SetDrawMode(GetDrawModeOfMode(FMode));
  st->setOpaque(FDensity);
  st->SetPenEffect(FEffect1);
  st->SetPenEnv(FEffect2);
  st->SetPenGamma(FPrsGamma);
  st->SetPenIfEdge(FSmoothEdge);
  st->SetPenIfSize(FPrsRadius);
  st->SetPenIfTrans(FPrsDensity);
  st->SetPenMin(FMinRadius * 100);
  st->setPenSpacing(FSpace);
  st->SetPenSpeed(FEffect3);
  st->SetPenWidth(FDiameter * 0.5f);
  // Stored as it is: the fall-off table is rebuilt when the pen next draws.
  if (supports(ppAirMap)) st->setAirMap(PaintAirMapToAirMap(FAirMap), false);
  if (st->isGradationSupported()) st->switchGradation(FUseGradient, updateExPaint);
  if (st->isScreenToneSupported()) st->switchScreenTone(FUseTone, updateExPaint);
  return true;
}

// The nib is written first, so one that is refused leaves the method's data, icon and name alone.
// Passing true for detachRipmaps makes this set give up its ripmap list after the hand-over, which
// is why the method is not const.
bool TPaintParam::Write(CPenMethodObj* mtd) {
  if (!mtd || !mtd->getShapeObj()) return false;
  SPenRenderAttr ra{};
  SStrokeParam sp{};
  if (!Write(mtd->getShapeObj(), true, false) || !Write(ra) || !Write(sp)) return false;
  const SPenRenderOpt opt{static_cast<uint8_t>(FUseGradient), static_cast<uint8_t>(FUseTone)};
  if (!mtd->setData(&ra, &opt, &sp)) return false;
  mtd->setIcon(FUserIcon ? FIconImage.get() : nullptr);
  mtd->setName(FItemName);
  return true;
}

bool TPaintParam::Write(CPenShapeObj* sh, bool detachRipmaps, bool refRipmaps) {
  if (!sh) return false;
  SPenParam pp{};
  SPenAttr pa{};
  Write(pp);
  Write(pa);
  // Every record is made before the nib is touched: a set without an exact
  // grade map leaves the nib exactly as it was, picture included.
  SGradeMapParam g{};
  // The first two levels store their fall-off in TzV2PenAttr and need no grade map, so the
  // exactness test applies to the newer levels only.
  const bool former = IsFormerPaintLevel(FPaintLevel);
  if (!former && !Write(g)) return false;
  if (!FUseShapeImage) sh->clearImage();
  if (former) {
    TzV2PenAttr za{};
    Write(za);
    sh->setData(za, &pp, &pa);
  } else {
    sh->setData(&g, &pp, &pa);
  }
  bool ok = true;
  if (FUseShapeImage) {
    // Existing ripmaps are handed over only if they were taken by reference. Otherwise the picture
    // is rebuilt from the packed pixels and attached as an image.
    if (FRefRipmaps && FShapeRipmaps) {
      ok = sh->attachRipmap(FShapeRipmaps, false, refRipmaps);
    } else {
      // The packed image is stored inverted: complement it back into a channel.
      std::unique_ptr<TChannel> ch;
      try {
        ch = std::make_unique<TChannel>(FShapeImageW, FShapeImageH);
      } catch (const std::bad_alloc&) {
        ch.reset();
      }
      ok = ch && ch->isEnable();
      if (ok) {
        for (int32_t y = 0; y < FShapeImageH; ++y) {
          const uint8_t* src =
              FShapeImage.data() + static_cast<size_t>(y) * static_cast<size_t>(FShapeImageW);
          uint8_t* dst = ch->byteAt(0, y);
          for (int32_t x = 0; x < FShapeImageW; ++x) dst[x] = static_cast<uint8_t>(255 - src[x]);
        }
        // Ownership of the channel passes to the nib here, so ch must not be used afterwards.
        ok = sh->attachImage(std::move(ch), false);
      }
    }
    // The list is released whether or not attaching worked, so a second write from this set goes
    // through the packed pixels.
    if (detachRipmaps) {
      FRefRipmaps = false;
      FShapeRipmaps.reset();
    }
    // The zoom is held in whole percent, so a scale of 0.333 becomes 33. It is set after attaching
    // because it applies to the picture now in the nib.
    if (ok) sh->changeZoom(roundHalfUp(static_cast<double>(FShapeScale) * 100.0));
  }
  sh->FreeIcon();
  // The icon is dropped and the id stored even when attaching the picture failed; the return value
  // alone reports that failure.
  sh->setID(FShapeId);
  return ok;
}

}  // namespace zv
