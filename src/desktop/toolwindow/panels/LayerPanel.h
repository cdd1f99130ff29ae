// The tool window's layer view: the layer list with the blend-mode drop-down, the
// opacity edit and the buttons for transparency lock, clipping, lock, new layer, new
// set, delete and new layer mask. Every control ends in one recorded, undoable document
// command of the attached window; none acts during a playback or a stroke.
//
// The tool window creates one TLayerPanelView in its layer page and calls SetWindow
// when the active document window changes.
#pragma once
#include <QLabel>
#include <QWidget>
#include <functional>
#include <vector>

#include "panels/doc/LayerListView.h"
#include "ui/ItemPicker.h"
#include "ui/ModCtrls.h"
#include "ui/NibControls.h"
#include "ui/NumMngr.h"

namespace zv {

// Opacity in the edit (percent) and in the layer (byte).
uint8_t PercentToByte(float percent);
int ByteToPercent(uint8_t b);

// The main window's actions the document views run. An empty one falls back to the
// document command that the action runs itself, so the views work on their own.
struct TDocViewActions {
  std::function<void()> ActLyrNew, ActLyrDel, ActLyrDup, ActionMaskDelete, ActLyrProtectA, ActLyrClipUnder, ActLyrLock;
  std::function<void()> ActMaskNew, ActMaskDel, ActMaskDup;
  std::function<void()> actRlrDel, actRlrDup;
};

// Whether the attached window takes edit commands as the views ask (no network mode, no
// playback, no stroke), and the layers a multi-layer command acts on.
bool DocViewEditable(const TDrawWindow* w);
std::vector<int32_t> SelectedOrActiveLayers(const TPaper& p);

// A label that reports its double click (the opacity label's reset).
class TDblClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  std::function<void()> OnDblClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (OnDblClick) OnDblClick();
  }
};

class TLayerPanelView : public QWidget {
  Q_OBJECT
 public:
  explicit TLayerPanelView(TDocViewActions& actions, QWidget* parent = nullptr);
  ~TLayerPanelView() override;

  void SetWindow(TDrawWindow* w);
  TDrawWindow* Window() const { return FWindow; }
  void SetPlay(bool play);
  // Whether the attached paper runs a free transform or edits a text in place (the
  // tool window's answers; none by default).
  std::function<bool()> IsTransforming, IsTextEditing;

  TLayerListView* FLstLyr = nullptr;
  TBlendModeDropDown* FDrpLyrMode = nullptr;
  TNumMngr NumLyrDens;
  TNumEdit* EdtLyrDens = nullptr;
  TDblClickLabel* FLblLyrDens = nullptr;
  TzVGlyphButton *FBtnPrtLyrA = nullptr, *FBtnClipping = nullptr, *FBtnLock = nullptr;
  TzVGlyphButton *FBtnLyrNew = nullptr, *FBtnSetNew = nullptr, *FBtnLyrDel = nullptr, *FBtnMaskNew = nullptr;

  // ---- handlers ----
  void LayerBlendPopupStart();
  void LayerBlendPreview(TBlendMode position);
  void LayerBlendPopupEnd();
  void LayerBlendChange(TBlendMode position);
  void LayerDensityStart();
  void LayerDensityChange();
  void LayerDensityEnd();
  void LayerDensityReset();
  void ProtectLayerAlphaChange(bool down);
  void LayerClippingChange(bool down);
  void LayerLockChange(bool down);
  void BtnLyrNewClick(Qt::KeyboardModifiers m);
  void BtnSetNewClick();
  void BtnLyrDelClick();
  void BtnLyrMaskNewClick(Qt::KeyboardModifiers m);
  void UpdateLayerView();
  bool DensityEditing() const { return FDensityUpdate; }

  // The drops onto the view's buttons from the layer list.
  bool AcceptDropOnNew() const;
  void DropOnNew();
  bool AcceptDropOnSetNew() const;
  void DropOnSetNew();
  bool AcceptDropOnDelete() const;
  void DropOnDelete();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool editable() const { return DocViewEditable(FWindow); }
  bool transforming() const { return IsTransforming && IsTransforming(); }
  bool textEditing() const { return IsTextEditing && IsTextEditing(); }
  void refresh(bool merge);
  void setOpacityEdit(uint8_t b);
  void runToggle(const std::function<void()>& action, bool down, int which);
  void deleteActiveLayer();

  TDocViewActions& FActions;
  TDrawWindow* FWindow = nullptr;
  bool FIsPlay = false;
  bool FBlendUpdate = false, FDensityUpdate = false, FFilling = false;
  uint8_t FOldLyrDens = 255;
  // The layers an opacity edit began on, by identity, with their opacities then: the
  // edit writes to them alone, whatever row or layer list the panel shows meanwhile.
  std::vector<std::pair<int32_t, uint8_t>> FDensityLayers;
  int32_t FDensityActive = 0;
  int32_t FDensityCount = 0;
  std::vector<int32_t> densityLayerRows() const;
  TLayerMode FOriginalLayerMode = LM_STD;
};

}  // namespace zv
