// The filter core and its commands on a real document: one undo step and one event per
// filter or none at all, the selection's rectangle, the update rectangle of a moved layer,
// a kernel that fails or throws, Repeat, and the replay entries that record older codes
// under their current ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "../document/recordedReplay.h"
#include "../events/FakeEventSource.h"
#include "brush/Gradient.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "document/commands/PaperFilter.h"
#include "document/units/FilterPackets.h"
#include "docview/RenderRun.h"
#include "events/evnt.h"
#include "events/packetCodes.h"
#include "events/evntRecorder.h"
#include "filterDoc.h"
#include "filters/FilterCodes.h"
#include "filters/FilterKernels.h"
#include "filters/FilterUtil4.h"
#include "pixels/PixelMemory.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"
#include "platform/Notice.h"
#include "platform/Stream.h"

namespace zvt_filters_FilterCore_test {

using namespace zv;

namespace {

// A 40 x 30 picture with detail and a translucent corner.
const TMTC& picture() {
  static TMTC img(40, 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      *img.pixel(x, y) =
          sBGRA{uint8_t(x * 6), uint8_t(y * 8), uint8_t((x * y) & 255), uint8_t(x > 30 ? 90 : 255)};
  return img;
}

struct Doc : zvtest::FilterDoc {
  Doc() {
    resetFilterRepeat();
    resetLastFilterValues();
    EXPECT_TRUE(make(picture()));
  }
  int32_t undos() const { return paper->getUndoMngr()->getUndoCnt(); }
  uint32_t events() const { return paper->getEventRecorder()->EventCount(); }
  SEventHdr lastEvent() const {
    SEventHdr h{};
    paper->getEventRecorder()->getLastEventHead(h);
    return h;
  }
  bool undo() {
    sRect r{};
    udUpdateType t = 0;
    return paper->eventLayerUndo(flow(), idx, r, t);
  }
};

const SFilterInfo& filter(const char* name) {
  const SFilterInfo* f = findFilter(name);
  EXPECT_NE(f, nullptr) << name;
  return *f;
}

SFltRecord withKeys(const SFilterInfo& f, std::initializer_list<std::pair<const char*, const char*>> keys) {
  SFltRecord r = lastFilterValues(f);
  for (auto& [k, v] : keys) {
    std::string why;
    EXPECT_TRUE(setFilterKey(f, r, k, v, why)) << why;
  }
  return r;
}

// A kernel the tests steer: it writes into the layer and then fails or throws.
int gKernelMode = 0;
bool scribbleKernel(sFlt4Params* p, const void*, int32_t) {
  for (int32_t x = p->dstRect.x0; x < p->dstRect.x1; ++x) p->layerTC->setPixel(x, p->dstRect.y0, 0xFF00FF00u);
  if (gKernelMode == 1) return false;
  if (gKernelMode == 2) throw std::runtime_error("kernel failed");
  return true;
}

}  // namespace

TEST(FilterCore, OneStepRecordsOneEventAndOneUndoThatRestoresTheBytes) {
  Doc d;
  const std::vector<uint32_t> before = d.pixels();
  const int32_t u0 = d.undos();
  const uint32_t e0 = d.events();
  ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, filter("levels"),
                           withKeys(filter("levels"), {{"black", "30"}, {"white", "200"}})));
  EXPECT_NE(d.pixels(), before);
  EXPECT_EQ(d.undos(), u0 + 1);
  EXPECT_EQ(d.events(), e0 + 1);
  EXPECT_EQ(d.lastEvent().group, 35);
  EXPECT_EQ(d.lastEvent().code, 60);
  EXPECT_TRUE(d.paper->Modified());
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.pixels(), before);
}

TEST(FilterCore, AnEmptySelectionRunsNothing) {
  Doc d;
  // A selection made and then emptied: the mask exists but paints nothing.
  ASSERT_TRUE(d.paper->eventSelectRect(d.flow(), d.idx, {2, 2}, {8, 8}, matNew, true));
  CMaskData* md = d.paper->getActiveMaskData();
  ASSERT_TRUE(CMaskData::hasMask(md));
  sBox all{0, 0, md->Image()->Width(), md->Image()->Height()};
  md->Image()->fillArea(all, 0);
  const std::vector<uint32_t> before = d.pixels();
  const int32_t u0 = d.undos();
  const uint32_t e0 = d.events();
  d.paper->setModified(false);
  EXPECT_FALSE(doFilter(*d.paper, d.flow(), d.idx, filter("negative"), true));
  EXPECT_EQ(d.pixels(), before);
  EXPECT_EQ(d.undos(), u0);
  EXPECT_EQ(d.events(), e0);
  EXPECT_FALSE(d.paper->Modified());
}

TEST(FilterCore, TheFilterRectangleFollowsTheSelectionOntoAMovedLayer) {
  Doc d;
  ASSERT_TRUE(d.paper->eventSelectRect(d.flow(), d.idx, {10, 10}, {19, 14}, matNew, true));
  d.layer().ViewPos = {5, 3};  // layer pixel (x, y) shows at document (x - 5, y - 3)
  CFlt4Core core(d.paper.get(), d.flow(), d.idx, negativeKernel, true);
  ASSERT_TRUE(core.CheckParams());
  EXPECT_EQ(core.maskRect(), (sRect{15, 13, 25, 18}));
  ASSERT_TRUE(core.EventFilter(81));
  // The update rectangle is the document's: the selection's own place.
  EXPECT_EQ(core.UpdateRect(), (sRect{10, 10, 20, 15}));
  const CBlockVMTC& s = *d.layer().GetImage(0);
  const sBGRA in = picture().pixel(15, 13)[0],
              out = sBGRA::fromU32(const_cast<CBlockVMTC&>(s).getColor(15, 13));
  EXPECT_EQ(out.R, 255 - in.R);
  EXPECT_EQ(sBGRA::fromU32(const_cast<CBlockVMTC&>(s).getColor(14, 13)), picture().pixel(14, 13)[0]);
}

TEST(FilterCore, AFailingOrThrowingKernelLeavesTheLayerAndTheLogsAlone) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Doc d;
    gKernelMode = mode;
    const std::vector<uint32_t> before = d.pixels();
    const int32_t u0 = d.undos();
    const uint32_t e0 = d.events();
    CFlt4Core core(d.paper.get(), d.flow(), d.idx, scribbleKernel, true);
    ASSERT_TRUE(core.CheckParams());
    if (mode == 1)
      EXPECT_FALSE(core.EventFilter(81));
    else
      EXPECT_THROW(core.EventFilter(81), std::runtime_error);
    EXPECT_EQ(d.pixels(), before);
    EXPECT_EQ(d.undos(), u0);
    EXPECT_EQ(d.events(), e0);
  }
  gKernelMode = 0;
}

TEST(FilterCore, PreviewAndRevertLeaveTheLayerByteIdentical) {
  Doc d;
  const std::vector<uint32_t> before = d.pixels();
  CFlt4Core core(d.paper.get(), d.flow(), d.idx, gaussBlurKernel, true);
  EXPECT_FALSE(core.Revert(false));  // nothing to revert yet
  sFltObj2 r;
  for (float s : {1.0f, 3.0f, 0.5f}) {
    r.data0.setFloat(s);
    ASSERT_TRUE(core.Updates(&r, 8));
    EXPECT_TRUE(core.IsDirty());
    EXPECT_NE(d.pixels(), before);
  }
  EXPECT_TRUE(core.Revert(false));
  EXPECT_EQ(d.pixels(), before);
  EXPECT_FALSE(core.IsDirty());
}

TEST(FilterCore, WithoutPushNothingIsRecordedAndWithoutUndoTheEventStillIs) {
  Doc d;
  const int32_t u0 = d.undos();
  const uint32_t e0 = d.events();
  {
    CFlt4Core core(d.paper.get(), d.flow(), d.idx, negativeKernel, false);
    ASSERT_TRUE(core.EventFilter(81));
  }
  EXPECT_EQ(d.undos(), u0);
  EXPECT_EQ(d.events(), e0);
  d.paper->getUndoMngr()->changeLimit(0, 0);
  {
    CFlt4Core core(d.paper.get(), d.flow(), d.idx, negativeKernel, true);
    ASSERT_TRUE(core.EventFilter(81));
  }
  EXPECT_EQ(d.events(), e0 + 1);
}

// ---- the command frame and Repeat ----

struct ScriptedWindow : IFilterWindow {
  bool ok = true;   // the dialog's answer
  int dialogs = 0;  // dialogs shown
  SFltRecord answer;
  bool runDialog(const SFilterInfo& f, CFlt4Core& core, SFltRecord& rec) override {
    ++dialogs;
    // A preview on the document while the dialog is open; the frame reverts it.
    rec = answer.len ? answer : lastFilterValues(f);
    core.Updates(rec.data(), rec.len);
    return ok;
  }
};

TEST(FilterCommands, RepeatIsOffUntilAFilterRanAndSkipsACancelledDialog) {
  Doc d;
  ScriptedWindow w;
  EXPECT_FALSE(canRepeatFilter());
  EXPECT_FALSE(doFilterRepeat(*d.paper, d.flow(), d.idx, true, w));
  EXPECT_EQ(getRepeatFilterCaption(), "");

  const SFilterInfo& post = filter("posterize");
  w.answer = withKeys(post, {{"levels", "3"}});
  ASSERT_TRUE(doFilter(*d.paper, d.flow(), d.idx, post, false, w));
  EXPECT_TRUE(canRepeatFilter());
  EXPECT_EQ(getRepeatFilterCaption(), "Posterize");

  // A cancelled dialog: the layer is as before, nothing is recorded, Repeat stays.
  const std::vector<uint32_t> before = d.pixels();
  const uint32_t e0 = d.events();
  w.ok = false;
  w.answer = SFltRecord{};
  EXPECT_FALSE(doFilter(*d.paper, d.flow(), d.idx, filter("hsl"), false, w));
  EXPECT_EQ(d.pixels(), before);
  EXPECT_EQ(d.events(), e0);
  EXPECT_EQ(getRepeatFilterCaption(), "Posterize");

  // A plain Repeat runs the posterize with its confirmed values and no dialog.
  const int shown = w.dialogs;
  ASSERT_TRUE(doFilterRepeat(*d.paper, d.flow(), d.idx, true, w));
  EXPECT_EQ(w.dialogs, shown);
  EXPECT_EQ(d.lastEvent().code, 27);
  EXPECT_EQ(d.paper->LastUpdateRect(), (sRect{0, 0, 40, 30}));

  // Density to transparency never becomes the Repeat target.
  ASSERT_TRUE(doEditDens2A(*d.paper, d.flow(), d.idx, 0xFF102030u));
  EXPECT_EQ(getRepeatFilterCaption(), "Posterize");
}

