#include "events/evntRecorder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FakeEventSource.h"
#include "files/ChunkUtil.h"
#include "pixels/lh5.h"

using namespace zv;
using zvtest::heads;
using zvtest::walk;

namespace {

struct RecorderTest : ::testing::Test {
  zvtest::FakeEventSource src;
  CEventRecorder rec{nullptr};
  void SetUp() override { ASSERT_TRUE(rec.startRecording(&src, 8, 8)); }

  std::string lastEvent() {
    const uint32_t s = rec.ring()->getTopValue();
    return heads(walk(rec, s));
  }
  void stroke(int points) {
    ASSERT_TRUE(rec.pushEventStrokeBegin(0, 0, 0.5f));
    for (int i = 1; i < points; ++i) ASSERT_TRUE(rec.pushEventStrokeAdd(float(i), float(i), 0.5f));
    ASSERT_TRUE(rec.pushEventStrokeEnd());
  }
};

}  // namespace

TEST_F(RecorderTest, UnchangedStatusIsWrittenOnceButTheTargetEveryTime) {
  ASSERT_TRUE(rec.pushEventPaperColor(0xFFFFFF));
  // The control status written when recording started belongs to the first event.
  EXPECT_EQ(lastEvent(), "0,0 0,2 0,3 0,6 0,4 0,5 0,9 0,12 2,1 ");
  ASSERT_TRUE(rec.pushEventLayerCmd(1, 0, 2));
  EXPECT_EQ(lastEvent(), "0,9 4,2 ");
  src.canvas = 0x00FF00;
  ASSERT_TRUE(rec.pushEventLayerCmd(1, 0, 2));
  EXPECT_EQ(lastEvent(), "0,2 0,9 4,2 ");
}

TEST_F(RecorderTest, PaperStatusFollowsEveryChange) {
  ASSERT_TRUE(rec.pushEventGlobalCmd(4));
  EXPECT_EQ(lastEvent().find("0,1 "), std::string::npos);  // all zero in a new recording
  src.paper.layerBindVersion = 0x70000;
  ASSERT_TRUE(rec.pushEventGlobalCmd(4));
  EXPECT_EQ(lastEvent(), "0,1 0,9 2,4 ");
  src.paper.layerBindVersion = 0xB0000;
  ASSERT_TRUE(rec.pushEventGlobalCmd(4));
  EXPECT_EQ(lastEvent(), "0,1 0,9 2,4 ");
  ASSERT_TRUE(rec.pushEventGlobalCmd(4));
  EXPECT_EQ(lastEvent(), "0,9 2,4 ");
  // Taking back the event that carried it makes the next operation carry it again.
  src.paper.shapeRenderVersion = 3;
  ASSERT_TRUE(rec.pushEventGlobalCmd(4));
  ASSERT_TRUE(rec.undoEvent());
  ASSERT_TRUE(rec.pushEventGlobalCmd(4));
  EXPECT_EQ(lastEvent(), "0,1 0,9 2,4 ");
}

TEST_F(RecorderTest, StrokesGoSixteenPointsToAPacket) {
  struct Case {
    int points;
    const char* tail;
  } cases[] = {{1, "82,0 18,1 "}, {16, "82,0 18,16 "}, {17, "82,0 17,16 18,1 "}, {33, "82,0 17,16 17,16 18,1 "}};
  for (const auto& c : cases) {
    stroke(c.points);
    const std::string ev = lastEvent();
    EXPECT_EQ(ev.substr(ev.size() - std::strlen(c.tail)), c.tail) << c.points;
    EXPECT_FALSE(rec.isStroking());
    EXPECT_EQ(rec.StrokeCount(), 0u);
  }
  // The 33 points come back in order.
  auto ps = walk(rec, rec.ring()->getTopValue());
  std::vector<SEvStrokePoint> pts;
  for (const auto& p : ps) {
    if (p.group != 17 && p.group != 18) continue;
    std::vector<SEvStrokePoint> chunk(p.code);
    if (p.code) rec.readData(p.pos + 2, chunk.data(), p.length);
    pts.insert(pts.end(), chunk.begin(), chunk.end());
  }
  ASSERT_EQ(pts.size(), 33u);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(pts[i].x, float(i));
}

