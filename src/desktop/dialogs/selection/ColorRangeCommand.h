// The select-by-colour-range command of a document window: the dialog over the
// active layer (or the visible picture), then one recorded selection step.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "selection/ColorMask.h"

namespace zv {

class TDrawWindow;

// ask: the dialog (the program's, or a test's stand-in); true with the colours.
using ColorRangeAsk = std::function<bool(const TMTC& layer, const TMTC& visible, uint32_t drawColor,
                                         SColorMask& param, std::vector<SPicCol>& cols)>;
// False when the window refuses an edit, the layer is missing, the selection leaves
// nothing of the layer (a warning says so), the dialog is cancelled or the paper refuses.
bool selectColorRange(TDrawWindow& w, int32_t idx, const ColorRangeAsk& ask = {});

}  // namespace zv
