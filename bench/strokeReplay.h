// The 30-second pen recording and its replay through the sixth-generation stroke
// manager, shared by the stroke benchmark and its side-by-side peer.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "brush/Stroke6.h"
#include "pixels/TrueCnvs.h"

namespace zvbench {

using namespace zv;

// t is in seconds: the replay divides its span by wall-clock seconds.
struct Sample {
  float t, x, y, p;
};

// The file is parsed once, on the first call; if it can't be opened the list stays empty, which
// the replay reports as an error.
inline const std::vector<Sample>& recording() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> v;
    FILE* f = std::fopen(ZV_CORPUS_DIR "/pen/painting30sec.dat", "r");
    if (!f) return v;
    double t, x, y, p;
    // Reading ends at the first record that does not yield four numbers, keeping those before it.
    while (std::fscanf(f, "%lf %lf %lf %lf", &t, &x, &y, &p) == 4)
      v.push_back({float(t), float(x), float(y), float(p)});
    std::fclose(f);
    return v;
  }();
  return samples;
}

// Counts the dabs on their way to the real renderer.
struct CountingRenderer : TShapeRenderer {
  // Runs on over all rounds without a reset, so the per-replay figure divides by the iterations.
  int64_t dabs = 0;
  void Rendering(const TShapeRenderParam& p) override {
    ++dabs;
    TShapeRenderer::Rendering(p);
  }
};

inline void replayPainting30sec(benchmark::State& state, float diameter) {
  const std::vector<Sample>& rec = recording();
  // A stroke needs separate begin and end packets, hence two samples at least.
  if (rec.size() < 2) {
    state.SkipWithError("painting30sec.dat missing");
    return;
  }
  TMTC img(1024, 1024);
  TChannel alpha(1024, 1024);
  // The manager takes ownership through the unique_ptr; this raw pointer only reads the count
  // while m is in scope.
  auto* counter = new CountingRenderer;
  TStrokeManager m{std::unique_ptr<TDabRenderer>(counter)};
  TBrushParam b;
  b.Init();
  b.mode = 1;  // paint
  b.diameter = diameter;
  b.hardness = 1.0f;
  b.opacity = 100.0f;
  b.mixColor = 0;
  b.color = sBGRA::fromU32(0xFF203040u);
  m.SetBrushParam(&b);
  m.SetStrokeTarget(&alpha, &img, nullptr, TPoint{0, 0}, false);
  const float duration = rec.back().t - rec.front().t;
  double replaySeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    img.fillAll(0xFFFFFFFFu);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    // Seeding again before each stroke starts every round from the same jitter seed.
    m.SetJitterSeed(12345);
    m.InitStroke(false);
    for (size_t i = 0; i < rec.size(); ++i) {
      // Three samples, for example, go out as begin, stroking, end.
      TStrokePacket pk{uint8_t(i == 0                ? siBeginStroke
                               : i + 1 == rec.size() ? siEndStroke
                                                     : siStroking),
                       rec[i].x, rec[i].y, rec[i].p, 0.0f};
      m.AddStrokePacket(&pk);
    }
    benchmark::DoNotOptimize(img.pixel(512, 512)->u32());
    // The clock starts after the untimed clear, so this sum covers only the replay.
    replaySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["dabs_per_s"] = benchmark::Counter(double(counter->dabs), benchmark::Counter::kIsRate);
  state.counters["dabs_per_replay"] = double(counter->dabs) / double(state.iterations());
  // With a 30 s recording, 10 rounds taking 2 s in total give 150.
  state.counters["realtime_x"] = double(duration) * double(state.iterations()) / replaySeconds;
}
}  // namespace zvbench
