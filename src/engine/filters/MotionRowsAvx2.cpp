// AVX2 form of the motion blur's rows, eight pixels at a time. Where the weights total a
// power of two up to 256 the sums fit 16-bit lanes and the quotient is a shift; otherwise
// the sums take 32-bit lanes and the quotient a float estimate, put right by its
// remainder. Exact integer results either way, so the bytes equal the scalar row's.
// The header (and the pixel classes it brings, with their inline code) comes before the
// target switch, so no inline function is built for AVX2 and picked for other callers.
#include "filters/MotionRows.h"

#include "platform/Avx2Begin.inc"

namespace zv {

#define MOTION_NAME(f) f##AVX2
#include "filters/MotionRowsSimd.inc"
#undef MOTION_NAME

}  // namespace zv

#include "platform/Avx2End.inc"
