// The oldest pen's blur dab: the flow image takes the layer's local mean colour
// inside a circle, fading toward the rim. It reads the layer and writes the flow
// image, so dabs along a line never blur their own output.
#pragma once
#include <cstdint>

namespace zv {

class TMTC;
class CBlockVMTC;

// n: half-size of the averaging box (0 counts as 1); centre and radius in pixels.
void blurCircleDab(TMTC& dst, CBlockVMTC& src, int32_t n, float x, float y, float radius);

}  // namespace zv
