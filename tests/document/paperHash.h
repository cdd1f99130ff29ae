// A fingerprint of a whole document for the do -> undo -> redo tests of the document
// commands: two documents with the same hash hold the same layers, masks, titles,
// attributes, active layer and selection masks.
#pragma once
#include <cstdint>
#include <cstring>

#include "document/Paper.h"

namespace zvtest {

// FNV-1a over everything a transform may change: paper size, active index, every
// layer's attributes, geometry, every level of its pixels and of its layer mask, and
// every selection mask.
struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void add(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void put(const T& v) {
    add(&v, sizeof v);
  }
};

inline uint64_t hashDoc(zv::TPaper& p) {
  Hasher H;
  H.put(p.PaperSize());
  H.put(p.ActiveLayer());
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    zv::CLayerData& l = *p.getLayerData(i);
    H.put(l.layerType());
    H.put(l.ViewPos);
    H.put(l.viewSize);
    H.put(l.Visible());
    H.put(l.Opacity());
    H.put(l.GetMode());
    H.put(l.MaskProtected());
    // Structure and composite attributes the layer, group and set commands change.
    H.put(l.groupLevel);
    H.put(l.linkIndex);
    H.put(l.isClipped());
    H.put(l.ditherEnable);
    H.put(l.Dither);
    H.put(l.FIsExpand);
    H.put(l.Locked());
    int32_t pair = -1;
    for (int32_t k = 0; k < p.getLayerCount(); ++k)
      if (l.layerSetPair() && p.getLayerData(k) == l.layerSetPair()) pair = k;
    H.put(pair);
    H.add(l.title.data(), l.title.size());
    for (int32_t k = 0; k < int32_t(l.FImages.size()); ++k) {
      zv::CBlockVMTC& img = *l.FImages[size_t(k)];
      H.put(img.Width());
      H.put(img.Height());
      for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) H.put(img.getColor(x, y));
    }
    H.put(l.HasLayerMask());
    if (l.HasLayerMask()) {
      H.put(l.readMaskViewPos());
      H.put(l.readDefaultMaskValue());
      H.put(l.EnabledLayerMask());
      H.put(l.readLinkMask());
      for (auto& m : l.readLayerMaskData().Masks) {
        H.put(m->Width());
        H.put(m->Height());
        for (int32_t y = 0; y < m->Height(); ++y)
          for (int32_t x = 0; x < m->Width(); ++x) H.put(m->getColor(x, y));
      }
    }
  }
  zv::CMaskMngr& M = *p.__getMaskMngr();
  // The selection slots: which is current, whether the selection acts and shows, titles.
  H.put(M.getCurIndex());
  H.put(p.isMaskEnable());
  H.put(p.isMaskVisible());
  H.put(M.getMaskCount());
  for (int32_t i = 0; i < M.getMaskCount(); ++i) {
    zv::CMaskData* md = M.getMask(i);
    H.put(zv::CMaskData::hasMask(md));
    if (!zv::CMaskData::hasMask(md)) continue;
    H.put(md->viewPosition());
    H.add(md->Caption().data(), md->Caption().size());
    zv::CBlockVCH& m = *md->Image();
    H.put(m.Width());
    H.put(m.Height());
    for (int32_t y = 0; y < m.Height(); ++y)
      for (int32_t x = 0; x < m.Width(); ++x) H.put(m.getColor(x, y));
  }
  return H.h;
}

}  // namespace zvtest
