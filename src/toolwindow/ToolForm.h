// The program's one tool window: the tool box of sixteen tool buttons and the colour
// cell, the thirteen views that float beside it in windows of their own, the current
// tool with the last detail of every kind, the brush working copy that it sends to
// the pen and the attached document window, the option view, and the layout and
// tool settings it keeps in the profile.
#pragma once
#include <QAbstractButton>
#include <QMenu>
#include <QWidget>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>

#include "app/AppProfile.h"
#include "brush/modedef2.h"
#include "docwindow/ToolWindow.h"
#include "toolwindow/DockFloat.h"
#include "toolwindow/ToolTables.h"
#include "toolwindow/presets/PresetFiles.h"
#include "ui/NumMngr.h"
#include "ui/zVGlyph.h"

namespace zv {

class TStroke;

// The update states of the tool window, used as re-entry guards.
enum TPaletteState : uint8_t {
  psNone, psToolModeUpdate, psToolDensityUpdate, psSeedRangeUpdate, psToolAntiAliasUpdate, psPenSpaceUpdate,
  psBrushEffectUpdate, psPressureGammaUpdate, psNibShapeScaleUpdate, psNibRadiusUpdate, psNibMinRadiusUpdate,
  psNibAspectUpdate, psNibRotationUpdate, psNibAirMapUpdate, psNibFlatUpdate, psNibAddUpdate,
  psNibUsePressureScaleUpdate, psNibUsePressureDensityUpdate, psPaintParamChange, psOptionUpdate,
  psStylusSwitchUpdate, psGradientUpdate, psGradAttrUpdate, psToneUpdate, psDisplayCenterUpdate,
  psDisplayScaleUpdate, psDisplayRotationUpdate, psColorUpdate, psGrabberControlUpdate, psLayerBlendUpdate,
  psLayerDensityUpdate, psToolNameUpdate, psChangeToolMode, psPenMtdUpdate, psNibShapeUpdate,
  psChangeOptionViewSize, psPlayModeUpdate, psChangeOptionView, psCount
};

// The option frames, one per group of sub-kinds.
enum class eOptionFrame : uint8_t {
  none, brush, gradation, fillFigure, seedFill, select, freeTransform, layerMove, ruler, eyedropper, grabber, event
};
eOptionFrame optionFrameOfSubKind(TToolSubKind k);
const char* optionFrameName(eOptionFrame f);

// A tool box button: a glyph, pressed while its kind is current; a button with a menu
// opens it from its lower right corner.
class TToolButton : public QAbstractButton {
  Q_OBJECT
 public:
  TToolButton(TToolKind kind, QWidget* parent);
  TToolKind Kind() const { return FKind; }
  TzVGlyphType GlyphType() const { return FGlyph; }
  void SetGlyphType(TzVGlyphType g);
  QMenu* Menu() const { return FMenu; }
  void SetMenu(QMenu* m) { FMenu = m; }
  std::function<void(TToolButton*)> OnDown, OnDblClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  TToolKind FKind;
  TzVGlyphType FGlyph = zgPencil5;
  QMenu* FMenu = nullptr;
};

// The view tags, also the order in which the views are made.
enum TDockViewTag : int {
  dvOption = 1, dvNavigator = 2, dvInformation = 3, dvEvent = 4, dvSwatch = 5, dvColor = 6, dvBrush = 7,
  dvLayer = 8, dvMask = 9, dvRuler = 10, dvLoupe = 11, dvPenNib = 12, dvMaterial = 13
};

class TToolForm : public QWidget, public IToolWindow {
  Q_OBJECT
 public:
  // dpi: the main window's screen density; owner: the main window (the floating
  // windows are made with it as their parent).
  TToolForm(CAppProfile& profile, TStroke& stroke, int dpi, QWidget* owner = nullptr);
  ~TToolForm() override;

