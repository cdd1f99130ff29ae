// Geometry on flat images: reductions into a smaller image, nearest-neighbour
// stretching, rotation with zoom, quarter and half turns into another image,
// and in-place flips and half turns of a box. Rows are reached through the row
// tables, so bottom-up channels and block views turn in their logical
// orientation like top-down images.
#pragma once
#include <cstdint>

#include "pixels/channel.h"
#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

// Reductions of src into dest (dest's size gives the ratio). They return False, doing
// nothing, when either image is empty. The whole of src, by 4 x 4 point samples:
bool FilterSmallenHQ(const TMTC& src, TMTC& dest);
// The box average of cells written only into (dx, dy, dx + dw, dy + dh) of dest, clipped
// to dest; False when nothing remains.
bool FilterSmallenPart(const TMTC& src, TMTC& dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh);

// Fills box of dest with src rotated by rot (radians) and zoomed (source pixels
// per destination pixel), dest's centre showing source point cp; places outside
// src become grey 128 with alpha 0.
bool BltRotationPart(const TMTC& src, TMTC& dest, const TPoint& cp, const sBox& box, float rot, float zoom);

// In place; the box is clipped in place and False means it lay outside.
bool flipTB(TMTC& img, sBox& box);
bool flipLR(TMTC& img, sBox& box);
bool rot180(TMTC& img, sBox& box);
bool flipTB(TMTC& img);
bool flipLR(TMTC& img);
bool rot180(TMTC& img);

bool flipLR(TChannel& ch, sRect& r);
bool flipTB(TChannel& ch, sRect& r);
bool rot180(TChannel& ch, sRect& r);
bool flipLR(TChannel& ch);
bool flipTB(TChannel& ch);
bool rot180(TChannel& ch);

}  // namespace zv
