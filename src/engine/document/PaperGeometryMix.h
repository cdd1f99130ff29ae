// Pixel procedures between a layer's tiled image and flat images: soft blur dabs
// whose colour is the mean of the layer around each point.
#pragma once
#include <cstdint>

#include "document/layers/Layer.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"

namespace zv {

// Blur dabs through the put context's image pixel routine: each pixel within
// radius of (cx, cy) gets the mean of the (2n + 1)^2 window of the layer image around
// it, weighted by the distance from the centre and the opacity (0..1). The alpha-
// weighted form skips windows without alpha; the flat form averages plain colours.
// False when the dab misses the target.
bool blurDabFast(const SPutContext& k, TMTC& target, CBlockVMTC& layerImage, int32_t n, float cx, float cy, float radius,
                 float opacity);
bool blurDabFlatFast(const SPutContext& k, TMTC& target, CBlockVMTC& layerImage, int32_t n, float cx, float cy, float radius,
                     float opacity);

}  // namespace zv
