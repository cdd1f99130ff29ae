// The common base of the sparse tiled images: an image cut into square blocks of
// a power-of-two edge, one record per block. A block that was never written has
// no memory and reads everywhere as its uniform value; the first write commits
// it. The base owns the block table, the block life cycle, the block arithmetic,
// clipping and the walks that cut an area into pieces lying inside one block;
// pixels, views and what the uniform value means are the subclass's.
//
// A record is 8 bytes, so that a canvas-sized layer that holds nothing costs
// little (a large table of blank records costs nothing until written, see
// SBlockColor): the block's grid position, pixel box and memory size follow from where
// its record lies in the table, and only a committed block has an entry in the
// store's table of block memory. Reading a store changes nothing in it, so two
// threads may read one store at once.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "pixels/channel.h"
#include "pixels/dynArray.h"
#include "pixels/exUtils.h"
#include "pixels/pixel.h"

namespace zv {

// The texts of the warnings a failed block commit or release shows.
extern const char* const kBlockOutOfMemoryText;
extern const char* const kBlockMemoryFaultText;

// How often work found no memory and went on without the part it could not make (a
// block commit or a table of records: warned about, the piece skipped; a band of a
// drawing left undrawn), since the program started, in any thread. A command that
// builds its result aside compares it before and after: a count that moved means the
// result is incomplete, and the command is refused rather than kept.
uint64_t memoryShortfalls();
void noteMemoryShortfall();
// Gives the block memory kept for reuse back to the allocator, so that what the heap
// holds is what the images hold.
void releaseCachedBlocks();

// The uniform colour of a block record. It is held XOR the colour a new image's
// blocks stand for (transparent white), so that a record of that colour without
// memory is all zero bytes: the untouched pages of a large table then stay the
// system's shared zero page, however often they are read. Storing the colour a
// record already holds writes nothing, so that a whole-image pass that changes
// nothing leaves those pages untouched too.
class SBlockColor {
 public:
  // The colour of a record whose bytes are all zero.
  static constexpr uint32_t kBlank = 0x00FFFFFF;

 private:
  struct Word {
    uint32_t held;
  };
  // One byte of the colour (I: its place in the sBGRA), read and written as a plain byte.
  template <int I>
  struct Byte {
    uint32_t held;
    operator uint8_t() const { return uint8_t((held ^ kBlank) >> (8 * I)); }  // NOLINT: reads as a byte
    Byte& operator=(uint8_t v) {
      const uint32_t now = held ^ (uint32_t(uint8_t(*this) ^ v) << (8 * I));
      if (now != held) held = now;
      return *this;
    }
    Byte& operator=(const Byte& o) { return *this = uint8_t(o); }
  };

 public:
  SBlockColor() = default;
  SBlockColor(sBGRA c) : w{c.u32() ^ kBlank} {}  // NOLINT: stands in for an sBGRA
  SBlockColor(const SBlockColor& o) : w{o.w.held} {}
  SBlockColor& operator=(const SBlockColor& o) {
    if (w.held != o.w.held) w.held = o.w.held;
    return *this;
  }
  SBlockColor& operator=(sBGRA c) { return *this = SBlockColor(c); }
  operator sBGRA() const { return sBGRA::fromU32(u32()); }  // NOLINT: reads as an sBGRA

  uint32_t u32() const { return w.held ^ kBlank; }
  // One byte of the colour by TChannelType.
  uint8_t channel(int32_t ch) const { return uint8_t(u32() >> (8 * (ch & 3))); }

