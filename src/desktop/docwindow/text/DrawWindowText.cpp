// Text typed on the canvas: the window routes presses, keys and input-method events to
// the paper's text editor, renders the text into its layer after every change, draws
// the caret, the selection, the clause underlines and the text's box over the view,
// and ends the edit as one recorded command.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QTextCharFormat>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "docwindow/DrawWindow.h"
#include "docwindow/text/TextCaret.h"
#include "document/layers/LayerText.h"
#include "platform/zvConfig.h"
#include "text/fontShare.h"
#include "text/fontTextEditor.h"
#include "dialogs/text/FontWindow2.h"

namespace zv {

// Keeps one text edit as three things that live and die together: the paper's text editor,
// FTextEdit with its key filter and font window, and a TTextEditExtras child holding the caret
// blink and composition font. A press in textLDown or a typed character in continueTextEdit
// creates them, and startTextEdit hooks them to the window. Presses, keys and compositions then
// change the editor, and doFontDraw2 renders its list unrecorded. endTextEdit takes that preview
// back, draws the final text once as a recorded command and tears everything down. Text made for
// the selection follows the same path with FMask set and gets no layer of its own.
SCanvasTextEdit::~SCanvasTextEdit() = default;

namespace {

const SEventProcs kTextProcs = {&TDrawWindow::textLDown, &TDrawWindow::textLHold, &TDrawWindow::textLUp,
                                &TDrawWindow::textDblClk, &TDrawWindow::pickerRDown, &TDrawWindow::pickerRHold,
                                &TDrawWindow::pickerRUp, nullptr, &TDrawWindow::textMouseMove,
                                // keys come through the window's key filter while the editor runs
                                nullptr, nullptr, nullptr, &TDrawWindow::defaultForceEnd};

// The length is passed explicitly, so embedded nulls survive. It counts UTF-16 units, so a
// character outside the basic plane takes two.
std::u16string u16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// The editor's key codes for the window's keys; 0 for keys it does not know.
uint16_t vkOf(int key, Qt::KeyboardModifiers mods, const QString& text) {
  switch (key) {
    case Qt::Key_Backspace:
      return vkBack;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vkReturn;
    case Qt::Key_Space:
      return vkSpace;
    case Qt::Key_End:
      return vkEnd;
    case Qt::Key_Home:
      return vkHome;
    case Qt::Key_Left:
      return vkLeft;
    case Qt::Key_Up:
      return vkUp;
    case Qt::Key_Right:
      return vkRight;
    case Qt::Key_Down:
      return vkDown;
    case Qt::Key_Delete:
      return vkDelete;
    default:
      break;
  }
  // Keypad digits have codes of their own: 5 on the keypad gives 96 + 5 = 101, while 5 on the main
  // row gives Qt's own code, 53.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return uint16_t((mods & Qt::KeypadModifier) ? 96 + key - Qt::Key_0 : key);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint16_t(key);
  if (!text.isEmpty() && text.at(0).unicode() >= 0x20) return 186;  // a punctuation key
  return 0;
}

TShiftState shiftOf(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  return s;
}

// A key's character is typed unless Ctrl or Alt alone makes the key a shortcut; AltGr
// characters (@ { } [ on many layouts) may come with both, and are typed.
bool typesItsCharacter(Qt::KeyboardModifiers mods, const QString& text) {
  const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  if (ctrl != alt) return false;
  return !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F;
}

// Keys the editor takes before any shortcut: editing and caret keys, Escape and
// typed characters.
bool isTextKey(const QKeyEvent* k) {
  const Qt::KeyboardModifiers m = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  if (m == 0 && (k->key() == Qt::Key_Escape || vkOf(k->key(), k->modifiers(), k->text()) != 0)) return true;
  return typesItsCharacter(k->modifiers(), k->text());
}

// Keys the editor takes over from the program's shortcuts while text is typed.
bool isEditShortcut(const QKeyEvent* k) {
  const Qt::KeyboardModifiers m = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  if (m == Qt::ControlModifier)
    return k->key() == Qt::Key_C || k->key() == Qt::Key_X || k->key() == Qt::Key_V || k->key() == Qt::Key_A ||
           k->key() == Qt::Key_Z || k->key() == Qt::Key_Y;
  return isTextKey(k);
}

}  // namespace

const SEventProcs* textToolProcs(eSYSMODE m) {
  return m == SYSMODE_TEXT ? &kTextProcs : nullptr;
}

bool TTextEditFilter::eventFilter(QObject* watched, QEvent* e) {
  if (watched != &FWindow) return false;
  switch (e->type()) {
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
    // firing the matching shortcut. Without this, Ctrl+Z would reach the program's own undo while
    // text is being typed.
    case QEvent::ShortcutOverride: {
      auto* k = static_cast<QKeyEvent*>(e);
      if (isEditShortcut(k)) {
        k->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(e);
      // Escape ends the edit inside this call, and that destroys FTextEdit together with this
      // filter. Nothing of the filter may be used after the call returns.
      return FWindow.textKeyDown(k->key(), k->modifiers(), k->text());
    }
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(e);
      FWindow.textKeyUp(k->key(), k->modifiers());
      // The release is passed on to the window as well, unlike the events that return true here.
      return false;
    }
    case QEvent::InputMethod:
      FWindow.textInputMethod(static_cast<QInputMethodEvent*>(e));
      return true;
    case QEvent::InputMethodQuery:
      FWindow.textInputMethodQuery(static_cast<QInputMethodQueryEvent*>(e));
      return true;
    default:
      return false;
  }
}

// What a running edit keeps beside the window's own state: a child of the window, made
// when the edit starts and deleted when it ends.
class TTextEditExtras : public QObject {
 public:
  // The timer is connected with this object as context, so deleting the extras at the end of the
  // edit also ends the ticks.
  explicit TTextEditExtras(TDrawWindow& w) : QObject(&w) {
    caretTimer.setInterval(250);
    QObject::connect(&caretTimer, &QTimer::timeout, this, [&w] { textCaretTick(w); });
    caretTimer.start();
  }
  SCaretBlink caret;
  QTimer caretTimer;
  // The composition font in effect, and the one before the running composition.
  SImeCompositionFont FImeFont, FOldLogFont;
};

namespace {

// Null means that no edit is running, and callers use it as that test. The class has no Q_OBJECT
// macro, so dynamic_cast is what tells it from the window's other children. The child list holds
// non-const pointers, so even a const window gives extras that can be changed.
TTextEditExtras* extrasOf(const TDrawWindow& w) {
  for (QObject* c : w.children())
    if (auto* x = dynamic_cast<TTextEditExtras*>(c)) return x;
  return nullptr;
}

void restartCaret(const TDrawWindow& w) {
  if (TTextEditExtras* x = extrasOf(w)) x->caret.restart();
}

}  // namespace

// Tells whether a running edit wants this key as text. It goes by isTextKey alone, so Ctrl+C and
// the other editing shortcuts are not reported here.
bool textTakesKey(const TDrawWindow& w, const QKeyEvent& k) {
  return extrasOf(w) && w.Paper() && w.Paper()->CtmTextEditor() && isTextKey(&k);
}

void textCaretTick(TDrawWindow& w) {
  TTextEditExtras* x = extrasOf(w);
  const TFontTextEditor* ed = w.Paper() ? w.Paper()->CtmTextEditor() : nullptr;
  if (!ed || !x) return;
  // tick runs first on every timer beat, so the blink state advances even while the editor allows
  // no caret.
  if (!x->caret.tick(ed->isKeyPressing()) || !ed->canDrawCaret()) return;
  // Only the caret's own strip is painted again.
  TPoint sp, ep;
  ed->getCaretPos(sp, ep);
  const TPoint a = w.View().PaperPos2ViewPosI(sp, 0), b = w.View().PaperPos2ViewPosI(ep, 0);
  // The view can be turned, so either end of the caret may come out left of or above the other;
  // the min and max put the corners in order. The 3 pixel margin covers the 2 pixel pen of
  // drawTextOverlays.
  w.update(QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x), std::max(a.y, b.y)))
               .adjusted(-3, -3, 3, 3));
}

