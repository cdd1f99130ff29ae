// Row forms of the compositing kernels: the blt loop over one contiguous row, each pixel
// taking kernel(dst[i], src[i], opacity * src[i].A / 255). The hot kernels have packed
// SSE2 rows; every packed row gives the bytes of the scalar loop below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/pixel.h"

namespace zv {

using fptrBlendRow = void (*)(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity);

// The scalar loop, the reference of every packed row.
void blendRowScalar(fptrPixelPut4core kernel, sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity);
// The packed row of a kernel, or none when it has no faster form: the AVX2 row when the
// processor has AVX2 and the kernel has one, else the SSE2 row.
fptrBlendRow findBlendRow(fptrPixelPut4core kernel);
// The rows of one instruction set (the AVX2 ones must only run where AVX2 exists).
fptrBlendRow findBlendRowSSE2(fptrPixelPut4core kernel);
fptrBlendRow findBlendRowAVX2(fptrPixelPut4core kernel);
bool cpuHasAVX2();
// One row through the packed form when there is one, else the scalar loop.
void blendRow(fptrPixelPut4core kernel, sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity);

}  // namespace zv
