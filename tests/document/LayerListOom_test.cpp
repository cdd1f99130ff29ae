// Layer list commands with each allocation failed in turn: done whole or refused with the
// document as it was and a message. Before, a group, linked or together move whose rebuilt
// layer found no memory refused without a word, and one that ran out while applying the
// move kept its event; a new layer whose name, levels or activation ran out stayed in the
// list without its event and the lack of memory escaped.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "document/Paper.h"
#include "oomInjection.h"
#include "platform/Status.h"
#include "wholeOrRefused.h"

namespace zvt_document_LayerListOom_test {

namespace {

using namespace zv;

void paint(CLayerData& ld, uint32_t salt) {
  const sSize s = ld.imageSize();
  for (int32_t y = 0; y < s.y; ++y)
    for (int32_t x = 0; x < s.x; ++x)
      ld.imageTC->setPixel(x, y, 0xFF000000u | (uint32_t(x * 13 + y * 5 + salt * 71) & 0xFFFFFFu));
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// A 48 x 36 paper, bottom up: 0 a layer, 1 a layer in 0's group and linked with 2, 2 a
// layer, 3 set begin, 4 a member, 5 set end; one selection.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 48, 36);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(L.insertLayer(i, 48, 36, LM_STD, false, 255, true), i);
      paint(*L.getLayer(i), uint32_t(i + 1));
    }
    EXPECT_EQ(L.InsertLayerSet(3, LM_STD, "set", 255, true), 4);
    EXPECT_EQ(L.insertLayer(4, 48, 36, LM_MUL, false, 255, true), 4);
    paint(*L.getLayer(4), 9);
    L.getLayer(1)->setGroupLevel(1);
    L.linkLayer(1, 2);
    L.renumberIndex();
    L.setCurIndex(1);
    auto sel = std::make_unique<CMaskData>(0, 48, 36);
    for (int32_t y = 8; y < 20; ++y)
      for (int32_t x = 10; x < 30; ++x) sel->Image()->setPixel(x, y, 255u);
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
};

}  // namespace

