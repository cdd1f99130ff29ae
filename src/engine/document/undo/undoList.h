// The undo list (records newest first, within a capacity) and the base undo
// manager that pairs an undo list with a redo list. Each layer of the older undo
// scheme owns one base manager for its image backups; the document's manager
// derives from it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/undo/undoData.h"

namespace zv {

// The warning shown when a record cannot be built for lack of memory.
extern const char* const kUndoOutOfMemoryText;

class CUndoList {
 public:
  CUndoList(int32_t max, bool ext);
  ~CUndoList() { deleteAll(); }
  CUndoList(const CUndoList&) = delete;
  CUndoList& operator=(const CUndoList&) = delete;

  // Capacity = max(lmt, 4); without extension the capacity is the list's limit.
  void changeLimit(int32_t lmt, bool ext);
  // Drops the bottom record first when the list is full and may not grow.
  void addTop(std::unique_ptr<CUndoData> undo);
  // Makes room for one more record, so the next addTop cannot fail for memory after a
  // record has taken over what a command handed it; throws std::bad_alloc.
  void reserveTop() {
    if (m_items.size() == m_items.capacity()) m_items.reserve(std::max<size_t>(8, m_items.capacity() * 2));
  }
  CUndoData* getAt(int32_t idx) const;
  std::unique_ptr<CUndoData> popAt(int32_t idx);
  bool deleteAt(int32_t idx);
  bool deleteBottom() { return deleteAt(count() - 1); }
  int32_t deleteAll();
  // Becomes a copy of src (records copied top to bottom); false when a copy
  // fails, the records copied so far staying.
  bool copy(const CUndoList& src);
  uint64_t getUsedMemSize() const;

  int32_t count() const { return int32_t(m_items.size()); }
  int32_t capacity() const { return m_capacity; }
  // Trades records (not limits) with other; needs no memory.
  void swapItems(CUndoList& other) noexcept { m_items.swap(other.m_items); }
  bool canExtend() const { return bCanExtend; }

 private:
  std::vector<std::unique_ptr<CUndoData>> m_items;  // [0] is the top
  int32_t m_capacity = 4;
  bool bCanExtend = false;
};

class CUndoMngr {
 public:
  CUndoMngr(int32_t undo, int32_t redo);
  virtual ~CUndoMngr() = default;
  CUndoMngr(const CUndoMngr&) = delete;
  CUndoMngr& operator=(const CUndoMngr&) = delete;

  // Trims the undo list to its limit; the number of records freed.
  virtual int32_t cleanUndoLimit();
  virtual bool copy(const CUndoMngr& src);
  virtual void addUndoData(std::unique_ptr<CUndoData> rec);
  virtual void addRedoData(std::unique_ptr<CUndoData> rec);

  bool isUndoEnable() const { return undoMaxCnt > 0; }
  // Whether a record offered now is taken: the history is on and no test refuses it.
  bool takesRecords() const { return isUndoEnable() && !refusingRecords; }
  // Test hook: every record offered is refused, as one that finds no memory is, while the
  // history stays on.
  void refuseRecords(bool on) { refusingRecords = on; }
  bool canUndo() const { return undoList.count() > 0; }
  bool canRedo() const { return redoList.count() > 0; }
  int32_t getUndoCnt() const { return undoList.count(); }
  int32_t getRedoCnt() const { return redoList.count(); }
  int32_t cleanUndoAll() { return undoList.deleteAll(); }
  int32_t cleanRedoAll() {
    cutRedoList.deleteAll();
    return redoList.deleteAll();
  }
  // A push ends the redo steps, yet keeps them aside until the next push: a command taken
  // back right after its record was pushed (and taken off again) puts them back. False
  // when there is a step to redo or none was kept.
  bool restoreCutRedo();
  void cleanAll() {
    cleanUndoAll();
    cleanRedoAll();
  }
  bool takeUndoData(std::unique_ptr<CUndoData>& rec);
  bool takeRedoData(std::unique_ptr<CUndoData>& rec);

  // Saves the blocks of box (widened in place to 32-pixel blocks) of every level.
  bool pushUndo(int32_t idx, int32_t id, VMTCLevels AMipmaps, sBox& box, int32_t AEditMode);
  bool pushUndo(int32_t idx, int32_t id, VMTCLevels AMipmaps, sBox& box, udCmdName cn, int32_t AEditMode);
  // Exchange the top record's blocks with the levels; box receives the record's box.
  bool popUndo(VMTCLevels AMipmaps, sBox& box);
  bool popRedo(VMTCLevels AMipmaps, sBox& box);

  uint64_t getUsedMemSize() const { return undoList.getUsedMemSize() + redoList.getUsedMemSize(); }
  int32_t lastEditMode() const { return FLastEditMode; }
  const CUndoList& undos() const { return undoList; }
  const CUndoList& redos() const { return redoList; }

 protected:
  bool swapTop(VMTCLevels levels, sBox& box, bool redo);
  // Ends the redo steps as a push does, keeping them aside (restoreCutRedo).
  void cutRedo() {
    cutRedoList.deleteAll();
    redoList.swapItems(cutRedoList);
  }

  int32_t undoMaxCnt;
  bool refusingRecords = false;
  int32_t redoMaxCnt;
  CUndoList undoList;
  CUndoList redoList;
  CUndoList cutRedoList{4, true};  // the redo steps the last push ended
  int32_t FLastEditMode = -1;
};

}  // namespace zv
