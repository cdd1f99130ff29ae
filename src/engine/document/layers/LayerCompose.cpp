// Compositing of a layer onto a flat image of one pyramid level, and of a layer into
// another layer, with the version switches of older documents.
#include <algorithm>
#include "pixels/ColorMath.h"

#include "document/layers/Layer.h"
#include "document/layers/LayerLoops.h"
#include "pixels/BlendPut.h"

namespace zv {

namespace {

// Inclusive limit: a document whose version equals this value still takes the Before55 routes.
constexpr int32_t kVersionBefore55 = 0x30003;

inline uint32_t clamp255(uint32_t v) { return v > 255 ? 255 : v; }
// The oldest documents' stacking of one pixel (see mixToEx_Before55), with the
// parameters of the composite it belongs to.
struct SBefore55 {
  // Starting colour for a pixel over a backdrop that is not opaque, used when initSrc is false;
  // otherwise the source pixel itself is the start.
  sBGRA c0;
  fptrPixelPut4core N, P;
  bool initSrc;
};

// Stacks one source pixel on D. The weight o joins the opacity U with the source alpha, and r is
// the alpha of both coverages together. Over an opaque backdrop P works on D directly; otherwise
// backdrop and source are put in turn onto a temporary colour, which is then divided by r.
void putBefore55(const void* self, sBGRA* D, uint32_t col, uint8_t U) {
  const SBefore55& m = *static_cast<const SBefore55*>(self);
  const uint32_t sa = col >> 24;
  if (!sa) return;
  const uint32_t o = mulW(U, sa);
  const uint32_t da = D->A;
  const uint32_t r = da + o - mulW(da, o);
  if (da == 255) {
    m.P(D, col, uint8_t(o));
    D->A = uint8_t(r);
  } else if (r > 0) {
    sBGRA T = m.initSrc ? sBGRA::fromU32(col) : m.c0;
    m.N(&T, D->u32(), uint8_t(da));
    m.P(&T, col, uint8_t(o));
    // Scales the colour back up by the joint alpha: with T.B 64 and r 128 the result is 127. The
    // min is needed because T.B 200 with the same r gives 398, which would wrap in a byte. The r >
    // 0 test above keeps the divisor from being zero.
    D->B = uint8_t(std::min<uint32_t>(255, T.B * 255u / r));
    D->G = uint8_t(std::min<uint32_t>(255, T.G * 255u / r));
    D->R = uint8_t(std::min<uint32_t>(255, T.R * 255u / r));
    D->A = uint8_t(r);
  }
}

// Adapter for SCompOpts::fnWith. self must point to an sTCMixParam that stays alive until the
// composite call has returned.
void putWithMixParam(const void* self, sBGRA* d, uint32_t col, uint8_t w) {
  mixPixelWithParam(d, col, w, *static_cast<const sTCMixParam*>(self));
}

}  // namespace

// ---- onto a flat image --------------------------------------------------------------------
static bool layerToFlat(CLayerData& ld, TMTC& dst, int32_t k, uint32_t W, fptrPixelPut4core R, bool blend,
                        const TPoint* patPos, sBox box, TPoint dpos) {
  CBlockVMTC* img = ld.GetImage(k);
  if (!img) return false;
  // The level image was fetched with the index as passed; the clamped value serves the origin
  // lookups and the tone level below.
  k = clampInt(k, 0, kLayerLevels - 1);
  SCompOpts o;
  o.fn = R;
  o.W = clamp255(W);
  // A dithered layer returns from this branch, so its mask, its tone and the blend argument play
  // no part. ds is local to the branch, which is why the composite call has to sit inside it.
  if (ld.ditherEnable) {
    SDitherState ds = ld.ditherState(R);
    o.dither = &ds;
    compositeTiledToFlat(dst, *img, box, dpos, o);
    return true;
  }
  o.blend = blend;
  if (ld.EnabledLayerMask()) {
    o.outside = ld.readDefaultMaskValue();
    o.mask = ld.GetLayerMask(k);
    // Finds the mask pixel that lies over the box corner. A paper point sits at paper plus origin
    // in either image, so a layer origin of 10, a mask origin of 4 and box.x 20 give mask column
    // 14.
    o.maskPos = {ld.GetMaskMipmapOriginX(k) - ld.GetMipmapOriginX(k) + box.x,
                 ld.GetMaskMipmapOriginY(k) - ld.GetMipmapOriginY(k) + box.y};
  }
  if (ld.readEffectTone() && ld.readTone()) {
    o.tone = ld.readTone();
    o.toneLevel = k;
    // With no pattern position from the caller, the tone is anchored to the destination position.
    o.patPos = patPos ? *patPos : dpos;
  }
  compositeTiledToFlat(dst, *img, box, dpos, o);
  return true;
}

bool CLayerData::mixToEx(TMTC& ADstImage, int32_t AMipmapIndex, const TPoint* APatternPos, uint32_t AOpacity,
                         int32_t AVersion, sBox ASrcBox, TPoint ADstPos) {
  if (AVersion <= kVersionBefore55)
    return mixToEx_Before55(ADstImage, AMipmapIndex, AOpacity, AVersion, ASrcBox, ADstPos);
  const uint32_t W = mulW(FOpacity, AOpacity);
  // The result is dropped, so a level without an image still reports true here, while bltToEx
  // passes the false on.
  layerToFlat(*this, ADstImage, AMipmapIndex, W, FLayerParam.fnMix, GetMode() == LM_PASSTHROUGH,
              APatternPos, ASrcBox, ADstPos);
  return true;
}

bool CLayerData::bltToEx(TMTC& ADstImage, int32_t AMipmapIndex, const TPoint* APatternPos, uint32_t AOpacity,
                         int32_t AVersion, sBox ASrcBox, TPoint ADstPos) {
  if (AVersion <= kVersionBefore55) return bltToEx_Before55(ADstImage, AMipmapIndex, AOpacity, ASrcBox, ADstPos);
  const uint32_t W = mulW(FOpacity, clamp255(AOpacity));
  return layerToFlat(*this, ADstImage, AMipmapIndex, W, FLayerParam.fnBlt, false, APatternPos,
                     ASrcBox, ADstPos);
}

// Draws with the fnPutA routine and leaves mask and tone aside. Zero layer opacity reports false,
// unlike mixToEx_Before55, where a zero weight is a success.
bool CLayerData::bltToEx_Before55(TMTC& ADstImage, int32_t AMipmapIndex, uint32_t AOpacity, sBox ASrcBox,
                                  TPoint ADstPos) {
  CBlockVMTC* img = GetImage(AMipmapIndex);
  if (FOpacity == 0 || !img) return false;
  SCompOpts o;
  o.fn = GetPutAFuncPtr(0);
  o.W = mulW(FOpacity, clamp255(AOpacity));
  o.blend = true;  // fnPutA weighs by the source alpha itself
  // Declared outside the condition because o.dither may point to it until the composite call ends.
  SDitherState ds = ditherState(o.fn);
  if (ditherEnable) o.dither = &ds;
  return compositeTiledToFlat(ADstImage, *img, ASrcBox, ADstPos, o);
}

bool CLayerData::mixToEx_Before55(TMTC& ADstImage, int32_t AMipmapIndex, uint32_t AOpacity, int32_t AVersion,
                                  sBox ASrcBox, TPoint ADstPos) {
  CBlockVMTC* img = GetImage(AMipmapIndex);
  if (!img) return false;
  const uint32_t U = mulW(FOpacity, clamp255(AOpacity));
  sPos dp = ADstPos;
  sBox b = ASrcBox;
  // The clip works on the copies dp and b and serves as an overlap test; the composite below gets
  // the unclipped box and position. As it comes before the opacity test, a box without overlap
  // gives false even at zero opacity.
  if (!clipBltArea(ADstImage.size(), {img->Width(), img->Height()}, dp, b)) return false;
  if (U == 0) return true;
  SCompOpts o;
  o.W = U;
  o.blend = true;
  SBefore55 before55{};
  // A mode pair listed for this version has its own routine and wins. The lookup takes the low 16
  // bits, so 0x30003 is searched as 3.
  if (const SLegacyMixPair* pair = findLegacyMixPair(LM_STD, GetMode(), uint32_t(AVersion) & 0xFFFF)) {
    o.fn = pair->fn;
  } else {
    const sBGRA stdC0 = getLayerParam(LM_STD)->c0;
    // The start colour is the larger of the two c0 values compared as packed 32-bit numbers, not
    // channel by channel. before55 is declared ahead of the branch because o.self points to it
    // during the composite.
    before55 = {FLayerParam.c0.u32() > stdC0.u32() ? FLayerParam.c0 : stdC0, getLayerParam(LM_STD)->fnPut,
                FLayerParam.fnPut, (FLayerParam.flags & mtfInitSrc) != 0};
    o.fnWith = putBefore55;
    o.self = &before55;
  }
  compositeTiledToFlat(ADstImage, *img, ASrcBox, ADstPos, o);
  return true;
}

void CLayerData::bltTo(TMTC& dst, int32_t X, int32_t Y) {
  if (!imageTC) return;
  bltPartOf(dst, {0, 0, imageTC->Width(), imageTC->Height()}, {X, Y});
}

// Dereferences imageTC without a test, so a caller must check it first, as bltTo does.
void CLayerData::bltPartOf(TMTC& dst, const sBox& box, TPoint at) {
  SCompOpts o;
  o.fn = GetPutAFuncPtr(0);
  o.W = FOpacity;
  o.blend = true;
  SDitherState ds = ditherState(o.fn);
  if (ditherEnable) o.dither = &ds;
  compositeTiledToFlat(dst, *imageTC, box, at, o);
}

// ---- the legacy mixer and the oldest blits -----------------------------------------------
bool CLayerData::legacyMix(TMTC& dst, CBlockVMTC& src, TPoint pos, sBox box, uint32_t opacity,
                           int32_t ver) {
  // Zero opacity counts as success, before any lookup. Callers keep opacity within 0 to 255, since
  // it is narrowed to a byte below.
  if (opacity == 0) return true;
  sPos dp = pos;
  if (const SLegacyMixPair* pair = findLegacyMixPair(LM_STD, GetMode(), uint32_t(ver) & 0xFFFF))
    return src.mixTo(dst, dp, box, 255, uint8_t(opacity), pair->fn);
  const SLayerParam& st = *getLayerParam(LM_STD);
  // Without a listed pair, the standard mode's put and this layer's put are combined. Bit 0x10000
  // of the version adds mtfNopSrcTP: 0x30003 has that bit set, 0x20003 does not.
  const sTCMixParam mix{FLayerParam.c0.u32() > st.c0.u32() ? FLayerParam.c0 : st.c0,
                        bsMixTypeFlag(FLayerParam.flags | ((uint32_t(ver) & 0x10000u) ? mtfNopSrcTP : 0)),
                        st.fnPut, FLayerParam.fnPut};
  return src.mixToEx(dst, dp, box, 255, uint8_t(opacity), &mix);
}

bool CLayerData::mixToEx(TMTC& dst, TPoint pos, int32_t ver, sBox box) {
  if (!imageTC) return false;
  return legacyMix(dst, *imageTC, pos, box, FOpacity, ver);
}

bool CLayerData::mipmapMixToEx(TMTC& dst, int32_t mipmapIndex, int32_t ver) {
  // A parent alpha of 255 leaves the layer's opacity unchanged, since the product is divided by
  // 255 again.
  return mipmapMixToEx(dst, mipmapIndex, uint8_t(255), ver);
}

bool CLayerData::mipmapMixToEx(TMTC& dst, TPoint dstPos, int32_t ver, int32_t mipmapIndex) {
  CBlockVMTC* img = GetImage(mipmapIndex);
  if (!img) return false;
  const int32_t lv = clampInt(mipmapIndex, 0, kLayerLevels - 1);
  const TPoint o = GetMipmapOriginPos(lv);
  // The source box starts at the level's origin plus dstPos, so destination and paper coordinates
  // agree: with origin 30 and dstPos 5, source column 35 lands on column 5.
  const sBox box{int32_t(int64_t(o.x) + dstPos.x), int32_t(int64_t(o.y) + dstPos.y), img->Width(), img->Height()};
  return legacyMix(dst, *img, dstPos, box, FOpacity, ver);
}

bool CLayerData::mipmapMixToEx(TMTC& dst, int32_t mipmapIndex, uint8_t parentAlpha, int32_t ver) {
  CBlockVMTC* img = GetImage(mipmapIndex);
  if (!img) return false;
  const int32_t lv = clampInt(mipmapIndex, 0, kLayerLevels - 1);
  const TPoint o = GetMipmapOriginPos(lv);
  // The division truncates: 128 under a parent alpha of 128 gives 16384 / 255 = 64.
  const uint32_t opacity = uint32_t(FOpacity) * parentAlpha / 255;
  // Placing the whole level at minus its origin puts paper point 0 on destination column 0, the
  // same alignment the dstPos form reaches by moving the source box.
  return legacyMix(dst, *img, {-o.x, -o.y}, {0, 0, img->Width(), img->Height()}, opacity, ver);
}

void CLayerData::oldBltTo(TMTC& dst, int32_t X, int32_t Y) {
  if (!imageTC) return;
  sPos dp{X, Y};
  sBox box{0, 0, imageTC->Width(), imageTC->Height()};
  imageTC->layerOldBltTo(dst, GetMode(), FOpacity, dp, box);
}

void CLayerData::oldBltTo(CBlockVMTC& dst, int32_t X, int32_t Y) {
  if (!imageTC) return;
  sPos dp{X, Y};
  sBox box{0, 0, imageTC->Width(), imageTC->Height()};
  imageTC->oldBltTo(dst, GetMode(), FOpacity, dp, box);
}

// ---- a flat image standing for the layer ----------------------------------------------------
bool CLayerData::bltFlatLayerImage(TMTC& ADstImage, const TMTC& ASrcImage, TPoint ADstPos, const TPoint* APatternPos,
                                   const uint32_t* ADitherSeed, uint32_t AOpacity, int32_t AVersion,
                                   int32_t AMipmapIndex, sBox ASrcBox, const TChannel* AMask, TPoint AMaskPos) {
  // The program's row, not the document's: the flat forms stand for sets, clipping
  // groups and the stroke copy, which were always laid with the current routines, so
  // older documents keep rendering as they were made.
  const SLayerParam* prog = getLayerParam(uint32_t(GetMode()));
  // A mode without a row in the program's table falls back to the row held by the layer.
  const SLayerParam& row = prog ? *prog : FLayerParam;
  SCompOpts o;
  o.W = mulW(FOpacity, clamp255(AOpacity));
  // The routine is not chosen yet; ds.fn is filled in below, once o.fn is known and dithering
  // applies.
  SDitherState ds = ditherState(nullptr);
  if (ADitherSeed) initRand(ds.rnd, *ADitherSeed, 0, 255);
  const bool masked = AMask && EnabledLayerMask();
  // The old put is kept for unmasked images of old documents. With an enabled mask, an old
  // document takes fnBlt like a new one.
  if (!masked && AVersion <= kVersionBefore55) {
    o.fn = row.fnPutA;
    o.blend = true;
  } else {
    o.fn = row.fnBlt;
  }
  const bool toned = readEffectTone() && readTone();
  // Tone goes before dither, so a layer with both is toned and not dithered. In an old document
  // without a mask the tone is skipped and dithering may apply instead.
  if (toned && (masked || AVersion > kVersionBefore55)) {
    o.tone = readTone();
    o.toneLevel = clampInt(AMipmapIndex, 0, kLayerLevels - 1);
    o.patPos = APatternPos ? *APatternPos : ADstPos;
  } else if (ditherEnable) {
    ds.fn = o.fn;
    o.dither = &ds;
  }
  if (masked) {
    o.flatMask = AMask;
    // The mask position is used as the caller gives it; unlike layerToFlat, nothing is derived
    // from the layer's origins here.
    o.maskPos = AMaskPos;
    o.outside = readDefaultMaskValue();
  }
  return compositeFlatToFlat(ADstImage, ASrcImage, ASrcBox, ADstPos, o);
}

bool CLayerData::mixFlatLayerImage(TMTC& ADstImage, const TMTC& ASrcImage, TPoint ADstPos, const TPoint* APatternPos,
                                   uint32_t AOpacity, int32_t AVersion, int32_t AMipmapIndex, sBox ASrcBox,
                                   const TChannel* AMask, TPoint AMaskPos) {
  const bool masked = AMask && EnabledLayerMask();
  // An enabled mask sends even an old document down the current path, because the Before55 form
  // takes no mask.
  if (!masked && AVersion <= kVersionBefore55)
    return mixFlatLayerImageBefore55(ADstImage, ASrcImage, ADstPos, AOpacity, AVersion, ASrcBox);
  if (FOpacity == 0) return true;
  SCompOpts o;
  o.fn = FLayerParam.fnMix;
  o.W = mulW(FOpacity, clamp255(AOpacity));
  o.blend = GetMode() == LM_PASSTHROUGH;
  if (readEffectTone() && readTone()) {
    o.tone = readTone();
    o.toneLevel = clampInt(AMipmapIndex, 0, kLayerLevels - 1);
    o.patPos = APatternPos ? *APatternPos : ADstPos;
  }
  if (masked) {
    o.flatMask = AMask;
    o.maskPos = AMaskPos;
    o.outside = readDefaultMaskValue();
  }
  compositeFlatToFlat(ADstImage, ASrcImage, ASrcBox, ADstPos, o);
  // The composite's result is not passed on: true here does not tell whether a pixel was drawn.
  return true;
}

bool CLayerData::mixFlatLayerImageBefore55(TMTC& ADstImage, const TMTC& ASrcImage, TPoint ADstPos, uint32_t AOpacity,
                                           int32_t AVersion, sBox ASrcBox) {
  const uint32_t W = mulW(FOpacity, clamp255(AOpacity));
  if (W == 0) return true;
  SCompOpts o;
  o.W = W;
  o.blend = true;
  // Lives outside the branch because o.self refers to it until the composite is done.
  sTCMixParam mix{};
  if (const SLegacyMixPair* pair = findLegacyMixPair(LM_STD, GetMode(), uint32_t(AVersion) & 0xFFFF)) {
    o.fn = pair->fn;
  } else {
    const SLayerParam& st = *getLayerParam(LM_STD);
    // The same choice of start colour and flags as in legacyMix, handed over through the
    // putWithMixParam callback because the source here is a flat image.
    mix = {FLayerParam.c0.u32() > st.c0.u32() ? FLayerParam.c0 : st.c0,
           bsMixTypeFlag(FLayerParam.flags | ((uint32_t(AVersion) & 0x10000u) ? mtfNopSrcTP : 0)), st.fnPut,
           FLayerParam.fnPut};
    o.fnWith = putWithMixParam;
    o.self = &mix;
  }
  compositeFlatToFlat(ADstImage, ASrcImage, ASrcBox, ADstPos, o);
  return true;
}

// ---- into another layer -------------------------------------------------------------------
static bool layerIntoLayer(CLayerData& dst, CLayerData& src, TPoint dpos, int32_t ver, sBox box,
                           fptrPixelPut4core R, bool blend) {
  if (!dst.imageTC || !src.imageTC) return false;
  SCompOpts o;
  o.fn = R;
  o.W = src.Opacity();
  // Up to and including version 0x50000 the dither setting is ignored and the layer is drawn with
  // its mask and tone. Above it, dithering returns early and both are left out.
  if (ver > 0x50000 && src.ditherEnable) {
    // The source's own random state, the one the canvas draws it with. The destination is
    // most often a layer made for the merge, whose state comes from the clock and is in no
    // recording: a replay would dither the merge another way than the painter saw.
    SDitherState ds{R, src.dizRand, src.Dither};
    o.dither = &ds;
    o.blend = blend;
    return compositeTiledToTiled(*dst.imageTC, *src.imageTC, box, dpos, o);
  }
  o.blend = blend;
  if (src.EnabledLayerMask()) {
    const TPoint mvp = src.readMaskViewPos();
    o.mask = src.GetLayerMask(0);
    // The level 0 form of the mask offset in layerToFlat: box corner, less the layer's view
    // position, plus the mask's. With box.x 0, a view position of 10 and a mask position of 4, it
    // starts at mask column -6.
    o.maskPos = {box.x + mvp.x - src.ViewPos.x, box.y + mvp.y - src.ViewPos.y};
    o.outside = src.readDefaultMaskValue();
  }
  if (src.readEffectTone() && src.readTone()) {
    o.tone = src.readTone();
    // The tone is anchored to the paper position of the box corner, so its pattern does not depend
    // on where the pixels land in the destination.
    o.patPos = {box.x - src.ViewPos.x, box.y - src.ViewPos.y};
  }
  return compositeTiledToTiled(*dst.imageTC, *src.imageTC, box, dpos, o);
}

// Changes the destination beyond the box: its opacity is burnt into its pixels and then set to
// 255, and a mode flagged mtfNega has its colours inverted at the end.
bool CLayerData::mixWithEx_Before55(CLayerData& ld, TPoint pos, int32_t ver, sBox box) {
  CLayerData& dst = *this;
  if (!dst.imageTC || !ld.imageTC) return false;
  // This has to come before the composite, or the destination's opacity would also weaken the
  // pixels being added.
  if (dst.Opacity() != 255) {
    // The destination's own opacity is folded into its pixels first.
    const uint8_t op = dst.Opacity();
    const sSize s = dst.imageSize();
    for (int32_t y = 0; y < s.y; ++y)
      for (int32_t x = 0; x < s.x; ++x)
        if (sBGRA* p = dst.imageTC->seekPixelNC(x, y); p && p->A) p->A = uint8_t(mulW(p->A, op));
  }
  SCompOpts o;
  o.W = ld.Opacity();
  o.blend = true;
  sTCMixParam mix{};
  // The destination's real mode takes part in the lookup and in the fallback below, where the flat
  // forms assume LM_STD.
  if (const SLegacyMixPair* pair = findLegacyMixPair(dst.GetMode(), ld.GetMode(), uint32_t(ver) & 0xFFFF)) {
    o.fn = pair->fn;
  } else {
    const sBGRA a = dst.FLayerParam.c0, b = ld.FLayerParam.c0;
    mix = {a.u32() > b.u32() ? a : b,
           bsMixTypeFlag(ld.FLayerParam.flags | ((uint32_t(ver) & 0x10000u) ? mtfNopSrcTP : 0)),
           dst.FLayerParam.fnPut, ld.FLayerParam.fnPut};
    o.fnWith = putWithMixParam;
    o.self = &mix;
  }
  const bool ok = compositeTiledToTiled(*dst.imageTC, *ld.imageTC, box, pos, o);
  // Reset even when the composite fails, because the pixels already carry the old opacity and it
  // would otherwise count twice.
  dst.FOpacity = 255;
  // The mask inverts the three colour bytes and leaves alpha alone: 0x80102030 becomes 0x80EFDFCF.
  if (dst.FLayerParam.flags & mtfNega) dst.imageTC->FilterXor(0x00FFFFFFu);
  return ok;
}

bool CLayerData::bltWithEx(CLayerData& ASrcLayer, TPoint ADstPos, int32_t AVersion, sBox box) {
  // Old versions share one routine for blt and mix, so this call can also alter the destination's
  // opacity and colours.
  if (AVersion <= kVersionBefore55) return mixWithEx_Before55(ASrcLayer, ADstPos, AVersion, box);
  return layerIntoLayer(*this, ASrcLayer, ADstPos, AVersion, box, ASrcLayer.GetBltFuncPtr(), false);
}

bool CLayerData::mixWithEx(CLayerData& ASrcLayer, TPoint ADstPos, int32_t AVersion, sBox box) {
  if (AVersion <= kVersionBefore55) return mixWithEx_Before55(ASrcLayer, ADstPos, AVersion, box);
  return layerIntoLayer(*this, ASrcLayer, ADstPos, AVersion, box, ASrcLayer.GetMixFuncPtr(),
                        ASrcLayer.GetMode() == LM_PASSTHROUGH);
}

// The mask comes from the caller; the source layer's own mask, tone and dither are not consulted.
// A null AMask draws unmasked, and otherwise the mask's background alpha is used as the outside
// value.
bool CLayerData::mixWithExWithMask(CLayerData& ASrcLayer, CBlockVCH* AMask, sBox ASrcBox, TPoint AMaskPos,
                                   TPoint ADstPos) {
  if (!imageTC || !ASrcLayer.imageTC) return false;
  SCompOpts o;
  o.fn = ASrcLayer.GetMixFuncPtr();
  o.W = ASrcLayer.Opacity();
  o.blend = ASrcLayer.GetMode() == LM_PASSTHROUGH;
  if (AMask) {
    o.mask = AMask;
    o.maskPos = AMaskPos;
    o.outside = uint8_t(AMask->BgAlpha());
  }
  return compositeTiledToTiled(*imageTC, *ASrcLayer.imageTC, ASrcBox, ADstPos, o);
}

bool CLayerData::mixWith(CLayerData& ld) {
  const sSize s = ld.imageSize();
  // The difference of the view positions lines both layers up on the paper: with 50 here and 20 in
  // ld, the source's column 0 lands on column 30.
  return mixWith(ld, {ViewPos.x - ld.ViewPos.x, ViewPos.y - ld.ViewPos.y}, {0, 0, s.x, s.y});
}

bool CLayerData::mixWith(CLayerData& ld, TPoint pos, sBox box) {
  if (!imageTC || !ld.imageTC) return false;
  // As in mixWithEx_Before55, the own opacity goes into the pixels before anything is added, and
  // FOpacity becomes 255 afterwards whatever the composite returns.
  if (FOpacity != 255) {
    const sSize s = imageSize();
    for (int32_t y = 0; y < s.y; ++y)
      for (int32_t x = 0; x < s.x; ++x)
        if (sBGRA* p = imageTC->seekPixelNC(x, y); p && p->A) p->A = uint8_t(mulW(p->A, FOpacity));
  }
  SCompOpts o;
  // The routine depends on the source's mode alone; the destination's mode is not considered.
  o.fn = getMixWithRoutine(ld.GetMode());
  o.W = ld.Opacity();
  o.blend = true;
  const bool ok = compositeTiledToTiled(*imageTC, *ld.imageTC, box, pos, o);
  FOpacity = 255;
  return ok;
}

// Writes to level 0 through imageTC and does not refresh the smaller levels here.
bool CLayerData::bltFromEx(const TMTC& ASrcImage, TPoint ADstPos, fptrPixelPut4core ABlendFunc, uint8_t AAlpha,
                           sBox ASrcBox) {
  if (!imageTC) return false;
  SCompOpts o;
  o.fn = ABlendFunc;
  o.W = AAlpha;
  return compositeFlatToTiled(*imageTC, ASrcImage, ASrcBox, ADstPos, o);
}

}  // namespace zv
