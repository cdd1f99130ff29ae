// The program's one tool window: the tool box of sixteen tool buttons and the colour
// cell, the thirteen views that float beside it in windows of their own, the current
// tool with the last detail of every kind, the brush working copy that it sends to
// the pen and the attached document window, the option view, and the layout and
// tool settings it keeps in the profile.
#pragma once
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>

#include "profile/AppProfile.h"
#include "brush/modedef2.h"
#include "docwindow/ToolWindow.h"
#include "toolwindow/DockView.h"
#include "toolwindow/ToolTables.h"
#include "toolwindow/presets/PresetFiles.h"
#include "ui/ItemPicker.h"
#include "ui/NumMngr.h"
#include "ui/ViewControls.h"
#include "ui/zVGlyph.h"
#include "ui/zVUI.h"

namespace zv {

class TStroke;
class TNumLabelEditPopup;
class TAspectRotation;
class TAirMapDropDown;
class TPresetPopupForm;
class TGraphicLabel;
class TDocPanels;
class TGraphicProgressBar;
class TOptionFrames;
class TPenMethodListView;
class TPenNibListView;
class TSwatchListView;
class TzVListView;
class TToolKeys;
class IToolShortCuts;
class TColorView;
class TGradientListView;
class TToneListView;
class TGradientPreview;
class TNumEdit;
struct SBrushRecords;

// The update states of the tool window, used as re-entry guards.
enum TPaletteState : uint8_t {
  psNone, psToolModeUpdate, psToolDensityUpdate, psSeedRangeUpdate, psToolAntiAliasUpdate, psPenSpaceUpdate,
  psBrushEffectUpdate, psPressureGammaUpdate, psNibShapeScaleUpdate, psNibRadiusUpdate, psNibMinRadiusUpdate,
  psNibAspectUpdate, psNibRotationUpdate, psNibAirMapUpdate, psNibFlatUpdate, psNibAddUpdate,
  psNibUsePressureScaleUpdate, psNibUsePressureDensityUpdate, psPaintParamChange, psOptionUpdate,
  psStylusSwitchUpdate, psGradientUpdate, psGradAttrUpdate, psToneUpdate, psDisplayCenterUpdate,
  psDisplayScaleUpdate, psDisplayRotationUpdate, psColorUpdate, psGrabberControlUpdate, psLayerBlendUpdate,
  psLayerDensityUpdate, psToolNameUpdate, psChangeToolMode, psPenMtdUpdate, psNibShapeUpdate,
  psChangeOptionViewSize, psPlayModeUpdate, psChangeOptionView, psPenMtdFollowsTool, psCount
};

// The option frames, one per group of sub-kinds.
enum class eOptionFrame : uint8_t {
  none, brush, gradation, fillFigure, seedFill, select, freeTransform, layerMove, ruler, eyedropper, grabber, event
};
eOptionFrame optionFrameOfSubKind(TToolSubKind k);
// The object name of a tool menu's item for a detail (empty for a detail without one).
const char* toolMenuItemName(TToolDetail d);
const char* optionFrameName(eOptionFrame f);

// What a playback display shows; it moves between the older panel and the event frame
// when the option form changes while a recording plays.
struct SPlayDisplay {
  int32_t position = 0, max = 100;
  uint32_t startTime = 0;
  TGraphicProgressBarType textType = gpbPercent;
  TzVGlyphType playGlyph = zgPlay;
};
// The event frame offers its display through this.
class IPlayDisplayFrame {
 public:
  virtual ~IPlayDisplayFrame() = default;
  virtual SPlayDisplay playDisplay() const = 0;
  virtual void setPlayDisplay(const SPlayDisplay& d) = 0;
};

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

class TToolForm : public TDockFloatForm, public IToolWindow {
  Q_OBJECT
 public:
  // dpi: the main window's screen density; owner: the main window (the floating
  // windows are made with it as their parent).
  TToolForm(CAppProfile& profile, TStroke& stroke, int dpi, QWidget* owner = nullptr);
  ~TToolForm() override;

  // ---- tool box ----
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
  // Rebuild the next-detail and key-to-detail tables from the shortcut table.
  void setNextDetails();
  void setLastTools();
  TToolDetail LastToolByKey(char letter) const { return FLastToolsEx[size_t(letter - 'A')]; }
  // The shortcut table's side (the shortcut manager fills these in): the key of the
  // first shortcut bound to a detail (0: none); among the shortcuts of a kind sharing a
  // detail's key, the next one's detail.
  std::function<uint16_t(TToolDetail)> getKeyByToolDetail;
  std::function<TToolDetail(TToolKind, TToolDetail)> getNextTool;
  // The document window's side of a tool change: the question whether to apply a
  // running free transform (6 yes, 7 no, 2 cancel) and its end; the end of an in-place
  // text edit (true: keep the text).
  std::function<int()> showTransformEndDialog;
  std::function<void(bool apply)> transformEnd;
  std::function<void(bool keep)> endTextEdit;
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
  // A new tool clears the main window's hint.
  std::function<void()> onClearHint;

