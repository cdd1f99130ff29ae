// The same memory handling on both sides of a pair, for the results that are large
// pictures. Our pictures of a few megabytes and more come from the page mapper, and one
// that goes away is kept for the next picture of about its size (its pages already made,
// cleared on reuse); a peer that allocates afresh each run pays a page fault for every
// page where ours pays none. A pair that times such results runs in one of two modes:
//  - fresh: ours lets go of the kept mappings before each run (untimed), the peer's
//    buffer comes from a new mapping each run (the heap below our mapping threshold), so
//    both make their pages; a buffer the peer writes whole has its pages made ahead the
//    way ours makes a picture it is about to write whole (pixmem::prepareWholeWrite:
//    large pages where a whole one fits, every page in one call), so that neither side
//    pays a small page's fault per 4 KB where the other does not;
//  - reused: ours keeps its mappings between runs as it does in the program, the peer
//    keeps its buffer (cleared where its result must start cleared, as ours is).
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pixels/PixelMemory.h"

namespace zvbench {

enum class Memory { fresh = 0, reused = 1 };

inline const char* memoryName(Memory m) { return m == Memory::fresh ? "fresh" : "reused"; }

// Before our side's run.
inline void prepareOurs(Memory m) {
  if (m == Memory::fresh) zv::pixmem::releaseKeptMappings();
}

// The peer's result buffer under the pair's mode.
class PeerBuffer {
 public:
  explicit PeerBuffer(Memory m) : mode_(m) {}
  PeerBuffer(const PeerBuffer&) = delete;
  PeerBuffer& operator=(const PeerBuffer&) = delete;
  ~PeerBuffer() {
    if (mode_ == Memory::reused) drop();
  }

  // `bytes` of memory for one run; zeroed when asked (fresh pages and calloc are zeroed
  // already), else about to be written whole. Null when none can be had.
  uint8_t* take(size_t bytes, bool zeroed) {
    if (mode_ == Memory::reused && p_ && bytes <= n_) {
      if (zeroed) std::memset(p_, 0, bytes);
      return p_;
    }
    drop();
    if (bytes >= zv::pixmem::mapThreshold()) {
      void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) return nullptr;
      p_ = static_cast<uint8_t*>(p), mapped_ = true;
      if (!zeroed) zv::pixmem::prepareWholeWrite(p_, bytes);
    } else {
      p_ = static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes)), mapped_ = false;
    }
    n_ = p_ ? bytes : 0;
    return p_;
  }
  // The end of a run: a fresh buffer goes back, a reused one stays.
  void give() {
    if (mode_ == Memory::fresh) drop();
  }

 private:
  void drop() {
    if (!p_) return;
    if (mapped_)
      munmap(p_, n_);
    else
      std::free(p_);
    p_ = nullptr, n_ = 0;
  }
  Memory mode_;
  uint8_t* p_ = nullptr;
  size_t n_ = 0;
  bool mapped_ = false;
};

}  // namespace zvbench
