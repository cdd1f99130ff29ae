// The document window: shows one paper through the view (zoom, rotation, mirror),
// takes the mouse and the tablet through the current tool's handler record, paints
// strokes on the main thread and leaves the rest of the merged pyramid to the
// window's own merge thread.
#pragma once
#include <QPainter>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "brush/ToolModes.h"
#include "document/Paper.h"
#include "docview/CommandGate.h"
#include "docview/MergeThread.h"
#include "docview/PrintLayout.h"
#include "docview/ViewBlit.h"
#include "docview/ViewGeometry.h"
#include "docview/WindowOverlay.h"
#include "docwindow/TabletPacket.h"
#include "docwindow/ToolWindow.h"
#include "docwindow/TouchGesture.h"
#include "docwindow/text/TextEditState.h"
#include "playback/PlayStrokeContext.h"

class QTouchEvent;
class QPrinter;

namespace zv {

class TDrawWindow;
class TProgressDlg;
class TFontTextEditor;
class TMemoryGraphic;
class TWindowPlayback;
struct SSaveAllLayerValue;
class IFileDialog;
struct SJpegOptions;

// The window's interaction flags, in their order.
enum TDrawWindowStateFlag : uint8_t {
  stLBtn,
  stRBtn,
  stMBtn,
  stFirst,
  stDirty,
  stIgnore,
  stMultiSelect,
  stMoveObject,
  stEventExecute,
  stForceEnd,
  stHookSysMode,
  stShowGlyph,
  stRotate,
  stZoom,
  stSnap,
  stSnapFigure,
  stTouch
};

// One tool's thirteen handlers; a null slot is skipped.
struct SEventProcs {
  using Mouse = void (TDrawWindow::*)(Qt::KeyboardModifiers, const QPoint*);
  using Key = void (TDrawWindow::*)(int, bool);
  Mouse onLDown, onLHold, onLUp, onLDblClk, onRDown, onRHold, onRUp, onRDblClk, onMouseMove;
  Key onKeyDown;
  void (TDrawWindow::*showProc)();
  bool (TDrawWindow::*exeProc)();
  void (TDrawWindow::*forceEnd)(const QPoint*);
};

// The records of the tools that act through a document command (fills, the wand,
// figures, drags); null for the others.
const SEventProcs* commandToolProcs(eSYSMODE m);
// The record of the figures painted through the stroke (docwindow/tools/WindowFigure.cpp).
const SEventProcs* figureToolProcs();
// The records of the zoom tool and the colour picker; null for the others.
const SEventProcs* viewToolProcs(eSYSMODE m);
// The record of the text tools; null for the others.
const SEventProcs* textToolProcs(eSYSMODE m);

// The shortcut table of the application shell: the command number of a key with its
// modifiers, 0 for none. Without a shell no key has a command.
class IShortCutSource {
 public:
  virtual ~IShortCutSource() = default;
  virtual int32_t getCommandFromKey(int /*key*/, bool /*shift*/, bool /*ctrl*/, bool /*alt*/) const {
    return 0;
  }
};

// The free transform's mode (0 scale, 1 rotate, 2 skew, 3 perspective, 4 distort,
// 5 free), as the transform that runs on the window offers it.
class ITransformModeHost {
 public:
  virtual ~ITransformModeHost() = default;
  virtual int32_t transformMode() const = 0;
  virtual void setTransformMode(int32_t mode) = 0;
};

class TDrawWindow : public QWidget, public IPaperHost, public IMergeThreadHost, public TPaperStrokeContext {
  Q_OBJECT

 public:
  // pen: the one pen state of the program, shared by every window.
  explicit TDrawWindow(TStroke& pen, QWidget* parent = nullptr);
  ~TDrawWindow() override;

  // ---- life cycle ----
  bool CreateEmptyPaper();
  bool CreateNewPaper(const std::string& AFileName, int32_t AWidth, int32_t AHeight, int32_t ADPI,
                      bool ACanvasTransparent, bool ALayerTransparent);
  bool DeletePaper();
  void UpdateFirstView();
  bool setModified(bool sw);
  // The name of a new, unsaved paper: today's date with the profile's
  // useDateFileName, else the next number of the program's untitled papers.
  static std::string DefaultPaperName(bool useDateFileName);
  // Turns off the toolkit's folding of quick pointer and pen moves, application-wide:
  // called before the application object exists and again by every window.
  static void KeepEveryPointerSample();
  TPaper* Paper() const { return FPaper.get(); }
  std::string filePath;
  // The file this document was read from when its reading warned (a damaged file):
  // saving over it asks first, since what was lost in reading would be lost for good.
  std::string damagedOriginal;
  // The question before such a save; true goes on. The default asks with a box.
  std::function<bool(const std::string& path)> confirmOverDamaged;
  bool isDamagedOriginal(const std::string& path) const;
  // False when path is the damaged original and the answer was no.
  bool mayWriteOver(const std::string& path);
  // The close question; the answer is QMessageBox::Yes, No or Cancel.
  std::function<int(const QString&)> askSaveChanges;
  // Whether a close applies the running free transform of a modified document; the answer
  // is QMessageBox::Yes (apply), No (discard) or Cancel (keep the window). The default asks
  // with a box.
  std::function<int()> askApplyTransform;
  // Saving the document: the writer that the file issues supply.
  enum class eSaveResult { noName, failed, saved };
  std::function<eSaveResult(TDrawWindow&)> saveDocument;
  bool FormCloseQuery();
  // Told when the window has agreed to close (its place and size are kept then).
  std::function<void(TDrawWindow&)> onClosed;
  // Told when a shown window was moved or sized (the profile keeps the last bounds).
  std::function<void(TDrawWindow&)> onBoundsChanged;
  bool canChangeView() const { return !FSavingToFile && !FLoadingFromFile; }

  // ---- view ----
  TViewGeometry& View() { return FView; }
  const TMTC& paperViewImage() const { return FPaperViewImage; }
  void UpdatePaperView(const sBox* AViewBox, bool AUpdateAnts);
  void BltPaperView(const sBox* AViewBox);
  void UpdateView();
  void layoutViewport();
  // A top-level frame takes the size of the paper at the view's zoom (the window
  // fitted to the paper), within the screen; maximised frames keep theirs.
  void formSizeCorrect();
  void initScrollPos();
  QScrollBar* HorzScrollBar() const { return FHorz; }
  QScrollBar* VertScrollBar() const { return FVert; }
  // The profile's showScrollBar.
  void setShowScrollBar(bool on);
  bool ZoomIn(bool alt, int32_t cx, int32_t cy);
  bool ZoomOut(bool alt, int32_t cx, int32_t cy);
  void ZoomReset(bool alt);
  void ChangeZoom(int32_t AScale, bool alt, bool AUpdateView = true);
  bool ZoomAuto(bool alt, bool zin, bool AUpdateView);
  // Fits the paper into the part free of the view (view pixels; windows floating over
  // the rest would hide it) and centres it there.
  bool ZoomAutoWithin(const QRect& free);
  void dispatchRotate(float deg, bool first);
  void doRotate(int32_t AAngle);
  void dispatchReverse();
  void BeginRotate();
  void EndRotate();
  void BeginZoom();
  void EndZoom();
  bool switchSmoothZoom(bool sw);
  bool smoothZoom() const { return m_bSmoothZoom; }
  bool restoreSmoothZoom();
  void ShiftPaperView(int32_t sx, int32_t sy);
  void MoveToCenter();