  // ---- brush ----
  // The brush working copy of the current paint mode (the pencil's for other tools).
  TPaintParam& AliasParam();
  // The brush lists own the working copy once they exist: the copy of a paint mode, or
  // none (then the tool window's own default brush of the mode serves).
  std::function<TPaintParam*(TPaintMode)> brushAlias;
  TNumMngr NumToolDens, NumNibRadius, NumBrushSpace;
  TNumMngr NumBrushEfct1, NumBrushEfct2, NumBrushEfct3, NumNibShpScl, NumNibMinRad, NumSmoothLevel, NumGradRep,
      NumDispScale, NumDispRot, NumLyrDens, NumMaterialScale, NumMaterialRotate;

  // ---- value labels ----
  // The number model a label stands for, or none.
  TNumMngr* GetNumMngr(const TzVGlyphLabel* l);
  TNumMngr* GetNumMngr(const TGraphicLabel* l);
  void LblBeginDrag(QWidget* label, float& pos);
  void LblDrag(QWidget* label, float pos);
  void LblEndDrag(QWidget* label, float pos);
  void LblDblClick(QWidget* label);
  TzVGlyphLabel *FLblOptDens = nullptr, *FLblBrushSpace = nullptr, *FLblBrushEfct1 = nullptr,
                *FLblBrushEfct2 = nullptr, *FLblBrushEfct3 = nullptr, *FLblNibRadius = nullptr,
                *FLblNibMinRad = nullptr, *FLblGradRep = nullptr, *FLblDispScale = nullptr, *FLblDispRot = nullptr,
                *FLblLyrDens = nullptr, *FLblMaterialScale = nullptr, *FLblMaterialRotate = nullptr;
  TGraphicLabel* FLblSmoothLevel = nullptr;
  // The slider filters between a label's position and its model (identity when unset),
  // and the layer view's opacity edit; their owners fill them in.
  std::function<float(float)> EdtNibRadiusInFilter, EdtNibRadiusOutFilter, DispScaleInFilter, DispScaleOutFilter,
      EdtDispRotOutFilter;
  std::function<void()> LayerDensityStart, LayerDensityEnd, LayerDensityReset;
  bool ToolDensityEditEnabled() const { return FToolDensEnabled; }
  // The brush record last sent to the document window.
  const TBrushParam& LastBrushParam() const { return FLastBrush; }
  const CPenShapeObj* PenNibObj() const { return FPenNibObj.get(); }
  void PaintParamChange(TNumMngr* sender);
  void DispatchPaintParam();
  void DispatchPenParam();
  void DispatchOpaque(float opacity);
  bool SetPenNibSizeNext(bool shift);
  bool SetPenNibSizePrev(bool shift);
  void stepNibSize(bool up, bool shift);
  void dispatchOlderPens(TPaintParam& a, const SBrushRecords& r);

