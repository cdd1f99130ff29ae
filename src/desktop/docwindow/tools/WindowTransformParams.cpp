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
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return;
  // The window's own refresh: it snapshots the frame the merge reads, and redraws the
  // area the frame showed last as well as its new one, so a frame typed smaller leaves
  // nothing of the larger one behind. While a number is being edited the pass is the
  // light one of a drag; leaving the edit merges every level.
  transformRefresh(!FTransformParamEdit);
  if (FPaper->isTransformSelection()) UpdateAnts();
}

void TDrawWindow::setPerspectiveRatio(int32_t ratio) {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t) return;
  StopMergeThread();
  t->changePerspectiveRatio(uint32_t(std::clamp(ratio, 0, 100)));
  mergeTransformArea();
  update();
}

void TDrawWindow::TransformFlipLR() {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t || FTransformDrag) return;
  // The merge thread reads the frame: it stops before the frame changes.
  StopMergeThread();
  t->flipHorizontal();
  mergeTransformArea();
  if (onTransformChanged) onTransformChanged();
  update();
}

void TDrawWindow::TransformFlipTB() {
  TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr;
  if (!t || FTransformDrag) return;
  // The merge thread reads the frame: it stops before the frame changes.
  StopMergeThread();
  t->flipVertical();
  mergeTransformArea();
  if (onTransformChanged) onTransformChanged();
  update();
}

void TDrawWindow::changeTransformParamStart() {
  FTransformParamEdit = true;
  if (TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr) t->setQuickPreview(true);
  if (FMergeThread) FMergeThread->SetFreeTransformDrag(true);
}

void TDrawWindow::changeTransformParamEnd() {
  if (!FTransformParamEdit) return;
  FTransformParamEdit = false;
  if (TSelectTransform* t = FPaper ? FPaper->FreeTransformer() : nullptr) t->setQuickPreview(FTransformDrag);
  if (FMergeThread) FMergeThread->SetFreeTransformDrag(FTransformDrag);
  mergeTransformArea();
}

}  // namespace zv