// The radial blur's centre is an offset from the middle of its area: Repeat on another
// selection scales the confirmed centre by the two areas' sizes.
TEST(FilterCommands, RadialBlurRepeatScalesTheCentreToTheNewSelection) {
  const SFilterInfo& rb = filter("radial-blur");
  auto area = [](Doc& d) {
    sRect r{};
    EXPECT_TRUE(getFilterRect(&d.layer(), d.paper->getActiveMaskData(), r));
    return sSize{r.x1 - r.x0, r.y1 - r.y0};
  };
  // Confirmed at (16, -8) on a 32 x 16 selection, then the layer's run on 16 x 8 with the
  // centre given: (8, -4) is what Repeat must run.
  auto run = [&](Doc& d, const char* x, const char* y) {
    ScriptedWindow w;
    w.answer = withKeys(rb, {{"x", "16"}, {"y", "-8"}, {"amount", "30"}});
    EXPECT_TRUE(d.paper->eventSelectRect(d.flow(), d.idx, {2, 2}, {33, 17}, matNew, true));
    EXPECT_EQ(area(d), (sSize{32, 16}));
    EXPECT_TRUE(doFilter(*d.paper, d.flow(), d.idx, rb, false, w));
    EXPECT_TRUE(d.paper->eventSelectRect(d.flow(), d.idx, {20, 12}, {35, 19}, matNew, true));
    EXPECT_EQ(area(d), (sSize{16, 8}));
    if (!x) return doFilterRepeat(*d.paper, d.flow(), d.idx, true, w);
    return doFilterWith(*d.paper, d.flow(), d.idx, rb, withKeys(rb, {{"x", x}, {"y", y}, {"amount", "30"}}));
  };
  Doc repeated, scaled, unscaled;
  ASSERT_TRUE(run(repeated, nullptr, nullptr));
  // The new area is remembered: a second Repeat on it keeps (8, -4).
  SFltRecord r = withKeys(rb, {{"x", "8"}, {"y", "-4"}});
  ASSERT_TRUE(radialBlurRepeatRecord(r, sRect{0, 0, 16, 8}));
  EXPECT_EQ(filterKeyValue(r, rb.keys[0]), 8);
  EXPECT_EQ(filterKeyValue(r, rb.keys[1]), -4);
  ASSERT_TRUE(run(scaled, "8", "-4"));
  ASSERT_TRUE(run(unscaled, "16", "-8"));
  EXPECT_EQ(repeated.pixels(), scaled.pixels());
  EXPECT_NE(repeated.pixels(), unscaled.pixels());
  // No remembered area: Repeat refuses.
  storeLastRadialBlurArea({0, 0});
  EXPECT_FALSE(radialBlurRepeatRecord(r, sRect{0, 0, 16, 8}));
  // The area goes with the last values: a fresh start has both back, so no earlier
  // test's area reaches the next one.
  resetLastFilterValues();
  EXPECT_EQ(lastRadialBlurArea(), (sSize{256, 256}));
}

// ---- replay entries ----

TEST(FilterReplay, OlderCodesRecordUnderTheirCurrentOnes) {
  struct Case {
    uint8_t group, code, recordedGroup, recordedCode;
    uint32_t d[6];
  } cases[] = {
      {34, 17, 34, 24, {0x3F000000u, 0x3F800000u, 0x40000000u, 0, 0, 0}},  // gamma 0.5, 1, 2
      {32, 52, 33, 63, {}},
      {34, 61, 34, 61, {30, 20, 10, 0x0101, 0, 0}},
      {33, 112, 33, 112, {0x40000000u, 0, 0, 0, 0, 0}},
      {33, 67, 33, 67, {0x40000000u, 0, 0, 0, 0, 0}},
      {32, 0, 32, 0, {}},    // the older blur stays under its own code
      {33, 4, 33, 4, {0x00960205u, 0, 0, 0, 0, 0}},  // motion blur of angle 150
      {34, 25, 34, 25, {20, 5, 7, 0, 0, 0}},
      {32, 1, 32, 1, {}},
      {33, 55, 33, 55, {1, 0, 0, 0, 0, 0}},          // the older polar coordinates, to rectangular
      {33, 69, 33, 69, {0x0A0A0101u, 0, 0, 0, 0, 0}},  // the older waves: one wave of 10 each way
      {33, 80, 33, 80, {0x0A0A0101u, 0, 0, 0, 0, 0}},
      {33, 63, 33, 63, {0xFF102030u, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    Doc d;
    const uint32_t e0 = d.events();
    bool known = false;
    ASSERT_TRUE(eventFilterReplay(*d.paper, d.flow(), d.idx, c.group, c.code, c.d, false, true, &known));
    EXPECT_TRUE(known);
    EXPECT_EQ(d.events(), e0 + 1);
    EXPECT_EQ(d.lastEvent().group, c.recordedGroup);
    EXPECT_EQ(d.lastEvent().code, c.recordedCode);
  }
  Doc d;
  const uint32_t none[6] = {};
  bool known = true;
  // Code 11 was never a filter.
  EXPECT_FALSE(eventFilterReplay(*d.paper, d.flow(), d.idx, 32, 11, none, false, false, &known));
  EXPECT_FALSE(known);
}

// A damaged recording hands the replay values no dialog gives: every number key of every
// filter set to each extreme outside its range runs nothing and names the key. (The
// oldest colour adjustment with a saturation of INT_MIN wrote past its table once.)
TEST(FilterReplay, ValuesOutsideTheirRangeRunNothingAndNameTheKey) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  int checked = 0;
  for (const SFilterInfo& f : filterTable()) {
    const int32_t len = recordLength(f.record);
    if (len != 8 && len != 16 && len != 24) continue;
    const uint8_t group = len == 8 ? 33 : len == 16 ? 34 : 35;
    for (const SFltKey& k : f.keys) {
      if (std::string(k.name) == "seed") continue;
      std::vector<std::pair<double, bool>> extremes;  // value, as a float
      if (k.kind == eFltKeyKind::float32)
        extremes = {{nan, true}, {inf, true}, {-inf, true}, {k.max * 2 + 1, true}};
      else if (k.kind == eFltKeyKind::int32)
        extremes = {{double(INT32_MIN), false}, {double(INT32_MAX), false}};
      else if (k.kind == eFltKeyKind::int16 && (k.min > -32768 || k.max < 32767))
        extremes = {{-32768, false}, {32767, false}};
      for (auto [v, isFloat] : extremes) {
        if (!isFloat && v >= k.min && v <= k.max) continue;
        SCOPED_TRACE(std::string(f.name) + "." + k.name + " = " + std::to_string(v));
        SFltRecord r = lastFilterValues(f);
        if (isFloat) {
          const float x = float(v);
          std::memcpy(r.bytes + k.offset, &x, 4);
        } else if (k.kind == eFltKeyKind::int32) {
          const int32_t x = int32_t(v);
          std::memcpy(r.bytes + k.offset, &x, 4);
        } else {
          const int16_t x = int16_t(v);
          std::memcpy(r.bytes + k.offset, &x, 2);
        }
        uint32_t d[6] = {};
        std::memcpy(d, r.bytes, size_t(len));
        Doc doc;
        const std::vector<uint32_t> before = doc.pixels();
        const uint32_t e0 = doc.events();
        bool known = false;
        std::string why;
        EXPECT_FALSE(eventFilterReplay(*doc.paper, doc.flow(), doc.idx, group, f.code, d, false, true, &known, &why));
        EXPECT_TRUE(known);
        EXPECT_NE(why.find(k.name), std::string::npos) << why;
        EXPECT_EQ(doc.pixels(), before);
        EXPECT_EQ(doc.events(), e0);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// Through a recording: the damaged packet ends the playback as a bad record, and the
// reason names the value.
TEST(FilterReplay, ADamagedFilterRecordEndsThePlaybackWithItsReason) {
  Doc d;
  const uint32_t values[4] = {0, 0, uint32_t(INT32_MIN), 0};  // saturation INT_MIN
  ASSERT_TRUE(recordFilterPacket(*d.paper->getEventRecorder(), 19, uint16_t(d.idx), 0, values));
  std::vector<uint32_t> played;
  std::string why;
  EXPECT_FALSE(d.replay(played, why));
  EXPECT_NE(why.find("(34,19) colour-adjust-oldest: saturation -2147483648 outside -127 .. 127"), std::string::npos)
      << why;

  // The unattended render of that recording fails with its code and status file.
  char dir[] = "/tmp/zvbadfilterXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string rec = std::string(dir) + "/bad.ze6";
  zvtest::PaperEventDoc ed(*d.paper);
  ASSERT_TRUE(SaveEventFile(rec, ed, false));
  SRenderOptions o;
  o.renderMode = true;
  o.png = true;
  o.outputFolder = std::string(dir) + "/out";
  CRenderRun run(o);
  // Frames are due before the damaged packet: a failed run takes them back, and the GIF
  // of half the playback is never written.
  SEventExportSettings ex;
  ex.gifAnimation = ex.serialImages = true;
  ex.lengthSeconds = 2;
  ex.fps = 4;
  EXPECT_EQ(runRender(run, rec, &ex), kRenderFailed);
  EXPECT_TRUE(std::filesystem::exists(o.outputFolder + "/bad.bad"));
  EXPECT_FALSE(std::filesystem::exists(o.outputFolder + "/bad.png"));
  EXPECT_FALSE(std::filesystem::exists(o.outputFolder + "/bad.gif"));
  EXPECT_FALSE(std::filesystem::exists(o.outputFolder + "/bad"));
  std::filesystem::remove_all(dir);
}

// The lighting's lights and the floor's parameters are checked the same way.
TEST(FilterReplay, ALightOrFloorOutOfRangeRunsNothing) {
  Doc doc;
  const std::vector<uint32_t> before = doc.pixels();
  SFltLight light;
  initFltLight(light);
  light.posx = std::numeric_limits<float>::quiet_NaN();
  sFltObjComplex c;
  initFltObjComplex(c, 1, uint16_t(sizeof light));
  c.data = reinterpret_cast<uint8_t*>(&light);
  std::string why;
  EXPECT_FALSE(eventFilterLightingReplay(*doc.paper, doc.flow(), doc.idx, 74, c, false, &why));
  EXPECT_NE(why.find("lighting: x nan"), std::string::npos) << why;
  EXPECT_EQ(doc.pixels(), before);

  SFltFloor floor;
  initFltFloor(floor);
  EXPECT_TRUE(floorParamsInRange(floor, why)) << why;
  const float inf = std::numeric_limits<float>::infinity();
  std::memcpy(reinterpret_cast<uint8_t*>(&floor.sfloor) + 4, &inf, 4);  // the eye's height
  EXPECT_FALSE(floorParamsInRange(floor, why));
  EXPECT_NE(why.find("eye-height"), std::string::npos) << why;
}

// Every filter of the menu, live and played back into a new document, under a selection.
TEST(FilterReplay, EveryFilterPlaysBackToTheSameBytes) {
  for (const SFilterInfo& f : filterTable()) {
    SCOPED_TRACE(f.name);
    Doc d;
    ASSERT_TRUE(d.paper->eventSelectRect(d.flow(), d.idx, {3, 4}, {33, 25}, matNew, true));
    SFltRecord r = lastFilterValues(f);
    for (const SFltKey& k : f.keys) {
      std::string why;
      // Away from every default, inside the range.
      const double v = k.kind == eFltKeyKind::flag ? 1 : k.min + (k.max - k.min) * 0.3;
      ASSERT_TRUE(setFilterKey(
          f, r, k.name, k.kind == eFltKeyKind::float32 ? std::to_string(v) : std::to_string(int64_t(v)), why))
          << why;
    }
    if (f.code == 112) std::memcpy(r.bytes, "\x00\x00\x40\x40", 4);  // radius 3
    ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, f, r));
    std::vector<uint32_t> played;
    std::string why;
    ASSERT_TRUE(d.replay(played, why)) << why;
    EXPECT_EQ(played, d.pixels());
  }
}

namespace {
// Every level's pixels over its whole block grid (past the image too), level by level.
std::vector<std::vector<uint32_t>> levelBytes(CLayerData& l) {
  std::vector<std::vector<uint32_t>> out;
  for (size_t k = 0; k < l.FImages.size(); ++k) {
    CBlockVMTC& s = *l.FImages[k];
    const int32_t w = s.RepeatSize().x * s.BlockUnitSize(), h = s.RepeatSize().y * s.BlockUnitSize();
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) v.push_back(s.getColor(x, y));
    out.push_back(std::move(v));
  }
  return out;
}
}  // namespace

// A filter under a selection rebuilds the reduced levels over the selection's rectangle
// only: they must come out as a rebuild of the whole layer would make them, and undo and
// redo must put back every level's bytes.
TEST(FilterCore, ReducedLevelsAfterAFilterOnASelectionAndItsUndoAndRedo) {
  TMTC img(150, 100);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 150; ++x)
      *img.pixel(x, y) = sBGRA{uint8_t(x * 5 + y), uint8_t(y * 7), uint8_t((x * y) & 255), uint8_t(x > 120 ? 70 : 255)};
  for (const char* name : {"gaussian-blur", "median", "levels", "hsl", "sharpen", "negative", "motion-blur"}) {
    const SFilterInfo* f = findFilter(name);
    if (!f) continue;
    SCOPED_TRACE(name);
    zvtest::FilterDoc d;
    resetLastFilterValues();
    ASSERT_TRUE(d.make(img));
    ASSERT_TRUE(d.paper->eventSelectRect(d.flow(), d.idx, {40, 35}, {101, 70}, matNew, true));
    const auto before = levelBytes(d.layer());
    SFltRecord rec = lastFilterValues(*f);
    for (const SFltKey& k : f->keys) {
      std::string why;
      // Away from every default (levels' defaults change nothing), inside the range.
      const double v = k.kind == eFltKeyKind::flag ? 1 : k.min + (k.max - k.min) * 0.3;
      setFilterKey(*f, rec, k.name,
                   k.kind == eFltKeyKind::float32 ? std::to_string(v) : std::to_string(int64_t(v)), why);
    }
    ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, *f, rec));
    const auto after = levelBytes(d.layer());
    ASSERT_NE(after[0], before[0]);
    // Block 0 of row 0 lies outside the selection: its reduced blocks stay as they were.
    EXPECT_EQ(after[1][0], before[1][0]);
    std::vector<std::unique_ptr<CBlockVMTC>> whole;
    for (const auto& l : d.layer().FImages) {
      whole.push_back(std::make_unique<CBlockVMTC>(l->Width(), l->Height(), l->BlockUnitSize()));
      ASSERT_TRUE(whole.back()->simpleCopy(l.get()));
    }
    CLayerData::updateMipmapCaches(whole, sRect{0, 0, 150, 100}, true);
    for (size_t k = 1; k < whole.size(); ++k) {
      CBlockVMTC& w = *whole[k];
      std::vector<uint32_t> v;
      for (int32_t y = 0; y < w.RepeatSize().y * w.BlockUnitSize(); ++y)
        for (int32_t x = 0; x < w.RepeatSize().x * w.BlockUnitSize(); ++x) v.push_back(w.getColor(x, y));
      EXPECT_EQ(v, after[k]) << "level " << k;
    }
    sRect r{};
    udUpdateType t = 0;
    ASSERT_TRUE(d.paper->eventLayerUndo(d.flow(), d.idx, r, t));
    EXPECT_EQ(levelBytes(d.layer()), before);
    ASSERT_TRUE(d.paper->eventLayerRedo(d.flow(), d.idx, r, t));
    EXPECT_EQ(levelBytes(d.layer()), after);
  }
}

