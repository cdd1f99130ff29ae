// Pixel procedures between a layer's tiled image and flat images: writing a
// processed area back only where a selection allows it, soft blur dabs whose colour
// is the mean of the layer around each point, and smoothing a flow image's weakly
// covered edge against the layer.
#pragma once
#include <cstdint>

#include "document/layers/Layer.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"

namespace zv {

// src's box goes to the layer image at dpos (both clipped in place); each pixel is
// handed to fn with the selection value at its paper point as the weight, and only
// where that value is above 0. False when nothing is left after clipping.
bool mixImageWithMask(CLayerData& layer, const TMTC& src, sPos& dpos, sBox& box, const CMaskData& mask,
                      fptrPixelPut4core fn);
// The colour blended by the selection value, the layer's alpha kept.
bool blendImageWithMask(CLayerData& layer, const TMTC& src, sPos& dpos, sBox& box, const CMaskData& mask);
// The same, and the alpha becomes selection value x source alpha / 255.
bool blendImageWithMaskAlpha(CLayerData& layer, const TMTC& src, sPos& dpos, sBox& box,
                             const CMaskData& mask);

// Blur dabs through the put context's image pixel routine: each pixel within
// radius of (cx, cy) gets the mean of the (2n + 1)^2 window of the layer image around
// it, weighted by the distance from the centre and the opacity (0..1). The alpha-
// weighted form skips windows without alpha; the flat form averages plain colours.
// False when the dab misses the target.
bool blurDabFast(const SPutContext& k, TMTC& target, CBlockVMTC& layerImage, int32_t n, float cx, float cy, float radius,
                 float opacity);
bool blurDabFlatFast(const SPutContext& k, TMTC& target, CBlockVMTC& layerImage, int32_t n, float cx, float cy, float radius,
                     float opacity);

// For every pixel of box: with coverage (times the second channel's value / 256
// where that is not 255) below 2 the layer's own pixel, else a 3 x 3 mean of the
// layer whose centre weighs 32 - min(coverage, 31), put opaque into target.
void smoothFlowEdges(TMTC& target, CBlockVMTC& layerImage, const TChannel& coverage, sBox box,
                     const TChannel* second);

}  // namespace zv
