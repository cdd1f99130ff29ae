// Batches of the kept block memory, for the passes that take or give tens of thousands of
// blocks of one size in a row.
#pragma once
#include <cstddef>

namespace zv {

// While one lives, the kept block memory of its size that this thread takes and gives goes
// through a small batch of its own, taken from and given back to the shared store a
// hundred blocks at a time: a filter's backup, the reduced levels rebuilt after it and the
// undo step it drops take and give tens of thousands of blocks one after another, each a
// lock and an unlock otherwise. What the batch holds at its end goes back to the store.
// A run inside another on the same thread leaves the outer one in charge.
class CBlockMemoryRun {
 public:
  explicit CBlockMemoryRun(size_t blockBytes) noexcept;
  ~CBlockMemoryRun();
  CBlockMemoryRun(const CBlockMemoryRun&) = delete;
  CBlockMemoryRun& operator=(const CBlockMemoryRun&) = delete;

  static constexpr int kBatch = 128;

  // The batch itself, which only the block store reads and writes.
  size_t bytes_ = 0;
  bool active_ = false;
  int count_ = 0;
  void* held_[kBatch];
};

}  // namespace zv
