// The apply-time renderers: the transformed layer image, selection and layer mask written
// into a destination that the document then stores as the new layer, selection or mask.
//
// Two families: area integration over the corner map (each destination pixel averages the
// source under its footprint) and anisotropic sampling over ripmap grids (each destination
// pixel takes a bicubic sample of the level that matches its footprint per axis, blended
// with the next level). The maps are read by paper position, so a box that does not start
// at the map's corner still lines up.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/layers/Layer.h"
#include "pixels/sampleTransformed.h"
#include "pixels/vchMask.h"
#include "pixels/vtcReduce.h"
#include "platform/Status.h"
#include "transform/selectTransform.h"
#include "transform/transformPosCommon.h"

namespace zv {
using posmap::Rect64;
using posmap::destRect;

namespace {

// Divides by 255 with a multiply and a shift and drops the remainder. It turns the product of two
// 0..255 values back into 0..255: alpha 200 under a selection value of 128 gives 25600, which
// becomes 100, and 255 times 255 gives 255 again.
inline uint8_t mulDiv255(uint32_t x) { return uint8_t((uint64_t(x) * 32897u) >> 23); }
// Weight 0 returns a and weight 255 returns b, with the fraction dropped between them: a 100, b
// 200 and w 64 give 31900 / 255, so 125. The weight must not exceed 255, because 255 - w is
// unsigned and would wrap.
inline uint8_t lerp255(uint32_t a, uint32_t b, uint32_t w) {
  return uint8_t(std::min<uint32_t>(uint32_t((uint64_t((255 - w) * a + w * b) * 32897u) >> 23), 255));
}

// Narrows a in place and tells whether anything is left. Edges are half open, so two rectangles
// that merely touch give false; a then holds an empty or inverted rectangle and must not be looped
// over.
bool intersect(sRect& a, const sRect& b) {
  a = {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return a.x0 < a.x1 && a.y0 < a.y1;
}

// The destination box in destination coordinates, clipped to the destination and to the
// transform rectangle R (paper coordinates at the level) moved by the negative shift.
bool clipBox(const sBox* box, int32_t w, int32_t h, const Rect64& R, int32_t sx, int32_t sy, sRect& out) {
  // A null box stands for the whole destination. The clip to the destination's size comes first,
  // so whatever leaves this function can index its pixels directly.
  out = box ? sRect{box->x, box->y, box->x + box->w, box->y + box->h} : sRect{0, 0, w, h};
  if (!intersect(out, {0, 0, w, h})) return false;
  // Paper position is destination position plus shift, so the frame is moved back by the shift: a
  // frame starting at paper column 100 with a shift of 30 starts at destination column 70. The
  // subtraction runs in 64 bits and the edges are held to the integer range before they are
  // narrowed.
  const int64_t x0 = std::max<int64_t>(R.x0 - sx, INT32_MIN), y0 = std::max<int64_t>(R.y0 - sy, INT32_MIN);
  const int64_t x1 = std::min<int64_t>(R.x1 - sx, INT32_MAX), y1 = std::min<int64_t>(R.y1 - sy, INT32_MAX);
  return intersect(out, {int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)});
}

// The region of level (a, b) that the reductions from region r of level (0, 0) reach.
sRect levelRegion(sRect r, int32_t a, int32_t b) {
  // The start rounds down and the end rounds up, so a half-covered pixel of the coarser level
  // still belongs to the region: columns 5 to 7 become 2 to 4. The shift also rounds negative
  // starts down, -3 becoming -2.
  for (int32_t i = 0; i < a; ++i) r.x0 >>= 1, r.x1 = (r.x1 + 1) >> 1;
  for (int32_t i = 0; i < b; ++i) r.y0 >>= 1, r.y1 = (r.y1 + 1) >> 1;
  return r;
}

// Fills levels (1.., 0), (0, 1..) and the rest of a ripmap grid up to (U, V) from level
// (0, 0), region r0 of it holding the source. prepare(level) readies a level before it
// is reduced into.
template <class Img, class Prep, class RX, class RY, class RXY>
void reduceGrid(std::vector<std::unique_ptr<Img>>& G, int32_t XC, int32_t U, int32_t V, sRect r0, Prep prepare,
                RX rx, RY ry, RXY rxy) {
  // Levels lie row by row, XC of them to a row, so level (u, v) sits at v * XC + u. U must stay
  // below XC, and V below the number of rows, or this reads past the grid.
  auto at = [&](int32_t u, int32_t v) -> Img& { return *G[size_t(v) * size_t(XC) + size_t(u)]; };
  // One reduction from level (fu, fv) into (u, v). The region handed over is the content's place
  // in the finer level being read, not in the level being written.
  auto step = [&](int32_t u, int32_t v, int32_t fu, int32_t fv, auto reduce) {
    const sRect r = levelRegion(r0, fu, fv);
    prepare(at(u, v));
    reduce(at(u, v), at(fu, fv), &r);
  };
  // The order matters, as each level is reduced from one already filled: the first row and the
  // first column, then each diagonal level followed by the rest of its column and row. For U = 2
  // and V = 1 this gives (1,0), (2,0), (0,1), (1,1) from (0,0), then (2,1) from (1,1).
  for (int32_t u = 1; u <= U; ++u) step(u, 0, u - 1, 0, rx);
  for (int32_t v = 1; v <= V; ++v) step(0, v, 0, v - 1, ry);
  for (int32_t d = 1; d <= std::min(U, V); ++d) {
    step(d, d, d - 1, d - 1, rxy);
    for (int32_t v = d + 1; v <= V; ++v) step(d, v, d, v - 1, ry);
    for (int32_t u = d + 1; u <= U; ++u) step(u, d, u - 1, d, rx);
  }
}

// The per-pixel choice of ripmap levels and the blend between them, for any sampler.
template <class T, class Sample, class Mix>
T ripmapSample(const TTransformInfo& t, TPoint O, int32_t XC, int32_t YC, Sample sample, Mix mix) {
  // A negative level reads level 0 and one past the grid reads the last level, so the index is
  // valid whatever the map holds.
  const int32_t u = std::clamp<int32_t>(t.tiURipmapLevel, 0, XC - 1);
  const int32_t v = std::clamp<int32_t>(t.tiVRipmapLevel, 0, YC - 1);
  // The offset from the grid's corner is in 1/64 pixel and halves with each level on its own axis:
  // 640 is pixel 10 at level 0 and becomes 320, pixel 5, at level 1. O must be the paper position
  // that was copied to pixel (0, 0) of the grid.
  const int32_t dx = t.tiTransformCenter.x - O.x, dy = t.tiTransformCenter.y - O.y;
  auto s = [&](int32_t a, int32_t b) { return sample(a, b, TPoint{dx >> a, dy >> b}); };
  // The next level joins only when it exists and its weight is above 64 of 255; up to that the
  // finer level is used alone. The tests look at the unclamped level, so a negative one is not
  // blended. Callers must have filled one level beyond the deepest the map names, since u + 1 is
  // read here.
  const bool bu = t.tiURipmapLevel >= 0 && t.tiURipmapLevel < XC - 1 && t.tiURipmapInterpolate > 64;
  const bool bv = t.tiVRipmapLevel >= 0 && t.tiVRipmapLevel < YC - 1 && t.tiVRipmapInterpolate > 64;
  const uint32_t wu = t.tiURipmapInterpolate, wv = t.tiVRipmapInterpolate;
  // With both axes blended four levels are sampled: first along u within each of the two v levels,
  // then those two results along v. The other cases need two samples or one.
  if (bu && bv) return mix(mix(s(u, v), s(u + 1, v), wu), mix(s(u, v + 1), s(u + 1, v + 1), wu), wv);
  if (bv) return mix(s(u, v), s(u, v + 1), wv);
  if (bu) return mix(s(u, v), s(u + 1, v), wu);
  return s(u, v);
}

// The two weights add up to 255 and w belongs to b, the same convention as lerp255, so that
// ripmapSample can take either of them as its mix.
sBGRA mixColor(sBGRA a, sBGRA b, uint32_t w) { return mixColorByWeight(a, b, 255 - w, w); }

}  // namespace

// ---- rectangles ------------------------------------------------------------------------

namespace {
// Frames are whole pixels; a corner past the integer range is held at its edge, not wrapped.
int32_t heldInt(float v) {
  // The comparison is negated so that a NaN, which fails every comparison, lands here too and
  // gives INT32_MIN. The upper test works the same way: float(INT32_MAX) rounds up to 2147483648,
  // and a value that large must not reach the cast.
  if (!(v > float(INT32_MIN))) return INT32_MIN;
  if (!(v < float(INT32_MAX))) return INT32_MAX;
  return int32_t(v);
}
}  // namespace

void TSelectTransform::calcTransformRect(sRect& R) const {
  const sRectF f = calcPointsRectF(FViewPoints.p);
  R = {heldInt(std::floor(f.x0)), heldInt(std::floor(f.y0)), heldInt(std::ceil(f.x1)), heldInt(std::ceil(f.y1))};
}

// Two opposite corners are enough because the starting frame is an upright rectangle. The
// selection renderers take this rectangle both as the limit of their source and as the origin of
// their grids, so its rounding must agree with the origin used when sampling.
void TSelectTransform::calcFirstRect(sRect& R) const {
  const TPointF a = FFirstPoints[mtTopLeft], b = FFirstPoints[mtBottomRight];
  R = {heldInt(std::floor(a.x)), heldInt(std::floor(a.y)), heldInt(std::ceil(b.x)), heldInt(std::ceil(b.y))};
}

// Carries the four corners of S, given in pixels of level L, through the transform and returns
// their bounding box in the same level. k is the size of the level, 0.5 at level 1.
bool TSelectTransform::calcTransformedRect(const sRect& S, sRect& out, int32_t L) const {
  const float k = std::ldexp(1.0f, -L);
  const TPointF* V = FSnapViewPoints.p;
  const TPointF TL = FFirstPoints[mtTopLeft], BR = FFirstPoints[mtBottomRight];
  const TPointF corners[4] = {{float(S.x0), float(S.y0)}, {float(S.x1), float(S.y0)},
                              {float(S.x1), float(S.y1)}, {float(S.x0), float(S.y1)}};
  // Finds how far p lies across the starting frame at this level, then takes the same fractions
  // along the moved frame's top and bottom edges and between them. With a frame from 0 to 200 at
  // level 1, p.x = 50 gives u = 0.5. The result is in full-resolution pixels, as the view points
  // are not scaled; the starting frame needs a width and a height for the divisions.
  auto bilinear = [&](TPointF p) {
    const float u = (p.x - TL.x * k) / (BR.x * k - TL.x * k), v = (p.y - TL.y * k) / (BR.y * k - TL.y * k);
    const TPointF top{V[0].x + (V[1].x - V[0].x) * u, V[0].y + (V[1].y - V[0].y) * u};
    const TPointF bot{V[3].x + (V[2].x - V[3].x) * u, V[3].y + (V[2].y - V[3].y) * u};
    return TPointF{top.x + (bot.x - top.x) * v, top.y + (bot.y - top.y) * v};
  };
  TPointF q[4];
  // The scale brings the corners to the level. The bilinear ones arrive at full resolution and
  // need k, while those from the homography are at the level already and take 1.
  auto bounds = [&](float scale) {
    const sRectF f = calcPointsRectF(q);
    out = {int32_t(std::floor(f.x0 * scale)), int32_t(std::floor(f.y0 * scale)), int32_t(std::ceil(f.x1 * scale)),
           int32_t(std::ceil(f.y1 * scale))};
    return true;
  };
  // Without perspective, or with a frame that is not convex, the bilinear mapping alone decides
  // and no homography is asked for.
  if (!transformPointsIsConvex() || FSnapPerspectiveRatio == 0) {
    for (int i = 0; i < 4; ++i) q[i] = bilinear(corners[i]);
    return bounds(k);
  }
  float h[8];
  if (!calcHomographyParam(L, h)) return false;
  // From version 3 on the parameters are applied relative to the first view point at this level,
  // so it is subtracted before the division and added back after it; earlier versions work from
  // the paper's own origin.
  const TPointF o = FTransformProcVersion >= 3 ? TPointF{V[0].x * k, V[0].y * k} : TPointF{0, 0};
  const float r = float(FSnapPerspectiveRatio);
  for (int i = 0; i < 4; ++i) {
    const float dx = corners[i].x - o.x, dy = corners[i].y - o.y;
    const float w = h[6] * dx + h[7] * dy + 1;
    const TPointF p{(h[0] * dx + h[1] * dy + h[2]) / w + o.x, (h[3] * dx + h[4] * dy + h[5]) / w + o.y};
    // Between 0 and 100 the ratio is a percentage of perspective: 25 takes 75 parts of the
    // bilinear corner, first scaled to the level, and 25 parts of the projected one. From 100 on
    // the projected corner stands alone.
    if (FSnapPerspectiveRatio >= 100) {
      q[i] = p;
    } else {
      const TPointF b = bilinear(corners[i]);
      q[i] = {0.01f * ((100 - r) * b.x * k + r * p.x), 0.01f * ((100 - r) * b.y * k + r * p.y)};
    }
  }
  return bounds(1);
}

// ---- grids -----------------------------------------------------------------------------

// A transform started for another method has no grids; the mask renderers sample them at
// every method, so they are made on first use.
bool TSelectTransform::ensureRipmapMaps() {
  // A target with a selection needs the selection grid, and a target that moves layer pixels needs
  // the mask grid. Those two are what is tested here; a renderer that samples the image grid
  // checks FRipmapArray itself.
  const bool sel = FTransformTarget == ttSelection || FTransformTarget == ttLayerImageWithSelection ||
                   FTransformTarget == ttLayerMaskWithSelection;
  const bool img = FTransformTarget != ttSelection;
  if ((img && FRipmapMaskArray.empty()) || (sel && FRipmapSelectionArray.empty()))
    return allocateRipmaps() == ST_OK;
  return FXRipmapCount > 0 && FYRipmapCount > 0;
}

// ---- the layer image ---------------------------------------------------------------------

void TSelectTransform::CopyTransformImage(TMTC& D, CLayerData& S, const sBox* box, int32_t sx, int32_t sy,
                                          int32_t L) {
  // Nothing is reported back: when a condition fails the destination keeps what the caller put
  // there. The same holds for each early return below, so the caller has to prepare the
  // destination beforehand.
  if (!box || L != 0 || !S.imageTC) return;
  Rect64 R;
  if (!destRect(FViewPoints, L, false, FPaperSize, R)) return;
  sRect b;
  if (!clipBox(box, D.width(), D.height(), R, sx, sy, b)) return;
  sRect content;
  if (!S.findRect(content)) return;
  CBlockVMTC& img = *S.imageTC;
  const TPoint vp = S.ViewPos;
  if (FMappingType == mmIntegration) {
    // The flat copy has to exist by now; this method resizes and refills it but does not create
    // it.
    if (!FBaseImage) return;
    if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != L)
      if (!CalcAllTransformPos(L)) return;
    const sRect& M = FMaps.FBoxRect;
    // The corner map has one column more than the box has pixels, since neighbours share corners:
    // a box 100 wide has rows of 101. Pixel n therefore uses entries n and n + 1 of its own row
    // and of the next one.
    const int64_t mw = int64_t(M.x1) - M.x0 + 1;
    const int32_t cw = content.x1 - content.x0, ch = content.y1 - content.y0;
    if (FBaseImage->width() != cw || FBaseImage->height() != ch) {
      if (!FBaseImage->Resize(cw, ch)) return;
    }
    // The buffer is kept between calls, so it is emptied before the content is copied to its
    // corner.
    FBaseImage->fillAll(0);
    sPos at{0, 0};
    sBox src{content.x0, content.y0, cw, ch};
    img.CopyToEx(*FBaseImage, at, src);
    // The content's edges go from layer to paper coordinates, where the corner map's source
    // positions live, by taking off the layer's view position.
    const float Sx0 = float(content.x0 - vp.x), Sy0 = float(content.y0 - vp.y);
    const float Sx1 = Sx0 + float(cw), Sy1 = Sy0 + float(ch);
    for (int32_t y = b.y0; y < b.y1; ++y) {
      // Destination row plus shift is the paper row, and taking off the box's top gives the map
      // row. Rows and columns the map does not cover are skipped, so the destination keeps its
      // pixels there.
      const int64_t py = int64_t(y) + sy - M.y0;
      if (py < 0 || py >= int64_t(M.y1) - M.y0) continue;
      for (int32_t x = b.x0; x < b.x1; ++x) {
        const int64_t px = int64_t(x) + sx - M.x0;
        if (px < 0 || px >= int64_t(M.x1) - M.x0) continue;
        const TPointF* c0 = &FMaps.FCalcPosArray[size_t(py * mw + px)];
        const TPointF c[4] = {c0[0], c0[1], c0[mw], c0[mw + 1]};
        // A corner without a source is stored as NaN. One such corner leaves the footprint without
        // a shape, so the whole pixel is passed over.
        if (std::isnan(c[0].x) || std::isnan(c[1].x) || std::isnan(c[2].x) || std::isnan(c[3].x)) continue;
        bool any = false;
        for (const TPointF& p : c) any |= p.x >= Sx0 && p.x < Sx1 && p.y >= Sy0 && p.y < Sy1;
        if (!any) continue;
        float bx0 = c[0].x, by0 = c[0].y, bx1 = c[0].x, by1 = c[0].y;
        for (const TPointF& p : c)
          bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y), bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
        // The full area must be taken before the clip to the content, as the ratio of the two
        // areas is how much of the pixel the layer covers. The test after the clip drops empty
        // footprints, which also keeps full above zero for the division.
        const float full = (bx1 - bx0) * (by1 - by0);
        bx0 = std::max(bx0, Sx0), by0 = std::max(by0, Sy0), bx1 = std::min(bx1, Sx1), by1 = std::min(by1, Sy1);
        if (bx0 >= bx1 || by0 >= by1) continue;
        const float part = (bx1 - bx0) * (by1 - by0);
        // The sampler takes the footprint in 1/64 pixel, counted from the flat copy's own corner:
        // 2.5 pixels into the content becomes 160.
        const sRect fp{int32_t(std::floor((bx0 - Sx0) * 64)), int32_t(std::floor((by0 - Sy0) * 64)),
                       int32_t(std::floor((bx1 - Sx0) * 64)), int32_t(std::floor((by1 - Sy0) * 64))};
        sBGRA col = sBGRA::fromU32(0);
        sampleTransformedImageHQ(&col, *FBaseImage, fp);
        // Only alpha is scaled by the coverage, because the colours are not premultiplied: alpha
        // 200 with a quarter of the footprint inside becomes 50. This is what softens the layer's
        // edges.
        if (part < full) col.A = uint8_t(std::clamp(roundOff(float(col.A) * part / full), 0, 255));
        *D.pixel(x, y) = col;
      }
    }
    return;
  }
  // Nearest sampling also ends here without drawing, as this method handles only the area and
  // anisotropic mappings.
  if (FMappingType != mmAnisotropic || !ensureRipmapMaps() || FRipmapArray.empty()) return;
  if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0)
    if (!CalcAllRipmapPos(FMaps.FMaxXRipmapLevel, FMaps.FMaxYRipmapLevel)) return;
  // Level (0, 0) holds the layer's content, its pixel (0, 0) at the first rectangle's corner.
  const int32_t XC = FXRipmapCount, YC = FYRipmapCount;
  // One level beyond the deepest one in the map is filled because ripmapSample may blend with it;
  // the last level of the grid is the limit. With a deepest level of 2 and five levels, levels 0
  // to 3 are made.
  const int32_t U = std::min(FMaps.FMaxXRipmapLevel + 1, XC - 1), V = std::min(FMaps.FMaxYRipmapLevel + 1, YC - 1);
  // Goes from layer to paper coordinates and then to the starting frame's corner: content at 120
  // with a view position of 20 and a frame starting at 40 lands at 60. It may be negative where
  // the content starts before the frame.
  const TPoint p{content.x0 - vp.x - int32_t(std::trunc(FFirstPoints[mtLeft].x)),
                 content.y0 - vp.y - int32_t(std::trunc(FFirstPoints[mtTop].y))};
  CBlockVMTC& L0 = *FRipmapArray[0];
  // The grid outlives the call and still holds the previous picture, so level (0, 0) is cleared to
  // transparent white first; the other levels are cleared one by one as reduceGrid reaches them.
  L0.FillAll(0x00FFFFFFu);
  {
    sPos at{p.x, p.y};
    sBox src{content.x0, content.y0, content.x1 - content.x0, content.y1 - content.y0};
    L0.copyArea(img, at, src);
  }
  const sRect r0{p.x, p.y, p.x + content.x1 - content.x0, p.y + content.y1 - content.y0};
  reduceGrid(
      FRipmapArray, XC, U, V, r0, [](CBlockVMTC& l) { l.FillAll(0x00FFFFFFu); },
      [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceX32(d, s, r); },
      [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceY32(d, s, r); },
      [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceXY32(d, s, r); });
  const TPoint O{int32_t(std::floor(FFirstPoints[mtTopLeft].x)) * 64, int32_t(std::floor(FFirstPoints[mtTopLeft].y)) * 64};
  // The limits are kept in 64 bits, since a coordinate of 33554432 times 64 no longer fits 32.
  const int64_t ix0 = int64_t(content.x0) * 64, iy0 = int64_t(content.y0) * 64;
  const int64_t ix1 = int64_t(content.x1) * 64, iy1 = int64_t(content.y1) * 64;
  const sRect& M = FMaps.FBoxRect;
  // The centre map has one entry per pixel, so its rows have no extra column, unlike those of the
  // corner map.
  const int64_t mw = int64_t(M.x1) - M.x0;
  auto sample = [&](int32_t a, int32_t c, TPoint pos) {
    sBGRA v = sBGRA::fromU32(0);
    calcBicubicColor(v, *FRipmapArray[size_t(c) * size_t(XC) + size_t(a)], pos);
    return v;
  };
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const int64_t py = int64_t(y) + sy - M.y0;
    if (py < 0 || py >= int64_t(M.y1) - M.y0) continue;
    for (int32_t x = b.x0; x < b.x1; ++x) {
      const int64_t px = int64_t(x) + sx - M.x0;
      if (px < 0 || px >= mw) continue;
      const TTransformInfo& t = FMaps.FTransformInfoArray[size_t(py * mw + px)];
      if (t.tiTransformCenter.x == kNoSource || t.tiTransformCenter.y == kNoSource) continue;
      // The source centre goes to layer coordinates for the test against the content, while
      // ripmapSample takes the paper position and its own origin. Pixels whose centre falls
      // outside the content keep what the destination held.
      const int64_t Px = int64_t(t.tiTransformCenter.x) + 64 * int64_t(vp.x);
      const int64_t Py = int64_t(t.tiTransformCenter.y) + 64 * int64_t(vp.y);
      if (Px < ix0 || Px >= ix1 || Py < iy0 || Py >= iy1) continue;
      *D.pixel(x, y) = ripmapSample<sBGRA>(t, O, XC, YC, sample, mixColor);
    }
  }
}

