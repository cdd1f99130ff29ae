/*
 * Keeps a fixed row of selection slots, each an 8-bit image with a small preview and a disabled
 * flag. A polygon is drawn into a scratch channel and copied over the slot's image, after which
 * the preview turns black and the slot is enabled; disabling zeroes the image and turns the
 * preview white. Slot 0 needs an image before anything can be drawn, since scratch channels take
 * their size from it, and the constructor provides it.
 */
#include "selection/SelectMng.h"

#include <new>
#include <vector>

namespace zv {

// ---------------------------------------------------------------- slots

TSelectMng::TSelectMng(int32_t width, int32_t height) : m_width(width), m_height(height) {
  InitSelect(0);
  ClearSelect(0, 0, 0, width, height);
}

// The active slot's contents do not survive: after the loop InitSelect gives it a new image and
// preview and marks it disabled.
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
  s.preview = std::make_unique<TTC>(false);
  ResizeSelectPreview(index, m_width, m_height);
  s.disabled = true;
  return true;
}

void TSelectMng::ResizeSelectPreview(int32_t index, int32_t width, int32_t height) {
  if (!valid(index) || !slot(index).preview) return;
  int32_t pw = 48, ph = 48;
  // The longer side gets 48; the other is scaled, truncated and raised by one, so a thin image
  // still has a row or column: 192 x 100 gives 48 x 26. Equal sides take the second branch, so 192
  // x 192 gives 49 x 48.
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

void TSelectMng::CombineSelect(const TChannel& figure, TChannel& target, bool, TBoolMode) {
  // Every combine mode replaces the selection.
  figure.Blt(target, 0, 0);
}

void TSelectMng::UpdateSelect(int32_t index) {
  TSelect& s = slot(index);
  if (s.preview) s.preview->fillAll(0xFF000000u);
}

template <class Draw>
void TSelectMng::figure(int32_t index, TBoolMode bm, Draw draw) {
  if (!valid(index) || !slot(index).image || !slot(0).image) return;
  TChannel tmp(slot(0).image->size());
  // A figure drawn into nothing would leave the slot as it was, as if it were drawn.
  if (!tmp.isEnable() && slot(0).image->isEnable()) throw std::bad_alloc();
  draw(tmp);
  CombineSelect(tmp, *slot(index).image, slot(index).disabled, bm);
  UpdateSelect(index);
  slot(index).disabled = false;
}

void TSelectMng::EventSelectPoly(int32_t index, const sPos* p, int32_t num, TBoolMode bm) {
  if (!p || num < 1) return;
  figure(index, bm, [&](TChannel& c) {
    std::vector<sPos> pts(p, p + num);
    pts.push_back(p[0]);  // DrawPolygon closes the path in the extra slot
    c.DrawPolygon(pts.data(), num);
  });
}

void TSelectMng::EventSelectDisabled(int32_t index) {
  if (!valid(index) || !slot(index).image) return;
  TSelect& s = slot(index);
  s.disabled = true;
  s.image->PixelFill(0);
  if (s.preview) s.preview->fillAll(0xFFFFFFFFu);
}

// Looks at the active slot's pixels, not at its disabled flag; EventSelectDisabled zeroes the
// image, so a slot it disabled reads as unselected.
bool TSelectMng::SelectOn(int32_t x, int32_t y) const {
  const TChannel* img = SelectImage();
  return img && img->isEnable() && img->PixelGet(x, y) != 0;
}

}  // namespace zv
