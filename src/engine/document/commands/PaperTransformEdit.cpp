// The document's side of editing a running free transform: each call forwards to the
// transformer and notes the area to redraw (the frame before the change and after it).
#include <algorithm>

#include "document/Paper.h"
#include "transform/selectTransform.h"

namespace zv {

namespace {

// Runs change on the transformer and leaves the frame's rectangles before and after it in R.
template <class F>
void reshape(TSelectTransform* T, sRect& R, F&& change) {
  if (!T) return;
  T->calcTransformRect(R);
  change(*T);
  sRect after;
  T->calcTransformRect(after);
  R = {std::min(R.x0, after.x0), std::min(R.y0, after.y0), std::max(R.x1, after.x1), std::max(R.y1, after.y1)};
}

}  // namespace

bool TPaper::hasTransformTextLayer(int32_t idx) const {
  if (!layerMngr->chkIndex(idx)) return false;
  for (int32_t i = 0; i < getLayerCount(); ++i)
    if ((i == idx || CanDragMoveLayerImage(i)) && layerMngr->getLayer(i)->isTextLayer()) return true;
  return false;
}

void TPaper::SetTransformMode(eTransformMode AMode) {
  if (FFreeTransformer) FFreeTransformer->setTransformMode(AMode);
}

void TPaper::renderTransformRest() {
  TSelectTransform* T = FFreeTransformer;
  if (!T) return;
  T->dropRestPictures();
  prepareTransformRest();
  drawTransformRest();
}

void TPaper::prepareTransformRest() {
  if (TSelectTransform* T = FFreeTransformer) T->prepareRestPictures();
}

void TPaper::drawTransformRest(const std::function<bool()>& abandoned) {
  TSelectTransform* T = FFreeTransformer;
  if (!T) return;
  for (int32_t i = 0, n = getLayerCount(); i < n && !FStopMergeFlag && !(abandoned && abandoned()); ++i) {
    CLayerData& ld = *layerMngr->getLayer(i);
    // A set's linked mask moves with its members: its picture is drawn at its end entry.
    const bool moves = ld.layerType() == ltRaster   ? transformMovesLayer(ld) != nullptr
                       : ld.layerType() == ltSetEnd ? transformMovesSetMask(ld) != nullptr
                                                    : false;
    if (moves) T->drawRestPicture(ld, abandoned);
  }
}

bool TPaper::transformLayerLive() const {
  return isTransformImage();
}

void TPaper::doTransformKeyMove(TPoint ofs) {
  reshape(FFreeTransformer, FLastUpdateRect, [&](TSelectTransform& T) {
    T.setTransformOfs(ofs);
    T.FTransformCommand = tcAnchor;
    T.dragEnd();
    T.FTransformCommand = tcDoNothing;
  });
}

void TPaper::doTransformPerspective(uint32_t ARatio) {
  if (FFreeTransformer && FFreeTransformer->PerspectiveRatio() != std::min<uint32_t>(ARatio, 100))
    reshape(FFreeTransformer, FLastUpdateRect, [&](TSelectTransform& T) { T.changePerspectiveRatio(ARatio); });
}

void TPaper::doTransformFlipLR() {
  reshape(FFreeTransformer, FLastUpdateRect, [](TSelectTransform& T) { T.flipHorizontal(); });
}

void TPaper::doTransformFlipTB() {
  reshape(FFreeTransformer, FLastUpdateRect, [](TSelectTransform& T) { T.flipVertical(); });
}

bool TPaper::changeTransformCommand(eTransformCommand AType, bool ADragReset) {
  TSelectTransform* T = FFreeTransformer;
  if (!T) return false;
  const eTransformCommand was = T->FTransformCommand;
  if (ADragReset) {
    // The drag goes on from where it is under the new command.
    const TPointF at = T->LastDragPos();
    T->dragEnd();
    T->FTransformCommand = AType;
    T->dragStart(at);
  } else {
    T->FTransformCommand = AType;
  }
  if (AType == was) return false;
  sRect before = FLastUpdateRect;
  reshape(T, FLastUpdateRect, [](TSelectTransform& t) { t.transform(); });
  FLastUpdateRect = {std::min(before.x0, FLastUpdateRect.x0), std::min(before.y0, FLastUpdateRect.y0),
                     std::max(before.x1, FLastUpdateRect.x1), std::max(before.y1, FLastUpdateRect.y1)};
  return true;
}

}  // namespace zv
