// Gradients and screen tones over 4096 x 4096, one thread, with pixman's linear
// gradient composited onto an image of the same size in the same run. Items are
// pixels, so items/s is pix/s.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <vector>

#include "brush/Gradient.h"
#include "brush/Tone.h"

namespace {

constexpr int kSize = 4096;
constexpr int64_t kPixels = int64_t{kSize} * kSize;

zv::CColorSlotGroup& stops() {
  static zv::CColorSlotGroup g = [] {
    zv::CColorSlotGroup s(4);
    s.setColor(0, 0xFF0000FFu, 255, 32768);
    s.setColor(1, 0xFF00FF00u, 200, 32768);
    s.setColor(2, 0xFFFF0000u, 255, 0);
    s.refresh();
    return s;
  }();
  return g;
}

void drawOurs(benchmark::State& state, int type) {
  zv::TMTC img(kSize, kSize);
  const int32_t c = (kSize / 2) << 16;
  zv::CGradation g(
      zv::TPoint{type == zv::gtLinear ? 0 : c, c}, &stops(),
      zv::TPoint{type == zv::gtLinear ? kSize << 16 : c + (kSize / 2 << 16), c + (kSize / 4 << 16)});
  g.setGradType(type, zv::gmNormal, zv::grTimes, 1);
  for (auto _ : state) {
    g.drawGradation(img, {0, 0, kSize, kSize});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}

void BM_LinearGradient(benchmark::State& state) {
  drawOurs(state, zv::gtLinear);
}
void BM_RadialGradient(benchmark::State& state) {
  drawOurs(state, zv::gtGrade);
}

void BM_ToneFill(benchmark::State& state) {
  zv::CToneMaker m;
  m.buildTone(zv::tptRound, 300.0f / 55.0f, 45, 30, 10);
  zv::TChannel ch(kSize, kSize);
  for (auto _ : state) {
    m.fill(ch, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}

void BM_PixmanLinearGradient(benchmark::State& state) {
  std::vector<uint32_t> bits(size_t(kPixels), 0);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, bits.data(), kSize * 4);
  pixman_point_fixed_t p1{pixman_int_to_fixed(0), pixman_int_to_fixed(0)};
  pixman_point_fixed_t p2{pixman_int_to_fixed(kSize), pixman_int_to_fixed(0)};
  pixman_gradient_stop_t st[3] = {{pixman_double_to_fixed(0), {0xFFFF, 0, 0, 0xFFFF}},
                                  {pixman_double_to_fixed(0.5), {0, 0xC8C8, 0, 0xC8C8}},
                                  {pixman_double_to_fixed(1), {0, 0, 0xFFFF, 0xFFFF}}};
  pixman_image_t* grad = pixman_image_create_linear_gradient(&p1, &p2, st, 3);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, grad, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(grad);
  pixman_image_unref(dst);
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}

}  // namespace

BENCHMARK(BM_LinearGradient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialGradient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToneFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanLinearGradient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
