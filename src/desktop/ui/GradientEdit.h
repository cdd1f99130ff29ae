// The bar of the gradient editor: the gradient over a checkerboard and a diamond handle
// under each colour stop. Clicks beside the handles add a stop with the colour the
// gradient has there, handles are dragged between their neighbours and dropped off the
// bar to delete them, and two neighbours can be joined into one hard edge. The first and
// last stops always exist at 0 and 1.
#pragma once
#include <QWidget>
#include <functional>
#include <vector>

#include "brush/Gradient.h"
#include "ui/ColorManager.h"
#include "ui/MemoryGraphic.h"

namespace zv {


enum TGradientEditPosType : uint8_t { gepCustom, gepForeground, gepBackground };
enum TGradientEditUnion : uint8_t { geuNone, geuLeft, geuRight };
enum TGradientEditCommand : uint8_t { gecSelect, gecAdd };

struct TGradientEditPos {
  float FPosition = 0;
  TGradientEditPosType FType = gepCustom;
  TColorPickerValue FColor{};
  float FOpaque = 1;
  bool FUnionRight = false;
};

class TGradientEdit : public QWidget {
  Q_OBJECT
 public:
  explicit TGradientEdit(QWidget* parent = nullptr);
  int Capacity = 256;
  TColorPickerValue Foreground = PickerValueFromRGB(0, 0, 0), Background = PickerValueFromRGB(1, 1, 1);
  int Count() const { return int(FStops.size()); }
  bool IsValidIndex(int i) const { return i >= 0 && i < Count(); }
  const TGradientEditPos* GetItem(int i) const { return IsValidIndex(i) ? &FStops[size_t(i)] : nullptr; }
  void SetItem(int i, const TGradientEditPos& item);
  int SelectIndex() const { return FSelectIndex; }
  void SetSelectIndex(int v);
  bool GetPosition(float& v, int i) const { return get(i, [&](const TGradientEditPos& s) { v = s.FPosition; }); }
  bool GetType(TGradientEditPosType& v, int i) const { return get(i, [&](const TGradientEditPos& s) { v = s.FType; }); }
  bool GetColor(TColorPickerValue& v, int i) const { return get(i, [&](const TGradientEditPos& s) { v = s.FColor; }); }
  bool GetOpaque(float& v, int i) const { return get(i, [&](const TGradientEditPos& s) { v = s.FOpaque; }); }
  bool SetPosition(int i, float v);
  void GetRange(int i, float& mn, float& mx) const;
  bool SetType(TGradientEditPosType t, int i);
  bool SetColor(const TColorPickerValue& c, int i);
  bool SetOpaque(int i, float v);
  bool CanMove(int i) const { return i > 0 && i < Count() - 1; }
  void GetSibling(int& left, int& right, int i, int& partner) const;
  TGradientEditUnion GetUnion(int i) const;
  bool CanUnionRight(int i) const;
  bool CanUnionLeft(int i) const { return CanUnionRight(i - 1); }
  bool UnionRight(int i);
  bool UnionLeft(int i);
  void DisUnion(int i);
  bool MoveCenter(int i);
  void FlipPosition();
  bool CanSplit(int i, int n) const;
  bool Split(int i, int n);
  bool CopyColor(int i, int j);
  bool ExchangeColor(int i, int j);
  int AddStop(bool select, float p);
  bool RemoveStop(int i);
  void SetColorSlotGroup(const CColorSlotGroup& g);
  bool GetColorSlotGroup(CColorSlotGroup& g) const;

  TGradientEditCommand GetCommandType(int X) const;
  int GetNearestIndex(int X) const;
  int HandleX(int i) const;
  int InnerWidth() const { return FInnerRect.Right - FInnerRect.Left; }
  // The colour of a stop as drawn (blue in the low byte), alpha from its opacity.
  TColor32 StopColor(int i) const;
  const TMemoryGraphic& Image() const { return FImage; }
  const TMemoryGraphic& Strip() const { return FWork; }
  std::function<void(TGradientEdit*)> OnChange;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  template <class F>
  bool get(int i, F f) const {
    i = fix(i);
    if (!IsValidIndex(i)) return false;
    f(FStops[size_t(i)]);
    return true;
  }
  int fix(int i) const { return IsValidIndex(i) ? i : FSelectIndex; }
  void changed(bool fire = true);
  void layout();
  void render();
  void drawHandles();
  std::vector<TGradientEditPos> FStops;
  TMemoryGraphic FImage, FWork;
  TRect FInnerRect{6, 0, 25, 17};
  int FSelectIndex = 0, FLastX = 0;
  bool FDragging = false, FInvalid = false;
};

}  // namespace zv
