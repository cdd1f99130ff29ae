// The fills with each allocation failed in turn: done whole (one event, one undo record,
// the picture of a run with memory enough) or refused with the document, its events and
// its history as they were and a message.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "document/Paper.h"
#include "oomInjection.h"
#include "pixels/channel.h"
#include "wholeOrRefused.h"

namespace zvt_document_FillOom_test {

namespace {

using namespace zv;

void paint(CLayerData& ld, uint32_t salt) {
  const sSize s = ld.imageSize();
  for (int32_t y = 0; y < s.y; ++y)
    for (int32_t x = 0; x < s.x; ++x)
      ld.imageTC->setPixel(x, y, x < s.x / 2 ? 0xFF000000u | (salt * 0x10305u & 0xFFFFFFu) : 0x80FFFFFFu);
  ld.updateMipmapCaches(true);
  ld.updatePreview();
}

// A 48 x 36 paper of two painted layers, the upper one active, with a selection over
// part of it; with mask set, layer 1 has a hiding mask, which is edited.
template <bool mask, bool offset = false>
struct DocOf {
  CHeadlessPaperHost host;
  TPaper p{&host, 32, 32};
  CLayerMngr& L;
  DocOf() : L(*p.getLayerMngr()) {
    p.changePaperSize(p.FlowImage(), 48, 36);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(L.insertLayer(i, 48, 36, LM_STD, false, 255, true), i);
      paint(*L.getLayer(i), uint32_t(i + 1));
    }
    // A layer whose image starts right of the paper's left edge: the seed fill rebuilds it.
    if (offset) L.getLayer(1)->ViewPos = {3, 0};
    L.renumberIndex();
    L.setCurIndex(1);
    auto sel = std::make_unique<CMaskData>(0, 48, 36);
    for (int32_t y = 4; y < 30; ++y)
      for (int32_t x = 2; x < 40; ++x) sel->Image()->setPixel(x, y, 255u);
    sel->updateMipmap();
    p.getMaskMngr()->insertMask(0, std::move(sel));
    p.getMaskMngr()->setCurIndex(0);
    if (mask) {
      EXPECT_TRUE(p.EventLayerMaskCreate(1, lmHide, false));
      p.EventLayerActive(p.FlowImage(), 1, emLayerMask);
    }
    p.SetFlow(p.FlowImage(), 1, true);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};
using Doc = DocOf<false>;

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
};

const TPointF kTriangle[] = {{3, 3}, {30, 6}, {8, 25}};

}  // namespace