  // The four bytes share the one word; each reads and writes only its own byte.
  union {
    Word w;
    Byte<0> B;
    Byte<1> G;
    Byte<2> R;
    Byte<3> A;
  };
};
static_assert(sizeof(SBlockColor) == 4, "a record colour is one word");

struct SBlockPack {
  SBlockColor bgCol;  // the uniform value of an uncommitted block, and the fill of a new commit
  uint32_t slot;  // 0 while uncommitted, else 1 + the block's entry in the store's memory table
  // The block has memory.
  bool committed() const { return slot != 0; }
};
static_assert(sizeof(SBlockPack) == 8, "the record is what an empty image costs per block");
using psBlockPack = SBlockPack*;

class CBlockImage;

// Routines the area walks hand their pieces to. box is the piece in source
// coordinates, dpos the destination of its top-left pixel; v0 and v1 are the
// caller's own values, passed through. The walks ignore the results.
using fptrBlkFlt = bool (*)(CBlockImage* dst, psBox box, uintptr_t v0, uintptr_t v1);
using fptrBlkEfctTo = bool (*)(CDibCore* dst, CBlockImage* src, psPos dpos, psBox box, uintptr_t v0,
                               uintptr_t v1);
using fptrBlkEfctFrom = bool (*)(CBlockImage* dst, CDibCore* src, psPos dpos, psBox box, uintptr_t v0,
                                 uintptr_t v1);
using fptrBlkEfct = bool (*)(CBlockImage* dst, CBlockImage* src, psPos dpos, psBox box, uintptr_t v0,
                             uintptr_t v1);

class CBlockImage {
 public:
  // Sets the unit (u must be a power of two) and the size; the subclass
  // constructor builds the table with buildBlockTable and stores the result in enable.
  CBlockImage(int32_t w, int32_t h, int32_t b, int32_t u);
  virtual ~CBlockImage();
  CBlockImage(const CBlockImage&) = delete;
  CBlockImage& operator=(const CBlockImage&) = delete;

  virtual bool isEnable() const { return FEnable; }
  virtual void setDefaultBlockUnit();
  virtual bool buildBlockTable();
  virtual bool commitBlock(psBlockPack pack);
  virtual bool decommitBlock(psBlockPack pack);
  // Gives a record of a new table its start, the same for every record.
  virtual bool initBlock(psBlockPack pack) = 0;
  virtual void* seekPixelAddr(int32_t x, int32_t y, bool need) = 0;
  virtual psBlockPack seekBlock(int32_t x, int32_t y, bool need) = 0;

  // Drops every block and rebuilds the table for the new size; all pixels are lost.
  bool Resize(int32_t w, int32_t h);
  uint32_t getImageDataBytes() const { return 0; }

  int32_t Width() const { return FImageSize.x; }
  int32_t Height() const { return FImageSize.y; }
  const sSize* PSZ() const { return FPSZ; }
  uint32_t BlockBytes() const { return FUnitBytes; }
  sSize BlockSize() const { return FUnitSize; }
  sSize RepeatSize() const { return FRepSize; }
  int32_t BlockUnitSize() const { return FBlockUnit; }
  int32_t BlockMask() const { return FBlockUnitMask; }
  int32_t BlockShift() const { return FBlockShift; }
  uint32_t PixelBytes() const { return FPixelBytes; }

