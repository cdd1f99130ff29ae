// The Gaussian blur's weighted sums with the dot-product instructions of AVX-512 (on
// 256-bit lanes), chosen at run time where the processor has them: one instruction takes
// the products of a pair of sources and adds them, where AVX2 takes two. Integer sums
// wrap alike, so these give the AVX2 sums bit for bit.
//
// This file is compiled for that instruction set as a whole; the standard headers come
// before the target switch, and nothing it builds is shared with other files.
#include <cstddef>
#include <cstdint>

#ifndef __clang__
#pragma GCC target("avx2,avx512vl,avx512vnni")
#endif
#include <immintrin.h>

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512vl,avx512vnni"))), apply_to = function)
#endif

namespace zv {

#define GAUSS_DOT(s, x, w) _mm256_dpwssd_epi32((s), (x), (w))
#define GAUSS_NAME(f) f##VNNI
#include "filters/GaussPairSums.inc"
#undef GAUSS_DOT
#undef GAUSS_NAME

}  // namespace zv

#ifdef __clang__
#pragma clang attribute pop
#endif