// ---- the selection -------------------------------------------------------------------------

void TSelectTransform::CopyTransformSelection(TChannel& D, const sBox* box, int32_t sx, int32_t sy, int32_t L) {
  if (L != 0 || !CMaskData::hasMask(FBaseMask.get())) return;
  sBox bb = box ? *box : sBox{0, 0, D.width(), D.height()};
  // From version 2 on the box comes in paper coordinates and is moved into the destination's:
  // column 100 with a shift of 30 becomes 70. Earlier versions pass destination coordinates
  // already.
  if (FTransformProcVersion >= 2) bb.x -= sx, bb.y -= sy;
  Rect64 R;
  if (!destRect(FSnapViewPoints, 0, false, FPaperSize, R)) return;
  sRect b;
  if (!clipBox(&bb, D.width(), D.height(), R, sx, sy, b)) return;
  CBlockVCH& src = *FBaseMask->getMaskImage(0);
  const TPoint vp = FBaseMask->viewPosition();
  sRect first;
  calcFirstRect(first);
  if (FMappingType == mmIntegration) {
    // The whole destination is cleared here, not just the box. The anisotropic branch further down
    // clears nothing and leaves the pixels it does not reach.
    D.PixelFill(0);
    const int32_t fw = first.x1 - first.x0, fh = first.y1 - first.y0;
    // A new buffer is made only when the starting rectangle changed size; otherwise the old one is
    // reused, hence the fill with 0 before the copy.
    if (!FBaseSelection || FBaseSelection->width() != fw || FBaseSelection->height() != fh) {
      FBaseSelection = std::make_unique<TChannel>(fw, fh);
    }
    FBaseSelection->PixelFill(0);
    {
      sPos at{0, 0};
      sBox sb{first.x0 + vp.x, first.y0 + vp.y, fw, fh};
      src.copyTo(*FBaseSelection, at, sb, true);
    }
    if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0)
      if (!CalcAllTransformPos(0)) return;
    const sRect& M = FMaps.FBoxRect;
    const int64_t mw = int64_t(M.x1) - M.x0 + 1;
    // The source is bounded by the starting rectangle, which the flat copy covers exactly, and not
    // by the extent of the selection itself. Selection values therefore fade towards 0 only at the
    // frame's edge or where the selection does.
    const float Sx0 = float(first.x0), Sy0 = float(first.y0), Sx1 = float(first.x1), Sy1 = float(first.y1);
    for (int32_t y = b.y0; y < b.y1; ++y) {
      const int64_t py = int64_t(y) + sy - M.y0;
      if (py < 0 || py >= int64_t(M.y1) - M.y0) continue;
      for (int32_t x = b.x0; x < b.x1; ++x) {
        const int64_t px = int64_t(x) + sx - M.x0;
        if (px < 0 || px >= int64_t(M.x1) - M.x0) continue;
        const TPointF* c0 = &FMaps.FCalcPosArray[size_t(py * mw + px)];
        const TPointF c[4] = {c0[0], c0[1], c0[mw], c0[mw + 1]};
        if (std::isnan(c[0].x) || std::isnan(c[1].x) || std::isnan(c[2].x) || std::isnan(c[3].x)) continue;
        bool any = false;
        for (const TPointF& p : c) any |= p.x >= Sx0 && p.x < Sx1 && p.y >= Sy0 && p.y < Sy1;
        if (!any) continue;
        float bx0 = c[0].x, by0 = c[0].y, bx1 = c[0].x, by1 = c[0].y;
        for (const TPointF& p : c)
          bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y), bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
        const float full = (bx1 - bx0) * (by1 - by0);
        bx0 = std::max(bx0, Sx0), by0 = std::max(by0, Sy0), bx1 = std::min(bx1, Sx1), by1 = std::min(by1, Sy1);
        if (bx0 >= bx1 || by0 >= by1) continue;
        const float part = (bx1 - bx0) * (by1 - by0);
        const sRect fp{int32_t(std::floor((bx0 - Sx0) * 64)), int32_t(std::floor((by0 - Sy0) * 64)),
                       int32_t(std::floor((bx1 - Sx0) * 64)), int32_t(std::floor((by1 - Sy0) * 64))};
        uint8_t v = 0;
        sampleTransformedChannel(&v, *FBaseSelection, fp);
        // Coverage scales the selection value itself: 240 with a quarter of the footprint inside
        // gives 60.
        if (part < full) v = uint8_t(std::clamp(roundOff(float(v) * part / full), 0, 255));
        *D.byteAt(x, y) = v;
      }
    }
    // Drops the map once it is used, so that the next renderer that needs it computes it again
    // instead of relying on what this pass left.
    FMaps.FAllPosCalculated = false;
    return;
  }
  if (FMappingType != mmAnisotropic) {
    // Nearest sampling draws nothing here; the stored positions are merely marked stale.
    if (FMappingType == mmNearestNeighbor) FMaps.FAllPosCalculated = false;
    return;
  }
  // Cleared before the early returns so that none of them leaves an old map marked as current, and
  // once more after the rebuild. The loop below still reads the arrays just built; the flag only
  // governs whether a later call reuses them.
  FMaps.FAllPosCalculated = false;
  sRect B;
  if (!src.findRect(B) || !ensureRipmapMaps() || FRipmapSelectionArray.empty()) return;
  if (!CalcAllRipmapPos(FMaps.FMaxXRipmapLevel, FMaps.FMaxYRipmapLevel)) return;
  FMaps.FAllPosCalculated = false;
  const int32_t XC = FXRipmapCount, YC = FYRipmapCount;
  const int32_t U = std::min(FMaps.FMaxXRipmapLevel + 1, XC - 1), V = std::min(FMaps.FMaxYRipmapLevel + 1, YC - 1);
  // The selection has a view position of its own, so its content is placed in the grid by that and
  // not by the layer's.
  const TPoint p{B.x0 - vp.x - int32_t(std::trunc(FFirstPoints[mtLeft].x)),
                 B.y0 - vp.y - int32_t(std::trunc(FFirstPoints[mtTop].y))};
  CBlockVCH& L0 = *FRipmapSelectionArray[0];
  sBox all0{0, 0, L0.Width(), L0.Height()};
  L0.fillArea(all0, 0);
  L0.copyArea(src, sPos{p.x, p.y}, sBox{B.x0, B.y0, B.x1 - B.x0, B.y1 - B.y0}, false);
  const sRect r0{p.x, p.y, p.x + B.x1 - B.x0, p.y + B.y1 - B.y0};
  reduceGrid(
      FRipmapSelectionArray, XC, U, V, r0,
      [](CBlockVCH& l) {
        sBox a{0, 0, l.Width(), l.Height()};
        l.fillArea(a, 0);
      },
      [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceX(d, s, r); },
      [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceY(d, s, r); },
      [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceXY(d, s, r); });
  const TPoint O{first.x0 * 64, first.y0 * 64};
  // The starting rectangle, moved into the selection's coordinates, limits the reads. The centre
  // gets the same shift in the loop, so both sides of the comparison stay in one system.
  const int64_t ix0 = (int64_t(first.x0) + vp.x) * 64, iy0 = (int64_t(first.y0) + vp.y) * 64;
  const int64_t ix1 = (int64_t(first.x1) + vp.x) * 64, iy1 = (int64_t(first.y1) + vp.y) * 64;
  const sRect& M = FMaps.FBoxRect;
  const int64_t mw = int64_t(M.x1) - M.x0;
  auto sample = [&](int32_t a, int32_t c, TPoint pos) {
    uint8_t v = 0;
    calcBicubicValue(v, *FRipmapSelectionArray[size_t(c) * size_t(XC) + size_t(a)], pos.x, pos.y, 0);
    return v;
  };
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const int64_t py = int64_t(y) + sy - M.y0;
    if (py < 0 || py >= int64_t(M.y1) - M.y0) continue;
    for (int32_t x = b.x0; x < b.x1; ++x) {
      const int64_t px = int64_t(x) + sx - M.x0;
      if (px < 0 || px >= mw) continue;
      const TTransformInfo& t = FMaps.FTransformInfoArray[size_t(py * mw + px)];
      if (t.tiTransformCenter.x == kNoSource || t.tiTransformCenter.y == kNoSource) continue;
      const int64_t Px = int64_t(t.tiTransformCenter.x) + 64 * int64_t(vp.x);
      const int64_t Py = int64_t(t.tiTransformCenter.y) + 64 * int64_t(vp.y);
      if (Px < ix0 || Px >= ix1 || Py < iy0 || Py >= iy1) continue;
      *D.byteAt(x, y) = ripmapSample<uint8_t>(t, O, XC, YC, sample, lerp255);
    }
  }
}

