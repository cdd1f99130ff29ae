// Fixed-size memory units carved from large reserved ranges of address space: a
// range is reserved once, units are committed one after another from its start,
// and units given back are kept committed and handed out again first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv {

class TMemoryPool {
 public:
  TMemoryPool();
  // Reserves reserveSize rounded up to the allocation granularity, for units of unitSize bytes.
  TMemoryPool(size_t reserveSize, size_t unitSize);
  ~TMemoryPool();
  TMemoryPool(const TMemoryPool&) = delete;
  TMemoryPool& operator=(const TMemoryPool&) = delete;

  // Reserves address space (nothing committed) and makes it the current range;
  // nullptr on failure.
  void* ReserveMemory(size_t reserveSize);
  // A unit: a given-back one first, else the next one of the current range,
  // committed read-write; nullptr when the range is exhausted or the commit fails.
  void* CommitBlock();
  // As CommitBlock, but reserves a further range of reserveSize bytes first when
  // the current one is exhausted.
  void* CommitBlock(size_t reserveSize);
  // Takes a unit back (it stays committed); false when it is not one handed out.
  bool DecommitBlock(void* item);
  // Bytes of all units handed out or given back.
  size_t GetCommitSize() const;
  // Releases every range; all units become invalid. True when every release succeeded.
  bool ReleaseAllBlock();

  size_t reservedSize() const { return FReservedSize; }
  size_t unitSize() const { return FCommitUnitSize; }
  uint32_t allocationGranularity() const { return FAllocationGuranularity; }

 private:
  static constexpr size_t kSubListSize = 1024;

  struct SRange {
    void* start;
    size_t size;
  };
  std::vector<SRange> FReservedList;
  std::vector<std::vector<void*>> FCommittedList;  // sub-lists of at most 1024 units
  std::vector<void*> FDisusedList;
  uint8_t* FNextCommit = nullptr;
  size_t FReservedSize = 0;
  size_t FCommitUnitSize = 0;
  size_t FRemainingSize = 0;
  uint32_t FAllocationGuranularity = 0;
  uint32_t FPageSize = 0;

  void recordHandedOut(void* unit);
};

}  // namespace zv
