#include "ui/ModCtrls.h"

#include <QDialog>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWheelEvent>
#include <algorithm>

#include "ui/Appearance.h"

namespace zv {

namespace {
const char* const kNoStdEvents = "zvNoStdEvents";
QString qs(const std::string& s) {
  return QString::fromStdString(s);
}
std::string ss(const QString& s) {
  return s.toStdString();
}
}  // namespace

void SetNoStdEvents(QWidget* w, bool on) {
  w->setProperty(kNoStdEvents, on);
}
bool HasNoStdEvents(const QWidget* w) {
  return w->property(kNoStdEvents).toBool();
}
void SetReadOnlyFlag(QWidget* w, bool& flag, bool b) {
  if (b == flag) return;
  flag = b;
  if (b)
    SetNoStdEvents(w, true);
  else if (w->isEnabled())
    SetNoStdEvents(w, false);
}
bool IsGraphicControlActive(const QWidget* w) {
  return w && w->isVisible() && w->isEnabled() && !HasNoStdEvents(w);
}

void LeaveSiblings(QWidget* w) {
  QWidget* parent = w ? w->parentWidget() : nullptr;
  if (!parent) return;
  const QList<QWidget*> kids = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (*it != w) {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(*it, &leave);
    }
}

bool EnterGraphicControl(QWidget* w) {
  if (!IsGraphicControlActive(w)) return false;
  LeaveSiblings(w);
  return true;
}
bool LeaveControl(const QWidget* w) {
  return IsGraphicControlActive(w) && !QWidget::mouseGrabber();
}
bool EnterControl(QWidget* w) {
  if (!LeaveControl(w)) return false;
  LeaveSiblings(w);
  return true;
}

// ---- number edit -----------------------------------------------------------------

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
  resize(40, sizeHint().height());
  setMaxLength(16);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setText(QStringLiteral("0"));
  connect(this, &QLineEdit::textEdited, this, &TNumEdit::onTextEdited);
}

TNumEdit::~TNumEdit() {
  if (FAssociate) FAssociate->Remove(this);
}

void TNumEdit::SetAssociate(TNumMngr* m) {
  if (FAssociate) FAssociate->Remove(this);
  FAssociate = m;
  if (m) m->Add(this);
  UpdateValues();
}

void TNumEdit::UpdateValues() {
  setText(FAssociate ? qs(FormatNumber(FFormatString, FAssociate->Value())) : QStringLiteral("0"));
}

void TNumEdit::SetFormatString(const std::string& s) {
  if (s == FFormatString) return;
  FFormatString = s;
  UpdateValues();
}

int TNumEdit::WidthForRange() const {
  const QFontMetrics fm = fontMetrics();
  int text = fm.horizontalAdvance(QStringLiteral("0"));
  if (FAssociate)
    for (const float v : {FAssociate->ValueMin(), FAssociate->ValueMax()})
      text = std::max(text, fm.horizontalAdvance(qs(FormatNumber(FFormatString, v))));
  // As the edit measures itself: its own side margins (2 each), the text margins and the
  // cursor, then the style's frame around them.
  const QMargins m = textMargins();
  QStyleOptionFrame opt;
  opt.initFrom(this);
  opt.lineWidth = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  const QSize inner(text + 4 + m.left() + m.right() + 2, fm.height());
  return style()->sizeFromContents(QStyle::CT_LineEdit, &opt, inner, this).width();
}

void TNumEdit::onTextEdited(const QString& text) {
  if (!FAssociate) return;
  // Every other associate follows live; this edit keeps the text being typed.
  // A minus is always read: below the range the model clamps, in a wrapping range it
  // wraps (a hue of -30 is 330).
  const TNumParse p = ParseNumberText(ss(text), true);
  if (p.kind == TNumParse::Number) {
    FAssociate->SetNumber(this, std::clamp(p.value, FAssociate->ValueMin(), FAssociate->ValueMax()));
  } else if (p.kind == TNumParse::Overflow) {
    FAssociate->SetOverflow(this);
  } else if (p.kind == TNumParse::Error) {
    FAssociate->ReportNumberError(p.message);
  }
}

void TNumEdit::commitText() {
  if (!FAssociate) return;
  FAssociate->SetString(this, ss(text()));
  // The field shows what was applied: clamped, wrapped or rounded by the model.
  UpdateValues();
}

void TNumEdit::cut() {
  QLineEdit::cut();
  if (FAssociate) FAssociate->Reset();
}

