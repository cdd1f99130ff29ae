// The instruction words of the oldest recordings: each word's operand length and the
// category the window counts it under, checked against the format's own table (written
// out here by hand) and pinned over every 16-bit word.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "events/evntCodes.h"
#include "events/packetCodes.h"
#include "events/wpePacket.h"

namespace zvt_events_wpeInstructions_test {

using namespace zv;

namespace {

// Operands whose counts (the W at offsets 1, 4 and 23, wherever an instruction keeps
// its count) all read 3.
struct Operands {
  uint8_t b[64];
  Operands() {
    for (int i = 0; i < 64; ++i) b[i] = uint8_t(i * 37 + 5);
    for (int at : {1, 4, 23}) b[at] = 3, b[at + 1] = 0;
  }
};

TEST(WpeInstructions, EachWordAsTheFormatDescribesIt) {
  struct Row {
    uint16_t code;
    int64_t bytes;    // with every count 3
    int64_t countAt;  // -1 for fixed operands
    TStatCode category;
  };
  const Row rows[] = {
      {0, 25 + 18, 23, ecLayer_Draw_Stroke},
      {1, 25 + 18, 23, ecLayer_Draw_Stroke},
      {2, 25 + 18, 23, ecLayer_Draw_Stroke},
      {3, 25 + 18, 23, ecLayer_Draw_Stroke},
      {4, 25 + 18, 23, ecLayer_Draw_Stroke},
      {256, 1, -1, ecLayer_Create_New},
      {257, 1, -1, ecLayer_Delete},
      {258, 0, -1, ecLayer_Merge_Visible},
      {259, 1, -1, ecLayer_Create_Duplicate},
      {260, 2, -1, ecLayer_Property_Order},
      {261, 1, -1, ecLayer_Merge_Down},
      {272, 1, -1, ecEvent_Undo},
      {273, 1, -1, ecLayer_Property_Activate},
      {274, 2, -1, ecLayer_Property_Visibility},
      {275, 2, -1, ecLayer_Property_Blend_Opacity},
      {276, 2, -1, ecLayer_Property_Blend_Mode},
      {277, 1, -1, ecLayer_Property_Visibility},
      {288, 1, -1, ecLayer_Transform_Flip_Vertical_Layer},
      {289, 1, -1, ecLayer_Transform_Flip_Horizontal_Layer},
      {290, 1, -1, ecLayer_Transform_Rotate_180_Layer},
      {291, 1, -1, ecLayer_Adjustment_Invert_Layer},
      {292, 1, -1, ecLayer_Erase_Clear},
      {293, 4, -1, ecLayer_Fill_Color},
      {294, 5, -1, ecLayer_Property_Offset},
      {295, 9, -1, ecLayer_Figure_Rectangle},
      {296, 12, -1, ecLayer_Figure_Rectangle},
      {297, 3 + 12, 1, ecLayer_Figure_Polygon},
      {304, 6 + 12, 4, ecLayer_Figure_Polygon},
      {305, 27, -1, ecLayer_Draw_Stroke},
      {512, 4, -1, ecImage_Create_New},
      {513, 3, -1, ecImage_Property_Color},
      {514, 5, -1, ecImage_Property_Size},
      {515, 4, -1, ecImage_Transform_Scale},
      {516, 0, -1, ecImage_Transform_Rotate_90},
      {517, 0, -1, ecImage_Transform_Rotate_270},
      {518, 0, -1, ecNop},
      {519, 1, -1, ecNop},
      {520, 4, -1, ecImage_Create_New},
      {528, 0, -1, ecVisibleLayer_Transform_Flip_Vertical},
      {529, 0, -1, ecVisibleLayer_Transform_Flip_Horizontal},
      {530, 0, -1, ecVisibleLayer_Transform_Rotate_180},
      {531, 0, -1, ecVisibleLayer_Adjustment_Invert},
      {0xFFFF, 0, -1, ecEvent_End},
  };
  const Operands op;
  for (const Row& r : rows) {
    EXPECT_EQ(wpeOperandBytes(r.code, op.b, 64), r.bytes) << r.code;
    EXPECT_EQ(PacketInstToStatCode(r.code), r.category) << r.code;
    // A counted instruction waits while its count is cut short; fixed operands are
    // told whatever has arrived.
    EXPECT_EQ(wpeOperandBytes(r.code, op.b, r.countAt < 0 ? 0 : r.countAt + 1), r.countAt < 0 ? r.bytes : -2)
        << r.code;
  }
  // Words between the rows, the lock words and the words above them are no instruction.
  for (uint16_t code : {5, 255, 262, 271, 278, 287, 298, 303, 306, 511, 521, 527, 532, 768, 783, 895, 0xFFFE}) {
    EXPECT_EQ(wpeOperandBytes(code, op.b, 64), -1) << code;
    EXPECT_EQ(PacketInstToStatCode(code), ecNop) << code;
  }
}

// Every word against operand buffers of several lengths (counts cut off, just in reach,
// whole): a digest over the answers, so no word's length or category moves unnoticed.
TEST(WpeInstructions, EveryWordPinned) {
  const Operands op;
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= uint8_t(uint64_t(v) >> (8 * i));
      h *= 1099511628211ull;
    }
  };
  int64_t known = 0;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    for (int64_t avail : {0, 1, 2, 3, 5, 6, 24, 25, 64}) mix(wpeOperandBytes(uint16_t(code), op.b, avail));
    mix(PacketInstToStatCode(uint16_t(code)));
    known += wpeOperandBytes(uint16_t(code), op.b, 64) >= 0;
  }
  EXPECT_EQ(known, 43);
  EXPECT_EQ(h, 0x358d9d513334dd3eull) << std::hex << h;
}

}  // namespace

}  // namespace zvt_events_wpeInstructions_test
