// The 32-bit pixel and the routine types every blit, brush and blend shares.
#pragma once
#include <cstdint>
#include <cstring>

namespace zv {

// Four bytes in memory order blue, green, red, alpha; read as a little-endian
// 32-bit value the colour is 0xAARRGGBB. Alpha 0 counts as transparent.
struct sBGRA {
  uint8_t B, G, R, A;

  static sBGRA fromU32(uint32_t c) {
    sBGRA p;
    std::memcpy(&p, &c, 4);
    return p;
  }
  uint32_t u32() const {
    uint32_t c;
    std::memcpy(&c, this, 4);
    return c;
  }
  friend bool operator==(const sBGRA& a, const sBGRA& b) { return a.u32() == b.u32(); }
};
static_assert(sizeof(sBGRA) == 4, "sBGRA must be packed into 4 bytes");

using psBGRA = sBGRA*;
using TColor32 = uint32_t;  // an sBGRA read as one 32-bit value

// Put routines: change one destination pixel by a colour with a weight 0..255.
using fptrPixelPut4core = void (*)(sBGRA* dst, uint32_t col, uint8_t w);
// The 8-bit counterpart, for masks and single channels.
using fptrMixPixel1 = void (*)(uint8_t* dst, uint8_t a);

// The byte index of a component inside an sBGRA pixel.
enum TChannelType : uint8_t { ctBlue = 0, ctGreen = 1, ctRed = 2, ctAlpha = 3 };

// Layer blend modes; these ordinals are stored in documents and recordings.
enum TLayerMode : uint8_t {
  LM_MUL = 0,
  LM_ADD,
  LM_SUB,
  LM_STD,
  LM_SCR,
  LM_OVLY,
  LM_HARDLIGHT,
  LM_SOFTLIGHT,
  LM_DIF,
  LM_EXCLUSION,
  LM_DARK,
  LM_LIGHT,
  LM_BURN,
  LM_DODGE,
  LM_HUE,
  LM_SATURATION,
  LM_COLOR,
  LM_LUMINOSITY,
  LM_SUBNEG,
  LM_LINEARLIGHT,
  LM_VIVIDLIGHT,
  LM_PINLIGHT,
  LM_PASSTHROUGH,
  LM_COUNT
};
static_assert(LM_LINEARLIGHT == 19 && LM_VIVIDLIGHT == 20 && LM_PINLIGHT == 21 && LM_PASSTHROUGH == 22);

}  // namespace zv
