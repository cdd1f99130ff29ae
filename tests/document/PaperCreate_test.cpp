// Document creation, the layer primitives, the older groups' removal, the memory
// estimate and the caption.
#include <gtest/gtest.h>

#include <stdexcept>

#include "document/Paper.h"
#include "platform/Status.h"

namespace zvt_document_PaperCreate_test {

using namespace zv;

namespace {

// A host whose two answers a test can switch through plain fields. Both start false, so a test
// sets just the one it needs, and it does so before the call that depends on the answer.
class CTestHost : public IPaperHost {
 public:
  bool playing = false;
  bool fullPath = false;
  bool isEventPlaying() const override { return playing; }
  bool titleFullpath() const override { return fullPath; }
};

// Reaches the paper's protected state the way a failed constructor or a
// network session would leave it.
class TTestPaper : public TPaper {
 public:
  explicit TTestPaper(IPaperHost* h = nullptr) : TPaper(h, 64, 64) {}
  // Empties one manager pointer of an already built paper: 0 the mask manager, 1 the undo manager,
  // 2 the event recorder, and any other number the ruler manager. The loop that calls this runs 0
  // to 3, so a further manager needs its own case and a higher loop bound.
  void dropManager(int which) {
    switch (which) {
      case 0:
        maskMngr.reset();
        break;
      case 1:
        undoMngrEx.reset();
        break;
      case 2:
        eventRecorder.reset();
        break;
      default:
        FRulerMngr.reset();
        break;
    }
  }
  // Writes both fields directly, so a caption can be tested for a mode and lock without a session
  // to bring them about.
  void setMode(TPaperMode m, bool locked) {
    m_paperMode = m;
    m_lockedMode = locked;
  }
  void setFile(const std::string& f) { m_filename = f; }
};

// Reads from image level 0 as 0xAARRGGBB, in the layer's own coordinates. The layer pointer is
// used unchecked, so idx must name an existing entry.
uint32_t pixelAt(TPaper& p, int32_t idx, int32_t x, int32_t y) {
  return p.getLayerData(idx)->GetImage(0)->getColor(x, y);
}

}  // namespace

// Paper size and layer size are passed separately, 300 x 200 and 100 x 80. At zV6 the first layer
// keeps the 100 x 80 it was given; at zV1 it comes out at the paper's 300 x 200, in LM_MUL, and
// opaque although ltp is true.
TEST(PaperCreate, NewDocumentByPaintLevel) {
  struct Case {
    ePaintLevel level;
    // These go in as the last two arguments of the creation. In the zV6 rows ltp true gives alpha
    // 0 and false gives alpha 255, while the canvas colour is shown just in the row with ctp
    // false.
    bool ctp, ltp;
    TLayerMode mode;
    int32_t w, h;
    uint32_t pixel;  // the first layer's pixel: neutral white, alpha by the arguments
    bool canvasShown;
  } cases[] = {
      {PAINT_LEVEL_zV6, true, true, LM_STD, 100, 80, 0x00FFFFFFu, false},
      {PAINT_LEVEL_zV1, true, true, LM_MUL, 300, 200, 0xFFFFFFFFu, false},
      {PAINT_LEVEL_zV6, false, false, LM_STD, 100, 80, 0xFFFFFFFFu, true},
  };
  for (const Case& c : cases) {
    // Two rows share a paint level, so ltp is added to tell them apart in a failure message.
    SCOPED_TRACE(int(c.level) * 10 + c.ltp);
    TPaper p(nullptr, 64, 64);
    // Has to be set before the creation, which picks the first layer's mode, size and alpha by it.
    p.actPaintLevel = c.level;
    const uint32_t events = p.getEventRecorder()->EventCount();
    ASSERT_EQ(p.eventEditCreate("/tmp/a.zv", p.FlowImage(), 300, 200, 100, 80, 350, c.ctp, c.ltp), ST_OK);
    EXPECT_TRUE(p.Ready());
    EXPECT_EQ(p.PaperSize().x, 300);
    EXPECT_EQ(p.PaperSize().y, 200);
    EXPECT_EQ(p.PaperDPI(), 350);
    // Starting from -1 shows that the zeros checked below were really written by the call.
    TPoint g0{-1, -1}, g1{-1, -1};
    p.getGradationFX(g0, g1);
    EXPECT_EQ(g0.x, 0);
    EXPECT_EQ(g0.y, 0);
    EXPECT_EQ(g1.x, 300 * 65536);  // the paper's width in 16.16
    EXPECT_EQ(g1.y, 0);
    EXPECT_EQ(p.gradientPoints().fxpos1.x, 300 * 65536);
    EXPECT_EQ(p.isVisCanvasColor(), c.canvasShown);
    ASSERT_EQ(p.getLayerCount(), 1);
    CLayerData* ld = p.getLayerData(0);
    EXPECT_EQ(ld->GetMode(), c.mode);
    EXPECT_EQ(ld->imageSize().x, c.w);
    EXPECT_EQ(ld->imageSize().y, c.h);
    EXPECT_EQ(ld->Opacity(), 255);
    EXPECT_TRUE(ld->Visible());
    EXPECT_EQ(ld->title, layerNameWords().layer + "1");
    EXPECT_EQ(pixelAt(p, 0, 5, 7), c.pixel);
    EXPECT_EQ(p.ActiveLayer(), 0);
    // The update rectangle spans the paper, not the layer: it ends at 300, 200 even where the
    // layer is 100 x 80.
    const sRect r = p.LastUpdateRect();
    EXPECT_EQ(r.x1, 300);
    EXPECT_EQ(r.y1, 200);
    // The creation and the begin-of-recording events.
    EXPECT_EQ(p.getEventRecorder()->EventCount(), events + 2);
  }
}

// The shorter overload takes one size and uses it for paper and layer alike. With the host
// reporting playback, the paper is made in full but the event count stays put.
TEST(PaperCreate, SquareFormAndPlaybackRecordsNothing) {
  CTestHost host;
  host.playing = true;
  TPaper p(&host, 64, 64);
  const uint32_t events = p.getEventRecorder()->EventCount();
  ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 64, 48, 72, false, false), ST_OK);
  EXPECT_EQ(p.getLayerData(0)->imageSize().x, 64);
  EXPECT_EQ(p.getLayerData(0)->imageSize().y, 48);
  EXPECT_EQ(p.getEventRecorder()->EventCount(), events);
  EXPECT_TRUE(p.Ready());
}

