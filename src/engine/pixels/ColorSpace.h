// Colour-space conversions of the pixel maths (integer HSL, two fixed-point HSL forms,
// fixed-point HSV, hue-chroma-luma, CMYK) and the small palette and ramp utilities.
// Fixed-point values are 16.16 (hue in degrees * 65536) or 8.16 (0 .. 0xFF0000 for
// 0 .. 255.0). Each routine states the byte order it reads and writes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/pixel.h"

namespace zv {

struct sHSL {  // integer HSL: hue 0..359 degrees, lightness and saturation 0..255
  int32_t hue, lightness, saturation;
};
struct sHCY {  // hue 0..359 degrees, chroma and luma 0..255
  int32_t hue, chroma, luma;
};
struct sHSLFix {  // hue 16.16 degrees, lightness and saturation 8.16
  int32_t hue, lightness, saturation;
};
struct sHSVFix {  // hue 16.16 degrees, saturation and value 8.16
  int32_t hue, saturation, value;
};
struct sCMYKFix {  // each ink 8.16, 0 .. 0xFF0000
  int32_t c, m, y, k;
};

// Integer HSL of a pixel's red, green and blue.
sHSL rgbToHSL(sBGRA p);
// Writes bytes [0] B, [1] G, [2] R. A hue outside 0..360 is first brought into 0..359.
void hslToRGB(const sHSL& hsl, uint8_t* bgr);

// First fixed form: reads the pixel's red, green and blue; the inverse writes [0] B, [1] G, [2] R.
sHSLFix colorToHSLFix(sBGRA p);
void hslFixToRGB3(const sHSLFix& hsl, uint8_t* bgr);

// Second fixed form: a 32-bit colour whose byte 0 is red; the inverse writes [0] R, [1] G, [2] B.
sHSLFix rgbToHSLFix(uint32_t rgb);
void hslFixToRGB(const sHSLFix& hsl, uint8_t* rgb);

// Fixed HSV of three bytes whose byte 0 is red; the inverse writes [0] R, [1] G, [2] B.
sHSVFix rgbToHSVFix(const uint8_t* rgb);
void hsvToRGBFix(const sHSVFix& hsv, uint8_t* rgb);

// Hue-chroma-luma to [0] B, [1] G, [2] R, in single precision; the conversion of the
// hue, saturation, colour and luminosity blend modes.
void hcyToRGB(const sHCY& hcy, uint8_t* bgr);

// CMYK in 8.16; the RGB side is three bytes whose byte 0 is red.
void cmykToRGB(const sCMYKFix& cmyk, uint8_t* rgb);
sCMYKFix rgbToCMYKFix(const uint8_t* rgb);

}  // namespace zv