// ---- the layer mask ------------------------------------------------------------------------

void TSelectTransform::CopyTransformMask(TChannel& D, CLayerData& S, const sBox* box, int32_t sx, int32_t sy,
                                         int32_t L) {
  if (!box || L != 0 || !S.HasLayerMask() || FMappingType == mmNearestNeighbor) return;
  Rect64 R;
  if (!destRect(FViewPoints, 0, false, FPaperSize, R)) return;
  sRect b;
  if (!clipBox(box, D.width(), D.height(), R, sx, sy, b)) return;
  CBlockVCH& src = *S.GetFullLayerMask();
  // The default value plays the part that 0 plays for a selection: it marks where the mask holds
  // nothing of its own. When no part of the mask differs from it there is nothing to move and the
  // destination is left as it is.
  const uint8_t def = S.readDefaultMaskValue();
  sRect B;
  if (!src.findRect(B, def)) return;
  if (!ensureRipmapMaps() || FRipmapMaskArray.empty()) return;
  // Both methods sample the grid: the anisotropic map is built here whatever the method.
  if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0 || FMaps.FInfoPaperWide ||
      FMaps.FTransformInfoArray.empty() || FMappingType != mmAnisotropic)
    if (!CalcAllRipmapPos(FMaps.FMaxXRipmapLevel, FMaps.FMaxYRipmapLevel)) return;
  // The mask can sit elsewhere than the layer image, so its own view position is used for placing
  // the content and for the inside test.
  const TPoint vp = S.readMaskViewPos();
  const int32_t XC = FXRipmapCount, YC = FYRipmapCount;
  const int32_t U = std::min(FMaps.FMaxXRipmapLevel + 1, XC - 1), V = std::min(FMaps.FMaxYRipmapLevel + 1, YC - 1);
  const TPoint p{B.x0 - vp.x - int32_t(std::trunc(FFirstPoints[mtLeft].x)),
                 B.y0 - vp.y - int32_t(std::trunc(FFirstPoints[mtTop].y))};
  // Each level is filled with the default instead of 0, so that samples near the border of the
  // mask's content blend towards the value that holds outside it.
  auto fill = [def](CBlockVCH& l) {
    sBox a{0, 0, l.Width(), l.Height()};
    l.fillArea(a, def);
  };
  CBlockVCH& L0 = *FRipmapMaskArray[0];
  fill(L0);
  L0.copyArea(src, sPos{p.x, p.y}, sBox{B.x0, B.y0, B.x1 - B.x0, B.y1 - B.y0}, false);
  const sRect r0{p.x, p.y, p.x + B.x1 - B.x0, p.y + B.y1 - B.y0};
  reduceGrid(
      FRipmapMaskArray, XC, U, V, r0, fill, [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceX(d, s, r); },
      [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceY(d, s, r); },
      [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceXY(d, s, r); });
  const TPoint O{int32_t(std::floor(FFirstPoints[mtTopLeft].x)) * 64, int32_t(std::floor(FFirstPoints[mtTopLeft].y)) * 64};
  // The limit is the extent of the mask's own content, in mask coordinates. Where the source
  // centre falls outside it nothing is written, so the caller must have put the default there.
  const int64_t ix0 = int64_t(B.x0) * 64, iy0 = int64_t(B.y0) * 64;
  const int64_t ix1 = int64_t(B.x1) * 64, iy1 = int64_t(B.y1) * 64;
  const sRect& M = FMaps.FBoxRect;
  const int64_t mw = int64_t(M.x1) - M.x0;
  // The sampler is given the default as its outside value too, matching the fill of the levels, so
  // a sample whose neighbourhood leaves the grid does not drift towards 0.
  auto sample = [&](int32_t a, int32_t c, TPoint pos) {
    uint8_t v = def;
    calcBicubicValue(v, *FRipmapMaskArray[size_t(c) * size_t(XC) + size_t(a)], pos.x, pos.y, def);
    return v;
  };
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const int64_t py = int64_t(y) + sy - M.y0;
    if (py < 0 || py >= int64_t(M.y1) - M.y0) continue;
    for (int32_t x = b.x0; x < b.x1; ++x) {
      const int64_t px = int64_t(x) + sx - M.x0;
      if (px < 0 || px >= mw) continue;
      const TTransformInfo& t = FMaps.FTransformInfoArray[size_t(py * mw + px)];
      if (t.tiTransformCenter.x == kNoSource || t.tiTransformCenter.y == kNoSource) continue;
      const int64_t Px = int64_t(t.tiTransformCenter.x) + 64 * int64_t(vp.x);
      const int64_t Py = int64_t(t.tiTransformCenter.y) + 64 * int64_t(vp.y);
      if (Px < ix0 || Px >= ix1 || Py < iy0 || Py >= iy1) continue;
      *D.byteAt(x, y) = ripmapSample<uint8_t>(t, O, XC, YC, sample, lerp255);
    }
  }
  // The anisotropic map replaced the corner map the integration image path reads.
  if (FMappingType != mmAnisotropic) FMaps.FAllPosCalculated = false;
}

