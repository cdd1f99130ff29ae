// The pop-up that drops down from a preset list of the tool options and shows a larger
// copy of it: the hosted list on the same preset set, a close button and a menu arrow
// at its right edge, the list's menu, and (for the gradient and tone lists) a strip
// under the list with the controls of the working copy and a preview whose height the
// menu chooses.
#pragma once
#include <QMenu>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "ui/PopBase.h"

namespace zv {

class CAppProfile;
class TGradientListView;
class TToneListView;
class TSwatchListView;
class TGradientPreview;
class TTonePreview;
class TNumMngr;
class TNumLabelEditPopup;
class TzVGlyphButton;
class TzVGlyphLabel;
class TSwatchMngr;
class CGradMngr;
class CToneMngr;

enum TPopupPreviewHeight : uint8_t { pphNone, pphSmall, pphDefault, pphLarge };
// The preview's height and the strip's (24 pixels of control row and margins more).
int PopupPreviewPixels(TPopupPreviewHeight h);
inline int PopupStripPixels(TPopupPreviewHeight h) {
  return PopupPreviewPixels(h) + 24;
}

class TPresetPopupForm : public TPopupBaseForm {
  Q_OBJECT
 public:
  explicit TPresetPopupForm(QWidget* parent = nullptr);
  ~TPresetPopupForm() override;

  TzVListView* ListView() const { return FListView.get(); }
  void SetListView(std::unique_ptr<TzVListView> l);
  int OldIndex() const { return FOldIndex; }
  void SetOldIndex(int i) { FOldIndex = i; }
  // The sizing frame round the form; everything else lies inside it, in the client area.
  static constexpr int FrameWidth = 3;
  QRect ClientRect() const { return rect().adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth); }
  QRect ListRect() const;
  QRect CloseRect() const { return QRect(ClientRect().right() - 16 - 1, ClientRect().top() + 2, 16, 16); }
  QRect ArrowRect() const { return QRect(ClientRect().right() - 16 - 1, ClientRect().top() + 20, 16, 16); }
  int MinHeight() const { return FMinHeight; }

  // The preview strip (gradient and tone lists); the form owns the preview.
  void SetPreview(QWidget* preview);
  bool SupportPreview() const { return FSupportPreview; }
  void SetPreviewHeight(TPopupPreviewHeight h);

  bool UseDispAll() const { return FUseDispAll; }
  void SetUseDispAll(bool v) { FUseDispAll = v; }
  void MenuDispAllClick(bool checked);
  // Enables and ticks the menu for the hosted list.
  void PresetPopupMenuPopup();
  void MenuItemChange(int which);  // 0 new, 1 duplicate, 2 delete, 3 edit
  void MenuDispChange(TListViewType t);
  // The set commands: 0 revert, 1 append, 2 save, 3 replace.
  void MenuSetChange(int which);
  // The file of the hosted list's set; empty for a list of no set.
  std::string GetPresetPath() const;
  // Keeps the hosted list's type in the profile field of its kind.
  void StoreListType();

  // The strips: the controls write the list's working copy, and follow it.
  void GradAttrChange();
  void ReadGradAttr();
  void ToneAttrChange();
  void ReadToneAttr();
  void MakeGradientStrip();
  void MakeToneStrip();
  TGradientPreview* GradPreview() const { return FGradPreview; }
  TTonePreview* TonePreview() const { return FTonePreview; }
  TNumMngr* NumGradRep() const { return FNumGradRep.get(); }
  TNumMngr* NumToneX() const { return FNumToneX.get(); }
  TNumMngr* NumToneScl() const { return FNumToneScl.get(); }
  // linear, radial, circular, return, infinity, remind
  TzVGlyphButton* GradButton(int i) const { return FGradBtns[size_t(i)]; }
  TzVGlyphButton* ToneInvertButton() const { return FBtnToneInvert; }

