// One undo record: what one edit changed, kept for undoing the edit and redoing it.
// The same record serves both directions: undoing puts the earlier state into the
// document and leaves the later state in the record; redoing does the opposite.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/undo/undoCmdTable.h"
#include "document/undo/undoHeld.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoUnit.h"
#include "pixels/dynArray.h"
#include "pixels/exUtils.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zv {

using VMTCLevels = std::span<CBlockVMTC* const>;
using VCHLevels = std::span<CBlockVCH* const>;

// The levels of an owning pyramid as the plain pointers the records take.
template <class Store>
std::vector<Store*> levelPointers(const std::vector<std::unique_ptr<Store>>& levels) {
  std::vector<Store*> v;
  v.reserve(levels.size());
  for (const auto& l : levels) v.push_back(l.get());
  return v;
}

class CUndoData {
 public:
  // An empty record of command udcnNothing for layer id.
  explicit CUndoData(int32_t id);
  // An image record (or with ACreateMask a layer-mask record) with five empty
  // levels sized for box, which is widened in place to whole blocks (32 or 64).
  CUndoData(int32_t id, sBox* box, udCmdName cn, bool ACreateMask);
  // A copy of a record holding image or mask blocks only (a per-layer manager's copy).
  // Throws std::bad_alloc when a level cannot be copied.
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
  bool hasImage() const { return image != nullptr || !mipmaps.empty(); }

  // ---- filling ----
  // Takes tc over as level 0 and builds four reduced levels from it; when that
  // throws, tc is left with the caller.
  // tc is level 0; the reduced levels are taken out of `reduced` (which is left empty)
  // when it holds them all, and are worked out from tc as a layer works out its own
  // otherwise.
  void setImage(int32_t idx, int32_t id, std::unique_ptr<CBlockVMTC>&& tc, const sBox& box, udCmdName cn,
                std::vector<std::unique_ptr<CBlockVMTC>>* reduced = nullptr);
  void setCmd(int32_t id, const sBox& box, udCmdName cn);
  void setAttr(bool enb, int32_t id, udDataType dt, udCmdName cn);
  // Saves the alpha of box of tc (box clipped in place); false when nothing could be saved.
  bool setAlpha(int32_t id, CBlockVMTC& tc, sBox& box, udCmdName cn);
  // Copies the blocks of ABox (widened to blocks) of every source level into the
  // record's levels made for the same box.
  bool copy(VMTCLevels ASrc, sBox ABox);
  bool copy(VCHLevels ASrc, sBox ABox);
  bool copy(CBlockVMTC& src, sBox box);
  bool copy(CBlockVCH& src, sBox box);

  // ---- applying ----
  // Readies SwapTo(ADst) on every level both have, so that it cannot fail part way; false
  // when memory is short for a level (nothing exchanged).
  bool ReserveSwap(VMTCLevels ADst);
  bool ReserveSwap(VCHLevels ADst);
  // Exchanges the saved blocks with the live ones on every level both have.
  bool SwapTo(VMTCLevels ADst);
  bool SwapTo(VCHLevels ADst);
  bool copyTo(CBlockVMTC& dst);
  bool copyTo(CBlockVCH& dst);
  bool doAlpha(CBlockVMTC& tc);
  // Applies the pixel command to the layer (the record's own when null).
  bool doCmd(IUndoLayer* layer);

  uint64_t getUsedMemSize() const;

  // ---- fields ----
  bool enable = false;
  TPoint pos{0, 0};
  sSize size{0, 0};
  int32_t layerIdx = -1;
  int32_t layerID = -1;
  std::vector<std::unique_ptr<CBlockVMTC>> mipmaps;
  CBlockVMTC* image = nullptr;  // level 0 of mipmaps, or ownImage
  udDataType dataType = uddtImage;
  udCmdName cmdName = udcnNothing;
  std::vector<std::unique_ptr<CBlockVCH>> maskMipmaps;
  CBlockVCH* layerMask = nullptr;  // level 0 of maskMipmaps
  CUndoHeld dataPtr;               // a saved alpha (owned where the kind says udutPtr)
  CUndoHeld dataObj;               // the layer a pixel command applies to (the document's)
  int32_t FUndoEditMode = -1;
  int32_t FRedoEditMode = -1;
  // The command's own typed record; where present it alone is applied, and the slots
  // above stay empty.
  std::unique_ptr<IUndoUnit> unit;

 private:
  void freeImage();
  void releaseHeld();
  std::unique_ptr<CBlockVMTC> ownImage;  // a single saved image outside a pyramid
};

// The pixel command of a record applied to one layer (exposed for the restores of
// the document's manager).
bool undoApplyLayerCmd(udCmdName cn, IUndoLayer& layer, const sBox* box);
// The same on one selection mask with the paper size.
bool undoApplyMaskCmd(udCmdName cn, IUndoSelMask& mask, sSize paper);

}  // namespace zv
