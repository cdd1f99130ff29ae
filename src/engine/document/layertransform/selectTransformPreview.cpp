// The display of a layer while its transform is edited: the merge asks for a box of the
// layer as it will look once applied, as a flat picture and a flat mask that it then
// composes with the layer's own routine.
//
// One renderer per mapping method, as the apply has: nearest sampling through the centre
// map (every level), area integration over the corner map and anisotropic sampling of the
// ripmap grids (level 0, where the picture is seen pixel for pixel). The levels below 0
// take the nearest renderer whatever the method, so that a layer under transform does not
// vanish from a reduced view. Every renderer reads only the snapshot's maps, the layer and
// the grids, so a pass on the merge thread reads nothing the window edits.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "document/layers/Layer.h"
#include "document/layers/LayerLoops.h"
#include "pixels/BlendRows.h"
#include "pixels/ColorMath.h"
#include "pixels/sampleTransformed.h"
#include "transform/selectTransform.h"
#include "transform/transformPosCommon.h"
#include "transform/transformRenderCommon.h"

namespace zv {
using namespace trender;
using posmap::CentreRows;
using posmap::destRect;
using posmap::intersect;
using posmap::Rect64;

namespace {

bool holds(const int64_t (&built)[4], const Rect64& want) {
  return want.empty() ||
         (built[0] <= want.x0 && built[1] <= want.y0 && built[2] >= want.x1 && built[3] >= want.y1);
}

// The four pixels (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1) when they lie inside
// the image and in one block of it: one block look-up instead of four calls. False otherwise.
inline bool quadInBlock(CBlockVMTC& S, int32_t x0, int32_t y0, uint32_t (&c)[4]) {
  const int32_t m = S.BlockMask();
  if (x0 < 0 || y0 < 0 || x0 >= S.Width() - 1 || y0 >= S.Height() - 1 || (x0 & m) == m || (y0 & m) == m)
    return false;
  const SBlockPack* p = S.seekBlock(x0, y0, false);
  if (!p) return false;
  if (!p->committed()) {
    c[0] = c[1] = c[2] = c[3] = p->bgCol.u32();
    return true;
  }
  const int32_t u = S.BlockUnitSize();
  const sBGRA* a = static_cast<const sBGRA*>(S.blockAddr(p)) + int64_t(y0 & m) * u + (x0 & m);
  c[0] = a[0].u32(), c[1] = a[1].u32(), c[2] = a[u].u32(), c[3] = a[u + 1].u32();
  return true;
}

// The grid samplers of the apply (the weighted one where alpha is true, else the plain
// one), the same arithmetic, without a call per pixel where the four pixels share a block.
inline void bilinearAt(bool alpha, sBGRA& d, CBlockVMTC& S, TPoint p) {
  uint32_t q[4];
  if (!quadInBlock(S, (p.x - 32) >> 6, (p.y - 32) >> 6, q)) {
    alpha ? calcBilinearColorAlpha(d, S, p) : calcBilinearColor(d, S, p);
    return;
  }
  const uint32_t fx = uint32_t(p.x - 32) & 63, fy = uint32_t(p.y - 32) & 63;
  const uint32_t wt[4] = {(64 - fx) * (64 - fy), fx * (64 - fy), (64 - fx) * fy, fx * fy};
  if (!alpha) {
    auto mix = [&](int sh) {
      return uint8_t((wt[0] * ((q[0] >> sh) & 255) + wt[1] * ((q[1] >> sh) & 255) + wt[2] * ((q[2] >> sh) & 255) +
                      wt[3] * ((q[3] >> sh) & 255)) >>
                     12);
    };
    d = sBGRA{mix(0), mix(8), mix(16), mix(24)};
    return;
  }
  uint32_t sa = 0, sb = 0, sg = 0, sr = 0;
  for (int k = 0; k < 4; ++k) {
    const uint32_t wa = wt[k] * (q[k] >> 24);
    sa += wa;
    sb += wa * (q[k] & 255);
    sg += wa * ((q[k] >> 8) & 255);
    sr += wa * ((q[k] >> 16) & 255);
  }
  d.A = uint8_t(sa >> 12);
  if (sa < 4096) return;  // as the apply: below one alpha step the old colour stays
  d.B = uint8_t(sb / sa);
  d.G = uint8_t(sg / sa);
  d.R = uint8_t(sr / sa);
}

// The mask grids' bilinear sampler (calcBilinearValue), the same arithmetic, with one block
// look-up where the four pixels lie inside the grid and in one block of it.
inline void bilinearValueAt(uint8_t& d, CBlockVCH& S, TPoint p) {
  const int32_t x0 = (p.x - 32) >> 6, y0 = (p.y - 32) >> 6, m = S.BlockMask();
  const SBlockPack* b = x0 < 0 || y0 < 0 || x0 >= S.Width() - 1 || y0 >= S.Height() - 1 || (x0 & m) == m ||
                                (y0 & m) == m
                            ? nullptr
                            : S.seekBlock(x0, y0, false);
  if (!b) {
    calcBilinearValue(d, S, p.x, p.y);
    return;
  }
  uint32_t c0, c1, c2, c3;
  if (b->committed()) {
    const int32_t u = S.BlockUnitSize();
    const uint8_t* a = static_cast<const uint8_t*>(S.blockAddr(b)) + int64_t(y0 & m) * u + (x0 & m);
    c0 = a[0], c1 = a[1], c2 = a[u], c3 = a[u + 1];
  } else {
    c0 = c1 = c2 = c3 = b->bgCol.u32();
  }
  const uint32_t fx = uint32_t(p.x - 32) & 63, fy = uint32_t(p.y - 32) & 63;
  const uint32_t v = (64 - fx) * (64 - fy) * c0 + fx * (64 - fy) * c1 + (64 - fx) * fy * c2 + fx * fy * c3;
  d = uint8_t(v >> 12);
}

Rect64 boxRect(const sBox& B) {
  return {B.x, B.y, int64_t(B.x) + B.w, int64_t(B.y) + B.h};
}

}  // namespace

// The maps are built over the box being drawn only (C: the box clipped to the frame's
// rectangle), and kept while the frame stays and later boxes lie within the part built.
bool TSelectTransform::previewMapReady(int32_t L, int32_t kind, const Rect64& C) {
  if (FMaps.FPosCalculated && FMaps.FInfoPaperWide && FMaps.FCalcPosIndex == L && FPreviewKey.level == L &&
      FPreviewKey.kind == kind && FPreviewKey.P == FSnapViewPoints && FPreviewKey.ratio == FSnapPerspectiveRatio &&
      FPreviewKey.version == FTransformProcVersion && holds(FPreviewKey.built, C))
    return true;
  FMaps.FPosCalculated = false;
  FPreviewKey.level = -1;
  if (kind == kPreviewRipmapMap) {
    int32_t u = 0, v = 0;
    if (L != 0 || !CalcRipmapPos(u, v, FMaps, &C)) return false;
  } else {
    if (!CalcCenterPos(L, FMaps, &C)) return false;
  }
  FMaps.FPosCalculated = true;
  FMaps.FCalcPosIndex = L;
  FPreviewKey = {FSnapViewPoints, FSnapPerspectiveRatio, FTransformProcVersion, L, kind, {C.x0, C.y0, C.x1, C.y1}};
  return true;
}

bool TSelectTransform::previewContentRect(CLayerData& S, sRect& r) {
  SPreviewContent& c = FPreviewContent;
  if (!(c.valid && c.src == S.imageTC && c.vp == S.ViewPos)) {
    c.valid = false;
    c.r = {0, 0, 0, 0};
    c.has = S.findRect(c.r);
    c.src = S.imageTC;
    c.vp = S.ViewPos;
    c.valid = true;
  }
  r = c.r;
  return c.has;
}

bool TSelectTransform::previewCornersReady(const Rect64& C) {
  if (FMaps.FPosPaperWide && FPreviewCornerKey.level == 0 && FPreviewCornerKey.P == FSnapViewPoints &&
      FPreviewCornerKey.ratio == FSnapPerspectiveRatio && FPreviewCornerKey.version == FTransformProcVersion &&
      holds(FPreviewCornerKey.built, C))
    return true;
  FPreviewCornerKey.level = -1;
  if (!CalcIntegrationPos(0, FMaps, &C) || !FMaps.FPosPaperWide) return false;
  FPreviewCornerKey = {FSnapViewPoints, FSnapPerspectiveRatio, FTransformProcVersion, 0, 0, {C.x0, C.y0, C.x1, C.y1}};
  return true;
}

bool TSelectTransform::PreviewLayer(CLayerData& S, int32_t L, const sBox& B, TMTC& D, TChannel* DM,
                                    bool quick) {
  switch (FTransformTarget) {
    case ttLayerImage:
    case ttLayerImageWithSelection:
    case ttLayerMask:
    case ttLayerMaskWithSelection:
      return renderLayer(S, L, B, &D, DM, FTransformTarget, quick);
    default:
      return false;  // a selection transform moves no layer pixels
  }
}

bool TSelectTransform::CopyTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos,
                                          const sBox& APaperBox, int32_t AImageIndex, uint32_t /*AOpacity*/,
                                          TMTC& AFlat, bool quick) {
  if (!PreviewLayer(ASrcLayer, AImageIndex, APaperBox, AFlat, nullptr, quick)) return false;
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

namespace {

// The moved picture laid as the display puts it: a pixel's alpha times the tone, then times
// the moved mask (each product cut to a byte), becomes its alpha, and the routine is handed
// that times the opacity. Laying the copy through the mask instead would fold the opacity
// into the mask first, a step off in about a fifth of pixels.
bool layMoved(TMTC& dst, TPoint dpos, const TMTC& src, const sBox& sbox, CLayerData& S, fptrPixelPut4core fn,
              uint32_t AOpacity, TPoint pat, int32_t L, const TChannel* mask) {
  const auto mul = [](uint32_t a, uint32_t b) { return div255(a * b); };
  const uint32_t op = mul(S.Opacity(), std::min(AOpacity, 255u));
  if (op == 0 || !fn || sbox.w <= 0 || sbox.h <= 0) return true;
  CPatObj* tone = S.readEffectTone() ? S.readTone() : nullptr;
  const uint8_t outside = S.readDefaultMaskValue();
  TMTC laid(sbox.w, sbox.h);
  if (!laid.isEnable()) return false;
  for (int32_t j = 0; j < sbox.h; ++j)
    for (int32_t i = 0; i < sbox.w; ++i) {
      const int32_t x = sbox.x + i, y = sbox.y + j;
      const bool in = x >= 0 && y >= 0 && x < src.width() && y < src.height();
      const uint32_t c = in ? src.pixel(x, y)->u32() : 0u;
      uint32_t a = c >> 24;
      if (tone) a = mul(a, tone->getValue(pat.x + i, pat.y + j, L));
      if (mask) a = mul(a, mask->GetColorSafety(i, j, outside));
      *laid.pixel(i, j) = sBGRA::fromU32((c & 0x00FFFFFFu) | a << 24);
    }
  SCompOpts o;
  o.fn = fn;
  o.W = op;
  return compositeFlatToFlat(dst, laid, {0, 0, sbox.w, sbox.h}, dpos, o);
}

}  // namespace

bool TSelectTransform::BltTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos,
                                         const sBox& APaperBox, int32_t AImageIndex, uint32_t AOpacity,
                                         int32_t /*AVersion*/, TMTC& AFlat, TChannel* AMask, bool quick) {
  if (!transformPointsIsConvex() || !PreviewLayer(ASrcLayer, AImageIndex, APaperBox, AFlat, AMask, quick))
    return false;
  const TPoint pat{APaperBox.x, APaperBox.y};
  const TChannel* mask = AMask && ASrcLayer.EnabledLayerMask() ? AMask : nullptr;
  return layMoved(ADstImage, ADstPos, AFlat, {0, 0, APaperBox.w, APaperBox.h}, ASrcLayer, ASrcLayer.GetBltFuncPtr(),
                  AOpacity, pat, AImageIndex, mask);
}