bool textCaretShown(const TDrawWindow& w) {
  const TTextEditExtras* x = extrasOf(w);
  return x && x->caret.shown;
}

void changeImmCompositionFont(TDrawWindow& w, bool vert) {
  TTextEditExtras* x = extrasOf(w);
  if (!x) return;
  x->FOldLogFont = x->FImeFont;
  const int32_t dpi = std::max(1, w.logicalDpiY());
  x->FImeFont.face = (vert ? "@" : "") + w.font().family().toStdString();
  x->FImeFont.height = -int32_t(std::lround(16.0 * dpi / 72.0));
  x->FImeFont.escapement = vert ? 2700 : 0;
  x->FImeFont.antialiased = true;
}

void initImmCompositionFont(TDrawWindow& w) {
  if (TTextEditExtras* x = extrasOf(w)) x->FImeFont = x->FOldLogFont;
}

// The Active group is read whatever the window's state, so the tint stays the same when the font
// window has the focus. Alpha 112 of 255 is about 44 percent, which leaves the letters readable
// underneath.
QColor textSelectionTint(const QPalette& palette) {
  QColor c = palette.color(QPalette::Active, QPalette::Highlight);
  c.setAlpha(112);
  return c;
}

// The pointer leads into the extras and dies with them in endTextEdit, so it must not be kept
// beyond the current call.
const SImeCompositionFont* imeCompositionFont(const TDrawWindow& w) {
  const TTextEditExtras* x = extrasOf(w);
  return x ? &x->FImeFont : nullptr;
}

// ---- the editor's life ----------------------------------------------------------------

TFontWindow2* TDrawWindow::dlgFont() const {
  return FTextEdit ? FTextEdit->FDlgFont.data() : nullptr;
}

// Picks the text layer under a paper point, or -1. The scan goes from the top down and the active
// layer wins even when another covers it: with layers 5 and 2 both hit and 2 active, 5 is noted
// first, but reaching 2 returns 2. Otherwise the topmost hit is taken. Boxes are half open, so x =
// 10 with w = 5 covers 10 to 14.
int32_t TDrawWindow::findTextLayerAt(TPoint p) const {
  if (!FPaper) return -1;
  const int32_t active = FPaper->ActiveLayer();
  int32_t found = -1;
  for (int32_t i = FPaper->getLayerCount() - 1; i >= 0; --i) {
    const CLayerData* ld = FPaper->getLayerData(i);
    // A text inside a hidden set is hidden too.
    if (!ld || !ld->isTextLayer() || !ld->Visible() || ld->Locked() || !FPaper->isParentLayersetVisible(i)) continue;
    const sBox& b = ld->FTextBox;
    if (p.x < b.x || p.y < b.y || p.x >= b.x + b.w || p.y >= b.y + b.h) continue;
    if (i == active) return i;
    if (found < 0) found = i;
  }
  return found;
}

