#include "pixels/blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "pixels/PixelMemory.h"
#include "pixels/vclUtil.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

const char* const kBlockOutOfMemoryText = "A fault from lack of memory";
const char* const kBlockMemoryFaultText = "A serious fault in memory";

namespace {

// Block memory of the power-of-two sizes from 16 bytes to 16 KB (the blocks of a layer,
// of its reduced levels and of masks) comes from slabs of 2 MB, each cut into blocks of
// one size, instead of from the general allocator. A filter's backup of a large layer and
// the reduced levels rebuilt after it take tens of thousands of blocks at once: from the
// heap each was a search through thousands of free chunks of a heap trimmed and grown
// again, and every new page a fault of its own. Here a block is a pointer popped or bumped
// under one lock, a slab that empties is kept (up to a bound) for the next blocks of any
// size, and a size that already holds several slabs has its new ones made whole in one
// call. Slabs are mapped only on demand (no address space is reserved
// ahead), so a process under a tight address-space limit still gets what fits; when a
// slab cannot be mapped the heap serves, as before. Under AddressSanitizer every block
// stays a heap allocation of its own, so that overruns are still caught.
class SBlockSlabs {
 public:
  static constexpr int kShift = 21;
  static constexpr size_t kBytes = size_t(1) << kShift;

  // nullptr: not a slab size, or no slab to be had (the caller tries the heap).
  void* take(size_t bytes) {
    const int c = classOf(bytes);
    if (c < 0) return nullptr;
    SClass& k = classes_[c];
    std::lock_guard<std::mutex> g(k.lock);
    SSlab* s = k.room;
    if (!s) {
      s = newSlab(c, k);
      if (!s) return nullptr;
    }
    void* p;
    if (s->free) {
      p = s->free;
      s->free = *static_cast<void**>(p);
    } else {
      p = s->base + size_t(s->bumped++) * s->unit;
    }
    ++s->live;
    if (!s->free && s->bumped == s->capacity) unlinkRoom(k, s);
    return p;
  }
  // False when p is not slab memory (the caller frees it).
  bool give(void* p) {
    SSlab* s = lookup(p);
    if (!s) return false;
    SClass& k = classes_[s->cls];
    bool empty;
    {
      std::lock_guard<std::mutex> g(k.lock);
      *static_cast<void**>(p) = s->free;
      s->free = p;
      empty = --s->live == 0;
      if (empty) {
        if (s->inRoom) unlinkRoom(k, s);
        --k.slabs;
      } else if (!s->inRoom) {
        linkRoom(k, s);
      }
    }
    if (empty) retire(s);
    return true;
  }
  // Every empty slab kept goes back to the system (an allocation failed).
  void drain() {
    std::vector<SSlab*> all;
    {
      std::lock_guard<std::mutex> g(spareLock_);
      all.swap(spare_);
    }
    for (SSlab* s : all) unmapSlab(s);
  }

 private:
  static constexpr int kClasses = 11;  // 16 .. 16384
  static constexpr size_t kMaxSpare = 48;  // empty slabs kept: 96 MB, and up to 512 MB
  static constexpr size_t kMaxLazySpare = 256;  // that the system may take back
  // A size that already holds this many slabs gets its new ones made whole at once (one
  // call instead of a fault per page); a few blocks of a new picture still make only the
  // pages they touch.
  static constexpr int kWholeSlabsFrom = 4;
  static constexpr int kTopBits = 13, kLeafBits = 47 - kShift - kTopBits;

  struct SSlab {
    uint8_t* base;
    int cls;
    uint32_t unit;
    uint32_t capacity;
    uint32_t bumped;  // blocks handed out from the start at least once
    uint32_t live;
    void* free;  // blocks given back, linked through their first bytes
    SSlab* prev;
    SSlab* next;
    bool inRoom;
    bool made;  // every page made (it may since have been given back lazily)
  };
  struct SClass {
    std::mutex lock;
    SSlab* room = nullptr;  // the slabs with a block to hand out
    int slabs = 0;
  };

