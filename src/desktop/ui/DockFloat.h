// Dock views, the panes that hold them and the floating tool windows that stack the
// panes: a pane is a header strip with one tab per view and a menu arrow, over its
// active view; a floating window's height is the sum of its panes; windows snap to the
// screens, the main window's client area and each other while they are moved. The
// arithmetic (tab layout, drop index, snapping, frame margins) is in plain functions.
#pragma once
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/Appearance.h"
#include "ui/MemoryGraphic.h"
#include "ui/PopBase.h"

namespace zv {

class TDockViewManager;
class TDockFloatForm;
class TDockFloatManager;

// ---- arithmetic ----------------------------------------------------------------------------

// Lefts of the displayed tabs of a header W wide (entries of hidden tabs are left alone).
std::vector<int> LayoutTabs(const std::vector<int>& widths, const std::vector<bool>& displayed, int W);
// Snaps one axis [near, far) to [A, B) within threshold T; returns the threshold left.
int SnapInner(int& nearEdge, int& farEdge, int A, int B, int T);
struct TSnapTargets {
  std::vector<TRect> monitors;
  bool hasOwner = false;
  TRect ownerClient{};
  std::vector<TRect> windows;  // the other floating windows
  int marginX = 0, marginY = 0;
};
// Moves R onto nearby edges, threshold 8; true when a threshold changed.
bool SnapRect(TRect& R, const TSnapTargets& t);
// The drop code of a point y in a window whose panes have these heights: 0..n-1 a tab
// into that pane, n..2n-1 a new pane before pane (code - n), -1 a new last pane.
int DockDropIndex(const std::vector<int>& paneHeights, int y);
// The invisible frame of a window: W its rectangle, E the extended frame bounds in
// physical pixels. A window at x or y 0 has no ratio to take; the ratio is then 1.
void FrameMargins(const TRect& W, const TRect& E, int& marginX, int& marginY);
// A restored window rectangle that lies on no monitor any more is moved onto the
// nearest one (kept whole where it fits).
TRect BringOnScreen(const TRect& r, const std::vector<TRect>& monitors);

// ---- views, panes, windows -------------------------------------------------------------------

enum TDockTabSplitterPart : uint8_t { dtspNone, dtspTab, dtspSplitter };
enum TDockViewDisplayState : uint8_t { ddsParentHide, ddsCollapsed, ddsNotActive, ddsDisplay };

class TCustomDockView : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomDockView(QWidget* parent = nullptr);
  ~TCustomDockView() override;
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& s);
  void SetPopupMenu(QMenu* m);
  QMenu* PopupMenu() const { return FPopupMenu; }
  int GetTabWidth() const;
  const TMemoryGraphic* TabImage(TTabState s) const { return FTabImages[s].get(); }
  TTabState TabState() const { return FTabState; }
  void SetTabState(TTabState s);
  bool Collapsed() const { return FCollapsed; }
  void SetCollapsed(bool b);
  bool Display() const { return FDisplay; }
  void SetDisplay(bool b);
  TDockViewDisplayState DisplayState() const;
  TDockViewManager* DockViewManager() const { return FManager; }
  TDockFloatForm* DockFloatForm() const;
  TDockFloatManager* DockFloatManager() const;
  int FTabLeft = 0;
  std::function<void(TCustomDockView*)> OnPaint;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  friend class TDockViewManager;
  friend class TDockFloatForm;
  std::unique_ptr<TMemoryGraphic> FTabImages[2];
  QString FCaption;
  TDockViewManager* FManager = nullptr;
  TTabState FTabState = tsDeactive;
  bool FDisplay = true, FCollapsed = false;
  QMenu* FPopupMenu = nullptr;
};

