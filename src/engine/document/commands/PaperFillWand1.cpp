// The first generation's magic wand and seed fill: a span seed fill over a paper-sized
// view, graded by squared colour distance, finds the area; the wand makes it the
// selection, the seed fill paints the stroke's colour (or erases) through it. The area
// itself is what their events keep.
#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "document/undo/undoComplex.h"
#include "document/units/SeedFillUnits.h"
#include "document/units/SelectionChannelUnits.h"
#include "pixels/channelDraw.h"
#include "platform/Notice.h"
#include "platform/Texts.h"
#include "selection/sdfill.h"

namespace zv {

namespace {

const char* const kSelectionTooComplexText = "The selection is too complex";

// Every non-zero value with no zero neighbour (and off the border) becomes 255; the
// edge keeps the filler's grades.
void raiseInterior(TChannel& ch) {
  sBox all{0, 0, ch.width(), ch.height()};
  ch.modifyEdge(all, setInteriorFull);
}

}  // namespace

std::unique_ptr<TMTC> TPaper::makeViewImage(int32_t idx, int32_t target) {
  // The merged picture stands for the composite over the canvas colour.
  return makeViewImageOn(idx, target, 0);
}

// area: the wand's result in paper coordinates placed at ofs (the first form always at
// the origin); ex picks the event that also carries ofs and the area's size.
bool TPaper::applyWandArea(int32_t idx, TPoint pos, TPoint ofs, bool ex, const TChannel& area, eMaskAddType mat,
                           bool anti, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectWandUnit{idx, pos, ofs, ex, &area, mat, anti}.run(d, undo); });
}

bool TPaper::applyWandAreaCommand(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, bool ex,
                                  const TChannel& area, eMaskAddType mat, bool anti, bool undo) {
  if (!layerMngr->chkIndex(idx) || !maskMngr || !area.isEnable()) return false;
  const bool ok = guardCommand([&] { return applyWandArea(idx, pos, ofs, ex, area, mat, anti, undo); });
  if (ok) EnableSelection();
  SetFlow(flow, idx, true);
  return ok;
}

bool TPaper::eventMagicWandOld(TFlowImage* flow, int32_t idx, TPoint pos, const TChannel& area, eMaskAddType mat,
                               bool anti, bool undo) {
  return applyWandAreaCommand(flow, idx, pos, TPoint{0, 0}, false, area, mat, anti, undo);
}

bool TPaper::eventMagicWandEx(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, const TChannel& area,
                              eMaskAddType mat, bool anti, bool undo) {
  return applyWandAreaCommand(flow, idx, pos, ofs, true, area, mat, anti, undo);
}

bool TPaper::eventMagicWand(TFlowImage* flow, int32_t idx, TPoint pos, eMaskAddType mat, bool anti, bool undo) {
  if (!layerMngr->chkIndex(idx) || !maskMngr) return false;
  CLayerData* ld = getLayerData(idx);
  CWaitCursor wc(m_ownerDW);
  const bool ok = guardCommand([&] {
    const int32_t target = m_ownerDW->wandTarget(), limit = std::clamp(m_ownerDW->wandLimit(), 0, 255);
    std::unique_ptr<TMTC> view = makeViewImage(idx, target);
    if (!view) throw std::bad_alloc();
    // The area in paper coordinates.
    TChannel area(m_paperSize.x, m_paperSize.y);
    if (!area.isEnable()) throw std::bad_alloc();
    area.PixelFill(0);
    const sRect clip{0, 0, m_paperSize.x, m_paperSize.y};
    CSeedFillTCWithAlpha filler(8192, view.get(), &area, &clip);
    filler.setAntiAlias(anti);
    const sPos start{pos.x - ld->ViewPos.x, pos.y - ld->ViewPos.y};
    if (!filler.start(start, 2 * limit * limit)) return false;
    if (filler.getOverflow()) {
      notice().showWarning(shownText(kSelectionTooComplexText));
      return false;
    }
    sRect found;
    if (!area.findRect(found)) return false;
    if (!anti) raiseInterior(area);
    // The channel always lies at the paper origin; the event says which form placed it.
    const bool ex = ld->ViewPos.x > 0 || ld->ViewPos.y > 0;
    return applyWandArea(idx, pos, TPoint{0, 0}, ex, area, mat, anti, undo);
  });
  if (ok) EnableSelection();
  SetFlow(flow, idx, true);
  return ok;
}

