/*
 * Blends a flat image into one level of a layer's image pyramid, and exchanges the level 0 image
 * for another while rebuilding the smaller levels. Both work on FImages, whose entry 0 is also
 * reached through imageTC.
 */
#include <algorithm>
#include <vector>

#include "document/layers/Layer.h"

namespace zv {

bool CLayerData::bltFromEx(int32_t AImageIndex, const TMTC& ASrcImage, fptrPixelPut4core ABlendFunc,
                           uint8_t AAlpha, sBox ASrcBox, TPoint ADstPos) {
  if (AImageIndex < 0 || AImageIndex >= int32_t(FImages.size()) || !FImages[size_t(AImageIndex)])
    return false;
  CBlockVMTC& dst = *FImages[size_t(AImageIndex)];
  const sSize s{ASrcImage.width(), ASrcImage.height()};
  if (!clipBoxToSize(ASrcBox, s)) return false;
  for (int32_t y = 0; y < ASrcBox.h; ++y)
    for (int32_t x = 0; x < ASrcBox.w; ++x) {
      // The sums are 64-bit so that a far-off ADstPos cannot overflow before the bounds test drops
      // the pixel.
      const int64_t dx = int64_t(ADstPos.x) + x, dy = int64_t(ADstPos.y) + y;
      if (dx < 0 || dy < 0 || dx >= dst.Width() || dy >= dst.Height()) continue;
      const uint32_t c = ASrcImage.pixel(ASrcBox.x + x, ASrcBox.y + y)->u32();
      sBGRA d = sBGRA::fromU32(dst.getColor(int32_t(dx), int32_t(dy)));
      ABlendFunc(&d, c, AAlpha);
      dst.setPixel(int32_t(dx), int32_t(dy), d.u32());
    }
  return true;
}

std::unique_ptr<CBlockVMTC> CLayerData::replaceImage(std::unique_ptr<CBlockVMTC> tc) {
  if (!tc || !tc->isEnable() || FImages.empty()) return nullptr;
  std::vector<std::unique_ptr<CBlockVMTC>> levels;
  levels.push_back(std::move(tc));
  const sSize rep = levels[0]->RepeatSize();
  for (size_t k = 1; k < FImages.size(); ++k) {
    // The block edge halves per level while the repeat counts stay, so level 2 gets a quarter of
    // kLayerBlockSize as its edge.
    const int32_t edge = kLayerBlockSize >> k;
    auto lv = std::make_unique<CBlockVMTC>(edge * rep.x, edge * rep.y, edge);
    if (!lv->isEnable()) return nullptr;  // nothing changed; the new level is freed
    levels.push_back(std::move(lv));
  }
  std::unique_ptr<CBlockVMTC> old = std::move(FImages[0]);
  FImages = std::move(levels);
  // Without this, imageTC would still point at the old image, which the caller now owns.
  imageTC = FImages[0].get();
  updateMipmapCaches(false);
  return old;
}

}  // namespace zv
