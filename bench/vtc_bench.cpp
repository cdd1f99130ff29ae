// The 32-bit tiled store on a 2048 x 2048 layer: a fully painted layer against one
// painted in a single stroke-sized patch, so that the cost of uniform blocks shows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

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

// An empty 10000 x 10000 layer: only the block records, no pixel memory.
void BM_NewEmptyStore(benchmark::State& st) {
  for (auto _ : st) {
    zv::CBlockVMTC s(10000, 10000);
    benchmark::DoNotOptimize(s.getBlockBase());
  }
}
BENCHMARK(BM_NewEmptyStore)->Unit(benchmark::kMillisecond);

// Bytes the general allocator hands out while make() builds and holds a store:
// the store's own table, views and block memory, whatever allocates them. Large
// allocations come from their own mappings, which the arena count leaves out.
int64_t allocatedBytes() {
  const struct mallinfo2 m = mallinfo2();
  return int64_t(m.uordblks) + int64_t(m.hblkhd);
}

template <class Make>
int64_t heapBytesOf(Make make) {
  const int64_t before = allocatedBytes();
  int64_t held = 0;
  {
    auto s = make();
    held = allocatedBytes() - before;
    benchmark::DoNotOptimize(s.get());
  }
  return held;
}

// Memory of a 10000 x 10000 store: empty (arg 0) or with one pixel written (arg 1).
void BM_EmptyStoreMemory(benchmark::State& st) {
  int64_t bytes = 0;
  for (auto _ : st) {
    bytes = heapBytesOf([&] {
      auto s = std::make_unique<zv::CBlockVMTC>(10000, 10000);
      if (st.range(0) == 1) s->setPixel(5000, 5000, 0xFF112233u);
      return s;
    });
  }
  st.counters["heap_bytes"] = double(bytes);
  st.counters["block_bytes"] = double(32 * 32 * 4);
}
BENCHMARK(BM_EmptyStoreMemory)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr int32_t kFillSide = 4096;

// Fill of a painted 4096 x 4096 image with a box off the block seams, so that the
// edge blocks take pixels: the tiled store (arg 0) against a flat buffer (arg 1).
void BM_Fill4096(benchmark::State& st) {
  zv::sBox box{1, 1, kFillSide - 2, kFillSide - 2};
  if (st.range(0) == 0) {
    // The untimed FillAll gives the edge blocks back every round. Left to its
    // own threshold, which depends on what ran before in the process, the
    // allocator may hand those pages to the system and fault them in again, and
    // the round then times the machine's page faults instead of the fill.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    zv::CBlockVMTC s(kFillSide, kFillSide);
    for (auto _ : st) {
      st.PauseTiming();
      s.FillAll(0xFF808080u);
      st.ResumeTiming();
      zv::sBox b = box;
      s.fillImage(b, 0xFF204060u);
      benchmark::ClobberMemory();
    }
  } else {
    zv::TMTC f(kFillSide, kFillSide);
    f.fillAll(0xFF808080u);  // painted, as the store is: its pages are in place before the clock runs
    for (auto _ : st) {
      zv::sBox b = box;
      f.fillBox(b, 0xFF204060u);
      benchmark::DoNotOptimize(f.m_pBuffer);
    }
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * kFillSide * kFillSide * 4);
}
BENCHMARK(BM_Fill4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Blend of one fully painted 4096 x 4096 image onto another at weight 200: store
// onto store (arg 0) against flat buffer onto flat buffer (arg 1).
void BM_Blit4096(benchmark::State& st) {
  auto colourAt = [](int32_t x, int32_t y) { return 0x80000000u | uint32_t(x * 2654435761u ^ y); };
  if (st.range(0) == 0) {
    zv::CBlockVMTC src(kFillSide, kFillSide), dst(kFillSide, kFillSide);
    for (int32_t y = 0; y < kFillSide; ++y)
      for (int32_t x = 0; x < kFillSide; ++x) src.setPixel(x, y, colourAt(x, y));
    dst.FillAll(0xFF808080u);
    zv::sBox all{0, 0, kFillSide, kFillSide};
    zv::sPos at{0, 0};
    dst.layerBlt(src, 255, zv::mixSTD, at, all);  // commits every destination block
    for (auto _ : st) {
      zv::sPos p{0, 0};
      zv::sBox b{0, 0, kFillSide, kFillSide};
      dst.layerBlt(src, 200, zv::mixSTD, p, b);
      benchmark::ClobberMemory();
    }
  } else {
    zv::TMTC src(kFillSide, kFillSide), dst(kFillSide, kFillSide);
    for (int32_t y = 0; y < kFillSide; ++y) {
      auto* row = reinterpret_cast<zv::sBGRA*>(src.rowAddr(y));
      for (int32_t x = 0; x < kFillSide; ++x) row[x] = zv::sBGRA::fromU32(colourAt(x, y));
    }
    dst.fillAll(0xFF808080u);
    for (auto _ : st) {
      zv::sPos p{0, 0};
      zv::sBox b{0, 0, kFillSide, kFillSide};
      src.bltPartEx2(dst, p, b, 200, zv::mixSTD);
      benchmark::ClobberMemory();
    }
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * kFillSide * kFillSide * 4);
}
BENCHMARK(BM_Blit4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
