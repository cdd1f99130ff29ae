// The paper's text commands and text layer images: do -> undo -> redo gives back the
// document exactly, with one event per undo step; a saved text layer renders from its
// stored outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "brush/Pattern.h"
#include "docfile/DocFile.h"
#include "document/layers/LayerHeader.h"
#include "document/Paper.h"
#include "../paperHash.h"
#include "../recordedReplay.h"
#include "pixels/pixelPut.h"
#include "../textOf.h"
#include "ZvTest.h"

namespace zvt_document_commands_PaperText_test {

using namespace zv;
using zvtest::hashDoc;
using zvtest::Hasher;

namespace {

TFontList makeText(const std::u16string& s, int32_t size, uint32_t colour = 0xFF000000u) {
  return zvtest::textOf(s, size, colour);
}

// A pasted layer's header: visible, of the opacity and kind; a text block placing the
// text at (x, y).
SZlyHeader pastedHeader(uint8_t opacity, eLayerType type = ltText) {
  SZlyHeader h;
  h.bytes[4] = 0x1;
  h.bytes[6] = uint8_t(LM_STD);
  h.bytes[7] = opacity;
  h.bytes[59] = uint8_t(type);
  return h;
}
SBlkTextData textBlock(int32_t x, int32_t y) {
  SBlkTextData b;
  for (int k = 0; k < 4; ++k) {
    b.bytes[k] = uint8_t(uint32_t(x) >> (8 * k));
    b.bytes[4 + k] = uint8_t(uint32_t(y) >> (8 * k));
  }
  return b;
}

std::vector<uint32_t> image0(const CLayerData& l) {
  std::vector<uint32_t> v;
  if (const TMTC* t = l.GetTextImage(0); t && t->isEnable())
    for (int32_t y = 0; y < t->height(); ++y)
      for (int32_t x = 0; x < t->width(); ++x) v.push_back(t->getColor(x, y));
  return v;
}

struct Doc {
  TPaper p{&headlessPaperHost(), 32, 32};
  CLayerMngr& L;
  Doc() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 100, 100);
    L.insertLayer(0, 100, 100, LM_STD, false, 255, true);
    L.renumberIndex();
    L.setCurIndex(0);
    sBox box;
    EXPECT_TRUE(p.eventDrawText(1, makeText(u"Hi\r\nyou", 14), {10, 30}, box, false, true, false));
  }
  int32_t events() const { return p.getEventRecorder()->getUndoCnt(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
  bool undo() {
    sRect r{};
    udUpdateType t{};
    return p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, t);
  }
  bool redo() {
    sRect r{};
    udUpdateType t{};
    return p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, t);
  }
  uint64_t hash() {
    Hasher H;
    H.put(hashDoc(p));
    for (int32_t i = 0; i < L.getLayerCount(); ++i) {
      const CLayerData& l = *L.getLayer(i);
      H.put(l.isTextLayer());
      H.put(l.FTextDstPos);
      H.put(l.FTextBox);
      const std::u16string t = l.FTextList ? l.FTextList->TFontList::getText() : u"";
      H.add(t.data(), t.size() * 2);
      const auto px = image0(l);
      H.add(px.data(), px.size() * 4);
    }
    return H.h;
  }
};

TEST(PaperText, DoUndoRedoRestoresExactStatesInStepWithTheLog) {
  const std::pair<const char*, std::function<bool(Doc&)>> cmds[] = {
      {"new text layer",
       [](Doc& d) {
         sBox b;
         return d.p.eventDrawText(2, makeText(u"new", 20), {5, 60}, b, true, true, false);
       }},
      {"edit text",
       [](Doc& d) {
         sBox b;
         return d.p.eventDrawText(1, makeText(u"Edited", 18, 0xFF2040C0), {12, 40}, b, true, false, false);
       }},
      {"move text", [](Doc& d) { return d.p.eventTextMove(1, 7, -4, true); }},
      {"rasterise text", [](Doc& d) { return d.p.eventRasterizeText(1, true); }},
      {"paste text layer",
       [](Doc& d) {
         const SZlyHeader h = pastedHeader(200);
         const SBlkTextData b = textBlock(5, 70);
         const std::u16string n = u"pasted";
         return d.p.eventPasteNewTextLayer(&h, &n, &b, makeText(u"Zv", 16), true);
       }},
  };
  for (const auto& [name, run] : cmds) {
    Doc d;
    const uint64_t before = d.hash();
    const int32_t e0 = d.events(), u0 = d.undos();
    ASSERT_TRUE(run(d)) << name;
    const uint64_t after = d.hash();
    EXPECT_NE(after, before) << name;
    EXPECT_EQ(d.events() - e0, 1) << name;
    EXPECT_EQ(d.undos() - u0, 1) << name;
    ASSERT_TRUE(d.undo()) << name;
    EXPECT_EQ(d.hash(), before) << name;
    ASSERT_TRUE(d.redo()) << name;
    EXPECT_EQ(d.hash(), after) << name;
  }
}

