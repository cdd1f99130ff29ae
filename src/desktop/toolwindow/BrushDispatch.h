// What the tool window sends the sixth-generation engine: the brush record filled from
// the records every engine generation shares, and the size steps of the nib keys.
#pragma once
#include <cstdint>

#include "brush/BrushParam6.h"
#include "brush/penRecords.h"

namespace zv {

class CPenShapeObj;

struct SBrushRecords {
  SStrokeParam stroke{};
  SPenParam pen{};
  SPenAttr attr{};
  SGradeMapParam grade{};
  SPenRenderAttr render{};
};

// The brush record from the shared records and the stroke's colours (0xAARRGGBB); the
// nib's pattern comes from its shape (none: no pattern).
TBrushParam brushParamFromRecords(const SBrushRecords& r, uint32_t color, uint32_t bgcolor,
                                  CPenShapeObj* shape);

// One step of the 46 nib diameters up or down from d (rounded to two decimals first);
// d unchanged when there is no step that way.
float StepNibDiameter(bool up, float d);

}  // namespace zv
