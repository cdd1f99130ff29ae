#include "pixels/blocks.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "pixels/BlockMemoryRun.h"
#include "pixels/PixelMemory.h"
#include "pixels/vclUtil.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

const char* const kBlockOutOfMemoryText = "A fault from lack of memory";
const char* const kBlockMemoryFaultText = "A serious fault in memory";

namespace {

std::atomic<uint64_t> g_commitFailures{0};

// The run in charge on this thread, if any (CBlockMemoryRun).
thread_local CBlockMemoryRun* tlRun = nullptr;

// Block memory given back is kept for the next block of its size, up to a bound: a
// filter's backup of a large layer and the undo record it replaces give back and take
// tens of thousands of blocks at once, which the allocator would otherwise return to the
// system and fault in again page by page. Only whole powers of two from 16 bytes to
// 16 KB (the blocks of a layer and of its reduced levels, down to the 2 x 2 blocks of the
// last level) are kept: the last two levels hold two blocks of 64 and 16 bytes for each
// block of the layer, and given to the allocator in their tens of thousands at every
// command they made it give back and grow its heap, page faults included.
class SBlockCache {
 public:
  void* take(size_t bytes) {
    const int c = classOf(bytes);
    if (c < 0) return nullptr;
    CBlockMemoryRun* run = tlRun;
    if (run && run->bytes_ == bytes) {
      if (run->count_ == 0) run->count_ = takeSome(c, bytes, run->held_, CBlockMemoryRun::kBatch);
      return run->count_ > 0 ? run->held_[--run->count_] : nullptr;
    }
    void* p = nullptr;
    return takeSome(c, bytes, &p, 1) == 1 ? p : nullptr;
  }
  // False when the memory is not kept (the caller frees it). sized: p is known to have
  // been made for blocks of these bytes, whose size the allocator need not be asked
  // (a read of its head, a cache miss for every block of a store given back).
  bool give(void* p, size_t bytes, bool sized) {
    const int c = classOf(bytes);
    if (c < 0 || (!sized && malloc_usable_size(p) < bytes)) return false;
    CBlockMemoryRun* run = tlRun;
    if (run && run->bytes_ == bytes) {
      if (run->count_ == CBlockMemoryRun::kBatch) flush(*run);
      run->held_[run->count_++] = p;
      return true;
    }
    return giveSome(c, bytes, &p, 1) == 1;
  }
  // The run's batch back to the shared bins; what they cannot keep is freed.
  void flush(CBlockMemoryRun& run) {
    const int c = classOf(run.bytes_);
    if (c < 0 || run.count_ == 0) return;
    const int kept = giveSome(c, run.bytes_, run.held_, run.count_);
    for (int i = kept; i < run.count_; ++i) freeMem(run.held_[i]);
    run.count_ = 0;
  }
  // Everything kept goes back to the allocator (an allocation failed).
  void drain() {
    std::lock_guard<std::mutex> g(lock_);
    for (std::vector<void*>& v : bins_) {
      for (void* p : v) freeMem(p);
      std::vector<void*>().swap(v);
    }
    held_ = 0;
  }

