/*
 * Shows the document's selection masks as list rows and turns list gestures into the document's
 * recorded selection commands. Row numbers are the document's own mask indexes, so nothing is
 * cached here and each query reads the attached document afresh. An edit first passes the
 * permission checks, which combine the base list's rule with the edit gate, then runs one of the
 * eventSelect commands, and afterwards flags the change and refreshes the views. Presses are
 * sorted by button and modifier keys: some combine the pressed mask into the active one, the rest
 * go to the base list.
 */
#include "panels/doc/MaskListView.h"

#include <QMenu>
#include <QMouseEvent>

#include "docwindow/DrawWindow.h"
#include "panels/doc/DocGlyphs.h"
#include "panels/doc/LayerListView.h"
#include "pixels/mask2.h"
#include "pixels/mask2Mngr.h"
#include "ui/UIColor.h"

namespace zv {

// The pair is tested before the single keys, otherwise Shift+Alt would stop at matAdd. Ctrl counts
// only when neither Shift nor Alt is down, so Ctrl+Shift still adds.
int MaskCombineKind(Qt::KeyboardModifiers m) {
  const bool shift = m & Qt::ShiftModifier, alt = m & Qt::AltModifier, ctrl = m & Qt::ControlModifier;
  if (shift && alt) return matAnd;
  if (shift) return matAdd;
  if (alt) return matSub;
  if (ctrl) return matNew;
  return -1;
}

TMaskListView::TMaskListView(QWidget* parent) : TDocListView(parent) {
  FSupportTypes = LvType(lvIconS) | LvType(lvIconM) | LvType(lvIconL) | LvType(lvListS) | LvType(lvListM) |
                  LvType(lvListL) | LvType(lvText);
  FUseCheckBoard = true;
  SetListType(lvListM);
  // Each entry carries its kind as data, so the answer doesn't depend on the translated caption.
  // Closing the menu without a choice gives a null action and hence -1.
  ChooseCombine = [this](QPoint at) {
    QMenu menu(parentWidget() ? parentWidget() : this);
    for (int k = 0; k < 4; ++k) menu.addAction(QString::fromStdString(maskAddTypeCaption(k)))->setData(k);
    QAction* a = menu.exec(at);
    return a ? a->data().toInt() : -1;
  };
}

void TMaskListView::Attach(TDrawWindow* AWindow) {
  TDocListView::Attach(AWindow);
  // The document's mask previews take this list's cell size.
  if (Paper()) Paper()->getMaskMngr()->setMaxPreviewSize({PreviewMax(), PreviewMax()});
}

CMaskData* TMaskListView::GetItemRef(int row) const { return IsValidIndex(row) ? Paper()->getMaskData(row) : nullptr; }
CMaskData* TMaskListView::GetSelectItemRef() const { return Paper() ? Paper()->getActiveMaskData() : nullptr; }

bool TMaskListView::CanMoveItem(int Dst, int Src) { return TzVListView::CanMoveItem(Dst, Src) && CanEdit(); }
bool TMaskListView::CanAppendItem(TzVListView* SrcView, int Src) {
  return TzVListView::CanAppendItem(SrcView, Src) && CanEdit();
}
// Src is an index into this document's masks, so a row from another view is refused.
bool TMaskListView::CanInsertItem(int Dst, TzVListView* SrcView, int Src) {
  return TzVListView::CanInsertItem(Dst, SrcView, Src) && SrcView == this && CanEdit();
}
// The last remaining mask can't be deleted.
bool TMaskListView::CanDeleteItem(int Dst) {
  return TzVListView::CanDeleteItem(Dst) && CanEdit() && GetItemCount() > 1;
}
bool TMaskListView::CanDuplicateItem(int Dst, TzVListView* SrcView, int Src) {
  return TzVListView::CanDuplicateItem(Dst, SrcView, Src) && SrcView == this && CanEdit();
}

int TMaskListView::GetItemCount() const { return Paper() ? Paper()->getMaskCount() : 0; }

std::u16string TMaskListView::GetItemName(int row) const {
  const CMaskData* m = GetItemRef(row);
  return m ? QString::fromStdString(m->Caption()).toStdU16String() : std::u16string();
}

void TMaskListView::SetItemName(int row, const std::u16string& AName) {
  const CMaskData* m = GetItemRef(row);
  if (!m || !CanEdit()) return;
  const std::string name = QString::fromStdU16String(AName).toStdString();
  // An unchanged name returns here, before a step is recorded.
  if (name == m->Caption()) return;
  if (!Paper()->eventSelectName(Paper()->FlowImage(), Paper()->ActiveLayer(), row, name, true)) return;
  SetModifiedFlag();
  SetModified(true);
  DoChange();
}

void TMaskListView::SetItemSize(TSize s) {
  const TSize before = GetItemSize();
  TzVListView::SetItemSize(s);
  const TSize after = GetItemSize();
  // The effective sizes are compared rather than s, so a request that leaves the cell size as it
  // was skips the preview and layout work.
  if ((after.cx != before.cx || after.cy != before.cy) && Paper()) {
    Paper()->getMaskMngr()->setMaxPreviewSize({PreviewMax(), PreviewMax()});
    UpdateDisplayPosition(true);
  }
}

// Dst is a gap counted while Src is still in the list; an invalid Dst means the end. Taking Src
// out shifts later rows up by one, hence the decrement: with five rows, moving 1 to gap 4 passes 3
// to the document, and moving 1 to the end turns 5 into 4.
bool TMaskListView::MoveItem(int Dst, int Src, bool Updt) {
  if (!IsValidIndex(Src)) return false;
  if (!IsValidIndex(Dst)) Dst = GetItemCount();
  if (!CanMoveItem(Dst, Src)) return false;
  if (Src < Dst) --Dst;
  TPaper& p = *Paper();
  const bool ok = p.eventSelectMove(p.FlowImage(), p.ActiveLayer(), Dst, Src, true);
  if (ok) SetModifiedFlag();
  SetModified(true);
  DoChange();
  if (Updt) UpdateDisplayPosition(true);
  return ok;
}

bool TMaskListView::DeleteItem(int Dst, bool Updt) {
  if (!CanDeleteItem(Dst)) return false;
  TPaper& p = *Paper();
  const bool ok = p.eventSelectRemove(p.FlowImage(), p.ActiveLayer(), Dst, true);
  if (ok) SetModifiedFlag();
  DrawWindow()->UpdateAnts();
  SetModified(true);
  DoChange();
  if (Updt) UpdateDisplayPosition(true);
  return ok;
}

bool TMaskListView::DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) {
  // The receiving view decides, since it may have rules of its own.
  if (!DstView || !DstView->CanDuplicateItem(Dst, this, Src)) return false;
  if (!IsValidIndex(Dst)) Dst = GetItemCount();
  TPaper& p = *Paper();
  const bool ok = p.eventSelectDuplicate(p.FlowImage(), p.ActiveLayer(), Src, true);
  // The copy is expected directly below its source, so a target of Src + 1 needs no move.
  // Otherwise it is moved from there: with Src 3 and Dst 1, row 4 goes to row 1. The display
  // update is left to the code below.
  if (ok && Dst != Src + 1) MoveItem(Dst, Src + 1, false);
  SetModifiedFlag();
  DrawWindow()->UpdateAnts();
  SetModified(true);
  DoChange();
  if (Updt) UpdateDisplayPosition(true);
  return ok;
}

