// Our compositing rows side by side with pixman on a 4096 x 4096 BGRA image, one thread.
// Each iteration composites the same source onto a fresh copy of the same destination
// (the copy is not timed), ours and then the peer's, each timed on the thread's CPU clock,
// so that a change of the machine's load between the two weighs on both alike. Our pixels
// are straight alpha, pixman's premultiplied; both sides get random colours with random
// alpha. The modes no pixman operator matches pair with the memory floor instead.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "pairRatios.h"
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

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Each iteration: a fresh destination for our row and its time, then a fresh destination
// for the peer and its time. Reports both medians and their ratio (peer / ours: above 1,
// ours is faster), the peer's name as the label.
template <class Peer>
void runPair(benchmark::State& state, zv::fptrBlendRow row, const char* peerName, const uint32_t* peerDst,
             Peer peer) {
  Images& im = images();
  if (!row) {
    state.SkipWithError("no packed row");
    return;
  }
  const auto* src = reinterpret_cast<const zv::sBGRA*>(im.src.data());
  auto* dst = reinterpret_cast<zv::sBGRA*>(im.work.data());
  std::vector<double> o, q;
  for (auto _ : state) {
    std::memcpy(im.work.data(), im.dst.data(), kPixels * 4);
    const double t0 = threadCpuMs();
    for (int y = 0; y < kSize; ++y) row(dst + size_t(y) * kSize, src + size_t(y) * kSize, kSize, 255);
    benchmark::ClobberMemory();
    const double t1 = threadCpuMs();
    std::memcpy(im.work.data(), peerDst, kPixels * 4);
    const double t2 = threadCpuMs();
    peer();
    benchmark::ClobberMemory();
    const double t3 = threadCpuMs();
    o.push_back(t1 - t0), q.push_back(t3 - t2);
  }
  const double mo = medianOf(o), mq = medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.SetLabel(peerName);
}

// Against pixman's operator on the premultiplied pixels.
void pairPixman(benchmark::State& state, zv::fptrBlendRow row, pixman_op_t op) {
  Images& im = images();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, im.psrc.data(), kSize * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, im.work.data(), kSize * 4);
  runPair(state, row, "pixman", im.pdst.data(),
          [&] { pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize); });
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// The memory floor of a mode no pixman operator matches: an in-place add of the source
// over the same buffers (one read of each and one write per pixel, no arithmetic to speak
// of), on the same fresh copy of the destination.
void pairFloor(benchmark::State& state, zv::fptrBlendRow row) {
  Images& im = images();
  runPair(state, row, "floor", im.dst.data(), [&] {
    auto* dst = reinterpret_cast<__m128i*>(im.work.data());
    const auto* src = reinterpret_cast<const __m128i*>(im.src.data());
    for (size_t i = 0; i < kPixels / 4; ++i)
      _mm_storeu_si128(dst + i, _mm_add_epi8(_mm_loadu_si128(dst + i), _mm_loadu_si128(src + i)));
  });
}

// The row the program takes: the widest instruction set the processor has.
zv::fptrBlendRow widest(zv::fptrPixelPut4core kernel) {
  return zv::findBlendRow(kernel);
}
// The long rows again on AVX2 alone, for processors without AVX-512.
zv::fptrBlendRow avx2(zv::fptrPixelPut4core kernel) {
  return zv::cpuHasAVX2() ? zv::findBlendRowAVX2(kernel) : nullptr;
}

#define REGISTER(NAME) \
  BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true)
#define PAIR(NAME, ROW, OP)                  \
  void BM_pair_##NAME(benchmark::State& s) { \
    pairPixman(s, ROW, OP);                  \
  }                                          \
  REGISTER(BM_pair_##NAME)
#define FLOOR_PAIR(NAME, ROW)                \
  void BM_pair_##NAME(benchmark::State& s) { \
    pairFloor(s, ROW);                       \
  }                                          \
  REGISTER(BM_pair_##NAME)

PAIR(normal_over, widest(zv::mixSTD), PIXMAN_OP_OVER);
// The normal mix has an AVX-512 row; its AVX2 row, for processors without AVX-512.
PAIR(normal_over_avx2, avx2(zv::mixSTD), PIXMAN_OP_OVER);
PAIR(multiply, widest(zv::mixMUL), PIXMAN_OP_MULTIPLY);
PAIR(add, widest(zv::mixADD), PIXMAN_OP_ADD);
PAIR(screen, widest(zv::mixSCR), PIXMAN_OP_SCREEN);
PAIR(overlay, widest(zv::mixOVLY), PIXMAN_OP_OVERLAY);
PAIR(hard_light, widest(zv::mixHARDLIGHT), PIXMAN_OP_HARD_LIGHT);
PAIR(soft_light, widest(zv::mixSOFTLIGHT), PIXMAN_OP_SOFT_LIGHT);
PAIR(difference, widest(zv::mixDIF), PIXMAN_OP_DIFFERENCE);
PAIR(exclusion, widest(zv::mixEXCLUSION), PIXMAN_OP_EXCLUSION);
PAIR(darken, widest(zv::mixDARK), PIXMAN_OP_DARKEN);
PAIR(lighten, widest(zv::mixLIGHT), PIXMAN_OP_LIGHTEN);
PAIR(color_burn, widest(zv::mixBURN), PIXMAN_OP_COLOR_BURN);
PAIR(color_dodge, widest(zv::mixDODGE), PIXMAN_OP_COLOR_DODGE);
PAIR(hue, widest(zv::mixHUE), PIXMAN_OP_HSL_HUE);
PAIR(saturation, widest(zv::mixSATURATION), PIXMAN_OP_HSL_SATURATION);
PAIR(color, widest(zv::mixCOLOR), PIXMAN_OP_HSL_COLOR);
PAIR(luminosity, widest(zv::mixLUMINOSITY), PIXMAN_OP_HSL_LUMINOSITY);
FLOOR_PAIR(soft_light_avx2, avx2(zv::mixSOFTLIGHT));
FLOOR_PAIR(hue_avx2, avx2(zv::mixHUE));
FLOOR_PAIR(saturation_avx2, avx2(zv::mixSATURATION));
FLOOR_PAIR(color_avx2, avx2(zv::mixCOLOR));
FLOOR_PAIR(luminosity_avx2, avx2(zv::mixLUMINOSITY));
FLOOR_PAIR(subtract, widest(zv::mixSUB));
FLOOR_PAIR(subtract_negative, widest(zv::mixSUBNEG));
FLOOR_PAIR(linear_light, widest(zv::mixLINEARLIGHT));
FLOOR_PAIR(vivid_light, widest(zv::mixVIVIDLIGHT));
FLOOR_PAIR(pin_light, widest(zv::mixPINLIGHT));
FLOOR_PAIR(pass_through, widest(zv::mixPASSTHROUGH));

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
