// The recorder's own history with each allocation failed in turn: an event undone, redone,
// written over undone ones or taken back again is done whole or leaves the recording as
// it was, and the undone events stay there to redo with the bytes they had. Before, a redo
// short of memory for the images its bytes store moved the stream past the event without
// counting it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "../document/oomInjection.h"
#include "FakeEventSource.h"
#include "events/evntRecorder.h"
#include "platform/Notice.h"

namespace zvt_events_RecorderHistoryOom_test {

namespace {

using namespace zv;

std::vector<uint8_t> bytes(const CEventRecorder& r) {
  std::vector<uint8_t> b(r.DataLength());
  if (!b.empty()) r.readData(0, b.data(), r.DataLength());
  return b;
}

// Three strokes, the first storing a tone and a nib image, then `undone` of them undone.
struct Recording {
  zvtest::FakeEventSource src;
  CEventRecorder rec{nullptr};
  std::vector<uint8_t> whole;  // the stream of the three
  explicit Recording(int undone) {
    src.hasTone = src.tone = true;
    src.toneObj.serial = 77;
    src.hasNib = true;
    src.nib.serial = 5;
    src.nib.width = src.nib.height = 4;
    src.nib.pixels.assign(16, 200);
    EXPECT_TRUE(rec.startRecording(&src, 8, 8));
    for (int s = 0; s < 3; ++s) {
      EXPECT_TRUE(rec.pushEventStrokeBegin(0, 0, 0.5f));
      for (int i = 1; i < 20; ++i) EXPECT_TRUE(rec.pushEventStrokeAdd(float(i), float(s), 0.5f));
      EXPECT_TRUE(rec.pushEventStrokeEnd());
    }
    whole = bytes(rec);
    for (int i = 0; i < undone; ++i) EXPECT_TRUE(rec.undoEvent());
  }
  struct State {
    uint32_t events, length;
    int32_t undos, redos;
    bool tone, nib;
    bool operator==(const State&) const = default;
  };
  State state() const {
    return {rec.EventCount(), rec.DataLength(),   rec.getUndoCnt(),
            rec.getRedoCnt(), rec.toneStored(77), rec.nibStored(5)};
  }
  // Every undone event redone with memory enough gives the stream of the three back.
  void expectRedoneWhole(const char* name, long n) {
    while (rec.getRedoCnt() > 0) ASSERT_TRUE(rec.redoEvent()) << name << " " << n;
    EXPECT_EQ(bytes(rec), whole) << name << ": allocation " << n << " failed, the undone events changed";
    EXPECT_TRUE(rec.toneStored(77) && rec.nibStored(5)) << name << " " << n;
  }
};

// A layer packet (a layer cleared) with its status in front.
bool pushClear(CEventRecorder& r) {
  const SEvIndexPair p{1, 0};
  return r.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, 2, &p, sizeof p);
}

struct Op {
  const char* name;
  int undone;
  std::function<bool(CEventRecorder&)> run;
  bool keepsRedo;  // done, the undone events are still there to redo
};

}  // namespace

TEST(RecorderHistoryOom, HistoryStepsAreDoneWholeOrLeaveTheRecordingAsItWas) {
  const Op ops[] = {
      {"undo", 1, [](CEventRecorder& r) { return r.undoEvent(); }, true},
      {"redo of the event storing the images", 3, [](CEventRecorder& r) { return r.redoEvent(); }, true},
      {"redo made ready first", 3,
       [](CEventRecorder& r) {
         r.prepareRedo();
         return r.redoEvent();
       },
       true},
      {"new event over undone ones", 2, [](CEventRecorder& r) { return pushClear(r); }, false},
      // A refused command takes its event back: the undone events come back with it.
      {"new event over undone ones, taken back", 2,
       [](CEventRecorder& r) {
         if (pushClear(r)) r.removeLastEvent();
         return true;
       },
       true},
  };
  for (const Op& op : ops) {
    Recording::State done;
    {
      Recording r(op.undone);
      ASSERT_TRUE(op.run(r.rec)) << op.name;
      done = r.state();
    }
    bool finished = false;
    int refused = 0;
    for (long n = 0; n < 5000 && !finished; ++n) {
      Recording r(op.undone);
      const Recording::State before = r.state();
      const SOomRun run = runFailingAt(n, [&] { return op.run(r.rec); });
      finished = !run.failed;
      if (run.ok) {
        EXPECT_TRUE(r.state() == done) << op.name << ": allocation " << n << " failed, done in part";
      } else {
        ++refused;
        EXPECT_TRUE(r.state() == before)
            << op.name << ": allocation " << n << " failed, the recording changed";
      }
      if (run.ok && !op.keepsRedo) continue;
      r.expectRedoneWhole(op.name, n);
    }
    EXPECT_TRUE(finished) << op.name;
  }
}

// A packet that finds no memory to keep the undone bytes it writes over is refused with a
// word, even when the words cannot be made then (the first warning throws, as a text built
// with memory short would): nothing leaves the write. Before, the lack of memory escaped
// from the handler that was to tell of it.
TEST(RecorderHistoryOom, APacketRefusedForMemoryIsToldWithoutThrowing) {
  bool finished = false;
  int refused = 0;
  for (long n = 0; n < 5000 && !finished; ++n) {
    Recording r(2);
    const Recording::State before = r.state();
    int calls = 0, told = 0;
    const CRoutedNotice notice([&](const std::string& text) {
      if (calls++ == 0) throw std::bad_alloc();
      if (!text.empty()) ++told;
    });
    const SEvIndexPair p{1, 0};
    const SOomRun run = runFailingAt(n, [&] { return r.rec.writeEvent(kGroupLayer, 2, &p, sizeof p); });
    finished = !run.failed;
    EXPECT_FALSE(run.escaped) << "allocation " << n;
    if (!run.ok && !run.escaped) {
      ++refused;
      EXPECT_TRUE(r.state() == before) << "allocation " << n << " failed, the recording changed";
      EXPECT_GT(told, 0) << "allocation " << n << " failed without a word";
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(refused, 0);
}

}  // namespace zvt_events_RecorderHistoryOom_test