void TPaper::takeBackLastUndo(int32_t idx) {
  if (!undoMngrEx) return;
  int32_t at = idx;
  udUpdateType ut;
  sRect rect;
  if (layerMngr->doUndo(*undoMngrEx, at, ut, rect)) undoMngrEx->popRedo();
}

bool TPaper::eventSeedFill(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo) {
  if (!flow || !layerMngr->chkIndex(idx)) return false;
  CLayerData* ld = getLayerData(idx);
  if (!ld->imageTC) return false;
  // A text layer's own image holds no picture (its letters are its text images), as the
  // other fills refuse it.
  if (ld->isTextLayer() && !(FEditMode == emLayerMask && ld->HasLayerMask())) return false;
  CWaitCursor wc(m_ownerDW);
  bool inFlow = false;
  const bool ok = guardCommand([&] {
    const int32_t limit = std::clamp(m_ownerDW->fillLimit(), 0, 255);
    std::unique_ptr<TMTC> view = makeViewImage(idx, m_ownerDW->fillTarget());
    if (!view) throw std::bad_alloc();
    TChannel area(m_paperSize.x, m_paperSize.y);
    if (!area.isEnable()) throw std::bad_alloc();
    area.PixelFill(0);
    const sRect clip{0, 0, m_paperSize.x, m_paperSize.y};
    // With a selection the fill stays inside it.
    CMaskData* sel = hasActiveMaskImage() ? getActiveMaskData() : nullptr;
    const sPos selOfs{sel ? sel->viewPosition().x : 0, sel ? sel->viewPosition().y : 0};
    std::unique_ptr<CSeedFillTCWithAlpha> filler =
        sel && sel->Image() ? std::make_unique<CSeedFillTCWithMask>(8192, view.get(), &area, &clip, &selOfs, sel->Image())
                            : std::make_unique<CSeedFillTCWithAlpha>(8192, view.get(), &area, &clip);
    filler->setAntiAlias(anti);
    const sPos start{pos.x - ld->ViewPos.x, pos.y - ld->ViewPos.y};
    if (!filler->start(start, 2 * limit * limit)) return false;
    if (filler->getOverflow()) {
      notice().showWarning(shownText(kSelectionTooComplexText));
      return false;
    }
    if (!anti) raiseInterior(area);
    const TPoint vp = ld->ViewPos;
    const sSize s = ld->imageSize();
    if (vp.x <= 0 && vp.y <= 0) {
      // The area goes into the flow alpha in the layer's pixels, where the second half
      // (and the player) find it.
      SetFlow(flow, idx, false);
      TChannel* fa = flow->Alpha();
      if (!fa || !fa->isEnable() || fa->width() < s.x || fa->height() < s.y) return false;
      fa->PixelFill(0);
      for (int32_t y = 0; y < std::min(s.y, m_paperSize.y + vp.y); ++y)
        for (int32_t x = 0; x < std::min(s.x, m_paperSize.x + vp.x); ++x)
          *fa->byteAt(x, y) = *area.byteAt(x - vp.x, y - vp.y);
      inFlow = true;
      return true;
    }
    // The layer starts left of or above the paper: the area goes into layer-image
    // coordinates, and the event carries where the layer lay and its size.
    TChannel onLayer(s.x, s.y);
    if (!onLayer.isEnable()) throw std::bad_alloc();
    onLayer.PixelFill(0);
    for (int32_t y = std::max(vp.y, 0); y < std::min(s.y, m_paperSize.y + vp.y); ++y)
      for (int32_t x = std::max(vp.x, 0); x < std::min(s.x, m_paperSize.x + vp.x); ++x)
        *onLayer.byteAt(x, y) = *area.byteAt(x - vp.x, y - vp.y);
    SDocFacets d = facets();
    const CSeedFillExUnit u{flow, idx, pos, vp, s, &onLayer, anti, erase};
    return seedFillRebuilt(idx, vp, s, onLayer, erase, undo, [&] { return u.write(d); });
  });
  if (ok && inFlow) return eventSeedFillOld(flow, idx, pos, anti, erase, undo);
  SetFlow(flow, idx, true);
  return ok && !inFlow;
}

