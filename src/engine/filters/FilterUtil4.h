// What every filter kernel shares: the working block the filter core fills before each
// kernel call, the kernel type, the selection weights, and the support routines that
// carry the per-pixel colour adjustments (the table passes), the restore routines, the
// Gaussian weight tables and the small integer helpers.
//
// Kernels read the unfiltered pixels from the flow image (flowTC, the flat copy of the
// layer), write the layer's tiled store (layerTC) in place only inside dstRect, and
// weight each pixel by fnEffectMask: a pixel of weight 0 is left alone.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

class CBlockVMTC;
class CMaskData;
class TMTC;
class TChannel;

// The weight 0..255 of layer pixel (x, y); layerPos is the layer's view offset.
using fptrEffectMaskOnLayer = int32_t (*)(const CMaskData* mask, TPoint layerPos, int32_t x, int32_t y);

// What the filter core hands a kernel of kernelWritesWholeLayer in place of a backup copy
// (a whole layer, no selection, the layer as it stood): the layer's committed blocks that
// lie wholly inside its image and are marked here hold memory not yet written, and each
// one's pixels before the filter are in the backup's block of the same place, `old`.
// The kernel reads the old pixels there and writes every pixel of those blocks, and says
// so by setting taken; or it calls fillExchangedBlocks first and works in place.
struct SFltExchanged {
  CBlockVMTC* old = nullptr;
  int32_t columns = 0;
  std::vector<uint8_t> blocks;  // 1 at row * columns + column: the block is exchanged
  mutable std::atomic<bool> taken{false};
  bool at(int32_t column, int32_t row) const {
    return column >= 0 && row >= 0 && column < columns &&
           blocks[size_t(row) * size_t(columns) + size_t(column)] != 0;
  }
};

struct sFlt4Params {
  CBlockVMTC* layerTC = nullptr;  // written in place
  TLayerMode layerMode = LM_STD;
  TPoint layerPos{0, 0};  // the layer's view offset
  bool layerPrt = false;  // transparency lock: kernels keep each pixel's alpha
  const CMaskData* maskData = nullptr;
  sRect maskRect{0, 0, 0, 0};    // the filter rectangle, layer image coordinates
  CBlockVMTC* bkupTC = nullptr;  // the layer as it was before the filter
  TMTC* flowTC = nullptr;        // the unfiltered flat copy of the layer
  TChannel* flowCh = nullptr;    // its alpha channel
  sRect dstRect{0, 0, 0, 0};     // what the kernel must produce
  fptrEffectMaskOnLayer fnEffectMask = nullptr;
  const SFltExchanged* exchanged = nullptr;  // see SFltExchanged; none normally
};

// Copies the old pixels of every exchanged block into the layer's block, so that a kernel
// handed exchanged blocks can work in place after all; sets taken.
void fillExchangedBlocks(const sFlt4Params* p);
// For a kernel that puts each pixel of `written` once, through the row puts of
// FilterRowPut.h, and reads the layer nowhere else: when `written` is the whole layer at
// full weight the exchanged blocks are its to write (those puts take the old pixels from
// the backup's blocks) and taken is set; otherwise their old pixels are copied back first.
// Call it before the first put and on every way out that returns true.
void claimExchangedBlocks(const sFlt4Params* p, const sRect& written);

// A kernel: the working block, the parameter record and its length in bytes.
using fptrFilter4 = bool (*)(sFlt4Params* param, const void* obj, int32_t len);

// Weight of the selection at the layer pixel (0 outside the selection's image).
int32_t effectMaskBySelection(const CMaskData* mask, TPoint layerPos, int32_t x, int32_t y);
// 255 everywhere.
int32_t effectMaskFull(const CMaskData* mask, TPoint layerPos, int32_t x, int32_t y);

// The size the kernels work in: the layer store's, within the flow image (the flow may be
// larger than the layer, rounded up to whole blocks; what lies beyond is not the layer's).
sSize layerWorkSize(const sFlt4Params* p);
// dstRect cut to the layer store and to the flow image; false when nothing is left.
bool workRect(const sFlt4Params* p, sRect& d);
// A flat copy of the flow image over layerWorkSize; an image that is not enabled when the
// memory cannot be had.
std::unique_ptr<TMTC> flatFlowCopy(const sFlt4Params* p);

