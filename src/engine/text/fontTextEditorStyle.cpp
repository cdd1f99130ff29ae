// Style changes of the in-place text editor and the input-method composition it shows
// inside the text.
#include <algorithm>

#include "text/fontTextEditor.h"

namespace zv {

namespace {
// Null means the character has no font data or no font in it. The style changes skip such
// characters.
const TFont* fontOf(const TEditTextData& d) {
  return d.FFontData && d.FFontData->FFont ? &*d.FFontData->FFont : nullptr;
}
// Sets or clears one style bit and keeps the others, so bold and italic can change independently.
// A character without a font is left as it is.
void setStyleBit(TEditTextData& d, uint8_t bit, bool on) {
  if (TFont* f = d.FFontData && d.FFontData->FFont ? &*d.FFontData->FFont : nullptr)
    f->Style = on ? uint8_t(f->Style | bit) : uint8_t(f->Style & ~bit);
}
}  // namespace

// The style changes use this as the start of their range. If the whole selection already has the
// value, the -1 makes changeChars return before it records an undo step.
int32_t TFontTextEditor::firstSelectedWhere(const std::function<bool(const TEditTextData&)>& differs) const {
  for (int32_t i = 0; i < count(); ++i) {
    const TEditTextData& d = *FTextList->get(i);
    if (d.FIsSelect && differs(d)) return i;
  }
  return -1;
}

// The end is clipped to the text, and a range of 0 to -1, as for empty text, does nothing.
void TFontTextEditor::remeasure(int32_t s, int32_t e) {
  for (int32_t i = s; i <= e && i < count(); ++i) MeasureEditChar(*FTextList->get(i), FTextList->FVert);
}

void TFontTextEditor::changeChars(TEditType undoKind, int32_t s, int32_t e, bool measure,
                                  const std::function<void(TEditTextData&)>& apply) {
  // Callers pass -1 when nothing needs changing, so this test is what turns such a call into no
  // change and no undo step.
  if (s < 0 || e < s || e >= count()) return;
  // A line break follows the style of the character that ends its line.
  if (e + 1 < count() && ch(e + 1) == u'\r') e = std::min(e + 2, count() - 1);
  // The step has to be recorded before apply runs, or it would hold the new values instead of the
  // old ones.
  FUndoMngr.pushUndo(*FTextList, s, e, undoKind);
  for (int32_t i = s; i <= e; ++i) apply(*FTextList->get(i));
  // Measuring comes before the refresh because the caret and the covered area are summed from the
  // characters' metrics.
  if (measure) remeasure(s, e);
  LayoutFontListChars(FTextList.get(), s, e);
  refresh();
}

// The current style is stored even when update is false. The name alone decides where the change
// starts; from there to the last selected character both name and charset are written, so
// characters in between that already match are written again.
void TFontTextEditor::changeFaceName(const std::string& name, uint8_t charset, bool update) {
  FFaceName = name;
  FCharSet = charset;
  if (!update) return;
  const int32_t s = firstSelectedWhere([&](const TEditTextData& d) { return fontOf(d) && fontOf(d)->Name != name; });
  changeChars(etChangeFont, s, lastSelected(), true, [&](TEditTextData& d) {
    if (!fontOf(d)) return;
    d.FFontData->FFont->Name = name;
    d.FFontData->FFont->Charset = charset;
  });
}

void TFontTextEditor::changeCharset(uint8_t charset, bool update) {
  FCharSet = charset;
  if (!update) return;
  const int32_t s =
      firstSelectedWhere([&](const TEditTextData& d) { return fontOf(d) && fontOf(d)->Charset != charset; });
  changeChars(etChangeCharset, s, lastSelected(), true, [&](TEditTextData& d) {
    if (fontOf(d)) d.FFontData->FFont->Charset = charset;
  });
}

// The range starts at the first selected character of another size. Every character from there on
// is measured again, since its cell and height depend on the size.
void TFontTextEditor::changeFontSize(int32_t size, bool update) {
  FFontSize = size;
  if (!update) return;
  const int32_t s = firstSelectedWhere([&](const TEditTextData& d) { return fontOf(d) && fontOf(d)->Size != size; });
  changeChars(etChangeSize, s, lastSelected(), true, [&](TEditTextData& d) {
    if (fontOf(d)) d.FFontData->FFont->Size = size;
  });
}

void TFontTextEditor::changeKerning(int32_t kerning, bool update) {
  FKerning = kerning;
  if (!update || count() == 0) return;
  int32_t s = firstSelectedWhere([&](const TEditTextData& d) { return d.FStyleData.kerning != kerning; });
  int32_t e = lastSelected();
  // Without a selection the spacing after the character before the caret changes; a
  // selection that already has the spacing changes nothing outside itself.
  if (e < 0) s = e = std::max(0, std::min(FCurIdx - 1, count() - 1));
  // No measuring is needed: kerning is kept apart from the glyph metrics and added to the cell
  // during the walks.
  changeChars(etChangeKerning, s, e, false, [&](TEditTextData& d) { d.FStyleData.kerning = kerning; });
}

// Leading belongs to whole lines, so the range grows to full lines around the selection, or around
// the caret when nothing is selected.
void TFontTextEditor::changeLeading(int32_t leading, bool update) {
  FLeading = leading;
  if (!update || count() == 0) return;
  int32_t first = firstSelectedWhere([&](const TEditTextData& d) { return d.FStyleData.leading != leading; });
  int32_t last = lastSelected();
  // A selection that already has this leading still goes through. The caret is used when there is
  // no selection at all.
  if (first < 0) first = last;
  if (first < 0) first = last = std::max(0, std::min(FCurIdx, count() - 1));
  int32_t s = 0;
  for (int32_t i = first - 1; i >= 0; --i)
    if (ch(i) == u'\n') {
      s = i + 1;
      break;
    }
  // The range must include the closing '\n', because the walks read the leading from it. In
  // "ab\r\ncd\r\nef" a caret at index 5 gives the range 4 to 7. The last line has no break and
  // runs to the end of the text.
  int32_t e = count() - 1;
  for (int32_t i = last; i < count(); ++i)
    if (ch(i) == u'\n') {
      e = i;
      break;
    }
  changeChars(etChangeLeading, s, e, false, [&](TEditTextData& d) { d.FStyleData.leading = leading; });
}

// Unlike face or size, the whole selection is passed without looking for a character that differs.
// The characters are measured again because the style can change their widths.
void TFontTextEditor::changeItalic(bool v, bool update) {
  FIsItalic = v;
  if (update)
    changeChars(etChangeItalic, firstSelected(), lastSelected(), true,
                [&](TEditTextData& d) { setStyleBit(d, fsItalic, v); });
}

void TFontTextEditor::changeBold(bool v, bool update) {
  FIsBold = v;
  if (update)
    changeChars(etChangeBold, firstSelected(), lastSelected(), true,
                [&](TEditTextData& d) { setStyleBit(d, fsBold, v); });
}

// Channels are clamped to 0..255, so 300 becomes 255 and -5 becomes 0. Alpha is not touched.
// Colour does not affect metrics, so nothing is measured, but the characters are still laid out
// again.
void TFontTextEditor::changeColor(int32_t r, int32_t g, int32_t b, bool update) {
  FFontColor.R = uint8_t(std::clamp(r, 0, 255));
  FFontColor.G = uint8_t(std::clamp(g, 0, 255));
  FFontColor.B = uint8_t(std::clamp(b, 0, 255));
  if (update)
    changeChars(etChangeColor, firstSelected(), lastSelected(), false, [&](TEditTextData& d) {
      d.FStyleData.color.R = FFontColor.R;
      d.FStyleData.color.G = FFontColor.G;
      d.FStyleData.color.B = FFontColor.B;
    });
}

// The direction applies to the whole list, so all characters are recorded and measured again.
// Without update the call does nothing, as no separate current value is kept.
void TFontTextEditor::changeVert(bool v, bool update) {
  if (!update || FTextList->FVert == v) return;
  if (count() > 0) FUndoMngr.pushUndo(*FTextList, 0, count() - 1, etChangeVert);
  // The flag must change before remeasure, which passes it on to the measuring of each character.
  FTextList->FVert = v;
  remeasure(0, count() - 1);
  LayoutFontListChars(FTextList.get(), 0, count() - 1);
  refresh();
}

// Alignment shifts whole lines and leaves the metrics alone, so the characters are laid out again
// but not measured.
void TFontTextEditor::changeAlign(TTextAlignType a, bool update) {
  if (!update || FTextList->FAlign == a) return;
  if (count() > 0) FUndoMngr.pushUndo(*FTextList, 0, count() - 1, etChangeAlign);
  FTextList->FAlign = a;
  LayoutFontListChars(FTextList.get(), 0, count() - 1);
  refresh();
}

// Reports the style of the first selected character, or of the one before the caret when no
// selection is shown. Returns false for empty text or a character without a font, leaving info
// unchanged.
bool TFontTextEditor::getFontWinInfo(SFontWinInfo& info) {
  if (count() == 0) return false;
  const int32_t ref = std::max(0, std::min(FCurIdx - 1, count() - 1));
  int32_t src = ref;
  const int32_t first = (FCaretType & ctSelectRange) ? firstSelected() : -1;
  if (first >= 0) src = first;
  const TEditTextData& d = *FTextList->get(src);
  const TFont* f = fontOf(d);
  if (!f) return false;
  info.faceName = f->Name;
  info.charSet = f->Charset;
  info.pointNum = f->Size;
  info.kerning = d.FStyleData.kerning;
  info.leading = d.FStyleData.leading;
  info.color = d.FStyleData.color;
  info.italic = f->Style & fsItalic;
  info.bold = f->Style & fsBold;
  info.align = FTextList->FAlign;
  info.vert = FTextList->FVert;
  // Bold and italic are reported only if every selected character with a font has them; line
  // breaks do not count. One plain letter in a bold selection gives bold = false.
  if (first >= 0)
    for (int32_t i = first + 1; i < count(); ++i) {
      const TEditTextData& o = *FTextList->get(i);
      if (!o.FIsSelect || o.isLineBreak() || !fontOf(o)) continue;
      if ((fontOf(o)->Style & fsItalic) != (f->Style & fsItalic)) info.italic = false;
      if ((fontOf(o)->Style & fsBold) != (f->Style & fsBold)) info.bold = false;
    }
  // The result also becomes the editor's current bold and italic, so asking for the style changes
  // state.
  FIsBold = info.bold;
  FIsItalic = info.italic;
  return true;
}

// ---- input-method composition ----

void TFontTextEditor::startIME() {
  add(etAddFromIme);
  // A composition that replaces no selection must not pair with an earlier step.
  FUndoType = (FCaretType & ctSelectRange) ? utAddWithSelect : utNormal;
  // The undo type above depends on the selection flag, so it is chosen before this call.
  deleteSelection();
  // Taken after the deletion, so all three indices mark the point where the composition goes in.
  // Equal start and end mean it is still empty.
  FOldCurIdx = FImeStartIdx = FImeEndIdx = FCurIdx;
}

// Each call brings the full composition, so the previous characters are taken out before the new
// ones go in.
void TFontTextEditor::inputIME(const std::u16string& str) {
  const int32_t n = FImeEndIdx - FImeStartIdx;
  if (n > 0) {
    // Later characters move down after each removal, so the same index is extracted each time: a
    // range of 3 to 5 removes index 3 twice.
    for (int32_t k = 0; k < n && FImeStartIdx >= 0 && FImeStartIdx < count(); ++k) FTextList->extract(FImeStartIdx);
    FCurIdx = std::min(FImeStartIdx, count());
    remove(etDelete);
    remove(etAddFromIme);
  }
  if (str.empty()) return;
  // setImeInputIdx can set this index from outside, so it is limited to the text before inserting.
  FOldCurIdx = std::max(0, std::min(FOldCurIdx, count()));
  add(etAddFromIme);
  int32_t p = FOldCurIdx;
  for (char16_t c : str) {
    if (c < 0x20 || c == 0x7F) continue;  // a composition holds no line breaks
    insertChar(p, c);
  }
  remove(etAddFromIme);
  // The range is taken from where p ended, not from the length of str, because skipped control
  // characters would make it too long.
  FImeStartIdx = FOldCurIdx;
  FImeEndIdx = FCurIdx = p;
  LayoutFontListChars(FTextList.get(), FImeStartIdx, FImeEndIdx - 1);
  refresh();
}

// Setting both indices to -1 makes checkImePrepared false. FImeEcho is left alone, since the echo
// arrives after the composition has ended.
void TFontTextEditor::endIME() {
  FImeStartIdx = FImeEndIdx = -1;
  FImeCharAttr.clear();
  FImeClause.clear();
  remove(etAddFromIme);
}

// Commits only if the composition on screen is len characters long. Otherwise the caret returns to
// the input index and no undo step is added.
void TFontTextEditor::endIME(int32_t len, const std::u16string& str) {
  std::u16string committed;
  if (checkImePrepared() && FImeEndIdx - FImeStartIdx == len) {
    // The final text may differ in length from the composition, such as 4 characters turning into
    // 2. inputIME updates the range, so the loop below covers what was really inserted.
    if (len > 0 && !str.empty()) inputIME(str);
    for (int32_t i = FImeStartIdx; i < FImeEndIdx && i < count(); ++i) {
      // FUndoType ties the characters to the selection they replaced. The committed text is read
      // from the list, so it leaves out characters that inputIME skipped.
      FUndoMngr.pushUndo(*FTextList->get(i), i, etAddFromIme, FUndoType);
      committed.push_back(ch(i));
    }
    FUndoMngr.setOldEditType(etNone);
  } else {
    FCurIdx = std::max(0, std::min(FOldCurIdx, count()));
    refresh();
  }
  // This clears the indices, so it has to follow the loop that reads them.
  endIME();
  FUndoType = utNormal;
  FImeEcho = committed;
  if (!FImeEcho.empty()) add(etImeEndComposition);
}

// Keeps the composition as it stands and records it for undo, without setting up an expected echo.
// With no composition the loop does not run.
void TFontTextEditor::forceEndIME() {
  for (int32_t i = std::max(FImeStartIdx, 0); i < FImeEndIdx && i < count(); ++i)
    FUndoMngr.pushUndo(*FTextList->get(i), i, etAddFromIme, FUndoType);
  FUndoMngr.setOldEditType(etNone);
  FUndoType = utNormal;
  endIME();
}

// Joins each group of four bytes into one number, lowest byte first: 2, 0, 0, 0 becomes 2.
// Leftover bytes at the end are ignored.
void TFontTextEditor::setImeClause(const std::vector<uint8_t>& ab) {
  FImeClause.clear();
  for (size_t i = 0; i + 4 <= ab.size(); i += 4)
    FImeClause.push_back(uint32_t(ab[i]) | uint32_t(ab[i + 1]) << 8 | uint32_t(ab[i + 2]) << 16 |
                         uint32_t(ab[i + 3]) << 24);
}

// An input method may send the committed text again as characters; only those
// characters, in order, are dropped, so the painter's next keys are never lost.
bool TFontTextEditor::canInputChar(char16_t c) {
  if (FImeEcho.empty() || !has(etImeEndComposition)) return true;
  // With "ab" expected, 'a' is refused and "b" remains. If 'x' comes next, the rest is dropped and
  // 'x' is accepted.
  if (FImeEcho.front() == c) {
    FImeEcho.erase(FImeEcho.begin());
    if (FImeEcho.empty()) remove(etImeEndComposition);
    return false;
  }
  dropImeEcho();
  return true;
}

// Values 1 and 3, the same ones getImeCandidatePos looks for, give white; the others give dark
// grey.
sBGRA TFontTextEditor::getImeCharAttrCol(uint8_t b) {
  return sBGRA::fromU32(b == 1 || b == 3 ? 0xFFFFFFFFu : 0xFF444444u);
}

// Neighbouring boundaries enclose one clause. Boundaries 0, 2, 5 with the input index at 10 give
// characters 10 to 11 and 12 to 14. Clauses that are empty or reach past the text are skipped.
TArrayImeClause TFontTextEditor::getImeClauseLine() const {
  TArrayImeClause out;
  if (FImeClause.size() < 2) return out;
  const int32_t n = count();
  for (size_t k = 0; k + 1 < FImeClause.size(); ++k) {
    const int64_t a = int64_t(FOldCurIdx) + FImeClause[k];
    const int64_t c = int64_t(FOldCurIdx) + FImeClause[k + 1] - 1;
    if (a < 0 || c < a || c >= n) continue;
    const TEditTextData& da = *FTextList->get(int32_t(a));
    const TEditTextData& dc = *FTextList->get(int32_t(c));
    const TPoint pa = caretPosAt(int32_t(a)), pc = caretPosAt(int32_t(c));
    SImeClause cl;
    // The attribute of the clause's last character sets the colour; a missing attribute counts as
    // 0.
    const size_t ai = size_t(c - FOldCurIdx);
    cl.col = getImeCharAttrCol(ai < FImeCharAttr.size() ? FImeCharAttr[ai] : 0);
    const int32_t kA = da.FStyleData.kerning, kC = dc.FStyleData.kerning;
    const int32_t descA = da.FFontData ? da.FFontData->FTextInfo.tmDescent : 0;
    if (!FTextList->FVert) {
      const int32_t advA = (da.FFontData ? da.FFontData->FGlyphInfo.gmCellIncX : 0) + kA;
      const int32_t advC = (dc.FFontData ? dc.FFontData->FGlyphInfo.gmCellIncX : 0) + kC;
      // The line is 2 pixels thick, lies below the descent and is inset by 2 so that neighbouring
      // clauses stay apart. The max keeps it from ending before the first character does: one
      // character at x 100 with advance 20 gives 102 to 120.
      cl.rect = {pa.x + 2, pa.y + descA, std::max(pc.x + advC, pa.x + advA + 2) - 2, pa.y + descA + 2};
    } else {
      const int32_t advA = (da.FFontData ? da.FFontData->FGlyphInfo.gmCellIncY : 0) + kA;
      const int32_t advC = (dc.FFontData ? dc.FFontData->FGlyphInfo.gmCellIncY : 0) + kC;
      int32_t h = 0, d = 0, ls = 0;
      getLineMetrics(h, d, int32_t(a), ls);
      // In vertical text the line runs down the right side of the column, one column height from
      // the pen.
      const int32_t x = pa.x + h;
      cl.rect = {x, pa.y + 2, x + 2, std::max(pc.y + advC, pa.y + advA + 2) - 2};
    }
    out.push_back(cl);
  }
  return out;
}

// Finds the pen position of the first composition character with attribute 1 or 3. If there is
// none, or the index falls outside the text, pos is not written.
bool TFontTextEditor::getImeCandidatePos(TPoint& pos) const {
  int32_t i = -1;
  for (size_t k = 0; k < FImeCharAttr.size(); ++k)
    if (FImeCharAttr[k] == 1 || FImeCharAttr[k] == 3) {
      i = int32_t(k);
      break;
    }
  if (i < 0) return false;
  const int32_t idx = FOldCurIdx + i;
  if (idx < 0 || idx > count()) return false;
  pos = caretPosAt(idx);
  return true;
}

}  // namespace zv
