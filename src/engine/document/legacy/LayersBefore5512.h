// The commands on a list of layers as documents before 5512 recorded them: a mirrored or
// turned layer keeps only its title of the old layer's attributes, and the command
// records its older code.
#pragma once
#include <cstdint>
#include <vector>

namespace zv {

class TPaper;

// kind: 0 mirror left-right, 1 mirror top-bottom, 2 turn 90 clockwise, 3 turn 180,
// 4 turn 90 counter-clockwise.
bool layersTransformBefore5512(TPaper& paper, const std::vector<int32_t>& layers, int32_t kind, bool undo);
// The mirrors inside selection mask `mask`: pixels outside the selection stay.
bool layersFlipInSelectionBefore5512(TPaper& paper, const std::vector<int32_t>& layers, int32_t mask,
                                     bool vertical, bool undo);

}  // namespace zv
