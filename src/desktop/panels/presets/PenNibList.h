// The owner-drawn list of nib shapes of a nib list, with an optional alias nib shown as
// the first item; each thumbnail shows the tip, and a tip larger than its cell carries
// a label with its diameter.
#pragma once
#include <functional>
#include <memory>

#include "brush/penPresets.h"
#include "ui/zVListView.h"

namespace zv {

// The diameter label of a nib thumbnail of w x h: empty when the tip fits.
std::u16string NibSizeLabel(int w, int h, float realRadius);

class TPenNibListView : public TzVListView {
  Q_OBJECT
 public:
  explicit TPenNibListView(QWidget* parent = nullptr);
  ~TPenNibListView() override;

  void Attach(CPenShapeMngr* m);
  CPenShapeMngr* Detach();
  CPenShapeMngr* Manager() const { return FManager; }
  CPenShapeObj& AliasRef() { return *FAlias; }
  bool UseAlias() const { return FUseAlias; }
  void SetUseAlias(bool v);

  int GetItemCount() const override;
  bool IsValidIndex(int AIndex) const override;
  TListViewItemTypes GetItemType(int AIndex) const override;
  std::u16string GetItemName(int AIndex) const override;
  CPenShapeObj* GetItemRef(int AIndex) const;
  void SetItem(int AIndex, const CPenShapeObj& Item);
  CPenShapeObj* GetSelectItemRef() const;
  void SetAlias(const CPenShapeObj& Item, bool Select);
  int SelectIndex() const override;
  void SetSelectIndex(int v) override;
  bool AppendItem(std::unique_ptr<CPenShapeObj> Item, bool Updt);
  bool InsertItem(int AIndex, std::unique_ptr<CPenShapeObj> Item, bool Updt);
  bool CreateItem(bool Updt) override;
  bool CreateItem(const CPenShapeObj* CopyObj, bool Updt);
  bool EditItemValue(int AIndex) override;
  bool CanDeleteItem(int Dst) override;
  bool DeleteItem(int Dst, bool Updt) override;
  using TzVListView::DuplicateItem;
  bool DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) override;
  bool Modified() const override;
  void SetModified(bool v) override;
  // The larger copy of the list that drops down from it.
  bool CreatePopupForm() override;
  bool DestroyPopupForm() override;

  std::function<void(TPenNibListView*)> OnChangeManager, OnDeletion;
  // The nib editor's entries (set by the editor's unit).
  static std::function<bool(TPenNibListView*, const CPenShapeObj*)> ShowPenNibCreator;
  static std::function<bool(TPenNibListView*)> ShowPenNibEditor;

 protected:
  void DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex, TListViewItemStatus State) override;

 private:
  int mngrIndex(int pos) const { return FUseAlias ? pos - 1 : pos; }

  CPenShapeMngr* FManager = nullptr;
  bool FUseAlias = false;
  std::unique_ptr<CPenShapeObj> FAlias;
  bool FAliasSelected = true;
  TMemoryGraphic FNibWork;
};

}  // namespace zv
