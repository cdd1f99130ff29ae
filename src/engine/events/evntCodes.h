// The statistics codes that played packets are counted and shown by (the codes
// themselves are in filters/StatCodes.h), and what reads and names them.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "events/packetLayouts.h"
#include "filters/StatCodes.h"

namespace zv {

using TStatCodeCount = std::array<int32_t, ecCount>;

// A command packet counts as its row's code (events/commandPackets.h); the point packets
// count as strokes and the filters by their own table (FilterTable). ecNop for a packet
// that counts as nothing: status, information, stroke begins.
TStatCode PacketToStatCode(uint8_t group, uint8_t code);
TStatCode PacketInstToStatCode(uint16_t inst);
uint8_t GetStatCodeIcon(TStatCode c);
std::string GetStatCodeName(TStatCode c);
// The code's name as written in a program's source ("ecLayer_Fill_Color").
const char* GetStatCodeIdent(TStatCode c);
// The statistics key of a render run; empty for ecNop.
std::string GetStatCodeKey(TStatCode c);

// The 12-byte gradient record of status codes 5 and 40.
void makeGradTypeRecord(uint8_t kind, uint8_t map, uint8_t rep, uint32_t repCnt, uint16_t slotLen,
                        uint8_t out[12]);
SEvFilterComplex initEventPacketHeader(uint16_t layer, uint16_t select, uint16_t itemSize,
                                       uint16_t itemCount);

}  // namespace zv
