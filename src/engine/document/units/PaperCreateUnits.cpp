#include "document/units/PaperCreateUnits.h"

#include <new>
#include <string>

#include "document/Paper.h"
#include "events/evntRecorder.h"
#include "pixels/ImageCodecs.h"
#include "platform/Status.h"

namespace zv {

int32_t CPaperCreateUnit::run(SDocFacets& d, const std::string& name, TFlowImage* flow) const {
  TPaper& p = d.paper;
  const int32_t st = p.makeNewPaper(name, flow, paperW, paperH, layerW, layerH, dpi, canvasClear, layerClear);
  if (st != ST_OK || !d.recorder || p.isEventPlaying()) return st;
  // A recording that cannot take its first packets goes on without them, as it always
  // has: the document stands either way, and nothing before it could be taken back.
  try {
    record(*d.recorder);
    d.recorder->pushEventBegin();
  } catch (const std::bad_alloc&) {
    p.err_memHandler();
    return ST_OUT_OF_MEMORY;
  }
  return ST_OK;
}

bool CPaperCreateUnit::record(CEventRecorder& rec) const {
  const SEvDocCreate r{paperW, paperH, layerW, layerH, dpi, uint8_t(canvasClear ? 0 : 0xFF),
                       uint8_t(layerClear ? 0 : 0xFF), rulerVersion, 0};
  return rec.pushPacket(&CEventRecorder::writeControlStatus, kGroupDocument, kDocCreateEx, &r, sizeof r);
}

SPlayOutcome CPaperCreateUnit::play(TPaper& paper, const SPacketView& r) {
  IUnitPlayer* pl = unitPlayer(paper);
  if (!pl) return SPlayOutcome::unavailable("a player");
  const auto d = r.as<SEvDocCreate>();
  const bool ex = r.head.code == kDocCreateEx;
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
