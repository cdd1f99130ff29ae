// The older selection slots: a row of paper-sized 8-bit selection images with a
// small preview each. Only legacy polygon cut and fill packets use them; the live
// selection is the document's mask list.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pixels/TTC.h"
#include "pixels/channel.h"
#include "pixels/exUtils.h"

namespace zv {

enum TBoolMode : uint8_t { BM_EQL, BM_ADD, BM_SUB, BM_XOR, BM_AND };

struct TSelect {
  std::unique_ptr<TChannel> image;
  std::unique_ptr<TTC> preview;
  bool disabled = true;
};

class TSelectMng {
 public:
  static constexpr int32_t kSlotCount = 32;
  TSelectMng(int32_t width, int32_t height);

  void Resize(int32_t width, int32_t height);
  bool InitSelect(int32_t index);
  void ResizeSelectPreview(int32_t index, int32_t width, int32_t height);
  void ClearSelect(int32_t, int32_t, int32_t, int32_t, int32_t) {}
  void CombineSelect(const TChannel& figure, TChannel& target, bool disabled, TBoolMode bm);
  void UpdateSelect(int32_t index);
  void EventSelectPoly(int32_t index, const sPos* p, int32_t num, TBoolMode bm);
  void EventSelectDisabled(int32_t index);

  const TSelect& Select() const { return slot(m_activeSelect); }
  TChannel* SelectImage() const { return slot(m_activeSelect).image.get(); }
  TTC* SelectPreview(int32_t index) const { return valid(index) ? slot(index).preview.get() : nullptr; }
  bool SelectDisabled(int32_t index) const { return !valid(index) || slot(index).disabled; }
  bool SelectOn(int32_t x, int32_t y) const;
  int32_t ActiveSelect() const { return m_activeSelect; }
  sSize size() const { return {m_width, m_height}; }

 private:
  static bool valid(int32_t i) { return i >= 0 && i < kSlotCount; }
  const TSelect& slot(int32_t i) const { return m_select[size_t(i)]; }
  TSelect& slot(int32_t i) { return m_select[size_t(i)]; }
  // Draws a figure into a cleared channel, combines it and updates the slot.
  template <class Draw>
  void figure(int32_t index, TBoolMode bm, Draw draw);

  int32_t m_width, m_height;
  int32_t m_activeSelect = 0;
  std::array<TSelect, kSlotCount> m_select;
};

}  // namespace zv
