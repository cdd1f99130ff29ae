// The Gaussian blur, median and emboss of a 4096 x 4096 layer beside libvips'
// gaussblur, median and conv on the same pixels (the same picture as the OpenCV pairs),
// interleaved one iteration at a time, one thread a side.
//
// libvips runs every pipeline on its own worker threads, even at a concurrency of one,
// so the calling thread's CPU clock would not see its work: both sides are timed with
// the process's CPU clock instead, which at one thread a side and nothing else running
// in the process is the work of the side being timed. The peer writes into one memory
// image, made once, so that each iteration computes the whole picture (its operation
// cache is off) and neither side pays for a fresh 64 MB output.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "filters/EmbossRows.h"
#include "filters/FilterKernels.h"
#include "filters/FilterUtil4.h"
#include "pairRatios.h"
#include "pixels/channel.h"
#include "pixels/mask2.h"
#include "pixels/vtc.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;

struct Layer {
  std::unique_ptr<CBlockVMTC> layer, backup;
  TMTC flow{kSide, kSide};
  TChannel alpha{kSide, kSide};
  CMaskData none{-1};
  sFlt4Params p;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kSide) * kSide * 4);
  VipsImage* in = nullptr;
  Layer() : layer(std::make_unique<CBlockVMTC>(kSide, kSide)) {
    std::mt19937 rng(5);  // the same content as the OpenCV pairs
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const uint32_t c = rng() | 0xFF000000u;
        *flow.pixel(x, y) = sBGRA::fromU32(c);
        std::memcpy(pixels.data() + (size_t(y) * kSide + x) * 4, &c, 4);
      }
    layer->bltFrom(flow, 0, 0, 255);
    backup = std::make_unique<CBlockVMTC>(*layer);
    p.layerTC = layer.get();
    p.maskData = &none;
    p.maskRect = p.dstRect = {0, 0, kSide, kSide};
    p.bkupTC = backup.get();
    p.flowTC = &flow;
    p.flowCh = &alpha;
    p.fnEffectMask = effectMaskFull;
    in = vips_image_new_from_memory(pixels.data(), pixels.size(), kSide, kSide, 4, VIPS_FORMAT_UCHAR);
  }
};
Layer& layer() {
  static Layer l;
  return l;
}

using zvbench::processCpuMs;
using zvbench::medianOf;

// Runs the built pipeline `op` into the one output memory image. vips reuses a memory
// image's buffer when it is written again.
struct PeerRun {
  VipsImage* out = vips_image_new_memory();
  ~PeerRun() { g_object_unref(out); }
  bool operator()(VipsImage* op) const {
    const bool ok = op && vips_image_write(op, out) == 0;
    if (op) g_object_unref(op);
    return ok;
  }
};

template <class Ours, class Peer>
void runPair(benchmark::State& state, Ours ours, Peer peer) {
  setFilterCPUCount(1);
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  std::vector<double> o, q;
  for (auto _ : state) {
    const double t0 = processCpuMs();
    ours();
    const double t1 = processCpuMs();
    if (!peer()) {
      state.SkipWithError(vips_error_buffer());
      vips_error_clear();
      break;
    }
    const double t2 = processCpuMs();
    o.push_back(t1 - t0), q.push_back(t2 - t1);
  }
  setFilterCPUCount(0);
  const double mo = medianOf(o), mq = medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.SetLabel("vips");
}

// vips cuts its Gaussian where the weight falls below min_ampl (0.2 unless told), ours
// at a = trunc(3 sigma + 0.5) taps either side. A min_ampl between the weights at a and
// at a + 1 gives the same reach.
double sameReachAmpl(double sigma) {
  const int a = gaussReach(float(sigma), kSide);
  const double wa = std::exp(-double(a) * a / (2 * sigma * sigma));
  const double wb = std::exp(-double(a + 1) * (a + 1) / (2 * sigma * sigma));
  return std::sqrt(wa * wb);
}

