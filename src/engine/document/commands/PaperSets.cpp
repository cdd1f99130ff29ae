// The layer-set commands: create (empty or around selected layers), delete, move,
// duplicate and merge a set, its default caption, and the pairing after a file was read.
#include "document/Paper.h"
#include "document/units/LayerSetUnits.h"

namespace zv {

std::string TPaper::getLayersetDefaultCaption() const {
  return layerNameWords().set + std::to_string(layerMngr->FTotalLayerset + 1);
}

bool TPaper::eventLayersetCreate(int32_t AIndex, TLayerMode AMode, const std::string& ACaption, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] {
    return CLayerSetCreateUnit{FFlowImage.get(), AIndex, AMode, ACaption}.run(d, AUndo);
  });
}

bool TPaper::eventLayersetCreateFromSelectedLayers(int32_t AIndex, TLayerMode AMode,
                                                   const std::string& ACaption,
                                                   const std::vector<int32_t>& AIndexList, bool AUndo) {
  SDocFacets d = facets();
  // The list is copied inside the guard: it may be the chosen layers the command rewrites.
  return guardCommand([&] {
    return CLayerSetFromLayersUnit{FFlowImage.get(), AIndex, AMode, ACaption, AIndexList}.run(d, AUndo);
  });
}

bool TPaper::eventLayersetDelete(int32_t AIndex, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerSetDeleteUnit{FFlowImage.get(), AIndex}.run(d, AUndo); });
}

bool TPaper::eventLayersetInsert(int32_t ASrc, int32_t ADst, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerSetMoveUnit{FFlowImage.get(), ASrc, ADst}.run(d, AUndo); });
}

bool TPaper::eventLayersetDuplicate(int32_t AIndex, bool AChangeCaption, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] {
    return CLayerSetDuplicateUnit{FFlowImage.get(), AIndex, AChangeCaption}.run(d, AUndo);
  });
}

bool TPaper::eventLayersetMerge(int32_t AIndex, int32_t AVersion, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerSetMergeUnit{FFlowImage.get(), AIndex, AVersion}.run(d, AUndo); });
}

bool TPaper::CanDropIntoLayerset(int32_t ADst) const {
  for (int32_t s : FSelectedLayerIndexList)
    if (!layerMngr->CanDropIntoLayerset(ADst, s)) return false;
  return true;
}

bool TPaper::setLayerSetPair() {
  // An end entry without an open begin (or a begin left open) is a damaged list: refused.
  if (!layerMngr->pairLayerSets()) return false;
  for (int32_t i = 0; i < getLayerCount(); ++i) {
    CLayerData* e = getLayerData(i);
    if (e->layerType() != ltSetEnd) continue;
    CLayerData* b = e->layerSetPair();
    if (b->FIsExpand != e->FIsExpand) b->FIsExpand = e->FIsExpand;
    if (b->Opacity() != e->Opacity()) b->setOpacity(e->Opacity());
    if (b->GetMode() != e->GetMode()) b->SetLayerParam(&layerMngr->layerParamTable()[e->GetMode()]);
    if (b->isClipped() != e->isClipped()) b->FClipped = e->isClipped();
    if (b->Visible() != e->Visible()) b->setVisible(e->Visible());
    if (b->MaskProtected() != e->MaskProtected()) b->setMaskProtected(e->MaskProtected());
  }
  return true;
}

}  // namespace zv
