// The toolkit's own colour library: RGB to and from HSV and HLS in single precision,
// byte-exact reverse conversions for the picker gradients, 32-bit colour packing, and
// the four blend callbacks every drawing primitive of TMemoryGraphic takes.
//
// Hue is an angle in radians. The reverse conversions quantise it to 1536 steps per
// turn (256 per 60-degree sector), so every gradient a picker draws hits the same
// bytes whatever the size of the field.
#pragma once
#include <cstdint>

#include "pixels/pixel.h"

namespace zv {

// The platform colour: red in bits 0..7, blue in bits 16..23 (the reverse of TColor32).
using TColor = uint32_t;
// (byte in the image, byte painted, rate 0..1) -> new byte.
using TBlendProc = uint8_t (*)(uint8_t BG, uint8_t FG, float a);
// A density profile over a normalised distance.
using TMapProc = float (*)(float x);

// The step index 0..1535 of a hue in radians.
int32_t HueStep(float H);

void RGBToHSV(float R, float G, float B, float& H, float& S, float& V);
void RGBToHLS(float R, float G, float B, float& H, float& S, float& L);
void HSVToRGB(float H, float S, float V, float& R, float& G, float& B);
void HLSToRGB(float H, float L, float S, float& R, float& G, float& B);
void HSVToRGBBytes(float H, float S, float V, uint8_t& R, uint8_t& G, uint8_t& B);
void HLSToRGBBytes(float H, float L, float S, uint8_t& R, uint8_t& G, uint8_t& B);

constexpr TColor32 MakeColor32(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}
// Bytes 0 and 2 exchanged, the top byte cleared.
constexpr uint32_t SwapRedBlue(uint32_t c) {
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
constexpr TColor32 Color32FromColorAlpha(TColor c, uint8_t a) {
  return SwapRedBlue(c) | uint32_t(a) << 24;
}
// TColor -> TColor32 is opaque.
constexpr TColor32 Color32FromColor(TColor c) {
  return Color32FromColorAlpha(c, 255);
}
constexpr uint8_t AlphaOf(TColor32 c) {
  return uint8_t(c >> 24);
}
constexpr TColor32 WithAlpha(TColor32 c, uint8_t a) {
  return (c & 0x00FFFFFFu) | uint32_t(a) << 24;
}

// The blend callbacks.
uint8_t BlendKeep(uint8_t BG, uint8_t FG, float a);
uint8_t BlendReplace(uint8_t BG, uint8_t FG, float a);
uint8_t BlendLinear(uint8_t BG, uint8_t FG, float a);

// Each of the four bytes blended linearly from C0 toward C1.
TColor32 LerpColor32(TColor32 C0, TColor32 C1, float t);

// The airbrush profile's density at normalised distance t, with a flat core AFlat and
// a constant floor AAdd; 0..1.
float AirMapDensity(TMapProc Map, float t, float AFlat, float AAdd);

}  // namespace zv
