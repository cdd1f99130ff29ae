// Splitting a layer by the selection and clearing through it, as `zvtool doc` lines.
#include <string>

#include "DocScript.h"
#include "document/Paper.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

// split L MASK VER [copy]
Result split(Context& c, const Args& a, std::string& why) {
  int32_t l, m, ver;
  if ((a.size() != 3 && a.size() != 4) || !argInt(a, 0, 0, 65535, l, why) || !argInt(a, 1, 0, 65535, m, why) ||
      !argInt(a, 2, 0, 1, ver, why))
    return kBadLine;
  if (a.size() == 4 && a[3] != "copy") {
    why = "the last word may only be copy";
    return kBadLine;
  }
  TPaper& p = c.paper;
  return p.eventSelectSplitLayer(p.FlowImage(), l, m, ver, a.size() == 4, true) ? kDone : kRefused;
}

// clear-selected L [alpha]: through a whole-layer fill, or by the alpha alone
Result clearSelected(Context& c, const Args& a, std::string& why) {
  int32_t l;
  if ((a.size() != 1 && a.size() != 2) || !argInt(a, 0, 0, 65535, l, why)) return kBadLine;
  if (a.size() == 2 && a[1] != "alpha") {
    why = "the last word may only be alpha";
    return kBadLine;
  }
  TPaper& p = c.paper;
  const bool ok = a.size() == 2 ? p.eventLayerDeleteWithMaskEx(l, true)
                                : p.eventLayerDeleteWithMask(l, 0xFFFFFFFFu, true, true);
  return ok ? kDone : kRefused;
}

}  // namespace

ZVDOC_LINE(split, "split", "L MASK 0|1 [copy]", split);
ZVDOC_LINE(clear_selected, "clear-selected", "L [alpha]", clearSelected);
