// The in-place text editor: it edits its own copy of a text layer's characters (caret,
// selection, clipboard, styles, input-method composition) and hands the result back
// when editing ends. It knows nothing of windows: the document window translates its
// keys and input-method events into these calls and draws what the editor reports.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pixels/channel.h"
#include "platform/ShiftState.h"
#include "text/fontUndo.h"
#include "text/fontUty.h"

namespace zv {

// Key codes the editor understands (the window maps its own keys onto them).
enum : uint16_t {
  vkBack = 8,
  vkReturn = 13,
  vkSpace = 32,
  vkEnd = 35,
  vkHome = 36,
  vkLeft = 37,
  vkUp = 38,
  vkRight = 39,
  vkDown = 40,
  vkDelete = 46,
  vkProcessKey = 229
};
enum : uint8_t { ctKeyDown = 1, ctSelectRange = 2 };
using TCaretTypeSet = uint8_t;

struct SSelectRange {
  int32_t startIdx = -1, endIdx = -1, length = 0;
  bool operator==(const SSelectRange&) const = default;
};

struct SFontWinInfo {
  std::string faceName;
  uint8_t charSet = 1;
  int32_t pointNum = 50;
  int32_t kerning = 0;
  int32_t leading = 0;
  sBGRA color{0, 0, 0, 255};
  bool italic = false, bold = false;
  TTextAlignType align = taLeft;
  bool vert = false;
};

struct SImeClause {
  sRect rect;
  sBGRA col;
};
using TArrayImeClause = std::vector<SImeClause>;

class TFontTextEditor {
 public:
  // list: the text being edited (copied), none for a new text; targetMask: a new text
  // draws into the selection.
  TFontTextEditor(TPoint dstPos, const sBox& box, const TFontList* list, bool targetMask);
  TFontTextEditor(const TFontTextEditor&) = delete;
  TFontTextEditor& operator=(const TFontTextEditor&) = delete;

  // ---- published state ----
  TFontList& textList() { return *FTextList; }
  const TFontList& textList() const { return *FTextList; }
  TPoint dstPos() const { return FDstPos; }
  const sBox& renderBox() const { return FRenderBox; }
  const sRect& displayRect() const { return FDisplayRect; }
  int32_t curIdx() const { return FCurIdx; }
  TPoint caretPos() const { return FCaretPos; }

  // ---- editing, navigation, selection and clipboard ----
  void setCurIdxParam();
  std::u16string getText() const;
  std::u16string getSelectText() const;
  int32_t getSelectCount() const;
  void selectAll();
  void selectClear();
  void setSelect(int32_t sIdx, int32_t eIdx);
  bool isKeyPressing() const { return FCaretType & ctKeyDown; }
  bool keyboardAccelarator(uint16_t key, bool shift, bool ctrl, bool alt);
  bool keyDown(uint16_t key, TShiftState shift);
  bool keyPress(char16_t key);
  void keyUp(uint16_t key, TShiftState shift);
  void mouseDown(TShiftState shift, TPoint pos);
  bool mouseHold(TShiftState shift, TPoint pos);
  void mouseUp() {}
  void mouseDblClick() { selectAll(); }
  void textMove(TShiftState shift, TPoint ofs);
  std::u16string copyText();
  void cutText();
  void pasteText(const std::u16string& str);
  void undo();
  void redo();
  int32_t getUndoCount() const { return FUndoMngr.getUndoCount(); }
  int32_t getRedoCount() const { return FUndoMngr.getRedoCount(); }

  // ---- caret, hit testing and text rectangles ----
  void updateCaretPos(int32_t idx);
  // The caret's pen position before character idx (the anchor outside the text).
  TPoint caretPosAt(int32_t idx) const;
  bool hitTest(TPoint p);
  void getCaretPos(TPoint& sp, TPoint& ep) const;
  bool canDrawCaret() const { return !(FCaretType & ctSelectRange); }
  std::vector<sRect> getSelectRect() const;
  void updateDisplayRect();
  sSize getCharSize(int32_t idx) const;
  sSize getStyleFontSize(const TFont& font) const;
  bool getLineMetrics(int32_t& h, int32_t& d, int32_t idx, int32_t& lineStart) const;
  bool getNextLineHeight(int32_t& h, int32_t idx) const;
  int32_t getColumnInternalLeading(int32_t idx) const;

  // ---- style changes and the current style ----
  void changeFaceName(const std::string& name, uint8_t charset, bool update);
  void changeCharset(uint8_t charset, bool update);
  void changeFontSize(int32_t size, bool update);
  void changeKerning(int32_t kerning, bool update);
  void changeLeading(int32_t leading, bool update);
  void changeItalic(bool v, bool update);
  void changeBold(bool v, bool update);
  void changeColor(int32_t r, int32_t g, int32_t b, bool update);
  void changeVert(bool v, bool update);
  void changeAlign(TTextAlignType a, bool update);
  bool getFontWinInfo(SFontWinInfo& info);
  TFont currentFont() const;
  const std::string& faceName() const { return FFaceName; }
  int32_t fontSize() const { return FFontSize; }
  // The resolution points are measured at: the document's for a new text; a text that
  // exists keeps the one its characters were measured at (setCurIdxParam).
  void setPixelsPerInch(int32_t dpi) { FPixelsPerInch = ValidPixelsPerInch(dpi); }
  int32_t kerning() const { return FKerning; }
  int32_t leading() const { return FLeading; }
  bool isBold() const { return FIsBold; }
  bool isItalic() const { return FIsItalic; }
  uint8_t charSet() const { return FCharSet; }

