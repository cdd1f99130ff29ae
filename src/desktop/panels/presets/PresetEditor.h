// The base of the modal preset editors (brushes and nibs, gradients, tones): the list
// area, the preview area, the set's path label, the drop-down menu of list commands
// (duplicate, delete, display type) and set commands (revert, append, save, replace),
// wheel scrolling of the list anywhere over the dialog, and an apply button that
// stores the edit without closing. Each editor names its list and set and attaches its
// own handlers to the set commands.
#pragma once
#include <QMenu>
#include <QToolButton>
#include <array>
#include <string>

#include "ui/PopBase.h"
#include "ui/TabStrip.h"
#include "ui/zVListView.h"

namespace zv {

class CAppProfile;

class TFormPresetEditor : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormPresetEditor(QWidget* parent = nullptr);
  // LoadSettings, the modal run, SaveSettings.
  int ShowModal();
  TzVListView* ListView() const { return GetListView(); }
  // The apply button: the path label shows the change and apply waits for the next one.
  virtual void ButtonOKClick();
  void MenuItemDuplicateClick();
  void MenuItemDeleteClick();
  void MenuDispClick(TListViewType t);
  // Enables and ticks the menu for the list as it is now.
  void PopupPopup();
  // The display item of a list type (text, icons S/M/L, lists S/M/L); null for others.
  QAction* MenuDispOf(TListViewType t) const;

  QWidget *BoxListView, *BoxPreview;
  TPathLabel* LblPath;
  QToolButton* Menu;
  QMenu* Popup;
  QAction *MenuItemDuplicate, *MenuItemDelete, *MenuSetRevert, *MenuSetAppend, *MenuSetSave, *MenuSetOpen;
  std::array<QAction*, 7> MenuDisp{};

 protected:
  virtual void LoadSettings() {}
  virtual void SaveSettings() {}
  virtual TzVListView* GetListView() const { return nullptr; }
  virtual void UpdatePathLabel() {}
  virtual std::string GetPath() const { return {}; }
  void showPath(const std::string& path, bool modified);
  // The wide form of the gradient and tone editors: the list and its preview on the
  // left, the editing controls right of them, the path and menu under the list.
  void layOutWide();
  // The list takes the stored type when it supports it; a stored type it does not
  // support (or none) leaves it as it is.
  static void applyListType(TzVListView* l, int stored);
  void wheelEvent(QWheelEvent* e) override;
};

}  // namespace zv
