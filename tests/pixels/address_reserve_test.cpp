#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ZvTest.h"
#include "pixels/PixelMemory.h"
#include "pixels/channel.h"

namespace zvt_pixels_address_reserve_test {

using namespace zv;

namespace {

constexpr uint64_t kMB = uint64_t(1) << 20;

uint64_t addressSpaceInUse() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (f) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

TEST(AddressReserve, AQuarterOfTheLimitAndNeverLessThan256MB) {
  const struct {
    uint64_t limit, reserve;
  } cases[] = {
      {600 * kMB, 256 * kMB}, {1024 * kMB, 256 * kMB}, {2000 * kMB, 500 * kMB}, {8192 * kMB, 2048 * kMB}};
  for (const auto& c : cases) EXPECT_EQ(pixmem::addressReserve(c.limit), c.reserve) << c.limit / kMB << " MB";
}

// In a child process under a limit 1 GB above what it holds: with the reserve kept, what
// the engine asks for is refused once it would leave less than the reserve free, though the
// limit itself would grant it, and the space left stays there for others to take. Each
// failed check sets a bit of the exit code.
void allocateUnderALimit(bool keep) {
  pixmem::keepAddressReserve(keep);
  const uint64_t used = addressSpaceInUse();
  const uint64_t limit = used + 1024 * kMB;
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
  const rlimit lim{rlim_t(limit), old.rlim_max};
  if (used == 0 || setrlimit(RLIMIT_AS, &lim) != 0) std::_Exit(100);
  const uint64_t room = limit - pixmem::addressReserve(limit) - used;
  int failed = 0;
  // The room as the desktop's start reads it: what is left before the reserve, or no bound.
  const int64_t told = pixmem::addressRoom();
  if (keep ? std::llabs(told - int64_t(room)) > int64_t(16 * kMB) : told != INT64_MAX) failed |= 32;

  // Past the engine's room, inside the limit: a flat buffer and a flat image.
  uint8_t* over = pixmem::mapPixels(room + 64 * kMB);
  if ((over != nullptr) == keep) failed |= 1;
  if (over) pixmem::unmapPixels(over, room + 64 * kMB);
  TChannel image;
  if (image.Resize(int32_t((room + 64 * kMB) / 4096), 4096) == keep) failed |= 2;
  image.Resize(0, 0);

  // Inside the room: granted either way.
  uint8_t* inside = pixmem::mapPixels(room - 64 * kMB);
  if (!inside) failed |= 4;
  // Small requests, taken as granted, stop at the reserve too.
  std::vector<void*> taken;
  while (taken.size() < 1024 && pixmem::roomFor(kMB))
    if (void* p = std::malloc(size_t(kMB))) taken.push_back(p);
    else break;
  if (keep ? taken.size() > 64 : taken.size() < 64) failed |= 8;
  for (void* p : taken) std::free(p);
  // The reserve is still there for the rest of the process to take.
  void* others = std::malloc(size_t(200 * kMB));
  if (!others) failed |= 16;
  std::free(others);
  if (inside) pixmem::unmapPixels(inside, room - 64 * kMB);
  std::_Exit(failed);
}

TEST(AddressReserve, EngineAllocationsStopShortOfTheReserveUnderALimit) {
  if (zvtest::sanitized()) GTEST_SKIP() << "address-space limits do not mix with the sanitizers' shadow memory";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(allocateUnderALimit(true), testing::ExitedWithCode(0), "");
  // Without the reserve the same requests are the system's to grant.
  EXPECT_EXIT(allocateUnderALimit(false), testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace zvt_pixels_address_reserve_test
