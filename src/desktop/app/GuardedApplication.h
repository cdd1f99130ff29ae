// The desktop program's application object. Menu commands, playback steps and the merge
// thread catch their own failures; this is the net under every other event (a stroke, a
// drop, a handed-over file, a repaint, an Apply), so that memory running out there ends
// that one step with a message instead of the whole program and every unsaved document
// with it.
#pragma once
#include <QApplication>
#include <functional>
#include <string>

namespace zv {

class CGuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;

  // How the failure is said, once the failed event is behind us (a warning box).
  std::function<void(const std::string&)> say;

 private:
  // Said later: a box opened inside a paint or a mouse event would run a nested loop
  // there. Failures that come while one is waiting to be said add nothing. Where even
  // the call to say it finds no memory, it waits unsaid and the next event tries again:
  // the net itself never fails.
  void sayPending() noexcept;
  bool m_saying = false;
  bool m_unsaid = false;
  std::string m_unsaidText;  // empty: the lack of memory
};

}  // namespace zv