TEST(LayerMoveOom, RebuildingMovesAreDoneWholeOrRefusedWithAMessage) {
  const Cmd cmds[] = {
      {"group moved", [](TPaper& p) { return p.eventLayerGroupMove(p.FlowImage(), 0, 2, {13, -7}, true); }},
      {"group and selection moved",
       [](TPaper& p) { return p.eventLayerGroupSelectMove(p.FlowImage(), 0, 0, 2, {-9, 5}, true); }},
      {"linked moved", [](TPaper& p) { return p.eventLayerLinkMove(p.FlowImage(), 1, {6, 11}, true); }},
      {"linked and selection moved",
       [](TPaper& p) { return p.eventLayerLinkSelectMove(p.FlowImage(), 2, 0, {-5, -4}, true); }},
      {"moved together", [](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 1, 7, 3, true, true); }},
      {"set moved", [](TPaper& p) { return p.eventLayerMoveEx2(p.FlowImage(), 5, -8, 10, false, true); }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

TEST(LayerAddOom, NewLayersAreAddedWholeOrRefusedWithAMessage) {
  const Cmd cmds[] = {
      {"added", [](TPaper& p) { return p.eventLayerAdd(p.FlowImage(), LM_STD, true); }},
      {"added, filled",
       [](TPaper& p) { return p.eventLayerAddEx(p.FlowImage(), 2, 48, 36, LM_MUL, 200, 0x80336699u, "F", true, true); }},
      {"added fast", [](TPaper& p) { return p.eventLayerAddFast(p.FlowImage(), LM_SCR, true); }},
      {"added fast, filled",
       [](TPaper& p) {
         return p.eventLayerAddFastEx(p.FlowImage(), 1, 48, 36, LM_STD, 255, 0xFF102030u, "G", true, true);
       }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

}  // namespace zvt_document_LayerListOom_test

namespace zvt_document_LayerListOom_test {

// The lists are made once, by the run with memory enough, so that the failing runs
// fail inside the command.
const std::vector<int32_t>& threeLayers() {
  static const std::vector<int32_t> l{0, 1, 2};
  return l;
}
const std::vector<int32_t>& layersAndAMember() {
  static const std::vector<int32_t> l{0, 2, 4};
  return l;
}

// Each listed layer is rebuilt before any goes into the list: memory running out at any
// of them (the third as well as the first), at the selection or at the undo record leaves
// every layer, the selection, the events and the history as they were.
TEST(LayerTurnOom, ChosenLayersTurnedWholeOrRefusedWithAMessage) {
  const Cmd cmds[] = {
      {"three layers turned a quarter", [](TPaper& p) { return p.EventMultipleLayersRotate90(threeLayers(), true); }},
      {"layers and a set member mirrored",
       [](TPaper& p) { return p.EventMultipleLayersFlipHorizontally(layersAndAMember(), true); }},
      {"three layers mirrored inside the selection",
       [](TPaper& p) { return p.EventMultipleLayersFlipVertically(threeLayers(), 0, true); }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

}  // namespace zvt_document_LayerListOom_test

namespace zvt_document_LayerListOom_test {

namespace {

// A recorded 40 x 30 paper made through its commands: four layers (layer 1 filled whole
// by its command, so its blocks are made only when first painted), a mask on layer 1, two
// selections, a ruler; layer 1 active. shown holds the flags a shown-layers command keeps.
struct RecordedDoc {
  TPaper p{&headlessPaperHost(), 64, 64};
  std::unique_ptr<std::vector<uint8_t>> shown = std::make_unique<std::vector<uint8_t>>();
  RecordedDoc() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    EXPECT_TRUE(p.eventLayerAddEx(p.FlowImage(), 1, 40, 30, LM_STD, 255, 0xFF336699u, "Wash", true, true));
    EXPECT_TRUE(p.EventLayerMaskCreate(1, lmHide, true));
    EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {4, 5}, {20, 18}, matNew, true));
    EXPECT_TRUE(p.eventSelectInsert(p.FlowImage(), 1, 1, true));
    EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), 1, {2, 2}, {9, 9}, matNew, true));
    EXPECT_TRUE(p.eventRulerAddFast(p.getRulerCount(), u"r", typeRulerPersOne, 255, sRect{5, 5, 30, 25}, true));
    p.EventLayerActive(p.FlowImage(), 1, emLayerImage);
    // New layers take their dither series from the clock: fixed, two runs compare alike.
    for (int32_t i = 0; i < p.getLayerCount(); ++i) p.getLayerData(i)->setDitherState(1234);
    p.GetVisibleBackup(*shown);
    EXPECT_TRUE(p.getEventRecorder()->isRecording());
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

struct RecordedCmd {
  const char* name;
  std::function<bool(RecordedDoc&)> run;
};

const std::vector<int32_t>& twoLayers() {
  static const std::vector<int32_t> l{1, 2};
  return l;
}
const std::vector<uint8_t>& firstAndThird() {
  static const std::vector<uint8_t> t{1, 0, 1, 0};
  return t;
}

}  // namespace

// Before, a written event stayed without its undo record when the record could not be
// made (opacity, mode, mask, dither), a deleted mask's event stayed when its record found
// no memory, a ruler command refused for memory kept its status packet, shown layers kept their new flags, a new set kept its event without a record, a set made of layers stood
// yet was reported refused, and the lack of memory escaped the entry points.
TEST(LayerAttributeOom, AttributesNamesAndSetsAreDoneWholeOrRefusedWithAMessage) {
  const RecordedCmd cmds[] = {
      {"opacity", [](RecordedDoc& d) { return d.p.EventLayerTrans(1, 100, true); }},
      {"blend mode", [](RecordedDoc& d) { return d.p.EventLayerMode(1, LM_SCR, true); }},
      {"shown", [](RecordedDoc& d) { return d.p.EventLayerVisible(2, false, true); }},
      {"mask off", [](RecordedDoc& d) { return d.p.EventLayerMaskEnable(1, false, true); }},
      {"mask unlinked", [](RecordedDoc& d) { return d.p.EventLayerMaskLink(1, false, true); }},
      {"dither", [](RecordedDoc& d) { return d.p.eventLayerDither(1, true, 9, true); }},
      {"linked", [](RecordedDoc& d) { return d.p.eventLayerLink(1, 2, true); }},
      {"selection moved in the list",
       [](RecordedDoc& d) { return d.p.eventSelectMove(d.p.FlowImage(), 1, 0, 1, true); }},
      {"chosen layers hidden",
       [](RecordedDoc& d) { return d.p.EventLayersVisible(false, firstAndThird(), d.shown, true); }},
      {"set made", [](RecordedDoc& d) { return d.p.eventLayersetCreate(2, LM_SCR, "S", true); }},
      {"set made of layers",
       [](RecordedDoc& d) { return d.p.eventLayersetCreateFromSelectedLayers(1, LM_SCR, "T", twoLayers(), true); }},
      {"mask deleted", [](RecordedDoc& d) { return d.p.EventLayerMaskDelete(1, true); }},
      {"ruler hidden", [](RecordedDoc& d) { return d.p.eventRulerVisible(0, false, true); }},
      {"parallel ruler made", [](RecordedDoc& d) { return d.p.eventCreateParallelRuler(true); }},
      {"one-point ruler made", [](RecordedDoc& d) { return d.p.eventCreateOnePointPers(sRect{3, 3, 30, 20}, true); }},
      {"circle ruler made", [](RecordedDoc& d) { return d.p.eventCreateCircleRuler(sRect{3, 3, 30, 20}, true); }},
  };
  for (const RecordedCmd& c : cmds)
    zvtest::expectWholeOrRefused<RecordedDoc>(c.name, [&](RecordedDoc& d) { return c.run(d); });
}

// A rename short of memory: refused with everything as it was, or done with its event and
// either its undo record or, when that could not be kept, no history at all (the steps
// before it no longer lead to this state). Before, a rename whose event could not be
// written stood without it.
TEST(LayerAttributeOom, RenamesStandWithTheirEventOrAreRefused) {
  const RecordedCmd cmds[] = {
      {"layer renamed", [](RecordedDoc& d) { return d.p.eventLayerName(d.p.FlowImage(), 1, "Ab", true); }},
      {"selection renamed", [](RecordedDoc& d) { return d.p.eventSelectName(d.p.FlowImage(), 1, 0, "Q", true); }},
  };
  for (const RecordedCmd& c : cmds) {
    uint64_t doneHash;
    {
      RecordedDoc d;
      ASSERT_TRUE(c.run(d)) << c.name;
      doneHash = zvtest::hashDoc(d.p);
    }
    bool finished = false;
    int refused = 0;
    for (long n = 0; n < 1000 && !finished; ++n) {
      RecordedDoc d;
      const uint64_t before = zvtest::hashDoc(d.p);
      const auto events = d.events();
      const auto undos = d.undos();
      const std::vector<uint8_t> log = zvtest::logBytes(d.p);
      zv::CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return c.run(d); });
      EXPECT_FALSE(r.escaped) << c.name << " " << n;
      finished = !r.failed;
      if (r.ok) {
        EXPECT_EQ(d.events(), events + 1) << c.name << " " << n;
        EXPECT_TRUE(d.undos() == undos + 1 || d.undos() == 0) << c.name << " " << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), doneHash) << c.name << " " << n;
      } else {
        ++refused;
        EXPECT_EQ(d.events(), events) << c.name << " " << n;
        EXPECT_EQ(d.undos(), undos) << c.name << " " << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), before) << c.name << ": allocation " << n << " failed, renamed anyway";
        EXPECT_TRUE(zvtest::logBytes(d.p).size() <= log.size()) << c.name << " " << n;
        EXPECT_GT(told.count(), 0) << c.name << " " << n;
      }
    }
    EXPECT_TRUE(finished) << c.name;
    EXPECT_GT(refused, 0) << c.name;
  }
}