// ---- within a selection -------------------------------------------------------------------

namespace {

// s laid over d, s's alpha as its weight (straight colours).
sBGRA over(sBGRA s, sBGRA d) {
  // These shortcuts also keep the division below away from zero, since from here on the upper
  // alpha is at least 1.
  if (s.A == 0) return d;
  if (s.A == 255 || d.A == 0) return s;
  // The lower colour keeps only the share the upper one lets through, and the sum is divided by
  // the joint alpha with half of it added for rounding. Alpha 128 over an opaque pixel leaves 127,
  // and channel values 200 over 100 give (25600 + 12700 + 127) / 255, so 150.
  const uint32_t sa = s.A, da = mulDiv255(uint32_t(d.A) * (255 - sa));
  const uint32_t a = sa + da;
  auto ch = [&](uint8_t cs, uint8_t cd) { return uint8_t((uint32_t(cs) * sa + uint32_t(cd) * da + a / 2) / a); };
  return sBGRA{ch(s.B, d.B), ch(s.G, d.G), ch(s.R, d.R), uint8_t(a)};
}

}  // namespace

void TSelectTransform::CopyTransformImageWithSelection(TMTC& D, CLayerData& S, const sBox* box, int32_t sx,
                                                       int32_t sy, int32_t L) {
  if (!box || L != 0 || !S.imageTC || FMappingType != mmAnisotropic || !CMaskData::hasMask(FBaseMask.get())) return;
  // The box is clipped to the destination alone and not to the moved frame: pixels outside the
  // frame change as well, where the selected part has left its old place.
  sRect b{box->x, box->y, box->x + box->w, box->y + box->h};
  if (!intersect(b, {0, 0, D.width(), D.height()})) return;
  if (!ensureRipmapMaps() || FRipmapArray.empty()) return;
  // A map built for the display spans the whole paper, while the loop below indexes by
  // FMaps.FBoxRect, so a paper-wide map has to be replaced even when it is otherwise current.
  if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0 || FMaps.FInfoPaperWide)
    if (!CalcAllRipmapPos(FMaps.FMaxXRipmapLevel, FMaps.FMaxYRipmapLevel)) return;
  CBlockVMTC& img = *S.imageTC;
  CBlockVCH& sel = *FBaseMask->getMaskImage(0);
  const TPoint vp = S.ViewPos, svp = FBaseMask->viewPosition();
  sRect first;
  calcFirstRect(first);
  const int32_t fw = FFirstWidth, fh = FFirstHeight;
  // Level (0, 0): the selected part of the layer under the first rectangle.
  CBlockVMTC& L0 = *FRipmapArray[0];
  L0.FillAll(0x00FFFFFFu);
  // The starting frame can be larger than level (0, 0), so the loops stop at the smaller of the
  // two sizes.
  const int32_t gw = std::min(fw, L0.Width()), gh = std::min(fh, L0.Height());
  for (int32_t j = 0; j < gh; ++j)
    for (int32_t i = 0; i < gw; ++i) {
      const int32_t px = first.x0 + i, py = first.y0 + j;
      // Paper position (px, py) is read from the selection and from the layer through their
      // separate view positions. The selection multiplies the alpha, so alpha 200 at 128 is stored
      // as 100; unselected pixels stay transparent white.
      const uint32_t s = sel.pixelGet2(px + svp.x, py + svp.y, 0);
      if (!s) continue;
      sBGRA c = sBGRA::fromU32(img.getColor2(px + vp.x, py + vp.y));
      c.A = mulDiv255(uint32_t(c.A) * s);
      L0.setPixel(i, j, c.u32());
    }
  const int32_t XC = FXRipmapCount, YC = FYRipmapCount;
  const int32_t U = std::min(FMaps.FMaxXRipmapLevel + 1, XC - 1), V = std::min(FMaps.FMaxYRipmapLevel + 1, YC - 1);
  reduceGrid(
      FRipmapArray, XC, U, V, sRect{0, 0, gw, gh}, [](CBlockVMTC& l) { l.FillAll(0x00FFFFFFu); },
      [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceX32(d, s, r); },
      [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceY32(d, s, r); },
      [](CBlockVMTC& d, CBlockVMTC& s, const sRect* r) { mipmapReduceXY32(d, s, r); });
  const TPoint O{first.x0 * 64, first.y0 * 64};
  const int64_t fx0 = int64_t(first.x0) * 64, fy0 = int64_t(first.y0) * 64;
  const int64_t fx1 = int64_t(first.x1) * 64, fy1 = int64_t(first.y1) * 64;
  const sRect& M = FMaps.FBoxRect;
  const int64_t mw = int64_t(M.x1) - M.x0;
  auto sample = [&](int32_t a, int32_t c, TPoint pos) {
    sBGRA v = sBGRA::fromU32(0);
    calcBicubicColor(v, *FRipmapArray[size_t(c) * size_t(XC) + size_t(a)], pos);
    return v;
  };
  const int32_t iw = img.Width(), ih = img.Height();
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const int64_t py = int64_t(y) + sy, my = py - M.y0;
    const bool rowIn = my >= 0 && my < int64_t(M.y1) - M.y0;
    for (int32_t x = b.x0; x < b.x1; ++x) {
      const int64_t px = int64_t(x) + sx, mx = px - M.x0;
      const bool in = rowIn && mx >= 0 && mx < mw;
      const int64_t lx = px + vp.x, ly = py + vp.y;
      const bool has = lx >= 0 && lx < iw && ly >= 0 && ly < ih;
      // A pixel that neither the layer nor the map covers is left alone. One that lies outside the
      // layer but inside the map starts from transparent white, so the moved part can land beyond
      // the layer's old edge.
      if (!has && !in) continue;
      sBGRA base = sBGRA::fromU32(has ? img.getColor(int32_t(lx), int32_t(ly)) : 0x00FFFFFFu);
      if (has) {
        // What was selected leaves its place: at 255 the pixel's alpha drops to 0, and at 128 an
        // alpha of 255 drops to 127. This happens before the moved part is laid on top, so a part
        // that overlaps its old place covers the hole.
        const uint32_t s = sel.pixelGet2(int32_t(px + svp.x), int32_t(py + svp.y), 0);
        base.A = mulDiv255(uint32_t(base.A) * (255 - s));
      }
      if (in) {
        const TTransformInfo& t = FMaps.FTransformInfoArray[size_t(my * mw + mx)];
        // The centre is tested against the starting rectangle in paper coordinates. No selection
        // weight is applied at this step because the grid's alpha already carries it.
        const int64_t cx = t.tiTransformCenter.x, cy = t.tiTransformCenter.y;
        if (cx != kNoSource && cy != kNoSource && cx >= fx0 && cx < fx1 && cy >= fy0 && cy < fy1)
          base = over(ripmapSample<sBGRA>(t, O, XC, YC, sample, mixColor), base);
      }
      *D.pixel(x, y) = base;
    }
    // Checked once per row; on a stop the destination is left with the rows done so far, so the
    // caller must not take it for a finished picture.
    if (StopMergeFlag()) return;
  }
}

