// The kernels of the colour adjustments, the hue and saturation filter and the Gaussian
// blur. Each is an fptrFilter4: it checks the length of its record and the working block
// (false and nothing changed otherwise) and writes the layer inside dstRect only.
#pragma once
#include <cstdint>

#include "filters/FilterUtil4.h"
#include "filters/fltObj.h"

namespace zv {

// ---- colour adjustments (one 256-entry table each, applied by a table pass) ----
bool levelsKernel(sFlt4Params* p, const void* obj, int32_t len);              // sFltObj6
bool brightnessContrastKernel(sFlt4Params* p, const void* obj, int32_t len);  // sFltObj4
bool gammaKernel(sFlt4Params* p, const void* obj, int32_t len);               // sFltObj4
bool posterizeKernel(sFlt4Params* p, const void* obj, int32_t len);           // sFltObj2
bool thresholdKernel(sFlt4Params* p, const void* obj, int32_t len);           // sFltObj2
bool negativeKernel(sFlt4Params* p, const void* obj, int32_t len);            // none
bool monochromeKernel(sFlt4Params* p, const void* obj, int32_t len);          // none

// The kernels that, over a whole layer without a selection, write every pixel from that
// pixel's old value, the flow or the backup alone, and know SFltExchanged blocks: the filter core
// hands them the layer's old blocks in place of a backup copy.
bool kernelWritesWholeLayer(fptrFilter4 fn);

// The tables themselves, for the dialogs' previews and the tests.
// An 8-bit level in 16.16: min(trunc(v * 65536 / 255 + 0.5), 65536).
int32_t levelToFix(int32_t v);
// A middle value in percent in 16.16: trunc(p * 655.36 + 0.5).
int32_t percentToFix(int32_t p);
// The levels record as the kernel reads it, with input white kept above input black and
// the middle within 1..199 percent, so that no recorded value can divide by zero.
sFltObj6 sanitizeLevels(const sFltObj6& r);
void levelsTable(const sFltObj6& r, SChannelTable& t);
void brightnessContrastTable(int32_t brightness, int32_t contrast, bool linear, uint8_t out[256]);
void posterizeTable(int32_t levels, uint8_t out[256]);
void thresholdTable(int32_t threshold, uint8_t out[256]);

// ---- hue, saturation and lightness (sFltObj4) ----
bool hueSaturationKernel(sFlt4Params* p, const void* obj, int32_t len);     // code 113
bool hueSaturationKernelOld(sFlt4Params* p, const void* obj, int32_t len);  // code 61

// ---- Gaussian blur (sFltObj2: data0 the radius as a float) ----
bool gaussBlurKernel(sFlt4Params* p, const void* obj, int32_t len);        // code 112, band threads
bool gaussBlurKernelSingle(sFlt4Params* p, const void* obj, int32_t len);  // code 67, replay only
// The reach of the current kernel for a radius: trunc(sigma * 3 + 0.5), limited to what a
// layer of the given largest side can use (taps farther out never meet a pixel).
int32_t gaussReach(float sigma, int32_t maxSide);

// Density to transparency (sFltObj2: data0 a colour, data1 byte 0 the mode): white goes
// transparent, darker pixels keep alpha by their density.
bool dens2AKernel(sFlt4Params* p, const void* obj, int32_t len);
// Gradient map (sFltObjGradientMap, length 14): each pixel takes the gradient's colour at
// its luminance; its alpha moves toward the gradient's alpha unless `protect`.
bool gradientMapKernel(sFlt4Params* p, const void* obj, int32_t len);
bool gradientMapTable(const CColorSlotGroup& g, bool reverse, SChannelTable& t);

// ---- noise, mosaic, median and sharpen ----
bool noiseKernel(sFlt4Params* p, const void* obj, int32_t len);          // code 25, sFltObj4
bool mosaicKernel(sFlt4Params* p, const void* obj, int32_t len);         // code 26, sFltObj2
bool medianKernel(sFlt4Params* p, const void* obj, int32_t len);         // code 86, sFltObj2
bool sharpenKernel(sFlt4Params* p, const void* obj, int32_t len);        // code 12, none
bool sharpenStrongKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 13, none
bool sharpenCustomKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 14, sFltObj2
// The side weight c of the custom sharpen for an amount s in 0..1.
int32_t sharpenCustomWeight(float s);

// ---- matrix, motion and radial blur ----
bool blurKernel(sFlt4Params* p, const void* obj, int32_t len);           // code 64
bool blurStrongKernel(sFlt4Params* p, const void* obj, int32_t len);     // code 65
bool blurKernelOld(sFlt4Params* p, const void* obj, int32_t len);        // code 0
bool blurStrongKernelOld(sFlt4Params* p, const void* obj, int32_t len);  // code 1
bool motionBlurKernel(sFlt4Params* p, const void* obj, int32_t len);     // code 4, sFltObj2
bool radialBlurKernel(sFlt4Params* p, const void* obj, int32_t len);     // code 66, sFltObj2

// ---- stylize ----
bool solarizationKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 56
bool embossKernel(sFlt4Params* p, const void* obj, int32_t len);        // code 50, sFltObj4
bool findEdgeKernel(sFlt4Params* p, const void* obj, int32_t len);      // code 53
bool difuseKernel(sFlt4Params* p, const void* obj, int32_t len);        // code 59, sFltObj4
// Custom 5 x 5 (sFltObjComplex of one SFltCustom): false for a scale of 0.
bool custom55Kernel(sFlt4Params* p, const void* obj, int32_t len);      // code 51
bool difuseNormalKernel(sFlt4Params* p, const void* obj, int32_t len);
bool difuseRadialKernel(sFlt4Params* p, const void* obj, int32_t len);

// ---- tiles and colour halftone (sFltObj4) ----
bool tilesKernel(sFlt4Params* p, const void* obj, int32_t len);           // code 73
bool squareTilesKernel(sFlt4Params* p, const void* obj, int32_t len);
bool triangleTilesKernel(sFlt4Params* p, const void* obj, int32_t len);
bool halftoneKernel(sFlt4Params* p, const void* obj, int32_t len);        // code 48, channel threads

// ---- distortions (sFltObj2) ----
bool polarKernel(sFlt4Params* p, const void* obj, int32_t len);   // code 55
bool polarKernel2(sFlt4Params* p, const void* obj, int32_t len);  // code 98
bool waveKernel(sFlt4Params* p, const void* obj, int32_t len, int32_t variant);
bool waveKernel0(sFlt4Params* p, const void* obj, int32_t len);  // code 69
bool waveKernel1(sFlt4Params* p, const void* obj, int32_t len);  // code 80
bool waveKernel2(sFlt4Params* p, const void* obj, int32_t len);  // code 85
bool twirlKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 68

// ---- texture generators (sFltObj4) ----
bool cloudsKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 70
bool plasmaKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 71
bool cloudRockKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 72, sFltObj6

// Chromatic aberration (sFltObj6: red, green, blue shifts dx, dy in pixels), code 128.
bool chromaticAberrationKernel(sFlt4Params* p, const void* obj, int32_t len);

// ---- mirrors and half turn of the filter rectangle (replay only) ----
bool flipHKernel(sFlt4Params* p, const void* obj, int32_t len);      // code 82
bool flipVKernel(sFlt4Params* p, const void* obj, int32_t len);      // code 83
bool rotate180Kernel(sFlt4Params* p, const void* obj, int32_t len);  // code 84
// Rotation (sFltObj2: data0 the angle in degrees as a float; data1 byte 0 the lock byte,
// byte 1 the sampling: 0 the older area sampler) and scaling (sFltObj4: data0, data1 the
// new width and height, negative mirrors; data2 byte 0 the lock byte, byte 1 the
// sampling) of the filter rectangle about its centre. A lock byte other than the layer's
// transparency lock is refused.
bool rotateAreaKernel(sFlt4Params* p, const void* obj, int32_t len);   // code 58
bool rotateAreaKernel2(sFlt4Params* p, const void* obj, int32_t len);  // code 97
bool scaleAreaKernel(sFlt4Params* p, const void* obj, int32_t len);    // code 57
bool scaleAreaKernel2(sFlt4Params* p, const void* obj, int32_t len);   // code 96
// Each pixel's alpha of rect (dstRect without one) times its selection weight / 255.
void maskAlphaByEffect(TMTC& img, const sFlt4Params* p, const sRect* rect);
}  // namespace zv
