// The commands' frame: undo stock and pushes into the document's undo manager, the
// undo and redo hand-off with the layer list and the recorder, the undo count, and
// the error handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZvTest.h"
#include "document/Paper.h"
#include "document/units/FilterUnits.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/LayerStructureUnits.h"
#include "platform/Notice.h"

namespace zvt_document_commands_PaperCmd_test {

using namespace zv;

namespace {

// A headless host whose undo count can change after the paper is built. A new value of maxUndo has
// its effect on the paper's limits when dispatchUndoCount is called, as the resizing test does.
class CountHost : public CHeadlessPaperHost {
 public:
  int32_t maxUndo = 100;
  int32_t undoMax() const override { return maxUndo; }
};

// Lets a test hold the paper inside an undo, as a nested command would find it.
class TestPaper : public TPaper {
 public:
  using TPaper::TPaper;
  void setNowUndoOrRedo(bool v) { FNowUndoOrRedo = v; }
  // Takes the document-wide manager away, so that isUsingNewUndo turns false and undo has to go
  // through each layer's own history. The older-scheme test calls it before the first layer is
  // inserted.
  void dropUndoManager() { undoMngrEx.reset(); }
};

// Keeps every warning in the order shown, so a test can check both which texts came and which came
// first.
class NoticeLog : public INotice {
 public:
  std::vector<std::string> texts;
  void showWarning(const std::string& t) override { texts.push_back(t); }
};

// The destructor body runs before the log member is destroyed, so the notice is unhooked while the
// log still exists. Tests declare the scope before the fixture, which keeps the log in place
// through the fixture's own construction and destruction.
struct NoticeScope {
  NoticeLog log;
  NoticeScope() { setNotice(&log); }
  ~NoticeScope() { setNotice(nullptr); }
};

// The order of the members matters: they are initialised as declared, the paper is given the
// host's address, and the three references are bound from the paper. Moving a reference above the
// paper would bind it from an object not yet built.
struct CmdFixture {
  CountHost host;
  TestPaper paper;
  CLayerMngr& layers;
  TFlowImage& flow;
  CEventRecorder& rec;

