#include "document/units/SelectionChannelUnits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "brush/Stroke.h"
#include "document/Paper.h"
#include "document/units/SelectionListUnits.h"
#include "document/units/unitPackets.h"
#include "events/evntRecorder.h"
#include "selection/ColorMask.h"

namespace zv {

namespace {

// The channel a selection-channel packet holds after its head, and where it lay.
struct SPlayedChannel {
  SEvBox rect{0, 0, 0, 0};
  std::vector<uint8_t> pixels;
};

// Reads the channel of a packet whose head is SEvChannel (or SEvChannelEx for ex). Not
// played: the player has reported the fault, or none plays.
SPlayOutcome readChannel(TPaper& paper, const SPacketView& r, bool ex, SPlayedChannel& c) {
  IUnitPlayer* pl = unitPlayer(paper);
  if (!pl) return SPlayOutcome::unavailable("a selection channel");
  uint32_t raw, packed, padded;
  size_t at;
  if (ex) {
    const auto h = r.as<SEvChannelEx>();
    c.rect = h.rect;
    raw = h.rawLen, packed = h.packedLen, padded = h.paddedLen, at = sizeof h;
  } else {
    const auto h = r.as<SEvChannel>();
    c.rect = h.rect;
    raw = h.rawLen, packed = h.packedLen, padded = h.paddedLen, at = sizeof h;
  }
  if (!pl->channelAt(at, c.rect.w, c.rect.h, raw, packed, padded, c.pixels)) return SPlayOutcome::reported();
  return SPlayOutcome::ok(0);
}

void putPlayedChannel(TChannel& dst, const SPlayedChannel& c) {
  putRecordedChannel(dst, c.pixels.data(), c.rect.w, c.rect.h, c.rect.x, c.rect.y);
}

bool hasLayer(TPaper& paper, int32_t idx) {
  return idx >= 0 && idx < paper.getLayerCount();
}

}  // namespace

void putRecordedChannel(TChannel& dst, const uint8_t* pixels, int32_t w, int32_t h, int64_t x0, int64_t y0) {
  dst.PixelFill(0);
  for (int32_t y = 0; y < h; ++y) {
    const int64_t dy = y0 + y;
    if (dy < 0 || dy >= dst.height()) continue;
    const int64_t from = std::max<int64_t>(0, -x0), to = std::min<int64_t>(w, dst.width() - x0);
    if (to > from)
      std::memcpy(dst.byteAt(int32_t(x0 + from), int32_t(dy)), pixels + size_t(y) * size_t(w) + from,
                  size_t(to - from));
  }
}

// ---- the wand's area ----------------------------------------------------------------------------

bool CSelectWandUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CMaskMngr* M = d.selections();
  if (!area || !M) return false;
  const IPaperHost& host = *P.getOwnerDW();
  const int32_t slot = M->getCurIndex();
  const sSize sz{area->width(), area->height()};
  return P.replaceMaskCommand(
      layer, slot, undo,
      [&] {
        const SEvPoint s{seed.x, seed.y};
        const auto target = uint8_t(host.wandTarget());
        const auto limit = uint16_t(host.wandLimit());
        const SChannelFields f{.layer = uint16_t(layer),
                               .slot = uint16_t(slot),
                               .seed = s,
                               .kind = ex ? kKindEx : kKind,
                               .addType = uint8_t(mat),
                               .antiAlias = uint8_t(antiAlias),
                               .limit = limit,
                               .target = target};
        return ex ? recordChannelExPacket(*d.recorder, kCodeEx, f, SEvPoint{ofs.x, ofs.y}, sz.x, sz.y, *area)
                  : recordChannelPacket(*d.recorder, kCode, f, *area);
      },
      [&](CMaskMngr::Mask& old) {
        return M->replaceMask(slot, *area, sz, ex ? ofs : TPoint{0, 0}, old, mat);
      },
      true);
}

