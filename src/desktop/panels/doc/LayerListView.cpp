/*
 * Shows a document's layers as rows, bottom row first, and turns presses, drags and keys into
 * document commands. Rows and layers are numbered differently, since a set's begin entry has no
 * row, so code converts with RowLayer and LayerRow before it touches the document. A press is
 * sorted by ZoneAt, handled by leftDown or passed to the base class, and finished on release; an
 * eye drag changes layers live and is recorded once at the end. Drawing goes from DrawListItem
 * through drawThumbArea to DrawTextItem, while DrawDragPos and DragDrop share the drop row that
 * GetDropRowAt computes.
 */
#include "panels/doc/LayerListView.h"

#include <QMouseEvent>
#include <algorithm>
#include <cstdio>

#include "brush/modedef2.h"
#include "docwindow/DrawWindow.h"
#include "panels/doc/DocGlyphs.h"
#include "ui/UIColor.h"
#include "ui/zVGlyph.h"

namespace zv {

// ---- plain helpers ----------------------------------------------------------------------

int LayerSetIndent(TListViewType t) {
  switch (t) {
    case lvListM: return 17;
    case lvListL: return 25;
    default: return 12;
  }
}

// Arguments run blue, green, red, alpha. A custom colour has its alpha forced to 255, as do the
// fixed ones, so the cells behind the eye and link images are filled solid.
TColor32 LayerSheetColor(const TLayerSheetColorInfo& info) {
  switch (info.SheetColor) {
    case lscRed: return MakeColor32(128, 128, 255, 255);
    case lscOrange: return MakeColor32(0, 128, 255, 255);
    case lscYellow: return MakeColor32(128, 255, 255, 255);
    case lscGreen: return MakeColor32(128, 255, 128, 255);
    case lscBlue: return MakeColor32(255, 128, 128, 255);
    case lscViolet: return MakeColor32(255, 128, 255, 255);
    case lscGray: return MakeColor32(128, 128, 128, 255);
    case lscCustomRGB: return WithAlpha(TColor32(info.CustomSheetColor), 255);
    default: return WithAlpha(Theme3DFace, 255);
  }
}

std::u16string LayerOpacityText(uint8_t opacity) {
  char b[16];
  // Opacity is stored as 0 to 255 and shown as a rounded percentage: 128 gives 50.2 and prints
  // "50%", 255 prints "100%". The characters are plain ASCII, which is why they can be widened one
  // by one below.
  std::snprintf(b, sizeof b, "%1.0f%%", double(opacity) * 100.0 / 255.0);
  return std::u16string(b, b + std::char_traits<char>::length(b));
}

// The longer side fills the square and the other shrinks in proportion: 200 x 100 in a side of 32
// gives 32 x 16. Unknown sizes (zero or less) keep the full square. Integer division can reach
// zero, as 1000 x 10 gives 32 x 0, and BlendDibInto then draws nothing.
TSize FitPreview(int w, int h, int side) {
  TSize s{side, side};
  if (w > 0 && h > 0 && w != h) {
    if (w > h)
      s.cy = h * side / w;
    else
      s.cx = w * side / h;
  }
  return s;
}

// ---- construction and binding -------------------------------------------------------

TLayerListView::TLayerListView(QWidget* parent) : TDocListView(parent) {
  FSupportTypes = LvType(lvListS) | LvType(lvListM) | LvType(lvListL) | LvType(lvText);
  FUseCheckBoard = true;
  SetDirection(lvdBottomUp);
  SetListType(lvListM);
}

TLayerListView::~TLayerListView() = default;

void TLayerListView::Attach(TDrawWindow* AWindow) {
  TDocListView::Attach(AWindow);
  if (Has(lvcSelect)) SelectItem(SelectIndex(), true);
  // Re-applying the type sizes the document's thumbnails for this list.
  if (Paper()) {
    const TListViewType t = ListType();
    // SetItemSize passes a preview size to the document only when the size changes. Zeroing it
    // first makes the same list type count as a change, so a newly attached document gets its
    // preview size too.
    SetItemSize({0, 0});
    SetListType(t);
  }
}

TDrawWindow* TLayerListView::Detach() {
  // An eye drag in progress refers to layers of the document being released. Dropping the mode and
  // the backup here means a later button release records nothing.
  FDragMode = dmNone;
  FBackup.reset();
  return TDocListView::Detach();
}

// Both conversions give -1 without a document. Never use a row number as a layer index: entries
// without a row make the two drift apart.
int TLayerListView::RowLayer(int row) const { return Paper() ? Paper()->ListviewIndex2LayerIndex(row) : -1; }
int TLayerListView::LayerRow(int layer) const { return Paper() ? Paper()->LayerIndex2ListviewIndex(layer) : -1; }

CLayerData* TLayerListView::GetItemRef(int row) const {
  // Without a document GetItemCount is 0, so no row is valid and Paper() is not dereferenced.
  return IsValidIndex(row) ? Paper()->getLayerData(RowLayer(row)) : nullptr;
}
CLayerData* TLayerListView::GetSelectItemRef() const {
  return Paper() ? Paper()->getLayerData(Paper()->ActiveLayer()) : nullptr;
}

int TLayerListView::GetItemCount() const { return Paper() ? Paper()->getListviewableLayerCount() : 0; }

// Gives the layer index of the begin entry paired with a set's end entry, or -1 if there is no
// pair. The end entry has the higher index and is the one that owns the set's row.
int TLayerListView::setEndBegin(int end) const {
  const CLayerData* e = Paper()->getLayerData(end);
  return e && e->FLayerSetPair ? e->FLayerSetPair->index : -1;
}

// ---- capability tests ----------------------------------------------------------------

bool TLayerListView::CanDropItem(int Dst, int Src, bool AIsUpper) {
  // AIsUpper marks the top quarter of a row, which means "place above" rather than "put inside",
  // so it is refused here and left to CanMoveItem.
  if (!CanEdit() || AIsUpper || !IsValidIndex(Dst) || !IsValidIndex(Src)) return false;
  const int d = RowLayer(Dst);
  if (Paper()->getLayerData(d)->layerType() != ltSetEnd) return false;
  const int s = RowLayer(Src);
  // A single layer directly below the set's end entry is already the top member, so dropping it
  // there would change nothing. With several layers selected the others may still have to move, so
  // the test is skipped.
  if (Paper()->selectedLayerIndexList().size() < 2 && s + 1 == d) return false;
  return Paper()->CanDropIntoLayerset(d);
}

bool TLayerListView::CanMoveItem(int Dst, int Src) {
  if (!TzVListView::CanMoveItem(Dst, Src) || !CanEdit()) return false;
  // A group cannot land inside itself or on its own edges. With Src = 2 and a group of 3, targets
  // 2 to 5 are refused, while 1 and 6 go on to the document's own test.
  if (Paper()->hasLayerGroup() && !(Dst < Src || Dst > Src + Paper()->getLayerGroupCount(RowLayer(Src))))
    return false;
  return Paper()->CanMoveSelectedLayers(RowLayer(Dst));
}

bool TLayerListView::CanMoveItem(int Dst, int Src, bool AIsUpper) {
  if (!CanEdit() || !IsValidIndex(Src)) return false;
  if (Paper()->hasLayerGroup() && !(Dst < Src || Dst > Src + Paper()->getLayerGroupCount(RowLayer(Src))))
    return false;
  // The target is a boundary between layers: the lower half of a row means the boundary below its
  // layer, the upper half the one above, hence the + 1. DragDrop computes its destination in the
  // same way.
  return Paper()->CanMoveSelectedLayers(RowLayer(Dst) + (AIsUpper ? 1 : 0));
}

bool TLayerListView::CanAppendItem(TzVListView* SrcView, int Src) {
  return TzVListView::CanAppendItem(SrcView, Src) && CanEdit();
}

bool TLayerListView::CanInsertItem(int Dst, TzVListView* SrcView, int Src) {
  if (!TzVListView::CanInsertItem(Dst, SrcView, Src) || SrcView != this || !CanEdit()) return false;
  if (Paper()->hasLayerGroup() && !(Dst < Src || Dst > Src + Paper()->getLayerGroupCount(RowLayer(Src))))
    return false;
  // A set's begin entry has no row: a set can only go below its own row.
  if (Paper()->getLayerData(RowLayer(Src))->layerType() == ltSetEnd && Dst >= Src) return false;
  return true;
}

bool TLayerListView::CanDeleteItem(int Dst) {
  // The last remaining row cannot be deleted.
  return TzVListView::CanDeleteItem(Dst) && CanEdit() && GetItemCount() > 1;
}

bool TLayerListView::CanDuplicateItem(int Dst, TzVListView* SrcView, int Src) {
  return TzVListView::CanDuplicateItem(Dst, SrcView, Src) && SrcView == this && CanEdit();
}

// ---- items ------------------------------------------------------------------------------

TListViewItemStatus TLayerListView::GetItemState(int row) const {
  TListViewItemStatus s = 0;
  if (!Paper()) return s;
  const int layer = RowLayer(row);
  // The selection is read from the document each time, so the list has no copy that could go
  // stale. The active layer's row counts as selected even if the document's selection does not
  // contain it.
  if (Paper()->SelectedLayer(layer) || row == SelectIndex()) s |= LviState(lviSelect);
  const bool held = DownFlag() || Dragging();
  if (row == LastIndex() && held) s |= LviState(lviDragTarget);
  if (held && Paper()->hasLayerGroup() && IsValidIndex(LastIndex())) {
    // The rest of the dragged group is marked as well: with the pressed row at 4 and a group of 3,
    // rows 5 and 6 get the same state as row 4.
    const int n = Paper()->getLayerGroupCount(RowLayer(LastIndex()));
    if (row > LastIndex() && row < LastIndex() + n) s |= LviState(lviDragTarget);
  }
  if (row == FDropRow && row != LastIndex() && Dragging() &&
      const_cast<TLayerListView*>(this)->CanDropItem(FDropRow, LastIndex(), FIsDropUpper))
    s |= LviState(lviDropTarget);
  return s;
}

std::u16string TLayerListView::GetItemName(int row) const {
  const CLayerData* ld = GetItemRef(row);
  return ld ? titleToUtf16(ld->title) : std::u16string();
}

void TLayerListView::SetItemName(int row, const std::u16string& AName) {
  CLayerData* ld = GetItemRef(row);
  // An unchanged name stops here, so confirming an edit without typing leaves no undo step and
  // does not mark the document as modified.
  if (!ld || titleToUtf16(ld->title) == AName || !CanEdit()) return;
  const std::string utf8 = QString::fromStdU16String(AName).toStdString();
  if (!Paper()->eventLayerName(Paper()->FlowImage(), RowLayer(row), utf8, true)) return;
  SetModifiedFlag();
  DrawItems(true);
  SetModified(true);
  DoChange();
}

void TLayerListView::SetItemSize(TSize s) {
  const TSize before = GetItemSize();
  TzVListView::SetItemSize(s);
  const TSize after = GetItemSize();
  // The sizes are compared after the base class has applied the request, because the size it
  // settles on is what counts. The text type is skipped since its rows show no thumbnails.
  if ((after.cx != before.cx || after.cy != before.cy) && Paper() && ListType() != lvText) {
    const int p = PreviewMax();
    Paper()->getLayerMngr()->writePreviewSize({p, p});
    UpdateDisplayPosition(true);
  }
}

// ---- commands ----------------------------------------------------------------------------

void TLayerListView::afterStructure(bool ok) {
  if (ok) RefreshWindow();
}

bool TLayerListView::DeleteItem(int Dst, bool Updt) {
  if (!CanDeleteItem(Dst)) return false;
  TPaper& p = *Paper();
  const int layer = RowLayer(Dst);
  bool ok;
  // A row that belongs to a multiple selection stands for the whole selection. A row outside it is
  // deleted alone, and a set's row takes the set command so that its paired entries go together.
  if (p.SelectedMultipleLayers() && p.SelectedLayer(layer))
    ok = p.DeleteLayers();
  else if (p.getLayerData(layer)->layerType() == ltSetEnd)
    ok = p.eventLayersetDelete(layer, true);
  else
    ok = p.EventLayerDelete(p.FlowImage(), layer, true);
  afterStructure(ok);
  DrawItems(true);
  SetModified(true);
  DoChange();
  if (Updt) UpdateDisplayPosition(true);
  return ok;
}

bool TLayerListView::MoveItem(int Dst, int Src, bool Updt) {
  if (!IsValidIndex(Src)) return false;
  if (!IsValidIndex(Dst)) Dst = GetItemCount();
  if (!CanMoveItem(Dst, Src)) return false;
  TPaper& p = *Paper();
  // Dst counts rows before the move. Taking out a single row below it shifts the target down by
  // one: moving row 1 to 4 ends at row 3. The group command gets the target unadjusted.
  if (!p.hasLayerGroup() && Src < Dst) --Dst;
  const int s = RowLayer(Src), d = RowLayer(Dst);
  const bool ok = p.hasLayerGroup() ? p.eventLayerGroupInsert(p.FlowImage(), s, p.getLayerGroupCount(s), d, true)
                                    : p.EventLayerInsert(p.FlowImage(), s, d, true);
  afterStructure(ok);
  SetModified(true);
  DoChange();
  if (Updt) UpdateDisplayPosition(true);
  return ok;
}

bool TLayerListView::DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) {
  if (!DstView || !DstView->CanDuplicateItem(Dst, this, Src)) return false;
  if (!IsValidIndex(Dst)) Dst = GetItemCount();
  TPaper& p = *Paper();
  const int layer = RowLayer(Src);
  bool ok;
  if (p.SelectedMultipleLayers() && p.SelectedLayer(layer))
    ok = p.DuplicateLayers();
  else if (p.getLayerData(layer)->layerType() == ltSetEnd)
    ok = p.eventLayersetDuplicate(layer, true, true);
  else
    ok = p.eventLayerCopy(p.FlowImage(), layer, true);
  // The copy is expected directly above its source, at Src + 1, and is moved only when another
  // place was asked for. The refresh in this branch does not depend on the move, because the copy
  // has changed the document even if MoveItem refuses.
  if (ok && Dst != Src + 1) {
    MoveItem(Dst, Src + 1, false);
    RefreshWindow();
  } else {
    afterStructure(ok);
  }
  DrawItems(true);
  SetModified(true);
  DoChange();
  if (Updt) UpdateDisplayPosition(true);
  return ok;
}