void TNumEdit::paste() {
  QLineEdit::paste();
  commitText();
}

QMenu* TNumEdit::createStandardContextMenu() {
  QMenu* menu = QLineEdit::createStandardContextMenu();
  // The menu's Cut and Paste call QLineEdit's own slots; they are moved to this
  // edit's, so the model hears of them. (Qt has made these connections both by name
  // and by member pointer.)
  for (QAction* a : menu->actions()) {
    if (disconnect(a, SIGNAL(triggered()), this, SLOT(cut())) ||
        disconnect(a, &QAction::triggered, this, &QLineEdit::cut))
      connect(a, &QAction::triggered, this, &TNumEdit::cut);
    if (disconnect(a, SIGNAL(triggered()), this, SLOT(paste())) ||
        disconnect(a, &QAction::triggered, this, &QLineEdit::paste))
      connect(a, &QAction::triggered, this, &TNumEdit::paste);
  }
  return menu;
}

void TNumEdit::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::Cut)) {
    QLineEdit::keyPressEvent(e);
    if (FAssociate) FAssociate->Reset();
    return;
  }
  if (e->matches(QKeySequence::Paste)) {
    QLineEdit::keyPressEvent(e);
    commitText();
    return;
  }
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    commitText();
    if (FAssociate) {
      const bool shift = e->modifiers() & Qt::ShiftModifier;
      e->key() == Qt::Key_Up ? FAssociate->Increment(shift) : FAssociate->Decrement(shift);
    }
    QLineEdit::keyPressEvent(e);
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    commitText();
    // Done typing: outside a dialog the keys go back to the shortcuts (the edit leaves
    // the focus); a dialog still hears Enter for its default button.
    QLineEdit::keyPressEvent(e);
    if (!qobject_cast<QDialog*>(window())) clearFocus();
    return;
  }
  const QString t = e->text();
  if (t.size() == 1 && t[0].unicode() >= 32) {
    const char32_t c = t[0].unicode();
    QString kept = text();  // what stays once the typed character replaces the selection
    int at = cursorPosition();
    if (hasSelectedText()) {
      kept.remove(selectionStart(), selectedText().size());
      at = selectionStart();
    }
    // One leading minus, whatever the range: the model clamps or wraps what is below it.
    const bool minus = at == 0 && !kept.startsWith(QLatin1Char('-'));
    const bool separator = !kept.contains(QLatin1Char('.'));
    if (!IsNumberChar(c, minus, separator)) return;  // refused
  }
  QLineEdit::keyPressEvent(e);
}

void TNumEdit::wheelEvent(QWheelEvent* e) {
  const int dy = e->angleDelta().y();
  if (dy == 0 || !FAssociate) return QLineEdit::wheelEvent(e);
  commitText();
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  dy > 0 ? FAssociate->Increment(shift) : FAssociate->Decrement(shift);  // one step per turn
  e->accept();
}

// In a dialog the fields take the focus by Tab as usual; in the tool window's panels
// only a click gives it, so that the window's activation or a control that goes away
// never hands the keys (and the shortcuts) to a number field.
void TNumEdit::showEvent(QShowEvent* e) {
  setFocusPolicy(qobject_cast<QDialog*>(window()) ? Qt::StrongFocus : Qt::ClickFocus);
  QLineEdit::showEvent(e);
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
  if (FAssociate && text() != qs(FormatNumber(FFormatString, FAssociate->Value()))) commitText();
  QLineEdit::focusOutEvent(e);
}

// ---- the in-place editors' hooks ----------------------------------------------------

void TCaptureHooks::install() {
  if (m_on) return;
  m_on = true;
  EditResult = 0;
  qApp->installEventFilter(this);
}

void TCaptureHooks::remove() {
  if (!m_on) return;
  m_on = false;
  qApp->removeEventFilter(this);
}