class TDockViewManager : public QWidget {
  Q_OBJECT
 public:
  explicit TDockViewManager(TDockFloatForm* form);
  ~TDockViewManager() override;
  int Count() const { return int(FTabs.size()); }
  bool IsValidIndex(int i) const { return i >= 0 && i < Count() && FTabs[size_t(i)]; }
  TCustomDockView* GetTab(int i) const { return IsValidIndex(i) ? FTabs[size_t(i)] : nullptr; }
  int IndexOf(TCustomDockView* v) const;
  int InsertTab(int Index, TCustomDockView* v);
  int AddTab(TCustomDockView* v) { return InsertTab(-1, v); }
  int RemoveTab(TCustomDockView* v);
  int ActiveIndex() const { return FActiveIndex; }
  void SetActiveIndex(int v);
  TCustomDockView* ActiveView() const { return GetTab(FActiveIndex); }
  bool Collapsed() const;
  void SetCollapsed(bool b);
  bool First() const { return FFirst; }
  void SetFirst(bool b);
  void SetLast(bool b) { FLast = b; }
  int HeaderHeight() const { return FFirst ? 19 : 23; }
  int GetPaneHeight() const;
  int GetMinPaneHeight() const;
  int GetMaxPaneHeight() const;
  int GetMinPaneWidth() const;
  int GetMaxPaneWidth() const;  // 0: no limit
  TRect ArrowRect() const;
  TRect GetDockRect(int Diff) const;
  int TabAt(int X, int Y) const;
  int PlaceAt(int Top);
  void Redraw();
  const TMemoryGraphic& Image() const { return FImage; }
  TDockFloatForm* DockFloatForm() const { return FForm; }
  TDockTabSplitterPart DragPart() const { return FDragPart; }
  // How the menu is shown; replaced in tests so that nothing blocks.
  std::function<void(QMenu*, QPoint)> ShowMenu;
  // Starts the dock drag of a view (the form's drag machinery).
  std::function<void(TCustomDockView*)> OnStartDrag;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;

 private:
  std::vector<TCustomDockView*> FTabs;
  TMemoryGraphic FImage{200, 19}, FTabHit{200, 19, 0};
  int FActiveIndex = -1;
  bool FFirst = true, FLast = true;
  TDockTabSplitterPart FDragPart = dtspNone;
  QPoint FLButtonDownPos;
  TGlyphState FArrowState = gsNone;
  TDockFloatForm* FForm;
};

class TDockFloatForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TDockFloatForm(QWidget* parent = nullptr);
  ~TDockFloatForm() override;
  int Count() const { return int(FPanes.size()); }
  bool IsValidIndex(int i) const { return i >= 0 && i < Count(); }
  TDockViewManager* GetPane(int i) const { return IsValidIndex(i) ? FPanes[size_t(i)] : nullptr; }
  int IndexOf(TDockViewManager* p) const;
  int IndexOfView(TCustomDockView* v) const;
  TDockViewManager* InsertPane(int Index);
  TDockViewManager* AddPane() { return InsertPane(-1); }
  int RemovePane(TDockViewManager* p);
  TCustomDockView* DockView(int Index, TCustomDockView* v);
  TCustomDockView* UnDockView(TCustomDockView* v);
  int CalcDockRect(TRect& DockRect, QPoint pos) const;
  int CalcClientHeight() const;
  void ClearAligns();
  int SetAligns(bool Adjust);
  void AlignPanes(bool Adjust) {
    ClearAligns();
    SetAligns(Adjust);
  }
  bool Collapsed() const;
  void SetCollapsed(bool b);
  void ShowView(TDockViewManager* p, int Index);
  bool RestoreVisible() const { return FRestoreVisible; }
  // Shows the window where it was before it was shown.
  void ShowMM();
  // Where the window stands on the screen, frame included; while it is not on the
  // screen (hidden by the program, or shown but not yet mapped by the window manager)
  // where it last stood there.
  QRect Place() const;
  void CalcDifference();
  TDockFloatManager* DockFloatManager() const { return FManager; }
  QSize MinClientSize() const;
  QSize MaxClientSize() const;  // 0 in a direction without limit
  // Snaps a proposed window rectangle as a move would.
  TRect SnapMove(TRect proposed) const;
  // The window's title: the captions of the views it holds.
  void UpdateTitle();

 protected:
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool event(QEvent* e) override;

 private:
  friend class TDockFloatManager;
  TDockFloatManager* FManager = nullptr;
  std::vector<TDockViewManager*> FPanes;
  bool FRestoreVisible = false;
  // Taken while the window is still on the screen: a hidden window's geometry may be
  // what the window manager's frame left it, not its place.
  std::optional<QRect> FRestoreGeometry, FRestoreFrame;
  // The last place the window had while on the screen (mapped and framed): the window
  // itself and its corner with the frame.
  struct SPlace {
    QRect client, frame;
  };
  std::optional<SPlace> FPlaced;
  bool OnScreen() const;
  void NotePlace();
  bool FSnapping = false;
  bool FAligning = false;  // the panes are being placed: a resize meanwhile is ours
  // Where the frame stood at the last move: a move that leaves it there is the window
  // manager adding its frame round the window, not a move to snap.
  std::optional<QPoint> FLastFramePos;
};