bool TSelectTransform::MixTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos,
                                         const sBox& APaperBox, int32_t AImageIndex, uint32_t AMixVersion,
                                         uint32_t AOpacity, TMTC& AFlat, TChannel* AMask, bool quick) {
  if (!transformPointsIsConvex() || !PreviewLayer(ASrcLayer, AImageIndex, APaperBox, AFlat, AMask, quick))
    return false;
  const TPoint pat{APaperBox.x, APaperBox.y};
  // A pass-through layer's routine weighs by the pixel's alpha itself and is handed the
  // opacity, mask and tone alone.
  if (ASrcLayer.GetMode() == LM_PASSTHROUGH)
    return ASrcLayer.mixFlatLayerImage(ADstImage, AFlat, ADstPos, &pat, AOpacity, int32_t(AMixVersion), AImageIndex,
                                       {0, 0, APaperBox.w, APaperBox.h}, AMask, {0, 0});
  const TChannel* mask = AMask && ASrcLayer.EnabledLayerMask() ? AMask : nullptr;
  return layMoved(ADstImage, ADstPos, AFlat, {0, 0, APaperBox.w, APaperBox.h}, ASrcLayer, ASrcLayer.GetMixFuncPtr(),
                  AOpacity, pat, AImageIndex, mask);
}

