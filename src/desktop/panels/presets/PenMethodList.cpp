/*
 * Shows a borrowed brush list either whole or narrowed to one pen method type; in the type view a
 * list index and a manager index are different numbers. GetMngrIndex and GetTypeIndex translate
 * between them from the manager's current contents. Selecting sets the manager's current preset,
 * remembers the position for its type and reads the preset into the alias, and SaveAlias writes
 * the alias back. Inserting, appending and deleting mark the list modified and then select again.
 */
#include "panels/presets/PenMethodList.h"

#include "profile/AppProfile.h"
#include "panels/presets/PresetPopup.h"

#include <QPointer>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "files/FileText.h"
#include "pixels/ScaleImage.h"
#include "pixels/channel.h"

namespace zv {

std::function<bool(TPenMethodListView*)> TPenMethodListView::ShowPenMethodCreator;
std::function<bool(TPenMethodListView*)> TPenMethodListView::ShowPenMethodEditor;

// Counts the entries of the type up to and including i and subtracts one. With types {1, 2, 1} and
// type 1, index 2 gives 1; index 1, which holds another type, gives 0, the position of the nearest
// match before it. No match up to i gives -1.
int PenMethodTypeIndex(const std::vector<uint8_t>& types, uint8_t type, int i) {
  if (i < 0 || i >= int(types.size())) return -1;
  int n = 0;
  for (int j = 0; j <= i; ++j) n += types[size_t(j)] == type;
  return n - 1;
}

// Position k equal to the number of matches is the insertion slot just after the last one. With
// types {1, 2, 1, 3} and type 1, k = 1 gives 2, k = 2 gives 3, k = 3 falls back to the last index
// 3, and k = 4 gives -1.
int PenMethodMngrIndex(const std::vector<uint8_t>& types, uint8_t type, int k) {
  if (k < 0) return -1;
  const int n = int(types.size());
  int m = 0, last = -1, kth = -1;
  for (int j = 0; j < n; ++j)
    if (types[size_t(j)] == type) {
      if (m == k) kth = j;
      ++m;
      last = j;
    }
  if (k == m) return last < 0 ? -1 : last + 1;
  if (k < m) return kth;
  if (k < n) return n - 1;
  return -1;
}

TPenMethodListView::TPenMethodListView(QWidget* parent)
    : TzVListView(parent), FAliasParam(std::make_unique<TPaintParam>(pmPencil6)) {
  FSupportTypes = 767;
  SetListType(lvIconM);
}

TPenMethodListView::~TPenMethodListView() {
  FManager = nullptr;
}

// Built anew on each call, so an insertion or deletion can't leave it stale, at the cost of a walk
// over the whole list.
std::vector<uint8_t> TPenMethodListView::types() const {
  std::vector<uint8_t> t;
  if (!FManager) return t;
  t.reserve(size_t(FManager->count()));
  for (int i = 0; i < FManager->count(); ++i) t.push_back(GetMethodTypeOfMethod(*FManager->getObj(i)));
  return t;
}

int TPenMethodListView::GetTypeIndex(int mngrIndex) const {
  if (!FManager) return -1;
  return PenMethodTypeIndex(types(), FPenMtdType, mngrIndex);
}

int TPenMethodListView::GetMngrIndex(int k) const {
  if (!FManager) return -1;
  return PenMethodMngrIndex(types(), FPenMtdType, k);
}

CPenMethodObj* TPenMethodListView::GetPenMtdObjRef(int AIndex) const {
  if (!FManager || !IsValidIndex(AIndex)) return nullptr;
  return FManager->getObj(ShowAll() ? AIndex : GetMngrIndex(AIndex));
}

void TPenMethodListView::Attach(CPenMethodMngr* m, TStroke* stroke) {
  FManager = m;
  FStroke = stroke;
  Invalidate();
  UpdateDisplayPosition(true);
  if (OnChangeManager) OnChangeManager(this);
}

CPenMethodMngr* TPenMethodListView::Detach() {
  CPenMethodMngr* m = FManager;
  FManager = nullptr;
  FStroke = nullptr;
  Invalidate();
  UpdateDisplayPosition(true);
  return m;
}

void TPenMethodListView::SetShowAll(bool v) {
  FListViewType = v ? vtAll : vtByTypeVersion;
  UpdateDisplayPosition(true);
}

TPaintMode TPenMethodListView::PaintMode() const {
  return GetPaintModeOfMethodType(FPaintLevel, FPenMtdType);
}

void TPenMethodListView::setPenMtdType(TPenMethodType t) {
  if (t == FPenMtdType) return;
  FPenMtdType = t;
  if (OnChangePaintMode) OnChangePaintMode(this);
}

void TPenMethodListView::readAlias(CPenMethodObj* m) {
  if (!m) return;
  if (m->getShapeObj()) m->getShapeObj()->MakeRipmap();
  FAliasParam->Read(m, true);
}

// The type must change before SelectIndex is asked, since in the type view that looks up the
// position for the new type. A type without presets yields no object there, and the alias is then
// not read.
void TPenMethodListView::SetPaintMode(TPaintMode m) {
  FPaintLevel = GetPaintLevelOfMode(m);
  const uint8_t t = GetMethodTypeOfPaintMode(m);
  if (t != kNoMethodType) setPenMtdType(TPenMethodType(t));
  const int p = SelectIndex();
  if (CPenMethodObj* o = GetPenMtdObjRef(p)) {
    FAliasParam->Read(o, false);
    SetSelectIndex(p);
  }
  UpdateDisplayPosition(true);
  changed();
}

int TPenMethodListView::GetItemCount() const {
  if (!FManager) return 0;
  if (ShowAll()) return FManager->count();
  int n = 0;
  for (uint8_t t : types()) n += t == FPenMtdType;
  return n;
}

bool TPenMethodListView::IsValidIndex(int AIndex) const {
  if (!FManager) return false;
  if (ShowAll()) return FManager->isValid(AIndex);
  return AIndex >= 0 && AIndex < GetItemCount();
}

std::u16string TPenMethodListView::GetItemName(int AIndex) const {
  const CPenMethodObj* o = GetPenMtdObjRef(AIndex);
  return o ? fileUtf8ToUtf16(o->Name()) : std::u16string();
}

void TPenMethodListView::SetItemName(int AIndex, const std::u16string& AName) {
  CPenMethodObj* o = GetPenMtdObjRef(AIndex);
  if (!o) return;
  const std::string n = fileUtf16ToUtf8(AName);
  if (n == o->Name()) return;
  o->setName(n);
  SetModified(true);
  changed();
}

int TPenMethodListView::SelectIndex() const {
  if (!Has(lvcSelect) || !FManager) return -1;
  const int cur = FManager->getCurIndex();
  if (ShowAll()) return cur;
  const CPenMethodObj* o = FManager->getObj(cur);
  if (o && GetMethodTypeOfMethod(*o) == FPenMtdType) return GetTypeIndex(cur);
  // The remembered position may be stale after deletions: 4 remembered with 3 presets left gives
  // 0. A type without presets also gives 0, so callers have to check the result with IsValidIndex.
  const int remembered = FPenMtdIndexs[FPenMtdType];
  return remembered < GetItemCount() ? remembered : 0;
}

void TPenMethodListView::SetSelectIndex(int AIndex) {
  if (!IsValidIndex(AIndex) || FSelecting) return;
  // Callbacks fired below may call back into this method; the flag turns such calls away, and Done
  // clears it on each way out, exceptions included.
  FSelecting = true;
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{FSelecting};
  if (!Has(lvcSelect)) {
    changed();
    return;
  }
  if (!FManager) return;
  if (ShowAll()) {
    FManager->setCurIndex(AIndex);
    const uint8_t t = GetMethodTypeOfMethod(*FManager->getObj(AIndex));
    // The type indexes the 25 remembered positions, so the no-type value 255 must not get through.
    // Switching before the next line files the position under the new type.
    if (t != kNoMethodType) setPenMtdType(TPenMethodType(t));
    FPenMtdIndexs[FPenMtdType] = GetTypeIndex(AIndex);
  } else {
    FPenMtdIndexs[FPenMtdType] = AIndex;
    FManager->setCurIndex(GetMngrIndex(AIndex));
  }
  // Reading replaces what the alias held, so edits to it have to go through SaveAlias before
  // another preset is selected.
  readAlias(FManager->getCurObj());
  changed();
}

bool TPenMethodListView::CreateItem(bool Updt) {
  // The list may be destroyed while the creator runs; the pointer then turns null and the
  // selection is skipped.
  const QPointer<TPenMethodListView> alive(this);
  const bool r = ShowPenMethodCreator && ShowPenMethodCreator(this);
  if (alive) SelectItem(SelectIndex(), Updt);
  return r;
}

bool TPenMethodListView::EditItemValue(int) {
  // The editor is modal: the pop-up hosting this list may be gone when it returns.
  const QPointer<TPenMethodListView> alive(this);
  const bool r = ShowPenMethodEditor && ShowPenMethodEditor(this);
  if (alive) SelectItem(SelectIndex(), true);
  return r;
}

// Counts by the preset's own type, not the shown one, so the rule also holds when all presets are
// listed.
bool TPenMethodListView::CanDeleteItem(int Dst) {
  const CPenMethodObj* o = GetPenMtdObjRef(Dst);
  if (!o) return false;
  const uint8_t t = GetMethodTypeOfMethod(*o);
  int same = 0;
  for (uint8_t u : types()) same += u == t;
  return same > 1;  // the last preset of a type stays
}

bool TPenMethodListView::DeleteItem(int Dst, bool Updt) {
  if (!CanDeleteItem(Dst)) return false;
  const int s = SelectIndex();
  const bool ok = FManager->deleteMethod(ShowAll() ? Dst : GetMngrIndex(Dst));
  if (ok) {
    SetModified(true);
    // Removing an entry before the selected one shifts it down: selected 3, deleted 1, select 2.
    // Otherwise the index stays unless it ran past the end: with 5 entries, deleting the selected
    // 4 selects 3.
    SelectItem(Dst < s ? s - 1 : std::min(s, GetItemCount() - 1), Updt);
  }
  return ok;
}

bool TPenMethodListView::DuplicateItem(TzVListView* DstView, int Dst, int Src, bool Updt) {
  if (!IsValidIndex(Src)) return false;
  auto* d = dynamic_cast<TPenMethodListView*>(DstView);
  if (!d) throw std::bad_cast();
  if (!d->CanDuplicateItem(Dst, this, Src)) return false;
  auto copy = std::make_unique<CPenMethodObj>();
  if (!copy->copy(*GetPenMtdObjRef(Src))) return false;
  // Dst counts in the target's view, while InsertItem takes a manager index in both views.
  if (!d->ShowAll()) Dst = d->GetMngrIndex(Dst);
  return d->InsertItem(Dst, std::move(copy), Updt);
}

bool TPenMethodListView::InsertItem(int AIndex, std::unique_ptr<CPenMethodObj> Item, bool Updt) {
  if (!FManager || !Item) return false;
  if (ShowAll() && !FManager->isValid(AIndex)) return AppendItem(std::move(Item), Updt);
  if (FManager->insertMethod(AIndex, std::move(Item)) != AIndex) return false;
  SetModified(true);
  SelectItem(ShowAll() ? AIndex : GetTypeIndex(AIndex), Updt);
  return true;
}

bool TPenMethodListView::AppendItem(std::unique_ptr<CPenMethodObj> Item, bool Updt) {
  if (!FManager || !Item) return false;
  // The count before appending is the list index of the new last entry.
  const int n = GetItemCount();
  if (FManager->appendMethod(std::move(Item)) < 0) return false;
  Invalidate();
  SetModified(true);
  SelectItem(n, Updt);
  return true;
}

bool TPenMethodListView::Modified() const {
  return FManager ? FManager->Modified() : TzVListView::Modified();
}

void TPenMethodListView::SetModified(bool v) {
  if (FManager)
    FManager->setModified(v);
  else
    TzVListView::SetModified(v);
}

// Also returns true when there is no preset to write to.
bool TPenMethodListView::SaveAlias() {
  if (!FManager) return true;
  if (CPenMethodObj* o = FManager->getCurObj()) {
    FAliasParam->Write(o);
    SetModified(true);
    changed();
  }
  return true;
}

void TPenMethodListView::DrawPreviewIcon(TMemoryGraphic& AImage, const TRect& ARect, int AIndex,
                                         TListViewItemStatus) {
  const CPenMethodObj* o = GetPenMtdObjRef(AIndex);
  if (!o || ARect.Right <= ARect.Left || ARect.Bottom <= ARect.Top) return;
  // The icon passes through a throwaway set, so drawing leaves the alias alone.
  TPaintParam tmp(pmPencil6);
  tmp.SetIconImage(o->getOrgIconTC());
  const TMTC* icon = tmp.IconImage();
  if (!icon) return;
  const int32_t W = ARect.Right - ARect.Left, H = ARect.Bottom - ARect.Top;
  TMTC fitted(W, H);
  if (!fitted.isEnable() || !fitImageInto(fitted, *icon, false, 0)) return;
  std::vector<TColor32> px(size_t(W) * size_t(H));
  for (int32_t y = 0; y < H; ++y) std::memcpy(px.data() + size_t(y) * size_t(W), fitted.seek(0, y), size_t(W) * 4);
  AImage.Copy(ARect.Left, ARect.Top, W, H, px.data(), 0, 0, W, H);
  AImage.FillRectangle(ARect, AImage.Color(), BlendKeep, BlendReplace);
}

bool TPenMethodListView::CreatePopupForm() {
  // A pop-up that is already open stops the evaluation before a second one is made.
  return !FPopupForm && AdoptPresetPopup(*this, ShowPenMethodPopup(this, FManager, PresetPopupProfile()));
}

bool TPenMethodListView::DestroyPopupForm() {
  return ReleasePresetPopup(*this);
}

}  // namespace zv
