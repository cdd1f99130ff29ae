// A fingerprint of a whole document for the do -> undo -> redo tests of the document
// commands: two documents with the same hash hold the same layers, masks, titles,
// attributes, texts, active layer and selection masks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "document/Paper.h"
#include "rulers/rulerTypeData.h"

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
  static uint32_t value(const zv::sBGRA& c) { return c.u32(); }
  static uint32_t value(uint8_t c) { return c; }
  // Every pixel's getColor(x, y), row by row, with one block seek per run of a row that
  // lies in one block instead of one per pixel: the seek is most of a per-pixel read.
  template <class Pixel, class Store>
  void putPixels(Store& img) {
    const int32_t w = img.Width(), h = img.Height(), unit = img.BlockUnitSize(), mask = img.BlockMask();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x0 = 0; x0 < w;) {
        // A store whose unit was refused has no blocks (mask -1): its rows read as one run.
        const int32_t x1 = mask >= 0 ? std::min(w, (x0 | mask) + 1) : w;
        const zv::SBlockPack* p = img.seekBlock(x0, y, false);
        const Pixel* row = p && p->committed()
                               ? static_cast<const Pixel*>(img.blockAddr(p)) + int64_t(y & mask) * unit
                               : nullptr;
        for (int32_t x = x0; x < x1; ++x) {
          const uint32_t c = !p ? 0u : row ? value(row[x & mask]) : p->bgCol.u32();
          put(c);
        }
        x0 = x1;
      }
  }
};

inline void putText(Hasher& H, zv::CLayerData& l) {
  H.put(l.FTextDstPos);
  H.put(l.FTextBox);
  H.put(l.FTextList != nullptr);
  if (l.FTextList) {
    const zv::TFontList& t = *l.FTextList;
    H.put(t.FAlign);
    H.put(t.FVert);
    H.put(t.FMask);
    H.put(t.count());
    for (int32_t i = 0; i < t.count(); ++i) {
      const zv::TEditTextData& d = *t.get(i);
      H.put(d.FCharacter);
      H.put(d.FStyleData.kerning);
      H.put(d.FStyleData.leading);
      H.put(d.FStyleData.color.u32());
      H.put(d.FStyleData.border);
      H.put(d.FStyleData.outline);
      H.put(d.FStyleData.antialias);
      // The font's own colour is left out: nothing draws or stores it (a character has
      // its style's colour), and a text read from a recording or file fills it in.
      const zv::TFont* f = d.FFontData ? &*d.FFontData->FFont : nullptr;
      H.put(f != nullptr);
      if (!f) continue;
      H.add(f->Name.data(), f->Name.size());
      H.put(f->Size);
      H.put(f->Style);
      H.put(f->Charset);
      H.put(f->PixelsPerInch);
      H.put(f->Height);
      H.put(f->Orientation);
    }
  }
  const zv::TMTC* img = l.GetTextImage(0);
  H.put(img && img->isEnable());
  if (!img || !img->isEnable()) return;
  H.put(img->width());
  H.put(img->height());
  for (int32_t y = 0; y < img->height(); ++y)
    for (int32_t x = 0; x < img->width(); ++x) H.put(img->getColor(x, y));
}

// withActive false leaves the active layer out: after an undo with nothing behind it a
// recording cannot say which layer the undo made active (the next command records it).
// everySelectionLevel: the selections' reduced levels too (what the view's ants and the
// reduced merges read), not only their full size.
inline uint64_t hashDoc(zv::TPaper& p, bool withActive = true, bool everySelectionLevel = false) {
  Hasher H;
  H.put(p.PaperSize());
  if (withActive) H.put(p.ActiveLayer());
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
    // A dithering layer's pattern follows its random state; off, the state shows nowhere.
    if (l.ditherEnable) {
      H.put(l.dizRand.seed);
      H.put(l.dizRand.val);
      H.put(l.dizRand.cnt);
    }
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
      H.putPixels<zv::sBGRA>(img);
    }
    // A text layer's text: where its letters are drawn, its box, the list's options,
    // every character with its font and style, and the letters as drawn. Left out for
    // other layers, so that their fingerprints stay as they were.
    if (l.layerType() == zv::ltText) putText(H, l);
    H.put(l.HasLayerMask());
    if (l.HasLayerMask()) {
      H.put(l.readMaskViewPos());
      H.put(l.readDefaultMaskValue());
      H.put(l.EnabledLayerMask());
      H.put(l.readLinkMask());
      for (auto& m : l.readLayerMaskData().Masks) {
        H.put(m->Width());
        H.put(m->Height());
        H.putPixels<uint8_t>(*m);
      }
    }
  }
  zv::CMaskMngr& M = *p.getMaskMngr();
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
    H.putPixels<uint8_t>(m);
    for (int32_t k = 1; everySelectionLevel; ++k) {
      zv::CBlockVCH* lv = md->getMaskImage(k);
      H.put(lv != nullptr);
      if (!lv) break;
      H.put(lv->Width());
      H.put(lv->Height());
      H.putPixels<uint8_t>(*lv);
    }
  }
  return H.h;
}

// The rulers apart from the layers (a command that leaves the rulers alone keeps the
// document's fingerprint as it was): their order, the active one, and each one's kind,
// density, visibility, title and type data as the file keeps it.
inline uint64_t hashRulers(zv::TPaper& p) {
  Hasher H;
  H.put(p.getRulerCount());
  H.put(p.getActiveRulerIndex());
  for (int32_t i = 0; i < p.getRulerCount(); ++i) {
    const zv::TRulerData& r = *p.getRulerData(i);
    H.put(r.rulerType());
    H.put(r.dens());
    H.put(r.visible());
    H.add(r.title().data(), r.title().size() * sizeof(char16_t));
    const std::vector<uint8_t> data = zv::rulerKindTypeData(r);
    H.put(data.size());
    H.add(data.data(), data.size());
  }
  return H.h;
}

}  // namespace zvtest
