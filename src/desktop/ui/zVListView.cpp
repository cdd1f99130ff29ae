/*
 * A list widget that shows the items of a derived class as icons, rows, text or a drop-down strip.
 * Two small layout structs, filled from the widget's state by Grid and Strip, do the arithmetic
 * for both drawing and hit tests. DrawItems renders cells through the one-cell buffer FWork into
 * FImage, and paintEvent copies that to the viewport. Code that changes something sets FNeedUpdate
 * or forces the draw. Mouse input becomes select, copy, delete or drag commands, and the list
 * where a drag began feeds the list under the pointer.
 */
#include "ui/zVListView.h"
#include "ui/ShownText.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <typeinfo>

#include "ui/MessageBox.h"
#include "ui/PopBase.h"

namespace zv {

// ---- layout arithmetic ----------------------------------------------------------------

int TListGrid::Columns() const { return std::max(innerW / std::max(cellW, 1), 1); }
// Counts a row that is cut off at the bottom as visible, which is a division rounded up. With
// innerH 100 and cellH 24 it gives 99 / 24 + 1 = 5, four whole rows and a part of the fifth.
int TListGrid::VisibleRows() const { return std::max((innerH - 1) / std::max(cellH, 1) + 1, 1); }

// The result is relative to the item area, not to the widget, and its top is negative for rows
// scrolled away. With four columns of 48x48 cells and scrollPos 1, slot 6 is in column 2 of row 1,
// so it starts at 96, 0.
TRect TListGrid::ItemRect(int i) const {
  const int s = SlotOf(i), c = Columns();
  const int left = (s % c) * cellW, top = (s / c) * cellH - scrollPos * cellH;
  return {left, top, left + cellW, top + cellH};
}

// Floor division, so that points above or left of the area land before the first cell.
static int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// An empty list gives -1, but otherwise the result is not limited to the list: a point below the
// last item gives an index of count or more, and one above the first can give a negative index.
// Callers have to test it with IsValidIndex or clamp it.
int TListGrid::IndexAt(int x, int y) const {
  if (count <= 0) return -1;
  const int row = scrollPos + floorDiv(y, cellH), col = floorDiv(x, cellW);
  const int s = row * Columns() + col;
  return bottomUp ? count - 1 - s : s;
}

// Finds the gap nearest to the point, as the index before which a dropped item goes. Shifting the
// point by half a cell makes the middle of a cell the border between two gaps: in rows 24 high, y
// = 10 gives gap 0 and y = 14 gives (14 + 12) / 24 = 1.
int TListGrid::DropIndexAt(int x, int y) const {
  if (iconType)
    x += cellW / 2;
  else
    y += cellH / 2;
  const int row = scrollPos + floorDiv(y, cellH), col = floorDiv(x, cellW);
  // In a bottom-up list the top edge is the end of the list, so row 0 of five items gives 5, the
  // append position.
  return bottomUp ? count - row : row * Columns() + col;
}

int TListGrid::RowCount(bool appendRow) const {
  if (count <= 0) return 0;
  const int last = bottomUp ? 0 : count - 1;
  int R = RowOf(last);
  // One more row is counted when the area doesn't hold whole rows, because VisibleRows includes
  // the cut one. With innerH 100, cellH 24 and 10 rows, R is 11 and the last scroll position 11 -
  // 5 = 6, which shows the tenth row whole. A height short by just the one-pixel dividing line
  // counts as whole rows. The row is also added when appending is allowed and the last row is
  // full, to leave an empty place to click.
  if ((innerH + 1) % std::max(cellH, 1) != 0 || (appendRow && ColumnOf(last) == Columns())) ++R;
  return R;
}

// Tells how many items the strip can show at most. One item takes its full width of h + 2 and the
// others may shrink to about half of it. With h = 20 and innerW = 200 that is 178 / 11 + 1 = 17.
// The types other than lvDropMulti have one slot, and an empty list has none.
int TListStrip::SlotCount() const {
  const int c = h + 2;
  if (count <= 0 || c < 1) return 0;
  if (type != lvDropMulti || innerW - c < 1) return 1;
  return (innerW - c) / ((c + 1) / 2) + 1;
}
int TListStrip::DisplayCount() const { return std::min(SlotCount(), count - displayFirst); }
int TListStrip::DisplayLast() const { return std::min(SlotCount() + displayFirst, count) - 1; }
// Neighbours share one frame pixel, so each item needs h + 1 pixels here although it is drawn h +
// 2 wide.
bool TListStrip::SideBySide() const { return DisplayCount() * (h + 1) <= innerW; }
// The visible width of an item beside the full-width one when they overlap. With h = 20, innerW =
// 200 and 17 items it is 21 * 179 / 335, about 11.2 pixels. A single item makes the divisor -1,
// and the full spacing h + 1 is returned instead.
double TListStrip::Step() const {
  const int n = DisplayCount();
  const int den = n * (h + 1) - h - 2;
  return den > 0 ? double(h + 1) * double(innerW - h - 1) / double(den) : double(h + 1);
}

void TListStrip::ItemSpan(int i, int innerRight, int& left, int& right) const {
  const int L0 = innerLeft - 1;
  // Left and right start out equal, and such an empty span is the answer for an index that is not
  // on display. IndexAt can then never hit it.
  left = right = L0;
  if (i < 0 || i >= count || i < displayFirst || i > DisplayLast()) return;
  if (type != lvDropMulti) {
    right = innerRight;
    return;
  }
  const int k = i - displayFirst;
  if (SideBySide()) {
    left = L0 + (h + 1) * k;
    right = left + h + 2;
    return;
  }
  const double x = Step();
  // Rounds up to whole pixels. The small amount taken off first keeps a product that should be
  // whole, but came out a trace too large, from jumping to the next pixel.
  auto up = [](double v) { return int(std::ceil(v - 1e-9)); };
  // The anchor shows in full, items before it show their left part and items after it their right
  // part. With L0 = 1, h = 20, a step of 11.2 and the anchor at k = 2, item 1 covers 13 to 24, the
  // anchor 24 to 46 and item 3 covers 46 to 57, so the spans join without a gap.
  if (i == anchor) {
    left = L0 + up(k * x);
    right = left + h + 2;
  } else if (i < anchor) {
    left = L0 + up(k * x);
    right = L0 + up((k + 1) * x);
  } else {
    left = L0 + h + 2 + up((k - 1) * x);
    right = L0 + h + 2 + up(k * x);
  }
}

int TListStrip::IndexAt(int x) const {
  if (count <= 0 || DisplayCount() <= 0) return -1;
  // Spans of items side by side overlap by one pixel. Searching from the right gives that pixel to
  // the right-hand item.
  for (int i = DisplayLast(); i >= displayFirst; --i) {
    int l, r;
    ItemSpan(i, innerLeft + innerW, l, r);
    if (x >= l && x < r) return i;
  }
  return -1;
}

// Moves the strip just far enough to show the item together with a neighbour. With 17 slots, 30
// items and the first at 0, index 20 gives 20 - 17 + 2 = 5, so items 5 to 21 are on display. The
// outer max comes last because count - n is negative when there are more slots than items.
int TListStrip::FirstFor(int index) const {
  const int n = SlotCount();
  int first = displayFirst;
  if (first >= index)
    first = index - 1;
  else if (index >= DisplayLast())
    first = index - n + 2;
  return std::max(0, std::min(first, count - n));
}

int AutoScrollBand(int cellH) { return std::max(cellH, 24); }
// The time between scroll steps grows with the distance d from the edge: in a band of 24 it runs
// from 90 ms at the edge to 570 ms at d = 23. The band must be greater than 1, which
// AutoScrollBand ensures by never going below 24.
int AutoScrollInterval(int d, int band) { return std::max(d, 0) * 480 / (band - 1) + 90; }
// The side of the square preview in a cell. A cell of 24 with padding and border leaves 17.
// Without padding 4 more pixels are gained and without a border 2 more, up to 23, which is the
// cell less its dividing line.
int ListPreviewSide(int cellH, bool padding, bool border) {
  return cellH + (padding ? 0 : 4) + (border ? 0 : 2) - 7;
}

// Shared by all lists and replaceable. It may also be emptied, since it is tested before the call.
std::function<void(const std::string&)> TzVListView::Warn = [](const std::string& t) { ShowWarningBox(t); };

// ---- construction ------------------------------------------------------------------------

TzVListView::TzVListView(QWidget* parent) : QAbstractScrollArea(parent) {
  AppearanceManager();
  // Indexed by the list type. Icon types use their entry as it stands, while SetListType replaces
  // the width for list types and the whole size for drop types with values from the inner
  // rectangle.
  FItemSizes = {TSize{24, 24}, {32, 32}, {48, 48}, {24, 24}, {32, 32}, {48, 48}, {20, 20}, {0, 0}, {0, 0}, {0, 0}};
  QFont f;
  SetDefaultUIFont(f);
  setFont(f);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setFixedWidth(14);
  verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  verticalScrollBar()->setRange(0, 0);
  verticalScrollBar()->setEnabled(false);
  // While the user holds the slider, UpdateDisplayPosition leaves a filled list alone, so the
  // thumb is not pulled away from under the pointer.
  connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { FDragScrollbar = true; });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { FDragScrollbar = false; });
  // Mouse events pass through the viewport to the list itself. Mouse positions therefore include
  // the 2-pixel frame, and the hit tests subtract FInnerRect where they need area coordinates.
  viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  FScrollTimer.setInterval(500);
  // The cursor position is read afresh at each tick, because the list must go on scrolling while
  // the pointer rests near an edge and no move events arrive.
  connect(&FScrollTimer, &QTimer::timeout, this, [this] { AutoScrollTick(mapFromGlobal(QCursor::pos()).y()); });
  FButton.SetColor(Theme3DFace);
  FWork.SetColor(Theme3DFace);
  FWork.SetSize(32, 32);
  FImage.SetColor(ThemeGrayText);
  FNameEditBox = new QLineEdit(this);
  FNameEditBox->hide();
  FNameEditBox->setMaxLength(32766);
  FNameEditBox->setFrame(false);
  connect(FNameEditBox, &QLineEdit::editingFinished, this, [this] { NameEditExit(); });
  FType = lvIconM;
  // layoutArea asks for no items, so it can run here, before the derived part of the object
  // exists.
  layoutArea();
}

