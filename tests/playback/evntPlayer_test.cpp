// The event player on streams written byte by byte after the packet layouts: the start
// (version mapping, the first operation, the lock), pacing, stopping and going on,
// the checks every damaged or unknown packet meets, and the commands not built yet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../document/levelCheck.h"
#include "../document/paperHash.h"
#include "../document/textOf.h"
#include "ZvTest.h"
#include "../events/FakeEventSource.h"
#include "document/Paper.h"
#include "document/units/TextDrawUnits.h"
#include "events/textRecords.h"
#include "platform/SafeFile.h"
#include "brush/Gradient.h"
#include "docfile/DocFile.h"
#include "pixels/lh5.h"
#include "playback/paperPlayback.h"
#include "rulers/rulerMngr.h"

namespace zvt_playback_evntPlayer_test {

using namespace zv;

namespace {

// A recording written packet by packet.
struct Rec {
  std::vector<uint8_t> b;
  uint32_t events = 0;
  Rec& head(uint8_t g, uint8_t c) {
    b.push_back(g);
    b.push_back(c);
    if (g != 0 && g != 1 && g != 17 && g != 18) ++events;
    return *this;
  }
  Rec& u8(uint32_t v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Rec& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Rec& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Rec& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Rec& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Rec& app(uint16_t major, uint16_t minor, uint16_t ext = 0) {
    return head(0, 0).u16(major).u16(minor).u16(ext).u16(0).u32(0);
  }
  Rec& create(int32_t w = 64, int32_t h = 48, uint16_t rulerVersion = 7) {
    return head(2, 8).u32(w).u32(h).u32(w).u32(h).u32(72).u8(0xFF).u8(0xFF).u16(rulerVersion).zeros(4);
  }
  Rec& flags(uint16_t f) { return head(0, 12).u16(f); }
  Rec& brush(uint8_t code, float v) { return head(0, code).f32(v); }
  Rec& paintBrush() {
    return head(0, 0x90)
        .u8(1)
        .head(0, 0xB0)
        .u32(0xFF000000u)
        .brush(0x91, 10)
        .brush(0x92, 1)
        .brush(0x94, 1)
        .brush(0x96, 100);
  }
  Rec& points(uint8_t g, std::initializer_list<float> xyp) {
    head(g, uint8_t(xyp.size() / 3));
    for (float v : xyp) f32(v);
    return *this;
  }
  Rec& points(uint8_t g, const std::vector<float>& xyp) {
    head(g, uint8_t(xyp.size() / 3));
    for (float v : xyp) f32(v);
    return *this;
  }
  Rec& fin() { return head(2, 255); }
};

// A fresh paper with the recording loaded into its player.
struct Play {
  TPaper paper{&headlessPaperHost(), 64, 64};
  CEventPlayer* pl = nullptr;
  explicit Play(const Rec& r, bool render = false) {
    EXPECT_TRUE(CreateEventPlayer(paper));
    pl = paperEventPlayer(paper);
    pl->restart();
    if (!r.b.empty()) pl->writeDataEx(r.b.data(), int64_t(r.b.size()));
    pl->setupPlayPos(uint32_t(r.b.size()), r.events);
    pl->setRenderMode(render);
  }
  eEvStartStat start() { return pl->startPlaying(); }
  uint8_t toEnd(int* steps = nullptr) {
    uint8_t s = epsContinue;
    int n = 0;
    while (s == epsContinue && n < 100000) {
      s = pl->playEventSingle();
      ++n;
    }
    if (steps) *steps = n;
    return s;
  }
};

TEST(EventPlayerStart, TheRecordingProgramsVersionChoosesTheLayerBindVersion) {
  const struct {
    uint16_t major, minor;
    uint32_t bind;
  } cases[] = {{4, 999, 0x30003}, {5, 400, 0x30003}, {5, 401, 0x70000},
               {6, 507, 0x70000}, {6, 508, 0xC0000}, {7, 0, 0x70000}};
  for (const auto& c : cases) {
    Play p(Rec().app(c.major, c.minor).create().fin());
    ASSERT_EQ(+p.start(), +ersOK) << c.major << "." << c.minor << p.pl->faultText() << " hdr "
                                  << int(p.pl->playEventHdr.group) << "," << int(p.pl->playEventHdr.code)
                                  << " top " << p.pl->PlayTopPos() << " cnt " << p.pl->PlayEventCount();
    EXPECT_EQ(p.paper.LayerBindVersion(), c.bind) << c.major << "." << c.minor;
    EXPECT_EQ(p.pl->appVersion(), c.major * 100 + c.minor);
    EXPECT_EQ(+p.pl->playEventSingle(), +epsEnd);
  }
}

TEST(EventPlayerStart, RefusesWhatIsNotAPlayableBeginning) {
  EXPECT_EQ(+Play(Rec().app(6, 710, 1).create().fin()).start(), +ersErrOther);  // extension flags
  EXPECT_EQ(+Play(Rec().app(6, 710).head(2, 4).fin()).start(), +ersErrOther);   // no canvas first
  EXPECT_EQ(+Play(Rec().app(6, 710)).start(), +ersErrOther);                    // nothing but status
  EXPECT_EQ(+Play(Rec()).start(), +ersErrQuery);                                // nothing at all
  EXPECT_EQ(+Play(Rec().head(0, 0x77).create()).start(), +ersErrQuery);  // unknown head in the flags walk
  Play old(Rec().head(2, 0).u32(40).u32(30).u32(40).u32(30).fin());
  EXPECT_EQ(+old.start(), +ersOK);
  EXPECT_EQ(old.paper.PaperSize().x, 40);
}

TEST(EventPlayerStart, ACanvasNoPaperMayHaveIsRefusedWithItsSize) {
  for (const auto& [w, h] : {std::pair{10001, 100}, {100, 10001}, {11585, 11585}}) {
    Play p(Rec().app(6, 710).create(w, h).fin());
    EXPECT_EQ(+p.start(), +ersErrOther) << w << " x " << h;
    EXPECT_NE(
        p.pl->faultText().find("a canvas of " + std::to_string(w) + " x " + std::to_string(h) + " pixels"),
        std::string::npos)
        << p.pl->faultText();
    EXPECT_LE(p.paper.PaperSize().x, 10000);
  }
  Play largest(Rec().app(6, 710).create(10000, 1).fin());
  ASSERT_EQ(+largest.start(), +ersOK) << largest.pl->faultText();
  EXPECT_EQ(largest.paper.PaperSize().x, 10000);
}

TEST(EventPlayerStart, ALockedRecordingIsRefusedInRenderModeOnly) {
  const Rec r = Rec().app(6, 710).flags(0x8000).create().fin();
  EXPECT_EQ(+Play(r, true).start(), +ersErrProtected);
  Play p(r);
  EXPECT_EQ(+p.start(), +ersOK);
  EXPECT_TRUE(p.pl->isProtected());
  EXPECT_FALSE(EndEventPlaying(p.paper));  // a locked recording does not go on recording
  EXPECT_FALSE(p.paper.getEventRecorder()->isRecording());
  Play open(Rec().app(6, 710).flags(0).create().fin(), true);
  EXPECT_EQ(+open.start(), +ersOK);
}

TEST(EventPlayerStart, EveryStartResultHasAText) {
  for (int code = 0; code <= 8; ++code) EXPECT_STRNE(GetEventLoadErrorText(code), "") << code;
  EXPECT_STRNE(GetEventLoadErrorText(7), GetEventLoadErrorText(0));
  EXPECT_STREQ(GetEventLoadErrorText(200), GetEventLoadErrorText(1));
  EXPECT_STREQ(GetEventLoadErrorText(-1), GetEventLoadErrorText(1));
}

// A single-stream event file made by hand around a recording: the start maps what the
// file reader says to the result the painter is shown.
TEST(EventPlayerStart, TheFileReadersRefusalsHaveTheirOwnResults) {
  // An information packet of 200,000 bytes makes a recording larger than two segments.
  Rec r = Rec().app(6, 710).create().head(1, 0).u32(200000).zeros(200000).head(2, 4).fin();
  auto file = [&](uint32_t events) {
    std::vector<uint8_t> f(40, 0);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    std::memcpy(f.data(), "ZEVS", 4);
    const uint32_t len = uint32_t(r.b.size());
    put32(4, ((len + 3) & ~3u) + 32);
    f[16] = 84;
    f[20] = 6;
    f[22] = 710 & 0xFF;
    f[23] = 710 >> 8;
    put32(24, events);
    put32(28, len);
    f.insert(f.end(), r.b.begin(), r.b.end());
    f.resize(40 + ((len + 3) & ~3u), 0);
    const std::string path = ::testing::TempDir() + "/start_results" + std::to_string(getpid()) + ".ze6";
    EXPECT_EQ(SaveBytesSafely(path, f.data(), f.size()), ST_OK);
    return path;
  };
  struct Restore {
    ~Restore() { CEventMngr::setDataCeiling(CEventMngr::kDefaultDataCeiling); }
  } restore;
  ASSERT_EQ(r.events, 3u);  // the canvas, the visibility command and the end
  {
    TPaper paper{&headlessPaperHost(), 64, 64};
    EXPECT_EQ(StartEventPlaying(paper, file(r.events)), +ersOK);
  }
  {
    TPaper paper{&headlessPaperHost(), 64, 64};
    EXPECT_EQ(StartEventPlaying(paper, file(r.events + 1)), +ersErrFile);
  }
  CEventMngr::setDataCeiling(2 * 0x10000);
  TPaper paper{&headlessPaperHost(), 64, 64};
  EXPECT_EQ(StartEventPlaying(paper, file(r.events)), +ersErrTooLarge);
  EXPECT_STRNE(GetEventLoadErrorText(ersErrTooLarge), GetEventLoadErrorText(ersErrFile));
  EXPECT_STRNE(GetEventLoadErrorText(ersErrTooLarge), GetEventLoadErrorText(ersErrOther));
}

TEST(EventPlayerStart, DefaultRulersFollowTheRecordingProgramsVersion) {
  const struct {
    uint16_t major, minor;
    bool rulers;
  } cases[] = {{5, 404, false}, {5, 405, true}, {6, 100, true}, {6, 710, true}, {4, 999, false}};
  for (const auto& c : cases) {
    Play p(Rec().app(c.major, c.minor).create(64, 48, 9).fin());
    ASSERT_EQ(+p.start(), +ersOK);
    EXPECT_EQ(p.pl->defaultRulerVersion(), c.rulers ? 9 : -1) << c.major << "." << c.minor;
    EXPECT_EQ(p.paper.getRulerCount(), c.rulers ? 6 : 0) << c.major << "." << c.minor;
  }
  // Version 0 of the default rulers has no concentric circles.
  Play v0(Rec().app(6, 710).create(64, 48, 0).fin());
  ASSERT_EQ(+v0.start(), +ersOK);
  EXPECT_EQ(v0.paper.getRulerCount(), 5);
  Play none(Rec().app(6, 710).head(2, 0).u32(40).u32(30).u32(40).u32(30).fin());
  ASSERT_EQ(+none.start(), +ersOK);
  EXPECT_EQ(none.pl->defaultRulerVersion(), -1);
}

// A stroke of n points: one step for the begin and first point and one for each further
// point when paced; the whole stroke in one step otherwise; the same pixels both ways.
TEST(EventPlayerSteps, PacedStrokesTakeAStepAPointAndPaintTheSame) {
  const Rec r = Rec()
                    .app(6, 710)
                    .create()
                    .paintBrush()
                    .head(82, 0)
                    .u16(0)
                    .u16(0)
                    .points(17, {5,  5,  1,  10, 8,  1,  15, 12, 1,  20, 15, 1,  25, 20, 1,  30,
                                 22, 1,  35, 25, 1,  40, 28, 1,  42, 30, 1,  44, 31, 1,  46, 32,
                                 1,  48, 33, 1,  50, 34, 1,  52, 36, 1,  54, 38, 1,  56, 40, 1})
                    .points(18, {58, 41, 1, 60, 43, 0})
                    .head(4, 32)
                    .u16(0)
                    .u16(0)
                    .fin();
  Play fast(r), paced(r);
  ASSERT_EQ(+fast.start(), +ersOK);
  ASSERT_EQ(+paced.start(), +ersOK);
  EXPECT_EQ(+fast.pl->playEventSingle(), +epsContinue);  // the whole stroke
  EXPECT_EQ(fast.pl->PlayEventCount(), 2u);
  paced.pl->setPlayWait(true);
  for (int i = 0; i < 18; ++i) ASSERT_EQ(+paced.pl->playEventSingle(), +epsContinue) << i;
  EXPECT_EQ(paced.pl->PlayEventCount(), 2u);  // a whole stroke counts once
  EXPECT_EQ(zvtest::hashDoc(fast.paper), zvtest::hashDoc(paced.paper));
  int steps = 0;
  EXPECT_EQ(+fast.toEnd(&steps), +epsEnd);
  EXPECT_EQ(steps, 2);  // the flip, then the end
  EXPECT_EQ(+paced.toEnd(), +epsEnd);
  EXPECT_EQ(zvtest::hashDoc(fast.paper), zvtest::hashDoc(paced.paper));
}

std::vector<uint32_t> mergedPixels(TPaper& paper) {
  paper.UpdateMergedImages(nullptr);
  std::vector<uint32_t> px;
  if (const TTC* m = paper.GetMergedImage(0))
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x) px.push_back(m->getColor(x, y));
  return px;
}

// Jittered strokes on two layers, the seeds recorded with them.
Rec jitteredSession(uint32_t seed, float jitter, uint32_t color) {
  Rec r = Rec().app(6, 710).create().paintBrush();
  r.head(0, 0xB0).u32(color).brush(0xA9, jitter).brush(0xAA, jitter).brush(0xAD, jitter / 8);
  r.head(0, 0xB2).u32(seed).head(82, 0).u32(0);
  r.points(17, {5, 5, 1, 15, 9, 0.9f, 25, 14, 1, 35, 20, 0.7f, 45, 28, 1, 55, 36, 0.8f});
  r.points(18, {60, 44, 1, 62, 46, 0});
  r.head(4, 0).u16(1).u32(64).u32(48).u8(3).u8(255).u16(1);
  r.head(0, 0x90).u8(0).head(0, 0xB2).u32(seed * 7 + 1).head(82, 0).u32(1);
  r.points(18, {50, 4, 1, 30, 25, 1, 8, 40, 0.6f, 6, 44, 0});
  r.head(4, 17).u16(1).u8(3).u8(170).u16(1);
  return r.fin();
}

// Pixel routines, the stroke context and the pen state are program-wide: the same
// recording played again, also after another one with other brushes, gives the same bytes.
TEST(EventPlayerSteps, TheSameRecordingPlaysToTheSameBytesEveryTime) {
  const Rec r = jitteredSession(1234, 40, 0xFF2040C0u);
  auto play = [](const Rec& rec, bool paced) {
    Play p(rec);
    EXPECT_EQ(+p.start(), +ersOK);
    p.pl->setPlayWait(paced);
    EXPECT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
    return std::make_pair(zvtest::hashDoc(p.paper), mergedPixels(p.paper));
  };
  const auto first = play(r, false);
  ASSERT_EQ(first.second.size(), 64u * 48u);
  const auto other = play(jitteredSession(99, 10, 0xFF00A000u), true);
  EXPECT_NE(other.first, first.first);
  EXPECT_EQ(play(r, false), first);
  EXPECT_EQ(play(r, true), first);
}

// Every level of the merged picture, row after row.
std::vector<uint32_t> mergedLevels(const TPaper& paper) {
  std::vector<uint32_t> px;
  for (int32_t k = 0; k < kMergedLevels; ++k)
    if (const TTC* m = paper.GetMergedImage(k))
      for (int32_t y = 0; y < m->height(); ++y)
        for (int32_t x = 0; x < m->width(); ++x) px.push_back(m->getColor(x, y));
  return px;
}

// The flow's reduced colour levels.
std::vector<uint32_t> flowLevels(const TPaper& paper) {
  std::vector<uint32_t> px;
  for (int32_t k = 1; k < kMergedLevels; ++k)
    if (const TMTC* m = paper.FlowImage()->getImage(k))
      for (int32_t y = 0; y < m->height(); ++y)
        for (int32_t x = 0; x < m->width(); ++x) px.push_back(m->getColor(x, y));
  return px;
}

std::vector<uint32_t> pixelsOf(const TMTC* m) {
  std::vector<uint32_t> px;
  if (m)
    for (int32_t y = 0; y < m->height(); ++y)
      for (int32_t x = 0; x < m->width(); ++x) px.push_back(m->getColor(x, y));
  return px;
}

// Each layer's thumbnail as its reader gets it.
std::vector<std::vector<uint32_t>> thumbnails(const TPaper& paper) {
  std::vector<std::vector<uint32_t>> t;
  for (int32_t i = 0; i < paper.getLayerCount(); ++i) t.push_back(pixelsOf(paper.getLayerMngr()->getLayer(i)->currentPreview()));
  return t;
}

// Strokes in packets of sixteen points across several blocks of a 300 x 200 paper, on two
// layers; the second stroke of the second layer has no last packet and is closed by the
// command after it.
Rec blockCrossingSession() {
  Rec r = Rec().app(6, 710).create(300, 200).paintBrush();
  r.head(0, 0xB0).u32(0xFF3060A0u).brush(0x91, 24);
  auto line = [](float x0, float y0, float x1, float y1, int n, bool lift) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) {
      const float t = float(i) / float(n - 1);
      v.insert(v.end(), {x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, lift && i == n - 1 ? 0.0f : 0.5f + 0.5f * t});
    }
    return v;
  };
  auto stroke = [&](uint32_t layer, float x0, float y0, float x1, float y1, bool lift) {
    r.head(82, 0).u32(layer);
    const std::vector<float> pts = line(x0, y0, x1, y1, 40, lift);
    for (size_t at = 0; at < pts.size(); at += 48) {
      const size_t end = std::min(pts.size(), at + 48);
      r.points(end == pts.size() && lift ? 18 : 17, std::vector<float>(pts.begin() + ptrdiff_t(at), pts.begin() + ptrdiff_t(end)));
    }
  };
  stroke(0, 10, 10, 290, 190, true);
  stroke(0, 280, 20, 30, 170, true);
  r.head(4, 0).u16(1).u32(300).u32(200).u8(3).u8(255).u16(1);
  stroke(1, 150, 5, 160, 195, true);
  r.head(0, 0xB0).u32(0x80C02020u);
  stroke(1, 5, 100, 295, 110, false);
  r.head(4, 17).u16(1).u8(3).u8(170).u16(1);
  stroke(1, 60, 150, 240, 40, true);
  return r.fin();
}

