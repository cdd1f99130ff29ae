// Layer-structure undo records: the layer that leaves and returns is the same
// object at the same index, moves and merges trade places both ways, visibility
// snapshots never flip their state, refused pushes leave everything with the
// caller, and the whole-canvas records call back into the paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "document/layers/layer2.h"
#include "document/undo/undoComplex.h"
#include "document/undo/undoMngrEx.h"
#include "document/units/CanvasSizeUnits.h"
#include "document/units/CanvasTurnUnits.h"
#include "document/units/ChosenLayersUnits.h"
#include "document/units/LayerGroupUnits.h"
#include "document/units/LayerListUnits.h"
#include "document/units/LayerMergeUnits.h"
#include "document/units/LayerSetUnits.h"
#include "document/units/LayerStructureUnits.h"
#include "document/units/SelectionSourceUnits.h"
#include "pixels/mask2Mngr.h"
#include "pixels/vclUtil.h"
#include "platform/Notice.h"
#include "rulers/rulerMngr.h"

namespace zvt_document_undo_complex_test {

namespace {

using namespace zv;

// A paper that owns the layer list, so whole-canvas records can replace it, and
// notes what they ask of it.
class CCanvasPaper : public IUndoPaperHost {
 public:
  sSize undoPaperSize() const override { return list->PaperSize(); }
  uint32_t undoPaperColor() const override { return 0xFFFFFF; }
  void undoSetPaperColor(uint32_t) override {}
  IUndoLayer* undoActiveLayer() override { return list->undoLayerAt(list->getCurIndex()); }
  int32_t undoMaskCount() const override { return 0; }
  int32_t undoActiveMaskIndex() const override { return -1; }
  IUndoSelMask* undoMaskAt(int32_t) override { return nullptr; }
  std::unique_ptr<TRulerMngr> undoReplaceRulerMngr(std::unique_ptr<TRulerMngr> m) override {
    return std::exchange(rulers, std::move(m));
  }
  bool undoRot90(bool right, bool rotAll) override {
    turns.push_back({right, rotAll});
    const sSize s = list->PaperSize();
    list->setPaperSize(s.y, s.x);
    return true;
  }
  std::unique_ptr<CLayerMngr> undoReplaceLayerMngr(int32_t w, int32_t h,
                                                   std::unique_ptr<CLayerMngr> m) override {
    m->setPaperSize(w, h);
    auto out = std::exchange(list, std::move(m));
    if (undo) undo->replaceOwner(list.get());  // as a paper does
    return out;
  }
  std::unique_ptr<CMaskMngr> undoReplaceMaskMngr(int32_t, int32_t, std::unique_ptr<CMaskMngr> m) override {
    return std::exchange(masks, std::move(m));
  }
  bool undoMoveMask(TPoint pos) override {
    maskPos = {maskPos.x - pos.x, maskPos.y - pos.y};
    return true;
  }

  std::unique_ptr<CLayerMngr> list = std::make_unique<CLayerMngr>(24, 32);
  CUndoMngrEx* undo = nullptr;  // the manager whose layer list follows the paper's
  std::unique_ptr<TRulerMngr> rulers = std::make_unique<TRulerMngr>();
  std::unique_ptr<CMaskMngr> masks = std::make_unique<CMaskMngr>(4);
  std::vector<std::pair<bool, bool>> turns;
  TPoint maskPos{0, 0};
};

class ComplexUndo : public ::testing::Test {
 protected:
  ComplexUndo() : m(*paper.list), um(&paper, &m, 8, 8, 32) {
    paper.undo = &um;
    setNotice(&quiet);
    m.setPaperSize(64, 48);
    m.SetLayerParamTable(0xC0000);
  }
  ~ComplexUndo() override { setNotice(nullptr); }

  int32_t add(int32_t at = -1, eLayerType t = ltRaster) {
    return m.insertLayer(at < 0 ? m.getLayerCount() : at, 64, 48, LM_STD, t, false, 255, true);
  }
  void addN(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(add(), i);
  }
  int32_t uid(int32_t i) const { return m.getLayer(i)->uniqueID; }
  // The record of the layer at i as the add command pushes it.
  bool pushAdded(int32_t i) {
    auto u = std::make_unique<SLayerAddedUndo>();
    u->layerId = uid(i);
    u->index = i;
    u->activeAfter = std::max(i - 1, 0);
    return um.pushUnit(m.getLayer(i), udcnComplexAddLayer, std::move(u), 0);
  }
  bool undo() { return m.doUndo(um, idx, ut, rect); }
  bool redo() { return m.doRedo(um, idx, ut, rect); }
  CUndoData* topUndo() {
    CUndoData* r = nullptr;
    um.getTopUndo(r);
    return r;
  }
  CUndoData* topRedo() {
    CUndoData* r = nullptr;
    um.getTopRedo(r);
    return r;
  }