TEST(FillOom, FillsAreDoneWholeOrRefusedWithAMessage) {
  const Cmd cmds[] = {
      {"all", [](TPaper& p) { return p.eventFillAll(p.FlowImage(), 1, 0xFF204080u, true, true); }},
      {"rectangle",
       [](TPaper& p) {
         return p.eventFillRect(p.FlowImage(), 1, {2, 3}, {30, 20}, true, true);
       }},
      {"ellipse",
       [](TPaper& p) {
         return p.eventFillEllipse(p.FlowImage(), 1, 1, {3, 4}, {30, 22}, true, false, true);
       }},
      {"polygon",
       [](TPaper& p) { return p.eventFillPolygon(p.FlowImage(), 1, kTriangle, 3, true, false, true); }},
      {"cleared through the selection",
       [](TPaper& p) { return p.eventLayerDeleteWithMask(1, 0, true, true); }},
      {"flood",
       [](TPaper& p) {
         return p.eventFloodFill(p.FlowImage(), 1, {5, 5}, true, false, true, 0, 20);
       }},
      {"flood erasing",
       [](TPaper& p) {
         return p.eventFloodFill(p.FlowImage(), 1, {5, 5}, true, true, true, 0, 20);
       }},
      {"seed fill",
       [](TPaper& p) {
         return p.eventSeedFill(p.FlowImage(), 1, {5, 5}, true, false, true);
       }},
      {"gradient",
       [](TPaper& p) {
         return p.eventLayerGradation(p.FlowImage(), 1, {0, 0}, {40, 30}, false, true);
       }},
      {"wand",
       [](TPaper& p) {
         return p.eventMagicWand2(p.FlowImage(), 1, {5, 5}, matAdd, true, true, 0, 20);
       }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
}

TEST(FillOom, MaskFillsAreDoneWholeOrRefusedWithAMessage) {
  using MaskDoc = DocOf<true>;
  const Cmd cmds[] = {
      {"mask rectangle",
       [](TPaper& p) {
         return p.eventMaskFillRect(p.FlowImage(), 1, {2, 3}, {30, 20}, 200, true);
       }},
      {"mask ellipse",
       [](TPaper& p) {
         return p.eventMaskFillEllipse(p.FlowImage(), 1, 1, {3, 4}, {30, 22}, true, false, true);
       }},
      {"mask polygon",
       [](TPaper& p) { return p.eventMaskFillPolygon(p.FlowImage(), 1, kTriangle, 3, true, false, true); }},
      {"mask flood",
       [](TPaper& p) {
         return p.eventFloodFill(p.FlowImage(), 1, {5, 5}, true, false, true, 0, 20);
       }},
  };
  for (const Cmd& c : cmds)
    zvtest::expectWholeOrRefused<MaskDoc>(c.name, [&](MaskDoc& d) { return c.run(d.p); });
}

TEST(FillOom, SeedFillOfAnOffsetLayerIsDoneWholeOrRefusedWithAMessage) {
  using OffsetDoc = DocOf<false, true>;
  zvtest::expectWholeOrRefused<OffsetDoc>("seed fill rebuilding", [](OffsetDoc& d) {
    return d.p.eventSeedFill(d.p.FlowImage(), 1, {8, 5}, true, false, true);
  });
}

namespace {

// A found area: a soft-edged block, zero around it.
std::unique_ptr<TChannel> areaOf(int32_t w, int32_t h) {
  auto a = std::make_unique<TChannel>(w, h);
  a->PixelFill(0);
  for (int32_t y = 3; y < h - 4; ++y)
    for (int32_t x = 2; x < w - 5; ++x) *a->byteAt(x, y) = uint8_t(x == 2 || y == 3 ? 128 : 255);
  return a;
}

// The first-generation seed fill's search has left its area in the flow's alpha.
struct SearchedDoc : Doc {
  SearchedDoc() {
    TChannel& a = *p.FlowImage()->Alpha();
    a.PixelFill(0);
    for (int32_t y = 5; y < 20; ++y)
      for (int32_t x = 4; x < 30; ++x) *a.byteAt(x, y) = 255;
  }
};

}  // namespace

// The forms that take an area found before (a recording's, or the first search's) by the
// same rule.
TEST(FillOom, FillsAndWandsOfAFoundAreaAreDoneWholeOrRefused) {
  const std::unique_ptr<TChannel> paperArea = areaOf(48, 36), smallArea = areaOf(20, 16);
  const Cmd cmds[] = {
      {"wand area, first form",
       [&](TPaper& p) {
         return p.eventMagicWandOld(p.FlowImage(), 1, {5, 5}, *paperArea, matAdd, true, true);
       }},
      {"wand area, second form",
       [&](TPaper& p) {
         return p.eventMagicWandEx(p.FlowImage(), 1, {5, 5}, {3, 2}, *smallArea, matNew, true, true);
       }},
      {"seed area",
       [&](TPaper& p) {
         return p.eventSeedFillEx(p.FlowImage(), 1, {5, 5}, {0, 0}, {48, 36}, *paperArea, true, false, true);
       }},
      {"seed area erased",
       [&](TPaper& p) {
         return p.eventSeedFillEx(p.FlowImage(), 1, {5, 5}, {0, 0}, {48, 36}, *paperArea, true, true, true);
       }},
  };
  for (const Cmd& c : cmds) zvtest::expectWholeOrRefused<Doc>(c.name, [&](Doc& d) { return c.run(d.p); });
  zvtest::expectWholeOrRefused<SearchedDoc>("seed fill, first form", [](SearchedDoc& d) {
    return d.p.eventSeedFillOld(d.p.FlowImage(), 1, {5, 5}, true, false, true);
  });
}

namespace {

// An event in the log before the fill, which writes none of its own.
struct RecordedDoc : Doc {
  RecordedDoc() { EXPECT_TRUE(p.EventLayerTrans(0, 200, true)); }
};

}  // namespace

// A fill onto a rebuilt layer whose event another writes (its record writes nothing):
// refused, it takes no event back. Before, a refused one took the event before it out of
// the log.
TEST(FillOom, AFillThatRecordsNothingOfItsOwnLeavesTheEventBeforeIt) {
  const std::unique_ptr<TChannel> area = areaOf(48, 36);
  zvtest::expectWholeOrRefused<RecordedDoc>(
      "seed area, recorded elsewhere",
      [&](RecordedDoc& d) {
        EXPECT_GT(d.events(), 0u);
        return d.p.seedFillOnLayer(d.p.FlowImage(), 1, {0, 0}, {48, 36}, *area, false, true, [] { return true; });
      },
      40000, false, 0);
}

}  // namespace zvt_document_FillOom_test
