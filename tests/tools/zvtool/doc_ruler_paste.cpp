// Pasting a ruler as a `zvtool doc` line:
//   ruler-paste I     a copy of ruler I, title and all, goes in after the active ruler
#include <string>

#include "DocScript.h"
#include "document/Paper.h"

namespace {

using namespace zvtool::doc;

Result paste(Context& c, const Args& a, std::string& why) {
  int32_t i = 0;
  if (a.size() != 1 || !argInt(a, 0, 0, 65535, i, why)) return kBadLine;
  zv::TPaper& p = c.paper;
  const zv::TRulerData* src = p.getRulerData(i);
  if (!src) return kRefused;
  return p.eventPasteNewRuler(p.getActiveRulerIndex() + 1, src->clone(), true) ? kDone : kRefused;
}

}  // namespace

ZVDOC_LINE(ruler_paste, "ruler-paste", "I", paste);
