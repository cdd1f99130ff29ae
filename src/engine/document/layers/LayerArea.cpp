// The area transforms of the multi-layer flips and turns: each is called on a new layer
// made to receive the result and writes the transformed content of the source into it.
// Rectangles are paper rectangles; a layer's image pixel is its paper point plus ViewPos.
// Points of the source outside its image read as transparent white, the work images'
// fill, and points outside the new layer's image are not written.
#include <algorithm>
#include <vector>

#include "document/layers/Layer.h"

namespace zv {

namespace {

constexpr uint32_t kClear = 0x00FFFFFFu;

uint32_t readPaper(CLayerData& l, int32_t x, int32_t y) {
  if (!l.imageTC) return kClear;
  const int64_t ix = int64_t(x) + l.ViewPos.x, iy = int64_t(y) + l.ViewPos.y;
  if (ix < 0 || iy < 0 || ix >= l.imageTC->Width() || iy >= l.imageTC->Height()) return kClear;
  return l.imageTC->getColor(int32_t(ix), int32_t(iy));
}

bool insidePaper(const CLayerData& l, int32_t x, int32_t y) {
  if (!l.imageTC) return false;
  const int64_t ix = int64_t(x) + l.ViewPos.x, iy = int64_t(y) + l.ViewPos.y;
  return ix >= 0 && iy >= 0 && ix < l.imageTC->Width() && iy < l.imageTC->Height();
}

void writePaper(CLayerData& l, int32_t x, int32_t y, uint32_t c) {
  if (insidePaper(l, x, y)) l.imageTC->setPixel(x + l.ViewPos.x, y + l.ViewPos.y, c);
}

uint32_t withScaledAlpha(uint32_t c, uint32_t w) {
  return (c & 0x00FFFFFFu) | uint32_t(mul255(c >> 24, w)) << 24;
}

bool validRect(const sRect& r) {
  return r.x1 > r.x0 && r.y1 > r.y0;
}

// The selected flip: outside the selection the source stays; inside it the selected
// pixels of the box are mirrored within the box and laid over with the standard mix.
bool flipSelected(CLayerData& D, CLayerData& S, const CMaskData& sel, const sRect& box, const sRect& src,
                  bool horizontal) {
  if (!D.imageTC || !validRect(box)) return false;
  for (int32_t y = src.y0; y < src.y1; ++y)
    for (int32_t x = src.x0; x < src.x1; ++x) {
      const uint32_t s = uint32_t(std::max(sel.getMaskValue(x, y), 0));
      writePaper(D, x, y, withScaledAlpha(readPaper(S, x, y), 255 - s));
    }
  const fptrPixelPut4core mix = getLayerParam(LM_STD)->fnMix;
  for (int32_t y = box.y0; y < box.y1; ++y)
    for (int32_t x = box.x0; x < box.x1; ++x) {
      const uint32_t s = uint32_t(std::max(sel.getMaskValue(x, y), 0));
      if (!s) continue;
      const uint32_t c = withScaledAlpha(readPaper(S, x, y), s);
      const int32_t dx = horizontal ? box.x0 + box.x1 - 1 - x : x;
      const int32_t dy = horizontal ? y : box.y0 + box.y1 - 1 - y;
      if (!insidePaper(D, dx, dy) || !(c >> 24)) continue;
      sBGRA px = sBGRA::fromU32(D.imageTC->getColor(dx + D.ViewPos.x, dy + D.ViewPos.y));
      mix(&px, c, 255);
      D.imageTC->setPixel(dx + D.ViewPos.x, dy + D.ViewPos.y, px.u32());
    }
  D.imageTC->shrinkMemory(nullptr, false);
  return true;
}

}  // namespace

bool CLayerData::flipAreaHorizontally(CLayerData& ASrc, TMTC*, const sRect& ABox, const sRect& ADst,
                                      const sRect& ASrcRect) {
  if (!imageTC || !validRect(ASrcRect)) return false;
  // A row at a time through a flat buffer: memory stays bounded by the band.
  std::vector<uint32_t> row(size_t(ASrcRect.x1 - ASrcRect.x0));
  for (int32_t y = ASrcRect.y0; y < ASrcRect.y1; ++y) {
    for (int32_t x = ASrcRect.x0; x < ASrcRect.x1; ++x) row[size_t(x - ASrcRect.x0)] = readPaper(ASrc, x, y);
    for (int32_t x = ASrcRect.x0; x < ASrcRect.x1; ++x)
      writePaper(*this, ABox.x0 + ABox.x1 - 1 - x, y, row[size_t(x - ASrcRect.x0)]);
  }
  (void)ADst;  // = (box.x0 + box.x1 - src.x1, src.y0, box.x0 + box.x1 - src.x0, src.y1)
  imageTC->shrinkMemory(nullptr, false);
  return true;
}

bool CLayerData::flipAreaVertically(CLayerData& ASrc, TMTC*, const sRect& ABox, const sRect& ADst,
                                    const sRect& ASrcRect) {
  if (!imageTC || !validRect(ASrcRect)) return false;
  std::vector<uint32_t> col(size_t(ASrcRect.y1 - ASrcRect.y0));
  for (int32_t x = ASrcRect.x0; x < ASrcRect.x1; ++x) {
    for (int32_t y = ASrcRect.y0; y < ASrcRect.y1; ++y) col[size_t(y - ASrcRect.y0)] = readPaper(ASrc, x, y);
    for (int32_t y = ASrcRect.y0; y < ASrcRect.y1; ++y)
      writePaper(*this, x, ABox.y0 + ABox.y1 - 1 - y, col[size_t(y - ASrcRect.y0)]);
  }
  (void)ADst;
  imageTC->shrinkMemory(nullptr, false);
  return true;
}

bool CLayerData::flipSelectedAreaHorizontally(CLayerData& ASrc, const CMaskData& ASel, const sRect& ABox,
                                              const sRect& ASrcRect, TChannel*, TMTC*) {
  return flipSelected(*this, ASrc, ASel, ABox, ASrcRect, true);
}

// A quarter turn clockwise: destination (x, y) = source (src.x0 + (y - dst.y0), src.y1 - 1 - (x - dst.x0)).
bool CLayerData::rotateArea90(CLayerData& ASrc, const sRect& ASrcRect, const sRect& ADst) {
  if (!imageTC || !validRect(ADst)) return false;
  for (int32_t y = ADst.y0; y < ADst.y1; ++y)
    for (int32_t x = ADst.x0; x < ADst.x1; ++x)
      if (insidePaper(*this, x, y))
        writePaper(*this, x, y,
                   readPaper(ASrc, ASrcRect.x0 + (y - ADst.y0), ASrcRect.y1 - 1 - (x - ADst.x0)));
  imageTC->shrinkMemory(nullptr, false);
  return true;
}

// A quarter turn counter-clockwise: destination (x, y) = source (src.x1 - 1 - (y - dst.y0), src.y0 + (x -
// dst.x0)).
bool CLayerData::rotateArea270(CLayerData& ASrc, const sRect& ASrcRect, const sRect& ADst) {
  if (!imageTC || !validRect(ADst)) return false;
  for (int32_t y = ADst.y0; y < ADst.y1; ++y)
    for (int32_t x = ADst.x0; x < ADst.x1; ++x)
      if (insidePaper(*this, x, y))
        writePaper(*this, x, y,
                   readPaper(ASrc, ASrcRect.x1 - 1 - (y - ADst.y0), ASrcRect.y0 + (x - ADst.x0)));
  imageTC->shrinkMemory(nullptr, false);
  return true;
}

// A half turn, a row at a time: destination row dst.y0 + k is source row src.y1 - 1 - k mirrored.
bool CLayerData::rotateArea180(CLayerData& ASrc, const sRect& ASrcRect, const sRect& ADst) {
  if (!imageTC || !validRect(ASrcRect)) return false;
  const int32_t w = ASrcRect.x1 - ASrcRect.x0;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t k = 0; k < ASrcRect.y1 - ASrcRect.y0; ++k) {
    const int32_t sy = ASrcRect.y1 - 1 - k;
    for (int32_t i = 0; i < w; ++i) row[size_t(w - 1 - i)] = readPaper(ASrc, ASrcRect.x0 + i, sy);
    for (int32_t i = 0; i < w; ++i) writePaper(*this, ADst.x0 + i, ADst.y0 + k, row[size_t(i)]);
  }
  imageTC->shrinkMemory(nullptr, false);
  return true;
}

}  // namespace zv

