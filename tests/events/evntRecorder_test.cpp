/*
 * Drives the event recorder through a fake event source and checks the packet stream it writes, as
 * "group,code " strings from heads(walk(...)) or byte by byte at fixed offsets. An operation's
 * event is made of status packets (mostly group 0) for what changed since they were last written,
 * then the operation's own packet or packets. The tests change the source between pushes and look
 * for the change in the next event. Undo, redo, take-back and failed segments must keep three
 * things in step: the bytes, the counts, and the recorder's memory of which statuses and images
 * the stream already holds.
 */
#include "events/evntRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "FakeEventSource.h"
#include "document/units/CanvasSizeUnits.h"
#include "document/units/FillUnits.h"
#include "document/units/FilterPackets.h"
#include "document/units/LayerPlaceUnits.h"
#include "document/units/LayerStructureUnits.h"
#include "document/units/PaperCreateUnits.h"
#include "document/units/PasteImageUnits.h"
#include "document/units/RulerUnits.h"
#include "document/units/SelectionChannelUnits.h"
#include "document/units/SelectionFigureUnits.h"
#include "document/units/SelectionSourceUnits.h"
#include "document/units/TextDrawUnits.h"
#include "document/units/TextLayerUnits.h"
#include "document/units/unitPackets.h"
#include "files/ChunkUtil.h"
#include "pixels/channel.h"
#include "pixels/lh5.h"
#include "pixels/vtc.h"
#include "rulers/rulerMngr.h"

namespace zvt_events_evntRecorder_test {

using namespace zv;
using zvtest::heads;
using zvtest::walk;

namespace {

// A document packet whose code is all it carries (a quarter turn of the canvas).
bool pushCodeOnly(CEventRecorder& r, uint8_t code) {
  return r.pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument, code, nullptr, 0);
}

// A layer packet of two indexes (a layer cleared, code 2), the status in front.
bool pushLayerPair(CEventRecorder& r, uint16_t a, uint16_t b, uint8_t code) {
  const SEvIndexPair p{a, b};
  return r.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, code, &p, sizeof p);
}

struct RecorderTest : ::testing::Test {
  // The recorder keeps the pointer given to startRecording and reads the source again on later
  // pushes, so a test assigns a field here and the next event shows it.
  zvtest::FakeEventSource src;
  CEventRecorder rec{nullptr};
  void SetUp() override { ASSERT_TRUE(rec.startRecording(&src, 8, 8)); }

  // The ring's top value is the stream offset where the newest event begins. Walking from there to
  // the end gives that event alone, status packets first, written as one "group,code " per packet
  // with a blank after the last one too.
  std::string lastEvent() {
    const uint32_t s = rec.ring()->getTopValue();
    return heads(walk(rec, s));
  }
  // The begin call supplies the first point, so the loop starts at 1 and stroke(1) adds none.
  // Point i lies at x = y = i, which lets a test check the order after reading back. A failed
  // assertion leaves only this helper, not the test that called it.
  void stroke(int points) {
    ASSERT_TRUE(rec.pushEventStrokeBegin(0, 0, 0.5f));
    for (int i = 1; i < points; ++i) ASSERT_TRUE(rec.pushEventStrokeAdd(float(i), float(i), 0.5f));
    ASSERT_TRUE(rec.pushEventStrokeEnd());
  }
};

}  // namespace

TEST_F(RecorderTest, UnchangedStatusIsWrittenOnceButTheTargetEveryTime) {
  const uint32_t white = 0xFFFFFF;
  ASSERT_TRUE(rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument, kDocColor, &white, 4));
  // The control status written when recording started belongs to the first event.
  EXPECT_EQ(lastEvent(), "0,0 0,2 0,3 0,6 0,4 0,5 0,9 0,12 2,1 ");
  // Nothing in the source changed since the first event, so just the target (0,9) stands in front
  // of the command. The target is repeated although it is the same as before.
  ASSERT_TRUE(pushLayerPair(rec, 1, 0, 2));
  EXPECT_EQ(lastEvent(), "0,9 4,2 ");
  // Changing one source field brings back one status packet, 0,2, and not the whole control group
  // of the first event.
  src.canvas = 0x00FF00;
  ASSERT_TRUE(pushLayerPair(rec, 1, 0, 2));
  EXPECT_EQ(lastEvent(), "0,2 0,9 4,2 ");
}

// The paper status (0,1) is compared with the last one in the stream, beginning from all zero. A
// new recording therefore omits it, both changes of the version write it, and the fourth push,
// with nothing changed, leaves it out again.
TEST_F(RecorderTest, PaperStatusFollowsEveryChange) {
  ASSERT_TRUE(pushCodeOnly(rec, 4));
  EXPECT_EQ(lastEvent().find("0,1 "), std::string::npos);  // all zero in a new recording
  src.paper.layerBindVersion = 0x70000;
  ASSERT_TRUE(pushCodeOnly(rec, 4));
  EXPECT_EQ(lastEvent(), "0,1 0,9 2,4 ");
  src.paper.layerBindVersion = 0xB0000;
  ASSERT_TRUE(pushCodeOnly(rec, 4));
  EXPECT_EQ(lastEvent(), "0,1 0,9 2,4 ");
  ASSERT_TRUE(pushCodeOnly(rec, 4));
  EXPECT_EQ(lastEvent(), "0,9 2,4 ");
  // Taking back the event that carried it makes the next operation carry it again.
  src.paper.shapeRenderVersion = 3;
  ASSERT_TRUE(pushCodeOnly(rec, 4));
  // Undo removes the packet that told a reader about version 3. If the recorder still counted it
  // as written, the next event would leave it out and a replay would go on with the older value.
  ASSERT_TRUE(rec.undoEvent());
  ASSERT_TRUE(pushCodeOnly(rec, 4));
  EXPECT_EQ(lastEvent(), "0,1 0,9 2,4 ");
}

// Group 82 opens the stroke, group 17 holds a full packet with more to follow, and group 18 holds
// the last points; the code of 17 and 18 is the number of points. Sixteen points give a single
// 18,16 and no empty closing packet. With 17 points the first sixteen go into 17,16 and the one
// left over into 18,1.
TEST_F(RecorderTest, StrokesGoSixteenPointsToAPacket) {
  struct Case {
    int points;
    const char* tail;
  } cases[] = {
      {1, "82,0 18,1 "}, {16, "82,0 18,16 "}, {17, "82,0 17,16 18,1 "}, {33, "82,0 17,16 17,16 18,1 "}};
  for (const auto& c : cases) {
    stroke(c.points);
    const std::string ev = lastEvent();
    // Only the end of the event is compared, because the first stroke also carries the whole pen
    // status in front and the later ones do not.
    EXPECT_EQ(ev.substr(ev.size() - std::strlen(c.tail)), c.tail) << c.points;
    EXPECT_FALSE(rec.isStroking());
    EXPECT_EQ(rec.StrokeCount(), 0u);
  }
  // The 33 points come back in order.
  auto ps = walk(rec, rec.ring()->getTopValue());
  // Collects the points of the last case, 33 of them, from packets of 16, 16 and 1.
  std::vector<SEvStrokePoint> pts;
  for (const auto& p : ps) {
    if (p.group != 17 && p.group != 18) continue;
    // The vector is sized by the point count in the code but filled by the packet's byte length,
    // so this relies on length being code times the size of SEvStrokePoint. Adding 2 to the
    // position skips the group and code bytes.
    std::vector<SEvStrokePoint> chunk(p.code);
    if (p.code) rec.readData(p.pos + 2, chunk.data(), p.length);
    pts.insert(pts.end(), chunk.begin(), chunk.end());
  }
  ASSERT_EQ(pts.size(), 33u);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(pts[i].x, float(i));
}

// The paint level picks both the opening packet and the set of pen status records in front of it:
// 48,0 for zV4, 81,0 for zV5 with shape set, 23,0 for zV2. Level zV1 has no stroke form here and
// the begin call is refused. The search is for a part of the event, since other status packets may
// come earlier.
TEST_F(RecorderTest, StrokeBeginByPaintLevel) {
  src.level = PAINT_LEVEL_zV4;
  stroke(2);
  EXPECT_NE(lastEvent().find("0,16 0,48 0,52 0,53 0,56 0,57 0,58 0,60 48,0 18,2"), std::string::npos)
      << lastEvent();
  src.level = PAINT_LEVEL_zV5;
  src.shape = true;
  stroke(2);
  EXPECT_NE(lastEvent().find("0,64 0,65 0,66 0,67 0,68 0,69 0,70 0,71 81,0 18,2"), std::string::npos)
      << lastEvent();
  src.level = PAINT_LEVEL_zV2;
  src.shape = false;
  stroke(1);
  EXPECT_NE(lastEvent().find("0,13 0,17 0,18 23,0 18,1"), std::string::npos) << lastEvent();
  src.level = PAINT_LEVEL_zV1;
  EXPECT_FALSE(rec.pushEventStrokeBegin(0, 0, 1));
}

// Each pen field has its own status code, so a changed field costs one small packet. The first
// stroke writes the set; after that the diameter gives 0,145 and the seed 0,178, while a true flag
// set to another nonzero value gives nothing.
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
      // The flag takes four bytes in the stream and true is stored as -1, all bits set, not as 1.
      // A reader that compares with 1 would take it for something else.
      int32_t v = 0;
      rec.readData(p.pos + 2, &v, 4);
      EXPECT_EQ(v, -1);
    }
}