SPlayOutcome CSelectWandUnit::play(TPaper& paper, const SPacketView& r, bool isEx) {
  SPlayedChannel c;
  if (SPlayOutcome o = readChannel(paper, r, isEx, c); o.kind != SPlayOutcome::played) return o;
  const auto one = r.as<SEvChannel>();
  const auto ex = r.as<SEvChannelEx>();
  const uint8_t mat = isEx ? ex.addType : one.addType;
  if (mat > matAnd) return SPlayOutcome::bad("no such add type");
  const int32_t idx = one.index;
  if (!hasLayer(paper, idx)) return SPlayOutcome::bad("no such layer");
  const bool anti = (isEx ? ex.antiAlias : one.antiAlias) != 0;
  // The area the wand made, the same bytes in both forms; the channel is its non-zero part.
  const int32_t aw = one.width, ah = one.height;
  const IUnitPlayer* pl = unitPlayer(paper);
  if (!pl->layerSizeAllowed(aw, ah)) return SPlayOutcome::bad("area size");
  TChannel area(aw, ah);
  if (!area.isEnable()) return SPlayOutcome::bad("out of memory");
  putPlayedChannel(area, c);
  TFlowImage* flow = paper.FlowImage();
  if (isEx)
    return SPlayOutcome::result(paper.eventMagicWandEx(flow, idx, TPoint{ex.seed.x, ex.seed.y},
                                                       TPoint{ex.ofs.x, ex.ofs.y}, area, eMaskAddType(mat), anti,
                                                       false),
                                "eventMagicWandEx", kUnitAnts);
  return SPlayOutcome::result(
      paper.eventMagicWandOld(flow, idx, TPoint{one.seed.x, one.seed.y}, area, eMaskAddType(mat), anti, false),
      "eventMagicWandOld", kUnitAnts);
}

// ---- a colour range -------------------------------------------------------------------------------

bool CSelectColorRangeUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CMaskMngr* M = d.selections();
  if (!M || !channel || !colours || !param) return false;
  const int32_t at = slot < 0 ? M->getCurIndex() : slot;
  if (!M->chkIndex(at)) return false;
  TPoint pos{0, 0};
  if (!param->isVRAM) {
    if (!d.layers.chkIndex(layer)) return false;
    pos = d.layers.getLayer(layer)->ViewPos;
  }
  // The layer keys the undo record (the visible picture's too): one that is not there is
  // refused before anything changes, not once the packet is written.
  const int32_t keyed = std::max(layer, 0);
  if (undo && !d.layers.chkIndex(keyed)) return false;
  const bool ok = P.replaceMaskCommand(
      keyed, at, undo,
      [&] {
        if (!record) return true;
        return writeRange(*d.recorder, uint16_t(keyed), uint16_t(at), param->mode, param->isVRAM != 0,
                          *colours, *channel, uint8_t(matNew));
      },
      [&](CMaskMngr::Mask& old) { return M->replaceMask(at, *channel, channel->size(), pos, old, matNew); },
      true);
  if (!ok) return false;
  sRect r;
  if (M->getMask(at)->getMaskEnbRect(r)) d.updateRect = r;
  P.EnableSelection();
  return true;
}

bool CSelectColorRangeUnit::writeRange(CEventRecorder& rec, uint16_t layer, uint16_t slot, int32_t mode,
                                       bool isVRAM, const std::vector<SPicCol>& cols, const TChannel& ch,
                                       uint8_t mat) {
  if (!rec.isRecording() || cols.size() > 0x7FFFFF) return false;
  const SColorMask param{int32_t(cols.size()), uint8_t(isVRAM), 0, 0, mode, 0, 0};
  const SEvColorRangeHead r{uint32_t(sizeof param + sizeof(SPicCol) * cols.size())};
  std::vector<uint8_t> body(r.blockLen, 0);
  std::memcpy(body.data(), &param, sizeof param);
  for (size_t i = 0; i < cols.size(); ++i) {
    const SPicCol c{cols[i].col, cols[i].sign, cols[i].range, 0};
    std::memcpy(body.data() + sizeof param + i * sizeof c, &c, sizeof c);
  }
  const uint32_t saved = rec.CurLength();
  if (!rec.writeAuxPacket(kGroupStatus, kStColorRange, &r, sizeof r, body.data(), uint32_t(body.size())))
    return false;
  const SChannelFields f{.layer = layer, .slot = slot, .kind = kKind, .addType = mat};
  if (recordChannelPacket(rec, kCode, f, ch)) return true;
  // The range belongs to the selection it made and goes with it; status records cut
  // away with it count as unwritten, so they are written again next time.
  rec.dropOpenPackets(saved);
  return false;
}