bool TLayerListView::EditItemValue(int) {
  if (!CanEdit() || !OnLayerInfo) return false;
  // The row argument is unused: the callback receives only the window.
  const bool r = OnLayerInfo(*DrawWindow());
  DrawItems(true);
  return r;
}

int TLayerListView::SelectIndex() const {
  // Nothing is stored here; the selected row is the row of the document's active layer.
  // SetSelectIndex therefore works by activating a layer.
  return Paper() && Has(lvcSelect) ? LayerRow(Paper()->ActiveLayer()) : -1;
}

void TLayerListView::SetSelectIndex(int row) {
  if (!IsValidIndex(row) || !Has(lvcSelect) || !CanEdit()) return;
  // The same row is a no-op only if the edit mode already matches. A press on the mask of the
  // active layer must pass, since it switches editing from the image to the mask.
  if (row == SelectIndex() && Paper()->EditMode() == FEditTarget) return;
  PendingDragMove();
  Paper()->EventLayerActive(Paper()->FlowImage(), RowLayer(row), FEditTarget);
  SetLastIndex(row);
  DoChange();
}

// ---- keyboard ----------------------------------------------------------------------------

bool TLayerListView::InsertActiveLayerPrev() {
  if (!Paper() || !CanEdit()) return false;
  TPaper& p = *Paper();
  const int a = p.ActiveLayer();
  const CLayerData* ld = p.getLayerData(a);
  if (!ld || ld->layerType() == ltSetBegin || a <= 0) return false;
  bool ok;
  if (ld->layerType() == ltSetEnd) {
    // A set moves as a block from its begin to its end entry, so the target lies below the begin
    // entry: end 6 and begin 3 give target 2. A begin at 0 has no room below, and -1 means no pair
    // was found; both stop here.
    const int b = setEndBegin(a);
    if (b <= 0) return false;
    ok = p.eventLayersetInsert(a, b - 1, true);
  } else {
    ok = p.EventLayerInsert(p.FlowImage(), a, a - 1, true);
  }
  UpdateDisplayPosition(true);
  DrawItems(true);
  afterStructure(ok);
  return ok;
}

