// The layer property dialog's one step and the move of a layer with the entries that
// go along with it, as `zvtool doc` lines.
#include <string>

#include "DocScript.h"
#include "document/Paper.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

// layer-props L NAME OPACITY MODE [X Y]: name, opacity and blend mode, and with X Y the
// layer's place (its ViewPos)
Result layerProps(Context& c, const Args& a, std::string& why) {
  int32_t l, op, mode, x = 0, y = 0;
  if ((a.size() != 4 && a.size() != 6) || !argInt(a, 0, 0, 65535, l, why) || !argInt(a, 2, 0, 255, op, why) ||
      !argInt(a, 3, 0, LM_COUNT - 1, mode, why))
    return kBadLine;
  const bool place = a.size() == 6;
  if (place && (!argInt(a, 4, -32768, 32767, x, why) || !argInt(a, 5, -32768, 32767, y, why))) return kBadLine;
  TPaper::TLayerOptionValue v;
  v.Name.assign(a[1].begin(), a[1].end());  // ASCII names
  v.Opaque = uint8_t(op);
  v.LayerMode = TLayerMode(mode);
  v.X = int16_t(x);
  v.Y = int16_t(y);
  return c.paper.eventLayerProperty(l, &v, 0x07u | (place ? 0x20u : 0u), true) ? kDone : kRefused;
}

// move-together L DX DY [sel]
Result moveTogether(Context& c, const Args& a, std::string& why) {
  int32_t l, dx, dy;
  if ((a.size() != 3 && a.size() != 4) || !argInt(a, 0, 0, 65535, l, why) ||
      !argInt(a, 1, -32768, 32767, dx, why) || !argInt(a, 2, -32768, 32767, dy, why))
    return kBadLine;
  if (a.size() == 4 && a[3] != "sel") {
    why = "the last word may only be sel";
    return kBadLine;
  }
  return c.paper.eventLayerMoveEx2(c.paper.FlowImage(), l, dx, dy, a.size() == 4, true) ? kDone : kRefused;
}

}  // namespace

ZVDOC_LINE(move_together, "move-together", "L DX DY [sel]", moveTogether);
ZVDOC_LINE(layer_props, "layer-props", "L NAME OPACITY MODE [X Y]", layerProps);