// A rasterised text's record trades the text layer and its raster copy both ways: undo
// brings the text back and redo the raster layer, as often as asked.
TEST(PaperText, RasterisedTextUndoesAndRedoesAsOftenAsAsked) {
  Doc d;
  const uint64_t before = d.hash();
  ASSERT_TRUE(d.p.eventRasterizeText(1, true));
  EXPECT_FALSE(d.L.getLayer(1)->isTextLayer());
  const uint64_t after = d.hash();
  ASSERT_NE(after, before);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(d.L.getLayer(1)->isTextLayer());
    EXPECT_EQ(d.hash(), before);
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.hash(), after);
  }
  // Only a text layer rasterises, and a refused one leaves no event.
  const int32_t e = d.events();
  EXPECT_FALSE(d.p.eventRasterizeText(1, true));
  EXPECT_FALSE(d.p.eventRasterizeText(9, true));
  EXPECT_EQ(d.events(), e);
}

// Canvas turns and flips move the text with its box: laying the characters out again
// where the text now is fills exactly the box it has (nothing grows on reopening), the
// box keeps its size, and undo gives back the document exactly.
TEST(PaperText, CanvasTurnsAndFlipsMoveTheTextWithItsBox) {
  const std::pair<const char*, std::function<bool(TPaper&)>> cmds[] = {
      {"turn right", [](TPaper& p) { return p.EventEditRotate(p.FlowImage(), true, true); }},
      {"turn left", [](TPaper& p) { return p.EventEditRotate(p.FlowImage(), false, true); }},
      {"mirror", [](TPaper& p) { return p.EventEditMirror(p.FlowImage(), true); }},
      {"upside down", [](TPaper& p) { return p.EventEditUpsideDown(p.FlowImage(), true); }},
      {"half turn", [](TPaper& p) { return p.EventEdit180(p.FlowImage(), true); }},
  };
  for (const auto& [name, run] : cmds) {
    Doc d;
    CLayerData& t = *d.L.getLayer(1);
    t.FTextBox = {0, 0, 0, 0};
    ASSERT_TRUE(t.redrawText());
    const sBox before = t.FTextBox;
    const uint64_t h0 = d.hash();
    ASSERT_TRUE(run(d.p)) << name;
    EXPECT_EQ(t.FTextBox.w, before.w) << name;
    EXPECT_EQ(t.FTextBox.h, before.h) << name;
    sRect laid;
    MeasureFontListText(*t.FTextList, t.FTextDstPos, laid);
    EXPECT_EQ(laid, boxToRect(t.FTextBox)) << name;
    ASSERT_TRUE(d.undo()) << name;
    EXPECT_EQ(d.hash(), h0) << name;
  }
  // A right turn puts the box's middle where the turned box's middle is.
  Doc d;
  d.p.changePaperSize(d.p.FlowImage(), 100, 70);
  CLayerData& t = *d.L.getLayer(1);
  const sBox b = t.FTextBox;
  ASSERT_TRUE(d.p.EventEditRotate(d.p.FlowImage(), true, false));
  const int32_t cx = 70 - (b.y + b.h) + b.h / 2, cy = b.x + b.w / 2;
  EXPECT_LE(std::abs(t.FTextBox.x + t.FTextBox.w / 2 - cx), 1);
  EXPECT_LE(std::abs(t.FTextBox.y + t.FTextBox.h / 2 - cy), 1);
  // Turning back on the turned (70 x 100) paper brings the text back exactly.
  const TPoint pos = t.FTextDstPos;
  ASSERT_TRUE(d.p.EventEditRotate(d.p.FlowImage(), false, false));
  EXPECT_EQ(t.FTextBox, b);
  ASSERT_TRUE(d.p.EventEditRotate(d.p.FlowImage(), true, false));
  EXPECT_EQ(t.FTextDstPos, pos);
}

