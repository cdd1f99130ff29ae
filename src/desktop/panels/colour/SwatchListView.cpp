/*
 * Shows the colours of a swatch manager as cells and turns the user's inserts, edits and deletions
 * into calls on it. FManager is what the methods work through; FOwned holds the same object when
 * the list owns it and is empty when it is borrowed. Attaching, sharing and detaching replace the
 * pointer but never leave it null, so the methods use it without a check. Inserting and deleting
 * change the manager first, mark it modified and then move the selection, because the new index
 * depends on the new count. Without lvcSelect there is no selection: the list keeps one loose
 * colour and a last index instead.
 */
#include "panels/colour/SwatchListView.h"

#include <QPointer>
#include <cstdio>

#include "panels/colour/ColorPickerForm.h"
#include "panels/presets/PresetPopup.h"
#include "ui/MessageBox.h"
#include "platform/Texts.h"

namespace zv {

std::function<bool(TColorPickerValue&)> SwatchPickerDialog = [](TColorPickerValue& v) { return ShowColorPicker(v); };

std::u16string SwatchName(TColor32 c) {
  char buf[40];
  // Alpha is ignored, and each channel is padded with zeros to three digits: 0xFFFF8000 gives "R
  // 255, G 128, B 000". The result is plain ASCII, so copying it char by char into UTF-16 is
  // enough.
  std::snprintf(buf, sizeof buf, "R %3.3d, G %3.3d, B %3.3d", int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

namespace {
// A palette read into a shown list asks the user about its CMYK entries.
bool askDropCMYK(TSwatchMngr*, int read, int cmyk) {
  // The shown text is itself the format string, so any wording of it must keep both %d, the total
  // first and the CMYK count second. Only an answer of Yes returns true, which means discard.
  char buf[256];
  std::snprintf(
      buf, sizeof buf,
      shownText("The CMYK swatches cannot be turned into ordinary colours\rDiscard the CMYK swatches? (%d "
                "colours, %d of them CMYK)"),
      read, cmyk);
  return ConfirmBox(buf, mbYes | mbNo | mbYesLosesWork) == mrYes;
}
}  // namespace

TSwatchListView::TSwatchListView(QWidget* parent)
    : TzVListView(parent), FOwned(std::make_unique<TSwatchMngr>()), FManager(FOwned.get()) {
  FSupportTypes = 127;
  FItemSizes[lvIconS] = {12, 12};
  FItemSizes[lvIconM] = {16, 16};
  FItemSizes[lvIconL] = {24, 24};
  FItemSizes[lvListS] = {20, 20};
  FItemSizes[lvListM] = {24, 24};
  FItemSizes[lvListL] = {24, 24};
  FItemSizes[lvText] = {20, 20};
  SetListType(lvIconS);
  FBorder = FPadding = FHilight = false;
  FManager->OnAskDropCMYK = askDropCMYK;
}

TSwatchListView::~TSwatchListView() {
  OnPutItem = nullptr;
  OnChangeManager = nullptr;
}

void TSwatchListView::moveLastIndex(int v) {
  // The last index moves without telling the owner: nothing was chosen.
  auto keep = std::move(OnChange);
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly before
  // the base call can invoke it. An index that is not valid, such as the -1 that comes from an
  // emptied list, leaves the last index as it was.
  OnChange = nullptr;
  if (IsValidIndex(v)) TzVListView::SetSelectIndex(v);
  OnChange = std::move(keep);
}

// Takes ownership and writes this list's cell and grid sizes into the new manager, which
// AttachShared does not do when it borrows one. OnChangeManager comes last, when the index and
// scroll position already fit the new set.
void TSwatchListView::Attach(std::unique_ptr<TSwatchMngr> m) {
  if (!m) return;
  Invalidate();
  // This assignment frees a manager owned until now, so FManager must be repointed before anything
  // reads it.
  FOwned = std::move(m);
  FManager = FOwned.get();
  FManager->OnAskDropCMYK = askDropCMYK;
  SyncManagerSizes();
  moveLastIndex(0);
  if (Has(lvcSelect)) SelectItem(0, false);
  UpdateDisplayPosition(true);
  if (OnChangeManager) OnChangeManager(this);
}

// The caller keeps ownership: m must outlive its use here, and it must not be the manager this
// list owns, because that one is freed before m is used.
void TSwatchListView::AttachShared(TSwatchMngr* m) {
  if (!m) return;
  Invalidate();
  FOwned.reset();
  FManager = m;
  FManager->OnAskDropCMYK = askDropCMYK;
  moveLastIndex(0);
  if (Has(lvcSelect)) SelectItem(0, false);
  UpdateDisplayPosition(true);
  if (OnChangeManager) OnChangeManager(this);
}

// FOwned is empty for a borrowed manager, so the caller then gets null and the borrowed object is
// simply let go. The fresh manager needs the CMYK question wired again, since the hook belongs to
// the manager and not to the list. OnChangeManager is not called.
std::unique_ptr<TSwatchMngr> TSwatchListView::Detach() {
  std::unique_ptr<TSwatchMngr> out = std::move(FOwned);
  FOwned = std::make_unique<TSwatchMngr>();
  FManager = FOwned.get();
  FManager->OnAskDropCMYK = askDropCMYK;
  Invalidate();
  return out;
}

void TSwatchListView::SyncManagerSizes() {
  const TListGrid g = Grid();
  FManager->SetItemSize({GetItemSize().cx, GetItemSize().cy});
  FManager->SetRepeatSize({g.Columns(), g.VisibleRows()});
}

void TSwatchListView::resizeEvent(QResizeEvent* e) {
  TzVListView::resizeEvent(e);
  // The numbers of columns and visible rows follow the widget's size, so they are recorded again
  // after the base class has handled the resize.
  SyncManagerSizes();
}

void TSwatchListView::SetItemSize(TSize s) {
  TzVListView::SetItemSize(s);
  // The size is read back from the base class instead of passing s on, so the manager records what
  // the list really uses.
  if (FManager) FManager->SetItemSize({GetItemSize().cx, GetItemSize().cy});
}

void TSwatchListView::SetSupportCommand(TListViewCommandTypes c) {
  if (c == SupportCommand()) return;
  TzVListView::SetSupportCommand(c);
  FBorder = FPadding = FHilight = false;  // cells edge to edge
  DrawItems(false);
}

std::u16string TSwatchListView::GetItemName(int AIndex) const { return SwatchName(FManager->GetColor(AIndex)); }

void TSwatchListView::SetItem(int AIndex, TColor32 c) {
  if (!FManager->IsValidIndex(AIndex)) return;
  // Through the list the colour changes without marking the set modified.
  const bool was = FManager->Modified();
  FManager->SetColor(AIndex, c);
  if (!was) FManager->SetModified(false);
  DoChange();
}

TColor32 TSwatchListView::SelectColor() const {
  if (!Has(lvcSelect)) return FSelectItem;
  const int i = SelectIndex();
  // An empty list has no selection to read.
  return FManager->IsValidIndex(i) ? FManager->GetColor(i) : FSelectItem;
}

// With a selection this recolours the selected swatch in the manager; without one it only replaces
// the loose colour, which starts as opaque black and which SelectColor returns.
void TSwatchListView::SetSelectColor(TColor32 c) {
  if (Has(lvcSelect)) {
    SetItem(SelectIndex(), c);
  } else {
    FSelectItem = c;
  }
}

// Asks for a colour, starting in HSV, and appends it. The dialog is modal and the list may be
// destroyed while it is open, so alive is tested before any member is touched; a cancelled dialog
// changes nothing.
bool TSwatchListView::CreateItem(bool Updt) {
  TColorPickerValue v;
  v.space = cpHSV;
  const QPointer<TSwatchListView> alive(this);
  if (!SwatchPickerDialog || !SwatchPickerDialog(v) || !alive) return false;
  InsertItem(GetItemCount(), PickerValueToARGB(v, 255), Updt);
  return true;
}

bool TSwatchListView::CreateItem(TColor32 Initial, bool Updt) {
  TColorPickerValue v = PickerValueFromColor(Initial);
  const QPointer<TSwatchListView> alive(this);
  if (!SwatchPickerDialog || !SwatchPickerDialog(v) || !alive) return false;
  InsertItem(GetItemCount(), PickerValueToARGB(v, 255), Updt);
  return true;
}

bool TSwatchListView::EditItemValue(int AIndex) {
  if (!FManager->IsValidIndex(AIndex)) return false;
  TColorPickerValue v = PickerValueFromColor(FManager->GetColor(AIndex));
  // The picker is modal: the pop-up hosting this list may be gone when it returns.
  const QPointer<TSwatchListView> alive(this);
  if (!SwatchPickerDialog || !SwatchPickerDialog(v) || !alive) return false;
  // Unlike SetItem, an edit through the dialog counts as a change to the set, and it does not call
  // DoChange.
  SetModified(true);
  FManager->SetColor(AIndex, PickerValueToARGB(v, 255));
  Invalidate();
  DrawItems(true);
  return true;
}

bool TSwatchListView::InsertItem(int AIndex, TColor32 c, bool Updt) {
  const bool ok = FManager->InsertItem(AIndex, c);
  SetModified(true);
  // An index past the end appended: select where the swatch really went.
  SelectItem(FManager->IsValidIndex(AIndex) ? AIndex : GetItemCount() - 1, Updt);
  return ok;
}

bool TSwatchListView::DeleteItem(int Dst, bool Updt) {
  if (!FManager->DeleteItem(Dst)) return false;
  SetModified(true);
  const int count = GetItemCount();
  if (Has(lvcSelect)) {
    const int s = SelectIndex();
    // A deletion before the selection shifts it down by one so that the same swatch stays
    // selected: with 3 selected, deleting 1 selects 2. Otherwise the index stays and now means the
    // following swatch, capped at the new end: of four swatches, deleting a selected 3 leaves
    // count 3 and selects 2. An emptied list gives -1.
    SelectItem(Dst < s ? s - 1 : std::min(s, count - 1), Updt);
  } else {
    const int l = LastIndex();
    // Without a selection the last index follows the same rule, but quietly, so the owner hears of
    // no choice.
    moveLastIndex(Dst < l ? l - 1 : std::min(l, count - 1));
    UpdateDisplayPosition(true);
  }
  Invalidate();
  DrawItems(true);
  return true;
}

// The colour to put comes from the owner's OnPutItem if it is set, otherwise from the selection;
// with neither it is 0.
TColor32 TSwatchListView::DoPutItem() {
  TColor32 c = 0;
  if (OnPutItem)
    OnPutItem(this, c);
  else if (Has(lvcSelect))
    c = SelectColor();
  return c;
}

bool TSwatchListView::PutItem(int Dst, bool Updt) {
  // An invalid target, such as a drop past the last cell, means append.
  if (!IsValidIndex(Dst)) Dst = GetItemCount();
  const bool ok = InsertItem(Dst, DoPutItem(), true);
  moveLastIndex(FManager->IsValidIndex(Dst) ? Dst : GetItemCount() - 1);
  if (Has(lvcSelect)) SelectItem(Dst, true);
  if (Updt) UpdateDisplayPosition(true);
  return ok;
}

bool TSwatchListView::DuplicateItem(TzVListView* DstView, int Dst, int Src, bool) {
  auto* dst = dynamic_cast<TSwatchListView*>(DstView);
  if (!dst || !FManager->IsValidIndex(Src)) return false;
  // The position is clamped to the target list's own range, so with four swatches there a Dst of 9
  // becomes 4 and appends. The colour is read from this list before the insertion, so the two
  // lists may be the same one.
  Dst = std::clamp(Dst, 0, dst->GetItemCount());
  return dst->InsertItem(Dst, FManager->GetColor(Src), true);
}

void TSwatchListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex, TListViewItemStatus) {
  if (!FManager->IsValidIndex(AIndex)) return;
  // Cells are painted opaque whatever alpha the swatch has. The frame flips the colour bits only:
  // 0xFF204060 is framed in 0xFFDFBF9F.
  const TColor32 c = FManager->GetColor(AIndex) | 0xFF000000u;
  AImage.FillRectangle(ARect, c, BlendReplace, BlendKeep);
  if (AIndex == SelectIndex())
    AImage.DrawRectangle(ARect, 1, (c ^ 0x00FFFFFFu) | 0xFF000000u, BlendReplace, BlendKeep);
}

bool TSwatchListView::CreatePopupForm() {
  // While a pop-up exists this returns false without building a second one. The pop-up is given
  // this list's manager, so it works on the same swatches.
  return !FPopupForm && AdoptPresetPopup(*this, ShowSwatchPopup(this, FManager));
}

bool TSwatchListView::DestroyPopupForm() {
  return ReleasePresetPopup(*this);
}

}  // namespace zv
