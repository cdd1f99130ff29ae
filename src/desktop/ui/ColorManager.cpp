/*
 * Keeps one colour in step across RGB, HSV and HSL, and converts between the picker record and
 * 32-bit colours. A component setter stores the model it was given, derives the others through RGB
 * and calls OnChange last, so a listener sees all three updated. SetColors instead takes a whole
 * record as it stands, using IsEqualPickerColor to decide how much to copy.
 */
#include "ui/ColorManager.h"

#include <cmath>
#include <string>

#include "platform/DebugOut.h"
#include "ui/UIColor.h"

namespace zv {

void PickerColorWarnToDebug(const char* text) {
  debugOutput(text);
}

namespace {
uint32_t byteOf(float x) {
  // Trunc (x * 255 + 0.5); out-of-range values are held to a byte rather than wrapped.
  const float f = x * 255.0f + 0.5f;
  // Written as a negated test so that a NaN, which fails every comparison, also gives 0 instead of
  // reaching the cast. For 0.5 the sum is 128.0, giving 128.
  if (!(f > 0)) return 0;
  return f >= 255.0f ? 255u : uint32_t(f);
}
THSVSingle toHSV(const TRGBSingle& c) {
  THSVSingle o;
  float h, s, v;
  RGBToHSV(c.r, c.g, c.b, h, s, v);
  o.h = h, o.s = s, o.v = v;
  return o;
}
THSLSingle toHSL(const TRGBSingle& c) {
  THSLSingle o;
  float h, s, l;
  RGBToHLS(c.r, c.g, c.b, h, s, l);
  o.h = h, o.s = s, o.l = l;
  return o;
}
// Exact comparison: a NaN component never equals itself, so a setter given one does not return
// early.
bool same(const TRGBSingle& a, const TRGBSingle& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
bool same(const THSVSingle& a, const THSVSingle& b) { return a.h == b.h && a.s == b.s && a.v == b.v; }
bool same(const THSLSingle& a, const THSLSingle& b) { return a.h == b.h && a.s == b.s && a.l == b.l; }
}  // namespace

uint8_t IsEqualPickerColor(const TColorPickerValue& Col1, const TColorPickerValue& Col2,
                           const std::function<void(const char*)>& warn) {
  if (Col1.rgb.r != Col2.rgb.r || Col1.rgb.g != Col2.rgb.g || Col1.rgb.b != Col2.rgb.b) return 2;
  if (Col1.hsv.h != Col2.hsv.h || Col1.hsv.v != Col2.hsv.v || Col1.hsv.s != Col2.hsv.s) return 2;
  if (Col1.hsl.h != Col2.hsl.h) return 2;
  const float l1 = Col1.hsl.l, l2 = Col2.hsl.l;
  if (std::isnan(l1) || std::isnan(l2)) {
    // A lightness that is no number cannot be compared: say so and count it as equal.
    warn("EInvalidOp : on IsEqualPickerColor \"Col1.hsl.l <> Col2.hsl.l\"");
    const std::string second = "Col1.hsl.l = " + std::to_string(l1) + ", Col2.hsl.l = " + std::to_string(l2);
    warn(second.c_str());
  } else if (l1 != l2) {
    return 2;
  }
  // Still checked after a NaN lightness, so a differing saturation gives 2 even then.
  if (Col1.hsl.s != Col2.hsl.s) return 2;
  return Col1.space != Col2.space ? 1 : 0;
}

uint32_t PickerValueToARGB(const TColorPickerValue& Value, uint8_t Alpha) {
  return uint32_t(Alpha) << 24 | byteOf(Value.rgb.r) << 16 | byteOf(Value.rgb.g) << 8 | byteOf(Value.rgb.b);
}

void SetPickerValueRGB(const TRGBSingle& RGB, TColorPickerValue& Value) {
  Value.space = cpRGB;
  Value.rgb = RGB;
  Value.hsv = toHSV(RGB);
  Value.hsl = toHSL(RGB);
}

void ColorToPickerValue(uint32_t Color, TColorPickerValue& Value) {
  // Dividing by 255 lets byteOf restore each byte: 128 becomes about 0.50196, then 128.5, cut to
  // 128.
  SetPickerValueRGB({float(Color >> 16 & 0xFF) / 255.0f, float(Color >> 8 & 0xFF) / 255.0f,
                     float(Color & 0xFF) / 255.0f},
                    Value);
}

void TColorManager::SetRGB(const TRGBSingle& v) {
  if (same(v, FRGB)) return;
  FRGB = v;
  FHSV = toHSV(FRGB);
  FHSL = toHSL(FRGB);
  DoChange();
}

void TColorManager::SetHSV(const THSVSingle& v) {
  // Compared with the stored HSV, not RGB: a new hue on a grey leaves RGB unchanged but is still
  // kept and reported.
  if (same(v, FHSV)) return;
  FHSV = v;
  float r, g, b;
  HSVToRGB(v.h, v.s, v.v, r, g, b);
  FRGB = {r, g, b};
  FHSL = toHSL(FRGB);
  FHSL.h = FHSV.h;  // a grey keeps the hue it was given, in both models
  DoChange();
}

void TColorManager::SetHSL(const THSLSingle& v) {
  if (same(v, FHSL)) return;
  FHSL = v;
  float r, g, b;
  HLSToRGB(v.h, v.l, v.s, r, g, b);
  FRGB = {r, g, b};
  FHSV = toHSV(FRGB);
  // RGB of a grey carries no hue, so toHSV cannot recover it; the given one is copied over, as in
  // SetHSV.
  FHSV.h = FHSL.h;
  DoChange();
}

void TColorManager::SetValues(TColorPickerSpace AType, float AC0, float AC1, float AC2) {
  if (IsRGBFamily(AType))
    SetRGB({AC0, AC1, AC2});
  else if (IsHSVFamily(AType))
    SetHSV({AC0, AC1, AC2});
  else if (IsHSLFamily(AType))
    SetHSL({AC0, AC1, AC2});
}

TColorPickerValue TColorManager::Colors() const {
  TColorPickerValue v;
  v.space = FSpace;
  v.rgb = FRGB;
  v.hsv = FHSV;
  v.hsl = FHSL;
  return v;
}

void TColorManager::SetColors(const TColorPickerValue& v) {
  // A result of 0 copies nothing, which includes records that differ only by a NaN lightness.
  switch (IsEqualPickerColor(v, Colors())) {
    case 1:
      FSpace = v.space;
      break;
    case 2:
      FSpace = v.space;
      FRGB = v.rgb;
      FHSV = v.hsv;
      FHSL = v.hsl;
      break;
    default:
      break;
  }
}

// Opaque, so that a reader that fills with it by replacing shows the colour.
TColor32 TColorManager::Color32() const { return PickerValueToARGB(Colors(), 255); }

}  // namespace zv
