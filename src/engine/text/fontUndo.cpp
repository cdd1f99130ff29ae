/*
 * Records edits of a character list as steps and plays them back in either direction. A push adds
 * a step to FUndoList or lengthens the newest one when the edit carries on from it. Undo and Redo
 * take a step off the back of one stack, apply it to the list and put it on the other.
 * FOldEditType, the kind last pushed, decides whether the next push may merge, and both calls
 * reset it so that a later edit does not join an older run.
 */
#include "text/fontUndo.h"

#include <algorithm>

namespace zv {

namespace {
std::unique_ptr<TEditTextData> copyOfTextData(const TEditTextData& d) {
  auto c = std::make_unique<TEditTextData>();
  c->copy(d);
  return c;
}
// Relies on the order of TEditType: a new style kind must stand between etChangeFont and
// etChangeAlign, or undo and redo will pass over it.
bool isStyleKind(TEditType et) {
  return et >= etChangeFont && et <= etChangeAlign;
}
}  // namespace

// Folds typed and IME input into etAdd, so that undoStep and redoStep need one case for both;
// kinds past etChangeAlign become etNone.
void TTextUndoDataList::setEditType(TEditType v) {
  if (v == etAdd || v == etAddFromIme)
    FEditType = etAdd;
  else if (v >= etBackSpace && v <= etChangeAlign)
    FEditType = v;
  else
    FEditType = etNone;
}

bool TTextUndoDataList::removeData(int32_t idx, std::unique_ptr<TEditTextData>* out) {
  if (idx < 0 || idx >= int32_t(items.size())) return false;
  if (out) *out = std::move(items[size_t(idx)]);
  items.erase(items.begin() + idx);
  return true;
}

bool TTextUndoMngr::pushUndo(const TEditTextData& data, int32_t curIdx, TEditType et, TTextUndoType ut) {
  FRedoList.clear();
  if (et > etChangeAlign) return false;
  auto c = copyOfTextData(data);
  // The test is on the raw kind, which FOldEditType keeps and the step's FEditType does not, so
  // IME input does not join a run of typed characters.
  if (!FUndoList.empty() && et == FOldEditType) {
    TTextUndoDataList& last = *FUndoList.back();
    bool merge = false;
    // Backspaces walk down: removing 4, 3 and 2 gives FStartIndex 4 and FEndIndex 2, with the
    // items in that order. Typing walks up by one, while repeated deletes stay at one index, since
    // the text closes up behind them.
    if (et == etBackSpace)
      merge = last.FEndIndex == curIdx + 1;
    else if (et == etAdd || et == etAddFromIme)
      merge = curIdx == last.FEndIndex + 1;
    else
      merge = last.FEndIndex == curIdx;
    if (merge) {
      last.items.push_back(std::move(c));
      last.FEndIndex = curIdx;
      FOldEditType = et;
      return true;
    }
  }
  if (FUndoList.size() >= kMaxSteps) FUndoList.erase(FUndoList.begin());
  auto s = std::make_unique<TTextUndoDataList>();
  s->items.push_back(std::move(c));
  s->setEditType(et);
  s->FUndoType = ut;
  s->FStartIndex = s->FEndIndex = curIdx;
  FUndoList.push_back(std::move(s));
  FOldEditType = et;
  return true;
}

bool TTextUndoMngr::pushUndo(const TFontList& list, int32_t sIdx, int32_t eIdx, TEditType et) {
  if (sIdx < 0 || eIdx < 0 || sIdx >= list.count() || eIdx >= list.count() || !isStyleKind(et)) return false;
  if (!FUndoList.empty()) {
    const TTextUndoDataList& last = *FUndoList.back();
    // A repeat on the same range keeps the first copies: sizes 14 and 16 set in turn over 12 leave
    // one step, which goes back to 12. The push must therefore come before the change.
    if (last.FEditType == et && et == FOldEditType && last.FStartIndex == sIdx && last.FEndIndex == eIdx)
      return true;
  }
  FRedoList.clear();
  if (FUndoList.size() >= kMaxSteps) FUndoList.erase(FUndoList.begin());
  auto s = std::make_unique<TTextUndoDataList>();
  for (int32_t i = sIdx; i <= eIdx; ++i) s->items.push_back(copyOfTextData(*list.get(i)));
  s->setEditType(et);
  s->FStartIndex = sIdx;
  s->FEndIndex = eIdx;
  s->FAlign = list.FAlign;
  s->FVert = list.FVert;
  FUndoList.push_back(std::move(s));
  FOldEditType = et;
  return true;
}

void TTextUndoMngr::swapStyle(TTextUndoDataList& s, TFontList& list) {
  // Exchanges rather than copies: afterwards the step holds what the list had, so the same call
  // serves both undo and redo.
  for (int32_t i = s.FStartIndex, k = 0; i <= s.FEndIndex && i < list.count() && k < int32_t(s.items.size());
       ++i, ++k)
    s.items[size_t(k)] = list.replaceData(i, std::move(s.items[size_t(k)]));
  std::swap(s.FAlign, list.FAlign);
  std::swap(s.FVert, list.FVert);
}

// Steps move characters in and out of the list as copies, so a step can be undone
// and redone any number of times.
void TTextUndoMngr::undoStep(TTextUndoDataList& s, TFontList& list, int32_t& curIdx) {
  const int32_t n = int32_t(s.items.size());
  switch (s.FEditType) {
    case etAdd:
      // Goes from the top down, since each removal shifts the characters above it.
      for (int32_t i = s.FEndIndex; i >= s.FStartIndex; --i)
        if (i >= 0 && i < list.count()) list.extract(i);
      curIdx = s.FStartIndex;
      break;
    case etBackSpace:
      for (int32_t p = s.FEndIndex; p <= s.FStartIndex; ++p) {
        // The items run from the highest index down, so they are read backwards: with start 4 and
        // end 2, p = 2 takes item 2 and p = 4 takes item 0.
        const int32_t k = s.FStartIndex - p;
        if (k >= 0 && k < n && p >= 0 && p <= list.count()) list.insert(p, copyOfTextData(*s.items[size_t(k)]));
      }
      curIdx = s.FStartIndex + 1;
      break;
    case etDelete:
      for (int32_t k = 0; k < n; ++k)
        if (s.FStartIndex + k <= list.count()) list.insert(s.FStartIndex + k, copyOfTextData(*s.items[size_t(k)]));
      curIdx = s.FStartIndex + n;
      break;
    default:
      if (isStyleKind(s.FEditType)) {
        swapStyle(s, list);
        curIdx = s.FEndIndex + 1;
      }
  }
}

void TTextUndoMngr::redoStep(TTextUndoDataList& s, TFontList& list, int32_t& curIdx) {
  const int32_t n = int32_t(s.items.size());
  switch (s.FEditType) {
    case etAdd:
      for (int32_t k = 0; k < n; ++k)
        if (s.FStartIndex + k <= list.count()) list.insert(s.FStartIndex + k, copyOfTextData(*s.items[size_t(k)]));
      curIdx = s.FEndIndex + 1;
      break;
    case etBackSpace:
      // The gap closes after each removal, so one index serves for all: start 4 and end 2 remove
      // three characters at 2.
      for (int32_t k = 0; k < s.FStartIndex - s.FEndIndex + 1; ++k)
        if (s.FEndIndex >= 0 && s.FEndIndex < list.count()) list.extract(s.FEndIndex);
      // The caret goes where the backspaces left it; their first index lies past the
      // characters they removed.
      curIdx = s.FEndIndex;
      break;
    case etDelete:
      for (int32_t k = 0; k < n; ++k)
        if (s.FStartIndex >= 0 && s.FStartIndex < list.count()) list.extract(s.FStartIndex);
      curIdx = s.FStartIndex;
      break;
    default:
      if (isStyleKind(s.FEditType)) {
        swapStyle(s, list);
        curIdx = s.FEndIndex + 1;
      }
  }
}

bool TTextUndoMngr::Undo(TFontList& list, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx) {
  if (FUndoList.empty()) return true;
  FOldEditType = etNone;
  curIdx = 0;
  auto s = std::move(FUndoList.back());
  FUndoList.pop_back();
  sIdx = eIdx = -1;
  if (s->FEditType == etDelete) {
    sIdx = s->FStartIndex;
    eIdx = s->FStartIndex + int32_t(s->items.size()) - 1;
  } else if (s->FEditType != etAdd) {
    sIdx = s->FStartIndex;
    eIdx = s->FEndIndex;
  }
  undoStep(*s, list, curIdx);
  const bool pair = s->FUndoType == utAddWithSelect;
  FRedoList.push_back(std::move(s));
  // Two neighbouring steps marked utAddWithSelect, such as a deleted selection and the text typed
  // over it, are undone by one call, the later one first.
  if (pair && !FUndoList.empty() && FUndoList.back()->FUndoType == utAddWithSelect) {
    auto t = std::move(FUndoList.back());
    FUndoList.pop_back();
    if (t->FEditType == etAdd || t->FEditType == etDelete) undoStep(*t, list, curIdx);
    sIdx = t->FStartIndex;
    // A removed selection of several characters comes back selected whole.
    eIdx = t->FEditType == etDelete ? t->FStartIndex + int32_t(t->items.size()) - 1 : t->FEndIndex;
    // Pushed second, so Redo meets the earlier step first and replays the two in the order they
    // were made.
    FRedoList.push_back(std::move(t));
  }
  return true;
}

bool TTextUndoMngr::Redo(TFontList& list, int32_t& curIdx, int32_t& sIdx, int32_t& eIdx) {
  if (FRedoList.empty()) return true;
  FOldEditType = etNone;
  curIdx = 0;
  auto s = std::move(FRedoList.back());
  FRedoList.pop_back();
  sIdx = eIdx = -1;
  if (s->FEditType != etBackSpace && s->FEditType != etDelete) {
    sIdx = s->FStartIndex;
    eIdx = s->FEndIndex;
  }
  redoStep(*s, list, curIdx);
  const bool pair = s->FUndoType == utAddWithSelect;
  FUndoList.push_back(std::move(s));
  if (pair && !FRedoList.empty() && FRedoList.back()->FUndoType == utAddWithSelect) {
    auto t = std::move(FRedoList.back());
    FRedoList.pop_back();
    if (t->FEditType == etAdd || t->FEditType == etDelete) redoStep(*t, list, curIdx);
    FUndoList.push_back(std::move(t));
  }
  return true;
}

}  // namespace zv
