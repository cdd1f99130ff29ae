/*
 * Shows the gradients of a CGradMngr and passes edits on to it; the list keeps only a plain
 * pointer, set by Attach and given back by Detach. Editing methods change the manager first, then
 * repaint or reselect, and report through DoChange or SelectItem. A gradient is drawn with its own
 * attributes when enbAttr is set and with the set's common ones otherwise. The FCommon fields are
 * this list's copy of the common attributes, used while no manager is attached. Special entries of
 * the manager are protected by the item type and the Can methods.
 */
#include "panels/colour/GradientListView.h"
#include "ui/ShownText.h"

#include <QPointer>

#include "panels/presets/PresetPopup.h"
#include "platform/Notice.h"

namespace zv {

TGradientListView::TGradientListView(QWidget* parent) : TzVListView(parent) {
  FUseCheckBoard = true;
  FSupportTypes = 1023;
  SetListType(lvIconM);
}

TGradientListView::~TGradientListView() { OnChangeManager = nullptr; }

// Updates the base list's last index alone: the qualified call bypasses this class's
// SetSelectIndex, so the manager's current gradient is not touched, and OnChange is taken away so
// that the owner hears nothing.
void TGradientListView::setLastIndexQuietly(int v) {
  auto keep = std::move(OnChange);
  OnChange = nullptr;
  if (TzVListView::IsValidIndex(v)) TzVListView::SetSelectIndex(v);
  OnChange = std::move(keep);
}

// A list without selection starts at index 0, the others at the manager's current gradient.
// OnChangeManager comes last, when the list already shows the new set. A null manager leaves the
// common attributes as they were.
void TGradientListView::Attach(CGradMngr* m) {
  FManager = m;
  setLastIndexQuietly(Has(lvcSelect) ? SelectIndex() : 0);
  Invalidate();
  if (FManager) {
    SGradAttr a;
    FManager->GetCommonAttr(a);
    SetCommonAttr(a);
  }
  UpdateDisplayPosition(true);
  if (OnChangeManager) OnChangeManager(this);
}

CGradMngr* TGradientListView::Detach() {
  CGradMngr* m = FManager;
  FManager = nullptr;
  Invalidate();
  UpdateDisplayPosition(true);
  return m;
}

SGradAttr TGradientListView::ownCommonAttr() const {
  return {0, uint8_t(FCommonType), uint8_t(FCommonRound ? gmReturn : gmNormal),
          uint8_t(FCommonInfinity ? grEndless : grTimes), FCommonRepeat};
}

SGradAttr TGradientListView::CommonAttr() const {
  // Every list of a set shows the set's common attributes: another list, or the editor,
  // may have changed them since this one stored its own.
  if (FManager) {
    SGradAttr a;
    FManager->GetCommonAttr(a);
    // Common attributes belong to no single gradient, so the flag for own attributes is cleared.
    a.enbAttr = 0;
    return a;
  }
  return ownCommonAttr();
}

// Brings the values into the forms the list knows before the manager gets them: an unknown type
// becomes gtStandard, any map but gmReturn becomes gmNormal, and any repeat but grEndless becomes
// grTimes.
void TGradientListView::SetCommonAttr(const SGradAttr& a) {
  FCommonType = a.gradType < gtMaxNum ? TGradientType(a.gradType) : gtStandard;
  FCommonRound = a.gradMap == gmReturn;
  FCommonInfinity = a.gradRep == grEndless;
  FCommonRepeat = a.gradRepCnt;
  if (FManager) FManager->SetCommonAttr(ownCommonAttr());
  Invalidate();
  DrawItems(true);
  DoChange();
}

SGradAttr TGradientListView::AliasAttr() const {
  if (const CGradObj* g = AliasRef()) return g->attr;
  SGradAttr a;
  InitGradAttr(a);
  return a;
}

void TGradientListView::SetAliasAttr(const SGradAttr& a) {
  CGradObj* sel = GetSelectItemRef();
  CGradObj* alias = AliasRef();
  if (!sel || !alias) return;
  if (!FManager->changeModGradAttr(a, true)) {
    notice().showWarning(trStd("The operation failed."));
    return;
  }
  if (a.enbAttr) {
    // The alias is fetched again after the change, so the selected gradient takes the attributes
    // as the manager left them.
    sel->copyGradAttr(AliasRef()->attr);
    Invalidate();
    DrawItems(true);
    DoChange();
  } else {
    // Without own attributes the values apply to the whole set, so they become the common ones
    // too; SetCommonAttr also repaints and reports the change.
    sel->copyGradAttr(a);
    SetCommonAttr(a);
  }
}

void TGradientListView::SetItem(int i, const CGradObj& item) {
  if (!IsValidIndex(i)) return;
  // Copies into the existing object, so pointers to that gradient stay valid.
  FManager->getGrad(i)->copy(item);
  SetModified(true);
  DoChange();
}

CGradObj* TGradientListView::GetSelectItemRef() const {
  return FManager && Has(lvcSelect) ? FManager->getActiveGrad() : nullptr;
}

std::u16string TGradientListView::GetItemName(int i) const {
  const CGradObj* g = GetItemRef(i);
  return g ? g->getColorSlotGroup()->getName() : std::u16string();
}

void TGradientListView::SetItemName(int i, const std::u16string& name) {
  CGradObj* g = GetItemRef(i);
  // An unchanged name returns early, so the set is not marked as modified for nothing.
  if (!g || (GetItemType(i) & LviType(lviFixedName)) || g->getColorSlotGroup()->getName() == name) return;
  g->getColorSlotGroup()->setName(name);
  SetModified(true);
  DoChange();
}

// A special entry has every restriction. The last entry of a set that has a special gradient is at
// least fixed in its place.
TListViewItemTypes TGradientListView::GetItemType(int i) const {
  if (!FManager || FManager->isSpecialIdx(i)) return lviAllFlags;
  if (FManager->hasSpecialGrad() && FManager->count() <= 1) return LviType(lviFixedIndex);
  return 0;
}

int TGradientListView::SelectIndex() const { return FManager && Has(lvcSelect) ? FManager->getCurIndex() : -1; }

// The manager's current gradient is set before its working copy is renewed, and both before the
// base class reports the change, so that handlers see the new selection.
void TGradientListView::SetSelectIndex(int v) {
  if (!IsValidIndex(v)) return;
  if (Has(lvcSelect)) FManager->setCurGrad(v);
  FManager->makeModifiedGrad();
  TzVListView::SetSelectIndex(v);  // the last index, and the change
  if (OnSelectionApplied) OnSelectionApplied();
}

bool TGradientListView::AppendItem(std::unique_ptr<CGradObj> item, bool Updt) {
  if (!FManager) return false;
  const int i = FManager->appendGrad(std::move(item));
  if (i < 0) return false;
  Invalidate();
  SetModified(true);
  SelectItem(i, Updt);
  return true;
}

bool TGradientListView::InsertItem(int i, std::unique_ptr<CGradObj> item, bool Updt) {
  if (!FManager) return false;
  // An index outside the list, such as -1 or the item count, means the end of the list.
  if (!IsValidIndex(i)) return AppendItem(std::move(item), Updt);
  if (GetItemType(i) & LviType(lviFixedIndex)) return false;
  if (FManager->insertGrad(i, std::move(item)) < 0) return false;
  SetModified(true);
  SelectItem(i, Updt);
  return true;
}

bool TGradientListView::CanMoveItem(int Dst, int Src) {
  return TzVListView::CanMoveItem(Dst, Src) && !(FManager && FManager->isSpecialIdx(Dst));
}

bool TGradientListView::CanInsertItem(int Dst, TzVListView* SrcView, int Src) {
  return TzVListView::CanInsertItem(Dst, SrcView, Src) && !(FManager && FManager->isSpecialIdx(Dst));
}

// At least one gradient remains in the set, and a special one cannot be deleted.
bool TGradientListView::CanDeleteItem(int Dst) {
  return TzVListView::CanDeleteItem(Dst) && GetItemCount() > 1 && !FManager->isSpecialIdx(Dst);
}

bool TGradientListView::DeleteItem(int Dst, bool Updt) {
  if (!CanDeleteItem(Dst)) return false;
  const int s = SelectIndex();
  if (!FManager->deleteGrad(Dst)) return false;
  SetModified(true);
  // Keeps the same gradient selected where possible: with 4 selected, deleting 2 selects 3.
  // Deleting the selected last one of five selects the new last, min(4, 3) = 3.
  SelectItem(Dst < s ? s - 1 : std::min(s, GetItemCount() - 1), Updt);
  return true;
}

bool TGradientListView::DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) {
  auto* dst = dynamic_cast<TGradientListView*>(DstView);
  if (!dst || !IsValidIndex(Src) || !dst->CanDuplicateItem(Dst, this, Src)) return false;
  // The target list receives a copy of its own, so the source stays unchanged even when both lists
  // are the same.
  return dst->InsertItem(Dst, std::make_unique<CGradObj>(*GetItemRef(Src)), Updt);
}

