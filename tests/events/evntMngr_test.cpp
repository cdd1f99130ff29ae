/*
 * Tests the segmented store behind a recording: how packets are laid over fixed-size segments, how
 * failed writes are undone, and how the last event is removed or locked. A packet is a group byte
 * and a code byte, then an optional fixed record and optional data, so positions can be worked out
 * by hand. The tests append with writeEvent, writeAuxPacket or writeStatus, then compare lengths,
 * counts and the heads found by walking the stream. Segments of 16 bytes are used where packets
 * should cross boundaries. Auxiliary and status packets come before the event they belong to and
 * are removed with it.
 */
#include "events/evntMngr.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "FakeEventSource.h"
#include "platform/Notice.h"

namespace zvt_events_evntMngr_test {

using namespace zv;

namespace {

// Takes the expected maximum length and the segment size, both in bytes.
struct Store : CEventMngr {
  Store(uint32_t mlen, uint32_t usz) : CEventMngr(nullptr, mlen, usz) {}
};

std::unique_ptr<Store> recordingStore(uint32_t usz, uint32_t mlen = 0x100000) {
  auto s = std::make_unique<Store>(mlen, usz);
  EXPECT_TRUE(s->startRecording(nullptr, 8, 8));
  return s;
}

}  // namespace

TEST(EventStorage, ReservesTenSegmentsAndGrowsPastTheExpectedMaximum) {
  // 100 bytes would fit into two segments of 64, so only the minimum reserve explains a capacity
  // of ten.
  Store small(100, 64);
  EXPECT_GE(small.segmentCapacity(), 10u);
  auto doc = recordingStore(0x10000, 0x100000);
  EXPECT_GE(doc->segmentCapacity(), 16u);
  // With its 2-byte head each packet fills one 64 KiB segment exactly; 17 of them pass the
  // expected maximum of 16 segments, which is thus a hint and not a limit.
  std::vector<uint8_t> block(0x10000 - 2, 0x5A);
  for (int i = 0; i < 17; ++i)
    ASSERT_TRUE(doc->writeEvent(1, 3, nullptr, 0, block.data(), uint32_t(block.size())));
  EXPECT_GT(doc->DataLength(), 0x100000u);
  EXPECT_EQ(doc->DataLength(), 17u * 0x10000);
}

TEST(EventStorage, PacketsAcrossSegmentBoundariesReadBackIdentically) {
  // Segments of 16 bytes: heads and records land on every possible offset.
  auto s = recordingStore(16);
  std::vector<std::vector<uint8_t>> sent;
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> rec(12);
    // Gives every record its own start value, so a record read from the wrong place doesn't match.
    std::iota(rec.begin(), rec.end(), uint8_t(i * 7));
    // Each packet takes 14 bytes. The third starts at 28, so its record covers 30 to 41 and is
    // split at the boundary 32.
    ASSERT_TRUE(s->writeEvent(17, 1, rec.data(), 12));
    sent.push_back(rec);
  }
  ASSERT_EQ(s->DataLength(), 40u * 14);
  auto ps = zvtest::walk(*s);
  ASSERT_EQ(ps.size(), 40u);
  for (size_t i = 0; i < ps.size(); ++i) {
    std::vector<uint8_t> back(12);
    ASSERT_EQ(s->readData(ps[i].pos + 2, back.data(), 12), 12u);
    EXPECT_EQ(back, sent[i]) << i;
  }
  // A head alone straddling a boundary: position 15 holds the group, 16 the code.
  EXPECT_EQ(ps[1].pos, 14u);
  uint8_t h[2];
  ASSERT_EQ(s->readData(ps[1].pos, h, 2), 2u);
  EXPECT_EQ(h[0], 17);
  // A unit that doesn't fit whole reads as nothing, not as its first byte.
  EXPECT_EQ(s->readUnit(s->CurLength() - 1, h, 2), 0u);  // never past the end
}

