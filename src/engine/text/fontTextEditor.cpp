// Editing, caret movement, selection and clipboard of the in-place text editor.
#include "text/fontTextEditor.h"

#include <algorithm>

namespace zv {

namespace {
// The caller owns the copy, so it can go into another list while the source stays in its own.
std::unique_ptr<TEditTextData> copyOf(const TEditTextData& d) {
  auto c = std::make_unique<TEditTextData>();
  c->copy(d);
  return c;
}
// A character the painter typed, as opposed to a control code a shortcut produced.
bool isPrintable(char16_t c) {
  // CR and LF fail this test as well, so code that accepts a line break has to ask for it
  // separately.
  return c >= 0x20 && c != 0x7F;
}
}  // namespace

// The text is edited in a list of the editor's own, filled by copyAll. Masks missing from that
// copy are rebuilt from the stored outlines, without the font. targetMask counts only when no list
// is given, and a box with neither width nor height leaves FRenderBox at its default.
TFontTextEditor::TFontTextEditor(TPoint dstPos, const sBox& box, const TFontList* list, bool targetMask)
    : FDstPos(dstPos), FTextList(std::make_unique<TFontList>()) {
  if (box.w != 0 || box.h != 0) FRenderBox = box;
  FDisplayRect = {dstPos.x, dstPos.y, dstPos.x, dstPos.y};
  if (list) {
    FTextList->copyAll(list);
    PrepareFontListForEdit(*FTextList);
    updateDisplayRect();
  } else {
    FTextList->FMask = targetMask;
  }
  updateCaretPos(0);
}

// Takes the typing style from the character at the caret, or from the last one when the caret
// stands at the end: with 3 characters and FCurIdx 3, index 2 is read. An empty text leaves the
// current style as it is, and makeChar goes on using it.
void TFontTextEditor::setCurIdxParam() {
  if (count() == 0) return;
  const int32_t i = std::max(0, std::min(FCurIdx, count() - 1));
  const TEditTextData& d = *FTextList->get(i);
  if (!d.FFontData || !d.FFontData->FFont) return;
  const TFont& f = *d.FFontData->FFont;
  FFaceName = f.Name;
  FCharSet = f.Charset;
  FFontSize = f.Size;
  FPixelsPerInch = ValidPixelsPerInch(f.PixelsPerInch);
  FIsItalic = f.Style & fsItalic;
  FIsBold = f.Style & fsBold;
  FIsUnderLine = f.Style & fsUnderline;
  FIsStrikeLine = f.Style & fsStrikeOut;
  FKerning = d.FStyleData.kerning;
  FLeading = d.FStyleData.leading;
  FFontColor = d.FStyleData.color;
}

std::u16string TFontTextEditor::getText() const {
  std::u16string s;
  for (int32_t i = 0; i < count(); ++i) s.push_back(ch(i));
  return s;
}

std::u16string TFontTextEditor::getSelectText() const {
  std::u16string s;
  for (int32_t i = 0; i < count(); ++i)
    if (FTextList->get(i)->FIsSelect) s.push_back(ch(i));
  return s;
}

int32_t TFontTextEditor::getSelectCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < count(); ++i) n += FTextList->get(i)->FIsSelect;
  return n;
}

void TFontTextEditor::selectAll() {
  for (int32_t i = 0; i < count(); ++i) FTextList->get(i)->FIsSelect = true;
  // A selection is held twice, as a mark on each character and as this flag. deleteSelection looks
  // at the flag first, so marks without it are not deleted.
  if (count() > 0) FCaretType |= ctSelectRange;
}

void TFontTextEditor::selectClear() {
  for (int32_t i = 0; i < count(); ++i) FTextList->get(i)->FIsSelect = false;
  FCaretType &= ~ctSelectRange;
}

// Both ends are inclusive and clamped: with 5 characters, setSelect(3, 9) marks 3 and 4.
// selectClear also drops ctSelectRange and nothing here sets it again, so a caller that wants a
// live selection sets the flag afterwards.
void TFontTextEditor::setSelect(int32_t sIdx, int32_t eIdx) {
  if (count() == 0) return;
  selectClear();
  const int32_t s = std::max(0, std::min(sIdx, count() - 1));
  const int32_t e = std::max(0, std::min(eIdx, count() - 1));
  for (int32_t i = s; i <= e; ++i) FTextList->get(i)->FIsSelect = true;
}

int32_t TFontTextEditor::firstSelected() const {
  for (int32_t i = 0; i < count(); ++i)
    if (FTextList->get(i)->FIsSelect) return i;
  return -1;
}