  static int classOf(size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
    return -1;
#else
    for (int c = 0; c < kClasses; ++c)
      if (bytes == size_t(16) << c) return c;
    return -1;
#endif
  }
  void linkRoom(SClass& k, SSlab* s) {
    s->prev = nullptr;
    s->next = k.room;
    if (k.room) k.room->prev = s;
    k.room = s;
    s->inRoom = true;
  }
  void unlinkRoom(SClass& k, SSlab* s) {
    if (s->prev) s->prev->next = s->next;
    else k.room = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->inRoom = false;
  }
  SSlab* newSlab(int c, SClass& k) {
    SSlab* s = nullptr;
    {
      std::lock_guard<std::mutex> g(spareLock_);
      if (!spare_.empty()) {
        s = spare_.back();
        spare_.pop_back();
      }
    }
    if (!s) {
      s = mapSlab();
      if (!s) return nullptr;
    }
    s->cls = c;
    s->unit = uint32_t(16) << c;
    s->capacity = uint32_t(kBytes / s->unit);
    s->bumped = s->live = 0;
    s->free = nullptr;
    if (!s->made && k.slabs >= kWholeSlabsFrom) s->made = madvise(s->base, kBytes, MADV_POPULATE_WRITE) == 0;
    ++k.slabs;
    linkRoom(k, s);
    return s;
  }
  void retire(SSlab* s) {
    {
      std::lock_guard<std::mutex> g(spareLock_);
      // Past the first bound the system may take the pages back whenever it needs them
      // (they then read as zeros); until it does, they serve again without a fault.
      if (spare_.size() < kMaxLazySpare && (spare_.size() < kMaxSpare || madvise(s->base, kBytes, MADV_FREE) == 0)) {
        try {
          spare_.push_back(s);
          return;
        } catch (const std::bad_alloc&) {
        }
      }
    }
    unmapSlab(s);
  }
  SSlab* mapSlab() {
    auto* s = new (std::nothrow) SSlab{};
    if (!s) return nullptr;
    // Twice the size, then trimmed to an aligned slab, so that a block finds its slab
    // from its address.
    void* m = mmap(nullptr, 2 * kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
      delete s;
      return nullptr;
    }
    const uintptr_t a = uintptr_t(m), at = (a + kBytes - 1) & ~uintptr_t(kBytes - 1);
    if (at > a) munmap(m, at - a);
    if (at + kBytes < a + 2 * kBytes) munmap(reinterpret_cast<void*>(at + kBytes), a + 2 * kBytes - at - kBytes);
    s->base = reinterpret_cast<uint8_t*>(at);
    if (!record(s->base, s)) {
      munmap(s->base, kBytes);
      delete s;
      return nullptr;
    }
    return s;
  }
  void unmapSlab(SSlab* s) {
    record(s->base, nullptr);
    munmap(s->base, kBytes);
    delete s;
  }
  // The registry of slabs by address: two levels of 2^13 entries over 47-bit addresses.
  using Leaf = std::atomic<SSlab*>;
  bool record(const uint8_t* base, SSlab* s) {
    const uintptr_t i = uintptr_t(base) >> kShift;
    if (i >> (kTopBits + kLeafBits)) return false;
    std::atomic<Leaf*>& t = top_[i >> kLeafBits];
    Leaf* leaf = t.load(std::memory_order_acquire);
    if (!leaf) {
      std::lock_guard<std::mutex> g(spareLock_);
      leaf = t.load(std::memory_order_acquire);
      if (!leaf) {
        leaf = new (std::nothrow) Leaf[size_t(1) << kLeafBits]();
        if (!leaf) return false;
        t.store(leaf, std::memory_order_release);
      }
    }
    leaf[i & ((uintptr_t(1) << kLeafBits) - 1)].store(s, std::memory_order_release);
    return true;
  }
  SSlab* lookup(const void* p) const {
    const uintptr_t i = uintptr_t(p) >> kShift;
    if (i >> (kTopBits + kLeafBits)) return nullptr;
    const Leaf* leaf = top_[i >> kLeafBits].load(std::memory_order_acquire);
    return leaf ? leaf[i & ((uintptr_t(1) << kLeafBits) - 1)].load(std::memory_order_acquire) : nullptr;
  }