// Without a selection the command moves the layer's reduced levels aside instead of
// copying them: levels a command built otherwise than a rebuild would must still come
// back exactly on undo and after a kernel that fails or throws, and the filtered levels
// must be the rebuild of the filtered layer.
// On several threads the command copies its backup, the layer's reduced levels and the
// flow in bands beside the kernel's own: a picture large enough for every one of them to
// take several bands gives, after a blur and levels, the pixels and levels one thread
// gives, in the layer and in the flow, and undo gives back the first picture.
TEST(FilterCore, CommandsOnThreadsMatchOneThreadAndUndo) {
  constexpr int32_t kW = 1500, kH = 1430;
  TMTC img(kW, kH);
  uint32_t s = 7;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      s = s * 134775813u + 1u;
      const uint8_t a = x > 1200 ? uint8_t(x * 7) : y > 1300 ? 0 : 255;
      *img.pixel(x, y) = sBGRA{uint8_t(s >> 24), uint8_t(x + (s >> 29)), uint8_t(y), a};
    }
  struct Result {
    std::vector<uint32_t> pixels, flow;
    std::vector<std::vector<uint32_t>> levels;
  };
  const auto run = [&](int32_t threads) {
    setFilterCPUCount(threads);
    Doc d;
    EXPECT_TRUE(d.make(img));
    const std::vector<uint32_t> first = d.pixels();
    EXPECT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, filter("gaussian-blur"),
                             withKeys(filter("gaussian-blur"), {{"radius", "3"}})));
    EXPECT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, filter("levels"),
                             withKeys(filter("levels"), {{"black", "30"}, {"white", "200"}})));
    Result r{d.pixels(), {}, levelBytes(d.layer())};
    for (int32_t k = 0; k < kMergedLevels; ++k) {
      const TMTC& l = *d.flow()->getImage(k);
      for (int32_t y = 0; y < l.height(); ++y)
        for (int32_t x = 0; x < l.width(); ++x) r.flow.push_back(l.getColor(x, y));
    }
    EXPECT_TRUE(d.undo());
    EXPECT_TRUE(d.undo());
    EXPECT_TRUE(d.pixels() == first) << threads << " threads";
    setFilterCPUCount(0);
    return r;
  };
  const Result one = run(1), four = run(4);
  EXPECT_TRUE(one.pixels == four.pixels);
  EXPECT_TRUE(one.flow == four.flow);
  ASSERT_EQ(one.levels.size(), four.levels.size());
  for (size_t k = 0; k < one.levels.size(); ++k)
    EXPECT_TRUE(one.levels[k] == four.levels[k]) << "level " << k;
}

TEST(FilterCore, AWholeLayerFilterKeepsTheLevelsItFoundForUndoAndFailures) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Doc d;
    d.layer().FImages[1]->setPixel(3, 2, 0xFF123456u);
    d.layer().FImages[3]->setPixel(1, 1, 0x80654321u);
    const auto before = levelBytes(d.layer());
    gKernelMode = mode;
    CFlt4Core core(d.paper.get(), d.flow(), d.idx, scribbleKernel, true);
    ASSERT_TRUE(core.CheckParams());
    if (mode == 2)
      EXPECT_THROW(core.EventFilter(81), std::runtime_error);
    else
      EXPECT_EQ(core.EventFilter(81), mode == 0);
    gKernelMode = 0;
    if (mode != 0) {
      EXPECT_EQ(levelBytes(d.layer()), before);
      continue;
    }
    const auto after = levelBytes(d.layer());
    std::vector<std::unique_ptr<CBlockVMTC>> rebuilt;
    for (const auto& l : d.layer().FImages) {
      rebuilt.push_back(std::make_unique<CBlockVMTC>(l->Width(), l->Height(), l->BlockUnitSize()));
      ASSERT_TRUE(rebuilt.back()->simpleCopy(l.get()));
    }
    for (size_t k = 1; k < rebuilt.size(); ++k) rebuilt[k]->FillAll(0x12345678u);
    CLayerData::updateMipmapCaches(rebuilt, sRect{0, 0, 40, 30}, true);
    for (size_t k = 1; k < rebuilt.size(); ++k) {
      CBlockVMTC& w = *rebuilt[k];
      std::vector<uint32_t> v;
      for (int32_t y = 0; y < w.RepeatSize().y * w.BlockUnitSize(); ++y)
        for (int32_t x = 0; x < w.RepeatSize().x * w.BlockUnitSize(); ++x) v.push_back(w.getColor(x, y));
      EXPECT_EQ(v, after[k]) << "level " << k;
    }
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(levelBytes(d.layer()), before);
    sRect r{};
    udUpdateType t = 0;
    ASSERT_TRUE(d.paper->eventLayerRedo(d.flow(), d.idx, r, t));
    EXPECT_EQ(levelBytes(d.layer()), after);
  }
}

namespace {
// Block memory given back holding other bytes, so that new blocks taken from it do not
// hold the picture by chance.
void junkKeptBlocks(CLayerData& like) {
  CBlockVMTC junk(like.imageTC->Width() * 4, like.imageTC->Height() * 4, like.imageTC->BlockUnitSize());
  for (int32_t y = 0; y < junk.Height(); y += junk.BlockUnitSize())
    for (int32_t x = 0; x < junk.Width(); x += junk.BlockUnitSize())
      if (sBGRA* q = junk.seekPixelNC(x, y)) std::memset(q, 0xA5, junk.BlockBytes());
}
}  // namespace

