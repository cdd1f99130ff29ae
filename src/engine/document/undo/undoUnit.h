// The typed part of an undo record: what one command changed, kept in fields of their
// own types instead of the record's four untyped values. A command's unit defines it
// beside its apply, its packet and its replay (document/units), so the record's
// layout and the code that reads it are written once.
#pragma once
#include <cstdint>
#include <memory>

#include "pixels/exUtils.h"

namespace zv {

class IUndoLayer;
class IUndoLayerHost;
class IUndoPaperHost;

// What a record reaches when it is undone or redone: the layer it names (found by the
// layer's identifier; null when it is gone), the layer list and the document.
struct SUndoUnitTarget {
  IUndoLayer* layer;
  IUndoLayerHost* layers;
  IUndoPaperHost* paper;
  int32_t recordIndex = -1;  // the layer's index when the record was made
  int32_t activeIndex = -1;  // out: the layer to make active; -1 leaves the caller's choice
  sBox box{0, 0, 0, 0};      // in: the record's box; out: what changed (records of several layers)
};

class IUndoUnit {
 public:
  virtual ~IUndoUnit() = default;
  // Puts the held state into the document and keeps the state it replaces, so the one
  // call undoes and, called again, redoes. False when the document no longer fits the
  // record; nothing is changed then.
  virtual bool exchange(SUndoUnitTarget& t) = 0;
  // The memory the record holds beside itself (layers taken out of the document).
  virtual uint64_t memSize() const { return 0; }
  // Whether the record counts against the undo limit as a record of image blocks does.
  virtual bool holdsImage() const { return false; }
  // A copy holding state of its own, for the layers' own histories that are copied with
  // their layer; null for a record that is never copied.
  virtual std::unique_ptr<IUndoUnit> clone() const { return nullptr; }
};

}  // namespace zv