TEST(EventStorage, AppendsASegmentWhenTheWriteReachesTheLimitExactly) {
  auto s = recordingStore(16);
  uint8_t rec[12] = {};
  ASSERT_TRUE(s->writeEvent(17, 1, rec, 12));  // 14 bytes of 16
  EXPECT_EQ(s->segmentCount(), 1u);
  // 14 + 2 = 16 = limit: room is taken before the head is written.
  const uint8_t h[2] = {2, 4};
  EXPECT_EQ(s->writeUnit(s->CurLength(), h, 2), 2u);
  EXPECT_EQ(s->segmentCount(), 2u);
}

TEST(EventStorage, FailedPacketLeavesNoTrace) {
  auto s = recordingStore(16);
  uint8_t rec[12] = {1, 2, 3};
  ASSERT_TRUE(s->writeEvent(17, 1, rec, 12));
  // From here on the store gets no new segment, until -1 lifts the restriction.
  s->failSegmentsAfter(0);
  std::vector<uint8_t> big(40, 9);
  // Head and data would run from 14 to 56, past the single segment's 16 bytes. The failure must
  // put back length and event count together, or the next event would land behind a torn packet.
  EXPECT_FALSE(s->writeEvent(1, 0, nullptr, 0, big.data(), 40));  // needs three more segments
  EXPECT_EQ(s->CurLength(), 14u);
  EXPECT_EQ(s->DataLength(), 14u);
  EXPECT_EQ(s->EventCount(), 1u);
  s->failSegmentsAfter(-1);
  ASSERT_TRUE(s->writeEvent(2, 4, nullptr, 0));
  EXPECT_EQ(zvtest::heads(zvtest::walk(*s)), "17,1 2,4 ");
  // A fixed record longer than a segment is never written.
  std::vector<uint8_t> tooLong(17);
  EXPECT_FALSE(s->writeEvent(0, 32, tooLong.data(), 17));
}

TEST(EventStorage, FirstEventOverwritesTheRingEntrySecondPushes) {
  auto s = recordingStore(0x10000);
  ASSERT_TRUE(s->writeEvent(2, 4, nullptr, 0));
  EXPECT_EQ(s->ring()->getBackCnt(), 1);
  EXPECT_EQ(s->ring()->getTopValue(), 0u);
  ASSERT_TRUE(s->writeEvent(2, 5, nullptr, 0));
  EXPECT_EQ(s->ring()->getBackCnt(), 2);
  // The ring holds start positions of events: the first 2-byte event began at 0, the second at 2.
  EXPECT_EQ(s->ring()->getTopValue(), 2u);
}

TEST(EventStorage, EndEventRemovalOnlyInEndStateAndOnlyForTheEndEvent) {
  auto s = recordingStore(0x10000);
  ASSERT_TRUE(s->writeEvent(2, 4, nullptr, 0));
  ASSERT_TRUE(s->writeEvent(2, 255, nullptr, 0));
  EXPECT_FALSE(s->removeEventFin());  // still recording
  // Reach the end state through a stream whose last operation is not the end.
  struct EndStore : Store {
    using Store::Store;
    // Sets the status directly, so the end state can be tested with a last event that is not the
    // end event.
    void setEnd() { curStatus = esEnd; }
  } e(0x100000, 0x10000);
  ASSERT_TRUE(e.startRecording(nullptr, 8, 8));
  ASSERT_TRUE(e.writeEvent(2, 4, nullptr, 0));
  e.setEnd();
  EXPECT_FALSE(e.removeEventFin());
  EXPECT_EQ(e.DataLength(), 2u);
  e.continueRecording();
  ASSERT_TRUE(e.writeAuxPacket(0, 12, "\x01\x00", 2));
  ASSERT_TRUE(e.writeEvent(2, 255, nullptr, 0));
  e.setEnd();
  EXPECT_TRUE(e.removeEventFin());
  // The 8 bytes shrink to 2: the 4-byte auxiliary packet before the end event goes with it, and so
  // does its enable flag.
  EXPECT_EQ(e.DataLength(), 2u);
  EXPECT_EQ(e.Status(), esRecording);
  EXPECT_FALSE(e.enableSet().has(enbEvFlags));
}

