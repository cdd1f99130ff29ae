// Lengths of the document dialogs: a value kept with the unit it was typed in, so that
// showing it in another unit never loses precision, and the limits every document
// obeys (sides of 8 to 10000 pixels, 72 to 600 pixels per inch).
#pragma once
#include <cstdint>

namespace zv {

enum TUnitType : uint8_t { utpixel, utinch, utcm, utmm, utpercent };

constexpr int32_t kDocSideMin = 8, kDocSideMax = 10000;
constexpr int32_t kDocDpiMin = 72, kDocDpiMax = 600;

// A unit taken from a stored byte: only the low seven bits count; anything past
// millimetres is read as pixels (percent is never stored).
TUnitType unitFromByte(uint32_t b);
// "px", "in", "cm", "mm", "%".
const char* UnitSuffix(TUnitType u);

// The length v from one unit into another at r pixels per inch, worked in long double
// and rounded to single precision. Neither unit may be percent: percent is relative to
// a size only the calling dialog knows.
float ConvertUnitValue(TUnitType from, TUnitType to, float v, float r);
// The smallest and largest side in unit u at resolution r.
void GetUnitSizeRange(TUnitType u, float r, float& lo, float& hi);
// The resolutions that keep the longer side (in inches) within the side limits; a size
// given in pixels does not change with the resolution and allows all of them.
void GetResolutionRange(bool physical, float longerSideInches, float& lo, float& hi);
// A length taken to whole pixels: plus 0.5, truncated.
int32_t ToWholePixels(float v);
// A signed position rounded half away from zero.
int32_t RoundHalfAway(float v);

// The unit pick list of percent, inch, cm, mm.
TUnitType PercentListUnit(int index);

}  // namespace zv
