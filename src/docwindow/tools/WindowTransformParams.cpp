// Values typed into the tool options while a free transform runs: the perspective
// strength, the flips, and the bracket around a run of typed changes. Each keeps the
// window's picture in step: the selection's ants, or a fresh merge of the area an image
// transform covers.
#include <algorithm>

#include "docwindow/DrawWindow.h"
#include "document/Paper.h"
#include "transform/selectTransform.h"

namespace zv {

// The merge reads only the transformer's snapshot: the window's refresh stops the merge
// thread, takes a new snapshot of the frame and the ratio, merges the view's level at once
// and leaves the other levels to the thread.
void TDrawWindow::mergeTransformArea() {
  if (!FPaper || !FPaper->FreeTransformer() || !FPaper->isTransformImage()) return;
  transformRefresh(true);
}

void TDrawWindow::setPerspectiveRatio(int32_t ratio) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return;
  t->changePerspectiveRatio(uint32_t(std::clamp(ratio, 0, 100)));
  mergeTransformArea();
  update();
}

void TDrawWindow::TransformFlipLR() {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return;
  t->flipHorizontal();
  if (FPaper->isTransformSelection()) UpdateAnts();
  mergeTransformArea();
  if (onTransformChanged) onTransformChanged();
  update();
}

void TDrawWindow::TransformFlipTB() {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return;
  t->flipVertical();
  if (FPaper->isTransformSelection()) UpdateAnts();
  mergeTransformArea();
  if (onTransformChanged) onTransformChanged();
  update();
}

void TDrawWindow::changeTransformParamStart() {
  FTransformParamEdit = true;
}

void TDrawWindow::changeTransformParamEnd() {
  if (!FTransformParamEdit) return;
  FTransformParamEdit = false;
  mergeTransformArea();
}

}  // namespace zv
