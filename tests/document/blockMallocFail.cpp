// A C allocator that refuses the n-th request of a pixel-block size once armed: block
// memory is taken with malloc, which the operator new hook of the out-of-memory tests
// never reaches. Linked only where no sanitizer brings its own allocator.
#include <cstddef>

extern "C" void* __libc_malloc(size_t);

namespace zvtest {
// The test's: requests of a block size still allowed before one is refused (negative:
// none armed), and whether one was.
extern thread_local long g_blockMallocAllowed;
extern thread_local bool g_blockMallocFailed;
// Whether, once one is refused, every later one is too (memory that stays short).
extern thread_local bool g_blockMallocSticky;
// Whether requests of every size count, not those of a block's only.
extern thread_local bool g_blockMallocAnySize;
}  // namespace zvtest

// Tells the test that requests can be refused.
extern "C" bool zvBlockMallocHooked() {
  return true;
}

namespace {
// The bytes of a block of a layer (32, 16, 8, 4, 2 pixels of 4 bytes) or of a mask level
// (64, 32, 16, 8, 4 pixels of 1 byte).
bool blockSized(size_t n) {
  return n == 4096 || n == 1024 || n == 256 || n == 64 || n == 16;
}
}  // namespace

extern "C" void* malloc(size_t n) {
  using namespace zvtest;
  if (g_blockMallocAllowed >= 0 && (g_blockMallocAnySize || blockSized(n))) {
    if (g_blockMallocAllowed == 0) {
      if (!g_blockMallocSticky) g_blockMallocAllowed = -1;
      g_blockMallocFailed = true;
      return nullptr;
    }
    --g_blockMallocAllowed;
  }
  return __libc_malloc(n);
}
