#include "app/GuardedApplication.h"

#include <exception>
#include <new>

#include "document/Paper.h"
#include "platform/Texts.h"
#include "ui/MessageBox.h"

namespace zv {

bool CGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    sayLater(shownText(kErrMemText));
  } catch (const std::exception& e) {
    sayLater(std::string(shownText(kErrStdText)) + "\n" + e.what());
  }
  return false;
}

void CGuardedApplication::sayLater(std::string text) {
  if (m_saying) return;
  m_saying = true;
  QMetaObject::invokeMethod(
      this,
      [this, text = std::move(text)] {
        if (say)
          say(text);
        else
          ShowWarningBox(text);
        m_saying = false;
      },
      Qt::QueuedConnection);
}

}  // namespace zv
