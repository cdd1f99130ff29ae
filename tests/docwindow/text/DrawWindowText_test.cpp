// Text typed on the canvas through the window: keys and input-method events reach the
// editor, the edit ends as one recorded command that undoes and replays to the same
// bytes, an empty text leaves no layer, and the caret and selection look as reviewed.
// To make a new reference picture on purpose: ZV_UPDATE_REFERENCE=1 ./DrawWindowText_test
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "../drawWindowKit.h"
#include "app/OpenDocument.h"
#include "docfile/DocFile.h"
#include "../replayKit.h"
#include "../document/paperEventDoc.h"
#include "../document/paperHash.h"
#include "docwindow/text/TextCaret.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "events/evntRecorder.h"
#include "playback/paperPlayback.h"
#include "text/fontTextEditor.h"
#include "dialogs/text/FontWindow2.h"

namespace zvt_docwindow_text_DrawWindowText_test {

namespace {

using namespace zv;
namespace fs = std::filesystem;

struct Win {
  TStroke pen;
  std::unique_ptr<TDrawWindow> w;
  Win() {
    static int argc = 1;
    static char name[] = "draw_window_text_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    pen.SetDrawColor(0xFF2050C0u);
    w = zvtest::openWindow(pen, 320, 240);
    TFontWindow2::profile().face = "DejaVu Sans";
    TFontWindow2::profile().pointSize = 20;
    w->SetFixToolSubMode(tskFillText, true);
  }
  TPaper& paper() { return *w->Paper(); }
  TFontTextEditor* ed() { return paper().CtmTextEditor(); }
  void click(QPoint at) {
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w.get(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w.get(), &up);
  }
  // A key as the platform delivers it: press (with its text) and release.
  void key(int k, const QString& text = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(w.get(), &down);
    QKeyEvent up(QEvent::KeyRelease, k, m, text);
    QApplication::sendEvent(w.get(), &up);
  }
  void type(const QString& s) {
    for (QChar c : s) key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode(), QString(c));
  }
  void ime(const QString& pre, const QList<QInputMethodEvent::Attribute>& attrs, const QString& commit = {}) {
    QInputMethodEvent e(pre, attrs);
    if (!commit.isNull()) e.setCommitString(commit);
    QApplication::sendEvent(w.get(), &e);
  }
  uint32_t events() { return paper().getEventRecorder()->EventCount(); }
};

// A tool window that notes when the window locks and unlocks its views.
struct LockNotes : IToolWindow {
  std::vector<bool> calls;
  void initTextEdit(bool enabled) override { calls.push_back(enabled); }
};

// The text layers' own pictures and texts, with the document's fingerprint.
uint64_t hashWithText(TPaper& p) {
  zvtest::Hasher H;
  H.put(zvtest::hashDoc(p));
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    const CLayerData& l = *p.getLayerData(i);
    H.put(l.isTextLayer());
    if (!l.isTextLayer()) continue;
    H.put(l.FTextDstPos);
    H.put(l.FTextBox);
    const std::u16string t = l.FTextList ? l.FTextList->TFontList::getText() : u"";
    H.add(t.data(), t.size() * 2);
    if (const TMTC* img = l.GetTextImage(0); img && img->isEnable())
      for (int32_t y = 0; y < img->height(); ++y) H.add(img->rowAddr(y), size_t(img->width()) * 4);
  }
  return H.h;
}

// What a failed comparison prints: each layer's kind, text, box and picture.
std::string describe(TPaper& p) {
  std::string s = "active " + std::to_string(p.ActiveLayer()) + "\n";
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    const CLayerData& l = *p.getLayerData(i);
    s += std::to_string(i) + (l.isTextLayer() ? " text " : " layer ");
    if (l.isTextLayer()) {
      const std::u16string t = l.FTextList ? l.FTextList->TFontList::getText() : u"";
      s += "\"" + QString::fromStdU16String(t).toStdString() + "\" at " + std::to_string(l.FTextDstPos.x) + "," +
           std::to_string(l.FTextDstPos.y) + " box " + std::to_string(l.FTextBox.x) + "," +
           std::to_string(l.FTextBox.y) + " " + std::to_string(l.FTextBox.w) + "x" + std::to_string(l.FTextBox.h);
      zvtest::Hasher H;
      if (const TMTC* img = l.GetTextImage(0); img && img->isEnable()) {
        s += " img " + std::to_string(img->width()) + "x" + std::to_string(img->height());
        for (int32_t y = 0; y < img->height(); ++y) H.add(img->rowAddr(y), size_t(img->width()) * 4);
      }
      s += " #" + std::to_string(H.h % 100000);
    }
    s += " vis " + std::to_string(l.Visible()) + "\n";
  }
  return s;
}