// Each round takes a fresh paper and removes one manager, so every one of the four is shown to be
// needed by itself. The creation must fail before any layer is added.
TEST(PaperCreate, MissingManagerFailsWithOutOfMemory) {
  for (int which = 0; which < 4; ++which) {
    SCOPED_TRACE(which);
    TTestPaper p;
    p.dropManager(which);
    EXPECT_EQ(p.eventEditCreate("x", p.FlowImage(), 32, 32, 0, false, false), ST_OUT_OF_MEMORY);
    EXPECT_FALSE(p.Ready());
    EXPECT_EQ(p.getLayerCount(), 0);
    // The paper's other routines stay safe without the manager.
    p.EventEditPC(0x102030, true);
    // The estimate's result is ignored, as the call just has to return with a manager gone.
    uint64_t l = 0, u = 0;
    (void)p.UsedMemory(l, u);
  }
}

// Both size pairs are checked: the first call has a paper width of 0, the second a good paper but
// a layer height of -1.
TEST(PaperCreate, BadSizesAreRefused) {
  TPaper p(nullptr, 64, 64);
  EXPECT_EQ(p.eventEditCreate("x", p.FlowImage(), 0, 10, 10, 10, 0, false, false), ST_WRONG_SIZE);
  EXPECT_EQ(p.eventEditCreate("x", p.FlowImage(), 10, 10, 10, -1, 0, false, false), ST_WRONG_SIZE);
  EXPECT_FALSE(p.Ready());
  EXPECT_EQ(p.getLayerCount(), 0);
}

