// The 32-bit tiled store on a 2048 x 2048 layer: a fully painted layer against one
// painted in a single stroke-sized patch, so that the cost of uniform blocks shows.
#include <benchmark/benchmark.h>

#include "pixels/BlendKernels.h"
#include "pixels/vtc.h"
#include "pixels/vtcReduce.h"

namespace {

constexpr int32_t kSide = 2048;

// Every block committed (full) or a 200 x 200 patch at (300, 300) only.
void paint(zv::CBlockVMTC& s, bool full) {
  const int32_t n = full ? kSide : 200, at = full ? 0 : 300;
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) s.setPixel(at + x, at + y, 0x80000000u | uint32_t(x * y));
}

void BM_LayerBlt(benchmark::State& st) {
  zv::CBlockVMTC src(kSide, kSide), dst(kSide, kSide);
  paint(src, st.range(0) == 1);
  dst.FillAll(0xFF808080u);
  for (auto _ : st) {
    zv::sPos p{0, 0};
    zv::sBox b{0, 0, kSide, kSide};
    dst.layerBlt(src, 200, zv::mixSTD, p, b);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kSide * kSide);
}
BENCHMARK(BM_LayerBlt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BltToFlat(benchmark::State& st) {
  zv::CBlockVMTC src(kSide, kSide);
  paint(src, st.range(0) == 1);
  zv::TMTC dst(kSide, kSide);
  for (auto _ : st) {
    src.bltTo(dst, 0, 0, 255, false);
    benchmark::DoNotOptimize(dst.m_pBuffer);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_BltToFlat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HalveXY(benchmark::State& st) {
  zv::CBlockVMTC src(kSide, kSide), dst(kSide / 2, kSide / 2);
  paint(src, st.range(0) == 1);
  for (auto _ : st) {
    zv::mipmapReduceXY32(dst, src, nullptr);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kSide * kSide);
}
BENCHMARK(BM_HalveXY)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ShrinkMemory(benchmark::State& st) {
  zv::CBlockVMTC s(kSide, kSide);
  for (auto _ : st) {
    st.PauseTiming();
    for (int32_t y = 0; y < kSide; y += 32)
      for (int32_t x = 0; x < kSide; x += 32) s.setPixel(x, y, 0x00FFFFFFu);  // committed, still uniform
    st.ResumeTiming();
    benchmark::DoNotOptimize(s.shrinkMemory(false));
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kSide * kSide);
}
BENCHMARK(BM_ShrinkMemory)->Unit(benchmark::kMillisecond);

// An empty 10000 x 10000 layer: only block records and views, no pixel memory.
void BM_NewEmptyStore(benchmark::State& st) {
  for (auto _ : st) {
    zv::CBlockVMTC s(10000, 10000);
    benchmark::DoNotOptimize(s.getBlockBase());
  }
}
BENCHMARK(BM_NewEmptyStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
