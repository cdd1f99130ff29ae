// The mask panel's list: one row per named selection mask of the attached document, the
// active mask being the selection. A modifier click, or the menu of a right click,
// combines the clicked mask into the active one.
#pragma once
#include <functional>

#include "panels/doc/DocListView.h"

namespace zv {

class CMaskData;

// Shift+Alt intersect (3), Shift add (1), Alt subtract (2), Ctrl copy (0); -1 for none.
int MaskCombineKind(Qt::KeyboardModifiers m);

class TMaskListView : public TDocListView {
  Q_OBJECT
 public:
  explicit TMaskListView(QWidget* parent = nullptr);

  void Attach(TDrawWindow* AWindow) override;
  CMaskData* GetItemRef(int row) const;
  CMaskData* GetSelectItemRef() const;

  bool CanMoveItem(int Dst, int Src) override;
  bool CanAppendItem(TzVListView* SrcView, int Src) override;
  bool CanInsertItem(int Dst, TzVListView* SrcView, int Src) override;
  bool CanDeleteItem(int Dst) override;
  bool CanDuplicateItem(int Dst, TzVListView* SrcView, int Src) override;
  int GetItemCount() const override;
  TListViewItemTypes GetItemType(int) const override { return GateItemType(); }
  std::u16string GetItemName(int row) const override;
  void SetItemName(int row, const std::u16string& AName) override;
  void SetItemSize(TSize s) override;
  bool CreateItem(bool) override { return false; }
  bool MoveItem(int Dst, int Src, bool Updt) override;
  bool DeleteItem(int Dst, bool Updt) override;
  using TzVListView::DuplicateItem;
  bool DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) override;
  bool EditItemValue(int row) override;
  int SelectIndex() const override;
  void SetSelectIndex(int row) override;
  // Combines mask `row` into the active one; false when refused or it failed.
  bool CombineInto(int row, int kind);

  // The mask properties dialog (the program's; none in tests).
  std::function<bool(TDrawWindow&)> OnMaskInfo;
  // Shows the four combination captions at a global point and answers the chosen
  // position (0..3) or -1; by default a pop-up menu.
  std::function<int(QPoint)> ChooseCombine;

 protected:
  void DrawPreviewIcon(TMemoryGraphic& g, const TRect& r, int row, TListViewItemStatus) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  bool rowEditable(int row) const { return CanEdit() && IsValidIndex(row); }
};

}  // namespace zv
