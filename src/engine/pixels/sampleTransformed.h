// Area-average sampling kernels of the free transform. Every destination pixel
// is mapped back (by the caller) to an axis-aligned footprint in the source and
// receives the source's alpha-weighted average over it. The kernels only
// integrate: they neither build footprints nor clip them, so a footprint must lie
// inside its source image (the far edges of the floating-point kernel excepted).
#pragma once
#include <cstdint>

#include "pixels/channel.h"
#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

// Four single-precision lanes in the order B·A, G·A, R·A, A (16-byte aligned so
// that the packed steps can load and store it whole).
struct alignas(16) SAccum4 {
  float v[4];
};

// Accumulator steps. A pixel's colour is weighted by its alpha (or by alpha times
// a mask byte / 255); w is a pixel's share of the footprint.
void clearAccumulator(SAccum4& acc);
void accumulatePremul(SAccum4& acc, sBGRA p);
void accumulatePremulWeighted(SAccum4& acc, sBGRA p, float w);
void accumulateMasked(SAccum4& acc, sBGRA p, uint8_t m);
void accumulateMaskedWeighted(SAccum4& acc, sBGRA p, uint8_t m, float w);
void accumulateScaled(SAccum4& acc, const SAccum4& other, float w);
void scaleAccumulator(SAccum4& acc, float w);
// Writes round(C / A) per colour and round(A / t) as alpha (ties to even,
// saturated); leaves dst alone when no alpha was gathered.
void storeAreaAverage(sBGRA* dst, const SAccum4& acc, float t);

// Footprints are sRects in 1/64 source pixel, right and bottom exclusive.
void sampleTransformedImageHQ(sBGRA* dst, const TMTC& src, const sRect& fp);
// The source weighted by a mask channel of the source's geometry.
void sampleTransformedArea(sBGRA* dst, const TMTC& src, const TChannel& mask, const sRect& fp);
// first points at the source pixel (fp.x0 >> 6, fp.y0 >> 6); stride counts pixels.
void sampleTransformedImage(sBGRA* dst, const sBGRA* first, intptr_t stride, const sRect& fp);
void sampleTransformedRowX(sBGRA* dst, const sBGRA* first, const sRect& fp);
void sampleTransformedRowY(sBGRA* dst, const sBGRA* first, intptr_t stride, const sRect& fp);
void sampleTransformedChannel(uint8_t* dst, const TChannel& src, const sRect& fp);

// A footprint in source pixels; the average is composited over dst. The far
// edges of fp are limited to the image in place.
void sampleTransformedArea32(sBGRA* dst, const TMTC& src, sFRect& fp);
// The store of sampleTransformedArea32; its accumulator lanes are R·A, G·A, B·A, A.
void storeAreaAverageOver(sBGRA* dst, const float acc[4], float t);

// Plain scalar twins of the packed kernels above; they give identical bytes.
namespace scalar {
void sampleTransformedImageHQ(sBGRA* dst, const TMTC& src, const sRect& fp);
void sampleTransformedArea(sBGRA* dst, const TMTC& src, const TChannel& mask, const sRect& fp);
void sampleTransformedImage(sBGRA* dst, const sBGRA* first, intptr_t stride, const sRect& fp);
void sampleTransformedRowX(sBGRA* dst, const sBGRA* first, const sRect& fp);
void sampleTransformedRowY(sBGRA* dst, const sBGRA* first, intptr_t stride, const sRect& fp);
}  // namespace scalar

}  // namespace zv