TzVListView::~TzVListView() = default;

// ---- capabilities ---------------------------------------------------------------------------

bool TzVListView::CanPutItem(int Dst) {
  // An index outside the list stands for the place after the last item. GetItemType is then asked
  // about an index equal to the count, so a derived list has to answer for that one too.
  if (!IsValidIndex(Dst)) Dst = GetItemCount();
  return !(GetItemType(Dst) & LviType(lviFixedIndex));
}
bool TzVListView::CanDropItem(int Dst, TzVListView* SrcView, int Src) {
  if (!SrcView || (SrcView->GetItemType(Src) & LviType(lviDisableDrag))) return false;
  // Within one list a drop moves the item and follows the rules for moving. From another list it
  // is an insert, or an append when the index lies outside this list.
  if (SrcView == this) return CanMoveItem(Dst, Src);
  return IsValidIndex(Dst) ? CanInsertItem(Dst, SrcView, Src) : CanAppendItem(SrcView, Src);
}
bool TzVListView::CanMoveItem(int Dst, int Src) {
  if (!IsValidIndex(Dst)) Dst = GetItemCount();
  // The gaps on both sides of an item leave it where it is: for item 2 these are 2 and 3, and
  // neither counts as a move.
  if (!IsValidIndex(Src) || Dst == Src || Dst == Src + 1) return false;
  return !(GetItemType(Src) & LviType(lviFixedIndex)) && !(GetItemType(Dst) & LviType(lviFixedIndex));
}
bool TzVListView::CanAppendItem(TzVListView* SrcView, int Src) { return SrcView && SrcView->IsValidIndex(Src); }
bool TzVListView::CanInsertItem(int Dst, TzVListView* SrcView, int Src) {
  if (!IsValidIndex(Dst)) Dst = GetItemCount();
  if (!SrcView || !SrcView->IsValidIndex(Src) || Dst == Src || Dst == Src + 1) return false;
  return !(GetItemType(Dst) & LviType(lviFixedIndex));
}
bool TzVListView::CanDeleteItem(int Dst) {
  return IsValidIndex(Dst) && !(GetItemType(Dst) & LviType(lviFixedIndex)) &&
         (!Has(lvcSelect) || GetItemCount() >= 1);
}
bool TzVListView::CanDuplicateItem(int Dst, TzVListView* SrcView, int Src) {
  return !(GetItemType(Dst) & LviType(lviFixedIndex)) && SrcView && SrcView->IsValidIndex(Src);
}
bool TzVListView::CanEditItem(int Dst) { return IsValidIndex(Dst) && !(GetItemType(Dst) & LviType(lviFixedValue)); }
bool TzVListView::AcceptDropItem(int Dst, TzVListView* SrcView, int Src) { return CanDropItem(Dst, SrcView, Src); }

TListViewItemStatus TzVListView::GetItemState(int AIndex) const {
  TListViewItemStatus s = 0;
  // The item last pressed is marked as long as the button is down or a drag runs. The flag may
  // come together with the selection flag, and the drawing code decides which one wins.
  if (AIndex == FLastIndex && (FDown || FDragging)) s |= LviState(lviDragTarget);
  if (AIndex == SelectIndex()) s |= LviState(lviSelect);
  return s;
}

// ---- commands ------------------------------------------------------------------------------

// Operations a derived list must supply before any command can reach them.
bool TzVListView::CreateItem(bool) { throw std::logic_error("list view: CreateItem not supplied"); }
bool TzVListView::DeleteItem(int, bool) { throw std::logic_error("list view: DeleteItem not supplied"); }
bool TzVListView::DuplicateItem(TzVListView*, int, int, bool) {
  throw std::logic_error("list view: DuplicateItem not supplied");
}

// Without lvcSelect there is no selection, and the layout and key code then use FLastIndex as the
// current item.
int TzVListView::SelectIndex() const { return Has(lvcSelect) ? FSelectIndex : -1; }
void TzVListView::SetSelectIndex(int v) {
  // An invalid index is dropped without notice to anyone. A valid one ends in DoChange even when
  // it was selected already.
  if (!IsValidIndex(v)) return;
  if (Has(lvcSelect)) FSelectIndex = v;
  FLastIndex = v;
  DoChange();
}

bool TzVListView::SelectItem(int Dst, bool Updt) {
  if (!IsValidIndex(Dst)) return false;
  const int old = FSelectIndex;
  SetSelectIndex(Dst);
  if (Updt) {
    if (Dst != old) FNeedUpdate = true;
    UpdateDisplayPosition(true);
  }
  return true;
}

bool TzVListView::MoveItem(int Dst, int Src, bool Updt) {
  Dst = std::clamp(Dst, 0, GetItemCount());
  if (!CanMoveItem(Dst, Src)) return false;
  // A move is a copy followed by a delete, so a copy that fails leaves the list as it was. If the
  // copy went in at or before the source, the source has moved up by one. For A B C D with Src 3
  // and Dst 1 the list becomes A D B C D and index 4 is deleted. With Src 0 and Dst 3 it becomes A
  // B C A D, index 0 is deleted and the item ends at 2.
  if (!DuplicateItem(Dst, Src, false)) return false;
  const bool ok = DeleteItem(Src >= Dst ? Src + 1 : Src, false);
  if (ok) {
    FNeedUpdate = true;
    SelectItem(Src < Dst ? Dst - 1 : Dst, Updt);
  }
  return ok;
}

