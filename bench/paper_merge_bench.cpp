// The document's merge of a 4096 x 4096 paper of 10 layers in mixed modes (half of them
// normal, every other one faded): level 0 on one thread; level 0 on this thread while a
// second thread brings levels 1 to 4 up to date with its own bands; the blend kernels alone
// over the same pixels (one call per pixel, each layer's own blt routine), which gives their
// share of the merge; and, after a 64 x 64 change, the time until the viewed level is current
// (the layer's reduced levels updated, then that box merged again).
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "document/Paper.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;
constexpr int kLayers = 10;
constexpr TLayerMode kModes[kLayers] = {LM_STD,  LM_MUL, LM_STD,  LM_SCR, LM_STD,
                                        LM_OVLY, LM_STD, LM_DARK, LM_STD, LM_DIF};

uint32_t nextRand(uint32_t& s) {
  s = s * 134775813u + 1;
  return s;
}

uint32_t noisePixel(uint32_t& seed) {
  const uint32_t r = nextRand(seed);
  return (r >> 8) | ((r & 0x300) ? 0xFF000000u : (r << 24));  // mostly opaque, some translucent
}

// Every block committed and filled with noise.
void fillNoise(CLayerData& l, uint32_t seed) {
  CBlockVMTC& img = *l.imageTC;
  const sSize rep = img.RepeatSize();
  const int32_t u = img.BlockUnitSize();
  for (int32_t by = 0; by < rep.y; ++by)
    for (int32_t bx = 0; bx < rep.x; ++bx) {
      TVMTC v = img.blockView(img.seekBlockBP(bx, by, true));
      for (int32_t y = 0; y < u; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(v.pixel(0, y));
        for (int32_t x = 0; x < u; ++x) row[x] = noisePixel(seed);
      }
    }
  l.updateMipmapCaches(false);
}

struct Doc {
  TPaper paper{nullptr, 64, 64};
  Doc() {
    paper.changePaperSize(nullptr, kSide, kSide);
    CLayerMngr& m = *paper.getLayerMngr();
    for (int i = 0; i < kLayers; ++i) {
      const int32_t idx = m.addLayer(kSide, kSide, kModes[i], false, uint8_t(i % 2 ? 200 : 255), true);
      fillNoise(*m.getLayer(idx), 1234u + uint32_t(i));
    }
  }
};

Doc& doc() {
  static Doc d;
  return d;
}

constexpr double kPixLayers = double(kSide) * kSide * kLayers * 1e-6;

void BM_MergeLevel0(benchmark::State& st) {
  TPaper& p = doc().paper;
  for (auto _ : st) {
    p.makeMergedImage(0);
    benchmark::DoNotOptimize(p.GetMergedImage(0)->m_pBuffer);
  }
  st.counters["MPixLayers/s"] = benchmark::Counter(kPixLayers, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MergeLevel0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MergeAllLevelsOneThread(benchmark::State& st) {
  TPaper& p = doc().paper;
  for (auto _ : st) p.makeMergedImage();
}
BENCHMARK(BM_MergeAllLevelsOneThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The window's merge thread: levels 1 to 4 with its own band images (10000 wide, 128 rows
// halved per level) beside the main thread's level 0.
void BM_MergeLevel0WithThreadOnLevels1To4(benchmark::State& st) {
  TPaper& p = doc().paper;
  for (auto _ : st) {
    std::thread t([&] {
      TMergeBands bands;
      for (int k = 1; k < kMergedLevels; ++k) {
        bands.resize(10000, kMergeBandRows >> k);
        p.UpdateMergedImage(k, nullptr, bands);
      }
    });
    p.makeMergedImage(0);
    t.join();
  }
}
BENCHMARK(BM_MergeLevel0WithThreadOnLevels1To4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The kernels alone: each layer's blt routine once per pixel over flat rows of the same noise,
// at the weight the merge gives it.
void BM_BltKernelsAlone(benchmark::State& st) {
  TPaper& p = doc().paper;
  CLayerMngr& m = *p.getLayerMngr();
  std::vector<std::unique_ptr<TMTC>> src;
  for (int i = 0; i < kLayers; ++i) {
    src.push_back(std::make_unique<TMTC>(kSide, 64));
    uint32_t seed = 77u + uint32_t(i);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < kSide; ++x) *src.back()->pixel(x, y) = sBGRA::fromU32(noisePixel(seed));
  }
  TMTC dst(kSide, 64);
  for (auto _ : st) {
    dst.fillAll(0xFFFFFFFFu);
    for (int32_t band = 0; band < kSide / 64; ++band)
      for (int i = 0; i < kLayers; ++i) {
        const CLayerData& l = *m.getLayer(i);
        const fptrPixelPut4core fn = l.GetBltFuncPtr();
        const uint32_t W = (uint32_t(l.Opacity()) * 255u * 32897u) >> 23;
        for (int32_t y = 0; y < 64; ++y) {
          const sBGRA* s = src[size_t(i)]->pixel(0, y);
          sBGRA* d = dst.pixel(0, y);
          for (int32_t x = 0; x < kSide; ++x) {
            const uint32_t w = (W * s[x].A * 32897u) >> 23;
            if (w) fn(d + x, s[x].u32(), uint8_t(w));
          }
        }
      }
    benchmark::DoNotOptimize(dst.m_pBuffer);
  }
  st.counters["MPixLayers/s"] = benchmark::Counter(kPixLayers, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BltKernelsAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A 64 x 64 stroke-sized change on the top layer: its reduced levels are updated over the
// box and the viewed level merged again there (arg: the viewed level).
void BM_ChangedAreaToViewedLevel(benchmark::State& st) {
  TPaper& p = doc().paper;
  const int32_t k = int32_t(st.range(0));
  CLayerData& top = *p.getLayerMngr()->getLayer(kLayers - 1);
  const sBox box{2000, 1500, 64, 64};
  sBox paint = box;
  uint32_t c = 0xFF102030u;
  for (auto _ : st) {
    c ^= 0x00FFFFFFu;
    top.imageTC->maskImage(paint, 0xFFFFFFFFu, c);
    top.updateMipmapCaches(box, false);
    const sBox lb{box.x >> k, box.y >> k, ((box.x + box.w + (1 << k) - 1) >> k) - (box.x >> k),
                  ((box.y + box.h + (1 << k) - 1) >> k) - (box.y >> k)};
    p.UpdateMergedImage(k, &lb);
    paint = box;
  }
}
BENCHMARK(BM_ChangedAreaToViewedLevel)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same change brought up to date on all five levels.
void BM_ChangedAreaAllLevels(benchmark::State& st) {
  TPaper& p = doc().paper;
  CLayerData& top = *p.getLayerMngr()->getLayer(kLayers - 1);
  const sBox box{2000, 1500, 64, 64};
  uint32_t c = 0xFF102030u;
  for (auto _ : st) {
    c ^= 0x00FFFFFFu;
    sBox paint = box;
    top.imageTC->maskImage(paint, 0xFFFFFFFFu, c);
    top.updateMipmapCaches(box, false);
    p.UpdateMergedImages(&box);
  }
}
BENCHMARK(BM_ChangedAreaAllLevels)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