bool TLayerListView::InsertActiveLayerNext() {
  if (!Paper() || !CanEdit()) return false;
  TPaper& p = *Paper();
  const int a = p.ActiveLayer();
  const CLayerData* ld = p.getLayerData(a);
  // Moving up needs no look at the begin entry: the end entry is the top of the block, so a + 1 is
  // the next place for a set and for a plain layer.
  if (!ld || a >= p.MaxLayerIndex() || ld->layerType() == ltSetBegin) return false;
  const bool ok = ld->layerType() == ltSetEnd ? p.eventLayersetInsert(a, a + 1, true)
                                              : p.EventLayerInsert(p.FlowImage(), a, a + 1, true);
  UpdateDisplayPosition(true);
  DrawItems(true);
  afterStructure(ok);
  return ok;
}

void TLayerListView::SelectPreviousVisible() {
  const int n = GetItemCount(), sel = SelectIndex();
  if (n <= 0) return;
  // A visible layer inside a hidden set does not show on the paper, so its parents must be visible
  // as well.
  auto qualifies = [&](int row) {
    const int l = RowLayer(row);
    return Paper()->getLayerData(l)->Visible() && Paper()->isParentLayersetVisible(l);
  };
  // Searches down to row 0, then wraps to the top and ends at the start row. With 5 rows and row 1
  // selected the order is 0, 4, 3, 2, 1. Without a selection this loop does not run and the second
  // one covers the whole list.
  for (int r = sel - 1; r >= 0; --r)
    if (qualifies(r)) return void(SelectItem(r, true));
  for (int r = n - 1; r >= std::max(sel, 0); --r)
    if (qualifies(r)) return void(SelectItem(r, true));
}

void TLayerListView::SelectNextVisible() {
  const int n = GetItemCount(), sel = SelectIndex();
  if (n <= 0) return;
  auto qualifies = [&](int row) {
    const int l = RowLayer(row);
    return Paper()->getLayerData(l)->Visible() && Paper()->isParentLayersetVisible(l);
  };
  // Without a selection sel is -1, so this loop already starts at row 0 and the wrap below is not
  // needed.
  for (int r = sel + 1; r < n; ++r)
    if (qualifies(r)) return void(SelectItem(r, true));
  if (sel >= 0)
    for (int r = 0; r <= sel; ++r)
      if (qualifies(r)) return void(SelectItem(r, true));
}

// ---- drawing -----------------------------------------------------------------------------

namespace {
void blendAt(TMemoryGraphic& dst, const TMemoryGraphic* img, int x, int y) {
  if (img) dst.BlendImage(x, y, img->Width(), img->Height(), *img, 0, 0, BlendLinear, BlendKeep);
}
void frame3D(TMemoryGraphic& g, const TRect& r, TColor32 fill) {
  g.FillRectangle(r, fill, BlendReplace, BlendReplace);
  g.DrawRectangle(r, 1, WithAlpha(Theme3DHighlight, 255), WithAlpha(Theme3DShadow, 255), BlendReplace,
                  BlendReplace);
}
// A missing image counts as zero width, so the columns close up instead of failing on null.
int imgW(const TMemoryGraphic* g) { return g ? g->Width() : 0; }
// A layer's own sheet tag, else the innermost enclosing set's that has one.
TLayerSheetColorInfo sheetOf(const TPaper& p, int layer) {
  const CLayerData* l = p.getLayerData(layer);
  if (l && l->FSheetColor.SheetColor != lscNone) return l->FSheetColor;
  return p.GetParentLayersetSheetColorInfo(layer);
}
}  // namespace

