// Compositing kernels of the 23 layer blend modes. For each mode:
//   blt<MODE>  (fnBlt): the destination is treated as opaque; the blended colour B(d, s)
//              is lerped in by w and the destination alpha never changes;
//   mix<MODE>  (fnMix): the destination may be transparent; the source of coverage w is
//              composited over it and the union alpha is written.
// All are fptrPixelPut4core (dst, col, w): col is the source as 32-bit sBGRA, w 0..255
// (callers fold opacity and masks into it), and only *dst changes. w = 0 never changes
// anything. The kernels are pure and reentrant; they read only the read-only tables below.
#pragma once
#include <cstdint>

#include "pixels/pixel.h"

namespace zv {

// ---- tables -------------------------------------------------------------------------
// softLightTable[s*256 + d]: the soft-light power curve (d/255)^e * 255 rounded, with
// e = (255 - s)/128 below s = 128 and 128/s from there.
extern const uint8_t softLightTable[65536];

// R(x, n) = ((x + rnd) * mul) >> shift equals floor(x / n) for 0 <= x <= 255*n, n = 1..255,
// in unsigned 32-bit arithmetic; entry 0 gives 0 for every x.
struct SReciprocal {
  uint32_t rnd, mul, shift;
};
extern const SReciprocal reciprocalTable[256];
inline uint32_t reciprocalDiv(uint32_t x, uint32_t n) {
  const SReciprocal& r = reciprocalTable[n & 0xFF];
  return ((x + r.rnd) * r.mul) >> r.shift;
}

// ---- fnBlt ----------------------------------------------------------------------------
void bltMUL(sBGRA* dst, uint32_t col, uint8_t w);
void bltADD(sBGRA* dst, uint32_t col, uint8_t w);
void bltSUB(sBGRA* dst, uint32_t col, uint8_t w);
void bltSTD(sBGRA* dst, uint32_t col, uint8_t w);
void bltSCR(sBGRA* dst, uint32_t col, uint8_t w);
void bltOVLY(sBGRA* dst, uint32_t col, uint8_t w);
void bltHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void bltSOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void bltDIF(sBGRA* dst, uint32_t col, uint8_t w);
void bltEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w);
void bltDARK(sBGRA* dst, uint32_t col, uint8_t w);
void bltLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void bltBURN(sBGRA* dst, uint32_t col, uint8_t w);
void bltDODGE(sBGRA* dst, uint32_t col, uint8_t w);
void bltHUE(sBGRA* dst, uint32_t col, uint8_t w);
void bltSATURATION(sBGRA* dst, uint32_t col, uint8_t w);
void bltCOLOR(sBGRA* dst, uint32_t col, uint8_t w);
void bltLUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w);
void bltSUBNEG(sBGRA* dst, uint32_t col, uint8_t w);
void bltLINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void bltVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void bltPINLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void bltPASSTHROUGH(sBGRA* dst, uint32_t col, uint8_t w);

// ---- fnMix ----------------------------------------------------------------------------
void mixMUL(sBGRA* dst, uint32_t col, uint8_t w);
void mixADD(sBGRA* dst, uint32_t col, uint8_t w);
void mixSUB(sBGRA* dst, uint32_t col, uint8_t w);
void mixSTD(sBGRA* dst, uint32_t col, uint8_t w);
void mixSCR(sBGRA* dst, uint32_t col, uint8_t w);
void mixOVLY(sBGRA* dst, uint32_t col, uint8_t w);
void mixHARDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void mixSOFTLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void mixDIF(sBGRA* dst, uint32_t col, uint8_t w);
void mixEXCLUSION(sBGRA* dst, uint32_t col, uint8_t w);
void mixDARK(sBGRA* dst, uint32_t col, uint8_t w);
void mixLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void mixBURN(sBGRA* dst, uint32_t col, uint8_t w);
void mixDODGE(sBGRA* dst, uint32_t col, uint8_t w);
void mixHUE(sBGRA* dst, uint32_t col, uint8_t w);
void mixSATURATION(sBGRA* dst, uint32_t col, uint8_t w);
void mixCOLOR(sBGRA* dst, uint32_t col, uint8_t w);
void mixLUMINOSITY(sBGRA* dst, uint32_t col, uint8_t w);
void mixSUBNEG(sBGRA* dst, uint32_t col, uint8_t w);
void mixLINEARLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void mixVIVIDLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
void mixPINLIGHT(sBGRA* dst, uint32_t col, uint8_t w);
// The pass-through mix receives the whole source pixel and the opacity as w (the blend
// loops), and weighs by the source alpha itself.
void mixPASSTHROUGH(sBGRA* dst, uint32_t col, uint8_t w);

// ---- kernels of older documents ---------------------------------------------------------
// Pass-through mix of bind version 0x70000 and below: beyond the first steps a plain
// cross-fade of all four bytes.
void mixPASSTHROUGH_Old(sBGRA* dst, uint32_t col, uint8_t w);
// Saturation of bind version 0xA0000 and below: a gray destination takes hue 0 (red).
void bltSATURATION_Old(sBGRA* dst, uint32_t col, uint8_t w);
void mixSATURATION_Old(sBGRA* dst, uint32_t col, uint8_t w);

}  // namespace zv