TEST(PaperCreate, NewLayerTakesGroupLevelOfEntryBelow) {
  struct Case {
    int32_t idx;
    int32_t at;     // where the layer lands
    int32_t level;  // its group level
  } cases[] = {
      {0, 0, 0},  // the bottom: level 0 whatever lies above
      {2, 2, 2},  // the entry at idx - 1 (level 2)
      {1, 1, 1},  // (level 1)
      {9, 3, 3},  // past the end: appended above the top entry (level 3)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idx);
    TPaper p(nullptr, 64, 64);
    ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 32, 32, 0, false, false), ST_OK);
    ASSERT_EQ(p.CreateLayer(1, LM_STD, 255, true), 1);
    ASSERT_EQ(p.CreateLayer(2, LM_STD, 255, true), 2);
    // The levels are set after all three layers stand, because a new layer takes its level from
    // the entry below. They differ (1, 2, 3), so the level found on the new layer tells which
    // entry it was read from.
    p.getLayerData(0)->setGroupLevel(1);
    p.getLayerData(1)->setGroupLevel(2);
    p.getLayerData(2)->setGroupLevel(3);
    EXPECT_EQ(p.CreateLayer(c.idx, 16, 16, LM_SCR, 128, true), c.at);
    EXPECT_EQ(p.getLayerData(c.at)->groupLevel, c.level);
    EXPECT_EQ(p.getLayerData(c.at)->Opacity(), 128);
  }
  // A negative index is refused with a negative result, unlike one past the end, which appends.
  TPaper p(nullptr, 64, 64);
  EXPECT_LT(p.CreateLayer(-1, LM_STD, 255, true), 0);
  EXPECT_EQ(p.getLayerCount(), 0);
}

TEST(PaperCreate, OldestLevelMakesNewLayersOpaque) {
  TPaper p(nullptr, 64, 64);
  p.actPaintLevel = PAINT_LEVEL_zV1;
  ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 32, 32, 0, false, false), ST_OK);
  // An opacity of 40 is asked for, and 255 is what the layer gets at this paint level.
  ASSERT_EQ(p.CreateLayer(1, LM_MUL, 40, true), 1);
  EXPECT_EQ(p.getLayerData(1)->Opacity(), 255);
  EXPECT_EQ(pixelAt(p, 1, 3, 3) >> 24, 255u);  // the older mask mode of LM_MUL
  ASSERT_EQ(p.CreateLayer(2, LM_SCR, 40, true), 2);
  EXPECT_EQ(pixelAt(p, 2, 3, 3) >> 24, 0u);  // other modes keep their alpha
}

TEST(PaperCreate, DeletingTheLastEntryEndsReadiness) {
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 32, 32, 0, false, false), ST_OK);
  ASSERT_EQ(p.CreateLayer(1, LM_STD, 255, true), 1);
  EXPECT_TRUE(p.DeleteLayer(1));
  EXPECT_TRUE(p.Ready());
  // One entry is left here, so index 5 names nothing; the refusal must not disturb the paper.
  EXPECT_FALSE(p.DeleteLayer(5));
  EXPECT_TRUE(p.DeleteLayer(0));
  EXPECT_FALSE(p.Ready());
  // A layer again (a document reader's first) makes it ready again; a paper never made
  // is not made ready by one.
  ASSERT_EQ(p.CreateLayer(0, LM_STD, 255, true), 0);
  EXPECT_TRUE(p.Ready());
  TPaper fresh(nullptr, 64, 64);
  fresh.CreateLayer(0, LM_STD, 255, true);
  EXPECT_FALSE(fresh.Ready());
}

TEST(PaperCreate, FillThenCopy) {
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 64, 64, 0, false, false), ST_OK);
  ASSERT_EQ(p.CreateLayer(1, LM_SCR, 255, true), 1);  // screen: neutral black
  // The colour is given without alpha, and the fill makes the pixels opaque: 0x336699 reads back
  // as 0xFF336699.
  p.orgEventLayerFill(p.FlowImage(), 1, 0x336699);
  EXPECT_EQ(pixelAt(p, 1, 40, 40), 0xFF336699u);
  // The source comes first, then the target. Layer 0 was LM_STD, so finding LM_SCR on it
  // afterwards shows that the mode is copied along with the pixels.
  EXPECT_TRUE(p.CopyLayer(1, 0));
  EXPECT_EQ(pixelAt(p, 0, 40, 40), 0xFF336699u);
  EXPECT_EQ(p.getLayerData(0)->GetMode(), LM_SCR);
}

TEST(PaperCreate, LayerClearRefusesNonRasterAndRecordsRasterOnce) {
  TPaper p(nullptr, 64, 64);
  ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 32, 32, 0, false, false), ST_OK);
  ASSERT_EQ(p.CreateLayer(1, 32, 32, LM_STD, ltText, 255, true), 1);
  CEventRecorder& rec = *p.getEventRecorder();
  // Counted after the text layer is in, so that the clears alone can change the number. Entry 1 is
  // refused for its type and entry 7 because it does not exist, and neither leaves an event.
  const uint32_t events = rec.EventCount();
  EXPECT_FALSE(p.EventLayerClear(p.FlowImage(), 1, true));
  EXPECT_FALSE(p.EventLayerClear(p.FlowImage(), 7, true));
  EXPECT_EQ(rec.EventCount(), events);
  EXPECT_TRUE(p.EventLayerClear(p.FlowImage(), 0, true));
  EXPECT_EQ(rec.EventCount(), events + 1);
  EXPECT_EQ(pixelAt(p, 0, 4, 4), 0x00FFFFFFu);  // neutral white, transparent
}

