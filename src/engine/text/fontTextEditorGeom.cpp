// Where the editor's text is: caret, hit testing, the covered area and the selection
// rectangles, found by walking the characters with the layout's own placement rules.
#include <algorithm>

#include "text/fontTextEditor.h"

namespace zv {

namespace {
// A character without font data gets all-zero metrics, so the walks below can use it with no null
// check. The fallback is static because the function returns a reference.
const tagTEXTMETRICW& tmOf(const TEditTextData& d) {
  static const tagTEXTMETRICW none{};
  return d.FFontData ? d.FFontData->FTextInfo : none;
}
const SGlyphMetrics& gmOf(const TEditTextData& d) {
  static const SGlyphMetrics none{};
  return d.FFontData ? d.FFontData->FGlyphInfo : none;
}
// Widens r to the union with the given box. It never shrinks r, so the caller chooses the starting
// rectangle with care.
void growRect(sRect& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  r.x0 = std::min(r.x0, x0);
  r.y0 = std::min(r.y0, y0);
  r.x1 = std::max(r.x1, x1);
  r.y1 = std::max(r.y1, y1);
}
}  // namespace

sSize TFontTextEditor::getCharSize(int32_t idx) const {
  return FTextList->getFontSize(idx);
}

// Measures a space to size text that has no characters yet. Horizontal text uses the ascent, the
// height above the baseline; vertical text uses the full cell without internal leading. With
// ascent 40, descent 10 and internal leading 6 that gives 40 or 44. A font that measures as
// nothing yields {0, 0}.
sSize TFontTextEditor::getStyleFontSize(const TFont& font) const {
  tagTEXTMETRICW tm{};
  MeasureFontChar(font, u' ', tm, FTextList->FVert);
  if (tm.tmAscent <= 0 && tm.tmDescent <= 0) return {0, 0};
  const int32_t h = FTextList->FVert ? tm.tmAscent + tm.tmDescent - tm.tmInternalLeading : tm.tmAscent;
  return {tm.tmMaxCharWidth, h};
}

// The descent comes back separately because the height from getStyleFontSize leaves it out in
// horizontal text, and the caret has to reach below the baseline.
sSize TFontTextEditor::spaceSize(int32_t& descent) const {
  const TFont f = currentFont();
  tagTEXTMETRICW tm{};
  MeasureFontChar(f, u' ', tm, FTextList->FVert);
  descent = tm.tmDescent;
  return getStyleFontSize(f);
}

// Finds the line holding idx, then takes the tallest height and the deepest descent, which may
// come from different characters. An idx on a '\n' past index 0 reports the line after it, which
// is what a caret standing behind the break needs. Line breaks are stored as '\r' followed by
// '\n'.
bool TFontTextEditor::getLineMetrics(int32_t& h, int32_t& d, int32_t idx, int32_t& lineStart) const {
  const int32_t n = count();
  if (idx < 0 || idx > n) return false;
  if (idx == n) idx = n - 1;
  lineStart = 0;
  for (int32_t i = idx; i >= 1; --i)
    if (ch(i) == u'\n') {
      lineStart = i + 1;
      break;
    }
  // The text is empty or ends with a break, so the line has no characters. For "ab\r\n", n and
  // lineStart are both 4 and the '\r' at index 2 supplies the metrics; with no text at all the
  // current style does.
  if (lineStart == n) {
    if (lineStart > 0) {
      h = getCharSize(lineStart - 2).y;
      d = lineStart >= 2 ? tmOf(*FTextList->get(lineStart - 2)).tmDescent : 0;
    } else {
      h = spaceSize(d).y;
    }
    return true;
  }
  // An empty line borrows the metrics of the '\n' before it, or of its own '\r' when it is the
  // first line.
  if (ch(lineStart) == u'\r') {
    const int32_t j = lineStart > 0 ? lineStart - 1 : lineStart;
    h = getCharSize(j).y;
    d = tmOf(*FTextList->get(j)).tmDescent;
    return true;
  }
  h = 0;
  d = 0;
  for (int32_t i = lineStart; i < n && ch(i) != u'\r'; ++i) {
    h = std::max(h, getCharSize(i).y);
    d = std::max(d, tmOf(*FTextList->get(i)).tmDescent);
  }
  return true;
}

// Gives the height to advance over at a line break: that of the line after the first '\n' at or
// behind idx. With no break ahead it falls back to the line idx is on, and it fails when the text
// has no break. Callers must then stop walking, since the next baseline is unknown.
bool TFontTextEditor::getNextLineHeight(int32_t& h, int32_t idx) const {
  const int32_t n = count();
  if (idx < 0 || idx > n) return false;
  if (n == 0) {
    h = getStyleFontSize(currentFont()).y;
    return true;
  }
  const int32_t b = std::max(0, std::min(idx, n - 1));
  // Covers a caret on an empty line while no selection is shown. The walks in this file pass the
  // index of a '\n', so they do not enter here.
  if (b > 0 && ch(b - 1) == u'\n' && ch(b) == u'\r' && !(FCaretType & ctSelectRange)) {
    h = getCharSize(b - 1).y;
    return true;
  }
  if (b == n - 1 && ch(b) == u'\n') {
    h = getCharSize(b).y;
    return true;
  }
  int32_t s = -1;
  for (int32_t i = b; i < n; ++i)
    if (ch(i) == u'\n') {
      s = i + 1;
      break;
    }
  if (s < 0)
    for (int32_t i = b - 1; i >= 0; --i)
      if (ch(i) == u'\n') {
        s = i + 1;
        break;
      }
  if (s < 0) return false;
  // The line found has no characters of its own, so the '\n' that opens it lends its height.
  if ((s == n && ch(s - 1) == u'\n') || (s < n && ch(s - 1) == u'\n' && ch(s) == u'\r')) {
    h = getCharSize(s - 1).y;
    return true;
  }
  int32_t best = 0;
  for (int32_t i = s; i < n && ch(i) != u'\r'; ++i) best = std::max(best, getCharSize(i).y);
  // A line whose characters all measure zero counts as a failure, and h keeps the caller's value.
  if (best <= 0) return false;
  h = best;
  return true;
}

// Takes the largest internal leading in the column that ended at the nearest '\r' at or before
// idx. In "abc\r\nd", index 4 finds the '\r' at 3 and scans characters 2 down to 0.
int32_t TFontTextEditor::getColumnInternalLeading(int32_t idx) const {
  const int32_t n = count();
  if (n == 0 || idx < 0 || idx > n) return 0;
  if (idx == n) idx = n - 1;
  int32_t stop = 0;
  for (int32_t i = idx; i > 0; --i)
    if (ch(i) == u'\r') {
      stop = i;
      break;
    }
  const int32_t j = stop > 0 ? stop - 1 : 0;
  if (j == 0 && ch(stop) == u'\r') return tmOf(*FTextList->get(0)).tmInternalLeading;
  int32_t L = 0;
  for (int32_t i = j; i >= 0 && ch(i) != u'\r'; --i) L = std::max(L, tmOf(*FTextList->get(i)).tmInternalLeading);
  return L;
}

// Walks the pen from the anchor up to idx. In horizontal text y is the baseline and lines go down;
// in vertical text x is the left side of the column and columns go from right to left. Sums are
// kept in 64 bits and narrowed at the end. An idx outside the text returns the last caret
// position.
TPoint TFontTextEditor::caretPosAt(int32_t idx) const {
  const int32_t n = count();
  const TPoint a = FDstPos;
  if (idx < 0 || idx > n) return FCaretPos;
  if (!FTextList->FVert) {
    int64_t x = a.x - alignOff(0), y = a.y;
    int32_t D = 0;
    for (int32_t i = 0; i != idx && i < n; ++i) {
      const TEditTextData& d = *FTextList->get(i);
      D = std::max(D, tmOf(d).tmDescent);
      if (d.FCharacter == u'\r') continue;
      if (d.FCharacter == u'\n') {
        int32_t h = 0;
        if (!getNextLineHeight(h, i)) break;
        x = a.x - alignOff(i + 1);
        // The step between baselines is the deepest descent of the finished line, the next line's
        // height and the leading stored on the '\n'. Descent 10, height 40 and leading 5 move y by
        // 55.
        y += D + h + d.FStyleData.leading;
        D = 0;
        continue;
      }
      x += gmOf(d).gmCellIncX + d.FStyleData.kerning;
    }
    return {int32_t(x), int32_t(y)};
  }
  int32_t C = 0, dd = 0, ls = 0;
  if (n == 0 || !getLineMetrics(C, dd, 0, ls)) return {a.x - getStyleFontSize(currentFont()).y, a.y};
  // The anchor is the right edge of the first column, so the pen starts one column width to its
  // left.
  int64_t x = a.x - C, y = a.y - alignOff(0);
  int32_t L = 0;
  for (int32_t i = 0; i != idx && i < n; ++i) {
    const TEditTextData& d = *FTextList->get(i);
    L = std::max(L, tmOf(d).tmInternalLeading);
    if (d.FCharacter == u'\r') continue;
    if (d.FCharacter == u'\n') {
      int32_t c2 = 0;
      if (!getNextLineHeight(c2, i)) break;
      x -= L + c2 + d.FStyleData.leading;
      y = a.y - alignOff(i + 1);
      L = 0;
      continue;
    }
    y += gmOf(d).gmCellIncY + d.FStyleData.kerning;
  }
  return {int32_t(x), int32_t(y)};
}

void TFontTextEditor::updateCaretPos(int32_t idx) {
  if (idx < 0 || idx > count()) return;
  FCaretPos = caretPosAt(idx);
}

// Builds the caret line from FCaretPos, so updateCaretPos must have run for the current index. Its
// size follows the character before the caret, the first character at index 0, or the current
// style when there is no text.
void TFontTextEditor::getCaretPos(TPoint& sp, TPoint& ep) const {
  const int32_t n = count();
  const int32_t r = FCurIdx == 0 && n > 0 ? 0 : FCurIdx - 1;
  sSize cs{};
  int32_t d = 0;
  if (n == 0 || r < 0 || r >= n) {
    cs = spaceSize(d);
  } else {
    cs = getCharSize(r);
    d = tmOf(*FTextList->get(r)).tmDescent;
  }
  const TPoint c = FCaretPos;
  if (!FTextList->FVert) {
    sp = {c.x, c.y - cs.y};
    ep = {c.x, c.y + d};
    return;
  }
  // A vertical caret spans the whole column, so the column's height replaces that of the single
  // character. If r is a '\n', getLineMetrics already reports the new column where the caret
  // stands.
  int32_t h = cs.y, dd = 0, ls = 0;
  if (n > 0 && r >= 0 && r < n) getLineMetrics(h, dd, r, ls);
  sp = {c.x - d, c.y};
  ep = {c.x + h, c.y};
}

// Retraces the caret walk until p falls in a character, then moves both FCurIdx and FCaretPos. A
// point behind all the text lands at the end. Empty vertical text returns false and leaves the
// caret alone.
bool TFontTextEditor::hitTest(TPoint p) {
  const int32_t n = count();
  const TPoint a = FDstPos;
  auto place = [&](int32_t i) {
    FCurIdx = i;
    updateCaretPos(i);
    return true;
  };
  if (!FTextList->FVert) {
    int64_t x = a.x - alignOff(0), y = a.y;
    int32_t h = 0, d = 0, ls = 0;
    getLineMetrics(h, d, 0, ls);
    for (int32_t i = 0; i < n; ++i) {
      const TEditTextData& c = *FTextList->get(i);
      const sSize cs = getCharSize(i);
      if (c.FCharacter == u'\r') {
        // A point level with this line that no character claimed lies past its end, so the caret
        // goes before the break and stays on the line.
        if (y - cs.y <= p.y && p.y <= y + tmOf(c).tmDescent) return place(i);
        continue;
      }
      if (c.FCharacter == u'\n') {
        int32_t H = 0;
        if (!getNextLineHeight(H, i)) return place(n);
        y += d + H + c.FStyleData.leading;
        getLineMetrics(h, d, i + 1, ls);
        x = a.x - alignOff(i + 1);
        continue;
      }
      const int32_t cell = gmOf(c).gmCellIncX, k = c.FStyleData.kerning;
      // Each line also claims half the leading below it. The left half of a cell puts the caret
      // before the character, the rest after it: at x 100, cell 20 and kerning 4, up to 110 gives
      // i and 111 to 123 gives i + 1. Points left of the line match its first character.
      if (p.y <= y + d + c.FStyleData.leading / 2) {
        if (p.x <= x + cell / 2) return place(i);
        if (p.x < x + cell + k) return place(i + 1);
      }
      x += cell + k;
    }
    return place(n);
  }
  if (n == 0) return false;
  int32_t C = 0, dd = 0, ls = 0;
  getLineMetrics(C, dd, 0, ls);
  int64_t x = a.x - C, y = a.y - alignOff(0);
  int32_t W = 0, S = 0, L = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TEditTextData& c = *FTextList->get(i);
    S = std::max(S, c.FStyleData.leading);
    L = std::max(L, tmOf(c).tmInternalLeading);
    if (c.FCharacter == u'\r') {
      if (x <= p.x && p.x <= x + W) return place(i);
      continue;
    }
    if (c.FCharacter == u'\n') {
      int32_t c2 = 0;
      if (!getNextLineHeight(c2, i)) return place(n);
      x -= c2 + L + S;
      y = a.y - alignOff(i + 1);
      S = L = 0;
      continue;
    }
    const int32_t cell = gmOf(c).gmCellIncY, k = c.FStyleData.kerning;
    // The point lies further left, in a later column. The pen still advances, but this character
    // cannot be the hit.
    if (p.x < x - c.FStyleData.leading / 2) {
      y += cell + k;
      continue;
    }
    if (p.y <= y + cell / 2) return place(i);
    if (p.y < y + cell + k) return place(i + 1);
    y += cell + k;
    W = std::max(W, tmOf(c).tmMaxCharWidth);
  }
  return place(n);
}

