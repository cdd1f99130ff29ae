// Whole-image geometry and measurement of the 32-bit tiled store: mirrors and turns,
// bounding rectangles, the half-size level, reduced previews and debugging dumps.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>

#include "pixels/TrueCnvsBmp.h"
#include "pixels/channelResample.h"
#include "pixels/vtc.h"
#include "pixels/vtcReduce.h"

namespace zv {

namespace {

// Alpha sits in the top byte of the colour word, so 0x01000000 counts as visible while 0x00FFFFFF,
// white without alpha, does not.
bool visible(uint32_t c) {
  return (c >> 24) != 0;
}

// The cell in 64 bits; the last cell of the largest grids ends at the largest position.
sRect cellOf(const TPoint& b, int32_t unit) {
  // With a unit of 128, block (2, 1) becomes {256, 128, 384, 256}: the right and bottom edges are
  // exclusive.
  auto at = [unit](int64_t n) { return int32_t(std::min<int64_t>(n * unit, INT32_MAX)); };
  return {at(b.x), at(b.y), at(b.x + 1), at(b.y + 1)};
}

// Union of the cells of the blocks that pass.
template <class Pass>
bool blockBounds(const CBlockVMTC& s, sRect* r, Pass pass) {
  // The result is made of whole cells, so it can reach past the image where the last blocks do; a
  // caller that goes on to read pixels clips it first. When no block passes, r is left untouched,
  // and a null r turns the call into a plain test.
  bool found = false;
  sRect b{0, 0, 0, 0};
  const SBlockPack* p = s.getBlockBase();
  for (int32_t i = 0; i < s.getBlockCount(); ++i) {
    if (!pass(p[i])) continue;
    const sRect c = cellOf(s.blockPos(&p[i]), s.BlockUnitSize());
    b = found ? sRect{std::min(b.x0, c.x0), std::min(b.y0, c.y0), std::max(b.x1, c.x1), std::max(b.y1, c.y1)}
              : c;
    found = true;
  }
  if (found && r) *r = b;
  return found;
}

// The tight bounds inside area of the pixels for which has(x, y) holds, scanning
// inwards from each edge.
template <class Has>
bool tightBounds(const sRect& area, sRect* r, Has has) {
  // Each edge stops at the first line holding a hit. In an area 0..10 by 0..10 with its only hit
  // at (3, 5), the columns give x0 = 3 and x1 = 4, then the rows give y0 = 5 and y1 = 6.
  auto columnHas = [&](int32_t x, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
      if (has(x, y)) return true;
    return false;
  };
  auto rowHas = [&](int32_t y, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x < x1; ++x)
      if (has(x, y)) return true;
    return false;
  };
  int32_t x0 = area.x0;
  while (x0 < area.x1 && !columnHas(x0, area.y0, area.y1)) ++x0;
  // Only this first scan can come up empty. Once a column has a hit, the three later scans must
  // meet it too, so they need no check of their own. r keeps its old value on false.
  if (x0 >= area.x1) return false;
  int32_t x1 = area.x1;
  while (x1 > x0 && !columnHas(x1 - 1, area.y0, area.y1)) --x1;
  // The columns outside x0..x1 are known to be empty by now, so the rows are searched only between
  // them.
  int32_t y0 = area.y0;
  while (y0 < area.y1 && !rowHas(y0, x0, x1)) ++y0;
  int32_t y1 = area.y1;
  while (y1 > y0 && !rowHas(y1 - 1, x0, x1)) --y1;
  *r = {x0, y0, x1, y1};
  return true;
}

}  // namespace

// ---------------------------------------------------------------- mirrors and turns

