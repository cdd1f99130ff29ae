// Packet layouts that several command units share. Each is written through the
// recorder's packet writer, which checks its length against the catalogue.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "events/evntRecorder.h"
#include "events/packetLayouts.h"

namespace zv {

class TChannel;
class TMTC;

// A name packet (SEvIndexPair: the index and the name's byte length, then the name) of
// the group and code the unit names; false when the name is too long for its field.
bool recordNamePacket(CEventRecorder& rec, uint8_t group, uint8_t code, uint16_t index,
                      const std::u16string& name);

// A packet over a list of layers (SEvLayersHead, then the indexes): dst is the entry
// the command starts from, data the command's value.
bool recordLayerListPacket(CEventRecorder& rec, uint8_t code, uint16_t dst, const std::vector<uint16_t>& list,
                           uint32_t data);

// A selection channel as the channel packets store it: its used rectangle, top row
// first, LH5-packed and padded to even length.
struct SPackedChannel {
  int32_t x = 0, y = 0, w = 0, h = 0;
  uint32_t raw = 0, packed = 0;
  std::vector<uint8_t> data;  // padded to even
};
// False when the channel is off, selects nothing or is too large for a packet.
bool packChannel(const TChannel& ch, SPackedChannel& out);

// The fields of a channel packet besides the channel itself, which the unit names.
struct SChannelFields {
  uint16_t layer = 0, slot = 0;
  SEvPoint seed{0, 0};
  uint8_t kind = 0;  // TChannelKind
  uint8_t addType = 0, antiAlias = 0;
  uint16_t limit = 0;  // op1: the fill's or the wand's colour limit
  uint8_t target = 0;  // op2: which picture it looked at
};

// A channel packet (SEvChannel, then the channel packed) ending the event, the area the
// channel's size; false, with nothing written, when the channel selects nothing.
bool recordChannelPacket(CEventRecorder& rec, uint8_t code, const SChannelFields& f, const TChannel& ch);
// The form placed at ofs, its area width x height (SEvChannelEx).
bool recordChannelExPacket(CEventRecorder& rec, uint8_t code, const SChannelFields& f, SEvPoint ofs,
                           int32_t width, int32_t height, const TChannel& ch);

// An image packet (SEvImageHead, then the 72-byte layer header when one is given, the
// name unless it is empty, and the rows of the picture top down) of the group and code
// the unit names, ending the event after the basic status; false, with nothing written,
// when the picture is off or too large for a packet.
bool recordImagePacket(CEventRecorder& rec, uint8_t group, uint8_t code, uint16_t index, const TMTC& image,
                       const uint8_t* layerHeader72, const std::u16string& name);
// The same packet as a status record of the open event (a texture that a later packet uses).
bool writeImageRecord(CEventRecorder& rec, uint8_t code, uint16_t index, const TMTC& image,
                      const std::u16string& name);

// Appends a record's bytes as they lie (the layouts are packed and little-endian).
template <typename T>
void appendRecord(std::vector<uint8_t>& b, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

// ---- the records a text's packet follows (status records of the open event) ----

// A new text layer: its index and the paper's size, its layer mode and opacity.
bool writeTextLayerRecord(CEventRecorder& rec, uint16_t index, int32_t width, int32_t height, uint8_t mode,
                          uint8_t opacity);
// A text's attributes: its layer, its character count, alignment and direction, whether
// it goes to the layer mask and the version of its layout; false when it has more
// characters than the count holds.
bool makeTextDataRecord(SEvTextData& out, uint16_t index, const SEvTextList& text, uint8_t version);
bool writeTextDataRecord(CEventRecorder& rec, const SEvTextData& r);
// One character: its SEvTextCharHead, then its outline; false when the outline is too
// long for its 16-bit length.
bool makeTextCharRecord(std::vector<uint8_t>& out, const SEvTextChar& c);
inline uint32_t textCharRecordLength(const SEvTextChar& c) {
  return sizeof(SEvTextCharHead) + sizeof(SEvTextOutLineData) * static_cast<uint32_t>(c.segments.size());
}
// Each character of a text, in order, as code kStTextChar (a drawn text or a text laid
// out again) or kStTextLayerChar (a pasted text layer's) names; any other code is refused.
bool writeTextCharRecords(CEventRecorder& rec, const SEvTextList& text, uint8_t code);

}  // namespace zv