bool TSelectTransform::BlendTransformMask(TMTC& ADstImage, const TMTC& ASrcImage, TPoint ASrcPos,
                                          CLayerData& ASrcLayer, TPoint ADstPos, const sBox& APaperBox,
                                          int32_t AImageIndex, uint32_t AOpacity, int32_t AVersion, bool ABlt,
                                          TChannel& AMask, bool quick) {
  if (!transformPointsIsConvex()) return false;
  // The composed members moved already; only the set's mask is left to move.
  const bool withSel = FTransformTarget == ttLayerImageWithSelection || FTransformTarget == ttLayerMaskWithSelection;
  if (!renderLayer(ASrcLayer, AImageIndex, APaperBox, nullptr, &AMask,
                   withSel ? ttLayerMaskWithSelection : ttLayerMask, quick))
    return false;
  const TPoint pat{APaperBox.x, APaperBox.y};
  const sBox sbox{ASrcPos.x, ASrcPos.y, APaperBox.w, APaperBox.h};
  if (!ABlt && ASrcLayer.GetMode() == LM_PASSTHROUGH)
    return ASrcLayer.mixFlatLayerImage(ADstImage, ASrcImage, ADstPos, &pat, AOpacity, AVersion, AImageIndex, sbox,
                                       &AMask, {0, 0});
  const TChannel* mask = ASrcLayer.EnabledLayerMask() ? &AMask : nullptr;
  return layMoved(ADstImage, ADstPos, ASrcImage, sbox, ASrcLayer,
                  ABlt ? ASrcLayer.GetBltFuncPtr() : ASrcLayer.GetMixFuncPtr(), AOpacity, pat, AImageIndex, mask);
}

bool TSelectTransform::LayTransformBase(TMTC& ADstImage, const TMTC& ABand, TPoint ABandPos, CLayerData& ABase,
                                        TPoint ADstPos, const sBox& APaperBox, int32_t AImageIndex,
                                        int32_t AVersion, bool ABlt, const TChannel& AMask) {
  const TPoint pat{APaperBox.x, APaperBox.y};
  const sBox sbox{ABandPos.x, ABandPos.y, APaperBox.w, APaperBox.h};
  if (ABase.GetMode() == LM_PASSTHROUGH)
    return ABase.mixFlatLayerImage(ADstImage, ABand, ADstPos, &pat, 255, AVersion, AImageIndex, sbox, &AMask,
                                   {0, 0});
  return layMoved(ADstImage, ADstPos, ABand, sbox, ABase, ABlt ? ABase.GetBltFuncPtr() : ABase.GetMixFuncPtr(), 255,
                  pat, AImageIndex, ABase.EnabledLayerMask() ? &AMask : nullptr);
}

// n bytes as 32-bit words, sixteen at a time.
inline void widenBytes(const uint8_t* a, int32_t n, uint32_t* d) {
  const __m128i z = _mm_setzero_si128();
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
    const __m128i lo = _mm_unpacklo_epi8(b, z), hi = _mm_unpackhi_epi8(b, z);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_unpacklo_epi16(lo, z));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j + 4), _mm_unpackhi_epi16(lo, z));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j + 8), _mm_unpacklo_epi16(hi, z));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j + 12), _mm_unpackhi_epi16(hi, z));
  }
  for (; j < n; ++j) d[j] = a[j];
}

// The block of a store that holds a pixel: its corner, the part of it inside the image, its
// memory (null: uncommitted or absent), its row length and its uniform value. Empty at
// first, so that the first read looks its block up.
template <class Pix>
struct BlockSpan {
  int64_t x0 = 0, y0 = 0;
  uint64_t w = 0, h = 0;
  const Pix* px = nullptr;
  int64_t u = 0;
  uint32_t fill = 0;
  bool holds(int64_t x, int64_t y) const { return uint64_t(x - x0) < w && uint64_t(y - y0) < h; }
  const Pix* at(int64_t x, int64_t y) const { return px + (y - y0) * u + (x - x0); }
  uint32_t read(int64_t x, int64_t y) const { return px ? value(*at(x, y)) : fill; }
  static uint32_t value(uint8_t v) { return v; }
  static uint32_t value(sBGRA v) { return v.u32(); }
};

// Reads of a block store by pixel that keep the block last read, so that neighbouring
// reads skip the block look-up; each value as the store's own getColor gives it (no block
// 0, an uncommitted block its uniform value), outside the image the value given. The
// block at hand is the caller's (a loop keeps it in its locals) or the cursor's own.
template <class Pix>
struct BlockCursor {
  CBlockImage* img = nullptr;
  int32_t w = 0, h = 0;
  uint32_t outside = 0;
  mutable BlockSpan<Pix> own;