// A press does one of three things. With an edit running it places the caret or begins a drag of
// the text; over an existing text layer it opens that layer; anywhere else it starts a new text.
// In the tskSelectText mode existing layers are not looked for, so the press there always starts a
// new text.
void TDrawWindow::textLDown(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  if (!FPaper || !pos || !toolUsableNow()) return;
  const TPoint pp = FView.ViewPos2PaperPosI(TPoint{pos->x(), pos->y()}, 0);
  setState(stLBtn, true);
  TFontTextEditor* ed = FPaper->CtmTextEditor();
  if (ed && FTextEdit) {
    FTextEdit->FFirstPos = FTextEdit->FLastpos = pp;
    const sRect& r = ed->displayRect();
    // A press more than 8 paper pixels outside the text drags it. The margin is the same as that
    // of the frame drawn in drawTextOverlays, so the two numbers must change together.
    FTextEdit->moving = !(pp.x >= r.x0 - 8 && pp.y >= r.y0 - 8 && pp.x < r.x1 + 8 && pp.y < r.y1 + 8);
    ed->mouseDown(shiftOf(Shift), pp);
    restartCaret(*this);
    if (TFontWindow2* f = dlgFont()) {
      SFontWinInfo info;
      if (ed->getFontWinInfo(info)) f->setFonwWinInfo(info);
    }
    update();
    return;
  }
  const bool toSelection = GetToolSubMode() == tskSelectText;
  const int32_t hit = toSelection ? -1 : findTextLayerAt(pp);
  if (hit >= 0) {
    openTextEdit(hit, pp, [&](TFontTextEditor& e) { e.mouseDown(shiftOf(Shift), pp); });
    return;
  }
  ShareFontconfigWithToolkit();
  FTextEdit = std::make_unique<SCanvasTextEdit>(*this);
  FTextEdit->FFirstPos = FTextEdit->FLastpos = pp;
  FTextEdit->FOldLayerIdx = FPaper->ActiveLayer();
  // A new text needs room for one more layer.
  if (!toSelection && !FPaper->CanLayerAdd(-1)) {
    // The half-made edit has to go, since continueTextEdit takes a set FTextEdit for a running
    // edit.
    FTextEdit.reset();
    setState(stLBtn, false);
    beepRefused();
    return;
  }
  // This is set for a selection text too. doFontDraw2 and endTextEdit therefore test FMask before
  // isNew.
  FTextEdit->isNew = true;
  const sSize ps = FPaper->PaperSize();
  FPaper->createCustomTextEditor(pp, sBox{0, 0, ps.x, ps.y}, nullptr, toSelection);
  startTextEdit(toSelection);
}

// Opens the text of layer idx for editing; the caller must have checked that the layer exists and
// holds text. place sets the caret on the new editor. It runs before startTextEdit, so the font
// window is filled for the caret position it chose.
void TDrawWindow::openTextEdit(int32_t idx, TPoint pp, const std::function<void(TFontTextEditor&)>& place) {
  ShareFontconfigWithToolkit();
  FTextEdit = std::make_unique<SCanvasTextEdit>(*this);
  FTextEdit->FFirstPos = FTextEdit->FLastpos = pp;
  // Read before EventLayerActive changes the active layer, because endTextEdit works out the layer
  // to return to from it.
  FTextEdit->FOldLayerIdx = FPaper->ActiveLayer();
  FPaper->EventLayerActive(FPaper->FlowImage(), idx, emLayerImage);
  CLayerData* ld = FPaper->getLayerData(idx);
  FTextEdit->layer = idx;
  // The layer's state is taken before the first preview changes it. endTextEdit swaps it back,
  // both to cancel and to give the recorded command the right starting point.
  FTextEdit->before = SUndoTextState::take(*ld, true);
  TFontTextEditor* ed =
      FPaper->createCustomTextEditor(ld->FTextDstPos, ld->FTextBox, ld->FTextList.get(), false);
  place(*ed);
  ed->setCurIdxParam();
  startTextEdit(false);
}

// Needs FTextEdit and the paper's text editor in place already: the filter lives in the first, and
// the font window takes the second as its target.
void TDrawWindow::startTextEdit(bool toSelection) {
  // A text layer's edit locks the tool window's layer and preset views until it ends.
  if (!toSelection && FToolWindow) FToolWindow->initTextEdit(false);
  // extrasOf returns the first match, so leftovers of an earlier edit would hide the new ones.
  // Deleting null does nothing.
  delete extrasOf(*this);
  new TTextEditExtras(*this);
  installEventFilter(&FTextEdit->filter);
  setAttribute(Qt::WA_InputMethodEnabled, true);
  openFontDialog();
  // Comes after the font window is opened, so that the canvas ends up with the keyboard.
  setFocus(Qt::OtherFocusReason);
  doFontDraw2();
  update();
}

