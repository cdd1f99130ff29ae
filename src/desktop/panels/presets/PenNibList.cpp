/*
 * Shows a borrowed nib list, optionally with the alias, a nib the view owns itself, as an extra
 * row 0. While that row is shown, each nib's list index is one above its manager index.
 * FAliasSelected tells whether the alias or the manager's current nib is the selection, and
 * GetSelectItemRef falls back to the alias when there is no other. Each valid selection ends in
 * DoChange; insertions and deletions also mark the manager modified.
 */
#include "panels/presets/PenNibList.h"

#include "profile/AppProfile.h"
#include "panels/presets/PresetPopup.h"

#include <QPointer>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "ui/ShapeImage.h"
#include "platform/Texts.h"

namespace zv {

std::function<bool(TPenNibListView*, const CPenShapeObj*)> TPenNibListView::ShowPenNibCreator;
std::function<bool(TPenNibListView*)> TPenNibListView::ShowPenNibEditor;

// The radius that fits is half the shorter side less 1.5, and only a tip larger than that is
// labelled, with its diameter. In a 32 by 32 cell 14.5 fits: radius 20 gives "40", radius 10 gives
// an empty string.
std::u16string NibSizeLabel(int w, int h, float realRadius) {
  const float r = float(std::min(w, h)) / 2 - 1.5f;
  if (r < 1 || realRadius <= 0 || r / realRadius >= 1) return {};
  char b[32];
  std::snprintf(b, sizeof b, "%1.0f", double(realRadius) * 2);
  return std::u16string(b, b + std::strlen(b));
}

TPenNibListView::TPenNibListView(QWidget* parent)
    : TzVListView(parent), FAlias(std::make_unique<CPenShapeObj>()), FNibWork(Theme3DFace) {
  FSupportTypes = 694;
  SetListType(lvIconM);
}

TPenNibListView::~TPenNibListView() {
  FManager = nullptr;
}

void TPenNibListView::Attach(CPenShapeMngr* m) {
  if (!m) return;
  FManager = m;
  // Without a valid current nib the alias counts as selected, and SelectIndex gives -1.
  FAliasSelected = !m->isValidEx(m->getCurIndex());
  Invalidate();
  UpdateDisplayPosition(true);
  if (OnChangeManager) OnChangeManager(this);
}

CPenShapeMngr* TPenNibListView::Detach() {
  CPenShapeMngr* m = FManager;
  FManager = nullptr;
  Invalidate();
  UpdateDisplayPosition(true);
  return m;
}

void TPenNibListView::SetUseAlias(bool v) {
  if (v == FUseAlias) return;
  // The index is taken before the flag changes, as the extra row shifts the list by one: nib 2
  // becomes 3 when the alias appears and 2 again when it goes. With nothing selected, -1 becomes
  // 0, the alias row.
  const int s = SelectIndex();
  FUseAlias = v;
  FAliasSelected = false;
  if (FManager) SetSelectIndex(v ? s + 1 : s - 1);
  Invalidate();
}

int TPenNibListView::GetItemCount() const {
  return (FUseAlias ? 1 : 0) + (FManager ? FManager->count() : 0);
}

bool TPenNibListView::IsValidIndex(int AIndex) const {
  if (FUseAlias && AIndex == 0) return true;
  if (!FManager) return false;
  // With the alias row shown, -1 passes too, so a valid index does not promise an object;
  // DuplicateItem and DrawPreviewIcon still test the pointer.
  if (FUseAlias) return AIndex == -1 || FManager->isValid(AIndex - 1);
  return FManager->isValid(AIndex);
}

TListViewItemTypes TPenNibListView::GetItemType(int AIndex) const {
  if (FUseAlias && AIndex == 0) return lviAllFlags;
  return LviType(lviFixedName);
}

std::u16string TPenNibListView::GetItemName(int AIndex) const {
  if (!FManager) return shownText16("(undefined)");
  const CPenShapeObj* n = GetItemRef(AIndex);
  if (!n) return {};
  char b[64];
  // A diameter of 12.5 and a minimum of 0.25 read "12.5px 25%".
  std::snprintf(b, sizeof b, "%0.4gpx %0.0f%%", double(n->RealDiameter()), double(n->getRadiusMinSingle()) * 100);
  return std::u16string(b, b + std::strlen(b));
}

CPenShapeObj* TPenNibListView::GetItemRef(int AIndex) const {
  if (FUseAlias && AIndex == 0) return FAlias.get();
  if (!FManager) return nullptr;
  return FManager->getObj(mngrIndex(AIndex));
}

void TPenNibListView::SetItem(int AIndex, const CPenShapeObj& Item) {
  if (CPenShapeObj* n = GetItemRef(AIndex)) n->copy(Item);
}

CPenShapeObj* TPenNibListView::GetSelectItemRef() const {
  if (Has(lvcSelect) && !FAliasSelected && FManager && FManager->getCurObj()) return FManager->getCurObj();
  return FAlias.get();
}

void TPenNibListView::SetAlias(const CPenShapeObj& Item, bool Select) {
  FAlias->copy(Item);
  // SetSelectIndex ends in DoChange itself, so either branch notifies once.
  if (Select && FUseAlias)
    SetSelectIndex(0);
  else
    DoChange();
  Invalidate();
}

int TPenNibListView::SelectIndex() const {
  if (!Has(lvcSelect) || FAliasSelected || !FManager) return -1;
  return FManager->getCurIndex() + (FUseAlias ? 1 : 0);
}

// Picking the alias leaves the manager's current index alone. In a view without lvcSelect, a valid
// pick selects the alias if its row is shown.
void TPenNibListView::SetSelectIndex(int v) {
  if (!IsValidIndex(v)) return;
  if (Has(lvcSelect)) {
    if (FUseAlias) {
      FAliasSelected = v == 0;
      if (v != 0 && FManager) FManager->setCurIndex(v - 1);
    } else if (FManager) {
      FManager->setCurIndexEx(v);
    }
  } else if (FUseAlias) {
    FAliasSelected = true;
  }
  DoChange();
}

bool TPenNibListView::AppendItem(std::unique_ptr<CPenShapeObj> Item, bool Updt) {
  if (!FManager || !Item) return false;
  const int idx = FManager->appendShape(std::move(Item));
  if (idx < 0) return false;
  Invalidate();
  SetModified(true);
  SelectItem(idx + (FUseAlias ? 1 : 0), Updt);
  return true;
}

bool TPenNibListView::InsertItem(int AIndex, std::unique_ptr<CPenShapeObj> Item, bool Updt) {
  if (!FManager || !Item) return false;
  if (!IsValidIndex(AIndex)) return AppendItem(std::move(Item), Updt);
  // Row 0 belongs to the alias, so nothing may be inserted before it.
  if (GetItemType(AIndex) & LviType(lviFixedIndex)) return false;
  if (FManager->insertShape(mngrIndex(AIndex), std::move(Item)) < 0) return false;
  SetModified(true);
  SelectItem(AIndex, Updt);
  return true;
}

bool TPenNibListView::CreateItem(bool Updt) {
  return CreateItem(nullptr, Updt);
}

bool TPenNibListView::CreateItem(const CPenShapeObj* CopyObj, bool Updt) {
  const QPointer<TPenNibListView> alive(this);
  const bool r = ShowPenNibCreator && ShowPenNibCreator(this, CopyObj);
  if (alive) SelectItem(SelectIndex(), Updt);
  return r;
}

bool TPenNibListView::EditItemValue(int) {
  // The editor is modal: the pop-up hosting this list may be gone when it returns.
  const QPointer<TPenNibListView> alive(this);
  const bool r = ShowPenNibEditor && ShowPenNibEditor(this);
  if (alive) SelectItem(SelectIndex(), true);
  return r;
}

// At least one nib has to remain, and the alias row does not count as one: the alias plus one nib
// is 2 rows and is refused. Passing the test also means a manager is attached, which DeleteItem
// relies on.
bool TPenNibListView::CanDeleteItem(int Dst) {
  return TzVListView::CanDeleteItem(Dst) && GetItemCount() > (FUseAlias ? 2 : 1);
}

bool TPenNibListView::DeleteItem(int Dst, bool) {
  if (!CanDeleteItem(Dst)) return false;
  // Called while the nib still exists, so a listener can let go of it; it also runs when the
  // deletion then fails.
  if (OnDeletion) OnDeletion(this);
  const bool ok = FManager->deleteShape(mngrIndex(Dst));
  if (ok) {
    SetModified(true);
    // No neighbour takes over the selection: the current index is set to -1.
    FManager->setCurIndexEx(-1);
    Invalidate();
    DrawItems(true);
  }
  return ok;
}

bool TPenNibListView::DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) {
  if (!IsValidIndex(Src)) return false;
  auto* d = dynamic_cast<TPenNibListView*>(DstView);
  if (!d) throw std::bad_cast();
  if (!d->CanDuplicateItem(Dst, this, Src)) return false;
  const CPenShapeObj* src = GetItemRef(Src);
  auto copy = std::make_unique<CPenShapeObj>();
  if (!src || !copy->copy(*src)) return false;
  return d->InsertItem(Dst, std::move(copy), Updt);
}

