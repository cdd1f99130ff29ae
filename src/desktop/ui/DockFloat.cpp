/*
 * Lays out, draws and moves floating tool windows built from stacked panes, a pane being a strip
 * of tabs above the view of its active tab. Views are children of the window and not of their
 * pane, so a pane places and shows them as siblings, while pane and view refer to each other
 * through FTabs and FManager. A change of tabs or heights runs between ClearAligns, which marks
 * the first and last pane, and SetAligns, which places the panes from the top down and sizes the
 * window. A tab drag passes from the pane's mouse events to the manager's BeginViewDrag,
 * DragViewTo and DropViewAt, which choose a target, redock the view and push lower windows away.
 * The functions at the top do the geometry on plain rectangles.
 */
#include "ui/DockFloat.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zv {

// Shared by the whole process: CalcDifference sets them once, and Snap and MakeRoomBelow read them
// wherever one window's edge is matched with another's.
int DockMarginX = 0, DockMarginY = 0;

// ---- arithmetic --------------------------------------------------------------------------------

std::vector<int> LayoutTabs(const std::vector<int>& widths, const std::vector<bool>& displayed, int W) {
  // The result has one entry per tab, hidden ones included, so it can be indexed like FTabs; a
  // hidden tab keeps 0.
  std::vector<int> left(widths.size(), 0);
  int x = 4;
  for (size_t i = 0; i < widths.size(); ++i)
    if (displayed[i]) {
      left[i] = x;
      x += widths[i] - 9;  // neighbouring tabs overlap
    }
  // The 30 pixels keep room at the right for the menu arrow. With three shown tabs of width 60 and
  // W = 120, the tabs start at 4, 55 and 106, x ends at 157 and b is 67 pixels too many.
  const int b = x + 30 - W;
  if (b >= 0 && widths.size() >= 2) {
    // The excess is spread so that tabs further right shift further and overlap more. In the
    // example share is 33.5, so the second tab moves by 34 to 21 and the third by 67 to 39, ending
    // at 99, just left of the arrow at 101. The first tab stays where it is, and with a single tab
    // there is nothing to divide by, hence the size test above.
    const float share = float(b) / float(widths.size() - 1);
    int c = 1;
    for (size_t i = 1; i < widths.size(); ++i)
      if (displayed[i]) {
        left[i] -= int(float(c) * share + 0.5f);
        ++c;
      }
  }
  return left;
}

// Moves the interval so that its near edge lies on A or its far edge on B, if one is within T, and
// keeps its length. The near edge is tried first and wins when both would fit. The result is the
// reach left for later snaps: with A = 0 and T = 8, a near edge at 3 gives 5, while no snap gives
// T back.
int SnapInner(int& nearEdge, int& farEdge, int A, int B, int T) {
  const int w = farEdge - nearEdge;
  if (std::abs(nearEdge - A) <= T) {
    const int r = T - (nearEdge - A);
    nearEdge = A;
    farEdge = A + w;
    return r;
  }
  if (std::abs(farEdge - B) <= T) {
    const int r = T - (farEdge - B);
    farEdge = B;
    nearEdge = B - w;
    return r;
  }
  return T;
}

static bool touches(const TRect& R, const TRect& M) {
  // Edges that merely meet count as touching, so a window standing exactly against a border still
  // takes part in snapping.
  return R.Right >= M.Left && R.Bottom >= M.Top && M.Right >= R.Left && M.Bottom >= R.Top;
}

bool SnapRect(TRect& R, const TSnapTargets& t) {
  // tx and ty carry the remaining reach per axis from one target to the next, so a window that has
  // already snapped yields less easily to a later target. The value 8 also means "not snapped yet"
  // in the result at the end.
  int tx = 8, ty = 8;
  for (const TRect& M : t.monitors)
    if (touches(R, M)) {
      tx = SnapInner(R.Left, R.Right, M.Left, M.Right, 8);
      ty = SnapInner(R.Top, R.Bottom, M.Top, M.Bottom, 8);
    }
  if (t.hasOwner && touches(R, t.ownerClient)) {
    // The owner's area is tried with what the monitors left over, not with a fresh 8 pixels.
    tx = SnapInner(R.Left, R.Right, t.ownerClient.Left, t.ownerClient.Right, tx);
    ty = SnapInner(R.Top, R.Bottom, t.ownerClient.Top, t.ownerClient.Bottom, ty);
  }
  for (const TRect& W2 : t.windows) {
    // Skips a window further away than the remaining reach on either axis; without this, edges
    // would line up with windows far off across the screen.
    if (!(tx + W2.Right >= R.Left && ty + W2.Bottom >= R.Top && R.Right >= W2.Left - tx &&
          R.Bottom >= W2.Top - ty))
      continue;
    const TRect before = R;
    int ntx = tx, nty = ty;
    // These are the positions for standing side by side: the left edge of R goes to the right edge
    // of W2, or the right edge of R to the left edge of W2, less the margin.
    const int outL = W2.Right - t.marginX, outR = W2.Left + t.marginX;
    ntx = SnapInner(R.Left, R.Right, outL, outR, tx);
    bool moved = R.Left != before.Left;
    // Tops or bottoms are lined up only when the two windows stand side by side. With W2 = {100,
    // 0, 300, 200}, no margins and R = {305, 4, 405, 104}, the left edge snaps to 300 and then the
    // top to 0, giving {300, 0, 400, 100}.
    if (moved || R.Left == outL || R.Right == outR) nty = SnapInner(R.Top, R.Bottom, W2.Top, W2.Bottom, ty);
    // Nothing moved sideways or along, so stacking R above or below W2 is tried, and on contact
    // the left or right edges are lined up.
    if (R.Left == before.Left && R.Top == before.Top) {
      const int outT = W2.Bottom - t.marginY, outB = W2.Top + t.marginY;
      nty = SnapInner(R.Top, R.Bottom, outT, outB, ty);
      if (R.Top != before.Top || R.Top == outT || R.Bottom == outB)
        ntx = SnapInner(R.Left, R.Right, W2.Left, W2.Right, tx);
    }
    // The reach shrinks only if this window really shifted R; otherwise the next window is tested
    // with the old values.
    if (R.Left != before.Left || R.Top != before.Top) {
      tx = ntx;
      ty = nty;
    }
  }
  return tx != 8 || ty != 8;
}

// Turns a height inside the window into a drop code: 0 to n-1 is a tab in that pane, n+i is a new
// pane before pane i, and -1 is a new pane at the end. With heights {100, 60}, y = -5 gives 2, y =
// 50 gives 0, y = 90 gives 3, y = 110 gives 1 and y = 150 gives -1.
int DockDropIndex(const std::vector<int>& heights, int y) {
  const int n = int(heights.size());
  if (n == 0) return -1;
  // A pane's tab strip and view take the view as a tab: the strip is where a tab is
  // dropped back. The band at a pane's foot opens a new pane below it, and the window's
  // title (above its first pane) a new first pane.
  for (int i = 0; i < n; ++i) {
    // Can hold only for the first pane, since y is reduced by a pane's height only after it has
    // been found to be at least that height.
    if (y < 0) return i + n;
    const int h = heights[size_t(i)];
    if (y < h - 16) return i;
    if (y < h) return i + 1 < n ? i + 1 + n : -1;
    y -= h;
  }
  return -1;
}

