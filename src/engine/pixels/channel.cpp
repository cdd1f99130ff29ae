/*
 * Implements two flat pixel buffers, 32-bit colour and 8-bit channel, on a shared base that owns
 * one pixel buffer and one table of row offsets. Resize obtains both and fills in the table; if
 * either cannot be had, the image is left empty. Pixel work then finds its rows through that
 * table, so the same loops serve top-down and bottom-up layouts. Fills of whole rows first try the
 * page-level calls of pixmem and write the rows plainly where those do not apply. The byte count
 * of the mapping, kept beside the buffer, decides both how the memory is released and whether
 * those page-level calls may be used.
 */
#include "pixels/channel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "pixels/ColorMath.h"
#include "pixels/PixelMemory.h"

namespace zv {

// ---- Signed product table --------------------------------------------------

namespace {
// The array sits in a struct because a function cannot return a bare array, and the table is built
// by a constexpr function.
struct SignedProducts {
  alignas(64) int8_t t[256][256];
};
// Entry [w][c] is the step a channel takes at weight w when half its distance to the target is c,
// read as a signed byte. The factor 2 undoes the halving: w = 128 and c = 100 give 25600 / 255 =
// 100.
constexpr SignedProducts makeSignedProducts() {
  SignedProducts s{};
  for (int w = 0; w < 256; ++w)
    for (int c = 0; c < 256; ++c) {
      const int d = c < 128 ? c : c - 256;
      // Steps beyond the int8_t range are kept modulo 256: 254 is stored as -2. That is harmless
      // because the blend adds the step and cuts the sum back to a byte.
      s.t[w][c] = int8_t(uint8_t((w * d * 2) / 255));
    }
  return s;
}
constexpr SignedProducts kSignedProducts = makeSignedProducts();
}  // namespace

// Built by the compiler and bound at compile time (constinit), so no start-up order,
// however early, can see the table empty.
constinit const int8_t (&signedProductTable)[256][256] = kSignedProducts.t;

// Moves B, G and R towards c by the weight w and leaves the pixel's A alone. Both values are
// halved first so that their difference, -127 to 127, fits the signed byte that indexes the table.
void blendPixelTable(sBGRA* p, uint32_t c, uint8_t w) {
  if (w == 0) return;
  const sBGRA s = sBGRA::fromU32(c);
  // Full weight is written directly: the halved values have lost their lowest bit, so the table
  // could miss the exact colour.
  if (w == 255) {
    p->B = s.B;
    p->G = s.G;
    p->R = s.R;
    return;
  }
  const int8_t* row = signedProductTable[w];
  // From 200 towards 0 at weight 128 the index is -100, held as 156; the row gives -100 and the
  // channel becomes 100.
  p->B = uint8_t(p->B + row[uint8_t((s.B >> 1) - (p->B >> 1))]);
  p->G = uint8_t(p->G + row[uint8_t((s.G >> 1) - (p->G >> 1))]);
  p->R = uint8_t(p->R + row[uint8_t((s.R >> 1) - (p->R >> 1))]);
}

// ---- Clipping --------------------------------------------------------------

namespace {
// One axis of clipBltArea: the box [b, b + len) against [0, limit), moving pos along.
bool clipAxis(int32_t& b, int32_t& len, int32_t& pos, int32_t limit) {
  // The sum is taken in 64 bits because a box near the end of the int32_t range would overflow. A
  // negative b with a length too short to reach 0 ends here as well.
  if (b >= limit || int64_t(b) + len <= 0) return false;
  // What is cut off the front moves the other side along by as much: b = -3, len = 10, pos = 5
  // become b = 0, len = 7, pos = 8.
  if (b < 0) {
    pos -= b;
    len += b;
    b = 0;
  }
  if (int64_t(b) + len > limit) len = limit - b;
  return true;
}
}  // namespace

// Clips against the source first, then against the destination with the roles of box and dpos
// exchanged. With a 50 wide source and a 100 wide destination, dpos.x = -4, box.x = -2 and w = 20
// become -2, 0 and 18, then 0, 2 and 16. The second pass only moves the box inwards, so it stays
// inside the source. When the result is false, the arguments may already be partly changed.
bool clipBltArea(const sSize& dstSize, const sSize& srcSize, sPos& dpos, sBox& box) {
  if (!clipAxis(box.x, box.w, dpos.x, srcSize.x)) return false;
  if (!clipAxis(box.y, box.h, dpos.y, srcSize.y)) return false;
  if (!clipAxis(dpos.x, box.w, box.x, dstSize.x)) return false;
  if (!clipAxis(dpos.y, box.h, box.y, dstSize.y)) return false;
  // An empty or negative length can pass the axis checks when its start lies inside, so it is
  // refused here.
  return box.w > 0 && box.h > 0;
}

// ---- CDibCore --------------------------------------------------------------

void CDibCore::initMembers() {
  // Overwrites the pointers without releasing them, so the image must own nothing at this point;
  // freeMembers is the call for one that does.
  m_dwWidth = m_dwHeight = 0;
  m_pBuffer = nullptr;
  m_pTable = nullptr;
  FMappedBytes = 0;
}

void CDibCore::freeMembers() {
  // Must come first: the release still needs m_pBuffer and FMappedBytes.
  freePixels();
  delete[] m_pTable;
  m_pBuffer = nullptr;
  m_pTable = nullptr;
  m_dwWidth = m_dwHeight = 0;
}

// Returns a buffer from the page mapper or the heap, and leaves FMappedBytes non-zero only for the
// mapper. Null also comes back for zero bytes, so callers have to tell an empty image from a
// failure themselves.
uint8_t* CDibCore::allocPixels(uint64_t bytes, bool cleared) {
  FMappedBytes = 0;
  FReusedPages = false;
  if (bytes == 0 || bytes > uint64_t(std::numeric_limits<ptrdiff_t>::max())) return nullptr;
  // The pyramid levels that fill lazily take pages from far smaller sizes: a new paper's
  // reduced levels then cost nothing until drawn on (they are few, a mapping each).
  constexpr uint64_t kLazyLevelBytes = uint64_t(64) << 10;
  // With FLazyFill the limit drops to at most 65536 bytes, which a 128 x 128 image of 32-bit
  // pixels just reaches.
  if (bytes >= std::min(pixmem::mapThreshold(), FLazyFill ? kLazyLevelBytes : UINT64_MAX)) {
    // A buffer that is not filled lazily is written whole: pages already made suit it.
    // One that is takes them too where a kept mapping is at hand (a paper after another
    // in one process): its fills then write them in place, as eager fills do, rather
    // than give them back for views of the value whose first write makes them again.
    if (uint8_t* p = pixmem::mapPixels(bytes, true, cleared || FLazyFill, &FReusedPages)) {
      FMappedBytes = bytes;
      return p;
    }
  }
  // Also reached when the mapping failed. FMappedBytes is still 0 then, so freePixels hands this
  // buffer to free.
  uint8_t* p = pixmem::roomFor(bytes) ? static_cast<uint8_t*>(std::calloc(size_t(bytes), 1)) : nullptr;
  if (!p) pixmem::noteFlatShortfall();
  return p;
}

// FMappedBytes tells which allocator the buffer came from and must still hold the mapped length.
// The pointer itself is left in place for freeMembers or the caller to clear.
void CDibCore::freePixels() {
  if (FMappedBytes)
    pixmem::unmapPixels(m_pBuffer, FMappedBytes, !FLazyFill && !FGiveBack, FLazyFill && !FGiveBack);
  else
    std::free(m_pBuffer);
  FMappedBytes = 0;
  FReusedPages = false;
}

bool CDibCore::lazyFillable() const {
  // The image has to fill its mapping exactly, since fillAll and PixelFill pass the whole mapping
  // on. Heap buffers and reused pages fail the test, and the fills then write row by row.
  return FLazyFill && !FReusedPages && FMappedBytes != 0 && m_pBuffer && m_pTable && getImageDataBytes() == FMappedBytes && !pixmem::eagerFill();
}

// Null for no rows is not a failure: both Resize paths demand a table only when the height is
// above zero.
int64_t* CDibCore::allocTable(int32_t rows) {
  if (rows <= 0) return nullptr;
  int64_t* t = new (std::nothrow) int64_t[size_t(rows)];
  if (!t) pixmem::noteFlatShortfall();  // counted as the buffer it belongs to would be
  return t;
}

bool CDibCore::imageBytes(int32_t x, int32_t y, uint32_t pixelBytes, uint64_t& bytes) {
  // Negative sizes must be refused before the casts below, which would turn them into huge counts.
  // A zero side passes and gives 0 bytes.
  if (x < 0 || y < 0) return false;
  bytes = uint64_t(x) * uint64_t(y) * pixelBytes;  // at most 2^62 * 4: no wrap
  return bytes <= uint64_t(std::numeric_limits<ptrdiff_t>::max());
}

int32_t pelsPerMeterOfDpi(int32_t dpi) {
  // The product is formed in 64 bits so that a large dpi cannot overflow. 96 dpi gives 9600 / 2.54
  // = 3779.5, cut to 3779.
  const double ppm = std::trunc(double(int64_t(dpi) * 100) / 2.54);
  // The header field holds 32 bits; a resolution beyond it is pinned rather than wrapped.
  if (ppm > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (ppm < double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(ppm);
}

// ---- TMTC ------------------------------------------------------------------

TMTC::TMTC(const TMTC& src) : CDibCore() {
  // The copy gets a row table of its own from Resize, so only pixels are taken over and not the
  // source's row order. If memory is short the copy stays empty, which callers can see from
  // isEnable.
  if (Resize(src.m_dwWidth, src.m_dwHeight) && isEnable()) copyPixels(src);
}

bool TMTC::Resize(int32_t x, int32_t y) { return resize(x, y, true); }

bool TMTC::resize(int32_t x, int32_t y, bool cleared) {
  // An unchanged size is a complete no-op: the pixels stay, even when cleared is true.
  if (isEnable() && x == m_dwWidth && y == m_dwHeight) return true;
  uint64_t bytes = 0;
  const bool sizeOk = imageBytes(x, y, 4, bytes);
  // The same byte count keeps the allocation and its contents.
  uint8_t* kept = nullptr;
  uint64_t keptMapped = 0;
  bool keptReused = false;
  // Going from 100 x 50 to 50 x 100 needs 20000 bytes both times, so the buffer stays and only the
  // row table is made anew.
  if (sizeOk && isEnable() && getImageDataBytes() == bytes) {
    kept = m_pBuffer;
    keptMapped = FMappedBytes;
    keptReused = FReusedPages;
    // Detached before freeMembers, which would otherwise release the buffer that is being kept.
    m_pBuffer = nullptr;
    FMappedBytes = 0;
  }
  freeMembers();
  if (sizeOk) {
    m_pBuffer = kept ? kept : allocPixels(bytes, cleared);
    // Restored before the failure check below, so that a missing row table still releases the kept
    // buffer by the right route.
    if (kept) FMappedBytes = keptMapped, FReusedPages = keptReused;
    if (m_pBuffer || bytes == 0) m_pTable = allocTable(y);
  }
  // A zero byte count is valid without a buffer, but a height above zero needs its table even when
  // the width is 0.
  if (!sizeOk || (bytes != 0 && !m_pBuffer) || (y > 0 && !m_pTable)) {
    freeMembers();
    debugWrite("TMTC::Resize: caught an exception!\n");
    return false;
  }
  m_dwWidth = x;
  m_dwHeight = y;
  // Offsets are in bytes and run top-down: at width 10, row 3 starts at 120. The 64-bit product
  // keeps large images from overflowing.
  for (int32_t r = 0; r < y; ++r) m_pTable[r] = int64_t(r) * x * 4;
  return true;
}

void TMTC::copyPixels(const TMTC& src) {
  // Row by row through both tables, so a bottom-up source lands upright.
  const size_t rowBytes = size_t(src.m_dwWidth) * 4;
  for (int32_t y = 0; y < src.m_dwHeight; ++y) std::memcpy(rowAddr(y), src.rowAddr(y), rowBytes);
}

bool TMTC::isTransparent() const {
  // An image without pixels counts as not transparent.
  if (!isEnable()) return false;
  for (int32_t y = 0; y < m_dwHeight; ++y) {
    const sBGRA* p = pixel(0, y);
    for (int32_t x = 0; x < m_dwWidth; ++x)
      if (p[x].A != 0) return false;
  }
  return true;
}

uint32_t TMTC::PixelGet(int32_t x, int32_t y) const {
  // A coordinate outside is clamped rather than refused, unlike in setColor.
  TPoint p{x, y};
  clampPointToSize(p, size());
  return getColor(p.x, p.y);
}

uint8_t TMTC::PixelGetY(int32_t x, int32_t y) const {
  const sBGRA c = sBGRA::fromU32(PixelGet(x, y));
  // The weights add up to 65536, so white stays 255 after the shift. The fraction is dropped: pure
  // red gives 76. Alpha plays no part.
  return uint8_t((c.R * 19595u + c.G * 38469u + c.B * 7472u) >> 16);
}

// Adds to the caller's sums, so they must be set to a start value before the first call.
void TMTC::PixelGetAdd(int32_t x, int32_t y, uint32_t& R, uint32_t& G, uint32_t& B) const {
  const sBGRA c = sBGRA::fromU32(PixelGet(x, y));
  R += c.R;
  G += c.G;
  B += c.B;
}

bool TMTC::setColor(int32_t x, int32_t y, uint32_t col, uint8_t a) {
  if (!isInsideSize(x, y, m_dwWidth, m_dwHeight)) return false;
  blendPixel(pixel(x, y), col, a);
  return true;
}

void TMTC::zv11_PixelPut(int32_t x, int32_t y, uint32_t color, uint8_t alpha) {
  if (isInsideSize(x, y, m_dwWidth, m_dwHeight)) blendPixelTable(pixel(x, y), color, alpha);
}

namespace {
// Calls fn(pixel) for every pixel of a box already inside the image.
template <class Fn>
void forBox(const TMTC& img, const sBox& box, Fn fn) {
  for (int32_t j = 0; j < box.h; ++j) {
    sBGRA* p = img.pixel(box.x, box.y + j);
    for (int32_t i = 0; i < box.w; ++i) fn(p[i]);
  }
}
}  // namespace

void TMTC::fillAll(uint32_t color) {
  if (!isEnable()) return;
  // When the pages do not take the fill, control falls through to writing each row.
  if (lazyFillable() && pixmem::fillLazily(m_pBuffer, FMappedBytes, color)) return;
  for (int32_t y = 0; y < m_dwHeight; ++y) fillDWords(rowAddr(y), color, size_t(m_dwWidth) * 4);
}

void TMTC::fillRows(int32_t y0, int32_t y1, uint32_t color) {
  if (!isEnable()) return;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, m_dwHeight);
  if (y0 >= y1) return;
  // Whole rows of our own buffer lie in one run, upward or downward.
  if (lazyFillable()) {
    // In a bottom-up table the last row has the lowest address, so the smaller of the two is the
    // start of the run.
    uint8_t* first = std::min(rowAddr(y0), rowAddr(y1 - 1));
    if (pixmem::fillLazily(first, uint64_t(y1 - y0) * uint32_t(m_dwWidth) * 4, color)) return;
  }
  for (int32_t y = y0; y < y1; ++y) fillDWords(rowAddr(y), color, size_t(m_dwWidth) * 4);
}

void TMTC::fillRowsFresh(int32_t y0, int32_t y1, uint32_t color) {
  if (!isEnable()) return;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, m_dwHeight);
  if (y0 >= y1) return;
  if (lazyFillable()) {
    // Unlike fillLazily in fillRows, this call is not asked for a result and no plain write
    // follows it.
    pixmem::fillFresh(std::min(rowAddr(y0), rowAddr(y1 - 1)), uint64_t(y1 - y0) * uint32_t(m_dwWidth) * 4, color);
    return;
  }
  for (int32_t y = y0; y < y1; ++y) fillDWords(rowAddr(y), color, size_t(m_dwWidth) * 4);
}

// There is no fallback here: where lazy filling does not apply, the rows keep what they hold.
void TMTC::freshRows(int32_t y0, int32_t y1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, m_dwHeight);
  if (y0 >= y1 || !isEnable() || !lazyFillable()) return;
  pixmem::freshPages(std::min(rowAddr(y0), rowAddr(y1 - 1)), uint64_t(y1 - y0) * uint32_t(m_dwWidth) * 4);
}

