// Layer composites of the 32-bit tiled store: blits with a blend routine and an
// opacity, the classic blits of the first paint level, two-alpha mixes, the blit of a
// clipped layer onto its base, and one channel of a store into an 8-bit channel.
// A piece that covers a whole uncommitted destination block composites the two
// uniform colours once instead of committing the block.
#include <algorithm>

#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/vtc.h"
#include "pixels/vtcWalk.h"

namespace zv {

namespace {

// Gives a * b / 255 rounded down without a division, for factors of 0 to 255. 128 and 128 give
// 16384 * 32897 >> 23 = 64, and 255 leaves the other factor unchanged. The largest product, 255 *
// 255 * 32897, still fits in 32 bits.
inline uint32_t mulWeight(uint32_t a, uint32_t b) {
  return (a * b * 32897u) >> 23;
}

}  // namespace

// ---------------------------------------------------------------- classic blit pairs

bool oldBltStdPart(TMTC& dst, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                   int32_t y, uint8_t alpha) {
  // There is no dedicated routine for this mode: the general part blit runs with the same pixel
  // routine that getOldBltParam pairs with it.
  return src.bltPartEx2(dst, sx, sy, w, h, x, y, alpha, PutColorAlphaCoverage);
}

bool oldBltMulPart(TMTC& dst, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                   int32_t y, uint8_t alpha) {
  return src.BltMulPart(dst, sx, sy, w, h, x, y, alpha);
}

bool oldBltAddPart(TMTC& dst, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                   int32_t y, uint8_t alpha) {
  return src.BltAddPart(dst, sx, sy, w, h, x, y, alpha);
}

bool oldBltSubPart(TMTC& dst, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                   int32_t y, uint8_t alpha) {
  return src.BltSubPart(dst, sx, sy, w, h, x, y, alpha);
}

// Pairs an area routine for blocks with pixels and a pixel routine for uniform colours. Both must
// blend alike, or a uniform block would look different from a committed one. Modes 128 apart
// select the same pair, and a mode not listed gets the standard one.
SOldBltParam getOldBltParam(uint32_t mode) {
  switch (mode % 128) {
    case LM_MUL:
      return {oldBltMulPart, mixMultiply};
    case LM_ADD:
      return {oldBltAddPart, mixAdd};
    case LM_SUB:
      return {oldBltSubPart, mixSubtract};
    default:
      return {oldBltStdPart, PutColorAlphaCoverage};
  }
}

// ---------------------------------------------------------------- layer blits

bool CBlockVMTC::layerBlt(CBlockVMTC& src, uint8_t ASrcOpacity, fptrPixelPut4core fnPutA, sPos& dpos,
                          sBox& box) {
  return vtcwalk::between(*this, &src, dpos, box, [&](const sPos& p, const sBox& piece) {
    const SBlockPack* sb = src.seekBlock(piece.x, piece.y, false);
    // Memory for the destination is asked for up front only when the source has pixels; a uniform
    // source may leave the block uniform.
    psBlockPack db = seekBlock(p.x, p.y, sb && sb->committed());
    if (!sb || !db || (!sb->committed() && sb->bgCol.A == 0)) return;
    sBox local{p.x & FBlockUnitMask, p.y & FBlockUnitMask, piece.w, piece.h};
    if (sb->committed()) {
      if (!commitBlock(db)) return;
      sPos d{local.x, local.y};
      sBox s = vtcwalk::local(piece, src.BlockMask());
      TVMTC dv = blockView(db);
      src.blockView(sb).bltPartEx2(dv, d, s, ASrcOpacity, fnPutA);
      return;
    }
    // The coverage test takes the piece in store coordinates, while the views below take it
    // relative to the block.
    const sBox target{p.x, p.y, piece.w, piece.h};
    if (!db->committed() && blkpkCheckAll(*db, &target)) {
      sBGRA c = db->bgCol;
      fnPutA(&c, sb->bgCol.u32(), ASrcOpacity);
      db->bgCol = c;
      return;
    }
    // Only part of the block changes, or it already has pixels, so the uniform source colour is
    // put pixel by pixel.
    if (commitBlock(db)) blockView(db).fillBox(local, sb->bgCol.u32(), ASrcOpacity, fnPutA);
  });
}

// Here this store is the source and dst receives, the reverse of layerBlt.
bool CBlockVMTC::oldBltTo(CBlockVMTC& dst, TLayerMode mode, uint8_t opacity, sPos& dpos, sBox& box) {
  const SOldBltParam pair = getOldBltParam(mode);
  return vtcwalk::between(dst, this, dpos, box, [&](const sPos& p, const sBox& piece) {
    const SBlockPack* sb = seekBlock(piece.x, piece.y, false);
    psBlockPack db = dst.seekBlock(p.x, p.y, false);
    // A piece skipped here keeps its destination alpha too; only composited pieces are made
    // opaque.
    if (!sb || !db || (!sb->committed() && sb->bgCol.A == 0)) return;
    sBox local{p.x & dst.BlockMask(), p.y & dst.BlockMask(), piece.w, piece.h};
    const sBox target{p.x, p.y, piece.w, piece.h};
    if (!sb->committed() && !db->committed() && dst.blkpkCheckAll(*db, &target)) {
      sBGRA c = db->bgCol;
      pair.pixel(&c, sb->bgCol.u32(), opacity);
      // Matches setAlphaPart below: the result is opaque whichever path composites the piece.
      c.A = 255;
      db->bgCol = c;
      return;
    }
    if (!dst.commitBlock(db)) return;
    TVMTC dv = dst.blockView(db);
    if (sb->committed()) {
      const sBox s = vtcwalk::local(piece, FBlockUnitMask);
      pair.area(dv, blockView(sb), s.x, s.y, s.w, s.h, local.x, local.y, opacity);
    } else {
      // The fill gets a copy, so that local still names the piece for setAlphaPart whatever the
      // fill does with its box.
      sBox f = local;
      dv.fillBox(f, sb->bgCol.u32(), opacity, pair.pixel);
    }
    dv.setAlphaPart(local, 255);
  });
}

// The flat destination has no blocks, so p is used unmasked and no uniform shortcut exists. Unlike
// oldBltTo, this adds no step that forces the destination alpha to 255.
bool CBlockVMTC::layerOldBltTo(TMTC& dst, TLayerMode mode, uint8_t opacity, sPos& dpos, sBox& box) {
  const SOldBltParam pair = getOldBltParam(mode);
  return vtcwalk::to(*this, &dst, dpos, box, [&](const sPos& p, const sBox& piece) {
    const SBlockPack* b = seekBlock(piece.x, piece.y, false);
    if (!b || (!b->committed() && b->bgCol.A == 0)) return;
    if (b->committed()) {
      const sBox s = vtcwalk::local(piece, FBlockUnitMask);
      pair.area(dst, blockView(b), s.x, s.y, s.w, s.h, p.x, p.y, opacity);
    } else {
      sBox f{p.x, p.y, piece.w, piece.h};
      dst.fillBox(f, b->bgCol.u32(), opacity, pair.pixel);
    }
  });
}

// ---------------------------------------------------------------- two-alpha mixes

namespace {

// How the mixes put a colour: a put routine, or the record of the extended mix.
struct MixPut {
  // One of the two is set; mix wins when it is present, and fn is called only without it.
  fptrPixelPut4core fn = nullptr;
  const sTCMixParam* mix = nullptr;
  // Takes no dA: the caller scales the destination alpha before the call, whereas rows and fill
  // pass dA on.
  void pixel(sBGRA* d, uint32_t col, uint8_t sA) const {
    if (mix)
      mixPixelWithParam(d, col, sA, *mix);
    else
      fn(d, col, sA);
  }
  bool rows(TMTC& dst, const TMTC& src, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA) const {
    return mix ? dst.mixWithEx(src, dpos, box, dA, sA, mix) : dst.mixWith(src, dpos, box, dA, sA, fn);
  }
  bool fill(TMTC& dst, sBox& box, uint32_t col, uint8_t dA, uint8_t sA) const {
    return mix ? dst.mixFillEx(box, col, dA, sA, mix) : dst.mixFill(box, col, dA, sA, fn);
  }
};

// dA weighs the destination's alpha and sA the source. Whole uniform blocks are mixed as one
// colour; otherwise the destination is committed and mixed by rows or by a fill.
bool mixStores(CBlockVMTC& self, CBlockVMTC& src, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA,
               const MixPut& put) {
  // Nothing is touched at sA 0, so dA is not applied to the destination either.
  if (sA == 0) return false;
  return vtcwalk::between(self, &src, dpos, box, [&](const sPos& p, const sBox& piece) {
    const SBlockPack* sb = src.seekBlock(piece.x, piece.y, false);
    psBlockPack db = self.seekBlock(p.x, p.y, false);
    // A transparent uniform source is not skipped as in the layer blits, because dA still has to
    // scale the destination's alpha.
    if (!sb || !db) return;
    sBox local{p.x & self.BlockMask(), p.y & self.BlockMask(), piece.w, piece.h};
    const sBox target{p.x, p.y, piece.w, piece.h};
    if (!sb->committed() && !db->committed() && self.blkpkCheckAll(*db, &target)) {
      sBGRA c = db->bgCol;
      // The scaling comes before the put, which must see the weakened destination: alpha 200 with
      // dA 128 becomes 100.
      c.A = uint8_t(mulWeight(c.A, dA));
      put.pixel(&c, sb->bgCol.u32(), sA);
      db->bgCol = c;
      return;
    }
    if (!self.commitBlock(db)) return;
    TVMTC dv = self.blockView(db);
    if (sb->committed()) {
      sPos d{local.x, local.y};
      sBox s = vtcwalk::local(piece, src.BlockMask());
      put.rows(dv, src.blockView(sb), d, s, dA, sA);
    } else {
      put.fill(dv, local, sb->bgCol.u32(), dA, sA);
    }
  });
}

bool mixOntoFlat(CBlockVMTC& self, TMTC& dst, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA,
                 const MixPut& put) {
  if (sA == 0) return false;
  return vtcwalk::to(self, &dst, dpos, box, [&](const sPos& p, const sBox& piece) {
    const SBlockPack* b = self.seekBlock(piece.x, piece.y, false);
    if (!b) return;
    // p is const, but rows takes its position by non-const reference.
    sPos d = p;
    if (b->committed()) {
      sBox s = vtcwalk::local(piece, self.BlockMask());
      put.rows(dst, self.blockView(b), d, s, dA, sA);
    } else {
      sBox f{p.x, p.y, piece.w, piece.h};
      put.fill(dst, f, b->bgCol.u32(), dA, sA);
    }
  });
}

}  // namespace

bool CBlockVMTC::mixWith(CBlockVMTC& src, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA,
                         fptrPixelPut4core fnPut) {
  return mixStores(*this, src, dpos, box, dA, sA, MixPut{fnPut, nullptr});
}

bool CBlockVMTC::mixWithEx(CBlockVMTC& src, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA,
                           const sTCMixParam* mix) {
  // Without a record MixPut would fall back to fn, which is null here.
  if (!mix) return false;
  return mixStores(*this, src, dpos, box, dA, sA, MixPut{nullptr, mix});
}

bool CBlockVMTC::mixTo(TMTC& dst, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, fptrPixelPut4core fnPut) {
  return mixOntoFlat(*this, dst, dpos, box, dA, sA, MixPut{fnPut, nullptr});
}

bool CBlockVMTC::mixToEx(TMTC& dst, sPos& dpos, sBox& box, uint8_t dA, uint8_t sA, const sTCMixParam* mix) {
  if (!mix) return false;
  return mixOntoFlat(*this, dst, dpos, box, dA, sA, MixPut{nullptr, mix});
}

// ---------------------------------------------------------------- clipping groups

bool CBlockVMTC::clipBltBlkTCToLyr(CBlockVMTC& src, uint8_t AOpacity, fptrPixelPut4core fnPutA,
                                   const sPos& dpos, const sBox& box, bool) {
  // The result tells only that the opacity was not zero; it is true even when clipping leaves
  // nothing to draw.
  if (AOpacity == 0) return false;
  clipBltBlkTCFrom(src, dpos, box, AOpacity, fnPutA);
  return true;
}

void CBlockVMTC::clipBltBlkTCFrom(CBlockVMTC& src, const sPos& dpos, const sBox& box, uint8_t alpha,
                                  fptrPixelPut4core fnPut) {
  // Only the left and top are clipped; the right and bottom end at the block grid,
  // and source pixels are read clamped into src. Worked in 64 bits, so that no
  // position can wrap.
  int64_t ox = dpos.x, oy = dpos.y, bx = box.x, by = box.y, bw = box.w, bh = box.h;
  // A negative destination start moves the source start right and shrinks the width: ox -10, bx 0,
  // bw 50 become 0, 10, 40. ox is zeroed last because both other steps read it. The source start
  // is then clipped the same way, moving the destination.
  if (ox < 0) bx -= ox, bw += ox, ox = 0;
  if (oy < 0) by -= oy, bh += oy, oy = 0;
  if (bx < 0) ox -= bx, bw += bx, bx = 0;
  if (by < 0) oy -= by, bh += by, by = 0;
  if (bw <= 0 || bh <= 0 || ox > INT32_MAX || oy > INT32_MAX || bx > INT32_MAX || by > INT32_MAX) return;
  bw = std::min<int64_t>(bw, INT32_MAX - bx);  // source positions stay 32-bit values
  bh = std::min<int64_t>(bh, INT32_MAX - by);
  const sBox b{int32_t(bx), int32_t(by), int32_t(bw), int32_t(bh)};
  const sPos o{int32_t(ox), int32_t(oy)};
  // The caps above can bring a size down to zero, when the source start is INT32_MAX.
  if (b.w <= 0 || b.h <= 0) return;
  const int32_t U = FBlockUnit, M = FBlockUnitMask;
  // With a block edge of 256, o.x 300 and width 600 give (44 + 600) >> 8 = 2, plus 1 = 3 columns.
  // When the box ends exactly on a block boundary, this counts one extra column of width 0, which
  // the pw > 0 test below drops.
  const int64_t cols = ((int64_t(o.x & M) + b.w) >> FBlockShift) + 1;
  const int64_t rows = ((int64_t(o.y & M) + b.h) >> FBlockShift) + 1;
  // Length of piece i of n along one axis: the rest of the first block, whole blocks, then the
  // remainder. In the example above the columns are 212, 256 and 132 wide, 600 together.
  auto extent = [&](int64_t i, int64_t n, int32_t start, int32_t len) -> int32_t {
    if (n == 1) return len;
    if (i == 0) return U - (start & M);
    if (i == n - 1) return int32_t((int64_t(start) + len) & M);
    return U;
  };
  int32_t sy = b.y;
  for (int64_t j = 0; j < rows; ++j) {
    const int32_t ph = extent(j, rows, o.y, b.h);
    const int64_t brow = (o.y >> FBlockShift) + j;
    if (brow >= FRepSize.y) break;
    int32_t sx = b.x;
    for (int64_t i = 0; i < cols; ++i) {
      const int32_t pw = extent(i, cols, o.x, b.w);
      const int64_t bcol = (o.x >> FBlockShift) + i;
      if (bcol >= FRepSize.x) break;
      psBlockPack blk = seekBlockBP(int32_t(bcol), int32_t(brow), false);
      if (blk && pw > 0 && ph > 0) {
        // Only the first column and row can start inside a block; later pieces start at its edge.
        const sPos in{i == 0 ? (o.x & M) : 0, j == 0 ? (o.y & M) : 0};
        const sBox piece{sx, sy, pw, ph};
        // A committed block is clipped by each pixel's own alpha. A uniform one is either visible
        // throughout, and needs no test per pixel, or transparent, and is left without memory.
        if (blk->committed())
          clipBltBlkTCToBlk(blk, src, in, piece, alpha, fnPut);
        else if (blk->bgCol.A != 0)
          bltBlkTCToBlk(blk, src, in, piece, alpha, fnPut);
      }
      // Advances past skipped blocks too, so that the source stays aligned with the destination.
      // The cap on bw keeps the sum within 32 bits.
      sx += pw;
    }
    sy += ph;
  }
}

// dpos is relative to the block, srcBox to src. The piece is cut to the block's view, and a
// negative dpos draws nothing.
void CBlockVMTC::clipBltBlkTCToBlk(psBlockPack dstBlock, CBlockVMTC& src, const sPos& dpos,
                                   const sBox& srcBox, uint8_t alpha, fptrPixelPut4core fnPut) {
  if (!dstBlock || !commitBlock(dstBlock)) return;
  const TVMTC v = blockView(dstBlock);
  const int32_t w = std::min<int64_t>(srcBox.w, int64_t(v.width()) - dpos.x);
  const int32_t h = std::min<int64_t>(srcBox.h, int64_t(v.height()) - dpos.y);
  if (dpos.x < 0 || dpos.y < 0) return;
  for (int32_t j = 0; j < h; ++j) {
    sBGRA* d = v.pixel(dpos.x, dpos.y + j);
    // The base's alpha is the clip: a pixel with alpha 0 is left as it was, whatever the source
    // holds there.
    for (int32_t i = 0; i < w; ++i)
      if (d[i].A != 0) fnPut(d + i, src.PixelGet(srcBox.x + i, srcBox.y + j), alpha);
  }
}

// Same as clipBltBlkTCToBlk without the alpha test, so the caller must send only blocks that are
// visible throughout.
void CBlockVMTC::bltBlkTCToBlk(psBlockPack dstBlock, CBlockVMTC& src, const sPos& dpos, const sBox& srcBox,
                               uint8_t alpha, fptrPixelPut4core fnPut) {
  if (!dstBlock || !commitBlock(dstBlock)) return;
  const TVMTC v = blockView(dstBlock);
  const int32_t w = std::min<int64_t>(srcBox.w, int64_t(v.width()) - dpos.x);
  const int32_t h = std::min<int64_t>(srcBox.h, int64_t(v.height()) - dpos.y);
  if (dpos.x < 0 || dpos.y < 0) return;
  for (int32_t j = 0; j < h; ++j) {
    sBGRA* d = v.pixel(dpos.x, dpos.y + j);
    for (int32_t i = 0; i < w; ++i) fnPut(d + i, src.PixelGet(srcBox.x + i, srcBox.y + j), alpha);
  }
}

// ---------------------------------------------------------------- channel transfers

namespace {

// Joins one byte of each pixel into the channel as d + v - d * v / 255. 100 and 100 give 200 - 39
// = 161; the result never exceeds 255 and never falls below d. overwriteUniform replaces the byte
// instead, but only under uniform blocks.
bool toChannel(CBlockVMTC& s, TChannel& ch, sPos& dpos, sBox& box, TChannelType type, bool overwriteUniform) {
  // type serves as a byte index into the 4-byte pixel, so a larger value would read past it.
  if (type > ctAlpha) return false;
  return vtcwalk::to(s, &ch, dpos, box, [&](const sPos& p, const sBox& piece) {
    const SBlockPack* b = s.seekBlock(piece.x, piece.y, false);
    // A transparent uniform block leaves the channel alone for the colour types too, and also when
    // uniform blocks overwrite.
    if (!b || (!b->committed() && b->bgCol.A == 0)) return;
    const sBox l = vtcwalk::local(piece, s.BlockMask());
    const uint8_t uniform = b->bgCol.channel(type);
    const TVMTC v = s.blockView(b);
    for (int32_t j = 0; j < piece.h; ++j) {
      uint8_t* d = ch.byteAt(p.x, p.y + j);
      // A null px marks a uniform block for the inner loop; v is read only for committed ones.
      const sBGRA* px = b->committed() ? v.pixel(l.x, l.y + j) : nullptr;
      for (int32_t i = 0; i < piece.w; ++i) {
        const uint32_t v = px ? reinterpret_cast<const uint8_t*>(px + i)[type] : uniform;
        if (!px && overwriteUniform)
          d[i] = uint8_t(v);
        else
          d[i] = uint8_t(d[i] + v - mulWeight(d[i], v));
      }
    }
  });
}

}  // namespace

bool CBlockVMTC::bltToChannel(TChannel& ADstChannel, sPos& ADstPos, sBox& ASrcBox, TChannelType AType) {
  return toChannel(*this, ADstChannel, ADstPos, ASrcBox, AType, false);
}

// Differs from bltToChannel only under uniform blocks: a channel byte of 100 under a uniform 50
// becomes 50 here, and 100 + 50 - 19 = 131 there.
bool CBlockVMTC::bltToChannelBefore5504(TChannel& ADstChannel, sPos& ADstPos, sBox& ASrcBox,
                                        TChannelType AType) {
  return toChannel(*this, ADstChannel, ADstPos, ASrcBox, AType, true);
}

}  // namespace zv