// Filter commands, undo and redo whose stores take the block tables and the blocks that
// earlier stores gave back (the backup's, the kept levels', the undo record dropped) leave
// the bytes of stores made in fresh memory: the layer and every level, the flow, and the
// event and undo counts after every step. The tables are mapped at this threshold, as a
// large layer's are.
TEST(FilterCore, CommandsOverKeptTablesAndBlocksMatchFreshMemory) {
  struct Threshold {
    uint64_t was = pixmem::mapThreshold();
    ~Threshold() { pixmem::setMapThreshold(was); }
  } keepThreshold;
  pixmem::setMapThreshold(64);
  TMTC img(100, 75);
  for (int32_t y = 0; y < 75; ++y)
    for (int32_t x = 0; x < 100; ++x)
      *img.pixel(x, y) = sBGRA{uint8_t(x * 7 + y), uint8_t(y * 9), uint8_t((x * y) & 255),
                               uint8_t(x > 80 ? x * 3 : y > 66 ? 0 : 255)};
  struct Step {
    const char* name;
    std::initializer_list<std::pair<const char*, const char*>> keys;
    int undoRedo;  // after the command: 0 none, 1 undo, 2 undo and redo
  };
  const Step steps[] = {
      {"levels", {{"black", "30"}, {"white", "200"}}, 1},  {"gaussian-blur", {{"radius", "3"}}, 2},
      {"hsl", {{"hue", "40"}, {"saturation", "-30"}}, 0}, {"median", {{"radius", "2"}}, 1},
      {"sharpen", {}, 2},                                  {"negative", {}, 0},
  };
  const auto run = [&](bool fresh) {
    std::vector<std::vector<std::vector<uint32_t>>> seen;
    Doc d;
    EXPECT_TRUE(d.make(img));
    for (const Step& st : steps) {
      if (fresh) releaseCachedBlocks();
      EXPECT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, filter(st.name), withKeys(filter(st.name), st.keys)))
          << st.name;
      sRect r{};
      udUpdateType t = 0;
      if (st.undoRedo >= 1) EXPECT_TRUE(d.undo()) << st.name;
      if (st.undoRedo == 2) EXPECT_TRUE(d.paper->eventLayerRedo(d.flow(), d.idx, r, t)) << st.name;
      auto bytes = levelBytes(d.layer());
      std::vector<uint32_t> flow;
      for (int32_t y = 0; y < 75; ++y)
        for (int32_t x = 0; x < 100; ++x) flow.push_back(d.flow()->Image()->pixel(x, y)->u32());
      bytes.push_back(std::move(flow));
      bytes.push_back({uint32_t(d.undos()), d.events()});
      seen.push_back(std::move(bytes));
    }
    return seen;
  };
  const auto fresh = run(true);
  // The fresh run's stores went back to be kept; junk in block memory shows any byte read
  // before it is written.
  junkKeptBlocks(Doc().layer());
  const auto kept = run(false);
  ASSERT_EQ(kept.size(), fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i) EXPECT_TRUE(kept[i] == fresh[i]) << steps[i].name;
}

// A colour table, hue/saturation or the Gaussian over a whole layer without a selection
// reads the old pixels in the blocks the backup keeps and writes new blocks, where otherwise the layer is
// copied first and changed in place. Both must leave the same bytes in every block (past the
// image's edge too), the levels of the filtered layer, and an undo record that gives the
// picture back through undo, redo and undo. The picture ends inside its last blocks and
// holds opaque detail, translucent and clear pixels and a band of one colour.
TEST(FilterCore, WholeLayerTablePassesFromTheKeptBlocksMatchTheCopyInPlace) {
  constexpr int32_t kW = 100, kH = 75;
  TMTC img(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const uint8_t a = x > 80 ? uint8_t(x * 3) : y > 66 ? 0 : 255;
      *img.pixel(x, y) = y >= 32 && y < 64 ? sBGRA{40, 90, 200, 255}
                                           : sBGRA{uint8_t(x * 7 + y), uint8_t(y * 9), uint8_t((x * y) & 255), a};
    }
  const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> cases[] = {
      {"levels", {{"black", "30"}, {"white", "200"}}},
      {"negative", {}},
      {"posterize", {{"levels", "5"}}},
      {"threshold", {{"threshold", "100"}}},
      {"brightness-contrast", {{"brightness", "30"}, {"contrast", "-20"}}},
      {"gamma", {{"red", "0.7"}, {"blue", "1.6"}}},
      {"monochrome", {}},
      {"solarize", {}},
      {"hsl", {{"hue", "40"}, {"saturation", "-30"}, {"lightness", "10"}}},
      {"gaussian-blur", {{"radius", "3"}}},
  };
  for (const auto& [name, keys] : cases) {
    SCOPED_TRACE(name);
    const SFilterInfo& f = filter(name);
    SFltRecord rec = lastFilterValues(f);
    for (const auto& [k, v] : keys) {
      std::string why;
      ASSERT_TRUE(setFilterKey(f, rec, k, v, why)) << why;
    }
    // The present form: the backup copied, then the kernel in place.
    std::vector<uint32_t> inPlace;
    {
      Doc o;
      ASSERT_TRUE(o.make(img));
      CFlt4Core core(o.paper.get(), o.flow(), o.idx, f.kernel, false);
      ASSERT_TRUE(core.Filter(rec.data(), rec.len, nullptr));
      inPlace = levelBytes(o.layer())[0];
    }
    Doc d;
    ASSERT_TRUE(d.make(img));
    const auto before = levelBytes(d.layer());
    junkKeptBlocks(d.layer());
    ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, f, rec));
    const auto after = levelBytes(d.layer());
    ASSERT_NE(after[0], before[0]);
    EXPECT_TRUE(after[0] == inPlace);
    std::vector<std::unique_ptr<CBlockVMTC>> rebuilt;
    for (const auto& l : d.layer().FImages) {
      rebuilt.push_back(std::make_unique<CBlockVMTC>(l->Width(), l->Height(), l->BlockUnitSize()));
      ASSERT_TRUE(rebuilt.back()->simpleCopy(l.get()));
    }
    CLayerData::updateMipmapCaches(rebuilt, sRect{0, 0, kW, kH}, true);
    for (size_t k = 1; k < rebuilt.size(); ++k) {
      CBlockVMTC& w = *rebuilt[k];
      std::vector<uint32_t> v;
      for (int32_t y = 0; y < w.RepeatSize().y * w.BlockUnitSize(); ++y)
        for (int32_t x = 0; x < w.RepeatSize().x * w.BlockUnitSize(); ++x) v.push_back(w.getColor(x, y));
      EXPECT_TRUE(v == after[k]) << "level " << k;
    }
    // The flow holds the filtered layer.
    for (int32_t y = 0; y < kH; y += 7)
      for (int32_t x = 0; x < kW; x += 3)
        ASSERT_EQ(d.flow()->Image()->getColor(x, y), d.layer().imageTC->getColor(x, y)) << x << "," << y;
    if (std::string(name) == "negative")
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          const sBGRA c = *img.pixel(x, y);
          ASSERT_EQ(d.layer().imageTC->getColor(x, y),
                    (sBGRA{uint8_t(255 - c.B), uint8_t(255 - c.G), uint8_t(255 - c.R), c.A}.u32()));
        }
    sRect r{};
    udUpdateType t = 0;
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(levelBytes(d.layer()) == before);
    ASSERT_TRUE(d.paper->eventLayerRedo(d.flow(), d.idx, r, t));
    EXPECT_TRUE(levelBytes(d.layer()) == after);
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(levelBytes(d.layer()) == before);
  }
}

// A kernel handed the kept blocks that refuses its record or writes nothing, and a step
// after a preview (whose backup is copied, so nothing is handed over): the layer as it was,
// then the command's bytes.
TEST(FilterCore, AWholeLayerTablePassRefusedOrAfterAPreviewLeavesTheRightBytes) {
  // Four blocks wholly inside the picture, the rest cut by its edges.
  TMTC img(90, 80);
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 90; ++x)
      *img.pixel(x, y) = sBGRA{uint8_t(x * 5 + y), uint8_t(y * 3), uint8_t(x ^ y), uint8_t(y > 70 ? 0 : 255)};
  Doc d;
  ASSERT_TRUE(d.make(img));
  const auto before = levelBytes(d.layer());
  const int32_t u0 = d.undos();
  const uint32_t e0 = d.events();
  {
    junkKeptBlocks(d.layer());
    CFlt4Core core(d.paper.get(), d.flow(), d.idx, filter("levels").kernel, true);
    SFltRecord wrong;  // two words where the levels take six
    wrong.len = 8;
    EXPECT_FALSE(core.EventFilter(60, wrong));
  }
  EXPECT_TRUE(levelBytes(d.layer()) == before);
  EXPECT_EQ(d.undos(), u0);
  EXPECT_EQ(d.events(), e0);
  // A blur too narrow to reach a neighbour writes nothing: the blocks handed over get their
  // pixels back, and the step stands.
  junkKeptBlocks(d.layer());
  ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, filter("gaussian-blur"),
                           withKeys(filter("gaussian-blur"), {{"radius", "0.1"}})));
  EXPECT_TRUE(levelBytes(d.layer())[0] == before[0]);
  EXPECT_EQ(d.undos(), u0 + 1);
  ASSERT_TRUE(d.undo());

  const SFltRecord rec = withKeys(filter("levels"), {{"black", "30"}, {"white", "200"}});
  junkKeptBlocks(d.layer());
  Doc direct;
  ASSERT_TRUE(direct.make(img));
  ASSERT_TRUE(doFilterWith(*direct.paper, direct.flow(), direct.idx, filter("levels"), rec));
  CFlt4Core core(d.paper.get(), d.flow(), d.idx, filter("levels").kernel, true);
  const SFltRecord other = withKeys(filter("levels"), {{"black", "80"}});
  ASSERT_TRUE(core.Updates(other.data(), other.len));
  EXPECT_TRUE(core.Revert(false));
  EXPECT_TRUE(levelBytes(d.layer()) == before);
  ASSERT_TRUE(core.EventFilter(60, rec));
  EXPECT_TRUE(levelBytes(d.layer()) == levelBytes(direct.layer()));
  ASSERT_TRUE(d.undo());
  EXPECT_TRUE(levelBytes(d.layer()) == before);
}

