/*
 * Sends each warning to the handler last stored by setNotice or, while that is null, to a quiet
 * one that counts it, keeps its text and writes it to the debug output.
 */
#include "platform/Notice.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/DebugOut.h"

namespace zv {
namespace {
CQuietNotice g_quiet;
std::atomic<INotice*> g_handler{nullptr};
std::mutex g_quietLock;
}  // namespace

void CQuietNotice::showWarning(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_quietLock);
  ++m_count;
  m_last = text;
  debugOutput("warning: " + text + "\n");
}

INotice& notice() {
  INotice* h = g_handler.load();
  return h ? *h : g_quiet;
}

void setNotice(INotice* handler) { g_handler.store(handler); }

void warnStatus(const char* fmt, const char* word, int code) {
  char buf[256];
  // Text beyond 255 bytes is cut off.
  std::snprintf(buf, sizeof buf, fmt, word, code);
  notice().showWarning(buf);
}

}  // namespace zv
