// The layer panel's list: one row per raster layer, text layer and layer set of the
// attached document, bottom row = bottom layer. A set's row is its end entry; the
// members of a collapsed set have none. Eyes, links, set folding, selection, the
// visibility drag and reordering by drag and drop all end in the document's recorded
// commands, each one undo step.
#pragma once
#include <memory>
#include <vector>

#include "document/layers/Layer.h"
#include "pixels/pixelPut.h"
#include "panels/doc/DocListView.h"

namespace zv {

class CLayerData;

enum TLayerListDragMode : uint8_t { dmVisible, dmLink, dmLayerImage, dmLayerMask, dmNone };

// Where a press on a row lands.
enum class eLayerRowZone : uint8_t { none, eye, link, image, maskLink, mask, text };

// Nesting indent per layer-set level of a list type.
int LayerSetIndent(TListViewType t);
// The row's sheet colour (opaque); lscNone gives the button face.
TColor32 LayerSheetColor(const TLayerSheetColorInfo& info);
// "%1.0f%%" of opacity x 100 / 255.
std::u16string LayerOpacityText(uint8_t opacity);
// Fits a w x h preview into a side x side cell, keeping its aspect (integer arithmetic).
TSize FitPreview(int w, int h, int side);

class TLayerListView : public TDocListView {
  Q_OBJECT
 public:
  explicit TLayerListView(QWidget* parent = nullptr);
  ~TLayerListView() override;

  void Attach(TDrawWindow* AWindow) override;
  TDrawWindow* Detach() override;

  // ---- rows and layers ----
  int RowLayer(int row) const;  // the layer index of a row
  int LayerRow(int layer) const;
  CLayerData* GetItemRef(int row) const;
  CLayerData* GetSelectItemRef() const;
  TLayerListDragMode DragMode() const { return FDragMode; }


  // ---- keyboard ----
  bool InsertActiveLayerPrev();
  bool InsertActiveLayerNext();
  void SelectPreviousVisible();
  void SelectNextVisible();

  // ---- the list's operations ----
  using TzVListView::CanDropItem;
  using TzVListView::CanMoveItem;
  bool CanDropItem(int Dst, int Src, bool AIsUpper);
  bool CanMoveItem(int Dst, int Src) override;
  bool CanMoveItem(int Dst, int Src, bool AIsUpper);
  bool CanAppendItem(TzVListView* SrcView, int Src) override;
  bool CanInsertItem(int Dst, TzVListView* SrcView, int Src) override;
  bool CanDeleteItem(int Dst) override;
  bool CanDuplicateItem(int Dst, TzVListView* SrcView, int Src) override;
  int GetItemCount() const override;
  TListViewItemTypes GetItemType(int) const override { return GateItemType(); }
  TListViewItemStatus GetItemState(int row) const override;
  std::u16string GetItemName(int row) const override;
  void SetItemName(int row, const std::u16string& AName) override;
  void SetItemSize(TSize s) override;
  bool CreateItem(bool) override { return false; }
  bool DeleteItem(int Dst, bool Updt) override;
  bool MoveItem(int Dst, int Src, bool Updt) override;
  using TzVListView::DuplicateItem;
  bool DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) override;
  bool EditItemValue(int row) override;
  int SelectIndex() const override;
  void SetSelectIndex(int row) override;
  // The layer properties dialog (the program's; none in tests).
  std::function<bool(TDrawWindow&)> OnLayerInfo;

  // ---- press zones and drag rows (item-area coordinates) ----
  eLayerRowZone ZoneAt(int X, int Y) const;
  int GetDropRowAt(int X, int Y);
  int DropRow() const { return FDropRow; }
  bool IsCursorUpper() const { return FIsCursorUpper; }
  bool IsDropUpper() const { return FIsDropUpper; }

  void DragOver(TzVListView* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TzVListView* Source, int X, int Y) override;

 protected:
  void DrawListItem(const TRect& R, int row, TListViewItemStatus State) override;
  void DrawTextItem(const TRect& R, int row, TListViewItemStatus State) override;
  void DrawDragPos(int) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  bool leftDown(QMouseEvent* e, bool dbl);
  void visibilityPress(int layer);
  void setLayerVisibleLive(int layer, bool vis);
  void finishVisibilityDrag();
  void drawPreviewCell(const TRect& sq, const TMTC* pic, int fw, int fh, TColor32 border, bool drawBorder,
                       bool opaque = false);
  void drawThumbArea(int x, const TRect& R, int row, TListViewItemStatus State);
  int thumbLeft(int row) const;
  bool linkedForRow(int layer, bool textType) const;
  int setEndBegin(int end) const;
  void afterStructure(bool ok);

  TLayerListDragMode FDragMode = dmNone;
  bool FIsCursorUpper = false, FIsDropUpper = false;
  int FDropRow = -1;
  std::unique_ptr<std::vector<uint8_t>> FBackup;
  std::vector<uint8_t> FTargetList;
  bool FVisible = false;
  TEditMode FEditTarget = emLayerImage;
  int FPressRow = -1;
};

}  // namespace zv
