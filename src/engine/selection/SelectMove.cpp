/*
 * Composes a layer as it looks with its selected part lifted out and laid down at an offset,
 * without changing the source. setParam must come first, because it notes the selection, its
 * position and the copy flag that the rest relies on. While dragging, compose works at a reduced
 * level through scratch bands and uses the summed plus the running offset; the const CopyMoveImage
 * and CopyMoveMask work at full size and use the summed offset alone. Each target pixel is worked
 * out backwards: its own value is thinned by the selection there, then the pixel one offset back
 * is laid over it.
 */
#include "selection/SelectMove.h"

#include <algorithm>

#include "pixels/BlendKernels.h"
#include "pixels/ColorMath.h"
#include "pixels/channel.h"
#include "pixels/vch.h"

namespace zv {

namespace {
constexpr int32_t kBandRows = 128;
// A division by 255 of a product of two bytes (or of a sum of two such products).
inline uint32_t by255(uint32_t v) {
  // Multiply and shift give the truncated quotient without a division: 128 * 200 = 25600 gives
  // 100, and 254 gives 0. The product fits in 32 bits for the largest value used here, 255 * 255.
  return (v * 32897u) >> 23;
}
void pixelPutCopy(sBGRA* d, uint32_t c, uint8_t) {
  *d = sBGRA::fromU32(c);
}
}  // namespace

TSelectMove::TSelectMove(uint32_t ALayerBindVersion) : FVersion(ALayerBindVersion) {}

// The mix takes its weight alone, so a half-transparent pixel must not land opaque: the
// weight carries the pixel's alpha.
void TSelectMove::pasteMovedImage(sBGRA& d, uint32_t c, uint32_t s) {
  // A selection value of 128 and an alpha of 128 give a weight of 64. At weight 0 the pixel
  // underneath is left as it is.
  if (const uint32_t w = by255(s * (c >> 24))) mixSTD(&d, c, uint8_t(w));
}

uint32_t TSelectMove::pasteMovedMask(uint32_t d, uint32_t v, uint32_t s) {
  // The two weights add up to 255, so the result stays a byte: d = 100, v = 200 and s = 128 give
  // (12700 + 25600) / 255 = 150.
  return by255((255 - s) * d + v * s);
}
TSelectMove::~TSelectMove() = default;

bool TSelectMove::ensureBands() {
  const int32_t w = std::max(FPaperSize.x, 1);
  // The bands are kept while they are wide enough for the paper. Testing the image's width covers
  // the mask too, as both are made together with the same width; if either allocation failed, the
  // next call tries again.
  if (FTmpImage && FTmpImage->isEnable() && FTmpImage->width() >= w && FTmpMask && FTmpMask->isEnable())
    return true;
  FTmpImage = std::make_unique<TMTC>();
  FTmpMask = std::make_unique<TChannel>();
  return FTmpImage->Resize(w, kBandRows) && FTmpMask->Resize(w, kBandRows);
}

void TSelectMove::setParam(const CMaskData* AMask, sSize APaperSize, bool ACopy) {
  FSrcSelect = AMask;
  FPaperSize = APaperSize;
  FCopySrc = ACopy;
  // The position is copied because the selection may be moved afterwards, while the lifted area
  // has to stay where it was. Offsets are not reset here, so those from an earlier move still
  // count.
  FSrcSelectPos = AMask ? AMask->viewPosition() : TPoint{0, 0};
  FEnbRect = {0, 0, 0, 0};
  if (CMaskData::hasMask(AMask)) AMask->getMaskEnbRect(FEnbRect);
  // The bands the display draws through are made once here, not on every drag step;
  // a paper too wide for them leaves the display to fail on its own.
  ensureBands();
}

// ---- level coordinates -----------------------------------------------------------------

sRect TSelectMove::firstRectAt(int32_t k) const {
  const int32_t s = 1 << std::clamp(k, 0, 30);
  const sRect& r = FEnbRect;
  // The far edges round up so that a level pixel covered only in part still belongs to the
  // rectangle: at level 1, 3 .. 7 becomes 1 .. 4. They are added in 64 bits, since the step can be
  // as large as 2^30.
  return {r.x0 / s, r.y0 / s, int32_t((int64_t(r.x1) + s - 1) / s), int32_t((int64_t(r.y1) + s - 1) / s)};
}

TPoint TSelectMove::selectOriginAt(int32_t k) const {
  const int64_t s = int64_t(1) << std::clamp(k, 0, 30);
  return {int32_t((FSrcSelectPos.x + s - 1) / s), int32_t((FSrcSelectPos.y + s - 1) / s)};
}

TPoint TSelectMove::totalOffsetAt(int32_t k) const {
  const int64_t s = int64_t(1) << std::clamp(k, 0, 30);
  // Both offsets are summed before dividing, so their rounding does not add up. At level 2 an
  // offset of 5 gives 2, while -5 gives 0, because the division truncates toward zero.
  return {int32_t((int64_t(FSumOffsetX) + FMoveOffsetX + s - 1) / s),
          int32_t((int64_t(FSumOffsetY) + FMoveOffsetY + s - 1) / s)};
}

uint32_t TSelectMove::selAt(int32_t k, int64_t x, int64_t y) const {
  if (!CMaskData::hasMask(FSrcSelect)) return 0;
  CBlockVCH* m = k == 0 ? FSrcSelect->Image() : FSrcSelect->getMaskImage(k);
  if (!m) return 0;
  const TPoint o = selectOriginAt(k);
  const int64_t mx = x + o.x, my = y + o.y;
  // Outside the selection image the value is 0, which in compose means that nothing is lifted and
  // nothing is laid down.
  if (mx < 0 || my < 0 || mx >= m->Width() || my >= m->Height()) return 0;
  return m->getColor(int32_t(mx), int32_t(my));
}

// ---- display compositing ---------------------------------------------------------------

bool TSelectMove::compose(TMTC& dst, const SMoveLayerSource& L, const TMTC* srcImg, const sBox* srcBox,
                          TPoint dstPos, const sBox& box, int32_t k, eMoveTarget target, int routine) {
  if (!dst.isEnable() || k < 0 || k > 30 || !ensureBands()) return false;
  const int64_t s = int64_t(1) << k;
  const int64_t lw = (int64_t(FPaperSize.x) + s - 1) / s, lh = (int64_t(FPaperSize.y) + s - 1) / s;
  // The paper box clipped to the level's paper and to what the destination can take.
  int64_t x0 = std::max<int64_t>(box.x, 0), y0 = std::max<int64_t>(box.y, 0);
  int64_t x1 = std::min<int64_t>(int64_t(box.x) + box.w, lw),
          y1 = std::min<int64_t>(int64_t(box.y) + box.h, lh);
  // A level point x lands in destination column x - box.x + dstPos.x, and these four lines keep
  // that inside the destination. With box.x = 100 and dstPos.x = -10, the first usable x is 110.
  x0 = std::max<int64_t>(x0, int64_t(box.x) - dstPos.x);
  y0 = std::max<int64_t>(y0, int64_t(box.y) - dstPos.y);
  x1 = std::min<int64_t>(x1, int64_t(box.x) - dstPos.x + dst.width());
  y1 = std::min<int64_t>(y1, int64_t(box.y) - dstPos.y + dst.height());
  // Rows in the band are indexed from x0, so a span wider than the band would write past its end.
  if (x1 <= x0 || y1 <= y0 || x1 - x0 > FTmpImage->width()) return false;
  fptrPixelPut4core put = routine == 0 ? pixelPutCopy : (routine == 1 ? L.blt : L.mix);
  if (!put) return false;
  const uint32_t opacity = routine == 0 && !L.isText ? 255 : L.opacity;
  const bool own = !srcImg && !L.isText;  // only the layer's own image is lifted and moved
  const sRect fr = firstRectAt(k);
  const TPoint off = totalOffsetAt(k);
  // The rectangle where moved pixels can land: the selection's bounds shifted by the offset and
  // cut to the paper. Points outside it skip the paste.
  const int64_t mx0 = std::max<int64_t>(int64_t(fr.x0) + off.x, 0),
                my0 = std::max<int64_t>(int64_t(fr.y0) + off.y, 0);
  const int64_t mx1 = std::min<int64_t>(int64_t(fr.x1) + off.x, lw),
                my1 = std::min<int64_t>(int64_t(fr.y1) + off.y, lh);
  // Points outside the source read as white with zero alpha, so pasting them has weight 0 and
  // changes nothing.
  auto image = [&](int64_t x, int64_t y) -> uint32_t {
    if (srcImg) {
      const int64_t ix = x - srcBox->x, iy = y - srcBox->y;
      if (ix < 0 || iy < 0 || ix >= srcBox->w || iy >= srcBox->h || ix >= srcImg->width() ||
          iy >= srcImg->height())
        return 0x00FFFFFFu;
      return srcImg->getColor(int32_t(ix), int32_t(iy));
    }
    if (!L.image) return 0x00FFFFFFu;
    const int64_t ix = x + L.imageOrigin.x, iy = y + L.imageOrigin.y;
    if (ix < 0 || iy < 0 || ix >= L.image->Width() || iy >= L.image->Height()) return 0x00FFFFFFu;
    return L.image->getColor(int32_t(ix), int32_t(iy));
  };
  auto mask = [&](int64_t x, int64_t y) -> uint32_t {
    const int64_t ix = x + L.maskOrigin.x, iy = y + L.maskOrigin.y;
    if (ix < 0 || iy < 0 || ix >= L.mask->Width() || iy >= L.mask->Height()) return L.maskDefault;
    return L.mask->getColor(int32_t(ix), int32_t(iy));
  };
  TMTC& band = *FTmpImage;
  TChannel& mband = *FTmpMask;
  // Scratch memory stays at 128 rows whatever the height: 300 rows are done as 128, 128 and 44.
  // Each band is composed completely before its rows are put into the destination.
  for (int64_t b0 = y0; b0 < y1; b0 += kBandRows) {
    const int64_t b1 = std::min(b0 + kBandRows, y1);
    for (int64_t y = b0; y < b1; ++y) {
      sBGRA* row = band.pixel(0, int32_t(y - b0));
      uint8_t* mrow = mband.byteAt(0, int32_t(y - b0));
      for (int64_t x = x0; x < x1; ++x) {
        sBGRA& p = row[x - x0];
        p = sBGRA::fromU32(image(x, y));  // the band starts as the unmoved source
        const bool moved = x >= mx0 && x < mx1 && y >= my0 && y < my1;
        if (own && target != mtLayerMask) {
          // Lifting scales the alpha only and leaves the colour: a fully selected pixel drops to
          // alpha 0, a half selected one keeps about half. It has to come before the paste, or
          // moved pixels landing on the old area would be thinned as well.
          if (!FCopySrc) p.A = uint8_t(by255(p.A * (255 - selAt(k, x, y))));
          if (moved) {
            // The moved pixel is read from the source, not from the band, whose pixels may already
            // be lifted or pasted over.
            pasteMovedImage(p, image(x - off.x, y - off.y), selAt(k, x - off.x, y - off.y));
          }
        }
        if (!L.mask) continue;
        uint32_t m = mask(x, y);
        if (target != mtLayerImage) {
          // The mask goes through the same two steps, but as a plain value: lifting takes it
          // toward 0, and the paste mixes in the moved value.
          if (!FCopySrc) m = by255(m * (255 - selAt(k, x, y)));
          if (moved) {
            const uint32_t sv = selAt(k, x - off.x, y - off.y);
            if (sv) m = pasteMovedMask(m, mask(x - off.x, y - off.y), sv);
          }
        }
        mrow[x - x0] = uint8_t(m);
        // The layer mask reaches the result through the alpha, after image and mask have each been
        // moved.
        p.A = uint8_t(by255(p.A * m));
      }
      for (int64_t x = x0; x < x1; ++x) {
        const sBGRA p = row[x - x0];
        uint32_t w = by255(opacity * p.A);
        if (L.tone) w = by255(p.A * by255(opacity * L.tone(int32_t(x), int32_t(y))));
        sBGRA* d = dst.pixel(int32_t(x - box.x + dstPos.x), int32_t(y - box.y + dstPos.y));
        // The plain copy writes each pixel, even a fully transparent one, so old destination
        // content is replaced; the blending routines are skipped at weight 0.
        if (routine == 0)
          put(d, p.u32(), uint8_t(w));
        else if (w)
          put(d, p.u32(), uint8_t(w));
      }
    }
  }
  return true;
}

bool TSelectMove::CopyMoveImage(TMTC& D, const SMoveLayerSource& L, TPoint P, const sBox& B, int32_t k,
                                eMoveTarget t) {
  // The null box is fine, because compose reads it only when a source image is given.
  return compose(D, L, nullptr, nullptr, P, B, k, t, 0);
}
bool TSelectMove::CopyMoveImage(TMTC& D, const SMoveLayerSource& L, const TMTC& S, const sBox& SB, TPoint P,
                                const sBox& B, int32_t k, eMoveTarget t) {
  return compose(D, L, &S, &SB, P, B, k, t, 0);
}

// Repeats the lift and paste of compose for a single point, from the layer's image alone: layer
// mask, opacity and tone do not enter.
uint32_t TSelectMove::GetColor(const SMoveLayerSource& L, int32_t AX, int32_t AY, int32_t k) const {
  if (!L.image || k < 0 || k > 30) return 0x00FFFFFFu;
  auto image = [&](int64_t x, int64_t y) -> uint32_t {
    const int64_t ix = x + L.imageOrigin.x, iy = y + L.imageOrigin.y;
    if (ix < 0 || iy < 0 || ix >= L.image->Width() || iy >= L.image->Height()) return 0x00FFFFFFu;
    return L.image->getColor(int32_t(ix), int32_t(iy));
  };
  sBGRA p = sBGRA::fromU32(image(AX, AY));
  const sRect fr = firstRectAt(k);
  const TPoint off = totalOffsetAt(k);
  auto in = [](const sRect& r, int64_t x, int64_t y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
  };
  if (!FCopySrc && in(fr, AX, AY)) p.A = uint8_t(by255(p.A * (255 - selAt(k, AX, AY))));
  if (in(fr, int64_t(AX) - off.x, int64_t(AY) - off.y)) {
    pasteMovedImage(p, image(int64_t(AX) - off.x, int64_t(AY) - off.y),
                    selAt(k, int64_t(AX) - off.x, int64_t(AY) - off.y));
  }
  return p.u32();
}

uint32_t TSelectMove::selectedAt(int32_t x, int32_t y) const {
  if (!CMaskData::hasMask(FSrcSelect)) return 0;
  CBlockVCH& m = *FSrcSelect->Image();
  // Uses the position noted by setParam, so moving the selection later does not change which
  // pixels count as selected.
  const int64_t mx = int64_t(x) + FSrcSelectPos.x, my = int64_t(y) + FSrcSelectPos.y;
  if (mx < 0 || my < 0 || mx >= m.Width() || my >= m.Height()) return 0;
  return m.getColor(int32_t(mx), int32_t(my));
}

bool TSelectMove::CopyMoveImage(TMTC& dst, CBlockVMTC& ASrc, TPoint ASrcViewPos, int32_t ALevel,
                                TPoint AOrigin, const sBox& ABox) const {
  if (ALevel != 0 || !dst.isEnable()) return false;
  auto read = [&](int64_t px, int64_t py) -> uint32_t {
    const int64_t ix = px + ASrcViewPos.x, iy = py + ASrcViewPos.y;
    if (ix < 0 || iy < 0 || ix >= ASrc.Width() || iy >= ASrc.Height()) return 0x00FFFFFFu;
    return ASrc.getColor(int32_t(ix), int32_t(iy));
  };
  auto scaled = [](uint32_t c, uint32_t w) { return (c & 0x00FFFFFFu) | uint32_t(mul255(c >> 24, w)) << 24; };
  for (int32_t y = ABox.y; y < ABox.y + ABox.h; ++y)
    for (int32_t x = ABox.x; x < ABox.x + ABox.w; ++x) {
      // The box is not clipped beforehand; points outside the destination are passed over one by
      // one.
      if (x < 0 || y < 0 || x >= dst.width() || y >= dst.height()) continue;
      const int32_t px = AOrigin.x + x, py = AOrigin.y + y;
      uint32_t c = read(px, py);
      if (!FCopySrc) c = scaled(c, 255 - selectedAt(px, py));
      sBGRA out = sBGRA::fromU32(c);
      // The source point is found by going back one offset: with a summed offset of 30, paper
      // column 100 takes its moved pixel from column 70.
      const int32_t qx = px - FSumOffsetX, qy = py - FSumOffsetY;
      pasteMovedImage(out, read(qx, qy), selectedAt(qx, qy));
      *dst.pixel(x, y) = out;
    }
  (void)FVersion;
  return true;
}

bool TSelectMove::CopyMoveMask(TChannel& dst, CBlockVCH& AMask, TPoint AMaskViewPos, uint8_t ADefault,
                               TPoint AOrigin, const sBox& ABox) const {
  if (!dst.isEnable()) return false;
  auto read = [&](int64_t px, int64_t py) -> uint32_t {
    const int64_t mx = px + AMaskViewPos.x, my = py + AMaskViewPos.y;
    if (mx < 0 || my < 0 || mx >= AMask.Width() || my >= AMask.Height()) return ADefault;
    return AMask.pixelGet2(int32_t(mx), int32_t(my), ADefault);
  };
  for (int32_t y = ABox.y; y < ABox.y + ABox.h; ++y)
    for (int32_t x = ABox.x; x < ABox.x + ABox.w; ++x) {
      if (x < 0 || y < 0 || x >= dst.width() || y >= dst.height()) continue;
      const int32_t px = AOrigin.x + x, py = AOrigin.y + y;
      uint32_t d = read(px, py);
      // Lifted mask values go toward 0, not toward ADefault; a fully selected point becomes 0.
      if (!FCopySrc) d = by255(d * (255 - selectedAt(px, py)));
      const int32_t qx = px - FSumOffsetX, qy = py - FSumOffsetY;
      const uint32_t s = selectedAt(qx, qy);
      bool paste = s != 0;
      // Older layer binds skipped the untouched zero blocks of the mask when pasting.
      if (paste && FVersion <= 0x80000u) {
        const int64_t mx = int64_t(qx) + AMaskViewPos.x, my = int64_t(qy) + AMaskViewPos.y;
        if (mx >= 0 && my >= 0 && mx < AMask.Width() && my < AMask.Height()) {
          const SBlockPack* b = AMask.seekBlock(int32_t(mx), int32_t(my), false);
          // Only an uncommitted block whose background value is 0 suppresses the paste. With d =
          // 200 and full selection the point then stays 200, where pasting the zero would make it
          // 0. Points outside the mask still paste ADefault.
          paste = !(b && !b->committed() && (b->bgCol.u32() & 0xFFu) == 0);
        }
      }
      if (paste) d = pasteMovedMask(d, read(qx, qy), s);
      *dst.byteAt(x, y) = uint8_t(d);
    }
  return true;
}

}  // namespace zv
