// Block and plane work on the 32-bit layer store: saving, restoring and exchanging
// its alpha plane through a byte grid (the undo of alpha-only edits), the 2 x 2
// reduction of one block into the next reduced level, and halvings in width, height
// or both between two stores of the same block edge (the free transform's working
// copies).
//
// Averages are alpha-weighted: with pixels of alpha a_i and A = sum a_i, each colour
// channel is sum(c_i * a_i) div A; nothing of the colour is written when A = 0.
#pragma once
#include <cstdint>

#include "pixels/dynArray.h"
#include "pixels/vtc.h"

namespace zv {

// ---- alpha plane ----
// box is clipped to the store in place; the grid receives box.w by box.h alpha bytes.
// Commits nothing.
bool alphaToByteImage(SByteImage& grid, CBlockVMTC& img, psBox box);
// The grid's bytes become the alpha of the store's pixels at pos (colour kept); the
// blocks that came out uniform are given back.
bool byteImageToAlpha(const SByteImage& grid, CBlockVMTC& img, const sPos& pos);
// Gives memory to every block of img that byteImageToAlpha(grid, img, pos) writes, so that
// it writes them all; false when one cannot have it (the blocks read as before either way).
bool holdByteImageBlocks(const SByteImage& grid, CBlockVMTC& img, const sPos& pos);
// Exchanges every alpha byte with the grid byte at the same place; the grid must have
// the store's size. Twice restores both. False, both unchanged, when a block finds no memory.
// giveBack: the blocks that came out uniform are given back; a caller that may have to
// trade back keeps them, as the trade back needs their memory again.
bool swapAlphaWithByteImage(SByteImage& grid, CBlockVMTC& img, bool giveBack = true);

// ---- reductions ----
// The 2 x 2 reduction of the committed block src of srcImage (edge U) into the
// committed block dst of dstImage (edge U / 2): alpha (A + 3) >> 2, colour bytes
// unchanged when A = 0.
void reduceBlock32(const CBlockImage& dstImage, psBlockPack dst, const CBlockImage& srcImage,
                   const SBlockPack* src);
// Halvings over the part of src given by rect (widened to whole source blocks):
// destination (x, y) from source (2x, y) and (2x + 1, y); (x, 2y) and (x, 2y + 1); or
// the four of (2x, 2y). Pairs give alpha A >> 1, quads A >> 2; where A = 0 the
// destination pixel is left as it was. dst must have src's block edge; src must be a
// 32-bit store. A null rect means the whole of src.
void mipmapReduceX32(CBlockVMTC& dst, CBlockImage& src, const sRect* rect);
void mipmapReduceY32(CBlockVMTC& dst, CBlockImage& src, const sRect* rect);
void mipmapReduceXY32(CBlockVMTC& dst, CBlockImage& src, const sRect* rect);

}  // namespace zv