bool TCaptureHooks::eventFilter(QObject* o, QEvent* e) {
  if (!m_on || EditResult != 0) return false;
  // A modal box raised while editing (a number that cannot be converted) must get its
  // own keys and clicks; the editing goes on once it is closed.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && !modal->isAncestorOf(m_edit)) return false;
  constexpr Qt::KeyboardModifiers kSwallowed = Qt::ControlModifier | Qt::AltModifier;
  auto finish = [&](int result) {
    EditResult = result;
    remove();
    if (onEnd) onEnd();
  };
  switch (e->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space) {
        finish(1);
        return true;
      }
      if (k->key() == Qt::Key_Escape) {
        finish(2);
        return true;
      }
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        const bool shift = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
        EditResult = 1;
        remove();
        if (onTabExit)
          onTabExit(shift);
        else if (onEnd)
          onEnd();
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint local = m_edit->mapFromGlobal(m->globalPosition().toPoint());
      if (!m_edit->rect().contains(local) && o->isWidgetType())
        finish(1);  // the click still reaches its target
      return false;
    }
    case QEvent::ShortcutOverride: {
      // The main window's Ctrl and Alt shortcuts must not fire into the edit: the
      // editor takes those keys itself. Plain keys such as F5 still reach their
      // shortcut.
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->modifiers() & kSwallowed) {
        e->accept();
        return true;
      }
      return false;
    }
    case QEvent::Shortcut: {
      // Reached when the override above went to another object.
      const QKeySequence seq = static_cast<QShortcutEvent*>(e)->key();
      return !seq.isEmpty() && (seq[0].keyboardModifiers() & kSwallowed);
    }
    case QEvent::ApplicationStateChange:
      if (QGuiApplication::applicationState() != Qt::ApplicationActive) finish(1);
      return false;
    default:
      return false;
  }
}

TCaptureEdit::TCaptureEdit() {
  hide();
}
TCaptureNumEdit::TCaptureNumEdit() {
  hide();
}

// While editing, an editor is a child of the label's window; should that window be
// destroyed with it, the next use makes a new one.
TCaptureEdit& SharedTextEditor() {
  static QPointer<TCaptureEdit> e;
  if (!e) e = new TCaptureEdit;
  return *e;
}
TCaptureNumEdit& SharedNumberEditor() {
  static QPointer<TCaptureNumEdit> e;
  if (!e) e = new TCaptureNumEdit;
  return *e;
}

void AbandonEditor(QLineEdit& ed, TCaptureHooks& hooks) {
  hooks.remove();
  hooks.onEnd = nullptr;
  hooks.onTabExit = nullptr;
  ed.hide();
  ed.setParent(nullptr);
}

// ---- number label ------------------------------------------------------------------

TNumLabel::TNumLabel(QWidget* parent) : QLabel(parent) {
  resize(36, 16);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setText(QStringLiteral("0"));
}
TNumLabel::~TNumLabel() {
  if (FAssociate) FAssociate->Remove(this);
}
void TNumLabel::SetAssociate(TNumMngr* m) {
  if (FAssociate) FAssociate->Remove(this);
  FAssociate = m;
  if (m) m->Add(this);
  UpdateValues();
}
void TNumLabel::UpdateValues() {
  setText(FAssociate ? qs(FormatNumber(FFormatString, FAssociate->Value())) : QStringLiteral("0"));
}

namespace {
// The editors' text sits 2 pixels lower and 3 to 4 pixels in from the sides.
void paintLabelText(QLabel* l, bool fillWhite) {
  QPainter p(l);
  if (fillWhite) p.fillRect(l->rect(), Qt::white);
  QRect r = l->contentsRect().adjusted(0, 2, 0, 2);
  if (l->alignment() & Qt::AlignRight)
    r.adjust(4, 0, -3, 0);
  else
    r.adjust(3, 0, -4, 0);
  p.setPen(l->palette().color(l->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(r, int(l->alignment()), l->text());
  p.setPen(l->palette().color(QPalette::Disabled, QPalette::WindowText));
  p.drawRect(l->rect().adjusted(0, 0, -1, -1));
}

void placeEditor(QLineEdit& ed, QLabel* label) {
  ed.setParent(label->parentWidget());
  ed.setFont(label->font());
  ed.setFrame(true);
  ed.setGeometry(label->geometry());
  ed.show();
  ed.raise();
  ed.setFocus(Qt::MouseFocusReason);
}
}  // namespace

// ---- text label editing ---------------------------------------------------------------

TLabelEdit::TLabelEdit(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  setPalette(pal);
}

bool TLabelEdit::IsEditing() const {
  return SharedTextEditor().isVisible();
}

void TLabelEdit::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !IsGraphicControlActive(this) || ReadOnly || IsEditing()) return;
  TCaptureEdit& ed = SharedTextEditor();
  ed.setMaxLength(MaxLength > 0 ? MaxLength : 32767);
  ed.setText(text());
  ed.Hooks.onTabExit = nullptr;
  ed.Hooks.onEnd = [this] { endEditing(); };
  FEditing = true;
  placeEditor(ed, this);
  ed.Hooks.install();
  if (OnEditEnter) OnEditEnter(this);
}

