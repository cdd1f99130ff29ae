// The per-mode blend functions B(d, s) and the two frames (opaque and translucent
// destination) that every mode but a few runs them through. Notation: d and s are a
// channel of the destination and the source, dA the destination alpha, w the weight,
// all bytes. x/255 below always means div255(x) = (x*32897) >> 23, which is floor(x/255)
// for x <= 65025; "div" is plain integer division.
#include "pixels/BlendKernels.h"

#include <algorithm>
#include <cmath>

#include "pixels/BlendKernelsImpl.h"
#include "pixels/ColorMath.h"

namespace zv {

// Both tables are worked out by the build (gen/genPixelTables.cpp), where their
// formulas are written: the program starts with them in read-only data.
#include "PixelTables.inc"

alignas(64) const uint8_t softLightTable[65536] = {ZV_SOFT_LIGHT_TABLE};
alignas(64) const SReciprocal reciprocalTable[256] = {ZV_RECIPROCAL_TABLE};

using namespace blendimpl;

// ---- the separable modes ----------------------------------------------------------------
void bltSUB(sBGRA* dst, uint32_t col, uint8_t w) {
  // d - s*w/255, saturating at 0; w = 255 subtracts s itself (s*255/255 = s).
  if (!w) return;
  const sBGRA s = sBGRA::fromU32(col);
  dst->B = static_cast<uint8_t>(std::max<int32_t>(0, dst->B - static_cast<int32_t>(div255(s.B * w))));
  dst->G = static_cast<uint8_t>(std::max<int32_t>(0, dst->G - static_cast<int32_t>(div255(s.G * w))));
  dst->R = static_cast<uint8_t>(std::max<int32_t>(0, dst->R - static_cast<int32_t>(div255(s.R * w))));
}
void mixSUB(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bSub>, bltSUB>(dst, col, w);
}

void bltADD(sBGRA* dst, uint32_t col, uint8_t w) {
  // d + s*w/255, saturating at 255.
  if (!w) return;
  const sBGRA s = sBGRA::fromU32(col);
  dst->B = static_cast<uint8_t>(std::min<uint32_t>(255, dst->B + div255(s.B * w)));
  dst->G = static_cast<uint8_t>(std::min<uint32_t>(255, dst->G + div255(s.G * w)));
  dst->R = static_cast<uint8_t>(std::min<uint32_t>(255, dst->R + div255(s.R * w)));
}
// Additive over a translucent destination: the two colours weighted by their coverage,
// (d*dA + s*w) div n with the union alpha n, saturated.
void mixADD(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  const uint32_t dA = dst->A;
  if (dA == 0) return copySourceWithAlpha(dst, col, w);
  if (dA == 255) return bltADD(dst, col, w);
  const sBGRA s = sBGRA::fromU32(col);
  const uint32_t n = unionAlpha(dA, w);
  const auto ch = [&](uint8_t& d, uint32_t sv) {
    d = static_cast<uint8_t>(std::min<uint32_t>(255, (d * dA + sv * w) / n));
  };
  ch(dst->B, s.B);
  ch(dst->G, s.G);
  ch(dst->R, s.R);
  dst->A = static_cast<uint8_t>(n);
}

void bltMUL(sBGRA* dst, uint32_t col, uint8_t w) {
  mulBltPixel(dst, col, w);
}
void mixMUL(sBGRA* dst, uint32_t col, uint8_t w) {
  mulMixPixel(dst, col, w);
}

void bltSTD(sBGRA* dst, uint32_t col, uint8_t w) {
  blendPixel(dst, col, w);
}
void mixSTD(sBGRA* dst, uint32_t col, uint8_t w) {
  stdMixPixel(dst, col, w);
}

void bltSCR(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bScr>>(dst, col, w);
}
void mixSCR(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bScr>, bltSCR>(dst, col, w);
}
void bltOVLY(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bOvly>>(dst, col, w);
}
void mixOVLY(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bOvly>, bltOVLY>(dst, col, w);
}
void bltHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bHard>>(dst, col, w);
}
void mixHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bHard>, bltHARDLIGHT>(dst, col, w);
}
void bltSOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bSoft>>(dst, col, w);
}
void mixSOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bSoft>, bltSOFTLIGHT>(dst, col, w);
}
void bltDIF(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bDif>>(dst, col, w);
}
void mixDIF(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bDif>, bltDIF>(dst, col, w);
}
void bltEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bExcl>>(dst, col, w);
}
void mixEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bExcl>, bltEXCLUSION>(dst, col, w);
}
void bltDARK(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bDark>>(dst, col, w);
}
void mixDARK(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bDark>, bltDARK>(dst, col, w);
}
void bltLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bLight>>(dst, col, w);
}
void mixLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bLight>, bltLIGHT>(dst, col, w);
}
void bltBURN(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bBurn>>(dst, col, w);
}
void mixBURN(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bBurn>, bltBURN>(dst, col, w);
}
void bltDODGE(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bDodge>>(dst, col, w);
}
void mixDODGE(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bDodge>, bltDODGE>(dst, col, w);
}
void bltLINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bLinear>>(dst, col, w);
}
void mixLINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bLinear>, bltLINEARLIGHT>(dst, col, w);
}
void bltVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bVivid>>(dst, col, w);
}
void mixVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bVivid>, bltVIVIDLIGHT>(dst, col, w);
}
void bltPINLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<Sep<bPin>>(dst, col, w);
}
void mixPINLIGHT(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<Sep<bPin>, bltPINLIGHT>(dst, col, w);
}

