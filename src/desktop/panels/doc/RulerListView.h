// The ruler panel's list: one row per ruler of the attached document. Its selection is
// also the ruler's visibility: choosing a row makes that ruler active and shown,
// clicking the active, shown ruler again hides it and leaves no selection, and Alt
// toggles the visibility instead. UseSelectPreview tells that a ruler is selected.
#pragma once
#include <functional>

#include "panels/doc/DocListView.h"

namespace zv {

class TRulerData;

class TRulerListView : public TDocListView {
  Q_OBJECT
 public:
  explicit TRulerListView(QWidget* parent = nullptr);

  void Attach(TDrawWindow* AWindow) override;
  TRulerData* GetItemRef(int row) const;
  TRulerData* GetSelectItemRef() const;
  // The selection without any command or drawing (the tool window's refresh).
  void SetSelectPreviewIndex(int idx);
  void DeselectRuler();

  bool CanMoveItem(int Dst, int Src) override;
  int GetItemCount() const override;
  TListViewItemTypes GetItemType(int) const override { return GateItemType(); }
  std::u16string GetItemName(int row) const override;
  bool CreateItem(bool) override { return false; }
  bool DeleteItem(int, bool) override { return false; }
  bool MoveItem(int Dst, int Src, bool Updt) override;
  bool EditItemValue(int row) override;
  int SelectIndex() const override;
  void SetSelectIndex(int row) override;
  // Renames a ruler as the name box does on leaving it; one recorded step.
  bool RenameRuler(int row, const std::u16string& name);
  // Opens the name box over a row (an Alt-click on the ruler's name).
  bool EditItemName(int row) override;
  // The ruler options dialog (the program's; none in tests).
  std::function<bool(TDrawWindow&)> OnRulerOptions;

 protected:
  void DrawPreviewIcon(TMemoryGraphic& g, const TRect& r, int row, TListViewItemStatus) override;
  void DrawListItem(const TRect& R, int row, TListViewItemStatus State) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void NameEditExit() override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool FDeselectOnRelease = false;  // a press on the selected, shown ruler not yet a drag
};

}  // namespace zv
