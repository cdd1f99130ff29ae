// The undo list and the base manager: capacity and trimming, push, undo and redo
// of image records, copies.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "ZvTest.h"
#include "document/undo/undoList.h"
#include "platform/Notice.h"
#include "undoDoubles.h"

namespace zvt_document_undo_list_test {

namespace {

using namespace zv;
using namespace undotest;

// Builds a record that carries its tag in layerIdx, so a test can tell later which records a list
// kept and in what order.
std::unique_ptr<CUndoData> tagged(int32_t tag) {
  auto r = std::make_unique<CUndoData>(tag);
  r->layerIdx = tag;
  return r;
}

// Reads from index 0, which is the top of the list, so the newest record's tag comes first.
std::vector<int32_t> tags(const CUndoList& l) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < l.count(); ++i) v.push_back(l.getAt(i)->layerIdx);
  return v;
}

TEST(UndoList, FullListDropsItsBottomUnlessItMayGrow) {
  CUndoList fixed(2, false);
  EXPECT_EQ(fixed.capacity(), 4);
  // Six records go into four places: the fifth push drops 1 and the sixth drops 2, which leaves 6,
  // 5, 4, 3 from the top.
  for (int32_t i = 1; i <= 6; ++i) fixed.addTop(tagged(i));
  EXPECT_EQ(tags(fixed), (std::vector<int32_t>{6, 5, 4, 3}));

  CUndoList growing(2, true);
  for (int32_t i = 1; i <= 6; ++i) growing.addTop(tagged(i));
  EXPECT_EQ(growing.count(), 6);

  auto top = fixed.popAt(0);
  EXPECT_EQ(top->layerIdx, 6);
  EXPECT_EQ(tags(fixed), (std::vector<int32_t>{5, 4, 3}));
  // Three records are left after the pop, so the valid indexes are 0 to 2 and 3 is the first one
  // past the end.
  EXPECT_FALSE(fixed.deleteAt(3));
  EXPECT_FALSE(fixed.deleteAt(-1));
  // Takes away record 3 and leaves 5 and 4, which is why deleteAll then reports 2.
  EXPECT_TRUE(fixed.deleteBottom());
  EXPECT_EQ(fixed.deleteAll(), 2);
  EXPECT_FALSE(fixed.deleteBottom());
  EXPECT_EQ(fixed.popAt(0), nullptr);
}

std::vector<CBlockVMTC*> levelsOf(FakeLayer& l) {
  return levelPointers(l.images);
}

TEST(UndoMngr, LimitsKeepTheNewestRecords) {
  FakeLayer layer(0, 1, 100, 70);
  CUndoMngr um(2, 2);
  EXPECT_EQ(um.undos().capacity(), 4);
  // The list has room for four records, yet only 4 and 3 remain: the manager trims to its own
  // limit of 2 before the list's capacity matters.
  for (int32_t i = 0; i < 5; ++i) {
    sBox box{0, 0, 10, 10};
    ASSERT_TRUE(um.pushUndo(i, 1, levelsOf(layer), box, 0));
  }
  EXPECT_EQ(tags(um.undos()), (std::vector<int32_t>{4, 3}));

  // An undo limit of 0 turns the manager off even though the redo limit is 8.
  CUndoMngr off(0, 8);
  sBox box{0, 0, 10, 10};
  EXPECT_FALSE(off.isUndoEnable());
  EXPECT_FALSE(off.pushUndo(0, 1, levelsOf(layer), box, 0));
  EXPECT_EQ(off.getUndoCnt(), 0);
}

TEST(UndoMngr, UndoAndRedoExchangeTheLayerBlocksExactly) {
  zvtest::TestRng rng(8);
  FakeLayer layer(0, 1, 100, 70);
  layer.paint({0, 0, 100, 70}, rng);
  std::vector<std::vector<uint32_t>> before;
  for (auto& l : layer.images) before.push_back(pixels(*l));

  CUndoMngr um(8, 8);
  // The box spans x 40 to 70 and y 20 to 50. The push widens it in place to whole 32-pixel blocks,
  // x 32 to 96 and y 0 to 64, hence {32, 0, 64, 64}.
  sBox box{40, 20, 30, 30};
  ASSERT_TRUE(um.pushUndo(0, 1, levelsOf(layer), box, udcnImageStroke, 6));
  EXPECT_EQ(box, (sBox{32, 0, 64, 64}));
  // This paint covers x 35 to 85 and y 5 to 55, inside the widened box though outside the
  // requested one, so the record can still restore every pixel it changes.
  layer.paint({35, 5, 50, 50}, rng);
  std::vector<std::vector<uint32_t>> after;
  for (auto& l : layer.images) after.push_back(pixels(*l));

  sBox out{};
  ASSERT_TRUE(um.popUndo(VMTCLevels(levelsOf(layer)), out));
  EXPECT_EQ(out, (sBox{32, 0, 64, 64}));
  EXPECT_EQ(um.lastEditMode(), 6);
  for (size_t k = 0; k < layer.images.size(); ++k) EXPECT_EQ(pixels(*layer.images[k]), before[k]) << k;
  EXPECT_EQ(um.getRedoCnt(), 1);
  ASSERT_TRUE(um.popRedo(VMTCLevels(levelsOf(layer)), out));
  for (size_t k = 0; k < layer.images.size(); ++k) EXPECT_EQ(pixels(*layer.images[k]), after[k]) << k;
  EXPECT_EQ(um.getUndoCnt(), 1);
  EXPECT_EQ(um.getRedoCnt(), 0);

  // A new push after an undo discards the redo record.
  ASSERT_TRUE(um.popUndo(VMTCLevels(levelsOf(layer)), out));
  // The undo just above left a redo record, so canRedo can only turn false through this push.
  sBox again{0, 0, 8, 8};
  ASSERT_TRUE(um.pushUndo(0, 1, levelsOf(layer), again, 0));
  EXPECT_FALSE(um.canRedo());
  EXPECT_FALSE(um.popRedo(VMTCLevels(levelsOf(layer)), out));
}

