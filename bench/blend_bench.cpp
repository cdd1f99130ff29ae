// Rows of the compositing kernels, 1024 x 1024 BGRA: the packed rows of the hot kernels
// beside the scalar loop they replace, and the scalar loop of every other fnMix.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "pixels/BlendPut.h"
#include "pixels/BlendRows.h"

namespace {

constexpr size_t kPixels = 1024 * 1024;

struct Rows {
  std::vector<zv::sBGRA> src, dst;
  Rows() : src(kPixels), dst(kPixels) {
    std::mt19937 rng(7);
    for (size_t i = 0; i < kPixels; ++i) {
      src[i] = zv::sBGRA::fromU32(rng());
      dst[i] = zv::sBGRA::fromU32(rng());
    }
  }
};
Rows& rows() {
  static Rows r;
  return r;
}

// arg 0: mode, arg 1: 0 fnMix scalar, 1 fnMix packed, 2 fnBlt scalar, 3 fnBlt packed.
void BM_row(benchmark::State& state) {
  const zv::SModeKernels& k = *zv::modeKernels(static_cast<uint32_t>(state.range(0)));
  const bool blt = state.range(1) >= 2, packed = state.range(1) % 2 == 1;
  const zv::fptrPixelPut4core kernel = blt ? k.fnBlt : k.fnMix;
  const zv::fptrBlendRow row = packed ? zv::findBlendRow(kernel) : nullptr;
  if (packed && !row) {
    state.SkipWithError("no packed row");
    return;
  }
  Rows& r = rows();
  std::vector<zv::sBGRA> dst = r.dst;
  for (auto _ : state) {
    for (size_t y = 0; y < kPixels; y += 1024) {
      if (row)
        row(dst.data() + y, r.src.data() + y, 1024, 255);
      else
        zv::blendRowScalar(kernel, dst.data() + y, r.src.data() + y, 1024, 255);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}

void hotModes(benchmark::internal::Benchmark* b) {
  for (int mode : {zv::LM_STD, zv::LM_MUL, zv::LM_SCR, zv::LM_OVLY, zv::LM_SOFTLIGHT, zv::LM_DIF, zv::LM_HUE})
    for (int variant = 0; variant < 4; ++variant) b->Args({mode, variant});
  for (int mode : {zv::LM_HARDLIGHT, zv::LM_BURN, zv::LM_SATURATION, zv::LM_COLOR, zv::LM_LUMINOSITY})
    b->Args({mode, 0});
}
BENCHMARK(BM_row)->Apply(hotModes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
