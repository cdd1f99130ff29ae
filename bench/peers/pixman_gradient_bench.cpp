// Gradients and screen tones over 4096 x 4096, one thread, with pixman's linear and
// radial gradients composited onto an image of the same size in the same run, the two
// interleaved iteration by iteration (BM_pair_*), each into a picture made and touched
// once beforehand. What differs: ours draws straight-alpha pixels with its own colour
// stops' interpolation; pixman premultiplied, with its own.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <string>
#include <vector>

#include "brush/Gradient.h"
#include "brush/Tone.h"
#include "pairRatios.h"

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

// Both sides draw into a picture allocated and touched once, outside the timed part.
std::vector<uint32_t>& pixmanBits() {
  static std::vector<uint32_t> bits(size_t(kPixels), 0);
  return bits;
}
zv::TMTC& ourPicture() {
  static zv::TMTC img(kSize, kSize);
  return img;
}

// Level: from the left edge to the right one; diagonal: corner to corner, so no two
// rows are alike.
enum Shape { kLevel, kDiagonal, kRadial };

// One side's drawing of the shape, made ready once: a call per iteration.
struct OurGradient {
  zv::CGradation g;
  explicit OurGradient(Shape shape) : g(from(shape), &stops(), to(shape)) {
    g.setGradType(shape == kRadial ? zv::gtGrade : zv::gtLinear, zv::gmNormal, zv::grTimes, 1);
    g.setPos(from(shape), to(shape));
  }
  static zv::TPoint from(Shape shape) {
    const int32_t c = (kSize / 2) << 16;
    return shape == kDiagonal ? zv::TPoint{0, 0} : shape == kRadial ? zv::TPoint{c, c} : zv::TPoint{0, c};
  }
  static zv::TPoint to(Shape shape) {
    const int32_t c = (kSize / 2) << 16;
    return shape == kDiagonal ? zv::TPoint{kSize << 16, kSize << 16}
           : shape == kRadial ? zv::TPoint{c + (kSize / 2 << 16), c + (kSize / 2 << 16)}
                              : zv::TPoint{kSize << 16, c};
  }
  bool draw() {
    g.drawGradation(ourPicture(), {0, 0, kSize, kSize});
    benchmark::ClobberMemory();
    return true;
  }
};

struct PixmanGradient {
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, pixmanBits().data(), kSize * 4);
  pixman_image_t* grad = nullptr;
  explicit PixmanGradient(Shape shape) {
    pixman_gradient_stop_t st[3] = {{pixman_double_to_fixed(0), {0xFFFF, 0, 0, 0xFFFF}},
                                    {pixman_double_to_fixed(0.5), {0, 0xC8C8, 0, 0xC8C8}},
                                    {pixman_double_to_fixed(1), {0, 0, 0xFFFF, 0xFFFF}}};
    if (shape == kRadial) {
      pixman_point_fixed_t centre{pixman_int_to_fixed(kSize / 2), pixman_int_to_fixed(kSize / 2)};
      grad = pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_int_to_fixed(kSize / 2), st, 3);
    } else {
      pixman_point_fixed_t p1{pixman_int_to_fixed(0), pixman_int_to_fixed(shape == kLevel ? kSize / 2 : 0)};
      pixman_point_fixed_t p2{pixman_int_to_fixed(kSize), pixman_int_to_fixed(shape == kLevel ? kSize / 2 : kSize)};
      grad = pixman_image_create_linear_gradient(&p1, &p2, st, 3);
    }
  }
  ~PixmanGradient() {
    pixman_image_unref(grad);
    pixman_image_unref(dst);
  }
  bool draw() {
    pixman_image_composite32(PIXMAN_OP_SRC, grad, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize);
    benchmark::ClobberMemory();
    return true;
  }
};

void pairGradient(benchmark::State& state, Shape shape) {
  OurGradient ours(shape);
  PixmanGradient peer(shape);
  zvbench::interleave(state, "pixman", [&] { return ours.draw(); }, [&] { return peer.draw(); });
}

void BM_pair_linear(benchmark::State& state) { pairGradient(state, kLevel); }
void BM_pair_linear_diagonal(benchmark::State& state) { pairGradient(state, kDiagonal); }
void BM_pair_radial(benchmark::State& state) { pairGradient(state, kRadial); }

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

}  // namespace

#define REGISTER(NAME) BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
#define PAIR(NAME) BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true)
PAIR(BM_pair_linear);
PAIR(BM_pair_linear_diagonal);
PAIR(BM_pair_radial);
REGISTER(BM_ToneFill);
ZV_PEER_BENCHMARK_MAIN();