  // ---- option view ----
  // The option frames are made by their own units: each registers a maker for its kind
  // before the tool window is made (a kind without one gets an empty frame). The maker
  // gets the tool window and the option view to parent the frame to.
  using TOptionFrameMaker = std::function<QWidget*(TToolForm&, QWidget* optionView)>;
  static void RegisterOptionFrame(eOptionFrame kind, TOptionFrameMaker make);
  QWidget* OptionFrame(eOptionFrame f) const { return FFrames[size_t(f)]; }
  // The older panel's playback display (progress and play glyph).
  SPlayDisplay OldPlayDisplay() const;
  void SetOldPlayDisplay(const SPlayDisplay& d);
  // Refreshes the playback display before a hand-over (the event frame's owner sets it).
  std::function<void()> onUpdateEventView;
  TzVDockView* View(TDockViewTag tag) const;
  eOptionFrame ShownFrame() const { return FShownFrame; }
  bool UseOldOptionView() const { return FUseOldOptionView; }
  bool OldOptionViewVisible() const { return FOldOptionViewVisible; }
  void UpdateOptionView(bool redraw);
  void UpdateZV55OptionView();
  void changeOptionView(bool useOld);
  void setUseOldOptionView(bool useOld);
  void setOptionViewSize(int w, int h, bool keepPinned);
  bool PalStat(TPaletteState s) const { return FPalStat.test(s); }
  bool IsPlay() const { return FIsPlay; }
  // The tool buttons and the colour cell are disabled while a free transform runs.
  void UpdateToolView();
  bool ToolCellEnabled() const { return FToolCellEnabled; }
  void initTextEdit(bool enabled) override;
  void viewReport(TDrawWindow* w) override;
  void PointerMoved(TDrawWindow* w, QPoint viewPos, TPointF paperPos) override;
  // Caps Lock is on (the program's key router knows): the loupe holds its centre then
  // as while painting.
  std::function<bool()> CapsLockOn;
  // The option frames and what their reports do.
  TOptionFrames& OptionFrames() const { return *FOptFrames; }
  // The older panel's edits: opacity, nib radius, minimum size, spacing, the three
  // effects and smoothing; and the row of each (hidden when the brush lacks it).
  QWidget* OldPanelEdit(int i) const { return FOldEdits[size_t(i)]; }
  QWidget* OldPanelRow(int i) const { return FOldRows[size_t(i)]; }
  QWidget* NibScaleEdit() const { return FNibScaleEdit; }
  // The older panel's button that ends a cursor-key move in the document window.
  QPushButton* BtnMoveOK = nullptr;
  void BtnMoveClick();
  // The save button stores the working copy into the selected brush preset (the brush
  // list does, through the hook) and sends the brush.
  TzVGlyphButton* FBtnToolSave = nullptr;
  void OptionSave();
  std::function<void()> SaveAlias;
  // The profile's effect on the controls: the save button only while changes are not
  // saved at once.
  bool UpdateSettings();

  // ---- creation ----
  // The first set-up after the main window's first activation: the menus bound to the
  // main window's actions (its own hook), the settings, the first brush sent.
  void InitFirstTime();
  std::function<void()> AttachMenuAction;
  // Whether the attached document window plays events.
  bool GetPlayMode() const;
  // Whether the brush and nib lists may be edited: always without a document window,
  // else only while it takes an edit command.
  bool PresetEditAllowed() const;
  // The brush and nib views' enabling; their lists (made by their own unit) follow
  // through the hook, given the view and whether editing is allowed.
  void UpdatePenMtdView();
  void UpdatePenNibView();
  std::function<void(TDockViewTag, bool allowed)> onUpdatePresetView;
  // The loupe control (the loupe view's owner sets it) stays a centred square of at
  // most 320 pixels when its view is resized.
  QWidget* FLoupe = nullptr;
  void LoupeViewResize();