namespace zv {

// ---- level replacement ------------------------------------------------------------------
bool CLayerData::bltFromEx(int32_t AImageIndex, const TMTC& ASrcImage, fptrPixelPut4core ABlendFunc,
                           uint8_t AAlpha, sBox ASrcBox, TPoint ADstPos) {
  if (AImageIndex < 0 || AImageIndex >= int32_t(FImages.size()) || !FImages[size_t(AImageIndex)])
    return false;
  CBlockVMTC& dst = *FImages[size_t(AImageIndex)];
  const sSize s{ASrcImage.width(), ASrcImage.height()};
  if (!clipBoxToSize(ASrcBox, s)) return false;
  for (int32_t y = 0; y < ASrcBox.h; ++y)
    for (int32_t x = 0; x < ASrcBox.w; ++x) {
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
    const int32_t edge = kLayerBlockSize >> k;
    auto lv = std::make_unique<CBlockVMTC>(edge * rep.x, edge * rep.y, edge);
    if (!lv->isEnable()) return nullptr;  // nothing changed; the new level is freed
    levels.push_back(std::move(lv));
  }
  std::unique_ptr<CBlockVMTC> old = std::move(FImages[0]);
  FImages = std::move(levels);
  imageTC = FImages[0].get();
  updateMipmapCaches(false);
  return old;
}

std::unique_ptr<CBlockVCH> CLayerData::replaceMask(std::unique_ptr<CBlockVCH> AMask) {
  TLayerMaskData& lm = FLayerMask;
  if (!AMask || !AMask->isEnable() || lm.Masks.empty()) return nullptr;
  std::vector<std::unique_ptr<CBlockVCH>> levels;
  int32_t w = AMask->Width(), h = AMask->Height(), b = AMask->BlockUnitSize();
  const uint8_t fill = lm.DefaultValue;
  levels.push_back(std::move(AMask));
  for (size_t k = 1; k < lm.Masks.size(); ++k) {
    w = (w + 1) / 2;
    h = (h + 1) / 2;
    b = std::max(b / 2, 1);
    auto lv = std::make_unique<CBlockVCH>(std::max(w, 1), std::max(h, 1), b, fill);
    if (!lv->isEnable()) return nullptr;
    levels.push_back(std::move(lv));
  }
  std::unique_ptr<CBlockVCH> old = std::move(lm.Masks[0]);
  lm.Masks = std::move(levels);
  return old;
}

std::unique_ptr<CBlockVCH> CLayerData::ReplaceLayerMask(std::unique_ptr<CBlockVCH> ANewMask) {
  std::unique_ptr<CBlockVCH> old = replaceMask(std::move(ANewMask));
  if (old) UpdateMaskMipmapCaches();
  return old;
}

}  // namespace zv