template <class F>
void replay(TPaper& src, F look) {
  zvtest::replayRecording(src, look);
}

}  // namespace

TEST(DrawWindowText, TypedTextIsOneCommandThatUndoesAndReplaysToTheSameBytes) {
  Win t;
  TPaper& p = t.paper();
  const int32_t layers = p.getLayerCount();
  const uint32_t e0 = t.events();
  const uint64_t before = hashWithText(p);
  LockNotes tools;
  t.w->setToolWindow(&tools);
  t.click({60, 80});
  ASSERT_NE(t.ed(), nullptr);
  ASSERT_NE(t.w->dlgFont(), nullptr);
  EXPECT_EQ(tools.calls, std::vector<bool>{false}) << "the tool window's views are locked while typing";
  t.type("Hi");
  t.key(Qt::Key_Return);
  t.type("xz");
  t.key(Qt::Key_Backspace);
  EXPECT_EQ(t.ed()->getText(), u"Hi\r\nx");
  EXPECT_EQ(p.getLayerCount(), layers + 1) << "the text shows in a layer while typed";
  EXPECT_EQ(t.events(), e0) << "nothing is recorded while typing";
  ASSERT_TRUE(t.w->endTextEdit(true));
  EXPECT_EQ(t.ed(), nullptr);
  EXPECT_EQ(tools.calls, (std::vector<bool>{false, true}));
  t.w->setToolWindow(nullptr);
  EXPECT_EQ(t.events(), e0 + 1);
  ASSERT_EQ(p.getLayerCount(), layers + 1);
  const CLayerData& ld = *p.getLayerData(p.ActiveLayer());
  ASSERT_TRUE(ld.isTextLayer());
  EXPECT_EQ(ld.FTextList->TFontList::getText(), u"Hix");
  const uint64_t live = hashWithText(p);

  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(hashWithText(p), before);
  ASSERT_TRUE(t.w->Redo(ut));
  EXPECT_EQ(hashWithText(p), live);
  replay(p, [&](TPaper& out) { EXPECT_EQ(hashWithText(out), live); });
}

// A close while a new text is typed ends the edit as complete first: the text becomes
// its recorded layer and the document asks to be saved. Before, nothing of the typing
// had marked the document, so the window closed without a question and the text was lost.
TEST(DrawWindowText, ClosingWhileTypingKeepsTheTextAndAsksToSave) {
  Win t;
  TPaper& p = t.paper();
  t.w->setModified(false);
  const int32_t layers = p.getLayerCount();
  const uint32_t e0 = t.events();
  t.click({60, 80});
  ASSERT_NE(t.ed(), nullptr);
  t.type("Hi");
  int asked = 0;
  t.w->askSaveChanges = [&](const QString&) {
    ++asked;
    return int(QMessageBox::Cancel);
  };
  EXPECT_FALSE(t.w->FormCloseQuery());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(t.ed(), nullptr);
  EXPECT_TRUE(p.Modified());
  EXPECT_EQ(t.events(), e0 + 1);
  ASSERT_EQ(p.getLayerCount(), layers + 1);
  const CLayerData& ld = *p.getLayerData(p.ActiveLayer());
  ASSERT_TRUE(ld.isTextLayer());
  EXPECT_EQ(ld.FTextList->TFontList::getText(), u"Hi");
}

// A save while a new text is typed ends the edit as complete first, so the file holds the
// text as its recorded layer. Before, the file held the unrecorded preview layer that its
// own recording lacked, and the editor stayed open over a document marked saved.
TEST(DrawWindowText, SavingWhileTypingRecordsTheTextBeforeTheFileIsWritten) {
  struct NoDialog : IFileDialog {
    int asked = 0;
    bool execFileDialog(int, const std::string&, std::string&) override { return ++asked, false; }
  } dialog;
  QTemporaryDir dir;
  Win t;
  TPaper& p = t.paper();
  const int32_t layers = p.getLayerCount();
  const uint32_t e0 = t.events();
  t.click({60, 80});
  ASSERT_NE(t.ed(), nullptr);
  t.type("Hi");
  t.w->filePath = (fs::path(dir.path().toStdString()) / "typed.zvi").string();
  ASSERT_EQ(saveDocumentWindow(*t.w, dialog), int(TDrawWindow::eSaveResult::saved));
  EXPECT_EQ(dialog.asked, 0);
  EXPECT_EQ(t.ed(), nullptr);
  EXPECT_EQ(t.events(), e0 + 1);
  TPaper back(&headlessPaperHost(), 8, 8);
  ASSERT_EQ(LoadDocumentFile(t.w->filePath, back), ST_OK);
  ASSERT_EQ(back.getLayerCount(), layers + 1);
  EXPECT_EQ(back.getEventRecorder()->EventCount(), e0 + 1);
  const CLayerData& ld = *back.getLayerData(back.ActiveLayer());
  ASSERT_TRUE(ld.isTextLayer());
  EXPECT_EQ(ld.FTextList->TFontList::getText(), u"Hi");
}