// A text drawn into the selection replaces the whole selection with the text's
// coverage, as one undo step with one event; undo brings the old selection back.
TEST(PaperText, MaskTextReplacesTheWholeSelection) {
  Doc d;
  d.L.setCurIndex(0);  // typed over the raster layer
  ASSERT_TRUE(d.p.eventSelectRect(d.p.FlowImage(), 0, {60, 60}, {90, 90}, matNew, false));
  TFontList text = makeText(u"Ab", 20);
  text.FMask = true;
  const uint64_t before = d.hash();
  const int32_t e0 = d.events(), u0 = d.undos();
  sBox box{};
  ASSERT_TRUE(d.p.eventDrawText(0, text, {8, 40}, box, true, false, false));
  EXPECT_EQ(d.events() - e0, 1);
  EXPECT_EQ(d.undos() - u0, 1);
  // The oracle: the same walk into a cleared channel of the paper's size.
  TChannel want(100, 100);
  want.PixelFill(0);
  sRect r{8, 40, 8, 40};
  DrawFontListTextMask(text, {8, 40}, r, &want);
  EXPECT_EQ(box, rectToBox(r));
  const CMaskData* sel = d.p.getMaskMngr()->getActiveMask();
  ASSERT_NE(sel, nullptr);
  int32_t ink = 0;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      ASSERT_EQ(std::max(0, sel->getMaskValue(x, y)), int32_t(*want.byteAt(x, y))) << x << "," << y;
      ink += *want.byteAt(x, y) == 255;
    }
  EXPECT_GT(ink, 20);
  const uint64_t after = d.hash();
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.hash(), before);
  ASSERT_TRUE(d.redo());
  EXPECT_EQ(d.hash(), after);
}

std::vector<uint32_t> level0(const CLayerData& l) {
  std::vector<uint32_t> v;
  const sSize s = l.imageSize();
  for (int32_t y = 0; y < s.y; ++y)
    for (int32_t x = 0; x < s.x; ++x) v.push_back(l.imageTC->getColor(x, y));
  return v;
}

// The layers built from a layer, and a text layer composited through its own mask.
TEST(PaperText, LayersBuiltFromALayer) {
  Doc d;
  CLayerData& raster = *d.L.getLayer(0);
  CLayerData& text = *d.L.getLayer(1);
  raster.imageTC->setPixel(5, 5, 0xFF112233);
  // The enlarged copy holds level 0 at the offset, its view position moved by it.
  auto big = raster.createResizeLayer({120, 110}, {10, 7}, 64);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->imageSize(), (sSize{120, 110}));
  EXPECT_EQ(big->ViewPos, (TPoint{raster.ViewPos.x + 10, raster.ViewPos.y + 7}));
  EXPECT_EQ(big->imageTC->getColor(15, 12), 0xFF112233u);

  // A raster source is refused and nothing is drawn.
  const auto clean = level0(*big);
  EXPECT_FALSE(big->bltTextImage(raster, 255, raster.GetMixFuncPtr()));
  EXPECT_EQ(level0(*big), clean);
  // A text layer whose mask hides everything draws nothing; with the mask switched
  // off its ink arrives.
  ASSERT_TRUE(text.CreateLayerMask(100, 100, 0));
  ASSERT_TRUE(big->bltTextImage(text, 255, text.GetMixFuncPtr()));
  EXPECT_EQ(level0(*big), clean);
  text.SetLayerMaskEnabled(false);
  ASSERT_TRUE(big->bltTextImage(text, 255, text.GetMixFuncPtr()));
  EXPECT_NE(level0(*big), clean);

  // A merge base keeps a copy of the mask, or burns it into the alpha when asked.
  text.SetLayerMaskEnabled(true);
  auto keep = text.getBindBaseLayer({100, 100}, {0, 0}, false, 64);
  ASSERT_NE(keep, nullptr);
  EXPECT_FALSE(keep->isTextLayer());
  EXPECT_TRUE(keep->HasLayerMask());
  EXPECT_NE(level0(*keep), std::vector<uint32_t>(100 * 100, level0(*keep)[0]));
  auto burnt = text.getBindBaseLayer({100, 100}, {0, 0}, true, 64);
  ASSERT_NE(burnt, nullptr);
  EXPECT_FALSE(burnt->HasLayerMask());
  for (uint32_t c : level0(*burnt)) ASSERT_EQ(c >> 24, 0u);
}

// Rasterising carries the text layer's mask over to the raster layer, which is fitted
// to the paper; undo gives the text layer back with its mask.
TEST(PaperText, RasterisingKeepsTheLayerMask) {
  Doc d;
  ASSERT_TRUE(d.L.getLayer(1)->CreateLayerMask(100, 100, 77));
  const uint64_t before = d.hash();
  ASSERT_TRUE(d.p.eventRasterizeText(1, true));
  const CLayerData& r = *d.L.getLayer(1);
  EXPECT_FALSE(r.isTextLayer());
  ASSERT_TRUE(r.HasLayerMask());
  EXPECT_EQ(r.GetLayerMask(0)->getColor(50, 50), 77u);
  EXPECT_EQ(r.imageSize(), (sSize{100, 100}));  // the text lies inside: the paper
  EXPECT_EQ(r.ViewPos, (TPoint{0, 0}));
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.hash(), before);
}

