// Text layer images: the text list rendered flat into five images (full size and four
// halvings) that compositing and merges read in place of the layer's pyramid.
#include <algorithm>
#include <cmath>

#include "document/layers/Layer.h"
#include "events/textRecords.h"
#include "pixels/ScaleImage.h"

namespace zv {

namespace {
// A text image is never larger than a layer may be on either side, nor larger in all
// than the biggest image a text can sensibly need: a damaged glyph record would
// otherwise ask for gigabytes.
constexpr int64_t kMaxTextSide = 32767;
constexpr int64_t kMaxTextArea = int64_t(1) << 28;
constexpr int64_t kMaxTextPlace = int64_t(1) << 24;

int32_t paddedTo16(int32_t v) {
  return int32_t((int64_t(std::max(v, 1)) + 15) / 16 * 16);
}

sRect unite(const sRect& a, const sRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
}  // namespace

void CLayerData::initTextLists(bool targetMask) {
  FTextMaskList.reset();
  if (targetMask) return;
  FTextList.reset();
  FTextImages.clear();
  FTextDstPos = {0, 0};
  FTextBox = {0, 0, 0, 0};
}

bool CLayerData::makeTextImages() {
  while (FTextImages.size() < size_t(kLayerLevels)) FTextImages.push_back(std::make_unique<TMTC>());
  return true;
}

void CLayerData::updateTextImageMipmap() {
  for (size_t k = 1; k < FTextImages.size(); ++k) {
    TMTC& dst = *FTextImages[k];
    const TMTC& src = *FTextImages[k - 1];
    if (!dst.isEnable() || !src.isEnable()) continue;
    reduceHalfImage(dst, src, {0, 0, dst.width(), dst.height()}, true, false, false);
  }
}

bool CLayerData::redrawText() {
  makeTextImages();
  // A place no move of any paper reaches comes only from a damaged record: laid out
  // there, the text's sums would leave 32 bits.
  const auto placeOk = [](int64_t v) { return v >= -kMaxTextPlace && v <= kMaxTextPlace; };
  if (!placeOk(FTextDstPos.x) || !placeOk(FTextDstPos.y) || !placeOk(FTextBox.x) || !placeOk(FTextBox.y) ||
      !placeOk(FTextBox.w) || !placeOk(FTextBox.h))
    return false;
  sRect r{FTextBox.x, FTextBox.y, FTextBox.x + FTextBox.w, FTextBox.y + FTextBox.h};
  if (FTextList && FTextList->count() > 0) {
    sRect t;
    MeasureFontListText(*FTextList, FTextDstPos, t);
    r = FTextBox.w > 0 && FTextBox.h > 0 ? unite(r, t) : t;
  }
  const int64_t bw = int64_t(r.x1) - r.x0, bh = int64_t(r.y1) - r.y0;
  if (bw > kMaxTextSide || bh > kMaxTextSide || (bw + 15) / 16 * 16 * ((bh + 15) / 16 * 16) > kMaxTextArea)
    return false;
  FTextBox = {r.x0, r.y0, int32_t(bw), int32_t(bh)};
  int32_t w = paddedTo16(FTextBox.w), h = paddedTo16(FTextBox.h);
  for (auto& img : FTextImages) {
    if (!img->Resize(w, h)) return false;
    img->fillAll(0x00FFFFFF);
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  if (FTextList) {
    const TPoint o{FTextDstPos.x - FTextBox.x, FTextDstPos.y - FTextBox.y};
    sRect pen{o.x, o.y, o.x, o.y};
    DrawFontListText(*FTextList, o, pen, FTextImages[0].get());
  }
  updateTextImageMipmap();
  return true;
}

bool CLayerData::resizeText(float raitoX, float raitoY, bool resizeTextOpt, bool undo) {
  if (!FTextList) return false;
  if (undo) {
    ScaleFontListSizes(*FTextList, raitoX, raitoY, resizeTextOpt);
    LayoutFontListChars(FTextList.get(), 0, FTextList->count() - 1);
  }
  FTextDstPos = {int32_t(std::floor(FTextDstPos.x * double(raitoX) + 0.5)),
                 int32_t(std::floor(FTextDstPos.y * double(raitoY) + 0.5))};
  FTextBox = {0, 0, 0, 0};
  return redrawText();
}

void CLayerData::invertTextColor() {
  if (!isTextLayer() || !FTextList) return;
  for (int32_t i = 0; i < FTextList->count(); ++i) {
    sBGRA& c = FTextList->get(i)->FStyleData.color;
    c = sBGRA::fromU32((~c.u32() & 0x00FFFFFF) | 0xFF000000u);
  }
  redrawText();
}

void CLayerData::copyTextImage(const CLayerData& src) {
  makeTextImages();
  for (size_t k = 0; k < FTextImages.size() && k < src.FTextImages.size(); ++k)
    if (src.FTextImages[k]->isEnable()) FTextImages[k] = std::make_unique<TMTC>(*src.FTextImages[k]);
}

void CLayerData::turnTextQuarter(bool right, sSize paper) {
  // The box moves rigidly with the text: its place relative to the anchor (a, b) and its
  // size stay, so the offsets below are the same before and after, and a right turn
  // followed by a left one (the undo) is the identity.
  const int64_t px = FTextDstPos.x, py = FTextDstPos.y;
  const int64_t a = int64_t(FTextBox.x) - px, b = int64_t(FTextBox.y) - py;
  const int64_t w = FTextBox.w, h = FTextBox.h;
  auto half = [](int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };  // floor
  const int64_t kx = -b - h - a + half(h - w), ky = a - b + half(w - h);
  int64_t nx, ny;
  if (right) {
    nx = int64_t(paper.y & ~1) - py + kx;
    ny = px + ky;
  } else {
    nx = py - ky;
    ny = int64_t(paper.x & ~1) - px + kx;
  }
  moveText(int32_t(nx - px), int32_t(ny - py));
}

std::unique_ptr<CLayerData> CLayerData::getRasterizeLayer(int32_t previewSize) {
  if (!isTextLayer()) return nullptr;
  try {
    const sRect paper{0, 0, viewSize.x, viewSize.y};
    const sRect area =
        unite(paper, {FTextBox.x, FTextBox.y, FTextBox.x + FTextBox.w, FTextBox.y + FTextBox.h});
    auto R = std::make_unique<CLayerData>(index, false);
    if (!R->createLayer(area.x1 - area.x0, area.y1 - area.y0, previewSize, GetMode(), ltRaster))
      return nullptr;
    R->copyAttr(*this, true);
    R->writeLayerType(ltRaster);
    R->viewSize = viewSize;
    R->ViewPos = {std::max(0, -FTextBox.x), std::max(0, -FTextBox.y)};
    if (TMTC* t = GetTextImage(0); t && t->isEnable()) {
      const TPoint at{FTextBox.x + R->ViewPos.x, FTextBox.y + R->ViewPos.y};
      if (!R->bltFromEx(*t, at, getLayerParam(LM_STD)->fnMix, 255, {0, 0, t->width(), t->height()}))
        return nullptr;
      R->updateMipmapCaches(sBox{at.x, at.y, t->width(), t->height()}, true);
    }
    R->FTextList.reset();
    return R;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zv

namespace zv {

bool attachStoredText(CLayerData& l, std::shared_ptr<STextLayerChunk> text) {
  auto list = std::make_unique<CLayerTextList>();
  if (!text || !FontListFromChunk(*text, *list)) return false;
  l.FTextDstPos = text->pos;
  l.FTextBox = text->box;
  l.FTextList = std::move(list);
  l.FStoredText = std::move(text);
  return l.redrawText();
}

std::unique_ptr<SUndoTextState> SUndoTextState::take(const CLayerData& l, bool withList) {
  auto s = std::make_unique<SUndoTextState>();
  s->withList = withList;
  if (withList && l.FTextList) {
    s->list = std::make_unique<CLayerTextList>();
    s->list->TFontList::copyAll(l.FTextList.get());
  }
  s->pos = l.FTextDstPos;
  s->box = l.FTextBox;
  s->stored = l.FStoredText;
  if (withList) s->title = l.title;
  return s;
}

void SUndoTextState::exchange(CLayerData& l) {
  if (withList) {
    std::swap(list, l.FTextList);
    std::swap(stored, l.FStoredText);
    std::swap(pos, l.FTextDstPos);
    std::swap(box, l.FTextBox);
    std::swap(title, l.title);
    l.redrawText();
    return;
  }
  // A move: the linked layer mask goes along.
  const TPoint d{pos.x - l.FTextDstPos.x, pos.y - l.FTextDstPos.y};
  const sBox now = l.FTextBox;
  l.moveText(d.x, d.y);
  l.FTextBox = box;
  if (l.HasLayerMask() && l.readLinkMask()) l.OffsetLayerMask(d.x, d.y);
  pos = {pos.x - d.x, pos.y - d.y};
  box = now;
}

}  // namespace zv
