// The frame the gradient and tone editors share: the list on the left, the preview
// and the set's path under it, the set menu (revert, append, open, save), an apply
// button that stores the edit without closing and a close button that ends the dialog
// with OK.
#pragma once
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "ui/PopBase.h"
#include "ui/TabStrip.h"

namespace zv {

class TPresetEditorShell : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TPresetEditorShell(QWidget* parent = nullptr);
  QRect BoxListView{8, 8, 220, 290}, BoxPreview{8, 304, 220, 28};
  TPathLabel* LblPath;
  QToolButton* DropSet;
  QMenu* PopSet;
  QAction *MenuSetRevert, *MenuSetAppend, *MenuSetOpen, *MenuSetSave;
  bool Destroying = false;

 protected:
  // The set commands; each editor acts on its own set.
  virtual void MenuSetLoadClick(QAction* sender) = 0;
  virtual void MenuSetSaveClick() = 0;
  virtual void ButtonOKClick() = 0;
};

}  // namespace zv