void TSelectTransform::CopyTransformMaskWithSelection(TChannel& D, CLayerData& S, const sBox* box, int32_t sx,
                                                      int32_t sy, int32_t L) {
  if (!box || L != 0 || !S.HasLayerMask() || FMappingType == mmNearestNeighbor ||
      !CMaskData::hasMask(FBaseMask.get()))
    return;
  sRect b{box->x, box->y, box->x + box->w, box->y + box->h};
  if (!intersect(b, {0, 0, D.width(), D.height()})) return;
  sRect any;
  // Only the answer counts here, the rectangle is not used further: a mask for which nothing is
  // found leaves the destination untouched.
  if (!S.findMaskRect(any)) return;
  if (!ensureRipmapMaps() || FRipmapMaskArray.empty() || FRipmapSelectionArray.empty()) return;
  if (!FMaps.FAllPosCalculated || FMaps.FCalcPosIndex != 0 || FMaps.FInfoPaperWide || FMappingType != mmAnisotropic)
    if (!CalcAllRipmapPos(FMaps.FMaxXRipmapLevel, FMaps.FMaxYRipmapLevel)) return;
  CBlockVCH& mask = *S.GetFullLayerMask();
  CBlockVCH& sel = *FBaseMask->getMaskImage(0);
  const uint8_t def = S.readDefaultMaskValue();
  const TPoint mvp = S.readMaskViewPos(), svp = FBaseMask->viewPosition();
  sRect first;
  calcFirstRect(first);
  const int32_t XC = FXRipmapCount, YC = FYRipmapCount;
  const int32_t U = std::min(FMaps.FMaxXRipmapLevel + 1, XC - 1), V = std::min(FMaps.FMaxYRipmapLevel + 1, YC - 1);
  // Level (0, 0) of both grids: the mask's selected part (the rest at the default value) and
  // the selection, under the first rectangle.
  CBlockVCH& M0 = *FRipmapMaskArray[0];
  CBlockVCH& S0 = *FRipmapSelectionArray[0];
  // Makes a filler for a given value, used directly for level (0, 0) and then as the preparation
  // step of reduceGrid, so that one grid rests at the mask's default and the other at 0.
  auto fillWith = [](uint8_t v) {
    return [v](CBlockVCH& l) {
      sBox a{0, 0, l.Width(), l.Height()};
      l.fillArea(a, v);
    };
  };
  fillWith(def)(M0);
  fillWith(0)(S0);
  const int32_t gw = std::min(FFirstWidth, M0.Width()), gh = std::min(FFirstHeight, M0.Height());
  for (int32_t j = 0; j < gh; ++j)
    for (int32_t i = 0; i < gw; ++i) {
      const int32_t px = first.x0 + i, py = first.y0 + j;
      const uint32_t s = sel.pixelGet2(px + svp.x, py + svp.y, 0);
      // The mask fades to its default where the selection is partial: mask 0, default 255 and
      // selection 128 give 127. The bare selection goes to the second grid, where it later serves
      // as the weight for this one.
      const uint32_t k = mask.pixelGet2(px + mvp.x, py + mvp.y, def);
      if (s) S0.setPixel(i, j, s);
      M0.setPixel(i, j, mulDiv255(k * s + def * (255 - s)));
    }
  const sRect r0{0, 0, gw, gh};
  auto rx = [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceX(d, s, r); };
  auto ry = [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceY(d, s, r); };
  auto rxy = [](CBlockVCH& d, CBlockVCH& s, const sRect* r) { mipmapReduceXY(d, s, r); };
  // Both grids are reduced over the same region and to the same levels, since one map entry is
  // used to sample them both.
  reduceGrid(FRipmapMaskArray, XC, U, V, r0, fillWith(def), rx, ry, rxy);
  reduceGrid(FRipmapSelectionArray, XC, U, V, r0, fillWith(0), rx, ry, rxy);
  const TPoint O{first.x0 * 64, first.y0 * 64};
  const int64_t fx0 = int64_t(first.x0) * 64, fy0 = int64_t(first.y0) * 64;
  const int64_t fx1 = int64_t(first.x1) * 64, fy1 = int64_t(first.y1) * 64;
  const sRect& MB = FMaps.FBoxRect;
  const int64_t mw = int64_t(MB.x1) - MB.x0;
  // The grid is captured by reference and the outside value by copy. The mask is read with its
  // default beyond the grid and the selection with 0, so nothing counts as selected out there.
  auto sampleOf = [&](std::vector<std::unique_ptr<CBlockVCH>>& G, uint8_t outside) {
    return [&G, outside, XC](int32_t a, int32_t c, TPoint pos) {
      uint8_t v = outside;
      calcBicubicValue(v, *G[size_t(c) * size_t(XC) + size_t(a)], pos.x, pos.y, outside);
      return v;
    };
  };
  const auto sampleMask = sampleOf(FRipmapMaskArray, def);
  const auto sampleSel = sampleOf(FRipmapSelectionArray, 0);
  const int32_t kw = mask.Width(), kh = mask.Height();
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const int64_t py = int64_t(y) + sy, my = py - MB.y0;
    const bool rowIn = my >= 0 && my < int64_t(MB.y1) - MB.y0;
    for (int32_t x = b.x0; x < b.x1; ++x) {
      const int64_t px = int64_t(x) + sx, mx = px - MB.x0;
      const int64_t kx = px + mvp.x, ky = py + mvp.y;
      if (kx < 0 || kx >= kw || ky < 0 || ky >= kh) continue;  // no mask there: left alone
      uint32_t k = mask.pixelGet2(int32_t(kx), int32_t(ky), def);
      const uint32_t s = sel.pixelGet2(int32_t(px + svp.x), int32_t(py + svp.y), 0);
      // The selected part of the mask is cleared from its old place: at selection 255 the default
      // shows, at 0 the mask stays as it was.
      k = mulDiv255(s * def + (255 - s) * k);
      if (rowIn && mx >= 0 && mx < mw) {
        const TTransformInfo& t = FMaps.FTransformInfoArray[size_t(my * mw + mx)];
        const int64_t cx = t.tiTransformCenter.x, cy = t.tiTransformCenter.y;
        if (cx != kNoSource && cy != kNoSource && cx >= fx0 && cx < fx1 && cy >= fy0 && cy < fy1) {
          // Mask and selection are sampled at the same position and levels, and the sampled
          // selection decides how far the moved mask replaces what is there: k 200 and mS 50 give
          // 50 at sS 255 and stay 200 at sS 0.
          const uint8_t mS = ripmapSample<uint8_t>(t, O, XC, YC, sampleMask, lerp255);
          const uint8_t sS = ripmapSample<uint8_t>(t, O, XC, YC, sampleSel, lerp255);
          k = lerp255(k, mS, sS);
        }
      }
      *D.byteAt(x, y) = uint8_t(k);
    }
  }
  // Under integration this pass filled the positions with the ripmap map, so they are marked stale
  // and the next area pass computes its corners again.
  if (FMappingType != mmAnisotropic) FMaps.FAllPosCalculated = false;
}