// The effect mask's weight at layer pixel (x, y), at most 255.
inline int32_t maskWeightAt(const sFlt4Params* p, int32_t x, int32_t y) {
  return std::min(p->fnEffectMask(p->maskData, p->layerPos, x, y), 255);
}

// Every store and image set, and both rectangles with a positive area.
bool isValidFlt4Params(const sFlt4Params* p);
// Halves away from zero.
int32_t fltRoundHalfAway(double x);

// A channel table: per input value, the new blue, green, red and alpha (pixel byte order).
struct SChannelTable {
  sBGRA e[256];
};
// Identity alpha column, the same value in blue, green and red.
SChannelTable grayChannelTable(const uint8_t v[256]);

// The three table passes over dstRect; the new colour goes in with the pixel's weight,
// through blendPixel when keepAlpha, else PutColorLerpAlpha. False for an invalid block.
//   applyChannelTable:   (t[B].B, t[G].G, t[R].R, t[A].A)
//   applyLumaColorTable: t[Y] (all four bytes)
//   applyLumaRGBTable:   blue, green, red of t[Y], alpha t[A].A
bool applyChannelTable(const sFlt4Params* p, const SChannelTable& t, bool keepAlpha);
bool applyLumaColorTable(const sFlt4Params* p, const sBGRA t[256], bool keepAlpha);
bool applyLumaRGBTable(const sFlt4Params* p, const SChannelTable& t, bool keepAlpha);

// Kernels of no record (len 0): transparent black, or the flow's pixel, put into every
// pixel of dstRect with PutColorLerpAlpha and the pixel's weight.
bool clearEffectArea(sFlt4Params* p, const void* obj, int32_t len);
bool restoreFromFlow(sFlt4Params* p, const void* obj, int32_t len);

// Each of blue, green, red of p = round(t p + (1 - t) q) in single precision; alpha kept.
void lerpColorRGB(sBGRA& p, sBGRA q, float t);
// alpha of p = round(alpha t), limited to 0..255.
void scaleAlpha(sBGRA& p, float t);

// Gaussian weights. Taps: 2r + 1 entries trunc(float(exp(-k^2 / (2 sigma^2))) * 2048)
// for k = -r..r, not normalised; nothing for r < 0.
std::vector<int32_t> buildGaussTaps(int32_t r, float sigma);
// Two normalised tables as long as the width and the height, centred at n / 2, in 16.16,
// with their reaches (the last distance whose weight is at least 0.01, plus one).
void buildGaussTables(std::vector<int32_t>& tableX, std::vector<int32_t>& tableY, int32_t width,
                      int32_t& reachX, int32_t& reachY, int32_t height, float sigma);
void buildGaussTablesFloat(std::vector<float>& tableX, std::vector<float>& tableY, int32_t width,
                           int32_t& reachX, int32_t& reachY, int32_t height, float sigma);

// a mod n with a result in 0..n-1 for negative a too.
int32_t modWrap(int32_t a, int32_t n);

// The random draws of a filter run, seeded from its record so that a replay draws the
// same sequence; each run holds its own. state = state * 134775813 + 1, the draw the
// high 32 bits of state * n.
struct TFilterRandom {
  uint32_t seed;
  // A draw in [0, n).
  uint32_t operator()(uint32_t n) {
    seed = seed * 134775813u + 1u;
    return uint32_t((uint64_t(seed) * n) >> 32);
  }
};

// Alpha-weighted average colour of a rectangle of a flat image (64-bit sums); 0 when
// the rectangle holds no alpha.
uint32_t averageRectColor(const TMTC& img, const sRect& r);

// The number of worker threads the threaded kernels split into (at least 1). Tests and
// benchmarks may set it; 0 goes back to the processor count.
int32_t filterCPUCount();
void setFilterCPUCount(int32_t n);
inline int32_t CPUCount() {
  return filterCPUCount();
}

}  // namespace zv
