// What the layer commands share: recording and undo as one step, the paper areas that
// layers, groups and moving sets occupy, and the layer links.
#include <algorithm>

#include "document/Paper.h"
#include "document/units/CommandUnit.h"
#include "document/units/LayerStructureUnits.h"

namespace zv {

// ---- record and undo as one step ------------------------------------------------------------
bool TPaper::recordAndPush(const std::function<bool()>& rec, const std::function<bool()>& push) {
  // The units' form: a writer that fails part way leaves nothing, and a record that is
  // refused or throws takes the event back, so the log never keeps an event whose undo
  // record is missing.
  return facets().recordAndPush(rec, push);
}

// Renumbers first, so the index is checked and activated against the list as it now stands. An
// index outside the list is clamped to its nearest end: with MaxLayerIndex() at 4, a 7 activates
// entry 4.
void TPaper::reactivate(TFlowImage* flow, int32_t idx) {
  layerMngr->renumberIndex();
  if (!layerMngr->chkIndex(idx)) idx = std::clamp(idx, 0, MaxLayerIndex());
  if (layerMngr->chkIndex(idx)) EventLayerActive(flow, idx, emLayerImage);
}

// ---- rectangles -----------------------------------------------------------------------------
int32_t TPaper::findMaxVisRect(int32_t idx, int32_t cnt, bool vis, sRect& ar) const {
  // Starting from the paper keeps the result from being smaller than it, and leaves ar as the
  // paper when no entry counts.
  ar = {0, 0, m_paperSize.x, m_paperSize.y};
  int32_t n = 0;
  for (int32_t i = idx; i < idx + cnt; ++i) {
    // A vis of false measures the hidden entries instead. Bad indices are skipped, not fatal, so
    // the returned count can be below cnt.
    if (!layerMngr->chkIndex(i) || getLayerData(i)->Visible() != vis) continue;
    sRect r;
    getLayerData(i)->getLayerRect(r);
    unionRect(ar, r);
    ++n;
  }
  return n;
}

int32_t TPaper::findMaxRect(int32_t idx, int32_t cnt, sRect& ar) const {
  ar = {0, 0, m_paperSize.x, m_paperSize.y};
  int32_t n = 0;
  for (int32_t i = idx; i < idx + cnt; ++i) {
    if (!layerMngr->chkIndex(i)) continue;
    sRect r;
    getLayerData(i)->getLayerRect(r);
    unionRect(ar, r);
    ++n;
  }
  return n;
}

namespace {

// The content of a raster or text entry in paper coordinates; false when it has none.
bool contentRect(const CLayerData& l, sRect& r) {
  if (l.layerType() == ltText) {
    const TMTC* t = l.GetTextImage(0);
    const sBox& b = l.FTextBox;
    // Without a first text image this is an empty rectangle at the box's corner, still reported as
    // content. A box at 10,20 with a 30 x 40 image gives 10,20 to 40,60.
    r = {b.x, b.y, b.x + (t ? t->width() : 0), b.y + (t ? t->height() : 0)};
    return true;
  }
  if (l.layerType() != ltRaster || !l.findRect(r)) return false;
  // ViewPos is where the paper's origin lies in the image, hence the subtraction: image column 50
  // with ViewPos.x 20 is paper column 30.
  offsetRect(r, -l.ViewPos.x, -l.ViewPos.y);
  return true;
}

// The first rectangle replaces acc, which may be unset or zero; a union with it would wrongly
// stretch the area. The caller starts any at false.
void addRect(sRect& acc, bool& any, const sRect& r) {
  if (any)
    unionRect(acc, r);
  else
    acc = r;
  any = true;
}

}  // namespace

bool TPaper::calcLayerRect(int32_t ALayerIndex, sRect& ARect, bool AClippingMask) const {
  if (!isIndexValid(ALayerIndex)) return false;
  const CLayerData& l = *getLayerData(ALayerIndex);
  bool found = false;
  switch (l.layerType()) {
    case ltRaster:
    case ltText:
      found = contentRect(l, ARect);
      break;
    // A set is measured through its end marker. Nested markers yield no content themselves, but
    // their layers lie in the same index range and are counted.
    case ltSetEnd: {
      const int32_t b = layerMngr->setBeginOf(ALayerIndex);
      for (int32_t i = b + 1; b >= 0 && i < ALayerIndex; ++i) {
        sRect r;
        if (contentRect(*getLayerData(i), r)) addRect(ARect, found, r);
      }
      break;
    }
    case ltSetBegin:
      return false;
  }
  if (!found) return false;
  const CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  sRect e;
  // The result stays true even when the cut leaves nothing: columns 0 to 50 against a selection
  // from 80 to 100 give x0 80 and x1 50. Callers must test for that.
  if (AClippingMask && CMaskData::hasMask(sel) && sel->getMaskEnbRect(e)) {
    // Cut side by side; a selection beside the layer leaves right left of left.
    ARect = {std::max(ARect.x0, e.x0), std::max(ARect.y0, e.y0), std::min(ARect.x1, e.x1),
             std::min(ARect.y1, e.y1)};
  }
  return true;
}

bool TPaper::calcLayerMaskRect(int32_t ALayerIndex, sRect& ARect) const {
  if (!isIndexValid(ALayerIndex)) return false;
  const CLayerData& l = *getLayerData(ALayerIndex);
  if (!l.HasLayerMask() || !l.findMaskRect(ARect)) return false;
  // The mask has its own position on the paper, separate from the layer's ViewPos.
  const TPoint mp = l.readMaskViewPos();
  offsetRect(ARect, -mp.x, -mp.y);
  return true;
}

// Any valid index returns true; a group without content gives the zero rectangle.
bool TPaper::calcLayerGroupRect(int32_t AParentIndex, sRect& ARect) const {
  if (!isIndexValid(AParentIndex)) return false;
  ARect = {0, 0, 0, 0};
  bool any = false;
  sRect r;
  if (calcLayerRect(AParentIndex, r, false)) addRect(ARect, any, r);
  const int32_t level = getLayerData(AParentIndex)->groupLevel;
  // The group runs until the next entry at the parent's own level, which is left out: levels 1, 2,
  // 2, 1 cover the first three.
  for (int32_t i = AParentIndex + 1; i < getLayerCount() && getLayerData(i)->groupLevel != level; ++i)
    if (calcLayerRect(i, r, false)) addRect(ARect, any, r);
  return true;
}

bool TPaper::calcMoveLayerRect(int32_t ALayerIndex, sRect& ARect) const {
  if (!isIndexValid(ALayerIndex) || getLayerData(ALayerIndex)->layerType() == ltSetBegin) return false;
  bool any = false;
  // The whole list is scanned, since entries that move together need not be neighbours. ARect is
  // left untouched when none has content.
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    if (!layerMngr->canMoveTogether(ALayerIndex, i)) continue;
    sRect r;
    if (contentRect(*getLayerData(i), r)) addRect(ARect, any, r);
  }
  return any;
}

