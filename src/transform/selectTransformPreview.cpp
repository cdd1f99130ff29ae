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
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/layers/Layer.h"
#include "pixels/sampleTransformed.h"
#include "transform/selectTransform.h"
#include "transform/transformPosCommon.h"
#include "transform/transformRenderCommon.h"

namespace zv {
using namespace trender;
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
  return renderLayer(S, L, B, &D, DM, ttLayerImage);
}

bool TSelectTransform::TransformLayerWithSelection(CLayerData& S, int32_t L, const sBox& B, TMTC& D, TChannel* DM) {
  return renderLayer(S, L, B, &D, DM, ttLayerImageWithSelection);
}

bool TSelectTransform::TransformLayerMask(CLayerData& S, int32_t L, const sBox& B, TMTC& D, TChannel* DM) {
  return renderLayer(S, L, B, &D, DM, ttLayerMask);
}

bool TSelectTransform::TransformLayerMaskWithSelection(CLayerData& S, int32_t L, const sBox& B, TMTC& D,
                                                       TChannel* DM) {
  return renderLayer(S, L, B, &D, DM, ttLayerMaskWithSelection);
}

bool TSelectTransform::CopyTransformImage(TMTC& ADstImage, CLayerData& ASrcLayer, TPoint ADstPos,
                                          const sBox& APaperBox, int32_t AImageIndex, uint32_t /*AOpacity*/,
                                          TMTC& AFlat) {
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

bool TSelectTransform::BlendTransformMask(TMTC& ADstImage, const TMTC& ASrcImage, TPoint ASrcPos,
                                          CLayerData& ASrcLayer, TPoint ADstPos, const sBox& APaperBox,
                                          int32_t AImageIndex, uint32_t AOpacity, int32_t AVersion, bool ABlt,
                                          TChannel& AMask) {
  if (!transformPointsIsConvex()) return false;
  // The composed members moved already; only the set's mask is left to move.
  const bool withSel = FTransformTarget == ttLayerImageWithSelection || FTransformTarget == ttLayerMaskWithSelection;
  if (!renderLayer(ASrcLayer, AImageIndex, APaperBox, nullptr, &AMask,
                   withSel ? ttLayerMaskWithSelection : ttLayerMask))
    return false;
  const TPoint pat{APaperBox.x, APaperBox.y};
  const sBox sbox{ASrcPos.x, ASrcPos.y, APaperBox.w, APaperBox.h};
  if (ABlt)
    return ASrcLayer.bltFlatLayerImage(ADstImage, ASrcImage, ADstPos, &pat, nullptr, AOpacity, AVersion,
                                       AImageIndex, sbox, &AMask, {0, 0});
  return ASrcLayer.mixFlatLayerImage(ADstImage, ASrcImage, ADstPos, &pat, AOpacity, AVersion, AImageIndex, sbox,
                                     &AMask, {0, 0});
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
  int64_t iw = 0, ih = 0;

  // The block last read, so that neighbouring reads skip the block look-up.
  mutable int32_t cbx = INT32_MIN, cby = INT32_MIN;
  mutable const sBGRA* cblock = nullptr;
  mutable uint32_t cfill = 0;

  sBGRA pix(int64_t x, int64_t y) const {
    x += vp.x, y += vp.y;
    if (!(x >= 0 && x < iw && y >= 0 && y < ih)) return sBGRA::fromU32(0x00FFFFFFu);
    const int32_t m = img->BlockMask(), X = int32_t(x), Y = int32_t(y);
    if ((X & ~m) != cbx || (Y & ~m) != cby) {
      // As getColor reads: no block reads 0, an uncommitted one its uniform colour.
      const SBlockPack* p = img->seekBlock(X, Y, false);
      cblock = p && p->committed() ? static_cast<const sBGRA*>(img->blockAddr(p)) : nullptr;
      cfill = p ? p->bgCol.u32() : 0;
      cbx = X & ~m, cby = Y & ~m;
    }
    return cblock ? cblock[int64_t(Y & m) * img->BlockUnitSize() + (X & m)] : sBGRA::fromU32(cfill);
  }
  uint32_t maskAt(int64_t x, int64_t y) const {
    x += mvp.x, y += mvp.y;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return def;
    return mask->pixelGet2(int32_t(x), int32_t(y), def);
  }
  uint32_t selAt(int64_t x, int64_t y) const {
    x += svp.x, y += svp.y;
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return 0;
    return sel->pixelGet2(int32_t(x), int32_t(y), 0);
  }
};

bool TSelectTransform::renderLayer(CLayerData& S, int32_t L, const sBox& B, TMTC* D, TChannel* DM,
                                   eTransformTarget target) {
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
  if (D && !withSel) {
    const bool imageMoves = imageMovesFor(target);
    const bool maskMoves = mask && (!imageMoves || S.readLinkMask());
    if (const std::shared_ptr<const SRestPicture> rest = restPicture(S);
        rest && (!imageMoves || rest->image) && (!maskMoves || rest->mask))
      return restLayer(*rest, S, L, B, *D, DM, imageMoves, maskMoves);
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
  if (src.img) src.iw = src.img->Width(), src.ih = src.img->Height();
  if (L == 0 && !R.empty() && !QuickPreview()) {
    if (FMappingType == mmAnisotropic || (FMappingType == mmIntegration && (!D || !imageMovesFor(target))))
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
  const Rect64 C = intersect(R, boxRect(B));
  if (!C.empty() && !previewMapReady(L, kPreviewCentreMap, C)) return false;
  const bool withSel = src.sel != nullptr;
  const bool imageMoves = imageMovesFor(target);
  const bool maskMoves = DM && (!imageMoves || src.S.readLinkMask());
  const uint8_t def = src.def;
  const int64_t pw = FPaperSize.x;
  const TTransformInfo* map = FMaps.FTransformInfoArray.data();
  for (int32_t j = 0; j < B.h; ++j) {
    const int64_t y = int64_t(B.y) + j, Y = y << L;
    const bool rowIn = y >= R.y0 && y < R.y1;
    sBGRA* out = D ? D->pixel(0, j) : nullptr;
    uint8_t* mout = DM ? DM->byteAt(0, j) : nullptr;
    if (out && !mout && imageMoves && !withSel) {
      // The moving image alone: the row's part inside the frame's rectangle worked out once.
      const int32_t i0 = rowIn ? int32_t(std::clamp<int64_t>(R.x0 - B.x, 0, B.w)) : B.w;
      const int32_t i1 = rowIn ? int32_t(std::clamp<int64_t>(R.x1 - B.x, i0, B.w)) : B.w;
      const sBGRA none = sBGRA::fromU32(0x00FFFFFFu);
      std::fill(out, out + i0, none);
      std::fill(out + i1, out + B.w, none);
      const int64_t at = y * pw + B.x;
      for (int32_t i = i0; i < i1; ++i) {
        const TPoint t = map[size_t(at + i)].tiTransformCenter;
        out[i] = t.x != kNoSource && t.y != kNoSource ? src.pix(t.x >> 6, t.y >> 6) : none;
      }
      continue;
    }
    for (int32_t i = 0; i < B.w; ++i) {
      const int64_t x = int64_t(B.x) + i, X = x << L;
      bool has = false;
      int64_t sx = 0, sy = 0;
      if (rowIn && x >= R.x0 && x < R.x1) {
        const TPoint t = map[size_t(y * pw + x)].tiTransformCenter;
        if (t.x != kNoSource && t.y != kNoSource) has = true, sx = t.x >> 6, sy = t.y >> 6;
      }
      const uint32_t v = withSel ? src.selAt(X, Y) : 0, w = withSel && has ? src.selAt(sx, sy) : 0;
      if (out) {
        sBGRA c;
        if (!imageMoves) {
          c = src.pix(X, Y);
        } else if (withSel) {
          c = src.pix(X, Y);
          c.A = mulDiv255(uint32_t(c.A) * (255 - v));
          if (w) {
            sBGRA cs = src.pix(sx, sy);
            cs.A = mulDiv255(uint32_t(cs.A) * w);
            c = over(cs, c);
          }
        } else {
          c = has ? src.pix(sx, sy) : sBGRA::fromU32(0x00FFFFFFu);
        }
        out[i] = c;
      }
      if (!mout) continue;
      uint32_t k;
      if (!maskMoves) {
        k = src.maskAt(X, Y);
      } else if (withSel) {
        // The selected part of the mask leaves its place (the default shows) and lands
        // where its source is selected.
        k = lerp255(src.maskAt(X, Y), def, v);
        if (w) k = lerp255(k, mulDiv255(src.maskAt(sx, sy) * w + uint32_t(def) * (255 - w)), w);
      } else {
        k = has ? src.maskAt(sx, sy) : def;
      }
      mout[i] = uint8_t(k);
    }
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
  if (hasContent) withSel ? fillImageWithSelectionGrid(S, U, V, true) : fillImageGrid(S, content, U, V, true);
  sRect mr{0, 0, 0, 0};
  bool maskGrid = false;
  if (maskMoves) {
    if (withSel) {
      fillMaskWithSelectionGrids(S, U, V, true);
      maskGrid = true;
    } else if (src.mask->findRect(mr, src.def)) {
      fillMaskGrid(S, mr, U, V, true);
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
      calcBilinearValue(v, *G[size_t(c) * size_t(XC) + size_t(a)], pos.x, pos.y);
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
