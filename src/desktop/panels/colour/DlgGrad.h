// The editor of gradient presets: the set's list, the stop bar, the selected stop's
// position, colour kind, colour and opacity (and those of the right half of a joined
// pair), the gradient's attributes, and the stop commands (split, join, separate,
// centre, flip, copy and exchange with a neighbour). Every change goes at once into
// the set's working copy; Apply stores the working copy into the selected preset.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <array>
#include <functional>
#include <utility>

#include "panels/colour/ColorCell.h"
#include "panels/colour/GradientListView.h"
#include "panels/colour/SetEditor.h"
#include "ui/GradientEdit.h"
#include "ui/ModCtrls.h"
#include "ui/PresetPreview.h"
#include "ui/Trackbar.h"

namespace zv {

class TFormGradEditor : public TFormSetEditor<CGradMngr, TGradientListView> {
  Q_OBJECT
 public:
  // profile: where the list type is kept between runs (none: not kept).
  explicit TFormGradEditor(CGradMngr& mngr, CAppProfile* profile = nullptr, QWidget* parent = nullptr);
  ~TFormGradEditor() override;

  void ValueChange(const void* Sender) override;
  void ListViewChange() override;
  void GradEditChange();
  void ButtonOKClick() override;
  // The stop commands.
  void Split(int count);
  bool SplitCustom();
  bool CanSplit(int count) const;
  void UnionLeft();
  void UnionRight();
  void DisUnion();
  void Center();
  void Flip();
  enum TNeighbourCommand { ncCopyL1, ncCopyR1, ncExchangeL1, ncExchangeR1, ncCopyL2, ncCopyR2, ncExchangeL2, ncExchangeR2 };
  void Neighbour(TNeighbourCommand c);
  bool NeighbourEnabled(TNeighbourCommand c) const;

  TGradientEdit* FGradEdit;
  TPickerColorCell *FColorCellL, *FColorCellR;
  TGraphicTrackbar *FTrkLOpaque, *FTrkROpaque;
  TGradientPreview* FGradPreview;
  QLineEdit* EdtName;
  QComboBox* CmbType;
  QCheckBox *ChkAround, *ChkInfinity, *ChkUnique;
  TNumMngr NumRepeat, NumPosition, NumLOpaque, NumROpaque;
  TNumEdit *EdtRepeat, *EdtPosition, *EdtLOpaque, *EdtROpaque;
  QRadioButton *RadLFixed, *RadLFore, *RadLBack, *RadRFixed, *RadRFore, *RadRBack;
  QPushButton *BtnCenter, *BtnUnionL, *BtnUnionR, *BtnDisunion, *BtnFlip, *BtnSplit;
  // The neighbour menus of the stop (PopPosition) and of the right half of a pair
  // (PopColor); their actions by TNeighbourCommand.
  QToolButton *DropPosition, *DropColor;
  QMenu *PopPosition, *PopColor;
  std::array<QAction*, 8> ActNeighbour{};
  QWidget *GroupBox3, *GrpRColor;

  // The tool window's foreground and background colours.
  static std::function<std::pair<TColorPickerValue, TColorPickerValue>()> ToolColours;

 protected:
  bool loadSet(bool revert, bool append) override;
  void saveSet() override;
};

}  // namespace zv
