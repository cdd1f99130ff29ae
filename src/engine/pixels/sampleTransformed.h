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

// Footprints are sRects in 1/64 source pixel, right and bottom exclusive.
void sampleTransformedImageHQ(sBGRA* dst, const TMTC& src, const sRect& fp);
// The source weighted by a mask channel of the source's geometry.
void sampleTransformedArea(sBGRA* dst, const TMTC& src, const TChannel& mask, const sRect& fp);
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
}  // namespace scalar

}  // namespace zv