// A step plays a whole stroke and shows it once, at its end; a paced playback (a point a
// step) shows every point as it goes. Both leave the same picture, merged levels, flow
// levels and thumbnails after every event, and each is what a full refresh gives.
TEST(EventPlayerSteps, AStrokeShownOnceAtItsEndLeavesWhatAFullRefreshShows) {
  const Rec r = blockCrossingSession();
  Play fast(r), paced(r);
  ASSERT_EQ(+fast.start(), +ersOK);
  ASSERT_EQ(+paced.start(), +ersOK);
  paced.pl->setPlayWait(true);
  uint8_t s = epsContinue;
  int events = 0;
  while (s == epsContinue) {
    s = fast.pl->playEventSingle();
    ASSERT_NE(+s, +epsError) << fast.pl->faultText();
    uint8_t q = epsContinue;
    while (q == epsContinue && (paced.pl->PlayEventCount() < fast.pl->PlayEventCount() || paced.pl->isStrokePlaying()))
      q = paced.pl->playEventSingle();
    ASSERT_EQ(paced.pl->PlayEventCount(), fast.pl->PlayEventCount());
    ++events;
    SCOPED_TRACE(events);
    EXPECT_EQ(zvtest::hashDoc(fast.paper), zvtest::hashDoc(paced.paper));
    const std::vector<uint32_t> shown = mergedLevels(fast.paper);
    EXPECT_EQ(shown, mergedLevels(paced.paper));
    EXPECT_EQ(flowLevels(fast.paper), flowLevels(paced.paper));
    const auto thumbs = thumbnails(fast.paper);
    EXPECT_EQ(thumbs, thumbnails(paced.paper));
    // The full refresh: every level merged whole, every thumbnail filtered again. A stroke
    // leaves nothing for it to change; a command's refresh is the window's, after the step,
    // so each step here begins from a refreshed picture.
    fast.paper.UpdateMergedImages(nullptr);
    paced.paper.UpdateMergedImages(nullptr);
    const uint8_t g = fast.pl->playEventHdr.group;
    if (g != 17 && g != 18) continue;
    EXPECT_EQ(shown, mergedLevels(fast.paper));
    for (int32_t i = 0; i < fast.paper.getLayerCount(); ++i) {
      CLayerData* ld = fast.paper.getLayerMngr()->getLayer(i);
      ld->updatePreview();
      EXPECT_EQ(pixelsOf(ld->previewTC.get()), thumbs[size_t(i)]) << "layer " << i;
    }
  }
  EXPECT_EQ(+s, +epsEnd);
  EXPECT_GE(events, 6);
  EXPECT_EQ(fast.paper.getLayerCount(), 2);
}

TEST(EventPlayerSteps, StrokesWithoutBeginOrEndAndStatusOnlyRecordings) {
  // Points without a begin continue with the stroke before's generation on the active
  // layer; a missing last packet is closed by the next operation, played in that step.
  Play p(Rec()
             .app(6, 710)
             .create()
             .paintBrush()
             .head(82, 0)
             .u32(0)
             .points(18, {40, 5, 1, 40, 20, 1, 40, 40, 1, 41, 41, 0})
             .points(17, {5, 5, 1, 15, 15, 1, 30, 30, 1})
             .head(4, 32)
             .u16(0)
             .u16(0)
             .fin());
  ASSERT_EQ(+p.start(), +ersOK);
  const uint64_t blank = zvtest::hashDoc(p.paper);
  ASSERT_EQ(+p.pl->playEventSingle(), +epsContinue);
  EXPECT_NE(zvtest::hashDoc(p.paper), blank);
  const uint64_t oneStroke = zvtest::hashDoc(p.paper);
  EXPECT_EQ(+p.pl->playEventSingle(), +epsContinue) << p.pl->faultText();
  EXPECT_EQ(p.pl->playEventHdr.group, 4);
  EXPECT_EQ(p.pl->PlayEventCount(), 4u);  // creation, two strokes, flip
  EXPECT_NE(zvtest::hashDoc(p.paper), oneStroke);
  EXPECT_EQ(+p.pl->playEventSingle(), +epsEnd);

  Play s(Rec()
             .app(6, 710)
             .create()
             .flags(0)
             .head(1, 9)
             .u32(3)
             .u8(1)
             .u8(2)
             .u8(3)
             .head(1, 17)
             .u32(16)
             .zeros(16)
             .fin());
  ASSERT_EQ(+s.start(), +ersOK);
  EXPECT_EQ(+s.pl->playEventSingle(), +epsEnd) << s.pl->faultText();
}

TEST(EventPlayerSteps, PauseReadsNothing) {
  Play p(Rec().app(6, 710).create().head(4, 32).u16(0).u16(0).fin());
  ASSERT_EQ(+p.start(), +ersOK);
  const uint32_t at = p.pl->PlayTopPos();
  p.pl->setPlayPause(true);
  EXPECT_EQ(+p.pl->playEventSingle(), +epsWait);
  EXPECT_EQ(p.pl->PlayTopPos(), at);
  p.pl->setPlayPause(false);
  EXPECT_EQ(+p.pl->playEventSingle(), +epsContinue);
}