// DataLength is the end of the events in force, so undo moves it back to the end of the event
// before and redo moves it forward again, without new bytes being recorded. Undo at the start of
// the stream and redo with no step left both return false.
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
  // Both strokes are undone, and the pen status went with the first of them. The new stroke must
  // write it again, or the stream would hold a stroke without its pen.
  EXPECT_NE(lastEvent().find("0,144 "), std::string::npos);
  EXPECT_EQ(rec.getRedoCnt(), 0);
  EXPECT_FALSE(rec.redoEvent());
  // The new stroke has the same three points and the same full status as the first one had, so the
  // stream ends at the same offset.
  EXPECT_EQ(rec.DataLength(), afterFirst);
  const std::string all = heads(walk(rec));
  EXPECT_EQ(all.find("82,0"), all.rfind("82,0"));  // one stroke left
}

// A copy taken while an event is undone keeps that event's bytes: redo on the copy
// brings back the same stream.
TEST_F(RecorderTest, CopyTakenWhileUndoneRedoesTheSameBytes) {
  stroke(3);
  // Begin plus 5999 added points make 6000, which is 374 full packets of sixteen and a closing one
  // of sixteen.
  stroke(6000);  // on into the next segment
  const uint32_t whole = rec.DataLength();
  std::vector<uint8_t> before(whole);
  ASSERT_EQ(rec.readData(0, before.data(), whole), whole);
  ASSERT_TRUE(rec.undoEvent());
  CEventRecorder copy{nullptr};
  // At this moment the second stroke lies past the copy's DataLength. A copy that stopped at
  // DataLength would report a redo step whose bytes it does not have.
  copy.CopyData(rec);
  ASSERT_LT(copy.DataLength(), whole);
  ASSERT_TRUE(copy.redoEvent());
  ASSERT_EQ(copy.DataLength(), whole);
  std::vector<uint8_t> after(whole);
  ASSERT_EQ(copy.readData(0, after.data(), whole), whole);
  EXPECT_EQ(after, before);
}

// The name means the counts: clearUndo leaves the steps back as they were (one here, after two
// strokes and one undo) and drops the steps forward. clearRedo then returns false, as there is
// nothing left for it to drop.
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

// After an undo, whatever a refused command wrote goes without cutting the undone
// events: its event taken back, its unfinished packets dropped or a packet that found no
// room; the redo then gives the very bytes recorded before the undo.
TEST_F(RecorderTest, WritingTakenBackAfterAnUndoLeavesTheRedoWithItsBytes) {
  // At four bytes a pixel, img takes 200 * 150 * 4 = 120000 bytes and wide takes 320000. The wide
  // picture needs more segments than the undone events already hold, which the last case depends
  // on.
  TMTC img(200, 150), wide(400, 200);
  // The pixel value changes along the row and from row to row, so bytes of the undone picture that
  // were overwritten or moved show up in the final comparison.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) std::memset(img.rowAddr(y) + 4 * x, uint8_t(x * 7 + y), 4);
  struct Case {
    const char* name;
    std::function<void(CEventRecorder&)> refused;
  };
  const Case cases[] = {
      {"event taken back",
       [](CEventRecorder& r) {
         ASSERT_TRUE(pushLayerPair(r, 1, 0, 2));
         ASSERT_TRUE(r.removeLastEvent());
       }},
      {"large event taken back",
       [&](CEventRecorder& r) {
         ASSERT_TRUE(recordImagePacket(r, kGroupPaste, 5, 0, img, nullptr, u"other"));
         ASSERT_TRUE(r.removeLastEvent());
       }},
      {"stroke without its end",
       [](CEventRecorder& r) {
         // CurLength counts bytes written but not yet part of a finished event, so it marks where
         // the stroke and its status begin. The stroke gets 41 points, more than two full packets,
         // and dropStroke goes back to this mark without an end packet having been written.
         const uint32_t from = r.CurLength();
         ASSERT_TRUE(r.pushEventStrokeBegin(5, 5, 1));
         for (int i = 0; i < 40; ++i) ASSERT_TRUE(r.pushEventStrokeAdd(float(i), 3, 1));
         r.dropStroke(from, false);
       }},
      {"packet without room",
       [&](CEventRecorder& r) {
         // Zero means that no further segment can be had, while segments already in the ring stay
         // usable. Setting -1 afterwards lifts the limit again; otherwise the rest of the case
         // would run with it.
         r.failSegmentsAfter(0);  // past the segments the undone events fill
         EXPECT_FALSE(recordImagePacket(r, kGroupPaste, 5, 0, wide, nullptr, u"other"));
         r.failSegmentsAfter(-1);
       }},
  };
  // Each case runs inside a lambda called on the spot. An ASSERT returns from the function it
  // stands in, so a failure ends this case and the loop goes on with the next one.
  for (const Case& c : cases) [&] {
    CEventRecorder r{nullptr};
    ASSERT_TRUE(r.startRecording(&src, 8, 8));
    ASSERT_TRUE(pushCodeOnly(r, 4));
    ASSERT_TRUE(recordImagePacket(r, kGroupPaste, 5, 0, img, nullptr, u"big"));  // on into the next segment
    ASSERT_TRUE(pushLayerPair(r, 1, 0, 2));
    const uint32_t whole = r.DataLength();
    std::vector<uint8_t> before(whole);
    ASSERT_EQ(r.readData(0, before.data(), whole), whole);
    // The first undo takes back the layer packet and the second the big picture, so one event
    // stays in force and two wait for redo. Whatever the refused command writes starts where the
    // picture's bytes begin, which is why they have to be restored.
    ASSERT_TRUE(r.undoEvent());
    ASSERT_TRUE(r.undoEvent());
    c.refused(r);
    EXPECT_EQ(r.EventCount(), 1u) << c.name;
    ASSERT_EQ(r.getRedoCnt(), 2) << c.name;
    ASSERT_TRUE(r.redoEvent()) << c.name;
    ASSERT_TRUE(r.redoEvent()) << c.name;
    // Equal length alone would not show that a take-back left foreign bytes inside the range, so
    // the whole stream is also compared below with the copy made before the undo.
    ASSERT_EQ(r.DataLength(), whole) << c.name;
    std::vector<uint8_t> after(whole);
    ASSERT_EQ(r.readData(0, after.data(), whole), whole);
    EXPECT_EQ(after, before) << c.name;
  }();
}

// The undone events come back with a take-back only while they have steps to redo: an
// event that stood, or a history that dropped its redo steps, ends them.
TEST_F(RecorderTest, UndoneEventsComeBackOnlyWhileTheirRedoStands) {
  // All three start alike: two events, one undo, then a new event written over the undone one.
  // They differ in what happens before the take-back: another event follows (0), the history
  // reports no redo (1), or redo is cleared (2).
  for (int kase = 0; kase < 3; ++kase) {
    CEventRecorder r{nullptr};
    zvtest::FakeEventSource s;
    ASSERT_TRUE(r.startRecording(&s, 8, 8));
    ASSERT_TRUE(pushCodeOnly(r, 4));
    ASSERT_TRUE(pushLayerPair(r, 1, 0, 2));
    ASSERT_TRUE(r.undoEvent());
    ASSERT_TRUE(pushLayerPair(r, 2, 0, 2));
    if (kase == 0) ASSERT_TRUE(pushLayerPair(r, 3, 0, 2));  // the first stood
    if (kase == 1) s.historyRedo = false;
    if (kase == 2) r.clearRedo();
    ASSERT_TRUE(r.removeLastEvent());
    // Offering a redo here would bring back an event that no longer continues the stream or that
    // the history has forgotten.
    EXPECT_EQ(r.getRedoCnt(), 0) << kase;
    EXPECT_FALSE(r.redoEvent()) << kase;
  }
}

TEST_F(RecorderTest, GradientIsStoredOncePerChangeAndAlwaysBeforeAGradientFill) {
  // The gradient record 0,40 goes in front of the fill that uses it, and a second fill with the
  // same gradient does not store it again.
  src.gradient.slotImage.assign(10, 3);
  const CFillBoxUnit gradient{kFillGradient, nullptr, 0, 0, 0, {0, 0}, {5, 5}};
  ASSERT_TRUE(gradient.write(rec));
  EXPECT_NE(lastEvent().find("0,40 6,2"), std::string::npos) << lastEvent();
  ASSERT_TRUE(gradient.write(rec));
  EXPECT_EQ(lastEvent().find("0,40"), std::string::npos);
  src.grad = true;
  // Turning the gradient on for the pen writes 0,12, and the new repeat count makes the stored
  // gradient out of date. Both go out even with a layer command, since the pen now draws with that
  // gradient.
  src.gradient.repCnt = 3;
  ASSERT_TRUE(pushLayerPair(rec, 0, 0, 1));
  EXPECT_NE(lastEvent().find("0,12 0,40 4,1"), std::string::npos) << lastEvent();
}

// Code and length are checked against the catalogue before any byte goes out, status included.
// That is why DataLength must be the same after the three refused calls.
TEST_F(RecorderTest, OperationsRefuseCodesOutsideTheirList) {
  const uint32_t len = rec.DataLength();
  EXPECT_FALSE(pushLayerPair(rec, 0, 0, 6));
  EXPECT_FALSE(recordFilterPacket(rec, 2, 0, 0));
  EXPECT_FALSE(pushCodeOnly(rec, 0));  // (2, 0) carries 16 bytes, not none
  EXPECT_EQ(rec.DataLength(), len);
  ASSERT_TRUE(recordNamePacket(rec, kGroupLayer, kLayerName, 2, u"Ink"));
  auto ps = walk(rec, rec.ring()->getTopValue());
  // Four bytes of head, then "Ink" as UTF-16 with its end: 4 units of 2 bytes, 8 in all.
  EXPECT_EQ(ps.back().length, 4u + 8);
}