TEST(UndoMngr, CopyHoldsIndependentRecordsInOrder) {
  zvtest::TestRng rng(9);
  FakeLayer layer(0, 1, 64, 64);
  layer.paint({0, 0, 64, 64}, rng);
  CUndoMngr um(8, 8);
  for (int32_t i = 0; i < 3; ++i) {
    sBox box{0, 0, 32, 32};
    ASSERT_TRUE(um.pushUndo(i, 1, levelsOf(layer), box, 0));
  }
  sBox out{};
  ASSERT_TRUE(um.popUndo(VMTCLevels(levelsOf(layer)), out));

  // The copy starts with smaller limits than its source and has to take over the source's capacity
  // along with two undo records and one redo record.
  CUndoMngr dup(1, 1);
  ASSERT_TRUE(dup.copy(um));
  EXPECT_EQ(dup.getUndoCnt(), 2);
  EXPECT_EQ(dup.getRedoCnt(), 1);
  EXPECT_EQ(dup.undos().capacity(), um.undos().capacity());
  // The cast to a reference throws if the top record's unit is not a layer image, so a wrong kind
  // of record cannot pass unnoticed.
  auto level0 = [](const CUndoMngr& m) -> CBlockVMTC& {
    return *dynamic_cast<SLayerImageUndo&>(*m.undos().getAt(0)->unit).blocks.levels[0];
  };
  const auto saved = pixels(level0(dup));
  // Writes into the source's saved blocks; the copy's pixels would change too if both managers
  // shared them.
  level0(um).setPixel(1, 1, 0x01020304);
  EXPECT_EQ(pixels(level0(dup)), saved);
  EXPECT_EQ(dup.undos().getAt(0)->layerIdx, -1);  // indexes are not copied
}

// In a child process whose address space is nearly used up, the blocks of a large
// box cannot all be copied: the push must say so and keep nothing, and the redo
// record stays.
void pushUnderTightMemory() {
  zvtest::TestRng rng(2);
  FakeLayer layer(0, 1, 1024, 1024);
  layer.paint({0, 0, 1024, 1024}, rng);
  CUndoMngr um(8, 8);
  sBox small{0, 0, 32, 32};
  sBox out{};
  // Everything that needs memory to succeed runs before the limit is set, and the undo leaves the
  // one redo record checked at the end. Exit code 2 marks a failed preparation, apart from code 1
  // for a failed check.
  if (!um.pushUndo(0, 1, levelsOf(layer), small, 0) || !um.popUndo(VMTCLevels(levelsOf(layer)), out))
    std::exit(2);
  CQuietNotice quiet;
  setNotice(&quiet);
  long pages = 0;
  // The first number in statm is the size of the process's address space in pages, the same
  // quantity that RLIMIT_AS bounds.
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  rlimit old;
  getrlimit(RLIMIT_AS, &old);
  const rlimit lim{rlim_t(pages) * 4096 + (3u << 20), old.rlim_max};  // 3 MiB to spare; the blocks need 5
  setrlimit(RLIMIT_AS, &lim);
  sBox all{0, 0, 1024, 1024};
  const bool pushed = um.pushUndo(0, 1, levelsOf(layer), all, 0);
  // A push that succeeds discards the redo record, so a count of 1 shows that the refused push
  // gave up before touching the history.
  const bool ok =
      !pushed && um.getUndoCnt() == 0 && um.getRedoCnt() == 1 && quiet.last() == kUndoOutOfMemoryText;
  // The exit code is what the parent test checks. std::exit does not destroy local objects, so the
  // notice set above stays valid during the shutdown.
  std::exit(ok ? 0 : 1);
}

TEST(UndoMngr, PushThatRunsOutOfMemoryWarnsAndKeepsNothing) {
  if (zvtest::sanitized()) GTEST_SKIP() << "address-space limits do not mix with the sanitizers' shadow memory";
  // A forked child inherits the free heap that earlier tests left, and the blocks
  // may fit in it without growing the address space; a fresh process has none.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(pushUnderTightMemory(), testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace zvt_document_undo_list_test