TEST(EventPlayerStop, MidwayKeepsThePlayedEventsAndRecordingGoesOnBehindThem) {
  Play p(Rec().app(6, 710).create().head(4, 32).u16(0).u16(0).head(4, 33).u16(0).u16(0).fin());
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.pl->playEventSingle(), +epsContinue);
  ASSERT_TRUE(p.pl->stopPlaying(false));
  EXPECT_EQ(p.pl->EventCount(), 2u);
  EXPECT_EQ(p.pl->EventCount(), p.pl->PlayEventCount());
  EXPECT_EQ(p.pl->DataLength(), p.pl->PlayTopPos());

  Play q(Rec().app(6, 710).create().head(4, 32).u16(0).u16(0).head(4, 33).u16(0).u16(0).fin());
  ASSERT_EQ(+q.start(), +ersOK);
  ASSERT_EQ(+q.pl->playEventSingle(), +epsContinue);
  ASSERT_TRUE(EndEventPlaying(q.paper));
  CEventRecorder* rec = q.paper.getEventRecorder();
  EXPECT_TRUE(rec->isRecording());
  EXPECT_EQ(rec->EventCount(), 2u);
  SEventHdr last{};
  ASSERT_TRUE(rec->getLastEventHead(last));
  EXPECT_EQ(last.group, 4);
  EXPECT_EQ(last.code, 32);
  EXPECT_FALSE(q.paper.isEventPlaying());
}

TEST(EventPlayerStop, AfterTheEndTheEndEventIsTakenOff) {
  Play p(Rec().app(6, 710).create().head(4, 32).u16(0).u16(0).fin());
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.toEnd(), +epsEnd);
  ASSERT_TRUE(EndEventPlaying(p.paper));
  CEventRecorder* rec = p.paper.getEventRecorder();
  SEventHdr last{};
  ASSERT_TRUE(rec->getLastEventHead(last));
  EXPECT_EQ(last.group, 4);
  EXPECT_EQ(rec->EventCount(), 2u);
  EXPECT_TRUE(rec->isRecording());
  // What is done next is recorded behind the played events, with no end between.
  ASSERT_TRUE(p.paper.eventFillAll(p.paper.FlowImage(), 0, 0xFF102030u, true, true));
  ASSERT_TRUE(rec->getLastEventHead(last));
  EXPECT_EQ(last.group, 6);
  EXPECT_EQ(rec->EventCount(), 3u);
  for (const zvtest::WalkedPacket& w : zvtest::walk(*rec)) EXPECT_FALSE(w.group == 2 && w.code == 255) << w.pos;
}

TEST(EventPlayerLayers, AttributesApplyOnlyWhatDiffers) {
  // Equal to the layer: nothing to call, and the packet succeeds.
  Play same(Rec().app(6, 710).create().head(4, 17).u16(0).u8(3).u8(255).u16(1).fin());
  ASSERT_EQ(+same.start(), +ersOK);
  EXPECT_EQ(+same.pl->playEventSingle(), +epsContinue);
  // Another opacity: applied.
  Play op(Rec().app(6, 710).create().head(4, 17).u16(0).u8(3).u8(90).u16(1).fin());
  ASSERT_EQ(+op.start(), +ersOK);
  EXPECT_EQ(+op.pl->playEventSingle(), +epsContinue);
  EXPECT_EQ(op.paper.getLayerData(0)->Opacity(), 90);
  // A second layer over the bottom one, clipped by a packet that differs in the clip flag
  // only: toggled once, and a second equal packet leaves it so.
  const auto layer1 = [] {
    return Rec().app(6, 710).create().head(4, 0).u16(1).u32(64).u32(48).u8(3).u8(255).u16(1);
  };
  Play clip(
      layer1().head(4, 52).u16(1).u8(3).u8(255).u16(1 | 4).head(4, 52).u16(1).u8(3).u8(255).u16(1 | 4).fin());
  ASSERT_EQ(+clip.start(), +ersOK);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(+clip.pl->playEventSingle(), +epsContinue) << clip.pl->faultText();
  ASSERT_EQ(clip.paper.getLayerCount(), 2);
  EXPECT_TRUE(clip.paper.getLayerData(1)->isClipped());
  // Mode and visibility differ: both applied; a mode past the last is damage.
  Play mv(layer1().head(4, 16).u16(1).u8(LM_SCR).u8(255).u16(0).fin());
  ASSERT_EQ(+mv.start(), +ersOK);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(+mv.pl->playEventSingle(), +epsContinue) << mv.pl->faultText();
  EXPECT_EQ(mv.paper.getLayerData(1)->GetMode(), LM_SCR);
  EXPECT_FALSE(mv.paper.getLayerData(1)->Visible());
  Play bad(layer1().head(4, 16).u16(1).u8(LM_COUNT).u8(255).u16(1).fin());
  ASSERT_EQ(+bad.start(), +ersOK);
  EXPECT_EQ(+bad.pl->playEventSingle(), +epsContinue);
  EXPECT_EQ(+bad.pl->playEventSingle(), +epsError);
  EXPECT_EQ(bad.pl->lastFault(), TPlayFault::badRecord);
}

// One packet after a good beginning: what the step says and why.
// The layer-options packet: the values its bits mark reach the layer, the others not.
TEST(EventPlayerLayers, LayerOptionsApplyTheMarkedValues) {
  const auto options = [](uint16_t idx, uint16_t bits, uint8_t mode, int16_t x, int16_t y) {
    return Rec()
        .app(6, 710)
        .create()
        .head(4, 160)
        .u16(idx)
        .u16(bits)
        .u8(0)
        .u8(mode)
        .u8(90)
        .zeros(3)
        .u32(0)
        .u16(uint16_t(x))
        .u16(uint16_t(y))
        .u16(4)
        .zeros(2)
        .u16('A')
        .u16('b')
        .fin();
  };
  // Title and opacity marked; the mode, though recorded, is not.
  Play named(options(0, 0x01 | 0x04, LM_MUL, 0, 0));
  ASSERT_EQ(+named.start(), +ersOK);
  ASSERT_EQ(+named.toEnd(), +epsEnd) << named.pl->faultText();
  const CLayerData& l = *named.paper.getLayerData(0);
  EXPECT_EQ(l.undoTitle(), u"Ab");
  EXPECT_EQ(l.Opacity(), 90);
  EXPECT_EQ(l.GetMode(), LM_STD);
  // The position marked: the same document as the command given those values.
  Play moved(options(0, 0x02 | 0x20, LM_MUL, 7, -5));
  ASSERT_EQ(+moved.start(), +ersOK);
  ASSERT_EQ(+moved.toEnd(), +epsEnd) << moved.pl->faultText();
  EXPECT_EQ(moved.paper.getLayerData(0)->GetMode(), LM_MUL);
  EXPECT_NE(moved.paper.getLayerData(0)->Opacity(), 90);
  Play direct(Rec().app(6, 710).create().fin());
  ASSERT_EQ(+direct.start(), +ersOK);
  ASSERT_EQ(+direct.toEnd(), +epsEnd);
  TPaper::TLayerOptionValue v;
  v.LayerMode = LM_MUL;
  v.X = 7;
  v.Y = -5;
  ASSERT_TRUE(direct.paper.eventLayerProperty(0, &v, 0x22, false));
  EXPECT_EQ(zvtest::hashDoc(moved.paper), zvtest::hashDoc(direct.paper));
  // A layer the recording never made: the command's refusal is the packet's.
  Play missing(options(3, 0x04, LM_STD, 0, 0));
  ASSERT_EQ(+missing.start(), +ersOK);
  missing.toEnd();
  EXPECT_EQ(missing.pl->lastFault(), TPlayFault::commandFailed);
  EXPECT_NE(missing.pl->faultText().find("eventLayerProperty"), std::string::npos);
}

