/*
 * Applies a mask to layer alpha, copies, grows and shrinks masks, derives them from layer pixels
 * and draws or stores them at reduced size. The area operations clip to both images and hand the
 * result to walkTwo, whose pieces each stay inside one block of either grid, so the inner loops
 * can run on plain pointers. A block without memory is represented by the value in its record, and
 * several operations change that record instead of committing the block. The 3 by 3 operations
 * work on rows instead: readSpan gathers them and copyLine writes the result. The free functions
 * at the end compute mipmap levels.
 */
#include "pixels/vchMask.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pixels/ColorMath.h"
#include "pixels/vtc.h"

namespace zv {

namespace {

// The unit a flat image counts as when a piece is cut at two grids: larger than
// any coordinate, so it never cuts.
constexpr int32_t kFlatUnit = 1 << 30;

// Cuts the w by h area whose first pixel is (sx, sy) in the source and (dx, dy)
// in the destination into pieces lying inside one block of each grid (units su
// and du, powers of two). fn(sx, sy, dx, dy, w, h) returns False to stop.
template <class F>
bool walkTwo(int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t su, int32_t du,
             F fn) {
  // Each step goes to the nearest of three limits: the end of the area, the next source block edge
  // and the next destination block edge. With both units 64, sx = 60, dx = 10 and w = 100, the
  // widths are 4, 50, 14 and 32. The mask by unit - 1 replaces a remainder, which is why units
  // must be powers of two.
  for (int32_t oy = 0; oy < h;) {
    const int32_t bh = std::min({h - oy, su - ((sy + oy) & (su - 1)), du - ((dy + oy) & (du - 1))});
    for (int32_t ox = 0; ox < w;) {
      const int32_t bw = std::min({w - ox, su - ((sx + ox) & (su - 1)), du - ((dx + ox) & (du - 1))});
      // A stop leaves the pieces already visited as they are; nothing is rolled back. An empty
      // area never calls fn and counts as success.
      if (!fn(sx + ox, sy + oy, dx + ox, dy + oy, bw, bh)) return false;
      ox += bw;
    }
    oy += bh;
  }
  return true;
}

// Byte (x, y) of the memory of a committed 8-bit block of the given unit (x, y
// image coordinates), and pixel (x, y) of a 32-bit one.
inline uint8_t* byteIn(void* mem, int32_t x, int32_t y, int32_t unit) {
  // The coordinates are reduced to the block by the masks, so callers pass image coordinates
  // without subtracting the block origin. The pointer may be advanced along the row only up to the
  // block's edge, which walkTwo's pieces respect.
  return static_cast<uint8_t*>(mem) + int64_t(y & (unit - 1)) * unit + (x & (unit - 1));
}
// The same offset as byteIn, but counted in pixels, since the pointer is typed before the
// addition.
inline sBGRA* pixelIn(void* mem, int32_t x, int32_t y, int32_t unit) {
  return static_cast<sBGRA*>(mem) + int64_t(y & (unit - 1)) * unit + (x & (unit - 1));
}
inline uint8_t uniformOf(const SBlockPack* p) {
  return p->bgCol.B;
}

// True when a piece starting at (x, y) covers the whole unit of its block.
inline bool coversUnit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t unit) {
  // A block cut by the image edge never passes, as clipped pieces there are smaller than the unit.
  return (x & (unit - 1)) == 0 && (y & (unit - 1)) == 0 && w == unit && h == unit;
}

inline uint8_t factorOf(uint8_t m, bool inv) {
  return inv ? uint8_t(255 - m) : m;
}

// The byte extremes, one at a time and sixteen at a time (SSE2, the baseline).
struct Max3 {
  uint8_t operator()(uint8_t a, uint8_t b) const { return a > b ? a : b; }
  static __m128i vec(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
};
// Both comparisons treat bytes as unsigned; a signed one would rank 200 below 100. The operator
// and vec must agree, because the row loops use vec for groups of sixteen and the operator for the
// rest.
struct Min3 {
  uint8_t operator()(uint8_t a, uint8_t b) const { return a < b ? a : b; }
  static __m128i vec(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
};

// Unaligned access is required: the row loops load from line + i, line + i + 1 and line + i + 2,
// which cannot all be aligned.
inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// The row loops of the 3 by 3 extremes; line holds w + 2 bytes.
template <class Op>
void extremeOfNeighbours(uint8_t* out, const uint8_t* line, int32_t w, Op op) {
  // Result i covers line[i] to line[i + 2], so line starts one pixel left of the output. For w =
  // 20 one vector step reads up to line[17], and the scalar loop does the last four and ends at
  // line[21], the final byte of w + 2.
  int32_t i = 0;
  for (; i + 16 <= w; i += 16)
    store16(out + i, Op::vec(Op::vec(load16(line + i), load16(line + i + 1)), load16(line + i + 2)));
  for (; i < w; ++i) out[i] = op(op(line[i], line[i + 1]), line[i + 2]);
}
template <class Op>
void extremeOfRows(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w, Op op) {
  // The three inputs are the rows above, at and below, already reduced horizontally, so this
  // second pass completes the 3 by 3 extreme with few comparisons per pixel.
  int32_t i = 0;
  for (; i + 16 <= w; i += 16)
    store16(out + i, Op::vec(Op::vec(load16(a + i), load16(b + i)), load16(c + i)));
  for (; i < w; ++i) out[i] = op(op(a[i], b[i]), c[i]);
}

}  // namespace

// ---------------------------------------------------------------- reading

void CBlockVCH::readSpan(int32_t x, int32_t y, int32_t n, uint8_t* out) {
  // Splits the span at block edges and looks blocks up without asking for memory, which is what
  // sets it apart from getLine. A position without a record reads as 0.
  for (int32_t i = 0; i < n;) {
    const int32_t piece = std::min(n - i, FBlockUnit - ((x + i) & FBlockUnitMask));
    psBlockPack p = seekBlock(x + i, y, false);
    if (p && p->committed())
      std::memcpy(out + i, byteIn(blockAddr(p), x + i, y, FBlockUnit), size_t(piece));
    else
      std::memset(out + i, p ? uniformOf(p) : 0, size_t(piece));
    i += piece;
  }
}

// ---------------------------------------------------------------- applying the mask

bool CBlockVCH::effectToAlphaChannel(TMTC& ADstImage, sPos ADstpos, sBox ASrcBox, bool AInvert) {
  // Position and box are passed by value, so the clipping done here stays hidden from the caller.
  if (!isEnable() || !ADstImage.isEnable() || !clipBltArea(ADstImage.size(), FImageSize, ADstpos, ASrcBox))
    return false;
  const sBox& b = ASrcBox;
  // kFlatUnit keeps the flat image from cutting, so pieces follow the mask's blocks alone.
  walkTwo(b.x, b.y, ADstpos.x, ADstpos.y, b.w, b.h, FBlockUnit, kFlatUnit,
          [&](int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h) {
            psBlockPack p = seekBlock(sx, sy, false);
            if (!p) return true;
            // A null address marks a block without memory; its record then supplies one factor for
            // the whole piece.
            void* const pm = blockAddr(p);
            for (int32_t j = 0; j < h; ++j) {
              sBGRA* d = ADstImage.pixel(dx, dy + j);
              if (pm) {
                const uint8_t* m = byteIn(pm, sx, sy + j, FBlockUnit);
                // Alpha is scaled, not replaced: a factor of 255 keeps it and 0 clears it. The
                // colour bytes are left alone.
                for (int32_t i = 0; i < w; ++i) d[i].A = mul255(factorOf(m[i], AInvert), d[i].A);
              } else {
                const uint8_t f = factorOf(uniformOf(p), AInvert);
                for (int32_t i = 0; i < w; ++i) d[i].A = mul255(f, d[i].A);
              }
            }
            return true;
          });
  return true;
}

bool CBlockVCH::effectToAlphaChannel(CBlockVMTC& ADstBlockImage, sPos ADstpos, sBox ASrcBox, bool AInvert) {
  CBlockVMTC& dst = ADstBlockImage;
  if (!isEnable() || !dst.isEnable() ||
      !clipBltArea(sSize{dst.Width(), dst.Height()}, FImageSize, ADstpos, ASrcBox))
    return false;
  const int32_t du = dst.BlockUnitSize();
  const sBox& b = ASrcBox;
  return walkTwo(b.x, b.y, ADstpos.x, ADstpos.y, b.w, b.h, FBlockUnit, du,
                 [&](int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h) {
                   psBlockPack p = seekBlock(sx, sy, false);
                   psBlockPack q = dst.seekBlock(dx, dy, false);
                   // Where either grid has no record the piece is skipped and the walk goes on;
                   // only a failed commit ends it.
                   if (!p || !q) return true;
                   if (!p->committed()) {
                     const uint8_t f = factorOf(uniformOf(p), AInvert);
                     // With one factor for a whole layer block that is itself uniform, scaling the
                     // alpha in the record is enough and no memory is taken. Any smaller piece
                     // would leave the block with two alphas, so it has to be committed.
                     if (!q->committed() && coversUnit(dx, dy, w, h, du)) {
                       q->bgCol.A = mul255(f, q->bgCol.A);
                       return true;
                     }
                     if (!dst.commitBlock(q)) return false;
                     void* const qm = dst.blockAddr(q);
                     for (int32_t j = 0; j < h; ++j) {
                       sBGRA* d = pixelIn(qm, dx, dy + j, du);
                       for (int32_t i = 0; i < w; ++i) d[i].A = mul255(f, d[i].A);
                     }
                     return true;
                   }
                   // A mask block with memory can give each pixel its own factor, so the layer
                   // block needs memory as well.
                   if (!dst.commitBlock(q)) return false;
                   void* const qm = dst.blockAddr(q);
                   void* const pm = blockAddr(p);
                   for (int32_t j = 0; j < h; ++j) {
                     sBGRA* d = pixelIn(qm, dx, dy + j, du);
                     const uint8_t* m = byteIn(pm, sx, sy + j, FBlockUnit);
                     for (int32_t i = 0; i < w; ++i) d[i].A = mul255(factorOf(m[i], AInvert), d[i].A);
                   }
                   return true;
                 });
}

// ---------------------------------------------------------------- copies between masks

bool CBlockVCH::copyArea(CBlockVCH& src, sPos dpos, sBox box, fptrMixPixel1 fnPut) {
  if (!isEnable() || !src.isEnable()) return false;
  // A box that misses this store leaves nothing to copy: done, not failed.
  if (!clipBltArea(FImageSize, src.FImageSize, dpos, box)) return true;
  // A piece without a record (a table that found no memory) or without memory for its
  // block ends the copy: the caller learns that part of the box is missing.
  return walkTwo(box.x, box.y, dpos.x, dpos.y, box.w, box.h, src.FBlockUnit, FBlockUnit,
                 [&](int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h) {
                   // Both lookups ask for no memory, so that a uniform source meeting a uniform
                   // destination can be settled in the records.
                   psBlockPack p = src.seekBlock(sx, sy, false);
                   psBlockPack q = seekBlock(dx, dy, false);
                   if (!p || !q) return false;
                   if (!p->committed()) {
                     const uint8_t u = uniformOf(p);
                     const sBox piece{dx, dy, w, h};
                     // Every pixel of the destination block has the same value and meets the same
                     // source byte, so a single fnPut call gives the result for all of them.
                     if (!q->committed() && blkpkCheckAll(*q, &piece)) {
                       uint8_t v = uniformOf(q);
                       fnPut(&v, u);
                       q->bgCol = sBGRA::fromU32(v);
                       return true;
                     }
                     if (!commitBlock(q)) return false;  // warned
                     void* const qm = blockAddr(q);
                     // One source byte serves the whole piece, but the destination bytes may
                     // differ and are put one by one.
                     for (int32_t j = 0; j < h; ++j) {
                       uint8_t* d = byteIn(qm, dx, dy + j, FBlockUnit);
                       for (int32_t i = 0; i < w; ++i) fnPut(d + i, u);
                     }
                     return true;
                   }
                   if (!commitBlock(q)) return false;
                   void* const qm = blockAddr(q);
                   void* const pm = src.blockAddr(p);
                   for (int32_t j = 0; j < h; ++j) {
                     uint8_t* d = byteIn(qm, dx, dy + j, FBlockUnit);
                     const uint8_t* s = byteIn(pm, sx, sy + j, src.FBlockUnit);
                     // For the plain copy, memcpy gives the same bytes without a call per pixel.
                     if (fnPut == putByte) {
                       std::memcpy(d, s, size_t(w));
                     } else {
                       for (int32_t i = 0; i < w; ++i) fnPut(d + i, s[i]);
                     }
                   }
                   return true;
                 });
}

bool CBlockVCH::copyArea(CBlockVCH& src, sPos dpos, sBox box, bool AInvert) {
  return copyArea(src, dpos, box, AInvert ? putByteInverted : putByte);
}

bool CBlockVCH::copyArea(CBlockVCH& src, int32_t dx, int32_t dy, bool AInvert) {
  return copyArea(src, sPos{dx, dy}, sBox{0, 0, src.Width(), src.Height()}, AInvert);
}

// ---------------------------------------------------------------- growing and shrinking

// Rolling row buffers: each holds, for one source row, the extreme of every
// pixel with its left and right neighbour; the three buffers of the rows
// above, at and below give the 3 by 3 extreme. Coordinates beyond the image
// repeat the edge pixel, so a mask touching the border keeps it.
template <class Op>
bool CBlockVCH::neighbourhood3(CBlockVCH& src, const sRect& r, Op op) {
  const int32_t w = r.x1 - r.x0;
  if (w <= 0 || r.y1 <= r.y0 || !src.isEnable() || src.FImageSize.x <= 0 || src.FImageSize.y <= 0)
    return false;
  // Widened to 64 bits before the buffer size is computed, so that five times a large width does
  // not overflow.
  const int64_t lineLen = int64_t(w) + 2;
  // The row buffers alone can fail: that is a lack of memory, not an empty result.
  std::unique_ptr<uint8_t[]> mem(new uint8_t[size_t(lineLen + 4 * int64_t(w))]);
  // One allocation is divided into line, the three row buffers and out. For w = 100 they start at
  // 0, 102, 202, 302 and 402, out of 502 bytes.
  uint8_t* line = mem.get();
  uint8_t* buf[3] = {line + lineLen, line + lineLen + w, line + lineLen + 2 * int64_t(w)};
  uint8_t* out = line + lineLen + 3 * int64_t(w);
  const int32_t sw = src.FImageSize.x, sh = src.FImageSize.y;

  auto fillRow = [&](uint8_t* b, int32_t y) {
    // Clamping the row repeats the first and last image row beyond the top and bottom.
    y = clampInt(y, 0, sh - 1);
    // line[k] is source column r.x0 - 1 + k, clamped into the image.
    const int32_t first = r.x0 - 1;
    // Only the columns inside the source are read; the missing ends repeat the nearest one. If r
    // spans a source 100 wide, first is -1, the 100 bytes go to line[1] to line[100], line[0]
    // copies line[1] and line[101] copies line[100].
    const int32_t in0 = std::max(first, 0), in1 = std::min(r.x1 + 1, sw);
    if (in1 > in0) src.readSpan(in0, y, in1 - in0, line + (in0 - first));
    if (in0 > first)
      std::memset(line, in1 > in0 ? line[in0 - first] : src.getColor(0, y), size_t(in0 - first));
    if (in1 < r.x1 + 1) {
      const uint8_t edge = in1 > in0 ? line[in1 - 1 - first] : uint8_t(src.getColor(sw - 1, y));
      std::memset(line + (in1 - first), edge, size_t(r.x1 + 1 - in1));
    }
    extremeOfNeighbours(b, line, w, op);
  };

  // The buffers start with the rows above, at and below the first output row, and stay in that
  // order throughout the loop.
  fillRow(buf[0], r.y0 - 1);
  fillRow(buf[1], r.y0);
  fillRow(buf[2], r.y0 + 1);
  for (int32_t y = r.y0; y < r.y1; ++y) {
    if (y > r.y0) {
      // Rotating the pointers moves two finished rows up and frees the oldest buffer for row y +
      // 1, so one new row is reduced per step instead of three.
      std::rotate(buf, buf + 1, buf + 3);
      fillRow(buf[2], y + 1);
    }
    extremeOfRows(out, buf[0], buf[1], buf[2], w, op);
    // Only columns r.x0 to r.x1 - 1 of the rows in r are written; the rest of this store keeps its
    // content.
    copyLine(r.x0, y, out, w);
  }
  return true;
}

bool CBlockVCH::makeInflateFastCore(CBlockVCH& src, const sRect& r) {
  return neighbourhood3(src, r, Max3{});
}

bool CBlockVCH::makeDeflateFastCore(CBlockVCH& src, const sRect& r) {
  return neighbourhood3(src, r, Min3{});
}

// A pixel at the edge of a filled block spreads into its neighbour, so the block rect is grown by
// one before it is clipped to this store. When src has no block rect the answer is False and this
// store is left unchanged.
bool CBlockVCH::makeInflateFast(CBlockVCH& src) {
  sRect r;
  if (!src.findBlockRect(r)) return false;
  inflateRect(r, 1);
  if (!clipping(&r)) return false;
  return makeInflateFastCore(src, r);
}

bool CBlockVCH::makeInflateFast_Old(CBlockVCH& src) {
  sRect r;
  if (!src.findBlockRect(r) || !clipping(&r)) return false;
  return makeInflateFastCore(src, r);
}

// The rect needs no growing here: outside it src is 0, and a minimum that includes the pixel
// itself cannot exceed that.
bool CBlockVCH::makeDeflateFast(CBlockVCH& src) {
  sRect r;
  if (!src.findBlockRect(r) || !clipping(&r)) return false;
  return makeDeflateFastCore(src, r);
}

template <class Op>
bool CBlockVCH::neighbourhood3Naive(CBlockVCH& src, Op op) {
  sRect r;
  // The rect is limited to both images, since it is used for reading src and for writing here.
  if (!src.findBlockRect(r) || !clipping(&r) || !src.clipping(&r)) return false;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      // PixelGet clamps its position, which repeats the edge pixel just as the row buffers do. src
      // must be a different store: pixel (x, y) is written before its right neighbour reads it.
      uint8_t v = uint8_t(src.PixelGet(x, y));
      for (int32_t j = -1; j <= 1; ++j)
        for (int32_t i = -1; i <= 1; ++i) v = op(v, uint8_t(src.PixelGet(x + i, y + j)));
      setPixel(x, y, v);
    }
  return true;
}

bool CBlockVCH::makeInflate(CBlockVCH& src) {
  return neighbourhood3Naive(src, Max3{});
}

// ---------------------------------------------------------------- masks from layer pixels

namespace {

// Inversion applies to the luminance before alpha is multiplied in, so a fully transparent pixel
// gives 0 with inv set as well as without.
inline uint8_t valueMask(sBGRA px, bool inv) {
  const uint8_t l = luminance(px);
  return mul255(inv ? uint8_t(255 - l) : l, px.A);
}

}  // namespace

namespace {

// The tiled-layer forms: every pixel of the layer, where both blocks hold
// memory, becomes one mask byte through conv.
template <class F>
bool fromLayer(CBlockVCH& self, CBlockVMTC& tc, F conv) {
  if (!self.isEnable() || !tc.isEnable()) return false;
  sBox box{0, 0, tc.Width(), tc.Height()};
  sPos d{0, 0};
  // Source and mask share the origin (0, 0), so clipping leaves the area common to both. Mask
  // pixels beyond the layer are not touched, as nothing is cleared here.
  if (!clipBltArea(sSize{self.Width(), self.Height()}, sSize{tc.Width(), tc.Height()}, d, box)) return false;
  const int32_t tu = tc.BlockUnitSize(), mu = self.BlockUnitSize();
  walkTwo(box.x, box.y, d.x, d.y, box.w, box.h, tu, mu,
          [&](int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h) {
            // Both blocks are requested with need set, because conv works on stored pixels and
            // writes stored bytes. A piece whose memory is not there is skipped and the mask keeps
            // its old value.
            psBlockPack p = tc.seekBlock(sx, sy, true);
            psBlockPack q = self.seekBlock(dx, dy, true);
            if (!p || !q || !p->committed() || !q->committed()) return true;
            void* const pm = tc.blockAddr(p);
            void* const qm = self.blockAddr(q);
            for (int32_t j = 0; j < h; ++j) {
              const sBGRA* src = pixelIn(pm, sx, sy + j, tu);
              uint8_t* m = byteIn(qm, dx, dy + j, mu);
              for (int32_t i = 0; i < w; ++i) m[i] = conv(src[i]);
            }
            return true;
          });
  return true;
}

}  // namespace

bool CBlockVCH::makeFromValue(CBlockVMTC& tc, bool inv) {
  return fromLayer(*this, tc, [inv](const sBGRA& px) { return valueMask(px, inv); });
}

bool CBlockVCH::makeFromMask(CBlockVMTC& tc) {
  return fromLayer(*this, tc, [](const sBGRA& px) { return px.A; });
}

namespace {

// The flat-picture forms: clear the store, then convert the placed picture.
template <class F>
bool fromFlat(CBlockVCH& self, const TMTC& tc, sPos dpos, F conv) {
  if (!self.isEnable()) return false;
  sBox all{0, 0, self.Width(), self.Height()};
  // Clearing comes before the picture is examined, so a picture that is not enabled or misses the
  // store still leaves a zeroed mask, although the answer is False.
  self.fillArea(all, 0);
  sBox box{0, 0, tc.width(), tc.height()};
  if (!tc.isEnable() || !clipBltArea(sSize{self.Width(), self.Height()}, tc.size(), dpos, box)) return false;
  const int32_t u = self.BlockUnitSize();
  walkTwo(box.x, box.y, dpos.x, dpos.y, box.w, box.h, kFlatUnit, u,
          [&](int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h) {
            // The source is flat, so a piece is bounded by the mask's blocks and one lookup per
            // piece is enough.
            psBlockPack q = self.seekBlock(dx, dy, true);
            if (!q || !q->committed()) return true;
            void* const qm = self.blockAddr(q);
            for (int32_t j = 0; j < h; ++j) {
              const sBGRA* s = tc.pixel(sx, sy + j);
              uint8_t* m = byteIn(qm, dx, dy + j, u);
              for (int32_t i = 0; i < w; ++i) m[i] = conv(s[i]);
            }
            return true;
          });
  return true;
}

}  // namespace

bool CBlockVCH::makeFromValue(const TMTC& tc, sPos dpos, bool inv) {
  return fromFlat(*this, tc, dpos, [inv](sBGRA p) { return valueMask(p, inv); });
}

bool CBlockVCH::makeFromMask(const TMTC& tc, sPos dpos) {
  return fromFlat(*this, tc, dpos, [](sBGRA p) { return p.A; });
}

// ---------------------------------------------------------------- reductions and previews

void CBlockVCH::FilterSmallenPart(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                                  int32_t sy, int32_t simgW, int32_t simgH, uint32_t ADefaultValue) {
  sBox box{dx, dy, dw, dh};
  if (!dst.isEnable() || !dst.clipping(box) || box.w <= 0 || box.h <= 0) return;
  const int64_t W = dst.width(), H = dst.height();
  // Steps are in 1/1024 source pixel. For simgW = 300 and a dst 100 wide, stepX is 3072 and nX is
  // 4, so column 10 averages source columns sx + 30 to sx + 33; neighbouring footprints overlap by
  // one column.
  const int64_t stepX = int64_t(simgW) * 1024 / W, stepY = int64_t(simgH) * 1024 / H;
  const int64_t nX = simgW / W + 1, nY = simgH / H + 1;
  const int64_t count = nX * nY;
  for (int32_t Y = box.y; Y < box.y + box.h; ++Y) {
    // The row pointer starts at column 0 because X, like Y, counts from the corner of dst and not
    // from the box. Drawing just a part therefore gives the same pixels as drawing it all.
    sBGRA* d = dst.pixel(0, Y);
    const int64_t y0 = sy + ((stepY * Y) >> 10);
    for (int32_t X = box.x; X < box.x + box.w; ++X) {
      const int64_t x0 = sx + ((stepX * X) >> 10);
      uint64_t sum = 0;
      for (int64_t j = 0; j < nY; ++j)
        for (int64_t i = 0; i < nX; ++i) {
          const int64_t px = x0 + i, py = y0 + j;
          const bool inside = px >= 0 && py >= 0 && px < FImageSize.x && py < FImageSize.y;
          // Samples beyond the image still count, with the default value, so the divisor stays the
          // same for each pixel.
          sum += inside ? getColor(int32_t(px), int32_t(py)) : ADefaultValue;
        }
      const uint8_t v = uint8_t(sum / uint64_t(count));
      d[X] = sBGRA{v, v, v, 0};
    }
  }
}

bool CBlockVCH::FilterSmallenHQ(CBlockVCH& dst) {
  if (!isEnable() || !dst.isEnable()) return false;
  const int64_t W = FImageSize.x, H = FImageSize.y, w = dst.FImageSize.x, h = dst.FImageSize.y;
  // Each destination pixel averages 4 by 4 samples spaced a quarter step apart. With W = 800 and w
  // = 100, stepX is 8192 and subX is 2048, so column 10 samples source columns 80, 82, 84 and 86.
  // When enlarging, samples repeat.
  const int64_t stepX = (W << 10) / w, stepY = (H << 10) / h;
  const int64_t subX = ((W << 10) / 4) / w, subY = ((H << 10) / 4) / h;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      uint32_t sum = 0;
      for (int64_t i = 0; i < 4; ++i) {
        const int64_t py = (stepY * y + subY * i) >> 10;
        for (int64_t j = 0; j < 4; ++j) {
          const int64_t px = (stepX * x + subX * j) >> 10;
          if (px < W && py < H) sum += getColor(int32_t(px), int32_t(py));
        }
      }
      dst.setPixel(int32_t(x), int32_t(y), sum / 16);
    }
  // setPixel commits each block it writes, so blocks that turned out uniform are given back at the
  // end.
  dst.shrinkMemory();
  return true;
}