// The median, the sharpens and the motion blur over a whole layer write their rows from
// the flow into the blocks the backup kept: what their puts keep of the layer (the colour
// of a clear result, the alpha under the transparency lock) must come from the old pixels,
// not from the new block. Each must leave the bytes the copy in place leaves, in every
// block, with and without the lock, on one thread and on three, and under a selection
// (which copies as before); undo, redo and undo give the bytes back. Clear pixels of
// several colours lie inside blocks wholly inside the picture, which ends inside its last
// blocks.
TEST(FilterCore, WholeLayerNeighbourFiltersFromTheKeptBlocksMatchTheCopyInPlace) {
  constexpr int32_t kW = 100, kH = 75;
  TMTC img(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      uint8_t a = x > 80 ? uint8_t(40 + x) : 255;
      if (x >= 36 && x < 60 && y >= 8 && y < 22) a = 0;  // inside block (1, 0)
      if ((x * 7 + y * 3) % 23 == 0) a = 0;              // clear pixels here and there
      *img.pixel(x, y) = sBGRA{uint8_t(x * 7 + y), uint8_t(y * 9 + (x & 3) * 40), uint8_t((x * y) & 255), a};
    }
  const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> cases[] = {
      {"median", {{"radius", "1"}}},
      {"median", {{"radius", "2"}}},
      {"median", {{"radius", "3"}}},  // the wide form: in place after the blocks' copy
      {"sharpen", {}},
      {"sharpen-strong", {}},
      {"sharpen-custom", {{"amount", "0.4"}}},
      {"sharpen-custom", {{"amount", "0"}}},  // one weight: the pixel form
      {"motion-blur", {{"distance", "16"}, {"angle", "0"}}},
      {"motion-blur", {{"distance", "25"}, {"angle", "0"}}},
      {"motion-blur", {{"distance", "10"}, {"angle", "30"}}},
      {"motion-blur", {{"distance", "1"}, {"angle", "90"}}},
  };
  enum Mode { plain, locked, threads, lockedThreads, selection };
  for (const auto& [name, keys] : cases)
    for (Mode mode : {plain, locked, threads, lockedThreads, selection}) {
      SCOPED_TRACE(std::string(name) + " " + (keys.empty() ? "" : keys[0].second) + " mode " +
                   std::to_string(int(mode)));
      const SFilterInfo& f = filter(name);
      ASSERT_TRUE(kernelWritesWholeLayer(f.kernel) || mode == selection);
      SFltRecord rec = lastFilterValues(f);
      for (const auto& [k, v] : keys) {
        std::string why;
        ASSERT_TRUE(setFilterKey(f, rec, k, v, why)) << why;
      }
      const auto prepare = [&](Doc& doc) {
        ASSERT_TRUE(doc.make(img));
        if (mode == locked || mode == lockedThreads) {
          ASSERT_TRUE(doc.paper->eventLayerMaskProtected(doc.idx, 1, true));
        }
        if (mode == selection) {
          ASSERT_TRUE(doc.paper->eventSelectRect(doc.flow(), doc.idx, {20, 10}, {90, 70}, matNew, true));
        }
      };
      setFilterCPUCount(mode == threads || mode == lockedThreads ? 3 : 1);
      // The present form: the backup copied, then the kernel in place.
      std::vector<uint32_t> inPlace;
      {
        Doc o;
        prepare(o);
        CFlt4Core core(o.paper.get(), o.flow(), o.idx, f.kernel, false);
        ASSERT_TRUE(core.Filter(rec.data(), rec.len, nullptr));
        inPlace = levelBytes(o.layer())[0];
      }
      Doc d;
      prepare(d);
      const auto before = levelBytes(d.layer());
      const void* firstBlock = d.layer().imageTC->seekPixelAddr(0, 0, false);
      junkKeptBlocks(d.layer());
      ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, f, rec));
      setFilterCPUCount(0);
      const auto after = levelBytes(d.layer());
      // No weight beside the centre's changes nothing, and must leave nothing changed.
      EXPECT_EQ(after[0] != before[0], keys.empty() || std::string(keys[0].second) != "0");
      EXPECT_TRUE(after[0] == inPlace);
      // Handed over (the layer holds the backup's new block) only without a selection.
      EXPECT_EQ(d.layer().imageTC->seekPixelAddr(0, 0, false) != firstBlock, mode != selection);
      for (int32_t y = 0; y < kH; y += 5)
        for (int32_t x = 0; x < kW; x += 3)
          ASSERT_EQ(d.flow()->Image()->getColor(x, y), d.layer().imageTC->getColor(x, y)) << x << "," << y;
      sRect r{};
      udUpdateType t = 0;
      ASSERT_TRUE(d.undo());
      EXPECT_TRUE(levelBytes(d.layer()) == before);
      ASSERT_TRUE(d.paper->eventLayerRedo(d.flow(), d.idx, r, t));
      EXPECT_TRUE(levelBytes(d.layer()) == after);
      ASSERT_TRUE(d.undo());
      EXPECT_TRUE(levelBytes(d.layer()) == before);
    }
}

namespace {
struct GradientWindow : IFilterWindow {
  CColorSlotGroup grad;
  bool reverse = false;
  GradientWindow() {
    // Red to green (red in the low byte of a gradient colour).
    grad.setColor(0, 0xFF0000FFu, 255, 65536);
    grad.setColor(1, 0xFF00FF00u, 255, 65536);
    grad.refresh();
  }
  const CColorSlotGroup* currentGradient() override { return &grad; }
  bool runGradientMapDialog(CFlt4Core&, bool& r) override {
    r = reverse;
    return true;
  }
};
}  // namespace

TEST(FilterGradientMap, MapsLuminanceRecordsTheGradientAndReplaysWithEverythingRefreshed) {
  Doc d;
  GradientWindow w;
  const uint32_t e0 = d.events();
  ASSERT_TRUE(doFilterGradateMap(*d.paper, d.flow(), d.idx, false, w));
  EXPECT_EQ(d.events(), e0 + 1);
  EXPECT_EQ(d.lastEvent().group, 38);
  EXPECT_EQ(d.lastEvent().code, 54);
  EXPECT_EQ(getRepeatFilterCaption(), "Gradient map");
  // Luminance 0 (the corner) takes the first colour; everything is red to green.
  const sBGRA c0 = sBGRA::fromU32(d.layer().GetImage(0)->getColor(0, 0));
  EXPECT_GE(c0.R, 250);
  EXPECT_LE(c0.G, 5);
  for (uint32_t v : d.pixels()) ASSERT_EQ(sBGRA::fromU32(v).B, 0);
  std::vector<uint32_t> played;
  std::string why;
  zv::TPaper* q = nullptr;
  std::unique_ptr<zv::TPaper> owner;
  ASSERT_TRUE(d.replay(played, why, &q, &owner)) << why;
  EXPECT_EQ(played, d.pixels());
  // The replay refreshed the flow from the layer, as the live step did.
  TMTC* flow = q->FlowImage()->Image();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(q->FlowImage()->LayerIndex(), d.idx);
  EXPECT_EQ(flow->pixel(3, 4)->u32(), played[size_t(4) * 40 + 3]);
  // Repeat with the last-used values, reversed by the dialog next time.
  w.reverse = true;
  ASSERT_TRUE(doFilterRepeat(*d.paper, d.flow(), d.idx, false, w));
  IFilterWindow none;
  EXPECT_FALSE(doFilterRepeat(*d.paper, d.flow(), d.idx, true, none));  // no gradient: nothing
}

// Rotation and scaling of the area replay under the lock the player hands them (off for
// recordings before 2.07), whatever lock byte the event carries; a kernel made under
// another lock than the layer's does nothing.
TEST(FilterReplay, AreaTransformsTakeThePlayersLock) {
  struct Case {
    uint8_t group, code;
    uint32_t d[6];
  } cases[] = {
      {33, 58, {0x42B40000u, 0x0101u, 0, 0, 0, 0}},  // 90 degrees, recorded locked
      {33, 97, {0x42B40000u, 0x0101u, 0, 0, 0, 0}},
      {34, 57, {20, 15, 0x0101u, 0, 0, 0}},  // to 20 x 15, recorded locked
      {34, 96, {20, 15, 0x0101u, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    Doc d;
    const std::vector<uint32_t> before = d.pixels();
    // The layer is not locked: with the player's lock off the transform runs.
    EXPECT_TRUE(eventFilterReplay(*d.paper, d.flow(), d.idx, c.group, c.code, c.d, false, false));
    EXPECT_NE(d.pixels(), before);
    Doc e;
    uint32_t unlocked[6];
    std::memcpy(unlocked, c.d, sizeof unlocked);
    (c.group == 33 ? unlocked[1] : unlocked[2]) &= ~1u;
    // With the player's lock on it does nothing, though the event says unlocked.
    EXPECT_FALSE(eventFilterReplay(*e.paper, e.flow(), e.idx, c.group, c.code, unlocked, true, false));
    EXPECT_EQ(e.pixels(), before);
  }
}

// A floor event replays as a whole step, as the live filter ran: the flow follows the
// filtered layer, so what is drawn next starts from the filtered pixels.
TEST(FilterReplay, AFloorEventRefreshesTheFlowLikeTheLiveStep) {
  Doc d;
  const std::vector<uint32_t> before = d.pixels();
  const SFilterInfo& f = filter("floor");
  ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, f, lastFilterValues(f)));
  ASSERT_NE(d.pixels(), before);
  std::vector<uint32_t> played;
  std::string why;
  zv::TPaper* q = nullptr;
  std::unique_ptr<zv::TPaper> owner;
  ASSERT_TRUE(d.replay(played, why, &q, &owner)) << why;
  EXPECT_EQ(played, d.pixels());
  TMTC* flow = q->FlowImage()->Image();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(q->FlowImage()->LayerIndex(), d.idx);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(flow->pixel(x, y)->u32(), played[size_t(y) * 40 + size_t(x)]) << x << "," << y;
}

// The older floor code carries the same parameter block as the floor and plays as it:
// the floor's own recording, its code made the older one, gives the live picture.
TEST(FilterReplay, AnOlderFloorEventPlaysAsTheFloor) {
  Doc d;
  const SFilterInfo& f = filter("floor");
  ASSERT_TRUE(doFilterWith(*d.paper, d.flow(), d.idx, f, lastFilterValues(f)));
  ASSERT_EQ(d.lastEvent().group, kGroupFilterBlock);
  ASSERT_EQ(d.lastEvent().code, kFltFloor);
  std::vector<uint8_t> bytes = zvtest::recordedBytes(*d.paper);
  CEventRecorder* rec = d.paper->getEventRecorder();
  uint32_t last = 0;
  for (uint32_t pos = rec->ring()->getTopValue(); pos < rec->CurLength();) {
    const int64_t n = rec->getPacketLength({bytes[pos], bytes[pos + 1]}, pos + 2);
    ASSERT_GE(n, 0);
    last = pos;
    pos += 2 + uint32_t(n);
  }
  ASSERT_EQ(bytes[last + 1], kFltFloor);
  bytes[last + 1] = kFltFloorOld;
  zvtest::Replay r(bytes, d.events());
  ASSERT_EQ(r.run(), "");
  EXPECT_EQ(Doc::pixelsOf(*r.paper.getLayerData(d.idx)), d.pixels());
}