// Starts an edit on the active text layer when a character is typed and none is running. The text
// only decides whether to start; it is not inserted here. Ctrl and Alt are refused even together,
// so unlike in textKeyDown an AltGr character does not start an edit.
bool TDrawWindow::continueTextEdit(Qt::KeyboardModifiers mods, const QString& text) {
  if (!FPaper || FTextEdit || FPaper->CtmTextEditor() || GetToolSubMode() != tskFillText) return false;
  if ((mods & (Qt::ControlModifier | Qt::AltModifier)) || !typesItsCharacter(mods, text)) return false;
  if (isEventPlaying() || !toolUsableNow()) return false;
  const int32_t idx = FPaper->ActiveLayer();
  const CLayerData* ld = FPaper->getLayerData(idx);
  if (!ld || !ld->isTextLayer() || !ld->Visible() || ld->Locked() || !FPaper->isParentLayersetVisible(idx))
    return false;
  // The caret goes to the end of the text, as Ctrl+End takes it.
  openTextEdit(idx, {ld->FTextDstPos.x, ld->FTextDstPos.y}, [](TFontTextEditor& e) {
    e.keyboardAccelarator(vkEnd, false, true, false);
    // No real key release will follow this simulated press, so it is sent here.
    e.keyUp(vkEnd, ssCtrl);
  });
  return true;
}

void TDrawWindow::textLHold(Qt::KeyboardModifiers Shift, const QPoint* pos) {
  TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed || !FTextEdit || !pos) return;
  const TPoint pp = FView.ViewPos2PaperPosI(TPoint{pos->x(), pos->y()}, 0);
  // Repeated holds at one spot do no work, which spares a full render on each of them during a
  // drag.
  if (pp == FTextEdit->FLastpos) return;
  if (FTextEdit->moving) {
    // The move is the step since the last hold, not since the press: going from x = 100 to 103 and
    // then 107 moves by 3 and by 4. This relies on FLastpos being updated at the end of each hold.
    ed->textMove(shiftOf(Shift), {pp.x - FTextEdit->FLastpos.x, pp.y - FTextEdit->FLastpos.y});
    doFontDraw2();
  } else if (ed->mouseHold(shiftOf(Shift), pp)) {
    // Dragging out a selection changes no text, so the font window and the overlays are refreshed
    // without rendering the layer again.
    if (TFontWindow2* f = dlgFont()) {
      SFontWinInfo info;
      if (ed->getFontWinInfo(info)) f->setFonwWinInfo(info);
    }
    update();
  }
  FTextEdit->FLastpos = pp;
}

void TDrawWindow::textLUp(Qt::KeyboardModifiers, const QPoint*) {
  setState(stLBtn, false);
  if (TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr) ed->mouseUp();
  if (FTextEdit) FTextEdit->moving = false;
  update();
}

// The double click counts inside the half-open render box, and not while the active layer is
// hidden.
void TDrawWindow::textDblClk(Qt::KeyboardModifiers, const QPoint* pos) {
  TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed || !pos) return;
  const TPoint pp = FView.ViewPos2PaperPosI(TPoint{pos->x(), pos->y()}, 0);
  const sBox& b = ed->renderBox();
  const CLayerData* ld = FPaper->getLayerData(FPaper->ActiveLayer());
  if (pp.x >= b.x && pp.y >= b.y && pp.x < b.x + b.w && pp.y < b.y + b.h && (!ld || ld->Visible())) {
    ed->mouseDblClick();
    update();
  }
}

// Tests the text's own rectangle, without a margin. With no editor running it answers true.
bool TDrawWindow::isOverText(QPoint viewPos) const {
  const TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed) return true;
  const TPoint pp = FView.ViewPos2PaperPosI(TPoint{viewPos.x(), viewPos.y()}, 0);
  const sRect& r = ed->displayRect();
  return pp.x >= r.x0 && pp.y >= r.y0 && pp.x < r.x1 && pp.y < r.y1;
}

void TDrawWindow::textMouseMove(Qt::KeyboardModifiers, const QPoint* pos) {
  if (!pos || !FPaper || !FPaper->CtmTextEditor()) return;
  const bool over = isOverText(*pos);
  FCursorNumber = over ? kCursorTextOver : kCursorText;
  setCursor(over ? Qt::IBeamCursor : Qt::SizeAllCursor);
}

// Renders the editor's whole text after a change, into the active layer for a mask, otherwise into
// the edit's own layer. The first flag after box is false in each call here and true in
// endTextEdit, which separates the preview from the recorded command. If the draw fails, the view
// is left as it was.
void TDrawWindow::doFontDraw2() {
  TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed || !FTextEdit) return;
  const TFontList& list = ed->textList();
  sBox box{};
  bool ok = false;
  if (list.FMask) {
    ok = FPaper->eventDrawText(FPaper->ActiveLayer(), list, ed->dstPos(), box, false, false, false);
  } else if (list.count() == 0) {
    // An empty text is settled when the edit ends; a new text's unrecorded layer goes
    // now, or its last character would stay on the paper. The next character brings
    // it back.
    if (!FTextEdit->isNew || FTextEdit->layer < 0) return;
    FPaper->doLayerDelete(FPaper->FlowImage(), FTextEdit->layer, false);
    // -1 sends the next character into the branch below that makes the layer anew.
    FTextEdit->layer = -1;
    if (FPaper->getLayerCount() > 0)
      FPaper->EventLayerActive(FPaper->FlowImage(), std::clamp(FTextEdit->FOldLayerIdx, 0, FPaper->getLayerCount() - 1),
                               emLayerImage);
    ok = true;
  } else if (FTextEdit->layer < 0) {
    // A new text gets its layer with its first character, unrecorded: the edit is
    // recorded once, when it ends.
    // Where a new layer goes: above the active one, or at the top inside an open set.
    const int32_t at = std::clamp(newEntryIndex(), 0, FPaper->getLayerCount());
    ok = FPaper->eventDrawText(at, list, ed->dstPos(), box, false, true, false);
    // The new layer's index is read back from the active layer, so this depends on eventDrawText
    // leaving the layer it made active. After a failed draw the index stays -1, and the next
    // change tries again.
    if (ok) FTextEdit->layer = FPaper->ActiveLayer();
  } else {
    ok = FPaper->eventDrawText(FTextEdit->layer, list, ed->dstPos(), box, false, false, false);
  }
  if (!ok) return;
  refreshAfterPlayback(false);
  if (FToolWindow) FToolWindow->UpdateLayerView();
  update();
}