  // ---- settings and layout ----
  TDockFloatManager& PalMngr() { return *FPalMngr; }
  // Whether a window is one of the dock manager's floating windows (the tool window
  // among them).
  bool HasWindow(const QWidget* w) const { return FPalMngr && FPalMngr->HasWindow(w); }
  bool LoadSettings();
  bool LoadWindowLayout(bool reset);
  void LoadToolSettings();
  void SaveSettings();
  bool ReloadWindowSettings();
  // The default arrangement inside the area (screen coordinates of the main window's
  // document area).
  void ResetPosition(const QRect& area);
  // The part of the area (screen coordinates) that the tool window and its shown
  // windows of views leave to the documents.
  QRect DocumentArea(const QRect& area) const;
  // Before the program closes: the modified preset lists are saved as the profile says
  // (never, silently, or after asking); false keeps the program open.
  bool CanClose();
  // The preset lists' side (their owner fills these in): whether a list is modified,
  // and saving it (overwrite: into its last file; confirm: ask first; false: refused or
  // failed).
  enum class ePresetList : uint8_t { brushes, nibs, swatches, gradients, tones };
  std::function<bool(ePresetList)> presetModified;
  std::function<bool(ePresetList, bool overwrite, bool confirm)> SavePreset;
  // The preset sets (brushes, nibs, gradients, tones) and their files.
  TPresetFiles& Presets() { return *FPresets; }
  // Makes the brush preset at index of the brush list current: the tool follows its
  // paint mode and the working brush of that mode becomes the preset's.
  bool ChoosePreset(int index);
  // ---- the brush and nib views (toolwindow/presets/PresetViews.cpp)
  void MakePresetViews();
  void BtnBrushNewClick();
  void BtnBrushDelClick();
  void BtnPenNibNewClick();
  void BtnPenNibDelClick();
  void FLstPenMtdChange();
  TPenMethodListView* BrushList() const { return FLstPenMtd; }
  TPenNibListView* NibList() const { return FLstPenNib; }
  // brush new, del, nib new, del
  // Writes the working brush over the preset chosen in the brush list when that preset
  // is of the same paint mode; false when there is none to write.
  bool SaveWorkingBrush();
  // The working brush's radius, and the radius it really draws with (for an image tip
  // its scale times half the image's larger side).
  float SelectNibRadius() const override;
  float SelectNibRealRadius() const;
  // ---- the pop-up menus of the option, brush, nib and swatch views and the drops onto
  // their buttons (toolwindow/presets/PresetMenus.cpp)
  enum class ePresetMenu : uint8_t { option, brush, nib, swatch };
  enum class ePresetItem : uint8_t {
    create, duplicate, remove, edit, lookText, lookIconS, lookIconM, lookIconL, lookListS, lookListM, lookListL,
    showAll, revert, append, saveAs, replace, dblClick
  };
  // The item of a menu (null when that menu has none).
  QAction* PresetMenuItem(ePresetMenu m, ePresetItem i) const;
  // Enables, checks and captions the items just before the menu opens.
  void PopPresetMenu(ePresetMenu m);
  void MenuPresetClick(ePresetMenu m, ePresetItem i);
  // The list the option view's menu works on: the brush list for a painting tool, the
  // gradient list for the gradient tool, none for the others.
  TzVListView* OptionList() const;
  // The older panel's new and delete buttons (Alt deletes without asking).
  void FBtnToolNewClick();
  void FBtnToolDelClick();
  // The swatch view: its list, the new button (puts the current colour at the end) and
  // the delete button, a drop target only.
  TSwatchListView* SwatchList() const { return FLstSwt; }
  TzVGlyphButton* SwatchButton(bool del) const { return del ? FBtnSwtDel : FBtnSwtNew; }
  void FBtnSwtNewClick();
  // The drop buttons under the brush, nib and swatch lists.
  enum class eDropButton : uint8_t { brushNew, brushDel, nibNew, nibDel, swatchNew, swatchDel };
  bool PresetDropAccepted(eDropButton b, TzVListView* source) const;
  void PresetDrop(eDropButton b, TzVListView* source);
  // Whether the brush and nib lists may be edited now (no window, or one that takes an
  // edit command outside network mode with no free transform and no text edit).
  bool PresetListEditable() const;
  // The modifier keys (Shift 1, Alt 2, Ctrl 4) and the delete question; replaceable in tests.
  std::function<uint32_t()> presetKeyState;
  std::function<bool(const std::string&)> confirmPresetDelete;
  int EventCapacity() const { return FEventCapacity; }
  float LoupeMagnification() const { return FLoupeMagnification; }
  void SetLoupeMagnification(float m) {
    FLoupeMagnification = m;
    applyLoupe();
  }
  // The loupe view's pop-up menu: four zoom items, the centre lines and the fixed
  // position; PopLoupePopup ticks them as it opens.
  QMenu* LoupeMenu() const { return FLoupeMenu; }
  void PopLoupePopup();
  // The loupe menu's items: 0..3 the zooms 100 to 800 %, 5 the centre lines, 6 the fixed
  // position (4 is the separator).
  void MenuLoupeClick(int item);
  // The wheel over the navigator: a zoom step (in for a negative delta; Ctrl swaps).
  void NavigatorMouseWheel(Qt::KeyboardModifiers shift, int delta);
  // The navigator's zoom buttons; by default a step about the window's centre.
  std::function<void(bool in)> FBtnZoomClick;
  // One zoom step of the navigator (its buttons and its wheel); only with a window.
  void NavigatorZoomStep(bool in);
  // The navigator's flip button and the hand tool's controller (on the attached window
  // while it shows there).
  TzVGlyphButton* FlipButton() const { return FBtnFlipHorizontal; }
  TGrabberControl* GrabberControl() const { return FGrbCtrl.data(); }
  bool NavigatorFixedSize() const { return FNavFixed; }
  // The area ResetPosition uses when the layout loader falls back to it.
  std::function<QRect()> defaultArea;
  // How many times the default arrangement was laid out (the loader's fallback).
  int ResetCount() const { return FResetCount; }

