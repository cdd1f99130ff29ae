// A document command run with each of its allocations failed in turn, until one run meets
// no failure: every run must end either done exactly as a run with memory enough (one
// event, one undo record, the same document) or refused with the document, its events, its
// history as they were, no byte of its own left in the log (a status packet in front of a
// packet that was never written) and a message. Doc is made afresh for every run and has p (the TPaper), events() and
// undos(); included after oomInjection.h by one file of a program.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "events/evntRecorder.h"
#include "paperHash.h"
#include "platform/Notice.h"

namespace zvtest {

// Every byte the paper's recorder holds.
inline std::vector<uint8_t> logBytes(zv::TPaper& p) {
  zv::CEventRecorder* rec = p.getEventRecorder();
  std::vector<uint8_t> b(rec->CurLength());
  if (!b.empty()) rec->readData(0, b.data(), rec->CurLength());
  return b;
}

// historyMayGo: a refusal may empty the whole history instead of keeping it (a new layer
// that found no memory, as the commands that add one do). events: what the command
// records when done (none for a step whose event another command writes). everyLevel: the
// selections' reduced levels are compared too.
template <class Doc, class Run>
void expectWholeOrRefused(const std::string& name, Run run, long limit = 40000, bool historyMayGo = false,
                          uint32_t events = 1, bool everyLevel = false) {
  const auto hashDoc = [everyLevel](zv::TPaper& p) { return zvtest::hashDoc(p, true, everyLevel); };
  uint64_t doneHash;
  {
    Doc d;
    ASSERT_TRUE(run(d)) << name;
    doneHash = hashDoc(d.p);
  }
  bool finished = false;
  int refused = 0;
  for (long n = 0; n < limit && !finished; ++n) {
    Doc d;
    const uint64_t before = hashDoc(d.p);
    const auto eventsBefore = d.events();
    const auto undos = d.undos();
    const std::vector<uint8_t> log = logBytes(d.p);
    zv::CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] { return run(d); });
    EXPECT_FALSE(r.escaped) << name << ": lack of memory escaped at allocation " << n;
    finished = !r.failed;
    if (r.ok) {
      EXPECT_EQ(d.events() - eventsBefore, events) << name << " " << n;
      EXPECT_EQ(d.undos() - undos, 1) << name << " " << n;
      EXPECT_EQ(hashDoc(d.p), doneHash) << name << ": allocation " << n << " failed, yet it stood";
    } else {
      ++refused;
      EXPECT_EQ(d.events(), eventsBefore) << name << " " << n;
      if (!historyMayGo || d.undos() != 0) {
        EXPECT_EQ(d.undos(), undos) << name << " " << n;
      }
      EXPECT_EQ(hashDoc(d.p), before) << name << ": allocation " << n << " failed, the document changed";
      // Status packets left open before the command may go with its event (they are
      // written again when next needed); nothing of its own may stay.
      const std::vector<uint8_t> now = logBytes(d.p);
      EXPECT_TRUE(now.size() <= log.size() && std::equal(now.begin(), now.end(), log.begin()))
          << name << ": allocation " << n << " failed, the log kept " << now.size() << " bytes of " << log.size();
      EXPECT_GT(told.count(), 0) << name << ": refused at allocation " << n << " without a word";
    }
  }
  EXPECT_TRUE(finished) << name;
  EXPECT_GT(refused, 0) << name;
}

}  // namespace zvtest