TEST(DrawWindowText, EditingAnExistingTextRecordsTheTextItHad) {
  Win t;
  TPaper& p = t.paper();
  t.click({60, 80});
  t.type("abc");
  ASSERT_TRUE(t.w->endTextEdit(true));
  const uint64_t typed = hashWithText(p);
  const uint32_t e1 = t.events();
  // A press on the text opens it again; Escape gives the old characters back.
  const sBox b = p.getLayerData(p.ActiveLayer())->FTextBox;
  const TPoint v = t.w->View().PaperPos2ViewPosI(TPoint{b.x + 2, b.y + b.h / 2}, 0);
  t.click({v.x, v.y});
  ASSERT_NE(t.ed(), nullptr);
  EXPECT_EQ(t.ed()->getText(), u"abc");
  t.key(Qt::Key_End);
  t.type("d");
  t.key(Qt::Key_Escape);
  EXPECT_EQ(t.ed(), nullptr);
  EXPECT_EQ(hashWithText(p), typed);
  EXPECT_EQ(t.events(), e1);
  // Edited and kept: one step whose undo brings "abc" back exactly.
  t.click({v.x, v.y});
  t.key(Qt::Key_End);
  t.type("d");
  ASSERT_TRUE(t.w->endTextEdit(true));
  EXPECT_EQ(t.events(), e1 + 1);
  EXPECT_EQ(p.getLayerData(p.ActiveLayer())->FTextList->TFontList::getText(), u"abcd");
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(hashWithText(p), typed);
}

TEST(DrawWindowText, AnEmptyNewTextLeavesNoLayer) {
  Win t;
  TPaper& p = t.paper();
  const int32_t layers = p.getLayerCount(), active = p.ActiveLayer();
  const uint32_t e0 = t.events();
  const uint64_t before = hashWithText(p);
  t.click({40, 40});
  t.type("a");
  t.key(Qt::Key_Backspace);
  ASSERT_TRUE(t.w->endTextEdit(true));
  EXPECT_EQ(p.getLayerCount(), layers);
  EXPECT_EQ(p.ActiveLayer(), active);
  EXPECT_EQ(t.events(), e0);
  EXPECT_EQ(hashWithText(p), before);
}

TEST(DrawWindowText, ANewTextOnAnOpenSetGoesInsideItAtTheTop) {
  Win t;
  TPaper& p = t.paper();
  ASSERT_TRUE(t.w->doLayersetCreate());
  const int32_t setEnd = p.ActiveLayer();
  ASSERT_EQ(p.getLayerData(setEnd)->layerType(), ltSetEnd);
  ASSERT_TRUE(p.getLayerData(setEnd)->IsExpand());
  t.click({60, 80});
  t.type("in");
  EXPECT_EQ(t.w->textEditLayer(), setEnd) << "the layer shown while typing is already in place";
  ASSERT_TRUE(t.w->endTextEdit(true));
  ASSERT_TRUE(p.getLayerData(setEnd)->isTextLayer()) << describe(p);
  EXPECT_EQ(p.getLayerData(setEnd + 1)->layerType(), ltSetEnd);
  const uint64_t live = hashWithText(p);
  // Inside the set: hiding the set hides the text.
  p.getLayerData(setEnd + 1)->setVisible(false);
  EXPECT_FALSE(p.isParentLayersetVisible(setEnd)) << describe(p);
  p.getLayerData(setEnd + 1)->setVisible(true);
  replay(p, [&](TPaper& out) { EXPECT_EQ(hashWithText(out), live); });
}

