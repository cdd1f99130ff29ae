// Mask operations of the 8-bit tiled store: the members declared in vch.h under
// "Mask operations", and the steps that build the reduced levels of a mask.
#pragma once
#include <cstdint>

#include "pixels/vch.h"

namespace zv {

// One block of the next mask level: each destination pixel (x, y) of the
// destination block's unit is (s(2x, 2y) + s(2x+1, 2y) + s(2x, 2y+1) + s(2x+1, 2y+1)) >> 2.
// Both blocks must be committed (each a record of its image); the source unit is
// twice the destination's.
void reduceBlock8(const CBlockVCH& dstImage, psBlockPack dstBlock, const CBlockVCH& srcImage,
                  const SBlockPack* srcBlock);

// Halvings between two stores of the same block edge over rect of src (widened to
// whole block pairs; null means all of src): half the width, half the height or
// both. An uncommitted source block of value 0 leaves its part of dst as it was;
// on a halved axis an odd last pixel is copied unchanged.
void mipmapReduceX(CBlockVCH& dst, CBlockVCH& src, const sRect* rect);
void mipmapReduceY(CBlockVCH& dst, CBlockVCH& src, const sRect* rect);
void mipmapReduceXY(CBlockVCH& dst, CBlockVCH& src, const sRect* rect);

}  // namespace zv