// The options dialog's rename, alone or with other values: the new name is the last thing
// the layer takes, so memory running out there must take back the event and the record
// written for it.
TEST(LayerAttributeOom, OptionsThatRenameAreDoneWholeOrRefused) {
  TPaper::TLayerOptionValue v;  // made before the runs, which fail allocations of their own
  v.Name = u"A name too long to be kept in place";
  v.LayerMode = LM_SCR;
  v.Opaque = 90;
  const std::pair<const char*, uint32_t> cases[] = {{"options renaming", 0x01},
                                                              {"options renaming, mode and opacity", 0x07},
                                                              // The cut layer not made was refused without a word.
                                                              {"options renaming and cutting outside", 0x41}};
  for (const auto& [name, bits] : cases)
    zvtest::expectWholeOrRefused<RecordedDoc>(
        name, [&v, bits = bits](RecordedDoc& d) { return d.p.eventLayerProperty(1, &v, bits, true); });
}

// The same options undone and redone with each allocation failed in turn: the step is done
// whole or refused with the layer as it was, and then taken with memory enough. Before, the
// title was traded last: one that found no memory left the mode and opacity traded under a
// record kept to be tried again, which then traded them back.
TEST(LayerAttributeOom, OptionsThatRenameAreUndoneAndRedoneWholeOrRefused) {
  TPaper::TLayerOptionValue v;
  v.Name = u"A name too long to be kept in place";
  v.LayerMode = LM_SCR;
  v.Opaque = 90;
  const auto step = [](RecordedDoc& d, bool redo) {
    udUpdateType ut = 0;
    sRect r{};
    return redo ? d.p.eventLayerRedo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut)
                : d.p.eventLayerUndo(d.p.FlowImage(), d.p.ActiveLayer(), r, ut);
  };
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "redo" : "undo");
    uint64_t to;
    {
      RecordedDoc d;
      ASSERT_TRUE(d.p.eventLayerProperty(1, &v, 0x07, true));
      if (redo) {
        ASSERT_TRUE(step(d, false));
      }
      ASSERT_TRUE(step(d, redo));
      to = zvtest::hashDoc(d.p);
    }
    bool finished = false;
    int refused = 0;
    for (long n = 0; n < 20000 && !finished; ++n) {
      RecordedDoc d;
      ASSERT_TRUE(d.p.eventLayerProperty(1, &v, 0x07, true));
      if (redo) {
        ASSERT_TRUE(step(d, false));
      }
      const uint64_t from = zvtest::hashDoc(d.p);
      const SOomRun r = runFailingAt(n, [&] { return step(d, redo); });
      EXPECT_FALSE(r.escaped) << n;
      finished = !r.failed;
      if (r.ok) {
        EXPECT_EQ(zvtest::hashDoc(d.p), to) << "allocation " << n << " failed, yet the step stood";
        continue;
      }
      ++refused;
      EXPECT_EQ(zvtest::hashDoc(d.p), from) << "refused at allocation " << n << ", the layer changed";
      EXPECT_TRUE(step(d, redo)) << n;
      EXPECT_EQ(zvtest::hashDoc(d.p), to) << "refused at allocation " << n << ", tried again";
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(refused, 0);
  }
}