SPlayOutcome CSelectColorRangeUnit::play(TPaper& paper, const SPacketView& r) {
  IUnitPlayer* pl = unitPlayer(paper);
  // The recorder always writes the range in front; without it there is nothing to select by.
  if (pl && !pl->colorRangeHeld()) return SPlayOutcome::bad("colour range without its record");
  SPlayedChannel c;
  if (SPlayOutcome o = readChannel(paper, r, false, c); o.kind != SPlayOutcome::played) return o;
  const std::vector<uint8_t> block = pl->takeColorRange();
  if (block.size() < sizeof(SColorMask)) return SPlayOutcome::bad("colour-range record");
  SColorMask param;
  std::memcpy(&param, block.data(), sizeof param);
  if (param.cnt < 0 || param.cnt > kMaxPicCol || block.size() < sizeof param + size_t(param.cnt) * sizeof(SPicCol))
    return SPlayOutcome::bad("colour count");
  std::vector<SPicCol> cols(size_t(param.cnt));
  if (param.cnt > 0) std::memcpy(cols.data(), block.data() + sizeof param, cols.size() * sizeof(SPicCol));
  const auto one = r.as<SEvChannel>();
  const int32_t aw = one.width, ah = one.height;
  if (!pl->layerSizeAllowed(aw, ah)) return SPlayOutcome::bad("area size");
  TChannel area(aw, ah);
  if (!area.isEnable()) return SPlayOutcome::bad("out of memory");
  putPlayedChannel(area, c);
  const int32_t idx = one.index;
  if (!param.isVRAM && !hasLayer(paper, idx)) return SPlayOutcome::bad("no such layer");
  // The recorded channel is the selection the colours made; it goes in as it was.
  return SPlayOutcome::result(paper.applyColorRangeSelection(area, idx, one.select, cols, param, false, false),
                              "applyColorRangeSelection", kSelectionUpdates);
}

// ---- a text's shape ---------------------------------------------------------------------------------

bool CSelectTextShapeUnit::run(SDocFacets& d, bool undo) const {
  TPaper& P = d.paper;
  CMaskMngr* M = d.selections();
  if (!d.layers.chkIndex(layer) || !M) return false;
  TChannel* alpha = flow ? flow->Alpha() : nullptr;
  if (!alpha || !alpha->isEnable()) return false;
  CLayerData* ld = d.layers.getLayer(layer);
  const int32_t slot = M->getCurIndex();
  // The alpha served as the shape's carrier; while a layer mask is edited it is that
  // mask's working copy, which the next stroke writes back: it is loaded again, done or
  // refused.
  const auto reload = [&] {
    alpha->PixelFill(0);
    P.RefreshFlow(flow, layer, false, true);
  };
  bool ok = false;
  try {
    ok = P.replaceMaskCommand(
        layer, slot, undo, [] { return true; },
        [&](CMaskMngr::Mask& old) {
          return M->replaceMask(slot, *alpha, ld->imageSize(), ld->ViewPos, old, mat);
        },
        true);
  } catch (...) {
    reload();
    throw;
  }
  reload();
  if (ok) P.EnableSelection();
  return ok;
}

SPlayOutcome CSelectTextShapeUnit::play(TPaper& paper, const SPacketView& r) {
  SPlayedChannel c;
  if (SPlayOutcome o = readChannel(paper, r, false, c); o.kind != SPlayOutcome::played) return o;
  const auto one = r.as<SEvChannel>();
  if (one.addType > matAnd) return SPlayOutcome::bad("no such add type");
  // The shape arrives in the flow alpha of the recorded layer; it becomes the selection
  // for the layer the pen draws on, the active one.
  const int32_t recorded = one.index, act = paper.ActiveLayer();
  if (!hasLayer(paper, recorded) || !hasLayer(paper, act)) return SPlayOutcome::bad("no such layer");
  TFlowImage* flow = paper.FlowImage();
  paper.SetFlow(flow, recorded, false);
  TChannel* alpha = flow ? flow->Alpha() : nullptr;
  if (!alpha || !alpha->isEnable()) return SPlayOutcome::result(false, "eventSelectText");
  putPlayedChannel(*alpha, c);
  if (TStroke* pen = unitPlayer(paper)->playPen()) pen->SetDrawLayer(act);
  return SPlayOutcome::result(paper.eventSelectText(flow, act, eMaskAddType(one.addType), false), "eventSelectText",
                              kUnitAnts);
}

}  // namespace zv
