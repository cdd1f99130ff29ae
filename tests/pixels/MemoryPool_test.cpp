#include "pixels/MemoryPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace zvt_pixels_MemoryPool_test {

namespace {

using zv::TMemoryPool;

bool inside(const void* p, size_t size, const uint8_t* lo, const uint8_t* hi) {
  const auto* b = static_cast<const uint8_t*>(p);
  return b >= lo && b + size <= hi;
}

TEST(MemoryPool, HandsOutWritableUnitsInOrderUntilTheRangeIsExhausted) {
  // An odd unit size: units straddle page boundaries and must still be fully writable.
  const size_t unit = 5000;
  TMemoryPool pool(12 * unit, unit);
  const size_t reserved = pool.reservedSize();
  ASSERT_GE(reserved, 12 * unit);
  EXPECT_EQ(reserved % pool.allocationGranularity(), 0u);

  std::vector<void*> units;
  while (void* p = pool.CommitBlock()) {
    units.push_back(p);
    std::memset(p, static_cast<int>(units.size()), unit);  // faults unless committed read-write
    ASSERT_LE(units.size(), reserved / unit);
  }
  ASSERT_EQ(units.size(), reserved / unit);
  const auto* base = static_cast<const uint8_t*>(units[0]);
  for (size_t i = 0; i < units.size(); i++) {
    EXPECT_EQ(static_cast<const uint8_t*>(units[i]), base + i * unit);
    EXPECT_TRUE(inside(units[i], unit, base, base + reserved));
    EXPECT_EQ(static_cast<const uint8_t*>(units[i])[unit - 1], static_cast<uint8_t>(i + 1));  // no overlap
  }
  EXPECT_EQ(pool.GetCommitSize(), units.size() * unit);
  EXPECT_EQ(pool.CommitBlock(), nullptr);  // exhausted, and no more ranges without asking
}

TEST(MemoryPool, GivenBackUnitsAreReusedFirstAndDoubleReleaseIsRefused) {
  const size_t unit = 4096;
  TMemoryPool pool(8 * unit, unit);
  void* a = pool.CommitBlock();
  void* b = pool.CommitBlock();
  void* c = pool.CommitBlock();
  ASSERT_TRUE(a && b && c);
  std::memset(b, 0x5A, unit);

  EXPECT_TRUE(pool.DecommitBlock(b));
  EXPECT_FALSE(pool.DecommitBlock(b));  // already given back
  int local = 0;
  EXPECT_FALSE(pool.DecommitBlock(&local));  // never handed out
  EXPECT_FALSE(pool.DecommitBlock(nullptr));
  EXPECT_EQ(pool.GetCommitSize(), 3 * unit);  // a given-back unit stays committed

  EXPECT_TRUE(pool.DecommitBlock(a));
  EXPECT_EQ(pool.CommitBlock(), b);  // the first given back comes out first, still committed
  EXPECT_EQ(static_cast<uint8_t*>(b)[unit - 1], 0x5A);
  EXPECT_EQ(pool.CommitBlock(), a);
  void* d = pool.CommitBlock();  // then new units again
  EXPECT_NE(d, nullptr);
  EXPECT_EQ(std::set<void*>({a, b, c, d}).size(), 4u);
  EXPECT_EQ(pool.GetCommitSize(), 4 * unit);
}

TEST(MemoryPool, ManyUnitsSpanSeveralSubListsAndStayFindable) {
  const size_t unit = 64;
  const size_t count = 2500;  // three sub-lists of 1024
  TMemoryPool pool(count * unit, unit);
  std::vector<void*> units;
  for (size_t i = 0; i < count; i++) {
    void* p = pool.CommitBlock();
    ASSERT_NE(p, nullptr);
    units.push_back(p);
  }
  EXPECT_TRUE(pool.DecommitBlock(units[2400]));  // from the third sub-list
  EXPECT_TRUE(pool.DecommitBlock(units[10]));    // from the first
  EXPECT_EQ(pool.CommitBlock(), units[2400]);
  EXPECT_EQ(pool.CommitBlock(), units[10]);
  for (void* p : units) EXPECT_TRUE(pool.DecommitBlock(p));
  EXPECT_EQ(pool.GetCommitSize(), count * unit);
}

TEST(MemoryPool, ExhaustedRangeGrowsOnlyWhenAskedAndReleaseForgetsEverything) {
  const size_t unit = 8192;
  TMemoryPool pool(2 * unit, unit);
  ASSERT_NE(pool.CommitBlock(), nullptr);
  ASSERT_NE(pool.CommitBlock(), nullptr);
  EXPECT_EQ(pool.CommitBlock(), nullptr);
  void* more = pool.CommitBlock(4 * unit);  // reserves a further range first
  ASSERT_NE(more, nullptr);
  std::memset(more, 1, unit);
  EXPECT_EQ(pool.reservedSize(), 6 * unit);
  for (int i = 0; i < 3; i++) EXPECT_NE(pool.CommitBlock(), nullptr);
  // A further range too small for one unit gives nothing.
  EXPECT_EQ(pool.CommitBlock(unit / 2), nullptr);
  EXPECT_TRUE(pool.DecommitBlock(more));

  EXPECT_TRUE(pool.ReleaseAllBlock());
  EXPECT_EQ(pool.reservedSize(), 0u);
  // The released units are gone: none may be handed out again.
  EXPECT_EQ(pool.GetCommitSize(), 0u);
  EXPECT_EQ(pool.CommitBlock(), nullptr);
  EXPECT_FALSE(pool.DecommitBlock(more));
  // The pool can start over with a new range.
  void* fresh = pool.CommitBlock(unit);
  ASSERT_NE(fresh, nullptr);
  std::memset(fresh, 2, unit);
}

TEST(MemoryPool, WithoutAUnitSizeNothingIsHandedOut) {
  TMemoryPool pool;
  EXPECT_NE(pool.ReserveMemory(1 << 16), nullptr);
  EXPECT_EQ(pool.CommitBlock(), nullptr);
  EXPECT_EQ(pool.CommitBlock(1 << 16), nullptr);
  EXPECT_EQ(pool.GetCommitSize(), 0u);
  EXPECT_EQ(pool.ReserveMemory(0), nullptr);
  TMemoryPool huge(SIZE_MAX - 10, 4096);  // cannot be reserved: the pool stays empty
  EXPECT_EQ(huge.reservedSize(), 0u);
  EXPECT_EQ(huge.CommitBlock(), nullptr);
}

}  // namespace

}  // namespace zvt_pixels_MemoryPool_test