  CQuietNotice quiet;
  CCanvasPaper paper;
  CLayerMngr& m;
  CUndoMngrEx um;
  int32_t idx = -1;
  udUpdateType ut = 0;
  sRect rect{};
};

TEST_F(ComplexUndo, DeletedTextLayerReturnsAtItsIndexWithItsTextBox) {
  ASSERT_EQ(add(), 0);
  ASSERT_EQ(add(1, ltText), 1);
  CLayerData* text = m.getLayer(1);
  text->FTextBox = {5, 6, 20, 10};
  auto u = std::make_unique<SLayerDeletedUndo>();
  SLayerDeletedUndo* held = u.get();
  u->layerId = text->uniqueID;
  u->index = 1;
  u->activeId = m.index2id(0);
  ASSERT_TRUE(um.pushUnit(text, udcnComplexDelLayer, std::move(u), 0));
  held->held = m.removeAt(1);  // the record holds it now
  EXPECT_GT(um.getUsedMemSize(), 0u);

  ASSERT_TRUE(undo());
  EXPECT_EQ(m.getLayer(1), text);
  EXPECT_FALSE(held->held);  // the list's again
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(rect, (sRect{5, 6, 25, 16}));

  ASSERT_TRUE(redo());
  EXPECT_EQ(m.getLayerCount(), 1);
  EXPECT_EQ(m.findLayer(text->uniqueID), -1);
  EXPECT_EQ(held->held.get(), text);
  EXPECT_EQ(idx, 0);
}

// An added copy is the list's while it is in it; undo takes whatever object carries its
// identifier into the record, and a record dropped undone frees it (the sanitizer build
// watches for double frees and leaks).
TEST_F(ComplexUndo, AddedCopyIsHeldOnlyWhileOutOfTheList) {
  addN(3);
  const int32_t id = uid(2);
  auto u = std::make_unique<SLayerAddedUndo>();
  SLayerAddedUndo* rec = u.get();
  u->layerId = id;
  u->index = 2;
  u->activeAfter = 1;
  ASSERT_TRUE(um.pushUnit(m.getLayer(2), udcnComplexDupLayer, std::move(u), 0));
  auto other = std::make_unique<CLayerData>(2, false);
  ASSERT_TRUE(other->createLayer(64, 48, 32, LM_STD, ltRaster));
  other->setUniqueID(id);
  CLayerData* now = other.get();
  (void)m.replaceLayerData(2, std::move(other));

  ASSERT_TRUE(undo());
  EXPECT_EQ(m.getLayerCount(), 2);
  EXPECT_EQ(rec->held.get(), now);
  EXPECT_EQ(idx, 1);
  ASSERT_TRUE(redo());
  EXPECT_EQ(m.getLayer(2), now);
  EXPECT_FALSE(rec->held);
  ASSERT_TRUE(undo());
  // A new step drops the redo side, and with it the copy.
  ASSERT_TRUE(pushAdded(1));
  EXPECT_FALSE(um.canRedo());
  EXPECT_EQ(m.findLayer(id), -1);
}

TEST_F(ComplexUndo, MoveExchangesTheRecordsIndexesEachWay) {
  addN(6);
  CLayerData* moved = m.getLayer(2);
  ASSERT_EQ(m.moveLayer(5, 2), 5);
  auto u = std::make_unique<SLayerMovedUndo>();
  SLayerMovedUndo* rec = u.get();
  u->layerId = moved->uniqueID;
  u->from = 2;
  u->to = 5;
  ASSERT_TRUE(um.pushUnit(moved, udcnComplexMoveLayer, std::move(u), 0));

  ASSERT_TRUE(undo());
  EXPECT_EQ(m.getLayer(2), moved);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(rec->from, 5);
  EXPECT_EQ(rec->to, 2);

  ASSERT_TRUE(redo());
  EXPECT_EQ(m.getLayer(5), moved);
  EXPECT_EQ(idx, 5);
  EXPECT_EQ(rec->from, 2);
}

TEST_F(ComplexUndo, MergeDownTradesTheMergedLayerWithTheTwo) {
  addN(3);
  CLayerData* lower = m.getLayer(1);
  CLayerData* upper = m.getLayer(2);
  const int32_t lowerId = lower->uniqueID, upperId = upper->uniqueID;
  // Merge 2 into 1: the merged layer replaces 1 under its identifier.
  std::unique_ptr<CLayerData> replaced;
  ASSERT_TRUE(m.bindLayer(1, 2, 0, true, &replaced));
  ASSERT_EQ(replaced.get(), lower);
  CLayerData* merged = m.getLayer(1);
  ASSERT_EQ(merged->uniqueID, lowerId);
  auto u = std::make_unique<CLayerMergeDownUnit::Undo>();
  CLayerMergeDownUnit::Undo* rec = u.get();
  u->upperAt = 2;
  u->upperId = upperId;
  u->lowerId = lowerId;
  u->lower = std::move(replaced);
  u->upper = m.removeAt(2);
  ASSERT_TRUE(um.pushUnit(merged, udcnComplexBindLayer, std::move(u), 0));

  ASSERT_TRUE(undo());
  ASSERT_EQ(m.getLayerCount(), 3);
  EXPECT_EQ(m.getLayer(1), lower);
  EXPECT_EQ(m.getLayer(2), upper);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(rec->lower.get(), merged);  // the merged layer waits in the record
  EXPECT_EQ(rec->upper, nullptr);

  ASSERT_TRUE(redo());
  ASSERT_EQ(m.getLayerCount(), 2);
  EXPECT_EQ(m.getLayer(1), merged);
  EXPECT_EQ(m.findLayer(lowerId), 1);
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(rec->lower.get(), lower);
  EXPECT_EQ(rec->upper.get(), upper);
}

// A visibility record trades every layer's flag with the list, however often it goes
// back and forth; a set's beginning follows its end and is left alone.
TEST_F(ComplexUndo, VisibilitySnapshotsTradeEveryLayersFlag) {
  addN(3);
  m.getLayer(1)->setVisible(false);
  auto snap = std::make_unique<SLayerListVisibleUndo>();
  ASSERT_TRUE(m.makeVisBackup(snap->shown));
  snap->count = m.getLayerCount();
  ASSERT_TRUE(um.pushUnit(m.getLayer(2), udcnComplexVisAllLayer, std::move(snap), 0, sBox{1, 2, 30, 40}));
  m.visAll(true);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(undo());
    EXPECT_FALSE(m.getLayer(1)->Visible());
    EXPECT_TRUE(m.getLayer(0)->Visible());
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(rect, (sRect{1, 2, 31, 42}));
    ASSERT_TRUE(redo());
    EXPECT_TRUE(m.getLayer(1)->Visible());
  }
  // The layer it names gone, the record cannot be applied.
  (void)m.popAt(2);
  EXPECT_FALSE(undo());
}

TEST_F(ComplexUndo, RestoreOfAVanishedLayerFailsAndClearsTheHistory) {
  addN(2);
  ASSERT_TRUE(pushAdded(1));
  ASSERT_TRUE(m.deleteLayer(1));  // gone behind the record's back
  EXPECT_FALSE(undo());
  EXPECT_EQ(quiet.last(), kUndoFailedText);
  EXPECT_FALSE(um.canUndo());
  EXPECT_FALSE(um.canRedo());
}

TEST_F(ComplexUndo, GroupLevelTablesBothWays) {
  addN(3);
  const uint8_t a[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) m.getLayer(i)->setGroupLevel(a[i]);
  auto u = std::make_unique<CLayerGroupLevelUnit::Undo>();
  u->layerId = uid(1);
  u->before = {0, 0, 0};
  u->after = {0, 1, 2};
  ASSERT_TRUE(um.pushUnit(m.getLayer(1), udcnComplexLayerGroup, std::move(u), 0));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(undo());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.getLayer(i)->groupLevel, 0) << i;
    EXPECT_EQ(idx, 1);
    ASSERT_TRUE(redo());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.getLayer(i)->groupLevel, a[i]) << i;
  }
}