 private:
  // Up to n blocks of class c under one lock, into out; how many.
  int takeSome(int c, size_t bytes, void** out, int n) {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<void*>& v = bins_[c];
    const int k = int(std::min(v.size(), size_t(n)));
    // In the bin's order, so that the run hands them out last first as the bin would.
    for (int i = 0; i < k; ++i) out[i] = v[v.size() - size_t(k) + size_t(i)];
    v.resize(v.size() - size_t(k));
    held_ -= size_t(k) * costOf(bytes);
    return k;
  }
  // The first of p's n blocks that the bins keep, under one lock; how many.
  int giveSome(int c, size_t bytes, void* const* p, int n) {
    std::lock_guard<std::mutex> g(lock_);
    const size_t room = held_ >= kMaxBytes ? 0 : (kMaxBytes - held_) / costOf(bytes);
    int k = int(std::min(room, size_t(n)));
    std::vector<void*>& v = bins_[c];
    try {
      v.reserve(v.size() + size_t(k));
    } catch (const std::bad_alloc&) {
      k = 0;
    }
    for (int i = 0; i < k; ++i) v.push_back(p[i]);
    held_ += size_t(k) * costOf(bytes);
    return k;
  }
  static constexpr size_t kMaxBytes = size_t(96) << 20;
  static constexpr int kClasses = 11;  // 16 .. 16384
  static int classOf(size_t bytes) {
    for (int c = 0; c < kClasses; ++c)
      if (bytes == size_t(16) << c) return c;
    return -1;
  }
  // What a kept block holds of the heap: its bytes, the allocator's head and rounding,
  // and its place in the bin, so that many small blocks stay within the bound too.
  static constexpr size_t costOf(size_t bytes) { return bytes + 24; }
  std::mutex lock_;
  std::vector<void*> bins_[kClasses];
  size_t held_ = 0;
};

// Never destroyed: blocks may be given back while the program ends.
SBlockCache& blockCache() {
  static SBlockCache* c = new SBlockCache;
  return *c;
}

// Whether any store has ever held memory made for another block size than its own: an
// exchange of blocks between stores of two sizes, a store given a new size while it held
// blocks. Until then the memory a store gives back goes to the cache without the
// allocator's word on its size (a read of its head, a cache miss for each of the tens of
// thousands of blocks of a backup or an undo step given back): every block was made for
// its store's size, by the cache or fresh. From then on every block is asked, for good:
// such memory can pass on from store to store by later exchanges of one size, so no
// store can be said to be rid of it again.
std::atomic<bool> gMixedBlockSizes{false};

void noteMixedBlockSizes() { gMixedBlockSizes.store(true, std::memory_order_release); }

// Tables from this size on come from the page mapper (or from the flat-buffer
// threshold, when tests lower that one).
constexpr uint64_t kMappedTableBytes = uint64_t(64) << 10;

// Mapped tables given back are kept for the next table of the same size, a few and small
// ones only: a filter command makes the tables of its backup and of the four reduced
// levels it keeps, and gives back as many with the undo step it replaces, every command.
// New, each cost a page fault for every page its records are first written on, and each
// one given back a mapping removed (the system flushing every processor's page tables);
// kept, a table is cleared to blank records with one pass over pages already made.
class STableCache {
 public:
  uint8_t* take(uint64_t bytes) {
    std::lock_guard<std::mutex> g(lock_);
    for (size_t i = kept_.size(); i-- > 0;) {
      if (kept_[i].bytes != bytes) continue;
      uint8_t* p = kept_[i].p;
      kept_.erase(kept_.begin() + ptrdiff_t(i));
      held_ -= bytes;
      return p;
    }
    return nullptr;
  }
  // False when the table is not kept (the caller gives it back).
  bool give(uint8_t* p, uint64_t bytes) {
    if (bytes > kMaxTableBytes) return false;
    std::lock_guard<std::mutex> g(lock_);
    if (kept_.size() >= kMaxTables || held_ + bytes > kMaxBytes) return false;
    try {
      kept_.push_back({p, bytes});
    } catch (const std::bad_alloc&) {
      return false;
    }
    held_ += bytes;
    return true;
  }
  void drain() {
    std::vector<SKept> out;
    {
      std::lock_guard<std::mutex> g(lock_);
      out.swap(kept_);
      held_ = 0;
    }
    for (const SKept& k : out) pixmem::unmapPixels(k.p, k.bytes);
  }