// The begin event carries the control status like any first event, followed by 1,17 and 2,254.
// After pushEventFin the recorder is in state esEnd and refuses packets; removeEventFin takes the
// end away again so that recording can go on.
TEST_F(RecorderTest, BeginAndEnd) {
  ASSERT_TRUE(rec.pushEventBegin());
  EXPECT_EQ(lastEvent(), "0,0 0,2 0,3 0,6 0,4 0,5 0,9 0,12 1,17 2,254 ");
  ASSERT_TRUE(rec.pushEventFin());
  EXPECT_EQ(rec.Status(), esEnd);
  EXPECT_FALSE(pushCodeOnly(rec, 4));
  EXPECT_TRUE(rec.removeEventFin());
  EXPECT_TRUE(pushCodeOnly(rec, 4));
}

// A nib's image is stored once under its serial with 0,179. Later strokes with the same nib write
// nothing for it, or just 0,180 when a setting such as the zoom changed. The record of stored
// serials has to follow undo, because an image that was taken back is no longer there for a replay
// to find.
TEST_F(RecorderTest, NibImagesAreStoredOncePerSerialAndAgainAfterUndo) {
  stroke(1);
  EXPECT_EQ(lastEvent().find("0,179"), std::string::npos);  // no nib selected: no nib record at all
  src.hasNib = true;
  src.nib.serial = 5;
  src.nib.width = 16;
  src.nib.height = 8;
  // Fills all 16 * 8 = 128 pixels with different values, 0 to 254, so that an error in decoding or
  // order is seen below.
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
  // Three undos take back the zoom stroke, the diameter stroke and the stroke that stored the
  // image. Serial 5 is then unknown again and the next stroke has to store the pixels anew.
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
      // Layout of the image record as read here: the plain size at 28, the packed size at 32, an
      // even count at 36 and the packed data from 40. The decoder gets the exact packed size from
      // 32.
      EXPECT_EQ(getLE32(&all[28]), 128u);
      std::vector<uint8_t> out(128);
      TLh5Decoder d;
      ASSERT_EQ(d.decode(all.data() + 40, getLE32(&all[32]), out.data(), 128), 0);
      EXPECT_EQ(out, src.nib.pixels);
      EXPECT_EQ(getLE32(&all[36]) % 2, 0u);
    }
  // A nib that is switched off is not recorded, not even with a new serial: neither its image nor
  // its identity appears.
  src.nib.enabled = false;
  src.nib.serial = 6;
  stroke(1);
  EXPECT_EQ(lastEvent().find("0,179"), std::string::npos);
  EXPECT_EQ(lastEvent().find("0,180"), std::string::npos);
}

// Having a tone is not enough; the tone flag of the pen decides. Once the flag is set, 0,12
// reports it and 0,36 stores the image under its serial. A later change of zoom sends 0,37, which
// names the tone without its pixels.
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
  // With the new serial the tone would have to be stored, and object type 4 cannot be. The stroke
  // is refused at its begin, so no stroke is recorded with a tone that the stream does not hold.
  src.toneObj.objType = 4;
  src.toneObj.serial = 78;
  EXPECT_FALSE(rec.pushEventStrokeBegin(0, 0, 1));
}

TEST_F(RecorderTest, ImagesOfARedoneStrokeAreNamedNotStoredAgain) {
  // Redone, the stroke's stored tone and nib are in the stream again: the next stroke
  // names them, since a player refuses a serial stored twice.
  src.hasTone = src.tone = true;
  src.toneObj.serial = 77;
  src.hasNib = true;
  src.nib.serial = 5;
  src.nib.width = src.nib.height = 4;
  src.nib.pixels.assign(16, 200);
  stroke(1);
  ASSERT_NE(lastEvent().find("0,36 "), std::string::npos) << lastEvent();
  ASSERT_NE(lastEvent().find("0,179 "), std::string::npos) << lastEvent();
  // Undo removes both images from the stream and redo brings the same bytes back without going
  // through the writing code. The lists of stored serials must therefore be rebuilt on redo as
  // well as cut on undo.
  ASSERT_TRUE(rec.undoEvent());
  EXPECT_FALSE(rec.toneStored(77));
  EXPECT_FALSE(rec.nibStored(5));
  ASSERT_TRUE(rec.redoEvent());
  EXPECT_TRUE(rec.toneStored(77));
  EXPECT_TRUE(rec.nibStored(5));
  stroke(1);
  EXPECT_EQ(lastEvent().find("0,36 "), std::string::npos) << lastEvent();
  EXPECT_EQ(lastEvent().find("0,179 "), std::string::npos) << lastEvent();
}

