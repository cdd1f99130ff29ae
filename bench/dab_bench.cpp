// Soft round dabs: how many a stroke can lay per second at small, medium and large
// brush sizes, through the default put (colour blended in, alpha kept).
#include <benchmark/benchmark.h>

#include <cmath>

#include "brush/pixelPut.h"
#include "pixels/vtcDab.h"

using namespace zv;

namespace {

// A soft fall-off: full at the centre, easing to 0 at the rim.
void setSoftFallOff() {
  int32_t* t = fallOffTable();
  for (int32_t i = 0; i < kFallOffEntries; ++i) {
    const double q = 1.0 - double(i) / (kFallOffEntries - 1);
    t[i] = int32_t(std::lround(255.0 * 65536.0 * q * q * (3.0 - 2.0 * q)));
  }
}

// Dabs along a diagonal with sub-pixel steps, as a stroke lays them.
void BM_SoftDabOnImage(benchmark::State& state) {
  setSoftFallOff();
  const float radius = float(state.range(0)) / 2;
  TMTC img(1024, 1024);
  img.fillAll(0xFFFFFFFFu);
  float pos = 0;
  for (auto _ : state) {
    const float c = 150.0f + std::fmod(pos, 700.0f);
    drawDotOnImage(img, 0xFF204080u, c, c * 0.9f, radius, 0.8f);
    pos += 1.37f;
  }
  benchmark::DoNotOptimize(img.m_pBuffer);
  state.counters["dabs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftDabOnImage)->Arg(4)->Arg(32)->Arg(128);

// The same sizes as span discs into a coverage channel.
void BM_DiscOnChannel(benchmark::State& state) {
  const float radius = float(state.range(0)) / 2;
  TChannel ch(1024, 1024);
  float pos = 0;
  for (auto _ : state) {
    const float c = 150.0f + std::fmod(pos, 700.0f);
    drawDotOnChannel(ch, 255, c, c * 0.9f, radius, 0.8f);
    pos += 1.37f;
  }
  benchmark::DoNotOptimize(ch.m_pBuffer);
  state.counters["dabs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DiscOnChannel)->Arg(4)->Arg(32)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
