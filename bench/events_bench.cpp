// Recording 100,000 stroke points and saving them as an event file, and loading
// the file back: points per second for each, and the file size per point.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "../tests/events/FakeEventDocument.h"
#include "events/evntFile.h"

namespace {

constexpr int kPoints = 100000;
constexpr int kPerStroke = 100;  // a stroke of a second or so of pen input

std::string benchPath() {
  return "/tmp/zv_events_bench_" + std::to_string(::getpid()) + ".ze6";
}

// Pen samples that wander like a hand: no two equal, pressure rising and falling.
void recordStrokes(zvtest::FakeEventDocument& d) {
  for (int s = 0; s < kPoints / kPerStroke; ++s) {
    float x = float(s % 97) * 10.0f, y = float(s % 89) * 7.0f;
    d.rec.pushEventStrokeBegin(x, y, 0.1f);
    for (int i = 1; i < kPerStroke; ++i) {
      x += 1.25f + float(i % 7) * 0.125f;
      y += float((i * 13) % 11) * 0.25f - 1.0f;
      d.rec.pushEventStrokeAdd(x, y, 0.1f + float(i % 50) / 60.0f);
    }
    d.rec.pushEventStrokeEnd();
  }
}

void BM_RecordAndSave(benchmark::State& state) {
  const std::string path = benchPath();
  int64_t bytes = 0;
  for (auto _ : state) {
    zvtest::FakeEventDocument d;
    recordStrokes(d);
    if (!zv::SaveEventFile(path, d, false)) state.SkipWithError("save failed");
    struct stat sb;
    if (::stat(path.c_str(), &sb) == 0) bytes = sb.st_size;
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["points/s"] =
      benchmark::Counter(double(state.iterations()) * kPoints, benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = double(bytes);
  state.counters["bytes/point"] = double(bytes) / kPoints;
  std::remove(path.c_str());
}
BENCHMARK(BM_RecordAndSave)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  const std::string path = benchPath();
  {
    zvtest::FakeEventDocument d;
    recordStrokes(d);
    if (!zv::SaveEventFile(path, d, false)) state.SkipWithError("save failed");
  }
  for (auto _ : state) {
    zvtest::FakeEventDocument e;
    if (zv::LoadEventFile(path, e) != zv::ST_OK) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(e.play->DataLength());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.counters["points/s"] =
      benchmark::Counter(double(state.iterations()) * kPoints, benchmark::Counter::kIsRate);
  std::remove(path.c_str());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