// The row is ignored: the dialog works on the window's active mask.
bool TMaskListView::EditItemValue(int) {
  if (!CanEdit() || !GetSelectItemRef() || !OnMaskInfo) return false;
  return OnMaskInfo(*DrawWindow());
}

int TMaskListView::SelectIndex() const { return Paper() && Has(lvcSelect) ? Paper()->getActiveMaskIndex() : -1; }

void TMaskListView::SetSelectIndex(int row) {
  // Asks the edit gate like every other change: a click during a playback or a stroke
  // must not change which selection the next recorded step uses.
  if (!Has(lvcSelect) || !IsValidIndex(row) || row == SelectIndex() || !CanEdit()) return;
  PendingDragMove();
  TPaper& p = *Paper();
  if (!p.eventSelectActivate(p.FlowImage(), p.ActiveLayer(), row, true)) return;
  // The active mask is the selection, so switching rows changes what the document window must
  // show.
  DrawWindow()->UpdateAnts();
  DrawWindow()->update();
  SetLastIndex(row);
  DoChange();
}

// The active mask is the target and the given row the source. The range check keeps the cast to
// eMaskAddType within the four kinds.
bool TMaskListView::CombineInto(int row, int kind) {
  if (!rowEditable(row) || kind < 0 || kind > 3) return false;
  TPaper& p = *Paper();
  const bool ok =
      p.eventSelectBind(p.FlowImage(), p.ActiveLayer(), p.getActiveMaskIndex(), row, eMaskAddType(kind), true);
  if (ok) SetModifiedFlag();
  DrawWindow()->UpdateAnts();
  DrawItems(true);
  return ok;
}

void TMaskListView::DrawPreviewIcon(TMemoryGraphic& g, const TRect& r, int row, TListViewItemStatus) {
  CMaskData* m = GetItemRef(row);
  if (!m) return;
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  // A mask without pixel data gets a flat grey cell instead of a preview.
  if (!CMaskData::hasMask(m)) {
    g.FillRectangle(r, WithAlpha(ThemeGrayText, 255), BlendReplace, BlendReplace);
    return;
  }
  const TTC& pv = m->Preview();
  // The shorter side bounds the preview, which is then centred: a 200 x 100 preview in a 48 x 32
  // cell becomes 32 x 16, drawn 8 pixels in from the left and from the top.
  const TSize s = FitPreview(pv.width(), pv.height(), std::min(w, h));
  BlendDibInto(g, r.Left + (w - s.cx) / 2, r.Top + (h - s.cy) / 2, s.cx, s.cy, pv, true);
}

void TMaskListView::mousePressEvent(QMouseEvent* e) {
  if (!Paper()) return;
  TPressScope scope(FPressMods, FInPress, e->modifiers());
  const int row = GetIndexAt(int(e->position().x()), int(e->position().y()));
  if (e->button() == Qt::LeftButton) {
    const int kind = MaskCombineKind(e->modifiers());
    // A modifier click that hits no row falls through to the base list's handling.
    if (kind >= 0 && rowEditable(row)) {
      // A modifier click never selects or drags: it combines.
      CombineInto(row, kind);
      return;
    }
    if (!CanEdit()) return;
    TzVListView::mousePressEvent(e);
    return;
  }
  if (e->button() == Qt::RightButton) {
    if (CanEdit()) TzVListView::mousePressEvent(e);
    // The active index is read after the base list has handled the press. The active row gets no
    // menu.
    if (!rowEditable(row) || row == Paper()->getActiveMaskIndex() || !ChooseCombine) return;
    const int k = ChooseCombine(e->globalPosition().toPoint());
    // ChooseCombine can be replaced from outside, so its answer is range-checked; -1 means nothing
    // was chosen.
    if (k >= 0 && k <= 3) CombineInto(row, k);
  }
}

}  // namespace zv