// Subtracting the negative: the subtract kernels on the source with its colour inverted,
// B = max(0, d - (255 - s)) = max(0, d + s - 255). Only a fully transparent destination
// takes the source as it is.
void bltSUBNEG(sBGRA* dst, uint32_t col, uint8_t w) {
  bltSUB(dst, col ^ 0x00FFFFFFu, w);
}
void mixSUBNEG(sBGRA* dst, uint32_t col, uint8_t w) {
  if (!w) return;
  if (dst->A == 0) return copySourceWithAlpha(dst, col, w);
  mixSUB(dst, col ^ 0x00FFFFFFu, w);
}

// ---- pass-through ----------------------------------------------------------------------
void bltPASSTHROUGH(sBGRA* dst, uint32_t col, uint8_t w) {
  blendPixel(dst, col, w);
}

// A cross-fade of the two pixels by w, each weighted by its own alpha: the source counts
// sa = colA*w/255, the destination da' = dA*(255 - w)/255, and the colour is the
// alpha-weighted mean R(d*da' + s*sa, n) with n = sa + da' <= 255. n can be 0 (both
// weights round away); entry 0 of the reciprocal table then gives black with alpha 0.
void mixPASSTHROUGH(sBGRA* dst, uint32_t col, uint8_t w) {
  const uint32_t colA = col >> 24;
  if (!w || !colA) return;
  const uint32_t dA = dst->A;
  if (w == 255 || dA == 0) return copySourceWithAlpha(dst, col, div255(colA * w));
  if (dA == 255) return blendPixel(dst, col, w);
  const sBGRA s = sBGRA::fromU32(col);
  const uint32_t sa = div255(colA * w), da = div255(dA * (255u - w)), n = sa + da;
  dst->B = static_cast<uint8_t>(reciprocalDiv(dst->B * da + s.B * sa, n));
  dst->G = static_cast<uint8_t>(reciprocalDiv(dst->G * da + s.G * sa, n));
  dst->R = static_cast<uint8_t>(reciprocalDiv(dst->R * da + s.R * sa, n));
  dst->A = static_cast<uint8_t>(n);
}

void mixPASSTHROUGH_Old(sBGRA* dst, uint32_t col, uint8_t w) {
  const uint32_t colA = col >> 24;
  if (!w || !colA) return;
  const uint32_t dA = dst->A;
  if (w == 255 || dA == 0) return copySourceWithAlpha(dst, col, div255(colA * w));
  if (dA == 255) return blendPixel(dst, col, w);
  const sBGRA s = sBGRA::fromU32(col);
  dst->B = blendByte(s.B, dst->B, w);
  dst->G = blendByte(s.G, dst->G, w);
  dst->R = blendByte(s.R, dst->R, w);
  dst->A = blendByte(s.A, dst->A, w);
}

// ---- the non-separable modes ---------------------------------------------------------------
void bltHUE(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<NsHue>(dst, col, w);
}
void mixHUE(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<NsHue, bltHUE>(dst, col, w);
}
void bltSATURATION(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<NsSaturation>(dst, col, w);
}
void mixSATURATION(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<NsSaturation, bltSATURATION>(dst, col, w);
}
void bltCOLOR(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<NsColor>(dst, col, w);
}
void mixCOLOR(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<NsColor, bltCOLOR>(dst, col, w);
}
void bltLUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<NsLuminosity>(dst, col, w);
}
void mixLUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<NsLuminosity, bltLUMINOSITY>(dst, col, w);
}
void bltSATURATION_Old(sBGRA* dst, uint32_t col, uint8_t w) {
  bltFrame<NsSaturationOld>(dst, col, w);
}
void mixSATURATION_Old(sBGRA* dst, uint32_t col, uint8_t w) {
  mixFrame<NsSaturationOld, bltSATURATION_Old>(dst, col, w);
}

}  // namespace zv
