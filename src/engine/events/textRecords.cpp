#include "events/textRecords.h"

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

uint32_t styleFlags(const TEditTextData& d) {
  const uint8_t st = d.FFontData && d.FFontData->FFont ? d.FFontData->FFont->Style : 0;
  uint32_t f = 0;
  if (st & fsItalic) f |= kCharItalic;
  if (st & fsBold) f |= kCharBold;
  if (st & fsUnderline) f |= kCharUnderline;
  if (st & fsStrikeOut) f |= kCharStrikeOut;
  if (d.FStyleData.border) f |= kCharBorder;
  if (d.FStyleData.outline) f |= kCharOutline;
  if (d.FStyleData.antialias) f |= kCharAntialias;
  return f;
}

}  // namespace

bool FontListToChunk(const TFontList& list, TPoint pos, const sBox& box, STextLayerChunk& out) {
  out = {};
  out.pos = pos;
  out.box = box;
  out.align = list.FAlign;
  out.vert = list.FVert;
  for (int32_t i = 0; i < list.count(); ++i) {
    const TEditTextData& d = *list.get(i);
    if (d.outline.size() > kMaxOutlineSegments) return false;
    STextCharRecord r;
    r.character = d.FCharacter;
    if (d.FFontData) {
      const TFontData& fd = *d.FFontData;
      if (fd.FFont) {
        r.faceName = fd.FFont->Name.substr(0, kFaceNameMax);
        r.charSet = fd.FFont->Charset;
        r.pointSize = uint16_t(std::clamp(fd.FFont->Size, 0, 0xFFFF));
      }
      std::memcpy(r.textMetrics.data(), &fd.FTextInfo, 60);
      std::memcpy(r.glyphMetrics.data(), &fd.FGlyphInfo, 20);
    }
    r.kerning = d.FStyleData.kerning;
    r.leading = d.FStyleData.leading;
    r.flags = styleFlags(d);
    r.colour = d.FStyleData.color.u32();
    r.outline.resize(d.outline.size() * 16);
    for (size_t k = 0; k < d.outline.size(); ++k) {
      const SApproximateCurve& c = d.outline[k];
      const float v[4] = {c.startPoint.x, c.startPoint.y, c.endPoint.x, c.endPoint.y};
      std::memcpy(r.outline.data() + k * 16, v, 16);
    }
    out.chars.push_back(std::move(r));
  }
  return true;
}

namespace {
constexpr int32_t kMaxGlyphReach = 1 << 20;
// Font measures of any real face at any size the program sets.
constexpr int32_t kMaxFontMeasure = 32767;
// Every advance, kerning, leading and line height of a text added up (kerning and
// leading as held below): no text of a paper reaches this far, and positions built from
// them stay far inside 32 bits.
constexpr int64_t kMaxTextReach = int64_t(1) << 28;
constexpr int32_t kMaxSpacing = 65535;
// The glyph masks of a text together: as many pixels as the largest text image holds.
constexpr int64_t kMaxTextMaskPixels = int64_t(1) << 28;

bool fontMeasureOk(int32_t v) { return v >= -kMaxFontMeasure && v <= kMaxFontMeasure; }
}  // namespace

