// The pop-up that drops down from a preset list of the tool options and shows a larger
// copy of it: the hosted list on the same preset set, a close button and a menu arrow
// at its right edge, the list's menu, and (for lists that have one) a preview strip
// whose height the menu chooses.
#pragma once
#include <QMenu>
#include <array>
#include <memory>

#include "panels/presets/PenMethodList.h"
#include "panels/presets/PenNibList.h"
#include "ui/PopBase.h"

namespace zv {

class CAppProfile;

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
  QRect ListRect() const;
  QRect CloseRect() const { return QRect(width() - 16 - 2, 2, 16, 16); }
  QRect ArrowRect() const { return QRect(width() - 16 - 2, 20, 16, 16); }
  int MinHeight() const { return FMinHeight; }

  // The preview strip (gradient and tone lists); the form owns the preview.
  void SetPreview(QWidget* preview);
  bool SupportPreview() const { return FSupportPreview; }
  TPopupPreviewHeight PreviewHeight() const { return FPreviewHeight; }
  void SetPreviewHeight(TPopupPreviewHeight h);
  bool UsePreview() const { return FSupportPreview && FPreviewHeight != pphNone; }

  bool UseDispAll() const { return FUseDispAll; }
  void SetUseDispAll(bool v) { FUseDispAll = v; }
  bool DispAll() const { return FDispAll; }
  void MenuDispAllClick(bool checked);
  // Enables and ticks the menu for the hosted list.
  void PresetPopupMenuPopup();
  void MenuItemChange(int which);  // 0 new, 1 duplicate, 2 delete, 3 edit
  void MenuDispChange(TListViewType t);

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

 private:
  std::unique_ptr<TzVListView> FListView;
  QWidget* FPreview = nullptr;
  int FOldIndex = -1;
  bool FCloseDown = false, FCloseHot = false, FArrowHot = false;
  bool FUseDispAll = false, FDispAll = false, FSupportPreview = false;
  TPopupPreviewHeight FPreviewHeight = pphDefault;
  int FMinHeight = 0;
};

// The pop-ups of the brush and nib lists; none for a missing or empty set.
TPresetPopupForm* ShowPenMethodPopup(TPenMethodListView* owner, CPenMethodMngr* m, CAppProfile* profile);
TPresetPopupForm* ShowPenNibPopup(TPenNibListView* owner, CPenShapeMngr* m, const CPenShapeObj* alias, int index,
                                  CAppProfile* profile);
// The profile the pop-ups of the lists keep their sizes and types in (none: not kept).
void SetPresetPopupProfile(CAppProfile* profile);
CAppProfile* PresetPopupProfile();
// Store the hosted list's type and free the form.
void ClosePenMethodPopup(TPresetPopupForm*& f);
void ClosePenNibPopup(TPresetPopupForm*& f);

}  // namespace zv
