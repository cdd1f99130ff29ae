// A text drawn into a new text layer, into a text layer there already and into the
// selection, with each allocation failed in turn: done whole (one event, one undo
// record, the picture of a run with memory enough) or refused with the document, its
// events and its history as they were and a message.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "document/Paper.h"
#include "document/layers/LayerHeader.h"
#include "oomInjection.h"
#include "textOf.h"
#include "wholeOrRefused.h"

namespace zvt_document_TextDrawOom_test {

namespace {

using namespace zv;

// A 48 x 36 paper: a painted layer, a text layer above it (active), and a selection.
struct Doc {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 48, 36);
    EXPECT_EQ(L.insertLayer(0, 48, 36, LM_STD, false, 255, true), 0);
    CLayerData& base = *L.getLayer(0);
    for (int32_t y = 0; y < 36; ++y)
      for (int32_t x = 0; x < 48; ++x) base.imageTC->setPixel(x, y, 0xFF000000u | uint32_t(x * 5 + y * 900));
    base.updateMipmapCaches(true);
    base.updatePreview();
    L.renumberIndex();
    L.setCurIndex(0);
    sBox box;
    EXPECT_TRUE(p.eventDrawText(1, zvtest::textOf(u"Ab", 12), {3, 14}, box, false, true, false));
    EXPECT_TRUE(L.getLayer(1)->isTextLayer());
    auto sel = std::make_unique<CMaskData>(0, 48, 36);
    for (int32_t y = 4; y < 30; ++y)
      for (int32_t x = 2; x < 40; ++x) sel->Image()->setPixel(x, y, 255u);
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
    p.SetFlow(p.FlowImage(), 1, true);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

}  // namespace

TEST(TextDrawOom, ATextIsDrawnWholeOrNotAtAll) {
  // Made before, so that only the command's own allocations fail.
  const TFontList added = zvtest::textOf(u"Zv", 14), edited = zvtest::textOf(u"Edit", 10, 0xFF2040C0u);
  TFontList shape = zvtest::textOf(u"Hi", 16);
  shape.FMask = true;
  sBox b;
  const std::pair<const char*, std::function<bool(Doc&)>> cmds[] = {
      {"new text layer", [&](Doc& d) { return d.p.eventDrawText(2, added, {5, 20}, b, true, true, false); }},
      {"text edited", [&](Doc& d) { return d.p.eventDrawText(1, edited, {2, 12}, b, true, false, false); }},
      {"text into the selection", [&](Doc& d) { return d.p.eventDrawText(0, shape, {4, 24}, b, true, false, false); }},
  };
  for (const auto& [name, run] : cmds) zvtest::expectWholeOrRefused<Doc>(name, run);
}

// The other text commands by the same rule: a text layer moved or made raster, and a text
// layer pasted.
TEST(TextDrawOom, TextLayersMovedRasterisedOrPastedWholeOrNotAtAll) {
  SZlyHeader h{};
  h.bytes[4] = 0x1;
  h.bytes[6] = uint8_t(LM_STD);
  h.bytes[7] = 200;
  h.bytes[59] = uint8_t(ltText);
  SBlkTextData block{};
  block.bytes[0] = 6;   // x
  block.bytes[4] = 22;  // y
  const std::u16string title = u"pasted";
  const TFontList pasted = zvtest::textOf(u"Zv", 13);
  const std::pair<const char*, std::function<bool(Doc&)>> cmds[] = {
      {"text moved", [](Doc& d) { return d.p.eventTextMove(1, 5, -3, true); }},
      {"text made raster", [](Doc& d) { return d.p.eventRasterizeText(1, true); }},
      {"text layer pasted",
       [&](Doc& d) { return d.p.eventPasteNewTextLayer(&h, &title, &block, pasted, true); }},
  };
  for (const auto& [name, run] : cmds) zvtest::expectWholeOrRefused<Doc>(name, run);
}

}  // namespace zvt_document_TextDrawOom_test