// An old document's text event: the coverage already in the flow alpha is painted
// into the layer over the box, as one undo step; the alpha is cleared after.
TEST(PaperText, OldTextEventPaintsTheFlowCoverage) {
  Doc d;
  d.L.setCurIndex(0);
  // The player installs the pen's put before this event; an earlier test's stroke may
  // have left another one in place.
  preparePixelPut(d.p.putContext(), SPixelPutSwitches{}, false, 0, 0);
  TFlowImage& flow = *d.p.FlowImage();
  ASSERT_TRUE(d.p.SetFlow(&flow, 0, true));
  TChannel& a = *flow.Alpha();
  a.PixelFill(0);
  for (int32_t y = 20; y < 30; ++y)
    for (int32_t x = 10; x < 40; ++x) *a.byteAt(x, y) = 255;
  const uint64_t before = d.hash();
  const int32_t u0 = d.undos();
  ASSERT_TRUE(d.p.eventDrawTextOld(0, nullptr, {5, 15, 50, 20}, true));
  EXPECT_EQ(d.undos() - u0, 1);
  const CLayerData& l = *d.L.getLayer(0);
  EXPECT_EQ(l.imageTC->getColor(12, 22) >> 24, 255u);  // painted with the pen (black, opaque)
  EXPECT_EQ(l.imageTC->getColor(12, 22) & 0xFFFFFF, 0u);
  EXPECT_EQ(l.imageTC->getColor(8, 17) >> 24, 0u);  // in the box, outside the coverage
  for (int32_t y = 0; y < a.height(); ++y)
    for (int32_t x = 0; x < a.width(); ++x) ASSERT_EQ(*a.byteAt(x, y), 0) << x << "," << y;
  // A replayed packet's step: the player keeps the log, so straight through the manager.
  int32_t idx = 0;
  sRect r{};
  udUpdateType ut{};
  ASSERT_TRUE(undoStepThroughLayers(*d.p.getUndoMngr(), d.L, false, idx, r, ut));
  EXPECT_EQ(d.hash(), before);
}

// Text pictures keep their bytes: the layers of a run of text commands at several sizes
// (translucent colours, glyphs overlapping one another, a column of vertical text, a
// text over a raster one after it is rasterised), live, after undoing all and redoing all,
// and replayed from the recording, hash as they did when these values were taken.
TEST(PaperText, TextPicturesKeepTheirBytesLiveUndoneAndReplayed) {
  const auto column = [](const std::u16string& s, int32_t size, uint32_t colour) {
    TFontList l = makeText(u"", size);
    l.FVert = true;
    TFont f;
    f.Name = "DejaVu Sans";
    f.Size = size;
    for (char16_t c : s) {
      auto d = std::make_unique<TEditTextData>();
      d->FFontData.emplace(f);
      d->FCharacter = c;
      d->FStyleData.color = sBGRA::fromU32(colour);
      MeasureEditChar(*d, true);
      l.add(std::move(d));
    }
    return l;
  };
  const auto tight = [](TFontList l, int32_t kerning) {
    for (int32_t i = 0; i < l.count(); ++i) l.get(i)->FStyleData.kerning = kerning;
    return l;
  };
  const std::function<bool(TPaper&)> cmds[] = {
      [&](TPaper& p) {
        sBox b;
        return p.eventDrawText(2, tight(makeText(u"Wavy glyphs\r\nAVA fig", 24, 0x80C02040u), -6), {8, 40}, b, true,
                               true, false);
      },
      [&](TPaper& p) {
        sBox b;
        return p.eventDrawText(3, makeText(u"Ag@", 72, 0xFF10A030u), {20, 150}, b, true, true, false);
      },
      [&](TPaper& p) {
        sBox b;
        return p.eventDrawText(4, column(u"vert", 18, 0xC0000000u), {300, 20}, b, true, true, false);
      },
      [&](TPaper& p) { return p.eventRasterizeText(3, true); },
      [&](TPaper& p) {
        sBox b;
        return p.eventDrawText(2, tight(makeText(u"tiny text, edited", 9, 0xFF2040C0u), -1), {12, 30}, b, true, false,
                               false);
      },
      [&](TPaper& p) { return p.eventTextMove(2, 7, -4, true); },
  };
  const auto pixelsOf = [](TPaper& p) {
    Hasher H;
    for (int32_t i = 0; i < p.getLayerCount(); ++i) {
      const CLayerData& l = *p.getLayerData(i);
      const auto px = image0(l);
      H.add(px.data(), px.size() * 4);
      H.put(l.FTextDstPos);
      if (!l.isTextLayer()) H.putPixels<sBGRA>(*l.imageTC);
    }
    return H.h;
  };
  TPaper p{&headlessPaperHost(), 64, 64};
  ASSERT_EQ(p.eventEditCreate("a", p.FlowImage(), 400, 300, 400, 300, 72, false, false), ST_OK);
  ASSERT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
  std::vector<uint64_t> live;
  const uint64_t start = pixelsOf(p);
  for (const auto& run : cmds) {
    ASSERT_TRUE(run(p));
    live.push_back(pixelsOf(p));
  }
  const std::vector<uint64_t> pinned = {0x35ea6b58acfe7b27ull, 0x17571cee3fc11c41ull, 0x20e9902c99e414a8ull,
                                        0xc32e5d1cd7c87a5eull, 0x8594965c4cab4280ull, 0x61fabf864f1f0267ull};
  EXPECT_EQ(live, pinned);
  const std::vector<uint8_t> bytes = zvtest::recordedBytes(p);
  const uint32_t events = p.getEventRecorder()->EventCount();
  sRect r{};
  udUpdateType t{};
  for (size_t i = 0; i < std::size(cmds); ++i) ASSERT_TRUE(p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, t));
  EXPECT_EQ(pixelsOf(p), start);
  for (size_t i = 0; i < std::size(cmds); ++i) ASSERT_TRUE(p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, t));
  EXPECT_EQ(pixelsOf(p), live.back());
  zvtest::Replay rp(bytes, events);
  ASSERT_EQ(rp.run(), "");
  EXPECT_EQ(pixelsOf(rp.paper), live.back());
}