int32_t TFontTextEditor::lastSelected() const {
  for (int32_t i = count() - 1; i >= 0; --i)
    if (FTextList->get(i)->FIsSelect) return i;
  return -1;
}

bool TFontTextEditor::keyboardAccelarator(uint16_t key, bool shift, bool ctrl, bool alt) {
  TShiftState s = 0;
  if (shift) s |= ssShift;
  if (ctrl) s |= ssCtrl;
  if (alt) s |= ssAlt;
  return keyDown(key, s);
}

// For typing keys and backspace this only notes the kind of edit; the edit itself is done in
// keyPress, when the character arrives. Delete brings no character to wait for, so it is carried
// out here at once.
bool TFontTextEditor::keyDown(uint16_t key, TShiftState shift) {
  // An etAdd left from an earlier key would make doEdit record a Delete over a selection as
  // utAddWithSelect.
  remove(etAdd);
  FCaretType |= ctKeyDown;
  const bool typing = key == vkReturn || key == vkSpace || (key >= 48 && key <= 57) || (key >= 65 && key <= 90) ||
                      (key >= 96 && key <= 107) || key == 109 || key == 111 || (key >= 186 && key <= 226) ||
                      key == vkProcessKey;
  if (key == vkBack) {
    add(etBackSpace);
    return true;
  }
  if (typing) {
    if (shift & (ssCtrl | ssAlt)) return false;
    add(etAdd);
    return true;
  }
  switch (key) {
    case vkEnd:
    case vkHome:
    case vkLeft:
    case vkUp:
    case vkRight:
    case vkDown:
      moveCaret(key, shift);
      return true;
    case vkDelete:
      add(etDelete);
      doEdit();
      refresh();
      return true;
    default:
      return false;
  }
}

void TFontTextEditor::keyUp(uint16_t, TShiftState) {
  // Clearing the whole edit type as well drops an edit that was noted in keyDown but got no
  // keyPress, so it can't act on the next key.
  FCaretType &= ~ctKeyDown;
  FEditType = 0;
}

bool TFontTextEditor::keyPress(char16_t key) {
  FInputChar = key;
  // The character decides, not the modifiers that made it: AltGr characters and the
  // keypad's decimal point come with modifier or key codes the typing rule refuses,
  // while shortcuts produce control codes, which are never typed.
  if (!has(etBackSpace) && !has(etDelete) && (isPrintable(key) || key == u'\r')) add(etAdd);
  int32_t i = FCurIdx;
  const bool wasSel = FCaretType & ctSelectRange;
  const int32_t selStart = wasSel ? firstSelected() : -1;
  doEdit();
  if (wasSel && selStart >= 0) i = selStart;
  (void)i;  // the typed character's mask is rendered when it is inserted
  refresh();
  return true;
}

// Backspace and Delete are tried before typing, and a removed selection is the whole of their
// edit. Typing goes on to insert at FCurIdx, which deleteSelection has moved to the selection's
// start: "abcd" with b and c selected and x typed gives "axd", with the caret at 2.
bool TFontTextEditor::doEdit() {
  if (has(etAdd) && FInputChar == 0) return false;
  if (!has(etAdd) && !has(etBackSpace) && !has(etDelete)) return false;
  // Must be worked out before deleteSelection, which clears ctSelectRange. The removals and the
  // insertion that replaces them then carry the same undo type.
  FUndoType = (FCaretType & ctSelectRange) && has(etAdd) ? utAddWithSelect : utNormal;
  const bool removed = deleteSelection();
  if (has(etBackSpace)) {
    if (!removed) deleteBackward();
    remove(etBackSpace);
    return true;
  }
  if (has(etDelete)) {
    if (!removed) deleteForward();
    remove(etDelete);
    return true;
  }
  if (FCurIdx >= 0 && FCurIdx <= count()) insertChar(FCurIdx, FInputChar);
  return true;
}

// Relies on the selection being one unbroken run. Each extract moves the rest down by one, so
// taking index s out n times removes the run: s = 2 and n = 3 remove the former 2, 3 and 4.
// Returns false when the flag was set but nothing was marked, and doEdit then deletes a single
// character.
bool TFontTextEditor::deleteSelection() {
  if (!(FCaretType & ctSelectRange)) return false;
  const int32_t s = firstSelected();
  const int32_t n = getSelectCount();
  for (int32_t k = 0; k < n && s >= 0 && s < count(); ++k) {
    // Recorded while the character is still in the list, since its data is read from there.
    FUndoMngr.pushUndo(*FTextList->get(s), s, etDelete, FUndoType);
    FTextList->extract(s);
  }
  if (n > 0) {
    FCurIdx = s;
    updateCaretPos(FCurIdx);
  }
  selectClear();
  return n > 0;
}