  // ---- tool box ----
  int ScreenDPI() const { return FDpi; }
  TToolButton* ToolKindButton(TToolKind k) const;
  QMenu* ToolMenu(TToolKind k) const;

  // ---- tool selection ----
  TToolDetail ToolMode() const { return FToolMode; }
  TToolSubKind ToolSubMode() const { return FToolSubMode; }
  TStylusSwitch StylusSwitch() const { return FStylus; }
  TToolDetail LastTool(TToolKind k) const { return FLastTools[k]; }
  TToolKind LastKind(TStylusSwitch s) const { return FLastTool[s]; }
  void ChangeToolMode(TToolDetail d);
  void SelectToolKind(TToolKind k, bool repeat);
  TToolDetail GetNextDetail(TToolDetail d) const { return FNextDetails[d]; }
  void setNextDetails();
  void setLastTools();
  void SetToolSubMode(TToolSubKind k) { FToolSubMode = k; }
  // A tool button went down (alt: Alt was held); a tool menu item was chosen.
  void BtnClick(TToolKind k, bool alt);
  void MenuClick(TToolDetail d);
  // A double click on the trim, hand or zoom button (with a document window attached).
  void BtnDblClick(TToolKind k);
  // The main window's crop command (the trim button's double click runs it).
  std::function<void()> onTrim;
  // A brush of another paint mode became current in the brush list: the tool follows
  // to that generation's detail.
  void BrushModeChosen(TPaintMode m);
  // The last paint level chosen (what the active document was told).
  std::optional<ePaintLevel> PaintLevel() const { return FPaintLevel; }
  // Where the chosen paint level goes (the main window); by default to the window.
  std::function<void(ePaintLevel)> onPaintLevel;

  // ---- brush ----
  // The brush working copy of the current paint mode (the pencil's for other tools).
  TPaintParam& AliasParam();
  TNumMngr NumToolDens, NumNibRadius, NumBrushSpace;
  bool ToolDensityEditEnabled() const { return FToolDensEnabled; }
  // The brush record last sent to the document window.
  const TBrushParam& LastBrushParam() const { return FLastBrush; }
  void PaintParamChange(TNumMngr* sender);
  void DispatchPaintParam();
  void DispatchPenParam();
  void DispatchOpaque(float opacity);
  bool SetPenNibSizeNext(bool shift);
  bool SetPenNibSizePrev(bool shift);

  // ---- option view ----
  TzVDockView* View(TDockViewTag tag) const;
  eOptionFrame ShownFrame() const { return FShownFrame; }
  bool UseOldOptionView() const { return FUseOldOptionView; }
  bool OldOptionViewVisible() const { return FOldOptionViewVisible; }
  bool OptionViewVisible() const { return FOptionViewVisible; }
  void UpdateOptionView(bool redraw);
  void UpdateZV55OptionView();
  void changeOptionView(bool useOld);
  void setUseOldOptionView(bool useOld);
  void setOptionViewSize(int w, int h, bool keepPinned);
  bool PalStat(TPaletteState s) const { return FPalStat.test(s); }
  bool IsPlay() const { return FIsPlay; }
  void UpdateToolView();
  void initTextEdit(bool enabled);
  // The older panel's edits (null until made): opacity, nib radius, spacing.
  QWidget* OldPanelEdit(int i) const { return FOldEdits[size_t(i)]; }

