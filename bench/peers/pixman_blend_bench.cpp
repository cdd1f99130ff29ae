// Our compositing rows side by side with pixman on a 4096 x 4096 BGRA image, one thread.
// Each iteration composites the same source onto a fresh copy of the same destination
// (the copy is not timed). Our pixels are straight alpha, pixman's premultiplied; both
// sides get random colours with random alpha. Items are pixels, so items/s is pix/s.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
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

// The memory floor of a mode no pixman operator matches: an in-place add of the source
// over the same buffers (one read of each and one write per pixel, no arithmetic to speak
// of), on the same fresh copy of the destination.
void runFloor(benchmark::State& state) {
  Images& im = images();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(im.work.data(), im.dst.data(), kPixels * 4);
    state.ResumeTiming();
    auto* dst = reinterpret_cast<__m128i*>(im.work.data());
    const auto* src = reinterpret_cast<const __m128i*>(im.src.data());
    for (size_t i = 0; i < kPixels / 4; ++i)
      _mm_storeu_si128(dst + i, _mm_add_epi8(_mm_loadu_si128(dst + i), _mm_loadu_si128(src + i)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}

// Each pair runs ours and the peer one after the other (scripts/bench divides their
// medians); the modes without a pixman operator pair with the memory floor.
#define REGISTER(NAME) \
  BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
#define PAIR(NAME, KERNEL, OP)                       \
  void BM_ours_##NAME(benchmark::State& s) {         \
    runOurs(s, KERNEL);                              \
  }                                                  \
  void BM_pixman_##NAME(benchmark::State& s) {       \
    runPixman(s, OP);                                \
  }                                                  \
  REGISTER(BM_ours_##NAME);                          \
  REGISTER(BM_pixman_##NAME)
#define FLOOR_PAIR(NAME, KERNEL)                     \
  void BM_ours_##NAME(benchmark::State& s) {         \
    runOurs(s, KERNEL);                              \
  }                                                  \
  void BM_floor_##NAME(benchmark::State& s) {        \
    runFloor(s);                                     \
  }                                                  \
  REGISTER(BM_ours_##NAME);                          \
  REGISTER(BM_floor_##NAME)

PAIR(normal_over, zv::mixSTD, PIXMAN_OP_OVER);
// The normal mix has an AVX-512 row; its AVX2 row, for processors without AVX-512.
void BM_ours_normal_over_avx2(benchmark::State& s) {
  runRow(s, zv::cpuHasAVX2() ? zv::findBlendRowAVX2(zv::mixSTD) : nullptr);
}
REGISTER(BM_ours_normal_over_avx2);
void BM_pixman_normal_over_avx2(benchmark::State& s) {
  runPixman(s, PIXMAN_OP_OVER);
}
REGISTER(BM_pixman_normal_over_avx2);
PAIR(multiply, zv::mixMUL, PIXMAN_OP_MULTIPLY);
PAIR(add, zv::mixADD, PIXMAN_OP_ADD);
PAIR(screen, zv::mixSCR, PIXMAN_OP_SCREEN);
PAIR(overlay, zv::mixOVLY, PIXMAN_OP_OVERLAY);
PAIR(hard_light, zv::mixHARDLIGHT, PIXMAN_OP_HARD_LIGHT);
PAIR(soft_light, zv::mixSOFTLIGHT, PIXMAN_OP_SOFT_LIGHT);
PAIR(difference, zv::mixDIF, PIXMAN_OP_DIFFERENCE);
PAIR(exclusion, zv::mixEXCLUSION, PIXMAN_OP_EXCLUSION);
PAIR(darken, zv::mixDARK, PIXMAN_OP_DARKEN);
PAIR(lighten, zv::mixLIGHT, PIXMAN_OP_LIGHTEN);
PAIR(color_burn, zv::mixBURN, PIXMAN_OP_COLOR_BURN);
PAIR(color_dodge, zv::mixDODGE, PIXMAN_OP_COLOR_DODGE);
PAIR(hue, zv::mixHUE, PIXMAN_OP_HSL_HUE);
PAIR(saturation, zv::mixSATURATION, PIXMAN_OP_HSL_SATURATION);
PAIR(color, zv::mixCOLOR, PIXMAN_OP_HSL_COLOR);
PAIR(luminosity, zv::mixLUMINOSITY, PIXMAN_OP_HSL_LUMINOSITY);
// The long rows again on AVX2 alone, for processors without AVX-512, each against the
// memory floor.
#define AVX2_FLOOR_PAIR(NAME, KERNEL)                                                    \
  void BM_ours_##NAME##_avx2(benchmark::State& s) {                                      \
    runRow(s, zv::cpuHasAVX2() ? zv::findBlendRowAVX2(KERNEL) : nullptr);                \
  }                                                                                      \
  void BM_floor_##NAME##_avx2(benchmark::State& s) {                                     \
    runFloor(s);                                                                         \
  }                                                                                      \
  REGISTER(BM_ours_##NAME##_avx2);                                                       \
  REGISTER(BM_floor_##NAME##_avx2)
AVX2_FLOOR_PAIR(soft_light, zv::mixSOFTLIGHT);
AVX2_FLOOR_PAIR(hue, zv::mixHUE);
AVX2_FLOOR_PAIR(saturation, zv::mixSATURATION);
AVX2_FLOOR_PAIR(color, zv::mixCOLOR);
AVX2_FLOOR_PAIR(luminosity, zv::mixLUMINOSITY);
FLOOR_PAIR(subtract, zv::mixSUB);
FLOOR_PAIR(subtract_negative, zv::mixSUBNEG);
FLOOR_PAIR(linear_light, zv::mixLINEARLIGHT);
FLOOR_PAIR(vivid_light, zv::mixVIVIDLIGHT);
FLOOR_PAIR(pin_light, zv::mixPINLIGHT);
FLOOR_PAIR(pass_through, zv::mixPASSTHROUGH);

}  // namespace

BENCHMARK_MAIN();
