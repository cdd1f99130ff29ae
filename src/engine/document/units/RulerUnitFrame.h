// The steps every ruler command shares: its event, written only when the command records
// (a recorder that refuses it, or memory running out while it is written, refuses the
// command), and its undo record, pushed only when the document keeps one (a refused push
// takes the event back). Used by the ruler units' own files only.
#pragma once
#include <memory>
#include <new>

#include "document/Paper.h"
#include "document/undo/undoCmdTable.h"
#include "document/units/RulerUnits.h"
#include "events/evnt.h"
#include "rulers/rulerMngr.h"

namespace zv::rulerframe {

struct SRulerStep {
  SDocFacets& d;
  bool undo;
  bool recorded = false;

  bool keepsUndo() const;
  template <class Fn>
  bool record(Fn&& fn) {
    recorded = false;
    if (!undo || !d.recorder) return true;
    // A writer that fails part way (its status written, its packet not) leaves nothing.
    try {
      if (!d.recordWhole([&] { return fn(*d.recorder); })) return false;
    } catch (const std::bad_alloc&) {
      d.paper.err_memHandler();
      return false;  // the command refuses rather than run unrecorded
    }
    recorded = true;
    return true;
  }
  void takeBack();
  // True without an undo list to keep it; a null u (memory ran out) refuses.
  bool push(udCmdName cn, std::unique_ptr<SRulerUndo> u);
};

// A record of ruler r in list m, or null when memory runs out.
template <class U>
std::unique_ptr<U> newUndo(const TRulerData& r, const TRulerMngr& m) {
  std::unique_ptr<U> u(new (std::nothrow) U());
  if (u) {
    u->index = r.idx();
    u->uid = r.uniqueID();
    u->indices = {m.activeIndex(), m.selectIndex()};
  }
  return u;
}

// The ruler reference record of the list's packets.
bool writeRulerRef(CEventRecorder& rec, const TRulerData& r, uint8_t code, bool visible);

}  // namespace zv::rulerframe