int TLayerListView::thumbLeft(int row) const {
  TAppearanceManager& am = AppearanceManager();
  // The widths come from one fixed eye and one fixed link image, whichever is drawn in the row, so
  // the columns line up. In lvListM a layer at group level 1 and nest level 2 starts 9 + 2 * 17 =
  // 43 pixels further right than a plain one.
  const int E = imgW(am.GetEyeImage(true, gsNone)), K = imgW(am.GetLinkImage(false));
  const int layer = RowLayer(row);
  const CLayerData* ld = Paper()->getLayerData(layer);
  return E + K + 6 + 9 * ld->groupLevel + LayerSetIndent(ListType()) * Paper()->getLayersetNestLevel(layer);
}

bool TLayerListView::linkedForRow(int layer, bool textType) const {
  const TPaper& p = *Paper();
  // The text type marks only links to the active layer. The other types also mark links to any
  // selected layer, and a selected layer that is itself linked.
  if (textType) return p.isLinked(p.ActiveLayer(), layer);
  return p.LinkedWithSelectedLayers(layer) || (p.SelectedLayer(layer) && p.isLinked(layer));
}

void TLayerListView::drawPreviewCell(const TRect& sq, const TMTC* pic, int fw, int fh, TColor32 border,
                                     bool drawBorder, bool opaque) {
  const int side = sq.Right - sq.Left;
  // The proportions come from fw and fh rather than from the picture, so a mask can be fitted to
  // its layer's shape. The board is painted first because transparent parts of the picture let it
  // show through; a null picture leaves just the board.
  const TSize s = FitPreview(fw, fh, side);
  const int l = sq.Left + (side - s.cx) / 2, t = sq.Top + (sq.Bottom - sq.Top - s.cy) / 2;
  const TRect cell{l, t, l + s.cx, t + s.cy};
  FWork.FillCheckBoard(cell, FCheckSize, FCheckColor2, FCheckColor1, BlendReplace, BlendReplace);
  if (pic) BlendDibInto(FWork, l, t, s.cx, s.cy, *pic, opaque);
  if (drawBorder)
    FWork.DrawRectangle({cell.Left - 1, cell.Top - 1, cell.Right + 1, cell.Bottom + 1}, 1, WithAlpha(border, 255),
                        BlendReplace, BlendReplace);
}

// Works from left to right, with x moving past each part drawn: clipping mark, image or glyph,
// mask link and mask, tone preview. What remains of the row goes to DrawTextItem, so a new cell
// must advance x too. Cells are as wide as the row is high, with the preview centred: a height of
// 40 and a side of 32 leave 4 pixels around it.
void TLayerListView::drawThumbArea(int x, const TRect& R, int row, TListViewItemStatus State) {
  const TPaper& p = *Paper();
  const int layer = RowLayer(row);
  const CLayerData* ld = p.getLayerData(layer);
  const int H = R.Bottom - R.Top;
  TAppearanceManager& am = AppearanceManager();
  if (ld->isClipped()) {
    const TMemoryGraphic* c = am.ClippingImage();
    blendAt(FWork, c, x + 2, R.Top + (H - (c ? c->Height() : 0)) / 2);
    x += imgW(c) + 3;
  }
  const bool sel = State & LviState(lviSelect);
  const bool pressed = DownFlag() || Dragging();
  const TColor32 other = pressed && (State & LviState(lviDragTarget)) ? ThemeWindowText : ThemeGrayText;
  const int side = PreviewMax();
  const TRect sq{x + (H - side) / 2, R.Top + (H - side) / 2, x + (H - side) / 2 + side, R.Top + (H - side) / 2 + side};
  if (ld->layerType() == ltSetEnd || ld->isTextLayer()) {
    const TMemoryGraphic& g =
        ld->layerType() == ltSetEnd ? LayersetGlyph(ListType(), ld->FIsExpand) : TextLayerGlyph(ListType());
    blendAt(FWork, &g, x + (H - g.Width()) / 2, R.Top + (H - g.Height()) / 2);
  } else {
    const bool editsMask = ld->HasLayerMask() && p.EditMode() == emLayerMask;
    // On a selected row the brighter border tells which part is being edited: the image normally,
    // the mask while the document is in mask mode. The mask's border below uses the two colours
    // the other way round.
    const TColor32 b = sel ? (editsMask ? ThemeGrayText : ThemeHighlightText) : other;
    const TMTC* pic = ld->currentPreview();
    drawPreviewCell(sq, pic, pic ? pic->width() : 0, pic ? pic->height() : 0, b, FBorder);
  }
  x += H;
  if (ld->HasLayerMask()) {
    const TMemoryGraphic* lk = am.GetLinkImage(ld->readLinkMask());
    blendAt(FWork, lk, x, R.Top + (H - (lk ? lk->Height() : 0)) / 2);
    x += imgW(lk);
    const TRect mq{x + (H - side) / 2, sq.Top, x + (H - side) / 2 + side, sq.Bottom};
    const bool editsMask = p.EditMode() == emLayerMask && layer == p.ActiveLayer();
    const TColor32 b = sel ? (editsMask ? ThemeHighlightText : ThemeGrayText) : other;
    const TMTC* lp = ld->previewTC.get();
    const TMTC* mp = ld->FLayerMask.Preview.get();
    // The size is taken from the layer's own preview so that image and mask get cells of the same
    // shape. The mask picture is drawn opaque, which hides the board wherever the picture reaches.
    drawPreviewCell(mq, mp, lp ? lp->width() : side, lp ? lp->height() : side, b, FBorder, true);
    // A disabled mask is crossed out from corner to corner. Red is the third argument here.
    if (!ld->FLayerMask.Enabled) {
      const TColor32 red = MakeColor32(0, 0, 255, 255);
      FWork.DrawLine({float(mq.Left), float(mq.Top)}, {float(mq.Right - 1), float(mq.Bottom - 1)}, red, BlendReplace,
                     BlendReplace);
      FWork.DrawLine({float(mq.Right - 1), float(mq.Top)}, {float(mq.Left), float(mq.Bottom - 1)}, red, BlendReplace,
                     BlendReplace);
    }
    x += H;
  }
  if (ld->readEffectTone()) {
    const TRect tq{x + (H - side) / 2, sq.Top, x + (H - side) / 2 + side, sq.Bottom};
    const TMTC* tp = ld->TonePreview();
    drawPreviewCell(tq, tp, tp ? tp->width() : side, tp ? tp->height() : side, other, FBorder);
    x += H;
  }
  DrawTextItem({x, R.Top, R.Right, R.Bottom}, row, State);
}

