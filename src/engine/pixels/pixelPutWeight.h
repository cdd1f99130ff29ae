// What the installed 32-bit per-pixel routine lets through, for painting that must know it
// before it puts (lifting a clear pixel's alpha to the coverage).
#pragma once
#include <cstdint>

namespace zv {

// The weight the installed 32-bit routine hands its put at (x, y) for weight c: c scaled by
// the selection and the screen tone when the routine goes through them, else c.
uint8_t installedPixel4Weight(int32_t x, int32_t y, uint8_t c);

}  // namespace zv