// Each operation's packet, with its length after the head computed by hand from the record layouts.
TEST_F(RecorderTest, EveryOperationWritesItsPacket) {
  const SEvPointF c4[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<SEvPointF> pts = {{1, 2}, {3, 4}, {5, 6}};
  const std::vector<uint16_t> list = {3, 4};
  const uint32_t d4[4] = {1, 2, 3, 4}, d6[6] = {1, 2, 3, 4, 5, 6};
  // The header's 7 and 3 give the size of the data that follows, 7 * 3 = 21 bytes.
  // recordFilterBlockPacket gets no length of its own, so fcData must hold that many.
  SEvFilterComplex fc = initEventPacketHeader(1, 0, 7, 3);
  const std::vector<uint8_t> fcData(21, 5);
  struct Case {
    const char* name;
    std::function<bool()> op;
    uint8_t group, code;
    uint32_t length;
  } cases[] = {
      {"crop",
       [&] {
         const SEvDocCrop r{1, {0, 0, 5, 5}};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument, kDocCrop, &r, sizeof r);
       },
       2, 6, 18},
      {"cropEx",
       [&] {
         return CCanvasCropUnit{nullptr, 1, {0, 0, 5, 5}, 2}.record(rec);
       },
       2, 36, 20},
      {"createPaperEx", [&] { return CPaperCreateUnit{9, 9, 9, 9, 72, true, false, 1}.record(rec); }, 2, 8,
       28},
      {"resize",
       [&] {
         return CCanvasResizeUnit{nullptr, 5, 6, 1, 2}.record(rec);
       },
       2, 37, 10},
      {"layerCreate", [&] { return CLayerAddUnit::record(rec, 176, 1, 9, 9, 3, 255, true, false); }, 4, 176,
       14},
      {"layerCreateEx",
       [&] { return CLayerAddFilledUnit::record(rec, 14, 1, 9, 9, 3, 255, 0, u"ab", true, false); }, 4, 14,
       42 + 6},
      {"attribute",
       [&] {
         const SEvLayerAttrShort a{0, 4, 255, 1};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerBlendMode, &a, sizeof a);
       },
       4, 16, 6},
      {"packetWithoutStatus",
       [&] {
         const SEvIndexPair r{0, 1};
         return rec.pushPacket(nullptr, kGroupLayer, kLayerLink, &r, sizeof r);
       },
       4, 64, 4},
      {"linkMove",
       [&] {
         const SEvLayerMove r{0, 0, 0, 1, 2};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerLinkMove, &r, sizeof r);
       },
       4, 66, 12},
      {"linkSelMove",
       [&] {
         const SEvLayerSelectMove r{0, 1, 1, 2, 0, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerLinkSelectMove, &r,
                               sizeof r);
       },
       4, 67, 20},
      {"moveEx",
       [&] {
         const SEvLayerMove r{0, 1, 1, 2, 3};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerMoveEx, &r, sizeof r);
       },
       4, 7, 12},
      {"moveEx2",
       [&] {
         const SEvLayerMove r{0, 1, 0, 2, 3};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerMoveMask, &r, sizeof r);
       },
       4, 73, 12},
      {"selMove",
       [&] {
         const SEvLayerSelectMove r{0, 1, 2, 3, 0, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerSelectMove, &r,
                               sizeof r);
       },
       4, 12, 20},
      {"selMoveEx",
       [&] {
         const SEvLayerSelectMove r{0, 1, 2, 3, 2, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerSelectMoveEx, &r,
                               sizeof r);
       },
       4, 13, 20},
      {"moveArea",
       [&] {
         const SEvLayerSelectMove r{0, 1, 2, 3, 1, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerMoveSelectArea, &r,
                               sizeof r);
       },
       4, 96, 20},
      {"layersMove",
       [&] {
         const SEvLayersMoveHead h{0, 0, 1, 2, 2, 1, 0};
         // Layer indexes as little-endian 16-bit values, here 1 and 2. The fifth field of the head
         // is their number, so 2 goes with 4 bytes, and the next case has 3 with 6 bytes.
         const uint8_t l[4] = {1, 0, 2, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayersMove, &h, sizeof h, l, 4);
       },
       4, 128, 22 + 4},
      {"layersMoveArea",
       [&] {
         const SEvLayersMoveHead h{0, 0, 1, 2, 3, 0, 0};
         const uint8_t l[6] = {0, 0, 3, 0, 4, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayersMoveSelectedArea, &h,
                               sizeof h, l, 6);
       },
       4, 130, 22 + 6},
      {"packetWithData",
       [&] {
         const SEvLayersVisible h{1, 3};
         // One byte for each layer; the head's second field, 3, must agree with the number of
         // flags.
         const uint8_t flags[3] = {1, 0, 1};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayersVisible, &h, sizeof h,
                               flags, 3);
       },
       4, 81, 4 + 3},
      {"layersCmd", [&] { return recordLayerListPacket(rec, 144, 0, list, 9); }, 4, 144, 12 + 4},
      {"freeTransform",
       [&] {
         // Four corner points of two floats take 32 bytes and the two fields after them 2 more, 34
         // in all.
         const SEvFreeTransformOld r{{c4[0], c4[1], c4[2], c4[3]}, 1, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerBothFreeTransform, &r,
                               sizeof r);
       },
       4, 57, 34},
      {"freeTransformEx",
       [&] {
         const SEvFreeTransform r{0, 1, 0, 0, 1, 0, 2, uint16_t(pts.size()), 0, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerFreeTransformEx, &r,
                               sizeof r, pts.data(), uint32_t(pts.size() * sizeof pts[0]));
       },
       4, 80, 14 + 24},
      {"selTransformEx",
       [&] {
         const SEvFreeTransform r{0, 1, 0, 0, 1, 0, 2, uint16_t(pts.size()), 0, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupSelect, kSelFreeTransformEx, &r,
                               sizeof r, pts.data(), uint32_t(pts.size() * sizeof pts[0]));
       },
       10, 33, 14 + 24},
      {"layersTransform",
       [&] {
         const SEvFreeTransform r{0, 1, 1, 0, 0, 0, 1, uint16_t(pts.size()), uint16_t(list.size()), 0};
         // The two layer indexes, 3 and 4 in little-endian, go before the points: 4 + 24 bytes.
         // The head holds both counts, and they are the only way for a reader to tell where the
         // points begin.
         std::vector<uint8_t> v{3, 0, 4, 0};
         const auto* q = reinterpret_cast<const uint8_t*>(pts.data());
         v.insert(v.end(), q, q + pts.size() * sizeof pts[0]);
         return rec.pushPacket(nullptr, kGroupLayer, kLayersFreeTransform, &r, sizeof r, v.data(),
                               uint32_t(v.size()));
       },
       4, 131, 14 + 24 + 4},
      {"selName", [&] { return recordNamePacket(rec, kGroupSelect, kSelName, 1, u"sel"); }, 10, 15, 4 + 8},
      {"selData2",
       [&] {
         const SEvSelectData r{0, 1, 5, 6};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupSelect, kSelFromLayerMask, &r, sizeof r);
       },
       10, 35, 12},
      {"selDraw",
       [&] {
         const SEvSelectShape r{0, 1, 1, 0, {0, 0}, {5, 5}};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupSelect, kSelEllipse, &r, sizeof r);
       },
       10, 17, 22},
      {"selDrawAA",
       [&] {
         const SEvSelectShapeAA r{{0, 1, 1, 0, {0, 0}, {5, 5}}, 1, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupSelect, kSelEllipseAA, &r, sizeof r);
       },
       10, 27, 24},
      {"selPoly",
       [&] {
         const SEvSelectPolygon h{0, 1, 0, 0, uint16_t(pts.size()), 1, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupSelect, kSelPolygon, &h, sizeof h,
                               pts.data(), uint32_t(pts.size() * sizeof pts[0]));
       },
       10, 28, 10 + 24},
      {"selFree",
       [&] {
         const SEvFreeTransformOld r{{c4[0], c4[1], c4[2], c4[3]}, 0, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupSelect, kSelFreeTransform, &r, sizeof r);
       },
       10, 32, 34},
      {"setCreate",
       [&] {
         SEvLayerNewEx r{};
         r.index = 2;
         r.blendMode = 22;
         r.captionLen = 8;
         // "Set" in UTF-16 with its end, 4 units of 2 bytes, which is what captionLen announces.
         // The caption length is in bytes, not characters.
         const uint8_t caption[8] = {'S', 0, 'e', 0, 't', 0, 0, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerSet, kLayerSetCreate, &r,
                               sizeof r, caption, sizeof caption);
       },
       7, 1, 42 + 8},
      {"setInsert",
       [&] {
         const SEvLayerData r{2, 3, 0, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerSet, kLayerSetInsert, &r,
                               sizeof r);
       },
       7, 2, 12},
      {"setFrom",
       [&] {
         SEvLayerNewEx r{};
         r.index = 2;
         r.blendMode = 22;
         r.layerCount = 2;
         r.captionLen = 4;
         const uint8_t tail[8] = {'S', 0, 0, 0, 3, 0, 4, 0};  // the caption, then the indexes
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerSet, kLayerSetFromLayers, &r,
                               sizeof r, tail, sizeof tail);
       },
       7, 16, 42 + 4 + 4},
      {"maskCreate",
       [&] {
         const SEvMaskCreate r{0, 1, 1, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerMask, kMaskFromSelection, &r,
                               sizeof r);
       },
       8, 2, 6},
      {"maskDelete",
       [&] {
         const SEvMaskValue r{0, 0, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerMask, kMaskDelete, &r, sizeof r);
       },
       8, 4, 8},
      {"maskMove",
       [&] {
         const SEvLayerSelectMove r{0, 1, 2, 3, 1, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerMask, kMaskMove, &r, sizeof r);
       },
       8, 16, 20},
      {"groupIn",
       [&] {
         SEvLayerGroupIn r{};
         r.count = 2;
         r.version = 1;
         r.tables = 2;
         r.tableBytes = 4;
         // Two layers with one byte each make a table of 2 bytes, and two tables make the 4 in
         // tableBytes.
         const uint8_t tables[4] = {1, 0, 0, 1};  // the levels before, then after
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerGroup, kLayerGroupOut, &r,
                               sizeof r, tables, sizeof tables);
       },
       5, 1, 24 + 4},
      {"groupData",
       [&] {
         const SEvLayerGroupData r{0, 1, 2, 0, 0};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerGroup, kLayerGroupBind, &r,
                               sizeof r);
       },
       5, 12, 12},
      {"groupMove",
       [&] {
         const SEvLayerGroupMove r{0, 1, 2, 3, 4, 5};
         return rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerGroup, kLayerGroupSelectMove, &r,
                               sizeof r);
       },
       5, 10, 20},
      {"seedFill",
       [&] {
         const SEvFillSeed r{0, {5, 5}, 1, 2, 3, 4, 0};
         return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroupFill, kFillMagicWand, &r, sizeof r);
       },
       6, 9, 16},
      {"fillAA",
       [&] {
         const SEvFillEx r{{0, 0xFF, {0, 0}, {1, 1}}, 1, 0};
         return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroupFill, kFillMaskEllipse, &r, sizeof r);
       },
       6, 17, 24},
      {"fillPoly",
       [&] {
         const SEvFillPolygon r{0, uint16_t(pts.size()), 1, 1};
         return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroupFill, kFillMaskPolygon, &r, sizeof r,
                               pts.data(), uint32_t(pts.size() * sizeof pts[0]));
       },
       6, 18, 6 + 24},
      {"fillPolyOld",
       [&] {
         const SEvIndexPair r{0, uint16_t(pts.size())};
         return rec.pushPacket(&CEventRecorder::writeAllStatus, kGroupFill, kFillPolygonOld, &r, sizeof r,
                               pts.data(), uint32_t(pts.size() * sizeof pts[0]));
       },
       6, 4, 4 + 24},
      {"selectPolyOld", [&] { return CSelectPolygonOldUnit::record(rec, 0, 1, pts, 2); }, 10, 18, 8 + 24},
      {"filter4", [&] { return recordFilterPacket(rec, 113, 0, 0, d4); }, 34, 113, 20},
      {"filter6", [&] { return recordFilterPacket(rec, 128, 0, 0, d6); }, 35, 128, 28},
      {"filterComplex", [&] { return recordFilterBlockPacket(rec, 54, fc, fcData.data()); }, 38, 54, 50 + 21},
  };
  // The cases share one recorder and run in order, so the status in front of a packet depends on
  // the cases before it. For that reason only the last packet of the event is checked.
  for (const auto& c : cases) {
    ASSERT_TRUE(c.op()) << c.name;
    auto ps = walk(rec, rec.ring()->getTopValue());
    ASSERT_FALSE(ps.empty()) << c.name;
    EXPECT_EQ(ps.back().group, c.group) << c.name;
    EXPECT_EQ(ps.back().code, c.code) << c.name;
    EXPECT_EQ(ps.back().length, c.length) << c.name;
    // The packet has to end exactly at DataLength: position, 2 bytes of head, then its length.
    // Stray bytes after it would throw off a reader that steps from packet to packet.
    EXPECT_EQ(ps.back().pos + 2 + ps.back().length, rec.DataLength()) << c.name;
  }
  // Codes outside an operation's list write nothing.
  const uint32_t len = rec.DataLength();
  EXPECT_FALSE(recordFilterBlockPacket(rec, 99, fc, fcData.data()));
  EXPECT_FALSE(recordLayerListPacket(rec, 119, 0, list, 0));
  EXPECT_EQ(rec.DataLength(), len);
  // Not recording: the single packets without status report success, the others failure.
  rec.stopRecording();
  const SEvMaskValue maskValue{0, 0, 0};
  EXPECT_FALSE(rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayerMask, kMaskDelete, &maskValue,
                              sizeof maskValue));
}

