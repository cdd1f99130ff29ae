// Filters on a 4096 x 4096 layer: the Gaussian blur at radius 2, 10 and 50 on every
// processor (and on one), levels and hue/saturation, each beside a plain lookup-table
// pass over a flat buffer, the floor any table filter is measured against.
// OpenCV's GaussianBlur and libvips' gaussblur are the peers the blur is meant to meet;
// their headers are not installed on the build machines, so they run only where a
// peers/ program for them can be built.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "filters/FilterKernels.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;

struct Layer {
  std::unique_ptr<CBlockVMTC> layer, backup;
  TMTC flow{kSide, kSide};
  TChannel alpha{kSide, kSide};
  CMaskData none{-1};
  sFlt4Params p;
  Layer() : layer(std::make_unique<CBlockVMTC>(kSide, kSide)) {
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) *flow.pixel(x, y) = sBGRA::fromU32(rng() | 0xFF000000u);
    layer->bltFrom(flow, 0, 0, 255);
    backup = std::make_unique<CBlockVMTC>(*layer);
    p.layerTC = layer.get();
    p.maskData = &none;
    p.maskRect = p.dstRect = {0, 0, kSide, kSide};
    p.bkupTC = backup.get();
    p.flowTC = &flow;
    p.flowCh = &alpha;
    p.fnEffectMask = effectMaskFull;
  }
};
Layer& layer() {
  static Layer l;
  return l;
}

// arg 0: radius; arg 1: worker threads (0 = every processor).
void BM_gaussBlur(benchmark::State& state) {
  Layer& l = layer();
  setFilterCPUCount(int32_t(state.range(1)));
  sFltObj2 r;
  r.data0.setFloat(float(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gaussBlurKernel(&l.p, &r, 8));
  setFilterCPUCount(0);
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_gaussBlur)
    ->Args({2, 0})
    ->Args({10, 0})
    ->Args({50, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_levels(benchmark::State& state) {
  Layer& l = layer();
  sFltObj6 r;
  uint8_t* b = reinterpret_cast<uint8_t*>(&r);
  for (int c = 0; c < 4; ++c) b[c] = 20, b[4 + c] = 80, b[8 + c] = 230, b[12 + c] = 0, b[16 + c] = 255;
  for (auto _ : state) benchmark::DoNotOptimize(levelsKernel(&l.p, &r, 24));
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_levels)->Unit(benchmark::kMillisecond);

void BM_hueSaturation(benchmark::State& state) {
  Layer& l = layer();
  sFltObj4 r;
  r.data0.setAll(40), r.data1.setAll(-30), r.data2.setAll(10);
  for (auto _ : state) benchmark::DoNotOptimize(hueSaturationKernel(&l.p, &r, 16));
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_hueSaturation)->Unit(benchmark::kMillisecond);

// The neighbourhood filters the peers offer too (OpenCV medianBlur and filter2D, libvips
// median and conv): median radius 2, motion blur 20 pixels at 30 degrees, emboss.
void BM_median(benchmark::State& state) {
  Layer& l = layer();
  uint8_t r[8] = {uint8_t(state.range(0)), 0};
  for (auto _ : state) benchmark::DoNotOptimize(medianKernel(&l.p, r, 8));
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_median)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_motionBlur(benchmark::State& state) {
  Layer& l = layer();
  uint8_t r[8] = {20, 2};
  const int16_t angle = 30;
  std::memcpy(r + 2, &angle, 2);
  for (auto _ : state) benchmark::DoNotOptimize(motionBlurKernel(&l.p, r, 8));
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_motionBlur)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_emboss(benchmark::State& state) {
  Layer& l = layer();
  sFltObj4 r;
  r.data0.setAll(120), r.data1.setFloat(3.0f), r.data2.setAll(100);
  for (auto _ : state) benchmark::DoNotOptimize(embossKernel(&l.p, &r, 16));
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_emboss)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: one table per channel applied to a flat buffer, nothing else.
void BM_lookupTableReference(benchmark::State& state) {
  Layer& l = layer();
  TMTC out(kSide, kSide);
  uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = uint8_t(255 - i);
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      const sBGRA* s = l.flow.pixel(0, y);
      sBGRA* d = out.pixel(0, y);
      for (int32_t x = 0; x < kSide; ++x) d[x] = sBGRA{t[s[x].B], t[s[x].G], t[s[x].R], s[x].A};
    }
    benchmark::DoNotOptimize(out.pixel(0, 0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_lookupTableReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
