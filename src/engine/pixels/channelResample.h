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

// Reductions of the whole of src into dest (dest's size gives the ratio). They
// return False, doing nothing, when either image is empty.
bool FilterSmallen(const TMTC& src, TMTC& dest);    // box average of cells
bool FilterSmallenHQ(const TMTC& src, TMTC& dest);  // 4 x 4 point samples
// The box average written only into (dx, dy, dx + dw, dy + dh) of dest, clipped
// to dest; False when nothing remains.
bool FilterSmallenPart(const TMTC& src, TMTC& dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh);

// Nearest-neighbour copy of box sbx of src into box dbx of dst, both boxes
// clipped to their images first (the scale follows the clipped boxes).
bool stretchImage(TMTC& dst, const TMTC& src, const sBox& dbx, const sBox& sbx);

// Fills box of dest with src rotated by rot (radians) and zoomed (source pixels
// per destination pixel), dest's centre showing source point cp; places outside
// src become grey 128 with alpha 0.
bool BltRotationPart(const TMTC& src, TMTC& dest, const TPoint& cp, const sBox& box, float rot, float zoom);
bool BltRotation(const TMTC& src, TMTC& dest, const TPoint& cp, float rot, float zoom);

// Turns into another image; False, doing nothing, when dest has not the turned size.
bool FilterRotate180(const TMTC& src, TMTC& dest);
bool FilterRotateRight(const TMTC& src, TMTC& dest);  // clockwise
bool FilterRotateLeft(const TMTC& src, TMTC& dest);   // counter-clockwise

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
