// A document command run with each of its allocations failed in turn, until one run meets
// no failure: every run must end either done exactly as a run with memory enough (one
// event, one undo record, the same document) or refused with the document, its events and
// its history as they were and a message. Doc is made afresh for every run and has p (the
// TPaper), events() and undos(); included after oomInjection.h by one file of a program.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "paperHash.h"
#include "platform/Notice.h"

namespace zvtest {

template <class Doc, class Run>
void expectWholeOrRefused(const std::string& name, Run run, long limit = 40000) {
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
    const auto events = d.events();
    const auto undos = d.undos();
    zv::CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] { return run(d); });
    EXPECT_FALSE(r.escaped) << name << ": lack of memory escaped at allocation " << n;
    finished = !r.failed;
    if (r.ok) {
      EXPECT_EQ(d.events() - events, 1u) << name << " " << n;
      EXPECT_EQ(d.undos() - undos, 1) << name << " " << n;
      EXPECT_EQ(hashDoc(d.p), doneHash) << name << ": allocation " << n << " failed, yet it stood";
    } else {
      ++refused;
      EXPECT_EQ(d.events(), events) << name << " " << n;
      EXPECT_EQ(d.undos(), undos) << name << " " << n;
      EXPECT_EQ(hashDoc(d.p), before) << name << ": allocation " << n << " failed, the document changed";
      EXPECT_GT(told.count(), 0) << name << ": refused at allocation " << n << " without a word";
    }
  }
  EXPECT_TRUE(finished) << name;
  EXPECT_GT(refused, 0) << name;
}

}  // namespace zvtest
