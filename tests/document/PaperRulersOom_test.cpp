// Ruler commands when memory runs out: every allocation of a command is made to
// fail in turn, and each run must end either done (one undo record, the list
// changed) or refused (no record, the list exactly as it was, no ruler lost).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "document/Paper.h"
#include "oomInjection.h"
#include "redoAfterRefusal.h"
#include "rulers/Perspective.h"

namespace zvt_document_PaperRulersOom_test {

namespace {

using namespace zv;

struct Doc {
  CHeadlessPaperHost host;
  TPaper paper;
  Doc() : paper(&host, 64, 64) {
    EXPECT_EQ(paper.getLayerMngr()->insertLayer(0, 64, 64, LM_STD, false, 255, true), 0);
    paper.getLayerMngr()->setCurIndex(0);
    paper.setInitialtRuler(1);
    EXPECT_TRUE(paper.getEventRecorder()->isRecording());
  }
  std::vector<TRulerData*> list() const {
    std::vector<TRulerData*> v;
    for (int32_t i = 0; i < paper.getRulerCount(); ++i) v.push_back(paper.getRulerData(i));
    return v;
  }
  int32_t undos() const { return paper.getUndoMngr()->getUndoCnt(); }
  uint32_t events() const { return paper.getEventRecorder()->EventCount(); }
};

template <class Cmd>
void sweep(const char* name, Cmd&& cmd) {
  bool finished = false;
  for (long n = 0; n < 2000 && !finished; ++n) {
    Doc d;
    const std::vector<TRulerData*> before = d.list();
    const int32_t undos = d.undos();
    const uint32_t events = d.events();
    const SOomRun run = runFailingAt(n, [&] { return cmd(d.paper); });
    if (run.escaped) ADD_FAILURE() << name << ": lack of memory escaped at allocation " << n;
    if (!run.failed) finished = true;  // the command ran through without a failure
    const bool ok = run.ok;
    if (ok) {
      EXPECT_EQ(d.undos(), undos + 1) << name << " " << n;
      EXPECT_EQ(d.events(), events + 1) << name << " " << n;
    } else {
      EXPECT_EQ(d.undos(), undos) << name << " " << n;
      EXPECT_EQ(d.events(), events) << name << " " << n;
      EXPECT_EQ(d.list(), before) << name << " " << n;
    }
    // Undo of a done command gives every ruler back.
    if (ok) {
      sRect r{};
      udUpdateType ut = 0;
      if (d.paper.eventLayerUndo(d.paper.FlowImage(), 0, r, ut)) {
        EXPECT_EQ(d.list().size(), before.size()) << name << " " << n;
      }
    }
  }
  EXPECT_TRUE(finished) << name;
  // With a step to redo.
  zvtest::expectRedoStandsAfterEachRefusal(
      name,
      [&](auto&& body) {
        Doc d;
        body(d.paper);
      },
      cmd, 2000);
}

TEST(PaperRulersOom, EveryFailedAllocationLeavesTheListWhole) {
  sweep("remove", [](TPaper& p) { return p.eventRulerRemove(2, true); });
  sweep("duplicate", [](TPaper& p) { return p.eventRulerDuplicate(1, true); });
  sweep("move", [](TPaper& p) { return p.eventRulerMove(0, 3, true); });
  sweep("dens", [](TPaper& p) { return p.eventRulerChangeDens(1, 40, true); });
  const std::u16string name = u"a longer name than any short string";
  sweep("name", [&](TPaper& p) { return p.eventRulerChangeName(1, name, true); });
  sweep("pers", [](TPaper& p) { return p.eventPersMove(5, -1, pecEyeMove, {10, 20}, true); });
  sweep("create", [](TPaper& p) { return p.eventCreateTwoPointPers({0, 0, 64, 64}, true); });
  sweep("add fast", [](TPaper& p) { return p.eventRulerAddFast(0, u"Quick", 6, 77, {0, 0, 64, 64}, true); });
  sweep("paste", [](TPaper& p) {
    std::unique_ptr<TRulerData> copy;
    try {
      copy = p.getRulerData(4)->clone();  // the caller's copy, refused with the rest
    } catch (const std::bad_alloc&) {
      return false;
    }
    return p.eventPasteNewRuler(1, std::move(copy), true);
  });
  sweep("activate", [](TPaper& p) { return p.eventRulerActivate(1, true, true); });
  sweep("visible", [](TPaper& p) { return p.eventRulerVisible(2, false, true); });
  sweep("circle option", [](TPaper& p) { return p.eventCircleRulerChangeOption(2, 0x123456u, 9, {20, 9}, true); });
  sweep("parallel angle", [](TPaper& p) { return p.eventParallelRulerEdit(0, 0.5f, true); });
}

}  // namespace

}  // namespace zvt_document_PaperRulersOom_test
