// Mirrors and half turns of the whole canvas with each allocation failed in turn: done
// whole or refused with the document, its events and its history as they were, and an
// undo of one either done or leaving the document as it stood. Before, a layer whose
// flip found no memory had its place mirrored and its pixels not, the command reported
// success, and undoing it did not bring the layer back; and a layer mask whose flip found
// none stayed as it was under its flipped layer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "document/Paper.h"
#include "document/undo/undoMngrEx.h"
#include "oomInjection.h"
#include "wholeOrRefused.h"

namespace zvt_document_CanvasFlipOom_test {

namespace {

using namespace zv;

// A 40 x 30 paper of two painted layers, the upper one larger than the paper and placed
// off its corner, and a selection over part of it.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 40, 30);
    EXPECT_EQ(L.insertLayer(0, 40, 30, LM_STD, false, 255, true), 0);
    EXPECT_EQ(L.insertLayer(1, 52, 41, LM_STD, false, 255, true), 1);
    for (int32_t i = 0; i < 2; ++i) {
      CLayerData& ld = *L.getLayer(i);
      const sSize s = ld.imageSize();
      for (int32_t y = 0; y < s.y; ++y)
        for (int32_t x = 0; x < s.x; ++x)
          if ((x * 7 + y * 3 + i) % 5 < 3) ld.imageTC->setPixel(x, y, 0xFF000000u | uint32_t(x * 0x10307 + y * 0x51 + i * 0x7700));
      ld.updateMipmapCaches(true);
      ld.updatePreview();
    }
    L.getLayer(1)->ViewPos = {3, 7};
    // A graded layer mask on the upper layer: a whole-canvas flip with the selections
    // mirrors it with its layer.
    CLayerData& masked = *L.getLayer(1);
    EXPECT_TRUE(masked.CreateLayerMask(lmReveal));
    CBlockVCH& m = *masked.GetLayerMask(0);
    for (int32_t y = 0; y < m.Height(); ++y)
      for (int32_t x = 0; x < m.Width() / 2; ++x) m.setPixel(x, y, uint32_t((x * 9 + y * 5) & 0xFF));
    masked.UpdateMaskMipmapCaches();
    masked.UpdateMaskPreview();
    L.renumberIndex();
    L.setCurIndex(1);
    auto sel = std::make_unique<CMaskData>(0, 40, 30);
    for (int32_t y = 4; y < 20; ++y)
      for (int32_t x = 2; x < 31; ++x) sel->Image()->setPixel(x, y, uint32_t(x * 8));
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
  bool undo() {
    udUpdateType ut = 0;
    sRect r{};
    return p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
  }
};

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
};

const Cmd kCmds[] = {
    {"shown layers turned", [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisRot180, true); }},
    {"shown layers mirrored", [](TPaper& p) { return p.eventVisLayerCmd(p.FlowImage(), udcnCmdVisFlipLR, true); }},
    {"every layer flipped", [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdVisFlipTB, true); }},
    {"every layer and selection turned",
     [](TPaper& p) { return p.eventAllLayerCmd(p.FlowImage(), udcnCmdRot180All, true); }},
};

}  // namespace

TEST(CanvasFlipOom, CanvasFlipsAreDoneWholeOrRefused) {
  for (const Cmd& c : kCmds)
    zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

TEST(CanvasFlipOom, AnUndoShortOfMemoryLeavesTheDocumentAsItStood) {
  for (const Cmd& c : kCmds) {
    uint64_t before;
    {
      Doc d;
      before = zvtest::hashDoc(d.p, false);
    }
    bool finished = false;
    for (long n = 0; n < 40000 && !finished; ++n) {
      Doc d;
      ASSERT_TRUE(c.run(d.p)) << c.name;
      const uint64_t after = zvtest::hashDoc(d.p, false);
      const SOomRun r = runFailingAt(n, [&] { return d.undo(); });
      EXPECT_FALSE(r.escaped) << c.name << " " << n;
      finished = !r.failed;
      EXPECT_EQ(zvtest::hashDoc(d.p, false), r.ok ? before : after)
          << c.name << ": undo with allocation " << n << " failed " << (r.ok ? "done" : "refused") << " wrong";
    }
    EXPECT_TRUE(finished) << c.name;
  }
}

// The menu's forms, each reaching a flip the table above leaves out (every layer mirrored,
// shown layers upside down, colours inverted on every layer or the shown ones).
TEST(CanvasFlipOom, MenuFlipsAndInversionsAreDoneWholeOrRefused) {
  const Cmd cmds[] = {
      {"mirrored, every layer", [](TPaper& p) { return p.EventEditMirror(p.FlowImage(), true); }},
      {"upside down, shown layers", [](TPaper& p) { return p.EventEditUpsideDown(p.FlowImage(), false); }},
      {"inverted, every layer", [](TPaper& p) { return p.EventEditNegaPosi(p.FlowImage(), true); }},
      {"inverted, shown layers", [](TPaper& p) { return p.EventEditNegaPosi(p.FlowImage(), false); }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

}  // namespace zvt_document_CanvasFlipOom_test
