// Selections made from a layer, its mask and the one-pixel grow, and a selection put into a
// layer's alpha, as `zvtool doc` lines.
#include <string>

#include "DocScript.h"
#include "document/Paper.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

// L and MASK (-1: the current selection).
bool layerSlot(const Args& a, int32_t& l, int32_t& m, std::string& why) {
  return argInt(a, 0, 0, 65535, l, why) && argInt(a, 1, -1, 65535, m, why);
}

Result done(bool ok) {
  return ok ? kDone : kRefused;
}

// inflate2 L MASK grow|shrink: one pixel of the 3 x 3 neighbourhood
Result inflate2(Context& c, const Args& a, std::string& why) {
  int32_t l, m;
  if (a.size() != 3 || !layerSlot(a, l, m, why)) return kBadLine;
  if (a[2] != "grow" && a[2] != "shrink") return why = "the third word must be grow or shrink", kBadLine;
  return done(c.paper.eventSelectInflate2(c.paper.FlowImage(), l, m, a[2] == "grow", true));
}

// select-from-layer L MASK 0|1: lightness (0) or opacity (1) of layer L, after MASK
Result fromLayer(Context& c, const Args& a, std::string& why) {
  int32_t l, m, conv;
  if (a.size() != 3 || !layerSlot(a, l, m, why) || !argInt(a, 2, 0, 1, conv, why)) return kBadLine;
  return done(c.paper.eventSelectFromLayer(c.paper.FlowImage(), l, m, conv, matNew, true));
}

// select-from-layer-mask L MASK: layer L's mask, after MASK
Result fromLayerMask(Context& c, const Args& a, std::string& why) {
  int32_t l, m;
  if (a.size() != 2 || !layerSlot(a, l, m, why)) return kBadLine;
  return done(c.paper.eventSelectFromLayerMask(l, m, matNew, true));
}

// select-to-alpha L MASK: the selection put into layer L's alpha
Result toAlpha(Context& c, const Args& a, std::string& why) {
  int32_t l, m;
  if (a.size() != 2 || !layerSlot(a, l, m, why)) return kBadLine;
  return done(c.paper.eventSelectCopyLayerAlphaChannel(c.paper.FlowImage(), l, m, true));
}

}  // namespace

ZVDOC_LINE(inflate2, "inflate2", "L MASK grow|shrink", inflate2);
ZVDOC_LINE(select_from_layer, "select-from-layer", "L MASK 0|1", fromLayer);
ZVDOC_LINE(select_from_layer_mask, "select-from-layer-mask", "L MASK", fromLayerMask);
ZVDOC_LINE(select_to_alpha, "select-to-alpha", "L MASK", toAlpha);