// Finds how much larger W is than E once E has been scaled to W's units by the ratio of their
// positions. A left of 200 and width of 416 against a left of 100 and width of 200 gives a ratio
// of 2 and a margin of 16.
void FrameMargins(const TRect& W, const TRect& E, int& marginX, int& marginY) {
  const int ww = W.Right - W.Left, wh = W.Bottom - W.Top, ew = E.Right - E.Left, eh = E.Bottom - E.Top;
  // A position of 0 on either side yields no usable ratio and would divide by zero, so the scale
  // is then taken as 1.
  const double rx = W.Left != 0 && E.Left != 0 ? double(W.Left) / double(E.Left) : 1.0;
  const double ry = W.Top != 0 && E.Top != 0 ? double(W.Top) / double(E.Top) : 1.0;
  marginX = ww - int(std::lround(ew * rx));
  marginY = wh - int(std::lround(eh * ry));
}

TRect BringOnScreen(const TRect& r, const std::vector<TRect>& monitors) {
  if (monitors.empty()) return r;
  // Any overlap with a monitor, even one pixel, leaves the rectangle as it is; only one wholly
  // outside is moved.
  for (const TRect& m : monitors)
    if (r.Left < m.Right && r.Right > m.Left && r.Top < m.Bottom && r.Bottom > m.Top) return r;
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  const TRect* best = &monitors[0];
  int64_t bestD = INT64_MAX;
  for (const TRect& m : monitors) {
    // The distance from the centre to the monitor along an axis, 0 when the centre lies within its
    // span. The squares are summed in 64 bits because far-off coordinates could overflow an int.
    const int dx = cx < m.Left ? m.Left - cx : cx > m.Right ? cx - m.Right : 0;
    const int dy = cy < m.Top ? m.Top - cy : cy > m.Bottom ? cy - m.Bottom : 0;
    const int64_t d = int64_t(dx) * dx + int64_t(dy) * dy;
    if (d < bestD) {
      bestD = d;
      best = &m;
    }
  }
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  // The size is kept and the position clamped; the outer max makes the left and top edges win when
  // the window is larger than the monitor. On {0, 0, 1920, 1080}, {2000, 100, 2300, 400} becomes
  // {1620, 100, 1920, 400}.
  const int left = std::max(best->Left, std::min(r.Left, best->Right - w));
  const int top = std::max(best->Top, std::min(r.Top, best->Bottom - h));
  return {left, top, left + w, top + h};
}

// TRect's right and bottom lie one past the last pixel, whereas QRect::right() and bottom() name
// the last pixel itself, so they are computed from the size here.
static TRect toRect(const QRect& q) { return {q.left(), q.top(), q.left() + q.width(), q.top() + q.height()}; }

// ---- dock view ------------------------------------------------------------------------------

TCustomDockView::TCustomDockView(QWidget* parent) : QWidget(parent) {
  AppearanceManager();
  const QScreen* s = QGuiApplication::primaryScreen();
  // The width is 210 at 96 dots per inch and grows with the screen's density, rounded down: 120
  // dots per inch gives 262. Without a screen 96 is assumed.
  const int w = int(std::floor((s ? s->logicalDotsPerInch() : 96.0) * 210 / 96));
  resize(w, 96);
  setMinimumSize(w, 96);
  SetCaption(QStringLiteral("CustomDockView"));
}

TCustomDockView::~TCustomDockView() {
  // Takes the view out of its pane so that FTabs keeps no dangling pointer; if it was the last
  // tab, the pane goes too, and possibly the window.
  if (FManager) FManager->RemoveTab(this);
}

void TCustomDockView::SetCaption(const QString& s) {
  // The image test lets the constructor's first call through, whatever the caption starts as, so
  // that the tab images get made.
  if (s == FCaption && FTabImages[0]) return;
  FCaption = s;
  const std::u16string text = s.toStdU16String();
  for (int st = 0; st < 2; ++st) {
    // A 1 by 1 image is enough to measure with: DT_CALCRECT puts the size into r, the image is
    // then enlarged to it and drawn for real. Both states are measured as tsDeactive, so a tab
    // does not change its width when it becomes active.
    FTabImages[st] = std::make_unique<TMemoryGraphic>(1, 1, 0);
    TRect r{0, 0, 1, 1};
    FTabImages[st]->DrawTabImage(text, r, DT_CALCRECT, tsDeactive);
    FTabImages[st]->SetSize(r.Right - r.Left, r.Bottom - r.Top);
    FTabImages[st]->Clear();
    FTabImages[st]->DrawTabImage(text, r, 0, TTabState(st));
  }
  if (FManager) FManager->Redraw();
  if (FManager && FManager->DockFloatForm()) FManager->DockFloatForm()->UpdateTitle();
}

void TCustomDockView::SetPopupMenu(QMenu* m) {
  if (m == FPopupMenu) return;
  FPopupMenu = m;
  // The pane draws its arrow as disabled while the active view has no menu, so a change of menu
  // needs a new picture.
  if (FManager) FManager->Redraw();
}

int TCustomDockView::GetTabWidth() const { return FTabImages[FTabState] ? FTabImages[FTabState]->Width() : 0; }

// Activating a view also expands it, whatever its collapsed flag was; deactivating hides it and
// leaves that flag alone.
void TCustomDockView::SetTabState(TTabState s) {
  FTabState = s;
  if (s == tsDeactive) {
    hide();
  } else {
    if (FManager) FManager->show();
    FCollapsed = true;  // so that the setter below acts
    SetCollapsed(false);
  }
}

void TCustomDockView::SetCollapsed(bool b) {
  if (b == FCollapsed) return;
  FCollapsed = b;
  // An inactive or undisplayed view merely stores the flag and stays hidden, which lets a pane set
  // it on every tab at once.
  setVisible(FTabState == tsActive && FDisplay && !FCollapsed);
}

// Showing a view makes it the active tab and brings up its window. Hiding it passes activity to
// another displayed tab; when there is none, the window is hidden if this is its sole pane, and
// otherwise the pane is collapsed.
void TCustomDockView::SetDisplay(bool b) {
  FDisplay = b;
  TDockViewManager* pane = FManager;
  TDockFloatForm* form = DockFloatForm();
  if (b) {
    if (form && pane) form->ShowView(pane, pane->IndexOf(this));
  } else if (pane) {
    const int me = pane->IndexOf(this);
    // The nearest displayed tab to the right is preferred, then the nearest to the left. Hiding
    // tab 1 of four while tab 2 is undisplayed picks tab 3.
    int next = -1;
    for (int i = me + 1; i < pane->Count() && next < 0; ++i)
      if (pane->GetTab(i)->FDisplay) next = i;
    for (int i = me - 1; i >= 0 && next < 0; --i)
      if (pane->GetTab(i)->FDisplay) next = i;
    if (next >= 0) {
      if (pane->ActiveIndex() == me) pane->SetActiveIndex(next);
    } else if (form && form->Count() == 1) {
      form->hide();
    } else {
      pane->SetCollapsed(true);
    }
    // A pane's active view must count as displayed, because Redraw skips the tabs of undisplayed
    // ones. So the last displayed view of a pane gets its flag back here, after the window was
    // hidden or the pane collapsed.
    if (TCustomDockView* a = pane->ActiveView(); a && !a->FDisplay) a->FDisplay = true;
  }
}

TDockViewDisplayState TCustomDockView::DisplayState() const {
  if (!parentWidget() || !parentWidget()->isVisible()) return ddsParentHide;
  // Tested before isHidden(), since a collapsed view is hidden as well and would otherwise be
  // reported as not active.
  if (FCollapsed) return ddsCollapsed;
  if (isHidden()) return ddsNotActive;
  return ddsDisplay;
}

