// Rebuilding the free transform's position maps during a drag beside OpenCV's bicubic
// warpPerspective of the same 4096 x 4096 picture under the same frame (turned by 30
// degrees about the centre, scaled to 0.7), in the same run. The rebuild is the part of a
// drag step that follows the frame; the warp also samples every pixel, so it is the upper
// bound a rebuild must stay well under. The second argument is OpenCV's thread count
// (0 = every processor); our builders run on one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <thread>

#include "pairRatios.h"
#include "transform/selectTransform.h"

namespace {

using namespace zv;

constexpr int32_t kSide = 4096;

// The frame's corners: the source square turned and scaled about its centre.
void frame(TPointF (&p)[4]) {
  const float a = 30 * std::numbers::pi_v<float> / 180, s = 0.7f, c = kSide / 2.0f;
  const TPointF src[4] = {{0, 0}, {float(kSide), 0}, {float(kSide), float(kSide)}, {0, float(kSide)}};
  for (int i = 0; i < 4; ++i) {
    const float dx = (src[i].x - c) * s, dy = (src[i].y - c) * s;
    p[i] = {c + std::cos(a) * dx - std::sin(a) * dy, c + std::sin(a) * dx + std::cos(a) * dy};
  }
}

void setUp(TSelectTransform& T, uint32_t ratio) {
  T.setFirstParam({0, 0, kSide, kSide}, ttLayerImage, {kSide, kSide}, mmAnisotropic);
  TPointF p[4];
  frame(p);
  T.setTransformPoints(p[0], p[1], p[2], p[3]);
  T.changePerspectiveRatio(ratio);
  T.SnapViewPoints();
}

void BM_ours_ripmap_rebuild(benchmark::State& state) {
  TSelectTransform T;
  setUp(T, uint32_t(state.range(0)));
  int32_t mu, mv;
  for (auto _ : state) {
    T.invalidateMaps();
    if (!T.CalcRipmapPos(mu, mv)) state.SkipWithError("not built");
    benchmark::DoNotOptimize(T.FMaps.FTransformInfoArray.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BM_ours_center_rebuild(benchmark::State& state) {
  TSelectTransform T;
  setUp(T, uint32_t(state.range(0)));
  for (auto _ : state) {
    if (!T.CalcTransformPos(0)) state.SkipWithError("not built");
    benchmark::DoNotOptimize(T.FMaps.FTransformInfoArray.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

struct Picture {
  cv::Mat src = cv::Mat(kSide, kSide, CV_8UC4), dst = cv::Mat(kSide, kSide, CV_8UC4);
  cv::Mat M;
  Picture() {
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kSide; ++y) {
      uint32_t* row = src.ptr<uint32_t>(y);
      for (int32_t x = 0; x < kSide; ++x) row[x] = rng() | 0xFF000000u;
    }
    TPointF p[4];
    frame(p);
    const cv::Point2f from[4] = {{0, 0}, {float(kSide), 0}, {float(kSide), float(kSide)}, {0, float(kSide)}};
    const cv::Point2f to[4] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
    M = cv::getPerspectiveTransform(from, to);
  }
};
Picture& picture() {
  static Picture p;
  return p;
}

void BM_opencv_warp_perspective_cubic(benchmark::State& state) {
  Picture& p = picture();
  const int n = int(state.range(1));
  cv::setNumThreads(n > 0 ? n : int(std::max(1u, std::thread::hardware_concurrency())));
  for (auto _ : state) {
    cv::warpPerspective(p.src, p.dst, p.M, p.dst.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar());
    benchmark::DoNotOptimize(p.dst.data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

#define REGISTER(NAME) BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
REGISTER(BM_ours_ripmap_rebuild)->Arg(100)->Arg(50)->Arg(0);
REGISTER(BM_ours_center_rebuild)->Arg(100)->Arg(0);
REGISTER(BM_opencv_warp_perspective_cubic)->Args({0, 1})->Args({0, 0});

}  // namespace

ZV_PEER_BENCHMARK_MAIN();