TEST_F(ComplexUndo, SeveralDeletedLayersGoBackAtTheirIndexes) {
  addN(5);
  CLayerData* l1 = m.getLayer(1);
  CLayerData* l3 = m.getLayer(3);
  // Removed in descending order of their indexes; each keeps its former index.
  auto u = std::make_unique<SLayersInOutUndo>();
  u->entries = {m.removeAt(3).release(), m.removeAt(1).release()};
  u->out = true;
  u->activeIn = 2;
  u->activeOut = 0;
  m.renumberIndex();
  ASSERT_TRUE(um.pushUnit(m.getLayer(0), udcnComplexDeleteLayers, std::move(u), 0, sBox{0, 0, 10, 10}));
  ASSERT_TRUE(undo());
  ASSERT_EQ(m.getLayerCount(), 5);
  EXPECT_EQ(m.getLayer(1), l1);
  EXPECT_EQ(m.getLayer(3), l3);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(rect.x1, 10);  // the update box given with the push
  ASSERT_TRUE(redo());
  EXPECT_EQ(m.getLayerCount(), 3);
  EXPECT_EQ(m.findLayer(l1->uniqueID), -1);
  EXPECT_EQ(idx, 0);
}

TEST_F(ComplexUndo, WholeCanvasTurnGoesBackTheOtherWay) {
  addN(1);
  m.setPaperSize(64, 48);
  // Turned right with the rulers and everything: the record turns left first and holds
  // the rulers from before the turn.
  auto turn = std::make_unique<CCanvasTurnUnit::Undo>(false, CCanvasTurnUnit::withEverything);
  turn->box = {0, 0, 64, 48};
  auto held = std::make_unique<TRulerMngr>();
  TRulerMngr* const before = held.get();
  TRulerMngr* const after = paper.rulers.get();
  turn->rulers = std::move(held);
  ASSERT_TRUE(um.pushDocumentUnit(udcnComplexRot90AllWithAll, std::move(turn), 0, {0, 0, 64, 48}));
  idx = 7;
  ASSERT_TRUE(undo());
  ASSERT_EQ(paper.turns.size(), 1u);
  EXPECT_EQ(paper.turns[0], std::make_pair(false, true));  // back: to the left, masks too
  EXPECT_EQ(rect.x1, 48);                                  // width and height exchanged
  EXPECT_EQ(rect.y1, 64);
  EXPECT_EQ(paper.rulers.get(), before);
  EXPECT_EQ(idx, -1);  // names no layer: the caller keeps the active one
  ASSERT_TRUE(redo());
  EXPECT_TRUE(paper.turns[1].first);
  EXPECT_EQ(rect.x1, 64);
  EXPECT_EQ(paper.rulers.get(), after);
  ASSERT_TRUE(undo());
  EXPECT_FALSE(paper.turns[2].first);
  EXPECT_EQ(paper.rulers.get(), before);
}

