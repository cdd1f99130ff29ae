// The Gaussian blur, median, motion blur and emboss of a 4096 x 4096 layer beside
// OpenCV's GaussianBlur, medianBlur and filter2D (a 3 x 3 relief for the emboss, a line
// of the same length for the motion blur) on the same pixels in the same run,
// with the same number of threads on both sides (the second argument; 0 = every
// processor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <ctime>
#include <memory>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <thread>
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
  cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC4);
  Layer() : layer(std::make_unique<CBlockVMTC>(kSide, kSide)) {
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const uint32_t c = rng() | 0xFF000000u;
        *flow.pixel(x, y) = sBGRA::fromU32(c);
        std::memcpy(mat.ptr<uint8_t>(y) + size_t(x) * 4, &c, 4);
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
  }
};
Layer& layer() {
  static Layer l;
  return l;
}

int threadsOf(const benchmark::State& s) {
  const int n = int(s.range(1));
  return n > 0 ? n : int(std::max(1u, std::thread::hardware_concurrency()));
}

// arg 0: sigma; arg 1: threads.
void BM_ours_gauss(benchmark::State& state) {
  Layer& l = layer();
  setFilterCPUCount(threadsOf(state));
  sFltObj2 r;
  r.data0.setFloat(float(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gaussBlurKernel(&l.p, &r, 8));
  setFilterCPUCount(0);
}
void BM_opencv_gauss(benchmark::State& state) {
  Layer& l = layer();
  cv::setNumThreads(threadsOf(state));
  const double sigma = double(state.range(0));
  const int a = gaussReach(float(sigma), kSide);
  cv::Mat out;
  for (auto _ : state) {
    cv::GaussianBlur(l.mat, out, cv::Size(2 * a + 1, 2 * a + 1), sigma, sigma, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_ours_median(benchmark::State& state) {
  Layer& l = layer();
  setFilterCPUCount(threadsOf(state));
  uint8_t r[8] = {uint8_t(state.range(0)), 0};
  for (auto _ : state) benchmark::DoNotOptimize(medianKernel(&l.p, r, 8));
  setFilterCPUCount(0);
}
void BM_opencv_median(benchmark::State& state) {
  Layer& l = layer();
  cv::setNumThreads(threadsOf(state));
  cv::Mat out;
  for (auto _ : state) {
    cv::medianBlur(l.mat, out, int(2 * state.range(0) + 1));
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_ours_emboss(benchmark::State& state) {
  Layer& l = layer();
  setFilterCPUCount(threadsOf(state));
  sFltObj4 r;
  r.data0.setAll(120), r.data1.setFloat(3.0f), r.data2.setAll(100);
  for (auto _ : state) benchmark::DoNotOptimize(embossKernel(&l.p, &r, 16));
  setFilterCPUCount(0);
}
void BM_opencv_emboss(benchmark::State& state) {
  Layer& l = layer();
  cv::setNumThreads(threadsOf(state));
  const cv::Mat k = (cv::Mat_<float>(3, 3) << -1, -1, 0, -1, 0, 1, 0, 1, 1);
  cv::Mat out;
  for (auto _ : state) {
    cv::filter2D(l.mat, out, -1, k, cv::Point(-1, -1), 128);
    benchmark::DoNotOptimize(out.data);
  }
}

// One thread a side, interleaved: each iteration runs ours and then the peer on the same
// thread and takes each one's CPU time, so that a change of the machine's load between
// the two runs weighs on both alike. Reports the medians and their ratio (peer / ours:
// above 1, ours is faster).
using zvbench::threadCpuMs;
using zvbench::medianOf;
template <class Ours, class Peer>
void runPair(benchmark::State& state, Ours ours, Peer peer) {
  setFilterCPUCount(1);
  cv::setNumThreads(1);
  std::vector<double> o, q;
  for (auto _ : state) {
    const double t0 = threadCpuMs();
    ours();
    const double t1 = threadCpuMs();
    peer();
    const double t2 = threadCpuMs();
    o.push_back(t1 - t0), q.push_back(t2 - t1);
  }
  setFilterCPUCount(0);
  const double mo = medianOf(o), mq = medianOf(q);
  state.counters["ours_ms"] = mo;
  state.counters["peer_ms"] = mq;
  state.counters["ratio"] = mo > 0 ? mq / mo : 0.0;
  state.SetLabel("opencv");
}

void BM_pair_gauss(benchmark::State& state) {
  Layer& l = layer();
  sFltObj2 r;
  r.data0.setFloat(float(state.range(0)));
  const double sigma = double(state.range(0));
  const int a = gaussReach(float(sigma), kSide);
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(gaussBlurKernel(&l.p, &r, 8)); },
          [&] {
            cv::GaussianBlur(l.mat, out, cv::Size(2 * a + 1, 2 * a + 1), sigma, sigma, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(out.data);
          });
}
void BM_pair_median(benchmark::State& state) {
  Layer& l = layer();
  uint8_t r[8] = {uint8_t(state.range(0)), 0};
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(medianKernel(&l.p, r, 8)); },
          [&] {
            cv::medianBlur(l.mat, out, int(2 * state.range(0) + 1));
            benchmark::DoNotOptimize(out.data);
          });
}
// The emboss at angle 120, height 3, depth 100 % beside filter2D. Argument 0: the 3 x 3
// relief the figures were first taken with (six taps). Argument 1: the same work as ours,
// a kernel holding the emboss's own eight taps (two one-pixel footprints 1.5 pixels either
// side of the target, each four bilinear weights: three columns by five rows).
cv::Mat embossPeerKernel(bool same) {
  if (!same) return (cv::Mat_<float>(3, 3) << -1, -1, 0, -1, 0, 1, 0, 1, 1);
  cv::Mat k = cv::Mat::zeros(5, 3, CV_32F);
  for (int i = 0; i < 2; ++i) {
    const double t = double(float((120 + 180 * i) % 360 * std::numbers::pi / 180.0));
    const int32_t ox = int32_t(std::nearbyint(double(float(std::cos(t) * 1.5)) * 65536.0));
    const int32_t oy = int32_t(std::nearbyint(double(float(std::sin(t) * 1.5)) * 65536.0));
    const SEmbossTaps taps = embossTaps(ox, oy);
    for (int32_t n = 0; n < taps.n; ++n) k.at<float>(taps.dy[n] + 2, taps.dx[n] + 1) += (i ? -1.0f : 1.0f) * taps.w[n];
  }
  return k;
}
void BM_pair_emboss(benchmark::State& state) {
  Layer& l = layer();
  sFltObj4 r;
  r.data0.setAll(120), r.data1.setFloat(3.0f), r.data2.setAll(100);
  const cv::Mat k = embossPeerKernel(state.range(0) != 0);
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(embossKernel(&l.p, &r, 16)); },
          [&] {
            cv::filter2D(l.mat, out, -1, k, cv::Point(-1, -1), 127.5);
            benchmark::DoNotOptimize(out.data);
          });
}

// Motion blur of length d at angle 0 beside filter2D with a line kernel of d taps.
void BM_pair_motion(benchmark::State& state) {
  Layer& l = layer();
  const int d = int(state.range(0));
  uint8_t r[8] = {uint8_t(d), 1, 0, 0, 0, 0, 0, 0};  // the current form, angle 0
  const cv::Mat k = cv::Mat::ones(1, d, CV_32F) / float(d);
  cv::Mat out;
  runPair(state, [&] { benchmark::DoNotOptimize(motionBlurKernel(&l.p, r, 8)); },
          [&] {
            cv::filter2D(l.mat, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(out.data);
          });
}

#define REGISTER(NAME) BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
REGISTER(BM_ours_gauss)->Args({2, 0})->Args({10, 0})->Args({50, 0})->Args({2, 1})->Args({10, 1})->Args({50, 1});
REGISTER(BM_opencv_gauss)->Args({2, 0})->Args({10, 0})->Args({50, 0})->Args({2, 1})->Args({10, 1})->Args({50, 1});
REGISTER(BM_ours_median)->Args({2, 0})->Args({2, 1});
REGISTER(BM_opencv_median)->Args({2, 0})->Args({2, 1});
REGISTER(BM_ours_emboss)->Args({0, 0})->Args({0, 1});
REGISTER(BM_opencv_emboss)->Args({0, 0})->Args({0, 1});
#define PAIR(NAME) BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true)
PAIR(BM_pair_gauss)->Arg(2)->Arg(10)->Arg(50);
PAIR(BM_pair_median)->Arg(2);
PAIR(BM_pair_emboss)->Arg(0)->Arg(1);
PAIR(BM_pair_motion)->Arg(16);

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