  SClass classes_[kClasses];
  std::mutex spareLock_;
  std::vector<SSlab*> spare_;
  std::atomic<Leaf*> top_[size_t(1) << kTopBits] = {};
};

// Never destroyed: blocks may be given back while the program ends.
SBlockSlabs& blockSlabs() {
  static SBlockSlabs* c = new SBlockSlabs;
  return *c;
}

// Tables from this size on come from the page mapper (or from the flat-buffer
// threshold, when tests lower that one).
constexpr uint64_t kMappedTableBytes = uint64_t(64) << 10;

sSize dibSize(const CDibCore* d) {
  return d ? sSize{d->m_dwWidth, d->m_dwHeight} : sSize{0, 0};
}

int32_t floorLog2(int32_t u) {
  int32_t s = 0;
  while (u > 1) {
    u >>= 1;
    ++s;
  }
  return s;
}

// Cuts the area of w by h pixels whose first pixel lies at (sx, sy) in a grid of
// the given unit into pieces that end at the grid's seams: bands from the top,
// pieces from the left. fn gets each piece as an offset into the area and a size.
template <class F>
void cutAtSeams(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t unit, int32_t mask, F fn) {
  if (unit <= 0) return;  // a store refused its block edge: no grid, and no end to the walk
  for (int32_t oy = 0; oy < h;) {
    const int32_t bh = std::min(h - oy, unit - ((sy + oy) & mask));
    for (int32_t ox = 0; ox < w;) {
      const int32_t bw = std::min(w - ox, unit - ((sx + ox) & mask));
      fn(ox, oy, bw, bh);
      ox += bw;
    }
    oy += bh;
  }
}

}  // namespace

// ---------------------------------------------------------------- life

CBlockImage::CBlockImage(int32_t w, int32_t h, int32_t b, int32_t u) {
  setBlockUnit(u);
  setImageSize(w, h, static_cast<uint32_t>(b));
}

CBlockImage::~CBlockImage() {
  freeBlocks();
}

void CBlockImage::setBlockUnit(int32_t u) {
  FUnitSize = {u, u};
  FBlockUnit = u;
  FBlockUnitMask = u - 1;
  FBlockShift = floorLog2(u);
}

void CBlockImage::setDefaultBlockUnit() {
  setBlockUnit(32);
}

void CBlockImage::setImageSize(int32_t w, int32_t h, uint32_t b) {
  FEnable = false;
  FPixelBytes = b;
  // A block's bytes must fit the record's 32-bit length; a larger unit gets none.
  const uint64_t bytes = uint64_t(std::max(FBlockUnit, 0)) * uint64_t(std::max(FBlockUnit, 0)) * b;
  FUnitBytes = bytes <= std::numeric_limits<uint32_t>::max() ? uint32_t(bytes) : 0;
  FImageSize = {w, h};
  FPSZ = &FImageSize;
  auto blocksOf = [&](int32_t n) -> int32_t {
    if (n <= 0 || FBlockUnit <= 0) return 0;
    return int32_t((int64_t(n) + FBlockUnit - 1) / FBlockUnit);
  };
  FRepSize = {blocksOf(w), blocksOf(h)};
  freeTable();
}

void CBlockImage::freeBlocks() {
  psBlockPack base = tableBase();
  while (!FCommitTable.empty()) {
    psBlockPack p = base + FCommitTable.back().index;
    decommitBlock(p);
    if (p->slot) CBlockImage::decommitBlock(p);  // an override that kept the memory
  }
  std::vector<SCommittedBlock>().swap(FCommitTable);
  freeTable();
}