  // ---- input-method composition ----
  void startIME();
  void inputIME(const std::u16string& str);
  void endIME();
  void endIME(int32_t len, const std::u16string& str);
  void forceEndIME();
  bool checkImePrepared() const { return FImeStartIdx != -1 && FImeEndIdx != -1; }
  void setImeInputIdx(int32_t idx) { FOldCurIdx = idx; }
  void setImeCharAttr(const std::vector<uint8_t>& ab) { FImeCharAttr = ab; }
  void setImeClause(const std::vector<uint8_t>& ab);
  void setImeClause(const std::vector<uint32_t>& boundaries) { FImeClause = boundaries; }
  bool canInputChar(char16_t c);
  TArrayImeClause getImeClauseLine() const;
  static sBGRA getImeCharAttrCol(uint8_t b);
  bool getImeCandidatePos(TPoint& pos) const;
  // The window drops the expected echo when its input method sends none.
  void dropImeEcho() {
    FImeEcho.clear();
    remove(etImeEndComposition);
  }

 private:
  using TEditTypeSet = uint32_t;
  bool has(TEditType t) const { return FEditType & (1u << t); }
  void add(TEditType t) { FEditType |= 1u << t; }
  void remove(TEditType t) { FEditType &= ~(1u << t); }
  char16_t ch(int32_t i) const { return FTextList->get(i)->FCharacter; }
  int32_t count() const { return FTextList->count(); }

  bool doEdit();
  bool deleteSelection();
  void deleteBackward();
  void deleteForward();
  void insertChar(int32_t& p, char16_t c);
  std::unique_ptr<TEditTextData> makeChar(char16_t c) const;
  void moveCaret(uint16_t key, TShiftState shift);
  void prevChar();
  void nextChar();
  void prevLine();
  void nextLine();
  void afterUndoRedo(bool ok, int32_t cur, int32_t s, int32_t e, bool isRedo);
  void refresh() {
    updateCaretPos(FCurIdx);
    updateDisplayRect();
  }
  int32_t firstSelected() const;
  int32_t lastSelected() const;
  // The first selected character for which differs holds (-1 none).
  int32_t firstSelectedWhere(const std::function<bool(const TEditTextData&)>& differs) const;
  // Records s..e (grown over a line break that follows), applies the change, measures
  // again when asked and renders the masks again.
  void changeChars(TEditType undoKind, int32_t s, int32_t e, bool measure,
                   const std::function<void(TEditTextData&)>& apply);
  void remeasure(int32_t s, int32_t e);
  sSize spaceSize(int32_t& descent) const;
  int32_t alignOff(int32_t i) const { return FontListAlignOffset(*FTextList, i); }

  TPoint FDstPos{};
  sBox FRenderBox{};
  sRect FDisplayRect{};
  std::unique_ptr<TChannel> FUndoMask;
  int32_t FSelectStartIdx = -1;
  TTextUndoMngr FUndoMngr;
  TTextUndoType FUndoType = utNormal;
  std::unique_ptr<TFontList> FTextList;
  int32_t FCurIdx = 0;
  int32_t FOldCurIdx = 0;
  SSelectRange FSelRange;
  char16_t FInputChar = 0;
  TEditTypeSet FEditType = 0;
  TFontList FCopyText;
  int32_t FImeStartIdx = -1, FImeEndIdx = -1;
  std::vector<uint8_t> FImeCharAttr;
  std::vector<uint32_t> FImeClause;
  // The committed text the input method may still echo as characters: only those
  // characters, in order, are refused.
  std::u16string FImeEcho;
  TPoint FCaretPos{};
  int32_t FDownCurIdx = 0;
  TCaretTypeSet FCaretType = 0;

  std::string FFaceName;
  uint8_t FCharSet = 1;
  int32_t FFontSize = 50;
  int32_t FPixelsPerInch = kScreenPixelsPerInch;
  int32_t FKerning = 0, FLeading = 0;
  bool FIsItalic = false, FIsBold = false, FIsUnderLine = false, FIsStrikeLine = false;
  sBGRA FFontColor{0, 0, 0, 255};
};

}  // namespace zv

namespace zv {

// ---- the installed faces, as the font window lists them (fontconfig) ----

// Outline faces by family name, each once, sorted. vertical: only the faces that carry
// vertical forms (the East Asian ones).
std::vector<std::string> ListFaceNames(bool vertical);
// The charsets a face covers, by charset number, each once in ascending order.
std::vector<uint8_t> FaceCharsets(const std::string& family);

}  // namespace zv