// Pasting into the bottom layer: an image of the layer's size goes into it; one of
// another size first replaces the layer by one of its own size. Recordings of the
// versions 5.405 to 5.521 lose the default rulers with it.
TEST(EventPlayerPastes, TheBottomPasteReplacesALayerOfAnotherSize) {
  const auto paste = [](uint16_t major, uint16_t minor, uint32_t w, uint32_t h, uint8_t code = 5) {
    Rec r = Rec().app(major, minor).create(64, 48);
    r.head(12, code).u16(0).u32(w).u32(h).u8(32).u8(0).u32(w * h * 4).u16(0).u32(w * h * 4);
    for (uint32_t i = 0; i < w * h; ++i) r.u32(0xFF336699u);
    return r.fin();
  };
  struct Case {
    const char* name;
    uint16_t major, minor;
    uint32_t w, h;
    bool rulersKept;
  } cases[] = {
      {"same size", 6, 710, 64, 48, true},
      {"smaller", 6, 710, 10, 8, true},
      {"smaller, version 5.500", 5, 500, 10, 8, false},
      {"version 5.522", 5, 522, 64, 48, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play p(paste(c.major, c.minor, c.w, c.h));
    ASSERT_EQ(+p.start(), +ersOK);
    const int32_t rulers = p.paper.getRulerCount();
    ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
    ASSERT_EQ(p.paper.getLayerCount(), 1);
    const CLayerData& l = *p.paper.getLayerData(0);
    EXPECT_EQ(l.imageSize().x, int32_t(c.w));
    EXPECT_EQ(l.imageSize().y, int32_t(c.h));
    EXPECT_EQ(l.imageTC->getColor(c.w - 1, c.h - 1), 0xFF336699u);
    EXPECT_EQ(p.paper.getRulerCount(), c.rulersKept ? rulers : 0);
    // The older form (code 2) replaces the layer alike and keeps the rulers.
    Play older(paste(c.major, c.minor, c.w, c.h, 2));
    ASSERT_EQ(+older.start(), +ersOK);
    ASSERT_EQ(+older.toEnd(), +epsEnd) << older.pl->faultText();
    ASSERT_EQ(older.paper.getLayerCount(), 1);
    EXPECT_EQ(older.paper.getLayerData(0)->imageSize().x, int32_t(c.w));
    EXPECT_EQ(older.paper.getLayerData(0)->imageTC->getColor(c.w - 1, c.h - 1), 0xFF336699u);
    EXPECT_EQ(older.paper.getRulerCount(), rulers);
  }
}

// Pastes that carry a layer header: a new layer grows by the header's view position
// (to the stored image size when the header has it) and takes the header's blend mode,
// opacity and place; a paste into a layer takes the attributes too.
TEST(EventPlayerPastes, ALayerHeaderSizesPlacesAndDressesThePastedLayer) {
  const auto paste = [](uint8_t code, uint16_t flags, int32_t vx, int32_t vy, uint32_t sw, uint32_t sh,
                        uint8_t trans) {
    const uint32_t w = 10, h = 8;
    Rec r = Rec().app(6, 710).create(64, 48);
    r.head(12, code).u16(0).u32(w).u32(h).u8(32).u8(1).u32(72 + w * h * 4).u16(0).u32(w * h * 4);
    r.u32(0).u16(flags).u8(LM_MUL).u8(trans).u32(32).u32(32).zeros(8).u32(sw).u32(sh);
    r.u32(uint32_t(vx)).u32(uint32_t(vy)).u32(64).u32(48).u32(0x00FFFFFFu).u16(1).u16(0);
    r.zeros(4).u32(0).u16(0).u8(0).u32(0).u8(0);
    for (uint32_t i = 0; i < w * h; ++i) r.u32(0xFF336699u);
    return r.fin();
  };
  const struct {
    const char* name;
    uint8_t code;
    uint16_t flags;
    int32_t vx, vy;
    uint32_t sw, sh;
    int32_t w, h;
  } cases[] = {
      {"new layer, no stored size", 1, 0x01, 6, 4, 0, 0, 70, 52},
      {"new layer, stored size", 1, 0x41, 6, 4, 100, 50, 100, 52},
      {"newer form", 4, 0x41, 6, 4, 100, 50, 100, 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Play p(paste(c.code, c.flags, c.vx, c.vy, c.sw, c.sh, 128));
    ASSERT_EQ(+p.start(), +ersOK);
    ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
    ASSERT_EQ(p.paper.getLayerCount(), 2);
    const CLayerData& l = *p.paper.getLayerData(1);
    EXPECT_EQ(l.imageSize().x, c.w);
    EXPECT_EQ(l.imageSize().y, c.h);
    EXPECT_EQ(l.ViewPos.x, c.vx);
    EXPECT_EQ(l.ViewPos.y, c.vy);
    EXPECT_EQ(l.Opacity(), 128);
    EXPECT_EQ(l.GetMode(), LM_MUL);
    EXPECT_EQ(l.imageTC->getColor(9, 7), 0xFF336699u);
    EXPECT_EQ(l.imageTC->getColor(10, 7) >> 24, 0u);
  }
  Play into(paste(0, 0x01, 0, 0, 64, 48, 77));
  ASSERT_EQ(+into.start(), +ersOK);
  ASSERT_EQ(+into.toEnd(), +epsEnd) << into.pl->faultText();
  ASSERT_EQ(into.paper.getLayerCount(), 1);
  EXPECT_EQ(into.paper.getLayerData(0)->Opacity(), 77);
  EXPECT_EQ(into.paper.getLayerData(0)->GetMode(), LM_MUL);
  EXPECT_EQ(into.paper.getLayerData(0)->imageTC->getColor(9, 7), 0xFF336699u);
}

TEST(EventPlayerPackets, DamagedUnknownAndNotYetBuiltPacketsStopWithTheirReason) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  const struct {
    const char* name;
    Rec tail;
    TPlayFault fault;
    const char* text;
  } cases[] = {
      {"clearing through no selection", Rec().head(4, 143).zeros(4), TPlayFault::commandFailed,
       "eventLayerDeleteWithMaskEx"},
      {"deleting the last layer", Rec().head(4, 1).zeros(4), TPlayFault::commandFailed, "EventLayerDelete"},
      {"mask of a missing layer", Rec().head(8, 3).u16(7).zeros(4), TPlayFault::commandFailed,
       "EventLayerMaskCreateFromTransparency"},
      {"mask of a type past hide", Rec().head(8, 1).u16(0).u16(0).u8(2).u8(0), TPlayFault::badRecord,
       "mask type"},
      {"layer name cut short", Rec().head(4, 26).u16(0).u16(40).zeros(0), TPlayFault::shortPacket, ""},
      {"polygon selection with NaN", Rec().head(10, 28).zeros(6).u16(1).zeros(2).f32(nan).f32(1),
       TPlayFault::badRecord, "point"},
      {"wand with add type 9", Rec().head(6, 9).u16(0).u32(1).u32(1).u8(9).zeros(5), TPlayFault::badRecord,
       "add type"},
      {"fill of a missing layer", Rec().head(6, 0).u16(4).zeros(20), TPlayFault::badRecord, "no such layer"},
      {"filter", Rec().head(38, 1).zeros(50), TPlayFault::notAvailable, "filter"},
      {"filter of a missing layer", Rec().head(32, 81).u16(9).u16(0), TPlayFault::badRecord, "no such layer"},
      {"lighting of two lights", Rec().head(38, 74).u16(0).u16(0).u16(112).u16(2).u16(56).zeros(40).zeros(112),
       TPlayFault::badRecord, "lighting block"},
      {"custom matrix of four bytes", Rec().head(38, 51).u16(0).u16(0).u16(4).u16(1).u16(4).zeros(40).zeros(4),
       TPlayFault::badRecord, "custom filter block"},
      {"gradient map of two records", Rec().head(38, 54).u16(0).u16(0).u16(4).u16(2).u16(4).zeros(40).zeros(4),
       TPlayFault::badRecord, "gradient map block"},
      {"floor of eight bytes", Rec().head(38, 99).u16(0).u16(0).u16(8).u16(1).u16(8).zeros(40).zeros(8),
       TPlayFault::badRecord, "floor block"},
      {"free transform with a NaN corner", Rec().head(10, 32).zeros(4).f32(nan).zeros(26), TPlayFault::badRecord,
       "corner"},
      {"deleting a set that is not one", Rec().head(7, 3).zeros(12), TPlayFault::commandFailed,
       "eventLayersetDelete"},
      {"cut short", Rec().head(4, 32).u16(0), TPlayFault::shortPacket, ""},
      {"no points", Rec().head(82, 0).u32(0).head(18, 0), TPlayFault::badRecord, ""},
      {"seventeen points", Rec().head(82, 0).u32(0).head(18, 17).zeros(17 * 12), TPlayFault::badRecord, ""},
      {"infinite point", Rec().head(82, 0).u32(0).head(18, 1).f32(inf).f32(1).f32(1), TPlayFault::badRecord,
       "point"},
      {"NaN pressure", Rec().head(82, 0).u32(0).head(18, 1).f32(1).f32(1).f32(nan), TPlayFault::badRecord,
       "point"},
      {"point far off", Rec().head(82, 0).u32(0).head(18, 1).f32(1).f32(-3e9f).f32(1), TPlayFault::badRecord,
       "point"},
      {"infinite diameter", Rec().brush(0x91, inf).head(4, 32).zeros(4), TPlayFault::badRecord, "diameter"},
      {"NaN opacity", Rec().brush(0x96, nan).head(4, 32).zeros(4), TPlayFault::badRecord, "opacity"},
      {"brush mode 7", Rec().head(0, 0x90).u8(7).head(4, 32).zeros(4), TPlayFault::badRecord, ""},
      {"colour range without its record",
       Rec().head(13, 32).zeros(26).u32(0).u32(0).u32(1).u32(1).u32(0).u32(1).u32(0), TPlayFault::badRecord,
       "colour range"},
      {"gradient of 50 slot bytes", Rec().head(0, 40).zeros(6).u16(50).zeros(4 + 50).head(4, 32).zeros(4),
       TPlayFault::badRecord, "gradient"},
      {"ruler data shorter than its kind",
       Rec().head(0, 80).u16(0).u16(1).u8(100).u8(1).zeros(4).head(14, 8).u16(0).u16(100).zeros(4 + 100),
       TPlayFault::badRecord, "ruler data"},
      {"perspective options of a parallel ruler",
       Rec().head(0, 80).u16(0).u16(4).u8(100).u8(1).zeros(4).head(14, 19).zeros(36), TPlayFault::badRecord,
       ""},
      {"attributes of a missing layer", Rec().head(4, 17).u16(5).u8(3).u8(255).u16(1), TPlayFault::badRecord,
       "no such layer"},
      {"flip of a missing layer", Rec().head(4, 32).u16(9).u16(9), TPlayFault::badRecord, "no such layer"},
      {"group list head", Rec().head(5, 0).zeros(24), TPlayFault::badRecord, "group list"},
      {"pasted image of kind 2",
       Rec().head(12, 0).u16(0).u32(1).u32(1).u8(32).u8(2).u32(4).u16(0).u32(4).zeros(4),
       TPlayFault::badRecord, "kind"},
      {"rotation of a ruler that is not there",
       Rec().head(0, 80).u16(9).u16(1).u8(100).u8(1).zeros(4).head(14, 18).u16(21).f32(0.5f).zeros(2),
       TPlayFault::badRecord, "no such ruler"},
      {"ruler name cut short", Rec().head(14, 5).u16(40).zeros(2), TPlayFault::shortPacket, ""},
      {"layer options of blend mode 200", Rec().head(4, 160).u16(0).u16(2).u8(0).u8(200).zeros(16),
       TPlayFault::badRecord, "blend mode"},
      {"layer options with their name cut short", Rec().head(4, 160).u16(0).u16(1).zeros(14).u16(40).zeros(2),
       TPlayFault::shortPacket, ""},
      {"text command without its text", Rec().head(4, 68).zeros(28), TPlayFault::badRecord, "text of a layer"},
      {"text into the selection without characters",
       Rec().head(0, 46).u16(0).u16(0).u8(0).u8(0).u8(1).zeros(5).head(4, 71).zeros(28), TPlayFault::commandFailed,
       "eventDrawText"},
      {"pasted layers not received", Rec().head(4, 119).zeros(12), TPlayFault::badRecord, "no pasted layers"},
      // Pixels of a 2 x 2 rectangle at x 3 of a 4 x 4 layer would run past its edge.
      {"pasted pixels past the layer",
       Rec().head(0, 97).u16(0).u32(2).u32(2).u8(32).u8(1).u32(34).u16(0).u32(16).u32(4).u32(4).u32(3).u32(0)
           .zeros(16).u16(0).u8(3).u8(255).u16(1).u8(255).u8(0).zeros(10).zeros(16).head(4, 119).zeros(12),
       TPlayFault::badRecord, "pixel rectangle"},
      {"pasted layer of no such type",
       Rec().head(0, 97).u16(0).u32(0).u32(0).u8(32).u8(1).u32(18).u16(0).u32(0).u32(4).u32(4).u32(0).u32(0)
           .zeros(16).u16(0).u8(3).u8(255).u16(1).u8(255).u8(9).zeros(10).head(4, 119).zeros(12),
       TPlayFault::badRecord, "layer type"},
      // A text layer's record that counts two characters with none in front of it.
      {"pasted text layer without its characters",
       Rec().head(0, 97).u16(0).u32(0).u32(0).u8(32).u8(1).u32(58).u16(0).u32(0).u32(4).u32(4).u32(0).u32(0)
           .zeros(16).u16(0).u8(3).u8(255).u16(1).u8(255).u8(1).zeros(10).zeros(28).u16(0).u16(2).zeros(8)
           .head(4, 119).zeros(12),
       TPlayFault::badRecord, "without its characters"},
      {"pasted image of 24 bits per pixel",
       Rec().head(12, 0).u16(0).u32(1).u32(1).u8(24).u8(0).u32(4).u16(0).u32(4).zeros(4),
       TPlayFault::badRecord, "bits per pixel"},
      {"stroke on a missing layer", Rec().head(82, 0).u16(9).u16(0).head(18, 1).f32(1).f32(1).f32(1),
       TPlayFault::badRecord, "no such layer"},
      {"duplicate nib serial", Rec().head(0, 45).u32(5).zeros(20).head(4, 32).zeros(4), TPlayFault::badRecord,
       "nib serial"},
      // Papers past what any document may hold: the live commands and every reader refuse them.
      {"resize past the largest paper", Rec().head(2, 37).u8(0).u8(0).u32(10001).u32(48),
       TPlayFault::badRecord, "a canvas of 10001 x 48 pixels (a paper is 1 to 10000 pixels a side)"},
      {"resolution past the largest paper", Rec().head(2, 38).u16(0).u32(64).u32(10001),
       TPlayFault::badRecord, "a canvas of 64 x 10001 pixels"},
      {"crop past the largest paper", Rec().head(2, 36).u16(0).u16(0).u32(0).u32(0).u32(10001).u32(48),
       TPlayFault::badRecord, "a crop of 10001 x 48 pixels"},
  };
  for (const auto& c : cases) {
    Rec r = Rec().app(6, 710).create();
    r.b.insert(r.b.end(), c.tail.b.begin(), c.tail.b.end());
    r.events += c.tail.events;
    Play p(r);
    ASSERT_EQ(+p.start(), +ersOK) << c.name;
    EXPECT_EQ(+p.pl->playEventSingle(), +epsError) << c.name << ": " << p.pl->faultText();
    EXPECT_EQ(p.pl->lastFault(), c.fault) << c.name << ": " << p.pl->faultText();
    EXPECT_NE(p.pl->faultText().find(c.text), std::string::npos) << c.name << ": " << p.pl->faultText();
  }
}

// A command over a list of layers that the document refuses (the recording names a layer
// it never made) stops the playback naming the entry point the packet hands over to.
TEST(EventPlayerPackets, ARefusedLayerListCommandNamesItsEntryPoint) {
  const auto list = [](uint8_t code) { return Rec().head(4, code).u16(0).u16(1).u32(0).u32(0).u16(9); };
  const struct {
    Rec tail;
    const char* entry;
  } cases[] = {
      {list(112), "EventMultipleLayersInsert"},
      {list(113), "EventMultipleLayersDrop"},
      {list(114), "EventMultipleLayersDelete"},
      {list(115), "EventMultipleLayersDuplicate"},
      {list(144), "EventMultipleLayersTransform"},
      {list(145), "flipInsideSelection"},
  };
  for (const auto& c : cases) {
    Rec r = Rec().app(6, 710).create();
    r.b.insert(r.b.end(), c.tail.b.begin(), c.tail.b.end());
    r.events += c.tail.events;
    Play p(r);
    ASSERT_EQ(+p.start(), +ersOK) << c.entry;
    EXPECT_EQ(+p.pl->playEventSingle(), +epsError) << c.entry << ": " << p.pl->faultText();
    EXPECT_EQ(p.pl->lastFault(), TPlayFault::commandFailed) << c.entry << ": " << p.pl->faultText();
    const std::string text = p.pl->faultText();
    EXPECT_EQ(text.substr(text.rfind(' ') + 1), c.entry) << text;
  }
}

// Recorded values go through the brush's own limits: a smoothing window of 2^31 samples
// is the largest the brush builds, and a spacing of nothing ends at the dab cap.
TEST(EventPlayerPackets, RecordedSmoothingIsClampedAndDabsAreCapped) {
  auto stroke = [](Rec r) {
    return r.head(82, 0).u32(0).points(18, {5, 5, 1, 30, 20, 1, 60, 40, 1, 61, 41, 0}).fin();
  };
  auto played = [](const Rec& r) {
    Play p(r);
    EXPECT_EQ(+p.start(), +ersOK);
    EXPECT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
    return zvtest::hashDoc(p.paper);
  };
  const uint64_t huge = played(stroke(Rec().app(6, 710).create().paintBrush().head(0, 0x98).u32(0x7FFFFFFF)));
  const uint64_t most = played(stroke(Rec().app(6, 710).create().paintBrush().head(0, 0x98).u32(255)));
  EXPECT_EQ(huge, most);
  // A diameter past what an integer holds is held like one just inside, never dropped.
  EXPECT_EQ(played(stroke(Rec().app(6, 710).create().paintBrush().brush(0x91, 1e19f))),
            played(stroke(Rec().app(6, 710).create().paintBrush().brush(0x91, 9e18f))));
  const uint64_t blank = played(Rec().app(6, 710).create().fin());
  EXPECT_NE(played(stroke(Rec().app(6, 710).create().paintBrush().brush(0x97, 0).head(0, 0xA2).u32(0))), blank);
}

// A head that no packet has cannot be walked over: the lock query at the start fails.
TEST(EventPlayerPackets, UnknownHeadsStopTheStart) {
  const Rec tails[] = {Rec().head(4, 99).zeros(4), Rec().head(3, 0), Rec().head(0, 0x9F).zeros(4),
                       Rec().head(2, 20), Rec().head(17, 0).head(99, 1)};
  for (const Rec& t : tails) {
    Rec r = Rec().app(6, 710).create();
    r.b.insert(r.b.end(), t.b.begin(), t.b.end());
    EXPECT_EQ(+Play(r).start(), +ersErrQuery);
  }
}

TEST(EventPlayerStatus, ToneNamesReadWholeAndInTheOlderForm) {
  auto tone = [](uint16_t version, uint16_t len, const std::u16string& name) {
    Rec r = Rec().app(6, 710).create().head(0, 36).u32(11).zeros(8).u16(8).u16(1).u16(len).u16(version);
    r.zeros(84 - 20);
    std::vector<uint8_t> field(64, 0);
    std::memcpy(field.data(), name.data(), std::min<size_t>(64, name.size() * 2));
    r.b.insert(r.b.end(), field.begin(), field.end());
    return r.u32(0).u32(0).u32(0).fin();
  };
  Play whole(tone(3, 5, u"Dots5"));
  ASSERT_EQ(+whole.start(), +ersOK);
  EXPECT_EQ(+whole.pl->playEventSingle(), +epsEnd) << whole.pl->faultText();
  ASSERT_NE(whole.pl->toneName(11), nullptr);
  EXPECT_EQ(*whole.pl->toneName(11), u"Dots5");
  // The older form kept L bytes of the UTF-16 name for an L-character name.
  Play older(tone(2, 6, u"Lines6"));
  ASSERT_EQ(+older.start(), +ersOK);
  EXPECT_EQ(+older.pl->playEventSingle(), +epsEnd);
  ASSERT_NE(older.pl->toneName(11), nullptr);
  EXPECT_EQ(*older.pl->toneName(11), u"Lin");
}

TEST(EventPlayerStatus, ARecordedToneNameComesBackWhole) {
  zvtest::FakeEventSource src;
  src.hasTone = true;
  src.toneObj.serial = 7;
  src.toneObj.objType = 1;
  src.toneObj.record[0] = 8;  // record kind
  src.toneObj.record[2] = 1;  // a screen tone
  src.toneObj.name = u"Fine dots, sixty lines";
  CEventRecorder rec(nullptr);
  ASSERT_TRUE(rec.startRecording(&src, 8, 8));
  ASSERT_EQ(rec.writeToneStatus(), 1);
  Rec r = Rec().app(6, 710).create();
  const size_t at = r.b.size();
  r.b.resize(at + rec.CurLength());
  ASSERT_EQ(rec.readData(0, r.b.data() + at, rec.CurLength()), rec.CurLength());
  Play p(r.fin());
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.pl->playEventSingle(), +epsEnd) << p.pl->faultText();
  ASSERT_NE(p.pl->toneName(7), nullptr);
  EXPECT_EQ(*p.pl->toneName(7), u"Fine dots, sixty lines");
}

