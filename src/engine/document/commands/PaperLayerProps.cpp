// The commands that change how a layer takes part in the composite without touching its
// pixels (clipping, visibility, opacity, blend mode, dither), the clipping-group merge,
// and the cut of a layer's pixels outside the paper.
#include <algorithm>
#include <new>

#include "document/Paper.h"
#include "document/units/LayerPixelUnits.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoComplex.h"
#include "document/units/LayerListUnits.h"
#include "document/units/LayerMergeUnits.h"
#include "document/units/LayerPropertyUnits.h"

namespace zv {

// ---- clipping -------------------------------------------------------------------------------
bool TPaper::eventLayerClipping(int32_t idx, bool undo) {
  // The facets are gathered anew for each command, because the undo manager and recorder in them
  // depend on whether history and recording are on at that moment. The guarded call holds them by
  // reference, so they stay a local of the command.
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerClippingUnit{idx}.run(d, undo); });
}

bool TPaper::eventReleaseClippingGroup(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerClipReleaseUnit{idx}.run(d, undo); });
}

bool TPaper::eventBindClippingGroup(int32_t idx, bool undo) {
  SDocFacets d = facets();
  // Shares its unit with eventBindClippingGroupEx, which passes a version and true where this form
  // passes 0 and false.
  return guardCommand([&] { return CClipGroupBindUnit{FFlowImage.get(), idx, 0, false}.run(d, undo); });
}

bool TPaper::eventBindClippingGroupEx(int32_t AIndex, int32_t AVersion, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CClipGroupBindUnit{FFlowImage.get(), AIndex, AVersion, true}.run(d, undo); });
}

// ---- visibility -----------------------------------------------------------------------------

bool TPaper::eventLayerVisOnly(int32_t idx, bool undo) {
  // The flag is what sets this form apart from eventLayerVisOnlyEx, as both run the same unit.
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerVisOnlyUnit{idx, false}.run(d, undo); });
}

bool TPaper::eventLayerVisOnlyEx(int32_t AIndex, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerVisOnlyUnit{AIndex, true}.run(d, AUndo); });
}

bool TPaper::eventLayerVisAll(int32_t idx, bool vis, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerVisAllUnit{idx, vis}.run(d, undo); });
}

bool TPaper::eventLayerVisFlip(int32_t idx, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerVisFlipUnit{idx}.run(d, undo); });
}

bool TPaper::EventLayerVisible(int32_t index, bool vis, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerVisibleUnit{index, vis}.run(d, undo); });
}

// ABackup is the caller's own pointer, which can't be copied, so the unit works on it by reference
// and it must outlive the call.
bool TPaper::EventLayersVisible(bool AVisible, const std::vector<uint8_t>& ATargetList,
                                std::unique_ptr<std::vector<uint8_t>>& ABackup, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayersVisibleUnit{AVisible, ATargetList, ABackup}.run(d, AUndo); });
}

// ---- opacity, dither, mode ----------------------------------------------------------------
SDocFacets TPaper::facets() {
  // With the history switched off a command stands without its record, as it would with
  // no undo at all: the units see no undo manager rather than one that refuses them.
  CUndoMngrEx* undo = undoMngrEx && undoMngrEx->isUndoEnable() ? undoMngrEx.get() : nullptr;
  // Outside recording the recorder is null, so a unit has to test it before writing an event. The
  // edit mode is copied as a number and doesn't follow a later change of FEditMode.
  return {*this, *layerMngr, undo, recording() ? eventRecorder.get() : nullptr, FLastUpdateRect, int32_t(FEditMode)};
}

// This and the two accessors below ask the paper at each call, so they give its present state
// rather than that of the moment the facets were made.
CMaskMngr* SDocFacets::selections() const {
  return paper.getMaskMngr();
}

TFlowImage* SDocFacets::flow() const {
  return paper.FlowImage();
}

ePaintLevel SDocFacets::paintLevel() const {
  return paper.getActPaintLevel();
}

// Sets the opacity directly, with no undo record or event, and ignores a bad index.
// EventLayerTrans is the form that goes through a unit.
void TPaper::SetLayerTrans(int32_t index, uint8_t Alpha) {
  if (isIndexValid(index)) getLayerData(index)->setOpacity(Alpha);
}

bool TPaper::EventLayerTrans(int32_t index, uint8_t Alpha, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerOpacityUnit{index, Alpha}.run(d, undo); });
}

bool TPaper::eventLayerDither(int32_t idx, bool enb, uint8_t diz, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerDitherUnit{idx, enb, diz}.run(d, undo); });
}

bool TPaper::EventLayerMode(int32_t index, TLayerMode mode, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerModeUnit{index, mode}.run(d, undo); });
}

// ---- cut outside the paper ----------------------------------------------------------------
bool TPaper::eventLayerCutOutside(TFlowImage* flow, int32_t idx, bool undo) {
  // The index is tested first because the other tests read the layer. Only a raster layer with an
  // extended size goes on to the unit.
  if (!isIndexValid(idx) || !getLayerData(idx)->hasExtendSize() || getLayerData(idx)->layerType() != ltRaster)
    return false;
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerCutOutsideUnit{flow, idx, false}.run(d, undo); });
}

bool TPaper::eventLayerCutOutsideEx(TFlowImage* AFlowImage, int32_t AIndex, bool AUndo) {
  if (!isIndexValid(AIndex) || !ActiveLayerHasExtendSize()) return false;
  const eLayerType t = getLayerData(AIndex)->layerType();
  // These types count as done: the caller gets true, though no unit runs and so no undo record or
  // event comes from here.
  if (t == ltText || t == ltSetBegin) return true;  // nothing to cut
  // A set's end entry without a begin entry marks out no set, so the command is refused.
  if (t == ltSetEnd && layerMngr->setBeginOf(AIndex) < 0) return false;
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  // The true marks the extended form, while eventLayerCutOutside passes false to the same unit.
  return guardCommand([&] { return CLayerCutOutsideUnit{AFlowImage, AIndex, true}.run(d, AUndo); });
}

}  // namespace zv
