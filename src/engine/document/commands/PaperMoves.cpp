// Moves of a layer group, of linked layers and of a layer dragged with what moves
// together with it, with or without the selection: each hands over to its command unit
// (document/units/LayerMoveUnits.cpp).
#include "document/Paper.h"
#include "document/units/LayerMoveUnits.h"

namespace zv {

bool TPaper::eventLayerGroupMove(TFlowImage* flow, int32_t idx, int32_t cnt, TPoint ofs, bool undo) {
  return eventLayerGroupSelectMove(flow, idx, -1, cnt, ofs, undo);
}

bool TPaper::eventLayerGroupSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, int32_t cnt, TPoint ofs,
                                       bool undo) {
  // A recorded count never reaches past the list.
  if (!isIndexValid(idx) || cnt < 1 || int64_t(idx) + cnt > getLayerCount() || (ofs.x == 0 && ofs.y == 0))
    return false;
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerGroupMoveUnit{flow, idx, cnt, midx, ofs}.run(d, undo); });
}

bool TPaper::eventLayerLinkMove(TFlowImage* flow, int32_t idx, TPoint ofs, bool undo) {
  return eventLayerLinkSelectMove(flow, idx, -1, ofs, undo);
}

bool TPaper::eventLayerLinkSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, TPoint ofs, bool undo) {
  if (!isIndexValid(idx) || (ofs.x == 0 && ofs.y == 0)) return false;
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerLinkMoveUnit{flow, idx, midx, ofs}.run(d, undo); });
}

bool TPaper::eventLayerMoveEx2(TFlowImage* AFlow, int32_t AIndex, int32_t AX, int32_t AY, bool AMoveMask,
                               bool AUndo) {
  if (!isIndexValid(AIndex)) return false;
  if (AX == 0 && AY == 0) return true;
  CWaitCursor wc(m_ownerDW);
  SDocFacets d = facets();
  return guardCommand([&] { return CLayerDragMoveUnit{AFlow, AIndex, {AX, AY}, AMoveMask}.run(d, AUndo); });
}

}  // namespace zv
