// The brush a new paper paints with until the tool window hands over its own.
#pragma once
#include "brush/BrushParam6.h"

namespace zv {

// A hard, round black pencil six pixels wide at full opacity. `TBrushParam::Init` alone
// gives a faint one-pixel pen that leaves almost nothing on the paper.
TBrushParam newPaperBrush();

}  // namespace zv
