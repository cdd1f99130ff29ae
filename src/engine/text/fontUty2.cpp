// Text layout: one walk places every glyph mask relative to an anchor, in lines or in
// columns, and paints it in colour, merges it into a channel, or only measures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixels/BlendPut.h"
#include "pixels/BlendPutRow.h"
#include "text/fontUty.h"

namespace zv {

namespace {

const SGlyphMetrics& glyphMetricsOf(const TEditTextData& d) {
  static const SGlyphMetrics none{};
  return d.FFontData ? d.FFontData->FGlyphInfo : none;
}
const tagTEXTMETRICW& textMetricsOf(const TEditTextData& d) {
  static const tagTEXTMETRICW none{};
  return d.FFontData ? d.FFontData->FTextInfo : none;
}

// The mask size a character has or, without a mask, the one its metrics give: a
// character whose mask is missing still takes its place.
sSize maskSize(const TEditTextData& d) {
  if (d.FMask && d.FMask->width() > 0) return d.FMask->size();
  int32_t w = 0, h = 0;
  if (!d.isLineBreak() && GlyphMaskSize(glyphMetricsOf(d), w, h)) return {w, h};
  return {0, 0};
}

// coveredSpan finds the first covered pixel by counting trailing zero bits, which is right only if
// the leftmost pixel of a word is its lowest byte.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a word is its lowest");

// The columns [s, e) of [x0, x1) between a row's first and last covered pixel; s == e
// for a row with none. A glyph's mask has clear columns and rows around its outline.
void coveredSpan(const uint8_t* row, int32_t x0, int32_t x1, int32_t& s, int32_t& e) {
  const auto word = [&](int32_t at) {
    uint64_t v;
    std::memcpy(&v, row + at, 8);
    return v;
  };
  s = e = x1;
  if (x0 >= x1) return;  // a row cut to nothing (a glyph wholly past an edge)
  int32_t i = x0;
  for (; i + 8 <= x1; i += 8)
    if (const uint64_t v = word(i)) {
      // Leading bytes 0, 0, 5 make bit 16 the lowest one set, and 16 / 8 = 2 columns are skipped.
      // The count is undefined for zero, which the condition keeps out.
      s = i + __builtin_ctzll(v) / 8;
      break;
    }
  if (s == x1) {
    for (; i < x1 && !row[i]; ++i) {
    }
    if (i >= x1) return;
    s = i;
  }
  int32_t j = x1;
  for (; j - 8 >= s; j -= 8)
    if (const uint64_t v = word(j - 8)) {
      e = j - __builtin_clzll(v) / 8;
      return;
    }
  // Fewer than eight pixels from s on are left. The loop needs no bound, as row[s] is covered and
  // stops it.
  for (; !row[j - 1]; --j) {
  }
  e = j;
}

// Gives what takes b to an even size at least two larger: 10 becomes 12, a pad of 2, and 11
// becomes 14, a pad of 3.
int32_t boxPad(uint32_t b) {
  return int32_t(((b + 3) & ~1u) - b);
}

// Where the walk's glyphs go: to colour if set, otherwise to channel. With neither, paint does
// nothing and the walk only measures.
struct SWalk {
  TMTC* colour = nullptr;
  TChannel* channel = nullptr;
  fptrTextPut put = nullptr;