// Works because InsertTab gives the view the pane's parent, the window; a view that is not docked
// yields null.
TDockFloatForm* TCustomDockView::DockFloatForm() const { return qobject_cast<TDockFloatForm*>(parentWidget()); }
TDockFloatManager* TCustomDockView::DockFloatManager() const {
  const TDockFloatForm* f = DockFloatForm();
  return f ? f->DockFloatManager() : nullptr;
}

void TCustomDockView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColorOf(WithAlpha(Theme3DFace, 255)));
  if (OnPaint) OnPaint(this);
}

// ---- pane ----------------------------------------------------------------------------------------

TDockViewManager::TDockViewManager(TDockFloatForm* form) : QWidget(form), FForm(form) {
  FImage.SetColor(Theme3DFace);
  // Needed for move events without a pressed button, which light up the menu arrow as the pointer
  // passes over it.
  setMouseTracking(true);
  setMinimumWidth(200);
  resize(200, 19);
  // Held as a callable so that it can be replaced; this default blocks until the menu closes,
  // which mousePressEvent takes into account.
  ShowMenu = [](QMenu* m, QPoint at) { m->exec(at); };
}

TDockViewManager::~TDockViewManager() {
  // Views can outlive the pane; clearing the link keeps their destructors from calling RemoveTab
  // on a deleted pane.
  for (TCustomDockView* v : FTabs)
    if (v) v->FManager = nullptr;
}

int TDockViewManager::IndexOf(TCustomDockView* v) const {
  for (int i = 0; i < Count(); ++i)
    if (FTabs[size_t(i)] == v) return i;
  return -1;
}

// Adds the view at Index, or at the end if Index is not valid, and makes it active. The view is
// not taken out of an earlier pane here: undock it first, as DropViewAt does.
int TDockViewManager::InsertTab(int Index, TCustomDockView* v) {
  if (!v) return -1;
  if (IsValidIndex(Index))
    FTabs.insert(FTabs.begin() + Index, v);
  else
    FTabs.push_back(v), Index = Count() - 1;
  v->FManager = this;
  // Qt hides a widget when its parent changes, so this has to come before SetActiveIndex, which
  // shows the view again.
  v->setParent(parentWidget());
  SetActiveIndex(Index);
  return Index;
}

int TDockViewManager::RemoveTab(TCustomDockView* v) {
  const int i = IndexOf(v);
  if (i < 0) return -1;
  FTabs.erase(FTabs.begin() + i);
  v->FManager = nullptr;
  v->hide();
  // Without a parent the view is no longer deleted along with the window; whoever undocked it now
  // has to keep it or dock it again.
  v->setParent(nullptr);
  if (!FTabs.empty()) {
    FActiveIndex = -2;  // so that the writer below acts on every view
    // The tab that moved into the gap becomes active, or the new last one if the end was removed:
    // taking index 2 out of three tabs activates index 1.
    SetActiveIndex(std::clamp(i <= FActiveIndex ? i : i, 0, Count() - 1));
  } else if (FForm) {
    // An emptied pane removes itself. RemovePane deletes it with deleteLater, so this method can
    // still return normally.
    FForm->RemovePane(this);
  }
  return i;
}

// Makes tab v the active one, expands it and fits the window to its height. FActiveIndex has to be
// set before SetAligns, which measures and places panes through ActiveView.
void TDockViewManager::SetActiveIndex(int v) {
  if (FForm) FForm->ClearAligns();
  for (TCustomDockView* t : FTabs) t->hide();
  FActiveIndex = v;
  for (int i = 0; i < Count(); ++i) {
    TCustomDockView* t = FTabs[size_t(i)];
    t->SetTabState(i == v ? tsActive : tsDeactive);
    // The first SetTabState left an undisplayed view hidden, so it is marked as displayed and
    // activated a second time.
    if (i == v && !t->FDisplay) t->FDisplay = true, t->SetTabState(tsActive);
  }
  if (FForm) FForm->SetAligns(true);
  Redraw();
}

bool TDockViewManager::Collapsed() const {
  const TCustomDockView* a = ActiveView();
  return a && a->Collapsed();
}

void TDockViewManager::SetCollapsed(bool b) {
  if (FForm) FForm->ClearAligns();
  // Applied to every tab and not just the active one, so that the tabs of a pane agree.
  for (TCustomDockView* t : FTabs) t->SetCollapsed(b);
  if (FForm) FForm->SetAligns(true);
}

void TDockViewManager::SetFirst(bool b) {
  FFirst = b;
  setFixedHeight(HeaderHeight());
}

int TDockViewManager::GetPaneHeight() const {
  // With no active view the pane adds nothing to the window's height, not even its strip.
  const TCustomDockView* a = ActiveView();
  if (!a) return 0;
  return Collapsed() ? HeaderHeight() : a->height() + HeaderHeight();
}
int TDockViewManager::GetMinPaneHeight() const {
  const TCustomDockView* a = ActiveView();
  if (!a || !a->Display()) return 0;
  return Collapsed() ? HeaderHeight() : a->minimumHeight() + HeaderHeight();
}
int TDockViewManager::GetMaxPaneHeight() const {
  const TCustomDockView* a = ActiveView();
  if (!a || a->isHidden()) return HeaderHeight();
  // Here and in the width limit below, 0 stands for "no limit"; Qt's own largest size is
  // translated to it so that the strip's height is not added to that size.
  const int m = a->maximumHeight() >= QWIDGETSIZE_MAX ? 0 : a->maximumHeight();
  return m <= 0 ? m : m + HeaderHeight();
}
int TDockViewManager::GetMinPaneWidth() const {
  const TCustomDockView* a = ActiveView();
  if (!a || a->isHidden()) return minimumWidth();
  return std::max(a->minimumWidth(), minimumWidth());
}

int TDockViewManager::GetMaxPaneWidth() const {
  // The pane itself sets no limit; a view's limit of the toolkit's largest size is none.
  const TCustomDockView* a = ActiveView();
  if (!a || a->isHidden()) return 0;
  return a->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : a->maximumWidth();
}

TRect TDockViewManager::ArrowRect() const {
  // Must match the place where Redraw draws the menu image. With H = 23 and a pane that is not the
  // first, both arrive at a top of 6.
  const int H = HeaderHeight(), top = (FFirst ? 0 : 2) + (H - 15) / 2;
  return {width() - 19, top, width() - 2, top + 15};
}

// The area to highlight for a drop, in the window's coordinates: an 8 pixel band over the pane's
// top edge for Diff < 0, strip and view for 0, and a band over the bottom edge for Diff > 0. With
// y = 0, H = 19 and a view 96 high the lower band runs from 111 to 119.
TRect TDockViewManager::GetDockRect(int Diff) const {
  const int H = HeaderHeight();
  const TCustomDockView* a = ActiveView();
  const int vh = a && a->isVisible() ? a->height() : 0;
  if (Diff < 0) {
    const int top = y() - (FFirst ? 4 : 2);
    return {x(), top, x() + width(), top + 8};
  }
  if (Diff == 0) return {x(), y() + (FFirst ? 0 : 4), x() + width(), y() + H + vh};
  const int top = y() + H - 4 + vh;
  return {x(), top, x() + width(), top + 8};
}

// Reads the tab from the hidden picture Redraw paints beside the visible one: an opaque pixel
// carries the tab's index in its colour channels, a transparent one means no tab. Overlaps and
// slanted edges are thus hit exactly as drawn.
int TDockViewManager::TabAt(int X, int Y) const {
  if (!FTabHit.Contains(X, Y)) return -1;
  const TColor32 c = FTabHit.GetPixel(X, Y);
  return AlphaOf(c) ? int(c >> 16 & 0xFF) : -1;
}

