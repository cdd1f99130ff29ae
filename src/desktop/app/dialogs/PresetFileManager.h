// The preset file manager: two lists side by side, each over a preset set of its own,
// to compare and rework preset files of one kind at a time. The tool window's lists are
// never touched; closing drops unsaved changes.
#pragma once
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <array>
#include <memory>

#include "profile/AppProfile.h"
#include "brush/Pattern.h"
#include "files/GradientSet.h"
#include "files/Swatch.h"
#include "panels/presets/BrushEditor.h"
#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "ui/PopBase.h"

namespace zv {

enum TPresetType : uint8_t { ptPenMtd, ptPenNib, ptSwatch, ptGrad, ptTone, ptNone = 255 };

class TFormPresetFile : public TDialogBaseForm {
  Q_OBJECT
 public:
  explicit TFormPresetFile(CAppProfile& profile, QWidget* parent = nullptr);
  ~TFormPresetFile() override;

  TPresetType Type() const { return FType; }
  // Builds the page of a kind; the same kind again rebuilds nothing.
  bool SelectPresetPage(TPresetType t);
  TzVListView* ListView(int side) const { return side ? FListR : FListL; }
  CPenMethodMngr& PenMtdMngr(int side) { return *FPenMtdMngr[size_t(side)]; }
  CPenShapeMngr& PenNibMngr(int side) { return *FPenNibMngr[size_t(side)]; }
  TSwatchMngr& SwatchMngr(int side) { return *FSwatchMngr[size_t(side)]; }
  CGradMngr& GradMngr(int side) { return *FGradMngr[size_t(side)]; }
  CToneMngr& ToneMngr(int side) { return *FToneMngr[size_t(side)]; }
  QWidget* Preview(int side) const { return side ? FPreviewR : FPreviewL; }
  // The menu for one side (0 left, 1 right), as it opens; and its commands.
  void UpdatePresetMenu(int side);
  enum TPresetCommand { pcDuplicate, pcDelete, pcRevert, pcAppend, pcSave, pcOpen };
  void ExecPresetMenuCommand(int side, TPresetCommand c);
  void ExecDisplayType(int side, TListViewType t);

  QListWidget* LstPage;
  QLabel *LblPathL, *LblPathR;
  QToolButton *MenuL, *MenuR;
  QMenu* Popup;
  QAction *MenuItemDuplicate, *MenuItemDelete, *MenuSetRevert, *MenuSetAppend, *MenuSetSave, *MenuSetOpen;
  std::array<QAction*, 7> MenuDisp{};

 protected:
  void wheelEvent(QWheelEvent* e) override;

 private:
  void refresh();
  void freePage();
  bool load(int side, bool append, bool revert);
  bool save(int side);
  std::string path(int side) const;
  bool modified(int side) const;

  CAppProfile& FProfile;
  TPresetType FType = ptNone;
  std::array<std::unique_ptr<CPenMethodMngr>, 2> FPenMtdMngr;
  std::array<std::unique_ptr<CPenShapeMngr>, 2> FPenNibMngr;
  std::array<std::unique_ptr<TSwatchMngr>, 2> FSwatchMngr;
  std::array<std::unique_ptr<CGradMngr>, 2> FGradMngr;
  std::array<std::unique_ptr<CToneMngr>, 2> FToneMngr;
  TzVListView *FListL = nullptr, *FListR = nullptr;
  QWidget *FPreviewL = nullptr, *FPreviewR = nullptr;
  int FLastMenu = -1;
  std::array<TListViewType, 2> FLastListTypes{lvListS, lvListS};
};

// Shows the dialog modally; true when it could be made.
bool ExecPresetFileDialog(CAppProfile& profile, QWidget* parent = nullptr);

}  // namespace zv
