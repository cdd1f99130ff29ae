// Pasting a text layer: a new paper-sized text layer just above the active entry that
// draws the pasted characters, with the pasted layer's attributes and name; and the
// oldest recordings' layer move, which redraws the layer paper-sized.
#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "document/layers/LayerHeader.h"
#include "document/layers/LayerStateKeep.h"
#include "document/units/TextLayerUnits.h"
#include "events/textRecords.h"
#include "pixels/ShortfallWatch.h"
#include "pixels/vtc.h"

namespace zv {

bool TPaper::eventPasteNewTextLayer(const SZlyHeader* hdr, const std::u16string* nam,
                                    const SBlkTextData* textData, const TFontList& textList, bool undo) {
  if (!textData) return false;
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CTextPasteUnit{hdr, nam, *textData, textList}.run(d, undo); });
}

bool TPaper::orgEventLayerMove(TFlowImage* flow, int32_t index, int32_t x, int32_t y) {
  if (!layerMngr->chkIndex(index)) return false;
  CLayerData* ld = getLayerData(index);
  CBlockVMTC* src = ld->GetImage(0);
  if (!src || ld->layerType() != ltRaster) return false;
  SetFlow(flow, index, false);
  return guardCommand([&] {
    auto img = std::make_unique<CBlockVMTC>(m_paperSize.x, m_paperSize.y);
    if (!img->isEnable()) throw std::bad_alloc();  // told and counted as any lack of memory
    // The blend mode's neutral colour; the first paint level's layers are opaque.
    uint32_t bg = getLayerModeBGColor(ld->GetMode());
    if (actPaintLevel == PAINT_LEVEL_zV1) bg |= 0xFF000000u;
    img->FillAll(bg);
    // The oldest layers are paper-sized at the origin; another layer's content keeps
    // its place on the paper and moves by (x, y) from there.
    sPos d{x - ld->ViewPos.x, y - ld->ViewPos.y};
    sBox b{0, 0, src->Width(), src->Height()};
    if (!img->copyArea(*src, d, b)) return false;  // warned
    img->shrinkMemory(false);
    // The layer's levels and thumbnail are set aside, not dropped: a reduced level or the
    // thumbnail that finds no memory for the moved picture gives them back, and the replay
    // never goes on from a layer with holes in its levels.
    const CShortfallWatch watch;
    CLayerStateKeep kept;
    kept.keep(*ld);
    try {
      bool ok = ld->replaceImage(std::move(img)) != nullptr;
      if (ok) {
        ld->ViewPos = {0, 0};
        ok = ld->updateMipmapCaches(true);
        ld->updatePreview();
      }
      if (!ok || watch.seen()) throw std::bad_alloc();
    } catch (...) {
      kept.restore();
      throw;
    }
    sRect r;
    ld->getLayerRect(r);
    FLastUpdateRect = r;
    SetFlow(flow, index, true);
    return true;
  });
}

}  // namespace zv