void TMTC::prepareWholeWrite() {
  // Any mapped buffer: the advice keeps what its pages hold.
  if (!isEnable() || FMappedBytes == 0 || getImageDataBytes() != FMappedBytes || m_dwHeight <= 0) return;
  pixmem::prepareWholeWrite(std::min(rowAddr(0), rowAddr(m_dwHeight - 1)), uint64_t(m_dwHeight) * uint32_t(m_dwWidth) * 4);
}

void TMTC::releaseUniformRows(int32_t y0, int32_t y1, bool written) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, m_dwHeight);
  if (y0 >= y1 || !lazyFillable()) return;
  uint8_t* first = std::min(rowAddr(y0), rowAddr(y1 - 1));
  pixmem::releaseUniformPages(first, uint64_t(y1 - y0) * uint32_t(m_dwWidth) * 4, written);
}

void TMTC::releaseUniformRows(int32_t y0, int32_t y1, const sRect& written) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, m_dwHeight);
  if (y0 >= y1 || !lazyFillable()) return;
  uint8_t* first = std::min(rowAddr(y0), rowAddr(y1 - 1));
  pixmem::SWrittenRuns runs;
  // A copy, because clipping changes its argument and the caller's rectangle is const.
  sRect w = written;
  // With nothing of the rectangle inside the image, runs is passed on as it was constructed.
  if (clipping(w) && w.x0 < w.x1 && w.y0 < w.y1) {
    // The rows lie one after the other in the buffer, top-down or bottom-up.
    runs.first = std::min(rowAddr(w.y0), rowAddr(w.y1 - 1)) + int64_t(w.x0) * 4;
    // Columns 10 to 30 and rows 5 to 8 of a 100 wide image give 3 runs of 80 bytes, 400 bytes
    // apart.
    runs.runBytes = uint64_t(w.x1 - w.x0) * 4;
    runs.stride = uint64_t(uint32_t(m_dwWidth)) * 4;
    runs.count = uint64_t(w.y1 - w.y0);
  }
  pixmem::releaseUniformPages(first, uint64_t(y1 - y0) * uint32_t(m_dwWidth) * 4, runs);
}