  void paint(const TEditTextData& d, int32_t gx, int32_t gy) const {
    if (!d.FMask || d.FMask->width() <= 0) return;
    const TChannel& m = *d.FMask;
    if (colour) {
      const uint32_t col = d.FStyleData.color.u32();
      const CTransparentRowPut rowPut(col);
      // Cuts the mask to the picture: a mask 10 wide at gx = -3 shows columns 3 to 9. Past an edge
      // the range is empty.
      const int32_t x0 = std::max(0, -gx), x1 = std::min(m.width(), colour->width() - gx);
      const int32_t y0 = std::max(0, -gy), y1 = std::min(m.height(), colour->height() - gy);
      // The glyph's rows of the picture are asked for all at once: each is a row of its own
      // far from the last, and their misses overlap instead of coming one by one.
      if (x0 < x1)
        for (int32_t y = y0; y < y1; ++y) {
          __builtin_prefetch(colour->pixel(gx + x0, gy + y), 1);
          __builtin_prefetch(colour->pixel(gx + x1 - 1, gy + y), 1);
        }
      for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* src = m.byteAt(0, y);
        sBGRA* dst = colour->pixel(gx, gy + y);
        if (put == PutColorOnTransparentA) {
          // Only the covered run, in whole groups of eight ending at its last pixel where
          // the row leaves room: a clear pixel is left as it is either way.
          int32_t s = 0, e = 0;
          coveredSpan(src, x0, x1, s, e);
          if (s == e) continue;
          // Rounds the run up to groups of eight by extending it to the left: s = 10 and e = 17
          // give from = 9.
          int32_t from = e - ((e - s + 7) & ~7), to = e;
          // With too little room on the left it extends to the right instead: x0 = 0, x1 = 20, s =
          // 5 and e = 15 give 0 to 16. Cut at x1, the length may not be a multiple of eight.
          if (from < x0) {
            from = x0;
            to = std::min(x1, from + ((e - from + 7) & ~7));
          }
          rowPut(dst + from, src + from, to - from);
          continue;
        }
        for (int32_t x = x0; x < x1; ++x)
          if (src[x]) put(dst + x, col, src[x]);
      }
    } else if (channel) {
      const int32_t x0 = std::max(0, -gx), x1 = std::min(m.width(), channel->width() - gx);
      for (int32_t y = std::max(0, -gy); y < m.height() && gy + y < channel->height(); ++y) {
        const uint8_t* src = m.byteAt(0, y);
        uint8_t* dst = channel->byteAt(gx, gy + y);
        // The larger value wins, so where glyphs overlap their cover does not add up and their
        // order does not matter.
        for (int32_t x = x0; x < x1; ++x) dst[x] = std::max(dst[x], src[x]);
      }
    }
  }
};

// The pen (x, y) follows the baseline. rect gives the start of the first line and anchor.x that of
// later ones; D gathers the deepest descent of the line so far, break characters included.
void walkHorizontal(const TFontList& list, TPoint anchor, sRect& rect, const SWalk& w) {
  int64_t x = rect.x0 - FontListAlignOffset(list, 0), y = rect.y0;
  int32_t D = 0;
  sRect r{rect.x0, rect.y0, rect.x0, rect.y0};
  for (int32_t i = 0; i < list.count(); ++i) {
    const TEditTextData& d = *list.get(i);
    D = std::max(D, textMetricsOf(d).tmDescent);
    if (d.FCharacter == u'\r') continue;
    if (d.FCharacter == u'\n') {
      int32_t h = 0;
      FontListNextLineHeight(list, i, h);
      // The step from baseline to baseline: a descent of 4, a next line of height 15 and a leading
      // of 2 move y down by 21. h stays 0 when the text ends here.
      y += D + h + d.FStyleData.leading;
      x = anchor.x - FontListAlignOffset(list, i + 1);
      D = 0;
      continue;
    }
    const SGlyphMetrics& gm = glyphMetricsOf(d);
    const sSize ms = maskSize(d);
    const int32_t gx = int32_t(x + gm.gmptGlyphOriginX - 1 + boxPad(gm.gmBlackBoxX) / 2);
    const int32_t gy = int32_t(y - (gm.gmptGlyphOriginY - 1) - boxPad(gm.gmBlackBoxY));
    w.paint(d, gx, gy);
    const int32_t k = d.FStyleData.kerning;
    r.x0 = std::min(r.x0, gx);
    r.y0 = std::min(r.y0, gy);
    // Negative kerning is left out, as it would draw the edge in over the glyph itself.
    r.x1 = std::max(r.x1, gx + std::max<int32_t>(gm.gmCellIncX, ms.x) + std::max(k, 0));
    r.y1 = std::max(r.y1, gy + ms.y);
    x += gm.gmCellIncX + k;
  }
  rect = r;
}

// Columns run from right to left: x is the right edge of the current column, C its width and L its
// largest internal leading. An empty list leaves rect untouched.
void walkVertical(const TFontList& list, TPoint anchor, sRect& rect, const SWalk& w) {
  int32_t C = 0;
  if (!FontListFirstLineHeight(list, 0, C)) return;
  int64_t x = rect.x0, y = rect.y0 - FontListAlignOffset(list, 0);
  int32_t L = 0;
  sRect r{rect.x0, rect.y0, rect.x0, rect.y0};
  for (int32_t i = 0; i < list.count(); ++i) {
    const TEditTextData& d = *list.get(i);
    L = std::max(L, textMetricsOf(d).tmInternalLeading);
    if (d.FCharacter == u'\r') continue;
    if (d.FCharacter == u'\n') {
      // Needs the width of the column just finished, so it must come before C is replaced: C = 20,
      // L = 3 and a leading of 2 move x left by 25.
      x -= C + L + d.FStyleData.leading;
      FontListNextLineHeight(list, i, C);
      y = anchor.y - FontListAlignOffset(list, i + 1);
      L = 0;
      continue;
    }
    const SGlyphMetrics& gm = glyphMetricsOf(d);
    const sSize ms = maskSize(d);
    const int32_t h = list.getFontSize(i).y;
    const int32_t gx = int32_t(x - C + (C - h) / 2 + gm.gmptGlyphOriginX + boxPad(gm.gmBlackBoxX) / 2);
    const int32_t gy = int32_t(y - gm.gmptGlyphOriginY - boxPad(gm.gmBlackBoxY));
    w.paint(d, gx, gy);
    const int32_t k = d.FStyleData.kerning;
    r.x0 = std::min(r.x0, gx);
    r.y0 = std::min(r.y0, gy);
    r.x1 = std::max(r.x1, gx + ms.x);
    r.y1 = std::max(r.y1, gy + std::max<int32_t>(gm.gmCellIncY, ms.y) + std::max(k, 0));
    y += gm.gmCellIncY + k;
  }
  rect = r;
}

void walk(const TFontList& list, TPoint anchor, sRect& rect, const SWalk& w) {
  if (list.FVert)
    walkVertical(list, anchor, rect, w);
  else
    walkHorizontal(list, anchor, rect, w);
}

}  // namespace