bool CBlockImage::allocTable(int32_t count) {
  freeTable();
  const uint64_t bytes = uint64_t(count) * sizeof(SBlockPack);
  // A large table comes as zero pages, which already read as blank records and cost
  // nothing until a record is written; the heap would hand back written memory that
  // every record would have to be stored into. Eager fills store them all, as before.
  if (!pixmem::eagerFill() && bytes >= std::min(pixmem::mapThreshold(), kMappedTableBytes)) {
    if (uint8_t* mem = pixmem::mapPixels(bytes)) {
      FBlkArray = SDynArray{count, mem, int32_t(sizeof(SBlockPack))};
      FTableMapped = true;
      return true;
    }
  }
  if (!setDynArrayLength(FBlkArray, sizeof(SBlockPack), count)) return false;
  auto* p = getBlockBase();
  // Constructed, not assigned: an assignment would read the heap's old bytes first.
  for (int32_t i = 0; i < count; ++i) new (&p[i]) SBlockPack{sBGRA::fromU32(SBlockColor::kBlank), 0};
  return true;
}

void CBlockImage::freeTable() {
  FBlank.store(false, std::memory_order_relaxed);
  FUntouchedValue = SBlockColor::kBlank;
  FUntouchedEdge = SUntouchedEdge{};
  if (FTableMapped) {
    pixmem::unmapPixels(static_cast<uint8_t*>(FBlkArray.ptr), uint64_t(FBlkArray.num) * sizeof(SBlockPack));
    initDynArray(FBlkArray);
    FTableMapped = false;
  }
  freeDynArray(FBlkArray);
}

bool CBlockImage::buildBlockTable() {
  const int64_t count = int64_t(FRepSize.x) * FRepSize.y;
  if (count > std::numeric_limits<int32_t>::max() || FUnitBytes == 0) return false;
  if (count == 0) return true;
  if (!allocTable(int32_t(count))) return false;
  // A new table reads as blank records. Where the first record stays blank, every
  // record does (a store starts uniform), and the rest are left as they are: a large
  // table then costs nothing until something is stored in it.
  // A store whose records start at another value (a mask's) is left untouched the same
  // way, its records standing for that value until the first is handed out.
  auto* p = tableBase();
  for (int32_t i = 0; i < int32_t(count); ++i) {
    if (!initBlock(&p[i])) {
      freeBlocks();  // a half-built table would still answer lookups
      return false;
    }
    if (i == 0 && !p[0].committed() && !pixmem::eagerFill()) {
      FUntouchedValue = p[0].bgCol.u32();
      FUntouchedEdge = SUntouchedEdge{};
      p[0].bgCol = sBGRA::fromU32(SBlockColor::kBlank);
      FBlank.store(true, std::memory_order_release);
      break;
    }
  }
  return true;
}

void CBlockImage::leaveUntouched() const {
  static std::mutex lock;
  std::lock_guard<std::mutex> g(lock);
  if (!FBlank.load(std::memory_order_acquire)) return;
  psBlockPack p = tableBase();
  if (FUntouchedValue != SBlockColor::kBlank) {
    const SBlockColor c(sBGRA::fromU32(FUntouchedValue));
    for (int32_t i = 0; i < getBlockCount(); ++i) p[i].bgCol = c;
  }
  // The blocks reaching past the value's box take their pixels, as a written level's do.
  // Where no memory is left such a block stays uniform: its part inside still reads right.
  auto* self = const_cast<CBlockImage*>(this);
  const auto hold = [&](int32_t bx, int32_t by) {
    psBlockPack b = p + int64_t(by) * FRepSize.x + bx;
    if (!self->commitBlock(b)) return;
    auto* px = static_cast<uint32_t*>(blockAddr(b));
    for (int32_t y = 0; y < FBlockUnit; ++y)
      for (int32_t x = 0; x < FBlockUnit; ++x)
        px[int64_t(y) * FBlockUnit + x] = untouchedColorAt(bx * FBlockUnit + x, by * FBlockUnit + y);
  };
  if (FUntouchedEdge.heldColumn)
    for (int32_t by = 0; by < FRepSize.y; ++by) hold(FRepSize.x - 1, by);
  if (FUntouchedEdge.heldRow)
    for (int32_t bx = 0; bx < FRepSize.x - (FUntouchedEdge.heldColumn ? 1 : 0); ++bx) hold(bx, FRepSize.y - 1);
  FBlank.store(false, std::memory_order_release);
}

