// The document object: creation defaults, versions, the active layer and the paper size.
#include "document/Paper.h"

#include <gtest/gtest.h>

namespace zvt_document_Paper_test {

using namespace zv;

TEST(PaperCore, NewPaperDefaults) {
  TPaper p(nullptr, 64, 64);
  EXPECT_EQ(p.CanvasColor(), 0xFFFFFFu);
  EXPECT_EQ(p.LayerBindVersion(), 0xC0000u);
  EXPECT_EQ(p.getActPaintLevel(), PAINT_LEVEL_zV6);
  EXPECT_EQ(p.EditMode(), emLayerImage);
  EXPECT_EQ(p.getLayerCount(), 0);
  // Giving the constructor a size is not enough to make a paper ready.
  EXPECT_FALSE(p.Ready());
  EXPECT_TRUE(p.isUsingNewUndo());
  ASSERT_NE(p.getEventRecorder(), nullptr);
  EXPECT_TRUE(p.getEventRecorder()->isRecording());
  EXPECT_NE(p.getRulerMngr(), nullptr);
  EXPECT_NE(p.getMaskMngr(), nullptr);
  EXPECT_EQ(p.CtmTextEditor(), nullptr);
  EXPECT_FALSE(p.hasCustomTextEditor());
  EXPECT_FALSE(p.isMaskEnable());
  // One call both enables the selection and shows it, though no mask has been given to the paper
  // here.
  p.EnableSelection();
  EXPECT_TRUE(p.isMaskEnable());
  EXPECT_TRUE(p.isMaskVisible());
}

TEST(PaperCore, ResizeGivesHalvedLevelsAndBands) {
  TPaper p(nullptr, 64, 64);
  p.changePaperSize(p.FlowImage(), 1000, 700);
  // Each level halves the one before and rounds odd sides up: 125 gives 63 and 175 gives 88, where
  // cutting off would give 62 and 87.
  const int32_t w[] = {1000, 500, 250, 125, 63}, h[] = {700, 350, 175, 88, 44};
  for (int k = 0; k < kMergedLevels; ++k) {
    EXPECT_EQ(p.GetMergedImage(k)->width(), w[k]) << k;
    EXPECT_EQ(p.GetMergedImage(k)->height(), h[k]) << k;
  }
}

TEST(PaperCore, CanvasVisibilityOnlyWithWhiteCanvas) {
  TPaper p(nullptr, 64, 64);
  p.changePaperColor(0x123456);
  // The same request succeeds below once the canvas is white, so the colour alone refuses it here,
  // and both flags must stay as they were.
  EXPECT_FALSE(p.switchVisCanvasColor(false, true, false, false));
  EXPECT_TRUE(p.isVisCanvasColor());
  EXPECT_FALSE(p.isVisBGPattern());
  p.changePaperColor(0xFFFFFF);
  // False also means that nothing changed: the canvas colour is already shown and the pattern
  // already off.
  EXPECT_FALSE(p.switchVisCanvasColor(true, false, false, false));  // unchanged
  EXPECT_TRUE(p.switchVisCanvasColor(false, true, false, false));
  EXPECT_FALSE(p.isVisCanvasColor());
}

// Layer 0 opaque; a hidden set (1 .. 3) holding an opaque layer; layer 4 opaque and
// clipped to the set. The clipped layer shows nothing, so the pick is layer 0.
TEST(PaperCore, TopLayerPickSkipsTheClippingMembersOfAHiddenSet) {
  TPaper p(nullptr, 64, 64);
  p.changePaperSize(nullptr, 32, 32);
  CLayerMngr& m = *p.getLayerMngr();
  auto opaque = [&](int32_t at) {
    const int32_t i = m.insertLayer(at, 32, 32, LM_STD, false, 255, true);
    sBox b{0, 0, 32, 32};
    m.getLayer(i)->imageTC->maskImage(b, 0xFFFFFFFFu, 0xFF336699u);
    return i;
  };
  ASSERT_EQ(opaque(0), 0);
  // The returned index is that of the set's end entry, so inserting there puts a layer inside the
  // set and pushes the end up by one.
  const int32_t e = m.InsertLayerSet(1, LM_STD, "set", 255, false);
  ASSERT_EQ(e, 2);
  ASSERT_EQ(opaque(e), 2);  // inside the set, which now ends at 3
  ASSERT_EQ(m.getLayer(3)->layerType(), ltSetEnd);
  const int32_t top = opaque(4);
  m.getLayer(top)->ChangeUnderLyrClip(true);
  EXPECT_EQ(p.getTopLevelLayerIndex(5, 5), 0);
  // The set's visibility is held by its end entry. Showing it is the only change between the two
  // picks, so the clipped layer 4 now wins over layer 0.
  m.getLayer(3)->setVisible(true);
  EXPECT_EQ(p.getTopLevelLayerIndex(5, 5), 4);
}

}  // namespace zvt_document_Paper_test
