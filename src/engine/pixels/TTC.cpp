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

void fillSpan(TMTC& img, int32_t y, int32_t x0, int32_t x1, const sBGRA& c) {
  if (y < 0 || y >= img.height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, img.width() - 1);
  for (int32_t x = x0; x <= x1; ++x) putColour(img, x, y, c);
}

// A one-pixel line including both end points.
void drawPlainLine(TMTC& img, TPoint a, TPoint b, const sBGRA& c) {
  const int64_t dx = std::llabs(int64_t(b.x) - a.x), dy = -std::llabs(int64_t(b.y) - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = a.x, y = a.y;
  for (;;) {
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) putColour(img, int32_t(x), int32_t(y), c);
    if (x == b.x && y == b.y) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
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
  if (!m_pBuffer || !m_pTable) {
    freeMembers();
    debugWrite("TTC::Resize: caught an exception!\n");
    return false;
  }
  m_dwWidth = w;
  m_dwHeight = h;
  for (int32_t r = 0; r < h; ++r) m_pTable[r] = int64_t(w) * (int64_t(h) - r - 1) * 4;
  return true;
}

bool TTC::makeDC(int32_t w, int32_t h) {
  if (isEnable() && FMakeDC && w == m_dwWidth && h == m_dwHeight) return true;
  freeMembers();
  FMakeDC = true;
  return Resize(w, h);
}

void TTC::Flip2HWND(TDisplayTarget& hw, int32_t x, int32_t y, bool Autosize) const {
  if (!isEnable()) return;
  const sBox whole{0, 0, m_dwWidth, m_dwHeight};
  if (!Autosize) {
    hw.present(*this, whole, {x, y, m_dwWidth, m_dwHeight});
    return;
  }
  const sSize client = hw.clientSize();
  if (client == size())
    hw.present(*this, whole, whole);
  else
    hw.present(*this, whole, {0, 0, client.x, client.y});
}

void TTC::Flip2PAINTBOX(TDisplayTarget& pb, int32_t x, int32_t y, bool Autosize) const {
  Flip2HWND(pb, x, y, Autosize);
}

void TTC::Flip2HDC(TDisplayTarget& dc, int32_t x, int32_t y) const { Flip2HWND(dc, x, y, false); }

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
      switch (rop) {
        case SRCCOPY: c = sv; break;
        case SRCPAINT: c = dv | sv; break;
        case SRCAND: c = dv & (sv | 0xFF000000u); break;
        case SRCINVERT: c = dv ^ sv; break;
        default: return false;
      }
      d[i] = sBGRA::fromU32((c & 0x00FFFFFFu) | (dv & 0xFF000000u));
    }
  }
  return true;
}

void TTC::drawFrame(const sRect& R, uint32_t col) {
  if (!FMakeDC || !isEnable() || R.x0 >= R.x1 || R.y0 >= R.y1) return;
  const sBGRA c = screenColour(col);
  fillSpan(*this, R.y0, R.x0, R.x1 - 1, c);
  fillSpan(*this, R.y1 - 1, R.x0, R.x1 - 1, c);
  for (int32_t y = std::max(R.y0, 0); y < std::min(R.y1, m_dwHeight); ++y) {
    putColour(*this, R.x0, y, c);
    putColour(*this, R.x1 - 1, y, c);
  }
}

void TTC::fillTriangle(const sPos pos[3], uint32_t color) {
  if (!FMakeDC || !isEnable()) return;
  const sBGRA c = screenColour(color);
  // The inside: on each row, the pixels between the edges' crossings.
  const int32_t top = std::max({std::min({pos[0].y, pos[1].y, pos[2].y}), 0});
  const int32_t bottom = std::min({std::max({pos[0].y, pos[1].y, pos[2].y}), m_dwHeight - 1});
  for (int32_t y = top; y <= bottom; ++y) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int e = 0; e < 3; ++e) {
      const sPos& a = pos[e];
      const sPos& b = pos[(e + 1) % 3];
      if ((y < a.y && y < b.y) || (y > a.y && y > b.y)) continue;
      if (a.y == b.y) {
        lo = std::min({lo, double(a.x), double(b.x)});
        hi = std::max({hi, double(a.x), double(b.x)});
        continue;
      }
      const double x = a.x + double(b.x - a.x) * (y - a.y) / double(b.y - a.y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (lo <= hi) {
      const double l = std::max(std::ceil(lo), -1.0), h = std::min(std::floor(hi), double(m_dwWidth));
      if (l <= h) fillSpan(*this, y, int32_t(l), int32_t(h), c);
    }
  }
  // The outline, drawn by the pen of the same colour.
  for (int e = 0; e < 3; ++e) drawPlainLine(*this, pos[e], pos[(e + 1) % 3], c);
}

bool TTC::drawText(TTCTextPainter* painter, const void* font, const sBox& box, const std::u16string& str,
                   uint32_t frmt) {
  if (!FMakeDC || !isEnable() || !painter) return false;
  if (frmt == 0) frmt = DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_END_ELLIPSIS;
  return painter->drawText(*this, font, box, str, frmt);
}

int32_t bltDIB(const TMTC& img, TDisplayTarget& dc, int32_t x, int32_t y) {
  if (!img.isEnable()) return 0;
  // Either orientation: the target reads rows through the table, row 0 on top.
  dc.present(img, {0, 0, img.width(), img.height()}, {x, y, img.width(), img.height()});
  return img.height();
}

}  // namespace zv