// ---- the display while the transform runs -------------------------------------------------

bool TSelectTransform::previewMapReady(int32_t L) {
  // The map is reused only while everything it was computed from is unchanged: the level, the
  // snapshot's points, the perspective ratio and the version. It must also be paper-wide, since
  // the display indexes it by paper position.
  if (FMaps.FPosCalculated && FMaps.FInfoPaperWide && FMaps.FCalcPosIndex == L && FPreviewKey.level == L &&
      FPreviewKey.P == FSnapViewPoints && FPreviewKey.ratio == FSnapPerspectiveRatio &&
      FPreviewKey.version == FTransformProcVersion)
    return true;
  // Map and key are marked invalid before the computation, and valid only after it succeeds, so a
  // failure halfway cannot leave a key that matches a half-written map.
  FMaps.FPosCalculated = false;
  FPreviewKey.level = -1;
  if (!CalcCenterPos(L, FMaps)) return false;
  FMaps.FPosCalculated = true;
  FMaps.FCalcPosIndex = L;
  FPreviewKey = {FSnapViewPoints, FSnapPerspectiveRatio, FTransformProcVersion, L};
  return true;
}

bool TSelectTransform::PreviewLayer(CLayerData& S, int32_t L, const sBox& B, TMTC& D, TChannel* DM) {
  switch (FTransformTarget) {
    case ttLayerImage:
      return TransformLayer(S, L, B, D, DM);
    case ttLayerImageWithSelection:
      return TransformLayerWithSelection(S, L, B, D, DM);
    case ttLayerMask:
      return TransformLayerMask(S, L, B, D, DM);
    case ttLayerMaskWithSelection:
      return TransformLayerMaskWithSelection(S, L, B, D, DM);
    default:
      return false;  // a selection transform moves no layer pixels
  }
}

