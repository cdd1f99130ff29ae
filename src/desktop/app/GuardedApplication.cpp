#include "app/GuardedApplication.h"

#include <exception>
#include <new>

#include "document/Paper.h"
#include "platform/Texts.h"
#include "ui/MessageBox.h"

namespace zv {

bool CGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    const bool done = QApplication::notify(receiver, event);
    if (m_unsaid) sayPending();
    return done;
  } catch (const std::bad_alloc&) {
    if (m_saying) return false;  // one is already waiting to be said
    m_unsaid = true;
  } catch (const std::exception& e) {
    if (m_saying) return false;
    m_unsaid = true;
    try {
      if (m_unsaidText.empty()) m_unsaidText = std::string(shownText(kErrStdText)) + "\n" + e.what();
    } catch (...) {
      m_unsaidText.clear();  // said as the lack of memory it is
    }
  }
  sayPending();
  return false;
}

void CGuardedApplication::sayPending() noexcept {
  if (m_saying) return;
  try {
    std::string text = m_unsaidText.empty() ? std::string(shownText(kErrMemText)) : m_unsaidText;
    QMetaObject::invokeMethod(
        this,
        [this, text = std::move(text)] {
          // Over however the box ends, a failure inside it included.
          struct SDone {
            bool& saying;
            ~SDone() { saying = false; }
          } done{m_saying};
          if (say)
            say(text);
          else
            ShowWarningBox(text);
        },
        Qt::QueuedConnection);
    m_saying = true;
    m_unsaid = false;
    m_unsaidText.clear();
  } catch (...) {
    // Still unsaid: the next event that gets through tries again.
  }
}

}  // namespace zv
