// Row forms of the compositing kernels: the blt loop over one contiguous row, each pixel
// taking kernel(dst[i], src[i], opacity * src[i].A / 255). The hot kernels have packed
// rows (SSE2, AVX2, AVX-512); every packed row gives the bytes of the scalar loop below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/pixel.h"

namespace zv {

using fptrBlendRow = void (*)(sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity);

// The scalar loop, the reference of every packed row.
void blendRowScalar(fptrPixelPut4core kernel, sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity);
// The packed row of a kernel, or none when it has no faster form: the row of the widest
// instruction set the processor has and the kernel has a row for (AVX-512, AVX2, SSE2).
fptrBlendRow findBlendRow(fptrPixelPut4core kernel);
// The rows of one instruction set (the AVX2 and AVX-512 ones must only run where the
// processor has them); each set has a row for the same kernels.
fptrBlendRow findBlendRowSSE2(fptrPixelPut4core kernel);
fptrBlendRow findBlendRowAVX2(fptrPixelPut4core kernel);
fptrBlendRow findBlendRowAVX512(fptrPixelPut4core kernel);
// The few rows that also need AVX-512 VBMI and VNNI (none for most kernels); where the
// processor has them, they come before the AVX-512 ones.
fptrBlendRow findBlendRowAVX512VBMI(fptrPixelPut4core kernel);
// The instruction sets the packed rows of the whole engine may use: the processor's, or
// fewer when the environment's ZV_VECTOR_LEVEL names a level (scalar, sse2, avx2, avx512),
// so that one machine can run what a processor without the wider sets runs. Read once,
// before the first row is chosen. SSE2 is every x86-64 processor's: only the rows that
// have a plain form as well leave it at "scalar". "avx512" is F, BW and VL without the
// later VBMI and VNNI.
enum class EVectorLevel : uint8_t { scalar, sse2, avx2, avx512, all };
EVectorLevel vectorLevelAllowed();
bool cpuHasAVX2();  // with FMA
bool cpuHasAVX512();  // F and BW
bool cpuHasAVX512VBMI();  // F, BW, VBMI and VNNI
bool cpuHasAVX512VNNI();  // F, BW, VL and VNNI
// One row through the packed form when there is one, else the scalar loop.
void blendRow(fptrPixelPut4core kernel, sBGRA* dst, const sBGRA* src, size_t n, uint8_t opacity);

}  // namespace zv
