// One picked colour held in three models at once (RGB, HSV and HLS in single
// precision, hue in radians) with the layout it was last shown in, and the small
// manager that keeps the three models in step. Pickers, colour cells, the tool
// window, the gradient editor and the swatch list pass colours as this record.
//
// The record is 37 bytes packed: the layout byte, then nine floats. Copies never
// re-check that the three models agree; only the manager's component writers
// recompute them.
#pragma once
#include <cstdint>
#include <functional>

#include "pixels/pixel.h"

namespace zv {

// The layouts: first letter the picker's bar, then the field's horizontal and
// vertical axes. 0..2 the RGB model, 3..5 HSV, 6..8 HLS.
enum TColorPickerSpace : uint8_t { cpRGB, cpGRB, cpBRG, cpHSV, cpSHV, cpVHS, cpHSL, cpSHL, cpLHS };
using TColorPickerSpaces = uint16_t;  // bit n = layout n
constexpr TColorPickerSpaces CpSpace(TColorPickerSpace s) { return TColorPickerSpaces(1u << s); }
constexpr bool IsRGBFamily(TColorPickerSpace s) { return s <= cpBRG; }
constexpr bool IsHSVFamily(TColorPickerSpace s) { return s >= cpHSV && s <= cpVHS; }
constexpr bool IsHSLFamily(TColorPickerSpace s) { return s >= cpHSL && s <= cpLHS; }

#pragma pack(push, 1)
struct TRGBSingle {
  float r, g, b;
};
struct THSVSingle {
  float h, s, v;
};
struct THSLSingle {
  float h, s, l;
};
struct TColorPickerValue {
  TColorPickerSpace space = cpRGB;
  TRGBSingle rgb{0, 0, 0};
  THSVSingle hsv{0, 0, 0};
  THSLSingle hsl{0, 0, 0};
};
#pragma pack(pop)
static_assert(sizeof(TColorPickerValue) == 37, "the colour record is 37 bytes");

// The debug output: where a lightness that is not a number is reported by default.
void PickerColorWarnToDebug(const char* text);
// 0 equal, 1 only the layout differs, 2 a component differs (compared exactly). A
// lightness that is not a number is reported through warn and counted as equal.
uint8_t IsEqualPickerColor(const TColorPickerValue& Col1, const TColorPickerValue& Col2,
                           const std::function<void(const char*)>& warn = PickerColorWarnToDebug);
// Alpha on top, then red, green and blue, each Trunc (x * 255 + 0.5).
uint32_t PickerValueToARGB(const TColorPickerValue& Value, uint8_t Alpha);
// The three models from RGB, layout cpRGB.
void SetPickerValueRGB(const TRGBSingle& RGB, TColorPickerValue& Value);
// Red in bits 16..23, green 8..15, blue 0..7; the top byte is ignored.
void ColorToPickerValue(uint32_t Color, TColorPickerValue& Value);
inline TColorPickerValue PickerValueFromRGB(float r, float g, float b) {
  TColorPickerValue v;
  SetPickerValueRGB({r, g, b}, v);
  return v;
}
inline TColorPickerValue PickerValueFromColor(uint32_t c) {
  TColorPickerValue v;
  ColorToPickerValue(c, v);
  return v;
}

class TColorManager {
 public:
  TColorManager() = default;
  TColorManager(const TColorManager&) = delete;
  TColorManager& operator=(const TColorManager&) = delete;
  ~TColorManager() { OnChange = nullptr; }

  TColorPickerSpace ColorSpace() const { return FSpace; }
  TRGBSingle rgb() const { return FRGB; }
  THSVSingle hsv() const { return FHSV; }
  THSLSingle hsl() const { return FHSL; }
  // Each recomputes the other two models and fires OnChange, unless nothing differs.
  void SetRGB(const TRGBSingle& v);
  void SetHSV(const THSVSingle& v);
  void SetHSL(const THSLSingle& v);
  // Values in the model's own order whatever the layout; FSpace is kept.
  void SetValues(TColorPickerSpace AType, float AC0, float AC1, float AC2);
  TColorPickerValue Colors() const;
  // Copies a differing record verbatim (no recomputing, no OnChange).
  void SetColors(const TColorPickerValue& v);
  TColor32 Color32() const;

  std::function<void(TColorManager*)> OnChange;

 protected:
  void DoChange() {
    if (OnChange) OnChange(this);
  }

 private:
  TColorPickerSpace FSpace = cpRGB;
  TRGBSingle FRGB{0, 0, 0};
  THSVSingle FHSV{0, 0, 0};
  THSLSingle FHSL{0, 0, 0};
};

}  // namespace zv
