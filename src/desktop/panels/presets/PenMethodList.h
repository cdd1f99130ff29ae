// The owner-drawn list of brush presets: all presets of a brush list, or only those of
// one pen method type, and the alias, a working brush set that mirrors the selected
// preset and reaches it only through SaveAlias.
#pragma once
#include <array>
#include <functional>
#include <memory>

#include "brush/penPresets.h"
#include "ui/zVListView.h"

namespace zv {

class TStroke;

enum TPenMethodListViewType : uint8_t { vtAll, vtByType, vtByTypeVersion };

// The two mappings of the type view for a list of preset types (255: none): manager
// index to type position, and type position to manager index.
int PenMethodTypeIndex(const std::vector<uint8_t>& types, uint8_t type, int mngrIndex);
int PenMethodMngrIndex(const std::vector<uint8_t>& types, uint8_t type, int k);

class TPenMethodListView : public TzVListView {
  Q_OBJECT
 public:
  explicit TPenMethodListView(QWidget* parent = nullptr);
  ~TPenMethodListView() override;

  void Attach(CPenMethodMngr* m, TStroke* stroke);
  CPenMethodMngr* Detach();
  CPenMethodMngr* Manager() const { return FManager; }
  TStroke* Stroke() const { return FStroke; }

  bool ShowAll() const { return FListViewType == vtAll; }
  void SetShowAll(bool v);
  TPaintLevel PaintLevel() const { return FPaintLevel; }
  TPaintMode PaintMode() const;
  void SetPaintMode(TPaintMode m);
  TPenMethodType PenMtdType() const { return FPenMtdType; }
  TPaintParam& AliasRef() { return *FAliasParam; }

  int GetTypeIndex(int mngrIndex) const;
  int GetMngrIndex(int k) const;
  CPenMethodObj* GetPenMtdObjRef(int AIndex) const;

  int GetItemCount() const override;
  bool IsValidIndex(int AIndex) const override;
  std::u16string GetItemName(int AIndex) const override;
  void SetItemName(int AIndex, const std::u16string& AName) override;
  TListViewItemTypes GetItemType(int) const override { return 0; }
  int SelectIndex() const override;
  void SetSelectIndex(int v) override;
  bool CreateItem(bool Updt) override;
  bool EditItemValue(int AIndex) override;
  bool CanDeleteItem(int Dst) override;
  bool DeleteItem(int Dst, bool Updt) override;
  using TzVListView::DuplicateItem;
  bool DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) override;
  bool InsertItem(int AIndex, std::unique_ptr<CPenMethodObj> Item, bool Updt);
  bool AppendItem(std::unique_ptr<CPenMethodObj> Item, bool Updt);
  bool Modified() const override;
  void SetModified(bool v) override;
  // The larger copy of the list that drops down from it.
  bool CreatePopupForm() override;
  bool DestroyPopupForm() override;

  bool SaveAlias();

  std::function<void(TPenMethodListView*)> OnChangeManager, OnChangePaintMode;
  // The brush editor's entries (set by the editor's unit): make a new preset, edit the
  // current one; true when the editor closed with OK.
  static std::function<bool(TPenMethodListView*)> ShowPenMethodCreator, ShowPenMethodEditor;

 protected:
  void DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex, TListViewItemStatus) override;

 private:
  std::vector<uint8_t> types() const;
  void setPenMtdType(TPenMethodType t);
  void readAlias(CPenMethodObj* m);
  void changed() { DoChange(); }

  TPaintLevel FPaintLevel = pl6;
  CPenMethodMngr* FManager = nullptr;
  TPenMethodType FPenMtdType = pmtPencil6;
  std::array<int32_t, 25> FPenMtdIndexs{};
  std::unique_ptr<TPaintParam> FAliasParam;
  TStroke* FStroke = nullptr;
  TPenMethodListViewType FListViewType = vtAll;
  bool FSelecting = false;
};

}  // namespace zv
