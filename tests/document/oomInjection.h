// Makes the n-th allocation from now fail: the test sets g_allowed to n and reads
// g_failed afterwards (runFailingAt), or, counting the allocations of every thread,
// g_allowedAnyThread and g_failedAnyThread (runFailingAnywhereAt). Replaces the global
// allocation routines, so it is included by one file of a test program only.
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations still allowed before one fails; negative: no failure armed.
thread_local long g_allowed = -1;
thread_local bool g_failed = false;
// The same over the allocations of all threads together.
std::atomic<long> g_allowedAnyThread{-1};
std::atomic<bool> g_failedAnyThread{false};

void* allocate(std::size_t n) {
  if (g_allowed == 0) {
    g_allowed = -1;
    g_failed = true;
    throw std::bad_alloc();
  }
  if (g_allowed > 0) --g_allowed;
  if (g_allowedAnyThread.load(std::memory_order_relaxed) >= 0) {
    // Exactly one allocation takes the count from 0 to -1: that one fails.
    if (g_allowedAnyThread.fetch_sub(1) == 0) {
      g_failedAnyThread = true;
      throw std::bad_alloc();
    }
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

// One run of a command with its n-th allocation from now made to fail: what the
// command returned, whether the failure was met (false: it ran through), and whether
// the lack of memory escaped it.
struct SOomRun {
  bool ok = false, failed = false, escaped = false;
};

template <class F>
SOomRun runFailingAt(long n, F&& cmd) {
  SOomRun r;
  g_failed = false;
  g_allowed = n;
  try {
    r.ok = cmd();
  } catch (const std::bad_alloc&) {
    r.escaped = true;
  }
  g_allowed = -1;
  r.failed = g_failed;
  return r;
}

// As runFailingAt, the n-th allocation of any thread failing.
template <class F>
SOomRun runFailingAnywhereAt(long n, F&& cmd) {
  SOomRun r;
  g_failedAnyThread = false;
  g_allowedAnyThread = n;
  try {
    r.ok = cmd();
  } catch (const std::bad_alloc&) {
    r.escaped = true;
  }
  g_allowedAnyThread = -1;
  r.failed = g_failedAnyThread;
  return r;
}

}  // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
// Called when a constructor throws inside a nothrow new: the memory came from allocate.
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
