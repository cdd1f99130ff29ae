/*
 * Packs what the command units hand over into the packets and status records of an event. Each
 * writer fills a fixed-layout head, puts the variable bytes (text, indexes, packed channel, pixel
 * rows, outline) behind it and passes both to the recorder, whose result it returns. Lengths are
 * checked against the width of their fields before a record is handed over. The two channel
 * packets share packChannel, the two image forms share imageHead, and a text's characters go one
 * by one through makeTextCharRecord.
 */
#include "document/units/unitPackets.h"

#include <algorithm>
#include <cstring>

#include "events/evntRecorder.h"
#include "events/packetCodes.h"
#include "events/packetLayouts.h"
#include "pixels/channel.h"
#include "pixels/lh5.h"

namespace zv {

bool recordNamePacket(CEventRecorder& rec, uint8_t group, uint8_t code, uint16_t index,
                      const std::u16string& name) {
  const std::vector<uint8_t> t = packetText(name);
  // The length field has 16 bits: without this check a text of 65536 bytes would be recorded with
  // length 0.
  if (t.size() > 0xFFFF) return false;
  const SEvIndexPair r{index, uint16_t(t.size())};
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, group, code, &r, sizeof r, t.data(),
                        uint32_t(t.size()));
}

bool recordLayerListPacket(CEventRecorder& rec, uint8_t code, uint16_t dst, const std::vector<uint16_t>& list,
                           uint32_t data) {
  // The limit is on entries, not bytes: 65535 indexes still pass and make a body of 131070 bytes,
  // whose length is passed in 32 bits.
  if (list.size() > 0xFFFF) return false;
  const SEvLayersHead h{dst, uint16_t(list.size()), data, 0};
  std::vector<uint8_t> l(list.size() * sizeof(uint16_t));
  // An empty vector's data() may be null, which memcpy must not get even for zero bytes. An empty
  // list still gives a packet, with count 0.
  if (!list.empty()) std::memcpy(l.data(), list.data(), l.size());
  return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, code, &h, sizeof h, l.data(),
                        uint32_t(l.size()));
}

bool packChannel(const TChannel& ch, SPackedChannel& out) {
  sRect r{};
  // x1 and y1 are exclusive: x0 = 10 and x1 = 14 make a width of 4. A rectangle without area is
  // refused here, so the sizes below are positive.
  if (!ch.isEnable() || !ch.findRect(r) || r.x1 <= r.x0 || r.y1 <= r.y0) return false;
  out.x = r.x0;
  out.y = r.y0;
  out.w = r.x1 - r.x0;
  out.h = r.y1 - r.y0;
  const uint64_t raw = uint64_t(out.w) * uint64_t(out.h);
  // The product is formed in 64 bits, since 65536 x 65536 would wrap to 0 in 32 and pass this
  // check.
  if (raw > 0x7FFFFFF0ull) return false;
  std::vector<uint8_t> plane(static_cast<size_t>(raw));
  // Rows are copied singly to lie end to end, w bytes each, however far apart the channel keeps
  // its own.
  for (int32_t row = 0; row < out.h; ++row)
    std::memcpy(plane.data() + size_t(row) * size_t(out.w), ch.byteAt(out.x, out.y + row), size_t(out.w));
  out.raw = static_cast<uint32_t>(raw);
  out.data.assign(0x10000, 0);
  TLh5Encoder enc;
  const int64_t n = enc.encode(plane.data(), plane.size(), out.data);
  if (n <= 0 || n > 0x7FFFFFF0) return false;
  out.packed = static_cast<uint32_t>(n);
  // Rounds the length up to even: 7 bytes become 8, and 8 stay 8. packed keeps the unpadded 7, so
  // both lengths can go into the packet.
  out.data.resize((size_t(n) + 1) & ~size_t(1), 0);
  return true;
}

bool recordChannelPacket(CEventRecorder& rec, uint8_t code, const SChannelFields& f, const TChannel& ch) {
  SPackedChannel pc;
  // Asking the recorder first spares the copying and packing when nothing is being recorded.
  if (!rec.isRecording() || !packChannel(ch, pc)) return false;
  // Filled by position, so this order must follow SEvChannel's declaration; target (op2) comes
  // before limit (op1).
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
  // Unlike recordChannelPacket, the area comes from the caller rather than the channel. The box
  // stays in the channel's own coordinates; ofs is stored beside it and not added.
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
  // An empty name adds no bytes at all, whatever packetText would give for it.
  const std::vector<uint8_t> t = name.empty() ? std::vector<uint8_t>() : packetText(name);
  const uint64_t e = (layerHeader72 ? 72 : 0) + t.size();
  if (p + e > 0x7FFFFFF0ull || t.size() > 0xFFFF) return false;
  // The total counts the lead and the pixels: a 100 x 50 picture with a layer header and a 10-byte
  // name has p = 20000 and e = 82, so 20082.
  head = SEvImageHead{index,
                      uint32_t(image.width()),
                      uint32_t(image.height()),
                      32,
                      uint8_t(layerHeader72 ? 1 : 0),
                      uint32_t(e + p),
                      uint16_t(t.size()),
                      uint32_t(p)};
  // The order is fixed: layer header, then name, with the rows following from the caller. head's
  // flag and name length tell which of them are there.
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
  // Rows are fetched through the callback by index from 0, so the picture is not copied whole
  // here.
  return rec.pushRowsPacket(&CEventRecorder::writeBasicStatus, group, code, &head, sizeof head, lead,
                            uint32_t(image.height()), uint32_t(image.width()) * 4,
                            [&](uint32_t y) { return static_cast<const void*>(image.rowAddr(int32_t(y))); });
}