TEST(EventStorage, LockBitIsSetQueriedAndCleared) {
  CQuietNotice quiet;
  setNotice(&quiet);
  auto s = recordingStore(16);
  bool q = true;
  EXPECT_FALSE(s->setEventProtect(true, q));  // empty stream
  ASSERT_TRUE(s->writeEvent(2, 4, nullptr, 0));
  // `q` works both ways: true on entry asks for the lock state and gets it back in `q`, false
  // applies the first argument. The calls below thus query, set, query and clear in turn.
  q = true;
  EXPECT_TRUE(s->setEventProtect(false, q));
  EXPECT_FALSE(q);
  const uint16_t flags = 9;
  ASSERT_TRUE(s->writeAuxPacket(0, 12, &flags, 2));
  ASSERT_TRUE(s->writeEvent(2, 5, nullptr, 0));
  q = false;
  EXPECT_TRUE(s->setEventProtect(true, q));
  q = true;
  EXPECT_TRUE(s->setEventProtect(false, q));
  EXPECT_TRUE(q);
  uint8_t w[2];
  // The first event takes bytes 0 and 1 and the auxiliary head 2 and 3, so the flag word is at 4.
  // The lock is its top bit: 9 becomes 0x8009 and the other bits must survive.
  ASSERT_EQ(s->readData(4, w, 2), 2u);
  EXPECT_EQ(w[0] | w[1] << 8, 0x8009);
  q = false;
  EXPECT_TRUE(s->setEventProtect(false, q));
  ASSERT_EQ(s->readData(4, w, 2), 2u);
  EXPECT_EQ(w[0] | w[1] << 8, 9);
  // An unknown head stops the walk with the warning.
  ASSERT_TRUE(s->writeEvent(3, 3, nullptr, 0));
  q = true;
  EXPECT_FALSE(s->setEventProtect(false, q));
  EXPECT_EQ(quiet.count(), 1);
  // The position behind the unknown head, then the head's own position with the code
  // of the packet before it.
  EXPECT_NE(quiet.last().find("unknown packet at 0xa(0x3,0x3)\rlast code at 0x8("), std::string::npos)
      << quiet.last();
  // `quiet` is a local object, so it has to be unhooked before it goes out of scope.
  setNotice(nullptr);
}

TEST(EventStorage, CopyDataTakesOverStreamAndRing) {
  auto a = recordingStore(16);
  const uint32_t seedVal = 7;
  ASSERT_EQ(a->writeStatus(178, &seedVal, 4), 1);
  ASSERT_TRUE(a->writeEvent(2, 4, nullptr, 0));
  Store b(0x100000, 16);
  b.CopyData(*a);
  EXPECT_EQ(b.DataLength(), a->DataLength());
  // The status packet is in the stream but doesn't count as an event.
  EXPECT_EQ(b.EventCount(), 1u);
  EXPECT_TRUE(b.enableSet().has(enbBrush6JitterSeed));
  EXPECT_EQ(zvtest::heads(zvtest::walk(b)), "0,178 2,4 ");
  // The ring is handed over, not copied: the source keeps its stream but is left without a valid
  // ring.
  EXPECT_FALSE(a->ring()->isValid());
}

TEST(EventStorage, WalkersReadFieldsFarIntoTheRecord) {
  auto s = recordingStore(0x10000);
  std::vector<uint8_t> ch(234, 0), outline(32, 1);
  // Byte 227 of the record tells how much data follows. The walker needs it to find the next head
  // at 2 + 234 + 32 = 268.
  ch[227] = 32;  // outline bytes
  ASSERT_TRUE(s->writeAuxPacket(0, 47, ch.data(), 234, outline.data(), 32));
  ASSERT_TRUE(s->writeEvent(4, 68, std::vector<uint8_t>(28).data(), 28));
  EXPECT_EQ(zvtest::heads(zvtest::walk(*s)), "0,47 4,68 ");
  SEventHdr h{};
  ASSERT_TRUE(s->getLastEventHead(h));
  EXPECT_EQ(h.group, 4);
  EXPECT_TRUE(s->removeLastEvent());
  EXPECT_FALSE(s->enableSet().has(enbFontText));
  // Removing the event also takes the 268-byte auxiliary packet before it, which leaves the stream
  // empty.
  EXPECT_EQ(s->DataLength(), 0u);
}

}  // namespace zvt_events_evntMngr_test