  // ---- keys and temporary tools (toolwindow/keys) ----
  TToolKeys& Keys();
  void SetShortCuts(const IToolShortCuts* s);
  // A key that nothing else took (virtual-key number of the shortcut file): true when
  // the tool window carried out its command.
  bool ProcessKey(uint16_t key, bool shift, bool ctrl, bool alt);
  void HookKey();
  void UnhookKey();
  void HookMouse() override;
  void UnhookMouse() override;
  bool CheckSysMode(TDrawWindow* w, const TSysModeKeys& keys, bool keyOnly, eSYSMODE& sysmode,
                    int32_t& subMode) override;
  void HookSysMode(eSYSMODE sysmode, int32_t subMode) override;
  void UnhookSysMode(bool forceEnd) override;
  void StartToolShiftTimer();
  void ToolShiftTimerTimer();
  void SetToolDensityPercent(int percent);
  void InitColor();
  void ExChangeColors();
  // Sets both colours (0xRRGGBB) through the colour view.
  void setStrokeColours(uint32_t fg, uint32_t bg);
  // The layer-order keys: move the active layer up or down, select the next or previous
  // visible layer, through the layer list.
  void layerKey(uint16_t command);
  // The previous and next brush keys: the brush list's neighbouring preset becomes the
  // brush; false when the tool has no brush.
  bool stepBrush(bool next);
  void turnNib(float degrees);
  void SetStrokeOpt(TToolSubKind k);
  // The sub-mode changes (re-entry guarded); true when it differs from before.
  bool ChangeToolSubMode(TToolSubKind k, bool forceEnd);
  // The pen's active end: each end keeps its own tool.
  void ChangeStylusSwitch(TStylusSwitch s);
  void switchStylusEnd(bool inverted) override;
  // The nib rotation keys turn the aspect-and-rotation control of the panel in use by
  // 15 degrees; without one they change nothing.
  bool SetPenNibRotCW();
  bool SetPenNibRotACW();
  // A radius from the pen-size drag shows in the brush options.
  void SetPenRadius(float r);
  // Half the brush ghost's width and height in screen pixels.
  QSize GhostSize() const { return FGhostSize; }
  void UpdateGhostSize();
  // The cursor numbers by paint mode and by sub-kind, from the profile's cursor choice.
  void SetCursorTable();
  const std::array<uint16_t, kPaintModeCount>& BrushCursors() const { return FBrushCursors; }
  const std::array<uint16_t, kToolSubKindCount>& ToolCursors() const { return FToolCursors; }
  int32_t toolCursor(TToolSubKind k) const override { return k < kToolSubKindCount ? FToolCursors[k] : -1; }
  // The painting tool's cursor; 5 for a detail without a paint mode.
  int32_t brushCursor() const override {
    TPaintMode m;
    return toolDetailToPaintMode(m, FToolMode) && m < kPaintModeCount ? FBrushCursors[m] : 5;
  }
  // Registers the cursor of a cursor file under the file cursor's number; false when the
  // file holds no cursor. Set by the program (the cursor pictures are its own).
  std::function<bool(const std::string& file)> registerCursorFile;
  // ---- document views ----
  // The views of the attached document (layers, masks, rulers, navigator, information,
  // loupe, event log, reference picture) with their menus, each in its dock view.
  TDocPanels& DocPanels() const { return *FDocPanels; }
  bool HasDocPanels() const { return FDocPanels != nullptr; }
  void AppendEventItem(TStatCode code) override;
  void SetDisplaySize(TDrawWindow* sender, int32_t width, int32_t height) override;
  void PreviewMakeImage(TDrawWindow* window) override;
  void UpdateLayerView() override;
  void UpdateMaskView() override;
  void UpdateRulerView(bool select) override;
  void SetClientSize(int32_t w, int32_t h) override;
  void SetDisplayCenter(TPointF paperPos) override;
  TDrawWindow* listWindow(eToolList list) const override;
  int32_t listSelection(eToolList list) const override;
  // The ruler view's pop-up menu: new rulers of each kind, duplicate, delete and
  // properties run the main window's ruler actions (by their names, through
  // runMainAction); the two looks set the list's type.
  QMenu* RulerMenu() const { return FRulerMenu; }
  void MenuRulerClick(QAction* item);
  std::function<void(const char* actionName)> runMainAction;
  // The ruler view's edit button: entering keeps the present tool to come back to.
  void RulerEditMode(bool enter);

