/*
 * Hands out equal-sized units from reserved address ranges that stay inaccessible until a unit is
 * committed. A unit moves between two records: the sub-lists of units handed out and the list of
 * units given back, which CommitBlock empties before it advances through the current range. Only
 * releasing the ranges returns memory to the system. There is no locking, so callers on several
 * threads must serialise their calls.
 */
#include "pixels/MemoryPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace zv {

namespace {
// Rounds up to a multiple of to, which must not be zero: 5000 with 4096 gives 9095 / 4096 = 2, so
// 8192.
size_t alignUp(size_t v, size_t to) {
  return (v + to - 1) / to * to;
}
}  // namespace

TMemoryPool::TMemoryPool() {
  const long page = sysconf(_SC_PAGESIZE);
  FPageSize = page > 0 ? static_cast<uint32_t>(page) : 4096u;
  // Address space is handed out in whole pages here.
  FAllocationGuranularity = FPageSize;
}

TMemoryPool::TMemoryPool(size_t reserveSize, size_t unitSize) : TMemoryPool() {
  FCommitUnitSize = unitSize;
  // Keeps the sum in alignUp from wrapping; a larger request leaves the pool without a range, and
  // CommitBlock then returns nullptr.
  if (reserveSize <= SIZE_MAX - FAllocationGuranularity)
    ReserveMemory(alignUp(reserveSize, FAllocationGuranularity));
}

TMemoryPool::~TMemoryPool() {
  ReleaseAllBlock();
}

void* TMemoryPool::ReserveMemory(size_t reserveSize) {
  if (reserveSize == 0) return nullptr;
  // Reserved without access; units become read-write only when committed.
  void* p = mmap(nullptr, reserveSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  try {
    FReservedList.push_back({p, reserveSize});
    FReservedSize += reserveSize;
    if (FCommitUnitSize != 0) {
      // Counts units over all ranges, so that giving a unit back need not allocate: 8 MiB in
      // 4096-byte units makes 2048 units and room for 3 sub-lists.
      const size_t units = FReservedSize / FCommitUnitSize;
      FDisusedList.reserve(units);
      FCommittedList.reserve(units / kSubListSize + 1);
    }
  } catch (...) {
    munmap(p, reserveSize);
    // The range is listed only if its own push succeeded and a later reserve threw; only then was
    // the size added too.
    if (!FReservedList.empty() && FReservedList.back().start == p) {
      FReservedList.pop_back();
      FReservedSize -= reserveSize;
    }
    return nullptr;
  }
  FRemainingSize = reserveSize;
  FNextCommit = static_cast<uint8_t*>(p);
  return p;
}

void TMemoryPool::recordHandedOut(void* unit) {
  for (auto& sub : FCommittedList) {
    if (sub.size() < kSubListSize) {
      sub.push_back(unit);
      return;
    }
  }
  FCommittedList.emplace_back();
  FCommittedList.back().reserve(kSubListSize);
  FCommittedList.back().push_back(unit);
}

void* TMemoryPool::CommitBlock() {
  if (FCommitUnitSize == 0) return nullptr;  // a pool made without a unit size has nothing to give
  try {
    if (!FDisusedList.empty()) {
      void* unit = FDisusedList.front();
      // Recorded before it leaves the disused list: if recording throws, the unit is still there
      // for the next call.
      recordHandedOut(unit);
      FDisusedList.erase(FDisusedList.begin());
      return unit;
    }
    if (FNextCommit == nullptr || FRemainingSize < FCommitUnitSize) return nullptr;
    // mprotect works on whole pages: commit every page the unit touches.
    const uintptr_t first = reinterpret_cast<uintptr_t>(FNextCommit) & ~(uintptr_t{FPageSize} - 1);
    // With 4096-byte pages and 6000-byte units, the second unit spans offsets 6000 to 12000, so
    // pages 1 and 2 are opened; page 1 already was.
    const uintptr_t last = reinterpret_cast<uintptr_t>(FNextCommit) + FCommitUnitSize;
    if (mprotect(reinterpret_cast<void*>(first), last - first, PROT_READ | PROT_WRITE) != 0) return nullptr;
    void* unit = FNextCommit;
    recordHandedOut(unit);
    FNextCommit += FCommitUnitSize;
    FRemainingSize -= FCommitUnitSize;
    return unit;
  } catch (...) {
    return nullptr;
  }
}

void* TMemoryPool::CommitBlock(size_t reserveSize) {
  if (FCommitUnitSize == 0) return nullptr;
  if (FDisusedList.empty() && (FNextCommit == nullptr || FRemainingSize < FCommitUnitSize)) {
    if (ReserveMemory(reserveSize) == nullptr) return nullptr;
  }
  return CommitBlock();
}

bool TMemoryPool::DecommitBlock(void* item) {
  if (item == nullptr) return false;
  for (auto& sub : FCommittedList) {
    auto it = std::find(sub.begin(), sub.end(), item);
    if (it != sub.end()) {
      try {
        // Added before the erase, so a failed allocation leaves the unit handed out.
        FDisusedList.push_back(item);
      } catch (...) {
        return false;
      }
      sub.erase(it);
      return true;
    }
  }
  return false;
}

size_t TMemoryPool::GetCommitSize() const {
  size_t units = FDisusedList.size();
  for (const auto& sub : FCommittedList) units += sub.size();
  return units * FCommitUnitSize;
}

bool TMemoryPool::ReleaseAllBlock() {
  bool ok = true;
  for (const SRange& r : FReservedList) {
    if (munmap(r.start, r.size) != 0) ok = false;
  }
  FReservedList.clear();
  FReservedSize = 0;
  // The units lived in the released ranges; handing any of them out again would
  // give memory that no longer exists.
  FCommittedList.clear();
  FDisusedList.clear();
  FNextCommit = nullptr;
  FRemainingSize = 0;
  return ok;
}

}  // namespace zv