 private:
  // A layer of 8000 x 8000 pixels has a table of 500 KB.
  static constexpr uint64_t kMaxTableBytes = uint64_t(1) << 20;
  static constexpr uint64_t kMaxBytes = uint64_t(4) << 20;
  static constexpr size_t kMaxTables = 12;
  struct SKept {
    uint8_t* p;
    uint64_t bytes;
  };
  std::mutex lock_;
  std::vector<SKept> kept_;
  uint64_t held_ = 0;
};

// Never destroyed, as the block cache.
STableCache& tableCache() {
  static STableCache* c = new STableCache;
  return *c;
}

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

uint64_t memoryShortfalls() {
  return g_commitFailures.load(std::memory_order_relaxed);
}

void noteMemoryShortfall() {
  g_commitFailures.fetch_add(1, std::memory_order_relaxed);
}

void releaseCachedBlocks() {
  blockCache().drain();
  tableCache().drain();
}

// The run's address is kept only until its destructor clears it, which the compiler
// does not follow into the caller that holds the run.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
CBlockMemoryRun::CBlockMemoryRun(size_t blockBytes) noexcept : bytes_(blockBytes) {
  if (tlRun) return;
  active_ = true;
  tlRun = this;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

CBlockMemoryRun::~CBlockMemoryRun() {
  if (!active_) return;
  tlRun = nullptr;
  blockCache().flush(*this);
}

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
  if (!FCommitTable.empty()) noteMixedBlockSizes();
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
  CBlockMemoryRun run(FUnitBytes);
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
  return makeTable(count);
}

bool CBlockImage::makeTable(int32_t count) {
  const uint64_t bytes = uint64_t(count) * sizeof(SBlockPack);
  // A large table comes as zero pages, which already read as blank records and cost
  // nothing until a record is written; the heap would hand back written memory that
  // every record would have to be stored into. Eager fills store them all, as before.
  if (!pixmem::eagerFill() && bytes >= std::min(pixmem::mapThreshold(), kMappedTableBytes)) {
    if (uint8_t* kept = tableCache().take(bytes)) {
      std::memset(kept, 0, size_t(bytes));
      FBlkArray = SDynArray{count, kept, int32_t(sizeof(SBlockPack))};
      FTableMapped = true;
      return true;
    }
    if (uint8_t* mem = pixmem::mapPixels(bytes)) {
      FBlkArray = SDynArray{count, mem, int32_t(sizeof(SBlockPack))};
      FTableMapped = true;
      return true;
    }
  }
  if (!setDynArrayLength(FBlkArray, sizeof(SBlockPack), count)) return false;
  auto* p = tableBase();
  // Constructed, not assigned: an assignment would read the heap's old bytes first.
  for (int32_t i = 0; i < count; ++i) new (&p[i]) SBlockPack{sBGRA::fromU32(SBlockColor::kBlank), 0};
  return true;
}

void CBlockImage::freeTable() {
  FBlank.store(false, std::memory_order_relaxed);
  FTableToMake = 0;
  FTableFailed = false;
  FUntouchedValue = SBlockColor::kBlank;
  FUntouchedEdge = SUntouchedEdge{};
  if (FTableMapped) {
    auto* table = static_cast<uint8_t*>(FBlkArray.ptr);
    const uint64_t bytes = uint64_t(FBlkArray.num) * sizeof(SBlockPack);
    if (!tableCache().give(table, bytes)) pixmem::unmapPixels(table, bytes);
    initDynArray(FBlkArray);
    FTableMapped = false;
  }
  freeDynArray(FBlkArray);
}

bool CBlockImage::buildBlockTable() {
  const int64_t count = int64_t(FRepSize.x) * FRepSize.y;
  if (count > std::numeric_limits<int32_t>::max() || FUnitBytes == 0) return false;
  if (count == 0) return true;
  freeTable();
  // Every record of a new store starts as the first does (initBlock gives them all one
  // start). Where that is a uniform value, the store stands for it untouched and makes
  // no table until a record is handed out: a large empty mask or layer costs nothing
  // for its area, not even address space.
  if (!pixmem::eagerFill()) {
    SBlockPack first{sBGRA::fromU32(SBlockColor::kBlank), 0};
    if (!initBlock(&first)) return false;
    if (!first.committed()) {
      FUntouchedValue = first.bgCol.u32();
      FUntouchedEdge = SUntouchedEdge{};
      FTableToMake = int32_t(count);
      FBlank.store(true, std::memory_order_release);
      return true;
    }
  }
  if (!makeTable(int32_t(count))) return false;
  auto* p = tableBase();
  for (int32_t i = 0; i < int32_t(count); ++i) {
    if (!initBlock(&p[i])) {
      freeBlocks();  // a half-built table would still answer lookups
      return false;
    }
  }
  return true;
}

void CBlockImage::leaveUntouched() const {
  static std::mutex lock;
  std::lock_guard<std::mutex> g(lock);
  if (!FBlank.load(std::memory_order_acquire)) return;
  auto* self = const_cast<CBlockImage*>(this);
  if (!tableBase() && FTableToMake > 0) {
    // Without memory for the table the store stays untouched, still reading as its
    // value, and hands out no record until a later try finds the memory.
    if (!self->makeTable(FTableToMake)) {
      FTableFailed = true;
      g_commitFailures.fetch_add(1, std::memory_order_relaxed);
      notice().showWarning(shownText(kBlockOutOfMemoryText));
      return;
    }
    FTableToMake = 0;
    FTableFailed = false;
  }
  psBlockPack p = tableBase();
  if (FUntouchedValue != SBlockColor::kBlank) {
    const SBlockColor c(sBGRA::fromU32(FUntouchedValue));
    for (int32_t i = 0; i < getBlockCount(); ++i) p[i].bgCol = c;
  }
  // The blocks reaching past the value's box take their pixels, as a written level's do.
  // Where no memory is left such a block stays uniform: its part inside still reads right.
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
  markWritten();
  if (i >= getBlockCount()) return nullptr;  // the table was never built, or could not be made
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
  void* mem = blockCache().take(size_t(FUnitBytes));
  const auto fresh = [&] { return pixmem::roomFor(uint64_t(FUnitBytes)) && safeGetMem(mem, FUnitBytes); };
  if (!mem && !fresh()) {
    blockCache().drain();
    fresh();
  }
  if (mem) {
    try {
      attachBlock(pack, mem);
      return true;
    } catch (const std::bad_alloc&) {
      freeMem(mem);
    }
  }
  g_commitFailures.fetch_add(1, std::memory_order_relaxed);
  notice().showWarning(shownText(kBlockOutOfMemoryText));
  return false;
}

bool CBlockImage::decommitBlock(psBlockPack pack) {
  if (!pack->slot || !owns(pack)) return true;
  // Releasing memory cannot fail here, so the fault warning never shows.
  void* mem = detachBlock(pack);
  if (!blockCache().give(mem, size_t(FUnitBytes), !gMixedBlockSizes.load(std::memory_order_acquire))) freeMem(mem);
  // An image that holds nothing any more gives the table back too.
  if (FCommitTable.empty()) std::vector<SCommittedBlock>().swap(FCommitTable);
  return true;
}

void CBlockImage::reserveCommits(size_t blocks) noexcept {
  if (!FCommitTable.empty() || FCommitTable.capacity() >= blocks) return;
  try {
    FCommitTable.reserve(blocks);
  } catch (const std::bad_alloc&) {
  }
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

bool CBlockImage::simpleCopyDeferred(CBlockImage* src, std::vector<SByteCopy>& copies) {
  if (!src || !isEnable() || !src->isEnable()) return false;
  const int32_t cols = std::min(FRepSize.x, src->FRepSize.x);
  const int32_t rows = std::min(FRepSize.y, src->FRepSize.y);
  copies.reserve(copies.size() + size_t(cols) * size_t(std::max(rows, 0)));
  reserveCommits(src->FCommitTable.size());
  CBlockMemoryRun run(FUnitBytes);
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t col = 0; col < cols; ++col) {
      psBlockPack d = seekBlockBP(col, row, false);
      psBlockPack s = src->seekBlockBP(col, row, false);
      if (!d || !s) continue;
      if (s->slot) {
        // As copyBlockState: the store's fill of a new block would only be written over.
        if (!(d->slot || FUnitBytes > src->FUnitBytes ? commitBlock(d) : CBlockImage::commitBlock(d)))
          return false;
        copies.push_back(
            {blockAddr(d), src->blockAddr(s), size_t(std::min(FUnitBytes, src->FUnitBytes)), col, row});
      } else if (!decommitBlock(d)) {
        return false;
      }
      d->bgCol = s->bgCol;
    }
  }
  return true;
}

