// The compositing loops of the layer unit: a tiled or flat source laid onto a flat or
// tiled destination through one pixel routine, with optional mask, tone and dither.
// The source pixel (box.x + i, box.y + j) lands on dpos + (i, j); the mask is read at
// maskPos + (i, j) and the tone at patPos + (i, j), all from the box's unclipped corner.
//
// Weights: the blt loops hand the routine W x source alpha / 255 (fast), the blend loops
// the whole source pixel with W; a mask value m multiplies the weight by m / 255 (fast),
// the tone value likewise. Uniform source blocks composite their colour and are skipped
// when it is transparent.
#pragma once
#include <cstdint>

#include "document/layers/Layer.h"

namespace zv {

// A pixel routine with parameters of its own, handed back to it with every pixel.
using fptrPixelPutWith = void (*)(const void* self, sBGRA* dst, uint32_t col, uint8_t w);

struct SCompOpts {
  fptrPixelPut4core fn = nullptr;
  // In place of fn: a routine with its parameters (the legacy mixers). Only the per-pixel
  // loops take it, as they take a routine that has no packed row.
  fptrPixelPutWith fnWith = nullptr;
  const void* self = nullptr;
  uint32_t W = 255;  // 0..255
  bool blend = false;
  CBlockVCH* mask = nullptr;           // a tiled mask, or
  const TChannel* flatMask = nullptr;  // a flat one
  TPoint maskPos{0, 0};
  uint8_t outside = 0;  // mask value outside the mask image
  CPatObj* tone = nullptr;
  int32_t toneLevel = 0;
  TPoint patPos{0, 0};
  SDitherState* dither = nullptr;
};

// Returns whether any area was left after clipping.
bool compositeTiledToFlat(TMTC& dst, CBlockVMTC& src, sBox box, TPoint dpos, const SCompOpts& o);
bool compositeFlatToFlat(TMTC& dst, const TMTC& src, sBox box, TPoint dpos, const SCompOpts& o);
bool compositeTiledToTiled(CBlockVMTC& dst, CBlockVMTC& src, sBox box, TPoint dpos, const SCompOpts& o);
bool compositeFlatToTiled(CBlockVMTC& dst, const TMTC& src, sBox box, TPoint dpos, const SCompOpts& o);

}  // namespace zv
