// The merged-image pyramid and the compositing walk.
#include "document/Paper.h"

namespace zv {

void TPaper::UpdateMergedImage(int32_t, const sBox*, TMTC*, TMTC*) {}
void TPaper::UpdateMergedImages(const sBox*) {}
void TPaper::makeMergedImage() {}
void TPaper::makeMergedImage(int32_t) {}
void TPaper::FillMergeImage() {}
void TPaper::fillCanvasColor(TMTC&, const sBox*) const {}
// Levels run from 0 to kMergedLevels - 1 and any other index gives null, so callers must test the
// result. The list keeps ownership; the pointer must not be deleted or used once its level is
// replaced.
TTC* TPaper::GetMergedImage(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < kMergedLevels ? FMergedImageList[size_t(AIndex)].get() : nullptr;
}
void TPaper::MergeLayerEx(TMTC&, int32_t, TPoint, sBox, TMTC*, TMTC*, bool) {}
void TPaper::mergeLayerNew(int32_t, const sBox&, TMTC*, TMTC*) {}
void TPaper::mergeLayerOld(int32_t, const sBox&, TMTC*, TMTC*) {}

}  // namespace zv
