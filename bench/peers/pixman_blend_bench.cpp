// Our compositing rows side by side with pixman on a 4096 x 4096 BGRA image, one thread.
// Each iteration composites the same source onto a fresh copy of the same destination
// (the copy is not timed). Our pixels are straight alpha, pixman's premultiplied; both
// sides get random colours with random alpha. Items are pixels, so items/s is pix/s.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "pixels/BlendKernels.h"
#include "pixels/BlendRows.h"

namespace {

constexpr int kSize = 4096;
constexpr size_t kPixels = size_t{kSize} * kSize;

struct Images {
  std::vector<uint32_t> src, dst, work;  // straight alpha (ours)
  std::vector<uint32_t> psrc, pdst;      // premultiplied (pixman)
  Images() : src(kPixels), dst(kPixels), work(kPixels), psrc(kPixels), pdst(kPixels) {
    std::mt19937 rng(12345);
    const auto premul = [](uint32_t c) {
      const uint32_t a = c >> 24;
      uint32_t out = c & 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) out |= (((c >> sh) & 0xFF) * a / 255) << sh;
      return out;
    };
    for (size_t i = 0; i < kPixels; ++i) {
      src[i] = rng();
      dst[i] = rng();
      psrc[i] = premul(src[i]);
      pdst[i] = premul(dst[i]);
    }
  }
};

Images& images() {
  static Images im;
  return im;
}

void runRow(benchmark::State& state, zv::fptrBlendRow row) {
  Images& im = images();
  if (!row) {
    state.SkipWithError("no packed row");
    return;
  }
  auto* src = reinterpret_cast<const zv::sBGRA*>(im.src.data());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(im.work.data(), im.dst.data(), kPixels * 4);
    state.ResumeTiming();
    auto* dst = reinterpret_cast<zv::sBGRA*>(im.work.data());
    for (int y = 0; y < kSize; ++y) row(dst + size_t(y) * kSize, src + size_t(y) * kSize, kSize, 255);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}
// The row the program takes: the widest instruction set the processor has.
void runOurs(benchmark::State& state, zv::fptrPixelPut4core kernel) {
  runRow(state, zv::findBlendRow(kernel));
}

void runPixman(benchmark::State& state, pixman_op_t op) {
  Images& im = images();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, im.psrc.data(), kSize * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, im.work.data(), kSize * 4);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(im.work.data(), im.pdst.data(), kPixels * 4);
    state.ResumeTiming();
    pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

#define PAIR(NAME, KERNEL, OP)                                                                          \
  void BM_ours_##NAME(benchmark::State& s) {                                                            \
    runOurs(s, KERNEL);                                                                                 \
  }                                                                                                     \
  void BM_pixman_##NAME(benchmark::State& s) {                                                          \
    runPixman(s, OP);                                                                                   \
  }                                                                                                     \
  BENCHMARK(BM_ours_##NAME)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true); \
  BENCHMARK(BM_pixman_##NAME)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

PAIR(normal_over, zv::mixSTD, PIXMAN_OP_OVER);
// The normal mix has an AVX-512 row; its AVX2 row, for processors without AVX-512.
void BM_ours_normal_over_avx2(benchmark::State& s) {
  runRow(s, zv::cpuHasAVX2() ? zv::findBlendRowAVX2(zv::mixSTD) : nullptr);
}
BENCHMARK(BM_ours_normal_over_avx2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
PAIR(multiply, zv::mixMUL, PIXMAN_OP_MULTIPLY);
PAIR(screen, zv::mixSCR, PIXMAN_OP_SCREEN);
PAIR(overlay, zv::mixOVLY, PIXMAN_OP_OVERLAY);
PAIR(soft_light, zv::mixSOFTLIGHT, PIXMAN_OP_SOFT_LIGHT);
PAIR(difference, zv::mixDIF, PIXMAN_OP_DIFFERENCE);
PAIR(hue, zv::mixHUE, PIXMAN_OP_HSL_HUE);

}  // namespace

BENCHMARK_MAIN();
