// The merged pyramid of a paper and a layer's reduced levels against a fresh build, for
// the tests that compare partial updates after editing with full merges.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/Paper.h"

namespace zvtest {

inline std::vector<uint32_t> mergedLevels(zv::TPaper& q) {
  std::vector<uint32_t> v;
  for (int k = 0; k < zv::kMergedLevels; ++k) {
    const zv::TTC& img = *q.GetMergedImage(k);
    for (int32_t y = 0; y < img.height(); ++y)
      for (int32_t x = 0; x < img.width(); ++x) v.push_back(img.getColor(x, y));
  }
  return v;
}

// Whether a layer's reduced levels are the ones building them again from its full-size
// image gives (pixels clear in both may differ in colour); where tells the first difference.
// pastEdge: the pixels of the level blocks past the picture's extent on each level count too.
inline bool levelsAreFresh(zv::CLayerData& l, std::string& where, bool pastEdge = true) {
  std::vector<std::unique_ptr<zv::CBlockVMTC>> fresh;
  for (const auto& im : l.FImages)
    fresh.push_back(std::make_unique<zv::CBlockVMTC>(im->Width(), im->Height(), im->BlockUnitSize()));
  for (int32_t y = 0; y < l.FImages[0]->Height(); ++y)
    for (int32_t x = 0; x < l.FImages[0]->Width(); ++x) fresh[0]->setPixel(x, y, l.FImages[0]->getColor(x, y));
  zv::CLayerData::updateMipmapCaches(fresh, zv::sRect{0, 0, fresh[0]->Width(), fresh[0]->Height()}, false);
  const int32_t w0 = l.FImages[0]->Width(), h0 = l.FImages[0]->Height();
  for (size_t k = 1; k < fresh.size(); ++k) {
    const int32_t w = pastEdge ? fresh[k]->Width() : (w0 + (1 << k) - 1) >> k;
    const int32_t h = pastEdge ? fresh[k]->Height() : (h0 + (1 << k) - 1) >> k;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t a = l.FImages[k]->getColor(x, y), b = fresh[k]->getColor(x, y);
        if (a != b && ((a >> 24) || (b >> 24))) {
          where = "level " + std::to_string(k) + " at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                  std::to_string(a) + " vs " + std::to_string(b);
          return false;
        }
      }
  }
  return true;
}

// Whether a layer mask's reduced levels are the 2 x 2 means (rounded down) of the level
// above, reading the nearest mask pixel past its last column or row, over the mask's
// extent on each level.
inline bool maskLevelsAreFresh(zv::CLayerData& l, std::string& where) {
  if (!l.HasLayerMask() || l.layerType() == zv::ltSetBegin) return true;
  auto& ms = l.readLayerMaskData().Masks;
  const int32_t w0 = ms[0]->Width(), h0 = ms[0]->Height();
  for (size_t k = 1; k < ms.size(); ++k) {
    if (ms[k - 1]->BlockUnitSize() != 2 * ms[k]->BlockUnitSize()) continue;
    const int32_t sw = (w0 + (1 << (k - 1)) - 1) >> (k - 1), sh = (h0 + (1 << (k - 1)) - 1) >> (k - 1);
    const auto at = [&](int32_t x, int32_t y) {
      return ms[k - 1]->getColor(std::min(x, sw - 1), std::min(y, sh - 1)) & 0xFF;
    };
    for (int32_t y = 0; y < (sh + 1) / 2; ++y)
      for (int32_t x = 0; x < (sw + 1) / 2; ++x) {
        const uint32_t want = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                               at(2 * x + 1, 2 * y + 1)) >> 2;
        const uint32_t got = ms[k]->getColor(x, y) & 0xFF;
        if (got != want) {
          where = "mask level " + std::to_string(k) + " at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                  std::to_string(got) + " vs " + std::to_string(want);
          return false;
        }
      }
  }
  return true;
}

}  // namespace zvtest
