// For a command that builds its result aside before it changes the document: whether
// any work since the watch began went on without memory it could not get (a block or
// table left out, a flat buffer not made, a builder that gave up), which leaves holes in
// what was built. Such a result is refused whole rather than kept.
#pragma once
#include <cstdint>
#include <new>

#include "pixels/PixelMemory.h"
#include "pixels/blocks.h"

namespace zv {

class CShortfallWatch {
 public:
  CShortfallWatch() : FBlocks(memoryShortfalls()), FFlat(pixmem::flatShortfalls()) {}
  bool seen() const { return memoryShortfalls() != FBlocks || pixmem::flatShortfalls() != FFlat; }
  // Ends the command as out of memory (its guard says so) when memory ran short.
  void throwIfSeen() const {
    if (seen()) throw std::bad_alloc();
  }

 private:
  uint64_t FBlocks, FFlat;
};

}  // namespace zv