TEST(DrawWindowText, AMovedTextLayerShowsWhereItGoesAndCommitsThere) {
  Win t;
  TPaper& p = t.paper();
  t.click({60, 80});
  t.type("Mv");
  ASSERT_TRUE(t.w->endTextEdit(true));
  const int32_t idx = p.ActiveLayer();
  const sBox box0 = p.getLayerData(idx)->FTextBox;
  const uint64_t before = hashWithText(p);
  t.w->SetFixToolSubMode(tskLayerDragMove, true);
  for (int k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down}) t.key(k);
  // The pending move shows the text at its new place before anything is recorded.
  ASSERT_TRUE(t.w->hasState(stMoveObject));
  EXPECT_EQ(p.getLayerData(idx)->FTextBox.x, box0.x + 3);
  EXPECT_EQ(p.getLayerData(idx)->FTextBox.y, box0.y + 2);
  t.key(Qt::Key_Escape);
  EXPECT_EQ(p.getLayerData(idx)->FTextBox.x, box0.x);
  EXPECT_EQ(hashWithText(p), before);
  for (int k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down}) t.key(k);
  ASSERT_TRUE(t.w->dragMoveObjectExecute());
  EXPECT_EQ(p.getLayerData(idx)->FTextBox.x, box0.x + 3);
  EXPECT_EQ(p.getLayerData(idx)->FTextBox.y, box0.y + 2);
  const uint64_t live = hashWithText(p);
  replay(p, [&](TPaper& out) { EXPECT_EQ(hashWithText(out), live); });
  udUpdateType ut = 0;
  ASSERT_TRUE(t.w->Undo(ut));
  EXPECT_EQ(hashWithText(p), before);
}

TEST(DrawWindowText, LettersAreTypedNotShortcutsAndCtrlKeysEdit) {
  Win t;
  t.click({40, 60});
  // A letter that may be a tool's shortcut is claimed by the editor before shortcuts run.
  QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_B, Qt::NoModifier, "b");
  over.ignore();
  QApplication::sendEvent(t.w.get(), &over);
  EXPECT_TRUE(over.isAccepted());
  t.type("ab");
  t.key(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);  // select all
  t.key(Qt::Key_C, QString(QChar(3)), Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "ab");
  t.key(Qt::Key_End);
  t.key(Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
  EXPECT_EQ(t.ed()->getText(), u"abab");
  t.key(Qt::Key_Z, QString(QChar(26)), Qt::ControlModifier);
  EXPECT_EQ(t.ed()->getText(), u"ab");
  // AltGr characters come with modifiers; the character decides.
  t.key(Qt::Key_At, "@", Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(t.ed()->getText(), u"ab@");
  // Alt alone makes a shortcut (a menu's letter), never a character.
  t.key(Qt::Key_F, "f", Qt::AltModifier);
  EXPECT_EQ(t.ed()->getText(), u"ab@");
  // The keypad's decimal point types its character.
  t.key(Qt::Key_Period, ".", Qt::KeypadModifier);
  EXPECT_EQ(t.ed()->getText(), u"ab@.");
  t.w->endTextEdit(false);
}

TEST(DrawWindowText, InputMethodCompositionThroughTheWindow) {
  Win t;
  t.click({40, 60});
  TFontTextEditor* ed = t.ed();
  ASSERT_NE(ed, nullptr);
  EXPECT_TRUE(t.w->testAttribute(Qt::WA_InputMethodEnabled));
  QTextCharFormat plain, target;
  plain.setFontUnderline(true);
  target.setBackground(Qt::darkBlue);
  using A = QInputMethodEvent::Attribute;
  t.ime("ひらがな", {A(QInputMethodEvent::TextFormat, 0, 4, plain)});
  EXPECT_EQ(ed->getText(), u"ひらがな");
  EXPECT_EQ(ed->getUndoCount(), 0);
  // Three clauses, the middle one being converted.
  t.ime("日本語文", {A(QInputMethodEvent::TextFormat, 0, 1, plain), A(QInputMethodEvent::TextFormat, 1, 2, target),
                    A(QInputMethodEvent::TextFormat, 3, 1, plain)});
  const TArrayImeClause lines = ed->getImeClauseLine();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].col.u32(), 0xFF444444u);
  EXPECT_EQ(lines[1].col.u32(), 0xFFFFFFFFu);
  EXPECT_EQ(lines[2].col.u32(), 0xFF444444u);
  QInputMethodQueryEvent q(Qt::ImCursorRectangle | Qt::ImEnabled);
  QApplication::sendEvent(t.w.get(), &q);
  EXPECT_TRUE(q.value(Qt::ImEnabled).toBool());
  const QRect r = q.value(Qt::ImCursorRectangle).toRect();
  EXPECT_GT(r.height(), 10);
  EXPECT_GT(r.x(), 40) << "the candidates go under the clause being converted";
  // The commit is one undo step, and the next key is typed, not taken for an echo.
  t.ime("", {}, "日本語文");
  EXPECT_EQ(ed->getText(), u"日本語文");
  EXPECT_EQ(ed->getUndoCount(), 1);
  t.type("x");
  EXPECT_EQ(ed->getText(), u"日本語文x");
  // A cancelled composition changes nothing.
  t.ime("か", {A(QInputMethodEvent::TextFormat, 0, 1, plain)});
  t.ime("", {});
  EXPECT_EQ(ed->getText(), u"日本語文x");
  EXPECT_EQ(ed->getUndoCount(), 2);
  t.w->endTextEdit(false);
}