// Argument 0: sigma. Argument 1: the peer's form: 0 its defaults (integer taps, cut at
// 0.2: a shorter kernel than ours); 1 integer taps at our reach (the same work as ours);
// 2 float taps at our reach; 3 its approximation (box passes) at our reach.
void BM_pair_gauss(benchmark::State& state) {
  Layer& l = layer();
  sFltObj2 r;
  r.data0.setFloat(float(state.range(0)));
  const double sigma = double(state.range(0));
  const int form = int(state.range(1));
  const VipsPrecision precision[] = {VIPS_PRECISION_INTEGER, VIPS_PRECISION_INTEGER, VIPS_PRECISION_FLOAT,
                                     VIPS_PRECISION_APPROXIMATE};
  const double ampl = form == 0 ? 0.2 : sameReachAmpl(sigma);
  {
    VipsImage* m = nullptr;
    if (vips_gaussmat(&m, sigma, ampl, "precision", precision[form], nullptr) == 0) {
      state.counters["peer_taps"] = double(m->Xsize);
      g_object_unref(m);
    }
  }
  state.counters["our_taps"] = double(2 * gaussReach(float(sigma), kSide) + 1);
  PeerRun run;
  runPair(state, [&] { benchmark::DoNotOptimize(gaussBlurKernel(&l.p, &r, 8)); },
          [&] {
            VipsImage* op = nullptr;
            vips_gaussblur(l.in, &op, sigma, "precision", precision[form], "min_ampl", ampl, nullptr);
            return run(op);
          });
}

void BM_pair_median(benchmark::State& state) {
  Layer& l = layer();
  uint8_t r[8] = {uint8_t(state.range(0)), 0};
  PeerRun run;
  runPair(state, [&] { benchmark::DoNotOptimize(medianKernel(&l.p, r, 8)); },
          [&] {
            VipsImage* op = nullptr;
            vips_median(l.in, &op, int(2 * state.range(0) + 1), nullptr);
            return run(op);
          });
}

// The emboss at angle 120, height 3, depth 100 % beside a float convolution holding the
// emboss's own eight taps (two one-pixel footprints 1.5 pixels either side of the target,
// each four bilinear weights: three columns by five rows), offset by half the range.
VipsImage* embossMask() {
  double k[5][3] = {};
  for (int i = 0; i < 2; ++i) {
    const double t = double(float((120 + 180 * i) % 360 * std::numbers::pi / 180.0));
    const int32_t ox = int32_t(std::nearbyint(double(float(std::cos(t) * 1.5)) * 65536.0));
    const int32_t oy = int32_t(std::nearbyint(double(float(std::sin(t) * 1.5)) * 65536.0));
    const SEmbossTaps taps = embossTaps(ox, oy);
    for (int32_t n = 0; n < taps.n; ++n) k[taps.dy[n] + 2][taps.dx[n] + 1] += (i ? -1.0 : 1.0) * taps.w[n];
  }
  VipsImage* m = vips_image_new_matrix_from_array(3, 5, &k[0][0], 15);
  vips_image_set_double(m, "scale", 1.0);
  vips_image_set_double(m, "offset", 127.5);
  return m;
}
void BM_pair_emboss(benchmark::State& state) {
  Layer& l = layer();
  sFltObj4 r;
  r.data0.setAll(120), r.data1.setFloat(3.0f), r.data2.setAll(100);
  VipsImage* mask = embossMask();
  PeerRun run;
  runPair(state, [&] { benchmark::DoNotOptimize(embossKernel(&l.p, &r, 16)); },
          [&] {
            VipsImage* op = nullptr;
            vips_conv(l.in, &op, mask, "precision", VIPS_PRECISION_FLOAT, nullptr);
            return run(op);
          });
  g_object_unref(mask);
}

// Three iterations (one at sigma 50, where the peer's float form takes tens of seconds)
// in each of three repetitions.
#define PAIR(NAME, N) BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Iterations(N)->Repetitions(3)->ReportAggregatesOnly(true)
PAIR(BM_pair_gauss, 3)->Args({2, 0})->Args({2, 1})->Args({2, 2})->Args({2, 3})->Args({10, 0})->Args({10, 1})->Args({10, 2})->Args({10, 3});
PAIR(BM_pair_gauss, 1)->Args({50, 0})->Args({50, 1})->Args({50, 2})->Args({50, 3});
PAIR(BM_pair_median, 3)->Arg(2);
PAIR(BM_pair_emboss, 3)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) {
    std::fprintf(stderr, "libvips failed to start: %s\n", vips_error_buffer());
    return 1;
  }
  const int status = zvbench::runPeerBenchmarks(argc, argv);
  vips_shutdown();
  return status;
}