  // ---- merge thread ----
  void StartMergeThread(const sBox* APaperBox, bool AUpdateList, bool AForceUpdate);
  void StopMergeThread();
  void SetThreadViewIndex();
  bool getDoneMerge(int32_t level) const { return FMergeThread && FMergeThread->getDoneMerge(level); }
  bool mergeThreadIdle() const { return !FMergeThread || FMergeThread->isIdle(); }
  bool mergeThreadTransformDrag() const { return FMergeThread && FMergeThread->FreeTransformDrag(); }

  // ---- the stroke road ----
  void AddPacket(const TNormalizePacket& APacket, TStrokeInfo AStrokeInfo, bool AConvertToClient,
                 Qt::KeyboardModifiers AShift = Qt::NoModifier);
  void doPaint(TStrokePacket& APacket, TStroke& AStroke, bool ATabletToClient, bool AClientToPaper);
  void chkStrokeEnd(TStrokePacket& APacket, TStroke& AStroke, bool ATabletToClient, bool AAdd,
                    bool AClientToPaper);
  bool correctPosition(float& X, float& Y, float prs, bool tablet);
  // While a recording plays, its own stroke state stands for the window's, so a
  // replayed stroke and live input never mix.
  bool isStrokingNow() const;
  // Refused while a stroke is open or a recording plays.
  bool switchPaintLevel(ePaintLevel level);
  // A sample of the stylus driver: client pixels, pressure 0..1 before the gamma.
  // role: the driver's message, kStylusDown, kStylusPackets or kStylusUp.
  struct TStylusPacket {
    float x = 0, y = 0, pressure = 0;
    int32_t DeviceKind = 0;  // 1 pen; touch and the rest never paint
    bool Inverted = false;   // the eraser end
  };
  static constexpr uint32_t kStylusDown = 0x8103, kStylusPackets = 0x8104, kStylusUp = 0x8105;
  void AddRealTimeStylusPacket(uint32_t role, const TStylusPacket& APacket);
  uint32_t getStrokingCount() const { return uint32_t(cntStroking); }
  void SetBrushParam(const TBrushParam& AParam);
  void SetBrushColor(uint32_t AColor, uint32_t ABGColor);
  float pressureGamma() const { return FPressureGamma; }
  // Every sample that reaches the paper, after the gamma: the status read-outs and
  // the tests watch the road here.
  std::function<void(const TStrokePacket&)> onStrokeSample;
  // The window system's pointer positions since one of its times (screen positions,
  // oldest first). While a window manager holds the pointer at a press (to focus or
  // raise the window) the system merges the moves made meanwhile into one; the stroke
  // takes them back from here. Tests give their own.
  std::function<std::vector<QPoint>(uint64_t since)> pointerHistory;

  // ---- dispatch ----
  void SetFixToolSubMode(TToolSubKind AMode, bool AFix);
  TToolSubKind GetToolSubMode() const { return FToolSubMode; }
  bool hasState(TDrawWindowStateFlag f) const { return (FDrawWindowState >> f) & 1u; }
  void stopCurrentEvent();
  // The middle button's tool (the profile's mouseMBtnFunc, 0..10).
  int32_t mouseMBtnFunc = 0;
  bool wheelZoomReverse = false;
  // Touch pans, zooms and rotates the view; off, one finger paints with full pressure.
  bool useGesture = true;
  bool brushGhost = true;
  bool ghostVisible() const { return FGhostVis; }  // the brush outline is on the canvas
  // The brush outline at the window's centre, so that a new size shows while the
  // pointer is off the canvas (a size slider dragged, a nib-size key).
  void showBrushGhostAtCentre() { DrawBrushGhost(width() / 2, height() / 2); }
  // The tool window's hand controller hides the outline, or shows it where the pointer is.
  void hideBrushGhost() { EraseBrushGhost(); }
  void showBrushGhostAt(QPoint at) {
    EraseBrushGhost();
    DrawBrushGhost(at.x(), at.y());
  }
  int32_t rotateStepAngle = 15;

  // ---- the stroke drawing context (DrawWindowStrokeContext.cpp) ----
  // The tool window's tone list, the recording's while this window plays one.
  IScreenTone* toneList() const override;
  // Strokes draw into this window's document from now on.
  void bindStrokeDrawing();

  // ---- IPaperHost ----
  TStroke* mainStroke() const override { return &FPen; }
  const CToneMngr* toneMngr() const override;
  bool isEventPlaying() const override;
  // The progress of the document's long commands (saving, loading, a change of the
  // resolution) in the window's progress dialog. A render run shows none; a command
  // that starts while another's dialog is up reports into nothing (false).
  bool beginProgress(int32_t steps, const std::string& caption) override;
  void progressMessage(const std::string& text) override;
  void progressStep(int32_t n) override;
  void endProgress() override;
  TProgressDlg* progressDialog() const { return FProgress.get(); }

  // ---- IMergeThreadHost (called on the merge thread) ----
  void postViewComplete() override;
  void postViewPass() override;
  void postViewBlit(const sRect& paperRect) override;
  void postNavigatorRefresh() override;
  void postDisplaySize() override;
  void postError(const std::string& text) override;