TEST_F(RecorderTest, StrokeBeginByPaintLevel) {
  src.level = PAINT_LEVEL_zV4;
  stroke(2);
  EXPECT_NE(lastEvent().find("0,16 0,48 0,52 0,53 0,56 0,57 0,58 0,60 48,0 18,2"), std::string::npos) << lastEvent();
  src.level = PAINT_LEVEL_zV5;
  src.shape = true;
  stroke(2);
  EXPECT_NE(lastEvent().find("0,64 0,65 0,66 0,67 0,68 0,69 0,70 0,71 81,0 18,2"), std::string::npos) << lastEvent();
  src.level = PAINT_LEVEL_zV2;
  src.shape = false;
  stroke(1);
  EXPECT_NE(lastEvent().find("0,13 0,17 0,18 23,0 18,1"), std::string::npos) << lastEvent();
  src.level = PAINT_LEVEL_zV1;
  EXPECT_FALSE(rec.pushEventStrokeBegin(0, 0, 1));
}

TEST_F(RecorderTest, BrushStatusWritesOnlyChangedFields) {
  stroke(1);
  const std::string first = lastEvent();
  EXPECT_NE(first.find("0,144 0,145 "), std::string::npos);
  EXPECT_EQ(first.find("0,164 "), std::string::npos);  // spray biplane is never recorded
  src.brush.diameter = 12;
  src.seed = 99;
  src.brush.antiAlias = 7;  // still true: a flag compares by its truth
  stroke(1);
  EXPECT_EQ(lastEvent(), "0,9 0,145 0,178 82,0 18,1 ");
  // Flags that are written as -1/0.
  auto ps = walk(rec);
  for (const auto& p : ps)
    if (p.group == 0 && p.code == 153) {
      int32_t v = 0;
      rec.readData(p.pos + 2, &v, 4);
      EXPECT_EQ(v, -1);
    }
}

TEST_F(RecorderTest, UndoAndRedoMoveThroughTheStream) {
  stroke(3);
  const uint32_t afterFirst = rec.DataLength();
  stroke(3);
  const uint32_t afterSecond = rec.DataLength();
  EXPECT_EQ(rec.getUndoCnt(), 2);
  EXPECT_EQ(rec.getRedoCnt(), 0);
  ASSERT_TRUE(rec.undoEvent());
  EXPECT_EQ(rec.DataLength(), afterFirst);
  EXPECT_EQ(rec.getRedoCnt(), 1);
  ASSERT_TRUE(rec.redoEvent());
  EXPECT_EQ(rec.DataLength(), afterSecond);
  EXPECT_EQ(rec.getRedoCnt(), 0);
  EXPECT_FALSE(rec.redoEvent());
  ASSERT_TRUE(rec.undoEvent());
  ASSERT_TRUE(rec.undoEvent());
  EXPECT_EQ(rec.EventCount(), 0u);
  EXPECT_FALSE(rec.undoEvent());
  EXPECT_EQ(rec.getRedoCnt(), 2);
  // Drawing again after undo writes the pen status again and ends redo.
  stroke(3);
  EXPECT_NE(lastEvent().find("0,144 "), std::string::npos);
  EXPECT_EQ(rec.getRedoCnt(), 0);
  EXPECT_FALSE(rec.redoEvent());
  EXPECT_EQ(rec.DataLength(), afterFirst);
  const std::string all = heads(walk(rec));
  EXPECT_EQ(all.find("82,0"), all.rfind("82,0"));  // one stroke left
}

TEST_F(RecorderTest, ClearUndoKeepsBackEntriesAndEndsRedo) {
  stroke(1);
  stroke(1);
  ASSERT_TRUE(rec.undoEvent());
  const int32_t undo = rec.getUndoCnt();
  EXPECT_TRUE(rec.clearUndo());
  EXPECT_EQ(rec.getUndoCnt(), undo);
  EXPECT_EQ(rec.getRedoCnt(), 0);
  EXPECT_FALSE(rec.clearRedo());
}

TEST_F(RecorderTest, GradientIsStoredOncePerChangeAndAlwaysBeforeAGradientFill) {
  src.gradient.slotImage.assign(10, 3);
  ASSERT_TRUE(rec.pushEventFillCmd(0, 0, 0, 0, 5, 5, 2));
  EXPECT_NE(lastEvent().find("0,40 6,2"), std::string::npos) << lastEvent();
  ASSERT_TRUE(rec.pushEventFillCmd(0, 0, 0, 0, 5, 5, 2));
  EXPECT_EQ(lastEvent().find("0,40"), std::string::npos);
  src.grad = true;
  src.gradient.repCnt = 3;
  ASSERT_TRUE(rec.pushEventLayerCmd(0, 0, 1));
  EXPECT_NE(lastEvent().find("0,12 0,40 4,1"), std::string::npos) << lastEvent();
}

