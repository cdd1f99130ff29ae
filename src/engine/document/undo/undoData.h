// One undo record: what one edit changed, kept for undoing the edit and redoing it.
// The same record serves both directions: undoing puts the earlier state into the
// document and leaves the later state in the record; redoing does the opposite.
#pragma once
#include <cstdint>
#include <memory>

#include "document/undo/undoCmdTable.h"
#include "document/undo/undoHeld.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoLayerPixels.h"
#include "document/undo/undoUnit.h"
#include "pixels/exUtils.h"

namespace zv {

// One entry of an undo list: the command it undoes (which says what the caller refreshes),
// the layer it names, its box and edit modes, and the command's typed record, which alone
// is applied.
class CUndoData {
 public:
  // An empty record of command udcnNothing for layer id.
  explicit CUndoData(int32_t id);
  // A copy of a record whose unit can be copied (a layer's own history, copied with the
  // layer). Throws std::bad_alloc when it cannot be copied.
  explicit CUndoData(const CUndoData& src);
  CUndoData& operator=(const CUndoData&) = delete;
  virtual ~CUndoData();

  // ---- read-only properties ----
  udUpdateType getUpdateType() const { return undoUpdateType(cmdName); }

  // ---- setters ----
  void setIndex(int32_t idx) { layerIdx = idx; }
  void setPos(int32_t x, int32_t y) { pos = {x, y}; }
  void setPos(TPoint p) { pos = p; }
  void setSize(sSize sz) { size = sz; }
  void setBox(const sBox& box);
  void setCmdName(udCmdName cn) { cmdName = cn; }
  void getBox(sBox& box) const;
  // Whether it counts against the undo limit as a record of image blocks.
  bool hasImage() const { return unit && unit->holdsImage(); }
  void setAttr(bool enb, int32_t id, udDataType dt, udCmdName cn);

  uint64_t getUsedMemSize() const;

  // ---- fields ----
  bool enable = false;
  TPoint pos{0, 0};
  sSize size{0, 0};
  int32_t layerIdx = -1;
  int32_t layerID = -1;
  udDataType dataType = uddtImage;
  udCmdName cmdName = udcnNothing;
  int32_t FUndoEditMode = -1;
  int32_t FRedoEditMode = -1;
  // The command's own typed record.
  std::unique_ptr<IUndoUnit> unit;
};

// The pixel command of a record applied to one layer (the flip commands and their
// records do it again to undo it).
bool undoApplyLayerCmd(udCmdName cn, IUndoLayer& layer, const sBox* box);
// The same on one selection mask with the paper size.
bool undoApplyMaskCmd(udCmdName cn, IUndoSelMask& mask, sSize paper);

}  // namespace zv