// True is a firm answer, false is not: it also covers an empty range and a buffer that is not
// lazily fillable, whatever the pixels hold.
bool TMTC::rowsEvery(int32_t y0, int32_t y1, uint32_t mask, uint32_t want) const {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, m_dwHeight);
  if (y0 >= y1 || !lazyFillable()) return false;
  const uint8_t* first = std::min(rowAddr(y0), rowAddr(y1 - 1));
  return pixmem::everyWord(first, uint64_t(y1 - y0) * uint32_t(m_dwWidth) * 4, mask, want);
}

bool TMTC::rowsValue(int32_t y, uint32_t& value) const {
  // The checks run in order, so the row address is formed only for a row that exists; value is not
  // touched when an earlier check fails.
  return y >= 0 && y < m_dwHeight && m_dwWidth > 0 && lazyFillable() && pixmem::wordAt(rowAddr(y), value);
}

// The box is not clipped, so it must already lie inside the image; fillBoxNC writes to it as
// given.
void TMTC::fillBoxLazily(const sBox& box, uint32_t col) {
  if (box.w <= 0 || box.h <= 0) return;
  if (lazyFillable()) {
    // Asks about the full rows, not only the box: if they hold col throughout, the box does too
    // and no page needs writing.
    if (rowsEvery(box.y, box.y + box.h, 0xFFFFFFFFu, col)) return;
    if (box.x == 0 && box.w == m_dwWidth) {
      fillRows(box.y, box.y + box.h, col);
      return;
    }
  }
  fillBoxNC(box, col);
}