void TLayerListView::DrawListItem(const TRect& R, int row, TListViewItemStatus State) {
  if (!Paper()) return;
  const TPaper& p = *Paper();
  const int layer = RowLayer(row);
  const CLayerData* ld = p.getLayerData(layer);
  if (!ld) return;
  TAppearanceManager& am = AppearanceManager();
  const TMemoryGraphic* eye = am.GetEyeImage(ld->Visible(), p.isParentLayersetVisible(layer) ? gsNone : gsDisabled);
  // The active layer shows its own mark in the link column, so a link image appears only on the
  // other rows.
  const TMemoryGraphic* link = layer == p.ActiveLayer() ? am.ActiveImage() : am.GetLinkImage(linkedForRow(layer, false));
  const int L = R.Left, H = R.Bottom - R.Top, E = imgW(am.GetEyeImage(true, gsNone)), K = imgW(am.GetLinkImage(false));
  const TColor32 sheet = LayerSheetColor(sheetOf(p, layer));
  const TColor32 sep = WithAlpha(ThemeWindowFrame, 255);
  frame3D(FWork, {L, R.Top, L + E + 2, R.Bottom}, sheet);
  blendAt(FWork, eye, L + 1, R.Top + (H - (eye ? eye->Height() : 0)) / 2);
  FWork.FillRectangle({L + E + 2, R.Top, L + E + 3, R.Bottom}, sep, BlendReplace, BlendReplace);
  frame3D(FWork, {L + E + 3, R.Top, L + E + K + 6, R.Bottom}, sheet);
  blendAt(FWork, link, L + E + 4, R.Top + (H - (link ? link->Height() : 0)) / 2);
  FWork.FillRectangle({L + E + K + 6, R.Top, L + E + K + 7, R.Bottom}, sep, BlendReplace, BlendReplace);
  // thumbLeft ends at E + K + 6 for a layer without nesting, which is the separator's column; the
  // extra pixel steps past it.
  drawThumbArea(L + thumbLeft(row) + 1, R, row, State);
}

