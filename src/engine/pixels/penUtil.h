// The pen-tip canvas: the patch of an image under a brush tip placed at a
// sub-pixel centre, grabbed with edge clamping so that a tip near the border sees
// the border pixels repeated. The rubbing pens pick colour up from it.
#pragma once
#include <cstdint>

#include "pixels/channel.h"

namespace zv {

class CPenTC : public TMTC {
 public:
  sBox imgBox{0, 0, 0, 0};  // the patch in the coordinates of the image it came from
  TPointF center{0, 0};     // the tip centre as passed
  sSize iszR{0, 0};         // half-size of the patch: ceil(r) + 3
  sFSize fszR{0, 0};        // the radius as passed
  TPointF fracOfs{0, 0};    // x - floor(x), y - floor(y) of the centre

  CPenTC() { clear(); }

  // Forgets the tip (the patch's place and fraction stay).
  void clear();
  // Places a tip of radius r at (x, y) on tc and grabs the patch under it; false
  // when the patch cannot be sized. Patch pixel (i, j) is tc's pixel
  // (imgBox.x + i, imgBox.y + j), clamped into tc; the centre pixel is (iszR.x, iszR.y).
  bool init(const TMTC& tc, float x, float y, float r);
  // Sizes the patch to imgBox and fills it from tc with edge clamping.
  bool grabTip(const TMTC& tc);
  // Top-left offset inside the patch of a tip of radius r; false when the tip is
  // wider than the patch.
  bool getOffset(sSize& ofs, float r) const;
  // The same for a tip size per axis in 16.16 fixed point.
  bool getOffset(sSize& ofs, const sFXSize& fsz) const;
};

}  // namespace zv