// The tone reference, laid out by hand: serial (0), object type (4), flags (5), value (6),
// zoom (10), offset x (12) and y (16). Only bit 0 of the flags inverts; the object type
// beside it does not.
TEST(EventPlayerStatus, AToneReferenceTakesZoomOffsetAndInversionFromItsOffsets) {
  Rec r = Rec().app(6, 710).create();
  r.head(0, 36).u32(3).zeros(8).u16(8).u16(1).u16(0).u16(3).zeros(160 - 20);
  r.head(0, 37).u32(3).u8(1).u8(1).f32(0.5f).u16(150).u32(7).u32(uint32_t(-9));
  r.head(4, 32).u16(0).u16(0);
  r.head(0, 37).u32(3).u8(1).u8(2).f32(0.5f).u16(80).u32(uint32_t(-1)).u32(40);
  r.head(4, 32).u16(0).u16(0).fin();
  Play p(r);
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.pl->playEventSingle(), +epsContinue) << p.pl->faultText();
  const SPlayTone* t = p.pl->playTone(3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(p.pl->currentPlayTone(), t);
  EXPECT_EQ(t->zoom, 150);
  EXPECT_EQ(t->ofsX, 7);
  EXPECT_EQ(t->ofsY, -9);
  EXPECT_TRUE(t->negative);
  ASSERT_EQ(+p.pl->playEventSingle(), +epsContinue) << p.pl->faultText();
  EXPECT_EQ(t->zoom, 80);
  EXPECT_EQ(t->ofsX, -1);
  EXPECT_EQ(t->ofsY, 40);
  EXPECT_FALSE(t->negative);  // flags 2: a screen tone, not inverted
}

// What the recorder writes for a tone it has stored already is what the player reads.
TEST(EventPlayerStatus, ARecordedToneReferenceComesBackWithItsPlace) {
  zvtest::FakeEventSource src;
  src.hasTone = true;
  src.toneObj.serial = 7;
  src.toneObj.objType = 1;
  src.toneObj.record[0] = 8;
  src.toneObj.record[2] = 1;
  CEventRecorder rec(nullptr);
  ASSERT_TRUE(rec.startRecording(&src, 8, 8));
  ASSERT_EQ(rec.writeToneStatus(), 1);  // the image
  src.toneObj.zoom = 175;
  src.toneObj.ofs = {-4, 11};
  src.toneObj.flags = 1 | 2;
  ASSERT_EQ(rec.writeToneStatus(), 1);  // the reference
  Rec r = Rec().app(6, 710).create();
  const size_t at = r.b.size();
  r.b.resize(at + rec.CurLength());
  ASSERT_EQ(rec.readData(0, r.b.data() + at, rec.CurLength()), rec.CurLength());
  ASSERT_EQ(r.b[r.b.size() - 22], 0);
  ASSERT_EQ(r.b[r.b.size() - 21], 37);
  Play p(r.fin());
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.pl->playEventSingle(), +epsEnd) << p.pl->faultText();
  const SPlayTone* t = p.pl->playTone(7);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->zoom, 175);
  EXPECT_EQ(t->ofsX, -4);
  EXPECT_EQ(t->ofsY, 11);
  EXPECT_TRUE(t->negative);
}

TEST(EventPlayerStatus, ABeginEventForgetsTheSerialsBeforeIt) {
  auto toneRecord = [](Rec& r) {
    r.head(0, 36).u32(3).zeros(8).u16(8).u16(1).u16(0).u16(3).zeros(160 - 20);
    return &r;
  };
  Rec r = Rec().app(6, 710).create();
  toneRecord(r)->head(0, 37).u32(3).zeros(16).head(4, 32).u32(0).head(2, 254);
  r.head(0, 37).u32(3).zeros(16).head(4, 32).u32(0).fin();
  Play p(r);
  ASSERT_EQ(+p.start(), +ersOK);
  EXPECT_EQ(+p.pl->playEventSingle(), +epsContinue) << p.pl->faultText();  // the tone, used, then the flip
  EXPECT_EQ(+p.pl->playEventSingle(), +epsContinue);                       // the begin event
  EXPECT_EQ(+p.pl->playEventSingle(), +epsError);
  EXPECT_NE(p.pl->faultText().find("tone serial"), std::string::npos);
}

TEST(EventPlayerStatus, FileVersionsNameTheirFileKind) {
  const struct {
    uint8_t version;
    const char* ext;
  } cases[] = {{84, ".ze6"}, {80, ".ze6"}, {79, ".ze5"}, {48, ".ze5"}, {47, ".ze4"},
               {32, ".ze4"}, {31, ".ze3"}, {16, ".ze3"}, {15, ".zes"}, {0, ".zes"}};
  for (const auto& c : cases) {
    Play p(Rec().app(6, 710).create().fin());
    p.pl->setFileVersion(c.version);
    std::string ext;
    EXPECT_EQ(p.pl->getPlayFileVersion(ext), c.version);
    EXPECT_EQ(ext, c.ext) << int(c.version);
  }
}

TEST(EventPlayerStatus, TargetSeedAndBrushReachTheDocument) {
  Play p(Rec().app(6, 710).create().head(0, 0xB2).u32(4242).brush(0x91, 33).head(4, 32).u16(0).u16(0).fin());
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.pl->playEventSingle(), +epsContinue);
  EXPECT_EQ(p.paper.getStrokeMngr6()->JitterSeed(), 4242);
  EXPECT_EQ(p.paper.getActiveStroke(), p.pl->playPen());                  // commands act on the replayed pen
  const float diameter = p.paper.getStrokeMngr6()->Parameter().diameter;  // a packed field
  EXPECT_EQ(diameter, 33.0f);
  // A target selection mask the document does not have is asked for and refused; the
  // current one stays and the playback goes on.
  Play t(Rec().app(6, 710).create().head(0, 8).u16(0).u16(3).fin());
  ASSERT_EQ(+t.start(), +ersOK);
  const int32_t before = t.paper.target().select;
  EXPECT_NE(+t.pl->playEventSingle(), +epsError) << t.pl->faultText();
  EXPECT_EQ(t.paper.target().select, before);
}

// Ruler records name neither ruler nor kind: both come from the last ruler status. A
// create of kind 4 makes a parallel ruler whatever rectangle it carries.
TEST(EventPlayerRulers, RecordsActOnTheRulerOfTheLastRulerStatus) {
  auto attr = [](Rec& r, uint16_t idx, uint16_t kind, uint8_t dens) -> Rec& {
    return r.head(0, 80).u16(idx).u16(kind).u8(dens).u8(1).zeros(4);
  };
  Rec r = Rec().app(5, 404).create();  // a version without default rulers
  attr(r, 0, 4, 100).head(14, 0).u32(uint32_t(-5)).u32(7).u32(9).u32(1).u16(4).zeros(4).u16('P').u16(0);
  attr(r, 1, 6, 77).head(14, 9).u32(0).u32(0).u32(40).u32(30).u16(4).zeros(4).u16('C').u16(0);
  attr(r, 0, 4, 100).head(14, 5).u16(4).u16('Q').u16(0);
  attr(r, 0, 4, 100).head(14, 33).f32(0.25f).zeros(2);
  r.fin();
  Play p(r);
  ASSERT_EQ(+p.start(), +ersOK);
  EXPECT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
  ASSERT_EQ(p.paper.getRulerCount(), 2);
  EXPECT_EQ(p.paper.getRulerData(0)->rulerType(), typeRulerParallel);
  EXPECT_EQ(p.paper.getRulerData(0)->title(), u"Q");  // the rename took the status's index
  EXPECT_EQ(p.paper.getRulerData(1)->rulerType(), typeRulerCircle);
  EXPECT_EQ(p.paper.getRulerData(1)->title(), u"C");
  EXPECT_EQ(+p.paper.getRulerData(1)->dens(), 77);
}