bool TzVListView::ReplaceItem(int Dst, int Src, bool Updt) {
  if (Dst == Src || !IsValidIndex(Dst)) return false;
  if (!DuplicateItem(Dst, Src, false)) return false;
  // The copy was inserted at Dst and pushed the old item to Dst + 1, which is the one to delete.
  const bool ok = DeleteItem(Dst + 1, false);
  FNeedUpdate = true;
  SelectItem(Dst, Updt);
  return ok;
}

bool TzVListView::PutItem(int Dst, bool Updt) {
  // The source is the item last clicked. A valid Dst is overwritten, and any other index adds a
  // copy.
  return IsValidIndex(Dst) ? ReplaceItem(Dst, FLastIndex, Updt) : DuplicateItem(Dst, FLastIndex, Updt);
}

void TzVListView::SetModified(bool v) {
  FModified = v;
  if (FPopupList) FPopupList->SetModified(v);
  if (OnModified) OnModified(this);
}

void TzVListView::SetSupportCommand(TListViewCommandTypes c) {
  if (c == FSupportCommand) return;
  FSupportCommand = c;
  // Border, padding and highlight all follow the select capability. Values set for them one by one
  // are overwritten when the command set changes.
  FBorder = FPadding = FHilight = Has(lvcSelect);
  DrawItems(true);
}

void TzVListView::SetChecked(bool v) {
  if (FType != lvCheckDrop || v == FChecked) return;
  FChecked = v;
  FNeedUpdate = true;
  drawButton();
  DrawItems(false);
  DoChange();
}

void TzVListView::SetDirection(TListViewDirection d) {
  if (d == FDirection) return;
  FDirection = d;
  if (IsListType(FType)) UpdateDisplayPosition(true);
}

// ---- layout ---------------------------------------------------------------------------------

TSize TzVListView::GetItemSize() const {
  // The cell size is not stored by itself: it is the size of the buffer FWork. Resizing that
  // buffer changes the layout, the hit tests and the scroll range along with it.
  return FWork.Prepared() ? TSize{FWork.Width(), FWork.Height()} : TSize{0, 0};
}
TSize TzVListView::GetPreviewSize(int) const {
  const int s = ListPreviewSide(GetItemSize().cy, FPadding, FBorder);
  return {s, s};
}

void TzVListView::SetItemSize(TSize s) {
  const int iw = FInnerRect.Right - FInnerRect.Left, ih = FInnerRect.Bottom - FInnerRect.Top;
  // The list type has the last word over the requested size. List types take the full width,
  // single drop types the whole area, and lvDropMulti a square plus one frame column on each side.
  if (IsListType(FType))
    s = {iw, s.cy};
  else if (FType == lvDrop || FType == lvCheckDrop)
    s = {iw, ih};
  else if (FType == lvDropMulti)
    s = {ih + 2, ih};
  s.cx = std::max(s.cx, 4);
  s.cy = std::max(s.cy, 4);
  if (FWork.Prepared() && (s.cx != FWork.Width() || s.cy != FWork.Height())) {
    FWork.SetSize(s.cx, s.cy);
    UpdateDisplayPosition(true);
  }
}

void TzVListView::layoutArea() {
  const int W = width(), H = height();
  const bool drop = IsDropType(FType);
  // The right edge leaves 2 pixels of frame plus the 15-pixel button of the drop types or the
  // 14-pixel scroll bar of the others. A drop list 200 wide gets Right = 183, and the button
  // covers 183 to 198. The lower limit of 2 keeps the inner size from turning negative in a tiny
  // widget.
  FInnerRect = {2, 2, std::max(W - (drop ? 17 : 16), 2), std::max(H - 2, 2)};
  // The item area sits inside the 2-pixel frame; the scroll bar takes the right edge.
  setViewportMargins(2, 2, drop ? 17 : 2, 2);
  setVerticalScrollBarPolicy(drop ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  const int iw = FInnerRect.Right - FInnerRect.Left, ih = FInnerRect.Bottom - FInnerRect.Top;
  FButton.SetSize(15, std::max(ih, 1));
  FImage.SetSize(std::max(iw, 1), std::max(ih, 1));
  if (FType == lvCheckDrop) {
    const TMemoryGraphic* cb = AppearanceManager().GetCheckBoxImage(FChecked, FCheckState);
    const int cw = cb ? cb->Width() : 13, ch = cb ? cb->Height() : 13;
    const int top = FInnerRect.Top + (ih - ch) / 2;
    // In widget coordinates, as HitTest compares it with the mouse. DrawItems subtracts the corner
    // of FInnerRect to draw it in the image.
    FCheckRect = {FInnerRect.Left + 1, top, FInnerRect.Left + 1 + cw, top + ch};
  }
  if (drop) drawButton();
}

void TzVListView::SetListType(TListViewType v) {
  if (!(FSupportTypes & LvType(v))) return;
  if (v != FType) FNeedUpdate = true;
  FType = v;
  // Has to come before the cell size is worked out, since the inner rectangle depends on whether
  // the new type is a drop type.
  layoutArea();
  FImage.SetSize(std::max(FImage.Width(), 4), std::max(FImage.Height(), 4));
  const int iw = FInnerRect.Right - FInnerRect.Left, ih = FInnerRect.Bottom - FInnerRect.Top;
  TSize cell = FItemSizes[v];
  if (IsListType(v)) cell = {iw, FItemSizes[v].cy};
  if (v == lvDrop || v == lvCheckDrop) cell = {iw, ih};
  if (v == lvDropMulti) cell = {ih, ih};
  SetItemSize(cell);
  UpdateDisplayPosition(true);
}

void TzVListView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  layoutArea();
  const int iw = FInnerRect.Right - FInnerRect.Left, ih = FInnerRect.Bottom - FInnerRect.Top;
  // Icon cells keep their size and are just arranged anew. The other types take their width, or
  // all of their size, from the area that has changed.
  if (IsListType(FType))
    SetItemSize({iw, GetItemSize().cy});
  else if (IsDropType(FType))
    SetItemSize({iw, ih});
  FNeedUpdate = true;
  UpdateDisplayPosition(true);
  DrawItems(false);
}

TListGrid TzVListView::Grid() const {
  TListGrid g;
  g.innerW = FInnerRect.Right - FInnerRect.Left;
  g.innerH = FInnerRect.Bottom - FInnerRect.Top;
  const TSize s = GetItemSize();
  // The lower limit of 1 keeps the divisions in the grid arithmetic valid while the buffer has no
  // size.
  g.cellW = std::max(s.cx, 1);
  g.cellH = std::max(s.cy, 1);
  g.count = GetItemCount();
  g.scrollPos = GetScrollPos();
  g.bottomUp = FDirection == lvdBottomUp;
  g.iconType = FType <= lvIconL;
  return g;
}

TListStrip TzVListView::Strip() const {
  TListStrip s;
  s.innerLeft = FInnerRect.Left;
  s.innerW = FInnerRect.Right - FInnerRect.Left;
  s.h = FInnerRect.Bottom - FInnerRect.Top;
  s.count = GetItemCount();
  s.displayFirst = FDisplayFirst;
  // The anchor is the item drawn in full width in the strip: the selection, or the last clicked
  // item in lists without one.
  s.anchor = Has(lvcSelect) ? SelectIndex() : FLastIndex;
  s.type = FType;
  return s;
}

int TzVListView::GetScrollPos() const { return verticalScrollBar()->value(); }
bool TzVListView::ScrollEnabled() const { return verticalScrollBar()->isEnabled(); }
void TzVListView::SetScrollPos(int v) {
  QScrollBar* sb = verticalScrollBar();
  if (!sb->isEnabled()) return;
  v = std::clamp(v, 0, sb->maximum());
  if (v != sb->value()) {
    sb->setValue(v);
    DrawItems(true);
  }
}
// Takes the place of Qt's shifting of the viewport. The items live in FImage, so a new position
// means drawing that image again.
void TzVListView::scrollContentsBy(int, int) {
  FNeedUpdate = true;
  DrawItems(false);
}

