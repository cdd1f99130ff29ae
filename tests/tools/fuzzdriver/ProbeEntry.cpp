// A reader for the plain fuzz driver's own test: each hostile input does one thing the
// driver must catch (an allocation past the budget, a crash); anything else is read
// quietly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
bool starts(const uint8_t* d, size_t n, const char* tag) { return n >= 4 && std::memcmp(d, tag, 4) == 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHuge = size_t(1536) << 20;
  if (starts(data, size, "MALL")) {
    void* volatile p = std::malloc(kHuge);
    std::free(p);
  } else if (starts(data, size, "NEW!")) {
    std::vector<uint8_t> v(kHuge);
  } else if (starts(data, size, "CALL")) {
    void* volatile p = std::calloc(kHuge / 16, 16);
    std::free(p);
  } else if (starts(data, size, "SEGV")) {
    volatile int* volatile p = nullptr;
    *p = 1;
  } else if (size == 2 && data[0] == 'Q' && data[1] == 0x80) {
    // Only a changed input reaches this: the seed is "Q\0".
    std::abort();
  }
  return 0;
}
