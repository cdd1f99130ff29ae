// Copies between the 32-bit tiled store and flat images or other stores, and the
// put-routine members that composite a flat image into the store. The members share
// one walk; they differ only in their weight formula and in whether a pattern and a
// mask are read.
//
// Weights are byte products divided by 255: mul(a, b) = (a * b * 32897) >> 23, which
// is a * b div 255 for bytes. Each member nests its products exactly as written in
// its comment, each step truncating; mul(x, 255) = x, so an absent pattern or mask
// reads as 255 without changing a weight.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <typeinfo>

#include "pixels/BlendKernels.h"
#include "pixels/BlendPut.h"
#include "pixels/ColorMath.h"
#include "pixels/TrueCnvs.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"
#include "pixels/vtcWalk.h"

namespace zv {

namespace {

inline uint32_t mul(uint32_t a, uint32_t b) {
  return (a * b * 32897u) >> 23;
}

// Positions of patterns and masks are the caller's; sums of them saturate instead of wrapping.
int32_t sat(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
sPos offsetBy(const sPos& p, const sPos& to, const sPos& from) {
  return {sat(int64_t(p.x) + to.x - from.x), sat(int64_t(p.y) + to.y - from.y)};
}
sPos corner(const sBox& b) {
  return {b.x, b.y};
}

// A pattern read at base plus the pixel's offset from the clipped corner.
struct PatRead {
  CPatObj* obj = nullptr;
  int32_t mip = 0;
  sPos base{0, 0};
  uint8_t at(int32_t ox, int32_t oy) const {
    return obj ? obj->getValue(sat(int64_t(base.x) + ox), sat(int64_t(base.y) + oy), mip) : 255;
  }
};

// The mask values of one piece: a block mask through a block-sized scratch channel
// (so mask pixels outside the mask image keep the default).
class MaskRead {
 public:
  MaskRead() = default;
  // Throws std::bad_cast unless m is an 8-bit store.
  MaskRead(CBlockImage& m, sPos base, uint8_t def, int32_t unit)
      : FBlk(&dynamic_cast<CBlockVCH&>(m)),
        FBase(base),
        FDef(def),
        FScratch(new (std::nothrow) TChannel(unit, unit)) {}

  bool ready() const { return !FBlk || (FScratch && FScratch->isEnable()); }
  void prepare(int32_t ox, int32_t oy, int32_t w, int32_t h) {
    if (!FBlk) return;
    FScratch->PixelFill(FDef);
    sPos at{0, 0};
    sBox area{sat(int64_t(FBase.x) + ox), sat(int64_t(FBase.y) + oy), w, h};
    FBlk->copyTo(*FScratch, at, area, false);
  }
  uint8_t at(int32_t i, int32_t j) const {
    return FBlk ? *FScratch->byteAt(i, j) : 255;
  }

 private:
  CBlockVCH* FBlk = nullptr;
  sPos FBase{0, 0};
  uint8_t FDef = 255;
  std::unique_ptr<TChannel> FScratch;
};

// A flat image into the store.
template <class WC>
bool fromWalk(CBlockVMTC& self, const TMTC& src, sPos dpos, sBox box, uint8_t A, const PatRead& pat,
              MaskRead& mask, fptrPixelPut4core fn, WC weight) {
  if (!mask.ready()) return false;
  const sPos c0 = corner(box);
  bool failed = false;
  vtcwalk::from(self, const_cast<TMTC*>(&src), dpos, box, [&](const sPos& p, const sBox& piece) {
    if (failed) return;
    psBlockPack db = self.seekBlock(p.x, p.y, false);
    if (!db) return;
    if (!self.commitBlock(db)) {
      failed = true;
      return;
    }
    const int32_t ox = piece.x - c0.x, oy = piece.y - c0.y;
    mask.prepare(ox, oy, piece.w, piece.h);
    const sPos ld = vtcwalk::local(p, self.BlockMask());
    const TVMTC dv = self.blockView(db);
    for (int32_t j = 0; j < piece.h; ++j) {
      sBGRA* d = dv.pixel(ld.x, ld.y + j);
      const sBGRA* s = src.pixel(piece.x, piece.y + j);
      for (int32_t i = 0; i < piece.w; ++i)
        fn(d + i, s[i].u32(), uint8_t(weight(A, s[i].A, pat.at(ox + i, oy + j), mask.at(i, j))));
    }
  });
  return !failed;
}

// ---- the members' weights (A opacity, S source alpha, P pattern, M mask) ----
auto wPlain = [](uint32_t A, uint32_t S, uint32_t, uint32_t) { return mul(A, S); };
auto wPatC = [](uint32_t A, uint32_t S, uint32_t P, uint32_t) { return mul(mul(A, P), S); };
auto wMaskC = [](uint32_t A, uint32_t S, uint32_t, uint32_t M) { return mul(S, mul(A, M)); };
auto wFromPatMask = [](uint32_t A, uint32_t S, uint32_t P, uint32_t M) { return mul(S, mul(mul(A, M), P)); };

// The pattern base of the members: anchored at the source.
sPos sourceAnchor(const sPos* APatternPos, const sBox& clipped, const sPos& before) {
  return APatternPos ? offsetBy(*APatternPos, corner(clipped), before) : corner(clipped);
}

}  // namespace

// ---------------------------------------------------------------- plain copies

bool CBlockVMTC::bltTo(TMTC& dst, sPos& dpos, sBox& box, uint8_t alpha, bool fast) {
  if (isBlank()) {
    // Every block is uniformly blank, which is stored whatever alpha is (fast skips
    // it, being transparent): one fill of the clipped area, no record read, and no
    // page made where the target reads as blank already (a new layer's flow load).
    if (!vtcwalk::to(*this, &dst, dpos, box, [](const sPos&, const sBox&) {})) return false;
    if (!fast) dst.fillBoxLazily(sBox{dpos.x, dpos.y, box.w, box.h}, SBlockColor::kBlank);
    return true;
  }
  return bltToSkipping(dst, dpos, box, alpha, fast, nullptr);
}

bool CBlockVMTC::bltToSkipping(TMTC& dst, sPos& dpos, sBox& box, uint8_t alpha, bool fast, const uint32_t* filled) {
  // Every block of an untouched store is one uniform block, each piece filled as such
  // (or skipped): its table is left unread.
  // Where the value stops short of the store (a reduced level), a piece is split at the
  // image's edge, clear past it as the held block's pixels are copied; a copy at partial
  // opacity blends those pixels, so it reads the written records instead.
  if (isUntouched() && (alpha == 255 || !hasUntouchedEdge())) {
    const uint32_t v = untouchedColor();
    const bool skip = (fast && (v >> 24) == 0) || (filled && *filled == v);
    const bool skipClear = filled && *filled == SBlockColor::kBlank;
    const sSize in = untouchedEdge().inside;
    return vtcwalk::to(*this, &dst, dpos, box, [&](const sPos& p, const sBox& piece) {
      const int32_t w = std::clamp(in.x - piece.x, 0, piece.w), h = std::clamp(in.y - piece.y, 0, piece.h);
      if (!skip && w > 0 && h > 0) dst.fillBoxNC(sBox{p.x, p.y, w, h}, v);
      if (skipClear) return;
      if (w < piece.w) dst.fillBoxNC(sBox{p.x + w, p.y, piece.w - w, piece.h}, SBlockColor::kBlank);
      if (h < piece.h && w > 0) dst.fillBoxNC(sBox{p.x, p.y + h, w, piece.h - h}, SBlockColor::kBlank);
    });
  }
  return vtcwalk::to(*this, &dst, dpos, box, [&](const sPos& p, const sBox& piece) {
    const SBlockPack* b = seekBlock(piece.x, piece.y, false);
    if (!b) return;
    if (b->committed()) {
      sPos d = p;
      sBox s = vtcwalk::local(piece, FBlockUnitMask);
      blockView(b).bltEx(dst, d, s, alpha);
    } else if (!(fast && b->bgCol.A == 0) && !(filled && b->bgCol.u32() == *filled)) {
      dst.fillBoxNC(sBox{p.x, p.y, piece.w, piece.h}, b->bgCol.u32());
    }
  });
}

bool CBlockVMTC::copyOver(TMTC& dst, uint32_t filled) {
  sPos d{0, 0};
  sBox b{0, 0, FImageSize.x, FImageSize.y};
  return bltToSkipping(dst, d, b, 255, false, &filled);
}

bool CBlockVMTC::holdsSkippedAs(const TMTC& dst, uint32_t filled) {
  if (!dst.isEnable()) return false;
  const auto reads = [&](const sPos& p, const sBox& piece) {
    for (int32_t y = 0; y < piece.h; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(dst.rowAddr(p.y + y)) + p.x;
      for (int32_t x = 0; x < piece.w; ++x)
        if (row[x] != filled) return false;
    }
    return true;
  };
  bool holds = true;
  sPos d{0, 0};
  sBox box{0, 0, FImageSize.x, FImageSize.y};
  // The same walk as copyOver's, so that the pieces it skips are the ones read here.
  if (isUntouched()) {
    if (hasUntouchedEdge() || untouchedColor() != filled) return false;
    vtcwalk::to(*this, const_cast<TMTC*>(&dst), d, box, [&](const sPos& p, const sBox& piece) {
      if (holds && !reads(p, piece)) holds = false;
    });
    return holds;
  }
  vtcwalk::to(*this, const_cast<TMTC*>(&dst), d, box, [&](const sPos& p, const sBox& piece) {
    if (!holds) return;
    const SBlockPack* b = seekBlock(piece.x, piece.y, false);
    if (!b) {
      holds = false;  // copyOver skips it too, but what it stands for is not known here
      return;
    }
    if (!b->committed() && b->bgCol.u32() == filled && !reads(p, piece)) holds = false;
  });
  return holds;
}

bool CBlockVMTC::cornerUniform(uint32_t& col) {
  if (isUntouched()) {
    if (untouchedBlockHeld(0, 0)) return false;  // held as pixels
    col = untouchedColor();
    return true;
  }
  const SBlockPack* b = seekBlock(0, 0, false);
  if (!b || b->committed()) return false;
  col = b->bgCol.u32();
  return true;
}

bool CBlockVMTC::bltTo(TMTC& dst, int32_t dx, int32_t dy, uint8_t alpha, bool fast) {
  sPos d{dx, dy};
  sBox b{0, 0, FImageSize.x, FImageSize.y};
  return bltTo(dst, d, b, alpha, fast);
}

void CBlockVMTC::CopyToEx(TMTC& ADstImage, sPos& ADstPos, sBox& ASrcBox) {
  bltTo(ADstImage, ADstPos, ASrcBox, 255, false);
}

bool CBlockVMTC::bltFrom(const TMTC& src, sPos& dpos, sBox& box, uint8_t alpha) {
  return vtcwalk::from(*this, const_cast<TMTC*>(&src), dpos, box, [&](const sPos& p, const sBox& piece) {
    psBlockPack b = seekBlock(p.x, p.y, false);
    if (!b || !commitBlock(b)) return;
    sPos d = vtcwalk::local(p, FBlockUnitMask);
    sBox s = piece;
    TVMTC v = blockView(b);
    src.bltEx(v, d, s, alpha);
  });
}

bool CBlockVMTC::bltFrom(const TMTC& src, int32_t dx, int32_t dy, uint8_t alpha) {
  sPos d{dx, dy};
  sBox b{0, 0, src.width(), src.height()};
  return bltFrom(src, d, b, alpha);
}

bool CBlockVMTC::copyArea(CBlockVMTC& src) {
  sPos d{0, 0};
  sBox b{0, 0, src.Width(), src.Height()};
  return copyArea(src, d, b);
}

bool CBlockVMTC::copyArea(CBlockVMTC& src, sPos& dpos, sBox& box) {
  // A box that misses this store leaves nothing to copy: done, not failed.
  if (!clipBltArea(FImageSize, src.FImageSize, dpos, box)) return true;
  if (!isEnable() || !src.isEnable()) return false;
  // A piece without a record (a table that found no memory) or without memory for its
  // block ends the copy: the caller learns that part of the box is missing.
  bool failed = false;
  vtcwalk::between(*this, &src, dpos, box, [&](const sPos& p, const sBox& piece) {
    if (failed) return;
    const SBlockPack* sb = src.seekBlock(piece.x, piece.y, false);
    psBlockPack db = seekBlock(p.x, p.y, false);
    if (!sb || !db) {
      failed = true;
      return;
    }
    // A whole source block may be only part of a larger destination block: the
    // uniform colour moves over only where the piece covers the whole of ours.
    const sBox target{p.x, p.y, piece.w, piece.h};
    if (!sb->committed() && !db->committed() && blkpkCheckAll(*db, &target)) {
      db->bgCol = sb->bgCol;
      return;
    }
    if (!commitBlock(db)) {  // warned
      failed = true;
      return;
    }
    sPos d = vtcwalk::local(p, FBlockUnitMask);
    if (sb->committed()) {
      blockView(db).copyAreaNC(src.blockView(sb), d, vtcwalk::local(piece, src.BlockMask()));
    } else {
      blockView(db).fillBoxNC(sBox{d.x, d.y, piece.w, piece.h}, sb->bgCol.u32());
    }
  });
  return !failed;
}

// ---------------------------------------------------------------- From: flat into store

bool CBlockVMTC::bltFromEx(const TMTC& ASrcImage, sPos& ADstPos, sBox& ASrcBox, uint8_t AAlpha,
                           fptrPixelPut4core ABlendFunc) {
  if (!clipBltArea(FImageSize, ASrcImage.size(), ADstPos, ASrcBox) || AAlpha == 0) return true;
  MaskRead none;
  return fromWalk(*this, ASrcImage, ADstPos, ASrcBox, AAlpha, PatRead{}, none, ABlendFunc, wPlain);
}

bool CBlockVMTC::bltFromExWithPattern(const TMTC& ASrcImage, CPatObj& APattern, sPos& ADstPos, sBox& ASrcBox,
                                      const sPos* APatternPos, uint8_t AAlpha, fptrPixelPut4core ABlendFunc) {
  const sPos before = corner(ASrcBox);
  if (!clipBltArea(FImageSize, ASrcImage.size(), ADstPos, ASrcBox) || AAlpha == 0) return true;
  MaskRead none;
  const PatRead pat{&APattern, 0, sourceAnchor(APatternPos, ASrcBox, before)};
  return fromWalk(*this, ASrcImage, ADstPos, ASrcBox, AAlpha, pat, none, ABlendFunc, wPatC);
}

bool CBlockVMTC::bltFromExWithMask(const TMTC& ASrcImage, CBlockImage& AMaskImage, sPos& ADstPos,
                                   const sPos& AMaskPos, sBox& ASrcBox, uint8_t AAlpha,
                                   uint8_t ADefaultMaskValue, fptrPixelPut4core ABlendFunc) {
  const sPos before = corner(ASrcBox);
  auto& vch = dynamic_cast<CBlockVCH&>(AMaskImage);
  if (!clipBltArea(FImageSize, ASrcImage.size(), ADstPos, ASrcBox) || AAlpha == 0) return true;
  MaskRead mask(vch, offsetBy(AMaskPos, corner(ASrcBox), before), ADefaultMaskValue, FBlockUnit);
  return fromWalk(*this, ASrcImage, ADstPos, ASrcBox, AAlpha, PatRead{}, mask, ABlendFunc, wMaskC);
}

bool CBlockVMTC::bltFromExWithPatternAndMask(const TMTC& ASrcImage, CPatObj& APattern,
                                             CBlockImage& AMaskImage, sPos& ADstPos, const sPos& AMaskPos,
                                             sBox& ASrcBox, const sPos* APatternPos, uint8_t AAlpha,
                                             uint8_t ADefaultMaskValue, fptrPixelPut4core ABlendFunc) {
  const sPos before = corner(ASrcBox);
  auto& vch = dynamic_cast<CBlockVCH&>(AMaskImage);
  if (!clipBltArea(FImageSize, ASrcImage.size(), ADstPos, ASrcBox) || AAlpha == 0) return true;
  MaskRead mask(vch, offsetBy(AMaskPos, corner(ASrcBox), before), ADefaultMaskValue, FBlockUnit);
  const PatRead pat{&APattern, 0, sourceAnchor(APatternPos, ASrcBox, before)};
  return fromWalk(*this, ASrcImage, ADstPos, ASrcBox, AAlpha, pat, mask, ABlendFunc, wFromPatMask);
}

}  // namespace zv
