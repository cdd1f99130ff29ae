// The tool window's colour view: its own twin cell, the colour sampler (one of the four
// picker kinds, each remembering its layout), three number edits, and the menus that
// switch kind and layout. The painting colours themselves live in the tool window's
// twin cell; every change made here or there is spread to every copy: the view, the
// gradient list, the one shared stroke, the attached document window's brush, the font
// window and the profile.
#pragma once
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "panels/colour/ColPicks.h"
#include "panels/colour/ColorCell.h"
#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"

namespace zv {

class TStroke;
class CAppProfile;
class TSwatchListView;
class TSwatchMngr;

class TColorView : public QWidget {
  Q_OBJECT
 public:
  // toolCell: the tool window's cell (not owned); null makes one of the view's own.
  TColorView(TTwinColorCell* toolCell, TStroke* stroke, CAppProfile* profile, QWidget* parent = nullptr);
  ~TColorView() override;

  // ---- what the tool window wires ----
  // The attached document window's brush (packed foreground and background); whether
  // that window is playing events; waits for its stroke to end.
  std::function<void(uint32_t fg, uint32_t bg)> onWindowBrush;
  std::function<bool()> windowAttached, windowPlaying;
  std::function<void()> waitStrokeEnd;
  // The gradient list's recolouring and the open font window's colour.
  std::function<void(uint32_t fg, uint32_t bg)> onGradientColors;
  std::function<void(const TColorPickerValue&)> onFontColor;
  // Told after every spread (the tool box repaints its colours).
  std::function<void()> onColoursSpread;

  void ChangeColor(const void* Sender);
  void UpdateColorView();
  // Layout 0 area with slider, 1 slider, 2 hue circle with area, 3 hue circle with
  // slider; fromButton with alt steps the current layout's space.
  void SetColSamp(int layout, bool fromButton, bool alt);
  void ColSpaceChange(TColorPickerSpace s);
  void ToggleColSampChgS();
  void MenuColorAlwaysRgbPalClick();
  void PopColSampPopup();
  void PopColorPopup();
  void FLstSwtChangeIndex(TSwatchListView* list);
  void FLstSwtPutItem(TColor32& c) const;
  void StartPickupForegroundColor();
  void EndPickupForegroundColor();
  void StartPickupBackgroundColor();
  void EndPickupBackgroundColor();
  void ExChangeColors();
  TColorPickerValue ForegroundColor() const { return FToolCell->ForegroundColor(); }
  void SetForegroundColor(const TColorPickerValue& v) { FToolCell->SetForegroundColor(v); }
  TColorPickerValue BackgroundColor() const { return FToolCell->BackgroundColor(); }
  void SetBackgroundColor(const TColorPickerValue& v) { FToolCell->SetBackgroundColor(v); }
  TColorPickerValue SelectColor() const { return FToolCell->SelectColor(); }
  void SetSelectColor(const TColorPickerValue& v) { FToolCell->SetSelectColor(v); }
  // Lines every view up with the stroke's colours (the first use of the tool window).
  void TakeStrokeColors();

  int Layout() const { return GetPickerType(FColSamp); }
  TTwinColorCell* ColorCell() const { return FColorCell; }
  TCustomColorPicker* Sampler() const { return FColSamp; }
  TNumMngr NumCol1, NumCol2, NumCol3;
  TNumEdit *EdtCol1, *EdtCol2, *EdtCol3;
  QLabel *LblCol1, *LblCol2, *LblCol3;
  QToolButton* FBtnColSamp[4];
  QMenu *PopColSamp, *PopColor;
  QAction* MenuColSpace[9];  // in PopColSamp
  QAction* MenuColor[9];     // in PopColor
  QAction* MenuColorLayout[4];
  QAction *MenuColorChgS, *MenuColorAlwaysRgbPal;
  QAction *N6, *N7, *N16, *N17;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void wireSampler();
  void layoutChildren();
  void fillSpaceItems(QAction* const* items, bool accelerators);
  TTwinColorCell* FToolCell;
  std::unique_ptr<TTwinColorCell> FOwnToolCell;
  TTwinColorCell* FColorCell;
  TCustomColorPicker* FColSamp;
  TColorPickerSpace FColSpaces[4] = {cpHSV, cpRGB, cpHSL, cpSHL};
  TStroke* FStroke;
  CAppProfile* FProfile;
  bool FColorUpdate = false;  // the tool window's psColorUpdate while a change spreads
};

// The one hook the tool window calls when it builds its colour view: fills the view
// (a dock view) with a colour view and answers it.
TColorView* MakeColourView(QWidget* dockView, TTwinColorCell* toolCell, TStroke* stroke, CAppProfile* profile);

}  // namespace zv

namespace zv {
// Fills the swatch view with a swatch list on the user's palette (the profile's palette
// file, else the default palette) and links it to the colour view: a click chooses the
// swatch's colour, a put stores the active colour.
TSwatchListView* MakeSwatchView(QWidget* dockView, TColorView* colours, TSwatchMngr& swatches);
// After the swatch file was read: an appended set scrolls to the selection, a
// replaced one selects its first colour.
void SwatchListAfterLoad(TSwatchListView& list, bool append);
}  // namespace zv
