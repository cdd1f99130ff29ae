// The paper's text commands: drawing a text into a text layer, moving and rasterising
// text layers. Each command, its event and its undo record stand or fall together.
#include <cmath>

#include "document/Paper.h"
#include "brush/Stroke.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoComplex.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/TextDrawUnits.h"
#include "document/units/TextLayerUnits.h"
#include "events/textRecords.h"

namespace zv {

bool TPaper::eventDrawText(int32_t idx, const TFontList& list, TPoint pos, sBox& box, bool undo,
                           bool makeTextLayer, bool isEventPlay) {
  SDocFacets d = facets();
  return guardCommand([&] {
    // The list itself decides whether the text goes to the mask; in that case makeTextLayer plays
    // no part.
    if (list.FMask) return CTextMaskDrawUnit{idx, list, pos, box, isEventPlay}.run(d, undo);
    return CTextDrawUnit{idx, list, pos, box, makeTextLayer, isEventPlay}.run(d, undo);
  });
}

bool TPaper::eventTextMove(int32_t idx, int32_t dx, int32_t dy, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CTextMoveUnit{idx, dx, dy}.run(d, undo); });
}

// The raster layer that takes a text layer's place: the text drawn over the paper,
// fitted to the paper, with the text layer's mask carried over.
std::unique_ptr<CLayerData> TPaper::rasterCopyOf(CLayerData& text) {
  // Gives null when either the raster image or the mask copy fails, so a caller gets a complete
  // layer or none.
  std::unique_ptr<CLayerData> R = text.getRasterizeLayer(layerMngr->FMaxPreviewSize.x);
  if (!R) return nullptr;
  fitLayer(m_paperSize, R);
  if (text.HasLayerMask() && !R->CreateLayerMask(&text.readLayerMaskData(), 0, 0)) return nullptr;
  R->writeLayerType(ltRaster);
  return R;
}

bool TPaper::getText2RasterizeLayer(CLayerData* textLayer, std::unique_ptr<CLayerData>& rasterLayer) {
  if (!textLayer || !textLayer->isTextLayer()) return false;
  // A layer that is not text returns above with the caller's pointer untouched. From here on the
  // old layer is released before the new one is built, and a failed build leaves the pointer null.
  rasterLayer.reset();
  rasterLayer = rasterCopyOf(*textLayer);
  return rasterLayer != nullptr;
}

bool TPaper::eventRasterizeText(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CRasterizeTextUnit{idx}.run(d, undo); });
}

// ABox is in the layer's coordinates. The flow is composed from its alpha channel first, then the
// layer is refreshed from it, and only then is the alpha cleared.
bool TPaper::eventDrawTextOld(int32_t ALayerIndex, TStroke* AStroke, const sBox& ABox, bool AUndo) {
  TFlowImage* flow = FFlowImage.get();
  if (!flow || !layerMngr->chkIndex(ALayerIndex) || ABox.w <= 0 || ABox.h <= 0) return false;
  CLayerData* ld = layerMngr->getLayer(ALayerIndex);
  if (!ld->GetImage(0)) return false;
  return guardCommand([&] {
    // The undo part is taken from the stroke's own layer when that index is valid, otherwise from
    // the layer named in the call.
    const int32_t drawLayer = AStroke && layerMngr->chkIndex(AStroke->DrawLayer()) ? AStroke->DrawLayer() : ALayerIndex;
    // The undo part is stored before a pixel changes, so a failure here leaves the layer as it
    // was.
    if (AUndo && isUndoEnable() && !undoStockPart(drawLayer, &ABox, udcnImageFont)) return false;
    // Layer to paper coordinates: with a view position of x = 10, a box at x = 50 lies at 40 on
    // the paper.
    const sBox paperBox{ABox.x - ld->ViewPos.x, ABox.y - ld->ViewPos.y, ABox.w, ABox.h};
    flowBltAlphaStd(flow, AStroke, paperBox);
    const sRect r{ABox.x, ABox.y, ABox.x + ABox.w, ABox.y + ABox.h};
    RefreshFlow(flow, ALayerIndex, r, true);
    // Clearing must wait until the transfer is done, and without it this text's coverage would
    // still be in the channel for the next drawing.
    if (flow->Alpha()->isEnable()) flow->Alpha()->PixelFill(0);
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    FLastUpdateRect = boxToRect(paperBox);
    return true;
  });
}

std::vector<SEvTextLayer> TPaper::textLayers() const {
  std::vector<SEvTextLayer> out;
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
    const CLayerData* l = layerMngr->getLayer(i);
    // A text layer without a list is left out, so a reader must go by the stored layer index, not
    // by the position in the result.
    if (!l->isTextLayer() || !l->FTextList) continue;
    out.push_back({uint16_t(i), FontListToEvText(*l->FTextList)});
  }
  return out;
}

}  // namespace zv
