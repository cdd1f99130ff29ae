// Ruler commands when memory runs out: every allocation of a command is made to
// fail in turn, and each run must end either done (one undo record, the list
// changed) or refused (no record, the list exactly as it was, no ruler lost).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "document/Paper.h"
#include "oomInjection.h"
#include "redoAfterRefusal.h"
#include "rulers/CircleRuler.h"
#include "rulers/Perspective.h"
#include "wholeOrRefused.h"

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

// With each allocation failed in turn: done with its event and undo record and the rulers
// and layers of a run with memory enough, or refused with both, the log and the history as
// they were and a word.
// A new ruler is named after the rulers made so far in the program, in any document: it is
// given one name in every run before the rulers are compared.
void nameNewRuler(TPaper& p) {
  if (TRulerData* r = p.getActiveRulerData()) r->setTitle(u"new");
}

template <class Cmd>
void sweepWhole(const char* name, Cmd&& cmd, bool makesOne = false) {
  uint64_t doneRulers, doneDoc;
  {
    Doc d;
    ASSERT_TRUE(cmd(d.paper)) << name;
    if (makesOne) nameNewRuler(d.paper);
    doneRulers = zvtest::hashRulers(d.paper);
    doneDoc = zvtest::hashDoc(d.paper);
  }
  bool finished = false;
  int refused = 0;
  for (long n = 0; n < 4000 && !finished; ++n) {
    Doc d;
    const uint64_t rulers = zvtest::hashRulers(d.paper), doc = zvtest::hashDoc(d.paper);
    const int32_t undos = d.undos();
    const uint32_t events = d.events();
    const std::vector<uint8_t> log = zvtest::logBytes(d.paper);
    CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] { return cmd(d.paper); });
    EXPECT_FALSE(r.escaped) << name << ": lack of memory escaped at allocation " << n;
    finished = !r.failed;
    if (r.ok) {
      EXPECT_EQ(d.undos(), undos + 1) << name << " " << n;
      EXPECT_EQ(d.events(), events + 1) << name << " " << n;
      if (makesOne) nameNewRuler(d.paper);
      EXPECT_EQ(zvtest::hashRulers(d.paper), doneRulers)
          << name << ": allocation " << n << " failed, yet it stood";
      EXPECT_EQ(zvtest::hashDoc(d.paper), doneDoc) << name << ": allocation " << n << " failed, yet it stood";
    } else {
      ++refused;
      EXPECT_EQ(d.undos(), undos) << name << " " << n;
      EXPECT_EQ(d.events(), events) << name << " " << n;
      EXPECT_EQ(zvtest::hashRulers(d.paper), rulers)
          << name << ": allocation " << n << " failed, the rulers changed";
      EXPECT_EQ(zvtest::hashDoc(d.paper), doc)
          << name << ": allocation " << n << " failed, the layers changed";
      const std::vector<uint8_t> now = zvtest::logBytes(d.paper);
      EXPECT_TRUE(now.size() <= log.size() && std::equal(now.begin(), now.end(), log.begin()))
          << name << ": allocation " << n << " failed, the log kept bytes of its own";
      EXPECT_GT(told.count(), 0) << name << ": refused at allocation " << n << " without a word";
    }
  }
  EXPECT_TRUE(finished) << name;
  EXPECT_GT(refused, 0) << name;
}

// The rulers of a new paper, bottom up: 0 parallel, 1 radiant, 2 circle, 3 to 5 the
// perspectives of one, two and three points.
TEST(PaperRulersOom, EditsOfEachKindAreDoneWholeOrRefused) {
  struct Edit {
    const char* name;
    std::function<bool(TPaper&)> run;
    bool makesOne = false;
  };
  const Edit edits[] = {
      {"three-point made",
       [](TPaper& p) {
         return p.eventCreateThreePointPers({0, 0, 64, 64}, true);
       },
       true},
      {"radiant made",
       [](TPaper& p) {
         return p.eventCreateRadiantRuler({4, 4, 60, 50}, true);
       },
       true},
      {"parallel option", [](TPaper& p) { return p.eventParallelChangeOption(0, 0x204060u, 80, 12, true); }},
      {"parallel snap", [](TPaper& p) { return p.eventParallelChangeSnapWay(0, 1, true); }},
      {"radiant option", [](TPaper& p) { return p.eventRadiantChangeOption(1, 0x406080u, 70, 9, true); }},
      {"circle moved",
       [](TPaper& p) {
         return p.eventCircleRulerEditMove(2, cmdRight, {5, -3}, true);
       }},
      {"circle edited",
       [](TPaper& p) {
         return p.eventCircleRulerEditOpt(2, {20, 12}, 0.4f, true);
       }},
      {"eye level turned", [](TPaper& p) { return p.eventPersRot(4, nullptr, 0.3f, true); }},
      {"floor moved",
       [](TPaper& p) {
         return p.eventPersMoveFloor(5, pecFloor2, {4, 40}, {50, 44}, {60, 60}, {2, 62}, true);
       }},
      {"perspective option",
       [](TPaper& p) {
         TRulerData* r = p.getRulerData(3);
         if (auto* pers = dynamic_cast<TPerspectiveData*>(r)) pers->FTmpEyeLevel.color = 0x00FF8040u;
         r->setTmpDens(60);
         return p.eventRulerChangeOption(3, r, true);
       }},
      {"canvas turned with the rulers",
       [](TPaper& p) { return p.EventEditRotateWithRuler(p.FlowImage(), true, true); }},
  };
  for (const Edit& e : edits) sweepWhole(e.name, e.run, e.makesOne);
}

}  // namespace

}  // namespace zvt_document_PaperRulersOom_test
