// Commands on several layers at once: reorder them, drop them into a set, delete and
// duplicate them, move their content by an offset, paste a list of layers, and mirror
// or turn them about the box their contents share. The Event… entry points hand over to
// their command units.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "document/Paper.h"
#include "document/layers/LayerText.h"
#include "document/units/ChosenLayersTurnUnits.h"
#include "document/units/ChosenLayersUnits.h"
#include "document/units/chosenLayerList.h"
#include "document/units/LayerMoveUnits.h"
#include "document/units/PasteImageUnits.h"
#include "events/textRecords.h"
#include "pixels/exUtils.h"
#include "pixels/mask2Mngr.h"

namespace zv {

// ---- taking entries out ----------------------------------------------------------------------
// A set-end entry goes with its whole set, top first; anything else alone. out receives
// the entries top first.
bool TPaper::takeOutEntries(int32_t idx, std::vector<CLayerData*>& out, sRect* area, bool& first) {
  if (!layerMngr->chkIndex(idx)) return false;
  // The bounds are inclusive. A lone entry gives lo == idx, so the loops below run once; a
  // negative setBeginOf is raised to 0, so they never go under the bottom of the list.
  int32_t lo = idx;
  if (layerMngr->getLayer(idx)->layerType() == ltSetEnd) lo = std::max(layerMngr->setBeginOf(idx), 0);
  // Measured while the entries are still listed, because layerClipGroupRect finds them by index,
  // and after the pops those indexes would mean other entries. The caller's first is passed on by
  // reference, so several calls can grow one box.
  if (area)
    for (int32_t j = idx; j >= lo; --j) growByRect(*area, first, layerClipGroupRect(j));
  // Room first: an entry popped and then not held would be lost from the document.
  out.reserve(out.size() + size_t(idx - lo + 1));
  // Going down keeps the indexes still to come valid: popping 6 leaves 5, 4 and 3 where they were.
  // A set from 3 to 6 so arrives in out as 6, 5, 4, 3. release() gives up ownership, so the caller
  // must put each pointer back or delete it.
  for (int32_t j = idx; j >= lo; --j) out.push_back(layerMngr->popAt(j).release());
  return true;
}

// Selects by object after the list has been rearranged. The pointers must still be alive, since
// index is read from them; an object whose index is out of range, or whose place is now held by
// another entry, is passed over.
void TPaper::reselectLayers(const std::vector<CLayerData*>& objs) {
  for (CLayerData* l : objs) {
    const int32_t i = l ? l->index : -1;
    if (layerMngr->chkIndex(i) && layerMngr->getLayer(i) == l) selectLayer(i);
  }
}


// ---- reorder -------------------------------------------------------------------------------------
bool TPaper::InsertLayers(int32_t ADstIndex) {
  if (SelectedMultipleLayers())
    return EventMultipleLayersInsert(FFlowImage.get(), FSelectedLayerIndexList, ADstIndex, true);
  const int32_t a = ActiveLayer();
  if (!layerMngr->chkIndex(a)) return false;
  // The target is counted with the active layer still in the list. Taking that layer out lowers
  // whatever lies above it by one: layer 2 aimed at 5 must go to 4. The multi-layer branch above
  // passes ADstIndex on uncorrected.
  if (ADstIndex > a) --ADstIndex;
  // A set moves through the set commands.
  if (layerMngr->getLayer(a)->layerType() == ltSetEnd) return false;
  return EventLayerInsert(FFlowImage.get(), a, ADstIndex, true);
}

bool TPaper::DropLayers(int32_t ADstIndex) {
  if (!layerMngr->chkIndex(ADstIndex) || layerMngr->getLayer(ADstIndex)->layerType() != ltSetEnd)
    return false;
  if (SelectedMultipleLayers())
    return EventMultipleLayersDrop(FFlowImage.get(), FSelectedLayerIndexList, ADstIndex, true);
  const int32_t a = ActiveLayer();
  if (!layerMngr->chkIndex(a) || layerMngr->getLayer(a)->layerType() == ltSetEnd) return false;
  const int32_t b = layerMngr->setBeginOf(ADstIndex);
  // The index holds for the list once the layer is out. With a set from 3 to 6: layer 1 goes to 3,
  // just above the begin entry that has slipped to 2; layer 4 goes to 5, just below the end entry,
  // which is then at 5 and is pushed up again; layer 9 goes to 6, also just below the end entry,
  // as nothing slipped.
  int32_t dst = a < b ? b : (a < ADstIndex ? ADstIndex - 1 : ADstIndex);
  return EventLayerInsert(FFlowImage.get(), a, dst, true);
}

bool TPaper::EventMultipleLayersInsert(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList,
                                       int32_t ADstIndex, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersReorderUnit{AFlowImage, std::move(AIndexList), ADstIndex, false}.run(d, AUndo); });
}

