// The current Gaussian blur with a choice of rows, so that the plain rows (taken where the
// processor lacks AVX2) can be checked on any machine.
#pragma once

#include <cstdint>

#include "filters/FilterUtil4.h"

namespace zv {

// The blur of sigma over p's dstRect from its backup; avx2: the AVX2 rows where the
// processor has them, else the plain ones. False when a worker band fails.
bool gaussBlurRows(sFlt4Params* p, float sigma, bool avx2);

}  // namespace zv
