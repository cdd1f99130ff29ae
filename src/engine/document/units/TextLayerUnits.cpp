#include "document/units/TextLayerUnits.h"

#include <algorithm>
#include <cstdlib>

#include "document/Paper.h"
#include "document/layers/LayerText.h"
#include "events/evntRecorder.h"

namespace zv {

CTextMoveUnit::Undo::Undo() = default;
CTextMoveUnit::Undo::~Undo() = default;

bool CTextMoveUnit::Undo::exchange(SUndoUnitTarget& t) {
  auto* L = dynamic_cast<CLayerMngr*>(t.layers);
  const int32_t i = L ? L->findLayer(layerId) : -1;
  if (i < 0 || !state) return false;
  CLayerData& l = *L->getLayer(i);
  const sBox before = l.FTextBox;
  state->exchange(l);
  t.activeIndex = i;
  const sRect u{std::min(before.x, l.FTextBox.x), std::min(before.y, l.FTextBox.y),
                std::max(before.x + before.w, l.FTextBox.x + l.FTextBox.w),
                std::max(before.y + before.h, l.FTextBox.y + l.FTextBox.h)};
  t.box = {u.x0, u.y0, u.x1 - u.x0, u.y1 - u.y0};
  return true;
}

bool CTextMoveUnit::record(CEventRecorder& rec, int32_t layer, int32_t dx, int32_t dy) {
  const SEvTextMove r{uint16_t(layer), dx, dy, 0};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroup, kCode, &r, sizeof r);
}

bool CTextMoveUnit::run(SDocFacets& d, bool undo) const {
  CLayerMngr& L = d.layers;
  if (!L.chkIndex(layer)) return false;
  CLayerData* ld = L.getLayer(layer);
  if (!ld->isTextLayer()) return false;
  if (std::abs(int64_t(dx)) > 65535 || std::abs(int64_t(dy)) > 65535) return false;
  auto before = SUndoTextState::take(*ld, false);
  const sRect oldRect = boxToRect(ld->FTextBox);
  auto move = [&](int32_t x, int32_t y) {
    ld->moveText(x, y);
    if (ld->HasLayerMask() && ld->readLinkMask()) ld->OffsetLayerMask(x, y);
  };
  move(dx, dy);
  if (undo && !d.recordAndPush([&] { return record(*d.recorder, layer, dx, dy); },
                               [&] {
                                 auto u = std::make_unique<Undo>();
                                 u->layerId = ld->uniqueID;
                                 u->state = std::move(before);
                                 return d.undo->pushUnit(ld, udcnComplexMoveTextLayer, std::move(u), d.editMode,
                                                         ld->FTextBox);
                               },
                               [&] { move(-dx, -dy); }))
    return false;
  // A stroke on the layer's mask paints the copy of the mask the flow holds: that copy
  // has to follow the linked mask, or the next stroke lands where the mask was and
  // writes the stale copy back over the moved one.
  if (ld->HasLayerMask() && ld->readLinkMask() && layer == d.paper.ActiveLayer())
    d.paper.SetFlow(d.paper.FlowImage(), layer, true);
  sRect u = boxToRect(ld->FTextBox);
  unionRect(u, oldRect);
  d.updateRect = u;
  return true;
}

SPlayOutcome CTextMoveUnit::play(TPaper& paper, const SPacketView& r) {
  const auto m = r.as<SEvTextMove>();
  return SPlayOutcome::result(paper.eventTextMove(m.index, m.dx, m.dy, false), "eventTextMove", kUnitRefresh);
}

}  // namespace zv