// Rebuilds the strip's picture and the hit map together; they must change as a pair, or clicks
// would reach tabs other than those on show. Call it after a change to tabs, captions, menu or
// arrow state.
void TDockViewManager::Redraw() {
  const int W = std::max(width(), 1), H = std::max(height(), 1);
  FImage.SetSize(W, H);
  FTabHit.SetSize(W, H);
  FImage.Clear();
  FTabHit.Clear();
  TRect R{0, 0, W, H};
  // A pane below another gives its top four rows to the splitter line; mousePressEvent relies on
  // this when it treats y up to 3 as the splitter.
  if (!FFirst) {
    FImage.DrawRectangle({0, 1, W, 3}, 1, WithAlpha(Theme3DShadow, 255), WithAlpha(Theme3DHighlight, 255),
                         BlendReplace, BlendReplace);
    R = {0, 4, W, H};
  }
  const int tabTop = R.Top + 1;
  // When there is no room for the frame the work ends here, but the widget is still repainted with
  // what has been drawn so far.
  if (!FImage.DrawRectangle(R, 1, WithAlpha(Theme3DShadow, 255), WithAlpha(Theme3DHighlight, 255), BlendReplace,
                            BlendReplace))
    return update();
  const TRect inner{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  if (!FImage.DrawRectangle(inner, 1, WithAlpha(ThemeWindowFrame, 255), BlendReplace, BlendReplace) ||
      !IsValidIndex(FActiveIndex))
    return update();
  std::vector<int> widths;
  std::vector<bool> shown;
  for (TCustomDockView* t : FTabs) {
    widths.push_back(t->GetTabWidth());
    shown.push_back(t->Display());
  }
  const std::vector<int> lefts = LayoutTabs(widths, shown, W);
  for (int i = 0; i < Count(); ++i) FTabs[size_t(i)]->FTabLeft = lefts[size_t(i)];
  auto drawTab = [&](int i) {
    TCustomDockView* t = FTabs[size_t(i)];
    if (!t->Display()) return;
    const TMemoryGraphic* img = t->TabImage(t->TabState());
    if (!img) return;
    FImage.BlendImage(t->FTabLeft, tabTop, img->Width(), img->Height(), *img, 0, 0, BlendLinear, BlendKeep);
    for (int y = 0; y < img->Height(); ++y)
      for (int x = 0; x < img->Width(); ++x)
        if (AlphaOf(img->GetPixel(x, y))) FTabHit.SetPixel(t->FTabLeft + x, tabTop + y, MakeColor32(uint8_t(i), uint8_t(i), uint8_t(i), 255));
  };
  // Tabs are drawn from both ends towards the active one, which comes last and lies on top. With
  // five tabs and tab 2 active the order is 0, 1, 4, 3, 2, and since the hit map is written in the
  // same order, the topmost tab owns an overlap.
  for (int i = 0; i < FActiveIndex; ++i) drawTab(i);
  for (int i = Count() - 1; i > FActiveIndex; --i) drawTab(i);
  drawTab(FActiveIndex);
  const TCustomDockView* a = ActiveView();
  const int am = FFirst ? 0 : 4;
  if (const TMemoryGraphic* m = AppearanceManager().GetMenuImage(a && a->PopupMenu() ? FArrowState : gsDisabled))
    FImage.BlendImage(W - 19, am + (H - am - 15) / 2, m->Width(), m->Height(), *m, 0, 0, BlendLinear, BlendKeep);
  update();
}

void TDockViewManager::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawGraphic(p, FImage, 0, 0, false);
}
void TDockViewManager::resizeEvent(QResizeEvent*) { Redraw(); }

void TDockViewManager::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  FLButtonDownPos = p;
  const TRect ar = ArrowRect();
  if (p.x() >= ar.Left && p.x() < ar.Right && p.y() >= ar.Top && p.y() < ar.Bottom) {
    TCustomDockView* a = ActiveView();
    if (a && a->PopupMenu()) {
      FArrowState = gsActive;
      Redraw();
      if (ShowMenu) ShowMenu(a->PopupMenu(), mapToGlobal(QPoint(ar.Left, HeaderHeight())));
      // The menu may have been open for a while and the pointer moved, so the arrow's state is
      // taken from where the pointer is now, not from the press.
      const QPoint c = mapFromGlobal(QCursor::pos());
      FArrowState = c.x() >= ar.Left && c.x() < ar.Right && c.y() >= ar.Top && c.y() < ar.Bottom ? gsActive : gsNone;
      Redraw();
    }
    return;
  }
  if (FFirst || p.y() > 3) {
    const int t = TabAt(p.x(), p.y());
    if (t >= 0) {
      FDragPart = dtspTab;
      if (t != FActiveIndex) {
        // The pressed tab is activated at once, so that ActiveView is the right view to drag when
        // mouseMoveEvent later starts one.
        SetActiveIndex(t);
        if (FForm) FForm->UpdateTitle();  // the window is named by the tab it shows
      }
    }
  } else {
    FDragPart = dtspSplitter;
  }
}

void TDockViewManager::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const int H = HeaderHeight();
  if (FDragPart == dtspTab && (e->buttons() & Qt::LeftButton)) {
    // A drag begins only after the pointer has moved more than half the strip's height, so that a
    // slightly shaky click does not undock the view; at H = 19 that is more than 9 pixels.
    if (std::abs(p.x() - FLButtonDownPos.x()) > H / 2 || std::abs(p.y() - FLButtonDownPos.y()) > H / 2) {
      FDragPart = dtspNone;
      if (OnStartDrag)
        OnStartDrag(ActiveView());
      else if (FForm && FForm->DockFloatManager())
        FForm->DockFloatManager()->BeginViewDrag(ActiveView());
    }
  } else if (FForm && FForm->DockFloatManager() && FForm->DockFloatManager()->DraggedView() &&
             (e->buttons() & Qt::LeftButton)) {
    // The pane where the press happened keeps getting the mouse events while the button is held,
    // so it steers the drag even over other windows, in global coordinates.
    FForm->DockFloatManager()->DragViewTo(e->globalPosition().toPoint());
  } else if (FDragPart == dtspSplitter && FForm && (e->buttons() & Qt::LeftButton)) {
    const int me = FForm->IndexOf(this);
    TCustomDockView* above = nullptr;
    // The splitter sizes the nearest open view above this pane, passing over collapsed panes,
    // which have no height to change.
    for (int i = me - 1; i >= 0 && !above; --i) {
      TDockViewManager* pn = FForm->GetPane(i);
      TCustomDockView* a = pn->ActiveView();
      if (a && !pn->Collapsed() && a->Display()) above = a;
    }
    if (above) {
      FForm->ClearAligns();
      // The press position needs no updating, because this pane moves along with the edge. Pressed
      // at y = 2 and moved to 10, the view above grows by 8, the pane moves down by 8, and a
      // resting pointer reads 2 again.
      above->resize(above->width(), std::max(above->height() + (p.y() - FLButtonDownPos.y()), above->minimumHeight()));
      FForm->SetAligns(true);
    }
  }
  const TRect ar = ArrowRect();
  const TGlyphState s = p.x() >= ar.Left && p.x() < ar.Right && p.y() >= ar.Top && p.y() < ar.Bottom ? gsActive : gsNone;
  if (s != FArrowState) {
    FArrowState = s;
    Redraw();
  }
}

void TDockViewManager::mouseReleaseEvent(QMouseEvent* e) {
  FDragPart = dtspNone;
  TDockFloatManager* m = FForm ? FForm->DockFloatManager() : nullptr;
  // Kept as the last step because the drop may take this pane out of its window.
  if (m && m->DraggedView() && e->button() == Qt::LeftButton) m->DropViewAt(e->globalPosition().toPoint());
}

