#include "ui/PopBase.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcutEvent>
#include <algorithm>

#include "ui/Appearance.h"
#include "ui/zVUI.h"

namespace zv {

bool IsModalFormShowing() {
  return QApplication::activeModalWidget() != nullptr;
}

QRect FitRectToMonitor(const QRect& r, const QRect& m) {
  QRect out = r;
  if (out.right() > m.right()) out.moveRight(m.right());
  if (out.bottom() > m.bottom()) out.moveBottom(m.bottom());
  if (out.left() < m.left()) out.moveLeft(m.left());
  if (out.top() < m.top()) out.moveTop(m.top());
  return out;
}

QRect PlaceRectBesideRect(const QRect& r, const QRect& ex, const QRect& m) {
  QRect fitted = FitRectToMonitor(r, m);
  if (!fitted.intersects(ex)) return fitted;
  QRect below = fitted, above = fitted, right = fitted, left = fitted;
  below.moveTop(ex.bottom() + 1);
  above.moveBottom(ex.top() - 1);
  right.moveLeft(ex.right() + 1);
  left.moveRight(ex.left() - 1);
  for (const QRect& c : {below, above, right})
    if (m.contains(c)) return c;
  return left;
}

TBaseForm::TBaseForm(QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f) {
  QFont font = this->font();
  SetDefaultUIFont(font);
  setFont(font);
}

// ---- dialog base -----------------------------------------------------------------------

TDialogBaseForm::TDialogBaseForm(QWidget* parent) : QDialog(parent) {
  QFont font = this->font();
  SetDefaultUIFont(font);
  setFont(font);
  resize(320, 80);
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  ButtonOK = new QPushButton(tr("OK"), this);
  ButtonOK->setGeometry(216, 8, 88, 20);
  ButtonOK->setDefault(true);
  ButtonCancel = new QPushButton(tr("Cancel"), this);
  ButtonCancel->setGeometry(216, 40, 88, 20);
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    // An edit that commits on losing focus must have done so before the dialog closes.
    ButtonOK->setFocus();
    accept();
  });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  SetDialogMode(dmOKCancel);
}

void TDialogBaseForm::SetDialogMode(TDialogMode m) {
  if (m == FDialogMode) return;
  FDialogMode = m;
  ButtonCancel->setVisible(m == dmOKCancel);
}

void TDialogBaseForm::reject() {
  // With OK alone, Escape closes with OK.
  if (FDialogMode == dmOK)
    accept();
  else
    QDialog::reject();
}

// ---- pop-up base --------------------------------------------------------------------------

uint32_t (*TPopupBaseForm::Clock)() = steadyMilliseconds;

TPopupBaseForm::TPopupBaseForm(QWidget* parent)
    : TBaseForm(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus) {
  resize(200, 80);
  setAttribute(Qt::WA_ShowWithoutActivating);
}

TPopupBaseForm::~TPopupBaseForm() {
  if (FDown) {
    qApp->removeEventFilter(this);
    disconnect(FStateHook);
  }
  FDown = false;
}

void TPopupBaseForm::ShowPopUp(int X, int Y, const QRect* Exclude) {
  if (FDown) return;
  if (DragClose) {
    FDragging = true;
    FLastPos = QCursor::pos();
    FLastTime = Clock();
  }
  DoPopupOpen();
  FOpenModal = QApplication::activeModalWidget();
  FDown = true;
  FPopupResult = 0;
  qApp->installEventFilter(this);
  FStateHook =
      connect(qApp, &QGuiApplication::applicationStateChanged, this, &TPopupBaseForm::onApplicationState);
  LoadSettings();
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect monitor = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
  const QRect want(X, Y, width(), height());
  const QRect place =
      Exclude ? PlaceRectBesideRect(want, *Exclude, monitor) : FitRectToMonitor(want, monitor);
  setGeometry(place);
  show();
  setGeometry(place);  // the window system may move a window while showing it
  FPopupResult = 0;
}

bool TPopupBaseForm::ownsPressTarget(QWidget* w) const {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != FOpenModal) return true;  // opened after the pop-up, so from it
  for (QWidget* p = w ? w->window() : nullptr; p; p = p->parentWidget())
    if (p == this) return true;
  return false;
}

void TPopupBaseForm::ClosePopUp() {
  qApp->removeEventFilter(this);
  disconnect(FStateHook);
  hide();
  FDown = false;
  FDragging = false;
  DoPopupClose();
}

void TPopupBaseForm::CloseWithResult(int result) {
  if (!FDown) return;
  FPopupResult = result;
  ClosePopUp();
}

void TPopupBaseForm::onApplicationState(Qt::ApplicationState s) {
  FInModal = IsModalFormShowing();
  if (s != Qt::ApplicationActive && !FInModal) CloseWithResult(1);
}

namespace {
// Tab, Enter and Space close with 1, Escape with 2, whatever modifiers are held; 0 for
// any other key.
int closingResult(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      return 1;
    case Qt::Key_Escape:
      return 2;
    default:
      return 0;
  }
}
}  // namespace