TEST(DrawWindowText, TheCompositionFontFollowsTheDirectionAndIsPutBackAfter) {
  Win t;
  t.click({200, 40});
  ASSERT_NE(imeCompositionFont(*t.w), nullptr);
  using A = QInputMethodEvent::Attribute;
  QTextCharFormat plain;
  plain.setFontUnderline(true);
  const int32_t px16 = -int32_t(std::lround(16.0 * t.w->logicalDpiY() / 72.0));
  const std::string face = t.w->font().family().toStdString();
  struct Case {
    bool vert;
    std::string face;
    int32_t escapement;
  };
  for (const Case& c : {Case{false, face, 0}, Case{true, "@" + face, 2700}}) {
    if (c.vert) t.w->dlgFont()->button(TFontWindow2::btnVert)->click();
    const SImeCompositionFont before = *imeCompositionFont(*t.w);
    t.ime("か", {A(QInputMethodEvent::TextFormat, 0, 1, plain)});
    const SImeCompositionFont during = *imeCompositionFont(*t.w);
    EXPECT_EQ(during.face, c.face);
    EXPECT_EQ(during.escapement, c.escapement);
    EXPECT_EQ(during.height, px16);
    EXPECT_TRUE(during.antialiased);
    QInputMethodQueryEvent q(Qt::ImFont);
    QApplication::sendEvent(t.w.get(), &q);
    EXPECT_EQ(q.value(Qt::ImFont).value<QFont>().pixelSize(), -px16);
    t.ime("", {}, "か");
    EXPECT_EQ(*imeCompositionFont(*t.w), before) << "vertical " << c.vert;
  }
  EXPECT_EQ(t.ed()->getText(), u"かか");
  t.w->endTextEdit(false);
}

TEST(DrawWindowText, TheCaretBlinksOnEveryFourthTickAndShowsWhileAKeyIsHeld) {
  // From a key or a click: on, then a change on every fourth tick.
  SCaretBlink b;
  b.restart();
  std::string seen;
  for (int i = 0; i < 12; ++i) {
    b.tick(false);
    seen += b.shown ? '1' : '0';
  }
  EXPECT_EQ(seen, "110000111100");
  for (int i = 0; i < 3; ++i) {
    b.tick(true);
    EXPECT_TRUE(b.shown) << "a held key keeps the caret on";
  }

  // Through the window: the ticks take the caret off the screen and back, and only it.
  Win t;
  t.click({60, 100});
  t.type("Ab");
  ASSERT_TRUE(textCaretShown(*t.w));
  QApplication::processEvents();
  const QImage on = t.w->grab(QRect(0, 0, 200, 150)).toImage().convertToFormat(QImage::Format_RGB32);
  for (int i = 0; i < 3; ++i) textCaretTick(*t.w);
  ASSERT_FALSE(textCaretShown(*t.w));
  QApplication::processEvents();
  const QImage off = t.w->grab(QRect(0, 0, 200, 150)).toImage().convertToFormat(QImage::Format_RGB32);
  TPoint sp, ep;
  t.ed()->getCaretPos(sp, ep);
  const TPoint a = t.w->View().PaperPos2ViewPosI(sp, 0), e = t.w->View().PaperPos2ViewPosI(ep, 0);
  int inside = 0, outside = 0;
  for (int y = 0; y < on.height(); ++y)
    for (int x = 0; x < on.width(); ++x) {
      if (on.pixel(x, y) == off.pixel(x, y)) continue;
      const bool near = x >= std::min(a.x, e.x) - 2 && x <= std::max(a.x, e.x) + 2 && y >= std::min(a.y, e.y) - 2 &&
                        y <= std::max(a.y, e.y) + 2;
      ++(near ? inside : outside);
    }
  EXPECT_GT(inside, 10);
  EXPECT_EQ(outside, 0);
  // A key shows it again at once.
  t.key(Qt::Key_Left);
  EXPECT_TRUE(textCaretShown(*t.w));
  t.w->endTextEdit(false);
}