  BlockCursor() = default;
  BlockCursor(CBlockImage* i, uint32_t out) : img(i), w(i ? i->Width() : 0), h(i ? i->Height() : 0), outside(out) {}
  bool inside(int64_t x, int64_t y) const { return x >= 0 && x < w && y >= 0 && y < h; }
  // The block of (X, Y), a pixel inside the image: the one look-up of every read.
  [[gnu::noinline]] BlockSpan<Pix> spanOf(int32_t X, int32_t Y) const {
    const int32_t m = img->BlockMask(), u = img->BlockUnitSize();
    const SBlockPack* p = img->seekBlock(X, Y, false);
    BlockSpan<Pix> s;
    s.px = p && p->committed() ? static_cast<const Pix*>(img->blockAddr(p)) : nullptr;
    s.fill = p ? p->bgCol.u32() : 0;
    s.u = u;
    s.x0 = X & ~m, s.y0 = Y & ~m;
    s.w = uint64_t(std::min<int64_t>(s.x0 + u, w) - s.x0), s.h = uint64_t(std::min<int64_t>(s.y0 + u, h) - s.y0);
    return s;
  }
  // The value at (x, y), s the block at hand (it becomes the block of (x, y)).
  [[gnu::always_inline]] uint32_t read(BlockSpan<Pix>& s, int64_t x, int64_t y) const {
    if (s.holds(x, y)) [[likely]]
      return s.read(x, y);
    if (!inside(x, y)) return outside;
    s = spanOf(int32_t(x), int32_t(y));
    return s.read(x, y);
  }
  uint32_t at(int64_t x, int64_t y) const { return read(own, x, y); }
  // Asks for the line of (x, y) early, s the block at hand of these requests.
  [[gnu::always_inline]] void ahead(BlockSpan<Pix>& s, int64_t x, int64_t y) const {
    if (!s.holds(x, y)) {
      if (!inside(x, y)) return;
      s = spanOf(int32_t(x), int32_t(y));
    }
    if (s.px) __builtin_prefetch(s.at(x, y));
  }
  // Entries [i, end) of the values at the moved positions pos (1/64 pixel, offset by (ox,
  // oy) whole pixels), each as at() reads it, noneVal where a position has no source or
  // need (when given) holds 0: eight at a time by vector reads while the block at hand s
  // holds them, one at a time (moving s) where it does not.
  template <class Out>
  void gatherRun(BlockSpan<Pix>& at, const TPoint* pos, int32_t i, int32_t end, int64_t ox, int64_t oy,
                 uint32_t noneVal, const uint32_t* need, Out* dst) const {
    BlockSpan<Pix> s = at;  // in registers while the run lasts
    static const bool vector = cpuHasAVX2();
    constexpr int64_t kFar = int64_t(1) << 29;
    const bool byVector = vector && ox > -kFar && ox < kFar && oy > -kFar && oy < kFar;
    while (i < end) {
      if (byVector) {
        const posmap::GatherBlock g{s.px, int32_t(s.x0), int32_t(s.y0), int32_t(s.w), int32_t(s.h), int32_t(s.u),
                                    s.fill, int32_t(sizeof(Pix)), int32_t(sizeof(Out))};
        i += posmap::gatherBlockAVX2(pos + i, end - i, g, int32_t(ox), int32_t(oy), need ? need + i : nullptr,
                                     noneVal, dst + i);
      }
      // One at a time up to the read that takes a new block, from which the vector reads
      // start again.
      for (const int32_t e = std::min(end, i + 8); i < e;) {
        const TPoint t = pos[i];
        uint32_t v = noneVal;
        bool entered = false;
        if (t.x != kNoSource && t.y != kNoSource && (!need || need[i])) {
          const int64_t x = (t.x >> 6) + ox, y = (t.y >> 6) + oy;
          if (s.holds(x, y)) {
            v = s.read(x, y);
          } else if (!inside(x, y)) {
            v = outside;
          } else {
            s = spanOf(int32_t(x), int32_t(y));
            v = s.read(x, y);
            entered = true;
          }
        }
        put(dst[i++], v);
        if (entered && byVector) break;
      }
    }
    at = s;
  }
  // The lines of the moved positions pos[i0 .. i0 + 32) about three cache lines ahead of
  // them asked for early, twice a line; a the block at hand of these requests.
  void aheadOf(BlockSpan<Pix>& a, const TPoint* pos, int32_t i0, int32_t n, int64_t ox, int64_t oy) const {
    constexpr int32_t kAhead = 192 / int32_t(sizeof(Pix)), kStep = 32 / int32_t(sizeof(Pix));
    for (int32_t j = i0 + kAhead; j < std::min(n, i0 + kAhead + kChunk); j += kStep) {
      const TPoint t = pos[j];
      if (t.x != kNoSource && t.y != kNoSource) ahead(a, (t.x >> 6) + ox, (t.y >> 6) + oy);
    }
  }
  static constexpr int32_t kChunk = 32;
  // The values at the moved positions pos[0 .. n - 1], as gatherRun reads them.
  template <class Out>
  void gather(const TPoint* pos, int32_t n, int64_t ox, int64_t oy, uint32_t noneVal, Out* dst) const {
    BlockSpan<Pix> s, a;
    for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
      aheadOf(a, pos, i0, n, ox, oy);
      gatherRun(s, pos, i0, std::min(n, i0 + kChunk), ox, oy, noneVal, nullptr, dst);
    }
  }
  // n values of row y from x on, each as at() reads it, block by block.
  template <class Out>
  void row(int64_t x, int64_t y, int32_t n, Out* dst) const {
    int32_t i = 0;
    if (!(y >= 0 && y < h)) {
      for (; i < n; ++i) put(dst[i], outside);
      return;
    }
    for (; i < n && x + i < 0; ++i) put(dst[i], outside);
    while (i < n && x + i < w) {
      const BlockSpan<Pix> s = spanOf(int32_t(x + i), int32_t(y));
      const int32_t k = int32_t(std::min<int64_t>(n - i, int64_t(s.x0) + int64_t(s.w) - (x + i)));
      if (s.px) {
        const Pix* a = s.at(x + i, y);
        if constexpr (sizeof(Out) == sizeof(Pix)) {
          std::memcpy(dst + i, a, size_t(k) * sizeof(Pix));  // a pixel's bytes are its value
        } else if constexpr (sizeof(Pix) == 1 && sizeof(Out) == 4) {
          widenBytes(a, k, dst + i);
        } else {
          for (int32_t j = 0; j < k; ++j) put(dst[i + j], BlockSpan<Pix>::value(a[j]));
        }
      } else {
        Out v;
        put(v, s.fill);
        std::fill_n(dst + i, k, v);
      }
      i += k;
    }
    for (; i < n; ++i) put(dst[i], outside);
  }
  static void put(uint32_t& d, uint32_t v) { d = v; }
  static void put(sBGRA& d, uint32_t v) { d = sBGRA::fromU32(v); }
  static void put(uint8_t& d, uint32_t v) { d = uint8_t(v); }
};

