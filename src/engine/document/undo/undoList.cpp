/*
 * Keeps the history as lists of records with the newest at index 0, and moves records between an
 * undo and a redo list. A push saves image blocks in a new record, puts it on top of the undo
 * list, trims that list and sets the redo steps aside. Undo and redo take the top record of one
 * list, trade its blocks with the live levels and put the same record on the other list.
 */
#include "document/undo/undoList.h"

#include <algorithm>
#include <new>

#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

const char* const kUndoOutOfMemoryText = "Not enough memory to keep the history";

// ---------------------------------------------------------------- CUndoList

CUndoList::CUndoList(int32_t max, bool ext) {
  changeLimit(max, ext);
}

// Sets the numbers only: records beyond a lowered limit stay until something deletes them.
void CUndoList::changeLimit(int32_t lmt, bool ext) {
  bCanExtend = ext;
  m_capacity = std::max(lmt, 4);
}

void CUndoList::addTop(std::unique_ptr<CUndoData> undo) {
  if (!bCanExtend && count() >= m_capacity) deleteBottom();
  m_items.insert(m_items.begin(), std::move(undo));
}

CUndoData* CUndoList::getAt(int32_t idx) const {
  return idx >= 0 && idx < count() ? m_items[size_t(idx)].get() : nullptr;
}

std::unique_ptr<CUndoData> CUndoList::popAt(int32_t idx) {
  if (idx < 0 || idx >= count()) return nullptr;
  auto rec = std::move(m_items[size_t(idx)]);
  m_items.erase(m_items.begin() + idx);
  return rec;
}

bool CUndoList::deleteAt(int32_t idx) {
  if (idx < 0 || idx >= count()) return false;
  // Out of the list first, so the record's destructor never sees a half-removed entry.
  auto rec = popAt(idx);
  rec.reset();
  return true;
}

int32_t CUndoList::deleteAll() {
  const int32_t n = count();
  // From the bottom up, so that no erase has to shift the records that remain.
  for (int32_t i = n - 1; i >= 0; --i) deleteAt(i);
  return n;
}

bool CUndoList::copy(const CUndoList& src) {
  changeLimit(src.m_capacity, src.bCanExtend);
  deleteAll();
  try {
    // Appended rather than sent through addTop, which would reverse the order; index 0 stays the
    // newest.
    for (const auto& rec : src.m_items) m_items.push_back(std::make_unique<CUndoData>(*rec));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

uint64_t CUndoList::getUsedMemSize() const {
  uint64_t n = 0;
  for (const auto& rec : m_items) n += rec->getUsedMemSize();
  return n;
}

// ---------------------------------------------------------------- CUndoMngr

CUndoMngr::CUndoMngr(int32_t undo, int32_t redo)
    : undoMaxCnt(undo), redoMaxCnt(redo), undoList(undo, false), redoList(redo, false) {}

// Trims to undoMaxCnt itself, which can be below the list's capacity of at least 4: with a limit
// of 2, a third record gets past addTop and the oldest is freed here.
int32_t CUndoMngr::cleanUndoLimit() {
  int32_t freed = 0;
  while (undoList.count() > std::max(undoMaxCnt, 0) && undoList.deleteBottom()) ++freed;
  return freed;
}

bool CUndoMngr::copy(const CUndoMngr& src) {
  undoMaxCnt = src.undoMaxCnt;
  redoMaxCnt = src.redoMaxCnt;
  return undoList.copy(src.undoList) && redoList.copy(src.redoList);
}

// Leaves the redo steps alone, because swapTop also comes through here on a redo and the steps
// still to be redone must survive it.
void CUndoMngr::addUndoData(std::unique_ptr<CUndoData> rec) {
  undoList.addTop(std::move(rec));
}

void CUndoMngr::addRedoData(std::unique_ptr<CUndoData> rec) {
  redoList.addTop(std::move(rec));
}

bool CUndoMngr::takeUndoData(std::unique_ptr<CUndoData>& rec) {
  if (!canUndo()) return false;
  rec = undoList.popAt(0);
  return true;
}

bool CUndoMngr::restoreCutRedo() {
  if (redoList.count() > 0 || cutRedoList.count() == 0) return false;
  // redoList is empty at this point, so the swap also empties cutRedoList and a second call
  // returns false.
  redoList.swapItems(cutRedoList);
  return true;
}

bool CUndoMngr::takeRedoData(std::unique_ptr<CUndoData>& rec) {
  if (!canRedo()) return false;
  rec = redoList.popAt(0);
  return true;
}

bool CUndoMngr::pushUndo(int32_t idx, int32_t id, VMTCLevels AMipmaps, sBox& box, int32_t AEditMode) {
  return pushUndo(idx, id, AMipmaps, box, udcnNothing, AEditMode);
}

bool CUndoMngr::pushUndo(int32_t idx, int32_t id, VMTCLevels AMipmaps, sBox& box, udCmdName cn,
                         int32_t AEditMode) {
  if (!takesRecords()) return false;
  try {
    auto rec = std::make_unique<CUndoData>(id);
    // Must run before setBox: copyOf widens box to whole blocks, and the record has to name the
    // area it really holds. A box with x 10 and width 30 becomes x 0 and width 64.
    rec->unit = SLayerImageUndo::copyOf(AMipmaps, box);
    rec->setAttr(true, id, undoDataType(cn), cn);
    rec->setBox(box);
    rec->layerIdx = idx;
    rec->FUndoEditMode = AEditMode;
    rec->FRedoEditMode = AEditMode;
    addUndoData(std::move(rec));
    cleanUndoLimit();
    // Comes after the record is in the list, so a push that runs out of memory keeps the redo
    // steps.
    cutRedo();
    return true;
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
}

bool CUndoMngr::swapTop(VMTCLevels levels, sBox& box, bool redo) {
  CUndoData* top = (redo ? redoList : undoList).getAt(0);
  auto* blocks = top ? dynamic_cast<SLayerImageUndo*>(top->unit.get()) : nullptr;
  if (!blocks) return false;
  // Room for the record on the other list and for every block the exchange moves, had before
  // anything changes: short of either the record stays where it is, to be tried again, and
  // once the exchange starts nothing can fail, so no level is left half traded.
  try {
    (redo ? undoList : redoList).reserveTop();
  } catch (const std::bad_alloc&) {
    notice().showWarning(shownText(kUndoOutOfMemoryText));
    return false;
  }
  if (!blocks->blocks.ready(levels)) return false;
  // Popping moves the pointer and not the record, so blocks stays valid for the trade below.
  std::unique_ptr<CUndoData> rec = (redo ? redoList : undoList).popAt(0);
  rec->getBox(box);
  FLastEditMode = redo ? rec->FRedoEditMode : rec->FUndoEditMode;
  blocks->blocks.trade(levels);
  if (redo)
    addUndoData(std::move(rec));
  else
    addRedoData(std::move(rec));
  return true;
}

bool CUndoMngr::popUndo(VMTCLevels AMipmaps, sBox& box) {
  return swapTop(AMipmaps, box, false);
}
bool CUndoMngr::popRedo(VMTCLevels AMipmaps, sBox& box) {
  return swapTop(AMipmaps, box, true);
}

}  // namespace zv