TEST(DrawWindowText, CaretAndSelectionLookAsReviewed) {
  Win t;
  t.click({60, 100});
  t.type("Ab");
  t.key(Qt::Key_Return);
  t.type("cd");
  t.key(Qt::Key_Left, {}, Qt::ShiftModifier);
  t.key(Qt::Key_Up, {}, Qt::ShiftModifier);  // "b", the line break and "cd"
  QApplication::processEvents();
  zvtest::waitMerged(*t.w);
  QImage shot = t.w->grab(QRect(0, 0, 200, 150)).toImage().convertToFormat(QImage::Format_RGB32);
  t.key(Qt::Key_Right);  // the selection goes, the caret shows
  QApplication::processEvents();
  const QImage caret = t.w->grab(QRect(0, 0, 200, 150)).toImage().convertToFormat(QImage::Format_RGB32);
  QImage both(400, 150, QImage::Format_RGB32);
  {
    QPainter p(&both);
    p.drawImage(0, 0, shot);
    p.drawImage(200, 0, caret);
  }
  t.w->endTextEdit(false);
  const QString ref = QStringLiteral(ZV_CORPUS_DIR "/../docwindow/reference/text_caret_selection.png");
  if (std::getenv("ZV_UPDATE_REFERENCE")) {
    ASSERT_TRUE(both.save(ref));
    GTEST_SKIP() << "reference written";
  }
  const QImage want = QImage(ref).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << "no reference picture";
  ASSERT_EQ(both.size(), want.size());
  int differ = 0;
  for (int y = 0; y < both.height(); ++y)
    for (int x = 0; x < both.width(); ++x) {
      const QRgb a = both.pixel(x, y), b = want.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2)
        ++differ;
    }
  if (differ) both.save(QStringLiteral("text_caret_selection_actual.png"));
  EXPECT_EQ(differ, 0) << "pixels differ; the picture taken is text_caret_selection_actual.png";
}

TEST(DrawWindowText, ThePressEditsTheUpperTextUnlessTheLowerIsActive) {
  Win t;
  TPaper& p = t.paper();
  // Two texts over each other, made by the paper itself.
  for (const char* s : {"lower", "upper"}) {
    TFontTextEditor src({60, 80}, sBox{}, nullptr, false);
    src.changeFaceName("DejaVu Sans", 1, false);
    src.changeFontSize(20, false);
    for (const char* c = s; *c; ++c) {
      src.keyDown(uint16_t(*c - 32), 0);
      src.keyPress(char16_t(*c));
    }
    sBox box{};
    ASSERT_TRUE(p.eventDrawText(p.getLayerCount(), src.textList(), src.dstPos(), box, false, true, false));
  }
  const int32_t upper = p.getLayerCount() - 1, lower = upper - 1;
  const sBox b = p.getLayerData(upper)->FTextBox;
  const TPoint v = t.w->View().PaperPos2ViewPosI(TPoint{b.x + 3, b.y + b.h / 2}, 0);
  for (const auto& [active, edited] : {std::pair{0, upper}, std::pair{lower, lower}}) {
    p.EventLayerActive(p.FlowImage(), active, emLayerImage);
    t.click({v.x, v.y});
    ASSERT_NE(t.ed(), nullptr);
    EXPECT_EQ(t.w->textEditLayer(), edited);
    EXPECT_EQ(t.ed()->getText(), edited == upper ? u"upper" : u"lower");
    t.w->endTextEdit(false);
  }
}