  // ---- the document window's side ----
  void SetWindow(TDrawWindow* w) override;
  TDrawWindow* attachedWindow() const override { return FWindow; }
  void SetPlayMode(bool on) override;
  void windowClosing(TDrawWindow* w) override;
  void SetPlayPaused(bool paused) override;
  void SetPlayProgress(float percent) override;
  void SetPlayStroke(const TStroke& stroke) override;
  void SetPlayBrush(const TPaintParam& brush, bool useGradient, bool useTone) override;
  void setPlayColor(uint32_t fg, uint32_t bg) override;
  void setDragObjectMode(bool pending) override;
  bool currentGradAttr(SGradAttr& attr) const override;
  const CColorSlotGroup* currentGradColors() const override;
  CToneMngr* toneMngr() const override;
  // A pick at the document window changes the colour view's painting colours: while a
  // pick runs the cell shows the picked colour, and its end keeps it.
  void StartPickupForegroundColor() override;
  void StartPickupBackgroundColor() override;
  void EndPickupForegroundColor() override;
  void EndPickupBackgroundColor() override;
  void setForegroundColor(uint32_t argb) override;
  void setBackgroundColor(uint32_t argb) override;

  // ---- gradient and tone choice, the older panel's lists (toolwindow/ToolFormGradTone.cpp) ----
  // The tool box's gradient and tone choices: their check says whether a stroke paints
  // with the gradient, through the screen tone.
  TGradientListView* FChkGrad = nullptr;
  TToneListView* FChkTone = nullptr;
  // The older panel's brush list (presets of the current paint mode), its name edit and
  // new and delete buttons; its gradient list with preview, kind, repeat and own-settings
  // controls; the hand controller's size list.
  TPenMethodListView* FDrpPenMtd = nullptr;
  QLineEdit* EdtToolName = nullptr;
  TzVGlyphButton *FBtnToolNew = nullptr, *FBtnToolDel = nullptr;
  // The older panel's playback display of whether the played stroke uses the gradient and
  // the screen tone (older documents only); shown while a recording plays.
  TzVGlyphButton *FBtnUseGrad = nullptr, *FBtnUseTone = nullptr;
  void showPlayUseButtons(bool on);
  void showPlayUse(bool gradient, bool tone);
  TGradientListView* FDrpGrad = nullptr;
  TGradientPreview* FPrevGrad = nullptr;
  TzVGlyphButton *FBtnGradInf = nullptr, *FBtnGradLine = nullptr, *FBtnGradRad = nullptr, *FBtnGradCir = nullptr,
                 *FBtnGradRet = nullptr, *FBtnGradRemind = nullptr;
  TNumEdit* EdtGradRep = nullptr;
  QComboBox* ComboOptGrabberSize = nullptr;
  // sender: the list that changed (the tool box's, the older panel's or the gradient frame's).
  void GradientChange(TzVListView* sender);
  void ToneChange(TzVListView* sender);
  void ReadGradAttr();
  void GradAttrChange();
  // Pushes only the gradient and tone switches and the grade map.
  void DispatchGradToneParam();
  // The stroke paints with the gradient and through the tone as the choices are checked
  // (only where its draw mode can).
  void switchGradTone();
  // The gradient tool's previous and next keys step through the gradients.
  bool stepGradient(bool next);
  // A brush chosen in the older panel's list.
  void FDrpPenMtdChange();
  // The name edit: the brush's or, with the gradient list shown, the gradient's name.
  void ToolNameChange(QObject* sender);
  void ComboOptGrabberSizeChange();
  // The older panel's brush, name, new/delete and (never shown) gradient controls.
  void updateOldPanelLists(bool ft, bool te);
  // The double-click-opens-the-editor setting reaches every option list.
  void applyOptionListDblClick();
 public:
  // ---- the older panel's free transform fields (ToolFormOldPanel.cpp) ----
  // While the window runs a free transform the older panel shows the datum (px), the
  // width and height scale (%, on a curved slider) and the angle (degrees) of it, with
  // the equal-scale toggle and the apply and cancel buttons.
  TNumMngr NumOptDatXRange, NumOptDatYRange, NumOptScaleWRange, NumOptScaleHRange, NumOptRotRange;
  TNumLabelEditPopup *EdtOptDatXRange = nullptr, *EdtOptDatYRange = nullptr, *EdtOptScaleWRange = nullptr,
                     *EdtOptScaleHRange = nullptr, *EdtOptRotRange = nullptr;
  TzVGlyphButton* FBtnScaleFix = nullptr;
  QPushButton *BtnTransformApply = nullptr, *BtnTransformCancel = nullptr;
  QWidget* OldTransformPanel() const { return FOldTransPanel; }
  // A transform started in the window: both option forms show its datum, no scale, no turn.
  void InitTransformParam(float datumX, float datumY);
  // The window's drags: the numbers follow without moving the transform again.
  void setTransScale(float w, float h);
  void setTransAngle(float degrees);
  void setTransDat(float x, float y);
  void TransformParamChange(TNumMngr* sender);
  // Leaving a scale or angle field (or closing its slider) makes its value the start of
  // the next change.
  void OptTransEditExit(const QObject* sender);
  void BtnTransformApplyClick();
  void BtnTransformCancelClick();
  // The older panel's nib control and air-map choice; both report here.
  TAspectRotation* FAspRot = nullptr;
  TAirMapDropDown* FDrpAirMap = nullptr;
  void OldNibControlChange(const QObject* sender);
  // The nib chosen from the nib list for the current brush (-1: the nib was edited since).
  int FOldNibIndex = -1;
  // The nib pop-up of a nib control (the older panel's or the brush image frame's): the
  // nib set to choose from; a choice goes into the brush at once, the index on OK.
  void FAspRotShowPopup(QWidget* sender, int X, int Y);
  void FPopPenNibPopupOpen();
  void FPopPenNibPopupClose();
  void FPopPenNibListChange();
  TPresetPopupForm* NibPopup() const { return FPopPenNib; }

