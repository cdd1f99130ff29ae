// The document's undo manager: one per document. Every user edit leaves one
// record in it, the typed unit of its command; undo and redo take the top record of
// one list, let its unit trade its state with the document's and put it on top of
// the other. Records name their layer by its unique identifier (the index is kept
// beside it), so they find it whatever was inserted, removed or moved meanwhile.
//
// Only heavy records (holding image blocks, or whose command is marked heavy)
// count against the limits; after a push the undo list is cut to the limit plus
// the extension count, oldest first.
#pragma once
#include <cstdint>
#include <memory>

#include "document/undo/undoHost.h"
#include "document/undo/undoList.h"

namespace zv {

// The warning of a failed undo, after which the whole history is cleared.
extern const char* const kUndoFailedText;

class CUndoMngrEx : public CUndoMngr {
 public:
  CUndoMngrEx(IUndoPaperHost* pp, IUndoLayerHost* obj, int32_t undo, int32_t redo, int32_t ext);

  IUndoLayerHost* replaceOwner(IUndoLayerHost* obj);
  IUndoLayerHost* owner() const { return ownerObj; }
  int32_t undoLimit() const { return undoMaxCnt; }
  int32_t redoLimit() const { return redoMaxCnt; }
  int32_t extension() const { return autoExtCnt; }

  bool copy(const CUndoMngr& src) override;
  int32_t cleanUndoLimit() override;
  void addUndoData(std::unique_ptr<CUndoData> rec) override;
  void addRedoData(std::unique_ptr<CUndoData> rec) override;
  bool changeLimit(int32_t undo, int32_t redo);

  bool getTopUndo(CUndoData*& undo) const;
  bool getTopRedo(CUndoData*& redo) const;

  // Drop the top record.
  bool popUndo();
  bool popRedo();
  // Apply the top record to obj (the layer it names, found by the caller); idx
  // receives the index of the layer to make active, box the update box.
  bool popUndo(int32_t& idx, IUndoLayer* obj, sBox& box);
  bool popRedo(int32_t& idx, IUndoLayer* obj, sBox& box);
  using CUndoMngr::popRedo;
  using CUndoMngr::popUndo;

  // ---- pushes (all refuse while undo is disabled) ----
  // A record of box of a layer's pixels, as the command's row says: its image blocks
  // (box widened in place to 32-pixel blocks), its mask's blocks (64) or its alpha (box
  // clipped in place to the image).
  bool pushUndo(IUndoLayer* obj, sBox& box, udCmdName cn, int32_t AEditMode);
  // A record whose typed unit holds what the command changed; obj is the layer it names
  // (found again by its identifier) and box what a restore reports for records of
  // several layers; a redo ends in redoEditMode when it is given (not -1). Refused
  // while undo is disabled.
  bool pushUnit(IUndoLayer* obj, udCmdName cn, std::unique_ptr<IUndoUnit> unit, int32_t AEditMode,
                const sBox& box = sBox{0, 0, 0, 0}, int32_t redoEditMode = -1);
  // The same, leaving the unit with the caller when the push is refused (a unit that holds
  // what the caller must have back then).
  bool pushUnitOrKeep(IUndoLayer* obj, udCmdName cn, std::unique_ptr<IUndoUnit>& unit, int32_t AEditMode,
                      const sBox& box);
  // The same for a command over the whole document: the record names no layer, so its
  // undo leaves the active layer as it finds it.
  bool pushDocumentUnit(udCmdName cn, std::unique_ptr<IUndoUnit> unit, int32_t AEditMode, const sBox& box);
  // Ends every push once its record is built: sets the edit modes, adds the record
  // within the limit, cuts the undo list to the limit plus the extension count
  // (not for selection-mask and ruler records) and empties the redo list. The
  // builders of layer-structure, selection-mask and ruler records finish here.
  void addBuiltRecord(std::unique_ptr<CUndoData> rec, int32_t undoMode, int32_t redoMode);

  // Takes the top ruler record (undo or redo list), applies its unit to the owner's ruler
  // list and moves it to the other list; a record that cannot be applied is freed.
  // The ruler units build these records themselves (document/units/RulerUnits.h).
  bool restoreRulerRecord(bool redo);

 private:
  bool isHeavy(const CUndoData& rec) const;
  int32_t heavyCount(const CUndoList& list) const;
  void addWithinLimit(CUndoList& list, int32_t limit, std::unique_ptr<CUndoData> rec);
  void trimHeavy(CUndoList& list, int32_t limit);
  bool pushRecord(IUndoLayer* obj, int32_t id, udCmdName cn, std::unique_ptr<IUndoUnit>& unit, int32_t undoMode,
                  int32_t redoMode, const sBox& box);
  bool apply(bool redo, int32_t& idx, IUndoLayer* obj, sBox& box);
  bool restoreUnit(bool redo, int32_t& idx, IUndoLayer* layer, sBox& box);

  IUndoPaperHost* ownerPaper;
  IUndoLayerHost* ownerObj;
  int32_t autoExtCnt;
};

// The layer list's undo (redo) step: reads the top record's update flags, finds
// its layer by unique identifier, drops a record whose layer is gone (unless it
// changes the layer structure) and applies the rest; a failed undo shows the
// warning and clears both lists. rect receives the restored box as a rectangle.
bool undoStepThroughLayers(CUndoMngrEx& um, IUndoLayerHost& layers, bool redo, int32_t& idx, sRect& rect,
                           udUpdateType& ut);

}  // namespace zv
