// Splitting a layer by the selection: the selected part becomes a new layer above its
// source, which loses that part (or keeps it, for a copy).
#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoComplex.h"
#include "pixels/vtcReduce.h"

namespace zv {

bool TPaper::canSplitLayerWithMask() const {
  const CLayerData* ld = getActiveLayerData();
  return bEnbMask && ld && ld->Visible() && hasActiveMaskImage() && ld->layerType() == ltRaster;
}

bool TPaper::eventSelectSplitLayer(TFlowImage* flow, int32_t idx, int32_t midx, int32_t ver, bool copy,
                                   bool undo) {
  if (!layerMngr->chkIndex(idx) || !maskMngr || (ver != 0 && ver != 1)) return false;
  if (midx < 0) midx = maskMngr->getCurIndex();
  CMaskData* md = maskMngr->getMask(midx);
  CLayerData* ld = getLayerData(idx);
  if (!CMaskData::hasMask(md) || !bEnbMask || !ld->Visible() || ld->layerType() != ltRaster || !ld->imageTC)
    return false;
  sRect r{0, 0, 0, 0};
  if (md->getMaskEnbRect(r)) {
    sRect lr;
    ld->getLayerRect(lr);
    if (!intersectRect(r, lr)) r = {0, 0, 0, 0};
  }
  FLastUpdateRect = r;
  CWaitCursor wc(m_ownerDW);
  SByteImage saved;
  initByteImage(saved);
  const bool ok = guardCommand([&] {
    const sSize sz = ld->imageSize();
    sBox whole{0, 0, sz.x, sz.y};
    if (!alphaToByteImage(saved, *ld->imageTC, &whole)) throw std::bad_alloc();
    std::unique_ptr<CLayerData> part = makeLayerCopyInSelection(*ld, *md);
    if (!part) throw std::bad_alloc();
    if (!copy) {
      cutLayerWithMask(*ld, *md, ver);
      ld->updateMipmapCaches(true);
      ld->updatePreview();
    }
    auto restoreSource = [&] {
      if (copy) return;
      byteImageToAlpha(saved, *ld->imageTC, sPos{0, 0});
      ld->updateMipmapCaches(true);
      ld->updatePreview();
    };
    CLayerData* added = part.get();
    if (layerMngr->insertAt(idx + 1, part.release()) < 0) {
      delete added;
      restoreSource();
      return false;
    }
    layerMngr->renumberIndex();
    auto takeOut = [&] {
      delete layerMngr->removeAt(layerMngr->findLayer(added->uniqueID)).release();
      layerMngr->renumberIndex();
      layerMngr->chkCurIndex();
      restoreSource();
    };
    if (undo) {
      // The first form's event has no room for the copy switch: a copy is recorded
      // in the second form's, which carries both.
      const bool rc = recording();
      if (rc) {
        const bool pushed =
            ver == 0 && !copy
                ? eventRecorder->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), kSelSplitLayer)
                : eventRecorder->pushEventSelectCmdData2(
                      uint16_t(idx), uint16_t(midx),
                      int32_t((uint32_t(ver) & 0xFFFFu) | (copy ? 1u << 16 : 0u)), 0, 24);
        if (!pushed) {
          takeOut();
          return false;
        }
      }
      if (isUndoEnable()) {
        // The record refers to the new layer by its identifier while the list holds it.
        CUndoHeld obj = CUndoHeld::ref(added), none;
        if (!pushUndo(obj, udcnComplexSplitWithMask, idx, ld->uniqueID, midx,
                      intptr_t(saved.data), none)) {
          if (rc) eventRecorder->removeLastEvent();
          takeOut();
          return false;
        }
        (void)detachByteImage(saved);
      }
    }
    EventLayerActive(flow, layerMngr->findLayer(added->uniqueID), emLayerImage);
    return true;
  });
  freeByteImage(saved);
  return ok;
}

}  // namespace zv
