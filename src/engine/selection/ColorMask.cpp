/*
 * Scores the pixels of an image against a list of picked colours and writes the result as
 * selection values. setParam must come before Rendering, which adds or subtracts the weights from
 * colorRangeWeight pixel by pixel. It starts from the values dest already holds, so a caller
 * wanting a fresh result clears dest first.
 */
#include "selection/ColorMask.h"

#include <algorithm>

#include "pixels/ColorMath.h"
#include "pixels/mask2.h"

namespace zv {

// With range 50, r2 is 5000: distance 5000 gives 255, 6250 gives x = 0.25 and so 128, 7500 gives
// 0. Returning 255 from x = 0.5 up keeps the product below 256, within the byte.
uint8_t colorRangeWeight(int32_t d, int32_t r2) {
  if (r2 <= 0) return d == 0 ? 255 : 0;
  const float x = 1.5f - float(d) / float(r2);
  if (x <= 0.0f) return 0;
  if (x >= 0.5f) return 255;
  return uint8_t(int32_t(x * 512.0f));
}

void CColorMask::setParam(const SColorMask& param, const TMTC* src, TPoint ofs, const CMaskData* mask,
                          TChannel* dest) {
  m_mode = param.mode;
  m_src = src;
  m_mofs = ofs;
  m_mask = mask;
  m_dest = dest;
}

bool CColorMask::Rendering(const SPicCol* pPicCol, int32_t cnt) {
  m_selectCnt = m_lowCnt = m_highCnt = 0;
  if (!m_src || !m_dest || !m_src->isEnable() || !m_dest->isEnable()) return false;
  if (m_src->width() != m_dest->width() || m_src->height() != m_dest->height()) return false;
  if (cnt < 0 || (cnt > 0 && !pPicCol)) return false;
  const bool masked = m_mask && m_mask->hasMask();
  for (int32_t y = 0; y < m_src->height(); ++y) {
    const sBGRA* s = m_src->pixel(0, y);
    uint8_t* o = m_dest->byteAt(0, y);
    for (int32_t x = 0; x < m_src->width(); ++x) {
      // Pixels outside the selection keep their value in dest and enter no counter.
      if (masked && m_mask->effectMask(x + m_mofs.x, y + m_mofs.y, 255) == 0) continue;
      const sBGRA p = s[x];
      if (p.A <= 1) {
        ++m_lowCnt;
        continue;
      }
      // The running value is clamped after each colour, so order counts: from 0, adding 255 and
      // then subtracting 200 gives 55, the reverse gives 255.
      int32_t b = o[x];
      for (int32_t i = 0; i < cnt; ++i) {
        const SPicCol& c = pPicCol[i];
        int32_t v = colorRangeWeight(colorDistanceSq(p, sBGRA::fromU32(c.col)), 2 * c.range * c.range);
        // A partly transparent pixel counts up to double, so its edge is not lost.
        if (v > 0 && v < 255 && p.A != 255) v = std::min(255, v + v * (255 - p.A) / 255);
        if (c.sign) {
          b += v;
          if (b > 254) b = 255;
        } else {
          b -= v;
          if (b < 1) b = 0;
        }
      }
      o[x] = uint8_t(b);
      if (b > 1) ++m_selectCnt;
      if (b < 2) ++m_lowCnt;
      if (b == 255) ++m_highCnt;
    }
  }
  return true;
}

// With a box of 192, 4000 x 1000 gives 192 x 48, while the short side of 1920 x 5 would truncate
// to 0 and is raised to 1.
sSize colorRangePreviewSize(int32_t w, int32_t h, int32_t box) {
  if (w <= 0 || h <= 0 || box <= 0) return {0, 0};
  const int64_t lng = std::max(w, h), shr = std::min(w, h);
  const int32_t s = std::max<int32_t>(1, int32_t(double(shr) / double(lng) * box));
  return w >= h ? sSize{box, s} : sSize{s, box};
}

}  // namespace zv