// A fill whose pixels the layer could not take (a block of the freshly filled layer not
// made) stood before with its event and record, the layer unchanged.
TEST(LayerAttributeOom, ARectangleFillOfAFreshLayerIsDoneWholeOrRefused) {
  zvtest::expectWholeOrRefused<RecordedDoc>("rectangle filled", [](RecordedDoc& d) {
    return d.p.eventFillRect(d.p.FlowImage(), 1, {3.5f, 4}, {25, 21.25f}, true, true);
  });
}

namespace {

// The active layer painted with a pattern a mirror changes.
struct PaintedDoc : RecordedDoc {
  PaintedDoc() {
    paint(*p.getLayerData(1), 3);
    p.RefreshFlow(p.FlowImage(), 1, false, false);
  }
};

}  // namespace

// A mirror inside the selection whose levels ran out of memory after its record was reported
// refused while its event and record stood.
TEST(LayerAttributeOom, APaintedLayerMirroredIsDoneWholeOrRefused) {
  const std::pair<const char*, std::function<bool(PaintedDoc&)>> cmds[] = {
      {"mirrored inside the selection", [](PaintedDoc& d) { return d.p.eventLayerFlipLR(d.p.FlowImage(), 1, true); }},
      {"mirrored whole", [](PaintedDoc& d) { return d.p.eventLayerCmd(d.p.FlowImage(), 1, udcnCmdFlipLR, true); }},
  };
  for (const auto& [name, run] : cmds) zvtest::expectWholeOrRefused<PaintedDoc>(name, run);
}

}  // namespace zvt_document_LayerListOom_test

