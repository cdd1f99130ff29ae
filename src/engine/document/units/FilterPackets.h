// The filter packets as the filter command writes them: the layer and the selection the
// filter went through, then its parameters by their count (groups kGroupFilter0 to
// kGroupFilter6), or a parameter block (kGroupFilterBlock). Each ends the event after the
// whole status; the code names the filter and the catalogue its record, so a code with
// another record is refused with nothing written. The filter units (FilterUnits.h) write
// their packets here; the player finds them in the command table.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "events/packetLayouts.h"

namespace zv {

class CEventRecorder;
class TMTC;

// No parameters (kGroupFilter0).
bool recordFilterPacket(CEventRecorder& rec, uint8_t code, uint16_t layer, uint16_t select);
// Two, four or six 32-bit parameters (kGroupFilter2, 4 and 6 by their count).
bool recordFilterPacket(CEventRecorder& rec, uint8_t code, uint16_t layer, uint16_t select,
                        std::span<const uint32_t> params);
// A parameter block: head's allLen bytes of data follow it. Only the lighting (both
// forms), the custom convolution and the gradient map carry one.
bool recordFilterBlockPacket(CEventRecorder& rec, uint8_t code, const SEvFilterComplex& head,
                             const uint8_t* data);

// The floor: its 63-byte parameter record and the textures it uses, each stored in front
// as a status record (kStTexture0, kStTexture1) with its name; the leading 16-bit value of
// each slot goes into the head. All or nothing: a floor whose packet cannot be written
// leaves neither its status nor its textures in the open event, where a later floor's
// replay would take them for its own.
struct SFloorTexture {
  const TMTC* image = nullptr;  // none: the slot is not used
  uint16_t lead = 0;
  std::u16string name;
};
bool recordFloorFilterPacket(CEventRecorder& rec, uint16_t layer, uint16_t select, const uint8_t param63[63],
                             const SFloorTexture& tex0, const SFloorTexture& tex1);

}  // namespace zv
