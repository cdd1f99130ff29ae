/*
 * Turns the canvas a quarter through TPaper, and handles the rulers and the undo record around
 * that call. A live run prepares the record and a turned copy of the rulers first, then hands
 * doRot90 a callback that writes the event and pushes the record while the turn can still be
 * refused. A replay decodes the form number back into direction and reach and goes through the
 * paper's own entry points. Undo and redo share one exchange, which flips its own direction after
 * each success.
 */
#include "document/units/CanvasTurnUnits.h"

#include <functional>
#include <new>
#include <utility>

#include "document/Paper.h"
#include "document/undo/undoHost.h"
#include "document/undo/undoMngrEx.h"
#include "events/evntRecorder.h"
#include "rulers/rulerMngr.h"

namespace zv {

namespace {

udCmdName canvasTurnRecordName(CCanvasTurnUnit::eReach reach) {
  switch (reach) {
    case CCanvasTurnUnit::withRulers:
      return udcnComplexRot90AllWithRuler;
    case CCanvasTurnUnit::withEverything:
      return udcnComplexRot90AllWithAll;
    default:
      return udcnComplexRot90All;
  }
}

}  // namespace

bool CCanvasTurnUnit::run(SDocFacets& d, bool undo) const {
  TPaper& p = d.paper;
  const sSize old = p.PaperSize();
  // Taken from the size before the turn, since the rulers turn about the old centre: a 300 x 200
  // paper gives (150, 100).
  const TPointF c{float(old.x) / 2.0f, float(old.y) / 2.0f};
  const int32_t deg = right ? 90 : 270;
  const bool rulerForm = reach != layersOnly;
  // With undo the turned rulers are a copy, traded in once the record stands.
  std::unique_ptr<TRulerMngr> newRulers;
  std::unique_ptr<Undo> rec;
  // Runs once everything is turned, before the turn is kept: false or an exception puts
  // the document back as it was.
  auto finish = [&]() -> bool {
    if (!undo) return true;
    // With undo switched off the turn stands without its record, as every command does.
    const bool keepsUndo = d.undo && d.undo->isUndoEnable();
    return d.recordAndPush(
        [&] {
          return d.recorder->pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument,
                                        commandCodeOf<CCanvasTurnUnit>(form()), nullptr, 0);
        },
        [&] {
          if (!keepsUndo) return true;
          // The push moves rec away, so this raw pointer is what still reaches the record to fill
          // in its box and rulers.
          Undo* held = rec.get();
          if (const CLayerData* a = p.getActiveLayerData())
            held->box = {0, 0, a->imageSize().x, a->imageSize().y};
          if (!d.undo->pushDocumentUnit(canvasTurnRecordName(reach), std::move(rec), d.editMode, held->box))
            return false;
          // The old rulers go into the record, and newRulers is left null, so the block after
          // doRot90 does not trade a second time.
          if (newRulers) held->rulers = p.replaceRulerMngr(std::move(newRulers));
          return true;
        },
        [] {});
  };
  bool ok = false;
  try {
    // Holds the opposite direction, because its first exchange has to turn the canvas back.
    if (undo) rec = std::make_unique<Undo>(!right, reach);
    if (rulerForm && undo && p.getRulerMngr()) {
      newRulers = p.getRulerMngr()->rotateAll(c, deg, true);
      if (!newRulers) throw std::bad_alloc();
    }
    ok = p.doRot90(right, reach == withEverything, std::function<bool()>(finish));
  } catch (const std::bad_alloc&) {
    p.err_memHandler();  // before the turn began: nothing changed
  }
  if (!ok) return false;
  if (rulerForm && p.getRulerMngr()) {
    if (newRulers)
      p.replaceRulerMngr(std::move(newRulers));  // undo switched off: the turn stands without its record
    else if (!undo)
      p.getRulerMngr()->rotateAll(c, deg, false);
  }
  return true;
}

SPlayOutcome CCanvasTurnUnit::play(TPaper& paper, const SPacketView&, eForm form) {
  CCanvasTurnUnit u;
  // Even forms turn right and odd ones left; form 5 gives left with reach 5 / 2 = 2,
  // withEverything.
  u.right = (uint16_t(form) & 1) == 0;
  u.reach = eReach(uint16_t(form) / 2);
  const char* entry = u.reach == withEverything ? "EventEditRotateAll"
                      : u.reach == withRulers   ? "EventEditRotateWithRuler"
                                                : "EventEditRotate";
  TFlowImage* flow = paper.FlowImage();
  const bool ok = u.reach == withEverything ? paper.EventEditRotateAll(flow, u.right, false)
                  : u.reach == withRulers   ? paper.EventEditRotateWithRuler(flow, u.right, false)
                                            : paper.EventEditRotate(flow, u.right, false);
  return SPlayOutcome::result(ok, entry, kUnitDocument | kUnitRulerImage | kUnitSize);
}

CCanvasTurnUnit::Undo::Undo(bool r, eReach e) : right(r), reach(e), box{0, 0, 0, 0} {}
// Defined here, where TRulerMngr is a complete type, as the unique_ptr to it needs for deletion;
// the header only declares that class.
CCanvasTurnUnit::Undo::~Undo() = default;

bool CCanvasTurnUnit::Undo::exchange(SUndoUnitTarget& t) {
  if (!t.paper) return false;
  // The record's own state changes only after this succeeds, so a refused turn leaves it ready for
  // the same direction.
  if (!t.paper->undoRot90(right, reach == withEverything)) return false;
  right = !right;
  std::swap(box.w, box.h);
  if (rulers) rulers = t.paper->undoReplaceRulerMngr(std::move(rulers));
  t.box = box;
  return true;
}

}  // namespace zv
