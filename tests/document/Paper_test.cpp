// The document object: creation defaults, versions, the active layer and the paper size.
#include "document/Paper.h"

#include <gtest/gtest.h>

using namespace zv;

TEST(PaperCore, NewPaperDefaults) {
  TPaper p(nullptr, 64, 64);
  EXPECT_EQ(p.CanvasColor(), 0xFFFFFFu);
  EXPECT_EQ(p.LayerBindVersion(), 0xC0000u);
  EXPECT_EQ(p.getActPaintLevel(), PAINT_LEVEL_zV6);
  EXPECT_EQ(p.EditMode(), emLayerImage);
  EXPECT_EQ(p.getLayerCount(), 0);
  EXPECT_FALSE(p.Ready());
  EXPECT_TRUE(p.isUsingNewUndo());
  ASSERT_NE(p.__getEventMngr(), nullptr);
  EXPECT_TRUE(p.__getEventMngr()->isRecording());
  EXPECT_NE(p.__getRulerMngr(), nullptr);
  EXPECT_NE(p.__getMaskMngr(), nullptr);
}

TEST(PaperCore, ResizeGivesHalvedLevelsAndBands) {
  TPaper p(nullptr, 64, 64);
  p.changePaperSize(p.FlowImage(), 1000, 700);
  const int32_t w[] = {1000, 500, 250, 125, 63}, h[] = {700, 350, 175, 88, 44};
  for (int k = 0; k < kMergedLevels; ++k) {
    EXPECT_EQ(p.GetMergedImage(k)->width(), w[k]) << k;
    EXPECT_EQ(p.GetMergedImage(k)->height(), h[k]) << k;
  }
}

TEST(PaperCore, CanvasVisibilityOnlyWithWhiteCanvas) {
  TPaper p(nullptr, 64, 64);
  p.changePaperColor(0x123456);
  EXPECT_FALSE(p.switchVisCanvasColor(false, true, false, false));
  EXPECT_TRUE(p.isVisCanvasColor());
  EXPECT_FALSE(p.isVisBGPattern());
  p.changePaperColor(0xFFFFFF);
  EXPECT_FALSE(p.switchVisCanvasColor(true, false, false, false));  // unchanged
  EXPECT_TRUE(p.switchVisCanvasColor(false, true, false, false));
  EXPECT_FALSE(p.isVisCanvasColor());
}