TEST(PaperText, CommandsRefuseRasterLayers) {
  Doc d;
  sBox b;
  EXPECT_FALSE(d.p.eventTextMove(0, 1, 1, true));
  EXPECT_FALSE(d.p.eventRasterizeText(0, true));
  EXPECT_FALSE(d.p.eventDrawText(0, makeText(u"x", 12), {0, 0}, b, true, false, false));
  std::unique_ptr<CLayerData> keep = std::make_unique<CLayerData>(0, false);
  CLayerData* was = keep.get();
  EXPECT_FALSE(d.p.getText2RasterizeLayer(d.L.getLayer(0), keep));
  EXPECT_EQ(keep.get(), was);
  EXPECT_EQ(d.L.getLayer(0)->getRasterizeLayer(64), nullptr);
  EXPECT_EQ(d.events(), 0);
}

TEST(PaperText, RasterisedTextOutsideThePaperCoversBoth) {
  Doc d;
  CLayerData& t = *d.L.getLayer(1);
  ASSERT_TRUE(t.isTextLayer());
  t.moveText(-20 - t.FTextBox.x, 10 - t.FTextBox.y);
  t.redrawText();
  ASSERT_EQ(t.FTextBox.x, -20);
  auto r = t.getRasterizeLayer(64);
  ASSERT_NE(r, nullptr);
  EXPECT_GE(r->imageSize().x, 120);
  EXPECT_EQ(r->ViewPos, (TPoint{20, 0}));
  EXPECT_FALSE(r->isTextLayer());
  // The text's ink lands in the raster layer where the text image had it.
  const TMTC& img = *t.GetTextImage(0);
  int32_t ink = 0;
  for (int32_t y = 0; y < img.height(); ++y)
    for (int32_t x = 0; x < img.width(); ++x)
      if (img.getColor(x, y) >> 24 == 255) {
        EXPECT_EQ(r->imageTC->getColor(x + t.FTextBox.x + 20, y + t.FTextBox.y) >> 24, 255u);
        ++ink;
      }
  EXPECT_GT(ink, 10);
}

TEST(PaperText, InvertAndResizeText) {
  Doc d;
  CLayerData& t = *d.L.getLayer(1);
  t.invertTextColor();
  EXPECT_EQ(t.FTextList->get(0)->FStyleData.color.u32(), 0xFFFFFFFFu);
  t.FTextDstPos = {11, 31};
  ASSERT_TRUE(t.resizeText(0.5f, 0.5f, false, true));
  EXPECT_EQ(t.FTextDstPos, (TPoint{6, 16}));
  EXPECT_EQ(t.FTextList->get(0)->FFontData->FFont->Size, 7);
}

