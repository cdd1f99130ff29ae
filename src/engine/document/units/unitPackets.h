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

}  // namespace zv