// Changes colour only, since the mask leaves out the top byte: 0x80112233 over an opaque pixel
// gives 0xFF112233.
void TMTC::fillImageAll(uint32_t color) {
  sBox b{0, 0, m_dwWidth, m_dwHeight};
  maskImage(b, 0x00FFFFFFu, color);
}

// The box is clipped in place, so on return it tells the caller which pixels were painted.
bool TMTC::fillBox(sBox& box, uint32_t col, uint8_t a, fptrPixelPut4core fnPut) {
  if (!clipping(box)) return false;
  return fillBoxNC(box, col, a, fnPut);
}

// Does no clipping; a box reaching outside would address pixels beyond the buffer.
bool TMTC::fillBoxNC(const sBox& box, uint32_t col, uint8_t a, fptrPixelPut4core fnPut) {
  forBox(*this, box, [&](sBGRA& p) { fnPut(&p, col, a); });
  return true;
}

bool TMTC::fillBox(sBox& box, uint32_t col, uint8_t a) { return fillBox(box, col, a, blendPixel); }

bool TMTC::fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint8_t a) {
  sBox b{x, y, w, h};
  return fillBox(b, col, a);
}

bool TMTC::fillBox(sBox& box, uint32_t col) {
  if (!clipping(box)) return false;
  return fillBoxNC(box, col);
}

