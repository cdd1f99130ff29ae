#include "selection/SelectMng.h"

#include <algorithm>
#include <cmath>

namespace zv {

// ---------------------------------------------------------------- ants

void TAnts::SetPosition(int32_t ofsx, int32_t ofsy, float rot, float mul) {
  m_ofsx = ofsx;
  m_ofsy = ofsy;
  m_rot = rot;
  m_mul = mul;
}

bool TAnts::addEdge(const TAntsBuf& e) {
  if (int32_t(m_antbuf.size()) >= kAntsBufCapacity) return false;
  m_antbuf.push_back(e);
  return true;
}

void TAnts::RotatePoint(float& x, float& y, float mul, float rot) {
  const float mx = mul * x, my = mul * y;
  x = std::cos(rot) * mx - std::sin(rot) * my;
  y = std::sin(rot) * mx + std::cos(rot) * my;
}

void TAnts::DrawEdgeLine(IAntsCanvas& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  dc.line(x0, y0, x1, y1, 0);
  if (std::abs(x0 - x1) > std::abs(y0 - y1))
    dc.line(x0, y0 + 1, x1, y1 + 1, 0xFFFFFFu);
  else
    dc.line(x0 + 1, y0, x1 + 1, y1, 0xFFFFFFu);
}

void TAnts::PutRegion(IAntsCanvas& dc, uint32_t cn) const {
  if (m_antbuf.empty()) return;
  const int32_t n = int32_t(m_mul);
  for (const TAntsBuf& e : m_antbuf) {
    if (!e.ifRow) continue;
    if (m_rot != 0.0f) {
      const float hx = float(m_limitx / 2), hy = float(m_limity / 2);
      float x0 = float(e.x) - hx, y0 = float(e.y) - hy, x1 = x0, y1 = y0 + 1;
      RotatePoint(x0, y0, m_mul, m_rot);
      RotatePoint(x1, y1, m_mul, m_rot);
      DrawEdgeLine(dc, int32_t(x0 + hx), int32_t(y0 + hy), int32_t(x1 + hx), int32_t(y1 + hy));
      continue;
    }
    const int32_t d = e.x == m_limitx ? 1 : 0;
    const int32_t bx = int32_t(float(e.x) * m_mul), by = int32_t(float(e.y) * m_mul);
    for (int32_t i = 0; i <= n; ++i) dc.setPixel(bx + m_ofsx - d, by + m_ofsy + i, dash(int64_t(by) + i, cn));
  }
  if (m_rot != 0.0f) return;
  for (const TAntsBuf& e : m_antbuf) {
    if (e.ifRow) continue;
    const int32_t d = e.y == m_limity ? 1 : 0;
    const int32_t bx = int32_t(float(e.x) * m_mul), by = int32_t(float(e.y) * m_mul);
    for (int32_t i = 0; i <= n; ++i) dc.setPixel(bx + m_ofsx + i, by + m_ofsy - d, dash(int64_t(bx) + i, cn));
  }
}

// ---------------------------------------------------------------- slots

TSelectMng::TSelectMng(int32_t width, int32_t height) : m_width(width), m_height(height) {
  for (auto& s : m_select) s.ants = std::make_unique<TAnts>();
  InitSelect(0);
  ClearSelect(0, 0, 0, width, height);
}

void TSelectMng::Resize(int32_t width, int32_t height) {
  m_width = width;
  m_height = height;
  for (int32_t i = 0; i <= m_activeSelect; ++i)
    if (slot(i).image) slot(i).image->Resize(width, height);
  InitSelect(m_activeSelect);
  ClearSelect(m_activeSelect, 0, 0, width, height);
}

bool TSelectMng::InitSelect(int32_t index) {
  if (!valid(index)) return false;
  TSelect& s = slot(index);
  s.image = std::make_unique<TChannel>(m_width, m_height);
  s.ants = std::make_unique<TAnts>();
  s.preview = std::make_unique<TTC>(false);
  ResizeSelectPreview(index, m_width, m_height);
  s.disabled = true;
  return true;
}

void TSelectMng::ResizeSelectPreview(int32_t index, int32_t width, int32_t height) {
  if (!valid(index) || !slot(index).preview) return;
  int32_t pw = 48, ph = 48;
  if (width > height) {
    const float s = 48.0f / float(width);
    ph = int32_t(double(height) * double(s)) + 1;  // the single-precision factor, unrounded product
  } else if (height > 0) {
    const float s = 48.0f / float(height);
    pw = int32_t(double(width) * double(s)) + 1;
  }
  slot(index).preview->Resize(pw, ph);
  slot(index).preview->fillAll(0xFFFFFFFFu);
}

void TSelectMng::CopySelect(int32_t index, int32_t target) {
  if (!valid(index) || !valid(target) || index == target) return;
  TSelect& s = slot(index);
  TSelect& t = slot(target);
  if (s.image && t.image) s.image->Blt(*t.image, 0, 0);
  if (s.preview && t.preview) s.preview->bltEx(*t.preview, 0, 0, 255);
  if (t.image) t.ants->GetRegion(*t.image);
  t.disabled = s.disabled;
}

void TSelectMng::CombineSelect(const TChannel& figure, TChannel& target, bool, TBoolMode) {
  // Every combine mode replaces the selection.
  figure.Blt(target, 0, 0);
}

void TSelectMng::UpdateSelect(int32_t index) {
  TSelect& s = slot(index);
  if (s.image) s.ants->GetRegion(*s.image);
  if (s.preview) s.preview->fillAll(0xFF000000u);
}

bool TSelectMng::EventSelectStock(int32_t index) {
  if (!valid(index) || m_maxSelect + 1 >= kSlotCount) return false;
  InitSelect(m_maxSelect + 1);
  ++m_maxSelect;
  CopySelect(index, m_maxSelect);
  EventSelectDisabled(index);
  m_activeSelect = index;
  return true;
}

void TSelectMng::EventSelectActive(int32_t index) {
  if (index >= 0 && index <= m_maxSelect) m_activeSelect = index;
}

template <class Draw>
void TSelectMng::figure(int32_t index, TBoolMode bm, Draw draw) {
  if (!valid(index) || !slot(index).image || !slot(0).image) return;
  TChannel tmp(slot(0).image->size());
  if (!tmp.isEnable() && slot(0).image->isEnable()) return;
  draw(tmp);
  CombineSelect(tmp, *slot(index).image, slot(index).disabled, bm);
  UpdateSelect(index);
  slot(index).disabled = false;
}

void TSelectMng::EventSelectRect(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 TBoolMode bm) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  figure(index, bm, [&](TChannel& c) {
    sBox b{x1, y1, int32_t(int64_t(x2) - x1), int32_t(int64_t(y2) - y1)};
    if (b.w > 0 && b.h > 0) c.fillBox(b, 255);
  });
}

void TSelectMng::EventSelectPoly(int32_t index, const sPos* p, int32_t num, TBoolMode bm) {
  if (!p || num < 1) return;
  figure(index, bm, [&](TChannel& c) {
    std::vector<sPos> pts(p, p + num);
    pts.push_back(p[0]);  // DrawPolygon closes the path in the extra slot
    c.DrawPolygon(pts.data(), num);
  });
}

void TSelectMng::EventSelectAll(int32_t index) {
  if (!valid(index) || !slot(index).image) return;
  TSelect& s = slot(index);
  s.image->PixelFill(255);
  s.ants->GetRegion(*s.image);
  if (s.preview) s.preview->fillAll(0xFFFFFFFFu);
  s.disabled = false;
}

void TSelectMng::EventSelectDisabled(int32_t index) {
  if (!valid(index) || !slot(index).image) return;
  TSelect& s = slot(index);
  s.disabled = true;
  s.image->PixelFill(0);
  if (s.preview) s.preview->fillAll(0xFFFFFFFFu);
}

bool TSelectMng::SelectOn(int32_t x, int32_t y) const {
  const TChannel* img = SelectImage();
  return img && img->isEnable() && img->PixelGet(x, y) != 0;
}

}  // namespace zv
