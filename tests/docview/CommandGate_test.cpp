// Command gates at the window, and the statistics text of a render run.
#include "docview/CommandGate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "docview/RenderRun.h"

namespace zvt_docview_CommandGate_test {

using namespace zv;

// Each row passes its state and four flags to canAcceptEditCmd, and the label is streamed into the
// failure so a broken row names itself. The rows change little at a time: the stroking state is
// refused with checkStroking set and accepted without it.
TEST(CommandGate, PlaybackNetworkAndStrokeGates) {
  SEditGateState playing;
  playing.playing = true;
  // Copied after playing is set, so a paused playback still counts as playing. That is why the
  // "refused during playback" row expects false: pausing does not lift the refusal when playOK is
  // false.
  SEditGateState paused = playing;
  paused.playPaused = true;
  SEditGateState net;
  // Network mode has no flag of its own here; it is the absence of normalMode.
  net.normalMode = false;
  SEditGateState stroking;
  stroking.stroking = true;
  SEditGateState render;
  render.renderMode = true;
  struct Case {
    const char* what;
    SEditGateState s;
    bool netOK, playOK, needPause, checkStroking, want;
  } cases[] = {
      {"idle", {}, false, false, false, true, true},
      {"pause-only while playing", playing, true, true, true, false, false},
      {"pause-only while paused", paused, true, true, true, false, true},
      {"refused during playback", paused, true, false, false, false, false},
      {"allowed during playback", playing, true, true, false, false, true},
      {"network mode refused", net, false, true, false, false, false},
      {"network mode allowed", net, true, true, false, false, true},
      {"stroke checked", stroking, true, true, false, true, false},
      {"stroke not checked", stroking, true, true, false, false, true},
      {"render run", render, true, true, false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(canAcceptEditCmd(c.s, c.netOK, c.playOK, c.needPause, c.checkStroking), c.want) << c.what;
}

TEST(CommandGate, OlderSmudgeModesRefusedOnMask) {
  int refused = 0;
  // Each true adds 1, so the sum is the number of refused modes. The count catches a mode slipping
  // in or out of the set, while the four named checks below tie down which side of the line
  // particular modes fall on.
  for (int m = 0; m < kPaintModeCount; ++m) refused += paintModeRefusedOnMask(TPaintMode(m));
  EXPECT_EQ(refused, 9);
  EXPECT_TRUE(paintModeRefusedOnMask(pmFingerTip3));
  EXPECT_TRUE(paintModeRefusedOnMask(pmSpread4));
  EXPECT_FALSE(paintModeRefusedOnMask(pmWaterColor6));
  EXPECT_FALSE(paintModeRefusedOnMask(pmBlur1));
}

TEST(RenderStatistics, KeysAndText) {
  // Codes without a key give an empty string, not null, so they can be compared as text. The
  // checks cover both ends: 0 has no key, 187 still has one and 188 does not.
  EXPECT_STREQ(renderStatisticsKey(0), "");
  EXPECT_STREQ(renderStatisticsKey(1), "event.begin");
  EXPECT_STREQ(renderStatisticsKey(96), "layer.draw.stroke");
  EXPECT_STREQ(renderStatisticsKey(60), renderStatisticsKey(56));  // shared keys keep their codes
  EXPECT_STREQ(renderStatisticsKey(76), "layer.transform.polarcoordinates");
  EXPECT_STREQ(renderStatisticsKey(135), "layerset.create.new");
  EXPECT_STREQ(renderStatisticsKey(165), "ruler.create.new");
  EXPECT_STREQ(renderStatisticsKey(180), "ruler,option.radiant");
  EXPECT_STREQ(renderStatisticsKey(187), "visibility.selection.walkants");
  EXPECT_STREQ(renderStatisticsKey(188), "");

  const auto path = std::filesystem::temp_directory_path() / "zv_render_stats_test.txt";
  // Value-initialised, so every code not set below has a count of zero. The single line expected
  // later shows that such codes are left out of the file.
  TStatCodeCount counts{};
  counts[0] = 5;  // code 0 is never written
  counts[96] = 1234;
  ASSERT_EQ(writeRenderStatistics(path.string(), counts), ST_OK);
  // Binary mode keeps the carriage return and the zero bytes exactly as written.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string want;
  // Each ASCII character is followed by a zero byte, which is UTF-16 little-endian: 'l' becomes 6C
  // 00. The 24 characters give 48 bytes, and comparing the whole file also rules out a byte order
  // mark.
  for (char ch : std::string("layer.draw.stroke\t1234\r\n")) want += {ch, '\0'};
  EXPECT_EQ(bytes, want);
  std::filesystem::remove(path);
}

TEST(CommandGate, ToolsOnLockedLayersMasksAndOtherWindows) {
  // Starts from a default state, lets f change it and returns the result, so a row spells out only
  // what differs from the accepted default in the first row.
  const auto with = [](auto f) {
    SToolGateState s;
    f(s);
    return s;
  };
  const auto locked = [](TToolSubKind k) {
    // k is captured by value because the returned lambda runs after locked() has returned and its
    // parameter is gone.
    return [k](SToolGateState& s) {
      s.layerLocked = true;
      s.layerDrawable = false;
      s.subKind = k;
    };
  };
  struct Case {
    const char* what;
    SToolGateState s;
    bool want;
  } cases[] = {
      {"pencil on a drawable layer", SToolGateState{}, true},
      {"saving", with([](SToolGateState& s) { s.savingOrLoading = true; }), false},
      {"no paper", with([](SToolGateState& s) { s.hasPaper = false; }), false},
      {"a paper without layers", with([](SToolGateState& s) { s.hasLayers = false; }), true},
      {"blur 3 on a layer mask", with([](SToolGateState& s) {
         s.editingLayerMask = true;
         s.paintMode = pmBlur3;
       }),
       false},
      {"dodge 4 on a layer mask", with([](SToolGateState& s) {
         s.editingLayerMask = true;
         s.paintMode = pmDodge4;
       }),
       false},
      {"pencil on a layer mask", with([](SToolGateState& s) {
         // Editing a mask is no refusal by itself; the paint mode decides, as the two rows above
         // show.
         s.editingLayerMask = true;
         s.paintMode = pmPencil6;
       }),
       true},
      {"locked: magic wand", with(locked(tskMagicWand)), true},
      {"locked: layer move", with(locked(tskLayerDragMove)), true},
      {"locked: seed fill", with(locked(tskSeedFill)), false},
      {"locked: gradient", with(locked(tskGradient)), false},
      {"locked: pencil", with(locked(tskDrawLocus)), false},
      {"locked: hand", with(locked(tskGrabberPosition)), true},
      {"locked: rectangle selection", with(locked(tskSelectRectangle)), true},
      {"another window: pencil", with([](SToolGateState& s) { s.isToolTarget = false; }), false},
      {"another window: colour picker", with([](SToolGateState& s) {
         s.isToolTarget = false;
         s.subKind = tskSpuitForeground;
       }),
       true},
      {"another window: right-button picker", with([](SToolGateState& s) {
         s.isToolTarget = false;
         // Both flags are needed: the next row sets rightButton alone and is refused.
         s.rightButton = true;
         s.useRBtnPicker = true;
       }),
       true},
      {"another window: right button without the picker", with([](SToolGateState& s) {
         s.isToolTarget = false;
         s.rightButton = true;
       }),
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(canUseTools(c.s), c.want) << c.what;
}

}  // namespace zvt_docview_CommandGate_test