TEST_F(RecorderTest, OperationsRefuseCodesOutsideTheirList) {
  const uint32_t len = rec.DataLength();
  EXPECT_FALSE(rec.pushEventLayerCmd(0, 0, 6));
  EXPECT_FALSE(rec.pushEventSelectCmd(0, 0, 7));
  EXPECT_FALSE(rec.pushEventFilter0(0, 0, 2));
  EXPECT_FALSE(rec.pushEventGlobalCmd(0));  // (2, 0) carries 16 bytes, not none
  EXPECT_FALSE(rec.pushEventGlobalVis(0, 0, 30));
  EXPECT_EQ(rec.DataLength(), len);
  ASSERT_TRUE(rec.pushEventLayerName(2, u"Ink"));
  auto ps = walk(rec, rec.ring()->getTopValue());
  EXPECT_EQ(ps.back().length, 4u + 8);
}

TEST_F(RecorderTest, BeginAndEnd) {
  ASSERT_TRUE(rec.pushEventBegin());
  EXPECT_EQ(lastEvent(), "0,0 0,2 0,3 0,6 0,4 0,5 0,9 0,12 1,17 2,254 ");
  ASSERT_TRUE(rec.pushEventFin());
  EXPECT_EQ(rec.Status(), esEnd);
  EXPECT_FALSE(rec.pushEventGlobalCmd(4));
  EXPECT_TRUE(rec.removeEventFin());
  EXPECT_TRUE(rec.pushEventGlobalCmd(4));
}

TEST_F(RecorderTest, NibImagesAreStoredOncePerSerialAndAgainAfterUndo) {
  stroke(1);
  EXPECT_EQ(lastEvent().find("0,179"), std::string::npos);  // no nib selected: no nib record at all
  src.hasNib = true;
  src.nib.serial = 5;
  src.nib.width = 16;
  src.nib.height = 8;
  for (int i = 0; i < 128; ++i) src.nib.pixels.push_back(uint8_t(i * 2));
  stroke(1);
  EXPECT_NE(lastEvent().find("0,179 82,0"), std::string::npos) << lastEvent();
  EXPECT_TRUE(rec.nibStored(5));
  src.brush.diameter = 3;
  stroke(1);
  EXPECT_EQ(lastEvent(), "0,9 0,145 82,0 18,1 ");  // the identity is cached too
  src.nib.zoom = 50;
  stroke(1);
  EXPECT_EQ(lastEvent(), "0,9 0,180 82,0 18,1 ");
  ASSERT_TRUE(rec.undoEvent());
  ASSERT_TRUE(rec.undoEvent());
  ASSERT_TRUE(rec.undoEvent());
  EXPECT_FALSE(rec.nibStored(5));
  stroke(1);
  EXPECT_NE(lastEvent().find("0,179 82,0"), std::string::npos) << lastEvent();
  // The stored image decodes back to the nib.
  for (const auto& p : walk(rec, rec.ring()->getTopValue()))
    if (p.group == 0 && p.code == 179) {
      std::vector<uint8_t> all(p.length);
      rec.readData(p.pos + 2, all.data(), p.length);
      EXPECT_EQ(getLE32(&all[28]), 128u);
      std::vector<uint8_t> out(128);
      TLh5Decoder d;
      ASSERT_EQ(d.decode(all.data() + 40, getLE32(&all[32]), out.data(), 128), 0);
      EXPECT_EQ(out, src.nib.pixels);
      EXPECT_EQ(getLE32(&all[36]) % 2, 0u);
    }
  src.nib.enabled = false;
  src.nib.serial = 6;
  stroke(1);
  EXPECT_EQ(lastEvent().find("0,179"), std::string::npos);
  EXPECT_EQ(lastEvent().find("0,180"), std::string::npos);
}

TEST_F(RecorderTest, ToneImageOnlyWhileThePenUsesATone) {
  src.hasTone = true;
  src.toneObj.serial = 77;
  src.toneObj.name = u"Dots";
  stroke(1);
  EXPECT_EQ(lastEvent().find("0,36"), std::string::npos);
  src.tone = true;
  stroke(1);
  EXPECT_NE(lastEvent().find("0,12 0,36 "), std::string::npos) << lastEvent();
  EXPECT_TRUE(rec.toneStored(77));
  stroke(1);
  EXPECT_EQ(lastEvent().find("0,36"), std::string::npos);
  EXPECT_EQ(lastEvent().find("0,37"), std::string::npos);
  src.toneObj.zoom = 200;
  stroke(1);
  EXPECT_NE(lastEvent().find("0,37 "), std::string::npos);
  src.toneObj.objType = 4;
  src.toneObj.serial = 78;
  EXPECT_FALSE(rec.pushEventStrokeBegin(0, 0, 1));
}
