// The nine built-in tool pictures and the spread picture: 32 x 32 images drawn
// the first time each is asked for and kept until the program ends. One that finds
// no memory is no picture (callers show none) and is drawn again when next asked for.
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

#include "brush/modedef2.h"
#include "pixels/channel.h"

namespace zv {

namespace {

constexpr int kIconSize = 32;

// Each picture is a tool shaft from the lower left to the upper right with a
// head of its own shape and colour; enough to tell the tools apart at a glance.
struct SIconLook {
  uint32_t shaft, head;  // 0xAARRGGBB
  int headShape;  // 0 point, 1 round brush, 2 drop, 3 block, 4 nozzle, 5 finger, 6 disc, 7 ring, 8 blade
};

const SIconLook kLooks[] = {
    {0xFF806040, 0xFF202020, 0}, {0xFF806040, 0xFF3070D0, 1}, {0xFF7090C0, 0xFF90B8F0, 2},
    {0xFFD06070, 0xFFF0D0D0, 3}, {0xFF808890, 0xFF404850, 4}, {0xFFE0B090, 0xFFF0C8A8, 5},
    {0xFF503020, 0xFF202020, 6}, {0xFF503020, 0xFFF0F0F0, 7}, {0xFF806040, 0xFFB0B8C0, 8},
};

void putIconPixel(TMTC& img, int x, int y, uint32_t c) {
  if (x >= 0 && y >= 0 && x < kIconSize && y < kIconSize) *img.pixel(x, y) = sBGRA::fromU32(c);
}

void iconDisc(TMTC& img, float cx, float cy, float r, uint32_t c, float inner = -1) {
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      if (d <= r && d >= inner) putIconPixel(img, x, y, c);
    }
}

std::unique_ptr<TMTC> draw(const SIconLook& look) {
  std::unique_ptr<TMTC> img(new (std::nothrow) TMTC(kIconSize, kIconSize));  // cleared: fully transparent
  if (!img || !img->isEnable()) return nullptr;
  for (int i = 4; i < 22; ++i)
    for (int w = -1; w <= 1; ++w) putIconPixel(*img, i + w, kIconSize - 1 - i, look.shaft);
  const float hx = 24, hy = 8;
  switch (look.headShape) {
    case 0:
      for (int i = 0; i < 6; ++i) putIconPixel(*img, 22 + i, 9 - i, look.head);
      break;
    case 1:
      iconDisc(*img, hx, hy, 5, look.head);
      break;
    case 2:
      iconDisc(*img, hx, hy + 2, 5, look.head);
      for (int i = 0; i < 5; ++i) putIconPixel(*img, int(hx), int(hy) - 3 - i, look.head);
      break;
    case 3:
      for (int y = 3; y < 13; ++y)
        for (int x = 19; x < 29; ++x) putIconPixel(*img, x, y, look.head);
      break;
    case 4:
      iconDisc(*img, hx, hy, 4, look.head);
      iconDisc(*img, hx + 4, hy - 4, 2, look.shaft);
      break;
    case 5:
      iconDisc(*img, hx, hy, 4, look.head);
      break;
    case 6:
      iconDisc(*img, hx, hy, 6, look.head);
      break;
    case 7:
      iconDisc(*img, hx, hy, 6, look.head, 3);
      break;
    default:
      for (int y = 2; y < 14; ++y)
        for (int x = 20; x < 30 - (y - 2) / 2; ++x) putIconPixel(*img, x, y, look.head);
      break;
  }
  return img;
}

// Slot 4 shows the blur picture of slot 2; it is not an image of its own. Slot 9 is the
// spread picture.
constexpr int kLookOfSlot[10] = {0, 1, 2, 3, 2, 4, 5, 6, 7, 8};

const TMTC* icon(int slot) {
  static std::array<std::unique_ptr<TMTC>, 9> drawn;  // by look
  static std::mutex lock;
  const int look = kLookOfSlot[slot];
  std::lock_guard<std::mutex> hold(lock);
  if (!drawn[size_t(look)]) {
    try {
      drawn[size_t(look)] = draw(kLooks[look]);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return drawn[size_t(look)].get();
}

}  // namespace

const TMTC* GetToolIcon(int index) {
  return index >= 0 && index < 9 ? icon(index) : nullptr;
}

const TMTC* GetSpreadToolIcon(int index) {
  return index == 0 ? icon(9) : nullptr;
}

const TMTC* GetPaintModeIcon(TPaintMode mode) {
  if (mode == pmBlur1) return GetToolIcon(4);
  switch (GetPaintToolOfMode(mode)) {
    case ptPencil:
      return GetToolIcon(0);
    case ptWaterColor:
      return GetToolIcon(1);
    case ptBlur:
      return GetToolIcon(2);
    case ptEraser:
      return GetToolIcon(3);
    case ptAirBrush:
      return GetToolIcon(5);
    case ptFingerTip:
      return GetToolIcon(6);
    case ptBurn:
      return GetToolIcon(7);
    case ptDodge:
      return GetToolIcon(8);
    case ptSpread:
      return GetSpreadToolIcon(0);
  }
  return nullptr;
}

}  // namespace zv
