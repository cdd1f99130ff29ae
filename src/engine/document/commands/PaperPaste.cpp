// Pasting an image as a new layer or into a layer, pasting a selection mask, and
// moving one layer (with or without its selection). A new object is put in place
// before its undo record is pushed; a refused push takes it out again and frees it.
#include <algorithm>
#include <cstring>
#include <new>

#include "brush/Pattern.h"
#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "document/PaperGeometry.h"
#include "document/undo/undoComplex.h"
#include "document/undo/undoMngrEx.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/PasteImageUnits.h"
#include "document/units/SelectionSourceUnits.h"
#include "pixels/vclUtil.h"

namespace zv {

// ---------------------------------------------------------------- pasting

bool TPaper::eventPasteNewLayer(TFlowImage* flow, const TMTC& tc, const std::u16string* nam, bool undo) {
  // The null header is the fifth argument that selects the longer overload; with four arguments
  // this would call itself without end.
  return eventPasteNewLayer(flow, tc, nullptr, nam, undo);
}

bool TPaper::eventPasteNewLayerA(TFlowImage* flow, const TMTC& tc, const std::u16string* nam, bool undo) {
  return eventPasteNewLayerA(flow, tc, nullptr, nam, undo);
}

// Both new-layer forms pass 0 as the unit's index, since no existing layer is the target, and
// differ only in the mode constant. The paste into a layer uses the same unit with the caller's
// idx.
bool TPaper::eventPasteNewLayer(TFlowImage* flow, const TMTC& tc, const SZlyHeader* hdr,
                                const std::u16string* nam, bool undo) {
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  // The unit is built inside the lambda, so memory running out while it is set up reaches the
  // guard in the same way as a failure in run. The wait cursor, made before it, lasts until the
  // function returns.
  return guardCommand([&] { return CPasteImageUnit{flow, 0, tc, hdr, nam, kPasteNewLayer}.run(d, undo); });
}

bool TPaper::eventPasteNewLayerA(TFlowImage* flow, const TMTC& tc, const SZlyHeader* hdr,
                                 const std::u16string* nam, bool undo) {
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CPasteImageUnit{flow, 0, tc, hdr, nam, kPasteNewLayerA}.run(d, undo); });
}

bool TPaper::eventLayerPaste(TFlowImage* flow, int32_t idx, const TMTC& tc, const std::u16string* name,
                             bool undo) {
  return eventLayerPaste(flow, idx, tc, nullptr, name, undo);
}

bool TPaper::eventLayerPasteA(TFlowImage* flow, int32_t idx, const TMTC& tc, const std::u16string* name,
                              bool undo) {
  return eventLayerPasteA(flow, idx, tc, nullptr, name, undo);
}

bool TPaper::eventLayerPaste(TFlowImage* flow, int32_t idx, const TMTC& tc, const SZlyHeader* hdr,
                             const std::u16string* name, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CPasteImageUnit{flow, idx, tc, hdr, name, kPasteIntoLayer}.run(d, undo); });
}

bool TPaper::eventLayerPasteA(TFlowImage* flow, int32_t idx, const TMTC& tc, const SZlyHeader* hdr,
                              const std::u16string* name, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CPasteImageUnit{flow, idx, tc, hdr, name, kPasteIntoLayerA}.run(d, undo); });
}

bool TPaper::eventPasteMask(int32_t ADstIdx, const TChannel* ASrcCh, TPoint AViewPos,
                            const std::string& ATitle, bool AUndo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CSelectPasteUnit{ADstIdx, ASrcCh, AViewPos, ATitle}.run(d, AUndo); });
}

// ---------------------------------------------------------------- moving a layer

bool TPaper::moveSelect(int32_t midx, TPoint ofs, bool updt) {
  // Moves the selection alone and directly: no event and no undo record are made here, so a caller
  // that needs them has to provide them. A midx without a mask counts as done, not as a failure.
  CMaskData* md = getMaskData(midx);
  if (!md) return true;
  const TPoint vp = md->viewPosition();
  // The view position says where the paper's corner lies within the mask image, so it goes against
  // the move. With x at 10 and ofs.x of 4 it becomes 6, and the selection appears 4 pixels further
  // right.
  md->setViewPosition({vp.x - ofs.x, vp.y - ofs.y});
  maskMngr->updatePreview(md);
  // With updt false the preview is still renewed, but refreshing the mask view is left to the
  // caller.
  if (updt) m_ownerDW->updateMaskView(-1);
  return true;
}

bool TPaper::eventLayerMove(TFlowImage* flow, int32_t index, int32_t dx, int32_t dy, bool undo) {
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerOffsetUnit{flow, index, {dx, dy}}.run(d, undo); });
}

bool TPaper::eventLayerSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, TPoint ofs, bool undo) {
  // When there is no usable selection the layer still moves, through the plain layer command, and
  // midx plays no further part.
  if (!CMaskData::hasMask(getMaskData(midx))) return eventLayerMove(flow, idx, ofs.x, ofs.y, undo);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerSelectOffsetUnit{flow, idx, midx, ofs}.run(d, undo); });
}

// ---------------------------------------------------------------- layer options

bool TPaper::eventLayerProperty(int32_t AIndex, const TLayerOptionValue* AProperty,
                                uint32_t AModifiedProperty, bool AUndo) {
  // Has to come before the unit is built, because the address of the Name member is taken from
  // AProperty there.
  if (!AProperty) return false;
  SDocFacets d = facets();
  return guardCommand([&] {
    return CLayerPropertiesUnit{AIndex, AProperty, &AProperty->Name, AModifiedProperty}.run(d, AUndo);
  });
}

}  // namespace zv
