// The 2x area reduction of a 4096 x 4096 BGRA image beside a plain copy of the
// same source, in one run: the reduction should stay within twice the copy's time.
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true
// for medians.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pixels/ScaleImage.h"
#include "pixels/channel.h"
#include "pixels/channelResample.h"

namespace {

constexpr int kSide = 4096;

zv::TMTC& source() {
  static zv::TMTC img(kSide, kSide);
  static bool filled = false;
  if (!filled) {
    uint32_t s = 12345;
    for (int y = 0; y < kSide; ++y) {
      zv::sBGRA* row = img.pixel(0, y);
      for (int x = 0; x < kSide; ++x) {
        s = s * 1664525u + 1013904223u;
        row[x] = zv::sBGRA::fromU32(s);
      }
    }
    filled = true;
  }
  return img;
}

void BM_CopySource(benchmark::State& state) {
  const zv::TMTC& src = source();
  std::vector<uint8_t> dst(src.getImageDataBytes());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.m_pBuffer, dst.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

void BM_AreaHalve(benchmark::State& state) {
  zv::TMTC& src = source();
  zv::TMTC dst(kSide / 2, kSide / 2);
  for (auto _ : state) {
    zv::CScaleImageTMTC s(&src, &dst);
    benchmark::DoNotOptimize(s.scale(zv::sBox{0, 0, kSide, kSide}, zv::sBox{0, 0, kSide / 2, kSide / 2}));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.getImageDataBytes()));
}

// For comparison: the general (fractional) path at nearly the same ratio, and
// the cell average of the display reduction.
void BM_AreaFractional(benchmark::State& state) {
  zv::TMTC& src = source();
  zv::TMTC dst(kSide / 2 - 1, kSide / 2 - 1);
  for (auto _ : state) {
    zv::CScaleImageTMTC s(&src, &dst);
    benchmark::DoNotOptimize(
        s.scale(zv::sBox{0, 0, kSide, kSide}, zv::sBox{0, 0, kSide / 2 - 1, kSide / 2 - 1}));
    benchmark::ClobberMemory();
  }
}

void BM_FilterSmallenHalf(benchmark::State& state) {
  zv::TMTC& src = source();
  zv::TMTC dst(kSide / 2, kSide / 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(zv::FilterSmallenPart(src, dst, 0, 0, dst.width(), dst.height()));
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_CopySource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AreaHalve)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AreaFractional)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FilterSmallenHalf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
