// Layer list commands with each allocation failed in turn: done whole or refused with the
// document as it was and a message. Before, a group, linked or together move whose rebuilt
// layer found no memory refused without a word, and one that ran out while applying the
// move kept its event; a new layer whose name, levels or activation ran out stayed in the
// list without its event and the lack of memory escaped.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "document/Paper.h"
#include "oomInjection.h"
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