bool CBlockImage::Resize(int32_t w, int32_t h) {
  freeBlocks();
  FImageSize = {0, 0};
  FEnable = false;
  setImageSize(w, h, FPixelBytes);
  FEnable = buildBlockTable();
  return FEnable;
}

// ---------------------------------------------------------------- blocks

psBlockPack CBlockImage::seekBlockBP(int32_t x, int32_t y, bool need) {
  if (!isInsideSize(x, y, FRepSize.x, FRepSize.y)) return nullptr;
  const int64_t i = int64_t(y) * FRepSize.x + x;
  if (i >= getBlockCount()) return nullptr;  // the table was never built
  markWritten();
  psBlockPack p = tableBase() + i;
  if (need) commitBlock(p);
  return p;
}

TPoint CBlockImage::blockPos(const SBlockPack* p) const {
  const int32_t i = blockIndex(p);
  return {i % FRepSize.x, i / FRepSize.x};
}

sBox CBlockImage::blockBox(const SBlockPack* p) const {
  const TPoint b = blockPos(p);
  // A block of the grid starts inside the image, so these stay in range.
  const int32_t x = b.x * FBlockUnit, y = b.y * FBlockUnit;
  return {x, y, std::min(FBlockUnit, FImageSize.x - x), std::min(FBlockUnit, FImageSize.y - y)};
}

void CBlockImage::attachBlock(psBlockPack p, void* mem) {
  FCommitTable.push_back({mem, blockIndex(p)});
  p->slot = uint32_t(FCommitTable.size());
}

void* CBlockImage::detachBlock(psBlockPack p) {
  const size_t at = p->slot - 1;
  void* mem = FCommitTable[at].addr;
  // The last entry fills the hole, so that the table stays dense.
  const SCommittedBlock last = FCommitTable.back();
  FCommitTable.pop_back();
  if (at < FCommitTable.size()) {
    FCommitTable[at] = last;
    tableBase()[last.index].slot = uint32_t(at + 1);
  }
  p->slot = 0;
  return mem;
}

bool CBlockImage::commitBlock(psBlockPack pack) {
  if (pack->slot) return true;
  if (!owns(pack)) return false;
  void* mem = blockSlabs().take(size_t(FUnitBytes));
  if (!mem && !safeGetMem(mem, FUnitBytes)) {
    blockSlabs().drain();
    mem = blockSlabs().take(size_t(FUnitBytes));
    if (!mem) safeGetMem(mem, FUnitBytes);
  }
  if (mem) {
    try {
      attachBlock(pack, mem);
      return true;
    } catch (const std::bad_alloc&) {
      if (!blockSlabs().give(mem)) freeMem(mem);
    }
  }
  notice().showWarning(shownText(kBlockOutOfMemoryText));
  return false;
}

bool CBlockImage::decommitBlock(psBlockPack pack) {
  if (!pack->slot || !owns(pack)) return true;
  // Releasing memory cannot fail here, so the fault warning never shows.
  void* mem = detachBlock(pack);
  if (!blockSlabs().give(mem)) freeMem(mem);
  // An image that holds nothing any more gives the table back too.
  if (FCommitTable.empty()) std::vector<SCommittedBlock>().swap(FCommitTable);
  return true;
}

bool CBlockImage::blkpkCheckAll(const SBlockPack& pack, const sBox* box) const {
  if ((box->x & FBlockUnitMask) != 0 || (box->y & FBlockUnitMask) != 0) return false;
  const sBox b = blockBox(&pack);
  return box->w == b.w && box->h == b.h;
}

void CBlockImage::getValidateBlock(sRect& rect) const {
  rect = {FRepSize.x, FRepSize.y, 0, 0};
  for (const SCommittedBlock& c : FCommitTable) {
    const int32_t col = c.index % FRepSize.x, row = c.index / FRepSize.x;
    rect.x0 = std::min(rect.x0, col);
    rect.y0 = std::min(rect.y0, row);
    rect.x1 = std::max(rect.x1, col + 1);
    rect.y1 = std::max(rect.y1, row + 1);
  }
}