// An idx on a line feed gives the start of the line after it, which is count() if the text ends
// there. In "a\r\nb", 1 gives 0 and 2 gives 3.
int32_t FontListLineStart(const TFontList& list, int32_t idx) {
  if (list.count() == 0) return 0;
  idx = std::max(0, std::min(idx, list.count() - 1));
  for (int32_t i = idx; i >= 0; --i)
    if (list.get(i)->FCharacter == u'\n') return i + 1;
  return 0;
}

int32_t FontListLineEnd(const TFontList& list, int32_t idx) {
  for (int32_t i = std::max(idx, 0); i < list.count(); ++i)
    if (list.get(i)->FCharacter == u'\r') return i - 1;
  return list.count() - 1;
}

// Extents are 32-bit: a line wider than 65,535 pixels must not wrap.
int32_t FontListLineExtent(const TFontList& list, int32_t idx, int32_t* lastAdvance) {
  // lo and hi bound the pen's path, as negative kerning can move it back. last leaves out the
  // final kerning: two advances of 10 with kerning 2 give an extent of 24 and a last of 22.
  int64_t p = 0, lo = 0, hi = 0, last = 0;
  const int32_t s = FontListLineStart(list, idx);
  for (int32_t i = s; i < list.count() && list.get(i)->FCharacter != u'\r'; ++i) {
    const TEditTextData& d = *list.get(i);
    const SGlyphMetrics& gm = glyphMetricsOf(d);
    p += list.FVert ? gm.gmCellIncY : gm.gmCellIncX;
    lo = std::min(lo, p);
    hi = std::max(hi, p);
    last = p;
    p += d.FStyleData.kerning;
    lo = std::min(lo, p);
    hi = std::max(hi, p);
  }
  if (lastAdvance) *lastAdvance = int32_t(last);
  return int32_t(std::min<int64_t>(hi - lo, INT32_MAX));
}

int32_t FontListMaxLineExtent(const TFontList& list) {
  int32_t widest = 0;
  // Counts on lines parted by \r\n: the end lies before the \r, so + 2 lands on the \n, from which
  // FontListLineExtent moves on to the next line.
  for (int32_t s = 0; s < list.count(); s = FontListLineEnd(list, s) + 2)
    widest = std::max(widest, FontListLineExtent(list, s, nullptr));
  return widest;
}

int32_t FontListAlignOffset(const TFontList& list, int32_t idx) {
  if (list.FAlign == taLeft) return 0;
  int32_t last = 0;
  const int32_t ext = FontListLineExtent(list, idx, &last);
  if (list.FAlign == taRight) return last;
  const int32_t widest = FontListMaxLineExtent(list);
  // The anchor is the middle of the widest line: widths of 100 and 40 give 50 - 30 = 20, so the
  // shorter line starts 20 before it.
  return widest / 2 - (widest - ext) / 2;
}

