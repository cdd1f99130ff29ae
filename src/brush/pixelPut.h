// The process-wide put state of the pen renderer: the per-pixel routines that the
// drawing primitives hand every covered pixel to, the current put routines behind
// them, and the fall-off table of round dabs. The brush engine installs its own
// routines at every stroke start; until then the plain forwarders below stand in.
// Main thread only: nothing here is guarded.
#pragma once
#include <cstdint>

#include "pixels/gutil.h"
#include "pixels/pixel.h"

namespace zv {

// Per-pixel routines: (pixel or byte address, x, y, weight 0..255, value or colour).
// x and y are the pixel's position in its image; the routines test no bounds.
using fptrSetPixelEx1 = void (*)(uint8_t* p, int32_t x, int32_t y, uint8_t weight, uint8_t value);
using fptrSetPixelEx4 = void (*)(sBGRA* p, int32_t x, int32_t y, uint8_t weight, uint32_t colour);
// The current 8-bit put: (byte, value, weight).
using fptrChannelPut = void (*)(uint8_t* p, uint8_t value, uint8_t weight);

// Forwards the byte to the current channel put.
void SetPixel1ViaCallback(uint8_t* p, int32_t x, int32_t y, uint8_t weight, uint8_t value);
// Forwards (pixel, colour, weight) to the current 32-bit put; no bounds test.
void SetPixel4ViaCallback(sBGRA* p, int32_t x, int32_t y, uint8_t weight, uint32_t colour);
// The current 32-bit put that SetPixel4ViaCallback forwards to (blendPixel until
// a stroke installs its own).
void setCurrentPixelPut4(fptrPixelPut4core fn);
fptrPixelPut4core currentPixelPut4();

// Never lowers a byte: p becomes max(p, value * weight / 255).
void PutChannelMax(uint8_t* p, uint8_t value, uint8_t weight);

struct SPixelPutState {
  fptrSetPixelEx1 pixel1 = SetPixel1ViaCallback;  // the installed 8-bit per-pixel routine
  fptrSetPixelEx4 pixel4 = SetPixel4ViaCallback;  // the installed 32-bit per-pixel routine
  fptrChannelPut channelPut = PutChannelMax;      // the current 8-bit put
};
SPixelPutState& pixelPutState();

// Round dabs read their coverage from here: entry trunc(distance / radius * 2047),
// a coverage 0 .. 255 * 65536 in 16.16 fixed point. Zero until the brush engine fills it.
constexpr int32_t kFallOffEntries = 2048;
int32_t* fallOffTable();

}  // namespace zv
