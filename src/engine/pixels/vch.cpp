/*
 * Implements a block-wise 8-bit image in which a block's record alone stands for its pixels until
 * the block is committed. Construction fills the row offset table and then the block table, and
 * isEnable holds once both exist. Pixel and line access turns coordinates into a block and an
 * offset inside it, while the area operations clip first and then visit one piece per block.
 * Writers commit the blocks they need memory for, and shrinkMemory reverses that for blocks that
 * have become uniform again. Flips and file output go through a flat copy of the whole store.
 */
#include "pixels/vch.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pixels/TrueCnvsBmp.h"
#include "pixels/channelResample.h"

namespace zv {

namespace {
constexpr int32_t kDefaultUnit = 64;
}  // namespace

// ---------------------------------------------------------------- TVChannel

TVChannel::TVChannel(void* mem, int32_t unit, const int64_t* rows)
    : FSkipLineSize(unit), FImageDataBytes(uint32_t(uint64_t(uint32_t(unit)) * uint32_t(unit))) {
  m_dwWidth = unit;
  m_dwHeight = unit;
  // The views never write their row table.
  m_pTable = const_cast<int64_t*>(rows);
  m_pBuffer = static_cast<uint8_t*>(mem);
}

// The destructor calls this as well, so the pointers are already null when the base class
// destructor runs and the block memory stays with the store.
void TVChannel::freeMembers() {
  m_pBuffer = nullptr;
  m_pTable = nullptr;
  m_dwWidth = m_dwHeight = 0;
}

// ---------------------------------------------------------------- life

CBlockVCH::CBlockVCH(int32_t w, int32_t h) : CBlockVCH(w, h, kDefaultUnit, 0) {}

CBlockVCH::CBlockVCH(int32_t AWidth, int32_t AHeight, int32_t ABlocksize, uint32_t AInitAlpha)
    : CBlockImage(AWidth, AHeight, 1, ABlocksize), FInitAlpha(AInitAlpha) {
  // The row table has to come first, because buildBlockTable refuses to run without it. An image
  // without width or height skips the block table.
  initRowTable();
  if (AWidth > 0 && AHeight > 0) FEnable = buildBlockTable();
}

CBlockVCH::CBlockVCH(CBlockVCH& src) : CBlockVCH(src.Width(), src.Height()) {
  // The new store already has its own tables, with unit 64 and start value 0, before src is copied
  // in; without them nothing is copied.
  if (isEnable()) simpleCopy(&src);
}

CBlockVCH::~CBlockVCH() {
  freeBlocks();  // here, so that our decommitBlock lets the views go first
  freeDynArray(FYtblArray);
}

void CBlockVCH::initRowTable() {
  if (FBlockUnit <= 0 || !setDynArrayLength(FYtblArray, sizeof(int64_t), FBlockUnit)) return;
  auto* t = static_cast<int64_t*>(FYtblArray.ptr);
  // Entry i is the byte offset of row i inside a block: with unit 64, row 3 starts at 192.
  for (int32_t i = 0; i < FBlockUnit; ++i) t[i] = int64_t(i) * FBlockUnit;
}

bool CBlockVCH::isEnable() const {
  return FEnable && isDynArrayAllocated(FYtblArray);
}

void CBlockVCH::setDefaultBlockUnit() {
  setBlockUnit(kDefaultUnit);
}

bool CBlockVCH::buildBlockTable() {
  if (!isDynArrayAllocated(FYtblArray)) return false;
  // Every record starts as the mask's own value (initBlock), untouched until written.
  return CBlockImage::buildBlockTable();
}

// The early return for a committed block matters: the memset further down would otherwise wipe
// pixels already written. Filling with the record's value makes the switch from record to memory
// invisible to readers.
bool CBlockVCH::commitBlock(psBlockPack pack) {
  if (pack->committed()) return true;
  if (!CBlockImage::commitBlock(pack)) return false;
  std::memset(blockAddr(pack), pack->bgCol.B, FUnitBytes);
  return true;
}

bool CBlockVCH::initBlock(psBlockPack pack) {
  pack->bgCol = sBGRA::fromU32(FInitAlpha);
  return true;
}

psBlockPack CBlockVCH::seekBlock(int32_t x, int32_t y, bool need) {
  // The shift rounds towards minus infinity, so x = -1 gives block column -1, where a division
  // would give 0 and hit a real block.
  return seekBlockBP(x >> FBlockShift, y >> FBlockShift, need);
}

void* CBlockVCH::seekPixelAddr(int32_t x, int32_t y, bool need) {
  psBlockPack p = seekBlock(x, y, need);
  if (!p || !p->committed()) return nullptr;
  // The mask keeps the position inside the block. With unit 64, pixel (130, 70) lies in block (2,
  // 1) at offset 6 * 64 + 2 = 386.
  return static_cast<uint8_t*>(blockAddr(p)) + int64_t(y & FBlockUnitMask) * FBlockUnit +
         (x & FBlockUnitMask);
}

int32_t CBlockVCH::shrinkMemory() {
  if (getCommitBlockCount() == 0) return 0;  // not a record to read
  int32_t freed = 0;
  psBlockPack p = getBlockBase();
  for (int32_t i = 0; i < getBlockCount(); ++i) {
    if (!p[i].committed()) continue;
    // Comparing the memory with itself shifted by one byte proves that each byte equals the next,
    // hence that all of them are equal.
    const auto* m = static_cast<const uint8_t*>(blockAddr(&p[i]));
    // The whole memory counts, the part beyond the image edge too.
    if (FUnitBytes > 1 && std::memcmp(m, m + 1, FUnitBytes - 1) != 0) continue;
    // The value must reach the record before the memory goes, since from then on the record is
    // what readers get.
    p[i].bgCol = sBGRA::fromU32(m[0]);
    decommitBlock(&p[i]);
    ++freed;
  }
  return freed;
}

// ---------------------------------------------------------------- pixels

uint32_t CBlockVCH::getColor(int32_t x, int32_t y) {
  // The bounds tested here are those of the block grid, not of the image: a position past the
  // image edge but inside the last block still gets an answer, and 0 is returned beyond the grid.
  // Callers that need the image bounds use PixelGet, which clamps, or pixelGet2.
  if (isUntouched())  // one value everywhere, the table left unread
    return isInsideSize(x >> FBlockShift, y >> FBlockShift, FRepSize.x, FRepSize.y) ? untouchedColor() : 0;
  psBlockPack p = seekBlock(x, y, false);
  if (!p) return 0;
  if (!p->committed()) return p->bgCol.u32();
  return static_cast<const uint8_t*>(
      blockAddr(p))[int64_t(y & FBlockUnitMask) * FBlockUnit + (x & FBlockUnitMask)];
}

uint32_t CBlockVCH::PixelGet(int32_t x, int32_t y) {
  TPoint pt{x, y};
  clampPointToSize(pt, FImageSize);
  return getColor(pt.x, pt.y);
}

uint32_t CBlockVCH::pixelGet2(int32_t x, int32_t y, uint32_t AOutsideValue) {
  return isInsideSize(x, y, FImageSize.x, FImageSize.y) ? getColor(x, y) : AOutsideValue;
}

// Asks for the block's memory, so even a caller that only reads through the pointer commits the
// block. Null means outside the image or no memory.
uint8_t* CBlockVCH::seekPixelNC(int32_t x, int32_t y) {
  if (!isInsideSize(x, y, FImageSize.x, FImageSize.y)) return nullptr;
  return static_cast<uint8_t*>(seekPixelAddr(x, y, true));
}

uint8_t* CBlockVCH::seekPixel(int32_t x, int32_t y) {
  TPoint pt{x, y};
  clampPointToSize(pt, FImageSize);
  return seekPixelNC(pt.x, pt.y);
}

void CBlockVCH::setPixel(int32_t x, int32_t y, uint32_t col) {
  if (uint8_t* a = seekPixelNC(x, y)) *a = uint8_t(col);
}

int32_t CBlockVCH::copyLine(int32_t x, int32_t y, const uint8_t* src, int32_t len) {
  // A start outside the image rejects the whole row; only its right end is cut.
  if (!isInsideSize(x, y, FImageSize.x, FImageSize.y) || len <= 0) return 0;
  const int32_t n = std::min(len, FImageSize.x - x);
  for (int32_t i = 0; i < n;) {
    // Each piece ends at a block boundary: x = 60 and len = 10 with unit 64 give pieces of 4 and 6
    // bytes.
    const int32_t piece = std::min(n - i, FBlockUnit - ((x + i) & FBlockUnitMask));
    // A block that cannot be committed drops its part of the row.
    if (auto* d = static_cast<uint8_t*>(seekPixelAddr(x + i, y, true)))
      std::memcpy(d, src + i, size_t(piece));
    i += piece;
  }
  // Counts the bytes inside the image, including those of a block that found no memory.
  return n;
}

int32_t CBlockVCH::getLine(int32_t x, int32_t y, uint8_t* dst, int32_t len) {
  if (!isInsideSize(x, y, FImageSize.x, FImageSize.y) || len <= 0) return 0;
  const int32_t n = std::min(len, FImageSize.x - x);
  for (int32_t i = 0; i < n;) {
    const int32_t piece = std::min(n - i, FBlockUnit - ((x + i) & FBlockUnitMask));
    if (auto* s = static_cast<const uint8_t*>(seekPixelAddr(x + i, y, true)))
      std::memcpy(dst + i, s, size_t(piece));
    else if (psBlockPack p = seekBlock(x + i, y, false))
      std::memset(dst + i, p->bgCol.B, size_t(piece));  // commit failed: still its value
    i += piece;
  }
  return n;
}

// ---------------------------------------------------------------- areas

bool CBlockVCH::copy(const TChannel& src, sPos& dpos, sBox& box) {
  // Clipping rewrites dpos and box, so the caller sees the part that was really used.
  if (!isEnable() || !clipBltArea(FImageSize, src.size(), dpos, box)) return false;
  const sBox area{dpos.x, dpos.y, box.w, box.h};
  bool whole = true;
  // ox and oy are the piece's offset from the start of the area, which locates the same pixels in
  // the source box.
  walkPieces(area, [&](psBlockPack p, const sBox& piece, int32_t ox, int32_t oy) {
    if (!commitBlock(p)) {
      whole = false;  // warned; the rest is still copied
      return;
    }
    const TVChannel v = blockView(p);
    const int32_t bx = piece.x & FBlockUnitMask, by = piece.y & FBlockUnitMask;
    for (int32_t j = 0; j < piece.h; ++j)
      std::memcpy(v.byteAt(bx, by + j), src.byteAt(box.x + ox, box.y + oy + j), size_t(piece.w));
  });
  // No records at all: the table found no memory and the walk met no piece.
  return whole && getBlockCount() > 0;
}

bool CBlockVCH::copy(const TChannel& src, int32_t dx, int32_t dy) {
  sPos d{dx, dy};
  sBox b{0, 0, src.width(), src.height()};
  return copy(src, d, b);
}

bool CBlockVCH::copyTo(TChannel& dst, sPos& dpos, sBox& box, bool fast) {
  if (!isEnable() || !dst.isEnable() || !clipBltArea(dst.size(), FImageSize, dpos, box)) return false;
  walkPieces(box, [&](psBlockPack p, const sBox& piece, int32_t ox, int32_t oy) {
    const int32_t tx = dpos.x + ox, ty = dpos.y + oy;
    // With fast set, uncommitted blocks of value 0 are skipped, so dst must already hold 0 there.
    // Committed blocks are copied whatever they contain.
    if (p->committed()) {
      const TVChannel v = blockView(p);
      const int32_t bx = piece.x & FBlockUnitMask, by = piece.y & FBlockUnitMask;
      for (int32_t j = 0; j < piece.h; ++j)
        std::memcpy(dst.byteAt(tx, ty + j), v.byteAt(bx, by + j), size_t(piece.w));
    } else if (!(fast && p->bgCol.u32() == 0)) {
      sBox target{tx, ty, piece.w, piece.h};
      dst.fillBox(target, p->bgCol.B);
    }
  });
  return true;
}

bool CBlockVCH::copyTo(TChannel& dst, int32_t dx, int32_t dy, bool fast) {
  sPos d{dx, dy};
  sBox b{0, 0, FImageSize.x, FImageSize.y};
  return copyTo(dst, d, b, fast);
}

bool CBlockVCH::fillArea(sBox& box, uint32_t color) {
  if (!isEnable() || !clipping(&box)) return false;
  walkPieces(box, [&](psBlockPack p, const sBox& piece, int32_t, int32_t) {
    // An uncommitted block that the piece covers completely only needs a new value in its record.
    // A block that already has memory is filled in place and stays committed.
    if (!p->committed() && blkpkCheckAll(*p, &piece)) {
      p->bgCol = sBGRA::fromU32(color);
      return;
    }
    if (!commitBlock(p)) return;
    sBox local{piece.x & FBlockUnitMask, piece.y & FBlockUnitMask, piece.w, piece.h};
    blockView(p).fillBox(local, uint8_t(color));
  });
  return true;
}

bool CBlockVCH::fillArea(sRect& rect, uint32_t color) {
  sBox b = rectToBox(rect);
  const bool ok = fillArea(b, color);
  // The caller's rect is changed only on success, and then to its clipped form.
  if (ok) rect = boxToRect(b);
  return ok;
}

bool CBlockVCH::fillOutside(const sRect& r, uint32_t val) {
  const int32_t w = FImageSize.x, h = FImageSize.y;
  bool any = false;
  auto fill = [&](int32_t x, int32_t y, int32_t bw, int32_t bh) {
    sBox b{x, y, bw, bh};
    any |= fillArea(b, val);
  };
  // Top and bottom bands run the full width and the side bands the full height, so corners may be
  // filled twice with the same value. For a 100 by 80 image and r = {10, 20, 60, 50} the bands are
  // rows 0 to 19, rows 50 to 79, columns 0 to 9 and columns 60 to 99.
  if (r.y0 >= 1) fill(0, 0, w, r.y0);
  if (r.y1 < h) fill(0, r.y1, w, h - r.y1);
  if (r.x0 > 0) fill(0, 0, r.x0, h);
  if (r.x1 < w) fill(r.x1, 0, w - r.x1, h);
  return any;
}

bool CBlockVCH::fillOutside(const sBox& box, uint32_t val) {
  return fillOutside(boxToRect(box), val);
}

bool CBlockVCH::effectXor(sBox& box, uint32_t mask) {
  return xorBlocks(*this, box, mask);
}

void CBlockVCH::FilterXor(uint32_t mask) {
  sBox b{0, 0, FImageSize.x, FImageSize.y};
  effectXor(b, mask);
}

bool CBlockVCH::findBlockRect(sRect& r) {
  return findBlockRect(r, 0);
}

bool CBlockVCH::findBlockRect(sRect& ARect, uint32_t ADefaultValue) {
  bool found = false;
  sRect b{0, 0, 0, 0};
  const SBlockPack* p = getBlockBase();
  for (int32_t i = 0; i < getBlockCount(); ++i) {
    // A committed block counts even if every byte equals the default, so calling shrinkMemory
    // first can give a tighter rect. Blocks (1, 0) and (2, 3) with unit 64 give {64, 0, 192, 256},
    // which may reach past the image.
    if (!p[i].committed() && p[i].bgCol.u32() == ADefaultValue) continue;
    const TPoint at = blockPos(&p[i]);
    const sRect cell{at.x * FBlockUnit, at.y * FBlockUnit, (at.x + 1) * FBlockUnit, (at.y + 1) * FBlockUnit};
    if (!found) {
      b = cell;
      found = true;
    } else {
      b = {std::min(b.x0, cell.x0), std::min(b.y0, cell.y0), std::max(b.x1, cell.x1),
           std::max(b.y1, cell.y1)};
    }
  }
  if (found) ARect = b;
  return found;
}

bool CBlockVCH::findRect(sRect& r) {
  return findRect(r, 0);
}

bool CBlockVCH::findRect(sRect& ARect, uint32_t ADefaultValue, const std::function<bool()>& stop) {
  // The block rect limits the pixel scan, and it is clipped because blocks can extend beyond the
  // image.
  if (!findBlockRect(ARect, ADefaultValue)) return false;
  if (!clipping(&ARect)) return false;
  sRect& r = ARect;
  // A stop ends the scan as though a line held something; the answer is then false.
  bool stopped = false;
  auto columnHas = [&](int32_t x, int32_t y0, int32_t y1) {
    if (stop && stop()) return stopped = true;
    for (int32_t y = y0; y < y1; ++y)
      if (getColor(x, y) != ADefaultValue) return true;
    return false;
  };
  auto rowHas = [&](int32_t y, int32_t x0, int32_t x1) {
    if (stop && stop()) return stopped = true;
    for (int32_t x = x0; x < x1; ++x)
      if (getColor(x, y) != ADefaultValue) return true;
    return false;
  };
  // Columns are narrowed before rows, so the row scans look only between x0 and x1. Once a left
  // column is found the remaining scans must meet a pixel too, unless stop ends them.
  int32_t x0 = r.x0;
  while (x0 < r.x1 && !columnHas(x0, r.y0, r.y1)) ++x0;
  if (x0 >= r.x1) return false;  // the rect stays the clipped block rect
  int32_t x1 = r.x1;
  while (!stopped && x1 > x0 && !columnHas(x1 - 1, r.y0, r.y1)) --x1;
  int32_t y0 = r.y0;
  while (!stopped && y0 < r.y1 && !rowHas(y0, x0, x1)) ++y0;
  int32_t y1 = r.y1;
  while (!stopped && y1 > y0 && !rowHas(y1 - 1, x0, x1)) --y1;
  if (stopped) return false;
  r = {x0, y0, x1, y1};
  return true;
}

std::unique_ptr<CBlockVCH> CBlockVCH::rotated(bool clockwise) {
  const int32_t w = FImageSize.x, h = FImageSize.y;
  auto out = std::unique_ptr<CBlockVCH>(new (std::nothrow) CBlockVCH(h, w));
  if (!out || !out->isEnable()) return nullptr;
  TChannel row(h, 1);
  if (!row.isEnable()) return nullptr;
  // Every block is committed before the first row goes in: a commit that failed for one
  // row and succeeded for the next would leave a turn with a row missing that looks whole.
  const sSize grid = out->RepeatSize();
  for (int32_t by = 0; by < grid.y; ++by)
    for (int32_t bx = 0; bx < grid.x; ++bx) {
      const SBlockPack* b = out->seekBlockBP(bx, by, true);
      if (!b || !b->committed()) return nullptr;  // warned about by the commit
    }
  for (int32_t ny = 0; ny < w; ++ny) {
    uint8_t* d = row.byteAt(0, 0);
    // Row ny of the result is gathered from one source column. For a source 3 wide and 2 high, the
    // clockwise turn puts source pixel (0, 1) at (0, 0) and the anticlockwise turn puts (2, 0)
    // there.
    for (int32_t nx = 0; nx < h; ++nx)
      d[nx] = uint8_t(clockwise ? getColor(ny, h - 1 - nx) : getColor(w - 1 - ny, nx));
    out->copy(row, 0, ny);
  }
  return out;
}

std::unique_ptr<CBlockVCH> CBlockVCH::GetRot90() {
  return rotated(true);
}

std::unique_ptr<CBlockVCH> CBlockVCH::GetRot270() {
  return rotated(false);
}

// ---------------------------------------------------------------- whole-store turns

namespace {
template <class Turn>
bool turnFlat(CBlockVCH& img, Turn turn) {
  try {
    // The turn works on this copy, so the store's pixels are unchanged until the final copy back.
    TChannel flat(img.Width(), img.Height());
    if (!flat.isEnable() || !img.copyTo(flat, 0, 0, false)) return false;
    // Every block has its memory before the first is written back: one that found none
    // part-way would leave the store half turned while the turn says it was refused.
    const sSize grid = img.RepeatSize();
    for (int32_t by = 0; by < grid.y; ++by)
      for (int32_t bx = 0; bx < grid.x; ++bx) {
        const SBlockPack* b = img.seekBlockBP(bx, by, true);
        if (!b || !b->committed()) {
          // Gives back the uniform blocks that were committed just for this check.
          img.shrinkMemory();
          return false;
        }
      }
    if (!turn(flat)) return false;
    const bool ok = img.copy(flat, 0, 0);
    // The check above committed each block, so uniform ones are released again once the turned
    // pixels are in.
    img.shrinkMemory();
    return ok;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
}  // namespace

bool CBlockVCH::FlipTB() {
  return turnFlat(*this, [](TChannel& c) { return flipTB(c); });
}
bool CBlockVCH::FlipLR() {
  return turnFlat(*this, [](TChannel& c) { return flipLR(c); });
}
// This is the half turn, pixel (x, y) going to (w - 1 - x, h - 1 - y), and not another name for
// FlipTB.
bool CBlockVCH::FlipUD() {
  return turnFlat(*this, [](TChannel& c) { return rot180(c); });
}

bool CBlockVCH::saveBmp(const std::string& path) {
  try {
    TChannel flat(Width(), Height());
    // Passing false for fast makes zero-valued blocks get written into the flat copy as well.
    return flat.isEnable() && copyTo(flat, 0, 0, false) && saveChannel(flat, path, 72);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace zv