bool TMTC::fillBoxNC(const sBox& box, uint32_t col) {
  for (int32_t j = 0; j < box.h; ++j) fillDWords(pixel(box.x, box.y + j), col, size_t(box.w) * 4);
  return true;
}

bool TMTC::fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col) {
  sBox b{x, y, w, h};
  return fillBox(b, col);
}

bool TMTC::maskImage(sBox& box, uint32_t mask, uint32_t data) {
  if (!clipping(box)) return false;
  const uint32_t keep = ~mask, put = mask & data;
  forBox(*this, box, [=](sBGRA& p) { p = sBGRA::fromU32(put | (p.u32() & keep)); });
  return true;
}

void TMTC::setAlphaAll(uint8_t val) {
  sBox b{0, 0, m_dwWidth, m_dwHeight};
  setAlphaPart(b, val);
}

// Applying the same mask a second time restores the pixels. The box comes back clipped.
bool TMTC::effectXor(sBox& box, uint32_t mask) {
  if (!clipping(box)) return false;
  forBox(*this, box, [=](sBGRA& p) { p = sBGRA::fromU32(p.u32() ^ mask); });
  return true;
}

void TMTC::FilterXor(uint32_t mask) {
  sBox b{0, 0, m_dwWidth, m_dwHeight};
  effectXor(b, mask);
}