TEST(DrawWindowText, HiddenOrLockedTextsAreNotOpenedAndAnotherToolEndsTheEdit) {
  Win t;
  TPaper& p = t.paper();
  t.click({60, 80});
  t.type("abc");
  ASSERT_TRUE(t.w->endTextEdit(true));
  const int32_t text = p.ActiveLayer();
  const sBox b = p.getLayerData(text)->FTextBox;
  const TPoint v = t.w->View().PaperPos2ViewPosI(TPoint{b.x + 2, b.y + b.h / 2}, 0);
  for (int k = 0; k < 2; ++k) {
    CLayerData* ld = p.getLayerData(text);
    ld->setVisible(k != 0);
    ld->writeLocked(k == 0 ? false : true);
    if (k == 1) {
      // The text tool cannot act on the active layer while it is locked: the press is
      // not taken. Over the locked text from another layer it starts a new text.
      t.click({v.x, v.y});
      EXPECT_EQ(t.ed(), nullptr);
      p.EventLayerActive(p.FlowImage(), 0, emLayerImage);
    }
    t.click({v.x, v.y});
    ASSERT_NE(t.ed(), nullptr);
    EXPECT_EQ(t.ed()->textList().count(), 0) << "a new text, case " << k;
    t.w->endTextEdit(false);
  }
  p.getLayerData(text)->setVisible(true);
  p.getLayerData(text)->writeLocked(false);
  // Inside a hidden set the text is hidden too: a press there starts a new text.
  ASSERT_TRUE(p.eventLayersetCreateFromSelectedLayers(text, LM_STD, "S", {text}, true));
  int32_t inSet = -1, setEnd = -1;
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    if (p.getLayerData(i)->isTextLayer()) inSet = i;
    if (p.getLayerData(i)->layerType() == ltSetEnd) setEnd = i;
  }
  ASSERT_GT(inSet, 0);
  ASSERT_EQ(p.getLayersetNestLevel(inSet), 1) << "the text sits in the new set";
  p.getLayerData(setEnd)->setVisible(false);
  t.click({v.x, v.y});
  ASSERT_NE(t.ed(), nullptr);
  EXPECT_EQ(t.ed()->textList().count(), 0) << "a text in a hidden set is not opened";
  t.w->endTextEdit(false);
  p.getLayerData(setEnd)->setVisible(true);
  t.click({v.x, v.y});
  ASSERT_NE(t.ed(), nullptr);
  EXPECT_EQ(t.ed()->getText(), u"abc");
  t.key(Qt::Key_End);
  t.type("d");
  t.w->SetFixToolSubMode(tskSelectRectangle, true);
  EXPECT_EQ(t.ed(), nullptr);
  EXPECT_EQ(p.getLayerData(inSet)->FTextList->TFontList::getText(), u"abcd");
}

TEST(DrawWindowText, ATextForTheSelectionBecomesItOnlyWhenKept) {
  Win t;
  TPaper& p = t.paper();
  t.w->SetFixToolSubMode(tskSelectText, true);
  const int32_t layers = p.getLayerCount();
  const uint32_t e0 = t.events();
  const uint64_t before = hashWithText(p);
  LockNotes tools;
  t.w->setToolWindow(&tools);
  t.click({60, 80});
  t.type("Sel");
  t.key(Qt::Key_Escape);
  t.w->setToolWindow(nullptr);
  EXPECT_EQ(tools.calls, std::vector<bool>{true}) << "a selection text locks no views";
  EXPECT_EQ(hashWithText(p), before) << "a cancelled selection text changes nothing";
  t.click({60, 80});
  t.type("Sel");
  ASSERT_TRUE(t.w->endTextEdit(true));
  EXPECT_EQ(p.getLayerCount(), layers) << "no text layer";
  EXPECT_EQ(t.events(), e0 + 1);
  CMaskData* m = p.getActiveMaskData();
  ASSERT_TRUE(CMaskData::hasMask(m));
  const uint64_t live = hashWithText(p);
  replay(p, [&](TPaper& out) { EXPECT_EQ(hashWithText(out), live); });
}