// The selection's values at the moved positions pos[0 .. n - 1] (offset by so whole
// pixels), 0 where a position has no source, and where one is selected the values of the
// second store there (offset by vo), noneVal elsewhere: the two gathers of a move within a
// selection in one pass over the positions.
template <class Pix>
void gatherSelected(const BlockCursor<uint8_t>& sel, TPoint so, const BlockCursor<Pix>& src, TPoint vo,
                    const TPoint* pos, int32_t n, uint32_t noneVal, uint32_t* selOut, uint32_t* valOut) {
  BlockSpan<uint8_t> rs, as;
  BlockSpan<Pix> rv, av;
  constexpr int32_t kChunk = BlockCursor<Pix>::kChunk;
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    sel.aheadOf(as, pos, i0, n, so.x, so.y);
    src.aheadOf(av, pos, i0, n, vo.x, vo.y);
    const int32_t end = std::min(n, i0 + kChunk);
    sel.gatherRun(rs, pos, i0, end, so.x, so.y, 0, nullptr, selOut);
    // Only where the source is selected.
    src.gatherRun(rv, pos, i0, end, vo.x, vo.y, noneVal, selOut, valOut);
  }
}

// A mask row within a selection: the selected part leaves its place (the default d shows)
// and lands where its source is selected. Pixel i from the selection s and the mask k in
// place and the moved ones w, m:
//   out = div255((255 - w) * div255((255 - s) * k + s * d) + w * div255(m * w + d * (255 - w))).
// Every term is a byte, so each sum stays within 255 x 255: eight pixels at a time in 16-bit
// lanes, the division by 255 as the high half of x * 32897 shifted by 7 (= (x * 32897) >> 23).
void mixMovedMaskRow(const uint32_t* sel, const uint32_t* mask, const uint32_t* movedSel, const uint32_t* moved,
                     uint8_t def, int32_t n, uint8_t* out) {
  const __m128i c255 = _mm_set1_epi16(255), d = _mm_set1_epi16(def), k32897 = _mm_set1_epi16(short(32897));
  auto lanes = [](const uint32_t* p) {
    return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)));
  };
  auto div255 = [&](__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, k32897), 7); };
  auto mix = [&](__m128i a, __m128i b, __m128i w) {  // a weighed by 255 - w, b by w
    return div255(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(c255, w)), _mm_mullo_epi16(b, w)));
  };
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i s = lanes(sel + i), w = lanes(movedSel + i);
    const __m128i k = mix(lanes(mask + i), d, s), m = mix(d, lanes(moved + i), w);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(mix(k, m, w), k));
  }
  auto div = [](uint32_t x) { return (x * 32897u) >> 23; };
  for (; i < n; ++i) {
    const uint32_t s = sel[i], w = movedSel[i];
    const uint32_t k = div((255 - s) * mask[i] + s * def), m = div(moved[i] * w + def * (255 - w));
    out[i] = uint8_t(div((255 - w) * k + w * m));
  }
}

// What every renderer of one box reads: the layer, its mask, the selection, and the reads
// by full-resolution paper position (outside the layer transparent white, outside the mask
// its default value, outside the selection nothing selected).
struct TSelectTransform::SPreviewSrc {
  CLayerData& S;
  CBlockVMTC* img;
  CBlockVCH* mask;
  CBlockVCH* sel;
  TPoint vp, mvp, svp;
  uint8_t def;
  BlockCursor<sBGRA> imgC{img, 0x00FFFFFFu};
  BlockCursor<uint8_t> maskC{mask, def}, selC{sel, 0};

  sBGRA pix(int64_t x, int64_t y) const { return sBGRA::fromU32(imgC.at(x + vp.x, y + vp.y)); }
  uint32_t maskAt(int64_t x, int64_t y) const { return maskC.at(x + mvp.x, y + mvp.y); }
  uint32_t selAt(int64_t x, int64_t y) const { return selC.at(x + svp.x, y + svp.y); }
};

bool TSelectTransform::renderLayer(CLayerData& S, int32_t L, const sBox& B, TMTC* D, TChannel* DM,
                                   eTransformTarget target, bool quick) {
  if (!FIsSetFirstParam || target == ttSelection || (!D && !DM) || (D && !S.imageTC) || L < 0 || L > 30)
    return false;
  if ((D && (D->width() < B.w || D->height() < B.h)) || (DM && (DM->width() < B.w || DM->height() < B.h)))
    return false;
  const bool withSel = target == ttLayerImageWithSelection || target == ttLayerMaskWithSelection;
  if (withSel && !CMaskData::hasMask(FBaseMask.get())) return false;
  if (!transformPointsIsConvex()) return false;
  Rect64 R;
  if (!destRect(FSnapViewPoints, L, true, FPaperSize, R)) return false;
  CBlockVCH* mask = DM ? S.GetFullLayerMask() : nullptr;
  if (DM && !mask) return false;
  // While the frame rests the apply's own picture stands in for the quick one.
  {
    const bool imageMoves = D && imageMovesFor(target);
    const bool maskMoves = mask && (!imageMovesFor(target) || S.readLinkMask());
    if (const std::shared_ptr<const SRestPicture> rest = restPicture(S);
        rest && rest->withSel == withSel && (!imageMoves || rest->image) && (!maskMoves || rest->mask))
      return restLayer(*rest, S, L, B, D, DM, imageMoves, maskMoves);
  }
  const std::lock_guard<std::mutex> serial(FPreviewLock);
  SPreviewSrc src{S,
                  S.imageTC,
                  mask,
                  withSel ? FBaseMask->getMaskImage(0) : nullptr,
                  S.ViewPos,
                  mask ? S.readMaskViewPos() : TPoint{0, 0},
                  withSel ? FBaseMask->viewPosition() : TPoint{0, 0},
                  S.readDefaultMaskValue()};
  if (L == 0 && !R.empty() && !quick && !QuickPreview()) {
    // Area integration of an image within a selection is applied by the ripmap method (the
    // area renderer has no selection form), so the display shows that.
    if (FMappingType == mmAnisotropic ||
        (FMappingType == mmIntegration && (!D || !imageMovesFor(target) || withSel)))
      return renderAnisotropic(src, B, D, DM, target, R);
    if (FMappingType == mmIntegration && !withSel) return renderIntegration(src, B, *D, DM, R);
  }
  return renderNearest(src, L, B, D, DM, target, R);
}