TEST_F(ComplexUndo, ResizeTradesLayerListsAndShiftsMasksBack) {
  addN(1);
  CLayerMngr* before = &m;
  // The command builds a resized list (80 x 60, centred) and puts it in place.
  auto resized = std::make_unique<CLayerMngr>(24, 32);
  resized->setPaperSize(80, 60);
  ASSERT_GE(resized->insertLayer(0, 80, 60, LM_STD, ltRaster, false, 255, true), 0);
  CLayerMngr* after = resized.get();
  std::unique_ptr<CLayerMngr> old = paper.undoReplaceLayerMngr(80, 60, std::move(resized));
  um.replaceOwner(after);
  paper.undoMoveMask({8, 6});  // masks follow the centred placement
  auto u = std::make_unique<CCanvasSizeUndo>();
  u->layers = std::move(old);
  u->rulers = std::make_unique<TRulerMngr>();
  TRulerMngr* oldRulers = u->rulers.get();
  u->shift = {-8, -6};
  ASSERT_TRUE(um.pushUnit(after->getLayer(0), udcnComplexResize, std::move(u), 0, sBox{0, 0, 80, 60}));

  ASSERT_TRUE(after->doUndo(um, idx, ut, rect));
  EXPECT_EQ(paper.list.get(), before);
  EXPECT_EQ(um.owner(), before);
  EXPECT_EQ(paper.maskPos.x, 0);
  EXPECT_EQ(paper.maskPos.y, 0);
  EXPECT_EQ(paper.rulers.get(), oldRulers);

  ASSERT_TRUE(before->doRedo(um, idx, ut, rect));
  EXPECT_EQ(paper.list.get(), after);
  EXPECT_EQ(paper.maskPos.x, -8);
  EXPECT_EQ(paper.maskPos.y, -6);
}