void TzVListView::UpdateScrollBar() {
  QScrollBar* sb = verticalScrollBar();
  const TListGrid g = Grid();
  if (g.count <= 0) {
    sb->setPageStep(1);
    sb->setRange(0, 0);
    sb->setValue(0);
    sb->setEnabled(false);
    // If this stayed set, UpdateDisplayPosition would keep returning early once the list has items
    // again.
    FDragScrollbar = false;
    FNeedUpdate = true;
    DrawItems(false);
    return;
  }
  const int R = g.RowCount(Has(lvcAppend)), V = g.VisibleRows();
  if (V < R) {
    // The old position is kept as far as the new range allows: position 9 with 11 rows and 5
    // visible becomes 6.
    const int pos = std::min(sb->value(), R - V);
    sb->setEnabled(true);
    sb->setPageStep(V);
    sb->setRange(0, R - V);  // the last position shows the last V rows
    sb->setValue(pos);
  } else if (sb->isEnabled() || sb->maximum() != 0) {
    sb->setPageStep(V);
    sb->setRange(0, 0);
    sb->setValue(0);
    sb->setEnabled(false);
  }
}

void TzVListView::UpdateScrollBarTo(int AIndex) {
  UpdateScrollBar();
  const TListGrid g = Grid();
  // These formulas count rows from 1. A row at or above the top edge is brought to the top. With V
  // = 5 and p = 0, row 5 is the lowest visible one and possibly cut, so the list goes to 5 - 5 + 1
  // = 1 and the row moves up into full view.
  const int r = g.RowOf(AIndex), p = GetScrollPos(), V = g.VisibleRows();
  if (p >= r - 1)
    SetScrollPos(r - 1);
  else if (r >= p + V)
    SetScrollPos(r - V + 1);
  FNeedUpdate = true;
  DrawItems(false);
}

void TzVListView::UpdateDisplayPosition(bool Force) {
  if (GetItemCount() > 0) {
    if (FDragScrollbar) return;
    const int anchor = Has(lvcSelect) ? SelectIndex() : FLastIndex;
    if (IsGridType(FType)) {
      // Force brings the current item into view. Without it just the scroll range is brought up to
      // date, and the user's position is kept where possible.
      if (Force && IsValidIndex(anchor))
        UpdateScrollBarTo(anchor);
      else
        UpdateScrollBar();
    } else {
      UpdateDisplayFirst(anchor, true);
    }
    if (FPopupList) FPopupList->UpdateDisplayPosition(true);
  } else if (IsGridType(FType)) {
    UpdateScrollBar();
  }
  DrawItems(false);
}

void TzVListView::UpdateDisplayFirst(int AIndex, bool Updt) {
  FDisplayFirst = Strip().FirstFor(AIndex);
  if (Updt) DrawItems(true);
}

bool TzVListView::Scroll(int WheelDelta, QPoint GlobalPos) {
  if (!IsGridType(FType) || !rect().contains(mapFromGlobal(GlobalPos)) || !ScrollEnabled()) return false;
  FNeedUpdate = true;
  const int before = GetScrollPos();
  // One wheel event moves one row, however large its delta. The result tells whether the list
  // moved. If it did not, wheelEvent ignores the event and a parent may scroll.
  SetScrollPos(before + (WheelDelta > 0 ? -1 : 1));
  return GetScrollPos() != before;
}

void TzVListView::wheelEvent(QWheelEvent* e) {
  if (!Scroll(e->angleDelta().y(), e->globalPosition().toPoint())) e->ignore();
}

// ---- hit tests ------------------------------------------------------------------------------

int TzVListView::GetIndexAt(int X, int Y) const {
  // These types show the selected item alone, so every point belongs to it.
  if (FType == lvDrop || FType == lvCheckDrop) return SelectIndex();
  if (FType == lvDropMulti) {
    if (Y < FInnerRect.Top || Y >= FInnerRect.Bottom) return -1;
    // Takes X in widget coordinates because the strip knows its own left edge, unlike the grid
    // below, which counts from the corner of the item area.
    return Strip().IndexAt(X);
  }
  return Grid().IndexAt(X - FInnerRect.Left, Y - FInnerRect.Top);
}

int TzVListView::GetDropIndexAt(int X, int Y) {
  // The result is also kept in FDropIndex, from which the insertion mark is drawn while a drag is
  // under way.
  FDropIndex = Grid().DropIndexAt(X - FInnerRect.Left, Y - FInnerRect.Top);
  return FDropIndex;
}

int TzVListView::HitTest(int X, int Y) const {
  // The check box lies inside the item area, so it has to be tested before the item does.
  if (FType == lvCheckDrop && X >= FCheckRect.Left && X < FCheckRect.Right && Y >= FCheckRect.Top &&
      Y < FCheckRect.Bottom)
    return lvpCheck;
  if (IsDropType(FType) && X >= FInnerRect.Right && X < width() - FInnerRect.Left && Y >= FInnerRect.Top &&
      Y < FInnerRect.Bottom)
    return lvpButton;
  if (X >= FInnerRect.Left && X < FInnerRect.Right && Y >= FInnerRect.Top && Y < FInnerRect.Bottom)
    return IsValidIndex(GetIndexAt(X, Y)) ? lvpItem : lvpEmpty;
  return lvpOutside;
}

TRect TzVListView::GetItemRect(int AIndex) const {
  if (IsGridType(FType)) return Grid().ItemRect(AIndex);
  int l, r;
  Strip().ItemSpan(AIndex, FInnerRect.Right, l, r);
  const int ih = FInnerRect.Bottom - FInnerRect.Top;
  // Relative to the item area like the grid's rectangles, so that both can be used directly as
  // places in FImage.
  return {l - FInnerRect.Left, 0, r - FInnerRect.Left, ih};
}

TRect TzVListView::GetItemNameRect(int AIndex) const {
  if (!IsValidIndex(AIndex) || !IsListType(FType)) return {0, 0, 0, 0};
  TRect r = GetItemRect(AIndex);
  r.Left += (FType == lvText ? 0 : r.Bottom - r.Top) + 3;
  r.Right -= 3;
  const QFontMetrics fm(font());
  const int w = fm.horizontalAdvance(QString::fromStdU16String(GetItemName(AIndex)));
  const int th = fm.height(), mid = (r.Top + r.Bottom) / 2;
  // Narrowed to the width of the text. A click to the right of a short name then selects the item
  // and doesn't start editing the name.
  r.Right = std::min(r.Right, r.Left + w);
  r.Top = mid - th / 2;
  r.Bottom = r.Top + th;
  return {r.Left + FInnerRect.Left, r.Top + FInnerRect.Top, r.Right + FInnerRect.Left, r.Bottom + FInnerRect.Top};
}

// ---- drawing -------------------------------------------------------------------------------

// An opaque fill that replaces the pixels, row by row (the item area is redrawn on every
// scroll step, so this path must not go pixel by pixel through the blend callbacks).
static void fillReplace(TMemoryGraphic& img, const TRect& r, TColor32 c) {
  int dx, dy, dw, dh;
  if (!img.CalcDrawRect(r, dx, dy, dw, dh)) return;
  for (int y = dy; y < dy + dh; ++y) std::fill_n(img.Seek(dx, y), dw, c);
}

void TzVListView::DrawItems(bool AForce) {
  // FDrawItems keeps a draw from starting inside another one, for example when an item's own
  // drawing code asks for a redraw. Without force and without a pending change nothing is done.
  if ((!FNeedUpdate && !AForce) || FDrawItems) return;
  FDrawItems = true;
  try {
    if (FImage.Prepared()) fillReplace(FImage, {0, 0, FImage.Width(), FImage.Height()}, ThemeGrayText);
    if (GetItemCount() > 0) {
      if (FType == lvDrop || FType == lvCheckDrop) {
        DrawItemDrop(SelectIndex(), {0, 0, FImage.Width(), FImage.Height()}, LviState(lviSelect));
        if (FType == lvCheckDrop)
          if (const TMemoryGraphic* cb = AppearanceManager().GetCheckBoxImage(FChecked, FCheckState))
            FImage.BlendImage(FCheckRect.Left - FInnerRect.Left, FCheckRect.Top - FInnerRect.Top, cb->Width(),
                              cb->Height(), *cb, 0, 0, BlendLinear, BlendKeep);
      } else if (FType == lvDropMulti) {
        drawItemsDrop();
      } else {
        drawItemsNormal();
      }
    }
    viewport()->update();
  } catch (...) {
    // Both flags are reset before the exception goes on. With FDrawItems left set, every later
    // draw would return at once and the list would freeze on its last picture.
    FDrawItems = false;
    FNeedUpdate = false;
    throw;
  }
  FDrawItems = false;
  FNeedUpdate = false;
}