bool CBlockImage::exchangeBlockMemory(CBlockImage& other, int32_t col, int32_t row) {
  if (FUnitBytes != other.FUnitBytes || FPixelBytes != other.FPixelBytes) return false;
  psBlockPack a = seekBlockBP(col, row, false);
  psBlockPack b = other.seekBlockBP(col, row, false);
  if (!a || !b || !a->slot || !b->slot) return false;
  std::swap(FCommitTable[a->slot - 1].addr, other.FCommitTable[b->slot - 1].addr);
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

CBlockImage::ESwapRoom CBlockImage::reserveSwapRoom(CBlockImage* src, sPos pos, sBox box) {
  size_t toUs = 0, toSrc = 0;
  if (!forBlockPairs(src, &pos, &box, [&](psBlockPack d, psBlockPack s) {
        toUs += !d->slot && s->slot;
        toSrc += d->slot && !s->slot;
        return true;
      }))
    return ESwapRoom::nothingMeets;
  try {
    FCommitTable.reserve(FCommitTable.size() + toUs);
    src->FCommitTable.reserve(src->FCommitTable.size() + toSrc);
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kBlockOutOfMemoryText));
    return ESwapRoom::memoryShort;
  }
  return ESwapRoom::made;
}

bool CBlockImage::ReserveSwap(CBlockImage* src, sPos pos, sBox box) {
  if (!src || !isEnable() || !src->isEnable()) return false;
  // An untouched store makes its table when a record is first handed out; one that found
  // no memory for it hands out none, and the exchange would pass its blocks by.
  for (const CBlockImage* s : {static_cast<const CBlockImage*>(this), static_cast<const CBlockImage*>(src)}) {
    s->getBlockBase();
    if (s->FRepSize.x > 0 && s->FRepSize.y > 0 && !s->hasBlockTable()) return false;
  }
  return reserveSwapRoom(src, pos, box) != ESwapRoom::memoryShort;
}

