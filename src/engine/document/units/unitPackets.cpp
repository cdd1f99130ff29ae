#include "document/units/unitPackets.h"

#include <cstring>

#include "events/evntRecorder.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/channel.h"

namespace zv {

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

namespace {

// The head and what leads the rows of an image packet; false when the picture is off or
// the packet would be too large.
bool imageHead(uint16_t index, const TMTC& image, const uint8_t* layerHeader72, const std::u16string& name,
               SEvImageHead& head, std::vector<uint8_t>& lead) {
  if (!image.isEnable()) return false;
  const uint64_t p = uint64_t(uint32_t(image.width())) * uint32_t(image.height()) * 4;
  const std::vector<uint8_t> t = name.empty() ? std::vector<uint8_t>() : packetText(name);
  const uint64_t e = (layerHeader72 ? 72 : 0) + t.size();
  if (p + e > 0x7FFFFFF0ull || t.size() > 0xFFFF) return false;
  head = SEvImageHead{index,
                      uint32_t(image.width()),
                      uint32_t(image.height()),
                      32,
                      uint8_t(layerHeader72 ? 1 : 0),
                      uint32_t(e + p),
                      uint16_t(t.size()),
                      uint32_t(p)};
  lead.clear();
  if (layerHeader72) lead.assign(layerHeader72, layerHeader72 + 72);
  lead.insert(lead.end(), t.begin(), t.end());
  return true;
}

}  // namespace

bool recordImagePacket(CEventRecorder& rec, uint8_t group, uint8_t code, uint16_t index, const TMTC& image,
                       const uint8_t* layerHeader72, const std::u16string& name) {
  SEvImageHead head{};
  std::vector<uint8_t> lead;
  if (!imageHead(index, image, layerHeader72, name, head, lead)) return false;
  return rec.pushRowsPacket(&CEventRecorder::writeBasicStatus, group, code, &head, sizeof head, lead,
                            uint32_t(image.height()), uint32_t(image.width()) * 4,
                            [&](uint32_t y) { return static_cast<const void*>(image.rowAddr(int32_t(y))); });
}

bool writeImageRecord(CEventRecorder& rec, uint8_t code, uint16_t index, const TMTC& image,
                      const std::u16string& name) {
  SEvImageHead head{};
  std::vector<uint8_t> lead;
  if (!imageHead(index, image, nullptr, name, head, lead)) return false;
  return rec.writeRowsPacket(kGroupStatus, code, &head, sizeof head, lead, uint32_t(image.height()),
                             uint32_t(image.width()) * 4,
                             [&](uint32_t y) { return static_cast<const void*>(image.rowAddr(int32_t(y))); });
}

}  // namespace zv