void TDockViewManager::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (TabAt(p.x(), p.y()) >= 0) SetCollapsed(!Collapsed());
}

void TDockViewManager::leaveEvent(QEvent*) {
  FArrowState = gsNone;
  Redraw();
}

// Puts the strip at Top and the active view, if shown, right under it, both as wide as the window,
// and returns where the next pane starts. The last pane's view takes the height left over but not
// less than its minimum.
int TDockViewManager::PlaceAt(int Top) {
  const int H = HeaderHeight();
  QWidget* form = parentWidget();
  const int W = form ? form->width() : width();
  TCustomDockView* a = ActiveView();
  const bool viewShown = a && !a->isHidden();
  setGeometry(0, Top, W, FLast && !viewShown && form ? std::max(form->height() - Top, H) : H);
  int next = Top + H;
  if (viewShown) {
    const int h = FLast && form ? std::max(form->height() - next, a->minimumHeight()) : a->height();
    a->setGeometry(0, next, W, h);
    // Uses the height the view really got, since its own limits may have changed the one asked
    // for.
    next += a->height();
  }
  return next;
}

// ---- floating window -------------------------------------------------------------------------

TDockFloatForm::TDockFloatForm(QWidget* parent) : TBaseForm(parent, Qt::Tool) {
  AppearanceManager();  // the theme colours below, when this is the first window made
  resize(196, 91);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColorOf(WithAlpha(Theme3DFace, 255)));
  setPalette(pal);
}

void TDockFloatForm::UpdateTitle() {
  // The window manager names the window by the views it shows, one a pane: every tab's
  // name would not fit a panel's narrow title bar, and its tab strip names the others.
  QStringList names;
  for (TDockViewManager* p : FPanes)
    if (TCustomDockView* v = p->ActiveView(); v && !v->Caption().isEmpty()) names << v->Caption();
  // A window of no views (the tool box) keeps its own name: an empty title would show
  // the program's file name in its place.
  if (names.isEmpty()) return;
  setWindowTitle(names.join(QStringLiteral(", ")));
}

