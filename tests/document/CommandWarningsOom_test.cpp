// The painter is told when memory runs short, and telling never needs memory that is not
// there. Before, the warning of an unexpected failure built its words on the heap and
// threw out of the command's own handler; and a rename whose undo record found no memory
// emptied the history without a word.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/Paper.h"
#include "oomInjection.h"
#include "platform/Notice.h"
#include "platform/Status.h"

namespace zvt_document_CommandWarningsOom_test {

namespace {

using namespace zv;

// A recorded 40 x 30 paper with history: a second layer, filled, and a selection.
struct Doc {
  TPaper p{&headlessPaperHost(), 64, 64};
  Doc() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    EXPECT_TRUE(p.eventFillRect(p.FlowImage(), 1, {2, 3}, {20, 17}, true, true));
    EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {4, 5}, {20, 18}, matNew, true));
    EXPECT_GT(undos(), 0);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

}  // namespace

TEST(CommandWarningsOom, AnUnexpectedFailureIsToldWithoutThrowing) {
  TPaper p{&headlessPaperHost(), 64, 64};
  // Longer than any text kept inside a string object: its copy needs the heap.
  const char* what = "the stream ended in the middle of a record that was being read";
  bool finished = false;
  for (long n = 0; n < 100 && !finished; ++n) {
    CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] {
      p.err_stdHandler(what);
      return true;
    });
    finished = !r.failed;
    EXPECT_FALSE(r.escaped) << "allocation " << n;
    EXPECT_GT(told.count(), 0) << "allocation " << n;
  }
  EXPECT_TRUE(finished);
}

// A rename stands even when its undo record cannot be kept; the history before it, which
// no longer leads to this state, goes, and the painter hears of it.
TEST(CommandWarningsOom, ARenameThatDropsTheHistoryTellsThePainter) {
  // Made before memory runs short: the names are the painter's, not the command's.
  const std::string longName = "a name longer than a string object holds inside";
  const std::pair<const char*, std::function<bool(Doc&)>> cmds[] = {
      {"layer renamed", [&](Doc& d) { return d.p.eventLayerName(d.p.FlowImage(), 1, longName, true); }},
      {"selection renamed",
       [&](Doc& d) { return d.p.eventSelectName(d.p.FlowImage(), 1, 0, longName, true); }},
  };
  for (const auto& [name, run] : cmds) {
    bool finished = false;
    int dropped = 0;
    for (long n = 0; n < 20000 && !finished; ++n) {
      Doc d;
      const int32_t undos = d.undos();
      CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return run(d); });
      finished = !r.failed;
      EXPECT_FALSE(r.escaped) << name << " " << n;
      if (r.ok && d.undos() < undos) {
        ++dropped;
        EXPECT_EQ(d.undos(), 0) << name << " " << n;
        EXPECT_GT(told.count(), 0) << name << ": allocation " << n
                                   << " failed, the history went without a word";
      }
    }
    EXPECT_TRUE(finished) << name;
    EXPECT_GT(dropped, 0) << name;
  }
}

// A host that counts the question asked before a command goes on without its undo copy.
struct AskingHost : CHeadlessPaperHost {
  int asked = 0;
  bool confirmWithoutUndo(const std::string&) override {
    ++asked;
    return true;
  }
};

// A paper resize whose copy for undo finds no memory asks before it goes on in place and
// drops the history; it never drops the history unasked and unwarned.
TEST(CommandWarningsOom, AResizeThatDropsTheHistoryTellsThePainter) {
  struct AskedDoc {
    AskingHost host;
    TPaper p{&host, 64, 64};
    AskedDoc() {
      EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
      EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
      EXPECT_TRUE(p.eventFillRect(p.FlowImage(), 1, {2, 3}, {20, 17}, true, true));
    }
    int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
  };
  const std::pair<const char*, std::function<bool(TPaper&)>> cmds[] = {
      {"resized", [](TPaper& p) { return p.eventEditResize2(p.FlowImage(), 52, 36, 4, 3, true); }},
      {"resampled", [](TPaper& p) { return p.eventEditResolutionHQ2(p.FlowImage(), 52, 39, 1, true); }},
  };
  for (const auto& [name, run] : cmds) {
    bool finished = false;
    int dropped = 0;
    for (long n = 0; n < 40000 && !finished; ++n) {
      AskedDoc d;
      const int32_t undos = d.undos();
      CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return run(d.p); });
      finished = !r.failed;
      EXPECT_FALSE(r.escaped) << name << " " << n;
      if (d.undos() < undos) {
        ++dropped;
        EXPECT_GT(told.count() + d.host.asked, 0)
            << name << ": allocation " << n << " failed, the history went without a word";
      }
    }
    EXPECT_TRUE(finished) << name;
    EXPECT_GT(dropped, 0) << name;
  }
}

}  // namespace zvt_document_CommandWarningsOom_test