bool TPopupBaseForm::eventFilter(QObject* o, QEvent* e) {
  if (!FDown) return false;
  if (e->type() == QEvent::Shortcut) {
    // Qt hands a shortcut to its QAction or QShortcut, not to a widget, and the key
    // never arrives as a key press: a closing key bound to a shortcut still closes.
    // While the pop-up is shown no shortcut fires, unless a modal dialog above it
    // owns the keyboard.
    FInModal = IsModalFormShowing();
    if (FInModal) return false;
    const QKeySequence seq = static_cast<QShortcutEvent*>(e)->key();
    if (seq.count() == 1)
      if (const int result = closingResult(seq[0].key())) CloseWithResult(result);
    return true;
  }
  if (!o->isWidgetType()) return false;
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      FInModal = IsModalFormShowing();
      // A dialog or menu opened from the pop-up (an item's editor, the set menu) belongs
      // to it: pressing there must not close the pop-up and free the list under the
      // dialog still running from it.
      if (ownsPressTarget(static_cast<QWidget*>(o))) return false;
      auto* m = static_cast<QMouseEvent*>(e);
      if ((m->button() == Qt::LeftButton || m->button() == Qt::RightButton) &&
          !frameGeometry().contains(m->globalPosition().toPoint()))
        CloseWithResult(1);
      return false;  // the press still reaches its window
    }
    case QEvent::MouseButtonRelease: {
      FInModal = IsModalFormShowing();
      if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton || FInModal) return false;
      if (DragClose && FDragging && Clock() - FLastTime >= DragCloseTime) {
        CloseWithResult(1);
      } else {
        DragClose = false;  // an early release leaves it open; a later click is needed
        FDragging = false;
      }
      return false;
    }
    case QEvent::KeyPress: {
      FInModal = IsModalFormShowing();
      if (FInModal) return false;
      if (const int result = closingResult(static_cast<QKeyEvent*>(e)->key())) CloseWithResult(result);
      return false;  // the key still reaches its window: Enter may press a default button
    }
    default:
      return false;
  }
}

// ---- progress dialog ---------------------------------------------------------------------

int ProgressPercent(int64_t v, int32_t steps) {
  const int64_t p = v * 100 / std::max(steps, 1);
  return p > 99 ? 100 : int(std::max<int64_t>(p, 0));
}

QString ProductCaption() {
  return QStringLiteral("Zelvane %1").arg(QStringLiteral(ZV_VERSION));
}

TProgressDlg::TProgressDlg(QWidget* parent)
    : TBaseForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setFixedSize(272, 88);
  Label1 = new QLabel(this);
  Label1->setGeometry(16, 12, 240, 13);
  Label2 = new QLabel(this);
  Label2->setGeometry(16, 36, 240, 13);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setGeometry(16, 60, 205, 15);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  Label3 = new QLabel(QStringLiteral("100%"), this);
  Label3->setGeometry(224, 61, 32, 13);
  Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TProgressDlg::refresh() {
  if (isVisible()) repaint();
}

void TProgressDlg::setCaption(const QString& t) {
  setWindowTitle(t.isEmpty() ? ProductCaption() : t);
  refresh();
}
void TProgressDlg::setMsg1(const QString& t) {
  Label1->setText(t);
  refresh();
}
void TProgressDlg::setMsg2(const QString& t) {
  Label2->setText(t);
  refresh();
}

bool TProgressDlg::start(QWidget* owner, int32_t stp, int32_t val, bool AShowTop) {
  ownerForm = owner;
  reset(stp, val);
  if (AShowTop) setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  if (owner) {
    // Centred on the owner's window: a document window may be a child of its frame,
    // whose geometry is not in screen coordinates.
    const QRect o = owner->window()->frameGeometry();
    move(o.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  refresh();
  return true;
}

int TProgressDlg::reset(int32_t stp, int32_t val) {
  steps = std::max(stp, 1);
  return setStep(val);
}

int TProgressDlg::setStep(int32_t v) {
  value = v;
  const int p = ProgressPercent(v, steps);
  ProgressBar1->setValue(p);
  Label3->setText(QStringLiteral("%1%").arg(p));
  refresh();
  return p;
}

int TProgressDlg::incStep(int32_t d) {
  return setStep(int32_t(int64_t(value) + d));
}

TProgressDlg* ShowProgressDlg(QWidget* AOwner, int32_t Steps, const QString& Msg1, const QString& Msg2,
                              bool StayOnTop) {
  TProgressDlg* dlg = nullptr;
  try {
    dlg = new TProgressDlg(AOwner);
    dlg->setCaption(QString());
    dlg->setMsg1(Msg1);
    dlg->setMsg2(Msg2);
    dlg->start(AOwner, Steps, 0, StayOnTop);
  } catch (...) {
    delete dlg;
    return nullptr;
  }
  return dlg;
}

}  // namespace zv