// A selection channel is cut down to the rectangle that holds set pixels and packed; its place and
// size go in the head. A channel with nothing set gives no packet, and each code accepts only the
// layout that belongs to it.
TEST_F(RecorderTest, SelectionChannelsKeepTheirUsedRectangleCompressed) {
  TChannel ch(40, 30);
  // Sets x 10 to 24 and y 5 to 11, a rectangle of 15 x 7 = 105 pixels. The values run from 10 * 10
  // + 5 = 105 to 24 * 10 + 11 = 251, so none wraps to zero, which would count as unselected and
  // could shrink the rectangle.
  for (int y = 5; y < 12; ++y)
    for (int x = 10; x < 25; ++x) *ch.byteAt(x, y) = uint8_t(x * 10 + y);
  ASSERT_TRUE(recordChannelPacket(rec, kChanText, {1, 2, {11, 6}, kChannelKindText, 1, 3, 300, 4}, ch));
  auto p = walk(rec, rec.ring()->getTopValue()).back();
  ASSERT_EQ(p.group, 13);
  std::vector<uint8_t> b(p.length);
  rec.readData(p.pos + 2, b.data(), p.length);
  EXPECT_EQ(b[20], 2);  // kind of a text shape taken as selection
  EXPECT_EQ(getLE16(&b[24]), 300);
  EXPECT_EQ(int32_t(getLE32(&b[26])), 10);
  EXPECT_EQ(int32_t(getLE32(&b[30])), 5);
  EXPECT_EQ(getLE32(&b[34]), 15u);
  EXPECT_EQ(getLE32(&b[38]), 7u);
  EXPECT_EQ(getLE32(&b[46]), 105u);
  // The stored size at 42 is even and sets the packet's length, while the exact packed size at 50
  // is the one the decoder needs.
  EXPECT_EQ(getLE32(&b[42]) % 2, 0u);
  EXPECT_EQ(p.length, 54 + getLE32(&b[42]));
  std::vector<uint8_t> plane(105);
  TLh5Decoder d;
  ASSERT_EQ(d.decode(b.data() + 54, getLE32(&b[50]), plane.data(), 105), 0);
  EXPECT_EQ(plane[0], 10 * 10 + 5);
  EXPECT_EQ(plane[104], 24 * 10 + 11);

  ASSERT_TRUE(CSelectPasteUnit::record(rec, 2, ch, 0, {3, 4}, u"Mask"));
  p = walk(rec, rec.ring()->getTopValue()).back();
  b.assign(p.length, 0);
  rec.readData(p.pos + 2, b.data(), p.length);
  const uint32_t t = getLE16(&b[28]), c = getLE32(&b[34]), v = getLE32(&b[38]);
  EXPECT_EQ(t, 10u);
  // The size at 38 covers the pixels and the name together, rounded up to an even number: 61
  // packed bytes and a 10-byte name make 71, stored as 72, while 60 and 10 stay at 70. The packet
  // length adds the name's 10 bytes once more on top of it.
  EXPECT_EQ(v, (c + t + 1) & ~1u);
  EXPECT_EQ(p.length, 50 + t + v);

  ASSERT_TRUE(recordChannelExPacket(rec, kChanSeedEx2, {1, 2, {0, 0}, kChannelKindSeedEx, 0, 0, 0, 0}, {1, 1},
                                    40, 30, ch));
  EXPECT_EQ(walk(rec, rec.ring()->getTopValue()).back().code, 5);
  TChannel empty(8, 8);
  EXPECT_FALSE(recordChannelPacket(rec, kChanSeed, {1, 2}, empty));  // nothing selected
  EXPECT_FALSE(recordChannelPacket(rec, kChanSeedEx, {1, 2}, ch));   // that code has the other layout
}

TEST_F(RecorderTest, PastedImagesCarryTheirPixelsTopDown) {
  TMTC img(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) std::memset(img.rowAddr(y) + 4 * x, y * 3 + x + 1, 4);
  ASSERT_TRUE(recordImagePacket(rec, kGroupPaste, 3, 0, img, nullptr, u"a"));
  auto p = walk(rec, rec.ring()->getTopValue()).back();
  EXPECT_EQ(p.group, 12);
  EXPECT_EQ(p.length, 22u + 4 + 24);
  std::vector<uint8_t> b(p.length);
  rec.readData(p.pos + 2, b.data(), p.length);
  EXPECT_EQ(b[11], 0);
  // The size in the head covers the name and the pixels: "a" with its end is 4 bytes and 3 x 2
  // pixels of 4 bytes are 24.
  EXPECT_EQ(getLE32(&b[12]), 28u);
  EXPECT_EQ(b[22 + 4], 1);
  EXPECT_EQ(b[22 + 4 + 23], 6);
}

// A picture larger than a segment goes in row by row: it reads back whole, and a
// segment that cannot be had half-way through leaves neither bytes nor event behind.
TEST_F(RecorderTest, LargePictureSpansSegmentsAndAFailedOneLeavesNoTrace) {
  TMTC img(200, 150);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      // Row and column each have a byte of their own, so a swapped row or a slip at a segment
      // border changes the data.
      uint8_t* px = img.rowAddr(y) + 4 * x;
      px[0] = uint8_t(y);
      px[1] = uint8_t(x);
      px[2] = uint8_t(x ^ y);
      px[3] = 255;
    }
  ASSERT_TRUE(recordImagePacket(rec, kGroupPaste, 5, 0, img, nullptr, u"big"));
  auto p = walk(rec, rec.ring()->getTopValue()).back();
  ASSERT_EQ(p.length, 22u + 8 + 200u * 150 * 4);  // head, name in UTF-16 with its end, rows
  std::vector<uint8_t> b(p.length);
  ASSERT_EQ(rec.readData(p.pos + 2, b.data(), p.length), p.length);
  // The rows begin at 22 + 8 = 30 and are 200 * 4 = 800 bytes long with no padding between them.
  for (int y = 0; y < 150; ++y)
    ASSERT_EQ(std::memcmp(b.data() + 30 + size_t(y) * 800, img.rowAddr(y), 800), 0) << y;
  const uint32_t length = rec.CurLength(), events = rec.EventCount();
  // The picture needs more room than the current segment has, so the write gets under way before
  // it fails. It has to go back to where it began, and the same picture must go in once segments
  // can be had again.
  rec.failSegmentsAfter(0);
  EXPECT_FALSE(recordImagePacket(rec, kGroupPaste, 5, 0, img, nullptr, u"big"));
  rec.failSegmentsAfter(-1);
  // Only the small status packets written ahead of the event stay, as for any event.
  EXPECT_LT(rec.CurLength() - length, 64u);
  EXPECT_EQ(rec.EventCount(), events);
  ASSERT_TRUE(recordImagePacket(rec, kGroupPaste, 5, 0, img, nullptr, u"big"));
  EXPECT_EQ(walk(rec, rec.ring()->getTopValue()).back().length, p.length);
}

namespace {

// The least a ruler needs to exist: the transformations do nothing, because the packet tests use
// only the index, title, visibility, density and type held by the base. clone copies the whole
// object, base attributes included.
struct StubRuler : TRulerData {
  StubRuler() : TRulerData(typeRulerParallel) {}
  void FlipHorizontal(TPointF) override {}
  void FlipVertical(TPointF) override {}
  void Rot90(TPointF) override {}
  void Rot180(TPointF) override {}
  void Rot270(TPointF) override {}
  std::unique_ptr<TRulerData> clone() const override { return std::make_unique<StubRuler>(*this); }
};

}  // namespace

// Ruler packets come without the target record 0,9. What goes in front of them is the ruler's
// attribute record 0,80, and only when it differs from the last one written, so the first move is
// alone in its event and the one after setDens is not.
TEST_F(RecorderTest, RulerPacketsFollowTheirAttributes) {
  StubRuler r;
  r.setIndex(2);
  r.setTitle(u"Rail");
  r.setVisible(true);
  // A new ruler's packet carries its title (UTF-16 with its end) after the box.
  ASSERT_TRUE(CRulerCreateUnit::record(rec, r, kRulerCreateFast, {0, 0, 100, 50}));
  EXPECT_NE(lastEvent().find("0,80 14,9 "), std::string::npos) << lastEvent();
  EXPECT_EQ(walk(rec, rec.ring()->getTopValue()).back().length, 22u + 10);
  EXPECT_FALSE(CRulerCreateUnit::record(rec, r, kRulerPaste, {0, 0, 100, 50}));
  // The attributes go in front only when they changed.
  const SEvRulerMove move{2, 0, 0};
  // The creation above already wrote this ruler's attributes, so the move needs none.
  ASSERT_TRUE(writeRulerPacket(rec, r, kRulerMove, &move, sizeof move));
  EXPECT_EQ(lastEvent(), "14,3 ");
  r.setDens(9);
  ASSERT_TRUE(writeRulerPacket(rec, r, kRulerMove, &move, sizeof move));
  EXPECT_EQ(lastEvent(), "0,80 14,3 ");
  // A record that breaks the catalogue's length is refused whole.
  const uint32_t before = rec.DataLength();
  EXPECT_FALSE(writeRulerPacket(rec, r, kRulerMove, &move, 6));
  EXPECT_EQ(rec.DataLength(), before);

  // A pasted ruler carries its title and exactly its kind's type data (14 bytes for a parallel ruler).
  std::vector<uint8_t> data(14);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
  ASSERT_TRUE(CRulerPasteUnit::record(rec, r, data));
  auto p = walk(rec, rec.ring()->getTopValue()).back();
  // Head 8, "Rail" with its end 10, type data 14. The first two fields hold the title and data
  // sizes in bytes, so the data starts at 18 and its last byte is at 31.
  ASSERT_EQ(p.length, 8u + 10 + 14);
  std::vector<uint8_t> b(p.length);
  rec.readData(p.pos + 2, b.data(), p.length);
  EXPECT_EQ(b[0] | b[1] << 8, 10);
  EXPECT_EQ(b[2] | b[3] << 8, 14);
  EXPECT_EQ(b[8], 'R');
  EXPECT_EQ(b[18], 1);
  EXPECT_EQ(b[31], 14);
  const uint32_t len = rec.DataLength();
  // The ruler is of the parallel kind and must come with 14 bytes. Data of another size is
  // refused, since a reader takes the size from the kind.
  EXPECT_FALSE(CRulerPasteUnit::record(rec, r, std::vector<uint8_t>(248)));  // a perspective ruler's size
  EXPECT_EQ(rec.DataLength(), len);
}

