#include "document/units/PaperCreateUnits.h"

#include <functional>
#include <new>
#include <string>

#include "document/Paper.h"
#include "events/evntRecorder.h"
#include "pixels/ImageCodecs.h"
#include "platform/Status.h"

namespace zv {

namespace {

// The create packet and the begin of the recording; false with the log as mark found it.
bool recordCreation(const CPaperCreateUnit& u, SDocFacets& d, const SDocFacets::SLogMark& mark) {
  if (!d.recorder->isRecording()) return true;
  bool ok = false;
  try {
    ok = u.record(*d.recorder);
    if (ok) d.recorder->pushEventBegin();
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) d.rollBackLog(mark);
  return ok;
}

}  // namespace

int32_t CPaperCreateUnit::run(SDocFacets& d, const std::string& name, TFlowImage* flow) const {
  TPaper& p = d.paper;
  if (!d.recorder || p.isEventPlaying())
    return p.makeNewPaper(name, flow, paperW, paperH, layerW, layerH, dpi, canvasClear, layerClear);
  // The paper stands with its create packet or not at all: a paper the recording lacks
  // would not replay, and a packet for a paper not made would replay one.
  const SDocFacets::SLogMark mark = d.markLog();
  std::function<bool()> keep;
  try {
    keep = [&] { return recordCreation(*this, d, mark); };
  } catch (const std::bad_alloc&) {
    p.err_memHandler();  // nothing made yet
    return ST_OUT_OF_MEMORY;
  }
  const int32_t st = p.makeNewPaper(name, flow, paperW, paperH, layerW, layerH, dpi, canvasClear, layerClear, keep);
  // What the paper wrote on its way (the active layer's status) goes with it.
  if (st != ST_OK) d.rollBackLog(mark);
  return st;
}

bool CPaperCreateUnit::record(CEventRecorder& rec) const {
  const SEvDocCreate r{paperW, paperH, layerW, layerH, dpi, uint8_t(canvasClear ? 0 : 0xFF),
                       uint8_t(layerClear ? 0 : 0xFF), rulerVersion, 0};
  return rec.pushPacket(&CEventRecorder::writeControlStatus, kGroupDocument, kDocCreateEx, &r, sizeof r);
}

SPlayOutcome CPaperCreateUnit::play(TPaper& paper, const SPacketView& r, bool ex) {
  IUnitPlayer* pl = unitPlayer(paper);
  if (!pl) return SPlayOutcome::unavailable("a player");
  const auto d = r.as<SEvDocCreate>();
  if (!pl->canvasSizeAllowed(d.paperW, d.paperH))
    return SPlayOutcome::bad("a canvas of " + std::to_string(d.paperW) + " x " + std::to_string(d.paperH) +
                             " pixels (a paper is 1 to " + std::to_string(kImageMaxSide) + " pixels a side)");
  if (!pl->layerSizeAllowed(d.layerW, d.layerH)) return SPlayOutcome::bad("layer size");
  // The oldest form shows the canvas colour and starts its layer transparent.
  const int32_t st = paper.eventEditCreate("", paper.FlowImage(), d.paperW, d.paperH, d.layerW, d.layerH,
                                           ex ? d.dpi : 0, ex && d.canvasFill == 0, !ex || d.layerFill == 0);
  // A paper whose first layer found no memory says so, as any step short of memory does.
  if (st == ST_OUT_OF_MEMORY) return SPlayOutcome::result(false, "out of memory");
  if (st != ST_OK) return SPlayOutcome::result(false, "eventEditCreate");
  // The window's new-paper step put the default rulers in after the creation from
  // release 5.405 on; compared as one number, so that 6.x with a small minor gets them
  // too. A recording that names no release (its version reads 200) gets none.
  int32_t major = 0, minor = 0;
  pl->recordedRelease(major, minor);
  if (ex && pl->recordedVersion() != 200 && major * 1000 + minor >= 5405) {
    pl->applyDefaultRulers(d.rulerVersion);
    return SPlayOutcome::ok(kUnitRulerList | kUnitRulerImage);
  }
  return SPlayOutcome::ok(0);
}

}  // namespace zv
