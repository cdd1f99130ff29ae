// Selection by colour range: every pixel of a source image gets a selection value from
// its colour distance to each picked colour, raised by colours picked to add and
// lowered by colours picked to subtract, limited to the current selection when there
// is one. The dialog collects the colours; the document command and the player run
// the same engine at full size.
#pragma once
#include <cstdint>
#include <vector>

#include "pixels/channel.h"
#include "pixels/exUtils.h"

namespace zv {

class CMaskData;

// One picked colour: 8 bytes in this order, as the recording stores them.
struct SPicCol {
  uint32_t col;    // sBGRA order: blue in the low byte
  uint8_t sign;    // 1 adds, 0 subtracts
  uint8_t range;   // the tolerance, 1..255
  uint16_t resv2;  // 0
};
static_assert(sizeof(SPicCol) == 8);
constexpr int32_t kMaxPicCol = 256;

// The head of the colour list: 20 bytes in this order; the reserved fields stay 0.
struct SColorMask {
  int32_t cnt;
  uint8_t isVRAM, resv0;  // isVRAM: sample the visible picture instead of the layer
  uint16_t resv1;
  int32_t mode;
  uint32_t resv2, resv3;
};
static_assert(sizeof(SColorMask) == 20);
inline void initColorMask(SColorMask& p) {
  p = SColorMask{0, 0, 0, 0, 0, 0, 0};
}

// The weight of a colour at squared RGB distance d for r2 = 2 * range * range: 255
// up to d = r2, falling linearly to 0 at d = 1.5 * r2 (x = 1.5 - d / r2 in single
// precision, trunc(x * 512) between).
uint8_t colorRangeWeight(int32_t d, int32_t r2);

class CColorMask {
 public:
  // src: the sampled image; mask: the current selection or null, read at a source
  // pixel's position plus ofs; dest: the output values, the size of src. None owned.
  void setParam(const SColorMask& param, const TMTC* src, TPoint ofs, const CMaskData* mask, TChannel* dest);
  // Applies cnt colours in order on top of dest's current values. False without a
  // source and an output of its size.
  bool Rendering(const SPicCol* pPicCol, int32_t cnt);
  uint32_t SelectCount() const { return m_selectCnt; }

 private:
  int32_t m_mode = 0;
  int32_t m_range = 0;
  const TMTC* m_src = nullptr;
  TChannel* m_dest = nullptr;
  const CMaskData* m_mask = nullptr;
  TPoint m_mofs{0, 0};
  uint32_t m_selectCnt = 0, m_lowCnt = 0, m_highCnt = 0;
};

// The side lengths of a preview of a w x h source inside a square of `box` pixels,
// keeping the aspect: the longer side is box, the shorter trunc(short / long * box),
// never below 1 (a very thin source still gets a visible row).
sSize colorRangePreviewSize(int32_t w, int32_t h, int32_t box = 192);

}  // namespace zv