TDockFloatForm::~TDockFloatForm() {
  if (FManager) {
    auto& v = FManager->FForms;
    // The window can be deleted from elsewhere, for instance by its parent, so it takes itself off
    // the manager's list.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  for (TDockViewManager* p : FPanes)
    for (int i = p->Count() - 1; i >= 0; --i)
      if (TCustomDockView* view = p->GetTab(i)) {
        // Views are children of this window and would be deleted with it; they are detached here
        // instead. Clearing FManager first means no RemoveTab call follows later.
        view->FManager = nullptr;
        view->hide();
        view->setParent(nullptr);
      }
}

int TDockFloatForm::IndexOf(TDockViewManager* p) const {
  for (int i = 0; i < Count(); ++i)
    if (FPanes[size_t(i)] == p) return i;
  return -1;
}
int TDockFloatForm::IndexOfView(TCustomDockView* v) const {
  for (int i = 0; i < Count(); ++i)
    if (FPanes[size_t(i)]->IndexOf(v) >= 0) return i;
  return -1;
}

TDockViewManager* TDockFloatForm::InsertPane(int Index) {
  auto* p = new TDockViewManager(this);
  // An index that is not valid, such as -1, appends the pane. The window keeps its size here, as
  // the new pane has no view yet; adding a tab fits it afterwards.
  if (IsValidIndex(Index))
    FPanes.insert(FPanes.begin() + Index, p);
  else
    FPanes.push_back(p);
  p->show();
  AlignPanes(false);
  return p;
}

int TDockFloatForm::RemovePane(TDockViewManager* p) {
  const int i = IndexOf(p);
  if (i < 0) return -1;
  FPanes.erase(FPanes.begin() + i);
  p->setParent(nullptr);
  // Deferred because the call usually comes from the pane's own RemoveTab, which is still running.
  p->deleteLater();
  if (!FPanes.empty())
    AlignPanes(true);
  else if (FManager)
    FManager->RemoveForm(this);
  return i;
}

TCustomDockView* TDockFloatForm::DockView(int Index, TCustomDockView* v) {
  // An index that is not valid, such as -1, asks for a new pane at the end.
  TDockViewManager* p = IsValidIndex(Index) ? FPanes[size_t(Index)] : AddPane();
  p->AddTab(v);
  return v;
}

TCustomDockView* TDockFloatForm::UnDockView(TCustomDockView* v) {
  const int i = IndexOfView(v);
  if (i < 0) return nullptr;
  ClearAligns();
  // May remove the pane, and with its last pane this window too, so callers should not count on
  // either afterwards.
  FPanes[size_t(i)]->RemoveTab(v);
  return v;
}

int TDockFloatForm::CalcDockRect(TRect& DockRect, QPoint pos) const {
  // DockRect is left untouched here; DropTarget fills in the whole window frame for a window
  // without panes.
  if (FPanes.empty()) return -1;
  std::vector<int> heights;
  for (TDockViewManager* p : FPanes) heights.push_back(p->GetPaneHeight());
  const int index = DockDropIndex(heights, pos.y());
  const int n = Count();
  // Decodes DockDropIndex: a plain index highlights the whole pane, index + n the band above a
  // pane, and -1 the band below the last one.
  TRect r;
  if (index >= 0 && index < n)
    r = FPanes[size_t(index)]->GetDockRect(0);
  else if (index >= n)
    r = FPanes[size_t(index - n)]->GetDockRect(-1);
  else
    r = FPanes.back()->GetDockRect(1);
  const QPoint tl = mapToGlobal(QPoint(r.Left, r.Top));
  DockRect = {tl.x(), tl.y(), tl.x() + r.Right - r.Left, tl.y() + r.Bottom - r.Top};
  return index;
}

int TDockFloatForm::CalcClientHeight() const {
  int h = 0;
  for (TDockViewManager* p : FPanes) h += p->GetPaneHeight();
  return h;
}

// Places nothing by itself: it renews the first and last marks, on which strip heights and the
// stretching of the last view depend. Run it before changing views and follow it with SetAligns.
void TDockFloatForm::ClearAligns() {
  for (int i = Count() - 1; i >= 0; --i) {
    FPanes[size_t(i)]->SetFirst(i == 0);
    FPanes[size_t(i)]->SetLast(i == Count() - 1);
  }
}

int TDockFloatForm::SetAligns(bool Adjust) {
  const int h = CalcClientHeight();
  // The old value is restored at the end, so a nested call does not lift the guard early. While it
  // is set, resizeEvent leaves the panes alone.
  const bool wasAligning = FAligning;
  FAligning = true;
  // The limits below belong to the panes as they were (a fixed-height tab that was
  // active): they are set anew at the end, and must not clamp the height meanwhile.
  if (Adjust && h > 0) {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  // Has to come before the placing, because PlaceAt gives the last view whatever height the window
  // has at that moment. With h = 0 there is no view to fit and the size stays.
  if (Adjust && h > 0) resize(width(), h);
  int top = 0;
  for (TDockViewManager* p : FPanes) top = p->PlaceAt(top);
  if (Adjust && h > 0) resize(width(), h);
  UpdateTitle();
  // The size limits follow the panes (0 leaves a direction unlimited), so that a window
  // the window manager maximises stops where its panes do.
  if (!FPanes.empty()) {
    const QSize mn = MinClientSize(), mx = MaxClientSize();
    // The minimum height is capped at the present content height, so that the limit cannot itself
    // make the window taller than its panes.
    setMinimumSize(mn.width(), std::min(mn.height(), std::max(h, 1)));
    setMaximumSize(mx.width() > 0 ? std::max(mx.width(), mn.width()) : QWIDGETSIZE_MAX,
                   mx.height() > 0 ? std::max(mx.height(), mn.height()) : QWIDGETSIZE_MAX);
  }
  FAligning = wasAligning;
  return top;
}

bool TDockFloatForm::Collapsed() const {
  // One open pane makes the window count as open, so toggling a mixed window collapses the rest
  // first. An empty window counts as collapsed, which is why SetCollapsed tests for panes
  // separately.
  for (TDockViewManager* p : FPanes)
    if (!p->Collapsed()) return false;
  return true;
}

void TDockFloatForm::SetCollapsed(bool b) {
  if (b == Collapsed() || FPanes.empty()) return;
  ClearAligns();
  for (TDockViewManager* p : FPanes)
    for (int i = 0; i < p->Count(); ++i) p->GetTab(i)->SetCollapsed(b);
  SetAligns(true);
}

void TDockFloatForm::ShowView(TDockViewManager* p, int Index) {
  if (IndexOf(p) < 0) return;
  ClearAligns();
  p->show();
  p->SetActiveIndex(Index);
  ShowMM();
  // Comes after the window has been shown, as it measures the frame.
  CalcDifference();
}

void TDockFloatForm::CalcDifference() {
  // Once per process, whatever the outcome. The desktop reports no invisible frame
  // beyond the frame geometry, so both rectangles are the window's own.
  static bool measured = false;
  if (measured) return;
  measured = true;
  // With the same rectangle on both sides the ratios are 1 and both margins come out as 0.
  FrameMargins(toRect(frameGeometry()), toRect(frameGeometry()), DockMarginX, DockMarginY);
}

QSize TDockFloatForm::MinClientSize() const {
  int w = 0, h = 0;
  for (int i = 0; i < Count(); ++i) {
    w = std::max(w, FPanes[size_t(i)]->GetMinPaneWidth());
    // Only the last pane gives way when the window is resized, so the panes above count with their
    // present height and the last one with its minimum.
    h += i == Count() - 1 ? FPanes[size_t(i)]->GetMinPaneHeight() : FPanes[size_t(i)]->GetPaneHeight();
  }
  return {w, h};
}

QSize TDockFloatForm::MaxClientSize() const {
  if (FPanes.empty()) return {0, 0};
  int w = 0;
  for (TDockViewManager* p : FPanes) w = std::max(w, p->GetMaxPaneWidth());
  const int last = FPanes.back()->GetMaxPaneHeight();
  // No limit on the last pane means none for the window's height, because that pane absorbs any
  // extra.
  if (last <= 0) return {w, 0};
  int h = 0;
  for (int i = 0; i + 1 < Count(); ++i) h += FPanes[size_t(i)]->GetPaneHeight();
  return {w, h + last};
}

// Shows the window at the place Minimize saved, or else where it is now. The saved place is used
// up, so a later call does not jump back to it.
void TDockFloatForm::ShowMM() {
  const QRect g = FRestoreGeometry.value_or(geometry());
  FRestoreGeometry.reset();
  FRestoreFrame.reset();
  // Placed before it is mapped too, so the window manager is asked for that place.
  setGeometry(g);
  show();
  // Set again after show(), since mapping the window may have moved it.
  setGeometry(g);
  // Until the window manager has it on the screen, this is its place.
  if (!OnScreen()) {
    // The frame's offset from the client area is taken over from the last known placement; without
    // one it is assumed to be zero.
    const QPoint frameOffset = FPlaced ? FPlaced->frame.topLeft() - FPlaced->client.topLeft() : QPoint();
    FPlaced = {g, QRect(g.topLeft() + frameOffset, g.size())};
  }
}

bool TDockFloatForm::OnScreen() const {
  // isVisible() is true as soon as show() was called; only an exposed native window has a position
  // that can be relied on.
  const QWindow* h = windowHandle();
  return isVisible() && h && h->isExposed();
}

void TDockFloatForm::NotePlace() {
  if (OnScreen()) FPlaced = {geometry(), QRect(pos(), size())};
}

// Answers with the frame's corner and the client size: the live ones while on the screen, those
// saved by Minimize while hidden, and otherwise the last ones noted.
QRect TDockFloatForm::Place() const {
  if (OnScreen()) return QRect(pos(), size());
  if (!isVisible() && FRestoreFrame) return *FRestoreFrame;
  return FPlaced ? FPlaced->frame : QRect(pos(), size());
}

TRect TDockFloatForm::SnapMove(TRect proposed) const {
  if (FManager) FManager->Snap(proposed, this, true);
  return proposed;
}

void TDockFloatForm::moveEvent(QMoveEvent* e) {
  TBaseForm::moveEvent(e);
  const QPoint at = frameGeometry().topLeft();
  // An event that reports the same frame corner as the one before is no real move and must not
  // trigger snapping.
  const bool framed = FLastFramePos && *FLastFramePos == at;
  FLastFramePos = at;
  NotePlace();
  // While the window manager maps the window the places reported are passing ones (the
  // screen's corner, the frame's corner before the window sits in it): snapped, one of
  // them would become the window's place for good.
  if (FSnapping || !FManager || !FManager->SnapMoves || !OnScreen() || framed) return;
  const TRect r = toRect(frameGeometry());
  const TRect s = SnapMove(r);
  if (s.Left != r.Left || s.Top != r.Top) {
    // move() leads back into this handler; the flag keeps the corrected position from being
    // snapped once more.
    FSnapping = true;
    move(pos() + QPoint(s.Left - r.Left, s.Top - r.Top));
    FSnapping = false;
  }
}

void TDockFloatForm::resizeEvent(QResizeEvent* e) {
  TBaseForm::resizeEvent(e);
  NotePlace();
  // Sized from outside (the window manager's maximise, a drag of the frame): the panes
  // follow as when the program sizes the window, the last view taking what is left.
  // The program's own resizes place the panes themselves, sometimes after the resize.
  if (!e->spontaneous() || FAligning || FPanes.empty()) return;
  FAligning = true;
  int top = 0;
  for (TDockViewManager* p : FPanes) top = p->PlaceAt(top);
  FAligning = false;
}

void TDockFloatForm::wheelEvent(QWheelEvent* e) {
  // No view took the wheel: the document window under the pointer gets it.
  QWidget* doc = FManager && FManager->ActiveMDIChild ? FManager->ActiveMDIChild() : nullptr;
  const QPoint g = e->globalPosition().toPoint();
  if (doc && doc->isVisible() && doc->rect().contains(doc->mapFromGlobal(g))) {
    // The position has to be recomputed for the receiving widget; the accepted state is carried
    // back below so that Qt treats the original event accordingly.
    QWheelEvent copy(QPointF(doc->mapFromGlobal(g)), e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(),
                     e->modifiers(), e->phase(), e->inverted());
    QApplication::sendEvent(doc, &copy);
    e->setAccepted(copy.isAccepted());
    return;
  }
  e->ignore();
}

bool TDockFloatForm::event(QEvent* e) {
  if (e->type() == QEvent::Show) UpdateTitle();  // views may have been named after docking
  if (e->type() == QEvent::NonClientAreaMouseButtonDblClick) {
    SetCollapsed(!Collapsed());
    return true;
  }
  return TBaseForm::event(e);
}

// ---- manager -----------------------------------------------------------------------------------

TDockFloatManager::TDockFloatManager(QWidget* mainWindow) : QObject(mainWindow), FMain(mainWindow) {
  Monitors = [] {
    std::vector<TRect> out;
    // Takes the full screen area, task bars included. Monitors can be replaced by another source
    // of rectangles.
    for (QScreen* s : QGuiApplication::screens()) out.push_back(toRect(s->geometry()));
    return out;
  };
}

TDockFloatManager::~TDockFloatManager() {
  // Works on a copy and unlinks each window before deleting it, because the window's destructor
  // would otherwise erase from FForms during the loop.
  const std::vector<TDockFloatForm*> forms = FForms;
  FForms.clear();
  for (TDockFloatForm* f : forms) {
    f->FManager = nullptr;
    delete f;
  }
}

TDockFloatForm* TDockFloatManager::AddForm() { return AddForm(new TDockFloatForm(FMain)); }
TDockFloatForm* TDockFloatManager::AddForm(TDockFloatForm* f) {
  if (!f) return nullptr;
  FForms.push_back(f);
  f->FManager = this;
  return f;
}

int TDockFloatManager::IndexOf(TDockFloatForm* f) const {
  for (int i = 0; i < Count(); ++i)
    if (FForms[size_t(i)] == f) return i;
  return -1;
}

int TDockFloatManager::RemoveForm(TDockFloatForm* f) {
  const int i = IndexOf(f);
  if (i < 0) return -1;
  FForms.erase(FForms.begin() + i);
  f->FManager = nullptr;
  f->hide();
  // Deferred because the call can come from a method of the window or of one of its views.
  f->deleteLater();
  return i;
}

// Releases a window without hiding or deleting it, unlike RemoveForm; its lifetime is then up to
// the caller or its parent.
bool TDockFloatManager::ExtractForm(TDockFloatForm* f) {
  const int i = IndexOf(f);
  if (i < 0) return false;
  FForms.erase(FForms.begin() + i);
  f->FManager = nullptr;
  return true;
}

bool TDockFloatManager::RemoveView(TCustomDockView* v) {
  TDockFloatForm* f = v ? v->DockFloatForm() : nullptr;
  if (!f || IndexOf(f) < 0) return false;
  return f->UnDockView(v) != nullptr;
}

void TDockFloatManager::Minimize() {
  for (TDockFloatForm* f : FForms) {
    // A second call while already minimized must not record the windows hidden by the first as
    // invisible, or Restore would not bring them back.
    if (!(FMinimized && !f->isVisible())) f->FRestoreVisible = f->isVisible();
    if (f->isVisible()) {
      // A window shown a moment ago may not be on the screen yet: what it reports then
      // is not its place, the last one it had there is.
      f->NotePlace();
      f->FRestoreGeometry = f->FPlaced ? f->FPlaced->client : f->geometry();
      f->FRestoreFrame = f->FPlaced ? f->FPlaced->frame : QRect(f->pos(), f->size());
    }
    f->hide();
  }
  FMinimized = true;
}

void TDockFloatManager::Restore() {
  for (TDockFloatForm* f : FForms)
    if (f->FRestoreVisible) f->ShowMM();
  FMinimized = false;
  // Last, so that the main window ends up active and not one of the windows just shown.
  if (FMain) FMain->activateWindow();
}

bool TDockFloatManager::HasWindow(const QWidget* w) const {
  for (TDockFloatForm* f : FForms)
    if (f == w) return true;
  return false;
}

std::optional<QRect> TDockFloatManager::OwnerClient() const {
  if (!FMain) return std::nullopt;
  // A main window with a document area: the area the documents show in, without the
  // main window's menu, tool and status bars.
  QWidget* w = FMain;
  if (auto* mdi = FMain->findChild<QMdiArea*>(); mdi && mdi->isVisible()) w = mdi->viewport();
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

bool TDockFloatManager::Snap(TRect& R, const TDockFloatForm* F, bool SkipSelf) const {
  TSnapTargets t;
  t.monitors = Monitors ? Monitors() : std::vector<TRect>{};
  if (const std::optional<QRect> c = OwnerClient()) {
    t.hasOwner = true;
    t.ownerClient = toRect(*c);
  }
  for (TDockFloatForm* f : FForms)
    if ((f != F || !SkipSelf) && f->isVisible()) t.windows.push_back(toRect(f->frameGeometry()));
  t.marginX = DockMarginX;
  t.marginY = DockMarginY;
  return SnapRect(R, t);
}

void TDockFloatManager::BeginViewDrag(TCustomDockView* v) {
  // Starts a drag but shows nothing yet; the highlight appears with the first DragViewTo.
  FDragView = v;
  if (!v) return;
  if (!FHighlight) {
    // The half-transparent highlight that shows where the view lands; it never takes the mouse.
    FHighlight = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                          Qt::WindowTransparentForInput);
    FHighlight->setAttribute(Qt::WA_TransparentForMouseEvents);
    FHighlight->setWindowOpacity(100.0 / 255);
    QPalette pal = FHighlight->palette();
    pal.setColor(QPalette::Window, QColorOf(WithAlpha(ThemeHighlight, 255)));
    FHighlight->setPalette(pal);
    FHighlight->setAutoFillBackground(true);
    // The highlight has no parent to delete it, so its end is tied to the manager's.
    connect(this, &QObject::destroyed, FHighlight, &QObject::deleteLater);
  }
}

// Finds the first visible window under the point and returns it with the drop code of
// DockDropIndex and the global rectangle to highlight. The frame counts too: over the title bar
// the mapped y is negative, which means a new first pane.
TDockFloatForm* TDockFloatManager::DropTarget(QPoint global, int& code, TRect& rect) const {
  code = -1;
  for (TDockFloatForm* f : FForms)
    if (f->isVisible() && f->frameGeometry().contains(global)) {
      code = f->CalcDockRect(rect, f->mapFromGlobal(global));
      if (f->Count() == 0) rect = toRect(f->frameGeometry());
      return f;
    }
  // No window under the pointer: a one-pane window with this view, snapped.
  const int w = FDragView ? FDragView->width() : 200, h = (FDragView ? FDragView->height() : 96) + 18;
  rect = {global.x(), global.y(), global.x() + w, global.y() + h};
  Snap(rect, nullptr, false);
  return nullptr;
}

void TDockFloatManager::DragViewTo(QPoint global) {
  if (!FDragView || !FHighlight) return;
  int code;
  TRect r;
  DropTarget(global, code, r);
  FHighlight->setGeometry(r.Left, r.Top, std::max(r.Right - r.Left, 1), std::max(r.Bottom - r.Top, 1));
  if (!FHighlight->isVisible()) FHighlight->show();
}

void TDockFloatManager::CancelViewDrag() {
  FDragView = nullptr;
  if (FHighlight) FHighlight->hide();
}

void TDockFloatManager::DropViewAt(QPoint global) {
  // Kept in a local variable because CancelViewDrag clears FDragView.
  TCustomDockView* v = FDragView;
  CancelViewDrag();
  if (!v) return;
  int code;
  TRect r;
  TDockFloatForm* target = DropTarget(global, code, r);
  TDockFloatForm* own = v->DockFloatForm();
  // The sole view of a window dropped on that window has nowhere else to go and is just expanded.
  // Returning here also ensures that undocking below cannot empty the target.
  if (target && target == own && own->Count() == 1 && own->GetPane(0)->Count() == 1) {
    own->GetPane(0)->SetCollapsed(false);
    return;
  }
  if (!target) {
    // Dropped outside every window: a new window of its own.
    if (own) own->UnDockView(v);
    TDockFloatForm* f = AddForm();
    f->DockView(-1, v);
    // The height comes from the docked contents and not from the highlighted rectangle.
    f->setGeometry(r.Left, r.Top, r.Right - r.Left, f->CalcClientHeight());
    f->show();
    return;
  }
  const int n = target->Count();
  TDockViewManager* pane = target->GetPane(code);
  // Dropped on the pane it already belongs to, so the docking stays as it is.
  if (pane && pane == v->DockViewManager()) {
    pane->SetCollapsed(false);
    return;
  }
  // The pane a new one goes before, found again after undocking (which may remove a pane).
  TDockViewManager* before = code >= n ? target->GetPane(code - n) : nullptr;
  // If the view is alone in the pane it would go before, undocking removes that pane, so the next
  // one serves as the mark. With panes 0, 1, 2, the view alone in 1 and code 4, the mark becomes
  // pane 2, which is at index 1 after undocking.
  if (before == v->DockViewManager() && before->Count() == 1) before = target->GetPane(code - n + 1);
  // Taken before undocking, so that MakeRoomBelow compares with the window as it stood before the
  // drop.
  const QRect was = target->frameGeometry();
  if (own) own->UnDockView(v);
  if (!pane) pane = target->InsertPane(before ? target->IndexOf(before) : -1);
  pane->AddTab(v);
  target->show();
  MakeRoomBelow(target, was);
}

void TDockFloatManager::MakeRoomBelow(TDockFloatForm* f, const QRect& before) {
  // A window whose bottom edge did not move down covers nothing new.
  if (!f || f->frameGeometry().bottom() <= before.bottom()) return;
  const bool snapped = SnapMoves;
  SnapMoves = false;  // the program places these: no snapping on the way
  // The windows pushed, each with the window that pushed it (-1 for the grown one).
  struct Moved {
    TDockFloatForm* f;
    QRect before;
    int by;
  };
  // Entries refer to each other by index, since growing the vector would invalidate pointers. A
  // window is entered once, which also guarantees that the pushing ends.
  std::vector<Moved> moved{{f, before, -1}};
  std::vector<size_t> todo{0};
  std::vector<size_t> lowest;
  // Follows the chain of pushers upwards from window i and tells whether `above` is in it; a
  // window does not count as pushed by itself.
  const auto pushedBy = [&](size_t i, size_t above) {
    for (int j = moved[i].by; j >= 0; j = moved[size_t(j)].by)
      if (size_t(j) == above) return true;
    return false;
  };
  while (!todo.empty()) {
    const size_t i = todo.back();
    todo.pop_back();
    const QRect now = moved[i].f->frameGeometry();
    // Windows stand edge to edge by their frames less the invisible border.
    const int oldEdge = moved[i].before.bottom() + 1 - DockMarginY, newEdge = now.bottom() + 1 - DockMarginY;
    bool pushed = false;
    for (TDockFloatForm* g : FForms) {
      if (!g->isVisible() ||
          std::find_if(moved.begin(), moved.end(), [g](const Moved& m) { return m.f == g; }) != moved.end())
        continue;
      const QRect r = g->frameGeometry();
      const bool beside = r.left() <= now.right() && r.right() >= now.left();
      // Below the old bottom (within the snap distance) and covered by the new one.
      if (!beside || r.top() < oldEdge - 8 || r.top() >= newEdge) continue;
      moved.push_back({g, r, int(i)});
      todo.push_back(moved.size() - 1);
      // The window lands exactly on the new edge. If a bottom edge goes from 300 to 380, a window
      // with its top at 300 moves by 80 and one at 295 by 85, while one at 291 is out of reach and
      // stays.
      g->move(g->pos() + QPoint(0, newEdge - r.top()));
      pushed = true;
    }
    // Having pushed nothing, this window is the foot of its column and is the one checked against
    // the screen below.
    if (!pushed) lowest.push_back(i);
  }
  // Up to `over` pixels of a window's height, from its views that can give them, the
  // tallest first.
  const auto giveHeight = [](TDockFloatForm* g, int over) {
    std::vector<TCustomDockView*> views;
    for (int i = 0; i < g->Count(); ++i)
      if (TCustomDockView* v = g->GetPane(i)->ActiveView(); v && !v->isHidden()) views.push_back(v);
    if (over <= 0 || views.empty()) return 0;
    std::stable_sort(views.begin(), views.end(), [](const TCustomDockView* a, const TCustomDockView* b) {
      return a->height() > b->height();
    });
    const int was = g->height();
    g->ClearAligns();
    for (TCustomDockView* v : views) {
      // A view laid out by its contents goes no shorter than they need (the colour
      // view's number row stays whole).
      const int least = std::max(v->minimumHeight(), v->minimumSizeHint().height());
      // With views 200 and 120 high, both allowed down to 50, and 180 to give, the first yields
      // 150 and the second 30.
      const int give = std::min(over, std::max(0, v->height() - least));
      if (give > 0) v->resize(v->width(), v->height() - give);
      over -= give;
      if (over <= 0) break;
    }
    g->SetAligns(true);
    // Reports what the window really lost, which may differ from what was asked; the windows below
    // are moved by this amount.
    return std::max(0, was - g->height());
  };
  // The lowest window of each column keeps its bottom on its monitor while its views
  // can give up height, the tallest first: a view just dropped at its bottom stays in
  // sight while a long list above it has rows to spare. A window that stood within the
  // main window's document area keeps within it too, off the status bar below. What the
  // lowest cannot give the windows above it give, those under them moving up: a window
  // left past the screen's edge would be put back by the window manager over the one
  // above it.
  const std::vector<TRect> mons = Monitors ? Monitors() : std::vector<TRect>{};
  const std::optional<QRect> client = OwnerClient();
  for (const size_t low : lowest) {
    const Moved& m = moved[low];
    const QRect r = m.f->frameGeometry();
    // The monitor the window stood on before it was pushed (it may be pushed off it).
    const TRect* mon = nullptr;
    for (const TRect& t : mons)
      if (r.left() < t.Right && r.right() >= t.Left && m.before.top() < t.Bottom && m.before.top() >= t.Top)
        mon = &t;
    std::optional<int> limit;
    if (mon) limit = mon->Bottom;
    if (client && r.left() <= client->right() && r.right() >= client->left() && r.top() >= client->top() &&
        m.before.bottom() - DockMarginY <= client->bottom())
      limit = std::min(limit.value_or(INT_MAX), client->bottom() + 1 + DockMarginY);
    if (!limit) continue;
    // Walks from the lowest window up through those that pushed it and measures the overhang again
    // at each step. If 50 pixels stick out and the lowest gives 20, the one above is asked for 30
    // and the lowest moves up by them.
    for (int i = int(low); i >= 0; i = moved[size_t(i)].by) {
      const int over = m.f->frameGeometry().bottom() + 1 - *limit;
      if (over <= 0) break;
      const int given = giveHeight(moved[size_t(i)].f, over);
      if (given <= 0) continue;
      for (size_t j = 0; j < moved.size(); ++j)
        if (pushedBy(j, size_t(i))) moved[j].f->move(moved[j].f->pos() - QPoint(0, given));
    }
  }
  // Puts back the caller's setting, which may have been off already.
  SnapMoves = snapped;
}

void TDockFloatManager::BringFormsOnScreen() {
  const std::vector<TRect> mons = Monitors ? Monitors() : std::vector<TRect>{};
  for (TDockFloatForm* f : FForms) {
    const TRect r = toRect(f->frameGeometry());
    const TRect n = BringOnScreen(r, mons);
    // Moves by the difference of the two rectangles and leaves the size alone.
    if (n.Left != r.Left || n.Top != r.Top) f->move(f->pos() + QPoint(n.Left - r.Left, n.Top - r.Top));
  }
}

}  // namespace zv