bool TPaper::EventMultipleLayersDrop(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList,
                                     int32_t ADstIndex, bool AUndo) {
  SDocFacets d = facets();
  // Only the last unit field, true here and false for the insert, tells a drop from a reorder. The
  // list is moved into the unit, so this lambda must not be run twice.
  return guardCommand([&] { return CLayersReorderUnit{AFlowImage, std::move(AIndexList), ADstIndex, true}.run(d, AUndo); });
}

// ---- delete and duplicate ----------------------------------------------------------------------
bool TPaper::EventMultipleLayersDelete(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersDeleteUnit{AFlowImage, std::move(AIndexList)}.run(d, AUndo); });
}

bool TPaper::EventMultipleLayersDuplicate(TFlowImage* AFlowImage, std::vector<int32_t> AIndexList,
                                          bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersDuplicateUnit{AFlowImage, std::move(AIndexList)}.run(d, AUndo); });
}

// ---- move by an offset -------------------------------------------------------------------------
int32_t TPaper::calcLayerMoveState(const CLayerData& ld, int32_t dx, int32_t dy) const {
  // Collects bits that tell where the moved content would leave paper uncovered: 1 across and 2
  // down for the layer, 4 and 8 for its linked mask. On paper 100 wide, a layer from 0 to 100
  // moved by 5 starts at 5 and sets bit 1; one from -10 to 120 ends up at -5 to 125 and sets
  // nothing.
  int32_t s = 0;
  auto test = [&](sRect r, int32_t bx, int32_t by) {
    offsetRect(r, dx, dy);
    if (r.x0 > 0 || r.x1 < m_paperSize.x) s |= bx;
    if (r.y0 > 0 || r.y1 < m_paperSize.y) s |= by;
  };
  sRect r;
  ld.getLayerRect(r);
  test(r, 1, 2);
  if (ld.HasLayerMask() && ld.readLinkMask() && ld.getLayerMaskRect(r)) test(r, 4, 8);
  return s;
}

bool TPaper::CanDragMoveLayerImage(int32_t ADstIndex) const {
  if (!layerMngr->chkIndex(ADstIndex)) return false;
  const CLayerData* a = getActiveLayerData();
  // This looks at the active layer, not at ADstIndex: while a mask is edited, no image moves at
  // all unless the active layer's mask is linked.
  if (FEditMode == emLayerMask && !(a && a->readLinkMask())) return false;
  if (layerMngr->getLayer(ADstIndex)->Locked() || layerMngr->isParentLayersetLocked(ADstIndex)) return false;
  std::vector<int32_t> sel = FSelectedLayerIndexList;
  // With no layers chosen the active one stands in. One chosen layer that carries ADstIndex along
  // is enough.
  if (sel.empty()) sel.push_back(ActiveLayer());
  for (int32_t p : sel)
    if (layerMngr->canMoveTogether(p, ADstIndex)) return true;
  return false;
}

bool TPaper::MoveLayers(int32_t ADX, int32_t ADY, bool AMoveMask, bool AUndo) {
  std::vector<int32_t> list;
  for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i)
    if (CanDragMoveLayerImage(i)) list.push_back(i);
  return EventMultipleLayersMove(FFlowImage.get(), list, ADX, ADY, AMoveMask, AUndo);
}

