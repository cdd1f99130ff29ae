/*
 * Lays a 32-bit image out bottom-up in memory and draws copies, frames and text on it. Resize
 * allocates the pixels along with a table of row offsets, and the drawing code asks pixel() for
 * each position, so it can count y from the top of the picture. Copies, frames and text need
 * FMakeDC set and isEnable() true. Copies and frames change the colour bytes alone, while text is
 * passed on to the painter.
 */
#include "pixels/TTC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zv {

namespace {

// Screen colours hold red in the low byte; our pixels hold blue there.
sBGRA screenColour(uint32_t col) { return {uint8_t(col >> 16), uint8_t(col >> 8), uint8_t(col), 0}; }

void putColour(TMTC& img, int32_t x, int32_t y, const sBGRA& c) {
  if (!isInsideSize(x, y, img.width(), img.height())) return;
  sBGRA* p = img.pixel(x, y);
  p->B = c.B;
  p->G = c.G;
  p->R = c.R;
}

// Both ends are inclusive. A span wholly left or right of the image has x0 above x1 after the
// clamping, so the loop draws nothing.
void fillSpan(TMTC& img, int32_t y, int32_t x0, int32_t x1, const sBGRA& c) {
  if (y < 0 || y >= img.height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, img.width() - 1);
  for (int32_t x = x0; x <= x1; ++x) putColour(img, x, y, c);
}

}  // namespace

void TTC::initMembers() {
  TMTC::initMembers();
  FMakeDC = true;
}

void TTC::freeMembers() { TMTC::freeMembers(); }

bool TTC::Resize(int32_t x, int32_t y) {
  if (x == m_dwWidth && y == m_dwHeight) return true;
  freeMembers();
  const int32_t w = x < 2 ? 1 : x, h = y < 2 ? 1 : y;
  uint64_t bytes = 0;
  if (imageBytes(w, h, 4, bytes)) {
    m_pBuffer = allocPixels(bytes);
    if (m_pBuffer) m_pTable = allocTable(h);
  }
  // Either allocation may fail, so both are released together; the size fields are set only after
  // this point.
  if (!m_pBuffer || !m_pTable) {
    freeMembers();
    debugWrite("TTC::Resize: caught an exception!\n");
    return false;
  }
  m_dwWidth = w;
  m_dwHeight = h;
  // Row 0 gets the last row of the buffer: with w 10 and h 3 the offsets are 80, 40 and 0 bytes.
  for (int32_t r = 0; r < h; ++r) m_pTable[r] = int64_t(w) * (int64_t(h) - r - 1) * 4;
  return true;
}

bool TTC::copy(const TMTC& img, int32_t x, int32_t y, uint32_t rop) {
  if (!FMakeDC || !isEnable() || !img.isEnable()) return false;
  sPos p{x, y};
  sBox b{0, 0, img.width(), img.height()};
  if (!clipBltArea(size(), img.size(), p, b)) return false;
  for (int32_t j = 0; j < b.h; ++j) {
    const sBGRA* s = img.pixel(b.x, b.y + j);
    sBGRA* d = pixel(p.x, p.y + j);
    for (int32_t i = 0; i < b.w; ++i) {
      const uint32_t sv = s[i].u32() & 0x00FFFFFFu, dv = d[i].u32();
      uint32_t c;
      // An operation not listed here returns at the first pixel, before anything is written.
      switch (rop) {
        case SRCCOPY: c = sv; break;
        case SRCPAINT: c = dv | sv; break;
        case SRCAND: c = dv & (sv | 0xFF000000u); break;
        case SRCINVERT: c = dv ^ sv; break;
        default: return false;
      }
      // Whatever the operation did to the top byte is dropped and the destination's alpha put
      // back.
      d[i] = sBGRA::fromU32((c & 0x00FFFFFFu) | (dv & 0xFF000000u));
    }
  }
  return true;
}

void TTC::drawFrame(const sRect& R, uint32_t col) {
  if (!FMakeDC || !isEnable() || R.x0 >= R.x1 || R.y0 >= R.y1) return;
  const sBGRA c = screenColour(col);
  // x1 and y1 are exclusive: a rectangle from 0 to 10 paints columns 0 and 9.
  fillSpan(*this, R.y0, R.x0, R.x1 - 1, c);
  fillSpan(*this, R.y1 - 1, R.x0, R.x1 - 1, c);
  for (int32_t y = std::max(R.y0, 0); y < std::min(R.y1, m_dwHeight); ++y) {
    putColour(*this, R.x0, y, c);
    putColour(*this, R.x1 - 1, y, c);
  }
}

bool TTC::drawText(TTCTextPainter* painter, const void* font, const sBox& box, const std::u16string& str,
                   uint32_t frmt) {
  if (!FMakeDC || !isEnable() || !painter) return false;
  if (frmt == 0) frmt = DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_END_ELLIPSIS;
  return painter->drawText(*this, font, box, str, frmt);
}

}  // namespace zv