bool TPaper::eventSeedFillEx(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, sSize sz, const TChannel& area,
                             bool anti, bool erase, bool undo) {
  SDocFacets d = facets();
  return guardCommand(
      [&] { return CSeedFillExUnit{flow, idx, pos, ofs, sz, &area, anti, erase}.run(d, undo); });
}

bool TPaper::seedFillOnLayer(TFlowImage* flow, int32_t idx, TPoint ofs, sSize sz, const TChannel& area,
                             bool erase, bool undo, const std::function<bool()>& record) {
  if (!layerMngr->chkIndex(idx) || !getLayerData(idx)->imageTC || !area.isEnable() || area.width() != sz.x ||
      area.height() != sz.y)
    return false;
  const bool ok = guardCommand([&] { return seedFillRebuilt(idx, ofs, sz, area, erase, undo, record); });
  SetFlow(flow, idx, true);
  return ok;
}

// area in the pixels of a layer of size sz whose ViewPos is ofs: layer idx is replaced
// by such a copy first, so that an area recorded with another extent lines up.
bool TPaper::seedFillRebuilt(int32_t idx, TPoint ofs, sSize sz, const TChannel& area, bool erase, bool undo,
                             const std::function<bool()>& record) {
  sRect R;
  if (!area.findRect(R)) return false;
  CLayerData* ld = getLayerData(idx);
  const CCountingNotice told;
  std::unique_ptr<CLayerData> nl =
      ld->createResizeLayer(sz, {ofs.x - ld->ViewPos.x, ofs.y - ld->ViewPos.y}, layerMngr->FMaxPreviewSize.x);
  if (!nl) {
    // A copy that found no memory said so, or the guard says it now.
    if (told.count() == 0) throw std::bad_alloc();
    return false;
  }
  nl->copyAttr(*ld, true);
  nl->ViewPos = ofs;
  if (!paintThroughArea(*nl, area, R, TPoint{0, 0}, erase)) throw std::bad_alloc();
  nl->updatePreview();
  CLayerData* fresh = nl.get();
  std::unique_ptr<CLayerData> old = layerMngr->replaceLayerData(idx, std::move(nl));
  if (!old) return false;
  CUndoHeld held;
  const bool ok = recordReplacedLayer(undo, idx, fresh, std::move(old), held, record);
  if (!ok) return false;
  // Without undo the old layer goes with held.
  layerMngr->renumberIndex();
  FLastUpdateRect = {R.x0 - ofs.x, R.y0 - ofs.y, R.x1 - ofs.x, R.y1 - ofs.y};
  return true;
}

// The box R is the area's non-zero rectangle in the layer's pixels, clipped to the layer.
bool TPaper::seedFillArea(int32_t idx, const TChannel& area, TPoint areaAt, bool erase, bool undo,
                          const std::function<bool()>& record) {
  CLayerData* ld = getLayerData(idx);
  sRect A;
  if (!area.findRect(A)) return false;
  const TPoint vp = ld->ViewPos;
  const sSize s = ld->imageSize();
  const sRect R{std::max(A.x0 + areaAt.x, 0), std::max(A.y0 + areaAt.y, 0), std::min(A.x1 + areaAt.x, s.x),
                std::min(A.y1 + areaAt.y, s.y)};
  if (R.x1 <= R.x0 || R.y1 <= R.y0) return false;
  const sBox box = rectToBox(R);
  const bool stocked = undo && isUndoEnable();
  if (stocked && !undoStockPart(idx, &box, udcnImageBox)) return false;
  try {
    if (!paintThroughArea(*ld, area, R, TPoint{-areaAt.x, -areaAt.y}, erase)) throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    // The undo record puts back what was painted; it goes with the fill.
    if (stocked) takeBackLastUndo(idx);
    throw;
  }
  bool recorded = false;
  try {
    if (undo && recording()) {
      if (!facets().recordWhole(record)) {
        if (stocked) takeBackLastUndo(idx);
        return false;
      }
      recorded = true;
    }
    ld->updatePreview();
  } catch (const std::bad_alloc&) {
    if (recorded) eventRecorder->removeLastEvent();
    if (stocked) takeBackLastUndo(idx);
    throw;
  }
  FLastUpdateRect = {R.x0 - vp.x, R.y0 - vp.y, R.x1 - vp.x, R.y1 - vp.y};
  return true;
}

}  // namespace zv
