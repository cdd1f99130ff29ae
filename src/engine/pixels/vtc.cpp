/*
 * Keeps a 32-bit BGRA image as a grid of square blocks, each either committed, with pixel memory
 * of its own, or standing for the single colour in its record's bgCol. Reads of an uncommitted
 * block can answer from that colour, while pixel writes ask for the block to be committed first,
 * which paints the new memory with bgCol so that the image looks unchanged. Box fills recolour a
 * whole uncommitted block through its record and hand the other pieces to a view over block
 * memory. Shrinking goes the opposite way, turning uniform blocks back into plain records.
 */
#include "pixels/vtc.h"

#include <emmintrin.h>

#include <algorithm>
#include <typeinfo>

#include "pixels/ColorMath.h"
#include "pixels/vch.h"
#include "pixels/vclUtil.h"

namespace zv {

namespace {

constexpr int32_t kDefaultTileUnit = 32;
constexpr uint32_t kWhiteTransparent = 0x00FFFFFF;

// A usable block edge, or 0 (which leaves the store without a table).
int32_t checkedUnit(int32_t u) {
  // u & (u - 1) is zero only for powers of two, which the shift and mask arithmetic on coordinates
  // needs: 32 & 31 is 0, but 24 & 23 is 16, so 24 is refused.
  return (u >= 1 && u <= kVMTCMaxBlockUnit && (u & (u - 1)) == 0) ? u : 0;
}

void fillBlock(void* mem, uint32_t bytes, uint32_t col) {
  std::fill_n(static_cast<uint32_t*>(mem), bytes / 4, col);
}

// The channel byte ch of every pixel of a run of n pixels, to or from a byte row.
void putChannel(sBGRA* px, int32_t ch, const uint8_t* src, int32_t n) {
  auto* b = reinterpret_cast<uint8_t*>(px) + ch;
  for (int32_t i = 0; i < n; ++i) b[int64_t(i) * 4] = src[i];
}
void getChannel(const sBGRA* px, int32_t ch, uint8_t* dst, int32_t n) {
  // Sixteen pixels at a time: each one's byte shifted down and the four words packed.
  const __m128i shift = _mm_cvtsi32_si128(ch * 8), low = _mm_set1_epi32(0xFF);
  // The loads are unaligned, so a run may start at any pixel of a block. Each masked word is 0 to
  // 255, so neither pack saturates and the bytes keep their pixel order.
  const auto* v = reinterpret_cast<const __m128i*>(px);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16, v += 4) {
    const auto pick = [&](int k) { return _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128(v + k), shift), low); };
    const __m128i lo = _mm_packs_epi32(pick(0), pick(1)), hi = _mm_packs_epi32(pick(2), pick(3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  // The last n % 16 pixels go one by one, since a full vector step would read and write past the
  // run.
  const auto* b = reinterpret_cast<const uint8_t*>(px) + ch;
  for (; i < n; ++i) dst[i] = b[int64_t(i) * 4];
}

}  // namespace

uint32_t getLayerModeBGColor(uint32_t mode) {
  // Neutral colours by TLayerMode: the colour a layer of that mode can hold
  // without changing what lies below it.
  static constexpr uint32_t kBg[LM_COUNT] = {
      0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0x7F7F7F, 0x7F7F7F, 0x7F7F7F, 0,        0,        0xFFFFFF, 0,
      0xFFFFFF, 0, 0, 0,        0, 0,        0xFFFFFF, 0x7F7F7F, 0xFFFFFF, 0x7F7F7F, 0xFFFFFF,
  };
  // Modes repeat every 128, so 133 is looked up as 5 and gives 0x7F7F7F; a remainder beyond the
  // table gives white.
  const uint32_t m = mode % 128;
  return m < LM_COUNT ? kBg[m] : 0xFFFFFF;
}

// ---------------------------------------------------------------- TVMTC

TVMTC::TVMTC(void* mem, int32_t unit, const int64_t* rows)
    : FSkipLineSize(unit), FImageDataBytes(uint32_t(unit) * uint32_t(unit) * 4) {
  m_dwWidth = unit;
  m_dwHeight = unit;
  // The views never write their row table.
  m_pTable = const_cast<int64_t*>(rows);
  m_pBuffer = static_cast<uint8_t*>(mem);
}

// Forgets the block memory and the row table without freeing them: both were handed in by the
// constructor's caller.
void TVMTC::freeMembers() {
  m_pBuffer = nullptr;
  m_pTable = nullptr;
  m_dwWidth = m_dwHeight = 0;
}

// ---------------------------------------------------------------- life

CBlockVMTC::CBlockVMTC(int32_t w, int32_t h) : CBlockVMTC(w, h, kDefaultTileUnit) {}

// An unusable block edge reaches the base as 0, so no row table is built and isEnable stays false.
// The block table is built only for non-negative sizes and after the row table exists.
CBlockVMTC::CBlockVMTC(int32_t w, int32_t h, int32_t blockSize)
    : CBlockImage(w, h, 4, checkedUnit(blockSize)) {
  initRowTable();
  if (w >= 0 && h >= 0 && FBlockUnit > 0 && isDynArrayAllocated(FYtblArray)) FEnable = buildBlockTable();
}

// The copy takes the source's block edge (a layer's reduced levels have smaller ones), so
// that blocks pair one to one.
CBlockVMTC::CBlockVMTC(CBlockVMTC& src) : CBlockVMTC(src.Width(), src.Height(), src.BlockUnitSize()) {
  // A failed copy leaves a disabled store without blocks rather than a partly copied image, so
  // callers must test isEnable afterwards.
  if (!isEnable()) return;
  if (src.BlockUnitSize() != FBlockUnit || !simpleCopy(&src)) {
    freeBlocks();
    FEnable = false;
  }
}

CBlockVMTC::~CBlockVMTC() {
  freeBlocks();  // here, so that our decommitBlock lets the views go first
  freeDynArray(FYtblArray);
}

void CBlockVMTC::initRowTable() {
  if (FBlockUnit <= 0 || !setDynArrayLength(FYtblArray, sizeof(int64_t), FBlockUnit)) return;
  auto* t = static_cast<int64_t*>(FYtblArray.ptr);
  // Byte offset of each row inside a block, the same for every block: with an edge of 32, row 3
  // starts at 3 * 32 * 4 = 384.
  for (int32_t i = 0; i < FBlockUnit; ++i) t[i] = int64_t(i) * FBlockUnit * 4;
}

bool CBlockVMTC::isEnable() const {
  return FEnable && isDynArrayAllocated(FYtblArray);
}

// Gives the block memory filled with its bgCol, so every pixel reads the same before and after. A
// block already committed is left alone, as a refill would wipe its pixels.
bool CBlockVMTC::commitBlock(psBlockPack pack) {
  if (pack->committed()) return true;
  if (!CBlockImage::commitBlock(pack)) return false;
  fillBlock(blockAddr(pack), FUnitBytes, pack->bgCol.u32());
  return true;
}

bool CBlockVMTC::initBlock(psBlockPack pack) {
  pack->bgCol = FInitColor;
  return true;
}

psBlockPack CBlockVMTC::seekBlock(int32_t x, int32_t y, bool need) {
  // Logical shifts: a negative coordinate becomes a column far outside the grid.
  return seekBlockBP(int32_t(uint32_t(x) >> FBlockShift), int32_t(uint32_t(y) >> FBlockShift), need);
}

// Address of one pixel, or null when there is no such block or it has no memory. With an edge of
// 32, (37, 70) lies in block (1, 2) at pixel 6 * 32 + 5 = 197. The pointer may be advanced only to
// the end of that block's row; the next pixel to the right is in another block.
void* CBlockVMTC::seekPixelAddr(int32_t x, int32_t y, bool need) {
  psBlockPack p = seekBlock(x, y, need);
  if (!p || !p->committed()) return nullptr;
  return static_cast<sBGRA*>(blockAddr(p)) + int64_t(y & FBlockUnitMask) * FBlockUnit + (x & FBlockUnitMask);
}

// ---------------------------------------------------------------- pixels

uint32_t CBlockVMTC::getColor(int32_t x, int32_t y) {
  if (isUntouched())  // what the records stand for, the table left unread
    return isInsideSize(int32_t(uint32_t(x) >> FBlockShift), int32_t(uint32_t(y) >> FBlockShift), FRepSize.x,
                        FRepSize.y)
               ? untouchedColorAt(x, y)
               : 0;
  psBlockPack p = seekBlock(x, y, false);
  if (!p) return 0;
  if (!p->committed()) return p->bgCol.u32();
  return static_cast<const sBGRA*>(
             blockAddr(p))[int64_t(y & FBlockUnitMask) * FBlockUnit + (x & FBlockUnitMask)]
      .u32();
}

uint32_t CBlockVMTC::PixelGet(int32_t x, int32_t y) {
  TPoint pt{x, y};
  clampPointToSize(pt, FImageSize);
  return getColor(pt.x, pt.y);
}

uint32_t CBlockVMTC::getColor2(int32_t x, int32_t y) {
  return isInsideSize(x, y, FImageSize.x, FImageSize.y) ? getColor(x, y) : FInitColor.u32();
}

uint8_t CBlockVMTC::PixelGetY(int32_t x, int32_t y) {
  psBlockPack p = seekBlock(x, y, false);
  if (!p) {
    debugOut("CBlockVMTC.PixelGetY: a point outside the image");
    return 0;
  }
  if (!p->committed()) return luminance(p->bgCol);
  return blockView(p).PixelGetY(x & FBlockUnitMask, y & FBlockUnitMask);
}

sBGRA* CBlockVMTC::seekPixelNC(int32_t x, int32_t y) {
  return static_cast<sBGRA*>(seekPixelAddr(x, y, true));
}

// Clamps to the nearest edge pixel, so a write through the result for an outside point lands on
// the border. It also asks for the block to be committed, even if the caller only reads.
sBGRA* CBlockVMTC::seekPixel(int32_t x, int32_t y) {
  TPoint pt{x, y};
  clampPointToSize(pt, FImageSize);
  return seekPixelNC(pt.x, pt.y);
}

void CBlockVMTC::setPixel(int32_t x, int32_t y, uint32_t col) {
  if (sBGRA* p = seekPixelNC(x, y)) *p = sBGRA::fromU32(col);
}

// ---------------------------------------------------------------- rows

int32_t CBlockVMTC::copyLine(int32_t x, int32_t y, int32_t ch, const uint8_t* src, int32_t len) {
  if (ch < 0 || ch > 3 || !src || len <= 0 || !isInsideSize(x, y, FImageSize.x, FImageSize.y)) return 0;
  const int32_t n = std::min(len, FImageSize.x - x);
  for (int32_t i = 0; i < n;) {
    const int32_t piece = std::min(n - i, FBlockUnit - ((x + i) & FBlockUnitMask));
    // A block that cannot be committed drops its part of the row.
    if (auto* d = static_cast<sBGRA*>(seekPixelAddr(x + i, y, true))) putChannel(d, ch, src + i, piece);
    i += piece;
  }
  return n;
}

int32_t CBlockVMTC::copyLine1(int32_t x, int32_t y, const uint8_t* src, int32_t blen) {
  if (!src || blen <= 0 || !isInsideSize(x, y, FImageSize.x, FImageSize.y)) return 0;
  // Whole bytes only, so x is rounded down to a multiple of 8: 13 starts at pixel 8.
  const int32_t x0 = x & ~7;
  // Bytes left in the row, a partly used last one included: a width of 20 has 3 bytes, so from
  // pixel 8 at most 2 are taken.
  const int32_t nb = std::min(blen, int32_t((int64_t(FImageSize.x) + 7) / 8) - x0 / 8);
  const int64_t npix = int64_t(nb) * 8;
  for (int64_t i = 0; i < npix;) {
    const int64_t px = x0 + i;
    if (px > INT32_MAX) break;
    const int32_t piece = int32_t(std::min<int64_t>(npix - i, FBlockUnit - (px & FBlockUnitMask)));
    // The last byte may reach past the block grid when blocks are narrower than 8.
    if (auto* d = static_cast<sBGRA*>(seekPixelAddr(int32_t(px), y, true))) {
      for (int32_t k = 0; k < piece; ++k) {
        const int64_t bit = i + k;
        // The highest bit of a byte is its leftmost pixel, and a set bit means black. Alpha is not
        // touched.
        const bool black = (src[bit >> 3] >> (7 - (bit & 7))) & 1;
        const uint8_t v = black ? 0 : 255;
        d[k].B = d[k].G = d[k].R = v;
      }
    }
    i += piece;
  }
  return nb;
}

int32_t CBlockVMTC::getLine(int32_t x, int32_t y, int32_t ch, uint8_t* dst, int32_t len) {
  if (ch < 0 || ch > 3 || !dst || len <= 0 || !isInsideSize(x, y, FImageSize.x, FImageSize.y)) return 0;
  const int32_t n = std::min(len, FImageSize.x - x);
  for (int32_t i = 0; i < n;) {
    // Pieces end at block borders as in copyLine. Reading this way asks for uncommitted blocks to
    // be committed, so it can raise memory use.
    const int32_t piece = std::min(n - i, FBlockUnit - ((x + i) & FBlockUnitMask));
    if (auto* s = static_cast<const sBGRA*>(seekPixelAddr(x + i, y, true))) {
      getChannel(s, ch, dst + i, piece);
    } else if (psBlockPack p = seekBlock(x + i, y, false)) {
      // The commit failed: the block still reads as its colour.
      std::fill_n(dst + i, piece, p->bgCol.channel(ch));
    }
    i += piece;
  }
  return n;
}

// ---------------------------------------------------------------- fills and effects

bool CBlockVMTC::maskImage(sBox& box, uint32_t mask, uint32_t data) {
  if (!isEnable() || !clipping(&box)) return false;
  // Every block of a blank store is whole inside the image's box and keeps its colour.
  if (isBlank() && box.x == 0 && box.y == 0 && box.w == FImageSize.x && box.h == FImageSize.y &&
      ((SBlockColor::kBlank & ~mask) | (data & mask)) == SBlockColor::kBlank)
    return true;
  walkPieces(box, [&](psBlockPack p, const sBox& piece, int32_t, int32_t) {
    // A piece that blkpkCheckAll accepts needs no memory; changing the record's colour changes all
    // its pixels at once.
    if (!p->committed() && blkpkCheckAll(*p, &piece)) {
      p->bgCol = sBGRA::fromU32((p->bgCol.u32() & ~mask) | (data & mask));
      return;
    }
    // The commit first spreads bgCol over the block, so pixels outside the piece keep their
    // colour.
    if (!commitBlock(p)) return;
    sBox local{piece.x & FBlockUnitMask, piece.y & FBlockUnitMask, piece.w, piece.h};
    blockView(p).maskImage(local, mask, data);
  });
  return true;
}

bool CBlockVMTC::fillImage(sBox& box, uint32_t color) {
  return maskImage(box, 0x00FFFFFF, color);
}

bool CBlockVMTC::fillImageAll(uint32_t color) {
  sBox b{0, 0, FImageSize.x, FImageSize.y};
  return fillImage(b, color);
}

bool CBlockVMTC::clearImage(sBox& box, TLayerMode lm) {
  return fillImage(box, getLayerModeBGColor(lm));
}

bool CBlockVMTC::clearImage(TLayerMode lm) {
  sBox b{0, 0, FImageSize.x, FImageSize.y};
  return clearImage(b, lm);
}

bool CBlockVMTC::setAlpha(sBox& box, uint32_t val) {
  // Only the low 8 bits of val survive the shift.
  return maskImage(box, 0xFF000000, val << 24);
}

bool CBlockVMTC::setAlphaAll(uint32_t val) {
  sBox b{0, 0, FImageSize.x, FImageSize.y};
  return setAlpha(b, val);
}

bool CBlockVMTC::effectXor(sBox& box, uint32_t mask) {
  return xorBlocks(*this, box, mask);
}

bool CBlockVMTC::FilterXor(uint32_t mask) {
  sBox b{0, 0, FImageSize.x, FImageSize.y};
  return effectXor(b, mask);
}

// ---------------------------------------------------------------- whole-image fills

void CBlockVMTC::FillAll(uint32_t AColor) {
  psBlockPack p = getBlockBase();
  for (int32_t i = 0; i < getBlockCount(); ++i) {
    decommitBlock(&p[i]);
    p[i].bgCol = sBGRA::fromU32(AColor);
  }
}

bool CBlockVMTC::PixelFill(uint32_t val) {
  psBlockPack p = getBlockBase();
  for (int32_t i = 0; i < getBlockCount(); ++i) {
    if (p[i].committed()) fillBlock(blockAddr(&p[i]), FUnitBytes, val);
    p[i].bgCol = sBGRA::fromU32(val);
  }
  return isEnable();
}

// ---------------------------------------------------------------- alpha masking and memory

bool CBlockVMTC::bltMask(CBlockImage* ASrcMask, const sPos* ADstPos, const sBox* ASrcBox) {
  if (!ASrcMask || !ADstPos || !ASrcBox) return false;
  // A mask of another class makes this reference cast throw std::bad_cast.
  CBlockVCH& mask = dynamic_cast<CBlockVCH&>(*ASrcMask);
  sPos d = *ADstPos;
  sBox b = *ASrcBox;
  // No overlap is a success with nothing to do.
  if (!clipBltArea(FImageSize, sSize{mask.Width(), mask.Height()}, d, b)) return true;
  for (int32_t j = 0; j < b.h; ++j) {
    for (int32_t i = 0; i < b.w; ++i) {
      sBGRA* px = seekPixel(d.x + i, d.y + j);
      if (!px) continue;
      // Read without committing the mask: the value is the same either way.
      const uint32_t m = mask.PixelGet(b.x + i, b.y + j) & 0xFF;
      // Divides by 255 without a division, rounding down: 255 * 255 gives 255 and 128 * 128 gives
      // 64. The largest product, 65025 * 32897, still fits in 32 bits.
      px->A = uint8_t((px->A * m * 32897u) >> 23);
    }
  }
  return true;
}

// Turns a uniform committed block into its record's colour and drops the memory; true only if it
// did so.
bool CBlockVMTC::shrinkBlock(psBlockPack p, bool AShrinkTransparent) {
  if (!p->committed()) return false;
  // The whole memory counts, the part beyond the image edge too.
  const auto* m = static_cast<const uint32_t*>(blockAddr(p));
  const uint32_t n = FUnitBytes / 4;
  if (AShrinkTransparent && (m[0] >> 24) == 0) {
    // With the flag set, fully transparent pixels count as equal whatever their colours, which are
    // lost: 0x00123456 comes back as 0x00FFFFFF. One pixel with alpha keeps the block.
    if (!std::all_of(m, m + n, [](uint32_t c) { return (c >> 24) == 0; })) return false;
    p->bgCol = sBGRA::fromU32(kWhiteTransparent);
  } else {
    const uint32_t first = m[0];
    if (!std::all_of(m, m + n, [first](uint32_t c) { return c == first; })) return false;
    // The colour is stored before the memory goes, since m points into that memory.
    p->bgCol = sBGRA::fromU32(first);
  }
  decommitBlock(p);
  return true;
}

int32_t CBlockVMTC::shrinkMemory(bool AShrinkTransparent) {
  if (getCommitBlockCount() == 0) return 0;  // not a record to read
  int32_t freed = 0;
  psBlockPack p = getBlockBase();
  for (int32_t i = 0; i < getBlockCount(); ++i) freed += shrinkBlock(&p[i], AShrinkTransparent) ? 1 : 0;
  return freed;
}

void CBlockVMTC::shrinkMemory(const sRect* ARect, bool AShrinkTransparent) {
  if (!ARect) {
    shrinkMemory(AShrinkTransparent);
    return;
  }
  sRect r = *ARect;
  if (getCommitBlockCount() == 0 || !clipRectToSize(r, FImageSize)) return;
  // Starts at block corners, so every block the rectangle touches is tried as a whole: with an
  // edge of 32, x0 = 40 begins at 32.
  const int32_t left = r.x0 & ~FBlockUnitMask, top = r.y0 & ~FBlockUnitMask;
  // The 64-bit counters cannot overflow when the step passes the last block near the top of the
  // int range.
  for (int64_t y = top; y < r.y1; y += FBlockUnit)
    for (int64_t x = left; x < r.x1; x += FBlockUnit)
      if (psBlockPack p = seekBlock(int32_t(x), int32_t(y), false)) shrinkBlock(p, AShrinkTransparent);
}

}  // namespace zv