bool CBlockImage::exchangeWholeTables(CBlockImage& other, sPos pos, sBox box) {
  if (&other == this || !isEnable() || !other.isEnable() || FUnitBytes != other.FUnitBytes ||
      FPixelBytes != other.FPixelBytes || FBlockUnit != other.FBlockUnit || FImageSize.x != other.FImageSize.x ||
      FImageSize.y != other.FImageSize.y)
    return false;
  if (!clipBltArea(FImageSize, other.FImageSize, pos, box)) return false;
  convToBlockBound(&box);
  if (pos.x != 0 || pos.y != 0 || box.x != 0 || box.y != 0 || box.w < FRepSize.x * FBlockUnit ||
      box.h < FRepSize.y * FBlockUnit)
    return false;
  // The pairwise exchange hands out both stores' records, which ends their untouched state.
  getBlockBase();
  other.getBlockBase();
  if (!hasBlockTable() || !other.hasBlockTable() || isUntouched() || other.isUntouched()) return false;
  // Each store keeps the memory of its own list of committed blocks, as the walk leaves
  // it, so that a level emptied here and rebuilt at once does not grow a new one: room
  // first for what comes to each (short of it, the walk below says so and fails too),
  // then the entries change places, each keeping its number.
  try {
    FCommitTable.reserve(other.FCommitTable.size());
    other.FCommitTable.reserve(FCommitTable.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::vector<SCommittedBlock>& more = FCommitTable.size() >= other.FCommitTable.size() ? FCommitTable : other.FCommitTable;
  std::vector<SCommittedBlock>& fewer = &more == &FCommitTable ? other.FCommitTable : FCommitTable;
  const size_t common = fewer.size();
  std::swap_ranges(fewer.begin(), fewer.end(), more.begin());
  fewer.insert(fewer.end(), more.begin() + ptrdiff_t(common), more.end());
  more.erase(more.begin() + ptrdiff_t(common), more.end());
  std::swap(FBlkArray, other.FBlkArray);
  std::swap(FTableMapped, other.FTableMapped);
  return true;
}

bool CBlockImage::SwapImage(CBlockImage* src, psPos pos, psBox box) {
  if (!src) return false;
  // Two stores of one geometry exchanging every block: each record's colour and memory
  // go to the same place of the other table, which is the same as the tables changing
  // places (the block numbers inside each go with their table). That touches none of the
  // tens of thousands of records and blocks of a layer's levels; where it cannot be done,
  // the walk below is.
  if (exchangeWholeTables(*src, *pos, *box)) {
    // The box as the pairwise walk leaves it: clipped and widened to whole blocks.
    if (clipBltArea(FImageSize, src->FImageSize, *pos, *box)) convToBlockBound(box);
    return true;
  }
  // Memory moves between the two tables, so each is first given room for every
  // block that will come to it: once the exchange starts, nothing can fail.
  if (reserveSwapRoom(src, *pos, *box) != ESwapRoom::made) return false;
  if (src->FUnitBytes != FUnitBytes) noteMixedBlockSizes();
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
