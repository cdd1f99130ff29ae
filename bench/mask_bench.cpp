// Growing and shrinking a 4096 x 4096 mask by one pixel, in megapixels per second.
// The mask is noise in every block, so every block is read and written.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "pixels/vchMask.h"

namespace {

constexpr int32_t kSide = 4096;

void fillNoise(zv::CBlockVCH& m) {
  uint32_t s = 12345;
  uint8_t row[kSide];
  for (int32_t y = 0; y < kSide; ++y) {
    for (auto& v : row) {
      s = s * 134775813u + 1u;
      v = uint8_t(s >> 24);
    }
    m.copyLine(0, y, row, kSide);
  }
}

template <bool grow>
void BM_Mask(benchmark::State& st) {
  zv::CBlockVCH src(kSide, kSide), dst(kSide, kSide);
  fillNoise(src);
  for (auto _ : st) {
    const bool ok = grow ? dst.makeInflateFast(src) : dst.makeDeflateFast(src);
    benchmark::DoNotOptimize(ok);
  }
  const double pixels = double(kSide) * kSide;
  st.counters["MPix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Mask<true>)->Name("BM_MaskGrow")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mask<false>)->Name("BM_MaskShrink")->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
