// Selections made from layers and layer sets in the older forms older recordings
// replay, the selection of a whole layer set, and the first form of growing or
// shrinking the selection by one pixel.
#include <algorithm>
#include <new>

#include "document/Paper.h"

namespace zv {


bool TPaper::eventSelectInflate(TFlowImage*, int32_t idx, int32_t midx, bool inf, bool undo) {
  if (!hasActiveMaskImage()) return false;
  CMaskMngr& M = *maskMngr;
  midx = M.getCurIndex();
  CMaskData* md = M.getMask(midx);
  sRect r{0, 0, 0, 0};
  md->getMaskEnbRect(r);
  FLastUpdateRect = r;
  const bool ok = guardCommand([&] {
    return replaceMaskCommand(
        std::max(idx, 0), midx, undo,
        [&] {
          return eventRecorder->pushEventSelectCmdData2(uint16_t(std::max(idx, 0)), uint16_t(midx), inf ? 1 : 0,
                                                        0, 10);
        },
        [&](CMaskMngr::Mask& old) {
          auto nm = std::make_unique<CMaskData>(midx, md->Image()->Width(), md->Image()->Height());
          if (!nm->hasMask()) throw std::bad_alloc();
          // Growth stays within the blocks the old mask has committed.
          const bool made = inf ? nm->Image()->makeInflateFast_Old(*md->Image())
                                : nm->Image()->makeDeflateFast(*md->Image());
          if (!made) return false;
          nm->setViewPosition(md->viewPosition());
          nm->setCaption(md->Caption());
          nm->updateMipmap();
          old = std::move(nm);
          if (!M.replaceMask(midx, old)) return false;
          M.updatePreview(M.getMask(midx));
          return true;
        },
        true);
  });
  if (ok) {
    sRect after;
    if (M.getMask(midx)->getMaskEnbRect(after)) unionRect(FLastUpdateRect, after);
    EnableSelection();
  }
  return ok;
}

bool TPaper::eventSelectFromLayerBefore5507(TFlowImage*, int32_t ALayerIndex, int32_t AMaskIndex,
                                            int32_t AConvertType, eMaskAddType, bool AUndo) {
  return selectFromLayerCommand(ALayerIndex, AMaskIndex, AConvertType, AUndo, true);
}

// The opacity of the set's members, united (d + v - d v / 255) over the set's
// rectangle; the older transfer for recordings made before it changed.
bool TPaper::selectFromLayersetCore(int32_t AIndex, int32_t AMaskIndex, bool AUndo, bool older) {
  if (!layerMngr->chkIndex(AIndex) || !maskMngr || getLayerData(AIndex)->layerType() != ltSetEnd) return false;
  const int32_t begin = layerMngr->setBeginOf(AIndex);
  sRect R;
  if (begin < 0 || !calcLayerRect(AIndex, R, false) || R.x1 <= R.x0 || R.y1 <= R.y0) return false;
  return guardCommand([&] {
    const sBox Rb = rectToBox(R);
    TChannel ch(Rb.w, Rb.h);
    if (!ch.isEnable()) throw std::bad_alloc();
    ch.PixelFill(0);
    for (int32_t i = begin + 1; i < AIndex; ++i) {
      CLayerData& l = *getLayerData(i);
      // Layers clipped to a member show only inside it: they add nothing.
      if (l.isClipped()) continue;
      if ((l.layerType() != ltRaster && l.layerType() != ltText) || !l.imageTC) continue;
      sRect c;
      if (!l.imageTC->findRect(&c)) continue;
      sBox src = rectToBox(c);
      sPos at{c.x0 - l.ViewPos.x - R.x0, c.y0 - l.ViewPos.y - R.y0};
      if (older)
        l.imageTC->bltToChannelBefore5504(ch, at, src, ctAlpha);
      else
        l.imageTC->bltToChannel(ch, at, src, ctAlpha);
    }
    sRect B = R;
    if (!clipRectToSize(B, m_paperSize)) return false;
    const sBox Bb = rectToBox(B);
    auto md = std::make_unique<CMaskData>(maskMngr->getMaskCount(), Bb.w, Bb.h);
    if (!md->hasMask()) throw std::bad_alloc();
    md->setCaption(getLayerData(AIndex)->title);
    md->setViewPosition({-Bb.x, -Bb.y});
    sPos d{0, 0};
    sBox from{Bb.x - R.x0, Bb.y - R.y0, Bb.w, Bb.h};
    md->Image()->copy(ch, d, from);
    md->Image()->shrinkMemory();
    md->updateMipmap();
    // -1 names the active mask: resolved here, so the recording holds the slot it used.
    if (AMaskIndex < 0) AMaskIndex = maskMngr->getCurIndex();
    const int32_t at = std::clamp(AMaskIndex + 1, 0, maskMngr->getMaskCount());
    const int32_t layer = std::max(ActiveLayer(), 0);
    return insertNewMaskCommand(
        layer, at, AUndo,
        [&] {
          return eventRecorder->pushEventSelectCmdData2(uint16_t(AIndex), uint16_t(AMaskIndex), older ? 0 : 1, 0,
                                                        34);
        },
        std::move(md));
  });
}

bool TPaper::eventSelectFromLayerset(TFlowImage*, int32_t AIndex, int32_t AMaskIndex, bool AUndo) {
  return selectFromLayersetCore(AIndex, AMaskIndex, AUndo, false);
}

bool TPaper::eventSelectFromLayersetBefore5504(TFlowImage* AFlowImage, int32_t AIndex, int32_t AMaskIndex,
                                               bool AUndo) {
  if (layerMngr->chkIndex(AIndex) && getLayerData(AIndex)->layerType() != ltSetEnd)
    return eventSelectFromLayerBefore5507(AFlowImage, AIndex, AMaskIndex + 1, 1, matNew, AUndo);
  return selectFromLayersetCore(AIndex, AMaskIndex, AUndo, true);
}

}  // namespace zv