 private:
  QWidget* FOldTransPanel = nullptr;
  TPresetPopupForm* FPopPenNib = nullptr;
  void buildOldTransformPanel();
  void buildOldPanelSliders();
  void buildOldPanelNib();
  void fillOldPanelNib(const TPaintParam& a, bool ft, bool te);
  // Shows the older panel's transform fields instead of the brush controls (or not).
  void showOldTransform(bool ft);
  // ---- end of the older panel's free transform fields ----

 protected:
  // Whether the attached window runs a free transform (tests replace it).
  virtual bool windowFreeTransform() const;
  virtual bool windowTextEditing() const;
  // Whether the pointer is over a selected pixel of the attached window (tests replace it).
  virtual bool IsCursorOverSelection() const;
  void paintEvent(QPaintEvent*) override;

 private:
  // Sets an update state for its lifetime; nested guards of one state leave it set until
  // the outermost ends.
  struct SStateGuard {
    std::bitset<psCount>& set;
    TPaletteState s;
    bool was;
    SStateGuard(std::bitset<psCount>& b, TPaletteState st) : set(b), s(st), was(b.test(st)) { set.set(s); }
    ~SStateGuard() { set.set(s, was); }
  };
  void buildToolBox();
  void buildGradTone();
  void releaseGradTone();
  // The first gradient and tone are chosen at the first set-up.
  void firstGradTone();
  void setGradToneEnabled(bool on);
  void buildViews();
  void buildDocViews();
  // Puts the hand controller on a window: centred, shown for the hand tool.
  void placeGrabber(TDrawWindow& w);
  // The controller on the attached window shows exactly while the hand tool is chosen,
  // the profile allows it and no playback runs.
  void followGrabber();
  // The option view's caption: the tool's text, or while a recording plays the playback
  // and whether it is paused, whatever tool the playback chose.
  void setOptionCaption(const QString& toolText);
  // The loupe control shows the magnification and centre lines kept here.
  void applyLoupe();
  void buildRulerMenu();
  void showWindowView(TDrawWindow& w);
  // The tool buttons and the colour cell, and with views the side views.
  void setToolBoxEnabled(bool on, bool views);
  // The navigator's scale and rotation numbers: the view exchange's once it exists.
  TNumMngr& dispScaleModel();
  TNumMngr& dispRotModel();
  void applyFreeTransformSize(bool ft);
  // The colour view and the swatch list, once their units filled their views.
  TColorView* colourView() const;
  TSwatchListView* swatchList() const;
  TzVDockView* viewByParamIndex(int i) const;
  TDockFloatViewParam& viewParam(int i);
  bool IsValidViewParam(const TDockFloatViewParam& p) const;
  TzVDockView* FindDockViewByParam(int form, int pane, int tab);
  void undockAllViews();
  static int tabStripWidth(const TDockFloatForm* f);
  void EnsureViewDocked(TzVDockView* v);