bool TSelectTransform::imageMovesFor(eTransformTarget target) {
  return target == ttLayerImage || target == ttLayerImageWithSelection;
}

bool TSelectTransform::renderNearest(const SPreviewSrc& src, int32_t L, const sBox& B, TMTC* D, TChannel* DM,
                                     eTransformTarget target, const Rect64& R) {
  // The centre positions are worked out row by row as they are drawn, into a row of the
  // box's width: no map is written or read back.
  const Rect64 C = intersect(R, boxRect(B));
  std::optional<CentreRows> rows;
  if (!C.empty()) rows.emplace(*this, L, R);
  // Scratch rows kept per thread: a strip asks for them again and again.
  thread_local std::vector<TPoint> line;
  thread_local std::vector<uint32_t> rowBuf;
  // The positions come eight rows at a time.
  constexpr int32_t kRowBatch = 8;
  const size_t lineW = size_t(std::max(B.w, 0));
  if (line.size() < kRowBatch * lineW) line.resize(kRowBatch * lineW);
  int64_t batchY = 0;
  int32_t batchRows = 0;
  const bool withSel = src.sel != nullptr;
  const bool imageMoves = imageMovesFor(target);
  const bool maskMoves = DM && (!imageMoves || src.S.readLinkMask());
  const uint8_t def = src.def;
  // The reads in place go by whole rows (at level 0 a block's row at a time), the moved
  // reads by whole rows of positions; the pixels are then put together from the rows.
  const SPreviewSrc& here = src;
  const size_t bw = size_t(std::max(B.w, 0));
  if (rowBuf.size() < 6 * bw) rowBuf.resize(6 * bw);
  uint32_t *imgRow = rowBuf.data(), *selRow = imgRow + bw, *maskRow = selRow + bw;
  uint32_t *movedImg = maskRow + bw, *movedSel = movedImg + bw, *movedMask = movedSel + bw;
  auto rowOf = [&](const auto& c, TPoint o, int64_t Y, auto* dst) {
    if (L == 0) return c.row(int64_t(B.x) + o.x, Y + o.y, B.w, dst);
    for (int32_t i = 0; i < B.w; ++i) c.put(dst[i], c.at(((int64_t(B.x) + i) << L) + o.x, Y + o.y));
  };
  const sBGRA none = sBGRA::fromU32(0x00FFFFFFu);
  BlockSpan<uint8_t> selSpan;
  BlockSpan<sBGRA> imgSpan;
  for (int32_t j = 0; j < B.h; ++j) {
    const int64_t y = int64_t(B.y) + j, Y = y << L;
    const bool rowIn = !C.empty() && y >= C.y0 && y < C.y1;
    // The row's part inside the frame's rectangle.
    const int32_t i0 = rowIn ? int32_t(C.x0 - B.x) : B.w;
    const int32_t i1 = rowIn ? int32_t(C.x1 - B.x) : B.w;
    TPoint* pos = line.data();
    if (rowIn) {
      if (StopMergeFlag()) return false;
      if (y < batchY || y >= batchY + batchRows) {
        batchY = y;
        batchRows = int32_t(std::min<int64_t>(kRowBatch, C.y1 - y));
        rows->rows(y, batchRows, C.x0, C.x1, line.data() + i0, lineW);
      }
      pos += size_t(y - batchY) * lineW;
    }
    sBGRA* out = D ? D->pixel(0, j) : nullptr;
    uint8_t* mout = DM ? DM->byteAt(0, j) : nullptr;
    if (!withSel) {
      // Without a selection each pixel is a read in place or a moved read: straight into
      // the box.
      if (out && imageMoves) {
        std::fill(out, out + i0, none);
        std::fill(out + i1, out + B.w, none);
        src.imgC.gather(pos + i0, i1 - i0, src.vp.x, src.vp.y, none.u32(), out + i0);
      } else if (out) {
        rowOf(here.imgC, src.vp, Y, out);
      }
      if (mout && maskMoves) {
        std::fill(mout, mout + i0, def);
        std::fill(mout + i1, mout + B.w, def);
        src.maskC.gather(pos + i0, i1 - i0, src.mvp.x, src.mvp.y, def, mout + i0);
      } else if (mout) {
        rowOf(here.maskC, src.mvp, Y, mout);
      }
      continue;
    }
    // Where the image alone moves, the pixels in place are read only where they show: not
    // under a fully selected opaque source, the common case.
    const bool inPlaceByNeed = out && imageMoves && !(mout && maskMoves);
    if (!inPlaceByNeed) rowOf(here.selC, src.svp, Y, selRow);
    if (out && imageMoves) {
      if (!inPlaceByNeed) rowOf(here.imgC, src.vp, Y, imgRow);
    } else if (out) {
      rowOf(here.imgC, src.vp, Y, out);  // the image stays: read straight into the box
    }
    if (mout && maskMoves)
      rowOf(here.maskC, src.mvp, Y, maskRow);
    else if (mout)
      rowOf(here.maskC, src.mvp, Y, mout);  // the mask stays: read straight into the box
    // The moved reads, where there is a source: outside the frame's rectangle the same
    // values as a position without one. Within a selection only where the source is
    // selected, the only place they count.
    const bool imageFrom = out && imageMoves, maskFrom = mout && maskMoves;
    std::fill(movedSel, movedSel + i0, 0u);
    std::fill(movedSel + i1, movedSel + B.w, 0u);
    if (imageFrom) {
      std::fill(movedImg, movedImg + i0, none.u32());
      std::fill(movedImg + i1, movedImg + B.w, none.u32());
      gatherSelected(src.selC, src.svp, src.imgC, src.vp, pos + i0, i1 - i0, none.u32(), movedSel + i0,
                     movedImg + i0);
    }
    if (maskFrom) {
      std::fill(movedMask, movedMask + i0, uint32_t(def));
      std::fill(movedMask + i1, movedMask + B.w, uint32_t(def));
      gatherSelected(src.selC, src.svp, src.maskC, src.mvp, pos + i0, i1 - i0, def, movedSel + i0,
                     movedMask + i0);
    }
    // Within a selection: the selected part leaves its place and lands where its source is
    // selected. One pass per output.
    if (imageFrom) {
      for (int32_t i = 0; i < B.w; ++i) {
        const uint32_t w = movedSel[i], m = movedImg[i];
        // A fully selected opaque source covers whatever stays: the common case, no blend.
        if ((w & (m >> 24)) == 255) {
          out[i] = sBGRA::fromU32(m);
          continue;
        }
        uint32_t stays = 0, selStays = 0;
        if (inPlaceByNeed) {
          const int64_t X = (int64_t(B.x) + i) << L;
          selStays = src.selC.read(selSpan, X + src.svp.x, Y + src.svp.y);
          stays = src.imgC.read(imgSpan, X + src.vp.x, Y + src.vp.y);
        } else {
          selStays = selRow[i], stays = imgRow[i];
        }
        uint32_t c = scaleAlphaPacked(stays, 255 - selStays);
        if (w) c = overPacked(scaleAlphaPacked(m, w), c);
        out[i] = sBGRA::fromU32(c);
      }
    }
    if (maskFrom) mixMovedMaskRow(selRow, maskRow, movedSel, movedMask, def, B.w, mout);
  }
  return true;
}