  // ---- settings and layout ----
  TToolFloatManager& PalMngr() { return *FPalMngr; }
  bool LoadSettings();
  bool LoadWindowLayout(bool reset);
  void LoadToolSettings();
  void SaveSettings();
  bool ReloadWindowSettings();
  // The default arrangement inside the area (screen coordinates of the main window's
  // document area).
  void ResetPosition(const QRect& area);
  // The preset sets (brushes, nibs, gradients, tones) and their files.
  TPresetFiles& Presets() { return *FPresets; }
  // Makes the brush preset at index of the brush list current: the tool follows its
  // paint mode and the working brush of that mode becomes the preset's.
  bool ChoosePreset(int index);
  bool CanClose() { return FPresets->CanClose(); }
  int EventCapacity() const { return FEventCapacity; }
  float LoupeMagnification() const { return FLoupeMagnification; }
  void SetLoupeMagnification(float m) { FLoupeMagnification = m; }
  bool LoupeCenterLines() const { return FLoupeCenter; }
  // The loupe view's pop-up menu: four zoom items, the centre lines and the fixed
  // position; PopLoupePopup ticks them as it opens.
  QMenu* LoupeMenu() const { return FLoupeMenu; }
  void PopLoupePopup();
  bool NavigatorFixedSize() const { return FNavFixed; }
  // The area ResetPosition uses when the layout loader falls back to it.
  std::function<QRect()> defaultArea;
  // How many times the default arrangement was laid out (the loader's fallback).
  int ResetCount() const { return FResetCount; }

  // ---- the document window's side ----
  void SetWindow(TDrawWindow* w) override;
  TDrawWindow* attachedWindow() const override { return FWindow; }
  void SetPlayMode(bool on) override;
  void windowClosing(TDrawWindow* w) override;

 protected:
  // Whether the attached window runs a free transform (tests replace it).
  virtual bool windowFreeTransform() const;
  virtual bool windowTextEditing() const;
  void paintEvent(QPaintEvent*) override;

 private:
  struct SStateGuard;
  void buildToolBox();
  void buildViews();
  void applyFreeTransformSize(bool ft);
  TzVDockView* viewByParamIndex(int i) const;
  TDockFloatViewParam& viewParam(int i);
  bool IsValidViewParam(const TDockFloatViewParam& p) const;
  TzVDockView* FindDockViewByParam(int form, int pane, int tab);
  void EnsureViewDocked(TzVDockView* v);

  CAppProfile& FProfile;
  std::unique_ptr<TPresetFiles> FPresets;
  TStroke& FStroke;
  int FDpi;
  QWidget* FOwner;
  std::unique_ptr<TToolFloatManager> FPalMngr;
  std::array<TToolButton*, kToolKindCount> FButtons{};
  std::array<QMenu*, kToolKindCount> FMenus{};
  std::array<TzVDockView*, 14> FViews{};  // by tag
  std::array<QWidget*, 12> FFrames{};     // by eOptionFrame
  QWidget* FOldPanel = nullptr;
  std::array<QWidget*, 3> FOldEdits{};
  std::array<QWidget*, 3> FOldRows{};
  void buildOldPanel();
  void fillOldPanel();
  QRect FToolCellRect;

  TToolDetail FToolMode = tdPencil6;
  TToolSubKind FToolSubMode = tskDrawLocus;
  TStylusSwitch FStylus = ssNib;
  std::array<TToolKind, 2> FLastTool{tkPencil, tkEraser};
  TToolDetails FLastTools = DefaultToolDetails;
  std::array<TToolDetail, kToolDetailCount> FNextDetails{};
  TSubPaintMode FStrokeMethod = spmDrawLocus;
  std::optional<ePaintLevel> FPaintLevel;
  std::bitset<psCount> FPalStat;

  std::array<std::unique_ptr<TPaintParam>, kPaintModeCount> FBrushes;
  TPaintMode FBrushMode = pmPencil6;
  bool FToolDensEnabled = true;
  TBrushParam FLastBrush{};

  bool FIsPlay = true;
  bool FUseOldOptionView = false, FOptionViewVisible = false, FOldOptionViewVisible = false;
  int FOptionWidth = 0, FOptionHeight = 0;
  eOptionFrame FShownFrame = eOptionFrame::none;
  TDrawWindow* FWindow = nullptr;
  int FEventCapacity = 5;
  float FLoupeMagnification = 0.5f;
  bool FLoupeCenter = false;
  QMenu* FLoupeMenu = nullptr;
  bool FNavFixed = false;
  int FResetCount = 0;
};

}  // namespace zv