// Finds the bounds of the pixels whose alpha is not 0, with right and bottom exclusive. R is left
// alone when there are none.
bool TMTC::findRect(sRect& R) const {
  if (!isEnable()) return false;
  int32_t left = m_dwWidth, right = -1, top = -1, bottom = -1;
  for (int32_t y = 0; y < m_dwHeight; ++y) {
    const sBGRA* p = pixel(0, y);
    int32_t l = 0;
    while (l < m_dwWidth && p[l].A == 0) ++l;
    if (l == m_dwWidth) continue;
    // Needs no lower bound: the scan from the left has already found a pixel that stops it.
    int32_t r = m_dwWidth - 1;
    while (p[r].A == 0) --r;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, l);
    right = std::max(right, r);
  }
  if (top < 0) return false;
  R = {left, top, right + 1, bottom + 1};
  return true;
}

// ---- TChannel --------------------------------------------------------------

TChannel::TChannel(const TChannel& src) : CDibCore() {
  // Both buffers are laid out by Resize alone (rows back to back): one copy of the whole.
  if (Resize(src.m_dwWidth, src.m_dwHeight) && isEnable() && src.isEnable())
    std::memcpy(m_pBuffer, src.m_pBuffer, size_t(getImageDataBytes()));
}

bool TChannel::Resize(int32_t x, int32_t y) {
  // The old pixels go before the new buffer is requested, even for an equal size, so a failed call
  // leaves the channel empty rather than as it was.
  freeMembers();
  uint64_t bytes = 0;
  const bool sizeOk = imageBytes(x, y, 1, bytes);
  if (sizeOk) {
    m_pBuffer = allocPixels(bytes);
    if (m_pBuffer || bytes == 0) m_pTable = allocTable(y);
  }
  if (!sizeOk || (bytes != 0 && !m_pBuffer) || (y > 0 && !m_pTable)) {
    freeMembers();
    debugWrite("TChannel::Resize: caught an exception!\n");
    return false;
  }
  m_dwWidth = x;
  m_dwHeight = y;
  // Rows lie bottom-up here, the reverse of TMTC: in a 10 x 4 channel row 0 starts at byte 30 and
  // row 3 at byte 0.
  for (int32_t r = 0; r < y; ++r) m_pTable[r] = int64_t(x) * (int64_t(y) - r - 1);
  return true;
}