bool CBlockImage::copyBlockState(psBlockPack dst, const CBlockImage& srcImage, const SBlockPack* src) {
  bool ok;
  if (src->slot) {
    // The copy writes every byte of a new block, so the store's fill of it (all that
    // either store's commit adds) would only be written over: half the memory traffic
    // of a backup.
    ok = dst->slot || FUnitBytes > srcImage.FUnitBytes ? commitBlock(dst) : CBlockImage::commitBlock(dst);
    // Both stores share unit and pixel size; never copy more than either block holds.
    if (ok) std::memcpy(blockAddr(dst), srcImage.blockAddr(src), std::min(FUnitBytes, srcImage.FUnitBytes));
  } else {
    ok = decommitBlock(dst);
  }
  dst->bgCol = src->bgCol;
  return ok;
}

// ---------------------------------------------------------------- coordinates

bool CBlockImage::clipping(psRect r) const {
  return clipRectToSize(*r, FImageSize);
}

bool CBlockImage::clipping(psBox box) const {
  return clipBoxToSize(*box, FImageSize);
}

void CBlockImage::convToBlockOffset(psPos pos) const {
  pos->x &= FBlockUnitMask;
  pos->y &= FBlockUnitMask;
}

void alignBoxToUnit(psBox box, int32_t unit, int32_t mask) {
  const int32_t nx = box->x & ~mask, ny = box->y & ~mask;
  box->w = (box->x + box->w + unit - nx - 1) & ~mask;
  box->h = (box->y + box->h + unit - ny - 1) & ~mask;
  box->x = nx;
  box->y = ny;
}

void CBlockImage::convToBlockBound(psBox box) const {
  alignBoxToUnit(box, FBlockUnit, FBlockUnitMask);
}

// ---------------------------------------------------------------- walks

bool CBlockImage::filterArea(psBox box, uintptr_t v0, uintptr_t v1, fptrBlkFlt fnFlt) {
  if (!clipping(box)) return false;
  const sBox a = *box;
  cutAtSeams(a.x, a.y, a.w, a.h, FBlockUnit, FBlockUnitMask,
             [&](int32_t ox, int32_t oy, int32_t w, int32_t h) {
               sBox piece{a.x + ox, a.y + oy, w, h};
               fnFlt(this, &piece, v0, v1);
             });
  return true;
}

bool CBlockImage::effectAreaTo(CDibCore* dst, psPos dstPos, psBox srcBox, uintptr_t v0, uintptr_t v1,
                               fptrBlkEfctTo fnEffectTo) {
  if (!clipBltArea(dibSize(dst), FImageSize, *dstPos, *srcBox)) return false;
  const sBox a = *srcBox;
  const sPos d = *dstPos;
  cutAtSeams(a.x, a.y, a.w, a.h, FBlockUnit, FBlockUnitMask,
             [&](int32_t ox, int32_t oy, int32_t w, int32_t h) {
               sBox piece{a.x + ox, a.y + oy, w, h};
               sPos pos{d.x + ox, d.y + oy};
               fnEffectTo(dst, this, &pos, &piece, v0, v1);
             });
  return true;
}

bool CBlockImage::effectAreaFrom(CDibCore* src, psPos dstPos, psBox srcBox, uintptr_t v0, uintptr_t v1,
                                 fptrBlkEfctFrom fnEffectFrom) {
  if (!clipBltArea(FImageSize, dibSize(src), *dstPos, *srcBox)) return false;
  const sBox a = *srcBox;
  const sPos d = *dstPos;
  cutAtSeams(d.x, d.y, a.w, a.h, FBlockUnit, FBlockUnitMask,
             [&](int32_t ox, int32_t oy, int32_t w, int32_t h) {
               sBox piece{a.x + ox, a.y + oy, w, h};
               sPos pos{d.x + ox, d.y + oy};
               fnEffectFrom(this, src, &pos, &piece, v0, v1);
             });
  return true;
}