// Ends the edit, keeping the text when isComplete is set and dropping it otherwise. The paper
// first goes back to its state before the edit, then the result is applied in one recorded step,
// so undo finds a single command. It returns true when an edit was ended, even if nothing changed,
// and false when there was none.
bool TDrawWindow::endTextEdit(bool isComplete) {
  TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed || !FTextEdit) {
    FTextEdit.reset();
    return false;
  }
  // A running composition is settled first, so its characters are in the list before it is counted
  // and drawn.
  closeImeWindow();
  ed->selectClear();
  SCanvasTextEdit& st = *FTextEdit;
  const TFontList& list = ed->textList();
  const bool empty = list.count() == 0;
  TFlowImage* flow = FPaper->FlowImage();
  bool changed = false;
  sBox box{};
  if (list.FMask) {
    if (isComplete && !empty)
      changed = FPaper->eventDrawText(FPaper->ActiveLayer(), list, ed->dstPos(), box, true, false, false);
  } else if (st.isNew) {
    if (st.layer >= 0) FPaper->doLayerDelete(flow, st.layer, false);  // the unrecorded preview
    // The old active layer comes back before newEntryIndex is asked, since the place of a new
    // layer depends on the active one. The recorded layer then lands where the preview was.
    if (FPaper->getLayerCount() > 0)
      FPaper->EventLayerActive(flow, std::clamp(st.FOldLayerIdx, 0, FPaper->getLayerCount() - 1), emLayerImage);
    if (isComplete && !empty) {
      const int32_t at = std::clamp(newEntryIndex(), 0, FPaper->getLayerCount());
      changed = FPaper->eventDrawText(at, list, ed->dstPos(), box, true, true, false);
    }
  } else if (st.layer >= 0 && FPaper->getLayerData(st.layer)) {
    CLayerData* ld = FPaper->getLayerData(st.layer);
    // Puts the old text back into the layer. A cancelled edit is finished with this, and so is an
    // emptied text whose layer may not be deleted: it keeps its former content.
    if (st.before) st.before->exchange(*ld);
    if (isComplete && !empty) {
      changed = FPaper->eventDrawText(st.layer, list, ed->dstPos(), box, true, false, false);
    } else if (isComplete && empty && FPaper->CanLayerDelete()) {
      // A text emptied by the painter goes with its layer; the layer below takes over.
      changed = FPaper->doLayerDelete(flow, st.layer, true);
      if (changed && FPaper->getLayerCount() > 0)
        FPaper->EventLayerActive(flow, std::clamp(st.FOldLayerIdx - 1, 0, FPaper->getLayerCount() - 1),
                                 emLayerImage);
    }
  }
  if (changed) setModified(true);
  // list and ed refer to the editor, so this must stay after their last use.
  FPaper->destroyCustomTextEditor(isComplete);
  removeEventFilter(&st.filter);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  if (st.FDlgFont) {
    st.FDlgFont->setTextTarget(nullptr);
    st.FDlgFont->close();
    // Deleted later, because this method can be running from the font window's own end callback,
    // set in openFontDialog.
    st.FDlgFont->deleteLater();
  }
  // st refers to this object and the event filter is a part of it, so the filter has to be removed
  // and the font window let go first.
  FTextEdit.reset();
  delete extrasOf(*this);
  FPaper->UpdateMergedImages(nullptr);
  UpdatePaperView(nullptr, true);
  if (FToolWindow) {
    FToolWindow->UpdateLayerView();
    FToolWindow->initTextEdit(true);
    // The levels were merged here, not by the merge thread, whose pass would refresh it.
    FToolWindow->PreviewMakeImage(this);
  }
  update();
  return true;
}

// Undoes a step in the text editor's own history, not in the paper's. The composition is closed
// first, so that undo does not meet half-entered text, and the font window is then brought in line
// with the caret.
void TDrawWindow::textUndo() {
  TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed) return;
  closeImeWindow();
  ed->undo();
  doFontDraw2();
  if (TFontWindow2* f = dlgFont()) {
    SFontWinInfo info;
    if (ed->getFontWinInfo(info)) f->setFonwWinInfo(info);
  }
}

void TDrawWindow::textRedo() {
  TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed) return;
  closeImeWindow();
  ed->redo();
  doFontDraw2();
  if (TFontWindow2* f = dlgFont()) {
    SFontWinInfo info;
    if (ed->getFontWinInfo(info)) f->setFonwWinInfo(info);
  }
}