bool TSelectTransform::TransformLayer(CLayerData& S, int32_t L, const sBox& B, TMTC& D, TChannel* DM) {
  return renderLayer(S, L, B, D, DM, ttLayerImage);
}

bool TSelectTransform::TransformLayerWithSelection(CLayerData& S, int32_t L, const sBox& B, TMTC& D, TChannel* DM) {
  return renderLayer(S, L, B, D, DM, ttLayerImageWithSelection);
}

bool TSelectTransform::TransformLayerMask(CLayerData& S, int32_t L, const sBox& B, TMTC& D, TChannel* DM) {
  return renderLayer(S, L, B, D, DM, ttLayerMask);
}

bool TSelectTransform::TransformLayerMaskWithSelection(CLayerData& S, int32_t L, const sBox& B, TMTC& D,
                                                       TChannel* DM) {
  return renderLayer(S, L, B, D, DM, ttLayerMaskWithSelection);
}

bool TSelectTransform::CopyTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos,
                                          const sBox& APaperBox, int32_t AImageIndex, uint32_t /*AOpacity*/,
                                          TMTC& AFlat) {
  // The layer is rendered into AFlat from its corner and then copied without blending, so the
  // destination's old pixels are replaced, transparent ones included. Parts of the box beyond the
  // destination are skipped.
  if (!PreviewLayer(ASrcLayer, AImageIndex, APaperBox, AFlat, nullptr)) return false;
  for (int32_t j = 0; j < APaperBox.h; ++j) {
    const int32_t y = ADstPos.y + j;
    if (y < 0 || y >= ADstImage.height()) continue;
    for (int32_t i = 0; i < APaperBox.w; ++i) {
      const int32_t x = ADstPos.x + i;
      if (x >= 0 && x < ADstImage.width()) *ADstImage.pixel(x, y) = *AFlat.pixel(i, j);
    }
  }
  return true;
}