  // PAINT and GRABBER handlers.
  void paintLDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void paintLHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void paintLUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void grabberDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void grabberHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void grabberUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void trackMouse(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void defaultForceEnd(const QPoint* pos);
  void rotateViewByDrag(QPoint pos);
  // ---- tools: the grabber's double click and pen-size drag (docwindow/tools/WindowGrabber.cpp) ----
  void grabberDblClk(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void grabberDblClkIfGrabber(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void penSizeStep(QPoint pos);
  // The profile's actualPixelsWithHandDoubleClick.
  bool actualPixelsWithHandDoubleClick = false;
  // ---- end of tools ----

  // SINGLE, FILL, SELECT and DRAG handlers: one-click fills and the wand, filled and
  // selection figures, the gradient drag and the move of the selected area.
  void singleLDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void shapeLDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void shapeLHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void fillLUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void selectLUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void shapeLUp(Qt::KeyboardModifiers Shift, const QPoint* pos, bool select);
  void dragLDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void dragLHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void dragLUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void dragKeyDown(int key, bool autoRepeat);
  // RULER: a drag edits the active ruler's editing copy and its release records the
  // change as one step; the kind of the active ruler decides what the drag does.
  void rulerLDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void rulerLHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void rulerLUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void rulerDblClk(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void rulerMouseMove(Qt::KeyboardModifiers Shift, const QPoint* pos);
  bool isRulerEditing() const { return FIsRulerEditing; }
  // The tool window's ruler frame edits the active ruler while a slider is held.
  void setIsRulerEditing(bool b) { FIsRulerEditing = b; }
  // The perspective handle being dragged (vanishing point index and edit command).
  int32_t persEditCommand() const { return FPersEditCmd; }
  bool isActiveRulerPoint() const { return FIsActiveRulerPoint; }
  // The pending move of the selected area becomes one recorded step; false when none
  // was pending or the paper refused it.
  bool dragMoveObjectExecute();
  void dragMoveObjectCancel();
  // The outline of the figure being drawn, in view pixels.
  const std::vector<QPoint>& posList() const { return FPosList; }
  bool isClosedLine() const { return FIsClosedLine; }
  // Auto-scroll while a figure or a drag is drawn (the profile's useAutoScroll): each
  // 100 ms tick scrolls toward the side the pointer left, 4 view pixels for each pixel
  // beyond the 16-pixel margin, at most 64. True when it scrolled.
  bool useAutoScroll = false;
  bool doAutoScroll(QPoint pos);
  // Scrolls through the scroll bars (clamped to their range); the paper follows (dx, dy).
  void scrollViewBy(int32_t dx, int32_t dy);
  // Told whenever a tool refuses a press (the window beeps).
  std::function<void()> onBeep;
  // The gradient drag keeps only its end points while this key is held.
  bool useOldShortCut = false;
  bool fillFigureAntiAlias = true, fillAntiAlias = true, wandAntiAlias = true;
  // ---- tools (docwindow/tools) ----
  // The profile's locks: square figures and figures from their centre without a key.
  bool fillAspectRock = false, fillCenter = false, selectAspectRock = false, selectCenter = false;
  bool selectAntiAlias = true;
  // The profile's auto-size flags (1: fit new documents, 2: only while playing, 4: never
  // zoom in) and the move tools' press picking the layer under it.
  uint32_t EnbAutoSize = 0;
  bool layerMoveClickSelect = false;
  // Whether a document shown anew is fitted to the window (the auto-size flags).
  bool CheckZoomAuto() const;
  // After the paper changed its size (crop, canvas or image size): fitted when auto-size
  // applies, centred, redrawn, marked modified.
  void afterPaperResize();
  void showRefusedPaperChange();
  // The selection's value (0..255) under a view position, read at the view's image level.
  int32_t selectionValueAt(QPoint viewPos) const;
  // ---- end of tools ----

  // ---- tools: the window's layer, selection and paper commands (docwindow/tools/WindowCommands.cpp) ----
  // Each gates, commits a pending move, calls the paper's recorded command and
  // refreshes what it changed; true when done, and a refused command changes nothing.
  // Where a new layer or set goes: inside an expanded set at its top when its end
  // entry is active, else right above the active entry.
  int32_t newEntryIndex() const;
  // Every open document window, oldest first.
  static std::vector<TDrawWindow*>& drawWindows();
  // The caption without the modified mark and the window number.
  static QString baseCaption(const QString& title);
  void updateCaptions();
  // The document's file from now on: the paper's name and the caption follow it.
  void setDocumentName(const std::string& path);
  // The caption again from the paper (its name, in full with the profile's
  // titleFullpath, and its mode), with the modified mark and the window's number. A
  // playing window keeps the recording's caption.
  void refreshCaption();
  // The document's name without folder, mode, mark or number: what a save proposes.
  std::string documentName() const;
  // The profile's titleFullpath.
  bool titleFullPath = false;
  bool titleFullpath() const override { return titleFullPath; }
  // The profile's undoMax: the undo steps the document keeps (its recording keeps as
  // many, and a margin).
  int32_t undoLimit = 100;
  int32_t undoMax() const override { return undoLimit; }
  bool createLayer(TLayerMode lm);
  // The new-layer dialog's values (the dialog belongs to the program): a name equal
  // to the proposed one becomes empty, so the paper gives its own caption.
  struct TNewLayerValue {
    std::string Name;
    TLayerMode LayerMode = LM_STD;
    uint8_t Opaque = 255;
    uint32_t Color = 0;
  };
  bool createLayerWith(TNewLayerValue v, const std::string& proposed);
  bool doLayersetCreate();
  bool duplicateLayer();
  bool deleteLayer(int32_t AIndex);
  bool doLayerClipping();
  bool bindLayerLower(uint32_t ver);
  bool doBindAll(int32_t ATp, uint32_t AVersion);
  bool canDeleteWithSelect() const;
  bool doSelectAll();
  bool doDeselectAll();
  bool doSelectInvert();
  // amount: the grow or shrink dialog's answer (1..32); none cancels.
  bool doSelectExpand(const std::function<bool(int32_t&)>& amount);
  bool doSelectContract(const std::function<bool(int32_t&)>& amount);
  bool doSelectFill(int32_t idx, uint32_t color, bool Undo, bool rec);
  bool doSelectDelete(int32_t idx, bool Undo);
  bool doAllDelete();
  bool doLayerSplit(bool copy);
  bool changePaperColor(uint32_t cc);
  enum eEditCmd : uint8_t { cmdFlipTB, cmdFlipLR, cmdRot90, cmdRot180, cmdRot270, cmdNeg, cmdFlipTBEx, cmdFlipLREx, cmdRot180Ex };
  bool doPaperCmd(eEditCmd cmd);
  // The canvas-size dialog's answer: size and anchor 0..8 (rows from the top left).
  bool resizePaper(int32_t w, int32_t h, int32_t anchor);
  // The image-size dialog's answer.
  bool changeReso(int32_t w, int32_t h, int32_t dpi);
  bool doCrop();
  // The merged picture on the system clipboard (PNG), alpha 255 inside the selection.
  bool copyVramToClipboard();
  // The clipboard's picture as a new layer above the active one, with the record and
  // name of a layer this program copied; a copied text layer comes back as a text layer.
  bool doPasteNew();
  // ---- saving, layer export and layer copy (tools/WindowSave.cpp) ----
  bool canSave() const;
  // Saves by the path's kind; with dlg the outcome is shown. A cancelled options
  // question is no failure; a failed write is never reported as saved.
  bool savePaper(const std::string& path, bool dlg);
  bool saveLayer(const std::string& path, int32_t idx);
  bool saveAllLayers(const SSaveAllLayerValue& v);
  bool saveLayer(int32_t idx, IFileDialog& dialog);
  // The active layer with its record and area, beside the picture forms.
  bool copyLayerToClipboard();
  // ---- cut and copy of the Edit menu (tools/WindowSave.cpp) ----
  // The active layer with alpha cleared outside the enabled selection; the record
  // names the overlap of the selection and the layer. False without a selection.
  bool copyLayerToClipboardWithMask();
  // Under the edit test: the selected text while text is edited, else the active layer
  // (within the selection when one is enabled and the layer is no text layer).
  bool copyToClipboard();
  // The selected part of the active layer to the clipboard, then cleared as one
  // recorded step; nothing is cleared when the copy failed.
  bool doCutLayer();
  bool doCutText();
  // ---- end of cut and copy ----
  // Questions and writers the program supplies; unset, saving uses defaults.
  std::function<bool(SJpegOptions&)> askJpegOptions;  // false: cancelled
  std::function<bool(bool&)> askPngTransparency;      // keep alpha; false: cancelled
  std::function<int(const std::string&, TPaper&)> writePSD;  // 0 on success
  std::function<void(const std::string&)> onFileSaved;       // the recent-files list
  // ---- end of saving ----
  // ---- end of tools ----

  // ---- tools: figures painted through the stroke (docwindow/tools/WindowFigure.cpp) ----
  // Lines, curves, boxes, ellipses, polygons and polylines: the outline follows the
  // pointer and the finished figure becomes one stroke of the current brush at full
  // pressure, recorded and undone like a hand-drawn one.
  void drawLDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void drawLHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void drawLUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void drawMouseMove(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void drawShow();
  // The figure from the press to the last position.
  bool drawExe();
  // Paints the figure of kind dm from the point list and p1 (view positions); false
  // when it has too few points. rec is kept for the callers; the stroke records.
  bool eventDrawExecute(QPoint p0, QPoint p1, eDRAWMODE dm, bool rec);
  bool isAspectKey(Qt::KeyboardModifiers Shift) const;
  bool isCenterKey(Qt::KeyboardModifiers Shift) const;
  bool isCurveMode() const { return FIsCurveMode; }
  // Tool points onto the grid while grid snapping is on (nothing otherwise); viewCoords:
  // the point is a view position, snapped at its paper position.
  void snapPointToGridF(TPointF& point, bool both, bool viewCoords) const;
  void snapPointToGrid(QPoint& point, bool both, bool viewCoords) const;
  // The filled figures' corners onto the grid (empty while grid snapping is off).
  std::function<void(TPointF&)> gridSnapOfFills() const;
  // ---- end of tools ----

  // ---- tools: more layer and selection commands (docwindow/tools/WindowLayerCommands.cpp) ----
  // A layer set acts through its end entry.
  bool ActiveLayerIsLayerset() const;
  bool mergeLayerset(int32_t ver);
  bool doLayerTrimPaperSize();
  // The selection from a layer's opacity (a set's end entry: the whole set's), or
  // from its layer mask; AInvert takes the opacity as plain values.
  bool doSelectLayerOpacity(bool AInvert);
  bool doSelectLayerOpacity(int32_t ALayerIndex, bool AInvert);
  // The selection tools' cursor number for the pointer at pos (CR_SELECT 5, PLUS 6,
  // MINUS 7, AND 8, the drag cursor -12 over the selection, CR_DETAIL 34..37 with
  // otherToolCursor); 0 while another tool stands in.
  int32_t selectCursor(QPoint pos, Qt::KeyboardModifiers mods) const;
  bool otherToolCursor = false;
  // A step of the selection's outline alone (arrow keys of the selection tools, the
  // outline drag): pending until dragMoveObjectExecute records the whole offset.
  bool selectOutlineStep(int32_t dx, int32_t dy);
  bool outlineMovePending() const { return FOutlineMovePending; }
  // The scroll bars' handlers (the position is clamped to the range).
  void HorzScrollBarScroll(int32_t ScrollPos);
  void VertScrollBarScroll(int32_t ScrollPos);
  // The main window's 250 ms tick: the marching ants move on one phase.
  void Timer1Timer();
  // The profile's fillTarget: 1 waits for the merge pass before a one-click tool samples.
  int32_t fillTarget = 0;
  // ---- end of tools ----

  // ---- multi-click figures: the polygon fill and the polygon selection ----
  // Clicks add vertices, a double click or Space ends the figure in one command,
  // Escape (or a right press on the only vertex) drops it.
  bool inMultiSelect() const { return hasState(stMultiSelect); }
  void shapeDblClk(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void shapeRDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void shapeRHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void shapeRUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void shapeMouseMove(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void shapeKeyDown(int key, bool autoRepeat);
  void cancelShape();
  // With the aspect key (Shift, Ctrl with the older shortcuts) p1 is held to 15-degree
  // steps around p0; true when the key was held.
  bool correctLinePos(QPoint p0, QPoint& p1, Qt::KeyboardModifiers Shift) const;

  // ---- temporary tools, the zoom tool and colour picking ----
  // The keys held now (mods: the modifiers of the event at hand).
  IToolWindow::TSysModeKeys heldKeys(Qt::KeyboardModifiers mods) const;
  // The sub-mode that acts now: a key-held temporary tool's (keys only), else the window's.
  TToolSubKind effectiveToolSubMode(Qt::KeyboardModifiers mods) const;
  bool hookedTemporaryTool() const { return hasState(stHookSysMode); }
  void doZoom(QPoint pos, bool zin, bool alt);
  void zoomLDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void zoomLDoubleClick(Qt::KeyboardModifiers Shift, const QPoint* pos);
  enum TColorPickerSource : uint8_t { CPS_MERGEDIMAGE, CPS_ACTIVELAYER };
  enum TColorPickerDst : uint8_t { CPD_FOREGROUND, CPD_BACKGROUND };
  void spuitDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void spuitHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void spuitUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void pickerRDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void pickerRHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void pickerRUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  bool canPickupColor(QPoint pos) const;
  // The colour under a view position (0 when none can be picked there).
  sBGRA pickUpColor(QPoint pos, TColorPickerSource ASource);
  void doColorPicker(QPoint pos, TColorPickerDst ADst, TColorPickerSource ASource);
  void startColorPick(Qt::KeyboardModifiers Shift, QPoint pos, TColorPickerDst dst);
  // The profile's colorPickupWhileDragging.
  bool colorPickupWhileDragging = false;

  // ---- keys ----
  static constexpr int32_t kCmdZoomIn = 1328, kCmdZoomOut = 1329, kCmdNextDocument = 1312, kCmdPrevDocument = 1313;
  static constexpr int32_t kCmdFillDraw = 54, kCmdClear = 55, kCmdFillBack = 62, kCmdFillBackCanvas = 1330,
                           kCmdNewLayerQuick = 1364, kCmdFilterRepeatDialog = 1280;
  // The last filter again (the main window's): with its dialog when the key was pressed
  // with Alt, else at once with its last values; false when nothing ran.
  std::function<bool(bool withDialog)> repeatFilter;
  // The edit commands a key reaches the window with when no menu action ran them: fill
  // with the drawing or the background colour, clear, a new layer without its dialog.
  bool keyEditCommand(int32_t cmd);
  IShortCutSource* shortCuts = nullptr;
  // True when the key was used for one of the window's own commands.
  bool checkKeyboardAccelarator(int key, Qt::KeyboardModifiers mods, bool autoRepeat);
  // A key with Alt held: Space shows the hand at once, F13 and F14 turn the view.
  bool checkSysKeydownAccelarator(int key, bool autoRepeat);

  // ---- playback ----
  // The playback that runs in this window (set by the playback itself).
  void setPlayback(TWindowPlayback* p) { FPlayback = p; }
  TWindowPlayback* playback() const { return FPlayback; }
  // The paper changed under a played step: the whole view is made again.
  void refreshAfterPlayback(bool sizeChanged);
  // Recording control: a locked recording's paper, recording running (not playing),
  // and whether the recording may be saved.
  bool isEventProtected() const;
  bool isEventRecording() const;
  bool canSaveEvent() const;
  bool isInKeyOnly() const { return false; }
  // Ends recording; with msg the user confirms first and may save the record so far
  // (through saveEvents). True when recording is off afterwards.
  bool eventStopRecording(bool msg);
  std::function<void(TDrawWindow&)> saveEvents;
  // A played stroke changed this part of the paper: shown at once.
  void playerUpdateView(const sBox* APaperBox);

  // ---- gates, cursor and undo at the window ----
  SEditGateState editGateState() const;
  bool canAcceptEditCmd(bool netOK, bool playOK, bool needPause, bool ACheckStroking) const;
  // Whether the tool may act on the window (rightButton: for a right-button press).
  bool canUseTools(bool rightButton = false) const;
  // The cursor and the brush outline for the pointer at (X, Y).
  void UpdateControls(int32_t X, int32_t Y);
  // The program's cursor number: 5 default, 26/27 text, 56 tool unavailable, 0 none;
  // 100 + the tool sub-kind for a tool's own cursor.
  int32_t cursorNumber() const { return FCursorNumber; }
  static constexpr int32_t kCursorDefault = 5, kCursorText = 26, kCursorTextOver = 27, kCursorNoTool = 56;
  // The program's cursor picture of a number (null: none registered). Unset, the window
  // draws its tools with the platform's cursor shapes.
  static inline std::function<const QCursor*(int32_t)> cursorOfNumber;
  bool canUndo() const;
  bool canRedo() const;
  bool Undo(udUpdateType& ut);
  bool Redo(udUpdateType& ut);
  // The profile's useRBtnPicker and showGhostCenter, as the window reads them.
  bool useRBtnPicker = false;
  bool showGhostCenter = false;
  // False: the window is neither the tool window's current nor its material window.
  bool isToolTarget = true;
  TPaintMode paintMode = pmPencil6;

  // ---- overlays: ants, grid, rulers ----
  void UpdateAnts(const sBox* AViewBox = nullptr);
  void stepAnts();
  const TAntsMap& ants() const { return FAnts; }
  void SwitchVisibleGrid();
  bool GridVisible() const { return FGridVisible; }
  void setGridVisible(bool on);
  sSize gridSize{32, 32};
  uint32_t gridColor = 0x80000000u;
  // The snap switch shared by grid and rulers, and which of them it means.
  enum TSnapType : uint8_t { sntSnapGrid = 0, sntSnapRuler = 1 };
  // Snapping starts on and meant for the rulers; a new paper's rulers are all hidden, so
  // its strokes go free until the painter shows one.
  bool bSnap = true;
  TSnapType FSnapType = sntSnapRuler;
  bool canSnapGrid() const { return bSnap && FSnapType == sntSnapGrid && FGridVisible; }
  bool isSnapGrid() const { return FSnapType == sntSnapGrid; }
  void setSnapGrid(bool);
  bool canUseRuler() const;
  bool canSnapRuler() const;
  // ---- ruler snapping of strokes and figures ----
  bool canSnap() const { return canSnapGrid() || canSnapRuler(); }
  bool isSnapRuler() const { return FSnapType == sntSnapRuler; }
  // A circle ruler whose ring the open stroke follows.
  bool isSnapFigure() const;
  void changeSnap();
  void changeSnapRuler();
  void setSnapRuler(bool);
  void initRulerSnap() { FIsSnapping = false; }
  void setSnapEnd();
  // X, Y: view position of the first sample of a snapped stroke.
  void setRulerSnapBegin(float X, float Y);
  void setRulerSnapEnd();
  // pos0 the start, pos1 the current point: view positions with convViewPos2PaperPos,
  // else paper positions; pos1 comes back snapped, truncated.
  bool snapPaint(TPoint& pos0, TPoint& pos1, float prs, bool isFixVanish, bool convViewPos2PaperPos);
  // Paper positions (level 0); false: no target yet, the sample is dropped.
  bool snapPaint(TPointF pos0, TPointF& pos1, float prs, bool isFixVanish);
  // The four corners of a box figure on a perspective plane (paper positions); always false.
  bool snapBox(TPointF pos1, TPointF pos2, TPointF& p1, TPointF& p2, TPointF& p3, TPointF& p4);
  // Feeds the open stroke along the circle ruler's ring (paper position).
  void snapCircle(TPointF pos, float pressure, bool strokeEnd);
  void strokeRingPoints(const TPointF* points, int32_t count, bool forward, bool convert, float pressure,
                        int32_t fromIdx, int32_t toIdx);
  // Redraws the active ruler's guides (after a ruler or view change).
  void makeRulerImage();
  void composeScreen(const sBox& viewBox);

  // ---- the tool window ----
  // Set by the program; the window never owns it.
  void setToolWindow(IToolWindow* t) { FToolWindow = t; }
  IToolWindow* toolWindow() const { return FToolWindow; }
  // True attaches the tool window to this window; false detaches it when it is attached here.
  void PaperChangeReadyState(bool AValue);
  void FormActivate();
  void FormDeactivate();
  // Strokes run on the main thread, so nothing is left to wait for; but a pen still held
  // down keeps its stroke open, and whatever the caller changes next (the brush, the
  // window, the document) must not land inside it: the open stroke ends here, at its last
  // sample, as one finished, recorded stroke. The pen's next sample starts a new one.
  void WaitStrokeEnd();
  // ---- the free transform's pop-up ----
  ITransformModeHost* transformModeHost = nullptr;
  bool isFreeTransform() const;
  QMenu* PopupTransformMenu();
  void PopupTransformMenuPopup();
  void PopupTransformMenuClick(int32_t tag);
  // ---- the window's free transform (tools/WindowTransform.cpp) ----
  // Starts a transform of the active layer (with what moves with it) in a mode, or switches
  // the mode of the running one; text layers are refused with a warning.
  bool transformLayer(eTransformMode mode);
  // Starts a transform of the selection outline alone.
  bool transformSelect();
  // Applies (one recorded, undoable change) or cancels the running transform; a concave
  // frame is not applied and keeps running.
  bool transformEnd(bool apply);
  // Draws the frame, its handles and the anchor over the view.
  void drawTransformFrame(QPainter& p);
  // The left-button drag of a handle, an edge or the inside; true when the transform took it.
  // Hovering without a drag tells which handle a press would take (and shows its cursor).
  bool transformDragStart(Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint pos);
  bool transformDrag(Qt::KeyboardModifiers m, QPoint pos);
  bool transformDragEnd(Qt::MouseButton b, QPoint pos);
  bool transformHover(Qt::KeyboardModifiers m, QPoint pos);
  // Shows the frame as it is now: the layers it changes merged anew over where the frame
  // was and is (the view's level at once; the other levels by the merge thread when
  // AAllLevels).
  void transformRefresh(bool AAllLevels);
  // Shift, Ctrl or Alt pressed or released (held: the keys down now) while a transform drag
  // runs: the drag goes on under the command of the keys held. True when a drag took it.
  bool transformKeyDown(Qt::KeyboardModifiers held) { return transformModifierKey(held, false); }
  bool transformKeyUp(Qt::KeyboardModifiers held) { return transformModifierKey(held, true); }
  // An arrow key while a transform runs and no drag does: the frame moves by one paper pixel.
  bool transformKeyMove(int key);
  // Key releases the main window's key hook passes on (Shift, Ctrl and Alt during a
  // transform drag); true when taken.
  bool checkSysKeyupAccelarator(int key, Qt::KeyboardModifiers held);
  // Warnings of the transform (text layers, nothing to transform, a concave frame); none
  // shown when unset.
  std::function<void(const std::string&)> onTransformWarning;
  // The transform started, changed under a drag, or ended: the tool options follow it.
  std::function<void()> onTransformChanged;
  // Where a new transform puts its anchor (the profile's choice): 0 the frame's centre,
  // 1 the paper's centre.
  uint32_t transformAnchorPos = 0;
  // The layer flips and right-angle turns: each starts a transform (scale mode for the
  // flips, rotate mode for the turns) when none runs, mirrors or turns it and leaves it
  // open for Apply or Cancel. False while the left button is down or when none could start.
  bool FlipLayersHorizontally();
  bool FlipLayersVertically();
  bool RotateLayers90();
  bool RotateLayers180();
  bool RotateLayers270();
  // The transform's cursor over a view position (keys: the modifiers held): the cursor number
  // of the command a press would start there, or of the running drag; -1 the arrow, 0 when
  // the cursor stays as it is. transformCursor shows it.
  int32_t transformCursorNumber(QPoint pos, Qt::KeyboardModifiers keys) const;
  bool transformCursor(QPoint pos, Qt::KeyboardModifiers keys);
  // Turn the running transform by adding to its rotation value (kept within -180..180).
  void TransformRotate90();
  void TransformRotate180();
  void TransformRotate270();
  // ---- end of the window's free transform ----
  // ---- typed transform values from the tool options (tools/WindowTransformParams.cpp) ----
  // The perspective strength (0..100) of the running transform; an image transform merges
  // its area again.
  void setPerspectiveRatio(int32_t ratio);
  // Mirror the running transform; the selection's ants or the image's merge follow.
  void TransformFlipLR();
  void TransformFlipTB();
  // Bracket a run of typed changes: in between the merge treats the transform as dragged;
  // the end merges the changed area again when the transform moves image pixels.
  void changeTransformParamStart();
  void changeTransformParamEnd();
  bool transformParamEditing() const { return FTransformParamEdit; }
  // Merges the running transform's area again (image transforms only).
  void mergeTransformArea();
  // ---- end of typed transform values ----

  // ---- drops from the tool window's lists ----
  // The drag format of the lists: its data names the list ("layers", "masks", "rulers").
  static constexpr const char* kToolListMime = "application/x-zelvane-tool-list";
  static IToolWindow::eToolList toolListOf(const QMimeData* m);
  // Whether a drag from that list may drop here (never during playback, nor from a
  // locked document, nor a mask list without a selected, non-empty mask).
  bool canDropFromList(IToolWindow::eToolList list) const;
  // The source window's selected layers, mask or ruler become this paper's; one step.
  bool dropFromList(IToolWindow::eToolList list);
  bool doPasteLayers(TDrawWindow& src);
  bool doPasteMask(TDrawWindow& src, int32_t maskIdx);
  bool doPasteRuler(TDrawWindow& src, int32_t rulerIdx);

  // ---- text typed on the canvas (docwindow/text/DrawWindowText.cpp) ----
  void textLDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  // With the text tool current, no edit running and a text layer active, a typed
  // character goes on with that text: the edit opens with the caret at its end. True
  // when it opened; the key is then the editor's.
  bool continueTextEdit(Qt::KeyboardModifiers mods, const QString& text);
  void textLHold(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void textLUp(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void textDblClk(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void textMouseMove(Qt::KeyboardModifiers Shift, const QPoint* pos);
  // True when the editor took the key.
  bool textKeyDown(int key, Qt::KeyboardModifiers mods, const QString& text);
  void textKeyUp(int key, Qt::KeyboardModifiers mods);
  void textInputMethod(class QInputMethodEvent* e);
  void textInputMethodQuery(class QInputMethodQueryEvent* e);
  // Commits (true) or discards (false) the running edit; false when none ran.
  bool endTextEdit(bool isComplete);
  void textUndo();
  void textRedo();
  void closeImeWindow();
  // The editor's text rendered into its layer again (not recorded).
  void doFontDraw2();
  bool isOverText(QPoint viewPos) const;
  TFontWindow2* dlgFont() const;
  // The text layer being typed into (-1: none yet).
  int32_t textEditLayer() const { return FTextEdit ? FTextEdit->layer : -1; }

  // ---- printing (DrawWindowPrint.cpp) ----
  // The placement of the next print, as the preview form left it.
  TPrintValue FPrintValue;
  // Asks the print dialog (unless askDialog is false), then prints the merged picture on
  // printer (the current printer when null) with FPrintValue. False when the dialog was
  // cancelled or the job could not be printed (the reason in *error when given).
  bool PrintPaper(QPrinter* printer = nullptr, bool askDialog = true, std::string* error = nullptr);
  // The preview form's drawing callback: the tiled merged picture into ARect of AImage.
  void DrawPrintFormPreview(TMemoryGraphic& AImage, const sRect& ARect, sSize ARepeat, int32_t AQuality);
  // The paper's resolution as printing reads it (72 .. 600).
  int32_t printPaperResolution() const;

  // ---- files dropped on the window ----
  // Opens one dropped file and tells the painter itself when it cannot (false then).
  // Without a handler drops are refused.
  std::function<bool(const std::string&)> openDroppedFile;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void paintScrollBarCorner(QPainter& p);
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void tabletEvent(QTabletEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void applyViewChange(bool alt, bool AUpdateView);
  void updateEventProcs();
  void formMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers s, QPoint pos, bool dbl);
  void releaseInteraction(Qt::MouseButton b, Qt::KeyboardModifiers s, const QPoint* pos);
  void callMouse(SEventProcs::Mouse m, Qt::KeyboardModifiers s, const QPoint* pos);
  bool hookSysMode(TToolSubKind k);
  void unhookSysMode() { unhookSysMode(false); }
  void setState(TDrawWindowStateFlag f, bool on);
  void strokeBoxToScreen(const sBox& paperBox, bool now);
  bool toPaper(TStrokePacket& APacket, float prs, bool tablet);
  void displayClientView(const sBox& viewBox);
  void DrawBrushGhost(int32_t X, int32_t Y);
  void EraseBrushGhost();
  QRect ghostRectAt(QPoint p) const;
  void updateCaption();
  sRect viewportPaperRect(int32_t level) const;

  bool undoStep(bool redo, udUpdateType& ut);
  void afterUndoStep(udUpdateType ut);
  bool snapSample(float& X, float& Y, float prs);
  void endSnap();
  // Ants and ruler guides follow every change of the view.
  void viewChanged();

  // multi-click figures, temporary tools and picking
  void polygonLDown(Qt::KeyboardModifiers Shift, const QPoint* pos);
  void polygonHold(Qt::KeyboardModifiers Shift, QPoint pos);
  void polygonLUp(const QPoint* pos);
  bool polygonExecute(QPoint pos);
  void endShapeInput();
  void hookTemporaryTool(Qt::KeyboardModifiers mods, bool anyMode);
  // Space, Alt, Ctrl and Shift may call up another tool: the cursor shows it.
  void keyChangesTool(const QKeyEvent* e);
  void unhookSysMode(bool forceEnd);
  TColorPickerSource FColorPickerSource = CPS_MERGEDIMAGE;
  TColorPickerDst FColorPickerDst = CPD_FOREGROUND;
  TMTC FEyedropperMergeImage;
  bool FPicking = false;

  // tool input
  std::vector<QPoint> FPosList;
  bool FIsClosedLine = false;
  eMaskAddType FShapeAddType = matNew;
  enum class eDragKind : uint8_t { none, selectArea, gradation, layers, outline } FDragKind = eDragKind::none;
  // ---- tools: the pending move of layers (docwindow/tools/WindowLayerMove.cpp) ----
  // The moved layers with their view positions before the move; while a move is
  // pending they show at saved - offset and the paper's records are not yet changed.
  struct SLayerMoveInfo {
    int32_t idx;
    TPoint viewPos;
  };
  std::vector<SLayerMoveInfo> FLayerPosList;
  bool FGrabReleased = true;
  float FOrgRadius = 0;
  QPoint FGrabPress;
  void beginLayerMove();
  // The live position of the listed layers: saved - (offset + (dx, dy)).
  void showLayerMove(int32_t dx, int32_t dy);
  void restoreLayerMove();
  bool commitLayerMove();
  // Shift keeps the larger component of a move.
  static TPoint axisLock(TPoint d, Qt::KeyboardModifiers Shift);
  // ---- end of tools ----
  // ---- tools: pending outline move and the one-click presses ----
  bool FOutlineMovePending = false;
  TPoint FOutlineMove{0, 0};
  QPoint FOutlineDragLast;
  bool commitOutlineMove();
  void cancelOutlineMove();
  struct SSingleDownInfo {
    TPoint layerPos;
    eMaskAddType maskAddType;
  };
  std::vector<SSingleDownInfo> FSingleDownList;
  // ---- end of tools ----
  // ---- tools: figure input ----
  // The filled figures (layer positions, inclusive corners) on the layer's image, or
  // with 255 on its mask while the mask is edited; false in any other edit mode.
  bool fillRectangleFigure(TPointF p0, TPointF p1);
  bool fillEllipseFigure(TPointF p0, TPointF p1);
  bool fillPolygonFigure(const TPointF* pts, int32_t n);
  QPoint curvePos0, curvePos1;
  bool FIsCurveMode = false;
  Qt::KeyboardModifiers FFigureShift = Qt::NoModifier;
  eDRAWMODE currentDrawMode() const;
  void initShapePos(QPoint p);
  void addShapePoint(QPoint p);
  void calcBoxCorners(QPoint start, QPoint end, bool centre, bool aspect);
  void calcEllipseOutline(QPoint start, QPoint end, bool centre, bool aspect);
  void calcCurvePoints(QPoint bend);
  TPointF viewToPaper(QPoint p) const;
  TPointF shapePaperPos(size_t i) const;
  TPointF firstPaperPos() const;
  // The points (paper positions) as one stroke at pressure 1.0; closed repeats the first.
  bool paintFigure(std::vector<TPointF> pts, bool closed);
  // ---- end of tools ----
  int32_t FDragMoveObjectOffsetX = 0, FDragMoveObjectOffsetY = 0;
  bool toolUsableNow() const;
  // The edit of the text layer idx (its editor made, the caret placed by place), and
  // what every edit starts with.
  void openTextEdit(int32_t idx, TPoint pp, const std::function<void(TFontTextEditor&)>& place);
  void startTextEdit(bool toSelection);
  void beepRefused();
  TPointF viewToLayer(QPoint p) const;
  // The figure's points stay on their paper positions when the view zooms, pans, scrolls
  // or turns between clicks: they are re-mapped from the view they were taken in, and the
  // paper position of each re-mapped point is kept so that rounding never drifts it.
  TViewGeometry FShapeView, FFirstView;
  std::vector<QPoint> FShapeSeen;
  std::vector<TPointF> FShapePaper;
  QPoint FFirstSeen;
  TPointF FFirstPaper{0, 0};
  bool FFirstAnchored = false;
  void syncShapeView();
  TPointF shapeLayerPos(size_t i) const;
  TPointF firstLayerPos() const;
  void afterToolCommand(bool ok);
  void drawToolOutline(QPainter& p);
  void drawTextOverlays(QPainter& p);
  void drawSelectionTextPreview(QPainter& p);
  void openFontDialog();
  int32_t findTextLayerAt(TPoint paperPos) const;
  std::unique_ptr<SCanvasTextEdit> FTextEdit;
  IToolWindow* FToolWindow = nullptr;
  // The window's free transform: the mode host it offers and whether a drag runs.
  std::unique_ptr<ITransformModeHost> FTransformHost;
  bool FTransformDrag = false;
  bool FTransformParamEdit = false;  // a typed transform value is being edited
  // The frame rectangle last shown, and every area shown since the transform started
  // (paper pixels): what the next refresh and the end must merge again.
  sRect FTransformShown{0, 0, 0, 0}, FTransformTouched{0, 0, 0, 0};
  // Starts a transform in mode for a flip or turn when none runs; true when one runs.
  bool startLayerTurn(eTransformMode mode);
  // Adds degrees to the running transform's rotation value.
  void transformTurn(int32_t degrees);
  bool transformModifierKey(Qt::KeyboardModifiers held, bool release);
  // The tool sub-mode before the transform, given back at its end.
  TToolSubKind FLastToolSubKind = tskDrawLocus;
  void transformSubMode(bool start, TToolSubKind k);
  QTimer* FAutoScrollTimer = nullptr;
  bool FIsRulerEditing = false;
  // ruler editing
  bool FIsActiveRulerPoint = false;
  int32_t FPersEditIdx = -1, FPersEditCmd = 0;
  uint32_t FPersEditShift = 0;
  TPointF tmpFPos{0, 0}, tmpFPos2{0, 0};
  TRulerData* usableRuler() const;
  TPointF paperAt(QPoint p) const;
  void persLDown(Qt::KeyboardModifiers Shift, QPoint pos);
  void persLHold(Qt::KeyboardModifiers Shift, QPoint pos);
  void persLUp(Qt::KeyboardModifiers Shift, QPoint pos);
  void persDblClk(Qt::KeyboardModifiers Shift, QPoint pos);
  void pers_cursorHover(QPoint pos);
  void parallelLDown(Qt::KeyboardModifiers Shift, QPoint pos);
  void parallelLHold(Qt::KeyboardModifiers Shift, QPoint pos);
  void parallelLUp(Qt::KeyboardModifiers Shift, QPoint pos);
  void parallelDblClk(Qt::KeyboardModifiers Shift, QPoint pos);
  bool parallelRotate(Qt::KeyboardModifiers Shift, QPoint pos);
  void radiantLDown(Qt::KeyboardModifiers Shift, QPoint pos);
  void radiantLHold(Qt::KeyboardModifiers Shift, QPoint pos);
  void radiantLUp(Qt::KeyboardModifiers Shift, QPoint pos);
  void circleLDown(Qt::KeyboardModifiers Shift, QPoint pos);
  void circleLHold(Qt::KeyboardModifiers Shift, QPoint pos);
  void circleLUp(Qt::KeyboardModifiers Shift, QPoint pos);
  void circle_cursorHover(QPoint pos);
  void startAutoScroll();
  void stopAutoScroll();
  QMenu* FPopupTransformMenu = nullptr;
  bool FTransformPopupSet = false;  // the menu is the window's pop-up from a transform's start to its end
  void toolWindowViewport();
  TWindowPlayback* FPlayback = nullptr;
  int32_t FCursorNumber = kCursorDefault;
  TAntsMap FAnts;
  TChannel FTmpChannel;
  QTimer* FAntsTimer = nullptr;
  bool FGridVisible = false;
  SGridDrawn FGridDrawn;
  TMTC FVRAMImage;
  TMTC FRulerImage;
  bool FRulerShown = false;
  uint8_t FRulerDens = 153;
  TGridStrokeSnap FGridSnap;
  // ruler snapping of the open stroke
  bool FIsSnapBegin = false, FIsSnapping = false;
  TPointF FSnapBeginPos{0, 0};
  float FSnapBeginPressure = 0, FSnpaLastPressure = 0;
  QPoint FLastStrokePos;
  bool snapRulerSample(float X, float Y, TPointF& p, float prs);
  friend class TSnapFigureFeed;
  // raw: the samples are drawn unsmoothed, and recorded so that a replay draws them so too.
  void beginStroke6(TStroke& AStroke, TStrokePacket& APacket, bool raw);
  // Starts the window's stroke with its first sample: the active layer, the counters,
  // the sample hook and the screen.
  void openStroke(TStroke& AStroke, TStrokePacket& APacket, bool raw);
  TStroke& FPen;
  TPaper* strokePaper() const override { return FPaper.get(); }
  // The window's copy of the tool window's chosen gradient, which the paper paints with
  // outside playback; declared before the paper so that it outlives it.
  std::unique_ptr<CColorSlotGroup> FUserGrad;
  // Copies the chosen gradient into FUserGrad before a stroke or a fill uses it.
  void takeUserGradient();
  std::unique_ptr<TPaper> FPaper;
  std::unique_ptr<TPaperMergeTarget> FMergeTarget;
  std::unique_ptr<TUpdateMergedImageThread> FMergeThread;  // freed before the paper
  TViewGeometry FView;
  TMTC FPaperViewImage;
  SViewColors FColors;
  int32_t FWindowNumber;
  uint32_t FDrawWindowState = 1u << stSnap;  // stSnap mirrors bSnap, which starts on
  const SEventProcs* eventProcs = nullptr;
  TToolSubKind FToolSubMode = tskDrawLocus;
  TToolSubKind FLastSubMode = tskDrawLocus;
  bool FDragging = false;
  QPoint FFirstPos, FLastpos;
  bool m_bMasterSmoothZoom = true, m_bSmoothZoom = true;
  float FBeginRotRad = 0;
  // stroke road
  bool FStroking = false;
  int32_t cntStroking = 0;
  bool FMousePainting = false;
  // The press whose first move still asks for the samples merged before it.
  bool FAskHistory = false;
  uint64_t FPressTime = 0;
  QPoint FPressGlobal;
  void feedMergedSamples(const QMouseEvent& e);
  float FPressureGamma = 1.0f;
  float FBrushDiameter = 10.0f;
  Qt::KeyboardModifiers FPacketShift = Qt::NoModifier;
  bool FSpaceDown = false;
  TGestureRecognizer FGesture;  // touch contacts become pan, zoom and rotation
  bool FTouchPainting = false;
  void touchPaint(const QTouchEvent& e);
  void touchGesture(const QTouchEvent& e);
  bool FTabletDown = false;
  TPoint csrPos{0, 0};
  // ghost
  bool FGhostVis = false;
  QPoint FGhostPos;
  bool FSavingToFile = false, FLoadingFromFile = false;
  std::unique_ptr<TProgressDlg> FProgress;  // a child: freed before the window's children
  // scroll bars
  QScrollBar* FHorz = nullptr;
  QScrollBar* FVert = nullptr;
  bool FShowScrollBar = true;
  bool FLayingOut = false;  // positions set by the layout are no user scroll
  int FHorzPos = 0, FVertPos = 0;
  void onScroll(Qt::Orientation o, int value);
};

}  // namespace zv