  // Blocks.
  // The record at block column x, row y (none outside the grid); with need set it
  // is committed, and returned whatever the commit's result.
  psBlockPack seekBlockBP(int32_t x, int32_t y, bool need);
  // Hands out the records for reading and writing (which ends isBlank()).
  psBlockPack getBlockBase() const {
    markWritten();
    return tableBase();
  }
  // The records of the grid: also while an untouched store has not made its table yet
  // (the first hand-out makes it); none once making it failed, until a hand-out succeeds.
  int32_t getBlockCount() const { return FBlkArray.ptr ? FBlkArray.num : FTableFailed ? 0 : FTableToMake; }
  // The table's memory exists (an untouched store makes it on its first hand-out).
  bool hasBlockTable() const { return FBlkArray.ptr != nullptr; }
  // What a record of this store's table stands for: its place in the table, its
  // column and row in the grid, its pixels in image coordinates (smaller at the
  // right and bottom edges) and its memory of BlockBytes() bytes (none while
  // uncommitted).
  int32_t blockIndex(const SBlockPack* p) const { return int32_t(p - tableBase()); }
  TPoint blockPos(const SBlockPack* p) const;
  sBox blockBox(const SBlockPack* p) const;
  void* blockAddr(const SBlockPack* p) const { return p->slot ? FCommitTable[p->slot - 1].addr : nullptr; }
  // True when box covers the whole of the block's pixels.
  bool blkpkCheckAll(const SBlockPack& pack, const sBox* box) const;
  int32_t getCommitBlockCount() const { return int32_t(FCommitTable.size()); }
  // Room in the table of committed blocks for `blocks` of them, asked for only while the
  // store holds none (a store about to be filled, a backup or a level rebuilt whole): its
  // table then grows once instead of doubling its way there, a move and, past the heap's
  // mapping size, fresh pages at every step. Without memory nothing happens; each commit
  // asks for its own room as before.
  void reserveCommits(size_t blocks) noexcept;
  // True while no record was handed out since the table was built with every record
  // blank (transparent white, no memory): then the whole image is transparent white.
  // Whole-image passes that would leave such a table as it is skip it, so that a large
  // empty image's table is not even read. Never set while fills are eager.
  bool isBlank() const { return isUntouched() && FUntouchedValue == SBlockColor::kBlank; }
  // True while no record was handed out since the table was built: then every record
  // stands for one uniform value without memory, untouchedColor(), whatever its bytes
  // (a mask's own value, a one-colour layer read from a file). The records are written
  // with it when the first is handed out, so that callers see them as they stand.
  bool isUntouched() const { return FBlank.load(std::memory_order_acquire); }
  uint32_t untouchedColor() const { return FUntouchedValue; }
  // While untouched, every record stands for c from now on (no record is written).
  bool setUntouchedColor(uint32_t c) {
    if (!isUntouched()) return false;
    FUntouchedValue = c;
    FUntouchedEdge = SUntouchedEdge{};
    return true;
  }
  // Where an untouched store of 32-bit pixels stands for its value: inside a box from its
  // corner, clear white past it; the blocks of the last column and row, which reach past
  // that box, are held as pixels (a reduced level of a one-colour layer, whose image ends
  // inside its last blocks). Every other block lies wholly inside the box.
  struct SUntouchedEdge {
    sSize inside{INT32_MAX, INT32_MAX};
    bool heldColumn = false;
    bool heldRow = false;
  };
  // While untouched, every record stands for c inside edge.inside and for clear white
  // past it, held blocks as pixels once handed out (no record is written now).
  bool setUntouchedEdge(uint32_t c, const SUntouchedEdge& edge) {
    if (!isUntouched() || FPixelBytes != 4) return false;
    FUntouchedValue = c;
    FUntouchedEdge = edge;
    return true;
  }
  const SUntouchedEdge& untouchedEdge() const { return FUntouchedEdge; }
  // An untouched store whose value stops short of its extent (or holds pixel blocks).
  bool hasUntouchedEdge() const {
    return isUntouched() && (FUntouchedEdge.heldColumn || FUntouchedEdge.heldRow || FUntouchedEdge.inside.x < FImageSize.x ||
           FUntouchedEdge.inside.y < FImageSize.y);
  }
  // Whether the untouched block (bx, by) is held as pixels.
  bool untouchedBlockHeld(int32_t bx, int32_t by) const {
    return (FUntouchedEdge.heldColumn && bx == FRepSize.x - 1) || (FUntouchedEdge.heldRow && by == FRepSize.y - 1);
  }
  // What an untouched store reads at (x, y) inside its grid.
  uint32_t untouchedColorAt(int32_t x, int32_t y) const {
    return x < FUntouchedEdge.inside.x && y < FUntouchedEdge.inside.y ? FUntouchedValue : SBlockColor::kBlank;
  }
  // Bounds of the committed blocks in block units; (columns, rows, 0, 0) when none.
  void getValidateBlock(sRect& rect) const;
  // dst (ours) takes the state of src (a record of srcImage, which has our unit and
  // pixel size): its memory contents (committing dst) or its uniform value.
  bool copyBlockState(psBlockPack dst, const CBlockImage& srcImage, const SBlockPack* src);

