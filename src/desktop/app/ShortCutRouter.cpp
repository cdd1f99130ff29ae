#include "app/ShortCutRouter.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QXmlStreamReader>

#include "app/MainForm.h"
#include "app/ShortCutKeys.h"
#include "app/dialogs/ShortcutDialog.h"
#include "docwindow/text/TextCaret.h"
#include "document/Paper.h"
#include "dialogs/text/FontWindow2.h"
#include "toolwindow/ToolForm.h"

namespace zv {

namespace {

bool isEditField(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool isPageControl(const QWidget* w) {
  return qobject_cast<const QTabWidget*>(w) || qobject_cast<const QTabBar*>(w);
}

// A key that types a character: what it types decides, not the modifiers that made it
// (AltGr reaches some systems as Ctrl+Alt; the keypad's decimal key types "." or ",").
bool typesCharacter(const QKeyEvent& e) {
  const QString t = e.text();
  return !t.isEmpty() && t.at(0).isPrint();
}

bool isAncestor(const QObject* a, const QObject* of) {
  for (const QObject* p = of ? of->parent() : nullptr; p; p = p->parent())
    if (p == a) return true;
  return false;
}

// Text typed on the canvas is asked first: 1 the editor took the key, 0 it goes to the
// document window unrouted, -1 the key is routed as usual. canvas: the receiver is one
// of the canvas windows; main: it is in the main window.
int routeTextKey(TDrawWindow* ac, bool canvas, bool main, QObject* receiver, QKeyEvent& e) {
  // After OK the painter often goes on typing: with the text tool and a text layer
  // active, a typed character opens that text again rather than choosing a tool.
  if (ac && !ac->dlgFont() && e.type() == QEvent::KeyPress && (canvas || main || receiver == ac) &&
      !isEditField(qobject_cast<const QWidget*>(receiver)))
    ac->continueTextEdit(e.modifiers(), e.text());
  TFontWindow2* font = ac ? ac->dlgFont() : nullptr;
  // The font window's face list and colour picker take their keys themselves, and a
  // number field keeps what is typed into it.
  if (!font || font->IsHandled()) return -1;
  const QWidget* rw = qobject_cast<const QWidget*>(receiver);
  if (isEditField(rw)) return -1;
  const bool toWindow = receiver == ac;
  if (!toWindow && !(rw && rw->window() == font) && !canvas && !main) return -1;
  if (e.type() == QEvent::KeyRelease) {
    if (!toWindow) ac->textKeyUp(e.key(), e.modifiers());
    return -1;
  }
  if (!textTakesKey(*ac, e)) return -1;
  // The window's own key filter types what reaches it; keys of the font window and the
  // main window are handed over here. No shortcut sees them either way.
  if (toWindow) return 0;
  return ac->textKeyDown(e.key(), e.modifiers(), e.text()) ? 1 : 0;
}

}  // namespace

TShortCutRouter::TShortCutRouter(TMainForm& form, const std::string& presetPath)
    : QObject(&form), FForm(form), FShortCutMngr(presetPath) {
  FShortCutMngr.ui.warn = [this](const QString& t) { FForm.warn(t.toStdString()); };
  qApp->installEventFilter(this);
}

TShortCutRouter::~TShortCutRouter() {
  qApp->removeEventFilter(this);
}

void TShortCutRouter::loadShortCuts() {
  FShortCutMngr.load();
  FShortCutMngr.setType();
  applyShortCuts();
}

void TShortCutRouter::applyShortCuts() {
  setShortCutKey();
  if (TToolForm* t = FForm.toolForm()) attachToolWindow(*t);
  for (TDrawWindow* w : FForm.documentWindows()) w->shortCuts = this;
}

void TShortCutRouter::setShortCutKey() {
  if (FShortCutMngr.count() == 0) return;
  for (QAction* a : FForm.actions()) {
    a->setShortcuts({});
    const int n = a->data().toInt();
    QString text = a->text();
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) text.truncate(tab);
    QString key;
    for (int i = 0; n > 0 && i < FShortCutMngr.count(); ++i)
      if (FShortCutMngr.getCommand(i) == n && FShortCutMngr.getKey(i) != 0) {
        key = FShortCutMngr.getKeyString(i);
        break;
      }
    a->setText(text + QLatin1Char('\t') + key);
  }
}

void TShortCutRouter::attachToolWindow(TToolForm& t) {
  t.SetShortCuts(this);
  // The tool window's key tables (the detail each letter chose last, the detail a
  // repeated key moves on to) follow the table in force.
  t.getKeyByToolDetail = [this](TToolDetail d) { return FShortCutMngr.getKeyByToolDetail(d); };
  t.getNextTool = [this](TToolKind k, TToolDetail d) { return FShortCutMngr.getNextTool(k, d); };
  t.setLastTools();
  t.setNextDetails();
}

int TShortCutRouter::showSetup() {
  FShortCutMngr.active = true;
  const int r = ShowShortCutSetup(FShortCutMngr, &FForm);
  FShortCutMngr.active = false;
  if (r == 1) {
    applyShortCuts();
    FShortCutMngr.save();
  }
  return r;
}

bool TShortCutRouter::readWorkspaceElement(const QByteArray& xml) {
  QXmlStreamReader r(xml);
  if (!r.readNextStartElement()) return false;
  CShortCutMngr read;
  read.ui = FShortCutMngr.ui;
  const int32_t code = read.ReadShortCutNodes(r);
  if (code == kShortCutReadFailed) return false;
  read.complete();
  read.setType();
  FShortCutMngr.copyAll(read);
  applyShortCuts();
  FShortCutMngr.save();
  if (code == kShortCutReadErrors && FShortCutMngr.ui.warn)
    FShortCutMngr.ui.warn(QObject::tr("Errors were found while reading the keyboard shortcuts. (err=%1)").arg(code));
  return true;
}

// ---- lookups ------------------------------------------------------------------------

int32_t TShortCutRouter::getCommandFromKey(int qtKey, bool shift, bool ctrl, bool alt) const {
  uint16_t c = 0;
  FShortCutMngr.getCommandFromKey(virtualKeyFromQt(qtKey, false), shift, ctrl, alt, c);
  return c;
}

bool TShortCutRouter::getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const {
  return FShortCutMngr.getCommandFromKey(key, shift, ctrl, alt, command);
}

TToolDetail TShortCutRouter::getNextTool(TToolKind kind, TToolDetail d) const {
  return FShortCutMngr.getNextTool(kind, d);
}

// ---- routing ------------------------------------------------------------------------

bool TShortCutRouter::executeCommand(uint16_t command) {
  QAction* a = FForm.action(int32_t(command));
  if (!a) return false;
  FForm.updateActions();
  if (!a->isEnabled()) return false;
  a->trigger();
  return true;
}

bool TShortCutRouter::shortcutKeyDown(uint16_t key, bool shift, bool ctrl, bool alt) {
  uint16_t cmd = 0;
  if (!FShortCutMngr.getCommandFromKey(key, shift, ctrl, alt, cmd)) return false;
  return executeCommand(cmd);
}

bool TShortCutRouter::isShortcutCandidate(uint16_t key, bool shift, bool ctrl, bool alt) {
  if (key == VK_BACK || key == VK_RETURN || key == VK_INSERT || key == VK_DELETE) return shift || ctrl || alt;
  return true;
}

bool TShortCutRouter::shortcutSysKeyDown(uint16_t key, bool shift, bool ctrl, bool alt) {
  if (FShortCutMngr.count() == 0 || !isShortcutCandidate(key, shift, ctrl, alt)) return false;
  uint16_t cmd = 0;
  if (!FShortCutMngr.getCommandFromKey(key, shift, ctrl, alt, cmd)) return false;
  // Alt+Enter never runs a command.
  if (key == VK_RETURN || !FForm.action(int32_t(cmd))) return false;
  return executeCommand(cmd);
}

bool TShortCutRouter::isCanvasWindow(const QObject* o) const {
  if (!o) return true;
  const TDrawWindow* ac = FForm.AC();
  return o == ac || o == &FForm || o == FForm.mdiArea() || (FForm.mdiArea() && o == FForm.mdiArea()->viewport()) ||
         (ac && isAncestor(o, ac));
}

void TShortCutRouter::afterKey(bool onCanvas, bool repeat) {
  if (onCanvas || repeat) return;
  if (TDrawWindow* w = FForm.AC()) {
    const QPoint at = w->mapFromGlobal(QCursor::pos());
    w->UpdateControls(at.x(), at.y());
  }
}

bool TShortCutRouter::routeKeyDown(QObject* receiver, QKeyEvent& e) {
  const uint16_t vk = virtualKeyOf(e);
  const Qt::KeyboardModifiers m = e.modifiers();
  const bool shift = m & Qt::ShiftModifier, ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier;
  const bool repeat = e.isAutoRepeat();
  TDrawWindow* ac = FForm.AC();
  TToolForm* tool = FForm.toolForm();
  // Shift, Ctrl or Alt during a transform drag switch its command, whatever has the focus.
  if (ac && !repeat && (e.key() == Qt::Key_Shift || e.key() == Qt::Key_Control || e.key() == Qt::Key_Alt) &&
      ac->transformKeyDown(m))
    return true;
  if (e.key() == Qt::Key_Space && !repeat) FSpaceDown = true;
  if (e.key() == Qt::Key_CapsLock) FCapsLock = !FCapsLock;
  // Where text is typed the character decides, not the modifiers that made it: the
  // in-place text editor types every character it is given, and a text field keeps a
  // character typed with AltGr (which some systems report as Ctrl+Alt) or the keypad's
  // decimal key, held or not.
  if (typesCharacter(e)) {
    if (ac && ac->Paper() && ac->Paper()->hasCustomTextEditor()) return false;
    const QWidget* field = qobject_cast<const QWidget*>(receiver);
    if (isEditField(field) && ((ctrl && alt) || vk == VK_DECIMAL)) return false;
  }

  // A system key: Alt held (F10 alone is one too).
  if (alt || vk == 0x79) {
    afterKey(isCanvasWindow(receiver), repeat);
    if (shortcutSysKeyDown(vk, shift, ctrl, alt)) return true;
    if (FShortCutMngr.isActive()) return false;
    // Ctrl with Alt is an ordinary key combination: the window's own commands (the
    // view zoom keys among them) come before the system-key handling.
    if (ctrl && ac && !(ac->Paper() && ac->Paper()->hasCustomTextEditor()) && !ac->isStrokingNow() &&
        ac->checkKeyboardAccelarator(e.key(), m, repeat))
      return true;
    if (ac && ac->checkSysKeydownAccelarator(e.key(), repeat)) return true;
    return tool && tool->ProcessKey(vk, shift, ctrl, alt);
  }

  if (FForm.IsActiveCanvasOperation()) return true;
  if (tool) tool->HookKey();
  if (ac && ac->isStrokingNow()) return false;
  const bool onCanvas = isCanvasWindow(receiver);
  const QWidget* rw = qobject_cast<const QWidget*>(receiver);
  const QWidget* win = rw ? rw->window() : nullptr;
  const bool toolWindow = tool && win && (win == tool || tool->PalMngr().HasWindow(win));
  if (!onCanvas && !toolWindow) return false;
  // The key's receiver is the focused control.
  const QWidget* focus = rw ? rw : QApplication::focusWidget();
  if (!repeat && isEditField(focus)) return false;
  if (!repeat && isPageControl(focus) && ctrl && vk == VK_TAB) return false;
  bool handled = shortcutKeyDown(vk, shift, ctrl, alt);
  if (!handled) {
    if (ac && ac->Paper() && ac->Paper()->hasCustomTextEditor()) return false;
    if (ac) handled = ac->checkKeyboardAccelarator(e.key(), m, repeat);
    if (!handled && tool) handled = tool->ProcessKey(vk, shift, ctrl, alt);
  }
  afterKey(onCanvas, repeat);
  return handled;
}

bool TShortCutRouter::routeKeyUp(QKeyEvent& e) {
  if (e.key() == Qt::Key_Space && !e.isAutoRepeat()) FSpaceDown = false;
  if (e.isAutoRepeat()) return false;
  if (TDrawWindow* ac = FForm.AC(); ac && ac->checkSysKeyupAccelarator(e.key(), e.modifiers())) return true;
  afterKey(false, false);
  if (TToolForm* tool = FForm.toolForm()) tool->UnhookKey();
  return false;
}

bool TShortCutRouter::routeWheel() const {
  // Edit fields and page controls never scroll by the wheel, nor does anything else
  // while the focus is in one: the wheel is dropped.
  const QWidget* focus = QApplication::focusWidget();
  return focus && !QApplication::activeModalWidget() && (isEditField(focus) || isPageControl(focus));
}

bool TShortCutRouter::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Wheel) return o->isWidgetType() && routeWheel();
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
  if (!o->isWidgetType()) return false;
  // The filter sees the event again at every parent it is passed on to: route it once.
  // A new event may be made where the last one was (the next key typed after Enter in a
  // panel's field reaches the field's window at the field's event's address): only the
  // same key at the same time is the same event.
  auto* k = static_cast<QKeyEvent*>(e);
  if (e == FLastEvent && int(e->type()) == FLastType && k->key() == FLastKey && k->timestamp() == FLastTime &&
      isAncestor(o, FLastReceiver))
    return false;
  FLastEvent = e;
  FLastType = int(e->type());
  FLastKey = k->key();
  FLastTime = k->timestamp();
  FLastReceiver = o;
  // While a modal dialog of ours runs (the shortcut setup among them) keys are its own.
  if (QApplication::activeModalWidget()) return false;
  const auto* ow = static_cast<const QWidget*>(o);
  if (const int t = routeTextKey(FForm.AC(), isCanvasWindow(o), ow->window() == &FForm, o, *k); t >= 0) return t == 1;
  return e->type() == QEvent::KeyPress ? routeKeyDown(o, *k) : routeKeyUp(*k);
}

}  // namespace zv
