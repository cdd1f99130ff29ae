// A command run short of memory after an undo: each allocation failed in turn, a command
// that is refused leaves the undone step to redo as it was. The redo then brings back the
// document and the very bytes the recording held before the undo. Included after
// oomInjection.h by a memory test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/Paper.h"
#include "paperHash.h"
#include "platform/Notice.h"
#include "recordedReplay.h"

namespace zvtest {

inline bool stepHistory(zv::TPaper& p, bool redo) {
  zv::sRect r{};
  zv::udUpdateType ut = 0;
  return redo ? p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut)
              : p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
}

// withPaper(body) makes the test's document and calls body(TPaper&) on it; cmd is the
// command. The step undone first is the paper colour, recorded with its undo record.
template <class WithPaper, class Cmd>
void expectRedoStandsAfterEachRefusal(const std::string& name, WithPaper&& withPaper, Cmd&& cmd,
                                      long most = 20000) {
  bool finished = false;
  int refused = 0;
  for (long n = 0; n < most && !finished; ++n) {
    withPaper([&](zv::TPaper& p) {
      ASSERT_TRUE(p.EventEditPC(0x336699, true)) << name;
      const uint32_t events = p.getEventRecorder()->EventCount();
      const std::vector<uint8_t> bytes = recordedBytes(p);
      const uint64_t hash = hashDoc(p, false);
      ASSERT_TRUE(stepHistory(p, false)) << name;
      zv::CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return cmd(p); });
      finished = !r.failed;
      if (r.ok || r.escaped) return;
      ++refused;
      EXPECT_TRUE(stepHistory(p, true)) << name << ": allocation " << n << " failed, the redo was refused";
      EXPECT_EQ(p.getEventRecorder()->EventCount(), events) << name << ": allocation " << n;
      EXPECT_EQ(recordedBytes(p), bytes) << name << ": allocation " << n;
      EXPECT_EQ(hashDoc(p, false), hash) << name << ": allocation " << n;
    });
  }
  EXPECT_TRUE(finished) << name;
  EXPECT_GT(refused, 0) << name;
}

}  // namespace zvtest
