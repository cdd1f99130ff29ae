// The hand-offs between the document's paint levels and the stores that record or play
// them, and the conversion of a first-level document.
#include "document/Paper.h"
#include "events/evntRecorder.h"
#include "selection/SelectMng.h"

namespace zv {

void TPaper::dispatchStrokeMngr(bool act) {
  // The store that writes or reads the strokes follows the manager in force.
  CEventMngr* store = isEventPlaying() ? FEventPlayer.get() : static_cast<CEventMngr*>(eventRecorder.get());
  if (store) store->updateStrokeMngr(strokeMngr);
  if (act && !m_ownerDW->isEventPlaying()) syncStroke();
}

void TPaper::syncStroke() {
  // Only the older managers keep a copy of the pen state; the sixth generation reads
  // the stroke itself at every sample.
  if (!strokeMngr || isEventPlaying()) return;
}

void TPaper::freeSelectMng() {
  m_select.reset();
}

void TPaper::changePaintModeZV1toZV2() {
  // Refused while the second level has no manager; the conversion of the pixels and the
  // undo model still holds, and the start below settles on the level the program paints at.
  switchPaintLevel(PAINT_LEVEL_zV2);
  initUndoMngr();
  freeSelectMng();
  // First-level layers carried no transparency of their own.
  for (int32_t i = 0; i <= MaxLayerIndex(); ++i)
    if (CLayerData* ld = layerMngr->getLayer(i)) ld->fillAlpha(255);
  if (FFlowImage)
    if (TChannel* a = FFlowImage->Alpha()) a->PixelFill(255);
  startPaintMode();
}

}  // namespace zv
