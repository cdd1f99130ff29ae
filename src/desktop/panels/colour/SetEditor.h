// What the gradient and tone editors share: one set's list on the left, attached to the
// set and remembered in the profile by its display type, the set's path under it, the
// set commands (revert, append, replace, save) that reload the list, the number fields
// that report to the form, and the flag that keeps the form's own updates from
// counting as edits.
#pragma once
#include <QAction>
#include <QDialog>
#include <cstdint>
#include <string>

#include "panels/presets/PresetEditor.h"
#include "panels/presets/PresetPopup.h"
#include "ui/ModCtrls.h"

namespace zv {

template <class TMngr, class TList>
class TFormSetEditor : public TFormPresetEditor {
 public:
  // A control or number model that changed (null: none, rebuild from all controls).
  virtual void ValueChange(const void* Sender) = 0;
  // The list's selection changed: the controls load the selected item.
  virtual void ListViewChange() = 0;

  TList* FList = nullptr;

 protected:
  // listType: the profile's record of the list's display type.
  TFormSetEditor(TMngr& mngr, CAppProfile* profile, int32_t CAppProfile::*listType, QWidget* parent)
      : TFormPresetEditor(parent), FMngr(mngr), FProfile(profile), FListType(listType) {
    layOutWide();
  }
  ~TFormSetEditor() override {
    Destroying = true;
    if (FList) FList->OnChange = nullptr;
  }

  // Makes the set's list in the list area, and its preview's place; wires the set commands.
  void attachList() {
    FList = new TList(this);
    FList->SetListType(lvListS);
    FList->SetSupportCommand(LvCmd(lvcSelect) | LvCmd(lvcDrag) | LvCmd(lvcDrop));
    FList->setGeometry(BoxListView->geometry());
    FList->Attach(&FMngr);
    FList->OnChange = [this](TzVListView*) { ListViewChange(); };
    for (QAction* a : {MenuSetRevert, MenuSetAppend, MenuSetOpen})
      connect(a, &QAction::triggered, this, [this, a] { MenuSetLoadClick(a); });
    connect(MenuSetSave, &QAction::triggered, this, [this] {
      saveSet();
      UpdatePathLabel();
    });
  }
  // A number field at (x, y) that edits n; a change of n reports to ValueChange.
  TNumEdit* numEdit(QWidget* parent, TNumMngr& n, int x, int y, const char* fmt) {
    auto* e = new TNumEdit(parent);
    e->setGeometry(x, y, 48, 22);
    e->SetFormatString(fmt);
    e->SetAssociate(&n);
    n.OnChange = [this, &n](TNumMngr*) { ValueChange(&n); };
    return e;
  }
  // Sets the updating flag until the returned guard goes out of scope.
  struct TUpdating {
    bool& flag;
    ~TUpdating() { flag = false; }
  };
  [[nodiscard]] TUpdating updating() {
    FValueUpdate = true;
    return TUpdating{FValueUpdate};
  }

  // The set commands' own loading and saving; false when the load was cancelled.
  virtual bool loadSet(bool revert, bool append) = 0;
  virtual void saveSet() = 0;

  void MenuSetLoadClick(QAction* sender) {
    if (!loadSet(sender == MenuSetRevert, sender == MenuSetAppend)) return;
    if (sender == MenuSetAppend)
      FList->UpdateDisplayPosition(true);
    else
      FList->SelectItem(0, true);
    UpdatePathLabel();
  }
  void LoadSettings() override {
    if (FProfile) applyListType(FList, FProfile->*FListType);
  }
  void SaveSettings() override {
    if (FProfile) FProfile->*FListType = FList->ListType();
  }
  TzVListView* GetListView() const override { return FList; }
  void UpdatePathLabel() override { showPath(FMngr.LastPath(), FMngr.Modified()); }
  std::string GetPath() const override { return FMngr.LastPath(); }

  TMngr& FMngr;
  CAppProfile* FProfile;
  bool FValueUpdate = false, Destroying = false;

 private:
  int32_t CAppProfile::*FListType;
};

// The modal editor of mngr's set; whether it ended with OK.
template <class TForm, class TMngr>
bool ShowSetEditor(TMngr& mngr) {
  TForm f(mngr, PresetPopupProfile());
  return f.ShowModal() == QDialog::Accepted;
}
// Duplicates the list's selected item to its end, then edits; the duplicate's result.
template <class TForm, class TList>
bool ShowSetCreator(TList& list) {
  const bool ok = list.DuplicateItem(&list, list.ItemCount(), list.SelectIndex(), true);
  if (list.Manager()) ShowSetEditor<TForm>(*list.Manager());
  return ok;
}
// What a set's list runs for its editor (create: duplicate the selection first).
template <class TForm, class TList>
bool RunSetEditor(TList* list, bool create) {
  if (create) return ShowSetCreator<TForm>(*list);
  return list->Manager() && ShowSetEditor<TForm>(*list->Manager());
}

}  // namespace zv
