#include "document/layers/LayerStateKeep.h"

#include <new>
#include <utility>

#include "brush/Pattern.h"
#include "pixels/ShortfallWatch.h"

namespace zv {

namespace {

std::unique_ptr<TMTC> keptFlatCopy(const TMTC* src) {
  if (!src) return nullptr;
  auto c = std::make_unique<TMTC>(*src);
  if (src->isEnable() && !c->isEnable()) throw std::bad_alloc();
  return c;
}

std::unique_ptr<CBlockVCH> keptMaskLevelCopy(CBlockVCH& src) {
  auto c = std::make_unique<CBlockVCH>(src.Width(), src.Height(), src.BlockUnitSize(), src.BgAlpha());
  if (!c->isEnable() || !c->simpleCopy(&src)) throw std::bad_alloc();
  return c;
}

}  // namespace

CBlockVMTC* CLayerStateKeep::keep(CLayerData& ld) {
  // A block the copy found no memory for is left out of it (warned and counted): such a
  // copy could not give the entry back whole.
  const CShortfallWatch watch;
  SKept k;
  k.ld = &ld;
  // Stores without blocks stand in for the levels moved aside: only their tables take
  // memory until the change fills them.
  std::vector<std::unique_ptr<CBlockVMTC>> empty;
  for (const auto& level : ld.FImages) {
    auto c = std::make_unique<CBlockVMTC>(level->Width(), level->Height(), level->BlockUnitSize());
    if (!c->isEnable()) throw std::bad_alloc();
    // Resized in place, the store kept its colour for blocks not yet made.
    c->setInitColor(level->InitColor());
    empty.push_back(std::move(c));
  }
  k.hasImage = ld.imageTC != nullptr;
  k.preview = keptFlatCopy(ld.previewTC.get());
  k.previewStale = ld.FPreviewStale;
  for (const auto& level : ld.FLayerMask.Masks) k.mask.Masks.push_back(keptMaskLevelCopy(*level));
  k.mask.Preview = keptFlatCopy(ld.FLayerMask.Preview.get());
  k.mask.ViewPos = ld.FLayerMask.ViewPos;
  k.mask.Enabled = ld.FLayerMask.Enabled;
  k.mask.Link = ld.FLayerMask.Link;
  k.mask.DefaultValue = ld.FLayerMask.DefaultValue;
  k.viewPos = ld.ViewPos;
  k.viewSize = ld.viewSize;
  for (const auto& t : ld.FTextImages) k.textImages.push_back(keptFlatCopy(t.get()));
  k.textDstPos = ld.FTextDstPos;
  k.textBox = ld.FTextBox;
  if (ld.FTextList) {
    k.textList = std::make_unique<CLayerTextList>();
    k.textList->TFontList::copyAll(ld.FTextList.get());
  }
  k.storedText = ld.FStoredText;
  k.tonePreview = keptFlatCopy(ld.FTonePreview.get());
  if (const auto* t = dynamic_cast<const CPat8*>(ld.FTone.get())) k.toneOfs = t->ofs;
  k.type = ld.FLayerType;
  k.param = ld.FLayerParam;
  if (watch.seen()) throw std::bad_alloc();
  m_kept.reserve(m_kept.size() + 1);
  // Nothing below throws: the levels change hands only once all else is held.
  k.images.swap(ld.FImages);
  ld.FImages.swap(empty);
  ld.imageTC = k.hasImage && !ld.FImages.empty() ? ld.FImages[0].get() : nullptr;
  CBlockVMTC* old = k.hasImage && !k.images.empty() ? k.images[0].get() : nullptr;
  m_kept.push_back(std::move(k));
  return old;
}

void CLayerStateKeep::restore() noexcept {
  for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
    SKept& k = *it;
    CLayerData& ld = *k.ld;
    std::swap(ld.FImages, k.images);
    ld.imageTC = k.hasImage && !ld.FImages.empty() ? ld.FImages[0].get() : nullptr;
    std::swap(ld.previewTC, k.preview);
    ld.FPreviewStale = k.previewStale;
    std::swap(ld.FLayerMask.Masks, k.mask.Masks);
    std::swap(ld.FLayerMask.Preview, k.mask.Preview);
    ld.FLayerMask.ViewPos = k.mask.ViewPos;
    ld.FLayerMask.Enabled = k.mask.Enabled;
    ld.FLayerMask.Link = k.mask.Link;
    ld.FLayerMask.DefaultValue = k.mask.DefaultValue;
    ld.ViewPos = k.viewPos;
    ld.viewSize = k.viewSize;
    std::swap(ld.FTextImages, k.textImages);
    ld.FTextDstPos = k.textDstPos;
    ld.FTextBox = k.textBox;
    std::swap(ld.FTextList, k.textList);
    std::swap(ld.FStoredText, k.storedText);
    std::swap(ld.FTonePreview, k.tonePreview);
    if (auto* t = dynamic_cast<CPat8*>(ld.FTone.get())) t->ofs = k.toneOfs;
    ld.FLayerType = k.type;
    ld.FLayerParam = k.param;
  }
  m_kept.clear();
}

}  // namespace zv