// Level 0 through the ripmap grids: the moving image sampled bilinearly on the levels its
// footprint calls for (the selection already in the grid's alpha within a selection), the
// moving mask likewise on the mask grid; a linked mask travels with the image.
bool TSelectTransform::renderAnisotropic(const SPreviewSrc& src, const sBox& B, TMTC* D, TChannel* DM,
                                         eTransformTarget target, const Rect64& R) {
  if (!ensureRipmapMaps() || FRipmapMaskArray.empty()) return false;
  const bool withSel = src.sel != nullptr;
  if (withSel && FRipmapSelectionArray.empty()) return false;
  const Rect64 C = intersect(R, boxRect(B));
  if (StopMergeFlag() || (!C.empty() && !previewMapReady(0, kPreviewRipmapMap, C))) return false;
  const bool imageMoves = imageMovesFor(target);
  const bool maskMoves = DM && (!imageMoves || src.S.readLinkMask());
  const int32_t XC = FXRipmapCount, YC = FYRipmapCount;
  const int32_t U = std::min(FMaps.FMaxXRipmapLevel + 1, XC - 1), V = std::min(FMaps.FMaxYRipmapLevel + 1, YC - 1);
  CLayerData& S = src.S;
  sRect content{0, 0, 0, 0};
  const bool hasContent = D && imageMoves && previewContentRect(S, content);
  // A fill a stop cut short leaves its grid unkeyed, and nothing is drawn from it.
  if (hasContent && !(withSel ? fillImageWithSelectionGrid(S, U, V, true) : fillImageGrid(S, content, U, V, true)))
    return false;
  sRect mr{0, 0, 0, 0};
  bool maskGrid = false;
  if (maskMoves) {
    if (withSel) {
      if (!fillMaskWithSelectionGrids(S, U, V, true)) return false;
      maskGrid = true;
    } else if (src.mask->findRect(mr, src.def)) {
      if (!fillMaskGrid(S, mr, U, V, true)) return false;
      maskGrid = true;
    }
  }
  if (StopMergeFlag()) return false;
  const TPoint O = sourceOrigin(FFirstPoints);
  sRect first;
  calcFirstRect(first);
  // Inside tests in 1/64 pixel: the content (layer coordinates), the mask's changed part
  // (mask coordinates), within a selection the first rectangle (paper coordinates).
  const int64_t cx0 = int64_t(content.x0) * 64, cy0 = int64_t(content.y0) * 64;
  const int64_t cx1 = int64_t(content.x1) * 64, cy1 = int64_t(content.y1) * 64;
  const int64_t mx0 = int64_t(mr.x0) * 64, my0 = int64_t(mr.y0) * 64, mx1 = int64_t(mr.x1) * 64,
                my1 = int64_t(mr.y1) * 64;
  const int64_t fx0 = int64_t(first.x0) * 64, fy0 = int64_t(first.y0) * 64;
  const int64_t fx1 = int64_t(first.x1) * 64, fy1 = int64_t(first.y1) * 64;
  const TCalcBilinearColorProc bilinear = FCalcBilinearColorProc;
  const int32_t sampler = bilinear == calcBilinearColorAlpha ? 1 : bilinear == calcBilinearColor ? 0 : -1;
  auto sampleImage = [&](int32_t a, int32_t c, TPoint pos) {
    sBGRA v = sBGRA::fromU32(0);
    CBlockVMTC& G = *FRipmapArray[size_t(c) * size_t(XC) + size_t(a)];
    if (sampler >= 0)
      bilinearAt(sampler == 1, v, G, pos);
    else
      bilinear(v, G, pos);
    return v;
  };
  auto sampleOf = [&](std::vector<std::unique_ptr<CBlockVCH>>& G) {
    return [&G, XC](int32_t a, int32_t c, TPoint pos) {
      uint8_t v = 0;
      bilinearValueAt(v, *G[size_t(c) * size_t(XC) + size_t(a)], pos);
      return v;
    };
  };
  const auto sampleMask = sampleOf(FRipmapMaskArray);
  const auto sampleSel = sampleOf(FRipmapSelectionArray);
  const uint8_t def = src.def;
  const int64_t pw = FPaperSize.x;
  const TTransformInfo* map = FMaps.FTransformInfoArray.data();
  const TPoint vp = src.vp, mvp = src.mvp;
  for (int32_t j = 0; j < B.h; ++j) {
    if (StopMergeFlag()) return false;
    const int64_t y = int64_t(B.y) + j;
    const bool rowIn = y >= R.y0 && y < R.y1;
    sBGRA* out = D ? D->pixel(0, j) : nullptr;
    uint8_t* mout = DM ? DM->byteAt(0, j) : nullptr;
    for (int32_t i = 0; i < B.w; ++i) {
      const int64_t x = int64_t(B.x) + i;
      const TTransformInfo* t = nullptr;
      if (rowIn && x >= R.x0 && x < R.x1) {
        t = &map[size_t(y * pw + x)];
        if (t->tiTransformCenter.x == kNoSource || t->tiTransformCenter.y == kNoSource) t = nullptr;
      }
      const int64_t tx = t ? t->tiTransformCenter.x : 0, ty = t ? t->tiTransformCenter.y : 0;
      const bool inFirst = t && tx >= fx0 && tx < fx1 && ty >= fy0 && ty < fy1;
      const uint32_t v = withSel ? src.selAt(x, y) : 0;
      if (out) {
        sBGRA c;
        if (!imageMoves) {
          c = src.pix(x, y);
        } else if (withSel) {
          c = src.pix(x, y);
          c.A = mulDiv255(uint32_t(c.A) * (255 - v));
          if (hasContent && inFirst) c = over(ripmapSample<sBGRA>(*t, O, XC, YC, sampleImage, mixColor), c);
        } else {
          c = sBGRA::fromU32(0x00FFFFFFu);
          const int64_t px = tx + 64 * int64_t(vp.x), py = ty + 64 * int64_t(vp.y);
          if (hasContent && t && px >= cx0 && px < cx1 && py >= cy0 && py < cy1) {
            const sBGRA s = ripmapSample<sBGRA>(*t, O, XC, YC, sampleImage, mixColor);
            if (s.A) c = s;
          }
        }
        out[i] = c;
      }
      if (!mout) continue;
      uint32_t k;
      if (!maskMoves) {
        k = src.maskAt(x, y);
      } else if (withSel) {
        k = lerp255(src.maskAt(x, y), def, v);
        if (inFirst)
          k = lerp255(k, ripmapSample<uint8_t>(*t, O, XC, YC, sampleMask, lerp255),
                      ripmapSample<uint8_t>(*t, O, XC, YC, sampleSel, lerp255));
      } else {
        k = def;
        const int64_t px = tx + 64 * int64_t(mvp.x), py = ty + 64 * int64_t(mvp.y);
        if (maskGrid && t && px >= mx0 && px < mx1 && py >= my0 && py < my1)
          k = ripmapSample<uint8_t>(*t, O, XC, YC, sampleMask, lerp255);
      }
      mout[i] = uint8_t(k);
    }
  }
  return true;
}

