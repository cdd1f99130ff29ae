// The oldest recorded free transform: four corners applied through the transformer's
// older path. Only recordings of earlier releases hold it.
#include <cmath>

#include "document/Paper.h"
#include "events/packetCodes.h"
#include "transform/selectTransform.h"

namespace zv {

namespace {

// Corners past this lie far outside any paper; a record holding them is damaged.
constexpr float kMaxCorner = float(1 << 24);

}  // namespace

bool TPaper::eventFreeTransform(TPointF tl, TPointF tr, TPointF br, TPointF bl, bool simple, uint8_t code) {
  if (code != kSelFreeTransform && code != kLayerFreeTransform && code != kLayerBothFreeTransform)
    return false;
  for (const TPointF& p : {tl, tr, br, bl})
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kMaxCorner || std::fabs(p.y) > kMaxCorner)
      return false;
  const int32_t act = ActiveLayer();
  // What the code names but the document lacks (no selection, an active entry without an
  // image of its own) is left out, as the recorded step left it: the step still succeeds.
  const bool image = code != kSelFreeTransform && layerMngr->chkIndex(act) &&
                     layerMngr->getLayer(act)->layerType() == ltRaster;
  CMaskData* sel = maskMngr ? maskMngr->getActiveMask() : nullptr;
  const bool selection = code != kLayerFreeTransform && sel;
  TSelectTransform T(layerMngr.get(), maskMngr.get(), act);
  T.FPaperSize = m_paperSize;
  T.setTransformPoints(tl, tr, br, bl);
  T.setSimpleMove(simple);
  bool ok = guardCommand([&] {
    if (selection) T.setTransMask(sel);
    // A layer without content has nothing to move: the step does nothing, as recorded.
    if (image && T.setTransImage(layerMngr->getLayer(act))) T.setLastUpdateBox();
    T.transformApply(false);
    return true;
  });
  if (!ok) T.transformCancel();
  FLastUpdateRect = boxToRect(T.getUpdateBox());
  if (image) SetFlow(FlowImage(), act, true);
  return ok;
}

}  // namespace zv
