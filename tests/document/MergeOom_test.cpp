// The merging commands with each allocation failed in turn: every run ends either done
// exactly as a run with memory enough (one event, one undo record, the same merged
// pixels) or refused with the document, its events and its history as they were and a
// message. Before, a set or group merge whose blocks ran short kept a merged layer with
// holes and reported success.
#include <gtest/gtest.h>

#include <functional>

#include "document/Paper.h"
#include "oomInjection.h"
#include "wholeOrRefused.h"

namespace zvt_document_MergeOom_test {

namespace {

using namespace zv;

void paint(CLayerData& ld, uint32_t salt, int32_t x0) {
  const sSize s = ld.imageSize();
  for (int32_t y = 0; y < s.y; ++y)
    for (int32_t x = x0; x < s.x; ++x)
      ld.imageTC->setPixel(x, y, (uint32_t(0x60 + (x * 7 + y * 3 + salt) % 160) << 24) |
                                     (uint32_t(x * 13 + y * 5 + salt * 71) & 0xFFFFFFu));
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// A 64 x 48 paper, bottom up: 0 a layer, 1 a layer in 0's group, 2 set begin, 3 a
// member, 4 a layer clipped to it, 5 set end (masked), 6 a layer, 7 a layer clipped to 6.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 64, 48);
    p.writeLayerBindVersion(kNewLayerBindVersion);
    EXPECT_EQ(L.insertLayer(0, 64, 48, LM_STD, false, 255, true), 0);
    EXPECT_EQ(L.insertLayer(1, 64, 48, LM_MUL, false, 200, true), 1);
    EXPECT_EQ(L.InsertLayerSet(2, LM_STD, "set", 255, true), 3);
    EXPECT_EQ(L.insertLayer(3, 64, 48, LM_STD, false, 255, true), 3);
    EXPECT_EQ(L.insertLayer(4, 64, 48, LM_SCR, false, 180, true), 4);
    EXPECT_EQ(L.insertLayer(6, 64, 48, LM_STD, false, 230, true), 6);
    EXPECT_EQ(L.insertLayer(7, 64, 48, LM_STD, false, 255, true), 7);
    const int32_t painted[] = {0, 1, 3, 4, 6, 7};
    for (int32_t i : painted) paint(*L.getLayer(i), uint32_t(i), i * 7);
    L.getLayer(1)->setGroupLevel(1);
    L.getLayer(4)->ChangeUnderLyrClip(true);
    L.getLayer(7)->ChangeUnderLyrClip(true);
    L.getLayer(5)->CreateLayerMask(lmReveal);
    L.renumberIndex();
    L.setCurIndex(6);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
};

}  // namespace

TEST(MergeOom, MergesAreDoneWholeOrRefusedWithAMessage) {
  const Cmd cmds[] = {
      {"set merged", [](TPaper& p) { return p.eventLayersetMerge(5, int32_t(kNewLayerBindVersion), true); }},
      {"set merged, older form", [](TPaper& p) { return p.eventLayersetMerge(5, 0x40000, true); }},
      {"group merged", [](TPaper& p) { return p.eventLayerGroupBind(p.FlowImage(), 0, 2, true); }},
      {"clipping group merged", [](TPaper& p) { return p.eventBindClippingGroup(7, true); }},
      {"clipping group merged, by version",
       [](TPaper& p) { return p.eventBindClippingGroupEx(7, int32_t(kNewLayerBindVersion), true); }},
      {"visible merged", [](TPaper& p) { return p.eventAllVisibleLayerMerge(p.FlowImage(), false, 0xC0000, true); }},
      {"visible merged, older form",
       [](TPaper& p) { return p.eventAllVisibleLayerMerge(p.FlowImage(), false, 0x50001, true); }},
      {"visible merged, oldest form",
       [](TPaper& p) { return p.eventAllVisibleLayerMerge(p.FlowImage(), true, 0x40000, true); }},
      {"all bound", [](TPaper& p) { return p.eventBindLayerAll(p.FlowImage(), 1, 0, true); }},
      {"merged down", [](TPaper& p) { return p.EventLayerCombLower(p.FlowImage(), 1, true); }},
      {"all bound by the put routines", [](TPaper& p) { return p.eventBindLayerAll(p.FlowImage(), 0, 1, true); }},
      {"merged down by version", [](TPaper& p) { return p.eventLayerBindBelow(p.FlowImage(), 1, 0x50001, true); }},
      {"merged down into a layer of its own",
       [](TPaper& p) { return p.eventLayerBindBelowEx(p.FlowImage(), 1, kNewLayerBindVersion, true); }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

}  // namespace zvt_document_MergeOom_test
