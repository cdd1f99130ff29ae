// Painting and merging kernels of the 23 layer blend modes:
//   put<MODE>   (fnPut): brushes, fills and filters; blendPixel of the blended colour B'(d, s)
//               with weight w, alpha unchanged;
//   putA<MODE>  (fnPutA): fnPut with w * colA div 255 (the source colour's alpha applied);
//   merge<MODE>: one layer's pixel merged into another's with w = the source layer's
//               opacity, writing the union alpha.
// Multiply, add, subtract, normal and pass-through put and merge through the shared
// routines declared below. All are fptrPixelPut4core, pure and reentrant.
#pragma once
#include <cstdint>

#include "pixels/ColorMath.h"
#include "pixels/pixel.h"

namespace zv {

// ---- shared puts and merges of the brush engine and the layer merge ----------------------
// mixMultiply / mixAdd / mixSubtract with weight w * colA div 255.
void mixMultiplyA(sBGRA* dst, uint32_t col, uint8_t w);
void mixAddA(sBGRA* dst, uint32_t col, uint8_t w);
void mixSubtractA(sBGRA* dst, uint32_t col, uint8_t w);
// blendPixel with weight w * colA / 255; alpha kept.
void PutColorAlphaCoverage(sBGRA* dst, uint32_t col, uint8_t w);
// Paints over a pixel that may be transparent: 255 sets the colour opaque, an opaque pixel
// gets a plain blend, otherwise alpha a + (255 - a)*w/255 and the colour blended in by
// w*255 div the new alpha. The colour's own alpha is not used.
void PutColorOnTransparent(sBGRA* dst, uint32_t col, uint8_t w);
// PutColorOnTransparent with weight w * colA / 255.
void PutColorOnTransparentA(sBGRA* dst, uint32_t col, uint8_t w);
// PutColorOnTransparentA over a row of n pixels, pixel i with weight cover[i]; the same
// bytes, eight pixels at a time.
void putColorOnTransparentARow(sBGRA* dst, uint32_t col, const uint8_t* cover, int32_t n);
// The multiply merge: the overlap of the two coverages gets the product, each side alone
// keeps its own colour.
void mergeMultiply(sBGRA* dst, uint32_t col, uint8_t w);
// The add and subtract merge: coverage-weighted sum of the two colours.
void mergeWeightedSum(sBGRA* dst, uint32_t col, uint8_t w);

// The same routines under the names the brush engine's tables use.
inline constexpr fptrPixelPut4core MixMultiplyAlphaCoverage = mixMultiplyA;
inline constexpr fptrPixelPut4core MixAddAlphaCoverage = mixAddA;
inline constexpr fptrPixelPut4core MixSubtractAlphaCoverage = mixSubtractA;
inline constexpr fptrPixelPut4core MixMultiplyOver = mergeMultiply;
inline constexpr fptrPixelPut4core MixAddOver = mergeWeightedSum;
inline constexpr fptrPixelPut4core PutColorOnTransparentAlpha = PutColorOnTransparentA;

// ---- helpers of the non-separable puts and the merge ----------------------------------------
// The base colour's hue with chroma S and luma L; the alpha byte is the base's.
uint32_t setSatLum(uint32_t base, int32_t S, int32_t L);
inline uint32_t screenByte(uint32_t a, uint32_t b) {
  return a + b - div255(a * b);
}
// The generic merge step: the destination laid over the record's neutral colour c0 by its
// alpha, the source put over that by its coverage, the sum divided by the union alpha.
void mixPixelWithParam(sBGRA* dst, uint32_t col, uint8_t w, const sTCMixParam& param);

// ---- fnPut ----------------------------------------------------------------------------
void putSCR(sBGRA* dst, uint32_t col, uint8_t w);
void putOVLY(sBGRA* dst, uint32_t col, uint8_t w);
void putHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putSOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putDIF(sBGRA* dst, uint32_t col, uint8_t w);
void putEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w);
void putDARK(sBGRA* dst, uint32_t col, uint8_t w);
void putLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putBURN(sBGRA* dst, uint32_t col, uint8_t w);
void putDODGE(sBGRA* dst, uint32_t col, uint8_t w);
void putHUE(sBGRA* dst, uint32_t col, uint8_t w);
void putSATURATION(sBGRA* dst, uint32_t col, uint8_t w);
void putCOLOR(sBGRA* dst, uint32_t col, uint8_t w);
void putLUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w);
void putSUBNEG(sBGRA* dst, uint32_t col, uint8_t w);
void putLINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putPINLIGHT(sBGRA* dst, uint32_t col, uint8_t w);

