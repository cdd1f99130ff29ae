// The heap a test program takes, counted by its own C allocator (heapCounter.cpp), with a
// limit past which it refuses. Only the optimised test build links that allocator: under
// the sanitizers it would bypass theirs, and the sanitizer build links the test objects
// of the optimised one, so a test asks at run time whether the heap is counted.
#pragma once
#include <atomic>

namespace zvtest {

struct SHeapCount {
  std::atomic<long long>& inUse;
  std::atomic<long long>& peak;
  std::atomic<long long>& limit;  // negative: no limit
};

// Null where the counting allocator is not linked.
const SHeapCount* heapCount() __attribute__((weak));

}  // namespace zvtest