bool TSelectTransform::BltTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos,
                                         const sBox& APaperBox, int32_t AImageIndex, uint32_t AOpacity,
                                         int32_t AVersion, TMTC& AFlat, TChannel* AMask) {
  if (!transformPointsIsConvex() || !PreviewLayer(ASrcLayer, AImageIndex, APaperBox, AFlat, AMask)) return false;
  // AFlat and the mask start at (0, 0) whatever the box, so its paper position is passed along
  // separately. When the rendering fails the method has returned already and the destination is
  // unchanged.
  const TPoint pat{APaperBox.x, APaperBox.y};
  return ASrcLayer.bltFlatLayerImage(ADstImage, AFlat, ADstPos, &pat, nullptr, AOpacity, AVersion, AImageIndex,
                                     {0, 0, APaperBox.w, APaperBox.h}, AMask, {0, 0});
}

bool TSelectTransform::MixTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos,
                                         const sBox& APaperBox, int32_t AImageIndex, uint32_t AMixVersion,
                                         uint32_t AOpacity, TMTC& AFlat, TChannel* AMask) {
  if (!transformPointsIsConvex() || !PreviewLayer(ASrcLayer, AImageIndex, APaperBox, AFlat, AMask)) return false;
  const TPoint pat{APaperBox.x, APaperBox.y};
  return ASrcLayer.mixFlatLayerImage(ADstImage, AFlat, ADstPos, &pat, AOpacity, int32_t(AMixVersion), AImageIndex,
                                     {0, 0, APaperBox.w, APaperBox.h}, AMask, {0, 0});
}

bool TSelectTransform::renderLayer(CLayerData& S, int32_t L, const sBox& B, TMTC& D, TChannel* DM,
                                   eTransformTarget target) {
  // Levels above 30 are refused because paper positions are shifted left by the level further
  // down. A false from this method tells the callers above to compose nothing.
  if (!FIsSetFirstParam || target == ttSelection || !S.imageTC || L < 0 || L > 30) return false;
  if (D.width() < B.w || D.height() < B.h || (DM && (DM->width() < B.w || DM->height() < B.h))) return false;
  const bool withSel = target == ttLayerImageWithSelection || target == ttLayerMaskWithSelection;
  if (withSel && !CMaskData::hasMask(FBaseMask.get())) return false;
  if (!transformPointsIsConvex()) return false;
  Rect64 R;
  if (!destRect(FSnapViewPoints, L, true, FPaperSize, R)) return false;
  const bool imageMoves = target == ttLayerImage || target == ttLayerImageWithSelection;
  CBlockVCH* mask = DM ? S.GetFullLayerMask() : nullptr;
  // A mask target always moves the mask, while an image target moves it only when the two are
  // linked. Without a mask destination no mask is fetched and this stays false.
  const bool maskMoves = mask && (!imageMoves || S.readLinkMask());
  // While the frame rests the apply's own picture stands in for the quick one.
  if (!withSel)
    if (const std::shared_ptr<const SRestPicture> rest = restPicture(S);
        rest && (!imageMoves || rest->image) && (!maskMoves || rest->mask))
      return restLayer(*rest, S, L, B, D, DM, imageMoves, maskMoves);
  // An empty frame rectangle needs no map: no pixel passes the inside test below, so the map is
  // not read.
  if (!R.empty() && !previewMapReady(L)) return false;
  const uint8_t def = S.readDefaultMaskValue();
  const TPoint vp = S.ViewPos, mvp = mask ? S.readMaskViewPos() : TPoint{0, 0};
  CBlockVCH* sel = withSel ? FBaseMask->getMaskImage(0) : nullptr;
  const TPoint svp = withSel ? FBaseMask->viewPosition() : TPoint{0, 0};
  CBlockVMTC& img = *S.imageTC;
  const int64_t iw = img.Width(), ih = img.Height(), pw = FPaperSize.x;
  // Full-resolution reads by paper position; outside the layer transparent white, outside the
  // mask its default value, outside the selection nothing selected.
  auto pix = [&](int64_t x, int64_t y) {
    x += vp.x, y += vp.y;
    return x >= 0 && x < iw && y >= 0 && y < ih ? sBGRA::fromU32(img.getColor(int32_t(x), int32_t(y)))
                                                 : sBGRA::fromU32(0x00FFFFFFu);
  };
  auto maskAt = [&](int64_t x, int64_t y) -> uint32_t {
    x += mvp.x, y += mvp.y;
    // The range is checked in 64 bits before the cast, so that a far position gives the default
    // instead of wrapping round to some pixel of the mask.
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return def;
    return mask->pixelGet2(int32_t(x), int32_t(y), def);
  };
  auto selAt = [&](int64_t x, int64_t y) -> uint32_t {
    x += svp.x, y += svp.y;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return 0;
    return sel->pixelGet2(int32_t(x), int32_t(y), 0);
  };
  const TTransformInfo* map = FMaps.FTransformInfoArray.data();
  for (int32_t j = 0; j < B.h; ++j) {
    // The box is in pixels of the level, while layer, mask and selection are read at full
    // resolution: at level 2, row 5 reads row 20. The frame test and the map index keep the
    // unshifted position.
    const int64_t y = int64_t(B.y) + j, Y = y << L;
    const bool rowIn = y >= R.y0 && y < R.y1;
    sBGRA* out = D.pixel(0, j);
    uint8_t* mout = DM ? DM->byteAt(0, j) : nullptr;
    for (int32_t i = 0; i < B.w; ++i) {
      const int64_t x = int64_t(B.x) + i, X = x << L;
      bool src = false;
      int64_t sx = 0, sy = 0;
      if (rowIn && x >= R.x0 && x < R.x1) {
        // The row length of the map is the full paper width at every level. Its centres are in
        // 1/64 pixel at full resolution, and the shift by 6 rounds down to the pixel: 100 gives 1
        // and -1 gives -1.
        const TPoint t = map[size_t(y * pw + x)].tiTransformCenter;
        if (t.x != kNoSource && t.y != kNoSource) src = true, sx = t.x >> 6, sy = t.y >> 6;
      }
      // v tells how far this place is selected and so emptied, w how far the source pixel is
      // selected and so lands here. Both can be set where the moved part overlaps its old place.
      const uint32_t v = withSel ? selAt(X, Y) : 0, w = withSel && src ? selAt(sx, sy) : 0;
      sBGRA c;
      if (!imageMoves) {
        c = pix(X, Y);
      } else if (withSel) {
        c = pix(X, Y);
        // The pixel is emptied first and the moved one laid over the remainder, the same order as
        // the apply uses; swapping the two would cut the hole into the moved part.
        c.A = mulDiv255(uint32_t(c.A) * (255 - v));
        if (w) {
          sBGRA cs = pix(sx, sy);
          cs.A = mulDiv255(uint32_t(cs.A) * w);
          c = over(cs, c);
        }
      } else {
        c = src ? pix(sx, sy) : sBGRA::fromU32(0x00FFFFFFu);
      }
      out[i] = c;
      if (!mout) continue;
      uint32_t k;
      if (!maskMoves) {
        k = maskAt(X, Y);
      } else if (withSel) {
        // The selected part of the mask leaves its place (the default shows) and lands
        // where its source is selected.
        k = lerp255(maskAt(X, Y), def, v);
        // The weight enters twice, as it does through the two grids of the apply: it first fades
        // the mask to its default and then decides how far that replaces k. With default 0, mask
        // 255, k 0 and w 128 the first step gives 128 and the second 64.
        if (w) k = lerp255(k, mulDiv255(maskAt(sx, sy) * w + uint32_t(def) * (255 - w)), w);
      } else {
        // A pixel the frame does not reach shows the default, so a mask moved as a whole leaves
        // nothing at its old place.
        k = src ? maskAt(sx, sy) : def;
      }
      mout[i] = uint8_t(k);
    }
  }
  return true;
}

}  // namespace zv
