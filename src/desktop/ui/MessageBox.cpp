#include "ui/MessageBox.h"
#include "ui/ShownText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <new>

#include "platform/DebugOut.h"
#include "platform/zvConfig.h"

namespace zv {

namespace {

bool batchRun() {
  return zvConfig().renderMode || zvConfig().viewerMode;
}

QPointer<QWidget>& mainOwner() {
  static QPointer<QWidget> w;
  return w;
}

// Owner of a box: the given window, else the active one, else the main window (the
// desktop when none).
QWidget* ownerOf(QWidget* owner) {
  if (owner) return owner;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  if (QWidget* a = QApplication::activeWindow()) return a;
  return mainOwner();
}

QMessageBox::StandardButtons qtButtons(uint16_t b) {
  QMessageBox::StandardButtons r;
  if (b & mbYes) r |= QMessageBox::Yes;
  if (b & mbNo) r |= QMessageBox::No;
  if (b & mbOK) r |= QMessageBox::Ok;
  if (b & mbCancel) r |= QMessageBox::Cancel;
  return r;
}

int32_t modalResult(int qtResult) {
  switch (qtResult) {
    case QMessageBox::Yes:
      return mrYes;
    case QMessageBox::No:
      return mrNo;
    case QMessageBox::Ok:
      return mrOk;
    default:
      return mrCancel;
  }
}

bool haveGui() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// A box grows with its text, and a long list (a damaged file's warnings, one a line)
// would push its button below the screen: the box shows the first lines and how many
// more there are, and its details pane, which scrolls, holds the whole text.
constexpr int kShownLines = 10, kShownChars = 1200;

QString boundedBody(const QString& body, QString& details) {
  const QStringList lines = body.split('\n');
  qsizetype shown = 0, chars = 0;
  while (shown < lines.size() && shown < kShownLines && chars + lines[shown].size() <= kShownChars)
    chars += lines[shown++].size() + 1;
  if (shown == lines.size()) return body;
  details = body;
  QString text = lines.mid(0, std::max<qsizetype>(shown, 1)).join('\n');
  if (shown == 0) text = text.left(kShownChars) + QStringLiteral("\u2026");
  const qsizetype more = lines.size() - std::max<qsizetype>(shown, 1);
  if (more > 0) text += '\n' + QObject::tr("\u2026 and %1 more").arg(more);
  return text;
}

}  // namespace

void setMessageOwner(QWidget* mainWindow) {
  mainOwner() = mainWindow;
}

std::string warningCaption() {
  return trStd("Warning (") + kProductName + ")";
}

void ShowMessageBoxEx(const std::string& text, uint32_t type, QWidget* owner, const char* caption) {
  if (batchRun()) return;
  if (!haveGui()) return;
  const QString cap = QString::fromStdString(caption ? std::string(caption) : warningCaption());
  // The texts' second lines start with "\r" and four blanks; Qt wants a newline.
  QString body = QString::fromStdString(text);
  body.replace("\r\n", "\n").replace('\r', '\n');
  const QMessageBox::Icon icon = type == mbIconError     ? QMessageBox::Critical
                                 : type == mbIconWarning ? QMessageBox::Warning
                                                         : QMessageBox::Information;
  QString details;
  body = boundedBody(body, details);
  QMessageBox box(icon, cap, body, QMessageBox::Ok, ownerOf(owner));
  if (!details.isEmpty()) box.setDetailedText(details);
  box.exec();
}

void ErrorMessageBox(const std::string& text) {
  ShowMessageBoxEx(text, mbIconError, nullptr, nullptr);
}
void ShowWarningBox(const std::string& text) {
  ShowMessageBoxEx(text, mbIconWarning, nullptr, nullptr);
}

void CQueuedWarningNotice::showWarning(const std::string& text) {
  FPending.push_back(text);
  // Said at once where the box comes later: what waits for the box learns one is due.
  try {
    debugOutput("warning: " + text + "\n");
  } catch (const std::bad_alloc&) {
  }
  if (FScheduled || FShowing) return;
  FScheduled = true;
  QMetaObject::invokeMethod(qApp, [this] { showPending(); }, Qt::QueuedConnection);
}

void CQueuedWarningNotice::showPending() {
  FScheduled = false;
  if (FShowing) return;
  FShowing = true;
  while (!FPending.empty()) {
    const std::string text = std::move(FPending.front());
    FPending.pop_front();
    if (show) show(text);
  }
  FShowing = false;
}

int32_t batchAnswer(uint16_t buttons) {
  // Nobody can answer: take the choice that changes nothing.
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  return mrOk;
}

void ShowInfoBox(const std::string& text) {
  if (batchRun() || !haveGui()) return;
  QMessageBox::information(ownerOf(nullptr), QString::fromStdString(kProductName),
                           QString::fromStdString(text));
}

int32_t AskYesNoOrCancel(const std::string& text) {
  return ConfirmBox(text, mbYes | mbNo | mbCancel);
}

int32_t ConfirmBox(const std::string& text, uint16_t buttons, uint16_t defaultButton) {
  if (batchRun() || !haveGui()) return batchAnswer(buttons);
  if ((buttons & mbYesLosesWork) && !defaultButton) defaultButton = mbNo;
  const QMessageBox::StandardButtons all = qtButtons(buttons);
  const QMessageBox::StandardButton def =
      defaultButton ? QMessageBox::StandardButton(qtButtons(defaultButton & buttons).toInt())
                    : QMessageBox::NoButton;
  return modalResult(QMessageBox::question(ownerOf(nullptr), QString::fromStdString(kProductName),
                                           QString::fromStdString(text), all, def));
}

bool ShellOpenFile(const std::string& pathOrAddress) {
  const QString s = QString::fromStdString(pathOrAddress);
  if (s.startsWith("https://", Qt::CaseInsensitive)) return OpenWebPage(pathOrAddress);
  const QFileInfo fi(s);
  if (!fi.exists() || (fi.isFile() && fi.isExecutable())) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

bool OpenWebPage(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare("https", Qt::CaseInsensitive) != 0) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace zv