// The recorded values read as the records lay them out: hue, saturation, lightness and
// flags (1 colourise, 256 linear); the levels' five words and a linear flag; the
// posterize's level count.
TEST(FilterReplay, RecordedValuesKeepTheirMeaning) {
  Doc d;
  // Linear lightness 100: white wherever the layer is.
  const uint32_t hls[6] = {0, 0, 100, 256};
  ASSERT_TRUE(eventFilterReplay(*d.paper, d.flow(), d.idx, kGroupFilter4, kFltHueSaturation, hls, false, true));
  for (uint32_t v : d.pixels()) ASSERT_EQ(v & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(d.lastEvent().code, 113);
  Doc e;
  // Levels with the master output inverted (each value holds one level for the four
  // channels in bytes 0..3): black 0, middle 100, white 255, output 255 -> 0 on the master.
  const uint32_t rec[6] = {0, 0x64646464u, 0xFFFFFFFFu, 0x000000FFu, 0xFFFFFF00u, 1};
  const std::vector<uint32_t> before = e.pixels();
  ASSERT_TRUE(eventFilterReplay(*e.paper, e.flow(), e.idx, kGroupFilter6, kFltLevels, rec, false, false));
  const sBGRA a = sBGRA::fromU32(before[0]), b = sBGRA::fromU32(e.pixels()[0]);
  EXPECT_EQ(b.R, 255 - a.R);
  EXPECT_EQ(b.G, 255 - a.G);
  Doc f;
  const uint32_t two[6] = {2};
  ASSERT_TRUE(eventFilterReplay(*f.paper, f.flow(), f.idx, kGroupFilter2, kFltPosterize, two, false, true));
  for (uint32_t v : f.pixels()) ASSERT_TRUE((v & 0xFF) == 0 || (v & 0xFF) == 255);
}

// Random runs of this filters (through the commands, and the older codes through
// their replay entries with push on) among selections, layer moves, the transparency
// lock, undo and redo: at
// checkpoints and at the end the played-back recording gives the live bytes, and undoing
// everything gives the picture back.
TEST(FilterReplay, RandomRunsAmongSelectionsMovesAndUndoReplayToTheLiveBytes) {
  const char* names[] = {"negative", "monochrome", "posterize", "threshold",    "brightness-contrast",
                         "gamma",    "levels",     "hsl",       "gaussian-blur"};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Doc d;
    GradientWindow gw;
    const std::vector<uint32_t> original = d.pixels();
    // Undo never reaches back past the picture's own paste.
    const int32_t base = d.undos();
    uint32_t state = seed * 2654435761u;
    auto draw = [&state](uint32_t n) {
      state = state * 1664525u + 1013904223u;
      return uint32_t((uint64_t(state >> 8) * n) >> 24);
    };
    auto checkReplay = [&](int step) {
      std::vector<uint32_t> played;
      std::string why;
      ASSERT_TRUE(d.replay(played, why)) << "step " << step << ": " << why;
      ASSERT_EQ(played, d.pixels()) << "step " << step;
    };
    for (int step = 0; step < 28; ++step) {
      const uint32_t op = draw(23);
      sRect r{};
      udUpdateType t = 0;
      if (op < 9) {
        const SFilterInfo& f = filter(names[draw(9)]);
        SFltRecord rec = lastFilterValues(f);
        for (const SFltKey& k : f.keys) {
          if (f.code == 112 && std::string(k.name) == "radius") {
            std::string why;
            ASSERT_TRUE(setFilterKey(f, rec, k.name, std::to_string(0.1 + 0.1 * draw(60)), why)) << why;
            continue;
          }
          const double v =
              k.kind == eFltKeyKind::flag ? draw(2) : k.min + (k.max - k.min) * draw(1001) / 1000.0;
          std::string why;
          const std::string text =
              k.kind == eFltKeyKind::float32 ? std::to_string(v) : std::to_string(int64_t(v));
          if (!setFilterKey(f, rec, k.name, text, why)) continue;  // e.g. black above white
        }
        doFilterWith(*d.paper, d.flow(), d.idx, f, rec);
      } else if (op == 9) {
        doFilterGradateMap(*d.paper, d.flow(), d.idx, draw(2) == 0, gw);
      } else if (op == 10) {
        // Older codes through their entries, recorded under their current codes.
        const uint8_t group[] = {34, 32, 34, 33}, code[] = {17, 52, 61, 67};
        const uint32_t k = draw(4);
        // Gamma 0.75, 1.25, 1; no values; a random older hue record; radius 1.5.
        uint32_t v[6] = {0x3F400000u, 0x3FA00000u, 0x3F800000u, 0, 0, 0};
        if (k == 1) std::fill(v, v + 6, 0u);
        if (k == 2) v[0] = draw(360), v[1] = draw(100), v[2] = draw(50), v[3] = draw(0x202);
        if (k == 3) v[0] = 0x3FC00000u, v[1] = v[2] = 0;
        eventFilterReplay(*d.paper, d.flow(), d.idx, group[k], code[k], v, false, true);
      } else if (op < 14) {
        const float x0 = float(draw(36)), y0 = float(draw(26));
        d.paper->eventSelectRect(d.flow(), d.idx, {x0, y0}, {x0 + float(draw(20)), y0 + float(draw(20))},
                                 draw(2) ? matNew : matAdd, true);
      } else if (op == 14) {
        d.paper->eventSelectInvert(d.flow(), d.idx, true);
      } else if (op == 15) {
        d.paper->eventSelectDelete(d.flow(), d.idx, true);
      } else if (op == 16) {
        d.paper->eventLayerMove(d.flow(), d.idx, int32_t(draw(9)) - 4, int32_t(draw(9)) - 4, true);
      } else if (op < 19) {
        if (d.undos() > base) d.paper->eventLayerUndo(d.flow(), d.idx, r, t);
      } else if (op < 21) {
        d.paper->eventLayerRedo(d.flow(), d.idx, r, t);
      } else if (op < 22) {
        d.paper->eventSelectAll(d.flow(), d.idx, true);
      } else {
        d.paper->eventLayerMaskProtected(d.idx, d.paper->isLayerMaskProtected(d.idx) ? 0 : 1, true);
      }
      if (step % 7 == 6) checkReplay(step);
    }
    checkReplay(99);
    sRect r{};
    udUpdateType t = 0;
    for (int n = 0; n < 200 && d.undos() > base && d.paper->eventLayerUndo(d.flow(), d.idx, r, t); ++n) {
    }
    EXPECT_EQ(d.pixels(), original);
  }
}

// The values each dialog first opens with, and a Repeat before any dialog runs, in
// record units (percentages and angles as the records keep them).
TEST(FilterCommands, StartUpValuesAreTheDialogUnitsOwn) {
  resetLastFilterValues();
  struct Want {
    const char* filter;
    const char* key;
    double value;
  };
  static const Want wants[] = {
      {"motion-blur", "distance", 1}, {"motion-blur", "angle", 0}, {"motion-blur", "variant", 2},
      {"radial-blur", "amount", 1}, {"radial-blur", "variant", 1}, {"halftone", "size", 8},
      {"halftone", "red", 18}, {"halftone", "green", 72}, {"halftone", "blue", 0}, {"mosaic", "size", 16},
      {"median", "radius", 8}, {"noise", "amount", 1}, {"noise", "grey", 0}, {"sharpen-custom", "amount", 0.3},
      {"diffuse", "amount", 1}, {"diffuse", "mode", 0}, {"diffuse", "radial", 0}, {"emboss", "angle", 120},
      {"emboss", "height", 3}, {"emboss", "amount", 100}, {"polar", "to-rect", 0}, {"tiles", "squares", 1},
      {"tiles", "three", 0}, {"tiles", "size", 32}, {"tiles", "colour1", 4278190080.0},
      {"tiles", "colour3", 4278190080.0}, {"clouds-rock", "colour2", 0}, {"clouds-rock", "colour1", 16777215},
      {"clouds-rock", "tile-width", 256}, {"clouds-rock", "contrast", 100}, {"clouds-rock", "band", 0},
      {"wave", "nx", 1}, {"wave", "ax", 10}, {"wave", "ny", 1}, {"wave", "ay", 10}, {"wave", "phase", 0},
      {"twirl", "angle", 50}, {"twirl", "sampler", 1}, {"plasma", "grey", 0}, {"plasma", "roughness", 256},
      {"plasma", "blend", 1}, {"plasma", "opacity", 255}, {"chromatic-aberration", "red.x", 5},
      {"chromatic-aberration", "blue.y", -5}};
  for (const Want& w : wants) {
    const SFilterInfo& f = filter(w.filter);
    const SFltKey* key = nullptr;
    for (const SFltKey& k : f.keys)
      if (std::strcmp(k.name, w.key) == 0) key = &k;
    ASSERT_NE(key, nullptr) << w.filter << " " << w.key;
    EXPECT_NEAR(filterKeyValue(lastFilterValues(f), *key), w.value, 1e-6) << w.filter << " " << w.key;
  }
}