uint8_t TChannel::PixelGet(int32_t x, int32_t y) const {
  TPoint p{x, y};
  clampPointToSize(p, size());
  return *byteAt(p.x, p.y);
}

uint8_t TChannel::GetBilinerValue(float AX, float AY, uint8_t ADefault) const {
  // Beyond the integer range every neighbour is outside.
  constexpr float kFar = 2.0e9f;
  // Written as a negated range so that NaN, which fails every comparison, also ends here;
  // converting such values to int32_t would be undefined.
  if (!(AX > -kFar && AX < kFar && AY > -kFar && AY < kFar)) return ADefault;
  const int32_t x0 = int32_t(std::floor(AX)), x1 = int32_t(std::ceil(AX));
  const int32_t y0 = int32_t(std::floor(AY)), y1 = int32_t(std::ceil(AY));
  // Each neighbour outside the channel counts as ADefault, so values fade towards it at the
  // border.
  const double a = GetColorSafety(x0, y0, ADefault), b = GetColorSafety(x1, y0, ADefault);
  const double c = GetColorSafety(x0, y1, ADefault), d = GetColorSafety(x1, y1, ADefault);
  const double ax = std::fabs(double(AX)), ay = std::fabs(double(AY));
  // At AX = 2.25 the neighbours are columns 2 and 3 and fx is 0.25, so 100 and 200 mix to 125. On
  // a whole number both neighbours are the same pixel and the weights still add up to 1.
  const double fx = ax - std::floor(ax), fy = ay - std::floor(ay);
  const double v = ((1 - fx) * a + fx * b) * (1 - fy) + ((1 - fx) * c + fx * d) * fy;
  return uint8_t(std::nearbyint(v));
}

bool TChannel::setColor(int32_t x, int32_t y, uint8_t col, uint8_t a) {
  if (!isInsideSize(x, y, m_dwWidth, m_dwHeight)) return false;
  // The blend divides by 255 without a division: 32897 / 2^23 is just above 1 / 255, and 8388735
  // is 255 * 32897. Colour 200 at alpha 128 over 100 gives 38300 / 255, so 150. The largest sum,
  // 255 * 8388735, still fits 32 bits.
  uint8_t* p = byteAt(x, y);
  *p = uint8_t((col * a * 32897u + *p * (8388735u - a * 32897u)) >> 23);
  return true;
}