  // The comma expression stores the count in the host before the paper's constructor runs, so a
  // paper built from it already finds the wanted undo count. The default of 100 is the host's own.
  explicit CmdFixture(int32_t undoMax = 100)
      : host(),
        paper((host.maxUndo = undoMax, &host), 64, 64),
        layers(*paper.getLayerMngr()),
        flow(*paper.FlowImage()),
        rec(*paper.getEventRecorder()) {
    // A width of 96 is one and a half blocks of 64, so a box widened to blocks can reach past the
    // edge: the mask test below gets 64..128 on this paper.
    paper.changePaperSize(nullptr, 96, 64);
    EXPECT_EQ(layers.insertLayer(0, 96, 64, LM_STD, false, 255, true), 0);
    layers.setCurIndex(0);
    paper.SetFlow(&flow, 0, true);
  }
  CLayerData& layer() { return *layers.getLayer(0); }
};

// FNV-1a over every pixel of every level of the layer: the exact bytes.
uint64_t hashLayer(CLayerData& ld) {
  uint64_t h = 1469598103934665603ull;
  // The reduced levels are hashed as well as the full-size image, so an undo that gave back level
  // 0 but left stale smaller levels would not match.
  for (int32_t k = 0; k < kLayerLevels; ++k) {
    CBlockVMTC& lv = *ld.GetImage(k);
    for (int32_t y = 0; y < lv.Height(); ++y)
      for (int32_t x = 0; x < lv.Width(); ++x) {
        uint32_t c = lv.getColor(x, y);
        // Takes the colour's four bytes from the lowest up, each mixed in before the multiply, so
        // the hash depends on the order of the bytes and not just on their sum.
        for (int i = 0; i < 4; ++i, c >>= 8) h = (h ^ (c & 0xFF)) * 1099511628211ull;
      }
  }
  return h;
}

// A pixel command as the commands are shaped: record the event, stock undo for the
// box it overwrites, then paint into the flow and write the box back.
void pixelCommand(CmdFixture& fx, const sBox& box, uint64_t seed, bool undo) {
  // The stock must come before the painting, since it has to keep the pixels about to be
  // overwritten. One event goes with one record: undo steps both histories together, and a record
  // without its event makes eventLayerUndo warn and return false. The layer-delete event merely
  // stands in for a real command's event.
  if (undo) {
    ASSERT_TRUE(CLayerDeleteUnit::record(fx.rec, 0));
    ASSERT_TRUE(fx.paper.undoStockPart(0, &box, udcnImageBox));
  }
  // The pixels depend only on the seed and the box, so two fixtures painted with the same
  // arguments can be compared byte for byte. The OR below keeps alpha at 1 or more: 0x00123456
  // becomes 0x01123456.
  zvtest::TestRng rng(seed);
  for (int32_t y = box.y; y < box.y + box.h; ++y)
    for (int32_t x = box.x; x < box.x + box.w; ++x)
      *fx.flow.Image()->pixel(x, y) = sBGRA::fromU32(uint32_t(rng.next()) | 0x01000000u);
  fx.paper.RefreshFlow(&fx.flow, 0, boxToRect(box), true);
}

}  // namespace

TEST(PaperUndo, PixelCommandUndoRedoGiveBackExactBytes) {
  CmdFixture fx;
  pixelCommand(fx, {0, 0, 96, 64}, 1, true);  // a first state worth going back to
  // A view position other than zero makes the layer's and the paper's coordinates differ, so the
  // rectangle checks below can tell them apart: x runs from 0 + 5 to 64 + 5, y from 0 - 7 to 64 -
  // 7.
  fx.layer().ViewPos = {-5, 7};
  const uint64_t before = hashLayer(fx.layer());
  const uint32_t events = fx.rec.EventCount();
  pixelCommand(fx, {20, 10, 40, 30}, 2, true);
  const uint64_t after = hashLayer(fx.layer());
  ASSERT_NE(before, after);
  EXPECT_EQ(fx.rec.EventCount(), events + 1);
  EXPECT_EQ(fx.paper.getUndoMngr()->getUndoCnt(), 2);

  sRect r{0, 0, 0, 0};
  udUpdateType ut = 0;
  ASSERT_TRUE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
  EXPECT_EQ(hashLayer(fx.layer()), before);
  EXPECT_EQ(fx.rec.EventCount(), events) << "the command's event is taken back";
  // Were the flag left up, the next undo would be refused, as RefusedWhileAnUndoRuns shows.
  EXPECT_FALSE(fx.paper.NowUndoOrRedo());
  // The flow took the restored pixels.
  EXPECT_EQ(fx.flow.Image()->getColor(30, 20), fx.layer().GetImage(0)->getColor(30, 20));
  // The record's box (widened to blocks: 0..64 x 0..64) moved by minus the view position.
  EXPECT_EQ(r.x0, 5);
  EXPECT_EQ(r.y0, -7);
  EXPECT_EQ(r.x1, 69);
  EXPECT_EQ(r.y1, 57);

  ASSERT_TRUE(fx.paper.eventLayerRedo(&fx.flow, 0, r, ut));
  EXPECT_EQ(hashLayer(fx.layer()), after);
  EXPECT_EQ(fx.rec.EventCount(), events + 1);
  EXPECT_EQ(fx.flow.Image()->getColor(30, 20), fx.layer().GetImage(0)->getColor(30, 20));

  // Two records were pushed, so two undos empty the history, and a third must return false.
  ASSERT_TRUE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
  ASSERT_TRUE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
  EXPECT_FALSE(fx.paper.CanLayerUndo(0));
  EXPECT_FALSE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
}

TEST(PaperUndo, RecordFlagOffLeavesNoEventNoRecordSameResult) {
  // The same commands run on both fixtures, recorded on a and unrecorded on b, and the results are
  // compared after each.
  CmdFixture a, b;
  const uint32_t events = b.rec.EventCount();
  a.paper.EventEditPC(0x336699, true);
  b.paper.EventEditPC(0x336699, false);
  EXPECT_EQ(b.rec.EventCount(), events);
  EXPECT_EQ(b.paper.getUndoMngr()->getUndoCnt(), 0);
  EXPECT_EQ(a.rec.EventCount(), events + 1);
  EXPECT_EQ(a.paper.getUndoMngr()->getUndoCnt(), 1);
  EXPECT_EQ(a.paper.CanvasColor(), b.paper.CanvasColor());
  const sRect ra = a.paper.LastUpdateRect(), rb = b.paper.LastUpdateRect();
  EXPECT_EQ(ra.x0, rb.x0);
  EXPECT_EQ(ra.y0, rb.y0);
  EXPECT_EQ(ra.x1, rb.x1);
  EXPECT_EQ(ra.y1, rb.y1);

  // The same for a pixel command: identical layer bytes, nothing recorded.
  const uint64_t hb = hashLayer(b.layer());
  pixelCommand(a, {8, 8, 30, 30}, 5, true);
  pixelCommand(b, {8, 8, 30, 30}, 5, false);
  EXPECT_EQ(hashLayer(a.layer()), hashLayer(b.layer()));
  // Guards the comparison above: two layers that were both left unpainted would be equal too.
  EXPECT_NE(hashLayer(b.layer()), hb);
  EXPECT_EQ(b.rec.EventCount(), events);
  EXPECT_EQ(b.paper.getUndoMngr()->getUndoCnt(), 0);
}

TEST(PaperUndo, PaperColourRoundTrips) {
  CmdFixture fx;
  fx.paper.EventEditPC(0x123456, true);
  ASSERT_EQ(fx.paper.CanvasColor(), 0x123456u);
  sRect r{};
  udUpdateType ut = 0;
  ASSERT_TRUE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
  // White is the colour the paper had before the command; the fixture never sets one.
  EXPECT_EQ(fx.paper.CanvasColor(), 0xFFFFFFu);
  EXPECT_TRUE(ut & udutLayer) << "a whole-layer record asks for the layer view too";
  ASSERT_TRUE(fx.paper.eventLayerRedo(&fx.flow, 0, r, ut));
  EXPECT_EQ(fx.paper.CanvasColor(), 0x123456u);
}

TEST(PaperUndo, RefusedWhileAnUndoRuns) {
  CmdFixture fx;
  pixelCommand(fx, {0, 0, 32, 32}, 9, true);
  const uint64_t h = hashLayer(fx.layer());
  // Raises the flag by hand to stand for a running undo. The layer bytes and the record count must
  // then stay as they are.
  fx.paper.setNowUndoOrRedo(true);
  sRect r{1, 2, 3, 4};
  udUpdateType ut = 0;
  EXPECT_FALSE(fx.paper.CanLayerUndo(0));
  EXPECT_FALSE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
  EXPECT_EQ(hashLayer(fx.layer()), h);
  EXPECT_EQ(fx.paper.getUndoMngr()->getUndoCnt(), 1);
  fx.paper.setNowUndoOrRedo(false);
  // With the flag down the same record can be undone, so the refusal came from the flag and not
  // from an empty history.
  EXPECT_TRUE(fx.paper.CanLayerUndo(0));
}

TEST(PaperUndo, RedoWithoutRedoEntryLeavesUpdateRectAlone) {
  CmdFixture fx;
  // A marker value: a redo that finds nothing to do must not overwrite it, so x1 is still 3
  // afterwards.
  fx.paper.writeLastUpdateRect({1, 2, 3, 4});
  sRect r{};
  udUpdateType ut = 0;
  EXPECT_FALSE(fx.paper.eventLayerRedo(&fx.flow, 0, r, ut));
  EXPECT_EQ(fx.paper.LastUpdateRect().x1, 3);
}

TEST(PaperUndo, RecorderBehindTheManagerWarnsAndGoesOn) {
  NoticeScope ns;
  CmdFixture fx;
  ASSERT_TRUE(fx.paper.UndoStock(0, udcnImageAll));  // a record with no event
  sRect r{};
  udUpdateType ut = 0;
  // The record is undone; the recorder had nothing to take back.
  EXPECT_FALSE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
  EXPECT_EQ(fx.paper.getUndoMngr()->getUndoCnt(), 0);
  // Only the first three texts and their order are pinned; further warnings may follow.
  ASSERT_GE(ns.log.texts.size(), 3u);
  EXPECT_EQ(ns.log.texts[0], TPaper::kEventStateFixedText);
  EXPECT_EQ(ns.log.texts[1], TPaper::kEventStateProblemText);
  EXPECT_EQ(ns.log.texts[2], TPaper::kUndoEventFailedText);
}

// Redo only warns when the recorder is behind; the mending undo does is not redo's.
TEST(PaperUndo, RecorderBehindOnRedoOnlyWarns) {
  NoticeScope ns;
  CmdFixture fx;
  ASSERT_TRUE(fx.paper.UndoStock(0, udcnImageAll));  // a record with no event
  sRect r{};
  udUpdateType ut = 0;
  fx.paper.eventLayerUndo(&fx.flow, 0, r, ut);
  ASSERT_EQ(fx.paper.getUndoMngr()->getRedoCnt(), 1);
  // The state under test: the manager has a record to redo while the recorder has no event to go
  // with it.
  ASSERT_EQ(fx.rec.getRedoCnt(), 0);
  // The undo above has already warned, so its texts are dropped to leave those of the redo alone.
  ns.log.texts.clear();
  EXPECT_FALSE(fx.paper.eventLayerRedo(&fx.flow, 0, r, ut));
  EXPECT_EQ(fx.paper.getUndoMngr()->getRedoCnt(), 0) << "the record is redone all the same";
  EXPECT_EQ(fx.paper.getUndoMngr()->getUndoCnt(), 1);
  EXPECT_EQ(ns.log.texts,
            (std::vector<std::string>{TPaper::kEventStateProblemText, TPaper::kRedoEventFailedText}));
  EXPECT_FALSE(fx.paper.NowUndoOrRedo());
}

TEST(PaperUndo, DispatchUndoCountResizesRecorderAndLimits) {
  // In the numbers checked here the ring holds 34 more than the undo count: 20 gives 54 and 100
  // gives 134. For -40 the sum would be -6, and the floor of 8 applies instead.
  CmdFixture fx(20);
  ASSERT_EQ(fx.rec.ring()->getBackMax(), 54);
  fx.host.maxUndo = 100;
  EXPECT_TRUE(fx.paper.dispatchUndoCount());
  EXPECT_EQ(fx.rec.ring()->getBackMax(), 134);
  EXPECT_EQ(fx.rec.ring()->getForeMax(), 134);
  EXPECT_EQ(fx.paper.getUndoMngr()->undoLimit(), 100);
  EXPECT_EQ(fx.paper.getUndoMngr()->redoLimit(), 100);
  fx.host.maxUndo = -40;  // a tiny count still leaves the recorder room for eight
  EXPECT_TRUE(fx.paper.dispatchUndoCount());
  EXPECT_EQ(fx.rec.ring()->getBackMax(), 8);
}

TEST(PaperUndo, PushFormsTakeTheCurrentEditMode) {
  CmdFixture fx;
  ASSERT_TRUE(fx.layer().CreateLayerMask(lmReveal));
  fx.paper.writeEditMode(emLayerMask);
  // The record owns the block store until a push succeeds. The manager then takes it, which is why
  // pixels is empty afterwards; a refused push leaves it here, as the older-scheme test checks.
  SFilterUndo filtered(0, fx.layer().uniqueID, std::make_unique<CBlockVMTC>(16, 16), nullptr);
  ASSERT_TRUE(filtered.push(fx.paper));
  EXPECT_FALSE(filtered.pixels);
  CUndoData* top = nullptr;
  ASSERT_TRUE(fx.paper.getUndoMngr()->getTopUndo(top));
  EXPECT_EQ(top->FUndoEditMode, int32_t(emLayerMask));
  ASSERT_TRUE(fx.paper.undoStockMaskPart(0, {0, 0, 16, 16}, udcnImageMaskBox));
  // The top record is fetched again because the second push put a new one above the record that
  // top pointed to.
  ASSERT_TRUE(fx.paper.getUndoMngr()->getTopUndo(top));
  EXPECT_EQ(top->FUndoEditMode, int32_t(emLayerMask));
  EXPECT_FALSE(fx.paper.UndoStock(7, udcnImageAll)) << "no such layer";
  fx.paper.EventEditUndoDispose();
  EXPECT_EQ(fx.paper.getUndoMngr()->getUndoCnt(), 0);
}

TEST(PaperUndo, MaskRecordRedrawsAtTheMaskPosition) {
  CmdFixture fx;
  CLayerData& ld = fx.layer();
  ASSERT_TRUE(ld.CreateLayerMask(lmReveal));
  // The layer and its mask get different positions so that the result shows which was used. With
  // the mask's (3, 4), the corner (64, 0) lands at (61, -4); with the layer's (-10, -10) it would
  // land at (74, 10).
  ld.ViewPos = {-10, -10};
  ld.writeMaskViewPos({3, 4});
  fx.paper.writeEditMode(emLayerMask);
  ASSERT_TRUE(CLayerDeleteUnit::record(fx.rec, 0));
  ASSERT_TRUE(fx.paper.undoStockMaskPart(0, {64, 0, 10, 10}, udcnImageMaskBox));
  sBox b{64, 0, 10, 10};
  // Written only after the stock, so the undo has to bring back 255, the value a revealing mask
  // starts with.
  ld.GetFullLayerMask()->fillArea(b, 9);
  sRect r{};
  udUpdateType ut = 0;
  ASSERT_TRUE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
  EXPECT_EQ(ld.GetFullLayerMask()->getColor(65, 5), 255u);
  // The mask box (64, 0) - (128, 64) lies at minus the mask position on the paper.
  EXPECT_EQ(r.x0, 61);
  EXPECT_EQ(r.y0, -4);
  EXPECT_EQ(fx.paper.EditMode(), emLayerMask);
}

TEST(PaperErrors, HandlersShowTheirTexts) {
  NoticeScope ns;
  TPaper paper(nullptr, 64, 64);
  paper.err_memHandler();
  // This handler shows two notices, the general text and then the message passed in, so the two
  // calls give three texts in all.
  paper.err_stdHandler("bad thing");
  ASSERT_EQ(ns.log.texts.size(), 3u);
  EXPECT_EQ(ns.log.texts[0], "Not enough memory to do this");
  EXPECT_EQ(ns.log.texts[1], "An exception occurred; this could not be done");
  EXPECT_EQ(ns.log.texts[2], "bad thing");
}

TEST(PaperUndo, SelectionMasksReachTheUndoRecords) {
  CmdFixture fx;
  CMaskMngr& masks = *fx.paper.getMaskMngr();
  ASSERT_EQ(masks.insertMask(0), 0);
  masks.setCurIndex(0);
  CMaskData& md = *masks.getMask(0);
  ASSERT_TRUE(md.createMask(96, 64));
  md.Image()->setPixel(1, 2, 200);
  md.Image()->setPixel(90, 60, 100);

  // A layer-and-selection move: undo moves both back by the recorded offset.
  ASSERT_TRUE(CLayerDeleteUnit::record(fx.rec, 0));
  auto moved = std::make_unique<SLayerSelectPosUndo>();
  moved->layerId = uint16_t(fx.layer().uniqueID);
  moved->mask.index = 0;
  moved->mask.id = uint16_t(md.getUniqueID());
  moved->mask.ofs = {5, 7};
  // The record holds only an offset, not the old positions, so the move is made by hand
  // afterwards: both view positions go to (-5, -7), and the undo adds (5, 7) to return them to
  // zero.
  ASSERT_TRUE(fx.paper.getUndoMngr()->pushUnit(&fx.layer(), udcnValueLayerSelectPos, std::move(moved), 0));
  fx.layer().ViewPos = {-5, -7};
  md.setViewPosition({-5, -7});
  sRect r{};
  udUpdateType ut = 0;
  ASSERT_TRUE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
  EXPECT_EQ(fx.layer().ViewPos.x, 0);
  EXPECT_EQ(md.viewPosition().y, 0);

  IUndoSelMask* view = fx.paper.undoMaskAt(0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(fx.paper.undoMaskAt(masks.getMaskCount()), nullptr);
  EXPECT_EQ(view->undoSize().x, 96);
  // On a 96 x 64 mask a half turn sends (x, y) to (95 - x, 63 - y): (1, 2) goes to (94, 61) and
  // (90, 60) to (5, 3). The left-right flip then takes (94, 61) to (1, 61), and the top-bottom
  // flip takes that back to (1, 2), where it began.
  ASSERT_TRUE(view->undoFlip(eUndoFlip::halfTurn));
  EXPECT_EQ(md.Image()->getColor(94, 61), 200u);
  EXPECT_EQ(md.Image()->getColor(5, 3), 100u);
  ASSERT_TRUE(view->undoFlip(eUndoFlip::leftRight));
  EXPECT_EQ(md.Image()->getColor(1, 61), 200u);
  ASSERT_TRUE(view->undoFlip(eUndoFlip::topBottom));
  EXPECT_EQ(md.Image()->getColor(1, 2), 200u);
}

// Without the document's manager each layer keeps its own image history.
TEST(PaperUndo, OlderSchemeUndoesThroughTheLayersOwnHistory) {
  CountHost host;
  TestPaper paper(&host, 64, 64);
  paper.dropUndoManager();
  paper.changePaperSize(nullptr, 64, 64);
  CLayerMngr& layers = *paper.getLayerMngr();
  ASSERT_EQ(layers.insertLayer(0, 64, 64, LM_STD, true, 255, true), 0);
  layers.setCurIndex(0);
  TFlowImage& flow = *paper.FlowImage();
  CLayerData& ld = *layers.getLayer(0);
  EXPECT_FALSE(paper.isUsingNewUndo());
  EXPECT_FALSE(paper.isUndoEnable());

  // A push has nowhere to go: refused, the caller keeps what it offered.
  auto kept = std::make_unique<CBlockVMTC>(8, 8);
  // Kept to compare addresses after the push, which shows that the refused record still holds the
  // very same store and not a copy.
  CBlockVMTC* store = kept.get();
  SFilterUndo filtered(0, ld.uniqueID, std::move(kept), nullptr);
  EXPECT_FALSE(filtered.push(paper));
  EXPECT_EQ(filtered.pixels.get(), store);

  const uint64_t before = hashLayer(ld);
  // Stocked before the flow is filled and written back, as in pixelCommand, so that the layer's
  // history holds the pixels from before the fill.
  ASSERT_TRUE(paper.UndoStock(0, udcnImageBox));
  ASSERT_TRUE(paper.SetFlow(&flow, 0, true));
  flow.Image()->fillAll(0xFF0000FF);
  paper.RefreshFlow(&flow, 0, sRect{0, 0, 64, 64}, true);
  ASSERT_NE(hashLayer(ld), before);
  EXPECT_TRUE(paper.CanLayerUndo(0));

  sRect r{};
  EXPECT_TRUE(paper.orgEventLayerUndo(&flow, 0, r)) << "the undo happened, even of the last record";
  EXPECT_EQ(hashLayer(ld), before);
  EXPECT_EQ(flow.Image()->getColor(5, 5), ld.GetImage(0)->getColor(5, 5));
  EXPECT_EQ(r.x1, 64);
  EXPECT_FALSE(paper.CanLayerUndo(0));
  EXPECT_FALSE(paper.orgEventLayerUndo(&flow, 0, r));
  udUpdateType ut = 0;
  EXPECT_TRUE(paper.canLayerRedo(0));
  // The redo entry point also serves this scheme: with no manager it replays the layer's own
  // history and refreshes the flow.
  EXPECT_TRUE(paper.eventLayerRedo(&flow, 0, r, ut));
  EXPECT_EQ(flow.Image()->getColor(5, 5), 0xFF0000FFu);
  EXPECT_FALSE(paper.dispatchUndoCount());
}

// Going down to the first level ends the document-wide history, redo included.
TEST(PaperLevels, SwitchToFirstLevelDropsTheHistory) {
  CmdFixture fx;
  pixelCommand(fx, {0, 0, 32, 32}, 9, true);
  pixelCommand(fx, {8, 8, 16, 16}, 9, true);
  sRect r{};
  udUpdateType ut = 0;
  // One undo of two leaves a record on each side, so the switch has to empty both lists to pass.
  ASSERT_TRUE(fx.paper.eventLayerUndo(&fx.flow, 0, r, ut));
  ASSERT_EQ(fx.paper.getUndoMngr()->getUndoCnt(), 1);
  ASSERT_EQ(fx.paper.getUndoMngr()->getRedoCnt(), 1);
  ASSERT_TRUE(fx.paper.switchPaintLevel(PAINT_LEVEL_zV1));
  EXPECT_EQ(fx.paper.getUndoMngr()->getUndoCnt(), 0);
  EXPECT_EQ(fx.paper.getUndoMngr()->getRedoCnt(), 0);
  EXPECT_FALSE(fx.paper.CanLayerUndo(0));
}

// The first-level conversion: an empty undo history of the whole document, every layer and the flow opaque,
// and painting on at the sixth level.
TEST(PaperLevels, FirstLevelConversion) {
  CmdFixture fx;
  pixelCommand(fx, {0, 0, 32, 32}, 9, true);
  sBox part{40, 8, 10, 10};
  // Gives a small box partial alpha (0x40), so that the conversion has something to make opaque.
  // The point (45, 12) checked below lies inside it, while (90, 60) lies outside both this box and
  // the painted one.
  fx.layer().imageTC->maskImage(part, 0xFFFFFFFFu, 0x40112233u);
  ASSERT_EQ(fx.paper.getUndoMngr()->getUndoCnt(), 1);
  fx.paper.changePaintModeZV1toZV2();
  EXPECT_EQ(fx.paper.getUndoMngr()->getUndoCnt(), 0);
  EXPECT_EQ(fx.layer().imageTC->getColor(45, 12), 0xFF112233u);  // colour kept, alpha full
  EXPECT_EQ(fx.layer().imageTC->getColor(90, 60) >> 24, 0xFFu);
  EXPECT_EQ(*fx.flow.Alpha()->byteAt(70, 50), 255);
  EXPECT_EQ(fx.paper.getActPaintLevel(), PAINT_LEVEL_zV6);
}

}  // namespace zvt_document_commands_PaperCmd_test