// The document fingerprint the replay checks compare sees a text layer's text: a text
// that differs only in where it is drawn, a character's size, spacing or colour, or the
// list's direction is another document.
TEST(PaperText, TheFingerprintSeesTheText) {
  const std::pair<const char*, std::function<void(CLayerData&)>> edits[] = {
      {"anchor", [](CLayerData& t) { t.FTextDstPos.x += 1; }},
      {"box", [](CLayerData& t) { t.FTextBox.w += 1; }},
      {"size", [](CLayerData& t) { t.FTextList->get(1)->FFontData->FFont->Size += 1; }},
      {"kerning", [](CLayerData& t) { t.FTextList->get(1)->FStyleData.kerning = 2; }},
      {"colour", [](CLayerData& t) { t.FTextList->get(1)->FStyleData.color = sBGRA::fromU32(0xFF0000FFu); }},
      {"vertical", [](CLayerData& t) { t.FTextList->FVert = true; }},
      {"character", [](CLayerData& t) { t.FTextList->get(0)->FCharacter = u'h'; }},
  };
  for (const auto& [name, edit] : edits) {
    Doc d;
    const uint64_t before = hashDoc(d.p);
    edit(*d.L.getLayer(1));
    EXPECT_NE(hashDoc(d.p), before) << name;
  }
}

