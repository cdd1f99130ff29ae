// The counting C allocator of heapCounter.h; linked only into the optimised test build.
#include "heapCounter.h"

#include <cerrno>
#include <cstddef>
#include <malloc.h>

#include <atomic>

// Replaces the C allocation functions with wrappers over glibc's own entry points, keeping a
// running total of heap bytes. An allocating call is first checked against the limit, then its
// block's usable size is added; free subtracts the usable size again. Tests read the atomic
// counters, and set the limit, through references.
extern "C" void* __libc_malloc(size_t);
extern "C" void __libc_free(void*);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);

namespace {
std::atomic<long long> g_heapInUse{0}, g_heapPeak{0};
std::atomic<long long> g_heapLimit{-1};  // negative: no limit
const zvtest::SHeapCount g_count{g_heapInUse, g_heapPeak, g_heapLimit};
void heapNote(long long d) {
  const long long v = g_heapInUse += d;
  long long p = g_heapPeak;
  // A failed exchange reloads p, so the loop ends once another thread has stored a peak of at
  // least v.
  while (v > p && !g_heapPeak.compare_exchange_weak(p, v)) {
  }
}
bool heapRefuses(long long n) {
  const long long lim = g_heapLimit;
  // With limit 100 and 90 in use, 10 more passes and 11 is refused.
  return lim >= 0 && g_heapInUse + n > lim;
}
void* heapTaken(void* p) {
  if (p) heapNote((long long)malloc_usable_size(p));
  return p;
}
}  // namespace

extern "C" void* malloc(size_t n) {
  return heapRefuses((long long)n) ? nullptr : heapTaken(__libc_malloc(n));
}
extern "C" void free(void* p) {
  // The size must be read while the block is still allocated.
  if (p) heapNote(-(long long)malloc_usable_size(p));
  __libc_free(p);
}
extern "C" void* calloc(size_t a, size_t b) {
  return heapRefuses((long long)(a * b)) ? nullptr : heapTaken(__libc_calloc(a, b));
}
extern "C" void* realloc(void* q, size_t n) {
  // Read before the call, since q may no longer be valid after it.
  const long long old = q ? (long long)malloc_usable_size(q) : 0;
  if (heapRefuses((long long)n - old)) return nullptr;
  void* p = __libc_realloc(q, n);
  if (p) {
    // Subtracting first keeps the peak from counting old and new sizes together.
    heapNote(-old);
    heapTaken(p);
  }
  return p;
}
extern "C" void* aligned_alloc(size_t a, size_t n) {
  return heapRefuses((long long)n) ? nullptr : heapTaken(__libc_memalign(a, n));
}
extern "C" void* memalign(size_t a, size_t n) {
  return heapRefuses((long long)n) ? nullptr : heapTaken(__libc_memalign(a, n));
}
extern "C" int posix_memalign(void** out, size_t a, size_t n) {
  if (heapRefuses((long long)n)) return ENOMEM;
  void* p = heapTaken(__libc_memalign(a, n));
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

const zvtest::SHeapCount* zvtest::heapCount() {
  return &g_count;
}
