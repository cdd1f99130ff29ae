// The canvas quarter turn when memory runs out: every allocation of the command is made
// to fail in turn, and each run must end either done exactly as a run with memory enough
// (one event, one undo record) or refused with the document exactly as it was — paper
// size, every layer's levels and masks — and neither event nor record.
#include <gtest/gtest.h>

#include <string>

#include "document/Paper.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "redoAfterRefusal.h"
#include "textOf.h"

namespace zvt_document_PaperRot90Oom_test {

namespace {

using namespace zv;

struct Doc {
  CHeadlessPaperHost host;
  TPaper paper;
  Doc(int32_t w, int32_t h) : paper(&host, w, h) {
    paper.changePaperSize(paper.FlowImage(), w, h);
    CLayerMngr& L = *paper.getLayerMngr();
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(L.insertLayer(k, w, h, LM_STD, false, 255, true), k);
      CLayerData& l = *L.getLayer(k);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) l.imageTC->setPixel(x, y, 0xFF000000u | uint32_t(x * 7 + y * 3 + k * 50));
      l.updateMipmapCaches(true);
    }
    EXPECT_TRUE(L.getLayer(1)->CreateLayerMask(lmHide));
    L.setCurIndex(0);
  }
  // With a text layer and a set whose own images an older canvas resize has left larger
  // than the paper (the union of the old and the new paper).
  void addOwnImages() {
    sBox box;
    EXPECT_TRUE(paper.eventDrawText(3, zvtest::textOf(u"Zv", 14), {5, 9}, box, false, true, false));
    EXPECT_TRUE(paper.eventLayersetCreate(1, LM_MUL, "s", true));
    const sSize p = paper.PaperSize();
    EXPECT_TRUE(paper.eventEditResize2(paper.FlowImage(), p.x - 5, p.y + 7, 5, 1, true));
    bool larger = false;
    for (int32_t k = 0; k < paper.getLayerCount(); ++k) {
      const CLayerData& l = *paper.getLayerData(k);
      if (l.layerType() != ltRaster)
        larger = larger || l.imageSize().x != paper.PaperSize().x || l.imageSize().y != paper.PaperSize().y;
    }
    EXPECT_TRUE(larger);
  }
  uint32_t events() { return paper.getEventRecorder()->EventCount(); }
  int32_t undos() const { return paper.getUndoMngr()->getUndoCnt(); }
  // Every level of every layer, with its size: the shared fingerprint reads level 0 only.
  std::string levels() {
    std::string o;
    for (int32_t k = 0; k < paper.getLayerCount(); ++k) {
      CLayerData& l = *paper.getLayerData(k);
      for (const auto& im : l.FImages) {
        o += std::to_string(im->Width()) + "x" + std::to_string(im->Height()) + ":";
        for (int32_t y = 0; y < im->Height(); ++y)
          for (int32_t x = 0; x < im->Width(); ++x) o += std::to_string(im->getColor(x, y)) + ",";
      }
      if (CBlockVCH* m = l.GetLayerMask(0)) o += "m" + std::to_string(m->Width()) + "x" + std::to_string(m->Height());
    }
    return o;
  }
};

bool turn(TPaper& p, bool all) {
  return all ? p.EventEditRotateAll(p.FlowImage(), true, true) : p.EventEditRotate(p.FlowImage(), true, true);
}

TEST(PaperRot90Oom, AQuarterTurnIsDoneWholeOrNotAtAll) {
  // Sides that are multiples of the level block and sides that are not; raster layers
  // alone, and with a text layer and a set whose own images outgrow the paper.
  const sSize sizes[] = {{32, 48}, {40, 24}};
  for (const bool own : {false, true})
  for (const sSize sz : sizes)
    for (const bool all : {false, true}) {
      const std::string name =
          std::to_string(sz.x) + "x" + std::to_string(sz.y) + (all ? " all" : "") + (own ? " text, set" : "");
      uint64_t turnedHash;
      std::string turnedLevels;
      {
        Doc d(sz.x, sz.y);
        if (own) d.addOwnImages();
        ASSERT_TRUE(turn(d.paper, all));
        turnedHash = zvtest::hashDoc(d.paper);
        turnedLevels = d.levels();
      }
      bool finished = false;
      for (long n = 0; n < 5000 && !finished; ++n) {
        Doc d(sz.x, sz.y);
        if (own) d.addOwnImages();
        const uint64_t before = zvtest::hashDoc(d.paper);
        const sSize size = d.paper.PaperSize();
        const std::string levels = d.levels();
        const uint32_t events = d.events();
        const int32_t undos = d.undos();
        g_failed = false;
        g_allowed = n;
        bool ok = false;
        try {
          ok = turn(d.paper, all);
        } catch (const std::bad_alloc&) {
          ADD_FAILURE() << name << ": lack of memory escaped at allocation " << n;
        }
        g_allowed = -1;
        if (!g_failed) finished = true;
        if (ok) {
          EXPECT_EQ(d.events() - events, 1u) << name << " " << n;
          EXPECT_EQ(d.undos() - undos, 1) << name << " " << n;
          EXPECT_EQ(zvtest::hashDoc(d.paper), turnedHash) << name << " " << n;
          EXPECT_TRUE(d.levels() == turnedLevels) << name << " " << n;
        } else {
          EXPECT_EQ(d.events(), events) << name << " " << n;
          EXPECT_EQ(d.undos(), undos) << name << " " << n;
          EXPECT_EQ(d.paper.PaperSize().x, size.x) << name << " " << n;
          EXPECT_EQ(d.paper.PaperSize().y, size.y) << name << " " << n;
          EXPECT_EQ(zvtest::hashDoc(d.paper), before) << name << " " << n;
          EXPECT_TRUE(d.levels() == levels) << name << " " << n;
        }
      }
      EXPECT_TRUE(finished) << name;
      // With a step to redo.
      zvtest::expectRedoStandsAfterEachRefusal(
          name,
          [&](auto&& body) {
            Doc d(sz.x, sz.y);
            if (own) d.addOwnImages();
            body(d.paper);
          },
          [&](TPaper& p) { return turn(p, all); }, 5000);
    }
}

}  // namespace

}  // namespace zvt_document_PaperRot90Oom_test
