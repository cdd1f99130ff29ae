/*
 * Routes debug texts to a replaceable sink, or without one to standard error if the environment
 * allows it.
 */
#include "platform/DebugOut.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zv {
namespace {
std::mutex g_sinkLock;
DebugSink g_sink;
}  // namespace

void debugOutput(const std::string& text) {
  // The sink is copied under the lock but called outside it, so it may itself call debugOutput or
  // setDebugSink without a deadlock.
  DebugSink sink;
  {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    sink = g_sink;
  }
  if (sink) {
    sink(text);
    return;
  }
  // The environment is read once, at the first text without a sink.
  static const bool toStderr = std::getenv("ZV_DEBUG") != nullptr;
  if (toStderr) std::fputs(text.c_str(), stderr);
}

DebugSink setDebugSink(DebugSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkLock);
  DebugSink old = std::move(g_sink);
  g_sink = std::move(sink);
  return old;
}

}  // namespace zv