namespace {

// Reads the packet after its head.
std::vector<uint8_t> body(const CEventRecorder& rec, const zvtest::WalkedPacket& p) {
  std::vector<uint8_t> b(p.length);
  if (p.length) rec.readData(p.pos + 2, b.data(), p.length);
  return b;
}

// Copies the value out instead of casting the pointer, because many fields in these records lie at
// odd offsets. T must be a plain type, and off plus its size must lie within b.
template <typename T>
T at(const std::vector<uint8_t>& b, size_t off) {
  T v;
  std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}

// The first character uses every part of the record, with a face name that is too long and a
// three-piece outline. The second has only a short name and no outline, so the tests see both the
// longest and the shortest form.
SEvTextList sampleText() {
  SEvTextList t;
  t.align = 2;
  SEvTextChar a;
  a.ch = u'A';
  a.faceName = std::string(200, 'f');  // only 124 characters are kept
  a.charSet = 134;
  a.size = 36;
  a.textMetric[0] = 9;
  a.glyphMetrics[19] = 8;
  a.kerning = -3;
  a.leading = 4;
  a.fontStyle = 1 | 2;
  a.border = true;
  a.antiAlias = true;
  a.color = 0x00FF8040;
  a.segments = {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}, {{9, 10}, {11, 12}}};
  SEvTextChar b;
  b.ch = u'b';
  b.faceName = "Sans";
  t.chars = {a, b};
  return t;
}

}  // namespace

// A character record has 234 fixed bytes and then its outline, 16 bytes a segment, so three
// segments give 234 + 48 = 282. The face name has a length byte at 2 and its characters from 3 on,
// cut at 124, so the last one kept is at 126.
TEST_F(RecorderTest, CharacterPacketLayout) {
  const SEvTextList t = sampleText();
  std::vector<uint8_t> b;
  ASSERT_TRUE(makeTextCharRecord(b, t.chars[0]));
  ASSERT_EQ(b.size(), 234u + 48);
  EXPECT_EQ(textCharRecordLength(t.chars[0]), 282u);
  EXPECT_EQ(at<uint16_t>(b, 0), u'A');
  EXPECT_EQ(b[2], 124);
  EXPECT_EQ(b[126], 'f');
  EXPECT_EQ(at<uint16_t>(b, 127), 134);
  EXPECT_EQ(at<uint16_t>(b, 129), 36);
  EXPECT_EQ(b[131], 9);
  EXPECT_EQ(b[210], 8);
  EXPECT_EQ(at<int32_t>(b, 211), -3);
  EXPECT_EQ(at<int32_t>(b, 215), 4);
  // One field holds all the style flags: 1 and 2 come from fontStyle, and border and antiAlias add
  // 16 and 128 between them.
  EXPECT_EQ(at<uint32_t>(b, 219), 1u | 2 | 16 | 128);
  EXPECT_EQ(at<uint32_t>(b, 223), 0x00FF8040u);
  EXPECT_EQ(at<uint16_t>(b, 227), 48);
  EXPECT_EQ(at<float>(b, 234 + 16 * 2 + 12), 12.0f);  // the third segment's end y
  std::vector<uint8_t> none;
  ASSERT_TRUE(makeTextCharRecord(none, t.chars[1]));
  EXPECT_EQ(none.size(), 234u);  // no outline: exactly the record
  EXPECT_EQ(none[2], 4);
  SEvTextChar huge;
  // 4096 segments of 16 bytes are 65536, one more than 16 bits can hold; 4095 would make 65520.
  // The record is refused rather than written with a length that wraps to zero.
  huge.segments.resize(4096);  // 65536 bytes do not fit the 16-bit length
  EXPECT_FALSE(makeTextCharRecord(none, huge));
}

TEST_F(RecorderTest, TextGoesWithItsCommand) {
  const SEvTextList t = sampleText();
  const uint32_t colour = 1;  // takes the control status written at the start
  ASSERT_TRUE(rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupDocument, kDocColor, &colour, 4));
  // Text for a new layer sends the layer record 0,35, the attributes 0,46 and one 0,47 per
  // character before the command 4,68. There is no 0,9, as the layer record already says where the
  // text goes.
  ASSERT_TRUE(CTextDrawUnit::record(rec, 5, {64, 32}, {7, 8}, {1, 2, 60, 30}, t, true, true, false));
  auto ps = walk(rec, rec.ring()->getTopValue());
  EXPECT_EQ(heads(ps), "0,35 0,46 0,47 0,47 4,68 ");
  auto layer = body(rec, ps[0]);
  EXPECT_EQ(at<uint16_t>(layer, 0), 5);
  EXPECT_EQ(at<int32_t>(layer, 2), 64);
  EXPECT_EQ(at<int32_t>(layer, 6), 32);
  EXPECT_EQ(layer[10], 3);
  EXPECT_EQ(layer[11], 255);
  auto attr = body(rec, ps[1]);
  EXPECT_EQ(at<uint16_t>(attr, 2), 2);  // two characters
  EXPECT_EQ(attr[4], 2);                // alignment
  EXPECT_EQ(attr[5], 1);                // vertical as given
  EXPECT_EQ(attr[6], 0);
  EXPECT_EQ(ps[2].length, 282u);
  auto cmd = body(rec, ps[4]);
  EXPECT_EQ(at<int32_t>(cmd, 0), 7);
  EXPECT_EQ(at<SEvBox>(cmd, 8).w, 60);
  // Into the layer mask of an existing layer: no layer record, and code 71. A text on a
  // layer that is there already, and a text move, go with the target: an undo may have
  // made another layer active than the replay has.
  src.tgt.layer = 3;
  ASSERT_TRUE(CTextDrawUnit::record(rec, 5, {64, 32}, {0, 0}, {0, 0, 1, 1}, t, false, false, true));
  ps = walk(rec, rec.ring()->getTopValue());
  EXPECT_EQ(heads(ps), "0,9 0,46 0,47 0,47 4,71 ");
  EXPECT_EQ(at<uint16_t>(body(rec, ps[0]), 0), 3);
  EXPECT_EQ(body(rec, ps[1])[6], 1);
  ASSERT_TRUE(CTextDrawUnit::record(rec, 5, {64, 32}, {0, 0}, {0, 0, 1, 1}, t, false, false, false));
  EXPECT_EQ(lastEvent(), "0,9 0,46 0,47 0,47 4,68 ");
  const SEvTextMove textMove{5, 1, 2, 0};
  ASSERT_TRUE(rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerMoveText, &textMove,
                             sizeof textMove));
  EXPECT_EQ(lastEvent(), "0,9 4,69 ");
  src.tgt.layer = 0;

  // A resolution change lays every text layer out again: attributes of version 1, then characters.
  src.texts = {{5, t}, {9, SEvTextList{}}};
  using Resample = CCanvasResampleUnit;
  ASSERT_TRUE((Resample{nullptr, 100, 200, 3, Resample::hq2}.record(rec, src)));
  // The second text has no characters and still gets its attribute record, so the event ends with
  // 0,46 0,47 0,47 0,46 2,12. Counting five back from the end finds the attributes of layer 5.
  ps = walk(rec, rec.ring()->getTopValue());
  const std::string ev = heads(ps);
  EXPECT_NE(ev.find("0,46 0,47 0,47 0,46 2,12 "), std::string::npos) << ev;
  auto a1 = body(rec, ps[ps.size() - 5]);
  EXPECT_EQ(at<uint16_t>(a1, 0), 5);
  EXPECT_EQ(a1[11], 1);
  auto res = body(rec, ps.back());
  EXPECT_EQ(at<uint16_t>(res, 0), 3);
  EXPECT_EQ(at<int32_t>(res, 2), 100);
  EXPECT_EQ(at<int32_t>(res, 6), 200);
  src.texts.clear();
  // The form selects the packet code: old gives 3, hq 9, hq2 12, and hq3 gives 38 or 39 depending
  // on the text option.
  ASSERT_TRUE((Resample{nullptr, 1, 1, 0, Resample::old}.record(rec, src)));
  EXPECT_EQ(walk(rec, rec.ring()->getTopValue()).back().code, 3);
  ASSERT_TRUE((Resample{nullptr, 1, 1, 0, Resample::hq}.record(rec, src)));
  EXPECT_EQ(lastEvent().substr(lastEvent().size() - 4), "2,9 ");
  // The newest form names its text option: the replay halves text spacing only with it.
  ASSERT_TRUE((Resample{nullptr, 1, 1, 0, Resample::hq3, false}.record(rec, src)));
  EXPECT_EQ(walk(rec, rec.ring()->getTopValue()).back().code, 38);
  ASSERT_TRUE((Resample{nullptr, 1, 1, 0, Resample::hq3, true}.record(rec, src)));
  EXPECT_EQ(walk(rec, rec.ring()->getTopValue()).back().code, 39);

  // A pasted text layer: characters as code 96, then header, text block and the title (its text when empty).
  uint8_t header[72], block[40];
  // Rising values in the header and values from 200 up in the block make the joint between them
  // visible at offset 8 + 72 = 80.
  for (int i = 0; i < 72; ++i) header[i] = uint8_t(i);
  for (int i = 0; i < 40; ++i) block[i] = uint8_t(200 + i);
  ASSERT_TRUE(CTextPasteUnit::record(rec, header, block, t, u""));
  ps = walk(rec, rec.ring()->getTopValue());
  EXPECT_NE(heads(ps).find("0,96 0,96 4,72 "), std::string::npos);
  auto paste = body(rec, ps.back());
  ASSERT_EQ(paste.size(), 8u + 112 + 6);
  // The size counts everything after the first 8 bytes: header and block, 72 + 40 = 112, and the
  // title "Ab" with its end, 6 more.
  EXPECT_EQ(at<uint32_t>(paste, 0), 118u);
  EXPECT_EQ(paste[8 + 71], 71);
  EXPECT_EQ(paste[80], 200);
  EXPECT_EQ(at<char16_t>(paste, 120), u'A');
  EXPECT_EQ(at<char16_t>(paste, 122), u'b');
  EXPECT_EQ(at<char16_t>(paste, 124), 0);
  ASSERT_TRUE(CTextPasteUnit::record(rec, header, block, t, u"Title"));
  EXPECT_EQ(walk(rec, rec.ring()->getTopValue()).back().length, 8u + 112 + 12);
  EXPECT_FALSE(CTextPasteUnit::record(rec, nullptr, block, t, u""));
  rec.stopRecording();
  EXPECT_FALSE(CTextDrawUnit::record(rec, 5, {1, 1}, {0, 0}, {0, 0, 1, 1}, t, false, false, false));
  EXPECT_FALSE((Resample{nullptr, 1, 1, 0, Resample::hq}.record(rec, src)));
}

