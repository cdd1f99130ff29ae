// The kernels of the older and oldest filter codes that only recordings of earlier
// releases hold. Each runs under the filter core with the backup as its source and
// writes the layer's store; the record is the one the event carries (values d0.. as a
// 2-, 4- or 6-value record, or none). A record that would divide by zero or index out of
// range is refused (false: the layer stays as it was).
#pragma once
#include <cstdint>

#include "filters/FilterUtil4.h"
#include "filters/fltObj.h"

namespace zv {

// ---- the older filter set ----
bool sharpenOldKernel(sFlt4Params* p, const void* obj, int32_t len);    // code 10: strength (float)
bool gaussBlurOldKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 32: sigma (float)
bool twirlOldKernel(sFlt4Params* p, const void* obj, int32_t len);      // code 33, four values
bool embossOldKernel(sFlt4Params* p, const void* obj, int32_t len);     // code 34: angle, distance
bool waveOldKernel(sFlt4Params* p, const void* obj, int32_t len);       // code 35, six values
bool tilesOldKernel(sFlt4Params* p, const void* obj, int32_t len);      // code 36, four values
bool cloudsOldKernel(sFlt4Params* p, const void* obj, int32_t len);     // code 37, six values
bool cloudsContrastOldKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 38

// ---- the oldest kernels ----
bool convolveSharpOldKernel(sFlt4Params* p, const void* obj, int32_t len);  // code 8
bool convolve9OldKernel(sFlt4Params* p, const void* obj, int32_t len);      // code 9
bool motionBlurOldKernel(sFlt4Params* p, const void* obj, int32_t len);     // code 2
bool radialBlurOldKernel(sFlt4Params* p, const void* obj, int32_t len);     // code 3
bool levelsOldKernel(sFlt4Params* p, const void* obj, int32_t len);         // code 16
bool toneCurveOldKernel(sFlt4Params* p, const void* obj, int32_t len);      // code 18
bool colorAdjustOldKernel(sFlt4Params* p, const void* obj, int32_t len);    // code 19
bool monoOldKernel(sFlt4Params* p, const void* obj, int32_t len);           // code 20
bool posterizeOldKernel(sFlt4Params* p, const void* obj, int32_t len);      // code 21
bool noiseOldKernel(sFlt4Params* p, const void* obj, int32_t len);          // code 22
bool mosaicOldKernel(sFlt4Params* p, const void* obj, int32_t len);         // code 23

// The tables of the table-driven oldest kernels; false for values that are invalid.
bool levelsOldTable(int32_t lo, int32_t mid, int32_t hi, int32_t outLo, int32_t outHi, uint8_t t[256]);
bool posterizeOldTable(int32_t n, uint8_t t[256]);
bool toneCurveOldTable(int32_t S, float C, uint8_t t[256]);
float gammaFactorOld(float t);
// The 3 x 3 sharpen of code 10 after normalising: centre and edge weights.
bool sharpenOldWeights(float s, double& centre, double& edge);

}  // namespace zv