// The gradient records reach the document: positions, and a slot record of 48 bytes sets
// exactly two colour slots of the gradient the document paints with while it plays.
TEST(EventPlayerStatus, GradientRecordsReachTheDocument) {
  Rec r = Rec().app(6, 710).create().head(0, 4).u32(3 << 16).u32(4 << 16).u32(50 << 16).u32(60 << 16);
  r.head(0, 40).u8(0).u8(0).u8(0).u8(0).u16(1).u16(48).zeros(4);
  for (uint32_t col : {0xFF0000FFu, 0xFF00FF00u})
    r.u8(1).u8(1).u8(0).u8(255).u32(0).u32(col).u32(0x8000).u32(0).u32(0);
  r.head(4, 32).u16(0).u16(0).fin();
  Play p(r);
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_NE(+p.pl->playEventSingle(), +epsError) << p.pl->faultText();
  TPoint a, b;
  p.paper.getGradationFX(a, b);
  EXPECT_EQ(a.x, 3 << 16);
  EXPECT_EQ(b.y, 60 << 16);
  const CColorSlotGroup* g = p.paper.getCurGradColorGroup();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->SlotMaxIdx(), 1);
  EXPECT_EQ(g->getSlot(1)->col, 0xFF00FF00u);
  // Once the player is gone the document paints with its own gradient again.
  EXPECT_TRUE(p.pl->stopPlaying(false));
  EndEventPlaying(p.paper);
  EXPECT_NE(p.paper.getCurGradColorGroup(), g);
}

// A recording whose one command is a group 13 packet of the short form carrying a
// fully covered w x h channel at (x, y).
static Rec fullChannelPacket(Rec r, uint8_t code, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t layer = 0) {
  std::vector<uint8_t> plane(size_t(w * h), 255);
  std::vector<uint8_t> packed(0x10000);
  TLh5Encoder enc;
  const int64_t n = enc.encode(plane.data(), plane.size(), packed);
  EXPECT_GT(n, 0);
  packed.resize(size_t(std::max<int64_t>(n, 0) + 1) & ~size_t(1));
  r.head(13, code).u16(layer).u16(0).u32(64).u32(48).zeros(8).u8(0).u8(matNew).zeros(4);
  r.u32(x).u32(y).u32(w).u32(h).u32(uint32_t(packed.size())).u32(uint32_t(plane.size())).u32(uint32_t(n));
  r.b.insert(r.b.end(), packed.begin(), packed.end());
  return r.fin();
}

// A text selection carries its shape as a compressed mask image: it lands in the flow
// alpha of the active layer and becomes the selection there.
TEST(EventPlayerChannels, ATextSelectionSelectsItsShape) {
  const int32_t x = 20, y = 10, w = 10, h = 6;
  Play p(fullChannelPacket(Rec().app(6, 710).create(), 17, x, y, w, h));
  ASSERT_EQ(+p.start(), +ersOK);
  p.pl->playPen()->SetDrawLayer(5);
  ASSERT_NE(+p.pl->playEventSingle(), +epsError) << p.pl->faultText();
  // The pen draws into the layer whose shape became the selection.
  EXPECT_EQ(p.pl->playPen()->DrawLayer(), 0);
  ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
  CMaskData* m = p.paper.getActiveMaskData();
  ASSERT_NE(m, nullptr);
  sRect got{};
  ASSERT_TRUE(m->getMaskEnbRect(got));
  EXPECT_EQ(got.x0, x);
  EXPECT_EQ(got.y0, y);
  EXPECT_EQ(got.x1, x + w);
  EXPECT_EQ(got.y1, y + h);
}

// The shape is read into the working copy of the layer the packet names; the selection
// and the pen go with the active layer. A named layer the document lacks is damage.
TEST(EventPlayerChannels, ATextSelectionReadsItsShapeThroughTheRecordedLayer) {
  const Rec twoLayers = Rec().app(6, 710).create().head(4, 0).u16(1).u32(64).u32(48).u8(3).u8(255).u16(1);
  Play p(fullChannelPacket(twoLayers, 17, 20, 10, 10, 6, 0));
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.pl->playEventSingle(), +epsContinue) << p.pl->faultText();
  ASSERT_EQ(p.paper.getLayerCount(), 2);
  ASSERT_EQ(p.paper.ActiveLayer(), 1);
  ASSERT_NE(+p.pl->playEventSingle(), +epsError) << p.pl->faultText();
  EXPECT_EQ(p.paper.FlowImage()->LayerIndex(), 0);
  EXPECT_EQ(p.pl->playPen()->DrawLayer(), 1);
  CMaskData* m = p.paper.getActiveMaskData();
  ASSERT_NE(m, nullptr);
  sRect got{};
  ASSERT_TRUE(m->getMaskEnbRect(got));
  EXPECT_EQ(got.x0, 20);
  EXPECT_EQ(got.y1, 16);

  Play missing(fullChannelPacket(Rec().app(6, 710).create(), 17, 20, 10, 10, 6, 4));
  ASSERT_EQ(+missing.start(), +ersOK);
  EXPECT_EQ(+missing.pl->playEventSingle(), +epsError);
  EXPECT_NE(missing.pl->faultText().find("no such layer"), std::string::npos) << missing.pl->faultText();
}

// An old text drawing and the first seed fill: the recorded coverage is painted with the
// pen (or, erasing, taken out of the alpha) over the rectangle, nothing outside it.
TEST(EventPlayerChannels, OldCoveragePacketsPaintOrEraseTheirArea) {
  const int32_t x = 20, y = 10, w = 10, h = 6;
  struct Case {
    const char* name;
    uint8_t code;
    uint32_t inside;
  } cases[] = {
      {"old text drawing", 16, 0xFF000000u},
      {"seed fill", 0, 0xFF000000u},
      {"seed fill erasing", 4, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play p(fullChannelPacket(Rec().app(6, 710).create().paintBrush(), c.code, x, y, w, h));
    ASSERT_EQ(+p.start(), +ersOK);
    const uint32_t paper = p.paper.getLayerData(0)->imageTC->getColor(2, 2);
    ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
    const CLayerData& l = *p.paper.getLayerData(0);
    EXPECT_EQ(l.imageTC->getColor(x, y) >> 24, c.inside >> 24);
    EXPECT_EQ(l.imageTC->getColor(x + w - 1, y + h - 1) >> 24, c.inside >> 24);
    if (c.inside) {
      EXPECT_EQ(l.imageTC->getColor(x, y), c.inside);
    }
    EXPECT_EQ(l.imageTC->getColor(x + w, y), paper);
    EXPECT_EQ(l.imageTC->getColor(2, 2), paper);
    // The flow alpha is left clear for what comes next.
    EXPECT_EQ(*p.paper.FlowImage()->Alpha()->byteAt(x, y), 0);
  }
}

// A gradient record that is refused takes the earlier gradient with it: nothing of the
// earlier stops is left to paint with.
TEST(EventPlayerStatus, ARefusedGradientLeavesNoneInForce) {
  Rec r = Rec().app(6, 710).create();
  r.head(0, 40).u8(0).u8(0).u8(0).u8(0).u16(1).u16(48).zeros(4);
  for (uint32_t col : {0xFF0000FFu, 0xFF00FF00u})
    r.u8(1).u8(1).u8(0).u8(255).u32(0).u32(col).u32(0x8000).u32(0).u32(0);
  r.head(4, 32).u16(0).u16(0);
  // 2730 stops: one more than a gradient holds.
  r.head(0, 40).u8(0).u8(0).u8(0).u8(0).u16(1).u16(2730 * 24).zeros(4).zeros(2730 * 24);
  r.head(4, 32).u16(0).u16(0).fin();
  Play p(r);
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_NE(+p.pl->playEventSingle(), +epsError) << p.pl->faultText();
  ASSERT_TRUE(p.pl->getPlayGradGroup() && p.pl->getPlayGradGroup()->isRefreshed());
  ASSERT_EQ(+p.pl->playEventSingle(), +epsError);
  EXPECT_NE(p.pl->faultText().find("gradient slot refused"), std::string::npos);
  const CColorSlotGroup* g = p.pl->getPlayGradGroup();
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->isRefreshed());
  const sCRSlot* s1 = g->getSlot(1);
  EXPECT_TRUE(!s1 || s1->col != 0xFF00FF00u);
}

// Recordings before 2.82, and 2.98 and 2.99, carry no gradient of their own: the fill
// paints from the pen's background colour to its draw colour (red and blue exchanged).
TEST(EventPlayerStatus, OldRecordingsTakeTheGradientFromThePen) {
  const struct {
    uint16_t major, minor;
    bool fromPen;
  } cases[] = {{2, 0, true}, {2, 81, true}, {2, 82, false}, {2, 97, false}, {2, 98, true}, {2, 99, true},
               {3, 0, false}};
  for (const auto& c : cases) {
    Rec r = Rec().app(c.major, c.minor).create();
    r.head(0, 3).u32(0x00112233).head(0, 16).u32(0x00A0B0C0).f32(1.0f);
    r.head(6, 2).u16(0).u32(0).f32(2).f32(2).f32(40).f32(30).fin();
    Play p(r);
    ASSERT_EQ(+p.start(), +ersOK);
    ASSERT_NE(+p.pl->playEventSingle(), +epsError) << p.pl->faultText();
    const CColorSlotGroup* g = p.paper.getCurGradColorGroup();
    ASSERT_NE(g, nullptr);
    const sCRSlot *s0 = g->getSlot(0), *s1 = g->getSlot(1);
    const bool pen = g->SlotMaxIdx() == 1 && s0 && s1 && (s0->col & 0xFFFFFFu) == 0x332211u &&
                     (s1->col & 0xFFFFFFu) == 0xC0B0A0u && s0->opaque == 255 && s1->opaque == 255 &&
                     s1->width == 0x10000;
    EXPECT_EQ(pen, c.fromPen) << c.major << "." << c.minor;
  }
}

TFontList textOf(const std::string& text) {
  return zvtest::textOf(std::u16string(text.begin(), text.end()));
}

// A new text layer as the recorder writes it (status 35, 46, the characters, then 68)
// with its status record's blend mode and opacity set to lm and opacity.
Rec newTextLayer(TLayerMode lm, uint8_t opacity) {
  zvtest::FakeEventSource src;
  CEventRecorder rec(nullptr);
  EXPECT_TRUE(rec.startRecording(&src, 8, 8));
  EXPECT_TRUE(CTextDrawUnit::record(rec, 1, {64, 48}, {10, 20}, {0, 0, 0, 0}, FontListToEvText(textOf("Zv")), false,
                                         true, false));
  std::vector<uint8_t> b(rec.CurLength());
  EXPECT_EQ(rec.readData(0, b.data(), rec.CurLength()), rec.CurLength());
  const uint8_t head[] = {0, 35, 1, 0, 64, 0, 0, 0, 48, 0, 0, 0};
  auto at = std::search(b.begin(), b.end(), std::begin(head), std::end(head));
  EXPECT_NE(at, b.end());
  if (at != b.end()) {
    at[12] = uint8_t(lm);
    at[13] = opacity;
  }
  Rec r = Rec().app(6, 710).create();
  r.b.insert(r.b.end(), b.begin(), b.end());
  ++r.events;
  return r;
}

TEST(EventPlayerText, ANewTextLayerTakesTheModeAndOpacityOfItsRecord) {
  Play p(newTextLayer(LM_SCR, 100).fin());
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
  ASSERT_EQ(p.paper.getLayerCount(), 2);
  const CLayerData* ld = p.paper.getLayerData(1);
  EXPECT_TRUE(ld->isTextLayer());
  EXPECT_EQ(ld->GetMode(), LM_SCR);
  EXPECT_EQ(ld->Opacity(), 100);
}