// A set's run of entries leaves and returns as the same objects at the same place, and
// a new set gives its default name back while it is undone.
TEST_F(ComplexUndo, LayerSetAddedThenDeletedRoundTrips) {
  addN(2);
  ASSERT_EQ(m.InsertLayerSet(1, LM_STD, "set", 255, true), 2);
  CLayerData* begin = m.getLayer(1);
  CLayerData* end = m.getLayer(2);
  const int32_t sets = m.FTotalLayerset;
  auto added = std::make_unique<SLayerSetRunUndo>();
  added->endId = end->uniqueID;
  added->at = 1;
  added->activeOut = 0;
  added->named = true;
  ASSERT_TRUE(um.pushUnit(begin, udcnComplexAddLayerset, std::move(added), 0));
  ASSERT_TRUE(undo());
  EXPECT_EQ(m.getLayerCount(), 2);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(m.FTotalLayerset, sets - 1);
  ASSERT_TRUE(redo());
  ASSERT_EQ(m.getLayerCount(), 4);
  EXPECT_EQ(m.getLayer(1), begin);
  EXPECT_EQ(m.getLayer(2), end);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(m.FTotalLayerset, sets);

  // The set deleted: its entries, in order, go to the record.
  auto removed = std::make_unique<SLayerSetRunUndo>();
  SLayerSetRunUndo* kept = removed.get();
  removed->endId = end->uniqueID;
  removed->at = 1;
  removed->activeOut = 0;
  ASSERT_TRUE(um.pushUnit(end, udcnComplexDeleteLayerset, std::move(removed), 0));
  for (int32_t k = 2; k >= 1; --k) kept->held.insert(kept->held.begin(), m.removeAt(k));
  EXPECT_GT(um.getUsedMemSize(), 0u);
  ASSERT_TRUE(undo());
  ASSERT_EQ(m.getLayerCount(), 4);
  EXPECT_EQ(m.getLayer(1), begin);
  EXPECT_EQ(m.getLayer(2), end);
  EXPECT_EQ(idx, 2);
  ASSERT_TRUE(redo());
  EXPECT_EQ(m.getLayerCount(), 2);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(m.FTotalLayerset, sets);
  // Dropped while the set is out: the record frees both entries (the sanitizer build
  // watches for leaks).
  um.cleanAll();
}

TEST_F(ComplexUndo, SplitTradesTheSourceAlphaWithTheRecord) {
  addN(1);
  CLayerData* src = m.getLayer(0);
  src->GetImage(0)->setAlphaAll(255);
  // The cut: a new layer over the selected part, the source made transparent there.
  ASSERT_EQ(add(1), 1);
  CLayerData* part = m.getLayer(1);
  auto u = std::make_unique<SLayerSplitUndo>();
  ASSERT_TRUE(allocByteImage(u->alpha, 64, 48));
  std::fill_n(u->alpha.data, 64 * 48, uint8_t(255));
  u->sourceId = src->uniqueID;
  u->addedId = part->uniqueID;
  u->addedAt = 1;
  sBox cut{8, 8, 16, 16};
  src->GetImage(0)->setAlpha(cut, 0);
  ASSERT_TRUE(um.pushUnit(src, udcnComplexSplitWithMask, std::move(u), 0, sBox{0, 0, 64, 48}));
  // The memory report counts the saved alpha plane (64 x 48) while the split-off layer
  // lies in the document, and the layer as well while the record holds it.
  EXPECT_EQ(topUndo()->getUsedMemSize(), uint64_t(64 * 48));

  ASSERT_TRUE(undo());
  EXPECT_EQ(m.getLayerCount(), 1);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(src->GetImage(0)->getColor(10, 10) >> 24, 255u);
  EXPECT_EQ(topRedo()->getUsedMemSize(), uint64_t(64 * 48) + part->calcMemSize());
  ASSERT_TRUE(redo());
  EXPECT_EQ(m.getLayer(1), part);
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(src->GetImage(0)->getColor(10, 10) >> 24, 0u);
  EXPECT_EQ(src->GetImage(0)->getColor(40, 10) >> 24, 255u);
}

