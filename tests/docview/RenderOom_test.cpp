// The unattended render when memory runs out: every allocation of a run, on the playback's
// thread, the filters' workers or the frame writers, is made to fail in turn. However it
// fails, the run returns a render code (never an exception, never an abort); a failed
// run leaves its status file and none of its export (no GIF, no frame folder), and a run
// that ends as done has every output whole, its picture the one a run with memory writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "../document/oomInjection.h"
#include "docview/RenderRun.h"
#include "filters/FilterUtil4.h"
#include "pixels/blocks.h"
#include "platform/Notice.h"

// Read by the C allocator of blockMallocFail.cpp, where one is linked (never under a
// sanitizer, which brings its own).
namespace zvtest {
thread_local long g_blockMallocAllowed = -1;
thread_local bool g_blockMallocFailed = false;
thread_local bool g_blockMallocSticky = false;
thread_local bool g_blockMallocAnySize = false;
}  // namespace zvtest
extern "C" bool zvBlockMallocHooked() __attribute__((weak));

namespace zvt_docview_RenderOom_test {

namespace {

using namespace zv;
namespace fs = std::filesystem;

// In memory where there is such a folder: every run syncs its files, and a disk's syncs
// would make the sweep slow.
fs::path scratch() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

struct TempDir {
  fs::path dir = scratch() / ("zv_render_oom_" + std::to_string(getpid()));
  TempDir() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~TempDir() { fs::remove_all(dir); }
};

// Strokes, a blur that runs on worker threads, and a second layer filled.
std::string makeRecording(const fs::path& dir) {
  std::ofstream(dir / "s.script") << "paper 48 32\nbrush mode=1 diameter=5 opacity=100 color=0xFF2040C0\n"
                                     "stroke 3 3 1 40 20 1 44 28 0\n"
                                     "filter gaussian-blur radius=2\n"
                                     "layer-add\nstroke 3 28 1 44 3 0\n";
  const std::string cmd = std::string(ZV_ZVTOOL_PATH) + " doc " + (dir / "s.script").string() + " " +
                          (dir / "s.bmp").string() + " --record " + (dir / "rec.ze6").string() +
                          " >/dev/null";
  return std::system(cmd.c_str()) == 0 ? (dir / "rec.ze6").string() : std::string();
}

std::string bytesOf(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> r;
  for (const auto& e : fs::directory_iterator(dir)) r.insert(e.path().filename().string());
  return r;
}

}  // namespace

TEST(RenderOom, EveryAllocationFailingInTurnEndsTheRunWithItsCode) {
  TempDir t;
  const std::string rec = makeRecording(t.dir);
  ASSERT_FALSE(rec.empty());
  setFilterCPUCount(3);  // the blur on helper threads whatever the machine
  SEventExportSettings ex;
  ex.gifAnimation = ex.serialImages = true;
  ex.gifWidth = 24;
  ex.gifHeight = 16;
  ex.lengthSeconds = 1;
  ex.fps = 4;
  auto renderRun = [](const fs::path& out) {
    SRenderOptions o;
    o.renderMode = true;
    o.png = true;
    o.outputFolder = out.string();
    return CRenderRun(o);
  };
  CRenderRun first = renderRun(t.dir / "whole");
  ASSERT_EQ(runRender(first, rec, &ex), kRenderDone);
  const std::set<std::string> whole = names(t.dir / "whole");
  ASSERT_EQ(whole, (std::set<std::string>{"rec", "rec.gif", "rec.png", "rec.ze6"}));
  const std::set<std::string> frames = names(t.dir / "whole" / "rec");
  ASSERT_EQ(frames.size(), 4u);
  const std::string picture = bytesOf(t.dir / "whole" / "rec.png");

  // A warning raised on the way has no one to read it: it is said on stderr and stops the
  // run there, failed: nothing more is played or written, not even the locked copy of the
  // recording. Its first line is kept without allocating (memory is short). Before, the
  // run went on to its end and wrote the locked copy of a playback that had gone wrong.
  struct SWarnings : INotice {
    std::atomic<int> count{0};
    char firstLine[128] = {};
    void showWarning(const std::string& text) override {
      if (count++ > 0) return;
      size_t i = 0;
      for (; i + 1 < sizeof firstLine && i < text.size() && text[i] != '\r' && text[i] != '\n'; ++i)
        firstLine[i] = text[i];
      firstLine[i] = 0;
    }
  } warnings;
  const fs::path said = t.dir / "stderr.txt";
  setNotice(&warnings);
  bool finished = false;
  int failedRuns = 0, warnedRuns = 0;
  for (long n = 0; n < 20000 && !finished; ++n) {
    warnings.count = 0;
    std::fflush(stderr);
    const int savedErr = dup(2);
    const int errFile = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(errFile, 2);
    const fs::path out = t.dir / "out";
    fs::remove_all(out);
    CRenderRun render = renderRun(out);
    int32_t code = -1;
    const SOomRun run = runFailingAnywhereAt(n, [&] {
      code = runRender(render, rec, &ex);
      return true;
    });
    std::fflush(stderr);
    dup2(savedErr, 2);
    ::close(savedErr);
    ::close(errFile);
    finished = !run.failed;
    ASSERT_FALSE(run.escaped) << "allocation " << n;
    const std::set<std::string> left = names(out);
    if (warnings.count > 0) {
      ++warnedRuns;
      EXPECT_EQ(code, kRenderFailed) << n << ": a warning was raised";
      EXPECT_NE(bytesOf(said).find(warnings.firstLine), std::string::npos) << n << ": " << warnings.firstLine;
      EXPECT_FALSE(left.count("rec.ze6")) << n << ": the locked copy of a stopped run";
    }
    if (code == kRenderFailed) {
      ++failedRuns;
      // The status file, and at most the run's whole pictures: none of its export.
      EXPECT_TRUE(left.count("rec.bad")) << n;
      EXPECT_FALSE(left.count("rec.gif")) << n;
      EXPECT_FALSE(left.count("rec")) << n;
      for (const std::string& f : left)
        EXPECT_TRUE(f == "rec.bad" || f == "rec.png" || f == "rec.ze6") << n << ": " << f;
    } else {
      // Done, or done but for the locked copy: every other output whole, no status file.
      ASSERT_TRUE(code == kRenderDone || code == kRenderNotRewritten) << n << ": " << code;
      EXPECT_FALSE(left.count("rec.bad")) << n;
      EXPECT_TRUE(left.count("rec.gif") && left.count("rec.png")) << n;
      EXPECT_EQ(left.count("rec") ? names(out / "rec") : std::set<std::string>{}, frames) << n;
      EXPECT_TRUE(bytesOf(out / "rec.png") == picture) << n << ": another picture";
    }
  }
  setNotice(nullptr);
  setFilterCPUCount(0);
  EXPECT_GT(warnedRuns, 0);
  EXPECT_TRUE(finished);
  EXPECT_GT(failedRuns, 0);
}

// One request for a pixel block's memory refused, each in turn: the run meets the lack of
// memory as a warning and stops there, failed, with its status file and nothing more
// written: no picture, no statistics, no locked copy of the recording. Before, the run
// played on to its end under the warning and wrote the statistics and the locked copy.
TEST(RenderOom, AWarningStopsTheRunWhereItComes) {
  if (!zvBlockMallocHooked) GTEST_SKIP() << "block memory cannot be refused under a sanitizer's allocator";
  TempDir t;
  const std::string rec = makeRecording(t.dir);
  ASSERT_FALSE(rec.empty());
  setFilterCPUCount(1);  // every block asked for on this thread
  CQuietNotice quiet;
  setNotice(&quiet);
  std::fflush(stderr);
  const int savedErr = dup(2);
  const int errFile = ::open((t.dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(errFile, 2);
  bool finished = false;
  int stopped = 0;
  for (long n = 0; n < 5000 && !finished; ++n) {
    const fs::path out = t.dir / "out";
    fs::remove_all(out);
    SRenderOptions o;
    o.renderMode = true;
    o.png = o.text = true;
    o.outputFolder = out.string();
    CRenderRun run(o);
    releaseCachedBlocks();
    const int warnedBefore = quiet.count();
    zvtest::g_blockMallocFailed = false;
    zvtest::g_blockMallocAllowed = n;
    const int32_t code = runRender(run, rec);
    zvtest::g_blockMallocAllowed = -1;
    finished = !zvtest::g_blockMallocFailed;
    if (finished) {
      EXPECT_EQ(code, kRenderDone);
      break;
    }
    // A refusal the run takes in its stride (a block it does without) is no warning.
    if (quiet.count() == warnedBefore) continue;
    ++stopped;
    EXPECT_EQ(code, kRenderFailed) << n;
    EXPECT_EQ(names(out), std::set<std::string>{"rec.bad"}) << n;
  }
  std::fflush(stderr);
  dup2(savedErr, 2);
  ::close(savedErr);
  ::close(errFile);
  setNotice(nullptr);
  setFilterCPUCount(0);
  EXPECT_TRUE(finished);
  EXPECT_GT(stopped, 0);
}

}  // namespace zvt_docview_RenderOom_test