void TzVListView::drawItemsNormal() {
  const int iw = FInnerRect.Right - FInnerRect.Left, ih = FInnerRect.Bottom - FInnerRect.Top;
  const TListGrid g = Grid();
  // The items at two opposite corners bound the visible range. In a bottom-up list the top corner
  // has the higher index, hence the swap, and the clamps remove places that hold no item.
  int first = g.IndexAt(0, 0), last = g.IndexAt(iw - 1, ih - 1);
  if (first > last) std::swap(first, last);
  first = std::max(first, 0);
  last = std::min(last, GetItemCount() - 1);
  for (int i = first; i <= last; ++i) DrawItemNormal(i, GetItemState(i));
  // Drawn after the cells, since the mark lies across the edges of two neighbours and would be
  // painted over otherwise.
  if (FDragging && FLastAccept) DrawDragPos(FDropIndex);
  if (!isEnabled())
    FImage.FillRectangle({0, 0, FImage.Width(), FImage.Height()}, WithAlpha(ThemeMenu, 127), BlendLinear,
                         BlendKeep);
}

void TzVListView::blendCell(const TRect& at) {
  const int w = at.Right - at.Left, h = at.Bottom - at.Top;
  if (FUseCheckBoard) {
    // The checkerboard goes straight into the image first, so it shows through wherever the cell
    // is translucent. Without it the cell is copied as it is.
    FImage.FillCheckBoard(at, FCheckSize, FCheckColor2, FCheckColor1, BlendReplace, BlendReplace);
    FImage.BlendImage(at.Left, at.Top, w, h, FWork, 0, 0, BlendLinear, BlendKeep);
  } else {
    FImage.Copy(at.Left, at.Top, w, h, FWork.Bits(), 0, 0, FWork.Width(), FWork.Height());
  }
}

void TzVListView::DrawItemNormal(int i, TListViewItemStatus State) {
  const int w = FWork.Width(), h = FWork.Height();
  // The whole cell gets the frame colour and then all but the last column and row is filled again.
  // What is left over is the one-pixel line between neighbouring cells.
  fillReplace(FWork, {0, 0, w, h}, ThemeWindowFrame);
  const TRect in{0, 0, w - 1, h - 1};
  TColor32 fill = Theme3DFace;
  // The order decides when several flags are set: selection first, then drag target, then drop
  // target. With UseSelectPreview off a selected item falls through to the later tests.
  if ((State & LviState(lviSelect)) && UseSelectPreview)
    fill = ThemeHighlight;
  else if (State & LviState(lviDragTarget))
    fill = ThemeWindow;
  else if (State & LviState(lviDropTarget))
    fill = MakeColor32(0xF2, 0xE4, 0xD7, 255);
  fillReplace(FWork, in, WithAlpha(fill, 255));
  if (FType <= lvIconL)
    DrawIconItem(in, i, State);
  else if (FType <= lvListL)
    DrawListItem(in, i, State);
  else
    DrawTextItem(in, i, State);
  if (State & LviState(lviDragTarget)) FWork.DrawRectangle(in, 1, ThemeHighlight, BlendReplace, BlendReplace);
  blendCell(GetItemRect(i));
}

static void drawPreviewSquare(TMemoryGraphic& work, const TRect& sq, bool border, TColor32 frame) {
  if (border)
    work.DrawRectangle({sq.Left - 1, sq.Top - 1, sq.Right + 1, sq.Bottom + 1}, 1, frame, BlendReplace,
                       BlendReplace);
}

void TzVListView::DrawIconItem(const TRect& R, int i, TListViewItemStatus State) {
  const int s = GetPreviewSize(i).cx;
  if (s <= 0) return;
  // Centres the square: a side of 17 in a 23-pixel area starts at 3.
  const int l = R.Left + (R.Right - R.Left - s) / 2, t = R.Top + (R.Bottom - R.Top - s) / 2;
  const TRect sq{l, t, l + s, t + s};
  TColor32 frame = ThemeGrayText;
  if ((State & LviState(lviSelect)) && UseSelectPreview)
    frame = ThemeHighlightText;
  else if (State & LviState(lviDragTarget))
    frame = ThemeWindowText;
  drawPreviewSquare(FWork, sq, FBorder, frame);
  DrawPreviewIcon(FWork, sq, i, State);
}

void TzVListView::DrawListItem(const TRect& R, int i, TListViewItemStatus State) {
  const int rh = R.Bottom - R.Top;
  // The icon gets a square as wide as the row is high and the name gets the rest of the row.
  DrawIconItem({R.Left, R.Top, R.Left + rh, R.Top + rh}, i, State);
  DrawTextItem({R.Left + rh, R.Top, R.Right, R.Bottom}, i, State);
}

