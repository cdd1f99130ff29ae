// The worker threads of the threaded kernels. A manager collects one prepared task per
// band, starts them together and blocks the calling thread until the last one is done.
// Tasks never touch the document: they read and write flat buffers the kernel prepared.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace zv {

class TFilterThreadManager {
 public:
  using Task = std::function<void()>;
  // At most this many tasks in one manager; more are refused by add.
  static constexpr size_t kMaxTasks = 256;

  TFilterThreadManager() = default;
  TFilterThreadManager(const TFilterThreadManager&) = delete;
  TFilterThreadManager& operator=(const TFilterThreadManager&) = delete;

  // False (and nothing kept) for an empty task or a full list.
  bool add(Task t);
  size_t count() const { return m_tasks.size(); }
  // Runs the first task on the calling thread and every other on a thread of its own, and
  // waits for all of them; a task whose thread cannot be started runs on the calling thread
  // after the first. False with no tasks or when a task ends with an exception; in every
  // case each task has run, each started thread has finished when it returns, and the
  // list is empty.
  bool execute();

 private:
  std::vector<Task> m_tasks;
  std::mutex m_lock;
  std::condition_variable m_done;
  int32_t m_running = 0;
  bool m_failed = false;
};

// [begin, end) cut into n bands of (end - begin) / n, in order; the last band takes the
// remainder. Returns the n + 1 band edges.
std::vector<int32_t> splitBands(int32_t begin, int32_t end, int32_t n);

}  // namespace zv