// Each pasted layer becomes a 0,97 record with attributes, name and the rectangle of used pixels,
// and a text layer's characters (0,96) go in front of its record. The command 4,119 comes last
// with the number of layers, so the layers are known by the time it is replayed.
TEST_F(RecorderTest, PastedLayersCarryTheirUsedPixels) {
  CBlockVMTC img(40, 30);
  // Two opposite corners are enough to fix the rectangle: x 10 to 12 and y 5 to 7, so 3 x 3 pixels
  // or 36 bytes out of a 40 x 30 image.
  img.setPixel(10, 5, 0xFF102030u);
  img.setPixel(12, 7, 0x01ABCDEFu);
  CBlockVMTC empty(8, 8);
  const SEvTextList t = sampleText();
  std::vector<SPastedLayer> layers(2);
  layers[0].index = 4;
  layers[0].image = &img;
  layers[0].name = u"Top";
  layers[0].viewPos = {-3, 9};
  layers[0].attr.base.index = 4;
  layers[0].attr.resv0 = 17;  // the link index
  layers[1].index = 5;
  layers[1].image = &empty;
  layers[1].text = &t;
  layers[1].textPos = {11, 12};
  layers[1].textBox = {1, 2, 3, 4};
  ASSERT_TRUE(CPasteLayersUnit::record(rec, 6, layers, 0x55));
  auto ps = walk(rec, rec.ring()->getTopValue());
  EXPECT_NE(heads(ps).find("0,97 0,96 0,96 0,97 4,119 "), std::string::npos) << heads(ps);
  const size_t n = ps.size();
  // The raster layer: the 3 x 3 rectangle from (10, 5), name "Top" (8 bytes).
  auto a = body(rec, ps[n - 5]);
  // Fixed part 54, attributes 18, name 8, pixels 36. The size at 12 covers the last three, 62
  // bytes.
  ASSERT_EQ(a.size(), 54u + 18 + 8 + 36);
  EXPECT_EQ(at<uint16_t>(a, 0), 4);
  EXPECT_EQ(at<int32_t>(a, 2), 3);
  EXPECT_EQ(at<int32_t>(a, 6), 3);
  EXPECT_EQ(a[10], 32);
  EXPECT_EQ(a[11], 1);
  EXPECT_EQ(at<uint32_t>(a, 12), 18u + 8 + 36);
  EXPECT_EQ(at<uint16_t>(a, 16), 8);
  EXPECT_EQ(at<uint32_t>(a, 18), 36u);
  EXPECT_EQ(at<int32_t>(a, 22), 40);
  EXPECT_EQ(at<int32_t>(a, 26), 30);
  EXPECT_EQ(at<int32_t>(a, 30), 10);
  EXPECT_EQ(at<int32_t>(a, 34), 5);
  EXPECT_EQ(at<int32_t>(a, 38), -3);
  EXPECT_EQ(at<uint32_t>(a, 54 + 12), 17u);  // the link index in the attributes
  EXPECT_EQ(at<char16_t>(a, 72), u'T');
  const size_t pix = 54 + 18 + 8;
  EXPECT_EQ(at<uint32_t>(a, pix), 0xFF102030u);               // top-left, row 0
  EXPECT_EQ(at<uint32_t>(a, pix + 4 * (2 * 3 + 2)), 0x01ABCDEFu);  // row 2, column 2
  EXPECT_EQ(at<uint32_t>(a, pix + 4) >> 24, 0u);  // an untouched pixel: no alpha
  // The text layer without pixels: an empty rectangle and its text block.
  auto b = body(rec, ps[n - 2]);
  // No pixels, an empty name that still has its 2-byte end, and the 40-byte text block. The block
  // holds the position, the box from 8 on and a 12-byte text record from 28 on.
  ASSERT_EQ(b.size(), 54u + 18 + 2 + 40);
  EXPECT_EQ(at<int32_t>(b, 2), 0);
  EXPECT_EQ(at<uint32_t>(b, 18), 0u);
  const size_t tb = 54 + 18 + 2;
  EXPECT_EQ(at<int32_t>(b, tb), 11);
  EXPECT_EQ(at<SEvBox>(b, tb + 8).h, 4);
  EXPECT_EQ(at<uint16_t>(b, tb + 28), 5);   // SEvTextData: the layer index
  EXPECT_EQ(at<uint16_t>(b, tb + 30), 2);   // its character count
  EXPECT_EQ(b[tb + 39], 0);                 // text version 0
  auto cmd = body(rec, ps.back());
  EXPECT_EQ(at<uint16_t>(cmd, 0), 6);
  EXPECT_EQ(at<uint16_t>(cmd, 2), 2);
  EXPECT_EQ(at<uint32_t>(cmd, 4), 0x55u);
}

TEST_F(RecorderTest, ColourRangeSelectionsCarryTheirRecordFirst) {
  TChannel ch(8, 8);
  *ch.byteAt(3, 3) = 255;
  const std::vector<SPicCol> cols = {{0xFF0000, 1, 10, 0}, {0x00FF00, 0, 20, 0}};
  // Pushing an ordinary channel first uses up the status of a new recording, so that the next
  // event begins with the colour range record itself.
  ASSERT_TRUE(recordChannelPacket(rec, kChanWand, {}, ch));  // the status is written with this one
  ASSERT_TRUE(CSelectColorRangeUnit::writeRange(rec, 0, 1, 2, false, cols, ch, 0));
  auto ps = walk(rec, rec.ring()->getTopValue());
  EXPECT_EQ(lastEvent().substr(0, 6), "0,136 ");
  // Length field 4, fixed part 20, then two colours of 8 bytes.
  EXPECT_EQ(ps.front().length, 4u + 20 + 16);
  EXPECT_EQ(ps.back().code, 32);
  // A colour range that selects nothing leaves no trace.
  const uint32_t len = rec.CurLength();
  TChannel none(8, 8);
  // The range record would go in front of the channel, but the channel is empty and refused.
  // CurLength is compared here because a range record left waiting would show there and end up in
  // front of the next event.
  EXPECT_FALSE(CSelectColorRangeUnit::writeRange(rec, 0, 1, 2, false, cols, none, 0));
  EXPECT_EQ(rec.CurLength(), len);
}

// The bit mask says which properties changed. Bit 0x200 announces a new pattern, whose image
// follows the command as 0,38 within the same event, so that one undo takes back both. With the
// bit set and no pattern given, the call fails.
TEST_F(RecorderTest, LayerPropertiesWithANewPatternAreOneEvent) {
  SLayerProperties props;
  props.name = u"Paper";
  ASSERT_TRUE(CLayerPropertiesUnit::record(rec, 1, props, 0x001));
  auto p = walk(rec, rec.ring()->getTopValue()).back();
  EXPECT_EQ(p.code, 160);
  EXPECT_EQ(p.length, 22u + 12);
  SToneImage pat;
  pat.objType = 0;
  pat.serial = 3;
  pat.pixels.assign(64, 9);
  props.pattern = &pat;
  const uint32_t events = rec.EventCount();
  ASSERT_TRUE(CLayerPropertiesUnit::record(rec, 1, props, 0x200));
  EXPECT_EQ(rec.EventCount(), events + 1);
  EXPECT_EQ(lastEvent(), "4,160 0,38 ");
  props.pattern = nullptr;  // a new pattern named but not given
  EXPECT_FALSE(CLayerPropertiesUnit::record(rec, 1, props, 0x200));
  // A packet whose length breaks the catalogue is refused before anything is written.
  const uint32_t len = rec.DataLength();
  const SEvLayerAttrShort shortAttr{1, 0, 255, 0};
  // kLayerDither needs a record of another size than this short one. The check comes before
  // writing and does not depend on a status writer being passed.
  EXPECT_FALSE(rec.pushPacket(nullptr, kGroupLayer, kLayerDither, &shortAttr, sizeof shortAttr));
  EXPECT_EQ(rec.DataLength(), len);
}

