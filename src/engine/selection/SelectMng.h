// The older selection slots: a row of paper-sized 8-bit selection images with a
// small preview and an outline painter each. Only legacy polygon cut and fill
// packets use them; the live selection is the document's mask list.
//
// TAnts keeps the outline as unit edges and walks them into dashed pixels or
// lines; the desktop program supplies the canvas they are drawn on.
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

// One unit edge at pixel (x, y): with ifRow the left side of the pixel, else its top side.
struct TAntsBuf {
  int32_t x, y;
  bool ifRow;
};
inline constexpr int32_t kAntsBufCapacity = 65536;

// Where the ants are drawn: the desktop program's surface.
class IAntsCanvas {
 public:
  virtual ~IAntsCanvas() = default;
  virtual void setPixel(int32_t x, int32_t y, uint32_t rgb) = 0;
  // A one-pixel line, both ends included.
  virtual void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) = 0;
};

class TAnts {
 public:
  void SetPosition(int32_t ofsx, int32_t ofsy, float rot, float mul);
  // Collects no edges: the slots' outlines are never shown.
  void GetRegion(const TChannel&) {}
  void PutRegion(IAntsCanvas& dc, uint32_t cn) const;
  static void RotatePoint(float& x, float& y, float mul, float rot);
  static void DrawEdgeLine(IAntsCanvas& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  // Refused past kAntsBufCapacity edges.
  bool addEdge(const TAntsBuf& e);
  void setLimit(int32_t w, int32_t h) {
    m_limitx = w;
    m_limity = h;
  }
  int32_t count() const { return int32_t(m_antbuf.size()); }

 private:
  static uint32_t dash(int64_t k, uint32_t cn) { return (k + cn) % 5 < 3 ? 0xFFFFFFu : 0u; }
  std::vector<TAntsBuf> m_antbuf;
  int32_t m_limitx = 0, m_limity = 0;
  int32_t m_ofsx = 0, m_ofsy = 0;
  float m_rot = 0, m_mul = 1;
};

struct TSelect {
  std::unique_ptr<TChannel> image;
  std::unique_ptr<TTC> preview;
  std::unique_ptr<TAnts> ants;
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
  void CopySelect(int32_t index, int32_t target);
  void CombineSelect(const TChannel& figure, TChannel& target, bool disabled, TBoolMode bm);
  void UpdateSelect(int32_t index);
  // False (nothing changes) when every slot is in use.
  bool EventSelectStock(int32_t index);
  void EventSelectActive(int32_t index);
  void EventSelectRect(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TBoolMode bm);
  void EventSelectPoly(int32_t index, const sPos* p, int32_t num, TBoolMode bm);
  void EventSelectAll(int32_t index);
  void EventSelectDisabled(int32_t index);

  const TSelect& Select() const { return slot(m_activeSelect); }
  TChannel* SelectImage() const { return slot(m_activeSelect).image.get(); }
  TTC* SelectPreview(int32_t index) const { return valid(index) ? slot(index).preview.get() : nullptr; }
  bool SelectDisabled(int32_t index) const { return !valid(index) || slot(index).disabled; }
  bool SelectOn(int32_t x, int32_t y) const;
  int32_t ActiveSelect() const { return m_activeSelect; }
  int32_t MaxSelect() const { return m_maxSelect; }
  sSize size() const { return {m_width, m_height}; }

 private:
  static bool valid(int32_t i) { return i >= 0 && i < kSlotCount; }
  const TSelect& slot(int32_t i) const { return m_select[size_t(i)]; }
  TSelect& slot(int32_t i) { return m_select[size_t(i)]; }
  // Draws a figure into a cleared channel, combines it and updates the slot.
  template <class Draw>
  void figure(int32_t index, TBoolMode bm, Draw draw);

  int32_t m_width, m_height;
  int32_t m_maxSelect = 0;
  int32_t m_activeSelect = 0;
  std::array<TSelect, kSlotCount> m_select;
};

}  // namespace zv