// ---------------------------------------------------------------- mipmap steps

void reduceBlock8(const CBlockVCH& dstImage, psBlockPack dstBlock, const CBlockVCH& srcImage,
                  const SBlockPack* srcBlock) {
  const int32_t du = dstImage.BlockUnitSize(), su = srcImage.BlockUnitSize();
  const auto* s = static_cast<const uint8_t*>(srcImage.blockAddr(srcBlock));
  auto* d = static_cast<uint8_t*>(dstImage.blockAddr(dstBlock));
  // Both blocks need memory, and a source block must span at least two destination units, as one
  // destination block is filled from one source block.
  if (!s || !d || su < 2 * du) return;
  for (int32_t y = 0; y < du; ++y) {
    // Two source rows make one destination row, each buffer with its own stride. The average
    // rounds down: 1, 1, 1 and 0 give 3 >> 2 = 0, while four times 255 stays 255 because the sum
    // is an int.
    const uint8_t* r0 = s + int64_t(2 * y) * su;
    const uint8_t* r1 = r0 + su;
    uint8_t* o = d + int64_t(y) * du;
    for (int32_t x = 0; x < du; ++x)
      o[x] = uint8_t((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1]) >> 2);
  }
}

namespace {

// One halving step over rect of src: hx, hy say which axes are halved.
void mipmapReduce(CBlockVCH& dst, CBlockVCH& src, const sRect* rect, bool hx, bool hy) {
  if (!dst.isEnable() || !src.isEnable()) return;
  const int32_t B = src.BlockUnitSize();
  // Equal units ensure that a halved source block, which starts at a multiple of half a unit,
  // falls inside a single destination block.
  if (dst.BlockUnitSize() != B) return;
  const int32_t W = src.Width(), H = src.Height();
  sRect r = rect ? *rect : sRect{0, 0, W, H};
  if (!src.clipping(&r)) return;
  // Widen to whole block pairs on a halved axis, whole blocks on a kept one.
  const int64_t ux = hx ? 2 * int64_t(B) : B, uy = hy ? 2 * int64_t(B) : B;
  // With unit 64 and a halved x axis, columns 200 to 300 widen to 128 to 384, limited to the image
  // width. Everything that feeds a touched destination block is thus recomputed together.
  const int64_t x0 = r.x0 / ux * ux, y0 = r.y0 / uy * uy;
  const int64_t x1 = std::min<int64_t>((r.x1 + ux - 1) / ux * ux, W);
  const int64_t y1 = std::min<int64_t>((r.y1 + uy - 1) / uy * uy, H);
  const int32_t dW = dst.Width(), dH = dst.Height();
  for (int64_t by = y0; by < y1; by += B) {
    for (int64_t bx = x0; bx < x1; bx += B) {
      psBlockPack p = src.seekBlock(int32_t(bx), int32_t(by), false);
      if (!p) continue;
      // The source block's pixels inside the image, and their place in dst.
      const int64_t sx1 = std::min<int64_t>(bx + B, W), sy1 = std::min<int64_t>(by + B, H);
      // Halving rounds the end up so that an odd last column gets a place, as far as dst has one.
      // For W = 101 the block at 64 fills columns 32 to 50, and column 50 comes from source column
      // 100 alone.
      const int64_t dx0 = hx ? bx / 2 : bx, dy0 = hy ? by / 2 : by;
      const int64_t dx1 = std::min<int64_t>(hx ? (sx1 + 1) / 2 : sx1, dW);
      const int64_t dy1 = std::min<int64_t>(hy ? (sy1 + 1) / 2 : sy1, dH);
      if (dx1 <= dx0 || dy1 <= dy0) continue;
      psBlockPack q = dst.seekBlock(int32_t(dx0), int32_t(dy0), true);
      if (!q || !q->committed()) continue;
      if (!p->committed() && p->bgCol.u32() == 0) continue;  // the caller filled dst first
      void* const qm = dst.blockAddr(q);
      void* const pm = src.blockAddr(p);
      for (int64_t y = dy0; y < dy1; ++y) {
        uint8_t* d = byteIn(qm, int32_t(dx0), int32_t(y), B);
        if (!pm) {
          // The average of equal values is that value, so a uniform source block needs no
          // sampling.
          std::memset(d, uniformOf(p), size_t(dx1 - dx0));
          continue;
        }
        const int64_t ya = hy ? 2 * y : y;
        // On a kept axis, or for an odd last row, yb equals ya and the row is averaged with
        // itself, which changes nothing.
        const int64_t yb = (hy && ya + 1 < sy1) ? ya + 1 : ya;
        const uint8_t* ra = byteIn(pm, int32_t(bx), int32_t(ya), B);
        const uint8_t* rb = byteIn(pm, int32_t(bx), int32_t(yb), B);
        for (int64_t x = dx0; x < dx1; ++x) {
          // ra and rb point at the block's first column, so xa is taken relative to bx, while the
          // partner test uses the image coordinate bx + xa + 1.
          const int64_t xa = (hx ? 2 * x : x) - bx;
          const int64_t xb = (hx && bx + xa + 1 < sx1) ? xa + 1 : xa;
          // An odd last pixel on a halved axis has no partner: it is copied unchanged.
          if (hx && hy)
            d[x - dx0] = uint8_t((ra[xa] + ra[xb] + rb[xa] + rb[xb]) >> 2);
          else if (hx)
            d[x - dx0] = uint8_t((ra[xa] + ra[xb]) >> 1);
          else
            d[x - dx0] = uint8_t((ra[xa] + rb[xa]) >> 1);
        }
      }
    }
  }
}

}  // namespace

void mipmapReduceX(CBlockVCH& dst, CBlockVCH& src, const sRect* rect) {
  mipmapReduce(dst, src, rect, true, false);
}
void mipmapReduceY(CBlockVCH& dst, CBlockVCH& src, const sRect* rect) {
  mipmapReduce(dst, src, rect, false, true);
}
void mipmapReduceXY(CBlockVCH& dst, CBlockVCH& src, const sRect* rect) {
  mipmapReduce(dst, src, rect, true, true);
}

}  // namespace zv