void TzVListView::DrawTextItem(const TRect& R, int i, TListViewItemStatus State) {
  TRect r{R.Left + 3, R.Top, R.Right - 3, R.Bottom};
  if (r.Right <= r.Left) return;
  const TColor32 c = (State & LviState(lviSelect)) && UseSelectPreview ? ThemeHighlightText : ThemeWindowText;
  const QFont f = font();
  FWork.DrawText(GetItemName(i), r, &f, WithAlpha(c, 255), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void TzVListView::DrawItemDrop(int i, const TRect& R, TListViewItemStatus State) {
  if (!IsValidIndex(i)) return;
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  if (w <= 0 || h <= 0) return;
  // FWork also defines the cell size. For lvDropMulti the strip passes cells of h + 2 by h, the
  // size SetItemSize chose, so the buffer normally keeps its size here.
  if (FWork.Width() != w || FWork.Height() != h) FWork.SetSize(w, h);
  FWork.FillRectangle({0, 0, w, h}, WithAlpha(Theme3DFace, 255), BlendReplace, BlendReplace);
  TRect pic{0, 0, w, h};
  if (FType == lvDropMulti) {
    FWork.DrawRectangle(pic, 1, ThemeWindowFrame, BlendReplace, BlendReplace);
    pic = {1, 0, w - 1, h};
  }
  DrawPreviewIcon(FWork, pic, i, State);
  blendCell(R);
  if (!(State & LviState(lviSelect)))
    FImage.FillRectangle({R.Left + 1, R.Top, R.Right - 1, R.Bottom}, MakeColor32(0x55, 0x55, 0x55, 0xAA),
                         BlendLinear, BlendKeep);
}

void TzVListView::drawItemsDrop() {
  const TListStrip s = Strip();
  const int n = s.DisplayCount(), last = s.DisplayLast(), h = s.h, W = s.innerW;
  if (n <= 0) return;
  const bool side = s.SideBySide();
  const double x = s.Step();
  auto up = [](double v) { return int(std::ceil(v - 1e-9)); };
  const int a = s.anchor;
  // The anchor may have been scrolled out of the strip. The nearest item on display then takes the
  // place of the one drawn on top.
  const int m = std::clamp(a, FDisplayFirst, last);
  const int ih = FImage.Height();
  // Items overlap, so the strip is painted from both ends towards m, and m itself comes last and
  // covers its neighbours. The first item starts at -1, which puts its left frame line just
  // outside the image.
  for (int j = FDisplayFirst; j < m; ++j) {
    const int k = j - FDisplayFirst;
    const int l = side ? -1 + (h + 1) * k : -1 + up(k * x);
    DrawItemDrop(j, {l, 0, l + h + 2, ih}, GetItemState(j));
  }
  int nextLeft = 0;
  for (int j = last; j >= m; --j) {
    // Counts from the right end. When all items fit, it gives the same places as the left-hand
    // formula: for three items with h = 20 the last starts at 63 - 22 = 41, which is also -1 + 21
    // * 2.
    const int l = side ? n * (h + 1) - h - 2 - (h + 1) * (last - j) : (W - h - 1) - up((last - j) * x);
    if (j == m) {
      nextLeft = l;
      break;
    }
    DrawItemDrop(j, {l, 0, l + h + 2, ih}, GetItemState(j));
  }
  DrawItemDrop(m, {nextLeft, 0, nextLeft + h + 2, ih}, GetItemState(a >= 0 ? a : m));
  TAppearanceManager& am = AppearanceManager();
  // An arrow appears on a side just when items are hidden there, and is laid over the outermost
  // item.
  if (FDisplayFirst > 0)
    if (const TMemoryGraphic* ar = am.GetArrowImage(apLeft, FLeftArrowState))
      FImage.BlendImage(1, (ih - ar->Height()) / 2, ar->Width(), ar->Height(), *ar, 0, 0, BlendLinear, BlendKeep);
  if (last < GetItemCount() - 1)
    if (const TMemoryGraphic* ar = am.GetArrowImage(apRight, FRightArrowState))
      FImage.BlendImage(W - ar->Width() - 1, (ih - ar->Height()) / 2, ar->Width(), ar->Height(), *ar, 0, 0,
                        BlendLinear, BlendKeep);
}

void TzVListView::DrawDragPos(int i) {
  i = std::clamp(i, 0, GetItemCount());
  const TColor32 c = WithAlpha(ThemeWindowFrame, 255);
  const TListGrid g = Grid();
  // The gap before item i; past the end, the gap after the last item.
  TRect r;
  if (i < GetItemCount()) {
    r = g.ItemRect(i);
  } else {
    TListGrid after = g;
    after.count = GetItemCount() + 1;
    r = after.ItemRect(after.bottomUp ? 0 : i);
  }
  auto fill = [&](int l, int t, int rr, int b) { FImage.FillRectangle({l, t, rr, b}, c, BlendReplace, BlendReplace); };
  if (IsListType(FType)) {
    // In a bottom-up list the item before i lies below it, so the gap is at the lower edge of the
    // cell.
    const int y = FDirection == lvdBottomUp ? r.Bottom : r.Top;
    fill(r.Left + 2, y - 2, r.Right - 2, y + 1);
    // The bar is 3 pixels high, and its ends widen to 5 and then 7 pixels so that the gap stands
    // out between the rows.
    fill(r.Left, y - 4, r.Left + 1, y + 3);
    fill(r.Right - 1, y - 4, r.Right, y + 3);
    fill(r.Left + 1, y - 3, r.Left + 2, y + 2);
    fill(r.Right - 2, y - 3, r.Right - 1, y + 2);
  } else {
    const int h = r.Bottom - r.Top;
    fill(r.Left, r.Top + 1, r.Left + 1, r.Top + 1 + h - 3);
    fill(r.Left, r.Top - 1, r.Left + 3, r.Top);
    fill(r.Left, r.Bottom - 2, r.Left + 2, r.Bottom - 1);
    // The mark is drawn in two halves, one on the left edge of item i and one on the right edge of
    // the item before it. At a line break the halves are apart: with four columns, gap 4 shows at
    // the end of the first row and at the start of the second.
    if (i > 0 && i <= GetItemCount()) {
      const TRect p = g.ItemRect(i - 1);
      fill(p.Right - 2, p.Top + 1, p.Right, p.Top + 1 + h - 3);
      fill(p.Right - 4, p.Top - 1, p.Right, p.Top);
      fill(p.Right - 3, p.Bottom - 2, p.Right, p.Bottom - 1);
    }
  }
}

void TzVListView::drawButton() {
  const int w = FButton.Width(), h = FButton.Height();
  FButton.FillRectangle({1, 0, w, h}, WithAlpha(Theme3DFace, 255), BlendReplace, BlendReplace);
  const TColor32 fr = WithAlpha(ThemeWindowFrame, 255);
  FButton.FillRectangle({0, 0, 1, h}, fr, BlendReplace, BlendReplace);
  const int y = h / 2 - 1, cx = w / 2;
  // Three bars of 5, 3 and 1 pixels, one below the other, form the downward arrow.
  FButton.FillRectangle({cx - 2, y, cx + 3, y + 1}, fr, BlendReplace, BlendReplace);
  FButton.FillRectangle({cx - 1, y + 1, cx + 2, y + 2}, fr, BlendReplace, BlendReplace);
  FButton.FillRectangle({cx, y + 2, cx + 1, y + 3}, fr, BlendReplace, BlendReplace);
  update(FInnerRect.Right, FInnerRect.Top, 15, h);
}

bool TzVListView::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Paint: {
      // The frame lies on the list widget, outside the viewport, which the margins set in by 2
      // pixels. It is painted here in full, and the base class is not asked to paint.
      QPainter p(this);
      const QRect r = rect();
      p.setPen(QColorOf(WithAlpha(Theme3DShadow, 255)));
      p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
      p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
      p.setPen(QColorOf(WithAlpha(Theme3DHighlight, 255)));
      p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      p.drawLine(r.right(), r.top(), r.right(), r.bottom());
      p.setPen(QColorOf(WithAlpha(ThemeWindowFrame, 255)));
      p.drawRect(r.adjusted(1, 1, -2, -2));
      if (IsDropType(FType)) DrawGraphic(p, FButton, FInnerRect.Right, FInnerRect.Top, false);
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::Leave:
      // QAbstractScrollArea expects mouse and wheel events on its viewport and doesn't dispatch
      // those sent to the widget itself. Going to QWidget directly lets them reach the handlers of
      // this class.
      return QWidget::event(e);
    case QEvent::EnabledChange:
      // The greyed picture is drawn into the list's own image: it is drawn again, or the
      // list would stay grey after it is enabled (after a text edit) until a click.
      Invalidate();
      viewport()->update();
      return QAbstractScrollArea::event(e);
    default:
      return QAbstractScrollArea::event(e);
  }
}

void TzVListView::paintEvent(QPaintEvent*) {
  // Picks up a change that was flagged but not yet drawn, so the image copied below is up to date.
  DrawItems(false);
  QPainter p(viewport());
  DrawGraphic(p, FImage, 0, 0, false);
}

// ---- input ----------------------------------------------------------------------------------

int TzVListView::CursorState(Qt::KeyboardModifiers m, int X, int Y) {
  // The result names the action a click would have with these keys: 0 plain, 1 replace, 2 insert a
  // copy, 3 append, 4 delete. It follows the same key combinations as pressed, and the two have to
  // be changed together.
  const int part = HitTest(X, Y), index = GetIndexAt(X, Y);
  if (part == lvpOutside) return 0;
  if (part == lvpEmpty && CanAppendItem(this, FLastIndex)) return 3;
  if (m & Qt::ShiftModifier)
    return (m & Qt::ControlModifier) && CanInsertItem(index, this, FLastIndex) ? 2 : 1;
  if ((m & Qt::ControlModifier) && CanDeleteItem(index)) return 4;
  return 0;
}

void TzVListView::pressed(QMouseEvent* e, bool left) {
  const int x = int(e->position().x()), y = int(e->position().y());
  // Just a plain left press on an item sets this again further down, so a right click or a click
  // with a key held can't begin a drag.
  if (left) FDown = false;
  switch (HitTest(x, y)) {
    case lvpCheck:
      SetChecked(!FChecked);
      DrawItems(true);
      return;
    case lvpButton:
      if (CreatePopupForm() && FPopupForm) {
        FPopupForm->OnPopupOpen = [this](TPopupBaseForm*) { PopupOpen(); };
        FPopupForm->OnPopupClose = [this](TPopupBaseForm* f) { PopupClose(f->PopupResult() == 1); };
        const QPoint bl = mapToGlobal(QPoint(0, height()));
        const QRect ex(mapToGlobal(QPoint(0, 0)), size());
        FPopupForm->ShowPopUp(bl.x(), bl.y(), &ex);
        return;
      }
      // Reached when there is no pop-up form to show. The default branch returns for the button,
      // so nothing is selected.
      [[fallthrough]];
    default: {
      const int part = HitTest(x, y);
      if (part == lvpOutside || part == lvpButton) return;
      FLastPos = QPoint(x, y);
      // Set before any command runs, because GetItemState and the drag code take the item under
      // the pointer from here.
      FLastIndex = GetIndexAt(x, y);
      FNeedUpdate = true;
      const Qt::KeyboardModifiers m = e->modifiers();
      const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier, alt = m & Qt::AltModifier;
      if (part == lvpEmpty && Has(lvcAppend)) {
        if (!PutItem(GetItemCount(), true) && Warn) Warn(trStd("The operation failed."));
      } else if (part == lvpItem) {
        // Both keys together have to be tested first, or the branch for Ctrl alone would take the
        // click and delete the item.
        if (ctrl && shift) {
          if (Has(lvcInsert)) DuplicateItemAt(FLastIndex, true);
        } else if (ctrl) {
          if (Has(lvcDelete)) DeleteItem(FLastIndex, true);
        } else if (shift) {
          if (Has(lvcReplace)) PutItem(FLastIndex, true);
        } else if (!alt) {
          if (left) FDown = true;
          SelectItem(FLastIndex, true);
          if (!(GetItemType(FLastIndex) & LviType(lviFixedName))) {
            // For types that are not lists this rectangle is empty, so the name can be clicked in
            // list types alone.
            const TRect nr = GetItemNameRect(FLastIndex);
            if (x >= nr.Left && x < nr.Right && y >= nr.Top && y < nr.Bottom) EditItemName(FLastIndex);
          }
        }
        DrawItems(true);
      }
    }
  }
}

void TzVListView::mousePressEvent(QMouseEvent* e) {
  if (IgnoreMouseEvent || !isVisible() || !isEnabled()) return;
  if (e->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    pressed(e, true);
  } else if (e->button() == Qt::RightButton) {
    pressed(e, false);
  }
}

namespace {
std::map<const QWidget*, TzVListView::TButtonDrop>& buttonDrops() {
  // One registry for all lists. It is created at first use, so it doesn't depend on the order in
  // which static objects are set up.
  static std::map<const QWidget*, TzVListView::TButtonDrop> m;
  return m;
}
}  // namespace

TzVListView* TzVListView::listUnder(QPoint global) const {
  for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget())
    if (auto* l = qobject_cast<TzVListView*>(w)) return typeid(*l) == typeid(*this) ? l : nullptr;
  return nullptr;
}