// The text attributes put a layer's text place back only when their record says so.
TEST(EventPlayerText, TextAttributesKeepThePlaceOnlyWhenAsked) {
  for (uint8_t keep : {0, 1}) {
    Rec r = newTextLayer(LM_STD, 255);
    r.head(0, 46).u16(1).u16(0).u8(0).u8(0).u8(0).zeros(4).u8(keep).head(2, 254).fin();
    Play p(r);
    ASSERT_EQ(+p.start(), +ersOK);
    ASSERT_NE(+p.pl->playEventSingle(), +epsError) << p.pl->faultText();
    ASSERT_EQ(p.paper.getLayerCount(), 2);
    const CLayerData* ld = p.paper.getLayerData(1);
    const TPoint placed = ld->FTextDstPos;
    const sBox box = ld->FTextBox;
    ASSERT_GT(box.w, 0);
    ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
    ld = p.paper.getLayerData(1);
    if (keep) {
      EXPECT_EQ(ld->FTextDstPos.x, placed.x);
      EXPECT_EQ(ld->FTextDstPos.y, placed.y);
      EXPECT_EQ(ld->FTextBox.w, box.w);
    } else {
      EXPECT_EQ(ld->FTextDstPos.x, 0);
      EXPECT_EQ(ld->FTextDstPos.y, 0);
      EXPECT_EQ(ld->FTextBox.w, 0);
    }
  }
}

// A character record whose glyph origin has one byte damaged (16 million pixels down)
// is refused as damage where it is read, before a text image is sized from it.
TEST(EventPlayerText, ACharacterWithAbsurdMeasuresIsDamage) {
  Rec r = newTextLayer(LM_STD, 255);
  const std::string face = "DejaVu Sans";
  auto at = std::search(r.b.begin(), r.b.end(), face.begin(), face.end());
  ASSERT_NE(at, r.b.end());
  // The face name lies at offset 3 of the record, the glyph origin's y at 203..206.
  at[-3 + 206] = 0x01;
  Play p(r.fin());
  ASSERT_EQ(+p.start(), +ersOK);
  EXPECT_EQ(+p.toEnd(), +epsError);
  EXPECT_NE(p.pl->faultText().find("measures out of range"), std::string::npos) << p.pl->faultText();
  EXPECT_EQ(p.paper.getLayerCount(), 1);
}

// The first seed-fill form paints the area it finds in the flow alpha: the layer size
// its record also carries is not read, so a damaged size does not stop the packet.
TEST(EventPlayerChannels, TheFirstSeedFillDoesNotReadTheRecordedSize) {
  for (const uint8_t code : {0, 4}) {
    SCOPED_TRACE(int(code));
    Rec r = fullChannelPacket(Rec().app(6, 710).create().paintBrush(), code, 20, 10, 10, 6);
    const uint8_t head[] = {13, code, 0, 0, 0, 0, 64, 0, 0, 0, 48, 0, 0, 0};
    auto at = std::search(r.b.begin(), r.b.end(), std::begin(head), std::end(head));
    ASSERT_NE(at, r.b.end());
    std::fill(at + 6, at + 14, uint8_t(0xFF));  // width and height -1
    Play p(r);
    ASSERT_EQ(+p.start(), +ersOK);
    ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
    EXPECT_EQ(p.paper.getLayerData(0)->imageTC->getColor(20, 10) >> 24, code == 0 ? 255u : 0u);
  }
}

// The first-generation wand records the area it made: playing the record makes that
// area the selection again, whether the record is the plain form or the one that says
// where the area lay.
TEST(EventPlayerChannels, AWandAreaBecomesTheSelection) {
  const int32_t x = 20, y = 10, w = 10, h = 6;
  std::vector<uint8_t> plane(size_t(w * h), 255);
  std::vector<uint8_t> packed(0x10000);
  TLh5Encoder enc;
  const int64_t n = enc.encode(plane.data(), plane.size(), packed);
  ASSERT_GT(n, 0);
  packed.resize(size_t(n + 1) & ~size_t(1));
  for (const bool ex : {false, true}) {
    Rec r = Rec().app(6, 710).create();
    if (ex)  // paper-sized area at ofs (0, 0), seed (25, 12)
      r.head(13, 3).u16(0).u16(0).u32(64).u32(48).u32(0).u32(0).u32(25).u32(12).zeros(8).u8(3).u8(matNew).zeros(6);
    else
      r.head(13, 1).u16(0).u16(0).u32(64).u32(48).u32(25).u32(12).u8(1).u8(matNew).zeros(4);
    r.u32(x).u32(y).u32(w).u32(h).u32(uint32_t(packed.size())).u32(uint32_t(plane.size())).u32(uint32_t(n));
    r.b.insert(r.b.end(), packed.begin(), packed.end());
    r.fin();
    Play p(r);
    ASSERT_EQ(+p.start(), +ersOK);
    ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
    CMaskData* m = p.paper.getActiveMaskData();
    ASSERT_NE(m, nullptr) << ex;
    sRect got{};
    ASSERT_TRUE(m->getMaskEnbRect(got));
    EXPECT_EQ(got.x0, x) << ex;
    EXPECT_EQ(got.y0, y) << ex;
    EXPECT_EQ(got.x1, x + w) << ex;
    EXPECT_EQ(got.y1, y + h) << ex;
    EXPECT_EQ(m->getMaskValue(x + 3, y + 2), 255) << ex;
    EXPECT_EQ(m->getMaskValue(x - 1, y), 0) << ex;
  }
}

// The older paste into the bottom layer with an image of that layer's size: the pixels
// land as they came.
TEST(EventPlayerPastes, TheOlderBottomLayerPasteOfTheLayersSize) {
  Rec r = Rec().app(6, 710).create();
  const uint32_t bytes = 64 * 48 * 4;
  r.head(12, 2).u16(0).u32(64).u32(48).u8(32).u8(0).u32(bytes).u16(0).u32(bytes);
  for (uint32_t i = 0; i < 64 * 48; ++i) r.u32(0xFF3366CCu);
  r.fin();
  Play p(r);
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
  CLayerData* ld = p.paper.getLayerData(0);
  ASSERT_NE(ld, nullptr);
  EXPECT_EQ(ld->imageTC->PixelGet(10, 20), 0xFF3366CCu);
  EXPECT_EQ(ld->imageTC->PixelGet(63, 47), 0xFF3366CCu);
}

// The rulers as a list of kind and title.
std::vector<std::pair<int32_t, std::u16string>> rulerList(TPaper& p) {
  std::vector<std::pair<int32_t, std::u16string>> out;
  for (int32_t i = 0; i < p.getRulerCount(); ++i)
    out.emplace_back(int32_t(p.getRulerData(i)->rulerType()), p.getRulerData(i)->title());
  return out;
}

// A document opened from a file goes on with the file's own recording: played into a new
// document it gives the opened document with what was done to it since, the same rulers
// and the same pixels. A file without a recording gives no history: nothing in the
// recorder may claim a new paper with default rulers the document does not have.
std::string titles(TPaper& p) {
  std::string s;
  for (int32_t i = 0; i < p.getLayerCount(); ++i) s += p.getLayerData(i)->title + "|";
  for (int32_t i = 0; i < p.getMaskMngr()->getMaskCount(); ++i) s += p.getMaskMngr()->getMask(i)->Caption() + "|";
  return s;
}

// Undone commands are gone from the recording, so the default names they took must come
// back with their undo: the replay names every later layer and selection as the live
// editing did.
TEST(EventPlayerOpened, UndoneAddsGiveTheirDefaultNamesBack) {
  using Step = std::function<bool(TPaper&)>;
  const auto undo = [](TPaper& p) {
    udUpdateType ut = 0;
    sRect r{};
    return p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
  };
  const auto redo = [](TPaper& p) {
    udUpdateType ut = 0;
    sRect r{};
    return p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut);
  };
  const Step add = [](TPaper& p) { return p.eventLayerAdd(p.FlowImage(), LM_STD, true); };
  const Step sel = [](TPaper& p) { return p.eventSelectInsert(p.FlowImage(), p.ActiveLayer(), -1, true); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int32_t layers;
  } cases[] = {
      {"add, undo, add", {add, undo, add}, 2},
      {"add, add, undo, undo, add", {add, add, undo, undo, add}, 2},
      {"add, undo, redo, add", {add, undo, redo, add}, 3},
      {"selection, undo, selection", {sel, undo, sel}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPaper a(&headlessPaperHost(), 64, 64);
    ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), 40, 30, 40, 30, 72, false, false), ST_OK);
    CEventRecorder* rec = a.getEventRecorder();
    ASSERT_TRUE(rec->isRecording());
    for (const Step& s : c.steps) ASSERT_TRUE(s(a));
    ASSERT_EQ(a.getLayerCount(), c.layers);
    Rec r;
    r.b.resize(rec->CurLength());
    ASSERT_EQ(rec->readData(0, r.b.data(), rec->CurLength()), rec->CurLength());
    r.events = rec->EventCount();
    Play p(r.fin());
    ASSERT_EQ(+p.start(), +ersOK);
    ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
    EXPECT_EQ(titles(p.paper), titles(a));
    EXPECT_EQ(zvtest::hashDoc(p.paper), zvtest::hashDoc(a));
  }
}

TEST(EventPlayerOpened, AnOpenedDocumentsRecordingReplaysToItAndNoneIsMadeUp) {
  const std::string path = ::testing::TempDir() + "/opened" + std::to_string(getpid()) + ".zvi",
                    bare = ::testing::TempDir() + "/bare" + std::to_string(getpid()) + ".zvi";
  {
    TPaper a(&headlessPaperHost(), 64, 64);
    ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), 80, 60, 80, 60, 72, false, false), ST_OK);
    a.setInitialtRuler(1);
    ASSERT_TRUE(a.eventFillAll(a.FlowImage(), 0, 0xFF336699u, true, true));
    ASSERT_TRUE(a.eventRulerRemove(0, true));
    ASSERT_EQ(SaveDocumentFileStatus(path, a, defaultSaveFlags(a, true)), ST_OK);
    ASSERT_TRUE(a.eventRulerRemove(0, true));
    ASSERT_EQ(SaveDocumentFileStatus(bare, a, defaultSaveFlags(a, false)), ST_OK);
  }
  TPaper b(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(LoadDocumentFile(path, b), ST_OK);
  b.eventBeginRecording();  // as the program's opener does
  CEventRecorder* rec = b.getEventRecorder();
  ASSERT_TRUE(rec->isRecording());
  ASSERT_TRUE(b.eventFillRect(b.FlowImage(), 0, TPointF{10, 8}, TPointF{50, 40}, true, true));
  ASSERT_TRUE(b.eventRulerRemove(1, true));
  ASSERT_EQ(b.getRulerCount(), 4);
  Rec r;
  r.b.resize(rec->CurLength());
  ASSERT_EQ(rec->readData(0, r.b.data(), rec->CurLength()), rec->CurLength());
  r.events = rec->EventCount();
  Play p(r.fin());
  ASSERT_EQ(+p.start(), +ersOK);
  ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
  EXPECT_EQ(rulerList(p.paper), rulerList(b));
  EXPECT_EQ(zvtest::hashDoc(p.paper), zvtest::hashDoc(b));
  EXPECT_EQ(mergedPixels(p.paper), mergedPixels(b));

  TPaper c(&headlessPaperHost(), 64, 64);
  ASSERT_EQ(LoadDocumentFile(bare, c), ST_OK);
  EXPECT_EQ(c.getRulerCount(), 4);
  EXPECT_FALSE(c.getEventRecorder()->isRecording());
  EXPECT_EQ(c.getEventRecorder()->CurLength(), 0u);
  std::remove(path.c_str());
  std::remove(bare.c_str());
}

}  // namespace

// ---- random editing sequences ------------------------------------------------------

namespace {

// A set entry's pair is the other end, names it back and has the same visibility, opacity,
// clipping and mode (the flags the setters pass on to the pair).
std::string setPairFault(TPaper& p) {
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    CLayerData& l = *p.getLayerData(i);
    if (l.layerType() != ltSetBegin && l.layerType() != ltSetEnd) continue;
    CLayerData* o = l.layerSetPair();
    const std::string at = " at " + std::to_string(i);
    if (!o) return "unpaired" + at;
    if (o->layerSetPair() != &l || o->layerType() == l.layerType()) return "crossed pair" + at;
    int32_t j = 0;
    while (j < p.getLayerCount() && p.getLayerData(j) != o) ++j;
    if ((l.layerType() == ltSetBegin) != (i < j)) return "set end below its begin" + at;
    if (o->Visible() != l.Visible()) return "pair visibility differs" + at;
    if (o->Opacity() != l.Opacity()) return "pair opacity differs" + at;
    if (o->isClipped() != l.isClipped()) return "pair clipping differs" + at;
    if (o->GetMode() != l.GetMode()) return "pair mode differs" + at;
  }
  return {};
}