  // Coordinates.
  bool clipping(psRect r) const;
  bool clipping(psBox box) const;
  void convToBlockBound(psBox box) const;

  // Area walks; each clips first and returns whether anything remained.
  bool filterArea(psBox box, uintptr_t v0, uintptr_t v1, fptrBlkFlt fnFlt);
  bool effectAreaTo(CDibCore* dst, psPos dstPos, psBox srcBox, uintptr_t v0, uintptr_t v1,
                    fptrBlkEfctTo fnEffectTo);
  bool effectAreaFrom(CDibCore* src, psPos dstPos, psBox srcBox, uintptr_t v0, uintptr_t v1,
                      fptrBlkEfctFrom fnEffectFrom);
  bool effectArea(CBlockImage* src, psPos dstPos, psBox srcBox, uintptr_t v0, uintptr_t v1,
                  fptrBlkEfct fnEffect);

  // Whole-block transfer between stores of the same unit and pixel size.
  bool simpleCopy(CBlockImage* src);
  bool simpleCopy(CBlockImage* src, psPos dpos, psBox box);
  // The bytes of one block to copy (simpleCopyDeferred).
  struct SByteCopy {
    void* dst;
    const void* src;
    size_t bytes;
    int32_t col, row;  // the block's place in both grids
  };
  // As simpleCopy, but the bytes are left to the caller: every block is made here (a new
  // block grows the store's table, so that stays in one thread) and the copy of each
  // committed one added to copies, which the caller runs (on several threads if it likes)
  // before anything reads the store.
  bool simpleCopyDeferred(CBlockImage* src, std::vector<SByteCopy>& copies);
  // The memory of block (col, row) here and of the same block of other (our unit and
  // pixel size) change places, records and colours staying: both must be committed.
  // False, and nothing changed, otherwise.
  bool exchangeBlockMemory(CBlockImage& other, int32_t col, int32_t row);
  bool SwapImage(CBlockImage* src, psPos pos, psBox box);
  // Readies SwapImage(src, pos, box) so that it cannot fail: both tables made and room in
  // both for every block that will come to them. False, with a warning, when memory is
  // short (nothing exchanged, nothing read differently); true when the boxes do not meet.
  bool ReserveSwap(CBlockImage* src, sPos pos, sBox box);

 protected:
  psBlockPack tableBase() const { return static_cast<psBlockPack>(FBlkArray.ptr); }
  // A record may change from now on. Relaxed: only the window thread writes records,
  // and a reader on another thread that ends the state changes nothing.
  void markWritten() const {
    if (FBlank.load(std::memory_order_acquire)) leaveUntouched();
  }
  // Hands fn(block, piece, ox, oy) each piece of area (already inside the image)
  // that lies in one block; ox, oy is the piece's offset from the area's corner.
  template <class F>
  void walkPieces(const sBox& area, F fn) {
    for (int32_t oy = 0; oy < area.h;) {
      const int32_t y = area.y + oy;
      const int32_t bh = std::min(area.h - oy, FBlockUnit - (y & FBlockUnitMask));
      for (int32_t ox = 0; ox < area.w;) {
        const int32_t x = area.x + ox;
        const int32_t bw = std::min(area.w - ox, FBlockUnit - (x & FBlockUnitMask));
        if (psBlockPack p = seekBlock(x, y, false)) fn(p, sBox{x, y, bw, bh}, ox, oy);
        ox += bw;
      }
      oy += bh;
    }
  }
  // Each value of box (clipped in place) XOR mask, in a store of either kind: a piece
  // that covers a whole uncommitted block only changes the block's fill. False when the
  // box lies outside or the store has no memory.
  template <class Store>
  static bool xorBlocks(Store& s, sBox& box, uint32_t mask) {
    if (!s.isEnable() || !s.clipping(&box)) return false;
    s.walkPieces(box, [&](psBlockPack p, const sBox& piece, int32_t, int32_t) {
      if (!p->committed() && s.blkpkCheckAll(*p, &piece)) {
        p->bgCol = sBGRA::fromU32(p->bgCol.u32() ^ mask);
        return;
      }
      if (!s.commitBlock(p)) return;
      sBox local{piece.x & s.FBlockUnitMask, piece.y & s.FBlockUnitMask, piece.w, piece.h};
      s.blockView(p).effectXor(local, mask);
    });
    return true;
  }
  void setBlockUnit(int32_t u);
  void setImageSize(int32_t w, int32_t h, uint32_t b);
  // Decommits every block through the store's own decommitBlock and frees the
  // table. Subclasses call it from their destructors so their overrides run.
  void freeBlocks();
  // Pairs the blocks of a clipped, block-widened box in src with those at dpos here.
  template <class F>
  bool forBlockPairs(CBlockImage* src, psPos dpos, psBox box, F pairFn);

