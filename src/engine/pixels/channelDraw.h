// Drawing on an 8-bit channel: the free routines that go with the TChannel drawing
// methods (discs on a 5 x 5 sub-pixel grid, spans with ends anti-aliased to 1/64
// pixel, the polygon filler built on them, growing and edge walks).
#pragma once
#include <cstdint>

#include "pixels/channel.h"

namespace zv {

struct SPutContext;

// The channel pixel routine: (context, channel, x, y, weight, value). It tests (x, y)
// against the channel itself. The put context carries it (pixels/pixelPut.h): the
// brush engine installs it when it prepares a stroke; without one the operations that
// use it draw nothing.
using fptrChannelPixelFunc = void (*)(const SPutContext& k, TChannel* ch, int32_t x, int32_t y, uint8_t weight,
                                      uint8_t value);

// Coverage of pixel px by a span centred at c64 with half-length h64 (both in
// 1/64 pixel), scaled to v: v when the pixel lies wholly inside, else v times the
// number of its 64 sub-positions closer to the centre than h64, shifted right by 6.
int32_t spanCoverage(int32_t c64, int32_t px, int32_t v, int32_t h64);

// The modify routine of the magic wand without anti-aliasing: interior bytes become 255.
void setInteriorFull(uint8_t* p, bool edge);

}  // namespace zv
