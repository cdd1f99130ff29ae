// The plain routines the free transform shares: rounding and bounds of the frame's
// corners, the bicubic weight table, the samplers that read a tiled image at a position
// in 1/64 pixel (a pixel's centre lies at 64 k + 32), the mix between two ripmap levels,
// the ripmap interpolation weight, the 8 x 8 solver and the four-point homography.
// Nothing here holds state but the weight table, which is built once and then only read.
#pragma once
#include <cstdint>
#include <cstring>

#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

class CBlockVMTC;
class CBlockVCH;

// Halves away from zero; values past the 32-bit range saturate.
int32_t roundOff(float x);

struct sRectF {
  float x0, y0, x1, y1;
};
// The rounded (roundOff) and the exact bounds of four points.
sRect calcPointsRect(const TPointF* p4);
sRectF calcPointsRectF(const TPointF* p4);

// 64 phases of four cubic-convolution taps (a = -1); each row sums to 1.
using TBicubicTable = float[64][4];
const TBicubicTable& bicubicTable();
void initBicubicTable();

// Where sqrt(x) lies inside its power-of-two octave, on a 0..255 scale (1..253 in
// practice), from six integer bisection steps on the float's mantissa. Inline: the
// anisotropic map calls it twice per pixel.
inline int32_t calcRipmapInterpolate(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  // The mantissa with its leading one in the top bit; an odd exponent halves it, so
  // that the square root below lands in [2^15, 2^16) for every octave.
  uint32_t m = (bits << 8) | 0x80000000u;
  if ((bits >> 23) & 1u) m >>= 1;
  uint32_t a = 49152;
  for (uint32_t s = 8192; s >= 256; s >>= 1) a = m < a * a ? a - s : a + s;
  return (int32_t(255 * a) - 8355840) >> 15;
}

// Samplers at a position (px, py) in 1/64 pixel.
void calcBilinearValue(uint8_t& ADst, CBlockVCH& ASrc, int32_t px, int32_t py);
void calcBicubicValue(uint8_t& ADst, CBlockVCH& ASrc, int32_t px, int32_t py, uint8_t AOutside);
using TCalcBilinearColorProc = void (*)(sBGRA& ADstColor, CBlockVMTC& ASrcRipmap, TPoint ARipmapPos);
// Older procedures: clamped neighbours, each byte on its own.
void calcBilinearColor(sBGRA& ADstColor, CBlockVMTC& ASrcRipmap, TPoint ARipmapPos);
// Current procedure: neighbours outside are transparent, colours weighted by alpha.
void calcBilinearColorAlpha(sBGRA& ADstColor, CBlockVMTC& ASrcRipmap, TPoint ARipmapPos);
void calcBicubicColor(sBGRA& ADstColor, CBlockVMTC& ASrc, TPoint APos);
// Each byte (P wp + Q wq) / 255, the sum kept in 16 bits and saturated.
sBGRA mixColorByWeight(sBGRA P, sBGRA Q, uint32_t wp, uint32_t wq);

// In-place Gauss-Jordan inverse with partial pivoting; false when singular.
bool invertMatrix8(float (&a)[8][8]);
// The homography that maps the four sources U onto the four targets X, coordinates divided
// by 2^ALevel and, with ARelative, taken relative to X[0]; false (h untouched) when singular.
bool calcHomography(const TPointF* X, const TPointF* U, int32_t ALevel, bool ARelative, float (&h)[8]);

}  // namespace zv