// Random runs of this round's filters, selections (hard, soft and inverted), the
// transparency lock, undo and redo: the recording replays to the live bytes, and undoing
// every step gives back the first picture.
TEST(FilterReplay, RandomSequencesReplayToTheLiveBytesAndUndoToTheStart) {
  static const char* const names[] = {
      "noise", "mosaic", "median", "sharpen", "sharpen-strong", "sharpen-custom", "blur", "blur-strong",
      "motion-blur", "radial-blur", "halftone", "solarize", "emboss", "find-edges", "diffuse", "tiles",
      "clouds", "plasma", "clouds-rock", "polar", "wave", "twirl", "chromatic-aberration", "flip-horizontal",
      "flip-vertical", "rotate-180", "rotate-area", "rotate-area2", "scale-area", "scale-area2"};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Doc d;
    const std::vector<uint32_t> start = d.pixels();
    uint32_t s = seed * 2654435761u;
    const auto rnd = [&s](uint32_t n) {
      s = s * 1664525u + 1013904223u;
      return uint32_t((uint64_t(s) * n) >> 32);
    };
    int32_t steps = 0;  // undoable steps now on the stack
    for (int step = 0; step < 20; ++step) {
      const uint32_t what = rnd(10);
      if (what == 0 && steps > 0) {
        sRect r{};
        udUpdateType t = 0;
        ASSERT_TRUE(d.paper->eventLayerUndo(d.flow(), d.idx, r, t));
        if (rnd(2)) ASSERT_TRUE(d.paper->eventLayerRedo(d.flow(), d.idx, r, t));
        else --steps;
        continue;
      }
      if (what == 1) {
        const TPointF a{float(rnd(30)), float(rnd(22))}, b{a.x + 1 + float(rnd(20)), a.y + 1 + float(rnd(15))};
        const uint32_t kind = rnd(4);
        bool ok = kind == 0   ? d.paper->eventSelectRect(d.flow(), d.idx, a, b, matNew, true)
                  : kind == 1 ? d.paper->eventSelectEllipse(d.flow(), d.idx, 1, a, b, matNew, true, true)
                  : kind == 2 ? d.paper->eventSelectInvert(d.flow(), d.idx, true)
                              : d.paper->eventSelectDelete(d.flow(), d.idx, true);
        steps += ok;
        continue;
      }
      if (what == 2) {
        steps += d.paper->eventLayerMaskProtected(d.idx, int32_t(rnd(2)), true);
        continue;
      }
      if (what == 3) {  // Repeat with the last-used values (new seeds where a filter draws them)
        steps += canRepeatFilter() && doFilterRepeat(*d.paper, d.flow(), d.idx, true);
        continue;
      }
      if (what == 4) {
        SFltCustom c = lastCustom55Values();
        for (int32_t& m : c.matrix) m = int32_t(rnd(41)) - 20;
        c.scale = int32_t(rnd(30)) + 1;
        c.offset = int32_t(rnd(200)) - 100;
        steps += doFilterCustom55(*d.paper, d.flow(), d.idx, c);
        continue;
      }
      const SFilterInfo& f = filter(names[rnd(std::size(names))]);
      SCOPED_TRACE(f.name);
      SFltRecord r = lastFilterValues(f);
      for (const SFltKey& k : f.keys) {
        // Small values most of the time, so large radii stay rare and the run short.
        const double u = double(rnd(1000)) / 999.0;
        const double v = k.min + (k.max - k.min) * u * u * u;
        std::string why;
        ASSERT_TRUE(setFilterKey(
            f, r, k.name, k.kind == eFltKeyKind::float32 ? std::to_string(v) : std::to_string(int64_t(v)), why))
            << why;
      }
      // A record of the other transparency lock is refused quietly; anything else runs
      // unless the selection leaves nothing to filter.
      steps += doFilterWith(*d.paper, d.flow(), d.idx, f, r);
    }
    std::vector<uint32_t> played;
    std::string why;
    ASSERT_TRUE(d.replay(played, why)) << why;
    EXPECT_EQ(played, d.pixels());
    for (; steps > 0; --steps) ASSERT_TRUE(d.undo()) << steps;
    EXPECT_EQ(d.pixels(), start);
  }
}

// Every filter of the menu runs the command its row names: the dialog it opens (none for
// the clouds, nor for a filter without keys), an event of its row's code, and Repeat runs
// the same command again, without a dialog for a plain Repeat and with it otherwise (the
// custom 5 x 5's included, whose Repeat used to skip its dialog).
TEST(FilterCommands, EachMenuRowRunsItsOwnCommandAndRepeatRunsItAgain) {
  struct Window : GradientWindow {
    std::string opened;
    bool runDialog(const SFilterInfo& f, CFlt4Core& core, SFltRecord& r) override {
      opened = "dialog";
      return IFilterWindow::runDialog(f, core, r);
    }
    bool runGradientMapDialog(CFlt4Core& core, bool& r) override {
      opened = "gradient map";
      return GradientWindow::runGradientMapDialog(core, r);
    }
    bool runCustomDialog(CFlt4Core&, SFltCustom& v) override {
      opened = "custom";
      ++v.offset;
      return true;
    }
    bool floorCommand(TPaper& p, TFlowImage* flow, int32_t idx, bool useLast) override {
      opened = useLast ? "floor, last values" : "floor";
      return IFilterWindow::floorCommand(p, flow, idx, useLast);
    }
  };
  for (const SFilterInfo* f : menuFilters()) {
    SCOPED_TRACE(f->name);
    Doc d;
    Window w;
    const std::string dialog = f->command == eFltCommand::gradientMap ? "gradient map"
                               : f->command == eFltCommand::custom    ? "custom"
                               : f->command == eFltCommand::floor     ? "floor"
                               : f->command == eFltCommand::dialog && !f->keys.empty() ? "dialog"
                                                                                       : "";
    const int32_t offset = lastCustom55Values().offset;
    ASSERT_TRUE(doFilterCommand(*d.paper, d.flow(), d.idx, *f, false, w));
    EXPECT_EQ(w.opened, dialog);
    EXPECT_EQ(d.lastEvent().code, f->code);
    EXPECT_EQ(getRepeatFilterMenuCommand(), f->menuCommand);
    w.opened.clear();
    ASSERT_TRUE(doFilterRepeat(*d.paper, d.flow(), d.idx, true, w));
    EXPECT_EQ(w.opened, f->command == eFltCommand::floor ? "floor, last values" : "");
    EXPECT_EQ(d.lastEvent().code, f->code);
    w.opened.clear();
    ASSERT_TRUE(doFilterRepeat(*d.paper, d.flow(), d.idx, false, w));
    EXPECT_EQ(w.opened, dialog);
    EXPECT_EQ(d.lastEvent().code, f->code);
    if (f->command == eFltCommand::custom) {
      EXPECT_EQ(lastCustom55Values().offset, offset + 2);
    }
  }
}

// The filter table against the packet catalogue and the recorder, code by code: a code the
// catalogue carries in a group of parameter words is that of a row whose record the group
// carries, and the other way round; the recorder writes a parameter block exactly for the
// rows whose record travels as one (the floor has a writer of its own).
TEST(FilterTable, TheCatalogueAndTheRecorderCarryTheCodesOfTheRowsAndNoOthers) {
  const auto groupOf = [](eFltRecord r) -> int {
    switch (r) {
      case eFltRecord::none:
        return kGroupFilter0;
      case eFltRecord::obj2:
        return kGroupFilter2;
      case eFltRecord::obj4:
        return kGroupFilter4;
      case eFltRecord::obj6:
        return kGroupFilter6;
      default:
        return kGroupFilterBlock;
    }
  };
  CEventRecorder rec{nullptr};
  zvtest::FakeEventSource src;
  ASSERT_TRUE(rec.startRecording(&src, 8, 8));
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const SFilterInfo* f = findFilterByCode(uint8_t(c));
    if (f) {
      EXPECT_EQ(f->code, c);
    }
    for (int g : {kGroupFilter0, kGroupFilter2, kGroupFilter4, kGroupFilter6}) {
      SPacketRule rule;
      EXPECT_EQ(getPacketRule(uint8_t(g), uint8_t(c), rule), f && groupOf(f->record) == g) << "group " << g;
    }
    SEvFilterComplex head{};
    head.count = 1;
    head.eachLen = head.allLen = 4;
    const uint8_t data[4] = {};
    const bool block = f && (f->record == eFltRecord::light || f->record == eFltRecord::block);
    EXPECT_EQ(recordFilterBlockPacket(rec, uint8_t(c), head, data), block);
  }
}

// What a row tells its dialog of a key names keys of the same row and controls the key can
// take: a misspelt key would leave a box that turns nothing on, and a radio pair or a
// check over a key wider than a bit would record values no button shows.
TEST(FilterTable, EachKeysDialogShowNamesKeysOfItsRowAndFitsTheKey) {
  std::vector<const SFilterInfo*> rows;
  for (const SFilterInfo& f : filterTable()) rows.push_back(&f);
  for (const SFilterInfo* f : menuFilters()) rows.push_back(f);
  for (const SFilterInfo* f : rows) {
    const auto has = [f](const char* name) {
      return std::any_of(f->keys.begin(), f->keys.end(),
                         [name](const SFltKey& k) { return std::strcmp(k.name, name) == 0; });
    };
    for (const SFltKey& k : f->keys) {
      SCOPED_TRACE(std::string(f->name) + "." + k.name);
      const SFltKeyShow& s = k.show;
      if (s.enables) {
        EXPECT_TRUE(has(s.enables));
      }
      if (s.fromZero) {
        EXPECT_TRUE(has(s.fromZero));
      }
      const bool twoWay = s.control == eFltKeyControl::radioPair || s.control == eFltKeyControl::check;
      if (twoWay || s.enables || s.fromZero) {
        EXPECT_TRUE(k.kind == eFltKeyKind::flag || (k.min == 0 && k.max == 1));
      }
      if (s.control == eFltKeyControl::radioPair) {
        EXPECT_TRUE(s.caption && s.caption2);
      }
      if (!std::isnan(s.lo) && !std::isnan(s.hi)) {
        EXPECT_LT(s.lo, s.hi);
      }
      if (s.control == eFltKeyControl::colour) {
        EXPECT_EQ(k.kind, eFltKeyKind::uint32);
      }
    }
    // The dialog's extras name keys of the row too: the dialog looks each one up.
    SCOPED_TRACE(f->name);
    const SFltDialogExtras& x = f->extras;
    if (x.histogramAuto) {
      EXPECT_TRUE(has(x.histogramAuto));
    }
    for (const SFltSimpleShift& e : x.simpleShifts) {
      EXPECT_TRUE(has(e.plus) && has(e.minus)) << e.caption;
    }
    if (x.modes.captions[0]) {
      EXPECT_TRUE(x.modes.captions[1] && has(x.modes.secondKey) && has(x.modes.ownKey));
      EXPECT_TRUE(x.layerSize.caption) << "the modes' dialog bounds the sizes by the layer";
    }
    if (x.layerSize.caption) {
      EXPECT_TRUE(has(x.layerSize.keys[0]) && has(x.layerSize.keys[1]));
    }
  }
}

namespace {

// FNV-1a, 64 bits.
struct Fnv {
  uint64_t h = 0xCBF29CE484222325ull;
  void add(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
  }
};

// The bytes a step appended to the recording: its status records and its packet.
std::vector<uint8_t> recordedSince(const Doc& d, uint32_t from) {
  const CEventRecorder& rec = *d.paper->getEventRecorder();
  TMemoryStream ms;
  EXPECT_GE(rec.saveData(ms, from, rec.CurLength() - from), 0);
  const auto* p = static_cast<const uint8_t*>(ms.Memory());
  return std::vector<uint8_t>(p, p + ms.getSize());
}

}  // namespace