void TDrawWindow::closeImeWindow() {
  TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed || !FTextEdit || !FTextEdit->composing) return;
  // What was composed stays as typed; the input method is told to forget it.
  ed->forceEndIME();
  initImmCompositionFont(*this);
  // Cleared before the reset, which may send an input-method event back into textInputMethod. With
  // the flag still set, an empty preedit there would take back the text just kept.
  FTextEdit->composing = false;
  if (QInputMethod* im = QGuiApplication::inputMethod()) im->reset();
}

// ---- keys ------------------------------------------------------------------------------

bool TDrawWindow::textKeyDown(int key, Qt::KeyboardModifiers mods, const QString& text) {
  TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed || !FTextEdit) return false;
  restartCaret(*this);
  const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  if (key == Qt::Key_Escape && !ctrl && !alt) {
    // Cancels the whole edit, also in the middle of a composition. FTextEdit and ed are gone after
    // this call.
    endTextEdit(false);
    return true;
  }
  if (ctrl && !alt) {
    switch (key) {
      case Qt::Key_Z:
        (mods & Qt::ShiftModifier) ? textRedo() : textUndo();
        return true;
      case Qt::Key_Y:
        textRedo();
        return true;
      case Qt::Key_C:
        if (ed->getSelectCount() > 0) QGuiApplication::clipboard()->setText(QString::fromStdU16String(ed->copyText()));
        return true;
      case Qt::Key_X:
        if (ed->getSelectCount() > 0) {
          QGuiApplication::clipboard()->setText(QString::fromStdU16String(ed->copyText()));
          ed->cutText();
          doFontDraw2();
        }
        return true;
      case Qt::Key_V:
        // Pasted text must not land inside an open composition.
        closeImeWindow();
        ed->pasteText(u16(QGuiApplication::clipboard()->text()));
        doFontDraw2();
        return true;
      case Qt::Key_A:
        ed->selectAll();
        update();
        return true;
      default:
        break;
    }
  }
  const uint16_t vk = vkOf(key, mods, text);
  // The editor sees the key code first and the character after it: typing "a" sends code 65 here
  // and then the character through keyPress below. Delete has no character, so the key code alone
  // does its work and edited is set from it.
  const bool handled = ed->keyboardAccelarator(vk, mods & Qt::ShiftModifier, ctrl, alt);
  bool edited = vk == vkDelete;
  // The character of the key follows the key, as the platform's character message would.
  if (vk == vkBack) {
    ed->keyPress(8);
    edited = true;
  } else if (vk == vkReturn && !ctrl && !alt) {
    ed->keyPress(u'\r');
    edited = true;
  } else if (typesItsCharacter(mods, text)) {
    // The first unit decides for the whole text; then every UTF-16 unit is sent, so a surrogate
    // pair arrives as two presses.
    if (ed->canInputChar(text.at(0).unicode())) {
      for (QChar q : text) ed->keyPress(q.unicode());
      edited = true;
    }
  }
  // Caret movement alone renders nothing; it needs only the font window and the repaint below.
  if (edited) doFontDraw2();
  if ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) && dlgFont()) {
    SFontWinInfo info;
    if (ed->getFontWinInfo(info)) dlgFont()->setFonwWinInfo(info);
  }
  update();
  return handled || edited;
}

void TDrawWindow::textKeyUp(int key, Qt::KeyboardModifiers mods) {
  if (TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr)
    ed->keyUp(vkOf(key, mods, QString()), shiftOf(mods));
  restartCaret(*this);
  update();
}

// ---- input-method composition ------------------------------------------------------------

void TDrawWindow::textInputMethod(QInputMethodEvent* e) {
  TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed || !FTextEdit) return;
  SCanvasTextEdit& st = *FTextEdit;
  const QString pre = e->preeditString(), commit = e->commitString();
  // The composition is anchored at the caret, and its font follows the direction of the text.
  auto begin = [&] {
    ed->startIME();
    ed->setImeInputIdx(ed->curIdx());
    changeImmCompositionFont(*this, ed->textList().FVert);
    st.composing = true;
  };
  // Qt sends the committed text once and no echo of it as key presses.
  auto commitNow = [&] {
    // A commit can arrive with no composition before it. One is opened just to insert the text, so
    // both cases take the same path.
    if (!st.composing) begin();
    ed->inputIME(u16(commit));
    ed->endIME(int32_t(commit.size()), u"");
    ed->dropImeEcho();
    initImmCompositionFont(*this);
    st.composing = false;
  };
  if (!commit.isEmpty()) commitNow();
  if (!pre.isEmpty()) {
    if (!st.composing) begin();
    // Clauses are the preedit's formatted runs; the one the input method highlights
    // is the clause being converted.
    std::vector<std::pair<int, bool>> runs;  // start, target
    std::vector<uint32_t> bounds{0};
    std::vector<uint8_t> attr(size_t(pre.size()), 0);
    std::vector<QInputMethodEvent::Attribute> fmts;
    for (const auto& a : e->attributes())
      if (a.type == QInputMethodEvent::TextFormat && a.length > 0) fmts.push_back(a);
    // Sorted by start, because the bounds are collected in reading order and compared only with
    // the last one added.
    std::sort(fmts.begin(), fmts.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
    for (const auto& a : fmts) {
      const QTextCharFormat f = qvariant_cast<QTextFormat>(a.value).toCharFormat();
      // A run with a background brush is taken as the highlighted one; underlined runs without a
      // brush get 0.
      const bool target = f.background().style() != Qt::NoBrush;
      const int s = std::clamp(a.start, 0, int(pre.size())), t = std::clamp(a.start + a.length, 0, int(pre.size()));
      for (int i = s; i < t; ++i) attr[size_t(i)] = target ? 1 : 0;
      // The bounds start with 0 and equal neighbours are dropped. Runs 0-2 and 2-5 of five units
      // give 0, 2, 5; a single run 1-3 gives 0, 1, 3, 5, so unformatted stretches become clauses
      // of their own.
      if (uint32_t(s) != bounds.back()) bounds.push_back(uint32_t(s));
      if (uint32_t(t) != bounds.back()) bounds.push_back(uint32_t(t));
    }
    if (bounds.back() != uint32_t(pre.size())) bounds.push_back(uint32_t(pre.size()));
    ed->inputIME(u16(pre));
    ed->setImeCharAttr(attr);
    ed->setImeClause(bounds);
  } else if (st.composing) {
    // The composition ended without a result: it is taken back.
    ed->inputIME(u"");
    ed->endIME(0, u"");
    ed->dropImeEcho();
    initImmCompositionFont(*this);
    st.composing = false;
  }
  e->accept();
  doFontDraw2();
  update();
}