void TChannel::zv11_PixelPut(int32_t x, int32_t y, uint8_t color, uint8_t alpha) {
  if (isInsideSize(x, y, m_dwWidth, m_dwHeight)) blendByteTable(byteAt(x, y), color, alpha);
}

void TChannel::PixelFill(uint8_t color) {
  if (!isEnable()) return;
  // The lazy fill takes a 32-bit word, so the byte is repeated in all four places: 0x7F becomes
  // 0x7F7F7F7F.
  if (lazyFillable() && pixmem::fillLazily(m_pBuffer, FMappedBytes, uint32_t(color) * 0x01010101u)) return;
  for (int32_t y = 0; y < m_dwHeight; ++y) std::memset(rowAddr(y), color, size_t(m_dwWidth));
}

bool TChannel::fillBox(sBox& box, uint8_t alpha) {
  if (!clipping(box)) return false;
  for (int32_t j = 0; j < box.h; ++j) std::memset(byteAt(box.x, box.y + j), alpha, size_t(box.w));
  return true;
}

bool TChannel::fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t alpha) {
  sBox b{x, y, w, h};
  return fillBox(b, alpha);
}

bool TChannel::effectXor(sBox& box, uint32_t mask) {
  if (!clipping(box)) return false;
  // Only the lowest byte of the mask counts for a channel.
  const uint8_t m = uint8_t(mask);
  for (int32_t j = 0; j < box.h; ++j) {
    uint8_t* p = byteAt(box.x, box.y + j);
    for (int32_t i = 0; i < box.w; ++i) p[i] ^= m;
  }
  return true;
}

namespace {

// Eight bytes at a time: a fill's area lies in a channel as large as the paper, mostly
// zero, and every seed fill searches it whole.
int32_t firstNonZeroByte(const uint8_t* p, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // Copied rather than read through a cast pointer, since a row may start at any alignment.
    std::memcpy(&w, p + i, 8);
    // On a little-endian machine the first byte is the lowest of the word: bytes 0, 0, 5 give 16
    // trailing zero bits, so offset 2.
    if (w) return i + (std::endian::native == std::endian::little ? std::countr_zero(w) : std::countl_zero(w)) / 8;
  }
  while (i < n && p[i] == 0) ++i;
  // For a row of zeros this is n, which findRect takes as the sign to skip the row.
  return i;
}

// The caller knows the row holds a non-zero byte.
int32_t lastNonZeroByte(const uint8_t* p, int32_t n) {
  // i stays one past the bytes still to be searched. On a row of zeros the last loop would run off
  // its front, hence the caller's duty above.
  int32_t i = n;
  for (; i >= 8; i -= 8) {
    uint64_t w;
    std::memcpy(&w, p + i - 8, 8);
    // The mirror of the forward search: if byte 2 is the last one set in a word of eight, five
    // zero bytes follow it and 8 - 1 - 5 = 2.
    if (w)
      return i - 1 - (std::endian::native == std::endian::little ? std::countl_zero(w) : std::countr_zero(w)) / 8;
  }
  while (p[i - 1] == 0) --i;
  return i - 1;
}

}  // namespace

bool TChannel::findRect(sRect& r) const {
  if (!isEnable()) return false;
  // Row by row gives the same bounds as a column scan, in memory order.
  int32_t left = m_dwWidth, right = -1, top = -1, bottom = -1;
  for (int32_t y = 0; y < m_dwHeight; ++y) {
    const uint8_t* p = byteAt(0, y);
    const int32_t l = firstNonZeroByte(p, m_dwWidth);
    if (l == m_dwWidth) continue;
    const int32_t rr = lastNonZeroByte(p, m_dwWidth);
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, l);
    right = std::max(right, rr);
  }
  if (top < 0) return false;
  // Right and bottom are exclusive: a single byte set at (3, 4) gives {3, 4, 4, 5}.
  r = {left, top, right + 1, bottom + 1};
  return true;
}

}  // namespace zv
