#include "events/evntCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "brush/BrushParam6.h"
#include "events/evnt.h"
#include "platform/Texts.h"

namespace zvt_events_evntCodes_test {

using namespace zv;

TEST(EventCodes, PacketsMapToCodes) {
  struct Case {
    uint8_t g, c;
    TStatCode want;
  } cases[] = {
      {17, 5, ecLayer_Draw_Stroke},
      {18, 0, ecLayer_Draw_Stroke},
      {0, 7, ecNop},
      {1, 17, ecNop},
      {82, 0, ecNop},
      {14, 1, ecNop},
      {2, 254, ecEvent_Begin},
      {2, 255, ecEvent_End},
      {12, 0, ecLayer_Create_Paste},
      {12, 5, ecImage_Create_Open},
      {12, 6, ecNop},
      {6, 10, ecLayer_Figure_Ellipse},
      {6, 12, ecNop},
      {4, 131, ecLayer_Transform_Free},
      {38, 99, ecLayer_Transform_Floor2},
      {33, 67, ecLayer_Filter_Blur_GaussianBlur},
      // Filters of the table count by their row, those without a row by the player's list.
      {32, 81, ecLayer_Adjustment_Invert_Filter},
      {34, 113, ecLayer_Adjustment_HueSaturation},
      {33, 2, ecLayer_Filter_Blur_MotionBlur},
      {32, 70, ecLayer_Draw_Clouds},
      {38, 54, ecLayer_Adjustment_GradientMap},
      {32, 0, ecLayer_Filter_Blur},
      {32, 5, ecNop},
      {10, 13, ecVisibility_Selection_Walkants},
      {5, 8, ecLayer_Delete},
      {3, 0, ecNop},
  };
  for (const auto& k : cases) EXPECT_EQ(PacketToStatCode(k.g, k.c), k.want) << int(k.g) << "," << int(k.c);
  EXPECT_EQ(PacketInstToStatCode(305), ecLayer_Draw_Stroke);
  EXPECT_EQ(PacketInstToStatCode(0xFFFF), ecEvent_End);
  EXPECT_EQ(PacketInstToStatCode(306), ecNop);
}

TEST(EventCodes, KeysNamesAndIcons) {
  EXPECT_EQ(GetStatCodeKey(ecLayer_Property_Link), "layer.property.draw.text");
  EXPECT_EQ(GetStatCodeKey(ecRuler_Opt_Circle), "ruler,opt.circle");
  EXPECT_EQ(GetStatCodeKey(ecEvent_Begin), "event.begin");
  EXPECT_EQ(GetStatCodeKey(ecLayer_Fill_Color), "layer.fill.color");
  EXPECT_EQ(GetStatCodeKey(ecNop), "");
  EXPECT_EQ(GetStatCodeName(ecImage_Property_Size2), "");
  EXPECT_EQ(GetStatCodeName(ecEvent_Begin), "Start recording");
  setChineseTexts(true);
  EXPECT_EQ(GetStatCodeName(ecEvent_Begin), "开始录制");
  setChineseTexts(false);
  EXPECT_EQ(GetStatCodeName(ecMask_Fill_Flood), GetStatCodeName(ecMask_Fill_None));
  EXPECT_NE(GetStatCodeName(ecMask_Fill_All), GetStatCodeName(ecMask_Fill_None));
  EXPECT_EQ(GetStatCodeIcon(ecRuler_Opt_Circle2), 97);
  EXPECT_EQ(GetStatCodeIcon(ecRuler_Create_New), 50);
  EXPECT_EQ(GetStatCodeIcon(ecLayer_Fill_Color), 92);
  EXPECT_EQ(
      std::strcmp(GetStatCodeIdent(ecVisibility_Selection_Walkants), "ecVisibility_Selection_Walkants"), 0);
}

TEST(EventCodes, RecordBuilders) {
  uint8_t g[12];
  makeGradTypeRecord(2, 1, 1, 0x12345, 300, g);
  const uint8_t want[12] = {2, 1, 1, 0, 0x45, 0x23, 0x2C, 0x01, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(g, want, 12), 0);
  SEvFilterComplex h = initEventPacketHeader(3, 4, 63, 1);
  EXPECT_EQ(+h.allLen, 63);
  EXPECT_EQ(+h.count, 1);
  EXPECT_EQ(+h.eachLen, 63);
  EXPECT_EQ(+h.data[7], 0u);
}

// Lengths computed by hand from the catalogue's rules.
TEST(PacketLengths, RulesReadTheirFields) {
  uint8_t f[300] = {};
  auto put16 = [&](int off, uint16_t v) { std::memcpy(f + off, &v, 2); };
  auto put32 = [&](int off, uint32_t v) { std::memcpy(f + off, &v, 4); };
  EXPECT_EQ(packetLengthFromFields(18, 0, f, 0), 0);
  EXPECT_EQ(packetLengthFromFields(17, 16, f, 0), 192);
  EXPECT_EQ(packetLengthFromFields(0, 47, f, 300), 234);  // a character without outline
  put16(227, 32);
  EXPECT_EQ(packetLengthFromFields(0, 47, f, 300), 266);
  put32(0, 16);
  EXPECT_EQ(packetLengthFromFields(1, 99, f, 4), 20);  // any information code
  put32(12, 100);
  EXPECT_EQ(packetLengthFromFields(12, 0, f, 16), packetLengthFromFields(12, 4, f, 16));
  EXPECT_EQ(packetLengthFromFields(12, 3, f, 16), 122);
  put16(8, 3);
  put16(10, 2);
  EXPECT_EQ(packetLengthFromFields(4, 131, f, 12), 14 + 24 + 4);
  put16(28, 5);
  put32(38, 10);
  EXPECT_EQ(packetLengthFromFields(13, 33, f, 42), 65);
  EXPECT_EQ(packetLengthFromFields(13, 33, f, 41), -1);  // field not there yet
  EXPECT_EQ(packetLengthFromFields(0, 159, f, 300), -1);
  EXPECT_EQ(packetLengthFromFields(3, 0, f, 300), -1);
  EXPECT_EQ(packetLengthFromFields(2, 254, f, 0), 0);
  EXPECT_EQ(packetLengthFromFields(82, 0, f, 0), 4);
  EXPECT_EQ(packetLengthFromFields(82, 16, f, 0), -1);
}

TEST(PacketLengths, StatusMembers) {
  EXPECT_EQ(statusMemberOfCode(4), enbGradPos);
  EXPECT_EQ(statusMemberOfCode(6), enbMaskColor);
  EXPECT_EQ(statusMemberOfCode(9), enbTrgtObj);
  EXPECT_EQ(statusMemberOfCode(145), 37);
  EXPECT_EQ(statusMemberOfCode(158), 50);
  EXPECT_EQ(statusMemberOfCode(167), 58);
  EXPECT_EQ(statusMemberOfCode(175), 66);
  EXPECT_EQ(statusMemberOfCode(178), enbBrush6JitterSeed);
  EXPECT_EQ(statusMemberOfCode(136), kNoMember);
  EXPECT_EQ(statusMemberOfCode(159), kUnknownStatus);
  EXPECT_EQ(statusMemberOfCode(156), enbBrush6ColorMixInfuluence);
  EXPECT_EQ(statusMemberOfCode(177), enbBrush6BGColor);
  // The brush table the recorder and player share names the same member for each code.
  const SBrushFieldInfo* t = brushFieldTable();
  for (int i = 0; i < bptCount; ++i) {
    if (t[i].eventCode == 0) continue;  // not recorded
    EXPECT_EQ(statusMemberOfCode(t[i].eventCode), int(t[i].enableBit)) << t[i].name;
  }
  // Every status kind the catalogue gives a length also has a member or is one of the four without.
  for (int c = 0; c < 256; ++c) {
    SPacketRule r;
    if (getPacketRule(0, static_cast<uint8_t>(c), r)) {
      EXPECT_NE(statusMemberOfCode(static_cast<uint8_t>(c)), kUnknownStatus) << c;
    }
  }
}

}  // namespace zvt_events_evntCodes_test