// A line break goes as a pair. In "a", CR, LF with the caret at 3, the LF at 2 is removed, then
// the CR at 1, and the caret ends at 1. FCurIdx is lowered only after the tests, so FCurIdx - 2
// still names the character before the removed one.
void TFontTextEditor::deleteBackward() {
  if (FCurIdx <= 0 || FCurIdx > count()) return;
  FUndoMngr.pushUndo(*FTextList->get(FCurIdx - 1), FCurIdx - 1, etBackSpace, FUndoType);
  FTextList->extract(FCurIdx - 1);
  if (FCurIdx - 2 >= 0 && ch(FCurIdx - 2) == u'\r') {
    FUndoMngr.pushUndo(*FTextList->get(FCurIdx - 2), FCurIdx - 2, etBackSpace, FUndoType);
    FTextList->extract(FCurIdx - 2);
    --FCurIdx;
  }
  --FCurIdx;
}

void TFontTextEditor::deleteForward() {
  if (FCurIdx < 0 || FCurIdx >= count()) return;
  auto one = [&] {
    if (!has(etAddFromIme)) FUndoMngr.pushUndo(*FTextList->get(FCurIdx), FCurIdx, etDelete, FUndoType);
    FTextList->extract(FCurIdx);
  };
  one();
  // The caret index does not change: the next character has slid into it, so an LF found here is
  // the other half of the CR just removed.
  if (FCurIdx < count() && ch(FCurIdx) == u'\n') one();
}

TFont TFontTextEditor::currentFont() const {
  TFont f;
  f.Name = FFaceName;
  f.Charset = FCharSet;
  f.Size = FFontSize;
  f.PixelsPerInch = FPixelsPerInch;
  f.Style = uint8_t((FIsItalic ? fsItalic : 0) | (FIsBold ? fsBold : 0) | (FIsUnderLine ? fsUnderline : 0) |
                    (FIsStrikeLine ? fsStrikeOut : 0));
  return f;
}

std::unique_ptr<TEditTextData> TFontTextEditor::makeChar(char16_t c) const {
  TFont f = currentFont();
  // Only this character's font takes the fall-back face. FFaceName keeps the chosen one, so the
  // next character tries it again.
  if (!DefaultFontLacksOutline(c) && !FontHasOwnOutline(f, c)) f.Name = fallbackFaceName();
  auto d = std::make_unique<TEditTextData>();
  d->FFontData.emplace(f);
  d->FStyleData = SStyleData{};
  d->FStyleData.kerning = FKerning;
  d->FStyleData.leading = FLeading;
  d->FStyleData.color = FFontColor;
  d->FStyleData.color.A = 255;
  d->FCharacter = c;
  // Comes after the font and the character are set, because the metrics, outline and mask are
  // looked up by both.
  MeasureEditChar(*d, FTextList->FVert);
  return d;
}

// Line breaks are a CR LF pair that always follows the style of the character ending
// its line, so that the line's height and leading come from what the painter typed.
void TFontTextEditor::insertChar(int32_t& p, char16_t c) {
  const bool record = !has(etAddFromIme);
  auto d = makeChar(c);
  // The reference names the object, not the pointer, so it can still be read after ownership has
  // passed to the list.
  const TEditTextData& nc = *d;
  FTextList->insert(p, std::move(d));
  if (record) FUndoMngr.pushUndo(nc, p, etAdd, FUndoType);
  // Return adds two characters: typed at p = 2, CR stands at 2 and LF at 3, and p leaves as 4,
  // past the pair.
  if (c == u'\r') {
    auto lf = copyOf(nc);
    lf->FCharacter = u'\n';
    MeasureEditChar(*lf, FTextList->FVert);
    const TEditTextData& l = *lf;
    FTextList->insert(p + 1, std::move(lf));
    if (record) FUndoMngr.pushUndo(l, p + 1, etAdd, FUndoType);
    ++p;
  } else if (p + 1 < count() && ch(p + 1) == u'\r') {
    // The typed character is now the last of its line, so the break behind it takes over its
    // style. Measuring comes last because it depends on the font fields just changed.
    auto restyle = [&](TEditTextData& b) {
      b.FFontData->FFont->Name = nc.FFontData->FFont->Name;
      b.FFontData->FFont->Charset = nc.FFontData->FFont->Charset;
      b.FFontData->FFont->Size = nc.FFontData->FFont->Size;
      b.FFontData->FFont->Style = nc.FFontData->FFont->Style;
      b.FStyleData = nc.FStyleData;
      MeasureEditChar(b, FTextList->FVert);
    };
    TEditTextData& cr = *FTextList->get(p + 1);
    if (cr.FFontData && cr.FFontData->FFont) restyle(cr);
    if (p + 2 < count() && ch(p + 2) == u'\n') {
      TEditTextData& lf = *FTextList->get(p + 2);
      if (lf.FFontData && lf.FFontData->FFont) restyle(lf);
    } else {
      // A CR found without its LF is given one here, which keeps the pair rule the caret and
      // delete code depend on.
      auto lf = copyOf(nc);
      lf->FCharacter = u'\n';
      MeasureEditChar(*lf, FTextList->FVert);
      FTextList->insert(p + 2, std::move(lf));
    }
  }
  // p is the caller's own variable; doEdit passes FCurIdx, so this is what moves the caret behind
  // the typed text.
  ++p;
}

