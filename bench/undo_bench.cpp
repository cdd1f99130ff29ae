// Undo of a stroke-sized edit: pushing an image record of a 1024 x 1024 changed
// area of a 4096 x 4096 layer (all five levels of the area's blocks copied), and
// undoing it (the blocks of all five levels exchanged with the layer's).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "document/undo/undoList.h"
#include "pixels/vtc.h"
#include "pixels/vtcReduce.h"

namespace {

using namespace zv;

struct Layer {
  std::vector<std::unique_ptr<CBlockVMTC>> levels;
  std::vector<CBlockVMTC*> ptrs;

  Layer() {
    constexpr int32_t kSize = 4096, kCols = kSize / 32;
    levels.push_back(std::make_unique<CBlockVMTC>(kSize, kSize));
    for (int32_t b = 16; b >= 2; b /= 2)
      levels.push_back(std::make_unique<CBlockVMTC>(b * kCols, b * kCols, b));
    // The changed area and a margin around it hold pixels; the rest is uniform.
    uint32_t s = 12345;
    for (int32_t y = 960; y < 2112; ++y)
      for (int32_t x = 960; x < 2112; ++x) {
        s = s * 134775813u + 1;
        levels[0]->setPixel(x, y, s);
      }
    for (size_t k = 1; k < levels.size(); ++k)
      for (int32_t r = 0; r < kCols; ++r)
        for (int32_t c = 0; c < kCols; ++c) {
          psBlockPack src = levels[k - 1]->seekBlockBP(c, r, false);
          if (src && src->committed())
            reduceBlock32(*levels[k], levels[k]->seekBlockBP(c, r, true), *levels[k - 1], src);
        }
    for (auto& l : levels) ptrs.push_back(l.get());
  }
};

Layer& layer() {
  static Layer l;
  return l;
}

void BM_PushImageRecord(benchmark::State& state) {
  Layer& l = layer();
  CUndoMngr um(8, 8);
  for (auto _ : state) {
    sBox box{1024, 1024, 1024, 1024};
    benchmark::DoNotOptimize(um.pushUndo(0, 1, l.ptrs, box, udcnImageStroke, 0));
    state.PauseTiming();
    um.cleanAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PushImageRecord)->Unit(benchmark::kMicrosecond);

void BM_UndoImageRecord(benchmark::State& state) {
  Layer& l = layer();
  CUndoMngr um(8, 8);
  sBox box{1024, 1024, 1024, 1024};
  um.pushUndo(0, 1, l.ptrs, box, udcnImageStroke, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(um.popUndo(VMTCLevels(l.ptrs), box));
    state.PauseTiming();
    um.popRedo(VMTCLevels(l.ptrs), box);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UndoImageRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
