// The owner-drawn list of gradient presets of one gradient set (never owned): previews
// over a checkerboard, the common attributes that every gradient without its own
// follows, and the set's working copy of the current gradient (the alias) that the
// tool paints with and the gradient editor edits.
#pragma once
#include <functional>

#include "files/GradientSet.h"
#include "ui/zVListView.h"

namespace zv {

enum TGradientType : uint8_t { gtStandard, gtRadial, gtCircular };

class TGradientListView : public TzVListView {
  Q_OBJECT
 public:
  explicit TGradientListView(QWidget* parent = nullptr);
  ~TGradientListView() override;

  CGradMngr* Manager() const { return FManager; }
  void Attach(CGradMngr* m);
  CGradMngr* Detach();

  // The set's common attributes while attached (the list's own without a set).
  SGradAttr CommonAttr() const;
  TGradientType CommonType() const {
    return TGradientType(CommonAttr().gradType < gtMaxNum ? CommonAttr().gradType : 0);
  }
  bool CommonInfinity() const { return CommonAttr().gradRep == grEndless; }
  void SetCommonAttr(const SGradAttr& a);

  CGradObj* AliasRef() const { return FManager ? FManager->getCurModGrad() : nullptr; }
  CColorSlotGroup* AliasCSGRef() const { return AliasRef() ? AliasRef()->getColorSlotGroup() : nullptr; }
  SGradAttr AliasAttr() const;
  void SetAliasAttr(const SGradAttr& a);

  int GetItemCount() const override { return FManager ? FManager->count() : 0; }
  bool IsValidIndex(int i) const override { return FManager && FManager->isValidIndex(i); }
  CGradObj* GetItemRef(int i) const { return IsValidIndex(i) ? FManager->getGrad(i) : nullptr; }
  void SetItem(int i, const CGradObj& item);
  CGradObj* GetSelectItemRef() const;
  std::u16string GetItemName(int i) const override;
  void SetItemName(int i, const std::u16string& name) override;
  TListViewItemTypes GetItemType(int i) const override;
  int SelectIndex() const override;
  void SetSelectIndex(int v) override;
  bool AppendItem(std::unique_ptr<CGradObj> item, bool Updt);
  bool InsertItem(int i, std::unique_ptr<CGradObj> item, bool Updt);
  bool CanMoveItem(int Dst, int Src) override;
  bool CanInsertItem(int Dst, TzVListView* SrcView, int Src) override;
  bool CanDeleteItem(int Dst) override;
  bool DeleteItem(int Dst, bool Updt) override;
  bool DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) override;
  bool CreateItem(bool Updt) override;
  bool EditItemValue(int AIndex) override;
  void SetSupportCommand(TListViewCommandTypes c) override;
  bool Modified() const override { return FManager ? FManager->Modified() : TzVListView::Modified(); }
  void SetModified(bool v) override;
  // Recolours every gradient's foreground and background stops (0xAARRGGBB colours).
  bool SetColor(uint32_t Foreground, uint32_t BackGround);

  std::function<void(TGradientListView*)> OnChangeManager;
  // Heard each time the selection is applied (a pop-up's strip follows it).
  std::function<void()> OnSelectionApplied;
  // The editor the list opens (create: after duplicating the selection).
  static std::function<bool(TGradientListView*, bool create)> RunEditor;

  bool CreatePopupForm() override;
  bool DestroyPopupForm() override;

 protected:
  void DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex, TListViewItemStatus State) override;

 private:
  void setLastIndexQuietly(int v);
  SGradAttr ownCommonAttr() const;
  CGradMngr* FManager = nullptr;
  TMTC FWork;
  TGradientType FCommonType = gtStandard;
  bool FCommonRound = false, FCommonInfinity = false;
  int FCommonRepeat = 1;
};

}  // namespace zv
