// Pasting a text layer: a new paper-sized text layer just above the active entry that
// draws the pasted characters, with the pasted layer's attributes and name; and the
// oldest recordings' layer move, which redraws the layer paper-sized.
#include <algorithm>

#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "events/textRecords.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// What a header says of a plain visible text layer, for a paste that brings none.
SZlyHeader defaultTextHeader() {
  SZlyHeader h;
  h.bytes[4] = 0x1;
  h.bytes[6] = uint8_t(LM_STD);
  h.bytes[7] = 255;
  h.bytes[59] = uint8_t(ltText);
  return h;
}

}  // namespace

bool TPaper::eventPasteNewTextLayer(const SZlyHeader* hdr, const std::u16string* nam,
                                    const SBlkTextData* textData, const TFontList& textList, bool undo) {
  if (!textData) return false;
  SZlyHeader head = hdr ? *hdr : defaultTextHeader();
  // Only a text layer holds a text.
  if (head.layerType() != ltText) return false;
  const int32_t active = std::max(ActiveLayer(), 0);
  const int32_t activeId = layerMngr->chkIndex(active) ? layerMngr->index2id(active) : -1;
  const std::u16string* title = nam && !nam->empty() ? nam : nullptr;
  CWaitCursor wc(m_ownerDW);
  return guardCommand([&] {
    const int32_t at =
        CreateLayer(getLayerCount() ? active + 1 : 0, m_paperSize.x, m_paperSize.y, LM_STD, 255, true);
    if (!layerMngr->chkIndex(at)) return false;
    chgGroupLevelOnInsertLayer(at);
    CLayerData* ld = getLayerData(at);
    layerMngr->setDefaultCaption(at, 1);
    ld->ViewPos = {0, 0};
    ld->writeLayerType(ltText);
    auto drop = [&] {
      DeleteLayer(at);
      --layerMngr->totalNum;  // the name goes back with the layer
      if (layerMngr->chkIndex(active)) layerMngr->setCurIndex(active);
    };
    sBox box = textData->box();
    if (!eventDrawText(at, textList, textData->pos(), box, false, false, true)) {
      drop();
      return false;
    }
    // The drawing names the layer after its text; a pasted name goes over it.
    ApplyLayerAttrRecord(*ld, head, title);
    layerMngr->SetLayerMode(at, ld->GetMode());
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    const std::u16string name = titleToUtf16(ld->title);
    // The event carries the name's length in the header, as the document file does.
    const uint16_t nameBytes = uint16_t(std::min<size_t>(name.size() * 2 + 1, 0xFFFF));
    head.bytes[52] = uint8_t(nameBytes);
    head.bytes[53] = uint8_t(nameBytes >> 8);
    CUndoHeld none, nobj;
    const bool ok = recordAndPush(
        undo,
        [&] {
          return eventRecorder->pushEventLayerPasteTextLayer(uint16_t(at), head.bytes, textData->bytes,
                                                             FontListToEvText(textList), name);
        },
        [&] {
          return pushUndo(nobj, udcnComplexPasteTextLayer, at, ld->uniqueID, active, activeId, none,
                          FEditMode, emLayerImage);
        },
        drop);
    if (!ok) return false;
    FLastUpdateRect = {0, 0, m_paperSize.x, m_paperSize.y};
    writeEditMode(emLayerImage);
    EventLayerActive(FFlowImage.get(), at, emLayerImage);
    SetFlow(FFlowImage.get(), at, true);
    return true;
  });
}

bool TPaper::orgEventLayerMove(TFlowImage* flow, int32_t index, int32_t x, int32_t y) {
  if (!layerMngr->chkIndex(index)) return false;
  CLayerData* ld = getLayerData(index);
  CBlockVMTC* src = ld->GetImage(0);
  if (!src || ld->layerType() != ltRaster) return false;
  SetFlow(flow, index, false);
  return guardCommand([&] {
    auto img = std::make_unique<CBlockVMTC>(m_paperSize.x, m_paperSize.y);
    if (!img->isEnable()) return false;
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
    if (!ld->replaceImage(std::move(img))) return false;
    ld->ViewPos = {0, 0};
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    sRect r;
    ld->getLayerRect(r);
    FLastUpdateRect = r;
    SetFlow(flow, index, true);
    return true;
  });
}

}  // namespace zv