bool FontListFromChunk(const STextLayerChunk& in, TFontList& list) {
  list.clear();
  list.FAlign = in.align <= taRight ? TTextAlignType(in.align) : taLeft;
  list.FVert = in.vert;
  int64_t reach = 0, maskPixels = 0;
  for (const STextCharRecord& r : in.chars) {
    // A glyph placed further out than any glyph reaches, font measures no face has, or
    // a text whose advances and lines add up past any paper is no text: the layout's
    // sums would leave 32 bits, its masks would cost memory for nothing they hold.
    SGlyphMetrics gm;
    std::memcpy(&gm, r.glyphMetrics.data(), sizeof gm);
    tagTEXTMETRICW tm;
    std::memcpy(&tm, r.textMetrics.data(), sizeof tm);
    int32_t mw = 0, mh = 0;
    bool ok = r.outline.size() % 16 == 0 && r.outline.size() / 16 <= kMaxOutlineSegments &&
              gm.gmptGlyphOriginX >= -kMaxGlyphReach && gm.gmptGlyphOriginX <= kMaxGlyphReach &&
              gm.gmptGlyphOriginY >= -kMaxGlyphReach && gm.gmptGlyphOriginY <= kMaxGlyphReach &&
              GlyphMaskSize(gm, mw, mh);
    for (int32_t v : {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading, tm.tmExternalLeading,
                      tm.tmAveCharWidth, tm.tmMaxCharWidth, tm.tmOverhang})
      ok = ok && fontMeasureOk(v);
    if (ok) {
      const auto mag = [](int64_t v) { return v < 0 ? -v : v; };
      reach += mag(gm.gmCellIncX) + mag(gm.gmCellIncY) + mag(std::clamp(r.kerning, -kMaxSpacing, kMaxSpacing)) +
               mag(std::clamp(r.leading, -kMaxSpacing, kMaxSpacing)) + mag(tm.tmHeight) +
               mag(tm.tmDescent) + mag(tm.tmInternalLeading);
      maskPixels += int64_t(mw) * mh;
      ok = reach <= kMaxTextReach && maskPixels <= kMaxTextMaskPixels;
    }
    if (!ok) {
      list.clear();
      return false;
    }
    auto d = std::make_unique<TEditTextData>();
    TFont f;
    f.Name = r.faceName;
    f.Charset = uint8_t(r.charSet);
    f.Size = r.pointSize;
    f.Style = uint8_t(((r.flags & kCharItalic) ? fsItalic : 0) | ((r.flags & kCharBold) ? fsBold : 0) |
                      ((r.flags & kCharUnderline) ? fsUnderline : 0) |
                      ((r.flags & kCharStrikeOut) ? fsStrikeOut : 0));
    f.Color = r.colour & 0xFFFFFF;
    // The resolution the character was measured at is kept in its metrics (every
    // earlier record holds the screen's 96): measured again, it keeps its size.
    f.PixelsPerInch = ValidPixelsPerInch(tm.tmDigitizedAspectY);
    d->FFontData.emplace(f);
    std::memcpy(&d->FFontData->FTextInfo, r.textMetrics.data(), 60);
    std::memcpy(&d->FFontData->FGlyphInfo, r.glyphMetrics.data(), 20);
    d->FCharacter = r.character;
    // The dialog gives -100..100 and -200..500, the oldest records 16 bits unsigned;
    // held there, a line's sums stay in range however a record was damaged.
    d->FStyleData.kerning = std::clamp(r.kerning, -kMaxSpacing, kMaxSpacing);
    d->FStyleData.leading = std::clamp(r.leading, -kMaxSpacing, kMaxSpacing);
    d->FStyleData.color = sBGRA::fromU32(r.colour);
    d->FStyleData.border = r.flags & kCharBorder;
    d->FStyleData.outline = r.flags & kCharOutline;
    d->FStyleData.antialias = r.flags & kCharAntialias;
    TApproximateOutLine segs(r.outline.size() / 16);
    for (size_t k = 0; k < segs.size(); ++k) {
      float v[4];
      std::memcpy(v, r.outline.data() + k * 16, 16);
      segs[k] = {{v[0], v[1]}, {v[2], v[3]}};
    }
    d->outline = std::move(segs);
    list.add(std::move(d));
  }
  if (!RebuildFontListMasks(list)) {
    list.clear();
    return false;
  }
  return true;
}

SEvTextList FontListToEvText(const TFontList& list) {
  SEvTextList t;
  t.align = uint8_t(list.FAlign);
  t.vert = list.FVert;
  t.mask = list.FMask;
  for (int32_t i = 0; i < list.count(); ++i) {
    const TEditTextData& d = *list.get(i);
    SEvTextChar c;
    c.ch = d.FCharacter;
    if (d.FFontData) {
      const TFontData& fd = *d.FFontData;
      if (fd.FFont) {
        c.faceName = fd.FFont->Name;
        c.charSet = fd.FFont->Charset;
        c.size = uint16_t(std::clamp(fd.FFont->Size, 0, 0xFFFF));
        c.fontStyle = uint8_t(styleFlags(d) & 0xF);
      }
      std::memcpy(c.textMetric, &fd.FTextInfo, 60);
      std::memcpy(c.glyphMetrics, &fd.FGlyphInfo, 20);
    }
    c.kerning = d.FStyleData.kerning;
    c.leading = d.FStyleData.leading;
    c.border = d.FStyleData.border;
    c.outline = d.FStyleData.outline;
    c.antiAlias = d.FStyleData.antialias;
    c.color = d.FStyleData.color.u32();
    for (const auto& s : d.outline)
      c.segments.push_back({{s.startPoint.x, s.startPoint.y}, {s.endPoint.x, s.endPoint.y}});
    t.chars.push_back(std::move(c));
  }
  return t;
}

}  // namespace zv
