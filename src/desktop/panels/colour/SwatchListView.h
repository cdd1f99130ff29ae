// The owner-drawn list of colour swatches: each cell filled with its colour, the
// selected one framed in the inverted colour, names built from the colour. Unlike the
// other preset lists it keeps its manager: a list owns the one it is given, or borrows
// one (a pop-up's list showing its owner's swatches) and then never frees it.
#pragma once
#include <functional>
#include <memory>

#include "files/Swatch.h"
#include "ui/ColorManager.h"
#include "ui/zVListView.h"

namespace zv {

class TSwatchListView : public TzVListView {
  Q_OBJECT
 public:
  explicit TSwatchListView(QWidget* parent = nullptr);
  ~TSwatchListView() override;

  TSwatchMngr* Manager() const { return FManager; }
  // Takes the manager over (null is ignored); the one held before is freed if owned.
  void Attach(std::unique_ptr<TSwatchMngr> m);
  // Shows a manager that someone else owns; it is never freed here.
  void AttachShared(TSwatchMngr* m);
  // Hands the manager out (null when it was borrowed) and starts a fresh empty one.
  std::unique_ptr<TSwatchMngr> Detach();

  int GetItemCount() const override { return FManager->ItemCount(); }
  TListViewItemTypes GetItemType(int) const override { return LviType(lviFixedName); }
  std::u16string GetItemName(int AIndex) const override;
  TColor32 GetItem(int AIndex) const { return FManager->GetColor(AIndex); }
  void SetItem(int AIndex, TColor32 c);
  TColor32 SelectColor() const;
  void SetSelectColor(TColor32 c);

  bool CreateItem(bool Updt) override;
  bool CreateItem(TColor32 Initial, bool Updt);
  bool EditItemValue(int AIndex) override;
  bool InsertItem(int AIndex, TColor32 c, bool Updt);
  bool DeleteItem(int Dst, bool Updt) override;
  bool PutItem(int Dst, bool Updt) override;
  bool DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) override;
  bool Modified() const override { return FManager->Modified(); }
  void SetModified(bool v) override { FManager->SetModified(v); }
  void SetItemSize(TSize s) override;
  void SetSupportCommand(TListViewCommandTypes c) override;
  // Cell and grid sizes into the manager (its files keep them).
  void SyncManagerSizes();

  std::function<void(TSwatchListView*, TColor32&)> OnPutItem;
  std::function<void(TSwatchListView*)> OnChangeManager;

  bool CreatePopupForm() override;
  bool DestroyPopupForm() override;

 protected:
  void DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex, TListViewItemStatus State) override;
  void resizeEvent(QResizeEvent* e) override;
  TColor32 DoPutItem();

 private:
  void moveLastIndex(int v);
  std::unique_ptr<TSwatchMngr> FOwned;
  TSwatchMngr* FManager = nullptr;
  TColor32 FSelectItem = 0xFF000000u;
};

// The text a swatch shows as its name and hint.
std::u16string SwatchName(TColor32 c);
// The colour dialog the list opens; replaceable so that a test can answer for the user.
extern std::function<bool(TColorPickerValue&)> SwatchPickerDialog;

}  // namespace zv
