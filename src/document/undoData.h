// One undo record: what one edit changed, kept for undoing the edit and redoing it.
// The same record serves both directions: undoing puts the earlier state into the
// document and leaves the later state in the record; redoing does the opposite.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <typeinfo>
#include <vector>

#include "document/undoCmdTable.h"
#include "document/undoHost.h"
#include "pixels/dynArray.h"
#include "pixels/exUtils.h"
#include "pixels/vch.h"
#include "pixels/vtc.h"

namespace zv {

using VMTCLevels = std::span<CBlockVMTC* const>;
using VCHLevels = std::span<CBlockVCH* const>;

// An object or memory block a record refers to, with the routine that frees it.
// Whether the record frees it depends on the command and on whether the record
// has been undone; a reference has no routine and is never freed. The routine gets
// a deep flag for lists whose entries are freed only in some states.
class CUndoHeld {
 public:
  using Deleter = void (*)(void* p, bool deep);
  using Sizer = uint64_t (*)(const void* p);

  CUndoHeld() = default;
  CUndoHeld(CUndoHeld&& o) noexcept { *this = std::move(o); }
  CUndoHeld& operator=(CUndoHeld&& o) noexcept;
  CUndoHeld(const CUndoHeld&) = delete;
  CUndoHeld& operator=(const CUndoHeld&) = delete;
  // Never frees: the record lets go of whatever it holds through release().
  ~CUndoHeld() = default;

  // Takes p over; deleted with delete (deep ignored).
  template <class T>
  static CUndoHeld own(T* p) {
    CUndoHeld h;
    h.m_p = p;
    h.m_type = &typeid(T);
    if (p) h.m_del = [](void* q, bool) { delete static_cast<T*>(q); };
    return h;
  }
  // Takes p over with a routine of the caller's.
  template <class T>
  static CUndoHeld own(T* p, Deleter del, Sizer size = nullptr) {
    CUndoHeld h;
    h.m_p = p;
    h.m_type = &typeid(T);
    h.m_del = p ? del : nullptr;
    h.m_size = size;
    return h;
  }
  // A plain block from safeGetMem, freed with freeMem.
  static CUndoHeld block(void* p);
  // Refers to p without owning it.
  template <class T>
  static CUndoHeld ref(T* p) {
    CUndoHeld h;
    h.m_p = p;
    h.m_type = &typeid(T);
    return h;
  }

  explicit operator bool() const { return m_p != nullptr; }
  void* get() const { return m_p; }
  // The held pointer when it was stored as a T; null otherwise.
  template <class T>
  T* as() const {
    return m_p && m_type && *m_type == typeid(T) ? static_cast<T*>(m_p) : nullptr;
  }
  bool owning() const { return m_del != nullptr; }
  uint64_t memSize() const { return m_p && m_size ? m_size(m_p) : 0; }
  // Frees what is held (when owned) and empties the slot.
  void release(bool deep = true);
  // Empties the slot without freeing; returns the pointer.
  void* detach();

 private:
  void* m_p = nullptr;
  const std::type_info* m_type = nullptr;
  Deleter m_del = nullptr;
  Sizer m_size = nullptr;
};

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
  int32_t getLayerID() const { return layerID; }
  int32_t getLayerIdx() const { return layerIdx; }
  bool NowRedo() const { return bNowRedo; }
  udDataType getDataType() const { return dataType; }
  udCmdName getCmdName() const { return cmdName; }
  LDATA getValue0() const { return dataVal[0]; }
  LDATA getValue1() const { return dataVal[1]; }
  LDATA getValue2() const { return dataVal[2]; }
  LDATA getValue3() const { return dataVal[3]; }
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
  int32_t __replaceLayerID(int32_t id);
  void swapValue01();

  // ---- filling ----
  // Takes tc over as level 0 and builds four reduced levels from it; when that
  // throws, tc is left with the caller.
  void setImage(int32_t idx, int32_t id, std::unique_ptr<CBlockVMTC>&& tc, const sBox& box, udCmdName cn);
  void setCmd(int32_t id, const sBox& box, udCmdName cn);
  void setValue(int32_t id, udCmdName cn, int32_t val0, int32_t val1, int32_t val2, int32_t val3);
  void setAttr(bool enb, int32_t id, udDataType dt, udCmdName cn, int32_t val0, int32_t val1, int32_t val2,
               int32_t val3);
  // Saves the alpha of box of tc (box clipped in place); false when nothing could be saved.
  bool setAlpha(int32_t id, CBlockVMTC& tc, sBox& box, udCmdName cn);
  // Copies the blocks of ABox (widened to blocks) of every source level into the
  // record's levels made for the same box.
  bool copy(VMTCLevels ASrc, sBox ABox);
  bool copy(VCHLevels ASrc, sBox ABox);
  bool copy(CBlockVMTC& src, sBox box);
  bool copy(CBlockVCH& src, sBox box);
  bool makeImage(int32_t w, int32_t h, CBlockVMTC& tc, sBox box);

  // ---- applying ----
  // Exchanges the saved blocks with the live ones on every level both have.
  bool SwapTo(VMTCLevels ADst);
  bool SwapTo(VCHLevels ADst);
  bool copyTo(CBlockVMTC& dst);
  bool copyTo(CBlockVCH& dst);
  bool doAlpha(CBlockVMTC& tc);
  // Applies the pixel command to the layer (the record's own when null).
  bool doCmd(IUndoLayer* layer);
  // Applies the pixel command to every layer and every selection mask.
  bool doCmd(IUndoLayerHost& layerMngr, IUndoPaperHost& paper);

  uint64_t getUsedMemSize() const;

  // ---- fields ----
  bool enable = false;
  bool bNowRedo = false;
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
  CUndoHeld dataPtr;
  CUndoHeld dataObj;
  LDATA dataVal[4];
  // Where a value carries an address (a name copy, a block) the value's slot holds
  // it: addresses do not fit a 32-bit value. Freed with the record.
  CUndoHeld dataValHeld[4];
  int32_t FUndoEditMode = -1;
  int32_t FRedoEditMode = -1;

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