  CAppProfile& FProfile;
  std::unique_ptr<TPresetFiles> FPresets;
  TPenMethodListView* FLstPenMtd = nullptr;
  TPenNibListView* FLstPenNib = nullptr;
  std::array<TzVGlyphButton*, 4> FPresetBtns{};
  std::array<QMenu*, 4> FPresetMenus{};
  TSwatchListView* FLstSwt = nullptr;
  TzVGlyphButton *FBtnSwtNew = nullptr, *FBtnSwtDel = nullptr;
  void buildPresetMenus();
  void makeSwatchButtons(TSwatchListView* list);
  // A new nib: from the nib list's alias, else a copy of the selected brush's nib.
  void newNib();
  TStroke& FStroke;
  // The profile's opacity of the fill or gradient tool d; null for other tools.
  float* fillOpacitySetting(TToolDetail d);
  int FDpi;
  QWidget* FOwner;
  std::unique_ptr<TDockFloatManager> FPalMngr;
  std::array<TToolButton*, kToolKindCount> FButtons{};
  std::array<QMenu*, kToolKindCount> FMenus{};
  std::array<TzVDockView*, 14> FViews{};  // by tag
  std::array<QWidget*, 12> FFrames{};     // by eOptionFrame
  std::unique_ptr<TOptionFrames> FOptFrames;
  QWidget* FOldPanel = nullptr;
  // The older panel's rows of numbers.
  enum : int { kRowDensity, kRowNibSize, kRowMinRadius, kRowSpace, kRowEffect1, kRowEffect2, kRowEffect3,
               kRowSmooth, kOldRows };
  std::array<QWidget*, kOldRows> FOldEdits{};
  std::array<QWidget*, kOldRows> FOldRows{};
  std::array<QLabel*, kOldRows> FOldUnits{};
  QWidget* FNibScaleEdit = nullptr;
  void buildOldPanel();
  void buildValueLabels();
  TGraphicProgressBar* FPlayProgress = nullptr;
  TzVGlyphType FOldPlayGlyph = zgPlay;
  static std::array<TOptionFrameMaker, 12>& optionFrameMakers();
  TNumMngr* labelModel(const QWidget* label);
  // The nib image's scale edit shows in place of the radius edit.
  bool FNibScaleShown = false;
  void fillOldPanel();
  QRect FToolCellRect;
  bool FToolCellEnabled = true;

  TToolDetail FToolMode = tdPencil6;
  TToolSubKind FToolSubMode = tskDrawLocus;
  TStylusSwitch FStylus = ssNib;
  std::array<TToolKind, 2> FLastTool{tkPencil, tkEraser};
  TToolDetails FLastTools = DefaultToolDetails;
  std::array<TToolDetail, kToolDetailCount> FNextDetails{};
  // By letter 'A'..'Z'; kToolDetailCount where no detail was chosen with it.
  std::array<TToolDetail, 26> FLastToolsEx = [] {
    std::array<TToolDetail, 26> a;
    a.fill(TToolDetail(kToolDetailCount));
    return a;
  }();
  int keyLetterOf(TToolDetail d) const;
  void rememberKeyDetail(TToolDetail d);
  TSubPaintMode FStrokeMethod = spmDrawLocus;
  std::optional<ePaintLevel> FPaintLevel;
  std::bitset<psCount> FPalStat;

  std::array<std::unique_ptr<TPaintParam>, kPaintModeCount> FBrushes;
  TPaintMode FBrushMode = pmPencil6;
  bool FToolDensEnabled = true;
  TBrushParam FLastBrush{};
  // The nib of the working brush that the older generations draw with (their renderers
  // keep a pointer to it).
  std::unique_ptr<CPenShapeObj> FPenNibObj;

  bool FIsPlay = true;
  // The option view names the playback (set on entering playback mode, not at start).
  bool FPlayCaption = false, FPlayCaptionPaused = false;
  bool FUseOldOptionView = false, FOptionViewVisible = false, FOldOptionViewVisible = false;
  int FOptionWidth = 0, FOptionHeight = 0;
  eOptionFrame FShownFrame = eOptionFrame::none;
  TDrawWindow* FWindow = nullptr;
  std::array<uint32_t, 2> FStoredColours{0x000000u, 0xFFFFFFu};
  int FEventCapacity = 5;
  float FLoupeMagnification = 0.5f;
  bool FLoupeCenter = false;
  QMenu* FLoupeMenu = nullptr;
  bool FNavFixed = false;
  int FResetCount = 0;
  TToolKeys* FKeys = nullptr;  // owned as a child object
  QSize FGhostSize{1, 1};
  std::array<uint16_t, kPaintModeCount> FBrushCursors{};
  std::array<uint16_t, kToolSubKindCount> FToolCursors{};
  std::unique_ptr<TDocPanels> FDocPanels;
  // The navigator's flip button, and the hand tool's controller (placed on the attached
  // window by SetWindow; freed here, wherever it stands).
  TzVGlyphButton* FBtnFlipHorizontal = nullptr;
  QPointer<TGrabberControl> FGrbCtrl;
  QMenu* FRulerMenu = nullptr;
  TToolDetail FRulerPreTool = tdPencil6;
  TToolSubKind FRulerPreToolSub = tskDrawLocus;
};

}  // namespace zv
