// Per-pixel colour arithmetic that every store, brush, filter and blend kernel rests on:
// the exact division by 255, the two product tables, luminance, byte-order helpers and
// the put routines that blits take as routine pointers.
//
// Division by 255. A byte product x = a*b lies in 0..65025. x/255 is computed as
// (x * 32897) >> 23: 32897 / 2^23 = 1/255 * (1 + 1/65280), so the product overshoots
// x/255 by x/(255*65280) < 1/255 for x <= 65025 and floor() never moves up a step.
// The products stay in unsigned 32-bit arithmetic: the largest one any kernel forms,
// 2*255*255 * 32897 = 4,278,254,850, still fits. Beyond 65025 the form is no longer
// exact, and the kernels that use it there (the doubled products of the light modes)
// say so.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

// The multiply-and-shift division by 255 (see the head of this file).
constexpr uint32_t div255(uint32_t x) {
  return (x * 32897u) >> 23;
}
// 255 * 32897: the weighted mix (a*w*32897 + b*(kMix255 - w*32897)) >> 23 folds the
// complementary weight into one product.
constexpr uint32_t kMix255 = 8388735u;
// Two weights 0..255 combined into one.
constexpr uint32_t mulW(uint32_t a, uint32_t b) {
  return div255(a * b);
}

// ---- product tables --------------------------------------------------------------
// Indexed row * 256 + column; the row is a weight 0..255, the column a colour value.
// mulTable255[i*256 + j]    = floor(i * j / 255)                  (exact division)
// invMulTable255[i*256 + j] = 255 - floor(i * (255 - j) / 255)    (j lerped from white by i)
// Written by the build into read-only data.
extern const uint8_t mulTable255[65536];
extern const uint8_t invMulTable255[65536];

// ---- scalar arithmetic -----------------------------------------------------------
inline uint8_t mul255(uint32_t a, uint32_t b) {
  return static_cast<uint8_t>(div255(a * b));
}
// (a*c + b*(255 - c)) / 255 for bytes a, b and weight c.
inline uint8_t blendByte(uint32_t a, uint32_t b, uint32_t c) {
  return static_cast<uint8_t>((a * c * 32897u + b * (kMix255 - c * 32897u)) >> 23);
}
inline void blendByteInPlace(uint8_t& dst, uint32_t v, uint32_t w) {
  dst = blendByte(v, dst, w);
}
// Luminance with weights 19595 + 38469 + 7472 = 65536, so white gives exactly 255.
inline uint8_t luminance(sBGRA p) {
  return static_cast<uint8_t>((p.R * 19595u + p.G * 38469u + p.B * 7472u) >> 16);
}
// The same for any integers (differences too); the shift floors negative sums.
inline int32_t luminance3(int32_t r, int32_t g, int32_t b) {
  return (r * 19595 + g * 38469 + b * 7472) >> 16;
}
// Squared distance of the colour channels; alpha is ignored.
int32_t colorDistanceSq(sBGRA a, sBGRA b);

// ---- byte order and copying ------------------------------------------------------
uint32_t swapRBValue(uint32_t c);

// ---- put routines (fptrPixelPut4core) ---------------------------------------------
// Unless said otherwise they change blue, green and red and leave the alpha byte alone.
void blendPixel(sBGRA* dst, uint32_t col, uint8_t w);
void blendPixelSIMD(sBGRA* dst, uint32_t col, uint8_t w);
// blendPixel over n pixels in a row at one weight, with the same bytes.
void blendPixelRow(sBGRA* dst, uint32_t col, uint8_t w, size_t n);
void putColor(sBGRA* dst, uint32_t col, uint8_t w);  // all four bytes, whatever w
void mixMultiply(sBGRA* dst, uint32_t col, uint8_t w);
void mixAdd(sBGRA* dst, uint32_t col, uint8_t w);
void mixSubtract(sBGRA* dst, uint32_t col, uint8_t w);

// ---- 8-bit mixes (fptrMixPixel1) ---------------------------------------------------
void putByte(uint8_t* dst, uint8_t a);
void putByteInverted(uint8_t* dst, uint8_t a);
void putByteMax(uint8_t* dst, uint8_t a);
void putByteMul(uint8_t* dst, uint8_t a);

// ---- the two-step mix record of the legacy mixers -------------------------------------
// bsMixTypeFlag is a set of these bits.
enum : uint8_t {
  mtfNega = 1u << 0,
  mtfComplex = 1u << 1,
  mtfInitGray = 1u << 2,
  mtfInitSrc = 1u << 3,
  mtfHLS = 1u << 4,
  mtfNeutral = 1u << 5,
  mtfNopSrcTP = 1u << 6,
};
using bsMixTypeFlag = uint8_t;

struct sTCMixParam {
  sBGRA c0;  // the colour a translucent destination is first laid onto
  bsMixTypeFlag flags;
  fptrPixelPut4core fnPut1;  // lays the destination over the working pixel
  fptrPixelPut4core fnPut2;  // lays the source over the working pixel
};

}  // namespace zv
