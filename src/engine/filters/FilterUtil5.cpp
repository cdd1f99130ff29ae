#include "filters/FilterUtil5.h"

#include <algorithm>
#include <exception>
#include <new>
#include <thread>

#include "pixels/PixelMemory.h"

namespace zv {

bool TFilterThreadManager::add(Task t) {
  if (!t || m_tasks.size() >= kMaxTasks) return false;
  m_tasks.push_back(std::move(t));
  return true;
}

bool TFilterThreadManager::execute() {
  if (m_tasks.empty()) return false;
  std::vector<Task> tasks;
  tasks.swap(m_tasks);
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_running = int32_t(tasks.size());
    m_failed = false;
  }
  // The done step runs whatever way the task ends, so the wait below always ends: a
  // throwing task counts down like any other and marks the run failed.
  auto body = [this](Task& task) {
    bool ok = true;
    try {
      task();
    } catch (const std::bad_alloc&) {
      // Counted, so that the command refused for it can say it was memory.
      pixmem::noteFlatShortfall();
      ok = false;
    } catch (...) {
      ok = false;
    }
    std::lock_guard<std::mutex> g(m_lock);
    if (!ok) m_failed = true;
    if (--m_running == 0) m_done.notify_all();
  };
  // The calling thread takes the first task itself rather than sleeping while new threads
  // do all the work: on a busy machine a new thread waits its turn behind running ones,
  // and with every band on new threads two of them took as long as the caller alone.
  std::vector<std::thread> threads;
  size_t started = 1;
  try {
    threads.reserve(tasks.size());
    for (; started < tasks.size(); ++started) threads.emplace_back(body, std::ref(tasks[started]));
  } catch (...) {
    // No thread for this task (no memory for its stack, too many threads): it and those
    // after it run here, after the first. A band left out would leave its rows of the
    // target as they were, which callers that ignore the result cannot tell apart.
  }
  body(tasks[0]);
  for (size_t i = started; i < tasks.size(); ++i) body(tasks[i]);
  {
    std::unique_lock<std::mutex> g(m_lock);
    m_done.wait(g, [this] { return m_running <= 0; });
  }
  for (std::thread& t : threads) t.join();
  return !m_failed;
}

std::vector<int32_t> splitBands(int32_t begin, int32_t end, int32_t n) {
  n = std::max(n, 1);
  const int32_t span = std::max(end - begin, 0);
  const int32_t size = span / n;
  std::vector<int32_t> edges(size_t(n) + 1);
  int32_t at = begin;
  for (int32_t k = 0; k < n; ++k) {
    edges[size_t(k)] = at;
    at = std::min(at + size, end);
  }
  edges[size_t(n)] = std::max(end, begin);
  return edges;
}

}  // namespace zv
