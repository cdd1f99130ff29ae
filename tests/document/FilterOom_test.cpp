// Filters with each allocation failed in turn: every run ends either done exactly as a run
// with memory enough (one event, one undo record) or refused with a word, the layer (all
// its levels) exactly as it was and neither event nor record. Before, a blur whose band
// found no memory and the custom filter without memory for its backup were refused
// without a word, and memory running out before the command's guard escaped it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../common/ZvTest.h"
#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "filters/FilterTable.h"
#include "oomInjection.h"
#include "paperHash.h"
#include "platform/Notice.h"
#include "platform/Status.h"
#include "playback/paperPlayback.h"
#include "recordedReplay.h"
#include "redoAfterRefusal.h"

namespace zvt_document_FilterOom_test {

namespace {

using namespace zv;
using zvtest::Replay;

// A 150 x 100 paper being recorded, with a painted layer over the background: many
// committed blocks, a band left uniform.
struct Doc {
  TPaper p{&headlessPaperHost(), 32, 32};
  Doc() {
    EXPECT_EQ(p.eventEditCreate("a", p.FlowImage(), 150, 100, 150, 100, 72, false, false), ST_OK);
    EXPECT_TRUE(p.eventLayerAdd(p.FlowImage(), LM_STD, true));
    CLayerData& ld = *p.getActiveLayerData();
    for (int32_t y = 0; y < 100; ++y) {
      if (y >= 40 && y < 72) continue;
      for (int32_t x = 0; x < 150; ++x)
        ld.imageTC->setPixel(x, y, 0xFF000000u | (uint32_t(x * 13 + y * 5) & 0xFFFFFFu));
    }
    ld.updateMipmapCaches(true);
    ld.updatePreview();
    p.RefreshFlow(p.FlowImage(), p.ActiveLayer(), false, false);
  }
  uint32_t events() const { return p.getEventRecorder()->EventCount(); }
  int32_t undos() const { return p.getUndoMngr()->getUndoCnt(); }
};

struct Cmd {
  const char* name;
  std::function<bool(TPaper&)> run;
  // Made with memory enough before the failures begin.
  std::function<void(TPaper&)> setUp = nullptr;
};

// A selection whose rectangle the filter alone rewrites, in the layer and in the flow.
void selectPart(TPaper& p) {
  EXPECT_TRUE(p.eventSelectRect(p.FlowImage(), p.ActiveLayer(), {30, 20}, {111, 83}, matNew, true));
}

bool runFilter(TPaper& p, const char* name) {
  const SFilterInfo* f = findFilter(name);
  EXPECT_NE(f, nullptr) << name;
  return f && doFilter(p, p.FlowImage(), p.ActiveLayer(), *f, false);
}

// The filter found before any allocation is failed: a long name's lookup allocates.
std::function<bool(TPaper&)> filterByName(const char* name) {
  const SFilterInfo* f = findFilter(name);
  EXPECT_NE(f, nullptr) << name;
  return [f](TPaper& p) { return f && doFilter(p, p.FlowImage(), p.ActiveLayer(), *f, false); };
}

}  // namespace

TEST(FilterOom, FiltersAreDoneWholeOrRefusedWithAWord) {
  const Cmd cmds[] = {
      {"gaussian blur", [](TPaper& p) { return runFilter(p, "gaussian-blur"); }},
      {"posterize", [](TPaper& p) { return runFilter(p, "posterize"); }},
      {"levels", [](TPaper& p) { return runFilter(p, "levels"); }},
      {"hue/saturation", [](TPaper& p) { return runFilter(p, "hsl"); }},
      // These four took a failed working copy for a success that left the layer unchanged
      // while its event and undo step stood, or refused without a word.
      {"median", filterByName("median")},
      {"halftone", filterByName("halftone")},
      {"chromatic aberration", filterByName("chromatic-aberration")},
      {"motion blur", filterByName("motion-blur")},
      {"gaussian blur inside a selection", [](TPaper& p) { return runFilter(p, "gaussian-blur"); },
       selectPart},
      {"levels inside a selection", [](TPaper& p) { return runFilter(p, "levels"); }, selectPart},
      {"custom",
       [](TPaper& p) {
         SFltCustom c{};
         c.matrix[12] = 2;
         c.matrix[7] = -1;
         c.scale = 1;
         return doFilterCustom55(p, p.FlowImage(), p.ActiveLayer(), c);
       }},
  };
  for (const Cmd& c : cmds) {
    uint64_t doneHash;
    {
      Doc d;
      if (c.setUp) c.setUp(d.p);
      ASSERT_TRUE(c.run(d.p)) << c.name;
      doneHash = zvtest::hashDoc(d.p);
    }
    bool finished = false;
    int refused = 0;
    for (long n = 0; n < 20000 && !finished; ++n) {
      Doc d;
      if (c.setUp) c.setUp(d.p);
      const uint64_t before = zvtest::hashDoc(d.p);
      const uint32_t events = d.events();
      const int32_t undos = d.undos();
      CCountingNotice told;
      const SOomRun r = runFailingAt(n, [&] { return c.run(d.p); });
      EXPECT_FALSE(r.escaped) << c.name << ": lack of memory escaped at allocation " << n;
      finished = !r.failed;
      if (r.ok) {
        EXPECT_EQ(d.events() - events, 1u) << c.name << " " << n;
        EXPECT_EQ(d.undos() - undos, 1) << c.name << " " << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), doneHash)
            << c.name << ": allocation " << n << " failed, a hole stood";
      } else {
        ++refused;
        EXPECT_GT(told.count(), 0) << c.name << ": refused without a word at allocation " << n;
        EXPECT_EQ(d.events(), events) << c.name << " " << n;
        EXPECT_EQ(d.undos(), undos) << c.name << " " << n;
        EXPECT_EQ(zvtest::hashDoc(d.p), before)
            << c.name << ": allocation " << n << " failed, the layer changed";
      }
    }
    EXPECT_TRUE(finished) << c.name;
    EXPECT_GT(refused, 0) << c.name;
    // With a step to redo.
    zvtest::expectRedoStandsAfterEachRefusal(
        c.name,
        [&](auto&& body) {
          Doc d;
          if (c.setUp) c.setUp(d.p);
          body(d.p);
        },
        c.run);
  }
}

