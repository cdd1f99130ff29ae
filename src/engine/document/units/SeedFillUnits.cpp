#include "document/units/SeedFillUnits.h"

#include <algorithm>
#include <vector>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "document/units/SelectionChannelUnits.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"

namespace zv {

namespace {

// The channel a seed-fill packet holds after its head (SEvChannel, or SEvChannelEx for
// ex), and where it lay; not played when the player has reported its fault.
struct SPlayedArea {
  SEvBox rect{0, 0, 0, 0};
  std::vector<uint8_t> pixels;
};

template <class Head>
SPlayOutcome readArea(TPaper& paper, const SPacketView& r, SPlayedArea& a) {
  IUnitPlayer* pl = unitPlayer(paper);
  if (!pl) return SPlayOutcome::unavailable("a seed fill's area");
  const auto h = r.as<Head>();
  a.rect = h.rect;
  if (!pl->channelAt(sizeof h, h.rect.w, h.rect.h, h.rawLen, h.packedLen, h.paddedLen, a.pixels))
    return SPlayOutcome::reported();
  return SPlayOutcome::ok(0);
}

void putArea(TChannel& dst, const SPlayedArea& a) {
  putRecordedChannel(dst, a.pixels.data(), a.rect.w, a.rect.h, a.rect.x, a.rect.y);
}

bool seedHasLayer(TPaper& paper, int32_t idx) {
  return idx >= 0 && idx < paper.getLayerCount();
}

uint16_t seedSelectionSlot(TPaper& p) {
  return uint16_t(std::max(p.getActiveMaskIndex(), 0));
}

// The fields both seed fill packets carry: the filled layer, the selection slot, the seed
// and the filler's settings as the painter had them.
SChannelFields seedFields(SDocFacets& d, int32_t layer, TPoint seed, uint8_t kind, bool antiAlias) {
  const IPaperHost& host = *d.paper.getOwnerDW();
  return SChannelFields{.layer = uint16_t(layer),
                        .slot = seedSelectionSlot(d.paper),
                        .seed = SEvPoint{seed.x, seed.y},
                        .kind = kind,
                        .antiAlias = uint8_t(antiAlias),
                        .limit = uint16_t(host.fillLimit()),
                        .target = uint8_t(host.fillTarget())};
}

}  // namespace

// ---- the area in the flow's alpha ---------------------------------------------------------------------

bool CSeedFillUnit::run(SDocFacets& d, bool undo) const {
  return d.paper.seedFillInFlow(flow, layer, erase, undo,
                                [&](const TChannel& area) { return write(d, area); });
}

bool CSeedFillUnit::write(SDocFacets& d, const TChannel& area) const {
  const SChannelFields f = seedFields(d, layer, seed, kKind, antiAlias);
  return recordChannelPacket(*d.recorder, commandCodeOf<CSeedFillUnit>(erase), f, area);
}

SPlayOutcome CSeedFillUnit::play(TPaper& paper, const SPacketView& r, bool erase) {
  SPlayedArea a;
  if (SPlayOutcome o = readArea<SEvChannel>(paper, r, a); o.kind != SPlayOutcome::played) return o;
  const auto one = r.as<SEvChannel>();
  const int32_t idx = one.index;
  if (!seedHasLayer(paper, idx)) return SPlayOutcome::bad("no such layer");
  // The first form finds its area in the flow alpha of the layer it fills and paints it
  // with the pen's routines for that layer's transparency lock; the recorded layer size
  // plays no part.
  constexpr uint16_t updates = kUnitRefresh | kUnitPreview;
  TFlowImage* flow = paper.FlowImage();
  paper.SetFlow(flow, idx, false);
  TChannel* alpha = flow ? flow->Alpha() : nullptr;
  if (!alpha || !alpha->isEnable()) return SPlayOutcome::result(false, "eventSeedFillOld", updates);
  unitPlayer(paper)->preparePenPixelPut();
  putArea(*alpha, a);
  return SPlayOutcome::result(
      paper.eventSeedFillOld(flow, idx, TPoint{one.seed.x, one.seed.y}, one.antiAlias != 0, erase, false),
      "eventSeedFillOld", updates);
}

// ---- the area on a rebuilt layer ----------------------------------------------------------------------

bool CSeedFillExUnit::run(SDocFacets& d, bool undo) const {
  if (!area) return false;
  return d.paper.seedFillOnLayer(flow, layer, ofs, size, *area, erase, undo, [&] { return write(d); });
}

bool CSeedFillExUnit::write(SDocFacets& d) const {
  const SChannelFields f = seedFields(d, layer, seed, kKind, antiAlias);
  return recordChannelExPacket(*d.recorder, commandCodeOf<CSeedFillExUnit>(erase), f, SEvPoint{ofs.x, ofs.y},
                               size.x, size.y, *area);
}

SPlayOutcome CSeedFillExUnit::play(TPaper& paper, const SPacketView& r, bool erase) {
  SPlayedArea a;
  if (SPlayOutcome o = readArea<SEvChannelEx>(paper, r, a); o.kind != SPlayOutcome::played) return o;
  const auto ex = r.as<SEvChannelEx>();
  const int32_t idx = ex.index;
  if (!seedHasLayer(paper, idx)) return SPlayOutcome::bad("no such layer");
  // The recorded area is the whole channel the seed fill made: the image is its non-zero part.
  const int32_t aw = ex.width, ah = ex.height;
  if (!unitPlayer(paper)->layerSizeAllowed(aw, ah)) return SPlayOutcome::bad("area size");
  TChannel area(aw, ah);
  if (!area.isEnable()) return SPlayOutcome::bad("out of memory");
  putArea(area, a);
  return SPlayOutcome::result(
      paper.eventSeedFillEx(paper.FlowImage(), idx, TPoint{ex.seed.x, ex.seed.y}, TPoint{ex.ofs.x, ex.ofs.y},
                            sSize{aw, ah}, area, ex.antiAlias != 0, erase, false),
      "eventSeedFillEx", kUnitRefresh | kUnitPreview);
}

// ---- a text's coverage --------------------------------------------------------------------------------

SPlayOutcome CTextCoverageUnit::play(TPaper& paper, const SPacketView& r) {
  SPlayedArea a;
  if (SPlayOutcome o = readArea<SEvChannel>(paper, r, a); o.kind != SPlayOutcome::played) return o;
  const auto one = r.as<SEvChannel>();
  // The coverage arrives in the flow alpha of the recorded layer; the pen paints it into
  // the active layer.
  if (!seedHasLayer(paper, one.index)) return SPlayOutcome::bad("no such layer");
  TFlowImage* flow = paper.FlowImage();
  paper.SetFlow(flow, one.index, false);
  TChannel* alpha = flow ? flow->Alpha() : nullptr;
  if (!alpha || !alpha->isEnable()) return SPlayOutcome::result(false, "eventDrawTextOld");
  putArea(*alpha, a);
  const int32_t act = paper.ActiveLayer();
  IUnitPlayer* pl = unitPlayer(paper);
  pl->preparePenPixelPut();
  TStroke* pen = pl->playPen();
  if (pen) pen->SetDrawLayer(act);
  return SPlayOutcome::result(
      paper.eventDrawTextOld(act, pen, sBox{a.rect.x, a.rect.y, a.rect.w, a.rect.h}, false),
      "eventDrawTextOld", kUnitRefresh);
}

}  // namespace zv