// Every filter a command runs, at values away from its defaults under a selection: the
// bytes it records (status records and packet), the picture it leaves and the picture its
// recording plays back to are pinned, so moving how a code finds its kernel, its record or
// its packet cannot change a byte unnoticed.
TEST(FilterReplay, EveryFiltersRecordedEventAndPicturesArePinned) {
  std::vector<std::pair<std::string, uint64_t>> each;
  const auto pin = [&](const std::string& name, const std::function<bool(Doc&)>& run) {
    SCOPED_TRACE(name);
    Doc d;
    ASSERT_TRUE(d.paper->eventSelectRect(d.flow(), d.idx, {3, 4}, {33, 25}, matNew, true));
    const uint32_t from = d.paper->getEventRecorder()->CurLength();
    ASSERT_TRUE(run(d));
    const std::vector<uint8_t> event = recordedSince(d, from);
    ASSERT_FALSE(event.empty());
    std::vector<uint32_t> played;
    std::string why;
    ASSERT_TRUE(d.replay(played, why)) << why;
    EXPECT_EQ(played, d.pixels());
    Fnv h;
    h.add(event.data(), event.size());
    const std::vector<uint32_t> live = d.pixels();
    h.add(live.data(), live.size() * 4);
    h.add(played.data(), played.size() * 4);
    each.emplace_back(name, h.h);
  };
  for (const SFilterInfo& f : filterTable()) {
    SFltRecord r = lastFilterValues(f);
    for (const SFltKey& k : f.keys) {
      const double v = k.kind == eFltKeyKind::flag ? 1 : k.min + (k.max - k.min) * 0.3;
      std::string why;
      ASSERT_TRUE(setFilterKey(
          f, r, k.name, k.kind == eFltKeyKind::float32 ? std::to_string(v) : std::to_string(int64_t(v)), why))
          << f.name << ": " << why;
    }
    if (f.code == kFltGaussianBlur) std::memcpy(r.bytes, "\x00\x00\x40\x40", 4);  // radius 3
    pin(f.name, [&](Doc& d) { return doFilterWith(*d.paper, d.flow(), d.idx, f, r); });
  }
  pin("gradient-map", [](Doc& d) {
    GradientWindow w;
    w.reverse = true;
    return doFilterGradateMap(*d.paper, d.flow(), d.idx, false, w);
  });
  pin("custom", [](Doc& d) { return doFilterCustom55(*d.paper, d.flow(), d.idx, initialCustom55Values()); });
  pin("alpha-from-density", [](Doc& d) { return doEditDens2A(*d.paper, d.flow(), d.idx, 0xFF336699u); });
  Fnv all;
  std::string list;
  for (const auto& [name, v] : each) {
    all.add(name.data(), name.size());
    all.add(&v, sizeof v);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    list += "  " + name + " " + buf + "\n";
  }
  EXPECT_EQ(all.h, 0x027c92f64fec08d6ull) << list;
}

// The custom matrix and the gradient map open dialogs of their own, outside the frame's
// guard: what such a dialog throws (mid-preview) is told, the preview is taken back and
// nothing reaches the menu that ran it.
TEST(FilterCommands, ADialogOfItsOwnThatThrowsIsToldAndLeavesTheLayer) {
  struct Throwing : GradientWindow {
    bool memory = true;
    [[noreturn]] void fail(CFlt4Core& core) {
      const SFilterInfo& n = filter("negative");
      SFltRecord r = lastFilterValues(n);
      core.Updates(r.data(), r.len);
      if (memory) throw std::bad_alloc();
      throw std::runtime_error("the dialog broke");
    }
    bool runGradientMapDialog(CFlt4Core& core, bool&) override { fail(core); }
    bool runCustomDialog(CFlt4Core& core, SFltCustom&) override { fail(core); }
  };
  for (const char* which : {"custom", "gradient map"})
    for (bool memory : {true, false}) {
      Doc d;
      Throwing w;
      w.memory = memory;
      const SFilterInfo* f = findFilterByCode(std::string(which) == "custom" ? kFltCustom : kFltGradientMap);
      ASSERT_NE(f, nullptr);
      const std::vector<uint32_t> before = d.pixels();
      const uint32_t e0 = d.events();
      zv::CCountingNotice told;
      bool ok = true;
      EXPECT_NO_THROW(ok = doFilterCommand(*d.paper, d.flow(), d.idx, *f, false, w)) << which;
      EXPECT_FALSE(ok) << which;
      EXPECT_GE(told.count(), 1) << which << (memory ? ", memory" : ", other");
      EXPECT_EQ(d.pixels(), before) << which;
      EXPECT_EQ(d.events(), e0) << which;
    }
}

namespace {
struct PenHost : IPaperHost {
  TStroke* pen = nullptr;
  TStroke* mainStroke() const override { return pen; }
};
struct Pen {
  TStroke stroke;
  PenHost host;
};
// A document that strokes can be drawn on: the pen outlives the paper.
struct PenDoc : Pen, zvtest::FilterDoc {
  explicit PenDoc(const TMTC& img) {
    host.pen = &stroke;
    paper = std::make_unique<TPaper>(&host, 64, 64);
    resetLastFilterValues();
    EXPECT_TRUE(make(img));
  }
  void line(float x0, float y0, float x1, float y1) {
    EXPECT_TRUE(paper->startPaintMode());
    stroke.SetDrawLayer(paper->ActiveLayer());
    stroke.SetDrawColor(0xFF2040C0u);
    TBrushParam b;
    b.Init();
    b.mode = 1;
    b.diameter = 9;
    b.opacity = 60;
    b.hardness = 0.5f;
    b.color = sBGRA::fromU32(0xFF2040C0u);
    paper->SetBrushParam(b);
    TStrokePacket p{siBeginStroke, x0, y0, 1.0f, 0};
    paper->eventStrokeBegin6(&stroke, &p, true);
    for (int i = 1; i <= 12; ++i) {
      const float t = float(i) / 12;
      p = {uint8_t(i == 12 ? siEndStroke : siStroking), x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 1.0f, 0};
      paper->eventStrokeAdd6(&stroke, &p, true);
    }
    sBox box{};
    paper->eventStrokeEnd6(&stroke, box, true);
  }
  // Every colour and alpha level of the flow, row by row.
  std::vector<std::vector<uint32_t>> flowLevels() const {
    std::vector<std::vector<uint32_t>> out;
    for (int32_t k = 0; k < kMergedLevels; ++k) {
      std::vector<uint32_t> v;
      const TMTC& c = *flow()->getImage(k);
      for (int32_t y = 0; y < c.height(); ++y)
        for (int32_t x = 0; x < c.width(); ++x) v.push_back(c.getColor(x, y));
      const TChannel& a = *flow()->getMask(k);
      for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x) v.push_back(*a.byteAt(x, y));
      out.push_back(std::move(v));
    }
    return out;
  }
};
}  // namespace

// A filter inside a selection takes only its rectangle into the flow. Each script runs on
// two documents, one of which loads the whole flow again after every filter, as the
// command did before: the flow's every level and the layer's levels after every step, a
// stroke drawn right after a filter among them, must come out the same. The picture ends
// inside its last blocks, holds clear and translucent pixels (which the layer's own levels
// reduce otherwise than the flow's), and has a second layer whose turn as the active one
// leaves the flow loaded from the layer's levels rather than reduced.
TEST(FilterCore, AFilterInsideASelectionLoadsTheFlowAsTheWholeLoadDid) {
  constexpr int32_t kW = 231, kH = 97;
  TMTC img(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const uint8_t a = x > 200 ? uint8_t(x * 5) : y > 80 ? 0 : 255;
      *img.pixel(x, y) = sBGRA{uint8_t(x * 3 + y), uint8_t(y * 5), uint8_t((x * y) & 255), a};
    }
  enum Op { kFilterA, kFilterB, kFilterEdge, kUndo, kRedo, kOtherLayer, kStroke, kWhole };
  struct Script {
    const char* name;
    std::vector<Op> ops;
  };
  const Script scripts[] = {
      {"one filter, then a stroke", {kFilterA, kStroke}},
      {"a filter after a filter", {kFilterA, kFilterB, kStroke}},
      {"the flow loaded from the layer's levels", {kOtherLayer, kFilterEdge, kStroke}},
      {"undone and redone between", {kFilterA, kUndo, kFilterEdge, kUndo, kRedo, kFilterB, kStroke}},
      {"after a whole-layer filter and a stroke", {kWhole, kStroke, kFilterEdge, kStroke, kUndo, kFilterA}},
  };
  for (const Script& sc : scripts) {
    SCOPED_TRACE(sc.name);
    const auto run = [&](bool reload, std::vector<std::vector<std::vector<uint32_t>>>& seen) {
      const auto d = std::make_unique<PenDoc>(img);
      const int32_t first = d->idx;
      const auto filterIn = [&](TPointF p0, TPointF p1, const char* name, const char* key, const char* v) {
        EXPECT_TRUE(d->paper->eventSelectRect(d->flow(), d->idx, p0, p1, matNew, true));
        EXPECT_TRUE(
            doFilterWith(*d->paper, d->flow(), d->idx, filter(name), withKeys(filter(name), {{key, v}})));
        if (reload) d->paper->RefreshFlow(d->flow(), d->idx, false, false);
      };
      for (Op op : sc.ops) {
        sRect r{};
        udUpdateType t = 0;
        switch (op) {
          case kFilterA:
            filterIn({40, 20}, {121, 60}, "gaussian-blur", "radius", "3");
            break;
          case kFilterB:
            filterIn({100, 50}, {170, 96}, "levels", "black", "40");
            break;
          case kFilterEdge:
            filterIn({150, 10}, {231, 97}, "median", "radius", "2");
            break;
          case kWhole:
            EXPECT_TRUE(d->paper->eventSelectAll(d->flow(), d->idx, true));
            EXPECT_TRUE(doFilterWith(*d->paper, d->flow(), d->idx, filter("negative"),
                                     lastFilterValues(filter("negative"))));
            break;
          case kUndo:
            EXPECT_TRUE(d->paper->eventLayerUndo(d->flow(), d->idx, r, t));
            break;
          case kRedo:
            EXPECT_TRUE(d->paper->eventLayerRedo(d->flow(), d->idx, r, t));
            break;
          case kOtherLayer:
            EXPECT_TRUE(d->paper->eventPasteNewLayer(d->flow(), img, nullptr, true));
            d->paper->EventLayerActive(d->flow(), first, emLayerImage);
            break;
          case kStroke:
            d->line(20, 15, 225, 90);
            break;
        }
        auto bytes = d->flowLevels();
        for (auto& l : levelBytes(d->layer())) bytes.push_back(std::move(l));
        seen.push_back(std::move(bytes));
      }
    };
    std::vector<std::vector<std::vector<uint32_t>>> inside, whole;
    run(false, inside);
    run(true, whole);
    ASSERT_EQ(inside.size(), whole.size());
    for (size_t i = 0; i < inside.size(); ++i)
      for (size_t k = 0; k < inside[i].size(); ++k)
        EXPECT_TRUE(inside[i][k] == whole[i][k])
            << "step " << i << ", " << (k < kMergedLevels ? "flow" : "layer") << " level "
            << (k < kMergedLevels ? k : k - kMergedLevels);
  }
}

}  // namespace zvt_filters_FilterCore_test