void TFontTextEditor::moveCaret(uint16_t key, TShiftState shift) {
  if (FCurIdx < 0) return;
  // The anchor is taken before the caret moves, and only when no selection exists, so further
  // Shift moves stretch the same selection.
  if ((shift & ssShift) && !(FCaretType & ctSelectRange)) FSelectStartIdx = FCurIdx;
  const bool vert = FTextList->FVert;
  const int32_t n = count();
  switch (key) {
    case vkEnd:
      if (shift & ssCtrl) {
        FCurIdx = n;
      } else {
        // Stops in front of the CR, not after the pair: in "ab", CR, LF, "cd" a caret at 0 goes to
        // 2. A last line without a CR ends at n.
        int32_t to = n;
        for (int32_t i = std::max(0, std::min(FCurIdx, n - 1)); i < n; ++i)
          if (ch(i) == u'\r') {
            to = i;
            break;
          }
        FCurIdx = to;
      }
      break;
    case vkHome:
      if (shift & ssCtrl) {
        FCurIdx = 0;
      } else {
        int32_t to = 0;
        for (int32_t i = std::min(FCurIdx, n - 1); i >= 0; --i)
          if (ch(i) == u'\n') {
            to = i + 1;
            break;
          }
        // A caret just after a line feed already stands at its line's start.
        if (FCurIdx > 0 && FCurIdx <= n && ch(FCurIdx - 1) == u'\n') to = FCurIdx;
        FCurIdx = to;
      }
      break;
    case vkLeft:
      // In vertical text lines are columns that follow each other from right to left, so Left
      // means the next line and Up the previous character.
      vert ? nextLine() : prevChar();
      break;
    case vkRight:
      vert ? prevLine() : nextChar();
      break;
    case vkUp:
      vert ? prevChar() : prevLine();
      break;
    case vkDown:
      vert ? nextChar() : nextLine();
      break;
    default:
      break;
  }
  updateCaretPos(FCurIdx);
  if (shift & ssShift) {
    for (int32_t i = 0; i < count(); ++i) FTextList->get(i)->FIsSelect = false;
    FCaretType |= ctSelectRange;
    // Caret indices lie between characters, so the last one selected is one below the higher
    // index. Anchor 2 and caret 5 mark 2 to 4, and so do anchor 5 and caret 2.
    const int32_t a = std::max(0, std::min(FSelectStartIdx, FCurIdx));
    const int32_t b = std::max(0, std::max(FSelectStartIdx, FCurIdx) - 1);
    if (a <= b && b < count() && FSelectStartIdx != FCurIdx)
      for (int32_t i = a; i <= b; ++i) FTextList->get(i)->FIsSelect = true;
    // Back at the anchor nothing is selected; without the flag, the next Shift move sets a new
    // anchor.
    if (FSelectStartIdx == FCurIdx) FCaretType &= ~ctSelectRange;
  } else if (FCaretType & ctSelectRange) {
    selectClear();
  }
}

void TFontTextEditor::prevChar() {
  if (FCurIdx < 1 || FCurIdx > count()) return;
  --FCurIdx;
  // Keeps the caret from resting between CR and LF: in "ab", CR, LF, "cd" a step back from 4 meets
  // the LF at 3 and goes on to 2. nextChar skips the LF the same way forward.
  if (FCurIdx > 0 && ch(FCurIdx) == u'\n') --FCurIdx;
}