// The document's fingerprint without its active index, which undo and redo move.
uint64_t hashNoActive(TPaper& p) {
  CLayerMngr& L = *p.getLayerMngr();
  const int32_t a = L.getCurIndex();
  L.FActiveIndex = 0;
  const uint64_t h = zvtest::hashDoc(p);
  L.FActiveIndex = a;
  return h;
}

// A line per layer of what the fingerprint covers, to show where two documents part.
std::string docText(TPaper& p) {
  std::string s;
  for (int32_t i = 0; i < p.getLayerCount(); ++i) {
    CLayerData& l = *p.getLayerData(i);
    zvtest::Hasher px, mk;
    for (auto& img : l.FImages)
      for (int32_t y = 0; y < img->Height(); ++y)
        for (int32_t x = 0; x < img->Width(); ++x) px.put(img->getColor(x, y));
    if (l.HasLayerMask())
      for (auto& m : l.readLayerMaskData().Masks)
        for (int32_t y = 0; y < m->Height(); ++y)
          for (int32_t x = 0; x < m->Width(); ++x) mk.put(m->getColor(x, y));
    s += std::to_string(i) + " " + l.title + " t" + std::to_string(l.layerType()) + " v" + std::to_string(l.Visible()) +
         " o" + std::to_string(l.Opacity()) + " m" + std::to_string(int(l.GetMode())) + " p" +
         std::to_string(l.MaskProtected()) + " l" + std::to_string(l.Locked()) + " c" + std::to_string(l.isClipped()) +
         " g" + std::to_string(l.groupLevel) + " k" + std::to_string(l.linkIndex) + " at " +
         std::to_string(l.ViewPos.x) + "," + std::to_string(l.ViewPos.y) + " " + std::to_string(l.viewSize.x) + "x" +
         std::to_string(l.viewSize.y) + " px " + std::to_string(px.h) + " mask " + std::to_string(l.HasLayerMask());
    if (l.HasLayerMask())
      s += " " + std::to_string(l.readMaskViewPos().x) + "," + std::to_string(l.readMaskViewPos().y) + " d" +
           std::to_string(l.readDefaultMaskValue()) + " e" + std::to_string(l.EnabledLayerMask()) + " " +
           std::to_string(mk.h);
    s += "\n";
  }
  s += "selections " + std::to_string(p.getMaskMngr()->getMaskCount()) + " cur " +
       std::to_string(p.getMaskMngr()->getCurIndex()) + "\n";
  return s;
}

Rec recordingOf(TPaper& a) {
  CEventRecorder* rec = a.getEventRecorder();
  Rec r;
  r.b.resize(rec->CurLength());
  EXPECT_EQ(rec->readData(0, r.b.data(), rec->CurLength()), rec->CurLength());
  r.events = rec->EventCount();
  return r.fin();
}

bool undoStep(TPaper& p, udUpdateType& ut, sRect& r) {
  return p.eventLayerUndo(p.FlowImage(), p.ActiveLayer(), r, ut);
}
bool redoStep(TPaper& p, udUpdateType& ut, sRect& r) {
  return p.eventLayerRedo(p.FlowImage(), p.ActiveLayer(), r, ut);
}

// One random command on the paper; name tells which, false when refused.
bool randomCommand(TPaper& p, zvtest::TestRng& rng, std::string& name, udUpdateType& ut, sRect& r) {
  const int32_t n = p.getLayerCount();
  const auto idx = [&] { return int32_t(rng.below(uint32_t(n))); };
  const auto some = [&] {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i)
      if (rng.below(3) == 0) v.push_back(i);
    if (v.empty()) v.push_back(idx());
    return v;
  };
  const auto pt = [&] { return TPointF{float(rng.below(50)) - 5, float(rng.below(40)) - 5}; };
  TFlowImage* f = p.FlowImage();
  const int32_t a = idx();
  if (rng.below(3) == 0) p.EventLayerActive(f, a, emLayerImage);
  switch (rng.below(30)) {
    case 0: name = "add"; return p.eventLayerAdd(f, LM_STD, true);
    case 1: name = "delete"; return p.EventLayerDelete(f, a, true);
    case 2: name = "duplicate"; return p.eventLayerCopy(f, a, true);
    case 3: name = "set create@" + std::to_string(a); return p.eventLayersetCreate(a, rng.below(2) ? LM_STD : LM_PASSTHROUGH, "", true);
    case 4: name = "set delete"; return p.eventLayersetDelete(a, true);
    case 5: name = "set duplicate"; return p.eventLayersetDuplicate(a, rng.below(2) != 0, true);
    case 6: name = "set merge"; return p.eventLayersetMerge(a, 0xC0000, true);
    case 7: name = "visible"; return p.EventLayerVisible(a, rng.below(2) != 0, true);
    case 8: name = "opacity"; return p.EventLayerTrans(a, uint8_t(rng.below(256)), true);
    case 9: name = "several opacity"; return p.EventMultipleLayersOpacity(some(), uint8_t(rng.below(256)), true);
    case 10: name = "several lock"; return p.EventMultipleLayersLocked(some(), rng.below(2) != 0, true);
    case 11: name = "several clip"; return p.EventMultipleLayersClipping(some(), rng.below(2) != 0, true);
    case 12: {
      name = "several protect";
      const auto v = some();
      return p.EventMultipleLayersMaskProtect(v, rng.below(2) != 0, true);
    }
    case 13:
      name = "group visible";
      return p.eventLayerGroupVisible(a, 1 + int32_t(rng.below(3)), rng.below(2) != 0, true);
    case 14: name = "vis all"; return p.eventLayerVisAll(a, rng.below(2) != 0, true);
    case 15: name = "vis flip"; return p.eventLayerVisFlip(a, true);
    case 16: name = "merge visible"; return p.eventAllVisibleLayerMerge(f, rng.below(2) != 0, 0xC0000, true);
    case 17: name = "merge down"; return p.EventLayerCombLower(f, a, true);
    case 18:
      name = "move";
      return p.EventMultipleLayersMove(f, some(), int32_t(rng.below(21)) - 10, int32_t(rng.below(21)) - 10,
                                       rng.below(2) != 0, true);
    case 19: name = "flip"; return p.EventMultipleLayersTransform(some(), int32_t(rng.below(2)), false, true);
    case 20:
      name = "turn";
      ut = udutCanvas;
      return p.EventEditRotate(f, rng.below(2) == 0, true);
    case 21: name = "fill rect"; return p.eventFillRect(f, a, pt(), pt(), true, true);
    case 22: name = "fill all"; return p.eventFillAll(f, a, uint32_t(rng.next()) | 0x80000000u, true, true);
    case 23:
      name = "mask create@" + std::to_string(a);
      return p.EventLayerMaskCreate(a, rng.below(2) ? lmReveal : lmHide, true);
    case 24: name = "mask fill"; return p.EventLayermaskFill(f, a, uint8_t(rng.below(256)), true);
    case 25:
      name = "select rect";
      return p.eventSelectRect(f, p.ActiveLayer(), pt(), pt(), eMaskAddType(rng.below(3)), true);
    case 26: name = "select invert"; return p.eventSelectInvert(f, p.ActiveLayer(), true);
    case 27: name = "reorder"; return p.EventMultipleLayersInsert(f, some(), idx(), true);
    case 28: name = "undo"; return undoStep(p, ut, r);
    default: name = "redo"; return redoStep(p, ut, r);
  }
}

}  // namespace

// Random editing sequences: after every step the set pairs hold, the window's partial
// update of the merged pyramid equals a full merge, every layer's reduced levels equal a
// rebuild, and the recording replayed into a new paper gives the same document (titles,
// flags, pairs, pixels). At the end, undoing everything and redoing it gives the live
// document back, and the saved document opens as the same document.
TEST(EventPlayerSequences, RandomEditingReplaysUndoesAndReopensAlike) {
  const std::string path = ::testing::TempDir() + "/sequence" + std::to_string(getpid()) + ".zvi";
  const int sequences = 40, steps = 30;
  const auto sequence = [&](int s) {
    zvtest::TestRng rng(0x2800 + uint64_t(s));
    TPaper a(&headlessPaperHost(), 64, 64);
    const int32_t pw = s % 2 ? 47 : 40, ph = s % 2 ? 33 : 30;
    ASSERT_EQ(a.eventEditCreate("a", a.FlowImage(), pw, ph, pw, ph, 72, false, false), ST_OK);
    a.makeMergedImage();
    // The creation's own events have no undo step; every later command has both or neither.
    const int32_t unpaired = a.getEventRecorder()->getUndoCnt() - a.getUndoMngr()->getUndoCnt();
    std::string log = "seed " + std::to_string(s) + ":";
    for (int step = 0; step < steps; ++step) {
      std::string name;
      udUpdateType ut = 0;
      sRect r{};
      const bool done = randomCommand(a, rng, name, ut, r);
      log += " " + name + (done ? "" : "(-)") + "#" + std::to_string(a.getUndoMngr()->getUndoCnt());
      SCOPED_TRACE(log);
      const std::string pairs = setPairFault(a);
      ASSERT_EQ(pairs, "");
      ASSERT_TRUE(a.getLayerMngr()->checkLayerSetPairs());
      ASSERT_EQ(a.getEventRecorder()->getUndoCnt() - a.getUndoMngr()->getUndoCnt(), unpaired);
      if (!done) continue;
      if (ut & udutCanvas) {
        a.UpdateMergedImages(nullptr);
      } else {
        const sBox box = rectToBox(a.LastUpdateRect());
        a.UpdateMergedImages(&box);
      }
      for (int32_t i = 0; i < a.getLayerCount(); ++i) {
        std::string where;
        ASSERT_TRUE(zvtest::levelsAreFresh(*a.getLayerData(i), where, false)) << "layer " << i << " " << where;
        ASSERT_TRUE(zvtest::maskLevelsAreFresh(*a.getLayerData(i), where)) << "layer " << i << " " << where;
      }
      const std::vector<uint32_t> partial = zvtest::mergedLevels(a);
      a.makeMergedImage();
      ASSERT_EQ(partial, zvtest::mergedLevels(a)) << docText(a) << " rect " << a.LastUpdateRect().x0 << "," << a.LastUpdateRect().y0 << "," << a.LastUpdateRect().x1 << "," << a.LastUpdateRect().y1;
      Play p(recordingOf(a));
      ASSERT_EQ(+p.start(), +ersOK);
      ASSERT_EQ(+p.toEnd(), +epsEnd) << p.pl->faultText();
      ASSERT_EQ(titles(p.paper), titles(a));
      ASSERT_EQ(hashNoActive(p.paper), hashNoActive(a)) << docText(p.paper) << "live:\n" << docText(a);
      p.paper.makeMergedImage();
      ASSERT_EQ(zvtest::mergedLevels(p.paper), zvtest::mergedLevels(a));
    }
    SCOPED_TRACE(log);
    const uint64_t live = hashNoActive(a);
    const std::string liveText = docText(a);
    udUpdateType ut = 0;
    sRect r{};
    int undone = 0;
    const int32_t held = a.getUndoMngr()->getUndoCnt();
    while (undoStep(a, ut, r)) ++undone;
    EXPECT_EQ(undone, held);
    for (int k = 0; k < undone; ++k) ASSERT_TRUE(redoStep(a, ut, r)) << k;
    EXPECT_EQ(hashNoActive(a), live) << liveText << "after undo and redo:\n" << docText(a);
    ASSERT_EQ(SaveDocumentFileStatus(path, a, defaultSaveFlags(a, true)), ST_OK);
    TPaper b(&headlessPaperHost(), 64, 64);
    ASSERT_EQ(LoadDocumentFile(path, b), ST_OK);
    EXPECT_EQ(titles(b), titles(a));
    EXPECT_EQ(setPairFault(b), "");
    EXPECT_EQ(hashNoActive(b), hashNoActive(a));
    a.makeMergedImage();
    b.makeMergedImage();
    EXPECT_EQ(zvtest::mergedLevels(b), zvtest::mergedLevels(a));
  };
  for (int s = 0; s < sequences; ++s) sequence(s);
  std::remove(path.c_str());
}

}  // namespace zvt_playback_evntPlayer_test
