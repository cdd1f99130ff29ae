// The owner-drawn list of screen tones and bitmap patterns of one tone set (never
// owned). Each thumbnail is the tone's own preview multiplied onto the cell.
#pragma once
#include <functional>

#include "brush/Pattern.h"
#include "ui/zVListView.h"

namespace zv {

class TToneListView : public TzVListView {
  Q_OBJECT
 public:
  explicit TToneListView(QWidget* parent = nullptr);
  ~TToneListView() override;

  CToneMngr* Manager() const { return FManager; }
  void Attach(CToneMngr* m);
  CToneMngr* Detach();

  int GetItemCount() const override { return FManager ? FManager->count() : 0; }
  bool IsValidIndex(int i) const override { return FManager && FManager->isValidIndex(i); }
  int IndexOf(const CPat8* tone) const;
  CPat8* GetItemRef(int i) const { return IsValidIndex(i) ? FManager->getPattern(i) : nullptr; }
  void SetItem(int i, const CPat8& item);
  CPat8* GetSelectItemRef() const;
  CPat8* AliasRef() const;
  void SetAliasAttr(TPoint offset, int scale, bool invert);
  std::u16string GetItemName(int i) const override;
  void SetItemName(int i, const std::u16string& name) override;
  TListViewItemTypes GetItemType(int) const override { return 0; }
  int SelectIndex() const override;
  void SetSelectIndex(int v) override;
  bool AppendItem(std::unique_ptr<CPat8> item, bool Updt);
  bool InsertItem(int i, std::unique_ptr<CPat8> item, bool Updt);
  bool CanDeleteItem(int Dst) override;
  bool DeleteItem(int Dst, bool Updt) override;
  bool DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) override;
  bool CreateItem(bool Updt) override;
  bool EditItemValue(int AIndex) override;
  void SetSupportCommand(TListViewCommandTypes c) override;
  bool Modified() const override { return FManager ? FManager->Modified() : TzVListView::Modified(); }
  void SetModified(bool v) override;

  std::function<void(TToneListView*)> OnChangeManager;
  // Heard each time the selection is applied (a pop-up's strip follows it).
  std::function<void()> OnSelectionApplied;
  static std::function<bool(TToneListView*, bool create)> RunEditor;

  bool CreatePopupForm() override;
  bool DestroyPopupForm() override;

 protected:
  void DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex, TListViewItemStatus State) override;

 private:
  void setLastIndexQuietly(int v);
  CToneMngr* FManager = nullptr;
  TMTC FWork;
};

// A copy of a tone as its own kind (a screen tone stays a screen tone).
std::unique_ptr<CPat8> CopyTone(const CPat8& src);

}  // namespace zv