void TLayerListView::DrawTextItem(const TRect& R0, int row, TListViewItemStatus State) {
  if (!Paper()) return;
  const TPaper& p = *Paper();
  const int layer = RowLayer(row);
  const CLayerData* ld = p.getLayerData(layer);
  if (!ld) return;
  TRect R = R0;
  TAppearanceManager& am = AppearanceManager();
  const int H = R.Bottom - R.Top;
  // In the text type this method draws the whole row, eye and link included. In the other types
  // drawThumbArea has drawn those, and R0 is just the space left for the text.
  if (ListType() == lvText) {
    const int E = imgW(am.GetEyeImage(true, gsNone)), K = imgW(am.GetLinkImage(false));
    const TMemoryGraphic* eye = am.GetEyeImage(ld->Visible(), p.isParentLayersetVisible(layer) ? gsNone : gsDisabled);
    FWork.FillRectangle({R.Left, R.Top, R.Left + E + 2, R.Bottom},
                        LayerSheetColor(sheetOf(p, layer)), BlendReplace, BlendReplace);
    blendAt(FWork, eye, R.Left + 1, R.Top + (H - (eye ? eye->Height() : 0)) / 2);
    int x = R.Left + E + 2;
    const TMemoryGraphic* link = layer == p.ActiveLayer() ? am.ActiveImage() : am.GetLinkImage(linkedForRow(layer, true));
    blendAt(FWork, link, x + 1, R.Top + (H - (link ? link->Height() : 0)) / 2);
    x += K + 2 + 8 * ld->groupLevel + 3 + LayerSetIndent(lvText) * p.getLayersetNestLevel(layer);
    if (ld->isClipped()) {
      const TMemoryGraphic* c = am.ClippingImage();
      blendAt(FWork, c, x + 2, R.Top + (H - (c ? c->Height() : 0)) / 2);
      x += imgW(c) + 2;
    }
    if (ld->layerType() == ltSetEnd || ld->isTextLayer()) {
      const TMemoryGraphic& g =
          ld->layerType() == ltSetEnd ? LayersetGlyph(lvText, ld->FIsExpand) : TextLayerGlyph(lvText);
      x += 2;
      blendAt(FWork, &g, x, R.Top + (H - g.Height()) / 2);
      x += g.Width();
    }
    R.Left = x;
  }
  const bool sel = State & LviState(lviSelect);
  const TColor32 color = WithAlpha(sel ? ThemeHighlightText : ThemeWindowText, 255);
  R.Left += 3;
  R.Right -= 3;
  // Status marks from the right: lock (own, or a locked set's), or the transparency lock;
  // then the mark of an image reaching beyond the paper.
  auto mark = [&](int glyph, bool normal) {
    const TMemoryGraphic* g = GlyphManager().GetGlyphs(glyph, normal ? gsNone : gsDisabled);
    // Takes the middle 16 x 16 of the glyph: a 24 pixel one is read from offset 4. Moving R.Right
    // afterwards puts the next mark to the left of this one and keeps the name from running under
    // them.
    if (g) FWork.BlendImage(R.Right - 16, R.Top + (H - 16) / 2, 16, 16, *g, (g->Width() - 16) / 2,
                            (g->Height() - 16) / 2, BlendLinear, BlendKeep);
    R.Right -= 16;
  };
  if (ld->Locked())
    mark(zgLayerLock, true);
  else if (p.isParentLayersetLocked(layer))
    mark(zgLayerLock, false);
  else if (ld->MaskProtected())
    mark(zgProtectAlpha, sel);
  if (p.LayerHasExtendsize(layer)) mark(zgExtend, sel);
  if (R.Right <= R.Left) return;
  const QFont f = font();
  const std::u16string name = titleToUtf16(ld->title);
  // These two types have a single line for the name. The others reserve the bottom 14 pixels for
  // opacity and mode.
  if (ListType() == lvListS || ListType() == lvText) {
    FWork.DrawText(name, R, &f, color, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    return;
  }
  TRect top{R.Left, R.Top, R.Right, R.Bottom - 14};
  FWork.DrawText(name, top, &f, color, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  TRect probe{0, 0, 1000, 100};
  // Only measures. A fixed sample gives the opacity box one width for a given font, so the mode
  // names start at the same offset from the text whatever the percentage.
  FWork.DrawText(u"199%", probe, &f, color, uint32_t(DT_SINGLELINE) | DT_CALCRECT | DT_NOPREFIX);
  const int boxW = probe.Right - probe.Left;
  TRect op{R.Left, R.Bottom - 14, R.Left + boxW, R.Bottom};
  FWork.DrawText(LayerOpacityText(ld->Opacity()), op, &f, color, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  // The blend menu's own name of the mode, as the drop-down above the list shows it.
  std::string mode;
  GetLayerModeNameAt(GetLayerModePosition(ld->GetMode()), mode);
  TRect mr{R.Left + boxW + 4, R.Bottom - 14, R.Right, R.Bottom};
  if (mr.Right > mr.Left)
    FWork.DrawText(QString::fromStdString(mode).toStdU16String(), mr, &f, color,
                   DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void TLayerListView::DrawDragPos(int) {
  if (!Paper()) return;
  const int n = GetItemCount();
  // Dropping into a set is tested before moving, in the same order as in DragDrop, so the mark
  // shown is the action that follows.
  if (CanDropItem(FDropRow, LastIndex(), FIsDropUpper)) {
    const int r = std::clamp(FDropRow, 0, n - 1);
    TRect rc = GetItemRect(r);
    rc.Left += LayerSetIndent(ListType()) * Paper()->getLayersetNestLevel(RowLayer(r)) + 32;
    FImage.DrawRectangle(rc, 2, WithAlpha(ThemeHighlight, 255), BlendReplace, BlendReplace);
    return;
  }
  if (!CanMoveItem(FDropRow, LastIndex(), FIsCursorUpper)) return;
  const int r = FDropRow < 0 ? 0 : std::min(FDropRow, n);
  // b is the row above the insertion boundary, and bl its layer index, or the layer count when the
  // boundary lies above the top row.
  const int b = r + (FIsCursorUpper ? 1 : 0);
  const int dragged = RowLayer(LastIndex());
  const int bl = b >= n ? Paper()->getLayerCount() : RowLayer(b);
  // The boundaries directly below and above the dragged layer leave it where it is, so no mark is
  // drawn: for layer 3 those are 3 and 4.
  if (bl == dragged || bl == dragged + 1) return;
  // The boundary lies under row b (bottom-up): the bottom of its rectangle.
  TListGrid g = Grid();
  // Pretending there is one more row gives a rectangle for the place above the top row; its bottom
  // is the upper edge of the list's content.
  g.count = n + 1;
  const TRect rb = b < n ? GetItemRect(b) : g.ItemRect(n);
  const int y = b < n ? rb.Bottom : rb.Bottom, x0 = rb.Left, x1 = rb.Right;
  const TColor32 c = WithAlpha(ThemeWindowFrame, 255);
  auto fill = [&](int l, int t, int w, int h, TColor32 col) {
    FImage.FillRectangle({l, t, l + w, t + h}, col, BlendReplace, BlendReplace);
  };
  // The bar has flared ends, 7 then 5 pixels high, around a 3 pixel middle. The highlight is laid
  // over it from the indent of the row under the cursor, which shows the nesting level there.
  fill(x0, y - 4, 1, 7, c);
  fill(x0 + 1, y - 3, 1, 5, c);
  fill(x1 - 2, y - 3, 1, 5, c);
  fill(x1 - 1, y - 4, 1, 7, c);
  fill(x0 + 2, y - 2, x1 - x0 - 4, 3, c);
  const int nest = r < n ? Paper()->getLayersetNestLevel(RowLayer(r)) : 0;
  fill(x0 + LayerSetIndent(ListType()) * nest + 32, y - 2, x1 - x0, 3, WithAlpha(ThemeHighlight, 255));
}

// ---- press zones and drop rows --------------------------------------------------------

eLayerRowZone TLayerListView::ZoneAt(int X, int Y) const {
  if (!Paper()) return eLayerRowZone::none;
  // X and Y are relative to the inner rectangle, while GetIndexAt takes view coordinates, so the
  // origin is added back.
  const int row = GetIndexAt(X + InnerRect().Left, Y + InnerRect().Top);
  if (!IsValidIndex(row)) return eLayerRowZone::none;
  // Eye up to 15, link from 16 to 32. These limits and the 32 below must stay in step with the
  // columns DrawListItem paints.
  if (X <= 32) return X <= 15 ? eLayerRowZone::eye : eLayerRowZone::link;
  const int layer = RowLayer(row);
  const CLayerData* ld = Paper()->getLayerData(layer);
  const int H = GetItemHeight();
  const int G = ld->layerType() == ltSetEnd ? LayersetGlyph(ListType(), ld->FIsExpand).Width()
                                            : TextLayerGlyph(ListType()).Width();
  int x0 = Paper()->getLayersetNestLevel(layer) * LayerSetIndent(ListType()) + 32;
  if (ld->isClipped()) x0 += imgW(AppearanceManager().ClippingImage()) + 3;
  const int imgL = x0 + (H - G) / 2;
  // Without a mask the image zone gets an extra half row height. In lvListM (glyph 24) at nest
  // level 1 with rows 40 high, imgL is 49 + 8 = 57 and the zone ends before 101. With a mask it
  // ends before 81, the mask link takes 81 to 104 and the mask 105 to 144.
  const int imgR = imgL + G + (ld->HasLayerMask() ? 0 : H / 2);
  if (X >= imgL && X < imgR) return eLayerRowZone::image;
  if (ld->HasLayerMask()) {
    if (X >= imgR && X < imgR + G) return eLayerRowZone::maskLink;
    if (X >= imgR + G && X < imgR + G + H) return eLayerRowZone::mask;
  }
  return eLayerRowZone::text;
}

int TLayerListView::GetDropRowAt(int X, int Y) {
  (void)X;
  const int h = std::max(GetItemHeight(), 1);
  const int y = Y - InnerRect().Top;
  // Division in C++ rounds toward zero, so positions above the list need this form: y = -1 with h
  // = 40 must give -1, not 0. The remainder is corrected likewise and gives 39.
  const int floorY = y >= 0 ? y / h : -((-y + h - 1) / h);
  const int m = ((y % h) + h) % h;
  // Rows count from the bottom: with 5 rows and no scrolling, the topmost line is row 4 and the
  // fifth is row 0. Anything further down is negative and means below the lowest layer.
  FDropRow = GetItemCount() - (floorY + GetScrollPos() + 1);
  FIsCursorUpper = m < h / 2;
  // The upper half of a row means "above it". Only the upper quarter rules out a drop into a set,
  // so the lower three quarters of a set's row put the layers inside.
  FIsDropUpper = m < h / 4;
  if (FDropRow < 0) FIsCursorUpper = FIsDropUpper = false;
  return FDropRow;
}

// ---- mouse -----------------------------------------------------------------------------

void TLayerListView::setLayerVisibleLive(int layer, bool vis) {
  // The last argument differs from the recorded commands elsewhere: this change is shown at once,
  // and finishVisibilityDrag does the recording.
  if (Paper()->EventLayerVisible(layer, vis, false)) {
    DrawWindow()->UpdatePaperView(nullptr, false);
    DrawWindow()->update();
  }
}

void TLayerListView::visibilityPress(int layer) {
  FDragMode = dmVisible;
  FBackup = std::make_unique<std::vector<uint8_t>>();
  // The backup must be taken before setLayerVisibleLive changes the first layer, or undo would
  // restore the wrong state for it.
  Paper()->GetVisibleBackup(*FBackup);
  FTargetList.assign(size_t(Paper()->getLayerCount()), 0);
  FTargetList[size_t(layer)] = 1;
  // The pressed layer decides the state for the whole drag. Rows crossed later are set to it, not
  // toggled, so passing a row twice does no harm.
  FVisible = !Paper()->getLayerData(layer)->Visible();
  setLayerVisibleLive(layer, FVisible);
}

void TLayerListView::finishVisibilityDrag() {
  if (Paper() && FBackup) {
    // The layers already show the new visibility; the command records it with the
    // visibilities from before the press, so one undo restores every touched layer.
    if (Paper()->EventLayersVisible(FVisible, FTargetList, FBackup, true)) RefreshWindow();
  }
  FBackup.reset();
  FTargetList.clear();
}

// Returns true when the press is fully handled and false when the base class should go on with it.
// A double click reaches this method only for the eye and link columns, which is why dbl ends it
// after them.
bool TLayerListView::leftDown(QMouseEvent* e, bool dbl) {
  const int cx = int(e->position().x()), cy = int(e->position().y());
  const int X = cx - InnerRect().Left, Y = cy - InnerRect().Top;
  const int row = GetIndexAt(cx, cy);
  if (!IsValidIndex(row)) return false;
  TPaper& p = *Paper();
  const int layer = RowLayer(row);
  CLayerData* ld = p.getLayerData(layer);
  const Qt::KeyboardModifiers m = e->modifiers();
  const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier, alt = m & Qt::AltModifier;
  const eLayerRowZone z = ZoneAt(X, Y);
  bool changed = false;
  if (z == eLayerRowZone::eye || z == eLayerRowZone::link) {
    if (z == eLayerRowZone::eye && alt && ld->Visible()) {
      // Alt on a visible layer's eye shows that layer alone. If at most one layer is visible
      // already, it shows all of them again, so a second Alt press reverses the first.
      const bool only = p.getVisibleLayerCount() <= 1;
      changed = only ? p.eventLayerVisAll(layer, true, true) : p.eventLayerVisOnly(layer, true);
      if (changed) RefreshWindow();
    } else if (z == eLayerRowZone::eye) {
      visibilityPress(layer);
    } else if (layer != p.ActiveLayer()) {
      PendingDragMove();
      changed = p.eventLayerLink(p.ActiveLayer(), layer, true);
    }
    if (changed) SetModifiedFlag();
    if (!dbl) DrawItems(true);
    return true;
  }
  if (dbl) return false;
  FDragMode = dmNone;
  if (ctrl) {
    // Ctrl has three meanings: on the image, or anywhere right of the link column with Alt, it
    // makes a selection from the layer; on the mask, a selection from the mask; elsewhere it adds
    // or removes the row. The text type needs Alt for the first.
    if (alt || (z == eLayerRowZone::image && ListType() != lvText)) {
      changed = p.eventSelectFromLayer(p.FlowImage(), layer, p.getActiveMaskIndex(), 1, matNew, true);
      if (changed) DrawWindow()->UpdateAnts();
    } else if (z == eLayerRowZone::mask) {
      changed = p.eventSelectFromLayerMask(layer, p.getActiveMaskIndex(), matNew, true);
      if (changed) DrawWindow()->UpdateAnts();
    } else {
      PendingDragMove();
      if (p.SelectedLayer(layer))
        p.deselectLayer(layer);
      else
        p.selectLayer(layer);
      DoChange();
    }
  } else if (shift) {
    if (z == eLayerRowZone::mask) {
      PendingDragMove();
      // Shift on a mask switches the mask of the active layer, which need not be the row that was
      // pressed.
      CLayerData* act = p.getLayerData(p.ActiveLayer());
      if (act && act->HasLayerMask()) {
        changed = p.EventLayerMaskEnable(p.ActiveLayer(), !act->FLayerMask.Enabled, true);
        if (changed) RefreshWindow();
      }
    } else {
      p.deselectLayersExceptActive();
      // The range runs from the active layer to the pressed one in either direction: active 5 and
      // pressed 2 select 2 to 5. Earlier extra selections are dropped first.
      p.selectLayers(std::min(p.ActiveLayer(), layer), std::max(p.ActiveLayer(), layer));
      DoChange();
    }
  } else {
    // Set before the base class handles the press, because SetSelectIndex passes this value on
    // when it activates the layer.
    FEditTarget = z == eLayerRowZone::mask ? emLayerMask : emLayerImage;
    if (ld->layerType() == ltSetEnd && z == eLayerRowZone::image) {
      p.eventLayersetExpand(layer);
      UpdateDisplayPosition(true);
      DrawItems(true);
      return true;
    }
    if (ld->HasLayerMask() && z == eLayerRowZone::maskLink) {
      changed = p.EventLayerMaskLink(layer, !ld->readLinkMask(), true);
      if (changed) SetModifiedFlag();
      UpdateDisplayPosition(true);
      DrawItems(true);
      return true;
    }
    FDragMode = z == eLayerRowZone::mask ? dmLayerMask : dmLayerImage;
    PendingDragMove();
    // A press on a selected row must not reduce a multiple selection, or several layers could not
    // be dragged together. The pressed state and row are therefore set here and the base class is
    // bypassed; if no drag follows, the release of an image press selects that row alone.
    if (p.SelectedLayer(layer)) {
      SetDown(true);
      SetLastIndex(row);
      p.writeEditMode(FEditTarget);
      DoChange();
      DrawItems(true);
      return true;
    }
  }
  if (changed) SetModifiedFlag();
  return false;
}

void TLayerListView::mousePressEvent(QMouseEvent* e) {
  if (!Paper() || !CanEdit()) return;
  TPressScope scope(FPressMods, FInPress, e->modifiers());
  if (e->button() == Qt::LeftButton) {
    // Kept for the release, which acts on the row that was pressed and not on the one under the
    // pointer by then.
    FPressRow = GetIndexAt(int(e->position().x()), int(e->position().y()));
    if (leftDown(e, false)) return;
    TzVListView::mousePressEvent(e);
    return;
  }
  if (e->button() == Qt::RightButton) {
    const int row = GetIndexAt(int(e->position().x()), int(e->position().y()));
    const int X = int(e->position().x()) - InnerRect().Left;
    if (!IsValidIndex(row) || X <= 32) return;
    const Qt::KeyboardModifiers m = e->modifiers();
    if ((m & Qt::ControlModifier) && !(m & Qt::ShiftModifier) && Has(lvcDelete)) {
      DeleteItem(row, true);
    } else if (!(m & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier))) {
      PendingDragMove();
      // A plain right press selects the row unless it is already part of the selection, so a
      // multiple selection survives it.
      if (!Paper()->SelectedLayer(RowLayer(row))) SelectItem(row, true);
    }
    DrawItems(true);
  }
}

void TLayerListView::mouseMoveEvent(QMouseEvent* e) {
  if (!Paper() || !CanEdit()) return;
  if (FDragMode == dmVisible && (e->buttons() & Qt::LeftButton)) {
    const int row = GetIndexAt(int(e->position().x()), int(e->position().y()));
    if (HitTest(int(e->position().x()), int(e->position().y())) == lvpItem && IsValidIndex(row)) {
      const int layer = RowLayer(row);
      // The row is flagged even if it already has the wanted state. The size test guards the list,
      // which was sized when the press began.
      if (size_t(layer) < FTargetList.size()) FTargetList[size_t(layer)] = 1;
      if (Paper()->getLayerData(layer)->Visible() != FVisible) setLayerVisibleLive(layer, FVisible);
      DrawItems(true);
    }
    return;
  }
  TzVListView::mouseMoveEvent(e);
}

void TLayerListView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    if (FDragMode == dmVisible) {
      finishVisibilityDrag();
      FDragMode = dmNone;
    } else if (FDragMode == dmLink) {
      FDragMode = dmNone;
    } else if (FDragMode == dmLayerImage) {
      // A click on an image without a drag ends here by selecting just the pressed row. This is
      // the second half of the press on an already selected row, and it runs before the base class
      // gets the release.
      if (!Dragging() && Paper() && CanEdit() && IsValidIndex(FPressRow)) {
        PendingDragMove();
        Paper()->deselectAllLayers();
        Paper()->EventLayerActive(Paper()->FlowImage(), RowLayer(FPressRow), FEditTarget);
        DoChange();
      }
      FDragMode = dmNone;
    }
  }
  TzVListView::mouseReleaseEvent(e);
}

void TLayerListView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!Paper() || !CanEdit() || !Has(lvcEditDialog)) return;
  const int cx = int(e->position().x()), cy = int(e->position().y());
  const int row = GetIndexAt(cx, cy);
  // Both clicks must have hit the same row; otherwise this is not taken as a double click on it.
  if (!IsValidIndex(row) || row != LastIndex()) return;
  TPressScope scope(FPressMods, FInPress, e->modifiers());
  const int X = cx - InnerRect().Left;
  if (X <= 32) {
    // Two quick clicks on an eye or link count as two separate presses, so fast toggling does not
    // lose every second one.
    leftDown(e, true);
    return;
  }
  if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return;
  const int layer = RowLayer(row);
  CLayerData* ld = Paper()->getLayerData(layer);
  const int n = Paper()->getLayersetNestLevel(layer);
  // For a set, the area up to just past its folder opens or closes it: at nest level 0 with rows
  // 40 high that is X below 75. Further right the double click opens the dialog.
  if (ld->layerType() == ltSetEnd && X < n * LayerSetIndent(ListType()) + GetItemHeight() + 35) {
    Paper()->eventLayersetExpand(layer);
    UpdateDisplayPosition(true);
    DrawItems(true);
    return;
  }
  PendingDragMove();
  EditItemValue(row);
}