// ---- fnPutA ---------------------------------------------------------------------------
void putASCR(sBGRA* dst, uint32_t col, uint8_t w);
void putAOVLY(sBGRA* dst, uint32_t col, uint8_t w);
void putAHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putASOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putADIF(sBGRA* dst, uint32_t col, uint8_t w);
void putAEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w);
void putADARK(sBGRA* dst, uint32_t col, uint8_t w);
void putALIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putABURN(sBGRA* dst, uint32_t col, uint8_t w);
void putADODGE(sBGRA* dst, uint32_t col, uint8_t w);
void putAHUE(sBGRA* dst, uint32_t col, uint8_t w);
void putASATURATION(sBGRA* dst, uint32_t col, uint8_t w);
void putACOLOR(sBGRA* dst, uint32_t col, uint8_t w);
void putALUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w);
void putASUBNEG(sBGRA* dst, uint32_t col, uint8_t w);
void putALINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putAVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void putAPINLIGHT(sBGRA* dst, uint32_t col, uint8_t w);

// ---- merge ----------------------------------------------------------------------------
void mergeSCR(sBGRA* dst, uint32_t col, uint8_t w);
void mergeDIF(sBGRA* dst, uint32_t col, uint8_t w);
void mergeDARK(sBGRA* dst, uint32_t col, uint8_t w);
void mergeLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
// Through mixPixelWithParam with the mode's merge record:
void mergeOVLY(sBGRA* dst, uint32_t col, uint8_t w);
void mergeHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void mergeSOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void mergeEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w);
void mergeBURN(sBGRA* dst, uint32_t col, uint8_t w);
void mergeDODGE(sBGRA* dst, uint32_t col, uint8_t w);
void mergeHUE(sBGRA* dst, uint32_t col, uint8_t w);
void mergeSATURATION(sBGRA* dst, uint32_t col, uint8_t w);
void mergeCOLOR(sBGRA* dst, uint32_t col, uint8_t w);
void mergeLUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w);
void mergeSUBNEG(sBGRA* dst, uint32_t col, uint8_t w);
void mergeLINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void mergeVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void mergePINLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
// The merge record of a mode that merges through the generic step; none for the others.
const sTCMixParam* mergeParamOf(uint32_t mode);

// ---- every kernel of a mode ---------------------------------------------------------------
struct SModeKernels {
  fptrPixelPut4core fnBlt, fnMix, fnPut, fnPutA, fnMerge;
};
// The current kernels of a TLayerMode; none for a mode above LM_PASSTHROUGH.
const SModeKernels* modeKernels(uint32_t mode);

// ---- the menu order of the brush and filter put tables ---------------------------------------
enum TBlendMode : uint8_t {
  bmPassThrough,
  bmStandard,
  bmLighten,
  bmScreen,
  bmDodge,
  bmDodgeLinear,
  bmDarken,
  bmMultiple,
  bmBurn,
  bmBurnLinear,
  bmBurnLinearNega,
  bmOverlay,
  bmSoftlight,
  bmHardlight,
  bmVividlight,
  bmLinearlight,
  bmPinlight,
  bmDifference,
  bmExclusion,
  bmHue,
  bmSaturation,
  bmColor,
  bmLuminosity,
  bmCount
};
// The two put tables indexed by TBlendMode; they differ only in pass-through and standard,
// which paint over transparency with the colour's alpha in the first and blend plainly in
// the second.
extern const fptrPixelPut4core blendModePutTableA[bmCount];
extern const fptrPixelPut4core blendModePutTable[bmCount];

}  // namespace zv
