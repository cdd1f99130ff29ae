// The in-place text editor: typing, line breaks, caret movement, selection, clipboard,
// undo, caret geometry and hit tests, style changes and input-method composition.
#include <gtest/gtest.h>

#include <algorithm>

#include "text/fontTextEditor.h"

namespace zvt_text_fontTextEditor_test {

using namespace zv;

namespace {

const TPoint kAnchor{100, 200};

struct Editor {
  TFontTextEditor ed{kAnchor, sBox{0, 0, 2000, 2000}, nullptr, false};
  Editor() {
    ed.changeFaceName("DejaVu Sans", 1, false);
    ed.changeFontSize(20, false);
  }
  // Types as the window does: the key goes down, its character follows, the key goes up.
  void type(const std::u16string& s, TShiftState shift = 0) {
    for (char16_t c : s) {
      const uint16_t vk = c == u'\r' ? uint16_t(vkReturn) : (c >= u'a' && c <= u'z') ? uint16_t(c - 32) : uint16_t(c);
      ed.keyDown(vk, shift);
      ed.keyPress(c);
      ed.keyUp(vk, shift);
    }
  }
  void key(uint16_t vk, TShiftState shift = 0) {
    ed.keyDown(vk, shift);
    if (vk == vkBack) ed.keyPress(8);
    ed.keyUp(vk, shift);
  }
  std::u16string text() const { return ed.getText(); }
  const TEditTextData& at(int32_t i) const { return *ed.textList().get(i); }
  int32_t advance(int32_t i) const { return at(i).FFontData->FGlyphInfo.gmCellIncX + at(i).FStyleData.kerning; }
};

}  // namespace

// ---- typing, line breaks and caret movement ----

TEST(TextEditor, LineBreaksAreAPairThatMovesAndDeletesAsOne) {
  Editor e;
  e.type(u"ab\r");
  EXPECT_EQ(e.text(), u"ab\r\n");
  EXPECT_EQ(e.ed.curIdx(), 4);
  // Both halves of the break take the typing style.
  EXPECT_EQ(e.at(2).FFontData->FFont->Size, 20);
  EXPECT_EQ(e.at(3).FFontData->FFont->Size, 20);
  e.key(vkBack);
  EXPECT_EQ(e.text(), u"ab");
  EXPECT_EQ(e.ed.curIdx(), 2);

  e.type(u"\rc");  // ab CR LF c
  e.key(vkHome, ssCtrl);
  e.key(vkRight);
  e.key(vkRight);
  EXPECT_EQ(e.ed.curIdx(), 2);  // before the CR
  e.key(vkRight);
  EXPECT_EQ(e.ed.curIdx(), 4) << "Right from before a CR lands after the LF";
  e.key(vkLeft);
  EXPECT_EQ(e.ed.curIdx(), 2) << "Left from after the LF lands before the CR";
  e.key(vkDelete);
  EXPECT_EQ(e.text(), u"abc");
}

TEST(TextEditor, ModifiersAndCharacters) {
  Editor e;
  // A shortcut: Ctrl+C is no typing key, and its character is a control code.
  EXPECT_FALSE(e.ed.keyDown('C', ssCtrl));
  e.ed.keyPress(3);
  e.ed.keyUp('C', ssCtrl);
  EXPECT_EQ(e.text(), u"");
  // AltGr characters arrive with Ctrl and Alt held; the character decides.
  e.type(u"@{", ssCtrl | ssAlt);
  // The keypad's decimal point (110) is no typing key of its own.
  e.ed.keyDown(110, 0);
  e.ed.keyPress(u'.');
  e.ed.keyUp(110, 0);
  EXPECT_EQ(e.text(), u"@{.");
}

TEST(TextEditor, HomeEndWithShiftSelectWithinTheLine) {
  Editor e;
  e.type(u"abcd\ref");
  e.key(vkHome, ssCtrl);
  e.key(vkRight);
  e.key(vkRight);
  e.key(vkEnd, ssShift);
  EXPECT_EQ(e.ed.getSelectText(), u"cd");
  EXPECT_FALSE(e.ed.canDrawCaret());
  e.key(vkHome, ssShift);
  EXPECT_EQ(e.ed.getSelectText(), u"ab");
  e.key(vkRight);
  EXPECT_TRUE(e.ed.canDrawCaret());
  EXPECT_EQ(e.ed.getSelectCount(), 0);
}

TEST(TextEditor, UpAndDownKeepTheColumn) {
  Editor e;
  e.type(u"abcd\rabcd");
  e.key(vkLeft);
  e.key(vkLeft);  // between b and c of the second line
  e.key(vkUp);
  EXPECT_EQ(e.ed.curIdx(), 2);
  e.key(vkDown);
  EXPECT_EQ(e.ed.curIdx(), 8);
  e.key(vkDown);  // no next line: end of this one
  EXPECT_EQ(e.ed.curIdx(), 10);
  e.key(vkUp);
  e.key(vkUp);  // on the first line: to its start
  EXPECT_EQ(e.ed.curIdx(), 0);
}

// ---- undo ----

TEST(TextEditor, TypingAndBackspacesAreOneStepEach) {
  Editor e;
  e.type(u"abc");
  EXPECT_EQ(e.ed.getUndoCount(), 1);
  e.key(vkBack);
  e.key(vkBack);
  e.key(vkBack);
  EXPECT_EQ(e.text(), u"");
  EXPECT_EQ(e.ed.getUndoCount(), 2);
  e.ed.undo();
  EXPECT_EQ(e.text(), u"abc");
  EXPECT_EQ(e.ed.curIdx(), 3);
  e.ed.undo();
  EXPECT_EQ(e.text(), u"");
  e.ed.redo();
  e.ed.redo();
  EXPECT_EQ(e.text(), u"");
}

TEST(TextEditor, TheOldestStepGoesAfterAThousand) {
  Editor e;
  // Each character typed at the start is a step of its own.
  for (int i = 0; i < 1001; ++i) {
    e.key(vkHome, ssCtrl);
    e.type(i == 0 ? u"z" : u"a");
  }
  EXPECT_EQ(e.ed.getUndoCount(), 1000);
  for (int i = 0; i < 1000; ++i) e.ed.undo();
  EXPECT_EQ(e.text(), u"z") << "the first step was dropped";
}

TEST(TextEditor, TypingOverASelectionUndoesAsOneStep) {
  Editor e;
  e.type(u"abcd");
  e.ed.undo();
  e.ed.redo();
  e.key(vkLeft);
  e.key(vkLeft, ssShift);
  e.key(vkLeft, ssShift);  // "bc" selected
  EXPECT_EQ(e.ed.getSelectText(), u"bc");
  e.type(u"XY");
  EXPECT_EQ(e.text(), u"aXYd");
  e.ed.undo();
  EXPECT_EQ(e.text(), u"abcd");
  EXPECT_EQ(e.ed.getSelectText(), u"bc") << "the replaced selection comes back selected";
  e.ed.redo();
  EXPECT_EQ(e.text(), u"aXYd");
}

// ---- clipboard ----

TEST(TextEditor, PasteTypesOutsideTextAndRestoresItsOwnCopy) {
  Editor e;
  e.ed.pasteText(u"a\nb\tc\r\nd");
  EXPECT_EQ(e.text(), u"a\r\nb c\r\nd");

  Editor f;
  f.ed.changeBold(true, false);
  f.type(u"xy");
  f.ed.selectAll();
  EXPECT_EQ(f.ed.copyText(), u"xy");
  f.key(vkEnd, ssCtrl);  // clears the selection
  f.ed.changeBold(false, false);
  f.ed.pasteText(u"xy");
  ASSERT_EQ(f.text(), u"xyxy");
  EXPECT_TRUE(f.at(3).FFontData->FFont->Style & fsBold) << "the copy keeps its styles";
  f.ed.pasteText(u"q");
  EXPECT_FALSE(f.at(4).FFontData->FFont->Style & fsBold) << "other text takes the typing style";
  f.ed.selectAll();
  f.ed.copyText();
  f.ed.cutText();
  EXPECT_EQ(f.text(), u"");
  f.ed.undo();
  EXPECT_EQ(f.text(), u"xyxyq");
}

// ---- caret, hit testing and rectangles ----

TEST(TextEditor, EmptyTextCaretStandsAtTheAnchor) {
  Editor e;
  EXPECT_EQ(e.ed.caretPos(), kAnchor);
  TPoint sp, ep;
  e.ed.getCaretPos(sp, ep);
  EXPECT_EQ(sp.x, kAnchor.x);
  EXPECT_LT(sp.y, kAnchor.y);
  EXPECT_GT(ep.y, kAnchor.y);
  const int32_t h = e.ed.getStyleFontSize(e.ed.currentFont()).y;
  EXPECT_GT(h, 10);
  e.ed.changeVert(true, true);  // an empty text records nothing
  EXPECT_EQ(e.ed.getUndoCount(), 0);
  EXPECT_EQ(e.ed.caretPosAt(0).x, kAnchor.x - e.ed.getStyleFontSize(e.ed.currentFont()).y);
}

TEST(TextEditor, HitTestPicksTheNearerCharacterEdge) {
  Editor e;
  e.type(u"WW\rW");
  const int32_t w = e.advance(0);
  ASSERT_GT(w, 8);
  const int32_t y = kAnchor.y - 5;
  struct {
    int32_t x, y, idx;
  } cases[] = {
      {kAnchor.x + w / 2 - 1, y, 0},   // left half of the first W
      {kAnchor.x + w / 2 + 2, y, 1},   // right half
      {kAnchor.x + 2 * w + 40, y, 2},  // right of the line's end: before its CR
      {kAnchor.x + 2 * w + 40, y + 500, 5},  // below the last line: the end
  };
  for (const auto& c : cases) {
    e.ed.hitTest({c.x, c.y});
    EXPECT_EQ(e.ed.curIdx(), c.idx) << c.x << "," << c.y;
  }
  e.ed.hitTest({kAnchor.x + 1, e.ed.caretPosAt(4).y - 3});
  EXPECT_EQ(e.ed.curIdx(), 4) << "the start of the second line";
}

// The caret walk with mixed sizes, worked out from the layout's rules: a line break
// moves down by the largest descent of the line above (its break included) plus the
// next line's height; the caret line runs from the character's top to its descent.
TEST(TextEditor, CaretWalkUsesTheLineAboveDescentAndTheNextLineHeight) {
  Editor e;
  e.type(u"a");
  e.ed.changeFontSize(40, false);
  e.type(u"B\r");
  e.ed.changeFontSize(20, false);
  e.type(u"c");
  ASSERT_EQ(e.text(), u"aB\r\nc");
  auto desc = [&](int32_t i) { return e.at(i).FFontData->FTextInfo.tmDescent; };
  EXPECT_EQ(e.at(2).FFontData->FFont->Size, 40) << "the break takes the style of the character before it";
  const int32_t D = std::max({desc(0), desc(1), desc(2), desc(3)});
  const TPoint second = e.ed.caretPosAt(4);
  EXPECT_EQ(second.x, kAnchor.x);
  EXPECT_EQ(second.y, kAnchor.y + D + e.ed.getCharSize(4).y);
  EXPECT_EQ(e.ed.caretPosAt(2).x, kAnchor.x + e.advance(0) + e.advance(1));
  TPoint sp, ep;
  e.ed.getCaretPos(sp, ep);  // after "c": c is the reference
  EXPECT_EQ(sp, (TPoint{second.x + e.advance(4), second.y - e.ed.getCharSize(4).y}));
  EXPECT_EQ(ep, (TPoint{second.x + e.advance(4), second.y + desc(4)}));
  int32_t h = 0, d = 0, start = 0;
  ASSERT_TRUE(e.ed.getLineMetrics(h, d, 1, start));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(h, std::max(e.ed.getCharSize(0).y, e.ed.getCharSize(1).y));
  EXPECT_EQ(d, std::max(desc(0), desc(1)));
  // A click on the first line's descent still hits that line; one pixel lower, the next.
  e.ed.hitTest({kAnchor.x + 1, kAnchor.y + d});
  EXPECT_EQ(e.ed.curIdx(), 0);
  e.ed.hitTest({kAnchor.x + 1, kAnchor.y + d + 1});
  EXPECT_EQ(e.ed.curIdx(), 4);
}

TEST(TextEditor, SelectionRectanglesOnePerLine) {
  Editor e;
  e.type(u"abc\rdef");
  e.ed.selectAll();
  auto rects = e.ed.getSelectRect();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_LT(rects[0].y1, rects[1].y1);
  EXPECT_EQ(rects[0].x0, kAnchor.x);
  EXPECT_EQ(rects[0].x1, kAnchor.x + e.advance(0) + e.advance(1) + e.advance(2));
  e.ed.setSelect(0, 1);
  EXPECT_TRUE(e.ed.getSelectRect().empty()) << "setSelect alone shows no range";
  e.key(vkHome, ssCtrl);
  e.key(vkRight, ssShift);
  e.key(vkRight, ssShift);
  EXPECT_EQ(e.ed.getSelectRect().size(), 1u);
}

TEST(TextEditor, DisplayRectCoversAnEmptyLastLine) {
  Editor e;
  e.type(u"ab");
  const sRect one = e.ed.displayRect();
  EXPECT_EQ(one.x0, kAnchor.x);
  EXPECT_EQ(one.x1, kAnchor.x + e.advance(0) + e.advance(1));
  e.type(u"\r");
  const sRect two = e.ed.displayRect();
  EXPECT_GT(two.y1, one.y1 + 10);
  // A click inside the covered area places the caret; outside it does nothing.
  e.ed.mouseDown(0, {kAnchor.x + 1, kAnchor.y - 3});
  EXPECT_EQ(e.ed.curIdx(), 0);
  e.ed.mouseDown(0, {two.x1 + 50, two.y1 + 50});
  EXPECT_EQ(e.ed.curIdx(), 0);
}

TEST(TextEditor, MouseDragSelects) {
  Editor e;
  e.type(u"abcd");
  e.ed.mouseDown(0, {kAnchor.x + 1, kAnchor.y - 3});
  EXPECT_TRUE(e.ed.mouseHold(0, {kAnchor.x + e.advance(0) + e.advance(1) + 1, kAnchor.y - 3}));
  EXPECT_EQ(e.ed.getSelectText(), u"ab");
  EXPECT_FALSE(e.ed.mouseHold(0, {kAnchor.x + e.advance(0) + e.advance(1) + 2, kAnchor.y - 3}));
}

// ---- styles ----

TEST(TextEditor, FaceChangeSkipsCharactersThatHaveItAndCarriesTheLineBreak) {
  Editor e;
  e.type(u"ab\rc");
  e.ed.setSelect(0, 0);
  e.ed.changeFaceName("DejaVu Serif", 1, true);  // nothing shown as selected yet: flags decide
  e.ed.setSelect(0, 1);
  e.ed.changeFaceName("DejaVu Serif", 1, true);
  EXPECT_EQ(e.at(1).FFontData->FFont->Name, "DejaVu Serif");
  EXPECT_EQ(e.at(2).FFontData->FFont->Name, "DejaVu Serif") << "the CR follows the line's end";
  EXPECT_EQ(e.at(3).FFontData->FFont->Name, "DejaVu Serif");
  EXPECT_EQ(e.at(4).FFontData->FFont->Name, "DejaVu Sans");
  e.ed.undo();
  EXPECT_EQ(e.at(1).FFontData->FFont->Name, "DejaVu Sans");
  EXPECT_EQ(e.at(0).FFontData->FFont->Name, "DejaVu Serif");
}

TEST(TextEditor, KerningAndLeadingRanges) {
  Editor e;
  e.type(u"abc\rde");
  e.key(vkHome, ssCtrl);
  e.ed.changeKerning(7, true);  // caret at 0: the first character
  EXPECT_EQ(e.at(0).FStyleData.kerning, 7);
  e.key(vkRight);
  e.key(vkRight);
  e.ed.changeKerning(3, true);  // the character before the caret
  EXPECT_EQ(e.at(1).FStyleData.kerning, 3);
  EXPECT_EQ(e.ed.caretPos().x, kAnchor.x + e.advance(0) + e.advance(1));

  e.ed.setSelect(1, 1);
  e.ed.changeLeading(9, true);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(e.at(i).FStyleData.leading, 9) << i;  // a b c CR LF
  EXPECT_EQ(e.at(5).FStyleData.leading, 0);
}

TEST(TextEditor, EveryCharacterStyleChangeIsAnUndoStep) {
  struct {
    const char* name;
    std::function<void(TFontTextEditor&)> change;
    std::function<bool(const TEditTextData&)> changed;
  } cases[] = {
      {"charset", [](TFontTextEditor& ed) { ed.changeCharset(128, true); },
       [](const TEditTextData& d) { return d.FFontData->FFont->Charset == 128; }},
      {"bold", [](TFontTextEditor& ed) { ed.changeBold(true, true); },
       [](const TEditTextData& d) { return (d.FFontData->FFont->Style & fsBold) != 0; }},
      {"colour", [](TFontTextEditor& ed) { ed.changeColor(300, 20, -5, true); },
       [](const TEditTextData& d) { return d.FStyleData.color.R == 255 && d.FStyleData.color.B == 0; }},
  };
  for (const auto& c : cases) {
    Editor e;
    e.type(u"ab");
    e.ed.selectAll();
    const int32_t before = e.ed.getUndoCount();
    c.change(e.ed);
    EXPECT_TRUE(c.changed(e.at(1))) << c.name;
    EXPECT_EQ(e.ed.getUndoCount(), before + 1) << c.name;
    e.ed.undo();
    EXPECT_FALSE(c.changed(e.at(1))) << c.name;
  }
}

TEST(TextEditor, FontWinInfoOfASelection) {
  Editor e;
  EXPECT_FALSE(e.ed.getFontWinInfo(*std::make_unique<SFontWinInfo>()));
  e.type(u"a");
  e.ed.changeBold(true, false);
  e.ed.changeFontSize(30, false);
  e.type(u"b");
  SFontWinInfo info;
  ASSERT_TRUE(e.ed.getFontWinInfo(info));
  EXPECT_TRUE(info.bold);
  EXPECT_EQ(info.pointNum, 30);
  e.ed.selectAll();
  ASSERT_TRUE(e.ed.getFontWinInfo(info));
  EXPECT_FALSE(info.bold) << "a selection mixing bold and regular reports regular";
  EXPECT_EQ(info.pointNum, 20);
  const int32_t steps = e.ed.getUndoCount();
  // Showing the style changes only the typing style.
  e.ed.changeFontSize(info.pointNum, false);
  e.ed.changeBold(info.bold, false);
  EXPECT_EQ(e.ed.getUndoCount(), steps);
  EXPECT_EQ(e.at(1).FFontData->FFont->Size, 30);
}

// ---- input-method composition ----

TEST(TextEditor, CompositionCommitsAsOneStepAndRefusesOnlyItsEcho) {
  Editor e;
  e.type(u"x");
  e.ed.startIME();
  e.ed.setImeInputIdx(e.ed.curIdx());
  e.ed.inputIME(u"にほ");
  e.ed.inputIME(u"日本");
  EXPECT_EQ(e.text(), u"x日本");
  EXPECT_EQ(e.ed.getUndoCount(), 1) << "composing records nothing";
  e.ed.inputIME(u"日本");
  e.ed.endIME(2, u"");
  EXPECT_EQ(e.text(), u"x日本");
  EXPECT_EQ(e.ed.curIdx(), 3);
  EXPECT_EQ(e.ed.getUndoCount(), 2);
  EXPECT_FALSE(e.ed.canInputChar(u'日'));
  EXPECT_TRUE(e.ed.canInputChar(u'a')) << "a key that is no echo is typed";
  EXPECT_TRUE(e.ed.canInputChar(u'本'));
  e.ed.undo();
  EXPECT_EQ(e.text(), u"x");
}

TEST(TextEditor, CancelledCompositionLeavesNothing) {
  Editor e;
  e.type(u"ab");
  e.key(vkLeft);
  e.ed.startIME();
  e.ed.inputIME(u"かな");
  EXPECT_EQ(e.text(), u"aかなb");
  e.ed.inputIME(u"");
  e.ed.endIME(0, u"");
  EXPECT_EQ(e.text(), u"ab");
  EXPECT_EQ(e.ed.curIdx(), 1);
  EXPECT_EQ(e.ed.getUndoCount(), 1);
  EXPECT_TRUE(e.ed.canInputChar(u'a'));
}

TEST(TextEditor, CompositionOverASelectionUndoesBack) {
  Editor e;
  e.type(u"abc");
  e.key(vkLeft, ssShift);
  e.ed.startIME();
  EXPECT_EQ(e.text(), u"ab");
  e.ed.inputIME(u"字");
  e.ed.endIME(1, u"");
  EXPECT_EQ(e.text(), u"ab字");
  e.ed.undo();
  EXPECT_EQ(e.text(), u"abc");
}

TEST(TextEditor, ClauseUnderlinesAndCandidatePosition) {
  Editor e;
  e.ed.startIME();
  e.ed.inputIME(u"一二三四");
  e.ed.setImeCharAttr({0, 0, 1, 2});
  e.ed.setImeClause(std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
  const TArrayImeClause lines = e.ed.getImeClauseLine();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].col.u32(), 0xFF444444u);
  EXPECT_EQ(lines[1].col.u32(), 0xFFFFFFFFu) << "the target clause";
  EXPECT_EQ(lines[2].col.u32(), 0xFF444444u);
  EXPECT_EQ(lines[0].rect.x0, kAnchor.x + 2);
  EXPECT_EQ(lines[0].rect.y1 - lines[0].rect.y0, 2);
  EXPECT_LE(lines[1].rect.x0, lines[2].rect.x0);
  TPoint pos;
  ASSERT_TRUE(e.ed.getImeCandidatePos(pos));
  EXPECT_EQ(pos, e.ed.caretPosAt(2)) << "the first character of the target clause";
  e.ed.setImeCharAttr({0, 0, 2, 2});
  EXPECT_FALSE(e.ed.getImeCandidatePos(pos));
  e.ed.forceEndIME();
  EXPECT_EQ(e.text(), u"一二三四");
  EXPECT_EQ(e.ed.getUndoCount(), 1);
  EXPECT_TRUE(e.ed.getImeClauseLine().empty());
}

TEST(TextEditor, OpeningAStoredTextKeepsFacesAndOutlinesOfUntouchedCharacters) {
  Editor src;
  src.type(u"Ab");
  TFontList stored;
  stored.copyAll(&src.ed.textList());
  // A face this machine lacks: its characters live on their stored outlines.
  stored.get(0)->FFontData->FFont->Name = "No Such Face Anywhere";
  const TApproximateOutLine outline = stored.get(0)->outline;
  ASSERT_FALSE(outline.empty());
  stored.get(0)->FMask.reset();
  TFontTextEditor ed(kAnchor, sBox{}, &stored, false);
  ed.keyDown(vkEnd, ssCtrl);
  ed.keyDown('C', 0);
  ed.keyPress(u'c');
  const TEditTextData& a = *ed.textList().get(0);
  EXPECT_EQ(a.FFontData->FFont->Name, "No Such Face Anywhere");
  ASSERT_EQ(a.outline.size(), outline.size());
  ASSERT_TRUE(a.FMask);
  EXPECT_EQ(a.FMask->size(), src.at(0).FMask->size()) << "the mask is made again from the stored outline";
  EXPECT_EQ(ed.getText(), u"Abc");
}

}  // namespace zvt_text_fontTextEditor_test