bool TGradientListView::CreateItem(bool Updt) {
  // The editor is modal: the pop-up hosting this list may be gone when it returns.
  const QPointer<TGradientListView> alive(this);
  const bool ok = RunEditor && RunEditor(this, true);
  // Selects the current entry again even after a cancelled editor, since the set may have changed
  // meanwhile.
  if (alive) SelectItem(SelectIndex(), Updt);
  return ok;
}

bool TGradientListView::EditItemValue(int) {
  const QPointer<TGradientListView> alive(this);
  const bool ok = RunEditor && RunEditor(this, false);
  if (alive) SelectItem(SelectIndex(), true);
  return ok;
}

void TGradientListView::SetSupportCommand(TListViewCommandTypes c) {
  if (c == SupportCommand()) return;
  TzVListView::SetSupportCommand(c);
  FBorder = FPadding = true;
  FHilight = Has(lvcSelect);
  DrawItems(true);
}

// While a manager is attached the flag lives there, so lists that share a set agree on it.
void TGradientListView::SetModified(bool v) {
  if (FManager)
    FManager->setModified(v);
  else
    TzVListView::SetModified(v);
}

bool TGradientListView::SetColor(uint32_t Foreground, uint32_t BackGround) {
  if (!FManager || GetItemCount() == 0) return false;
  // The slots keep red in the low byte.
  const auto slotColour = [](uint32_t c) { return ((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)) | 0xFF000000u; };
  // slotColour swaps the lowest and third bytes and makes the colour opaque: 0x112233 becomes
  // 0xFF332211.
  for (int i = 0; i < GetItemCount(); ++i)
    FManager->getGrad(i)->getColorSlotGroup()->setColors(slotColour(Foreground), slotColour(BackGround));
  FManager->makeModifiedGrad();
  Invalidate();
  DrawItems(true);
  DoChange();
  return true;
}

void TGradientListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex, TListViewItemStatus) {
  const CGradObj* g = GetItemRef(AIndex);
  if (!g) return;
  const int w = ARect.Right - ARect.Left, h = ARect.Bottom - ARect.Top;
  if (w < 1 || h < 1) return;
  if (!FWork.Resize(w, h)) return;
  FWork.fillAll(0);
  // Works on a copy, so putting in the common attributes for the drawing does not alter the set. A
  // special gradient is drawn with the common ones even if its own are enabled.
  CGradObj shown(*g);
  if (!g->attr.enbAttr || FManager->isSpecialIdx(AIndex)) shown.copyGradAttr(CommonAttr());
  if (!DrawGradientPreview(FWork, shown)) return;
  AImage.Copy(ARect.Left, ARect.Top, w, h, reinterpret_cast<const TColor32*>(FWork.pixel(0, 0)), 0, 0, w, h);
}

bool TGradientListView::CreatePopupForm() {
  // A pop-up that is already open is kept, and the call returns false.
  return !FPopupForm && AdoptPresetPopup(*this, ShowGradientPopup(this, FManager, PresetPopupProfile()));
}

bool TGradientListView::DestroyPopupForm() {
  return ReleasePresetPopup(*this);
}

}  // namespace zv