namespace {
using FlipFn = bool (*)(TMTC&, sBox&);

// Runs a flat-image flip on the tiled store by copying the whole image out, turning box inside the
// copy and writing it all back. A null box means the whole image, and a box that clips to nothing
// gives false. Needs memory for a full flat copy; failing to get it, by exception or by a disabled
// image, also gives false.
bool flipThroughFlat(CBlockVMTC& s, const sBox* box, FlipFn flip) {
  try {
    sBox b = box ? *box : sBox{0, 0, s.Width(), s.Height()};
    if (!s.clipping(&b)) return false;
    TMTC flat(s.Width(), s.Height());
    if (!flat.isEnable()) return false;
    // Every block takes its memory before any is written back: a block that found none
    // would be skipped, leaving the image part flipped. Committing keeps a block's pixels.
    const sSize grid = s.RepeatSize();
    for (int32_t by = 0; by < grid.y; ++by)
      for (int32_t bx = 0; bx < grid.x; ++bx) {
        psBlockPack pk = s.seekBlockBP(bx, by, true);
        if (!pk || !pk->committed()) return false;
      }
    s.bltTo(flat, 0, 0, 255, false);
    flip(flat, b);
    s.bltFrom(flat, 0, 0, 255);
    // The loop above committed every block, also those that held just one colour, so the store is
    // shrunk once the pixels are back.
    s.shrinkMemory(false);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
}  // namespace

bool CBlockVMTC::flipLR(const sBox* box) {
  // The zv:: is needed: inside the member, a bare flipLR would find the member itself and hide the
  // free function. The same holds for flipTB and rot180 below.
  return flipThroughFlat(*this, box, [](TMTC& t, sBox& b) { return zv::flipLR(t, b); });
}

bool CBlockVMTC::flipTB(const sBox* box) {
  return flipThroughFlat(*this, box, [](TMTC& t, sBox& b) { return zv::flipTB(t, b); });
}

bool CBlockVMTC::rot180(const sBox* box) {
  return flipThroughFlat(*this, box, [](TMTC& t, sBox& b) { return zv::rot180(t, b); });
}

// Gives the source pixel for position (x, y) of the turned image, which is H wide and W high. For
// a 4 x 3 image, the turned (0, 0) reads (0, 2), the bottom-left corner, when turning right, and
// (3, 0), the top-right corner, when turning left.
uint32_t CBlockVMTC::turnedPixel(int32_t x, int32_t y, bool right) {
  const int32_t W = FImageSize.x, H = FImageSize.y;
  return right ? PixelGet(y, H - 1 - x) : PixelGet(W - 1 - y, x);
}

void CBlockVMTC::rot90(TMTC& dst, bool right) {
  const int32_t W = FImageSize.x, H = FImageSize.y;
  // Rows are written without clipping, so a target too small is refused whole.
  if (!dst.isEnable() || dst.width() < H || dst.height() < W) return;
  // The bounds are swapped because the result has W rows of H pixels. A larger target keeps its
  // pixels outside that part.
  for (int32_t y = 0; y < W; ++y) {
    sBGRA* row = dst.pixel(0, y);
    for (int32_t x = 0; x < H; ++x) row[x] = sBGRA::fromU32(turnedPixel(x, y, right));
  }
}

// Writes the turned image into dst with its corner at ofs. dst must be another store, as the
// source is still being read while pixels are written. False means some pixel inside dst had no
// memory to go to; the others are still written, and pixels clipped away do not count as failures.
bool CBlockVMTC::rot90(const sPos& ofs, CBlockVMTC& dst, bool right) {
  const int32_t W = FImageSize.x, H = FImageSize.y;
  bool whole = true;
  for (int32_t y = 0; y < W; ++y)
    for (int32_t x = 0; x < H; ++x) {
      // A target outside dst is skipped, never clamped onto its edge.
      const int64_t tx = int64_t(ofs.x) + x, ty = int64_t(ofs.y) + y;
      if (tx < 0 || ty < 0 || tx >= dst.Width() || ty >= dst.Height()) continue;
      if (sBGRA* p = dst.seekPixelNC(int32_t(tx), int32_t(ty)))
        *p = sBGRA::fromU32(turnedPixel(x, y, right));
      else
        whole = false;
    }
  return whole;
}

// ---------------------------------------------------------------- bounds

bool CBlockVMTC::findBlockRect(sRect* r) {
  // A committed block counts whatever its pixels hold, so this is quick but may cover fully
  // transparent areas. findVisibleRect looks into the pixels, and findRect narrows the result to
  // single pixels.
  return blockBounds(*this, r, [](const SBlockPack& p) { return p.committed() || p.bgCol.A != 0; });
}

bool CBlockVMTC::findVisibleRect(sRect* ARect) {
  return blockBounds(*this, ARect, [this](const SBlockPack& p) {
    if (!p.committed()) return p.bgCol.A != 0;
    const auto* m = static_cast<const uint32_t*>(blockAddr(&p));
    // The block is tested whole, including any part of it that lies past the image edge.
    return std::any_of(m, m + FUnitBytes / 4, visible);
  });
}

bool CBlockVMTC::findRect(sRect* r) {
  sRect area;
  // Blocks outside this rectangle are uncommitted with a colour of alpha 0, so the pixel scan can
  // leave them out without losing a visible pixel.
  if (!r || !findBlockRect(&area) || !clipping(&area)) return false;
  return tightBounds(area, r, [&](int32_t x, int32_t y) { return visible(getColor(x, y)); });
}

bool CBlockVMTC::findRect(const sRect* ASearchRect, sRect* AFindRect) {
  if (!ASearchRect || !AFindRect) return false;
  sRect area = *ASearchRect;
  if (!clipping(&area)) return false;
  return tightBounds(area, AFindRect, [&](int32_t x, int32_t y) {
    const sBGRA* p = seekPixelNC(x, y);
    return p ? p->A != 0 : visible(getColor(x, y));  // a failed commit still reads its colour
  });
}

// ---------------------------------------------------------------- reductions and previews

std::unique_ptr<CBlockVMTC> CBlockVMTC::MakeMipmap() {
  // The half-size level keeps the block grid and halves the block unit, so a block and its
  // reduction share the same grid position. A 300-wide image in units of 128 becomes 150 wide in
  // units of 64, three columns in both. Odd sizes round up, 5 to 3, and a unit of 1 cannot be
  // halved.
  if (!isEnable() || FBlockUnit < 2) return nullptr;
  auto half = std::unique_ptr<CBlockVMTC>(new (std::nothrow) CBlockVMTC(
      int32_t((int64_t(FImageSize.x) + 1) >> 1), int32_t((int64_t(FImageSize.y) + 1) >> 1), FBlockUnit / 2));
  if (!half || !half->isEnable()) return nullptr;
  psBlockPack p = getBlockBase();
  for (int32_t i = 0; i < getBlockCount(); ++i) {
    const TPoint at = blockPos(&p[i]);
    psBlockPack d = half->seekBlockBP(at.x, at.y, false);
    if (!d) continue;
    if (!p[i].committed()) {
      // A block of one colour reduces to that same colour, so it is passed on without taking pixel
      // memory.
      d->bgCol = p[i].bgCol;
    } else if (half->commitBlock(d)) {
      reduceBlock32(*half, d, *this, &p[i]);
    }  // a block that cannot be committed stays at its colour; the warning was shown
  }
  return half;
}

void CBlockVMTC::makePreview(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t, int32_t,
                             int32_t docw, int32_t doch) {
  // dx, dy, dw and dh only choose which part of dst is repainted. The scale comes from the full
  // size of dst, so a partial repaint gives the same pixels as a full one. With docw 1000 and dst
  // 250 wide, column 10 reads source column 40.
  sRect r{dx, dy, int32_t(std::clamp<int64_t>(int64_t(dx) + dw, INT32_MIN, INT32_MAX)),
          int32_t(std::clamp<int64_t>(int64_t(dy) + dh, INT32_MIN, INT32_MAX))};
  if (!dst.isEnable() || !dst.clipping(r)) return;
  for (int32_t y = r.y0; y < r.y1; ++y) {
    sBGRA* row = dst.pixel(0, y);
    const int64_t sy = int64_t(doch) * y / dst.height();
    for (int32_t x = r.x0; x < r.x1; ++x)
      row[x] = sBGRA::fromU32(PixelGet(int32_t(int64_t(docw) * x / dst.width()), int32_t(sy)));
  }
}

void CBlockVMTC::FilterSmallenPart(TMTC& dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                                   int32_t sy, int32_t simgW, int32_t simgH) {
  sRect r{dx, dy, int32_t(std::clamp<int64_t>(int64_t(dx) + dw, INT32_MIN, INT32_MAX)),
          int32_t(std::clamp<int64_t>(int64_t(dy) + dh, INT32_MIN, INT32_MAX))};
  if (!dst.isEnable() || simgW <= 0 || simgH <= 0 || !dst.clipping(r)) return;
  const uint64_t dW = uint64_t(dst.width()), dH = uint64_t(dst.height());
  // Source pixels per target pixel, with 10 fraction bits. For 1000 onto 300, rx is 3413 and kx is
  // 4, so target column 10 starts at 34130 >> 10 = 33 and averages 33..36, while column 11 starts
  // at 36. Windows can overlap by a pixel, and even at equal size each one is 2 wide.
  const uint64_t rx = uint64_t(simgW) * 1024 / dW, ry = uint64_t(simgH) * 1024 / dH;
  const int64_t kx = simgW / int64_t(dW) + 1, ky = simgH / int64_t(dH) + 1;
  const uint64_t n = uint64_t(kx) * uint64_t(ky);
  // An untouched store is read without its table: where every sample lies inside the
  // part its value stands for, every average is that value.
  const bool untouched = isUntouched();
  if (untouched && FImageSize.x > 0 && FImageSize.y > 0) {
    const sSize in = untouchedEdge().inside;
    // The furthest sample any pixel of r will take, clamped as sample() clamps it. Sample
    // positions grow with x and y, so checking this corner covers the rest.
    const int64_t lastX = sx + int64_t((rx * uint64_t(r.x1 - 1)) >> 10) + kx - 1;
    const int64_t lastY = sy + int64_t((ry * uint64_t(r.y1 - 1)) >> 10) + ky - 1;
    if (std::clamp<int64_t>(lastX, 0, FImageSize.x - 1) < in.x &&
        std::clamp<int64_t>(lastY, 0, FImageSize.y - 1) < in.y) {
      dst.fillBoxNC(sBox{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}, untouchedColor());
      return;
    }
  }
  // PixelGet with the block of the last sample kept: a pixel's samples mostly share one.
  int32_t lastCol = -1, lastRow = -1;
  psBlockPack blk = nullptr;
  auto sample = [&](int32_t x, int32_t y) -> uint32_t {
    TPoint pt{x, y};  // clampPointToSize, inline
    pt.x = pt.x < 0 ? 0 : pt.x > FImageSize.x - 1 ? FImageSize.x - 1 : pt.x;
    pt.y = pt.y < 0 ? 0 : pt.y > FImageSize.y - 1 ? FImageSize.y - 1 : pt.y;
    if (untouched) return untouchedColorAt(pt.x, pt.y);
    const int32_t col = int32_t(uint32_t(pt.x) >> FBlockShift), row = int32_t(uint32_t(pt.y) >> FBlockShift);
    if (col != lastCol || row != lastRow) {
      lastCol = col;
      lastRow = row;
      blk = seekBlockBP(col, row, false);
    }
    if (!blk) return 0;
    if (!blk->committed()) return blk->bgCol.u32();
    // Pixels lie row by row inside the block. With a unit of 128, (300, 133) is in block (2, 1) at
    // row 5, column 44, which is index 5 * 128 + 44 = 684.
    return static_cast<const sBGRA*>(
               blockAddr(blk))[int64_t(pt.y & FBlockUnitMask) * FBlockUnit + (pt.x & FBlockUnitMask)]
        .u32();
  };
  for (int32_t y = r.y0; y < r.y1; ++y) {
    const int64_t cy = sy + int64_t((ry * uint64_t(y)) >> 10);
    sBGRA* row = dst.pixel(0, y);
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const int64_t cx = sx + int64_t((rx * uint64_t(x)) >> 10);
      // Each channel is a plain mean, rounded down, and colours are not weighted by alpha. The
      // sums are 64-bit because the window grows with the reduction.
      uint64_t b = 0, g = 0, rr = 0, a = 0;
      for (int64_t j = 0; j < ky; ++j)
        for (int64_t i = 0; i < kx; ++i) {
          const sBGRA p = sBGRA::fromU32(sample(int32_t(std::clamp<int64_t>(cx + i, INT32_MIN, INT32_MAX)),
                                                int32_t(std::clamp<int64_t>(cy + j, INT32_MIN, INT32_MAX))));
          b += p.B;
          g += p.G;
          rr += p.R;
          a += p.A;
        }
      row[x] = sBGRA{uint8_t(b / n), uint8_t(g / n), uint8_t(rr / n), uint8_t(a / n)};
    }
  }
}

// Takes 16 samples per target pixel, four by four at quarter steps, whatever the ratio. For 1000
// onto 300, rx is 3413 and qx 853, so column 10 reads source columns 33, 34, 34 and 35. All
// positions stay below the source size, since rx * dW is at most the width times 1024.
void CBlockVMTC::FilterSmallenHQ(CBlockVMTC& dst) {
  const int32_t dW = dst.Width(), dH = dst.Height();
  if (dW <= 0 || dH <= 0 || FImageSize.x <= 0 || FImageSize.y <= 0) return;
  const uint64_t rx = uint64_t(FImageSize.x) * 1024 / uint64_t(dW),
                 ry = uint64_t(FImageSize.y) * 1024 / uint64_t(dH);
  const uint64_t qx = rx / 4, qy = ry / 4;
  for (int32_t y = 0; y < dH; ++y)
    for (int32_t x = 0; x < dW; ++x) {
      uint32_t b = 0, g = 0, r = 0, a = 0;
      for (uint64_t i = 0; i < 4; ++i)
        for (uint64_t j = 0; j < 4; ++j) {
          const int64_t px = int64_t((rx * uint64_t(x) + qx * j) >> 10);
          const int64_t py = int64_t((ry * uint64_t(y) + qy * i) >> 10);
          const sBGRA p = sBGRA::fromU32(PixelGet(int32_t(px), int32_t(py)));
          b += p.B;
          g += p.G;
          r += p.R;
          a += p.A;
        }
      dst.setPixel(x, y, sBGRA{uint8_t(b / 16), uint8_t(g / 16), uint8_t(r / 16), uint8_t(a / 16)}.u32());
    }
  dst.shrinkMemory(false);
}

// ---------------------------------------------------------------- dumps

bool CBlockVMTC::saveBmp(const std::string& path) {
  try {
    TMTC flat(FImageSize.x, FImageSize.y);
    if (!flat.isEnable()) return false;
    bltTo(flat, 0, 0, 255, false);
    return saveBitmap(flat, path, 0);
  } catch (const std::exception&) {
    return false;
  }
}

// Writes only the alpha, through an 8-bit channel, so it needs one byte per pixel where saveBmp
// needs a full 32-bit copy.
bool CBlockVMTC::saveBmpAlpha(const std::string& path) {
  try {
    TChannel ch(FImageSize.x, FImageSize.y);
    if (!ch.isEnable()) return false;
    for (int32_t y = 0; y < FImageSize.y; ++y)
      for (int32_t x = 0; x < FImageSize.x; ++x) {
        // A pixel that cannot be given memory still has a colour, and its alpha is taken from the
        // top byte of that.
        const sBGRA* p = seekPixelNC(x, y);
        *ch.byteAt(x, y) = p ? p->A : uint8_t(getColor(x, y) >> 24);
      }
    return saveChannel(ch, path, 0);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace zv
