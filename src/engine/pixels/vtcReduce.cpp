#include "pixels/vtcReduce.h"

#include <algorithm>

#include "pixels/ScaleImage.h"

namespace zv {

namespace {

// Alpha-weighted sum of up to four pixels. The colour divides by the alpha sum;
// the caller chooses how the alpha sum becomes an alpha byte.
struct WeightedSum {
  uint32_t b = 0, g = 0, r = 0, a = 0;
  void add(sBGRA p) {
    b += uint32_t(p.B) * p.A;
    g += uint32_t(p.G) * p.A;
    r += uint32_t(p.R) * p.A;
    a += p.A;
  }
  // Writes the colour (only when a > 0) and the given alpha byte.
  void colourInto(sBGRA& d) const {
    if (a == 0) return;
    d.B = uint8_t(b / a);
    d.G = uint8_t(g / a);
    d.R = uint8_t(r / a);
  }
};

// Pixel (lx, ly) of a block's memory of the given unit.
sBGRA* blockPixel(void* mem, int32_t unit, int32_t lx, int32_t ly) {
  return static_cast<sBGRA*>(mem) + int64_t(ly) * unit + lx;
}

// The end of a widened range: the next multiple of the step above end (one more
// step when end already is one), then kept inside the image.
int32_t widenEnd(int32_t end, int32_t shift, int32_t limit) {
  const int64_t e = ((int64_t(end) + (int64_t(1) << shift)) >> shift) << shift;
  return int32_t(std::min<int64_t>(e, limit));
}

// The halvings. HX / HY: whether the axis is halved.
template <bool HX, bool HY>
void reduceStores(CBlockVMTC& dst, CBlockImage& src, const sRect* rect) {
  const int32_t U = src.BlockUnitSize(), S = src.BlockShift();
  if (!dst.isEnable() || !src.isEnable() || src.PixelBytes() != 4 || dst.BlockUnitSize() != U || U <= 0)
    return;
  const sRect whole{0, 0, src.Width(), src.Height()};
  const sRect r = rect ? *rect : whole;
  const int32_t sx = HX ? S + 1 : S, sy = HY ? S + 1 : S;
  const int32_t x0 = std::max(0, (r.x0 >> sx) << sx), y0 = std::max(0, (r.y0 >> sy) << sy);
  const int32_t x1 = widenEnd(r.x1, sx, src.Width()), y1 = widenEnd(r.y1, sy, src.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const int32_t dmask = dst.BlockMask();

  for (int32_t row = y0 >> S; row <= (y1 - 1) >> S; ++row) {
    for (int32_t col = x0 >> S; col <= (x1 - 1) >> S; ++col) {
      const SBlockPack* s = src.seekBlockBP(col, row, false);
      if (!s) continue;
      psBlockPack d = dst.seekBlockBP(HX ? col >> 1 : col, HY ? row >> 1 : row, true);
      if (!d || !d->committed()) continue;  // the failed commit was reported
      const sBox b = src.blockBox(s);
      const int32_t dw = HX ? (b.w + 1) >> 1 : b.w, dh = HY ? (b.h + 1) >> 1 : b.h;
      const int32_t dx0 = (HX ? b.x >> 1 : b.x) & dmask, dy0 = (HY ? b.y >> 1 : b.y) & dmask;
      void* const dm = dst.blockAddr(d);
      if (!s->committed()) {
        if (s->bgCol.A == 0) continue;
        for (int32_t j = 0; j < dh; ++j) std::fill_n(blockPixel(dm, U, dx0, dy0 + j), dw, s->bgCol);
        continue;
      }
      void* const sm = src.blockAddr(s);
      for (int32_t j = 0; j < dh; ++j) {
        const int32_t ly = HY ? 2 * j : j;
        const bool pairY = HY && ly + 1 < b.h;
        for (int32_t i = 0; i < dw; ++i) {
          const int32_t lx = HX ? 2 * i : i;
          const bool pairX = HX && lx + 1 < b.w;
          sBGRA& out = *blockPixel(dm, U, dx0 + i, dy0 + j);
          const sBGRA p0 = *blockPixel(sm, U, lx, ly);
          if (!pairX && !pairY) {
            out = p0;  // an odd last column, row or corner is copied
            continue;
          }
          WeightedSum sum;
          sum.add(p0);
          if (pairX) sum.add(*blockPixel(sm, U, lx + 1, ly));
          if (pairY) sum.add(*blockPixel(sm, U, lx, ly + 1));
          if (pairX && pairY) sum.add(*blockPixel(sm, U, lx + 1, ly + 1));
          if (sum.a == 0) continue;
          sum.colourInto(out);
          out.A = uint8_t(pairX && pairY ? sum.a >> 2 : sum.a >> 1);
        }
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- alpha plane

bool alphaToByteImage(SByteImage& grid, CBlockVMTC& img, psBox box) {
  if (!box || !img.clipping(box)) return false;
  if (!allocByteImage(grid, box->w, box->h)) return false;
  for (int32_t y = 0; y < box->h; ++y) {
    uint8_t* row = grid.data + int64_t(y) * grid.width;
    for (int32_t x = 0; x < box->w; ++x) row[x] = uint8_t(img.PixelGet(box->x + x, box->y + y) >> 24);
  }
  return true;
}

bool byteImageToAlpha(const SByteImage& grid, CBlockVMTC& img, const sPos& pos) {
  if (!grid.data) return false;
  sBox b = boxAtByteImage(pos, grid);
  if (!img.clipping(&b)) return false;
  for (int32_t y = b.y; y < b.y + b.h; ++y) {
    const uint8_t* row = grid.data + int64_t(y - pos.y) * grid.width;
    for (int32_t x = b.x; x < b.x + b.w; ++x)
      img.setPixel(x, y, (uint32_t(row[x - pos.x]) << 24) | (img.PixelGet(x, y) & 0x00FFFFFF));
  }
  img.shrinkMemory(false);
  return true;
}

bool holdByteImageBlocks(const SByteImage& grid, CBlockVMTC& img, const sPos& pos) {
  if (!grid.data) return false;
  sBox b = boxAtByteImage(pos, grid);
  if (!img.clipping(&b)) return true;
  const int32_t unit = img.BlockUnitSize();
  if (unit <= 0) return false;
  for (int64_t y = b.y; y < int64_t(b.y) + b.h; y = (y / unit + 1) * unit)
    for (int64_t x = b.x; x < int64_t(b.x) + b.w; x = (x / unit + 1) * unit)
      if (!img.seekPixelNC(int32_t(x), int32_t(y))) return false;
  return true;
}

bool swapAlphaWithByteImage(SByteImage& grid, CBlockVMTC& img, bool giveBack) {
  if (!grid.data || grid.width != img.Width() || grid.height != img.Height()) return false;
  // Every block's memory first: a block skipped part-way would leave both halves mixed.
  const int32_t unit = img.BlockUnitSize();
  if (unit <= 0) return false;
  for (int32_t y = 0; y < grid.height; y += unit)
    for (int32_t x = 0; x < grid.width; x += unit)
      if (!img.seekPixelNC(x, y)) {
        img.shrinkMemory(false);
        return false;
      }
  for (int32_t y = 0; y < grid.height; ++y) {
    uint8_t* row = grid.data + int64_t(y) * grid.width;
    for (int32_t x = 0; x < grid.width; ++x)
      if (sBGRA* p = img.seekPixelNC(x, y)) std::swap(p->A, row[x]);
  }
  if (giveBack) img.shrinkMemory(false);
  return true;
}

// ---------------------------------------------------------------- reductions

void reduceBlock32(const CBlockImage& dstImage, psBlockPack dst, const CBlockImage& srcImage,
                   const SBlockPack* src) {
  if (!dst || !src || !dst->committed() || !src->committed()) return;
  const int32_t du = dstImage.BlockUnitSize(), su = srcImage.BlockUnitSize();
  const int32_t half = std::min(su / 2, du);
  void* const dm = dstImage.blockAddr(dst);
  void* const sm = srcImage.blockAddr(src);
  // Rows shorter than the vector form's eight targets (a small block, whose rows lie end to
  // end in its memory): the source's even and odd rows gathered into two runs reduce in one
  // call, each target from the same four pixels as row by row.
  constexpr int32_t kGathered = 8;
  if (half < kGathered && half == du && 2 * half == su) {
    sBGRA even[kGathered * kGathered * 2], odd[kGathered * kGathered * 2];
    for (int32_t y = 0; y < half; ++y) {
      std::copy_n(blockPixel(sm, su, 0, 2 * y), su, even + y * su);
      std::copy_n(blockPixel(sm, su, 0, 2 * y + 1), su, odd + y * su);
    }
    return reduceWeightedRow(blockPixel(dm, du, 0, 0), even, odd, half * half);
  }
  for (int32_t y = 0; y < half; ++y)
    reduceWeightedRow(blockPixel(dm, du, 0, y), blockPixel(sm, su, 0, 2 * y),
                      blockPixel(sm, su, 0, 2 * y + 1), half);
}

void mipmapReduceX32(CBlockVMTC& dst, CBlockImage& src, const sRect* rect) {
  reduceStores<true, false>(dst, src, rect);
}

void mipmapReduceY32(CBlockVMTC& dst, CBlockImage& src, const sRect* rect) {
  reduceStores<false, true>(dst, src, rect);
}

void mipmapReduceXY32(CBlockVMTC& dst, CBlockImage& src, const sRect* rect) {
  reduceStores<true, true>(dst, src, rect);
}

}  // namespace zv
