// Growing and shrinking a selection mask by a number of pixels: every pixel takes
// the largest (grow) or smallest (shrink) selection value within a rounded-square
// neighbourhood, so anti-aliased edges keep their grey levels. The amount dialog
// belongs to the desktop program; these are the engine routines it leads to.
#pragma once
#include <cstdint>
#include <vector>

#include "pixels/channel.h"
#include "pixels/exUtils.h"

namespace zv {

class CMaskData;

// The most pixels one grow or shrink goes: the amount the painter may ask for, and so
// all a recording of it ever holds. The neighbourhood's work and memory grow with it.
constexpr int32_t kSelectGrowMax = 32;

// The vertical reach K(d) of the neighbourhood of radius n for d = -n .. n.
std::vector<int32_t> MakeReachTable(int32_t n);

// dest receives the grown (shrunk) mask; viewPos the view position at which it
// is to be placed. reserved is carried for the recording and changes nothing.
// False for a mask without an image, a count below 1, or when memory runs out.
bool calcSelectionGrow(TChannel& dest, CMaskData* mask, int32_t count, TPoint& viewPos, int32_t reserved);
bool calcSelectionShrink(TChannel& dest, CMaskData* mask, int32_t count, TPoint& viewPos, int32_t reserved);

// The kernel on flat buffers, exposed for the tests and the benchmark: src is
// w x h bytes (row-major, rows of w), read as 0 outside; out receives w x h.
bool growShrinkRows(const uint8_t* src, int32_t w, int32_t h, int32_t n, bool grow, uint8_t* out);

}  // namespace zv