bool CBlockImage::effectArea(CBlockImage* src, psPos dstPos, psBox srcBox, uintptr_t v0, uintptr_t v1,
                             fptrBlkEfct fnEffect) {
  if (!src || !clipBltArea(FImageSize, src->FImageSize, *dstPos, *srcBox)) return false;
  const sBox a = *srcBox;
  const sPos d = *dstPos;
  // First at the source's seams, then each of those pieces at ours, so that every
  // piece lies inside one source block and one destination block.
  cutAtSeams(a.x, a.y, a.w, a.h, src->FBlockUnit, src->FBlockUnitMask,
             [&](int32_t sox, int32_t soy, int32_t sw, int32_t sh) {
               cutAtSeams(d.x + sox, d.y + soy, sw, sh, FBlockUnit, FBlockUnitMask,
                          [&](int32_t ox, int32_t oy, int32_t w, int32_t h) {
                            sBox piece{a.x + sox + ox, a.y + soy + oy, w, h};
                            sPos pos{d.x + sox + ox, d.y + soy + oy};
                            fnEffect(this, src, &pos, &piece, v0, v1);
                          });
             });
  return true;
}

// ---------------------------------------------------------------- whole blocks

bool CBlockImage::simpleCopy(CBlockImage* src) {
  if (!src || !isEnable() || !src->isEnable()) return false;
  const int32_t cols = std::min(FRepSize.x, src->FRepSize.x);
  const int32_t rows = std::min(FRepSize.y, src->FRepSize.y);
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t col = 0; col < cols; ++col) {
      psBlockPack d = seekBlockBP(col, row, false);
      psBlockPack s = src->seekBlockBP(col, row, false);
      if (!d || !s) continue;
      if (!copyBlockState(d, *src, s)) return false;
    }
  }
  return true;
}

template <class F>
bool CBlockImage::forBlockPairs(CBlockImage* src, psPos dpos, psBox box, F pairFn) {
  if (!src || !isEnable() || !src->isEnable()) return false;
  if (!clipBltArea(FImageSize, src->FImageSize, *dpos, *box)) return false;
  convToBlockBound(box);
  const int32_t sx = box->x >> FBlockShift, sy = box->y >> FBlockShift;
  const int32_t dx = dpos->x >> FBlockShift, dy = dpos->y >> FBlockShift;
  const int32_t cols = box->w >> FBlockShift, rows = box->h >> FBlockShift;
  for (int32_t j = 0; j < rows; ++j) {
    for (int32_t i = 0; i < cols; ++i) {
      // A widened box may reach past either grid; such pairs have no blocks.
      psBlockPack d = seekBlockBP(dx + i, dy + j, false);
      psBlockPack s = src->seekBlockBP(sx + i, sy + j, false);
      if (d && s && !pairFn(d, s)) return false;
    }
  }
  return true;
}

bool CBlockImage::simpleCopy(CBlockImage* src, psPos dpos, psBox box) {
  return forBlockPairs(src, dpos, box, [&](psBlockPack d, psBlockPack s) { return copyBlockState(d, *src, s); });
}

bool CBlockImage::SwapImage(CBlockImage* src, psPos pos, psBox box) {
  if (!src) return false;
  // Memory moves between the two tables, so each is first given room for every
  // block that will come to it: once the exchange starts, nothing can fail.
  sPos p0 = *pos;
  sBox b0 = *box;
  size_t toUs = 0, toSrc = 0;
  if (!forBlockPairs(src, &p0, &b0, [&](psBlockPack d, psBlockPack s) {
        toUs += !d->slot && s->slot;
        toSrc += d->slot && !s->slot;
        return true;
      }))
    return false;
  try {
    FCommitTable.reserve(FCommitTable.size() + toUs);
    src->FCommitTable.reserve(src->FCommitTable.size() + toSrc);
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kBlockOutOfMemoryText));
    return false;
  }
  return forBlockPairs(src, pos, box, [&](psBlockPack d, psBlockPack s) {
    std::swap(d->bgCol, s->bgCol);
    if (d->slot && s->slot) {
      std::swap(FCommitTable[d->slot - 1].addr, src->FCommitTable[s->slot - 1].addr);
    } else if (d->slot) {
      src->attachBlock(s, detachBlock(d));
    } else if (s->slot) {
      attachBlock(d, src->detachBlock(s));
    }
    return true;
  });
}

}  // namespace zv
