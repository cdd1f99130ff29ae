/*
 * Shows the tones of a set that someone else owns and passes the user's edits on to it. The set
 * also holds the current selection, so SelectIndex reads it from there, while the base class keeps
 * only the last index. With no set attached the list counts as empty and its lookups return null
 * or -1. A successful insertion or deletion marks the set modified and then goes through
 * SelectItem. The modal editor behind RunEditor may outlive the list, so the selection is applied
 * again only if the list still exists.
 */
#include "panels/colour/ToneListView.h"

#include <QPointer>

#include "panels/colour/DlgTone.h"
#include "panels/presets/PresetPopup.h"
#include "ui/Appearance.h"

namespace zv {

std::unique_ptr<CPat8> CopyTone(const CPat8& src) {
  // Copying a CPat8Tone through the base type would slice off its own part, so the derived type is
  // tested first.
  if (const auto* t = dynamic_cast<const CPat8Tone*>(&src)) return std::make_unique<CPat8Tone>(*t);
  return std::make_unique<CPat8>(src);
}

TToneListView::TToneListView(QWidget* parent) : TzVListView(parent) {
  FSupportTypes = 1023;
  SetListType(lvIconM);
}

TToneListView::~TToneListView() { OnChangeManager = nullptr; }

void TToneListView::setLastIndexQuietly(int v) {
  auto keep = std::move(OnChange);
  OnChange = nullptr;
  // The calls name the base class on purpose: this class's SetSelectIndex would also change the
  // set's current tone and fire OnSelectionApplied.
  if (TzVListView::IsValidIndex(v)) TzVListView::SetSelectIndex(v);
  OnChange = std::move(keep);
}

void TToneListView::Attach(CToneMngr* m) {
  FManager = m;
  // FManager is already the new set here, so SelectIndex returns that set's own current tone and
  // attaching does not change it. Without lvcSelect the last index goes to 0. A null set is
  // accepted and shows an empty list.
  setLastIndexQuietly(Has(lvcSelect) ? SelectIndex() : 0);
  Invalidate();
  UpdateDisplayPosition(true);
  if (OnChangeManager) OnChangeManager(this);
}

CToneMngr* TToneListView::Detach() {
  CToneMngr* m = FManager;
  FManager = nullptr;
  Invalidate();
  UpdateDisplayPosition(true);
  return m;
}

// Compares addresses, not contents: a copy of a tone in the set is not found and gives -1.
int TToneListView::IndexOf(const CPat8* tone) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (FManager->getPattern(i) == tone) return i;
  return -1;
}

void TToneListView::SetItem(int i, const CPat8& item) {
  CPat8* t = GetItemRef(i);
  // When copyLevels refuses the item, the set is neither marked modified nor reported as changed.
  if (!t || !t->copyLevels(item)) return;
  SetModified(true);
  DoChange();
}

CPat8* TToneListView::GetSelectItemRef() const {
  return FManager && Has(lvcSelect) ? FManager->getActiveTone() : nullptr;
}

CPat8* TToneListView::AliasRef() const { return FManager && Has(lvcSelect) ? FManager->getCurModPat() : nullptr; }

// Stores the attributes in the set's active tone and then brings the working pattern into line. It
// needs a set but, unlike AliasRef, not lvcSelect.
void TToneListView::SetAliasAttr(TPoint offset, int scale, bool invert) {
  CPat8* t = FManager ? FManager->getActiveTone() : nullptr;
  if (!t) return;
  // Setting the values already held must stop here, or merely refreshing a control would mark the
  // set modified and call DoChange.
  if (t->ofs.x == offset.x && t->ofs.y == offset.y && t->zoom == scale && t->Fnega == invert) return;
  const bool sameZoom = t->zoom == scale;
  t->ofs = offset;
  t->zoom = scale;
  t->Fnega = invert;
  // Offset and inversion only need the working pattern's parameters updated; a new scale has it
  // made again. Moving the offset at an unchanged scale takes the first path, going from scale 100
  // to 50 the second.
  if (sameZoom)
    FManager->updateModifiedPatParam();
  else
    FManager->makeModifiedPattern();
  SetModified(true);
  DoChange();
}

std::u16string TToneListView::GetItemName(int i) const {
  const CPat8* t = GetItemRef(i);
  return t ? ToneDisplayName(*t) : std::u16string();
}

void TToneListView::SetItemName(int i, const std::u16string& name) {
  CPat8* t = GetItemRef(i);
  if (!t || (GetItemType(i) & LviType(lviFixedName)) || ToneDisplayName(*t) == name) return;
  FManager->changeName(i, name);
  SetModified(true);
  DoChange();
}

int TToneListView::SelectIndex() const { return FManager && Has(lvcSelect) ? FManager->getCurIndex() : -1; }

void TToneListView::SetSelectIndex(int v) {
  if (!IsValidIndex(v)) return;
  // The set switches first, so whoever hears of the change through the base class or
  // OnSelectionApplied already finds the new tone current. Choosing the current index again still
  // runs all of this.
  if (Has(lvcSelect)) FManager->setCurPat(v);
  TzVListView::SetSelectIndex(v);
  if (OnSelectionApplied) OnSelectionApplied();
}