class TDockFloatManager : public QObject {
  Q_OBJECT
 public:
  explicit TDockFloatManager(QWidget* mainWindow = nullptr);
  // Off while the program itself places the windows (a stored layout, the default
  // one): a window put back where it was stored stays there.
  bool SnapMoves = true;
  ~TDockFloatManager() override;
  TDockFloatForm* AddForm();
  TDockFloatForm* AddForm(TDockFloatForm* f);
  int RemoveForm(TDockFloatForm* f);
  // Takes a window out of the manager without hiding or freeing it: for a window that
  // its own owner frees (the tool window, the manager's first window).
  bool ExtractForm(TDockFloatForm* f);
  int IndexOf(TDockFloatForm* f) const;
  int Count() const { return int(FForms.size()); }
  TDockFloatForm* GetForm(int i) const { return i >= 0 && i < Count() ? FForms[size_t(i)] : nullptr; }
  bool RemoveView(TCustomDockView* v);
  bool HasWindow(const QWidget* w) const;
  bool Minimized() const { return FMinimized; }
  void SetMinimized(bool b) { b ? Minimize() : Restore(); }
  void Minimize();
  void Restore();
  bool Snap(TRect& R, const TDockFloatForm* F, bool SkipSelf) const;
  // Puts every window back on a monitor (after a layout is restored).
  void BringFormsOnScreen();
  // Dragging a view by its tab: the highlight shows where it lands; the drop docks it
  // into a pane of the window under the pointer, or into a new window.
  void BeginViewDrag(TCustomDockView* v);
  void DragViewTo(QPoint global);
  void DropViewAt(QPoint global);
  void CancelViewDrag();
  TCustomDockView* DraggedView() const { return FDragView; }
  // Where a view dropped at a screen point lands: the form under it (null: a new window)
  // and the drop code; also the rectangle the highlight shows.
  TDockFloatForm* DropTarget(QPoint global, int& code, TRect& rect) const;
  // A window that grew from `before` (its frame) pushes down the windows it now covers
  // below it, window after window; the lowest of each column gives up height of its
  // last view to keep its bottom on the screen.
  void MakeRoomBelow(TDockFloatForm* f, const QRect& before);
  QWidget* DragHighlight() const { return FHighlight; }
  QWidget* MainWindow() const { return FMain; }
  // The main window's client area on the screen (its document area when it has one),
  // which windows snap to; none without a main window.
  std::optional<QRect> OwnerClient() const;
  // The main window's active document window (none without a main window).
  std::function<QWidget*()> ActiveMDIChild;
  // The monitors (replaced in tests).
  std::function<std::vector<TRect>()> Monitors;

 private:
  friend class TDockFloatForm;
  std::vector<TDockFloatForm*> FForms;
  bool FMinimized = false;
  TCustomDockView* FDragView = nullptr;
  QWidget* FHighlight = nullptr;
  QPointer<QWidget> FMain;
};

// The margins measured once per process by the first window shown.
extern int DockMarginX, DockMarginY;

}  // namespace zv
