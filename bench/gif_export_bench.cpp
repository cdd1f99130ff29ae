// GIF export of a playback: 80 frames of a 1024 x 1024 document (a colourful picture,
// so every frame needs its full palette) placed on a 640 x 640 GIF, quantised and
// written. `frames_per_second` is what a playback export can keep up with.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "document/Paper.h"
#include "docview/EventExport.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 1024, kFrames = 80;

void paint(TPaper& paper) {
  TMTC img(kSide, kSide);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      sBGRA& p = *img.pixel(x, y);
      p.R = uint8_t(x * 255 / kSide);
      p.G = uint8_t(y * 255 / kSide);
      p.B = uint8_t(128 + 127 * std::sin((x + y) * 0.02));
      p.A = 255;
    }
  paper.bltToLayer(paper.ActiveLayer(), img, 0, 0, 255);
  paper.UpdateMergedImages(nullptr);
}

void BM_GifExport80Frames(benchmark::State& state) {
  TPaper paper(&headlessPaperHost(), kSide, kSide);
  paint(paper);
  const auto dir = std::filesystem::temp_directory_path() / ("zv_gif_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  SEventExportSettings s;
  s.gifAnimation = true;
  s.path = dir.string();
  s.lengthSeconds = 10;
  s.fps = 8;
  s.loop = true;
  for (auto _ : state) {
    CEventFrameExport ex([](const TMTC&, const std::string&) { return ST_OK; });
    ex.ReadEventExportSettings(s, false, (dir / "bench.ze6").string(), "bench");
    for (int64_t p = 1; p <= kFrames; ++p) ex.exportEventFrame(paper, p, kFrames);
    if (ex.finishGIFExport() != ST_OK) state.SkipWithError("GIF not written");
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GifExport80Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