namespace zvt_document_LayerListOom_test {

namespace {

// The recorded paper with layer 3 clipped to layer 2, and the lists the several-layer
// commands take, made before the command runs.
struct ClippedDoc : RecordedDoc {
  std::vector<int32_t> chosen{1, 3};
  ClippedDoc() { EXPECT_TRUE(p.eventLayerClipping(3, true)); }
};

}  // namespace

// Before any of these ran short of memory they had no sweep: each is done whole with its
// event and undo record, or refused with the document, the log and the history as they were.
TEST(LayerAttributeOom, OrderCopiesAndFlagsAreDoneWholeOrRefusedWithAMessage) {
  const std::pair<const char*, std::function<bool(ClippedDoc&)>> cmds[] = {
      {"deleted", [](ClippedDoc& d) { return d.p.EventLayerDelete(d.p.FlowImage(), 1, true); }},
      {"moved in the list", [](ClippedDoc& d) { return d.p.EventLayerInsert(d.p.FlowImage(), 1, 3, true); }},
      {"clipped", [](ClippedDoc& d) { return d.p.eventLayerClipping(1, true); }},
      {"clipping group released", [](ClippedDoc& d) { return d.p.eventReleaseClippingGroup(2, true); }},
      {"transparency locked", [](ClippedDoc& d) { return d.p.eventLayerMaskProtected(1, 1, true); }},
      {"only one shown", [](ClippedDoc& d) { return d.p.eventLayerVisOnly(1, true); }},
      {"only one shown, sets counted", [](ClippedDoc& d) { return d.p.eventLayerVisOnlyEx(2, true); }},
      {"all hidden", [](ClippedDoc& d) { return d.p.eventLayerVisAll(1, false, true); }},
      {"shown flipped", [](ClippedDoc& d) { return d.p.eventLayerVisFlip(1, true); }},
      {"chosen opacity", [](ClippedDoc& d) { return d.p.EventMultipleLayersOpacity(d.chosen, 90, true); }},
      {"chosen transparency locked",
       [](ClippedDoc& d) { return d.p.EventMultipleLayersMaskProtect(d.chosen, true, true); }},
      {"chosen locked", [](ClippedDoc& d) { return d.p.EventMultipleLayersLocked(d.chosen, true, true); }},
      {"chosen clipped", [](ClippedDoc& d) { return d.p.EventMultipleLayersClipping(d.chosen, true, true); }},
      {"chosen turned three quarters",
       [](ClippedDoc& d) { return d.p.EventMultipleLayersRotate270(d.chosen, true); }},
      {"chosen mirrored, older form",
       [](ClippedDoc& d) { return d.p.EventMultipleLayersTransform(d.chosen, 0, true, true); }},
  };
  for (const auto& [name, run] : cmds) zvtest::expectWholeOrRefused<ClippedDoc>(name, run);
  // A copy whose layer found no memory empties the history, as a new layer does.
  zvtest::expectWholeOrRefused<ClippedDoc>(
      "copied", [](ClippedDoc& d) { return d.p.eventLayerCopy(d.p.FlowImage(), 1, true); }, 40000, true);
}

namespace {

// The paper with a group (layers 0 and 1) and a set (3 to 5), and the layers to drop into
// the set, made before the command runs.
struct SetDoc : Doc {
  std::vector<int32_t> chosen{0, 2};
};

}  // namespace

TEST(LayerAttributeOom, GroupsAndSetsMovedHiddenOrDeletedWholeOrRefused) {
  const std::pair<const char*, std::function<bool(SetDoc&)>> cmds[] = {
      {"group moved up the list",
       [](SetDoc& d) { return d.p.eventLayerGroupInsert(d.p.FlowImage(), 0, 2, 3, true); }},
      {"group hidden", [](SetDoc& d) { return d.p.eventLayerGroupVisible(0, 2, false, true); }},
      {"group deleted", [](SetDoc& d) { return d.p.eventLayerGroupDelete(d.p.FlowImage(), 0, true); }},
      {"set moved down the list", [](SetDoc& d) { return d.p.eventLayersetInsert(5, 0, true); }},
      {"chosen dropped into the set",
       [](SetDoc& d) { return d.p.EventMultipleLayersDrop(d.p.FlowImage(), std::move(d.chosen), 5, true); }},
  };
  for (const auto& [name, run] : cmds) zvtest::expectWholeOrRefused<SetDoc>(name, run);
}

}  // namespace zvt_document_LayerListOom_test