  bool FEnable = false;
  uint32_t FUnitBytes = 0;
  uint32_t FPixelBytes = 0;
  const sSize* FPSZ = &FImageSize;
  sSize FUnitSize{0, 0};
  int32_t FBlockUnit = 0;
  int32_t FBlockUnitMask = 0;
  int32_t FBlockShift = 0;
  sSize FImageSize{0, 0};
  sSize FRepSize{0, 0};
  SDynArray FBlkArray{0, nullptr, 0};

 private:
  // The memory of one committed block and the place of its record.
  struct SCommittedBlock {
    void* addr;
    int32_t index;
  };
  // Takes mem as the memory of the uncommitted block p; throws std::bad_alloc
  // when the table cannot grow (never when room was reserved for it).
  void attachBlock(psBlockPack p, void* mem);
  // Removes p's entry (p committed) and hands its memory back without freeing it.
  void* detachBlock(psBlockPack p);
  // SwapImage(other, pos, box) where box covers both grids whole from the corner and the
  // two stores share their geometry: the tables change places. False, with nothing
  // exchanged, when that does not apply.
  bool exchangeWholeTables(CBlockImage& other, sPos pos, sBox box);
  // Room in both commit tables for every block that exchanging box (at pos here) with
  // src would bring to each; nothingMeets when the boxes do not meet, memoryShort (with
  // a warning) when a table cannot grow.
  enum class ESwapRoom { made, nothingMeets, memoryShort };
  ESwapRoom reserveSwapRoom(CBlockImage* src, sPos pos, sBox box);
  // The table of count records, all blank and uncommitted; freeTable gives it back.
  bool allocTable(int32_t count);
  bool makeTable(int32_t count);
  void freeTable();
  bool owns(const SBlockPack* p) const {
    return tableBase() && p >= tableBase() && p < tableBase() + getBlockCount();
  }

  // The committed blocks, densely: a block's record holds 1 + its entry here.
  std::vector<SCommittedBlock> FCommitTable;
  // The table's memory came from the page mapper (else from the heap).
  bool FTableMapped = false;
  // Writes every record with the untouched value (none where that is the blank record's)
  // and ends the untouched state; two threads reading at once write them once.
  void leaveUntouched() const;
  mutable std::atomic<bool> FBlank{false};
  // An untouched store's table is made when the first record is handed out: a large
  // mask or layer of one value costs neither memory nor address space for it until then.
  // FTableToMake: its records; FTableFailed: the last try found no memory.
  mutable int32_t FTableToMake = 0;
  mutable bool FTableFailed = false;
  uint32_t FUntouchedValue = SBlockColor::kBlank;
  SUntouchedEdge FUntouchedEdge;
};

// Widens box outwards to the boundaries of blocks of the given unit and mask.
void alignBoxToUnit(psBox box, int32_t unit, int32_t mask);

}  // namespace zv