TLabelEdit::~TLabelEdit() {
  if (FEditing) AbandonEditor(SharedTextEditor(), SharedTextEditor().Hooks);
}

void TLabelEdit::endEditing() {
  FEditing = false;
  TCaptureEdit& ed = SharedTextEditor();
  if (OnEditExit) OnEditExit(this);
  const bool changed = ed.Hooks.EditResult == 1 && ed.text() != text();
  if (changed) setText(ed.text());
  ed.hide();
  ed.setParent(nullptr);
  ed.Hooks.onEnd = nullptr;
  if (changed && OnChange) OnChange(this);
}

void TLabelEdit::enterEvent(QEnterEvent* e) {
  QLabel::enterEvent(e);
  if (!FHovered && !ReadOnly && EnterControl(this)) {
    FHovered = true;
    FOldCursor = cursor();
    setCursor(Qt::IBeamCursor);
  }
}
void TLabelEdit::leaveEvent(QEvent* e) {
  QLabel::leaveEvent(e);
  if (FHovered && !ReadOnly) {
    FHovered = false;
    setCursor(FOldCursor);
  }
}
void TLabelEdit::paintEvent(QPaintEvent*) {
  paintLabelText(this, false);
}

// ---- number label editing ---------------------------------------------------------------

TNumLabelEdit::TNumLabelEdit(QWidget* parent) : TNumLabel(parent) {}

void TNumLabelEdit::SetReadOnly(bool b) {
  SetReadOnlyFlag(this, FReadOnly, b);
}

bool TNumLabelEdit::IsEditing() const {
  return SharedNumberEditor().isVisible();
}

bool TNumLabelEdit::BeginEdit() {
  if (!IsGraphicControlActive(this) || !FAssociate || IsEditing()) return false;
  FOldValue = FAssociate->Value();
  TCaptureNumEdit& ed = SharedNumberEditor();
  ed.SetAssociate(FAssociate);
  ed.setMaxLength(MaxLength);
  ed.Hooks.onEnd = [this] { endEditing(false, false); };
  ed.Hooks.onTabExit = [this](bool shift) { endEditing(true, shift); };
  FEditing = true;
  placeEditor(ed, this);
  ed.Hooks.install();
  ed.SetFormatString(FFormatString);
  ed.UpdateValues();
  ed.selectAll();
  if (OnEditEnter) OnEditEnter(this);
  return true;
}

void TNumLabelEdit::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) BeginEdit();
}

TNumLabelEdit::~TNumLabelEdit() {
  if (!FEditing) return;
  TCaptureNumEdit& ed = SharedNumberEditor();
  AbandonEditor(ed, ed.Hooks);
  ed.SetAssociate(nullptr);
}

void TNumLabelEdit::endEditing(bool tab, bool shift) {
  FEditing = false;
  TCaptureNumEdit& ed = SharedNumberEditor();
  if (OnEditExit) OnEditExit(this);
  if (FAssociate) {
    if (ed.Hooks.EditResult == 1)
      FAssociate->SetString(&ed, ed.text().toStdString());
    else
      FAssociate->SetValue(FOldValue);  // undo the live changes
  }
  ed.hide();
  ed.setParent(nullptr);
  ed.SetAssociate(nullptr);
  ed.Hooks.onEnd = nullptr;
  ed.Hooks.onTabExit = nullptr;
  if (tab) {
    QWidget* next = shift ? TabPrev : TabNext;
    if (next) SendLeftPress(next);
  }
}

void TNumLabelEdit::enterEvent(QEnterEvent* e) {
  TNumLabel::enterEvent(e);
  if (!FHovered && EnterControl(this)) {
    FHovered = true;
    FOldCursor = cursor();
    setCursor(Qt::IBeamCursor);
  }
}
void TNumLabelEdit::leaveEvent(QEvent* e) {
  TNumLabel::leaveEvent(e);
  if (FHovered) {
    FHovered = false;
    setCursor(FOldCursor);
  }
}
void TNumLabelEdit::paintEvent(QPaintEvent*) {
  paintLabelText(this, true);
}

void SendLeftPress(QWidget* target) {
  const QPointF mid(target->width() / 2.0, target->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, mid, target->mapToGlobal(mid), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

}  // namespace zv
