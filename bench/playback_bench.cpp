// Playback speed: the 30-second pen recording painted live on a 1024 x 1024 document
// with the default sixth-generation brush at diameter 32, recorded and saved, then
// played back unpaced into a fresh document. BM_PaintDirect paints the same samples
// through the same document calls (and the same per-sample merges) without a player;
// the two times side by side give the player's own cost, and `realtime_x` how many
// times faster than the painter the recording replays (the goal: at least 200, and the
// playback within 10 % of the painting). `cpu_ms` is the timed part's own processor
// time, steadier than the clock on a busy machine; `page_faults` those of the timed part
// (fresh memory touched while timing); `vs_paint` the playback's time over the
// painting's when both ran in the same process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/document/paperEventDoc.h"
#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "playback/paperPlayback.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 1024;

struct Sample {
  float t, x, y, p;
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> v = [] {
    std::vector<Sample> out;
    FILE* f = std::fopen(ZV_CORPUS_DIR "/pen/painting30sec.dat", "r");
    if (!f) return out;
    double t, x, y, p;
    while (std::fscanf(f, "%lf %lf %lf %lf", &t, &x, &y, &p) == 4)
      out.push_back({float(t), float(x), float(y), float(p)});
    std::fclose(f);
    return out;
  }();
  return v;
}

struct PenHost : IPaperHost {
  TStroke pen;
  TStroke* mainStroke() const override { return const_cast<TStroke*>(&pen); }
};

void newDocument(TPaper& paper, PenHost& host) {
  paper.eventEditCreate("bench", paper.FlowImage(), kSide, kSide, kSide, kSide, 72, false, false);
  TBrushParam b;
  b.Init();
  b.diameter = 32;
  paper.SetBrushParam(b);
  host.pen.BindDocument(&paper);
  host.pen.SetDrawLayer(paper.ActiveLayer());
  host.pen.SetDrawColor(b.color.u32() & 0xFFFFFFu);
}

// The pen on the paper from a sample of pressure to the next sample without; every
// sample's part is merged and shown as the window does after each one.
void paint(TPaper& paper, TStroke& pen, bool undo) {
  bool down = false;
  for (const Sample& s : samples()) {
    if (!down && s.p <= 0) continue;
    const TStrokePacket pk{uint8_t(!down      ? siBeginStroke
                                   : s.p == 0 ? siEndStroke
                                              : siStroking),
                           s.x, s.y, s.p, 0};
    if (!down) {
      paper.eventStrokeBegin6(&pen, &pk, undo);
      down = true;
    } else {
      paper.eventStrokeAdd6(&pen, &pk, undo);
    }
    sBox box;
    paper.getLastUpdateBox(&pen, box);
    if (box.w > 0 && box.h > 0) paper.UpdateMergedImages(&box);
    if (s.p == 0) {
      sBox end;
      paper.eventStrokeEnd6(&pen, end, undo);
      if (end.w > 0 && end.h > 0) paper.UpdateMergedImages(&end);
      down = false;
    }
  }
  if (down) {
    sBox end;
    paper.eventStrokeEnd6(&pen, end, undo);
  }
}

// The recording, painted live once and saved.
const std::string& recordingPath() {
  static const std::string path = [] {
    std::string p = "/tmp/zv_playback_bench_" + std::to_string(::getpid()) + ".ze6";
    PenHost host;
    TPaper paper(&host, 64, 64);
    newDocument(paper, host);
    paint(paper, host.pen, true);
    zvtest::PaperEventDoc doc(paper);
    if (!SaveEventFile(p, doc, false)) p.clear();
    return p;
  }();
  return path;
}

double threadFaults() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return double(ru.ru_minflt + ru.ru_majflt);
}

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Every painting's time so far, for the playback's comparison.
double g_paintSeconds = 0;
double g_paintings = 0;

double duration() {
  return samples().empty() ? 0 : double(samples().back().t - samples().front().t);
}