bool TToneListView::AppendItem(std::unique_ptr<CPat8> item, bool Updt) {
  if (!FManager) return false;
  // A negative index means the set did not take the tone; nothing is then marked or selected. The
  // item was passed by value, so the caller has given it up either way.
  const int i = FManager->appendPattern(std::move(item));
  if (i < 0) return false;
  SetModified(true);
  SelectItem(i, Updt);
  return true;
}

bool TToneListView::InsertItem(int i, std::unique_ptr<CPat8> item, bool Updt) {
  if (!FManager) return false;
  // Any index outside the set appends, including the one just past the end: with three tones, 3 is
  // an append.
  if (!IsValidIndex(i)) return AppendItem(std::move(item), Updt);
  if (GetItemType(i) & LviType(lviFixedIndex)) return false;
  if (FManager->insertPattern(i, std::move(item)) < 0) return false;
  SetModified(true);
  SelectItem(i, Updt);
  return true;
}

// A set keeps at least one tone. As a list without a set counts 0, this test also protects
// DeleteItem from using a null FManager.
bool TToneListView::CanDeleteItem(int Dst) { return TzVListView::CanDeleteItem(Dst) && GetItemCount() > 1; }

bool TToneListView::DeleteItem(int Dst, bool Updt) {
  if (!CanDeleteItem(Dst)) return false;
  // The selection lives in the set, which may move it while deleting, so it is read beforehand.
  // With 3 selected, deleting 1 selects 2; deleting a selected 3 out of four tones selects the new
  // last one, 2.
  const int s = SelectIndex();
  if (!FManager->deletePattern(Dst)) return false;
  SetModified(true);
  SelectItem(Dst < s ? s - 1 : std::min(s, GetItemCount() - 1), Updt);
  return true;
}

bool TToneListView::DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) {
  auto* dst = dynamic_cast<TToneListView*>(DstView);
  if (!dst || !IsValidIndex(Src) || !dst->CanDuplicateItem(Dst, this, Src)) return false;
  // The target receives a copy of its own, since a set takes ownership of what is inserted. The
  // target list decides whether the position is allowed.
  return dst->InsertItem(Dst, CopyTone(*GetItemRef(Src)), Updt);
}

bool TToneListView::CreateItem(bool Updt) {
  const QPointer<TToneListView> alive(this);
  const bool ok = RunEditor && RunEditor(this, true);
  // The editor works on the same set and may have changed its current tone, so the selection is
  // read again and applied to this list.
  if (alive) SelectItem(SelectIndex(), Updt);
  return ok;
}

bool TToneListView::EditItemValue(int) {
  // The editor is modal: the pop-up hosting this list may be gone when it returns.
  const QPointer<TToneListView> alive(this);
  const bool ok = RunEditor && RunEditor(this, false);
  if (alive) SelectItem(SelectIndex(), true);
  return ok;
}

void TToneListView::SetSupportCommand(TListViewCommandTypes c) {
  if (c == SupportCommand()) return;
  TzVListView::SetSupportCommand(c);
  FBorder = FPadding = true;
  FHilight = Has(lvcSelect);
  DrawItems(false);
}

void TToneListView::SetModified(bool v) {
  if (FManager)
    FManager->setModified(v);
  else
    TzVListView::SetModified(v);
}

void TToneListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex, TListViewItemStatus State) {
  const CPat8* t = GetItemRef(AIndex);
  if (!t) return;
  // Selected and drop-target cells get the window colour back first, because the tone is
  // multiplied onto what is there and would otherwise mix with the highlight.
  if (State & (LviState(lviSelect) | LviState(lviDragTarget)))
    AImage.FillRectangle(ARect, WithAlpha(ThemeWindow, 255), BlendReplace, BlendKeep);
  const int w = ARect.Right - ARect.Left, h = ARect.Bottom - ARect.Top;
  if (w < 1 || h < 1) return;
  FWork.Resize(w, h);
  FWork.fillAll(0);
  t->drawPreview(FWork, sBox{0, 0, w, h});
  // The tone darkens whatever the cell shows.
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const TColor32*>(FWork.pixel(0, y));
    for (int x = 0; x < w; ++x) {
      // A cell may reach past the image's edge, so each pixel is checked before it is written.
      if (!AImage.Contains(ARect.Left + x, ARect.Top + y)) continue;
      const TColor32 s = src[x] | 0xFF000000u;
      TColor32& d = *AImage.Seek(ARect.Left + x, ARect.Top + y);
      TColor32 out = d & 0xFF000000u;
      for (int k = 0; k < 3; ++k) {
        const uint32_t dv = d >> (8 * k) & 0xFF, sv = s >> (8 * k) & 0xFF;
        // Multiplying by 32897 and shifting right by 23 divides by 255 without a division: 200
        // times 128 is 25600, which gives 100. The largest product, 255 times 255, still fits in
        // 32 bits. White in the tone leaves the cell as it is and black turns it black; the cell's
        // alpha is kept.
        out |= ((dv * sv * 32897u) >> 23) << (8 * k);
      }
      d = out;
    }
  }
}

bool TToneListView::CreatePopupForm() {
  return !FPopupForm && AdoptPresetPopup(*this, ShowTonePopup(this, FManager, PresetPopupProfile()));
}

bool TToneListView::DestroyPopupForm() {
  return ReleasePresetPopup(*this);
}

}  // namespace zv
