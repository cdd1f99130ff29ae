// The tool window's mask view (the selection-mask list with its new and delete buttons)
// and ruler view (the ruler list with snapping, show, ruler edit mode, the perspective
// snap planes, new and delete). The tool window creates one of each and calls SetWindow
// when the active document window changes.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "panels/doc/MaskListView.h"
#include "panels/doc/RulerListView.h"
#include "toolwindow/panels/LayerPanel.h"

namespace zv {

class TMaskPanelView : public QWidget {
  Q_OBJECT
 public:
  explicit TMaskPanelView(TDocViewActions& actions, QWidget* parent = nullptr);
  void SetWindow(TDrawWindow* w);
  void SetPlay(bool play);
  std::function<bool()> IsTransforming, IsTextEditing;

  TMaskListView* FLstMask = nullptr;
  TzVGlyphButton *FBtnMskNew = nullptr, *FBtnMskDel = nullptr;
  void BtnMskNewClick();
  void BtnMskDelClick();
  void UpdateMaskView();
  bool AcceptDropOnNew() const;
  void DropOnNew();
  bool AcceptDropOnDelete() const;
  void DropOnDelete();

 private:
  bool editable() const { return DocViewEditable(FWindow); }
  void after();
  TDocViewActions& FActions;
  TDrawWindow* FWindow = nullptr;
  bool FIsPlay = false;
};

enum class eRulerButton : uint8_t { snap, show, edit, floor, wall1, wall2, create, remove, other };

class TRulerPanelView : public QWidget {
  Q_OBJECT
 public:
  explicit TRulerPanelView(TDocViewActions& actions, QWidget* parent = nullptr);
  void SetWindow(TDrawWindow* w);
  void SetPlay(bool play);
  std::function<bool()> IsTransforming, IsTextEditing;
  // The tool window's side of ruler edit mode: true enters it (the present tool is kept
  // to come back to), false leaves it.
  std::function<void(bool enter)> OnRulerEditMode;
  // The new-ruler dialog: on OK it fills name, kind and opacity.
  std::function<bool(std::u16string& name, int& type, uint8_t& opaque)> ExecNewRulerDialog;

  TRulerListView* FLstRuler = nullptr;
  TzVGlyphButton *FBtnRulerSnap = nullptr, *FBtnRulerDisp = nullptr, *FBtnRuler = nullptr;
  TzVGlyphButton *FBtnRulerFloor = nullptr, *FBtnRulerWall1 = nullptr, *FBtnRulerWall2 = nullptr;
  TzVGlyphButton *FBtnRulerNew = nullptr, *FBtnRulerDel = nullptr;

  void BtnRulerClick(eRulerButton b);
  void setPersSnap();
  void endRulerEdit();
  void UpdateRulerView(bool selectPreview);
  bool RulerEditing() const { return FRulerEdit; }
  bool AcceptDropOnNew() const;
  void DropOnNew();
  bool AcceptDropOnDelete() const;
  void DropOnDelete();

 private:
  bool editable() const { return DocViewEditable(FWindow); }
  bool transforming() const { return IsTransforming && IsTransforming(); }
  bool textEditing() const { return IsTextEditing && IsTextEditing(); }
  void setRulerEdit(bool on);
  void refreshWindow();
  TDocViewActions& FActions;
  TDrawWindow* FWindow = nullptr;
  bool FIsPlay = false;
  bool FRulerEdit = false;
};

}  // namespace zv