TEST_F(ComplexUndo, CropMovesMasksByItsOrigin) {
  addN(1);
  CLayerMngr* before = &m;
  auto cropped = std::make_unique<CLayerMngr>(24, 32);
  ASSERT_GE(cropped->insertLayer(0, 40, 30, LM_STD, ltRaster, false, 255, true), 0);
  CLayerMngr* after = cropped.get();
  auto u = std::make_unique<CCanvasSizeUndo>();
  u->layers = paper.undoReplaceLayerMngr(40, 30, std::move(cropped));
  um.replaceOwner(after);
  paper.undoMoveMask({-10, -5});
  u->shift = {10, 5};
  ASSERT_TRUE(um.pushUnit(after->getLayer(0), udcnComplexCrop, std::move(u), 0, sBox{0, 0, 40, 30}));
  ASSERT_TRUE(after->doUndo(um, idx, ut, rect));
  EXPECT_EQ(paper.list.get(), before);
  EXPECT_EQ(paper.maskPos.x, 0);
  EXPECT_EQ(paper.maskPos.y, 0);
  ASSERT_TRUE(before->doRedo(um, idx, ut, rect));
  EXPECT_EQ(paper.list.get(), after);
  EXPECT_EQ(paper.maskPos.x, 10);
  EXPECT_EQ(paper.maskPos.y, 5);
}

TEST_F(ComplexUndo, LayerOrderByIdentifiersBothWays) {
  addN(3);
  const int32_t a = uid(0), b = uid(1), c = uid(2);
  ASSERT_EQ(m.moveLayer(0, 2), 0);  // now c, a, b
  auto u = std::make_unique<SLayerOrderUndo>();
  u->ids = {a, b, c};
  u->noted = 2;
  ASSERT_TRUE(um.pushUnit(m.getLayer(0), udcnComplexInsertLayers, std::move(u), 0, sBox{0, 0, 64, 48}));
  ASSERT_TRUE(undo());
  EXPECT_EQ(uid(0), a);
  EXPECT_EQ(uid(1), b);
  EXPECT_EQ(uid(2), c);
  EXPECT_EQ(idx, 2);
  ASSERT_TRUE(redo());
  EXPECT_EQ(uid(0), c);
  EXPECT_EQ(uid(1), a);
  EXPECT_EQ(idx, 0);  // c's place in the order put back
}

}  // namespace

TEST(ComplexUndoClip, ClippingGroupMergeTradesTheMembersWithTheBase) {
  CQuietNotice quiet;
  setNotice(&quiet);
  {
    CCanvasPaper paper;
    CLayerMngr& m = *paper.list;
    m.setPaperSize(64, 48);
    m.SetLayerParamTable(0xC0000);
    CUndoMngrEx um(&paper, &m, 8, 8, 32);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(m.insertLayer(i, 64, 48, LM_STD, ltRaster, false, 255, true), i);
    CLayerData* const base = m.getLayer(1);
    CLayerData* const c1 = m.getLayer(2);
    CLayerData* const c2 = m.getLayer(3);
    // The group 1..3 merged into one layer at 1.
    auto u = std::make_unique<CClipGroupBindUnit::Undo>();
    CClipGroupBindUnit::Undo* rec = u.get();
    u->at = 1;
    u->count = 3;
    u->undoActive = 3;
    u->ex = true;
    for (int32_t k = 3; k >= 1; --k) u->entries.insert(u->entries.begin(), m.removeAt(k));
    ASSERT_GE(m.insertLayer(1, 64, 48, LM_STD, ltRaster, false, 255, true), 0);
    CLayerData* const merged = m.getLayer(1);
    ASSERT_TRUE(um.pushUnit(merged, udcnComplexBindClippingGroupEx, std::move(u), 0));

    int32_t idx = -1;
    udUpdateType ut = 0;
    sRect rect{};
    ASSERT_TRUE(m.doUndo(um, idx, ut, rect));
    ASSERT_EQ(m.getLayerCount(), 4);
    EXPECT_EQ(m.getLayer(1), base);
    EXPECT_EQ(m.getLayer(2), c1);
    EXPECT_EQ(m.getLayer(3), c2);
    EXPECT_EQ(idx, 3);
    EXPECT_TRUE(rec->entries.empty());
    EXPECT_EQ(rec->merged.get(), merged);

    ASSERT_TRUE(m.doRedo(um, idx, ut, rect));
    ASSERT_EQ(m.getLayerCount(), 2);
    EXPECT_EQ(m.getLayer(1), merged);
    EXPECT_EQ(idx, 1);
    ASSERT_EQ(rec->entries.size(), 3u);
    EXPECT_EQ(rec->entries[0].get(), base);
    EXPECT_EQ(rec->entries[2].get(), c2);
  }
  setNotice(nullptr);
}

}  // namespace zvt_document_undo_complex_test
