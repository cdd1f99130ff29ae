/*
 * Forwards covered pixels to replaceable 8-bit and 32-bit put routines held as process-wide state,
 * and keeps the shared fall-off table.
 */
#include "brush/pixelPut.h"

#include "pixels/ColorMath.h"

namespace zv {

SPixelPutState& pixelPutState() {
  // Made on the first call, so it is ready even during static initialisation elsewhere.
  static SPixelPutState state;
  return state;
}

void SetPixel1ViaCallback(uint8_t* p, int32_t, int32_t, uint8_t weight, uint8_t value) {
  pixelPutState().channelPut(p, value, weight);
}

namespace {
fptrPixelPut4core g_currentPut4 = blendPixel;
}  // namespace

// Null restores blendPixel, so SetPixel4ViaCallback() can call the pointer without a test.
void setCurrentPixelPut4(fptrPixelPut4core fn) { g_currentPut4 = fn ? fn : blendPixel; }
fptrPixelPut4core currentPixelPut4() { return g_currentPut4; }

void SetPixel4ViaCallback(sBGRA* p, int32_t, int32_t, uint8_t weight, uint32_t colour) {
  g_currentPut4(p, colour, weight);
}

void PutChannelMax(uint8_t* p, uint8_t value, uint8_t weight) {
  // value * weight <= 65025, where (x * 32897) >> 23 is exactly x div 255.
  const uint8_t v = uint8_t((uint32_t(value) * weight * 32897u) >> 23);
  if (v > *p) *p = v;
}

int32_t* fallOffTable() {
  static int32_t table[kFallOffEntries] = {};
  return table;
}

}  // namespace zv
