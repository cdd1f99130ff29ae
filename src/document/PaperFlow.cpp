// The flow image and the paper's flow routines.
#include "document/Paper.h"

namespace zv {

// Both lists get kMergedLevels entries in step, so one level index serves the image and its alpha,
// and the getters need only a range check.
TFlowImage::TFlowImage(TPaper* Paper) : m_paper(Paper) {
  for (int32_t k = 0; k < kMergedLevels; ++k) {
    m_mipmapCache.push_back(std::make_unique<TMTC>());
    m_alphaMipmapCache.push_back(std::make_unique<TChannel>());
  }
}

// Frees every level through its unique_ptr, so pointers obtained from getImage or getMask must not
// be used after this.
TFlowImage::~TFlowImage() = default;

// Gives null for a level outside 0 to kMergedLevels - 1. The flow image keeps ownership, so the
// caller must not delete the result.
TMTC* TFlowImage::getImage(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < kMergedLevels ? m_mipmapCache[size_t(AIndex)].get() : nullptr;
}

TChannel* TFlowImage::getMask(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < kMergedLevels ? m_alphaMipmapCache[size_t(AIndex)].get() : nullptr;
}

// Both origins are 0 whatever level is asked for, which includes an index outside the pyramid.
int32_t TFlowImage::GetMipmapOriginX(int32_t) const { return 0; }
int32_t TFlowImage::GetMipmapOriginY(int32_t) const { return 0; }
void TFlowImage::ClearFlowImage(uint32_t) {}
bool TFlowImage::SetFlow(int32_t, CBlockVMTC*, bool) { return false; }
bool TFlowImage::SetAlphaFlow(int32_t, CBlockVCH*) { return false; }
bool TFlowImage::changeSize(bool) { return false; }
void TFlowImage::updateMipmap() {}
void TFlowImage::updateMipmap(int32_t, int32_t, int32_t, int32_t) {}
void TFlowImage::updateMipmap(const sRect*) {}
void TFlowImage::updateAlphaMipmap() {}
void TFlowImage::updateAlphaMipmap(int32_t, int32_t, int32_t, int32_t) {}
void TFlowImage::updateAlphaMipmap(const sRect*) {}

void TPaper::RefreshFlow(TFlowImage*, int32_t, const sRect&, bool) {}
void TPaper::RefreshFlow(TFlowImage*, int32_t, bool, bool) {}
void TPaper::dispatchCanvasSize(TFlowImage*, int32_t, bool) {}
bool TPaper::CopyActiveMask(TChannel&, int32_t, const sBox*, int32_t, int32_t, bool) { return false; }

}  // namespace zv