// Level 0 by area: every destination pixel averages the layer's content under the bounding
// box of its corners' sources (a flat copy of the content, made once per transform). A
// linked mask moves by the centre map, as the apply moves it pixel for pixel.
bool TSelectTransform::renderIntegration(const SPreviewSrc& src, const sBox& B, TMTC& D, TChannel* DM,
                                         const Rect64& R) {
  CLayerData& S = src.S;
  sRect content{0, 0, 0, 0};
  const bool hasContent = previewContentRect(S, content);
  if (hasContent) {
    const Rect64 C = intersect(R, boxRect(B));
    if (!C.empty() && !previewCornersReady(C)) return false;
    const int32_t cw = content.x1 - content.x0, ch = content.y1 - content.y0;
    const SGridKey key{S.imageTC, 4, 0, 0, content, src.vp, {0, 0}};
    if (!FBaseImage || !FBaseImageKey.covers(key)) {
      FBaseImageKey = {};
      if (!FBaseImage) FBaseImage = std::make_unique<TMTC>(cw, ch);
      if ((FBaseImage->width() != cw || FBaseImage->height() != ch) && !FBaseImage->Resize(cw, ch)) return false;
      if (!FBaseImage->isEnable()) return false;
      FBaseImage->fillAll(0);
      sPos at{0, 0};
      sBox sb{content.x0, content.y0, cw, ch};
      src.img->CopyToEx(*FBaseImage, at, sb);
      FBaseImageKey = key;
    }
  }
  // The mask first: its centre map and the corner map are separate arrays.
  if (DM && !renderNearest(src, 0, B, nullptr, DM, ttLayerImage, R)) return false;
  const float Sx0 = float(content.x0 - src.vp.x), Sy0 = float(content.y0 - src.vp.y);
  const float Sx1 = float(content.x1 - src.vp.x), Sy1 = float(content.y1 - src.vp.y);
  const int64_t stride = int64_t(FPaperSize.x) + 1;
  const TPointF* a = FMaps.FCalcPosArray.data();
  for (int32_t j = 0; j < B.h; ++j) {
    const int64_t y = int64_t(B.y) + j;
    const bool rowIn = hasContent && y >= R.y0 && y < R.y1;
    sBGRA* out = D.pixel(0, j);
    for (int32_t i = 0; i < B.w; ++i) {
      out[i] = sBGRA::fromU32(0x00FFFFFFu);
      const int64_t x = int64_t(B.x) + i;
      if (!rowIn || x < R.x0 || x >= R.x1) continue;
      const TPointF* c0 = &a[y * stride + x];
      sRect fp;
      float part = 0, full = 0;
      if (!areaFootprint(c0, size_t(stride), Sx0, Sy0, Sx1, Sy1, fp, part, full)) continue;
      // The apply's own kernel, so that the picture is the one Apply leaves.
      sBGRA col = sBGRA::fromU32(0);
      sampleTransformedImageHQ(&col, *FBaseImage, fp);
      uint32_t al = col.A;
      if (part < full) al = uint32_t(std::clamp(roundOff(part * float(al) / full), 0, 255));
      if (al == 0) continue;
      col.A = uint8_t(al);
      out[i] = col;
    }
  }
  return true;
}

}  // namespace zv
