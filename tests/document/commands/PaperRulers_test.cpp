// The document's ruler commands: every command and its undo and redo give back the
// ruler list exactly, the recorder keeps one event per undo record, and refused
// commands leave no trace.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/Paper.h"
#include "rulers/CircleRuler.h"
#include "rulers/ParallelRuler.h"
#include "rulers/Perspective.h"
#include "rulers/RadiantRuler.h"

namespace zvt_document_commands_PaperRulers_test {

using namespace zv;

namespace {

// Runs the ruler commands of a TPaper on a headless host and judges them by a hash of the whole
// ruler list, taken before a command, after it, after its undo and after its redo. Each test
// builds its own Fx, so undo counts start at zero and event counts are compared with a figure
// taken after setup. Undo and redo normally go through the paper, which steps the history and the
// event recorder together; one test calls the layer manager directly to exercise the undo records
// alone.
struct Fx {
  // The member order matters: paper is built with the address of host, and rec is bound to the
  // recorder that paper hands out, so each must follow the one it uses.
  CHeadlessPaperHost host;
  TPaper paper;
  CEventRecorder& rec;
  Fx() : paper(&host, 64, 64), rec(*paper.getEventRecorder()) {
    // The paper grows from 64 x 64 to 1000 x 800 before the layer is inserted, so that the layer
    // has the paper's size.
    paper.changePaperSize(nullptr, 1000, 800);
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ(paper.getLayerMngr()->insertLayer(0, 1000, 800, LM_STD, false, 255, true), 0);
    paper.getLayerMngr()->setCurIndex(0);
  }
  int32_t undos() const { return paper.getUndoMngr()->getUndoCnt(); }
  // The rectangle and update type are required by the call, but the ruler tests look only at the
  // result and the list.
  bool undo() {
    sRect r{};
    udUpdateType ut = 0;
    return paper.eventLayerUndo(paper.FlowImage(), 0, r, ut);
  }
  bool redo() {
    sRect r{};
    udUpdateType ut = 0;
    return paper.eventLayerRedo(paper.FlowImage(), 0, r, ut);
  }
};

// FNV-1a over the ruler list: indices, every ruler's base fields and its kind's record.
uint64_t hashRulers(const TPaper& p) {
  uint64_t h = 1469598103934665603ull;
  // An empty run of bytes leaves the hash as it is, which is what happens for an empty title.
  auto add = [&](const void* d, size_t n) {
    auto* b = static_cast<const uint8_t*>(d);
    // Each byte is mixed in before the multiplication, so order counts: the same rulers in another
    // order give another hash. The unsigned product simply wraps.
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  // Taking the value by copy gives a getter's temporary an address to read from. Pass plain
  // scalars only, since padding bytes in a struct would make the hash unpredictable.
  auto put = [&](auto v) { add(&v, sizeof v); };
  put(p.getRulerCount());
  // The active and selected indices are hashed with the list, so an undo that restores the rulers
  // but not which one is active still fails.
  put(p.getActiveRulerIndex());
  put(p.getSelectRulerIndex());
  for (int32_t i = 0; i < p.getRulerCount(); ++i) {
    TRulerData* r = p.getRulerData(i);
    put(r->idx());
    // With the unique ID in the hash, undo has to bring back the same ruler and not merely an
    // equal one. Hashes are therefore compared only within one document.
    put(r->uniqueID());
    put(r->rulerType());
    put(r->dens());
    put(r->visible());
    // Titles are UTF-16, so the byte count is twice the number of code units.
    add(r->title().data(), r->title().size() * 2);
    std::vector<uint8_t> d;
    // A ruler of none of these four classes contributes its base fields only. A new ruler kind
    // needs its own cast here, or edits to its particular data go unnoticed.
    if (auto* q = dynamic_cast<TPerspectiveData*>(r)) d = q->writeTypeData();
    if (auto* q = dynamic_cast<TParallelData*>(r)) d = q->writeTypeData();
    if (auto* q = dynamic_cast<TRadiantData*>(r)) d = q->writeTypeData();
    if (auto* q = dynamic_cast<TCircleRulerData*>(r)) d = q->writeTypeData();
    add(d.data(), d.size());
  }
  return h;
}

TEST(PaperRulers, InitialRulers) {
  Fx a, b;
  a.paper.setInitialtRuler(0);
  EXPECT_EQ(a.paper.getRulerCount(), 5);
  b.paper.setInitialtRuler(1);
  ASSERT_EQ(b.paper.getRulerCount(), 6);
  EXPECT_EQ(b.paper.getActiveRulerIndex(), 5);
  EXPECT_EQ(b.paper.getActiveRulerData()->rulerType(), typeRulerPersThree);
  EXPECT_EQ(b.paper.getRulerData(2)->title(), u"Concentric circles");
  // Six rulers occupy indices 0 to 5, so 6 is the first index past the end and gives null.
  EXPECT_EQ(b.paper.getRulerData(6), nullptr);
  b.paper.deleteInitialtRuler();
  EXPECT_EQ(b.paper.getRulerCount(), 0);
}

// Each command runs on a document holding the five default rulers.
TEST(PaperRulers, EveryCommandUndoesAndRedoesExactly) {
  const sRect R{0, 0, 1000, 800};
  // The cases rely on the order of the default rulers: 0 is parallel, 1 is radiant, 3 and 4 are
  // perspectives. Each passes true for undo, since the loop expects exactly one record from each.
  struct Case {
    const char* name;
    std::function<bool(TPaper&)> run;
  } cases[] = {
      {"one-point", [&](TPaper& p) { return p.eventCreateOnePointPers(R, true); }},
      {"two-point", [&](TPaper& p) { return p.eventCreateTwoPointPers(R, true); }},
      {"three-point", [&](TPaper& p) { return p.eventCreateThreePointPers(R, true); }},
      {"radiant", [&](TPaper& p) { return p.eventCreateRadiantRuler(R, true); }},
      {"circle", [&](TPaper& p) { return p.eventCreateCircleRuler(R, true); }},
      {"parallel", [&](TPaper& p) { return p.eventCreateParallelRuler(true); }},
      {"add fast", [&](TPaper& p) { return p.eventRulerAddFast(0, u"Quick", 6, 77, R, true); }},
      {"duplicate", [&](TPaper& p) { return p.eventRulerDuplicate(1, true); }},
      {"paste a perspective", [&](TPaper& p) { return p.eventPasteNewRuler(2, p.getRulerData(4)->clone(), true); }},
      {"paste at the end",
       [&](TPaper& p) { return p.eventPasteNewRuler(p.getRulerCount(), p.getRulerData(2)->clone(), true); }},
      {"remove 3", [&](TPaper& p) { return p.eventRulerRemove(3, true); }},
      {"remove 0", [&](TPaper& p) { return p.eventRulerRemove(0, true); }},
      {"move", [&](TPaper& p) { return p.eventRulerMove(0, 3, true); }},
      {"activate", [&](TPaper& p) { return p.eventRulerActivate(1, true, true); }},
      {"visible", [&](TPaper& p) { return p.eventRulerVisible(2, true, true); }},
      {"name", [&](TPaper& p) { return p.eventRulerChangeName(2, u"Floor", true); }},
      {"dens", [&](TPaper& p) { return p.eventRulerChangeDens(1, 40, true); }},
      {"parallel angle", [&](TPaper& p) { return p.eventParallelRulerEdit(0, 0.5f, true); }},
      {"parallel option",
       [&](TPaper& p) { return p.eventParallelChangeOption(0, 0xFF00FF00u, 90, 20, true); }},
      {"parallel snap way", [&](TPaper& p) { return p.eventParallelChangeSnapWay(0, 2, true); }},
      {"radiant move",
       [&](TPaper& p) {
         return p.eventRadiantRulerMove(1, {12, 34}, true);
       }},
      {"radiant option", [&](TPaper& p) { return p.eventRadiantChangeOption(1, 0xFF0000FFu, 10, 7, true); }},
      {"pers eye move",
       [&](TPaper& p) {
         return p.eventPersMove(3, -1, pecEyeMove, {610, 75}, true);
       }},
      {"pers guide turn",
       [&](TPaper& p) {
         return p.eventPersMove(4, 0, pecLine1Rot1, {300, 600}, true);
       }},
      {"pers vanishing point",
       [&](TPaper& p) {
         return p.eventPersMove(4, 1, pecVanishingPoint, {850, 400}, true);
       }},
      {"pers floor",
       [&](TPaper& p) {
         // The cast is unchecked, so index 3 must stay a perspective ruler in the default set.
         auto* r = static_cast<TPerspectiveData*>(p.getRulerData(3));
         const auto& g = r->FGridPoint;
         // The target is relative to the corner's present place, so the command is sure to change
         // something; the other three corners are passed where they already lie.
         const TPointF f2{g.floorPoint2.pos.x + 40, g.floorPoint2.pos.y + 10};
         return p.eventPersMoveFloor(3, pecFloor2, g.floorPoint1.pos, f2, g.floorPoint3.pos,
                                     g.floorPoint4.pos, true);
       }},
      {"pers wall top",
       [&](TPaper& p) {
         return p.eventPersMove(4, -1, pecHeight1, {400, 500}, true);
       }},
      {"pers turn", [&](TPaper& p) { return p.eventPersRot(4, nullptr, 0.2f, true); }},
      {"pers option",
       [&](TPaper& p) {
         auto* r = static_cast<TPerspectiveData*>(p.getRulerData(3));
         // The option command is handed the very ruler it edits, with the new colour placed in its
         // temporary eye level first. The hash before the command was taken earlier, so undo is
         // measured against the untouched ruler.
         r->prepareMovePoint();
         r->FTmpEyeLevel.color = 0xFF123456u;
         return p.eventRulerChangeOption(3, r, true);
       }},
  };
  for (auto& c : cases) {
    // A fresh document for each case keeps the expected undo count at one and stops one command's
    // leftovers from reaching the next.
    Fx f;
    f.paper.setInitialtRuler(0);
    const uint64_t before = hashRulers(f.paper);
    // Taken after the default rulers are made, so that only the command's own event is counted.
    const uint32_t ev0 = f.rec.EventCount();
    ASSERT_TRUE(c.run(f.paper)) << c.name;
    const uint64_t after = hashRulers(f.paper);
    // Without this check a command that reported success but did nothing would pass all the undo
    // comparisons below.
    EXPECT_NE(after, before) << c.name;
    EXPECT_EQ(f.undos(), 1) << c.name;
    EXPECT_EQ(f.rec.EventCount(), ev0 + 1) << c.name;
    ASSERT_TRUE(f.undo()) << c.name;
    EXPECT_EQ(hashRulers(f.paper), before) << c.name;
    // Undo takes the command's event out of the recording again and redo puts it back, so the
    // count goes up by one, down by one and up by one.
    EXPECT_EQ(f.rec.EventCount(), ev0) << c.name;
    ASSERT_TRUE(f.redo()) << c.name;
    EXPECT_EQ(hashRulers(f.paper), after) << c.name;
    EXPECT_EQ(f.rec.EventCount(), ev0 + 1) << c.name;
    EXPECT_EQ(int32_t(f.rec.getUndoCnt()), f.undos()) << c.name;
  }
}

TEST(PaperRulers, CircleEditsUndoExactly) {
  Fx f;
  f.paper.setInitialtRuler(1);
  const uint64_t h0 = hashRulers(f.paper);
  ASSERT_TRUE(f.paper.eventCircleRulerEditMove(2, cmdRight, {-100, -100}, true));
  ASSERT_TRUE(f.paper.eventCircleRulerEditOpt(2, {80, 40}, 0.3f, true));
  // The colour is passed with alpha 0 while the ruler holds alpha 255, so only 0x123456 is taken
  // over and the result is 0xFF123456.
  ASSERT_TRUE(f.paper.eventCircleRulerChangeOption(2, 0x00123456u, 99, {70, 20}, true));
  auto* c = static_cast<TCircleRulerData*>(f.paper.getRulerData(2));
  EXPECT_EQ(c->FRulerData.radius.x, 70);
  EXPECT_EQ(c->FRulerData.color, 0xFF123456u);  // alpha kept
  EXPECT_EQ(c->dens(), 99);
  const uint64_t h3 = hashRulers(f.paper);
  // The three commands are undone and redone as a run; only the two ends are compared, which also
  // shows that the records apply in the right order.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.undo());
  EXPECT_EQ(hashRulers(f.paper), h0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.redo());
  EXPECT_EQ(hashRulers(f.paper), h3);
}

TEST(PaperRulers, RefusedCommandsLeaveNoTrace) {
  Fx f;
  f.paper.setInitialtRuler(0);
  const uint64_t h = hashRulers(f.paper);
  const uint32_t ev = f.rec.EventCount();
  const int32_t act = f.paper.getActiveRulerIndex();
  const bool vis = f.paper.getRulerData(act)->visible();
  // Activating the ruler that is already active, with the visibility it already has, would change
  // nothing and so is refused.
  EXPECT_FALSE(f.paper.eventRulerActivate(act, vis, true));
  EXPECT_FALSE(f.paper.eventParallelRulerEdit(0, 0.0f, true));  // its angle already
  EXPECT_FALSE(f.paper.eventRulerAddFast(0, u"x", 7, 1, {0, 0, 10, 10}, true));
  // The five rulers lie at 0 to 4, so 5 is the first index that does not exist. Pasting differs:
  // there the count itself is a valid place, meaning the end.
  EXPECT_FALSE(f.paper.eventRulerRemove(5, true));
  // Pasting at a place the list does not have puts no ruler anywhere.
  EXPECT_FALSE(f.paper.eventPasteNewRuler(f.paper.getRulerCount() + 1, f.paper.getRulerData(0)->clone(), true));
  EXPECT_FALSE(f.paper.eventPasteNewRuler(-1, f.paper.getRulerData(0)->clone(), true));
  EXPECT_FALSE(f.paper.eventRulerMove(5, 0, true));
  EXPECT_FALSE(f.paper.eventRulerChangeDens(5, 3, true));
  EXPECT_FALSE(f.paper.eventParallelRulerEdit(1, 0.3f, true));  // not a parallel ruler
  EXPECT_FALSE(f.paper.eventCircleRulerEditMove(0, cmdTop, {1, 1}, true));
  EXPECT_FALSE(f.paper.eventPersMove(3, -1, pecNone, {1, 1}, true));
  EXPECT_FALSE(
      f.paper.eventPersMove(3, -1, pecFloor2, {1, 1}, true));  // floor corners take their own command
  EXPECT_FALSE(f.paper.eventPersMove(0, -1, pecEyeMove, {1, 1}, true));  // not a perspective ruler
  // One check covers all the refusals above, so a failure here says that some command left a trace
  // but not which.
  EXPECT_EQ(hashRulers(f.paper), h);
  EXPECT_EQ(f.rec.EventCount(), ev);
  EXPECT_EQ(f.undos(), 0);
}

TEST(PaperRulers, RemoveActsOnTheGivenIndex) {
  Fx f;
  f.paper.setInitialtRuler(0);
  // The test needs the active ruler to differ from the one removed; otherwise removing the active
  // ruler instead of the given one would go unnoticed.
  ASSERT_EQ(f.paper.getActiveRulerIndex(), 4);
  const int32_t uid1 = f.paper.getRulerData(1)->uniqueID(), uid4 = f.paper.getRulerData(4)->uniqueID();
  ASSERT_TRUE(f.paper.eventRulerRemove(1, true));
  EXPECT_EQ(f.paper.getRulerCount(), 4);
  // Removing index 1 moves the later rulers down by one, so the ruler from index 4 is now at 3.
  EXPECT_EQ(f.paper.getRulerData(3)->uniqueID(), uid4);
  ASSERT_TRUE(f.undo());
  EXPECT_EQ(f.paper.getRulerData(1)->uniqueID(), uid1);
  EXPECT_EQ(f.paper.getRulerData(4)->uniqueID(), uid4);
  // Deleting position 3 of 5 makes 2 active.
  ASSERT_TRUE(f.paper.eventRulerRemove(3, false));
  EXPECT_EQ(f.paper.getActiveRulerIndex(), 2);
}

TEST(PaperRulers, WithoutUndoNothingIsRecorded) {
  Fx a, b;
  a.paper.setInitialtRuler(0);
  b.paper.setInitialtRuler(0);
  const uint32_t ev = b.rec.EventCount();
  ASSERT_TRUE(a.paper.eventParallelChangeOption(0, 0xFF00FF00u, 90, 20, true));
  ASSERT_TRUE(b.paper.eventParallelChangeOption(0, 0xFF00FF00u, 90, 20, false));
  auto* pa = static_cast<TParallelData*>(a.paper.getRulerData(0));
  auto* pb = static_cast<TParallelData*>(b.paper.getRulerData(0));
  // The rulers' own data is compared rather than the list hash, because the hash also takes in
  // unique IDs and these are two documents.
  EXPECT_EQ(pa->writeTypeData(), pb->writeTypeData());
  EXPECT_EQ(b.rec.EventCount(), ev);
  EXPECT_EQ(b.undos(), 0);
  // A spacing of 0 from a damaged recording is brought to the frame's minimum.
  ASSERT_TRUE(b.paper.eventParallelChangeOption(0, 0xFF00FF00u, 90, 0, false));
  EXPECT_EQ(pb->FRulerData.space, 1);
}

// A parallel and a radiant ruler take the same option packet; each brings a spacing into
// its own kind's range, and takes the colour and density as given.
TEST(PaperRulers, LineRulerOptionsKeepTheirKindsSpacingRange) {
  struct Case {
    bool parallel;
    // The spacing asked for and the one the ruler should end up with. A spacing of 400 appears for
    // both kinds: a parallel ruler keeps it, a radiant one brings it down to its maximum.
    uint16_t space, kept;
  } cases[] = {
      {true, 400, 400}, {true, 600, kParallelSpaceMax}, {true, 0, kParallelSpaceMin},
      {false, 120, 120}, {false, 400, kRadiantSpaceMax}, {false, 0, kRadiantSpaceMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parallel ? "parallel " : "radiant ") + std::to_string(c.space));
    Fx f;
    f.paper.setInitialtRuler(0);
    const int32_t at = c.parallel ? 0 : 1;
    const bool ok = c.parallel ? f.paper.eventParallelChangeOption(at, 0xFF102030u, 77, c.space, true)
                               : f.paper.eventRadiantChangeOption(at, 0xFF102030u, 77, c.space, true);
    ASSERT_TRUE(ok);
    TRulerData* r = f.paper.getRulerData(at);
    EXPECT_EQ(r->dens(), 77);
    if (c.parallel) {
      // The checked cast also proves that the ruler at this index is of the expected kind.
      auto* p = dynamic_cast<TParallelData*>(r);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->FRulerData.space, c.kept);
      EXPECT_EQ(p->FRulerData.color, 0xFF102030u);
    } else {
      auto* p = dynamic_cast<TRadiantData*>(r);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->FRulerData.space, c.kept);
      EXPECT_EQ(p->FRulerData.color, 0xFF102030u);
    }
  }
}