void TFontTextEditor::nextChar() {
  if (FCurIdx < 0 || FCurIdx > count()) return;
  FCurIdx = std::min(FCurIdx + 1, count());
  if (FCurIdx < count() && ch(FCurIdx) == u'\n') ++FCurIdx;
}

// Moves by position rather than by index: the caret's place along the line is kept and hitTest
// finds the character nearest to a point in the line before. On the first line the caret goes to
// the start of the text.
void TFontTextEditor::prevLine() {
  if (FCurIdx <= 0 || FCurIdx > count()) return;
  int32_t lineStart = 0;
  for (int32_t i = FCurIdx - 1; i >= 0; --i)
    if (ch(i) == u'\n') {
      lineStart = i + 1;
      break;
    }
  if (lineStart == 0) {
    FCurIdx = 0;
    return;
  }
  int32_t h = 0, d = 0, ls = 0;
  getLineMetrics(h, d, FCurIdx, ls);
  // This is the LF that closes the previous line; it carries that line's leading because breaks
  // take the style of the character they follow.
  const int32_t l = FTextList->get(lineStart - 1)->FStyleData.leading;
  if (FTextList->FVert) {
    const int32_t L = getColumnInternalLeading(FCurIdx);
    hitTest({FCaretPos.x + l + L + h, FCaretPos.y});
  } else {
    hitTest({FCaretPos.x, FCaretPos.y - l - h - 1});
  }
}

void TFontTextEditor::nextLine() {
  if (FCurIdx < 0 || FCurIdx >= count()) return;
  int32_t h = 0;
  const bool hasNext = [&] {
    for (int32_t i = FCurIdx; i < count(); ++i)
      if (ch(i) == u'\n') return true;
    return false;
  }();
  // With no line below, the caret goes to the end of its own line instead, in front of the CR or
  // at the end of the text.
  if (!hasNext || !getNextLineHeight(h, FCurIdx)) {
    int32_t to = count();
    for (int32_t i = FCurIdx; i < count(); ++i)
      if (ch(i) == u'\r') {
        to = i;
        break;
      }
    FCurIdx = to;
    return;
  }
  const int32_t l = FTextList->get(FCurIdx)->FStyleData.leading;
  if (FTextList->FVert)
    hitTest({FCaretPos.x - l - h, FCaretPos.y});
  else
    hitTest({FCaretPos.x, FCaretPos.y + l + h});
}

void TFontTextEditor::mouseDown(TShiftState, TPoint pos) {
  const sRect& r = FDisplayRect;
  // The right and bottom edges are outside. A press out there leaves both caret and selection
  // untouched.
  if (pos.x < r.x0 || pos.y < r.y0 || pos.x >= r.x1 || pos.y >= r.y1) return;
  if (FCaretType & ctSelectRange) selectClear();
  hitTest(pos);
  FDownCurIdx = FCurIdx;
  FSelRange = {};
}

// Returns true only when the selected range has changed since the last call. Positions beyond
// FRenderBox are pulled to its edge, so a drag that leaves the box still selects.
bool TFontTextEditor::mouseHold(TShiftState, TPoint pos) {
  if (count() == 0) return false;
  // Kept so that a Shift move after the drag extends the selection from where the drag began.
  if (!(FCaretType & ctSelectRange)) FSelectStartIdx = FCurIdx;
  pos.x = std::max(FRenderBox.x, std::min(pos.x, FRenderBox.x + FRenderBox.w));
  pos.y = std::max(FRenderBox.y, std::min(pos.y, FRenderBox.y + FRenderBox.h));
  hitTest(pos);
  SSelectRange r;
  r.startIdx = std::min(FCurIdx, FDownCurIdx);
  // The end is inclusive. Pressed at 4 and dragged to 1 gives 1 to 3, length 3; back at the press
  // point the end falls below the start, the length is 0 and no character is marked.
  r.endIdx = std::max(FCurIdx, FDownCurIdx) - 1;
  r.length = r.endIdx - r.startIdx + 1;
  if (r == FSelRange) return false;
  FSelRange = r;
  for (int32_t i = 0; i < count(); ++i) FTextList->get(i)->FIsSelect = i >= r.startIdx && i <= r.endIdx;
  if (r.length > 0)
    FCaretType |= ctSelectRange;
  else
    FCaretType &= ~ctSelectRange;
  return true;
}

