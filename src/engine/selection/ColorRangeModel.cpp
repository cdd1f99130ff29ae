/*
 * Keeps the picked colours and a small preview of the selection they make. Picks and resets change
 * the list and set the update flags; UpdatePreview later renders through CColorMask, either from
 * scratch or by laying the last colour over the values already in m_alpha. That shortcut handles
 * one new colour, so UpdatePreview has to run between picks in the plus and minus modes.
 */
#include "selection/ColorRangeModel.h"

#include <algorithm>

#include "pixels/ColorMath.h"
#include "pixels/channelResample.h"

namespace zv {

CColorRangeModel::SRemembered& CColorRangeModel::remembered() {
  static SRemembered r;
  return r;
}

// Both buffers get the same size because Rendering refuses a source and an output that differ.
bool CColorRangeModel::SetSource(const TMTC& src) {
  if (!src.isEnable() || src.width() <= 0 || src.height() <= 0) return false;
  const sSize ps = colorRangePreviewSize(src.width(), src.height());
  if (!m_src.Resize(ps.x, ps.y) || !m_alpha.Resize(ps.x, ps.y)) return false;
  if (!FilterSmallenHQ(src, m_src)) return false;
  m_alpha.PixelFill(0);
  RequestFullUpdate();
  return true;
}

void CColorRangeModel::append(uint32_t col, bool add) {
  m_cols.push_back(SPicCol{col, uint8_t(add), uint8_t(std::clamp(m_tolerance, 1, 255)), 0});
  m_last = col;
}

void CColorRangeModel::ResetColors(uint32_t drawColor) {
  m_cols.clear();
  append(drawColor, true);
  if (m_alpha.isEnable()) m_alpha.PixelFill(0);
  RequestFullUpdate();
}

CColorRangeModel::ePick CColorRangeModel::Pick(sBGRA c) {
  if (c.A == 0) return ePick::none;
  const bool add = m_mode != modeMinus;
  const uint32_t col = c.u32();
  ePick what = ePick::added;
  if (m_mode == modeNomal) {
    m_cols.clear();
    m_update = m_updateAll = true;
  } else {
    // Alpha is masked off, so 0xFF336699 and 0x80336699 count as the same colour. The sense must
    // match too, so one colour can stand in the list once to add and once to subtract.
    const auto same = [&](const SPicCol& e) {
      return (e.col & 0xFFFFFFu) == (col & 0xFFFFFFu) && bool(e.sign) == add;
    };
    const auto it = std::find_if(m_cols.begin(), m_cols.end(), same);
    if (it != m_cols.end()) {
      // Erasing before the size test lets a repeated colour into a full list, as 256 entries fall
      // to 255. Its old weight is already clamped into m_alpha and cannot be taken out again,
      // hence the full update.
      m_cols.erase(it);
      m_updateAll = true;
      what = ePick::replaced;
    }
    if (int32_t(m_cols.size()) >= kMaxPicCol) return ePick::full;
  }
  append(col, add);
  m_update = true;
  return what;
}

void CColorRangeModel::SetTolerance(int32_t r) {
  m_tolerance = std::clamp(r, 1, 255);
  if (!m_cols.empty()) m_cols.back().range = uint8_t(m_tolerance);
}

SColorMask CColorRangeModel::Param() const {
  SColorMask p;
  initColorMask(p);
  p.cnt = int32_t(m_cols.size());
  p.isVRAM = uint8_t(m_target != 0);
  return p;
}

void CColorRangeModel::UpdatePreview() {
  if (!m_update && !m_updateAll) return;
  if (!m_src.isEnable()) return;
  CColorMask cm;
  const SColorMask prm = Param();
  cm.setParam(prm, &m_src, {0, 0}, nullptr, &m_alpha);
  // Rendering builds on what m_alpha holds, so a full pass must start from 0.
  if (m_updateAll || m_mode == modeNomal) m_alpha.PixelFill(0);
  if (m_updateAll)
    cm.Rendering(m_cols.data(), int32_t(m_cols.size()));
  else if (!m_cols.empty())
    cm.Rendering(&m_cols.back(), 1);
  m_update = m_updateAll = false;
}

void CColorRangeModel::RenderPreviewImage(int32_t view, TMTC& out) const {
  if (!m_src.isEnable() || !out.Resize(m_src.width(), m_src.height())) return;
  for (int32_t y = 0; y < m_src.height(); ++y) {
    const sBGRA* s = m_src.pixel(0, y);
    const uint8_t* a = m_alpha.byteAt(0, y);
    sBGRA* d = out.pixel(0, y);
    for (int32_t x = 0; x < m_src.width(); ++x) {
      if (view == 0) {
        d[x] = sBGRA{a[x], a[x], a[x], 255};
        continue;
      }
      d[x] = view == 1 ? sBGRA{255, 255, 255, 255} : sBGRA{0, 0, 0, 255};
      // The source's own alpha is replaced by 255, leaving a[x] as the weight of the pixel.
      blendPixel(&d[x], s[x].u32() | 0xFF000000u, a[x]);
    }
  }
}

}  // namespace zv
