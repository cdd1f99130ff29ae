// The convolution engines with edge replication, rectangle averages, bilinear sampling
// with optional wrapping and the 3 x 3 matrices of the oldest kernels.
#pragma once
#include <cstdint>
#include <vector>

#include "filters/FilterUtil4.h"

namespace zv {

// A convolution kernel's place relative to the pixel and its size; its weights are
// width x height values in row order.
struct SKernelBox {
  int32_t left, top, width, height;
};

// Each pixel of dstRect of weight m > 0: the kernel over the flow image with its edges
// replicated, channel = clamp(offset + sum / scale, 0, 255) (truncating), put with
// blendPixel (alpha kept). False for an invalid block or a scale of 0.
bool applyConvolution(const sFlt4Params* p, const int32_t* weights, SKernelBox box, int32_t offset,
                      int32_t scale);
// One pixel of it; writes blue, green and red only, nothing when the kernel misses the image.
void convolveAtClamped(sBGRA& out, const TMTC& src, sSize size, int32_t offset, int32_t scale, SKernelBox box,
                       const int32_t* weights, int32_t y, int32_t x);

// The kernel cut to its non-zero weights; the box moves with the cut.
void trimKernel(std::vector<int32_t>& outWeights, SKernelBox& outBox, const int32_t* weights, SKernelBox box);
// Weighted by alpha: channel = clamp(offset + sum(w A c) / sum(w A)), alpha = clamp(offset +
// sum(w A) / sum(w)); true. Without alpha under the kernel: the nearest pixel plus offset,
// false. Nothing written (false) when the kernel misses the image.
bool convolveAtAlphaWeighted(sBGRA& out, const TMTC& src, sSize size, int32_t offset, SKernelBox box,
                             const int32_t* weights, int32_t y, int32_t x);
// The alpha-weighted convolution over dstRect, put with blendPixel under the transparency
// lock, else PutColorLerpAlpha. An all-zero kernel changes nothing (true); a trimmed
// kernel of more than 65536 weights is refused (false).
bool applyConvolutionAlpha(const sFlt4Params* p, const int32_t* weights, SKernelBox box, int32_t offset);

// Alpha-weighted average of a rectangle, row by row in floating point; 0 without alpha.
uint32_t averageRectColorByRows(const TMTC& img, const sRect& r);

// Bilinear sampling at a 16.16 position; pixels outside the image (without wrap) add
// neither colour nor weight; 0 when nothing is weighed.
uint32_t sampleBilinearTMTC(const TMTC& img, int32_t x, int32_t y, bool wrap);
uint32_t sampleBilinearVMTC(CBlockVMTC& img, int32_t x, int32_t y, bool wrap);
inline bool inBounds(int32_t width, int32_t height, int32_t x, int32_t y) {
  return 0 <= x && x < width && 0 <= y && y < height;
}

// The oldest kernels' 3 x 3 matrices of doubles.
using TMatrix3x3 = double[9];
void normalizeMatrix3x3(TMatrix3x3 out, const TMatrix3x3 in);
// Each channel = trunc(clamp(sum of weight x channel, 0, 255)); alpha 0.
uint32_t applyMatrix3x3(const TMatrix3x3 m, const sBGRA px[9]);

}  // namespace zv