// The resolution change lays a text out again at the scaled size (14 points doubled are
// 28) with its anchor scaled; the text option halves each character's spacing (kerning 3
// becomes 1, leading 5 becomes 2). The copy made for undo and the change made in place
// (no undo, as a replay) give one document.
TEST(PaperText, AResolutionChangeScalesTheTextAndTheOptionHalvesItsSpacing) {
  struct Case {
    const char* name;
    bool hq3, opt;
  } cases[] = {{"HQ2", false, false}, {"HQ3", true, false}, {"HQ3 with the text option", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t hashes[2] = {};
    for (const bool inPlace : {false, true}) {
      Doc d;
      CLayerData& t = *d.L.getLayer(1);
      for (int32_t i = 0; i < t.FTextList->count(); ++i) {
        t.FTextList->get(i)->FStyleData.kerning = 3;
        t.FTextList->get(i)->FStyleData.leading = 5;
      }
      ASSERT_TRUE(t.redrawText());
      const int32_t h0 = t.FTextBox.h;
      if (inPlace) { ASSERT_TRUE(d.p.getUndoMngr()->changeLimit(0, 0)); }
      ASSERT_TRUE(c.hq3 ? d.p.eventEditResolutionHQ3(d.p.FlowImage(), 200, 200, 1, c.opt, true)
                        : d.p.eventEditResolutionHQ2(d.p.FlowImage(), 200, 200, 1, true));
      CLayerData& s = *d.p.getLayerMngr()->getLayer(1);  // the copy replaced the list
      ASSERT_TRUE(s.FTextList);
      EXPECT_EQ(s.FTextDstPos, (TPoint{20, 60}));
      for (int32_t i = 0; i < s.FTextList->count(); ++i) {
        const TEditTextData& e = *s.FTextList->get(i);
        EXPECT_EQ(e.FFontData->FFont->Size, 28) << i;
        EXPECT_EQ(e.FStyleData.kerning, c.opt ? 1 : 3) << i;
        EXPECT_EQ(e.FStyleData.leading, c.opt ? 2 : 5) << i;
      }
      // The letters are drawn anew at their size: the box grew with them.
      EXPECT_GT(s.FTextBox.h, h0 * 3 / 2);
      hashes[inPlace] = hashDoc(d.p);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
  }
}

// Merging a layer into the one below where either is a text layer: the merged layer is a
// raster layer holding what the canvas showed (the canvas composition is the oracle, within
// the rounding of a different order of products), one undo step and one event, and undo
// and redo give back either document exactly. A text base with a tone or a mask has them
// burnt in, so they no longer screen what is merged onto it.
TEST(PaperText, MergeDownOfTextKeepsThePicture) {
  auto paint = [](CLayerData& l, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c) {
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) l.imageTC->setPixel(x + l.ViewPos.x, y + l.ViewPos.y, c);
    l.updateMipmapCaches(true);
  };
  auto halfMask = [](CLayerData& l) {
    ASSERT_TRUE(l.CreateLayerMask(100, 100, 255));
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 36; ++x) l.GetLayerMask(0)->setPixel(x, y, 60);
  };
  auto toned = [](CLayerData& l) {
    auto t = std::make_unique<CPat8Tone>();
    SToneAttr a;
    a.dpi = 300;
    a.line = 55;
    a.percent = 40;
    a.band = 10;
    ASSERT_TRUE(t->build(&a, nullptr, true, nullptr));
    l.SetTone(std::move(t));
    l.SetEffectTone(true);
  };
  // Layer 0 raster, layer 1 the text "Hi you" on (10, 30); each case adds layer 2 and
  // merges it down, or merges layer 1 down.
  struct Case {
    const char* name;
    int32_t merge;
    std::function<void(Doc&)> setUp;
    bool toneStays = false;  // a layer clipped to a toned base is screened with it
  };
  const Case cases[] = {
      {"text on top", 1, [&](Doc& d) { paint(*d.L.getLayer(0), 5, 20, 60, 50, 0x8040A0F0); }},
      {"text on top, half opaque", 1,
       [&](Doc& d) {
         paint(*d.L.getLayer(0), 5, 20, 60, 50, 0xFF40A0F0);
         d.L.getLayer(1)->FOpacity = 140;
       }},
      {"text underneath", 2,
       [&](Doc& d) {
         ASSERT_EQ(d.L.insertLayer(2, 100, 100, LM_STD, false, 180, true), 2);
         d.L.renumberIndex();
         d.L.setCurIndex(2);
         paint(*d.L.getLayer(2), 20, 25, 70, 60, 0xC0F03010);
       }},
      {"both text", 2,
       [&](Doc& d) {
         sBox b;
         ASSERT_TRUE(d.p.eventDrawText(2, makeText(u"Lo", 16, 0xFF00A000), {20, 45}, b, false, true, false));
       }},
      {"text with mask on top", 1,
       [&](Doc& d) {
         paint(*d.L.getLayer(0), 5, 20, 60, 50, 0xFF40A0F0);
         halfMask(*d.L.getLayer(1));
       }},
      {"text with mask underneath", 2,
       [&](Doc& d) {
         halfMask(*d.L.getLayer(1));
         sBox b;
         ASSERT_TRUE(d.p.eventDrawText(2, makeText(u"Lo", 16, 0xFF00A000), {20, 45}, b, false, true, false));
       }},
      {"toned text underneath", 2,
       [&](Doc& d) {
         toned(*d.L.getLayer(1));
         ASSERT_EQ(d.L.insertLayer(2, 100, 100, LM_STD, false, 255, true), 2);
         d.L.renumberIndex();
         d.L.setCurIndex(2);
         paint(*d.L.getLayer(2), 8, 28, 70, 60, 0xFF2050E0);
       }},
      {"clipped onto toned text", 2,
       [&](Doc& d) {
         toned(*d.L.getLayer(1));
         ASSERT_EQ(d.L.insertLayer(2, 100, 100, LM_STD, false, 255, true), 2);
         d.L.renumberIndex();
         d.L.setCurIndex(2);
         paint(*d.L.getLayer(2), 8, 28, 70, 60, 0xFF2050E0);
         d.L.getLayer(2)->ChangeUnderLyrClip(true);
       },
       true},
  };
  auto picture = [](Doc& d) {
    d.p.makeMergedImage(0);
    const TMTC& m = *d.p.GetMergedImage(0);
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < m.height(); ++y)
      for (int32_t x = 0; x < m.width(); ++x) v.push_back(m.getColor(x, y));
    return v;
  };
  // In place (merge down) and built anew from the merge base (the bind version's merge).
  const std::pair<const char*, std::function<bool(TPaper&, int32_t)>> merges[] = {
      {"merge down", [](TPaper& p, int32_t i) { return p.EventLayerCombLower(p.FlowImage(), i, true); }},
      {"bind below",
       [](TPaper& p, int32_t i) { return p.eventLayerBindBelowEx(p.FlowImage(), i, 0xC0000, true); }},
  };
  for (const auto& [how, merge] : merges)
    for (const Case& c : cases) {
      SCOPED_TRACE(how);
      Doc d;
      c.setUp(d);
      const std::vector<uint32_t> want = picture(d);
      const uint64_t before = d.hash();
      const int32_t n = d.L.getLayerCount(), e0 = d.events(), u0 = d.undos();
      ASSERT_TRUE(merge(d.p, c.merge)) << c.name;
      EXPECT_EQ(d.L.getLayerCount(), n - 1) << c.name;
      EXPECT_FALSE(d.L.getLayer(c.merge - 1)->isTextLayer()) << c.name;
      EXPECT_EQ(d.L.getLayer(c.merge - 1)->readEffectTone(), c.toneStays) << c.name;
      EXPECT_EQ(d.events() - e0, 1) << c.name;
      EXPECT_EQ(d.undos() - u0, 1) << c.name;
      const std::vector<uint32_t> got = picture(d);
      ASSERT_EQ(got.size(), want.size());
      int32_t worst = 0, inked = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        if (want[i] != want[0]) ++inked;
        for (int sh = 0; sh < 32; sh += 8)
          worst = std::max(worst, std::abs(int32_t((got[i] >> sh) & 255) - int32_t((want[i] >> sh) & 255)));
      }
      EXPECT_GT(inked, 100) << c.name;  // the picture has something to lose
      EXPECT_LE(worst, 2) << c.name;
      const uint64_t after = d.hash();
      ASSERT_TRUE(d.undo()) << c.name;
      EXPECT_EQ(d.hash(), before) << c.name;
      ASSERT_TRUE(d.redo()) << c.name;
      EXPECT_EQ(d.hash(), after) << c.name;
    }
}

