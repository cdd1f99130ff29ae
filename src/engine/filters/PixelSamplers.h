// Bilinear samplers of a flat 32-bit image at 16.16 positions, weighted by alpha, with
// three ways to find the right and lower neighbours at the image's edge (clamped,
// wrapped, wrapped within a power-of-two size), and the area sampler of the one-pixel
// square around a point. The integer part of a position must lie inside the image.
#pragma once
#include <cstdint>

#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

class TMTC;
class CScaleImageTMTC;

// The fraction of a 16.16 position in 12 bits, rounded: 4096 for one that rounds up to
// the next whole pixel.
inline uint32_t frac12(uint32_t v) {
  return ((v >> 4) & 0xFFF) + ((v >> 15) & 1);
}

// The four sums of a sample; tap weights add up to 2^24.
struct SBilinearSums {
  uint32_t A = 0, R = 0, G = 0, B = 0, M = 0;
};
void accumulateBilinearTap(SBilinearSums& s, uint32_t t, sBGRA px);
// Transparent white when no tap carried alpha.
uint32_t bilinearResult(const SBilinearSums& s);

uint32_t sampleEdgeBilinear(const TMTC& img, uint32_t x, uint32_t y);
// The alpha-weighted mean of the samples at P and Q.
uint32_t sampleEdgeBilinear2(const TMTC& img, TPoint P, TPoint Q);
// The same over a picture of W x H given by its rows, rows[i - base] for each row i the
// points read.
uint32_t sampleEdgeBilinear2(const sBGRA* const* rows, int32_t base, int32_t W, int32_t H, TPoint P, TPoint Q);
uint32_t sampleWrapBilinear(const TMTC& img, uint32_t x, uint32_t y);
uint32_t sampleWrapBilinearPow2(const TMTC& img, uint32_t x, uint32_t y);
uint32_t sampleWrapBilinearPow2Float(const TMTC& img, uint32_t x, uint32_t y);

// The remainder of x by m brought into 0..m.
double floatModPositive(double x, double m);

// The routine that mixes a sample toward a second colour by the covered share t.
using fptrFadeBlend = void (*)(sBGRA& p, sBGRA q, float t);
// The average of the one-pixel square centred at pos (16.16) under the sampler's source,
// the square clamped into bounds shrunk by half a pixel on the far sides; when part of
// the square was cut off the blend routine gets (out, out, covered share).
void samplePixelFade(sBGRA& out, CScaleImageTMTC& sampler, fptrFadeBlend blend, const sRect& bounds,
                     TPoint pos);
// The same averaged with the colours weighted by alpha.
void samplePixelFade2(sBGRA& out, CScaleImageTMTC& sampler, fptrFadeBlend blend, const sRect& bounds,
                      TPoint pos);

// The plain average of rect (16.16) under the sampler's source, rect clamped into
// bounds; nothing covered gives def, and a partly covered rect has the blend routine
// mix the sample toward def by the covered share.
void sampleAreaWithDefault(sBGRA& out, sBGRA def, CScaleImageTMTC& sampler, fptrFadeBlend blend,
                           const sRect& bounds, const sRect& rect);
// The same over the one-pixel square centred at pos.
void samplePixelWithDefault(sBGRA& out, sBGRA def, CScaleImageTMTC& sampler, fptrFadeBlend blend,
                            const sRect& bounds, TPoint pos);

}  // namespace zv
