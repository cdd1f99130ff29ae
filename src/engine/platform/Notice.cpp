/*
 * Routes warnings through one process-wide handler pointer, where null stands for the quiet
 * notice. The counting and routed notices install themselves when built and put back the pointer
 * they saw when destroyed, so nested ones must end in reverse order of their creation. The warn
 * helpers format a status and pass it to whichever handler is installed at that moment.
 */
#include "platform/Notice.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <utility>

#include "platform/DebugOut.h"
#include "platform/Texts.h"

namespace zv {
namespace {
CQuietNotice g_quiet;
std::atomic<INotice*> g_handler{nullptr};
std::mutex g_quietLock;
}  // namespace

void CQuietNotice::showWarning(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_quietLock);
  ++FCount;
  // A warning about a lack of memory may find none left to keep or print its words: it
  // is still counted, and the text kept is never an older one.
  try {
    FLast = text;
    debugOutput("warning: " + text + "\n");
  } catch (const std::bad_alloc&) {
    // If the assignment threw, an older text is still here and is dropped; if the debug line
    // threw, the new text is already stored and stays.
    if (FLast != text) FLast.clear();
  }
}

INotice& notice() {
  // Loaded once, so the null test and the returned reference use the same pointer even if another
  // thread installs a handler meanwhile.
  INotice* h = g_handler.load();
  return h ? *h : g_quiet;
}

void setNotice(INotice* handler) { g_handler.store(handler); }

CCountingNotice::CCountingNotice() : FPrevious(g_handler.load()) {
  setNotice(this);
}

CCountingNotice::~CCountingNotice() {
  setNotice(FPrevious);
}

void CCountingNotice::showWarning(const std::string& text) {
  ++FCount;
  (FPrevious ? *FPrevious : static_cast<INotice&>(g_quiet)).showWarning(text);
}

CRoutedNotice::CRoutedNotice(std::function<void(const std::string&)> route)
    : FRoute(std::move(route)), FPrevious(g_handler.load()) {
  setNotice(this);
}

CRoutedNotice::~CRoutedNotice() { setNotice(FPrevious); }

void warnStatus(const char* fmt, const char* word, int code) {
  char buf[256];
  std::snprintf(buf, sizeof buf, shownText(fmt), shownText(word), code);
  notice().showWarning(buf);
}

bool warnUnlessOk(const char* fmt, const char* word, int code) {
  if (code != 0) warnStatus(fmt, word, code);
  return code == 0;
}

bool warnUnlessRead(const char* what, int code) {
  return warnUnlessOk("Reading the %s failed (err=%d)", what, code);
}

bool warnUnlessSaved(const char* what, int code) {
  return warnUnlessOk("Saving the %s failed (err=%d)", what, code);
}

}  // namespace zv