  QMenu* PresetPopupMenu;
  QAction *MenuItemAppend, *MenuItemDuplicate, *MenuItemDelete, *MenuItemEdit, *MenuDispAll;
  std::array<QAction*, 7> MenuDisp{};
  std::array<QAction*, 4> MenuPreview{};
  QAction *MenuSetRevert, *MenuSetAppend, *MenuSetSave, *MenuSetOpen;
  CAppProfile* Profile = nullptr;
  // Asks Yes / No before a delete; Yes by default in tests.
  std::function<bool(const std::string&)> confirmDelete;

 protected:
  void LoadSettings() override;
  void SaveSettings() override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // Keeps the size, list type and preview height for the next drop-down of the kind.
  void hideEvent(QHideEvent* e) override;

 private:
  // Places the list, the strip's controls (kept at their offsets below the list) and
  // the preview.
  void layoutChildren();
  void addStripItem(QWidget* w, const QRect& r);
  std::unique_ptr<TzVListView> FListView;
  QWidget* FPreview = nullptr;
  int FOldIndex = -1;
  bool FCloseDown = false, FCloseHot = false, FArrowHot = false;
  bool FUseDispAll = false, FDispAll = false, FSupportPreview = false;
  TPopupPreviewHeight FPreviewHeight = pphDefault;
  int FMinHeight = 0;
  bool FReading = false;
  std::vector<std::pair<QWidget*, QRect>> FStripItems;
  TGradientPreview* FGradPreview = nullptr;
  std::unique_ptr<TNumMngr> FNumGradRep;
  TzVGlyphLabel* FLblGradRep = nullptr;
  TNumLabelEditPopup* FEdtGradRep = nullptr;
  std::array<TzVGlyphButton*, 6> FGradBtns{};
  TTonePreview* FTonePreview = nullptr;
  std::unique_ptr<TNumMngr> FNumToneX, FNumToneY, FNumToneScl;
  TzVGlyphLabel *FLblToneScl = nullptr, *FLblToneX = nullptr, *FLblToneY = nullptr;
  TNumLabelEditPopup *FEdtToneScl = nullptr, *FEdtToneX = nullptr, *FEdtToneY = nullptr;
  TzVGlyphButton* FBtnToneInvert = nullptr;
};

// The pop-ups of the brush and nib lists; none for a missing or empty set.
TPresetPopupForm* ShowPenMethodPopup(TPenMethodListView* owner, CPenMethodMngr* m, CAppProfile* profile);
TPresetPopupForm* ShowPenNibPopup(TPenNibListView* owner, CPenShapeMngr* m, const CPenShapeObj* alias, int index,
                                  CAppProfile* profile);
// The profile the pop-ups of the lists keep their sizes and types in (none: not kept).
void SetPresetPopupProfile(CAppProfile* profile);
CAppProfile* PresetPopupProfile();
// The pop-ups of the swatch, gradient and tone lists.
TPresetPopupForm* ShowSwatchPopup(QWidget* owner, TSwatchMngr* m);
TPresetPopupForm* ShowGradientPopup(QWidget* owner, CGradMngr* m, CAppProfile* profile);
TPresetPopupForm* ShowTonePopup(QWidget* owner, CToneMngr* m, CAppProfile* profile);

// A list's drop-down: takes the pop-up made for it (false when none was made), and lets
// it go again, keeping its list type; the form goes once control returns, as the pop-up
// may still be on the stack of its own close.
bool AdoptPresetPopup(TzVListView& owner, TPresetPopupForm* f);
bool ReleasePresetPopup(TzVListView& owner);

// The tool window's loads and saves of a set, by list kind (0 brushes, 1 nibs, 2 swatches,
// 3 gradients, 4 tones): a load from a path (empty: through the file dialog) replacing
// or appending, and a save through the file dialog. Unset, the set commands do nothing.
struct TPresetSetCommands {
  std::function<bool(int kind, const std::string& path, bool append)> load;
  std::function<bool(int kind)> save;
};
extern TPresetSetCommands PresetSetCommands;

}  // namespace zv
