// The character list of a text layer and its records. Copies are always deep: the
// layer, the editor and the undo records never share a character. Only a glyph's mask
// and outline, which nothing writes once they are made, are held by every copy alike.
#include "text/fontUty.h"

#include <algorithm>

namespace zv {

void copyFontAttrs(TFont& dst, const TFont& src) {
  dst.Charset = src.Charset;
  dst.Color = src.Color;
  dst.PixelsPerInch = src.PixelsPerInch;
  dst.Name = src.Name;
  dst.Size = src.Size;
  dst.Style = src.Style;
}

void copyFontAttrsVert(TFont& dst, const TFont& src, bool vert) {
  copyFontAttrs(dst, src);
  if (vert) dst.Name = "@" + src.Name;
}

namespace {
// The size set after the height wins, as with the platform font object.
void copyFontOrdered(TFont& dst, const TFont& src) {
  dst.PixelsPerInch = src.PixelsPerInch;
  dst.Charset = src.Charset;
  dst.Color = src.Color;
  dst.Height = src.Height;
  dst.Name = src.Name;
  dst.Orientation = src.Orientation;
  dst.Pitch = src.Pitch;
  dst.Size = src.Size;
  dst.Style = src.Style;
  dst.Quality = src.Quality;
}
}  // namespace

TFontData::TFontData(const TFont& font) {
  copyFontOrdered(FFont.emplace(), font);
}

void TFontData::copy(const TFontData& src) {
  if (!FFont) FFont.emplace();
  if (src.FFont) copyFontOrdered(*FFont, *src.FFont);
  FTextInfo = src.FTextInfo;
  FGlyphInfo = src.FGlyphInfo;
}

void TEditTextData::copy(const TEditTextData& src) {
  if (!FFontData) FFontData.emplace();
  if (src.FFontData) FFontData->copy(*src.FFontData);
  FStyleData = src.FStyleData;
  FCharacter = src.FCharacter;
  FIsSelect = src.FIsSelect;
  // A source without pixels leaves this mask as it is.
  if (src.FMask && src.FMask->width() > 0 && src.FMask->height() > 0) FMask = src.FMask;
  outline = src.outline;
}

std::unique_ptr<TEditTextData> TFontList::extract(int32_t idx) {
  auto p = std::move(FItems[size_t(idx)]);
  FItems.erase(FItems.begin() + idx);
  return p;
}

void TFontList::copyAll(const TFontList* src) {
  if (!src) return;
  FItems.clear();
  FItems.reserve(src->FItems.size());
  for (const auto& it : src->FItems) {
    auto d = std::make_unique<TEditTextData>();
    d->copy(*it);
    FItems.push_back(std::move(d));
  }
  FAlign = src->FAlign;
  FVert = src->FVert;
  FMask = src->FMask;
}

std::unique_ptr<TEditTextData> TFontList::replaceData(int32_t idx, std::unique_ptr<TEditTextData> src) {
  auto old = std::make_unique<TEditTextData>();
  old->copy(*FItems[size_t(idx)]);
  FItems[size_t(idx)] = std::move(src);
  return old;
}

void TFontList::changeFontSize(int32_t size, int32_t sIdx, int32_t eIdx) {
  if (sIdx < 0 || eIdx >= count() || sIdx > eIdx) return;
  for (int32_t i = sIdx; i <= eIdx; ++i) {
    auto& fd = FItems[size_t(i)]->FFontData;
    if (fd && fd->FFont) fd->FFont->Size = size;
  }
}

std::u16string TFontList::getText() const {
  std::u16string s;
  for (const auto& it : FItems)
    if (!it->isLineBreak()) s.push_back(it->FCharacter);
  return s;
}

sSize TFontList::getFontSize(int32_t idx) const {
  if (idx < 0 || idx >= count() || !FItems[size_t(idx)]->FFontData) return {0, 0};
  const tagTEXTMETRICW& tm = FItems[size_t(idx)]->FFontData->FTextInfo;
  const int32_t h = FVert ? tm.tmAscent + tm.tmDescent - tm.tmInternalLeading : tm.tmAscent;
  return {tm.tmMaxCharWidth, h};
}

}  // namespace zv
