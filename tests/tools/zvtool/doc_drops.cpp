// Drops from the tool window's lists as `zvtool doc` lines: copies of this document's
// own layers or selection mask go in as another document's would, through the same
// document commands the window's drop uses.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DocScript.h"
#include "document/Paper.h"
#include "pixels/mask2Mngr.h"

namespace {

using namespace zv;
using namespace zvtool::doc;

// drop-layers IDX [IDX ...]: copies of the layers, pasted above the active one.
Result dropLayers(Context& c, const Args& a, std::string& why) {
  if (a.empty()) return why = "one layer or more", kBadLine;
  TPaper& p = c.paper;
  std::vector<std::unique_ptr<CLayerData>> copies;
  for (size_t k = 0; k < a.size(); ++k) {
    int32_t i;
    if (!argInt(a, k, 0, 65535, i, why)) return kBadLine;
    CLayerData* ld = p.getLayerData(i);
    if (!ld || !ld->GetImage(0)) return why = "no raster or text layer " + a[k], kBadLine;
    // A text layer comes paper-sized with its characters and drawn text, as the window copies it.
    const bool text = ld->isTextLayer();
    const sSize s = text ? p.PaperSize()
                         : sSize{std::max(ld->GetImage(0)->Width(), p.PaperSize().x + ld->ViewPos.x),
                                 std::max(ld->GetImage(0)->Height(), p.PaperSize().y + ld->ViewPos.y)};
    std::unique_ptr<CLayerData> copy = ld->createResizeLayer(s, TPoint{0, 0}, p.getLayerMngr()->FMaxPreviewSize.x);
    if (!copy) return kRefused;
    copy->copyAttr(*ld, text);
    copy->ViewPos = ld->ViewPos;
    if (text) copy->copyTextImage(*ld);
    copies.push_back(std::move(copy));
  }
  return p.EventPasteLayers(copies, p.ActiveLayer(), true) ? kDone : kRefused;
}

// drop-mask IDX: a copy of the selection mask, inserted after the current one.
Result dropMask(Context& c, const Args& a, std::string& why) {
  int32_t i;
  if (a.size() != 1 || !argInt(a, 0, 0, 65535, i, why)) return why.empty() ? (why = "one mask", kBadLine) : kBadLine;
  TPaper& p = c.paper;
  CMaskMngr* m = p.getMaskMngr();
  CMaskData* md = m && m->chkIndex(i) ? m->getMask(i) : nullptr;
  if (!CMaskData::hasMask(md)) return why = "no selection mask " + a[0], kBadLine;
  TChannel ch;
  if (!ch.Resize(md->Image()->Width(), md->Image()->Height()) || !md->Image()->copyTo(ch, 0, 0, false))
    return kRefused;
  const int32_t at = std::max(m->getCurIndex(), -1) + 1;
  return p.eventPasteMask(at, &ch, md->viewPosition(), md->Caption(), true) ? kDone : kRefused;
}

}  // namespace

ZVDOC_LINE(droplayers, "drop-layers", "IDX [IDX ...]", dropLayers);
ZVDOC_LINE(dropmask, "drop-mask", "IDX", dropMask);
