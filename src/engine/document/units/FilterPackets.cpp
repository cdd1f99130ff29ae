/*
 * Lays out a filter's event data as a fixed head, optionally followed by parameter words or a byte
 * block, and hands it to the recorder. The shape of the data picks the packet group, while the
 * caller's code goes through unchanged except for the floor, which has a fixed one. The plain
 * packets leave the status to pushPacket; the floor writes status, textures and packet in turn, so
 * it carries its own rollback.
 */
#include "document/units/FilterPackets.h"

#include "document/units/unitPackets.h"
#include "events/evntCodes.h"
#include "events/evntRecorder.h"
#include "events/packetCodes.h"
#include "filters/FilterCodes.h"
#include "filters/FilterTable.h"

namespace zv {

namespace {

// Reads N words without checking the span, so the caller must have matched N to its size.
template <size_t N>
bool recordParams(CEventRecorder& rec, uint8_t group, uint8_t code, uint16_t layer, uint16_t select,
                  std::span<const uint32_t> params) {
  SEvFilterParams<N> r{{layer, select}, {}};
  for (size_t i = 0; i < N; ++i) r.param[i] = params[i];
  return rec.pushPacket(&CEventRecorder::writeAllStatus, group, code, &r, sizeof r);
}

}  // namespace

bool recordFilterPacket(CEventRecorder& rec, uint8_t code, uint16_t layer, uint16_t select) {
  const SEvFilterTarget r{layer, select};
  return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroupFilter0, code, &r, sizeof r);
}

bool recordFilterPacket(CEventRecorder& rec, uint8_t code, uint16_t layer, uint16_t select,
                        std::span<const uint32_t> params) {
  // Four words go out under kGroupFilter4; an empty span or three words return false before the
  // recorder is touched.
  switch (params.size()) {
    case 2:
      return recordParams<2>(rec, kGroupFilter2, code, layer, select, params);
    case 4:
      return recordParams<4>(rec, kGroupFilter4, code, layer, select, params);
    case 6:
      return recordParams<6>(rec, kGroupFilter6, code, layer, select, params);
    default:
      return false;
  }
}

bool recordFilterBlockPacket(CEventRecorder& rec, uint8_t code, const SEvFilterComplex& head,
                             const uint8_t* data) {
  // Only a row whose record travels as a block: the lighting (both forms), the custom
  // convolution and the gradient map. The floor's block goes with its textures, below.
  const SFilterInfo* f = findFilterByCode(code);
  if (!f || (f->record != eFltRecord::light && f->record != eFltRecord::block)) return false;
  // A null pointer passes only with a zero length.
  if (head.allLen && !data) return false;
  return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroupFilterBlock, code, &head, sizeof head, data,
                        head.allLen);
}

bool recordFloorFilterPacket(CEventRecorder& rec, uint16_t layer, uint16_t select, const uint8_t param63[63],
                             const SFloorTexture& tex0, const SFloorTexture& tex1) {
  if (!rec.isRecording() || !param63) return false;
  // Taken before the first write, as rollBack measures against them.
  const uint32_t from = rec.CurLength(), events = rec.EventCount();
  const auto written = [&] {
    if (rec.writeAllStatus() == 2) return false;
    if (tex0.image && !writeImageRecord(rec, kStTexture0, layer, *tex0.image, tex0.name)) return false;
    if (tex1.image && !writeImageRecord(rec, kStTexture1, layer, *tex1.image, tex1.name)) return false;
    SEvFilterComplex h = initEventPacketHeader(layer, select, 63, 1);
    // Leads 3 and 5 pack to 0x00050003.
    h.data[0] = uint32_t(tex0.lead) | uint32_t(tex1.lead) << 16;
    // No status writer is passed because the status already stands ahead of the textures.
    return rec.pushPacket(nullptr, kGroupFilterBlock, kFltFloor, &h, sizeof h, param63, 63);
  };
  const auto rollBack = [&] {
    // The length is compared after the event's removal, so only what still lies beyond the mark is
    // dropped.
    if (rec.EventCount() > events) rec.removeLastEvent();
    if (rec.CurLength() > from) rec.dropOpenPackets(from);
  };
  try {
    if (written()) return true;
  } catch (...) {
    rollBack();
    throw;
  }
  rollBack();
  return false;
}

}  // namespace zv
