#include "document/units/unitPackets.h"

#include <cstring>

#include "events/evntRecorder.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/channel.h"

namespace zv {

std::vector<uint8_t> packetText(const std::u16string& s) {
  std::vector<uint8_t> out(s.size() * 2 + 2, 0);
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = uint8_t(s[i]);
    out[2 * i + 1] = uint8_t(s[i] >> 8);
  }
  return out;
}

bool recordNamePacket(CEventRecorder& rec, uint8_t group, uint8_t code, uint16_t index,
                      const std::u16string& name) {
  const std::vector<uint8_t> t = packetText(name);
  if (t.size() > 0xFFFF) return false;
  const SEvIndexPair r{index, uint16_t(t.size())};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, group, code, &r, sizeof r, t.data(),
                        uint32_t(t.size()));
}

bool recordLayerListPacket(CEventRecorder& rec, uint8_t code, uint16_t dst, const std::vector<uint16_t>& list,
                           uint32_t data) {
  if (list.size() > 0xFFFF) return false;
  const SEvLayersHead h{dst, uint16_t(list.size()), data, 0};
  std::vector<uint8_t> l(list.size() * sizeof(uint16_t));
  if (!list.empty()) std::memcpy(l.data(), list.data(), l.size());
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, code, &h, sizeof h, l.data(),
                        uint32_t(l.size()));
}

bool recordChannelPacket(CEventRecorder& rec, uint8_t code, const SChannelFields& f, const TChannel& ch) {
  SPackedChannel pc;
  if (!rec.isRecording() || !packChannel(ch, pc)) return false;
  const SEvChannel r{f.layer,
                     f.slot,
                     ch.width(),
                     ch.height(),
                     f.seed,
                     f.kind,
                     f.addType,
                     f.antiAlias,
                     f.target,
                     f.limit,
                     SEvBox{pc.x, pc.y, pc.w, pc.h},
                     uint32_t(pc.data.size()),
                     pc.raw,
                     pc.packed};
  return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroupChannel, code, &r, sizeof r, pc.data.data(),
                        uint32_t(pc.data.size()));
}

bool recordChannelExPacket(CEventRecorder& rec, uint8_t code, const SChannelFields& f, SEvPoint ofs,
                           int32_t width, int32_t height, const TChannel& ch) {
  SPackedChannel pc;
  if (!rec.isRecording() || !packChannel(ch, pc)) return false;
  SEvChannelEx r{};
  r.index = f.layer;
  r.select = f.slot;
  r.width = width;
  r.height = height;
  r.ofs = ofs;
  r.seed = f.seed;
  r.kind = f.kind;
  r.addType = f.addType;
  r.antiAlias = f.antiAlias;
  r.op2 = f.target;
  r.op1 = f.limit;
  r.rect = SEvBox{pc.x, pc.y, pc.w, pc.h};
  r.paddedLen = uint32_t(pc.data.size());
  r.rawLen = pc.raw;
  r.packedLen = pc.packed;
  return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroupChannel, code, &r, sizeof r, pc.data.data(),
                        uint32_t(pc.data.size()));
}

}  // namespace zv