void TFontTextEditor::updateDisplayRect() {
  const TPoint a = FDstPos;
  // Starting as an empty rectangle at the anchor keeps the anchor inside the result, and is the
  // whole result for empty text.
  sRect r{a.x, a.y, a.x, a.y};
  const int32_t n = count();
  if (n == 0) {
    FDisplayRect = r;
    return;
  }
  bool visible = false;
  if (!FTextList->FVert) {
    int64_t x = a.x - alignOff(0), y = a.y;
    int32_t D = 0;
    for (int32_t i = 0; i < n; ++i) {
      const TEditTextData& c = *FTextList->get(i);
      const sSize cs = getCharSize(i);
      const int32_t desc = tmOf(c).tmDescent;
      D = std::max(D, desc);
      if (c.FCharacter == u'\r') continue;
      if (c.FCharacter == u'\n') {
        // A line without characters still adds a strip one pixel wide, so the area covers empty
        // lines as well.
        if (!visible) growRect(r, int32_t(x), int32_t(y - cs.y), int32_t(x + 1), int32_t(y + desc));
        int32_t h = 0;
        if (!getNextLineHeight(h, i)) break;
        x = a.x - alignOff(i + 1);
        y += D + h + c.FStyleData.leading;
        D = 0;
        visible = false;
        // When the text ends in a break, the new last line has no later character to add it, so
        // its strip is added here.
        if (i == n - 1) growRect(r, int32_t(x), int32_t(y - cs.y), int32_t(x + 1), int32_t(y + desc));
        continue;
      }
      const int32_t cell = gmOf(c).gmCellIncX, k = c.FStyleData.kerning;
      // Negative kerning pulls the pen back but does not narrow the cell. Cell 20 with kerning -5
      // covers 20 pixels while the pen moves 15.
      growRect(r, int32_t(x), int32_t(y - cs.y), int32_t(x + cell + std::max(k, 0)), int32_t(y + desc));
      x += cell + k;
      visible = true;
    }
    FDisplayRect = r;
    return;
  }
  // Here x is the right edge of the column, not the left as in caretPosAt, so boxes extend to the
  // left and the column width B is subtracted at the break.
  int64_t x = a.x, y = a.y - alignOff(0);
  int32_t B = 0, L = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TEditTextData& c = *FTextList->get(i);
    const sSize cs = getCharSize(i);
    const int32_t desc = tmOf(c).tmDescent, k = c.FStyleData.kerning;
    if (c.FCharacter == u'\r') continue;
    if (c.FCharacter == u'\n') {
      if (!visible) {
        growRect(r, int32_t(x - cs.y - desc), int32_t(y), int32_t(x), int32_t(y + k + 1));
        B = std::max(B, cs.y);
      }
      x -= B + L + c.FStyleData.leading;
      y = a.y - alignOff(i + 1);
      B = L = 0;
      visible = false;
      if (i == n - 1) growRect(r, int32_t(x - cs.y - desc), int32_t(y), int32_t(x), int32_t(y + k + 1));
      continue;
    }
    const int32_t cell = gmOf(c).gmCellIncY;
    growRect(r, int32_t(x - cs.y - desc), int32_t(y), int32_t(x), int32_t(y + cell + std::max(k, 0)));
    y += cell + k;
    B = std::max(B, cs.y);
    L = std::max(L, tmOf(c).tmInternalLeading);
    visible = true;
  }
  FDisplayRect = r;
}