// Shifts the stored positions by the same offset, so no new layout is needed. FRenderBox stays
// where it is.
void TFontTextEditor::textMove(TShiftState, TPoint ofs) {
  FDstPos.x += ofs.x;
  FDstPos.y += ofs.y;
  FCaretPos.x += ofs.x;
  FCaretPos.y += ofs.y;
  FDisplayRect = {FDisplayRect.x0 + ofs.x, FDisplayRect.y0 + ofs.y, FDisplayRect.x1 + ofs.x, FDisplayRect.y1 + ofs.y};
}

// Returns the plain text and keeps styled copies in FCopyText, which pasteText uses when the same
// text comes back.
std::u16string TFontTextEditor::copyText() {
  FCopyText.clear();
  for (int32_t i = 0; i < count(); ++i)
    if (FTextList->get(i)->FIsSelect) {
      auto c = copyOf(*FTextList->get(i));
      c->FIsSelect = false;
      FCopyText.add(std::move(c));
    }
  return getSelectText();
}

void TFontTextEditor::cutText() {
  // deleteSelection records with FUndoType, which doEdit would otherwise have set.
  FUndoType = utNormal;
  deleteSelection();
  refresh();
}

void TFontTextEditor::pasteText(const std::u16string& str) {
  if (str.empty()) return;
  // A paste is a step of its own, never merged into the typing before it.
  FUndoMngr.setOldEditType(etNone);
  add(etAdd);
  // Text equal to the last copy, character for character, is pasted from the styled copies and
  // keeps its fonts and colours. Any other text is typed through keyPress in the current style.
  bool same = FCopyText.count() == int32_t(str.size());
  for (int32_t i = 0; same && i < FCopyText.count(); ++i) same = FCopyText.get(i)->FCharacter == str[size_t(i)];
  if (same) {
    const bool removed = deleteSelection();
    const TTextUndoType ut = removed ? utAddWithSelect : utNormal;
    int32_t p = FCurIdx;
    for (int32_t i = 0; i < FCopyText.count(); ++i, ++p) {
      auto c = copyOf(*FCopyText.get(i));
      FUndoMngr.pushUndo(*c, p, etAdd, ut);
      FTextList->insert(p, std::move(c));
    }
    FCurIdx = p;
    remove(etAdd);
    refresh();
    return;
  }
  for (size_t i = 0; i < str.size(); ++i) {
    char16_t c = str[i];
    // CR LF, a lone LF and a lone CR each end as one CR, to which insertChar adds the LF: "a", CR,
    // LF, "b", LF, "c" becomes three lines.
    if (c == u'\n' && i > 0 && str[i - 1] == u'\r') continue;
    if (c == u'\n') c = u'\r';
    if (c == u'\t') c = u' ';
    // Other control codes of outside text are not characters a text can hold.
    if (c != u'\r' && !isPrintable(c)) continue;
    add(etAdd);
    // The first character typed replaces a selection; the later ones find none left.
    keyPress(c);
  }
  remove(etAdd);
}

void TFontTextEditor::afterUndoRedo(bool ok, int32_t cur, int32_t s, int32_t e, bool isRedo) {
  if (!ok) return;
  FCurIdx = std::max(0, std::min(cur, count()));
  // Characters brought back by a redo get their outlines and masks from the font again before
  // refresh.
  if (isRedo && s >= 0 && e >= s) LayoutFontListChars(FTextList.get(), s, std::min(e, count() - 1));
  refresh();
  if (s >= 0 && e >= 0 && e >= s && count() > 0) {
    setSelect(s, e);
    // Set after setSelect, which clears this flag on its way.
    FCaretType |= ctSelectRange;
  } else {
    FCaretType &= ~ctSelectRange;
    for (int32_t i = 0; i < count(); ++i) FTextList->get(i)->FIsSelect = false;
  }
}

void TFontTextEditor::undo() {
  if (FUndoMngr.getUndoCount() == 0) return;
  // A range of -1 to -1 means there is nothing to select afterwards.
  int32_t cur = 0, s = -1, e = -1;
  const bool ok = FUndoMngr.Undo(*FTextList, cur, s, e);
  afterUndoRedo(ok, cur, s, e, false);
}

void TFontTextEditor::redo() {
  if (FUndoMngr.getRedoCount() == 0) return;
  int32_t cur = 0, s = -1, e = -1;
  const bool ok = FUndoMngr.Redo(*FTextList, cur, s, e);
  afterUndoRedo(ok, cur, s, e, true);
}

}  // namespace zv