// Random edits through the window's keys: new texts and reopened ones, kept or
// cancelled. Every kept edit is one step; undoing them walks back through the states
// seen live, redoing returns to the end, and the recording replays to the same bytes.
TEST(DrawWindowText, RandomEditsUndoRedoAndReplayToTheLiveStates) {
  for (uint32_t seed : {7u, 1234u, 99991u}) {
    SCOPED_TRACE(seed);
    Win t;
    TPaper& p = t.paper();
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    // Which layer is active is the tools' choice, not recorded state: each state is
    // looked at with the bottom layer active.
    auto look = [](TPaper& q) {
      q.EventLayerActive(q.FlowImage(), 0, emLayerImage);
      return hashWithText(q);
    };
    std::vector<uint64_t> states{look(p)};
    std::vector<std::string> seen{describe(p)};
    for (int round = 0; round < 6; ++round) {
      const uint32_t e0 = t.events();
      // Half the rounds reopen a text already made, the others start where nothing is.
      QPoint at(20 + pick(160), 30 + pick(150));
      std::vector<int32_t> texts;
      for (int32_t i = 0; i < p.getLayerCount(); ++i)
        if (p.getLayerData(i)->isTextLayer()) texts.push_back(i);
      if (!texts.empty() && pick(2)) {
        const sBox b = p.getLayerData(texts[size_t(pick(int(texts.size())))])->FTextBox;
        const TPoint v = t.w->View().PaperPos2ViewPosI(TPoint{b.x + 2, b.y + b.h / 2}, 0);
        at = {v.x, v.y};
      }
      t.click(at);
      ASSERT_NE(t.ed(), nullptr) << round;
      const int steps = 5 + pick(25);
      for (int s = 0; s < steps; ++s) {
        const Qt::KeyboardModifiers shift = pick(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
        switch (pick(15)) {
          case 0: case 1: case 2: case 3: {
            const char c = char('a' + pick(26));
            t.type(QString(QChar(c)));
            break;
          }
          case 4: t.key(Qt::Key_Space, " "); break;
          case 5: t.key(Qt::Key_Return, "\r"); break;
          case 6: t.key(Qt::Key_Backspace, "\b"); break;
          case 7: t.key(Qt::Key_Delete); break;
          case 8: t.key(pick(2) ? Qt::Key_Left : Qt::Key_Right, {}, shift); break;
          case 9: t.key(pick(2) ? Qt::Key_Up : Qt::Key_Down, {}, shift); break;
          case 10: t.key(pick(2) ? Qt::Key_Home : Qt::Key_End, {}, shift); break;
          case 11: t.key(Qt::Key_Z, QString(QChar(26)), Qt::ControlModifier); break;
          case 12: t.ime("", {}, pick(2) ? "字" : "かな"); break;  // a committed composition
          case 13: t.w->dlgFont()->button(TFontWindow2::btnBold)->click(); break;
          case 14: t.w->dlgFont()->numMngrSize().SetValue(float(12 + pick(30))); break;
        }
        TFontTextEditor* ed = t.ed();
        ASSERT_NE(ed, nullptr);
        const int32_t n = ed->textList().count();
        ASSERT_GE(ed->curIdx(), 0);
        ASSERT_LE(ed->curIdx(), n);
        // A line break is a CR LF pair, and the caret never stands inside one.
        for (int32_t i = 0; i < n; ++i) {
          const char16_t c = ed->textList().get(i)->FCharacter;
          if (c == u'\r') {
            ASSERT_TRUE(i + 1 < n && ed->textList().get(i + 1)->FCharacter == u'\n') << i;
          }
          if (c == u'\n') {
            ASSERT_TRUE(i > 0 && ed->textList().get(i - 1)->FCharacter == u'\r') << i;
          }
        }
        if (ed->curIdx() > 0 && ed->curIdx() < n) {
          ASSERT_NE(ed->textList().get(ed->curIdx())->FCharacter, u'\n') << "caret inside a line break";
        }
      }
      if (pick(4) == 0)
        t.key(Qt::Key_Escape);
      else
        ASSERT_TRUE(t.w->endTextEdit(true));
      ASSERT_EQ(t.ed(), nullptr);
      const uint32_t added = t.events() - e0;
      ASSERT_LE(added, 1u) << "an edit is one command";
      const uint64_t h = look(p);
      if (added) {
        states.push_back(h);
        seen.push_back(describe(p));
      } else
        ASSERT_EQ(h, states.back()) << "an edit that recorded nothing changed the document, round " << round;
    }
    const uint64_t live = states.back();
    replay(p, [&](TPaper& out) { EXPECT_EQ(look(out), live) << describe(out) << "live:\n" << describe(p); });
    udUpdateType ut = 0;
    for (size_t i = states.size() - 1; i > 0; --i) {
      ASSERT_TRUE(t.w->Undo(ut));
      EXPECT_EQ(look(p), states[i - 1]) << "undo back to state " << i - 1 << "\n" << describe(p) << "was:\n"
                                                 << seen[i - 1];
    }
    for (size_t i = 1; i < states.size(); ++i) {
      ASSERT_TRUE(t.w->Redo(ut));
      EXPECT_EQ(look(p), states[i]) << "redo to state " << i;
    }
  }
}

TEST(DrawWindowText, DeletingTheLastCharacterOfANewTextLeavesNothingOnThePaper) {
  Win t;
  TPaper& p = t.paper();
  auto seen = [&] {
    p.UpdateMergedImages(nullptr);
    const TTC* m = p.GetMergedImage(0);
    zvtest::Hasher H;
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x) H.put(m->getColor(x, y));
    return H.h;
  };
  const uint64_t blank = seen();
  const uint32_t e0 = t.events();
  t.click({40, 40});
  t.type("W");
  ASSERT_NE(seen(), blank);
  t.key(Qt::Key_Backspace);
  EXPECT_EQ(seen(), blank) << describe(p);
  // Typing on brings the text back, and it ends as one recorded step.
  t.type("ab");
  const uint64_t typed = seen();
  ASSERT_NE(typed, blank);
  ASSERT_TRUE(t.w->endTextEdit(true));
  EXPECT_EQ(seen(), typed);
  EXPECT_EQ(t.events(), e0 + 1);
  EXPECT_EQ(QString::fromStdU16String(p.getLayerData(p.ActiveLayer())->FTextList->TFontList::getText()), "ab");
}

}  // namespace zvt_docwindow_text_DrawWindowText_test