TEST(PaperText, SavedTextLayerOpensAsTextWithItsPixels) {
  Doc a;
  a.p.makeMergedImage();
  const std::string path = zvtest::tempPath("text_layer.zvi");
  ASSERT_EQ(SaveDocumentFileStatus(path, a.p, kDocLayers), ST_OK);
  TPaper b(&headlessPaperHost(), 32, 32);
  ASSERT_EQ(LoadDocumentFile(path, b), ST_OK);
  std::remove(path.c_str());
  ASSERT_EQ(b.getLayerCount(), 2);
  CLayerData& t = *b.getLayerData(1);
  ASSERT_TRUE(t.isTextLayer());
  ASSERT_TRUE(t.FTextList);
  EXPECT_EQ(t.FTextList->TFontList::getText(), u"Hiyou");
  EXPECT_EQ(t.FTextBox, a.L.getLayer(1)->FTextBox);
  EXPECT_EQ(image0(t), image0(*a.L.getLayer(1)));
  // The recorder sees the real characters.
  const auto layers = b.textLayers();
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].text.chars.size(), 7u);
}

}  // namespace

// A pasted text layer goes just above the active entry, paper-sized, draws its text at
// the text block's position and takes the header's opacity and the pasted name; one
// whose header is not a text layer's is refused and leaves nothing.
TEST(PaperText, PastedTextLayerGoesAboveTheActiveOne) {
  Doc d;
  d.L.setCurIndex(0);
  const SZlyHeader h = pastedHeader(180);
  const SBlkTextData b = textBlock(8, 50);
  const std::u16string n = u"pasted";
  ASSERT_TRUE(d.p.eventPasteNewTextLayer(&h, &n, &b, makeText(u"Zv", 16), true));
  ASSERT_EQ(d.L.getLayerCount(), 3);
  const CLayerData& l = *d.L.getLayer(1);
  EXPECT_TRUE(l.isTextLayer());
  EXPECT_EQ(d.p.ActiveLayer(), 1);
  EXPECT_EQ(l.imageSize().x, 100);
  EXPECT_EQ(l.Opacity(), 180);
  EXPECT_EQ(l.undoTitle(), u"pasted");
  EXPECT_EQ(l.FTextDstPos.x, 8);
  EXPECT_EQ(l.FTextDstPos.y, 50);
  EXPECT_EQ(l.FTextList->TFontList::getText(), u"Zv");
  EXPECT_FALSE(image0(l).empty());
  const uint64_t before = d.hash();
  const int32_t e0 = d.events(), u0 = d.undos();
  const SZlyHeader raster = pastedHeader(180, ltRaster);
  EXPECT_FALSE(d.p.eventPasteNewTextLayer(&raster, &n, &b, makeText(u"Zv", 16), true));
  EXPECT_FALSE(d.p.eventPasteNewTextLayer(&h, &n, nullptr, makeText(u"Zv", 16), true));
  EXPECT_EQ(d.hash(), before);
  EXPECT_EQ(d.events(), e0);
  EXPECT_EQ(d.undos(), u0);
}

// A character whose glyph measures reach past any layer's size (a damaged record) makes
// a text image no layer could hold: the text is refused before anything is allocated,
// and the paste leaves the document, the log and the history as they were.
TEST(PaperText, ATextTooLargeForALayerIsRefused) {
  Doc d;
  const SZlyHeader h = pastedHeader(255);
  const SBlkTextData b = textBlock(8, 50);
  const std::u16string n = u"pasted";
  const uint64_t before = d.hash();
  const int32_t e0 = d.events(), u0 = d.undos();
  for (const int32_t originY : {0x01000000, -0x01000000, 40000}) {
    SCOPED_TRACE(originY);
    TFontList text = makeText(u"Zv", 16);
    text.get(1)->FFontData->FGlyphInfo.gmptGlyphOriginY = originY;
    EXPECT_FALSE(d.p.eventPasteNewTextLayer(&h, &n, &b, text, true));
    EXPECT_EQ(d.hash(), before);
    EXPECT_EQ(d.events(), e0);
    EXPECT_EQ(d.undos(), u0);
  }
}

}  // namespace zvt_document_commands_PaperText_test