bool TPaper::EventMultipleLayersMove(TFlowImage* AFlowImage, const std::vector<int32_t>& AIndexList,
                                     int32_t ADX, int32_t ADY, bool AMoveMask, bool AUndo) {
  if (ADX == 0 && ADY == 0) return false;
  SDocFacets d = facets();
  return guardCommand([&] {
    // Works on a copy, as the caller's list is const. Sorting must come first because std::unique
    // drops only neighbouring duplicates: with 10 layers, {4, 2, 4, 99} becomes {2, 4}. The unit
    // gets a pointer to this local list, so it must be done with it when run returns.
    std::vector<int32_t> l = AIndexList;
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
    l.erase(std::remove_if(l.begin(), l.end(), [&](int32_t i) { return !layerMngr->chkIndex(i); }), l.end());
    return !l.empty() && CLayersMoveUnit{AFlowImage, &l, {ADX, ADY}, AMoveMask}.run(d, AUndo);
  });
}

// ---- paste -------------------------------------------------------------------------------------
bool TPaper::EventPasteLayers(std::vector<std::unique_ptr<CLayerData>>& APasteLayerList, int32_t ADstIndex,
                              bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CPasteLayersUnit{APasteLayerList, ADstIndex}.run(d, AUndo); });
}

// ---- flips and turns of several layers ---------------------------------------------------------
sRect TPaper::turnedBox(const sRect& C) {
  // Gives the box of height W and width H about the same centre. The sums sx and sy are twice the
  // centre, which keeps half pixels in whole numbers until the division.
  const int32_t W = C.x1 - C.x0, H = C.y1 - C.y0;
  const int32_t sx = C.x0 + C.x1, sy = C.y0 + C.y1;
  // Integer division cuts toward zero, so negative values need their own branch: for -3, floorDiv
  // gives -2 and ceilDiv gives -1.
  auto floorDiv = [](int32_t a) { return a >= 0 ? a / 2 : -((-a + 1) / 2); };
  auto ceilDiv = [](int32_t a) { return a >= 0 ? (a + 1) / 2 : -((-a) / 2); };
  sRect r;
  // If W and H differ by an odd number, both corners fall on a half pixel. Wide and tall boxes
  // round in opposite directions, so a second turn restores the first box: {0, 0, 5, 2} becomes
  // {1, -1, 3, 4} and then {0, 0, 5, 2} again. Rounding both the same way would make the box creep
  // with each turn.
  if (H < W) {
    r.x0 = floorDiv(sx - H);
    r.y0 = ceilDiv(sy - W);
  } else {
    r.x0 = ceilDiv(sx - H);
    r.y0 = floorDiv(sy - W);
  }
  r.x1 = r.x0 + H;
  r.y1 = r.y0 + W;
  return r;
}

bool TPaper::EventMultipleLayersTransform(const std::vector<int32_t>& AIndexList, int32_t kind,
                                          bool before5512, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersTurnUnit{AIndexList, kind, before5512}.run(d, AUndo); });
}

CMaskData* TPaper::undoReplaceSelMask(int32_t idx, CMaskData* md) {
  // On this refusal md still belongs to the caller.
  if (!maskMngr || !md || !maskMngr->hasMask(idx)) return nullptr;
  // From here the mask manager owns md, and the caller owns the returned old mask. Swapping the
  // result back in through the same method reverses the step.
  CMaskData* old = maskMngr->replaceAt(idx, std::unique_ptr<CMaskData>(md)).release();
  maskMngr->updatePreview(md);
  return old;
}

bool TPaper::flipInsideSelection(const std::vector<int32_t>& AIndexList, int32_t AMaskIndex, bool vertical,
                                 bool before5512, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersSelFlipUnit{AIndexList, AMaskIndex, vertical, before5512}.run(d, AUndo); });
}

}  // namespace zv
