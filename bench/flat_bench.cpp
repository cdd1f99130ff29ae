// The flat buffers' hot loops on a 1024 x 1024 picture.
#include <benchmark/benchmark.h>

#include "pixels/TTC.h"
#include "pixels/TrueCnvs.h"

namespace {

constexpr int32_t kSide = 1024;

void BM_CopyArea(benchmark::State& st) {
  zv::TMTC src(kSide, kSide), dst(kSide, kSide);
  for (auto _ : st) {
    dst.copyArea(0, 0, src);
    // The buffer pointer escapes here, so the compiler can't drop copies that nothing reads.
    benchmark::DoNotOptimize(dst.m_pBuffer);
  }
  // Four bytes a pixel give 4,194,304 bytes a round; starting from the 64-bit count keeps the
  // product from overflowing an int, which 512 rounds would do.
  st.SetBytesProcessed(int64_t(st.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_CopyArea);

void BM_CopyToCanvas(benchmark::State& st) {
  zv::TMTC src(kSide, kSide);
  zv::TTC dst(kSide, kSide, true);
  for (auto _ : st) {
    dst.copyArea(0, 0, src);
    benchmark::DoNotOptimize(dst.m_pBuffer);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_CopyToCanvas);

void BM_FillAll(benchmark::State& st) {
  zv::TMTC img(kSide, kSide);
  for (auto _ : st) {
    img.fillAll(0xFF204060u);
    benchmark::DoNotOptimize(img.m_pBuffer);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_FillAll);

void BM_FindRect(benchmark::State& st) {
  zv::TMTC img(kSide, kSide);
  // Only this pixel is written: alpha 1, the smallest nonzero value, at (512, 512), far from every
  // edge.
  img.pixel(kSide / 2, kSide / 2)->A = 1;
  for (auto _ : st) {
    zv::sRect r;
    benchmark::DoNotOptimize(img.findRect(r));
  }
  // Counts the whole picture, 1,048,576 pixels a round, however many findRect reads.
  st.SetItemsProcessed(int64_t(st.iterations()) * kSide * kSide);
}
BENCHMARK(BM_FindRect);

}  // namespace

BENCHMARK_MAIN();