bool TPenNibListView::Modified() const {
  return FManager ? FManager->Modified() : TzVListView::Modified();
}

void TPenNibListView::SetModified(bool v) {
  if (FManager)
    FManager->setModified(v);
  else
    TzVListView::SetModified(v);
}

void TPenNibListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex,
                                      TListViewItemStatus State) {
  CPenShapeObj* nib = IsValidIndex(AIndex) ? GetItemRef(AIndex) : nullptr;
  if (!nib) return;
  const int w = ARect.Right - ARect.Left, h = ARect.Bottom - ARect.Top;
  const float r = float(std::min(w, h)) / 2 - 1.5f;
  // Cells whose shorter side is under 5 pixels are left undrawn.
  if (r < 1) return;
  TMemoryGraphic normal, selected;
  if (!MakeNibIcons(*nib, w, h, normal, selected, ThemeNibIconColors())) return;
  const bool sel = UseSelectPreview && (State & (LviState(lviSelect) | LviState(lviDragTarget)));
  TMemoryGraphic& icon = sel ? selected : normal;
  FNibWork.SetSize(w, h);
  FNibWork.Copy(0, 0, w, h, icon.Bits(), 0, 0, w, h);
  const std::u16string label = NibSizeLabel(w, h, nib->RealRadius());
  if (!label.empty()) {
    // The tip is larger than the cell: its diameter in the bottom-right corner.
    const QFont f = font();
    TRect t{0, 0, w, h};
    // DT_CALCRECT only measures the text; it is drawn once its backing is laid.
    FNibWork.DrawText(label, t, &f, WithAlpha(ThemeWindowText, 255), uint32_t(DT_CALCRECT) | uint32_t(DT_SINGLELINE) | DT_NOPREFIX);
    const int tw = t.Right - t.Left, th = t.Bottom - t.Top;
    // Moves the measured box one pixel off the right and bottom edges: text of 16 by 12 in a 40 by
    // 40 cell gives 23, 27, 39, 39, and an ellipse centred on 30.5, 32.5 with radii 9 and 6.
    t = {w - tw - 1, h - th - 1, w - 1, h - 1};
    FNibWork.FillEllipse({float(t.Left + t.Right) / 2 - 0.5f, float(t.Top + t.Bottom) / 2 - 0.5f},
                         {float(tw) / 2 + 1, float(th) / 2}, 0, WithAlpha(ThemeWindow, 204), BlendLinear,
                         BlendKeep);
    FNibWork.DrawText(label, t, &f, WithAlpha(ThemeWindowText, 255), uint32_t(DT_SINGLELINE) | uint32_t(DT_VCENTER) | DT_NOPREFIX);
  }
  // The frame comes last because the ellipse can reach the outermost pixels and would cover it.
  if (sel) {
    const TColor32 hl = WithAlpha(ThemeHighlight, 255);
    FNibWork.FillRectangle({0, 0, w, 1}, hl, BlendReplace, BlendKeep);
    FNibWork.FillRectangle({0, h - 1, w, h}, hl, BlendReplace, BlendKeep);
    FNibWork.FillRectangle({0, 0, 1, h}, hl, BlendReplace, BlendKeep);
    FNibWork.FillRectangle({w - 1, 0, w, h}, hl, BlendReplace, BlendKeep);
  }
  AImage.Copy(ARect.Left, ARect.Top, w, h, FNibWork.Bits(), 0, 0, w, h);
}

bool TPenNibListView::CreatePopupForm() {
  // The open pop-up is tested first, so a second one is not built while it exists.
  return !FPopupForm &&
         AdoptPresetPopup(*this, ShowPenNibPopup(this, FManager, FAlias.get(), SelectIndex(), PresetPopupProfile()));
}

bool TPenNibListView::DestroyPopupForm() {
  return ReleasePresetPopup(*this);
}

}  // namespace zv
