// The first-generation seed fill's second half: the area lies in the flow alpha (the
// recorded channel when replayed) and is painted with the stroke or erased.
#include <algorithm>

#include "document/Paper.h"

namespace zv {

bool TPaper::__eventSeedFill_Old(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo) {
  if (!flow || !layerMngr->chkIndex(idx)) return false;
  CLayerData* ld = getLayerData(idx);
  TChannel* alpha = flow->Alpha();
  TMTC* img = flow->Image();
  if (!alpha || !alpha->isEnable() || !img || !img->isEnable()) return false;
  TStroke* stroke = getActiveStroke();
  if (stroke) stroke->selectPixelPut();
  sRect R;
  // An empty area, or one wholly outside the image, ends the command before anything is recorded,
  // stocked or drawn.
  if (!alpha->findRect(R) || !intersectRect(R, sRect{0, 0, img->width(), img->height()})) return false;
  const TPoint vp = ld->ViewPos;
  CWaitCursorScope wc(*m_ownerDW);
  const bool ok = guardCommand([&] {
    const sBox box = rectToBox(R);
    // A negative mask index becomes 0 here; cast straight to uint16_t below, -1 would turn into
    // 65535.
    const int32_t midx = maskMngr ? std::max(maskMngr->getCurIndex(), 0) : 0;
    // Recording and undo stock come before the pixel loop, so they see the layer as it was, and a
    // failure leaves its pixels unchanged.
    if (!recordAndPush(
            undo,
            [&] {
              return eventRecorder->pushEventAlpha(uint16_t(idx), uint16_t(midx), *alpha, SEvPoint{pos.x, pos.y}, 0,
                                                   uint8_t(anti), uint16_t(m_ownerDW->fillLimit()),
                                                   uint8_t(m_ownerDW->fillTarget()), erase ? 4 : 0);
            },
            [&] { return undoStockPart(idx, &box, udcnImageBox); }, [] {}))
      return false;
    if (erase) {
      for (int32_t y = R.y0; y < R.y1; ++y)
        for (int32_t x = R.x0; x < R.x1; ++x) {
          // The alpha loses its share w/255, with the division done as a multiply and shift. Alpha
          // 200 under w 128 loses 100 and keeps 100; under w 255 it loses all 200.
          const uint32_t w = *alpha->byteAt(x, y);
          sBGRA* p = img->pixel(x, y);
          if (w) p->A = uint8_t(p->A - (w * p->A * 32897u >> 23));
        }
    } else {
      // The box is in layer coordinates; taking off ViewPos turns it into paper coordinates.
      flowBltAlphaStd(flow, stroke, sBox{box.x - vp.x, box.y - vp.y, box.w, box.h});
    }
    RefreshFlow(flow, idx, R, true);
    ld->updateMipmapCaches(true);
    ld->updatePreview();
    return true;
  });
  // Reached after a failed fill as well as a good one, once guardCommand has returned.
  SetFlow(flow, idx, true);
  FLastUpdateRect = {R.x0 - vp.x, R.y0 - vp.y, R.x1 - vp.x, R.y1 - vp.y};
  return ok;
}

}  // namespace zv
