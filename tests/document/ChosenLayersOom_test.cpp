// Commands on several chosen layers with each allocation failed in turn: done whole (one
// event, one undo record, the document of a run with memory enough) or refused with the
// document, its events and its history as they were and a message. Before, a move short
// of memory lost a layer for good, a delete kept its event with no record, and a
// duplicate left its copies in the list with neither.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "document/Paper.h"
#include "oomInjection.h"
#include "wholeOrRefused.h"

namespace zvt_document_ChosenLayersOom_test {

namespace {

using namespace zv;

// The chosen layers the next Doc is made with: the entry points take their list by
// value, so each run hands over one made before it.
std::vector<int32_t> g_chosen;

// A 40 x 30 paper of three painted layers, each its own colour and place.
struct Doc {
  std::vector<int32_t> chosen = g_chosen;
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 40, 30);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(L.insertLayer(i, 40, 30, LM_STD, false, 255, true), i);
      CLayerData& ld = *L.getLayer(i);
      for (int32_t y = 2 + i * 3; y < 20 + i * 2; ++y)
        for (int32_t x = 1 + i * 5; x < 25 + i; ++x) ld.imageTC->setPixel(x, y, 0xFF000000u | (0x314159u * uint32_t(i + 1)));
      ld.updateMipmapCaches(true);
      ld.updatePreview();
    }
    L.renumberIndex();
    L.setCurIndex(1);
    p.SetFlow(p.FlowImage(), 1, true);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

struct Cmd {
  const char* name;
  std::vector<int32_t> chosen;
  std::function<bool(TPaper&, std::vector<int32_t>&&)> run;
};

}  // namespace

TEST(ChosenLayersOom, ChosenLayerCommandsAreDoneWholeOrRefused) {
  const Cmd cmds[] = {
      {"moved to the bottom", {2},
       [](TPaper& p, std::vector<int32_t>&& l) { return p.EventMultipleLayersInsert(p.FlowImage(), std::move(l), 0, true); }},
      {"two moved up", {0, 1},
       [](TPaper& p, std::vector<int32_t>&& l) { return p.EventMultipleLayersInsert(p.FlowImage(), std::move(l), 3, true); }},
      {"deleted", {0, 2},
       [](TPaper& p, std::vector<int32_t>&& l) { return p.EventMultipleLayersDelete(p.FlowImage(), std::move(l), true); }},
      {"duplicated", {1, 2},
       [](TPaper& p, std::vector<int32_t>&& l) { return p.EventMultipleLayersDuplicate(p.FlowImage(), std::move(l), true); }},
  };
  for (const Cmd& c : cmds) {
    g_chosen = c.chosen;
    zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p, std::move(d.chosen)); });
  }
}

}  // namespace zvt_document_ChosenLayersOom_test
