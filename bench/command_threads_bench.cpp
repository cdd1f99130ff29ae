// A filter's whole menu command (backup, kernel, reduced levels, flow, undo step) on a
// 4000 x 3000 layer of opaque noise at one and at two worker threads, on the wall clock:
// how much of the command the second processor takes. The undo after each command is
// untimed, so every round starts from the same picture and reuses the memory it gave back.
// caller_ms is the calling thread's own processor time: with the bands shared out it is
// the command's path on idle processors (the wall time, on a busy machine, is not).
// Arguments: the filter (0 Gaussian sigma 5, 1 levels, 2 median r 2, 3 motion blur 16 at
// 0 degrees), the worker threads. BM_command_selected: the filter alone, inside a selection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "document/Paper.h"
#include "document/commands/PaperFilter.h"
#include "filters/FilterTable.h"
#include "filters/FilterUtil4.h"
#include "pixels/vtc.h"

namespace {

using namespace zv;

constexpr int32_t kW = 4000, kH = 3000;

struct Doc {
  std::unique_ptr<TPaper> paper = std::make_unique<TPaper>(nullptr, 64, 64);
  int32_t idx = -1;
  Doc() {
    paper->changePaperSize(paper->FlowImage(), kW, kH);
    CLayerMngr& m = *paper->getLayerMngr();
    idx = m.addLayer(kW, kH, LM_STD, false, 255, true);
    CLayerData& ld = *m.getLayer(idx);
    TMTC flat(kW, kH);
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) *flat.pixel(x, y) = sBGRA::fromU32(rng() | 0xFF000000u);
    ld.imageTC->bltFrom(flat, 0, 0, 255);
    ld.updateMipmapCaches(true);
    paper->EventLayerActive(paper->FlowImage(), idx, emLayerImage);
    paper->RefreshFlow(paper->FlowImage(), idx, false, false);
  }
};
Doc& doc() {
  static Doc d;
  return d;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

SFltRecord record(const SFilterInfo& f, int64_t k) {
  SFltRecord rec = lastFilterValues(f);
  if (k == 0) {
    const float sigma = 5.0f;
    std::memcpy(rec.bytes, &sigma, 4);
  } else if (k == 1) {
    uint8_t* b = rec.bytes;
    for (int c = 0; c < 4; ++c) b[c] = 20, b[4 + c] = 80, b[8 + c] = 230, b[12 + c] = 0, b[16 + c] = 255;
  } else if (k == 2) {
    rec.bytes[0] = 2;
  } else {
    const uint8_t motion[8] = {16, 1, 0, 0, 0, 0, 0, 0};
    std::memcpy(rec.bytes, motion, sizeof motion);
  }
  return rec;
}

// Runs the command once an iteration, undone untimed after each, and reports the caller's
// processor time beside the wall time.
void timeCommands(benchmark::State& state, Doc& d, const SFilterInfo& f, const SFltRecord& rec,
                  const char* label) {
  TPaper& paper = *d.paper;
  std::vector<double> caller;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadCpuMs();
    if (!doFilterWith(paper, paper.FlowImage(), d.idx, f, rec)) return state.SkipWithError("command refused");
    caller.push_back(threadCpuMs() - c0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    sRect ur{};
    udUpdateType ut = 0;
    paper.eventLayerUndo(paper.FlowImage(), d.idx, ur, ut);
  }
  setFilterCPUCount(0);
  state.counters["caller_ms"] = median(caller);
  state.SetLabel(label);
}

void BM_command_threads(benchmark::State& state) {
  static const char* const kNames[] = {"gaussian-blur", "levels", "median", "motion-blur"};
  const SFilterInfo* f = findFilter(kNames[state.range(0)]);
  if (!f) return state.SkipWithError("no such filter");
  Doc& d = doc();
  const SFltRecord rec = record(*f, state.range(0));
  setFilterCPUCount(int32_t(state.range(1)));
  timeCommands(state, d, *f, rec, kNames[state.range(0)]);
}
// The kernel alone on the same layer (the layer put back untimed after each round): what
// the threads give where nothing else runs.
void BM_kernel_threads(benchmark::State& state) {
  static const char* const kNames[] = {"gaussian-blur", "levels", "median", "motion-blur"};
  const SFilterInfo* f = findFilter(kNames[state.range(0)]);
  if (!f) return state.SkipWithError("no such filter");
  Doc& d = doc();
  TPaper& paper = *d.paper;
  const SFltRecord rec = record(*f, state.range(0));
  setFilterCPUCount(int32_t(state.range(1)));
  CFlt4Core core(&paper, paper.FlowImage(), d.idx, f->kernel, false);
  (void)core.bkupTC();  // the backup's bytes copied before the first kernel, untimed
  std::vector<double> caller;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadCpuMs();
    if (!core.Filter(rec.data(), rec.len, nullptr)) return state.SkipWithError("kernel refused");
    caller.push_back(threadCpuMs() - c0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    paper.getLayerData(d.idx)->imageTC->copyArea(*core.bkupTC());
  }
  setFilterCPUCount(0);
  state.counters["caller_ms"] = median(caller);
  state.SetLabel(kNames[state.range(0)]);
}
// The same commands inside a rectangular selection of half the layer's width and height
// (a quarter of its pixels), one thread, on a document of its own that keeps the selection.
void BM_command_selected(benchmark::State& state) {
  static const char* const kNames[] = {"gaussian-blur", "levels", "median", "motion-blur"};
  const SFilterInfo* f = findFilter(kNames[state.range(0)]);
  if (!f) return state.SkipWithError("no such filter");
  static Doc d;
  TPaper& paper = *d.paper;
  static const bool selected = paper.eventSelectRect(paper.FlowImage(), d.idx, {kW / 4, kH / 4},
                                                     {kW * 3 / 4, kH * 3 / 4}, matNew, false);
  if (!selected) return state.SkipWithError("no selection");
  const SFltRecord rec = record(*f, state.range(0));
  setFilterCPUCount(1);
  timeCommands(state, d, *f, rec, kNames[state.range(0)]);
}
BENCHMARK(BM_command_selected)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_kernel_threads)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_command_threads)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
