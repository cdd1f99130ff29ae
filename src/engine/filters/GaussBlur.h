// The current Gaussian blur with a choice of rows, so that the plain rows (taken where the
// processor lacks AVX2) can be checked on any machine.
#pragma once

#include <cstdint>

#include "filters/FilterUtil4.h"

namespace zv {

// The blur of sigma over p's dstRect from its backup, with the rows of `level` or the
// best below it that the processor has: 0 plain, 1 AVX2, 2 AVX2 with the dot-product
// instructions of AVX-512. False when a worker band fails.
bool gaussBlurRows(sFlt4Params* p, float sigma, int32_t level);

// A float r with trunc(float(n) * r) = floor(n / S) for every n in 0 .. 255 S, and true,
// where one is found; else an estimate of 1 / S and false. The opaque rows divide by it.
float gaussOpaqueReciprocal(uint32_t S, bool& exact);

}  // namespace zv
