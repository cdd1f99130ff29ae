// Pastes with each allocation failed in turn: done whole (one event, one undo record, the
// document of a run with memory enough) or refused with the document, its events, its
// recorded bytes and its history as they were. Before, a paste into a layer whose event
// ran out of memory kept its pixels and its undo step with no event, and a paste of layers
// whose event ran out part way left half an event in the log, which the next command's
// replay then read, and a pasted selection short of memory stood with holes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "document/Paper.h"
#include "document/layers/LayerHeader.h"
#include "document/undo/undoMngrEx.h"
#include "oomInjection.h"
#include "pixels/TrueCnvsBmp.h"
#include "pixels/channel.h"
#include "recordedReplay.h"
#include "wholeOrRefused.h"

namespace zvt_document_PasteOom_test {

namespace {

using namespace zv;

// Two layers to paste, of their own sizes, modes and names.
bool pasteList(std::vector<std::unique_ptr<CLayerData>>& l) {
  auto a = std::make_unique<CLayerData>(0, false);
  auto b = std::make_unique<CLayerData>(0, false);
  if (!a->createLayer(40, 30, 32, LM_STD, ltRaster) || !b->createLayer(30, 20, 32, LM_SCR, ltRaster)) return false;
  a->GetImage(0)->fillImageAll(0x80C02040u);
  b->GetImage(0)->fillImageAll(0xFF00FF00u);
  a->title = "below";
  b->title = "above";
  l.push_back(std::move(a));
  l.push_back(std::move(b));
  return true;
}

// A recorded 40 x 30 paper with a second layer, painted and moved off the corner, and
// what the pastes paste, made before the command runs.
struct Doc {
  TPaper p{&headlessPaperHost(), 64, 64};
  TMTC pasted{10, 8};
  std::vector<std::unique_ptr<CLayerData>> layers;
  // A selection to paste: a soft-edged block, zero around it.
  TChannel chan{20, 16};
  Doc() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    EXPECT_TRUE(p.eventFillRect(p.FlowImage(), 1, {2, 3}, {20, 17}, true, true));
    EXPECT_TRUE(p.eventLayerMove(p.FlowImage(), 1, 3, 2, true));
    pasted.fillAll(0xFF336699u);
    *pasted.pixel(3, 2) = sBGRA::fromU32(0x40336699u);
    EXPECT_TRUE(pasteList(layers));
    chan.PixelFill(0);
    for (int32_t y = 3; y < 12; ++y)
      for (int32_t x = 2; x < 14; ++x) *chan.byteAt(x, y) = uint8_t(x == 2 || y == 3 ? 128 : 255);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

struct Cmd {
  const char* name;
  std::function<bool(Doc&)> run;
};

bool pasteInto(Doc& d) {
  return d.p.eventLayerPaste(d.p.FlowImage(), 1, d.pasted, nullptr, true);
}
bool pasteLayers(Doc& d) {
  return d.p.EventPasteLayers(d.layers, d.p.ActiveLayer(), true);
}

}  // namespace

TEST(PasteOom, PastesAreDoneWholeOrRefused) {
  const Cmd cmds[] = {
      {"into a layer", pasteInto},
      {"into a layer with its header",
       [](Doc& d) {
         SZlyHeader h{};
         h.bytes[4] = 1;
         h.bytes[6] = uint8_t(LM_SCR);
         h.bytes[7] = 120;
         const std::u16string n = u"Pp";
         return d.p.eventLayerPaste(d.p.FlowImage(), 1, d.pasted, &h, &n, true);
       }},
      {"as a new layer", [](Doc& d) { return d.p.eventPasteNewLayer(d.p.FlowImage(), d.pasted, nullptr, true); }},
      {"layers", pasteLayers},
      // Before, a selection whose blocks or levels found no memory stood with holes the
      // recorded one has not.
      {"a selection", [](Doc& d) { return d.p.eventPasteMask(0, &d.chan, {-3, -4}, "Pasted", true); }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, c.run);
}

// The forms that paste the image's own alpha (a pasted selection's shape) by the same rule.
TEST(PasteOom, PastesKeepingTheAlphaAreDoneWholeOrRefused) {
  const Cmd cmds[] = {
      {"into a layer, alpha kept",
       [](Doc& d) { return d.p.eventLayerPasteA(d.p.FlowImage(), 1, d.pasted, nullptr, true); }},
      {"into a layer with its header, alpha kept",
       [](Doc& d) {
         SZlyHeader h{};
         h.bytes[4] = 1;
         h.bytes[6] = uint8_t(LM_MUL);
         h.bytes[7] = 90;
         const std::u16string n = u"Pa";
         return d.p.eventLayerPasteA(d.p.FlowImage(), 1, d.pasted, &h, &n, true);
       }},
      {"as a new layer, alpha kept",
       [](Doc& d) { return d.p.eventPasteNewLayerA(d.p.FlowImage(), d.pasted, nullptr, true); }},
      {"as a new layer with its header, alpha kept",
       [](Doc& d) {
         SZlyHeader h{};
         h.bytes[4] = 1;
         h.bytes[6] = uint8_t(LM_SCR);
         h.bytes[7] = 150;
         const std::u16string n = u"Pb";
         return d.p.eventPasteNewLayerA(d.p.FlowImage(), d.pasted, &h, &n, true);
       }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, c.run);
}

// A refused paste leaves the log byte for byte as it was, and the next command replays
// to the live document.
TEST(PasteOom, ARefusedPasteLeavesNoBytesInTheLog) {
  const Cmd cmds[] = {{"into a layer", pasteInto}, {"layers", pasteLayers}};
  for (const Cmd& c : cmds) {
    bool finished = false;
    for (long n = 0; n < 40000 && !finished; ++n) {
      Doc d;
      const std::vector<uint8_t> before = zvtest::recordedBytes(d.p);
      const SOomRun r = runFailingAt(n, [&] { return c.run(d); });
      finished = !r.failed;
      if (r.ok) continue;
      ASSERT_EQ(zvtest::recordedBytes(d.p), before) << c.name << ": refused at allocation " << n;
      ASSERT_TRUE(d.p.eventFillRect(d.p.FlowImage(), 1, {1, 1}, {9, 9}, true, true));
      zvtest::Replay replay(zvtest::recordedBytes(d.p), d.events());
      ASSERT_EQ(replay.run(), "") << c.name << " " << n;
      ASSERT_EQ(zvtest::hashDoc(replay.paper, false), zvtest::hashDoc(d.p, false)) << c.name << " " << n;
    }
    EXPECT_TRUE(finished) << c.name;
  }
}

}  // namespace zvt_document_PasteOom_test