// ---- drag and drop inside the list ----------------------------------------------------

void TLayerListView::DragOver(TzVListView* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  if (OnDragOver) OnDragOver(this, Source, X, Y, Accept);
  // An outside handler that accepts the drag takes it over completely. Otherwise only layer lists
  // are considered, and the test below narrows that to this very list.
  if (Accept || !dynamic_cast<TLayerListView*>(Source)) return;
  if (State == dsDragLeave) {
    SetDragging(false);
    SetDropState(-1, false);
    DrawItems(true);
    return;
  }
  GetDropRowAt(X, Y);
  Accept = Has(lvcDrop) && HitTest(X, Y) != lvpOutside && Source == this;
  SetDropState(FDropRow, Accept);
  SetDragging(Source == this && State == dsDragEnter ? true : (State == dsDragMove && Has(lvcDrop)));
  Invalidate();
  DrawItems(true);
  // Repaints at once, so the mark follows the pointer without waiting for the next paint event.
  viewport()->repaint();
}

void TLayerListView::DragDrop(TzVListView* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
  if (Source != this || !Paper()) return;
  // Recomputed from the release position, since the pointer may have moved after the last
  // DragOver.
  GetDropRowAt(X, Y);
  const int src = LastIndex();
  bool moved = false;
  TPaper& p = *Paper();
  if (CanDropItem(FDropRow, src, FIsDropUpper)) {
    moved = p.DropLayers(RowLayer(FDropRow));
  } else if (CanMoveItem(FDropRow, src, FIsCursorUpper)) {
    // A drop below the lowest row goes to layer 0. Otherwise it is the boundary below or above the
    // target's layer: upper half of layer 4 gives 5.
    const int dst = (FDropRow < 0 ? 0 : RowLayer(FDropRow)) + (FIsCursorUpper ? 1 : 0);
    const int a = p.ActiveLayer();
    // A single active set needs its own command to carry its members along; other cases move the
    // document's selected layers together.
    if (!p.SelectedMultipleLayers() && p.getLayerData(a) && p.getLayerData(a)->layerType() == ltSetEnd)
      moved = p.eventLayersetInsert(a, dst, true);
    else
      moved = p.InsertLayers(dst);
  }
  FDropRow = -1;
  SetDropState(-1, false);
  UpdateDisplayPosition(true);
  DrawItems(true);
  if (moved) RefreshWindow();
  if (DrawWindow()) DrawWindow()->update();
}

}  // namespace zv