// One query event can ask for several values at once, so each flag bit is tried and answered
// separately. Flags not listed here get no value.
void TDrawWindow::textInputMethodQuery(QInputMethodQueryEvent* e) {
  const TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  for (int bit = 0; bit < 32; ++bit) {
    const auto q = Qt::InputMethodQuery(1u << bit);
    if (!(e->queries() & q)) continue;
    switch (q) {
      case Qt::ImEnabled:
        e->setValue(q, ed != nullptr);
        break;
      case Qt::ImCursorRectangle: {
        if (!ed) break;
        // The caret line is moved to the place for the candidate window: both its ends shift by
        // the candidate position minus the caret position. With the caret at x = 100 and the
        // candidates at x = 80, both move by -20. at starts as the caret position, so leaving it
        // unchanged shifts nothing.
        TPoint at = ed->caretPos(), sp, ep;
        ed->getImeCandidatePos(at);
        const TPoint c = ed->caretPos();
        ed->getCaretPos(sp, ep);
        sp = {sp.x - c.x + at.x, sp.y - c.y + at.y};
        ep = {ep.x - c.x + at.x, ep.y - c.y + at.y};
        const TPoint a = FView.PaperPos2ViewPosI(sp, 0), b = FView.PaperPos2ViewPosI(ep, 0);
        e->setValue(q, QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                             QPoint(std::max(a.x, b.x) + 1, std::max(a.y, b.y))));
        break;
      }
      case Qt::ImCursorPosition:
      case Qt::ImAnchorPosition:
        // Cursor and anchor get the same index, so a selection is not reported to the input
        // method.
        e->setValue(q, ed ? ed->curIdx() : 0);
        break;
      case Qt::ImSurroundingText:
        e->setValue(q, ed ? QString::fromStdU16String(ed->getText()) : QString());
        break;
      case Qt::ImFont: {
        // The composition is drawn by the editor in the text's own style; the input
        // method's own window, when it shows one, uses the composition font (its
        // faces have no vertical forms of their own, so the at sign is dropped).
        const SImeCompositionFont* c = imeCompositionFont(*this);
        QFont f(font());
        // The face is empty until the first composition sets the font; until then the 16 point
        // fallback below applies.
        if (c && !c->face.empty()) {
          f.setFamily(QString::fromStdString(c->face[0] == '@' ? c->face.substr(1) : c->face));
          // The stored height is negative and Qt wants a positive pixel size, so -21 becomes 21.
          f.setPixelSize(std::max(1, std::abs(c->height)));
          f.setStyleStrategy(c->antialiased ? QFont::PreferAntialias : QFont::PreferDefault);
        } else {
          f.setPointSize(16);
        }
        e->setValue(q, f);
        break;
      }
      case Qt::ImHints:
        e->setValue(q, int(Qt::ImhMultiLine));
        break;
      default:
        break;
    }
  }
  e->accept();
}

// ---- overlays --------------------------------------------------------------------------

// A text typed for the selection changes no layer until it is kept: its glyphs are
// shown over the view, tinted, where the selection will be.
void TDrawWindow::drawSelectionTextPreview(QPainter& p) {
  const TFontTextEditor* ed = FPaper->CtmTextEditor();
  const TFontList& list = ed->textList();
  if (!list.FMask || list.count() == 0) return;
  constexpr int32_t kPad = 16;
  const sRect d = ed->displayRect();
  const int32_t w = d.x1 - d.x0 + 2 * kPad, h = d.y1 - d.y0 + 2 * kPad;
  // The picture is limited to 2^26 pixels: 8192 by 8192 is still drawn, anything larger is not.
  // The product is taken in 64 bits, as two large sides would overflow 32.
  if (w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 26)) return;
  TChannel ch(w, h);
  if (ch.width() != w) return;
  ch.PixelFill(0);
  // Paper point d.x0 - kPad is column 0 of the picture. With d.x0 = 100 and the text placed at x =
  // 110, it is drawn at 110 - 100 + 16 = 26.
  const TPoint at{ed->dstPos().x - d.x0 + kPad, ed->dstPos().y - d.y0 + kPad};
  sRect r{at.x, at.y, at.x, at.y};
  DrawFontListTextMask(list, at, r, &ch);
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* a = ch.byteAt(0, y);
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    // The mask's coverage becomes the alpha at three quarters, so full coverage of 255 gives 191.
    // The image format requires premultiplied colours.
    for (int32_t x = 0; x < w; ++x) px[x] = qPremultiply(qRgba(0x30, 0x60, 0xE0, a[x] * 3 / 4));
  }
  // The picture's paper corners, mapped to the view (which may be turned and zoomed).
  const TPointF o = FView.PaperPos2ViewPos(TPointF{float(d.x0 - kPad), float(d.y0 - kPad)}, 0);
  const TPointF ox = FView.PaperPos2ViewPos(TPointF{float(d.x0 - kPad + 1), float(d.y0 - kPad)}, 0);
  const TPointF oy = FView.PaperPos2ViewPos(TPointF{float(d.x0 - kPad), float(d.y0 - kPad + 1)}, 0);
  p.save();
  // The caller has set an XOR mode, which would mix the tint with the canvas bit by bit.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setTransform(QTransform(ox.x - o.x, ox.y - o.y, oy.x - o.x, oy.y - o.y, o.x, o.y));
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(0, 0, img);
  p.restore();
}

