// Merging a 4096 x 4096 paper of 10 layers in mixed modes (half of them normal) on one
// thread, beside the normal-blend kernel alone over the same number of pixels, and the
// merge of one 64 x 64 changed area of that paper.
#include <benchmark/benchmark.h>

#include <memory>

#include "document/layer2.h"
#include "pixels/BlendKernels.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;
constexpr int kLayers = 10;
constexpr TLayerMode kModes[kLayers] = {LM_STD, LM_MUL, LM_STD, LM_SCR, LM_STD,
                                        LM_OVLY, LM_STD, LM_DARK, LM_STD, LM_DIF};

uint32_t nextRand(uint32_t& s) {
  s = s * 134775813u + 1;
  return s;
}

// Every block committed and filled with noise; most pixels opaque, some translucent.
void fillNoise(CLayerData& l, uint32_t seed) {
  CBlockVMTC& img = *l.imageTC;
  const sSize rep = img.RepeatSize();
  const int32_t u = img.BlockUnitSize();
  for (int32_t by = 0; by < rep.y; ++by)
    for (int32_t bx = 0; bx < rep.x; ++bx) {
      SBlockPack* p = img.seekBlockBP(bx, by, true);
      const TVMTC view = img.blockView(p);
      const TVMTC* v = &view;
      for (int32_t y = 0; y < u; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(v->pixel(0, y));
        for (int32_t x = 0; x < u; ++x) {
          const uint32_t r = nextRand(seed);
          row[x] = (r >> 8) | ((r & 0x300) ? 0xFF000000u : (r << 24));
        }
      }
    }
  l.updateMipmapCaches(false);
}

struct Paper {
  CLayerMngr mngr{24, 64};
  Paper() {
    mngr.setPaperSize(kSide, kSide);
    mngr.SetLayerParamTable(0xC0000);
    for (int i = 0; i < kLayers; ++i) {
      const int32_t idx = mngr.addLayer(kSide, kSide, kModes[i], false, uint8_t(i % 2 ? 200 : 255), true);
      fillNoise(*mngr.getLayer(idx), 1234u + uint32_t(i));
    }
  }
};

Paper& paper() {
  static Paper p;
  return p;
}

void BM_MergePaper(benchmark::State& st) {
  Paper& p = paper();
  TMTC out(kSide, kSide);
  for (auto _ : st) {
    out.fillAll(0xFFFFFFFFu);
    p.mngr.composeTo(out, 0, {0, 0, kSide, kSide}, 0xC0000);
    benchmark::DoNotOptimize(out.m_pBuffer);
  }
  st.counters["MPixLayers/s"] = benchmark::Counter(double(kSide) * kSide * kLayers * 1e-6,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MergePaper)->Unit(benchmark::kMillisecond)->Iterations(2);

// The normal mix kernel alone: one call per pixel over flat rows, as many pixels as the
// merge above handles.
void BM_NormalKernelAlone(benchmark::State& st) {
  TMTC src(kSide, kSide), dst(kSide, kSide);
  uint32_t seed = 99;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const uint32_t r = nextRand(seed);
      *src.pixel(x, y) = sBGRA::fromU32((r >> 8) | ((r & 0x300) ? 0xFF000000u : (r << 24)));
    }
  fptrPixelPut4core fn = mixSTD;
  benchmark::DoNotOptimize(fn);
  for (auto _ : st) {
    dst.fillAll(0xFFFFFFFFu);
    for (int l = 0; l < kLayers; ++l)
      for (int32_t y = 0; y < kSide; ++y) {
        const sBGRA* s = src.pixel(0, y);
        sBGRA* d = dst.pixel(0, y);
        for (int32_t x = 0; x < kSide; ++x) fn(d + x, s[x].u32(), uint8_t((255u * s[x].A * 32897u) >> 23));
      }
    benchmark::DoNotOptimize(dst.m_pBuffer);
  }
  st.counters["MPixLayers/s"] = benchmark::Counter(double(kSide) * kSide * kLayers * 1e-6,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NormalKernelAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MergeChangedArea(benchmark::State& st) {
  Paper& p = paper();
  TMTC out(64, 64);
  for (auto _ : st) {
    out.fillAll(0xFFFFFFFFu);
    p.mngr.composeTo(out, 0, {2000, 1500, 64, 64}, 0xC0000);
    benchmark::DoNotOptimize(out.m_pBuffer);
  }
}
BENCHMARK(BM_MergeChangedArea)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
