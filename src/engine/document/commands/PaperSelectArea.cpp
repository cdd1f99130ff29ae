// The move (or copy) of the selected area of the layers that move together: each such
// raster layer is rebuilt over the union of the paper, the layers and the moved
// selection, with its selected part moved; the selection moves along.
#include <algorithm>
#include <optional>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "selection/SelectMove.h"

namespace zv {

void TPaper::endMoveSplitter() {
  delete FSelectSplitter;
  FSelectSplitter = nullptr;
}

void TPaper::startMoveLayerSelectArea(bool ACopy) {
  endMoveSplitter();
  FSelectSplitter = new TSelectMove(FLayerBindVersion);
  FSelectSplitter->setParam(maskMngr ? maskMngr->getActiveMask() : nullptr, m_paperSize, ACopy);
}

void TPaper::mouseHoldMoveLayerSelectArea(int32_t AOffsetX, int32_t AOffsetY) {
  if (FSelectSplitter) FSelectSplitter->moveOffset(AOffsetX, AOffsetY);
}

bool TPaper::eventLayerMoveSelectArea(TFlowImage* AFlowImage, int32_t ALayerIndex, int32_t AMaskIndex,
                                      int32_t AOffsetX, int32_t AOffsetY, bool ACopy, bool AUndo) {
  CMaskData* sel = maskMngr ? maskMngr->getMask(AMaskIndex) : nullptr;
  if (!isIndexValid(ALayerIndex) || !CMaskData::hasMask(sel) || std::abs(int64_t(AOffsetX)) > 32767 ||
      std::abs(int64_t(AOffsetY)) > 32767)
    return false;
  // A replay prepares its own splitter; so does a recorded call that finds none.
  sRect R0{0, 0, 0, 0};
  bool noted = false;
  if (!AUndo || !FSelectSplitter) {
    endMoveSplitter();
    FSelectSplitter = new TSelectMove(FLayerBindVersion);
    FSelectSplitter->setParam(sel, m_paperSize, ACopy);
    FSelectSplitter->addOffset(AOffsetX, AOffsetY);
    R0 = FSelectSplitter->FEnbRect;
    noted = true;
  }
  auto list = std::make_unique<TUndoLayerList>(size_t(getLayerCount()), nullptr);
  auto freeList = [&] {
    if (list)
      for (CLayerData* l : *list) delete l;
  };
  // Ended before the splitter is, and also when putting the flow back runs out of memory.
  std::optional<CWaitCursor> wait(std::in_place, m_ownerDW);
  const bool ok = guardCommand([&] {
    sRect U{0, 0, m_paperSize.x, m_paperSize.y}, r;
    if (calcMoveLayerRect(ALayerIndex, r)) unionRect(U, r);
    sRect moved = FSelectSplitter->FEnbRect;
    offsetRect(moved, AOffsetX, AOffsetY);
    if (moved.x1 > moved.x0 && moved.y1 > moved.y0) unionRect(U, moved);
    const sBox B = rectToBox(U);
    if (B.w > 32767 || B.h > 32767) return false;
    TMTC scratch(B.w, B.h);
    if (!scratch.isEnable()) throw std::bad_alloc();
    // Every copy first: nothing in the document changes until all are made.
    for (int32_t i = 0; i < getLayerCount(); ++i) {
      CLayerData& src = *getLayerData(i);
      if (src.layerType() != ltRaster || !src.imageTC || !layerMngr->canMoveTogether(ALayerIndex, i))
        continue;
      auto nl = std::make_unique<CLayerData>(i, false);
      if (!nl->createLayer(B.w, B.h, layerMngr->FMaxPreviewSize.x, src.GetMode(), ltRaster)) return false;
      nl->copyAttr(src, true);
      nl->viewSize = m_paperSize;
      nl->ViewPos = {-B.x, -B.y};
      // The layer mask stays as it was (the attributes carry only its flags).
      if (src.HasLayerMask() && !nl->CreateLayerMask(&src.readLayerMaskData(), 0, 0)) return false;
      scratch.PixelFill(0x00FFFFFFu);
      if (!FSelectSplitter->CopyMoveImage(scratch, *src.imageTC, src.ViewPos, 0, {B.x, B.y},
                                          {0, 0, B.w, B.h}))
        return false;
      if (!nl->bltFrom(scratch, {0, 0}, 255, {0, 0, B.w, B.h})) return false;
      nl->imageTC->shrinkMemory(nullptr, true);
      nl->updateMipmapCaches(true);
      nl->updatePreview();
      (*list)[size_t(i)] = nl.release();
    }
    const bool rc = AUndo && recording();
    if (rc && !eventRecorder->pushEventLayerMoveSelectArea(uint16_t(ALayerIndex), uint16_t(AMaskIndex),
                                                           AOffsetX, AOffsetY, ACopy))
      return false;
    auto exchange = [&] {
      for (size_t k = 0; k < list->size(); ++k)
        if ((*list)[k])
          (*list)[k] =
              layerMngr->replaceLayerData(int32_t(k), std::unique_ptr<CLayerData>((*list)[k])).release();
    };
    auto moveSel = [&](int32_t dx, int32_t dy) {
      const TPoint v = sel->viewPosition();
      sel->setViewPosition({v.x - dx, v.y - dy});
      maskMngr->updatePreview(sel);
    };
    exchange();
    moveSel(AOffsetX, AOffsetY);
    if (AUndo && isUsingNewUndo()) {
      TPoint o{AOffsetX, AOffsetY};
      TUndoLayerList* raw = list.get();
      CUndoHeld obj = holdUndoLayerList(list.release()), data;
      if (!pushUndo(obj, udcnComplexMoveLayersSelectArea, ALayerIndex, intptr_t(&o), AMaskIndex, 0, data)) {
        obj.detach();
        list.reset(raw);
        exchange();
        moveSel(-AOffsetX, -AOffsetY);
        if (rc) eventRecorder->removeLastEvent();
        return false;
      }
    }
    return true;
  });
  freeList();
  if (noted) {
    FLastUpdateRect = R0;
    offsetRect(FLastUpdateRect, AOffsetX, AOffsetY);
    unionRect(FLastUpdateRect, R0);
  }
  const CLayerData* act = getActiveLayerData();
  if (act && act->layerType() == ltRaster) SetFlow(AFlowImage, ActiveLayer(), true);
  wait.reset();
  endMoveSplitter();
  return ok;
}

}  // namespace zv