// Returns one rectangle for each line that has selected characters, or none while no selection is
// shown.
std::vector<sRect> TFontTextEditor::getSelectRect() const {
  std::vector<sRect> out;
  if (!(FCaretType & ctSelectRange)) return out;
  const int32_t n = count();
  const TPoint a = FDstPos;
  bool open = false;
  // The first selected character of a line starts a rectangle and later ones widen it. Each break
  // must clear open, or two lines would merge into one box.
  auto take = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!open) {
      out.push_back({x0, y0, x1, y1});
      open = true;
    } else {
      growRect(out.back(), x0, y0, x1, y1);
    }
  };
  if (!FTextList->FVert) {
    int64_t x = a.x - alignOff(0), y = a.y;
    int64_t lineX = x;
    int32_t D = 0;
    for (int32_t i = 0; i < n; ++i) {
      const TEditTextData& c = *FTextList->get(i);
      D = std::max(D, tmOf(c).tmDescent);
      if (c.FCharacter == u'\r') continue;
      if (c.FCharacter == u'\n') {
        int32_t h = 0;
        if (!getNextLineHeight(h, i)) break;
        x = lineX = a.x - alignOff(i + 1);
        y += D + h + c.FStyleData.leading;
        D = 0;
        open = false;
        continue;
      }
      const int32_t cell = gmOf(c).gmCellIncX, k = c.FStyleData.kerning;
      if (c.FIsSelect)
        take(int32_t(std::max(x, lineX)), int32_t(y - getCharSize(i).y), int32_t(x + cell + k),
             int32_t(y + tmOf(c).tmDescent));
      x += cell + k;
    }
    return out;
  }
  int32_t C = 0, dd = 0, ls = 0;
  getLineMetrics(C, dd, 0, ls);
  int64_t x = a.x - C, y = a.y - alignOff(0), colTop = y;
  int32_t L = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TEditTextData& c = *FTextList->get(i);
    L = std::max(L, tmOf(c).tmInternalLeading);
    if (c.FCharacter == u'\r') continue;
    if (c.FCharacter == u'\n') {
      int32_t c2 = 0;
      if (!getNextLineHeight(c2, i)) break;
      x -= L + c2 + c.FStyleData.leading;
      C = c2;
      y = colTop = a.y - alignOff(i + 1);
      L = 0;
      open = false;
      continue;
    }
    const int32_t cell = gmOf(c).gmCellIncY, k = c.FStyleData.kerning;
    if (c.FIsSelect) {
      const int64_t right = x + C;
      // The left edge reaches a tenth of the character height past the column, 5 pixels for a
      // height of 50.
      take(int32_t(right - C - getCharSize(i).y / 10), int32_t(std::max(y, colTop)), int32_t(right),
           int32_t(y + cell + k));
    }
    y += cell + k;
  }
  return out;
}

}  // namespace zv
