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

}  // namespace zv