void BM_PaintDirect(benchmark::State& state) {
  if (samples().empty()) return state.SkipWithError("painting30sec.dat missing");
  double secs = 0, cpu = 0, faults = 0;
  for (auto _ : state) {
    PenHost host;
    TPaper paper(&host, 64, 64);
    newDocument(paper, host);
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadSeconds(), f0 = threadFaults();
    paint(paper, host.pen, false);
    cpu += threadSeconds() - c0;
    faults += threadFaults() - f0;
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t);
    secs += t;
  }
  const double n = double(state.iterations());
  g_paintSeconds += secs;
  g_paintings += n;
  state.counters["realtime_x"] = duration() * n / secs;
  state.counters["cpu_ms"] = cpu * 1000.0 / n;
  state.counters["page_faults"] = faults / n;
}

void BM_PlaybackUnpaced(benchmark::State& state) {
  if (samples().empty() || recordingPath().empty()) return state.SkipWithError("no recording");
  double secs = 0, cpu = 0, faults = 0;
  for (auto _ : state) {
    TPaper paper(&headlessPaperHost(), 64, 64);
    if (StartEventPlaying(paper, recordingPath()) != ersOK) return state.SkipWithError("does not start");
    CEventPlayer* pl = paperEventPlayer(paper);
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadSeconds(), f0 = threadFaults();
    uint8_t r = epsContinue;
    while (r == epsContinue) r = pl->playEventSingle();
    cpu += threadSeconds() - c0;
    faults += threadFaults() - f0;
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t);
    secs += t;
    if (r != epsEnd) return state.SkipWithError(pl->faultText().c_str());
  }
  const double n = double(state.iterations());
  state.counters["realtime_x"] = duration() * n / secs;
  state.counters["cpu_ms"] = cpu * 1000.0 / n;
  state.counters["page_faults"] = faults / n;
  if (g_paintings > 0) state.counters["vs_paint"] = secs / n / (g_paintSeconds / g_paintings);
}

// Only the painting and the playing are timed: not the documents' creation and teardown.
BENCHMARK(BM_PaintDirect)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_PlaybackUnpaced)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// One painting and one playback, each in its own function, for an instruction profiler
// (like the benchmarks, neither counts the making of its document):
//   valgrind --tool=callgrind --collect-atstart=no
//            --toggle-collect='*profilePlayback*' playback_bench --profile
// The recording is made before either, so neither function's count includes it.
// Each prints a digest of the layers and the merged levels it leaves, so that a faster
// build can be seen to give the same bytes.
uint64_t digest(TPaper& paper) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint32_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int32_t k = 0; k < kMergedLevels; ++k)
    if (const TTC* m = paper.GetMergedImage(k))
      for (int32_t y = 0; y < m->height(); ++y)
        for (int32_t x = 0; x < m->width(); ++x) mix(m->getColor(x, y));
  for (int32_t i = 0; i < paper.getLayerCount(); ++i)
    if (CBlockVMTC* img = paper.getLayerMngr()->getLayer(i)->GetImage(0))
      for (int32_t y = 0; y < img->Height(); ++y)
        for (int32_t x = 0; x < img->Width(); ++x) mix(img->getColor(x, y));
  return h;
}

__attribute__((noinline)) void profilePaintDirect(TPaper& paper, PenHost& host) {
  paint(paper, host.pen, false);
}

__attribute__((noinline)) bool profilePlayback(CEventPlayer* pl) {
  uint8_t r = epsContinue;
  while (r == epsContinue) r = pl->playEventSingle();
  return r == epsEnd;
}

int profile() {
  if (samples().empty() || recordingPath().empty()) return 1;
  PenHost host;
  TPaper painted(&host, 64, 64);
  newDocument(painted, host);
  profilePaintDirect(painted, host);
  TPaper played(&headlessPaperHost(), 64, 64);
  const bool ok =
      StartEventPlaying(played, recordingPath()) == ersOK && profilePlayback(paperEventPlayer(played));
  std::printf("painted %016llx\nplayed  %016llx\n", (unsigned long long)digest(painted),
              (unsigned long long)digest(played));
  std::remove(recordingPath().c_str());
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--profile") return profile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!recordingPath().empty()) std::remove(recordingPath().c_str());
  return 0;
}