bool TPaper::hasOpaquePixelInSelectArea() const {
  const CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  sRect E;
  if (!CMaskData::hasMask(sel) || !sel->getMaskEnbRect(E) || E.x1 <= E.x0 || E.y1 <= E.y0) return false;
  const int32_t act = ActiveLayer();
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    const CLayerData& l = *getLayerData(i);
    const bool together = layerMngr->canMoveTogether(act, i);
    // A mask answers at once, without a look at its pixels: a linked one on a moving layer, or one
    // on any layer while masks are edited.
    if (l.HasLayerMask() && ((l.readLinkMask() && together) || FEditMode == emLayerMask)) return true;
    if (l.layerType() != ltRaster || !together || !l.imageTC) continue;
    sRect r;
    l.getLayerRect(r);
    if (!intersectRect(r, E)) continue;
    // Image and selection each have their own offset, so one paper pixel is looked up at two
    // different places.
    const TPoint sv = sel->viewPosition();
    for (int32_t y = r.y0; y < r.y1; ++y)
      for (int32_t x = r.x0; x < r.x1; ++x)
        if ((l.imageTC->getColor(x + l.ViewPos.x, y + l.ViewPos.y) >> 24) &&
            sel->getMaskValue(x + sv.x, y + sv.y) > 0)
          return true;
  }
  return false;
}

// Adds to the caller's r and any, walking up from idx until the run of clipped entries ends.
void TPaper::addClippedAbove(int32_t idx, sRect& r, bool& any) const {
  for (int32_t i = idx + 1; i < getLayerCount(); ++i) {
    const CLayerData& l = *getLayerData(i);
    // This end marker closes the set that holds idx, and clipping does not reach past it.
    if (l.layerType() == ltSetEnd) break;
    int32_t at = i;
    if (l.layerType() == ltSetBegin) {
      // A set met from below is judged and measured at its end marker, then skipped whole: begin 5
      // and end 9 continue at 10.
      at = layerMngr->setEndOf(i);
      if (at < 0) break;
    }
    if (!getLayerData(at)->isClipped()) break;
    sRect c;
    if (calcLayerRect(at, c, false)) addRect(r, any, c);
    i = at;
  }
}

// ---- links ----------------------------------------------------------------------------------
bool TPaper::isLinked(int32_t idx1, int32_t idx2) const {
  return layerMngr->chkIndex(idx1) && layerMngr->chkIndex(idx2) && layerMngr->isLinked(idx1, idx2);
}

bool TPaper::LinkedWithSelectedLayers(int32_t AIndex) const {
  // An outdated index in the selection is harmless, as isLinked checks both; an empty selection
  // gives false.
  for (int32_t i : FSelectedLayerIndexList)
    if (isLinked(AIndex, i)) return true;
  return false;
}

bool TPaper::eventLayerLink(int32_t primary, int32_t secondary, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerLinkUnit{primary, secondary}.run(d, undo); });
}

}  // namespace zv