// A replayed filter refused for want of memory (a blur band, a backup, the levels) says
// so: before, a band that ran out was no shortfall, and the player's message named no cause.
TEST(FilterOom, AReplayedFilterShortOfMemorySaysWhy) {
  std::vector<uint8_t> bytes;
  uint32_t events;
  {
    Doc d;
    ASSERT_TRUE(runFilter(d.p, "gaussian-blur"));
    CEventRecorder* rec = d.p.getEventRecorder();
    bytes.resize(rec->CurLength());
    rec->readData(0, bytes.data(), rec->CurLength());
    events = d.events();
  }
  bool finished = false;
  int failed = 0;
  for (long n = 0; n < 20000 && !finished; ++n) {
    Replay r(bytes, events);
    ASSERT_EQ(r.pl->startPlaying(), ersOK);
    // The steps before the blur (the paper, the layer) run with memory enough.
    uint8_t s = epsContinue;
    while (s == epsContinue && r.paper.getLayerCount() < 2) s = r.pl->playEventSingle();
    ASSERT_EQ(s, epsContinue);
    CCountingNotice told;
    const SOomRun run = runFailingAt(n, [&] {
      for (int k = 0; s == epsContinue && k < 100; ++k) s = r.pl->playEventSingle();
      return s == epsEnd;
    });
    finished = !run.failed;
    EXPECT_FALSE(run.escaped) << n;
    if (s == epsEnd) continue;
    ++failed;
    const std::string why = r.pl->faultText();
    EXPECT_NE(why.find("out of memory"), std::string::npos) << "allocation " << n << ": " << why;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(failed, 0);
}

// Under an address-space limit the block memory itself runs short (the allocation
// failures above reach the small tables only). A whole-layer filter on a fresh paper,
// with the limit swept from the memory in use upward in a child each: a refused run
// leaves every level of the layer as it was. Before, a level whose kept blocks went
// back in but whose copy for a later restore found no memory was rebuilt from level 0,
// which writes the pixels past the layer's edge otherwise. Exit bits: 1 refused but the
// document changed, 2 the event or undo count moved on a refusal, 4 the lack escaped.
int filterUnderALimit(const char* name, uint64_t extra) {
  TPaper p{&headlessPaperHost(), 32, 32};
  if (p.eventEditCreate("a", p.FlowImage(), 700, 500, 700, 500, 72, false, false) != ST_OK) return 64;
  const SFilterInfo* f = findFilter(name);
  if (!f) return 64;
  const uint64_t before = zvtest::hashDoc(p);
  const uint32_t events = p.getEventRecorder()->EventCount();
  const int32_t undos = p.getUndoMngr()->getUndoCnt();
  unsigned long long pages = 0;
  if (FILE* fp = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(fp, "%llu", &pages) != 1) pages = 0;
    std::fclose(fp);
  }
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
  const rlimit lim{rlim_t(pages * uint64_t(sysconf(_SC_PAGESIZE)) + extra), old.rlim_max};
  if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) return 64;
  int bits = 0;
  bool ok = false;
  try {
    ok = doFilter(p, p.FlowImage(), p.ActiveLayer(), *f, false);
  } catch (...) {
    bits |= 4;
  }
  setrlimit(RLIMIT_AS, &old);
  if (!ok) {
    if (zvtest::hashDoc(p) != before) bits |= 1;
    if (p.getEventRecorder()->EventCount() != events || p.getUndoMngr()->getUndoCnt() != undos) bits |= 2;
  }
  return bits;
}

TEST(FilterOom, ARefusalUnderAnAddressLimitLeavesEveryLevel) {
  if (zvtest::sanitized()) GTEST_SKIP() << "address-space limits do not mix with the sanitizers' shadow memory";
  for (const char* name : {"gaussian-blur", "negative"})
    for (uint64_t extra = 0; extra <= (uint64_t(6) << 20); extra += uint64_t(96) << 10) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) std::_Exit(filterUnderALimit(name, extra));
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << name << " with " << extra << " bytes more";
      EXPECT_EQ(WEXITSTATUS(status), 0) << name << " with " << extra << " bytes more";
    }
}

}  // namespace zvt_document_FilterOom_test
