/*
 * Forwards both layer-list commands to the paper, fixing one flag to true, and returns its result
 * unchanged.
 */
#include "document/legacy/LayersBefore5512.h"

#include "document/Paper.h"

namespace zv {

bool layersTransformBefore5512(TPaper& paper, const std::vector<int32_t>& layers, int32_t kind, bool undo) {
  return paper.EventMultipleLayersTransform(layers, kind, true, undo);
}

bool layersFlipInSelectionBefore5512(TPaper& paper, const std::vector<int32_t>& layers, int32_t mask,
                                     bool vertical, bool undo) {
  // Three bools stand side by side here, so swapping them would still compile.
  return paper.flipInsideSelection(layers, mask, vertical, true, undo);
}

}  // namespace zv
