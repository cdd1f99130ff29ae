// Soft round dabs: how many a stroke can lay per second at small, medium and large
// brush sizes, through the default put (colour blended in, alpha kept), onto a
// flat image and onto a tiled store; blur dabs sampling a store; channel discs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "pixels/ColorMath.h"
#include "pixels/gutil.h"
#include "pixels/pixelPut.h"
#include "pixels/vtcDab.h"

using namespace zv;

namespace {

// The context the dabs paint with: the plain routines and a soft fall-off, full at the
// centre, easing to 0 at the rim.
TPutState gState;
SPutContext& gPut = gState.put();
void setSoftFallOff() {
  TFallOffTable& t = gState.fallOffTable();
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
    drawDotOnImage(gPut, img, 0xFF204080u, c, c * 0.9f, radius, 0.8f);
    pos += 1.37f;
  }
  benchmark::DoNotOptimize(img.m_pBuffer);
  state.counters["dabs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftDabOnImage)->Arg(4)->Arg(32)->Arg(128);

// The same dabs onto a 32-bit tiled store: each block the dab touches is committed
// and the dot is drawn into its flat view, as the layer code paints block by block.
struct DotArgs {
  float cx, cy, radius, strength;
  uint32_t colour;
};

bool dotOnBlock(CBlockImage* img, psBox box, uintptr_t v0, uintptr_t) {
  const DotArgs& a = *reinterpret_cast<const DotArgs*>(v0);
  auto& store = static_cast<CBlockVMTC&>(*img);
  const psBlockPack p = store.seekBlock(box->x, box->y, true);
  if (p == nullptr || !p->committed()) return false;
  TVMTC view = store.blockView(p);
  const sBox cell = store.blockBox(p);
  drawDotOnImage(gPut, view, a.colour, a.cx - float(cell.x), a.cy - float(cell.y), a.radius, a.strength);
  return true;
}

void BM_SoftDabOnTiledStore(benchmark::State& state) {
  setSoftFallOff();
  const float radius = float(state.range(0)) / 2;
  CBlockVMTC store(1024, 1024);
  store.FillAll(0xFFFFFFFFu);
  float pos = 0;
  for (auto _ : state) {
    const float c = 150.0f + std::fmod(pos, 700.0f);
    DotArgs a{c, c * 0.9f, radius, 0.8f, 0xFF204080u};
    sBox box{int32_t(std::floor(a.cx - radius)), int32_t(std::floor(a.cy - radius)), 0, 0};
    box.w = int32_t(std::ceil(a.cx + radius)) - box.x;
    box.h = int32_t(std::ceil(a.cy + radius)) - box.y;
    store.filterArea(&box, reinterpret_cast<uintptr_t>(&a), 0, dotOnBlock);
    pos += 1.37f;
  }
  state.counters["dabs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftDabOnTiledStore)->Arg(4)->Arg(32)->Arg(128);

// Soft blur dabs sampling a tiled store (3 x 3 neighbourhoods) into a flat image.
void BM_BlurDabFromTiledStore(benchmark::State& state) {
  const float radius = float(state.range(0)) / 2;
  CBlockVMTC store(1024, 1024);
  store.FillAll(0xFF806040u);
  TMTC img(1024, 1024);
  gPut.imagePixel = ([](const SPutContext&, TMTC* t, int32_t x, int32_t y, uint8_t w, uint32_t c) {
    if (isInsideSize(x, y, t->width(), t->height())) blendPixel(t->pixel(x, y), c, w);
  });
  float pos = 0;
  for (auto _ : state) {
    const float c = 150.0f + std::fmod(pos, 700.0f);
    blurDabFromBlockImage(gPut, img, store, 1, c, c * 0.9f, radius, 0.8f);
    pos += 1.37f;
  }
  benchmark::DoNotOptimize(img.m_pBuffer);
  state.counters["dabs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlurDabFromTiledStore)->Arg(4)->Arg(32)->Arg(128);

// The same sizes as span discs into a coverage channel.
void BM_DiscOnChannel(benchmark::State& state) {
  const float radius = float(state.range(0)) / 2;
  TChannel ch(1024, 1024);
  float pos = 0;
  for (auto _ : state) {
    const float c = 150.0f + std::fmod(pos, 700.0f);
    drawDotOnChannel(gPut, ch, 255, c, c * 0.9f, radius, 0.8f);
    pos += 1.37f;
  }
  benchmark::DoNotOptimize(ch.m_pBuffer);
  state.counters["dabs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DiscOnChannel)->Arg(4)->Arg(32)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