void TzVListView::mouseMoveEvent(QMouseEvent* e) {
  if (IgnoreMouseEvent || !isVisible() || !isEnabled()) return;
  const int x = int(e->position().x()), y = int(e->position().y());
  // The list where the button was pressed keeps receiving the moves until release, even outside
  // its own area. It therefore has to pass them on to whichever list is under the pointer.
  if (FDragging || FDragSource || (FDragOverList && FDragOverList != this)) {
    // A drag this list started: feed the list under the pointer.
    const QPoint g = e->globalPosition().toPoint();
    TzVListView* target = listUnder(g);
    if (!target && rect().contains(e->position().toPoint())) target = this;
    // The list being left is told before the new one is entered, so that its insertion mark
    // disappears.
    if (target != FDragOverList && FDragOverList) {
      bool acc = false;
      FDragOverList->DragOver(this, 0, 0, dsDragLeave, acc);
    }
    if (target) {
      bool acc = false;
      const QPoint l = target->mapFromGlobal(g);
      target->DragOver(this, l.x(), l.y(), target != FDragOverList ? dsDragEnter : dsDragMove, acc);
    }
    FDragOverList = target;
    return;
  }
  if (Has(lvcDrag) && e->buttons() == Qt::LeftButton && !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) && FDown) {
    const int part = HitTest(x, y);
    const TSize s = GetItemSize();
    const int w = std::max(s.cx, 1), h = std::max(s.cy, 1);
    // A drag starts when the pointer crosses into another block of cell size, not after a fixed
    // distance. With cells 48 wide, going from x = 40 to 50 changes the block from 0 to 1 and
    // starts it, while 10 to 40 does not.
    if ((part == lvpItem || part == lvpEmpty) && (x / w != FLastPos.x() / w || y / h != FLastPos.y() / h)) {
      SetDragging(true);
      setDragSource(true);
      FDragOverList = this;
      bool acc = false;
      DragOver(this, x, y, dsDragEnter, acc);
    }
  }
  updateHint(x, y);
  UpdateCursor(e->modifiers(), x, y);
  updateArrowStates(x, y);
  updateCheckState(x, y);
}

void TzVListView::mouseReleaseEvent(QMouseEvent* e) {
  if (IgnoreMouseEvent) return;
  if (e->button() == Qt::LeftButton && FDragSource && !FDragOverList) {
    // Released over no list: a button that takes this list's drops may have it.
    for (QWidget* w = QApplication::widgetAt(e->globalPosition().toPoint()); w; w = w->parentWidget()) {
      auto it = buttonDrops().find(w);
      if (it == buttonDrops().end()) continue;
      // A copy, since a drop handler that destroys the target also erases this entry from the map.
      const TButtonDrop d = it->second;
      if (d.accept && d.accept(this) && d.drop) d.drop(this);
      // The nearest registered widget has the decision. If it refuses, its parents are not asked.
      break;
    }
  }
  if (e->button() == Qt::LeftButton && FDragOverList) {
    TzVListView* target = FDragOverList;
    FDragOverList = nullptr;
    const QPoint l = target->mapFromGlobal(e->globalPosition().toPoint());
    target->DragDrop(this, l.x(), l.y());
    // This list ends its own drag state further down. Another list that took the drop has to be
    // released here, or its timer would go on running.
    if (target != this) target->SetDragging(false);
    FNeedUpdate = true;
  }
  if (FDragging) FNeedUpdate = true;
  SetDragging(false);
  setDragSource(false);
  FScrollTimer.stop();
  FDown = false;
  DrawItems(true);
}

void TzVListView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (IgnoreMouseEvent) return;
  const int x = int(e->position().x()), y = int(e->position().y());
  const int index = GetIndexAt(x, y);
  // Asks for the item that the last press hit, so two quick clicks on different items don't open
  // the dialog.
  if (Has(lvcEditDialog) && index == FLastIndex && !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
      HitTest(x, y) == lvpItem && !(GetItemType(index) & LviType(lviFixedValue)))
    EditItemValue(index);
}

void TzVListView::leaveEvent(QEvent*) {
  if (IgnoreMouseEvent) return;
  // A redraw is flagged only when some part was shown as hovered, so leaving a quiet list costs
  // nothing.
  if (FLeftArrowState != gsNone || FRightArrowState != gsNone || FCheckState != gsNone) FNeedUpdate = true;
  FLeftArrowState = FRightArrowState = FCheckState = gsNone;
  DrawItems(false);
}