// Paints the edit's marks over the view in view pixels, from the selection preview up to the
// caret. Nothing is drawn while a recording plays.
void TDrawWindow::drawTextOverlays(QPainter& p) {
  const TFontTextEditor* ed = FPaper ? FPaper->CtmTextEditor() : nullptr;
  if (!ed || isEventPlaying()) return;
  // All four corners are mapped one by one, since in a turned view a paper rectangle is no longer
  // upright.
  auto quad = [&](const sRect& r) {
    QPolygon poly;
    for (TPoint c : {TPoint{r.x0, r.y0}, TPoint{r.x1, r.y0}, TPoint{r.x1, r.y1}, TPoint{r.x0, r.y1}}) {
      const TPoint v = FView.PaperPos2ViewPosI(c, 0);
      poly << QPoint(v.x, v.y);
    }
    return poly;
  };
  p.save();
  p.setClipRect(0, 0, FView.FViewportSize.x, FView.FViewportSize.y);
  // XOR with this grey keeps lines visible on light and dark paper: white 0xFF becomes 0x37 and
  // black becomes 0xC8.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const QColor grey(0xC8, 0xC8, 0xC8);
  drawSelectionTextPreview(p);
  // The selection: one region, so overlapping cells are tinted once, in the desktop's
  // highlight colour laid over the letters (inverted colours turn a coloured text and
  // its paper into unrelated ones).
  QRegion sel;
  for (const sRect& r : ed->getSelectRect()) sel += QRegion(quad(r));
  if (!sel.isEmpty()) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A new clip replaces the viewport's clip, so the viewport has to be intersected in again.
    p.setClipRegion(sel.intersected(QRect(0, 0, FView.FViewportSize.x, FView.FViewportSize.y)));
    p.fillRect(sel.boundingRect(), textSelectionTint(palette()));
    p.restore();
  }
  p.setPen(Qt::NoPen);
  for (const SImeClause& c : ed->getImeClauseLine()) {
    sRect r = c.rect;
    // Keeps a clause line at least 2 paper pixels high, so that a flat rectangle still shows.
    r.y1 = std::max(r.y1, r.y0 + 2);
    p.setBrush(QColor(c.col.R, c.col.G, c.col.B));
    p.drawPolygon(quad(r));
  }
  const sRect& d = ed->displayRect();
  if (d.x1 > d.x0 || d.y1 > d.y0) {
    p.setPen(QPen(grey, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(quad({d.x0 - 8, d.y0 - 8, d.x1 + 8, d.y1 + 8}));
  }
  if (ed->canDrawCaret() && textCaretShown(*this)) {
    TPoint sp, ep;
    ed->getCaretPos(sp, ep);
    const TPoint a = FView.PaperPos2ViewPosI(sp, 0), b = FView.PaperPos2ViewPosI(ep, 0);
    p.setPen(QPen(grey, 2));
    p.drawLine(a.x, a.y, b.x, b.y);
  }
  p.restore();
}

// Makes the font window once per edit and gives it callbacks to render, end the edit, close a
// composition and change the composition font. Existing text fills it with its own style; an empty
// one starts from the pen's colour and the window's defaults.
void TDrawWindow::openFontDialog() {
  if (!FTextEdit || FTextEdit->FDlgFont) return;
  auto* f = new TFontWindow2(this);
  f->setTextTarget(
      FPaper->CtmTextEditor(), [this] { doFontDraw2(); }, [this](bool ok) { endTextEdit(ok); },
      [this] { closeImeWindow(); }, [this](bool vert) { changeImmCompositionFont(*this, vert); });
  FTextEdit->FDlgFont = f;
  TFontTextEditor* ed = FPaper->CtmTextEditor();
  SFontWinInfo info;
  if (ed->textList().count() > 0 && ed->getFontWinInfo(info)) {
    f->setFonwWinInfo(info);
  } else {
    f->setColor(sBGRA::fromU32(FPen.DrawColor()));
    f->initParam();
  }
  // The canvas keeps the keyboard: the window shows without taking the focus.
  f->setAttribute(Qt::WA_ShowWithoutActivating, true);
  // In render mode the window exists but stays hidden, so dlgFont and the code that updates it
  // work the same way.
  if (!zvConfig().renderMode) f->show();
}

}  // namespace zv