bool writeImageRecord(CEventRecorder& rec, uint8_t code, uint16_t index, const TMTC& image,
                      const std::u16string& name) {
  SEvImageHead head{};
  std::vector<uint8_t> lead;
  if (!imageHead(index, image, nullptr, name, head, lead)) return false;
  // The group is fixed to kGroupStatus and no status writer is passed, as this goes into an event
  // already open. It never carries a layer header.
  return rec.writeRowsPacket(kGroupStatus, code, &head, sizeof head, lead, uint32_t(image.height()),
                             uint32_t(image.width()) * 4,
                             [&](uint32_t y) { return static_cast<const void*>(image.rowAddr(int32_t(y))); });
}

// ---- text records ----

bool writeTextLayerRecord(CEventRecorder& rec, uint16_t index, int32_t width, int32_t height, uint8_t mode,
                          uint8_t opacity) {
  const SEvTextLayerNew r{index, width, height, mode, opacity, 0};
  return rec.writeStatusRecord(kStTextLayer, &r, sizeof r, nullptr, 0, true);
}

bool makeTextDataRecord(SEvTextData& out, uint16_t index, const SEvTextList& text, uint8_t version) {
  if (text.chars.size() > 0xFFFF) return false;
  out = SEvTextData{
      index, uint16_t(text.chars.size()), text.align, uint8_t(text.vert), uint8_t(text.mask), 0, 0, version};
  return true;
}

bool writeTextDataRecord(CEventRecorder& rec, const SEvTextData& r) {
  return rec.writeStatusRecord(kStTextData, &r, sizeof r, nullptr, 0, true);
}

// Builds head and outline in one buffer, replacing what out held; writeTextCharRecords splits it
// again after the head.
bool makeTextCharRecord(std::vector<uint8_t>& out, const SEvTextChar& c) {
  // The outline's byte length is a 16-bit field.
  if (c.segments.size() > 0xFFFF / sizeof(SEvTextOutLineData)) return false;
  SEvTextCharHead h{};
  h.ch = uint16_t(c.ch);
  // A longer face name is cut to the field. One that fills it has no terminator, so faceNameLen
  // gives its end; after a shorter one the bytes stay 0.
  const size_t n = std::min(c.faceName.size(), sizeof h.faceName);
  h.faceNameLen = uint8_t(n);
  if (n) std::memcpy(h.faceName, c.faceName.data(), n);
  h.charSet = c.charSet;
  h.pointSize = c.size;
  std::memcpy(h.textMetrics, c.textMetric, sizeof h.textMetrics);
  std::memcpy(h.glyphMetrics, c.glyphMetrics, sizeof h.glyphMetrics);
  h.kerning = c.kerning;
  h.leading = c.leading;
  // The low four bits are the font style, the flags sit above them and 64 stays clear: style 1
  // with border and antiAlias gives 1 + 16 + 128 = 145.
  h.style = (c.fontStyle & 15u) | (c.border ? 16u : 0) | (c.outline ? 32u : 0) | (c.antiAlias ? 128u : 0);
  h.color = c.color;
  h.outlineLen = uint16_t(sizeof(SEvTextOutLineData) * c.segments.size());
  out.clear();
  out.reserve(textCharRecordLength(c));
  appendRecord(out, h);
  for (const SEvTextOutLineData& s : c.segments) appendRecord(out, s);
  return true;
}

bool writeTextCharRecords(CEventRecorder& rec, const SEvTextList& text, uint8_t code) {
  // Checked before the loop, so a wrong code writes nothing, even for a text without characters.
  if (code != kStTextChar && code != kStTextLayerChar) return false;
  constexpr uint32_t kHead = sizeof(SEvTextCharHead);
  std::vector<uint8_t> r;
  // Stops at the first character that fails; those before it have already been written. The buffer
  // is reused, as makeTextCharRecord clears it each time.
  for (const SEvTextChar& c : text.chars)
    if (!makeTextCharRecord(r, c) ||
        !rec.writeStatusRecord(code, r.data(), kHead, r.data() + kHead, uint32_t(r.size() - kHead)))
      return false;
  return true;
}

}  // namespace zv