void FontListNextLineHeight(const TFontList& list, int32_t idx, int32_t& h) {
  const int32_t n = list.count();
  int32_t lf = -1;
  for (int32_t i = std::max(idx, 0); i < n; ++i)
    if (list.get(i)->FCharacter == u'\n') {
      lf = i;
      break;
    }
  int32_t start = idx;
  if (lf >= 0) {
    start = lf + 1;
    // A \r right after the line feed means an empty line, which takes the height of the line feed
    // before it.
    if (lf + 1 < n && list.get(lf + 1)->FCharacter == u'\r') start = lf;
  }
  if (start < 0 || start >= n) return;
  if (list.get(start)->FCharacter == u'\n') {
    h = list.getFontSize(start).y;
    return;
  }
  int32_t best = 0;
  for (int32_t i = start; i < n && list.get(i)->FCharacter != u'\r'; ++i)
    best = std::max(best, list.getFontSize(i).y);
  h = best;
}

bool FontListFirstLineHeight(const TFontList& list, int32_t idx, int32_t& h) {
  const int32_t n = list.count();
  if (n == 0) return false;
  if (idx >= n) {
    h = list.getFontSize(n - 1).y;
    return true;
  }
  int32_t s = 0;
  // Starts below idx, so an idx on a line feed counts as part of the line it ends, unlike in
  // FontListLineStart.
  for (int32_t i = std::max(idx, 0) - 1; i >= 0; --i)
    if (list.get(i)->FCharacter == u'\n') {
      s = i + 1;
      break;
    }
  if (s >= n) {
    h = list.getFontSize(n - 1).y;
    return true;
  }
  if (list.get(s)->FCharacter == u'\r') {
    h = list.getFontSize(s).y;
    return true;
  }
  int32_t best = 0;
  for (int32_t i = s; i < n && list.get(i)->FCharacter != u'\r'; ++i)
    best = std::max(best, list.getFontSize(i).y);
  h = best;
  return true;
}

void DrawFontListText(const TFontList& list, TPoint anchor, sRect& rect, TMTC* target, fptrTextPut fnPut) {
  SWalk w;
  // Without a usable target the walk still runs and returns the rectangle.
  w.colour = CDibCore::isAvailable(target) ? target : nullptr;
  w.put = fnPut ? fnPut : PutColorOnTransparentA;
  walk(list, anchor, rect, w);
}

void DrawFontListTextMask(const TFontList& list, TPoint anchor, sRect& rect, TChannel* target) {
  SWalk w;
  w.channel = CDibCore::isAvailable(target) ? target : nullptr;
  walk(list, anchor, rect, w);
}

void MeasureFontListText(const TFontList& list, TPoint pos, sRect& rect) {
  rect = {pos.x, pos.y, pos.x, pos.y};
  walk(list, pos, rect, SWalk{});
}

void ScaleFontListSizes(TFontList& list, float sx, float sy, bool halveSpacing) {
  if (list.count() == 0) return;
  // A font has one size, so the factor further from 1 serves both directions: 2 and 1.5 give 2,
  // 0.5 and 1.2 give 0.5.
  const float f = std::fabs(1 - sx) > std::fabs(1 - sy) ? sx : sy;
  if (!(f > 0)) return;
  for (int32_t i = 0; i < list.count(); ++i) {
    TEditTextData& d = *list.get(i);
    if (!d.FFontData || !d.FFontData->FFont) continue;
    TFont& font = *d.FFontData->FFont;
    // Rounds to the nearest point, 11 at 0.5 giving 6. The cap comes before the cast, so a huge
    // factor cannot overflow it.
    font.Size = int32_t(std::min(999.0, std::floor(double(f) * font.Size + 0.5)));
    // Metrics depend on the size, so they are measured after it is set. The mask and outline are
    // not touched here and still show the old size.
    MeasureFontChar(font, d.FCharacter, d.FFontData->FTextInfo, list.FVert);
    if (!d.isLineBreak()) GetFontCharGlyphMetrics(font, d.FCharacter, d.FFontData->FGlyphInfo, list.FVert);
    if (halveSpacing) {
      d.FStyleData.kerning /= 2;
      d.FStyleData.leading /= 2;
    }
  }
}

}  // namespace zv
