// A new document records its creation packet, with the sizes, resolution and fills it was
// made with, and the recording's begin packet after it; it keeps no undo record, and the
// recording replays to the same document.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "../document/paperHash.h"
#include "../document/recordedReplay.h"
#include "document/Paper.h"
#include "events/evnt.h"
#include "events/packetLayouts.h"

namespace zvt_playback_paper_create_units_test {

using namespace zv;

namespace {

struct SPacket {
  SEventHdr head{0, 0};
  std::vector<uint8_t> body;
};
// Every packet of the recording from its start, status records included.
std::vector<SPacket> packets(TPaper& p) {
  CEventRecorder* rec = p.getEventRecorder();
  std::vector<SPacket> all;
  for (uint32_t pos = 0; pos < rec->CurLength();) {
    uint8_t h[2];
    rec->readData(pos, h, 2);
    const int64_t n = rec->getPacketLength({h[0], h[1]}, pos + 2);
    if (n < 0) break;
    SPacket k;
    k.head = {h[0], h[1]};
    k.body.resize(size_t(n));
    rec->readData(pos + 2, k.body.data(), uint32_t(n));
    all.push_back(std::move(k));
    pos += 2 + uint32_t(n);
  }
  return all;
}

int32_t i32(const std::vector<uint8_t>& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

}  // namespace

TEST(PaperCreateUnit, RecordsItsFieldsThenTheBeginAndKeepsNoUndoRecord) {
  const struct {
    bool canvasClear, layerClear;
    uint8_t canvasFill, layerFill;
  } cases[] = {{true, false, 0x00, 0xFF}, {false, true, 0xFF, 0x00}};
  for (const auto& c : cases) {
    TPaper p{&headlessPaperHost(), 64, 64};
    ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 30, 20, 36, 24, 350, c.canvasClear, c.layerClear), ST_OK);
    ASSERT_TRUE(p.getEventRecorder()->isRecording());
    EXPECT_EQ(p.getUndoMngr()->getUndoCnt(), 0);
    const std::vector<SPacket> all = packets(p);
    std::vector<SPacket> commands;
    for (const SPacket& k : all)
      if (k.head.group != kGroupStatus && k.head.group != kGroupInfo) commands.push_back(k);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].head.group, kGroupDocument);
    EXPECT_EQ(commands[0].head.code, kDocCreateEx);
    EXPECT_EQ(commands[1].head.code, kDocBegin);
    // 4 sizes and the resolution, the two fills, the default rulers' version 1, 4 spare bytes.
    const std::vector<uint8_t>& b = commands[0].body;
    ASSERT_EQ(b.size(), 28u);
    EXPECT_EQ(i32(b, 0), 30);
    EXPECT_EQ(i32(b, 4), 20);
    EXPECT_EQ(i32(b, 8), 36);
    EXPECT_EQ(i32(b, 12), 24);
    EXPECT_EQ(i32(b, 16), 350);
    EXPECT_EQ(b[20], c.canvasFill);
    EXPECT_EQ(b[21], c.layerFill);
    EXPECT_EQ(b[22] | b[23] << 8, 1);
    EXPECT_EQ(i32(b, 24), 0);

    zvtest::Replay r(zvtest::recordedBytes(p), p.getEventRecorder()->EventCount());
    ASSERT_EQ(r.run(), "");
    EXPECT_EQ(zvtest::hashDoc(r.paper), zvtest::hashDoc(p));
    EXPECT_EQ(r.paper.PaperDPI(), 350);
  }
}

}  // namespace zvt_playback_paper_create_units_test