// The host sees every wait cursor a command shows ended again, also when the command
// throws; a null host shows none.
class CCursorHost : public IPaperHost {
 public:
  int begun = 0, ended = 0;
  void beginWaitCursor() override { ++begun; }
  void endWaitCursor() override { ++ended; }
};

TEST(PaperCreate, WaitCursorEndsHoweverTheCommandEnds) {
  CCursorHost host;
  try {
    // The guard is destroyed while the exception unwinds the block, and that is what ends the
    // cursor. The catch is empty because the two counts tell the result.
    CWaitCursor wc(&host);
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(host.begun, 1);
  EXPECT_EQ(host.ended, 1);
  { CWaitCursor none(nullptr); }

  TPaper p(&host, 64, 64);
  ASSERT_EQ(p.eventEditCreate("x", p.FlowImage(), 32, 32, 0, false, false), ST_OK);
  EXPECT_TRUE(p.EventLayerClear(p.FlowImage(), 0, true));
  // One cursor came from the guard above, so creation and clear together must add at least two.
  // The exact number is left open; that each one ended is what counts.
  EXPECT_GE(host.begun, 3);
  EXPECT_EQ(host.ended, host.begun);
  // The canvas switch shows the cursor only when asked to.
  p.changePaperColor(0xFFFFFF);
  // Both current values are read so that the first switch flips the canvas colour alone and the
  // second puts it back. Each call therefore makes a real change, and the last argument decides
  // whether the cursor shows.
  const bool shown = p.isVisCanvasColor(), pattern = p.isVisBGPattern();
  const int before = host.begun;
  EXPECT_TRUE(p.switchVisCanvasColor(!shown, pattern, true, false));
  EXPECT_EQ(host.begun, before);
  EXPECT_TRUE(p.switchVisCanvasColor(shown, pattern, true, true));
  EXPECT_EQ(host.begun, before + 1);
  EXPECT_EQ(host.ended, host.begun);
}

// The mode and the lock each add their own word, and a shut down paper reads like a normal one.
// The comparison is exact, so the two spaces after "Network" in the unlocked case are part of the
// expected text.
TEST(PaperCreate, Caption) {
  struct Case {
    TPaperMode mode;
    bool locked, fullPath;
    const char* want;
  } cases[] = {
      {PM_NORMAL, false, false, "pic.zv"},
      {PM_NORMAL, false, true, "/home/u/pic.zv"},
      {PM_SHUTDOWN, false, false, "pic.zv"},
      {PM_NETWORK, false, false, "pic.zv( Network  )"},
      {PM_NETWORK, true, false, "pic.zv( Network Locked )"},
      {PM_NORMAL, true, false, "pic.zv( Locked )"},
  };
  for (const Case& c : cases) {
    CTestHost host;
    host.fullPath = c.fullPath;
    TTestPaper p(&host);
    p.setFile("/home/u/pic.zv");
    p.setMode(c.mode, c.locked);
    EXPECT_EQ(p.GetCaption(), c.want);
  }
}

TEST(PaperCreate, UsedMemoryOfEmptyListsIsTheMergedImages) {
  TPaper p(nullptr, 64, 64);
  // Gives the paper a size without adding a layer, so both lists stay empty and the merged images
  // alone make up the total.
  p.changePaperSize(p.FlowImage(), 1000, 1000);
  // Starting from 7 shows that the call writes both zeros itself. The total is 17000000 + 5666666
  // = 22666666, the third being rounded down.
  uint64_t layer = 7, undo = 7;
  // S = 1000 x 1000 x 17; S + S div 3.
  EXPECT_EQ(p.UsedMemory(layer, undo), 17000000u + 5666666u);
  EXPECT_EQ(layer, 0u);
  EXPECT_EQ(undo, 0u);
}

}  // namespace zvt_document_PaperCreate_test
