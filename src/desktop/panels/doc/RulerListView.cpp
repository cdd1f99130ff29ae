/*
 * Shows the attached document's rulers as rows and turns presses, drags and name edits into ruler
 * events on the paper. A press first reaches mousePressEvent, which sorts it into selecting,
 * hiding, toggling or renaming; SetSelectIndex then shows a ruler and DeselectRuler hides it.
 * UseSelectPreview is shared by all three and tells a selected ruler from one that is merely
 * active. FDeselectOnRelease carries a pending hide from the press to the release, and a drag in
 * between cancels it.
 */
#include "panels/doc/RulerListView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>
#include <utility>

#include "docwindow/DrawWindow.h"
#include "panels/doc/DocGlyphs.h"
#include "rulers/rulerMngr.h"
#include "ui/UIColor.h"

namespace zv {

TRulerListView::TRulerListView(QWidget* parent) : TDocListView(parent) {
  FSupportTypes = LvType(lvIconM) | LvType(lvListM);
  // A document can have an active ruler before the painter has picked one here. Starting with
  // false makes the first click on that row select the ruler instead of hiding it.
  UseSelectPreview = false;
  SetListType(lvListM);
}

void TRulerListView::Attach(TDrawWindow* AWindow) { TDocListView::Attach(AWindow); }

TRulerData* TRulerListView::GetItemRef(int row) const {
  return IsValidIndex(row) ? Paper()->getRulerData(row) : nullptr;
}
TRulerData* TRulerListView::GetSelectItemRef() const { return Paper() ? Paper()->getActiveRulerData() : nullptr; }

// Sends no ruler event and leaves UseSelectPreview as it is.
void TRulerListView::SetSelectPreviewIndex(int idx) {
  SetSelectIndexValue(idx);
  SetLastIndex(idx);
}

int TRulerListView::GetItemCount() const { return Paper() ? Paper()->getRulerCount() : 0; }

std::u16string TRulerListView::GetItemName(int row) const {
  const TRulerData* r = GetItemRef(row);
  return r ? r->title() : std::u16string();
}

bool TRulerListView::CanMoveItem(int Dst, int Src) { return TzVListView::CanMoveItem(Dst, Src) && CanEdit(); }

bool TRulerListView::MoveItem(int Dst, int Src, bool Updt) {
  if (!IsValidIndex(Src)) return false;
  // A destination outside the list means the end, one past the last row.
  if (!IsValidIndex(Dst)) Dst = GetItemCount();
  if (!CanMoveItem(Dst, Src)) return false;
  // Dst is an insertion place counted while the source is still in the list, and taking out a
  // source above it shifts that place up by one. With 4 rulers, moving row 1 to the end gives Dst
  // 4, then 3, the last row.
  if (Src < Dst) --Dst;
  // The modified flag depends on the paper's answer; the change notice goes out either way.
  if (Paper()->eventRulerMove(Dst, Src, true)) SetModifiedFlag();
  DoChange();
  if (Updt) UpdateDisplayPosition(true);
  return true;
}

// The row argument is not used: the dialog gets the window and the guard tests the active ruler. A
// caller has to select the row first, as mouseDoubleClickEvent does.
bool TRulerListView::EditItemValue(int) {
  if (!CanEdit() || !GetSelectItemRef() || !OnRulerOptions) return false;
  return OnRulerOptions(*DrawWindow());
}

// Reports the paper's active ruler, which stays active after DeselectRuler has hidden it. That is
// why mousePressEvent also asks UseSelectPreview and the ruler's visibility.
int TRulerListView::SelectIndex() const {
  if (!Paper() || !Has(lvcSelect)) return -1;
  const int i = Paper()->getActiveRulerIndex();
  return IsValidIndex(i) ? i : -1;
}

void TRulerListView::SetSelectIndex(int row) {
  // Gated like every list change: a click during a playback or a stroke changes nothing.
  if (!CanEdit()) return;
  PendingDragMove();
  TRulerData* r = GetItemRef(row);
  if (!r) return;
  // Alt flips the ruler, so a hidden one is shown and a shown one hidden; without Alt it ends up
  // shown.
  const bool vis = (PressModifiers() & Qt::AltModifier) ? !r->visible() : true;
  // Choosing the selected ruler again in the state it already has records no second event and sets
  // no modified flag. With Alt the wanted state differs from the present one, so an Alt press does
  // not stop here.
  if (UseSelectPreview && row == Paper()->getActiveRulerIndex() && r->visible() == vis) return;
  Paper()->eventRulerActivate(row, vis, true);
  SetLastIndex(row);
  SetSelectIndexValue(row);
  Paper()->setSelectRulerIndex(row);
  UseSelectPreview = true;
  Invalidate();
  DoChange();
  SetModifiedFlag();
}

void TRulerListView::DeselectRuler() {
  // UseSelectPreview is cleared below, so a second call in a row does nothing.
  if (!UseSelectPreview || !Has(lvcSelect) || !Paper() || !CanEdit()) return;
  PendingDragMove();
  if (Paper()->getRulerCount() > 0) {
    const TRulerData* a = Paper()->getActiveRulerData();
    // The same index is activated again with visibility off: the ruler is hidden but remains the
    // active one. One that is already hidden gets no event.
    if (a && a->visible()) Paper()->eventRulerActivate(Paper()->getActiveRulerIndex(), false, true);
  }
  UseSelectPreview = false;
  SetLastIndex(Paper()->getActiveRulerIndex());
  SetSelectIndexValue(-1);
  Paper()->setSelectRulerIndex(-1);
  Invalidate();
  DoChange();
}

// An unchanged name returns before the event, so it records no step.
bool TRulerListView::RenameRuler(int row, const std::u16string& name) {
  const TRulerData* r = GetItemRef(row);
  if (!r || !CanEdit() || r->title() == name) return false;
  if (!Paper()->eventRulerChangeName(row, name, true)) return false;
  SetModifiedFlag();
  DrawItems(true);
  return true;
}

bool TRulerListView::EditItemName(int row) {
  // Only an Alt-click names a ruler: a plain click on a name selects the ruler.
  const TRulerData* r = GetItemRef(row);
  if (!r || !CanEdit() || !(PressModifiers() & Qt::AltModifier)) return false;
  QLineEdit* box = NameEditBox();
  QFont f = QApplication::font();
  box->setFont(f);
  // As high as three times the font's size, about the row's middle.
  const TRect ir = GetItemRect(row);
  const int s = QFontInfo(f).pixelSize(), mid = (ir.Top + ir.Bottom) / 2 + InnerRect().Top;
  // The top is lowered by 3 pixels, or 5 in the text layout. With s 12 and mid 100 the box runs
  // from 85 to 118, 33 high; the floor of s + 2 matters for very small fonts.
  const int top = mid - (3 * s) / 2 + (ListType() == lvText ? 5 : 3), bottom = mid + (3 * s) / 2;
  box->setGeometry(InnerRect().Left + ir.Left, top, ir.Right - ir.Left, std::max(bottom - top, s + 2));
  box->installEventFilter(this);
  FNameEditIndex = row;
  box->setText(QString::fromStdU16String(r->title()));
  // NameEditExit reads this flag to tell typed text from the name placed here.
  box->setModified(false);
  box->selectAll();
  box->show();
  box->setFocus(Qt::MouseFocusReason);
  return true;
}

bool TRulerListView::eventFilter(QObject* o, QEvent* e) {
  // Escape leaves the name as it was.
  if (o == NameEditBox() && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    // With the flag cleared, NameEditExit takes its path without a rename.
    NameEditBox()->setModified(false);
    NameEditExit();
    return true;
  }
  return TDocListView::eventFilter(o, e);
}

void TRulerListView::NameEditExit() {
  // The index is taken and reset at once, so if leaving the box brings control here again, the
  // second pass finds -1 and renames nothing.
  const int row = std::exchange(FNameEditIndex, -1);
  QLineEdit* box = NameEditBox();
  const bool renamed = row >= 0 && box->isModified();
  box->setModified(false);
  if (renamed) RenameRuler(row, box->text().toStdU16String());
  TDocListView::NameEditExit();
  if (renamed) DoChange();
}

void TRulerListView::DrawPreviewIcon(TMemoryGraphic& g, const TRect& r, int row, TListViewItemStatus) {
  const TRulerData* rd = GetItemRef(row);
  const TMemoryGraphic* gl = rd ? RulerGlyph(rd->rulerType()) : nullptr;
  if (!gl) return;
  // Centres the glyph: one 20 wide in a cell 36 wide starts 8 pixels in.
  g.BlendImage(r.Left + (r.Right - r.Left - gl->Width()) / 2, r.Top + (r.Bottom - r.Top - gl->Height()) / 2,
               gl->Width(), gl->Height(), *gl, 0, 0, BlendLinear, BlendKeep);
}

void TRulerListView::DrawListItem(const TRect& R, int row, TListViewItemStatus State) {
  if (!Paper()) return;
  const int H = R.Bottom - R.Top;
  // The icon gets a square as wide as the row is high, and the text takes the rest.
  DrawPreviewIcon(FWork, {R.Left, R.Top, R.Left + H, R.Bottom}, row, State);
  DrawTextItem({R.Left + H, R.Top, R.Right, R.Bottom}, row, State);
}

void TRulerListView::mousePressEvent(QMouseEvent* e) {
  if (!Paper() || e->button() != Qt::LeftButton) return;
  TPressScope scope(FPressMods, FInPress, e->modifiers());
  const int row = GetIndexAt(int(e->position().x()), int(e->position().y()));
  const Qt::KeyboardModifiers m = e->modifiers();
  const bool valid = IsValidIndex(row) && HitTest(int(e->position().x()), int(e->position().y())) == lvpItem;
  if (valid && row == SelectIndex() && UseSelectPreview && GetItemRef(row)->visible()) {
    // A plain press may start a drag of the ruler (onto the new or delete button, or to
    // another place), which keeps it shown: only a click, released without a drag,
    // hides it. The base press finds the ruler already active and shown.
    if (CanEdit() && Has(lvcDrag) && !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
      TzVListView::mousePressEvent(e);
      // Armed when the base has taken the press as down; the hide itself waits for
      // mouseReleaseEvent.
      FDeselectOnRelease = DownFlag();
      return;
    }
    // Reached with a modifier held, so an Alt press on the selected, shown ruler hides it and
    // opens no name box.
    DeselectRuler();
    DrawItems(true);
    return;
  }
  if (!valid) {
    DeselectRuler();
    DrawItems(true);
    return;
  }
  if (!CanEdit() || (m & (Qt::ShiftModifier | Qt::ControlModifier))) return;
  if (m & Qt::AltModifier) {
    SetDown(true);
    SetLastIndex(row);
    SelectItem(row, true);
    const TRect nr = GetItemNameRect(row);
    const int x = int(e->position().x()), y = int(e->position().y());
    // The right and bottom edges belong to the neighbour, hence the strict comparison there.
    if (!(GetItemType(row) & LviType(lviFixedName)) && x >= nr.Left && x < nr.Right && y >= nr.Top &&
        y < nr.Bottom)
      EditItemName(row);
    DrawItems(true);
    return;
  }
  TzVListView::mousePressEvent(e);
}

void TRulerListView::mouseMoveEvent(QMouseEvent* e) {
  TzVListView::mouseMoveEvent(e);
  if (Dragging()) FDeselectOnRelease = false;
}

void TRulerListView::mouseReleaseEvent(QMouseEvent* e) {
  // The flag is taken on a left release; releasing another button leaves it pending.
  const bool click = e->button() == Qt::LeftButton && std::exchange(FDeselectOnRelease, false);
  // The base finishes the press before the ruler is hidden and the rows are drawn again.
  TzVListView::mouseReleaseEvent(e);
  if (click) {
    DeselectRuler();
    DrawItems(true);
  }
}

void TRulerListView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!Has(lvcEditDialog) || !Paper() || !CanEdit()) return;
  const int row = GetIndexAt(int(e->position().x()), int(e->position().y()));
  if (!IsValidIndex(row)) return;
  SelectItem(row, true);
  EditItemValue(row);
  SetLastIndex(row);
}

}  // namespace zv
