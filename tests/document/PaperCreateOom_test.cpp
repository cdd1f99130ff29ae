// A new paper with each allocation failed in turn: either the whole paper stands, its
// first layer and reduced levels as with memory enough, with its create packet, and its
// recording replays to it; or a failure status comes back with the paper and its
// recording as they were. Before, a paper could stand with its levels clear instead of
// white, stand while a failure was reported and nothing recorded, or be reported failed
// with its create packet in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "platform/Notice.h"
#include "platform/Status.h"
#include "recordedReplay.h"

namespace zvt_document_PaperCreateOom_test {

using namespace zv;

TEST(PaperCreateOom, ANewPaperIsMadeWholeOrNotAtAll) {
  auto create = [](TPaper& p) { return p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false); };
  uint64_t doneHash;
  uint32_t doneEvents;
  {
    TPaper p{&headlessPaperHost(), 64, 64};
    ASSERT_EQ(create(p), ST_OK);
    doneHash = zvtest::hashDoc(p);
    doneEvents = p.getEventRecorder()->EventCount();
  }
  std::vector<uint8_t> openingBytes;
  {
    TPaper p{&headlessPaperHost(), 64, 64};
    openingBytes = zvtest::recordedBytes(p);
  }
  bool finished = false;
  int refused = 0;
  for (long n = 0; n < 20000 && !finished; ++n) {
    TPaper p{&headlessPaperHost(), 64, 64};
    const uint64_t before = zvtest::hashDoc(p);
    const uint32_t events = p.getEventRecorder()->EventCount();
    int32_t st = -1;
    CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] {
      st = create(p);
      return st == ST_OK;
    });
    EXPECT_FALSE(r.escaped) << n;
    finished = !r.failed;
    if (r.ok) {
      EXPECT_EQ(zvtest::hashDoc(p), doneHash) << "allocation " << n << " failed, yet the paper stood";
      EXPECT_EQ(p.getEventRecorder()->EventCount(), doneEvents) << n;
      zvtest::Replay rp(zvtest::recordedBytes(p), p.getEventRecorder()->EventCount());
      EXPECT_EQ(rp.run(), "") << n;
      EXPECT_EQ(zvtest::hashDoc(rp.paper), doneHash) << n;
    } else {
      ++refused;
      EXPECT_EQ(st, ST_OUT_OF_MEMORY) << n;
      EXPECT_EQ(zvtest::hashDoc(p), before) << "allocation " << n << " failed, the paper changed";
      EXPECT_EQ(p.getLayerCount(), 0) << n;
      EXPECT_EQ(p.getEventRecorder()->EventCount(), events) << n;
      EXPECT_GT(told.count(), 0) << "refused at allocation " << n << " without a word";
      // Nothing of the refused paper is left in the recording: it holds what a paper's
      // holds before its creation (its opening status, or nothing once the memory handler
      // cleared the log), which a player does not start on.
      const std::vector<uint8_t> left = zvtest::recordedBytes(p);
      EXPECT_TRUE(left.empty() || left == openingBytes) << n << ": " << left.size() << " bytes left";
      zvtest::Replay rp(zvtest::recordedBytes(p), p.getEventRecorder()->EventCount());
      EXPECT_NE(rp.run(), "") << n;
      EXPECT_EQ(rp.paper.getLayerCount(), 0) << n;
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(refused, 0);
}

// The begin event an opened document's recording goes on from, with each allocation
// failed in turn: written whole, or nothing of it (nor of the status in front of it) left
// in the log and a word; the lack of memory never reaches the caller, and the recording
// replays either way.
TEST(PaperCreateOom, ARecordingsBeginIsWrittenWholeOrNotAtAll) {
  auto opened = [](TPaper& p) {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    EXPECT_TRUE(p.EventEditPC(0x336699, true));
  };
  // What the begin adds to the log. Its length is compared, not its bytes: like the log
  // before it, it holds serial numbers that differ from paper to paper.
  std::vector<uint8_t> begin;
  {
    TPaper p{&headlessPaperHost(), 64, 64};
    opened(p);
    const size_t before = zvtest::recordedBytes(p).size();
    p.eventBeginRecording();
    const std::vector<uint8_t> all = zvtest::recordedBytes(p);
    ASSERT_GT(all.size(), before);
    begin.assign(all.begin() + std::ptrdiff_t(before), all.end());
  }
  bool finished = false;
  int refused = 0;
  for (long n = 0; n < 20000 && !finished; ++n) {
    TPaper p{&headlessPaperHost(), 64, 64};
    opened(p);
    const uint32_t events = p.getEventRecorder()->EventCount();
    const std::vector<uint8_t> log = zvtest::recordedBytes(p);
    CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] {
      p.eventBeginRecording();
      return p.getEventRecorder()->EventCount() == events + 1;
    });
    EXPECT_FALSE(r.escaped) << "lack of memory escaped at allocation " << n;
    finished = !r.failed;
    const std::vector<uint8_t> now = zvtest::recordedBytes(p);
    if (r.ok) {
      EXPECT_TRUE(now.size() == log.size() + begin.size() && std::equal(log.begin(), log.end(), now.begin()))
          << "allocation " << n << " failed, yet the begin stood";
    } else {
      ++refused;
      EXPECT_EQ(p.getEventRecorder()->EventCount(), events) << n;
      EXPECT_TRUE(now.size() <= log.size() && std::equal(now.begin(), now.end(), log.begin()))
          << "allocation " << n << " failed, the log kept " << now.size() << " bytes of " << log.size();
      EXPECT_GT(told.count(), 0) << "refused at allocation " << n << " without a word";
    }
    zvtest::Replay rp(zvtest::recordedBytes(p), p.getEventRecorder()->EventCount());
    EXPECT_EQ(rp.run(), "") << n;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(refused, 0);
}

}  // namespace zvt_document_PaperCreateOom_test