// The undo manager's own undo (reached without the document's ruler step) applies
// the records the ruler commands built: a removed ruler comes back as the very same
// object at its index, a density edit goes back and forth; the manager builds no
// ruler records of its own.
TEST(PaperRulers, ManagerRestoresTheCommandsRecords) {
  Fx f;
  f.paper.setInitialtRuler(0);
  CUndoMngrEx& um = *f.paper.getUndoMngr();
  CLayerMngr& lm = *f.paper.getLayerMngr();
  // The address is kept to show that undo puts back this very object, so the undo record has to
  // hold the removed ruler rather than a copy.
  TRulerData* second = f.paper.getRulerData(1);
  const uint64_t before = hashRulers(f.paper);
  ASSERT_TRUE(f.paper.eventRulerRemove(1, true));
  int32_t idx = 0;
  udUpdateType ut = 0;
  sRect r{};
  ASSERT_TRUE(lm.doUndo(um, idx, ut, r));
  EXPECT_EQ(f.paper.getRulerData(1), second);
  EXPECT_EQ(hashRulers(f.paper), before);
  ASSERT_TRUE(lm.doRedo(um, idx, ut, r));
  EXPECT_EQ(f.paper.getRulerCount(), 4);
  ASSERT_TRUE(lm.doUndo(um, idx, ut, r));

  TRulerData* first = f.paper.getRulerData(0);
  // The old density is read from the ruler, so the test does not depend on the default value.
  const uint8_t dens = first->dens();
  ASSERT_TRUE(f.paper.eventRulerChangeDens(0, 40, true));
  ASSERT_TRUE(lm.doUndo(um, idx, ut, r));
  EXPECT_EQ(first->dens(), dens);
  ASSERT_TRUE(lm.doRedo(um, idx, ut, r));
  EXPECT_EQ(first->dens(), 40);

}

}  // namespace

TEST(PaperRulers, APastedRulerKeepsItsTitle) {
  Fx f;
  f.paper.setInitialtRuler(0);
  std::unique_ptr<TRulerData> copy = f.paper.getRulerData(3)->clone();
  // The title is set on the clone before it is pasted; ruler 3 in the list keeps its own.
  copy->setTitle(u"Copied");
  // Ownership passes to the paper here, so the copy must not be used afterwards; the checks read
  // the ruler from the list instead.
  ASSERT_TRUE(f.paper.eventPasteNewRuler(1, std::move(copy), true));
  EXPECT_EQ(f.paper.getRulerData(1)->title(), u"Copied");
  EXPECT_EQ(f.paper.getActiveRulerIndex(), 1);
}

}  // namespace zvt_document_commands_PaperRulers_test
