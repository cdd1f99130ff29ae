/*
 * Answers from the table row of an instruction word; a word without a row gets length -1 and the
 * category ecNop.
 */
#include "events/wpeInstructions.h"

#include "events/evntCodes.h"

namespace zv {

int64_t wpeOperandBytes(uint16_t code, const uint8_t* op, int64_t avail) {
  const int32_t row = wpeInstructionIndex(code);
  return row < 0 ? -1 : kWpeInstructions[row].operands.length(op, avail);
}

TStatCode PacketInstToStatCode(uint16_t inst) {
  const int32_t row = wpeInstructionIndex(inst);
  return row < 0 ? ecNop : kWpeInstructions[row].eventCode;
}

}  // namespace zv