void TzVListView::keyPressEvent(QKeyEvent* e) {
  const int n = GetItemCount();
  if (n <= 0) return QAbstractScrollArea::keyPressEvent(e);
  int cur = Has(lvcSelect) ? SelectIndex() : FLastIndex;
  const bool grid = IsGridType(FType);
  // A page is one row less than is visible, so a row of the old page stays in sight: 5 visible
  // rows of 4 columns move by 16 items. A drop type moves by one item.
  const int cols = grid ? Grid().Columns() : 1, page = grid ? std::max(Grid().VisibleRows() - 1, 1) * cols : 1;
  // In a bottom-up list higher indices lie further up, so Up has to add where it otherwise
  // subtracts.
  const int dir = FDirection == lvdBottomUp ? -1 : 1;
  int next = cur;
  switch (e->key()) {
    case Qt::Key_Up: next = cur - cols * dir; break;
    case Qt::Key_Down: next = cur + cols * dir; break;
    case Qt::Key_Left: next = cur - 1; break;
    case Qt::Key_Right: next = cur + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = n - 1; break;
    case Qt::Key_PageUp: next = cur - page * dir; break;
    case Qt::Key_PageDown: next = cur + page * dir; break;
    default: return QAbstractScrollArea::keyPressEvent(e);
  }
  // With no current item, any of these keys goes to the first one.
  if (cur < 0) next = 0;
  next = std::clamp(next, 0, n - 1);
  if (next != cur) {
    FNeedUpdate = true;
    SelectItem(next, true);
    DrawItems(true);
  }
}

void TzVListView::updateHint(int X, int Y) {
  const int index = GetIndexAt(X, Y);
  if (!IsValidIndex(index)) {
    FHint.clear();
    setToolTip(QString());
    return;
  }
  // Moves within the same item leave the tooltip as it is. The text test is needed because leaving
  // the items clears FHint but keeps FHintIndex.
  if (index == FHintIndex && !FHint.isEmpty()) return;
  FHintIndex = index;
  QToolTip::hideText();
  QString name = QString::fromStdU16String(GetItemName(index));
  if (name.isEmpty()) name = QObject::tr("(Undefined)");
  FHint = QObject::tr("%1|Click to select \"%1\"").arg(name);
  if (!FDragging) setToolTip(name);
}

void TzVListView::updateArrowStates(int X, int Y) {
  if (!IsDropType(FType)) return;
  const int i = GetIndexAt(X, Y);
  // The arrows lie over the first and last displayed items, so the pointer on one of those items
  // lights the arrow on that side.
  const TGlyphState l = i >= 0 && i == FDisplayFirst ? gsActive : gsNone;
  const TGlyphState r = i >= 0 && i == GetDisplayLast() ? gsActive : gsNone;
  if (l != FLeftArrowState || r != FRightArrowState) {
    FLeftArrowState = l;
    FRightArrowState = r;
    DrawItems(true);
  }
}

void TzVListView::updateCheckState(int X, int Y) {
  if (FType != lvCheckDrop) return;
  const TGlyphState s = X >= FCheckRect.Left && X < FCheckRect.Right && Y >= FCheckRect.Top && Y < FCheckRect.Bottom
                            ? gsActive
                            : gsNone;
  if (s != FCheckState) {
    FCheckState = s;
    DrawItems(true);
  }
}

void TzVListView::NameEditExit() {
  // Qt reports the end of editing for Enter and for loss of focus alike, so both ways lead here.
  FNameEditBox->hide();
  UpdateDisplayPosition(true);
}

// ---- drag and drop ---------------------------------------------------------------------------

void TzVListView::DragOver(TzVListView* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  if (OnDragOver) OnDragOver(this, Source, X, Y, Accept);
  // The handler has the first word, and if it accepts, the list does nothing more. Otherwise the
  // source has to be of exactly this class.
  if (Accept || !Source || typeid(*Source) != typeid(*this)) return;
  if (State == dsDragLeave) {
    SetDragging(false);
    FLastAccept = false;
    DrawItems(true);
    return;
  }
  Accept = Has(lvcDrop);
  if (!Accept) {
    FLastAccept = false;
    return;
  }
  GetDropIndexAt(X, Y);
  // A drag inside the list is checked against the gap under the pointer. For another list as
  // source, any place within this one will do.
  Accept = HitTest(X, Y) != lvpOutside && (Source != this || AcceptDropItem(FDropIndex, Source, Source->FLastIndex));
  FLastAccept = Accept;
  FNeedUpdate = true;
  // The source list counts as dragging from the moment the drag enters, a foreign target from the
  // first move inside it.
  SetDragging(Source == this && State == dsDragEnter ? true : State == dsDragMove);
  DrawItems(true);
  // Painted at once and not queued, so that the mark keeps up with the pointer.
  viewport()->repaint();
}

void TzVListView::DragDrop(TzVListView* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
  if (!Source || typeid(*Source) != typeid(*this)) return;
  const int Src = Source->FLastIndex;
  // The gap is worked out again from the release point and not taken from the last move.
  GetDropIndexAt(X, Y);
  if (Source == this) {
    if (AcceptDropItem(FDropIndex, Source, Src) && FDropIndex != Src) MoveItem(FDropIndex, Src, true);
  } else if (HitTest(X, Y) != lvpOutside) {
    // Between two lists the item is copied and the source keeps its own. The source does the work
    // because it knows its items.
    Source->DuplicateItem(this, FDropIndex, Src, true);
  }
  FDropIndex = -1;
}

void TzVListView::SetButtonDrop(QWidget* target, TButtonDrop d) {
  if (!target) return;
  // The connection is made once per widget, and a second call just replaces the handlers. Erasing
  // the entry when the widget is destroyed matters because a later widget could get the same
  // address.
  if (!buttonDrops().count(target))
    QObject::connect(target, &QObject::destroyed, [target] { buttonDrops().erase(target); });
  buttonDrops()[target] = std::move(d);
}

void TzVListView::setDragSource(bool v) {
  // Listeners hear of a drag only when it really starts or ends, although mouseReleaseEvent comes
  // here after every click.
  if (FDragSource == v) return;
  FDragSource = v;
  if (OnDragging) OnDragging(this, v);
}

void TzVListView::SetDragging(bool v) {
  FDragging = v;
  if (v) {
    setToolTip(QString());
    // Starting a running timer begins its interval anew. DragOver does so with each move, so the
    // list scrolls by itself once the pointer rests.
    FScrollTimer.start();
  } else {
    FScrollTimer.stop();
  }
}

void TzVListView::AutoScrollTick(int y) {
  const int b = AutoScrollBand(GetItemSize().cy);
  const int d = y - FInnerRect.Top, e = FInnerRect.Bottom - y;
  // Near an edge each tick scrolls one row and sets the time to the next one. With a band of 24, a
  // pointer 12 pixels from the edge waits 12 * 480 / 23 + 90 = 340 ms. In a list so low that both
  // bands meet, the upper edge wins.
  if (d < b) {
    FNeedUpdate = true;
    SetScrollPos(GetScrollPos() - 1);
    FScrollTimer.setInterval(AutoScrollInterval(d, b));
  } else if (e < b) {
    FNeedUpdate = true;
    SetScrollPos(GetScrollPos() + 1);
    FScrollTimer.setInterval(AutoScrollInterval(e, b));
  } else {
    // Away from the edges the timer rests until the next move of the drag starts it again.
    FScrollTimer.stop();
  }
}

// ---- pop-up handshake ---------------------------------------------------------------------

void TzVListView::PopupOpen() {
  if (!FPopupList) return;
  // The field is written directly, as SetModified would call the pop-up list's OnModified handler.
  FPopupList->FModified = FModified;
  FPopupList->OnChange = [this](TzVListView*) { ReselectCurrent(); };
  FPopupList->OnModified = [this](TzVListView*) { ReadPopupModified(); };
}

void TzVListView::PopupClose(bool ok) {
  // Cancelling goes back to FPopupOldIndex, and SetSelectIndex itself reports the change when that
  // index is valid.
  if (ok)
    DoChange();
  else
    SetSelectIndex(FPopupOldIndex);
  UpdateDisplayPosition(true);
  // The callback refers to this list, so it is taken off before the form is destroyed.
  if (FPopupList) FPopupList->OnChange = nullptr;
  DestroyPopupForm();
}

void TzVListView::ReselectCurrent() {
  SetSelectIndex(SelectIndex());
  // The index stays the same here, so the redraw has to be asked for by hand.
  FNeedUpdate = true;
  UpdateDisplayPosition(true);
  DoChange();
}

}  // namespace zv
