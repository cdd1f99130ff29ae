// Clearing a layer through the selection by its alpha alone: the alpha over the
// selected box is scaled by 1 - m, and the record keeps that box's alpha before and
// after.
#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "pixels/vtcReduce.h"

namespace zv {

bool TPaper::eventLayerDeleteWithMaskEx(int32_t AIndex, bool AUndo) {
  if (!layerMngr->chkIndex(AIndex)) return false;
  CLayerData* ld = getLayerData(AIndex);
  CMaskData* md = getActiveMaskData();
  if (!CMaskData::hasMask(md) || !ld->imageTC) return false;
  CBlockVMTC& img = *ld->imageTC;
  // B in the mask, P on the paper, L in the layer image, each clipped so that all three
  // stay the same box.
  sRect B;
  if (!md->Image()->findRect(B)) return false;
  const TPoint mv = md->viewPosition();
  sRect L = B;
  offsetRect(L, ld->ViewPos.x - mv.x, ld->ViewPos.y - mv.y);
  if (!intersectRect(L, rectOfSize(ld->imageSize()))) return false;
  const int32_t toMaskX = mv.x - ld->ViewPos.x, toMaskY = mv.y - ld->ViewPos.y;
  const sBox Lb = rectToBox(L);
  const sBox Bb{Lb.x + toMaskX, Lb.y + toMaskY, Lb.w, Lb.h};
  const sBox Pb{Lb.x - ld->ViewPos.x, Lb.y - ld->ViewPos.y, Lb.w, Lb.h};
  if (Lb.x > 0xFFFF || Lb.y > 0xFFFF || Lb.w > 0xFFFF || Lb.h > 0xFFFF) return false;
  CWaitCursor wc(m_ownerDW);
  SByteImage before, after;
  initByteImage(before);
  initByteImage(after);
  bool saved = false;
  const bool ok = guardCommand([&] {
    sBox box = Lb;
    if (!alphaToByteImage(before, img, &box)) return false;
    saved = true;
    auto restore = [&] { byteImageToAlpha(before, img, sPos{Lb.x, Lb.y}); };
    if (!md->Image()->effectToAlphaChannel(img, sPos{Lb.x, Lb.y}, Bb, true)) {
      restore();
      return false;
    }
    box = Lb;
    if (!alphaToByteImage(after, img, &box)) {
      restore();
      return false;
    }
    if (AUndo) {
      const bool rc = recording();
      if (rc && !eventRecorder->pushEventLayerCmd(uint16_t(AIndex), uint16_t(AIndex), kLayerDeleteWithMask)) {
        restore();
        return false;
      }
      if (isUndoEnable()) {
        CUndoHeld obj, data = CUndoHeld::block(after.data);
        const intptr_t at = intptr_t(uint32_t(Lb.x) | uint32_t(Lb.y) << 16);
        const intptr_t size = intptr_t(uint32_t(Lb.w) | uint32_t(Lb.h) << 16);
        if (!pushUndo(obj, udcnComplexClearWithMask, AIndex, intptr_t(before.data), at, size, Pb, data)) {
          data.detach();
          if (rc) eventRecorder->removeLastEvent();
          restore();
          return false;
        }
        (void)detachByteImage(before);
        (void)detachByteImage(after);
      }
    }
    // The redraw is of the paper box.
    FLastUpdateRect = {Pb.x, Pb.y, Pb.x + Pb.w, Pb.y + Pb.h};
    return true;
  });
  if (saved) {
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    SetFlow(FFlowImage.get(), AIndex, true);
  }
  freeByteImage(before);
  freeByteImage(after);
  return ok;
}

}  // namespace zv