TEST_F(RecorderTest, HistorySizeSegmentsAndTargetReset) {
  for (int i = 0; i < 6; ++i) stroke(2);
  const uint32_t full = rec.DataLength();
  EXPECT_EQ(rec.getUndoCnt(), 6);
  // Six strokes give six steps back, and the smaller history keeps three of them. The recorded
  // bytes are not cut: DataLength and the event count still cover all six strokes, as the redo at
  // the end confirms.
  ASSERT_TRUE(rec.changeBufSize(3, 3));
  EXPECT_EQ(rec.getUndoCnt(), 3);  // the newest entries stay
  EXPECT_EQ(rec.getDataSegCount(), 1u);
  // disableEnbStat returns the set as it was before the call, so a caller can put it back later;
  // the target bit is off from then on.
  const bEvEnbF before = rec.disableEnbStat();
  EXPECT_TRUE(before.has(enbTrgtObj));
  EXPECT_FALSE(rec.enableSet().has(enbTrgtObj));
  ASSERT_TRUE(rec.undoEvent());
  EXPECT_EQ(rec.EventCount(), 5u);
  // Three entries behind: the end of the newest event takes one when the first
  // undo pushes it, so two events can be taken back.
  ASSERT_TRUE(rec.undoEvent());
  EXPECT_FALSE(rec.undoEvent());
  EXPECT_EQ(rec.EventCount(), 4u);
  EXPECT_EQ(rec.getRedoCnt(), 2);
  ASSERT_TRUE(rec.redoEvent());
  ASSERT_TRUE(rec.redoEvent());
  EXPECT_EQ(rec.DataLength(), full);
  EXPECT_EQ(rec.EventCount(), 6u);
}

// A texture goes in front of the floor packet, 0,128 for the first slot and 0,129 for the second,
// and an empty slot writes nothing. The floor packet has a 50-byte head and 63 parameter bytes,
// with the parameter size at 4 and the first texture's id at 18.
TEST_F(RecorderTest, FloorFilterStoresItsTexturesFirst) {
  TMTC tex(4, 4);
  uint8_t param[63] = {};
  param[0] = 7;
  SFloorTexture t0{&tex, 0x1234, u"tile"}, none;
  ASSERT_TRUE(recordFloorFilterPacket(rec, 0, 1, param, t0, none));
  const std::string ev = lastEvent();
  EXPECT_NE(ev.find("0,128 38,99 "), std::string::npos) << ev;
  EXPECT_EQ(ev.find("0,129"), std::string::npos);
  auto ps = walk(rec, rec.ring()->getTopValue());
  EXPECT_EQ(ps.back().length, 50u + 63);
  uint8_t h[50];
  rec.readData(ps.back().pos + 2, h, 50);
  EXPECT_EQ(getLE16(&h[4]), 63);
  EXPECT_EQ(getLE16(&h[18]), 0x1234);
  EXPECT_EQ(ps[ps.size() - 2].length, 22u + 10 + 64);  // texture: head, name, 4 x 4 pixels
  const SEvTextMove textMove{2, 3, -4, 0};
  ASSERT_TRUE(rec.pushPacket(&CEventRecorder::writeBasicStatus, kGroupLayer, kLayerMoveText, &textMove,
                             sizeof textMove));
  EXPECT_EQ(walk(rec, rec.ring()->getTopValue()).back().length, 14u);
}

// A floor whose own packet finds no room leaves nothing behind in the open event: a
// texture left there would stand in front of the next floor, whose replay takes the
// textures in front of it for its own.
TEST_F(RecorderTest, AFloorRefusedAfterItsTexturesLeavesNoneForTheNextFloor) {
  const uint8_t param[63] = {};
  const SFloorTexture none;
  ASSERT_TRUE(recordFloorFilterPacket(rec, 0, 1, param, none, none));
  // The first floor takes the status left from the start of the recording. This second one has
  // just the status that goes with an unchanged floor, whose size is measured next as the distance
  // from the event's start to its last packet.
  ASSERT_TRUE(recordFloorFilterPacket(rec, 0, 1, param, none, none));
  // The status an unchanged floor writes in front of its packet.
  const uint32_t status = walk(rec, rec.ring()->getTopValue()).back().pos - rec.ring()->getTopValue();
  // A texture one pixel wide that leaves its segment too little room for the floor's
  // packet (2 + 50 + 63 bytes), so that only that packet needs the segment that fails.
  const uint32_t seg = rec.getUnitLength(), head = 2 + 22 + 4;  // the texture's head and name
  // Bytes left in the current segment once the next floor's status has gone in.
  const uint32_t room = seg - rec.CurLength() % seg - status;
  ASSERT_GT(room, head + 400);
  // Each row is one pixel of 4 bytes. With room 1000 this gives (1000 - 28 - 40) / 4 = 233 rows,
  // so head, name and pixels take 960 bytes and 40 are left. The remainder is always 40 to 43, too
  // little for the 115 bytes of the floor packet.
  TMTC tex(1, int32_t((room - head - 40) / 4));
  const SFloorTexture tile{&tex, 1, u"t"};
  const uint32_t length = rec.CurLength(), events = rec.EventCount();
  rec.failSegmentsAfter(0);
  EXPECT_FALSE(recordFloorFilterPacket(rec, 0, 1, param, tile, none));
  rec.failSegmentsAfter(-1);
  // Unlike a single refused picture, a refused floor takes its status back as well, so CurLength
  // is exactly where it was.
  EXPECT_EQ(rec.CurLength(), length);
  EXPECT_EQ(rec.EventCount(), events);
  ASSERT_TRUE(recordFloorFilterPacket(rec, 0, 1, param, none, none));
  EXPECT_EQ(lastEvent().find("0,128"), std::string::npos) << lastEvent();
}

// The status records that name a tone, a ruler, a font and a text lie at the catalogue's
// offsets: read back here byte by byte, not through the record types that wrote them.
TEST_F(RecorderTest, StatusRecordsLieAtTheirCatalogueOffsets) {
  // Walks from the start of the stream and overwrites the result at every match, so it returns the
  // newest record with this code, or an empty vector if there is none.
  auto record = [&](uint8_t code) {
    std::vector<uint8_t> out;
    for (const auto& p : walk(rec, 0, rec.CurLength()))  // aux packets not yet ended included
      if (p.group == 0 && p.code == code) {
        out.resize(p.length);
        rec.readData(p.pos + 2, out.data(), p.length);
      }
    return out;
  };
  src.hasTone = src.tone = true;
  src.toneObj.serial = 0x01020304;
  src.toneObj.flags = 3;
  src.toneObj.d = 0.25f;
  stroke(1);
  // The first stroke stored the tone's image. Changing zoom and offset makes the second one write
  // the identity record 0,37, the one read here: serial 4 bytes, type 1, flags 1, d 4, zoom 2,
  // offset 8, together 20.
  src.toneObj.zoom = 150;
  src.toneObj.ofs = {-7, 9};
  stroke(1);
  const auto id = record(37);
  ASSERT_EQ(id.size(), 20u);
  EXPECT_EQ(getLE32(&id[0]), 0x01020304u);
  EXPECT_EQ(id[4], 1);  // a screen tone
  EXPECT_EQ(id[5], 3);
  float d;
  std::memcpy(&d, &id[6], 4);
  EXPECT_EQ(d, 0.25f);
  EXPECT_EQ(getLE16(&id[10]), 150);
  EXPECT_EQ(int32_t(getLE32(&id[12])), -7);
  EXPECT_EQ(int32_t(getLE32(&id[16])), 9);

  StubRuler r;
  r.setIndex(3);
  r.setDens(200);
  r.setVisible(true);
  const SEvRulerRef ref{3, typeRulerParallel, 0, 1, {}};
  ASSERT_TRUE(writeRulerPacket(rec, r, kRulerDuplicate, &ref, sizeof ref));
  const auto ra = record(80);
  ASSERT_EQ(ra.size(), 10u);
  EXPECT_EQ(getLE16(&ra[0]), 3);
  EXPECT_EQ(getLE16(&ra[2]), typeRulerParallel);
  EXPECT_EQ(ra[4], 200);
  EXPECT_EQ(ra[5], 1);

  TChannel ch(8, 8);
  *ch.byteAt(3, 3) = 255;

  SEvTextList text;
  text.chars.resize(2);
  text.align = 2;
  text.vert = true;
  SEvTextData attr;
  ASSERT_TRUE(makeTextDataRecord(attr, 4, text, 1));
  // Writes the record without an operation after it, so it waits past the last finished event. It
  // is found because record() walks up to CurLength and not just DataLength.
  ASSERT_TRUE(writeTextDataRecord(rec, attr));
  const auto td = record(46);
  ASSERT_EQ(td.size(), 12u);
  EXPECT_EQ(getLE16(&td[0]), 4);
  EXPECT_EQ(getLE16(&td[2]), 2);
  EXPECT_EQ(td[4], 2);
  EXPECT_EQ(td[5], 1);
  EXPECT_EQ(td[6], 0);
  EXPECT_EQ(td[11], 1);

  const std::vector<SPicCol> cols = {{0xFF0000, 1, 10, 0}};
  ASSERT_TRUE(CSelectColorRangeUnit::writeRange(rec, 0, 1, 5, true, cols, ch, 0));
  const auto cr = record(136);
  ASSERT_EQ(cr.size(), 4u + 28);
  // The length field does not count itself: 20 fixed bytes and one colour of 8 make 28, and the
  // packet is 4 longer. The colour list starts at 4 + 20 = 24.
  EXPECT_EQ(getLE32(&cr[0]), 28u);
  EXPECT_EQ(getLE32(&cr[4]), 1u);   // count
  EXPECT_EQ(cr[8], 1);              // isVRAM
  EXPECT_EQ(getLE32(&cr[12]), 5u);  // mode
  EXPECT_EQ(getLE32(&cr[24]), 0xFF0000u);
}

}  // namespace zvt_events_evntRecorder_test
